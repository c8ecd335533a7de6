// The CustomPos driver.
#include "devices/escpos_custom_pos.h"

#include <algorithm>

#include "devices/escpos_bytes.h"

using F = TVUDiPosTipoFonte;

// The base constructor has already filled the table, so this only replaces the entries that differ
// and empties those this driver does not send. The list of unsupported tags is assigned whole: a
// tag the base listed is no longer refused unless it is repeated here.
TVUDiEscCustomPos::TVUDiEscCustomPos(TVUDiPosPrinterOwner &aOwner) : TVUDiEscPosEpson(aOwner) {
  fpModeloStr = "EscCustomPos";
  FCmd.CorteTotal = EscBytes({0x1B, 0x69});
  FCmd.CorteParcial = EscBytes({0x1B, 0x6D});
  FCmd.Beep.clear();
  FCmd.ImprimePagina.clear();
  FCmd.LigaModoPagina.clear();
  FCmd.DesligaModoPagina.clear();
  FCmd.LigaItalico.clear();
  FCmd.DesligaItalico.clear();
  FCmd.LigaCondensado.clear();
  FCmd.DesligaCondensado.clear();
  FTagsNaoSuportadas = {"<msi>",          "</beep>",      "<mp>",         "</mp>",
                        "</mp_imprimir>", "<mp_direcao>", "<mp_esquerda>", "<mp_topo>",
                        "<mp_largura>",   "<mp_altura>",  "<mp_espaco>",  "</mp_configurar>"};
}

// The printer takes these styles as bits of one byte that replaces the previous setting. The
// styles already on must therefore be sent again with the new one: with one style active,
// switching on a second sends both bits, and switching it off sends the first alone.
std::string TVUDiEscCustomPos::ComandoFonte(TVUDiPosTipoFonte tipoFonte, bool ligar) {
  if (tipoFonte == F::ftNormal || tipoFonte == F::ftInvertido || tipoFonte == F::ftFonteB)
    return TVUDiEscPosEpson::ComandoFonte(tipoFonte, ligar);
  // A local copy is changed, so the owner's own font state is not touched here.
  TVUDiPosFonteStatus fontes = fpPosPrinter.FonteStatus();
  if (ligar) {
    fontes.Include(tipoFonte);
  } else {
    fontes.Exclude(tipoFonte);
  }
  std::string s = ComandoEscExclamacao(fontes, {0x01, 0x08, 0x10, 0x20, 0x40, 0x80});
  // Inversion is not among the bits of that byte, so it is sent again separately when active.
  if (fontes.Has(F::ftInvertido)) s += FCmd.LigaInvertido;
  return s;
}

// Builds a chain whose order matters: model, module width and error level first, then the data is
// stored, and the last command prints what was stored. Each setting command announces 03 00, the
// three bytes that follow it.
std::string TVUDiEscCustomPos::ComandoQrCode(const std::string &aCodigo) {
  const TVUDiConfigQRCode &cfg = fpPosPrinter.ConfigQRCode();
  return EscBytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x41, cfg.Tipo() == 2 ? 0x00 : 0x01}) +
         EscBytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x42, std::max(cfg.LarguraModulo(), 2)}) +
         EscBytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, cfg.ErrorLevel()}) + EscBytes({0x1D, 0x28, 0x6B}) +
         PosIntToLE(static_cast<int>(aCodigo.size()) + 3) + EscBytes({0x31, 0x50, 0x31}) + aCodigo +
         EscBytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x31});
}

// The constructor empties the page mode commands, so the inherited configuration must not be sent
// either.
std::string TVUDiEscCustomPos::ComandoConfiguraModoPagina() { return {}; }

// Overrides the inherited check, so base code that calls it accepts only this single pair.
void TVUDiEscCustomPos::ConferirKeyCodes() {
  const TVUDiConfigLogo &cfg = fpPosPrinter.ConfigLogo();
  if (cfg.KeyCode1 != 1 || cfg.KeyCode2 != 0)
    throw EPosPrinterException("Custom apenas aceitas KeyCode1=1, KeyCode2=0");
}

std::string TVUDiEscCustomPos::ComandoImprimirImagemRasterStr(const std::string &rasterStr, int aWidth,
                                                              int aHeight) {
  return ComandoImprimirImagemColunas(*this, rasterStr, aWidth, aHeight, true);
}

std::string TVUDiEscCustomPos::ComandoGravarLogoRasterStr(const std::string &, int, int) {
  // Throws rather than returning an empty string, so the caller does not take the logo for stored.
  throw EPosPrinterException("Comando GravarLogoRasterStr ainda não suportado na CustomPos");
}

std::string TVUDiEscCustomPos::ComandoApagarLogo() {
  throw EPosPrinterException("Comando ApagarLogo ainda não suportado na CustomPos");
}

// The model may take two questions. The first answer picks the second question, and the pair gives
// the name: '_' followed by 0xBC is one model, 0x8E followed by 02 29 another.
std::string TVUDiEscCustomPos::LerInfo() {
  FInfo.Clear();
  const int timeOut = fpPosPrinter.Device().TimeOutMilissegundos();
  auto gsi = [&](int n, int bytes) {
    return fpPosPrinter.TxRx(EscBytes({0x1D, 0x49, n}), static_cast<std::uint8_t>(bytes), timeOut, false);
  };
  RegistrarInfo("Fabricante", "CUSTOM");
  RegistrarInfo("Firmware", gsi(0x03, 4));
  std::string ultima = gsi(0x01, 1);
  std::string modelo;
  // An empty answer becomes 0 here, and both branches also test for empty before asking anything
  // further.
  const unsigned char b = ultima.empty() ? 0 : static_cast<unsigned char>(ultima[0]);
  if (!ultima.empty() && (b == 0x8E || b == 0xFF)) {
    ultima = gsi(0xFF, 2);
    if (ultima == EscBytes({0x02, 0x0A})) modelo = "K3";
    else if (ultima == EscBytes({0x02, 0x29})) modelo = "Q3X";
    else if (ultima == EscBytes({0x02, 0x4F})) modelo = "Q3X ETH";
  } else if (!ultima.empty() && (b == '_' || b == 'e')) {
    ultima = gsi(0x05, 1);
    if (ultima == EscBytes({0xBC})) modelo = "KUBE II";
    else if (ultima == EscBytes({0xA6})) modelo = "KUBE II ETH";
  }
  // By now ultima holds the latest answer, so an unknown second answer is shown instead of the
  // first one.
  if (modelo.empty()) modelo = TraduzirControles(ultima);
  RegistrarInfo("Modelo", modelo);
  const std::string g = gsi(0x02, 1);
  // Without an answer the entry is left out rather than recorded as having no cutter.
  if (!g.empty()) RegistrarInfoBooleana("Guilhotina", EscBit(static_cast<unsigned char>(g[0]), 1));
  return FInfo.Text();
}
