// The Bematech driver.
#include "devices/escpos_bematech.h"

#include <algorithm>

#include "devices/escpos_bytes.h"
#include "devices/escpos_epson.h"

using S = TVUDiPosTipoStatus;

// Fills the command table that the inherited code works from. Some entries share bytes: FonteB
// equals LigaCondensado and FonteA equals DesligaCondensado, so switching condensed off also
// selects font A. A change to one of a pair usually has to be made to the other.
TVUDiEscBematech::TVUDiEscBematech(TVUDiPosPrinterOwner &aOwner) : TVUDiPosPrinterClass(aOwner) {
  fpModeloStr = "EscBematech";
  FCmd.Zera = EscBytes({0x1B, 0x40});
  FCmd.EspacoEntreLinhasPadrao = EscBytes({0x1B, 0x32});
  FCmd.EspacoEntreLinhas = EscBytes({0x1B, 0x33});
  // Three commands in a row; the last two are the bytes of DesligaCondensado and DesligaItalico,
  // so returning to the normal font also ends those two styles.
  FCmd.FonteNormal = EscBytes({0x1B, 0x21, 0x00, 0x1B, 0x48, 0x1B, 0x35});
  FCmd.FonteA = EscBytes({0x1B, 0x48});
  FCmd.FonteB = EscBytes({0x1B, 0x0F});
  FCmd.LigaNegrito = EscBytes({0x1B, 0x45});
  FCmd.DesligaNegrito = EscBytes({0x1B, 0x46});
  FCmd.LigaExpandido = EscBytes({0x1B, 0x57, 0x01});
  FCmd.DesligaExpandido = EscBytes({0x1B, 0x57, 0x00});
  FCmd.LigaAlturaDupla = EscBytes({0x1B, 0x64, 0x01});
  FCmd.DesligaAlturaDupla = EscBytes({0x1B, 0x64, 0x00});
  FCmd.LigaSublinhado = EscBytes({0x1B, 0x2D, 0x01});
  FCmd.DesligaSublinhado = EscBytes({0x1B, 0x2D, 0x00});
  FCmd.LigaItalico = EscBytes({0x1B, 0x34});
  FCmd.DesligaItalico = EscBytes({0x1B, 0x35});
  FCmd.LigaCondensado = EscBytes({0x1B, 0x0F});
  FCmd.DesligaCondensado = EscBytes({0x1B, 0x48});
  FCmd.AlinhadoEsquerda = EscBytes({0x1B, 0x61, 0x00});
  FCmd.AlinhadoCentro = EscBytes({0x1B, 0x61, 0x01});
  FCmd.AlinhadoDireita = EscBytes({0x1B, 0x61, 0x02});
  FCmd.CorteTotal = EscBytes({0x1B, 0x77});
  FCmd.CorteParcial = EscBytes({0x1B, 0x6D});
  FCmd.Beep = EscBytes({0x1B, 0x28, 0x41, 0x04, 0x00, 0x01, 0x02, 0x01, 0x00});
  FTagsNaoSuportadas = {"<msi>", "<code128c>", "<mp>"};
}

std::string TVUDiEscBematech::ComandoInicializa() {
  // The extra command must come before the inherited initialisation, not after it.
  return EscBytes({0x1D, 0xF9, 0x20, 0x00}) + TVUDiPosPrinterClass::ComandoInicializa();
}

std::string TVUDiEscBematech::ComandoPaginaCodigo(TVUDiPosPaginaCodigo aPagCodigo) {
  int n;
  switch (aPagCodigo) {
    case TVUDiPosPaginaCodigo::pc437: n = 0x03; break;
    case TVUDiPosPaginaCodigo::pc850: n = 0x02; break;
    case TVUDiPosPaginaCodigo::pc860: n = 0x04; break;
    case TVUDiPosPaginaCodigo::pcUTF8: n = 0x08; break;
    // A page without a number here yields an empty string, so no command goes out and the printer
    // keeps its current page.
    default: return {};
  }
  return EscBytes({0x1B, 0x74, n});
}

std::string TVUDiEscBematech::ComandoCodBarras(const std::string &aTag, const std::string &aCodigo) {
  const TVUDiECFConfigBarras &cfg = fpPosPrinter.ConfigBarras();
  return ComandoCodBarrasCode128Puro(aTag, aCodigo, cfg.MostrarCodigo, cfg.LarguraLinha, cfg.Altura);
}

std::string TVUDiEscBematech::ComandoQrCode(const std::string &aCodigo) {
  const TVUDiConfigQRCode &cfg = fpPosPrinter.ConfigQRCode();
  // The configured module width is doubled, so 4 is sent as 8. The length counts the code alone,
  // without the parameter bytes.
  return EscBytes({0x1D, 0x6B, 0x51, cfg.ErrorLevel(), cfg.LarguraModulo() * 2, 0x00, 0x01}) +
         PosIntToLE(static_cast<int>(aCodigo.size())) + aCodigo;
}

std::string TVUDiEscBematech::ComandoGaveta(int numGaveta) {
  const TVUDiConfigGaveta &cfg = fpPosPrinter.ConfigGaveta();
  // The command has room for one time only, so the longer one is used: 50 on and 200 off sends
  // 200. Drawer numbers below 2 all select the first drawer.
  const int t = std::max(cfg.TempoON, cfg.TempoOFF);
  return EscBytes({0x1B, numGaveta < 2 ? 0x76 : 0x80, t});
}

std::string TVUDiEscBematech::ComandoLogo() {
  const TVUDiConfigLogo &cfg = fpPosPrinter.ConfigLogo();
  int n;
  if (cfg.KeyCode2 != 0) {
    // Two key codes are read as two decimal digits: '1' and '2' give logo 12. If they do not form
    // a number, logo 1 is used.
    const std::string chaves{static_cast<char>(cfg.KeyCode1), static_cast<char>(cfg.KeyCode2)};
    n = PosStrToIntDef(chaves, 1);
  } else {
    n = ValorKeyCodeLegado(cfg.KeyCode1);
  }
  // Bit 0 doubles the width and bit 1 the height, so factors of 2 and 2 give 3. Factors above 2
  // have no further effect.
  const int m = (cfg.FatorX > 1 ? 0x01 : 0x00) | (cfg.FatorY > 1 ? 0x02 : 0x00);
  return EscBytes({0x1C, 0x70, n, m});
}

// Guards storing and erasing only; ComandoLogo does not call it and accepts other key codes.
void TVUDiEscBematech::ConferirKeyCodesBematech() {
  const TVUDiConfigLogo &cfg = fpPosPrinter.ConfigLogo();
  if (cfg.KeyCode1 != 1 || cfg.KeyCode2 != 0)
    throw EPosPrinterException("Bematech apenas aceitas KeyCode1=1, KeyCode2=0");
}

std::string TVUDiEscBematech::ComandoGravarLogoRasterStr(const std::string &rasterStr, int aWidth, int aHeight) {
  ConferirKeyCodesBematech();
  return ComandoGravarLogoLegado(rasterStr, aWidth, aHeight, 1);
}

std::string TVUDiEscBematech::ComandoApagarLogo() {
  ConferirKeyCodesBematech();
  // Erasing is done by storing an empty 1 by 1 image through the same command that stores a logo.
  return ComandoGravarLogoLegado("", 1, 1, 1);
}

std::string TVUDiEscBematech::ComandoImprimirImagemRasterStr(const std::string &rasterStr, int aWidth,
                                                             int aHeight) {
  return ComandoImprimirImagemColunas(*this, rasterStr, aWidth, aHeight, true);
}

// Asks for five bytes and uses the first two. Flags are only added to aStatus, so whatever the
// caller left in it stays. A std::exception during the exchange becomes stErroLeitura instead of
// reaching the caller.
void TVUDiEscBematech::LerStatus(TVUDiPosPrinterStatus &aStatus) {
  try {
    const std::string r =
        fpPosPrinter.TxRx(EscBytes({0x1D, 0xF8, 0x31}), 5, fpPosPrinter.Device().TimeOutMilissegundos(), false);
    // Checked before r[1] is read; a single byte is not enough.
    if (r.size() < 2) throw EPosPrinterException("Leitura Status, retorno inválido");
    const auto b1 = static_cast<unsigned char>(r[0]);
    const auto b2 = static_cast<unsigned char>(r[1]);
    if (EscBit(b1, 2) || EscBit(b1, 4)) aStatus.Include(S::stImprimindo);
    if (EscBit(b1, 3)) aStatus.Include(S::stOffLine);
    if (EscBit(b2, 1)) aStatus.Include(S::stPoucoPapel);
    if (EscBit(b2, 2)) aStatus.Include(S::stSemPapel);
    // The drawer and cover bits work the other way round: clear means open. A second byte of 0x90
    // therefore reports neither, while 0x00 reports both.
    if (!EscBit(b2, 4)) aStatus.Include(S::stGavetaAberta);
    // Bits 2 and 5 both lead to the same no-paper flag.
    if (EscBit(b2, 5)) aStatus.Include(S::stSemPapel);
    if (EscBit(b2, 6)) aStatus.Include(S::stErro);
    if (!EscBit(b2, 7)) aStatus.Include(S::stTampaAberta);
  } catch (const std::exception &) {
    aStatus.Include(S::stErroLeitura);
  }
}

std::string TVUDiEscBematech::LerInfo() {
  // Clearing first keeps answers of an earlier reading from mixing with this one. Nothing is
  // caught here, so a failed exchange reaches the caller with only the entries read so far.
  FInfo.Clear();
  const int timeOut = fpPosPrinter.Device().TimeOutMilissegundos();
  auto gs = [&](int n, int bytes) {
    return fpPosPrinter.TxRx(EscBytes({0x1D, 0xF9, 0x27, n}), static_cast<std::uint8_t>(bytes), timeOut, false);
  };
  RegistrarInfo("Modelo", gs(0x00, 10));
  RegistrarInfo("Serial", gs(0x01, 0));
  RegistrarInfo("Firmware", gs(0x03, 3));
  const std::string r = fpPosPrinter.TxRx(EscBytes({0x1D, 0xF8, 0x31}), 5, timeOut, false);
  // The cutter is in the third status byte, where a clear bit 2 means present. A shorter answer
  // leaves the entry out.
  if (r.size() > 2) RegistrarInfoBooleana("Guilhotina", !EscBit(static_cast<unsigned char>(r[2]), 2));
  return FInfo.Text();
}
