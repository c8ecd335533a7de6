// The Epson ESC/POS driver: command table, barcodes, QR, logos, images, page mode, cheques, status and info.
#include "devices/escpos_epson.h"

#include <algorithm>

#include "devices/escpos_bytes.h"
#include "devices/raster.h"

using F = TVUDiPosTipoFonte;
using S = TVUDiPosTipoStatus;

namespace {

// Builds Epson ESC/POS commands and reads the printer's status, identity and cheque data. The
// constructor fills a command table that derived drivers then overwrite in their own constructors.
// Command methods read the owner's settings through fpPosPrinter at each call and return bytes for
// the caller to send, whereas the status, info and cheque readers exchange data through TxRx.
// Barcode, font, image and logo builders are free functions, so other drivers can call them with
// their own values. A zero KeyCode2 selects the old logo commands, and storing, printing and
// erasing a logo must all follow that same choice.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

std::string SoDigitos(const std::string &s) {
  std::string d;
  for (char c : s)
    if (c >= '0' && c <= '9') d.push_back(c);
  return d;
}

// The tag's GS k system byte; 0 for a tag without one.
int SistemaCodBarras(const std::string &tag) {
  static const struct {
    const char *tag;
    int m;
  } tabela[] = {{"<upca>", 0x41},   {"<upce>", 0x42},      {"<ean13>", 0x43},     {"<ean8>", 0x44},
                {"<code39>", 0x45}, {"<inter>", 0x46},     {"<codabar>", 0x47},   {"<code93>", 0x48},
                {"<code128>", 0x49}, {"<code128b>", 0x49}, {"<code128a>", 0x49}, {"<code128c>", 0x49},
                {"<msi>", 0x52}};
  for (const auto &linha : tabela)
    if (tag == linha.tag) return linha.m;
  return 0;
}

// Header and data stay apart because the length byte goes between them, and a caller may still
// shorten the data before counting it.
struct CodBarrasPartes {
  std::string cabecalho;  // width, height, text position and GS k m
  std::string dados;
};

// Returns false, leaving partes untouched, for an unknown tag or for data over 255 bytes. Both
// callers then return the code itself, so it goes out as plain text.
bool MontarCodBarras(const std::string &aTag, const std::string &aCodigo, bool mostrarCodigo, int larguraLinha,
                     int altura, CodBarrasPartes &partes) {
  const int m = SistemaCodBarras(aTag);
  if (m == 0) return false;
  std::string dados = aCodigo;
  if (aTag == "<code128c>") {
    std::string digitos = SoDigitos(aCodigo);
    // Set C packs two digits in a byte, so an odd count gets a leading zero: "123" becomes "0123".
    // Without it the loop below would read past the last digit.
    if (digitos.size() % 2 != 0) digitos.insert(digitos.begin(), '0');
    dados = "{C";
    // Each pair becomes its numeric value, not text: "0123" gives the bytes 1 and 23 after the
    // "{C" selector.
    for (size_t i = 0; i < digitos.size(); i += 2)
      dados.push_back(static_cast<char>((digitos[i] - '0') * 10 + (digitos[i + 1] - '0')));
  } else if (m == 0x49 && (dados.empty() || dados.front() != '{')) {
    dados.insert(0, aTag == "<code128a>" ? "{A" : "{B");
  }
  // The length travels in one byte: longer data would be read as a shorter code plus stray text.
  if (dados.size() > 255) return false;
  // Zero means "use the default", here 2 for width and 50 for height. Other values are pulled into
  // range, so a width of 9 becomes 4 and a height of 300 becomes 255.
  const int w = larguraLinha == 0 ? 2 : Clamp(larguraLinha, 1, 4);
  const int h = altura == 0 ? 50 : Clamp(altura, 1, 255);
  const int p = mostrarCodigo ? 2 : 0;
  partes.cabecalho = EscBytes({0x1D, 0x77, w, 0x1D, 0x68, h, 0x1D, 0x48, p, 0x1D, 0x6B, m});
  partes.dados = std::move(dados);
  return true;
}

}  // namespace

std::string ComandoCodBarrasEscPos(const std::string &aTag, const std::string &aCodigo, bool mostrarCodigo,
                                   int larguraLinha, int altura) {
  CodBarrasPartes partes;
  if (!MontarCodBarras(aTag, aCodigo, mostrarCodigo, larguraLinha, altura, partes)) return aCodigo;
  // The cast cannot lose anything, since MontarCodBarras refuses data longer than 255 bytes.
  return partes.cabecalho + static_cast<char>(partes.dados.size()) + partes.dados;
}

std::string ComandoCodBarrasCode128Puro(const std::string &aTag, const std::string &aCodigo, bool mostrarCodigo,
                                        int larguraLinha, int altura) {
  std::string tag = aTag;
  // Folding the variants into one tag also keeps set C from packing digits into pairs, so the
  // code's characters travel as they were given.
  if (tag == "<code128a>" || tag == "<code128b>" || tag == "<code128c>") tag = "<code128>";
  CodBarrasPartes partes;
  if (!MontarCodBarras(tag, aCodigo, mostrarCodigo, larguraLinha, altura, partes)) return aCodigo;
  if (tag == "<code128>") {
    // The selector is looked for in the data only: a width or height byte may also be '{'.
    const size_t chave = partes.dados.find('{');
    // Drops the brace and the set letter, turning "{BABC" into "ABC". The length byte is computed
    // afterwards and so counts the shortened data.
    if (chave != std::string::npos) partes.dados.erase(chave, 2);
  }
  return partes.cabecalho + static_cast<char>(partes.dados.size()) + partes.dados;
}

// Each active attribute adds its model-specific bit. A zero in bits means the model has no ESC !
// bit for that attribute, which then leaves n unchanged.
std::string ComandoEscExclamacao(const TVUDiPosFonteStatus &fontes, const TVUDiBitsFonte &bits) {
  int n = 0;
  if (fontes.Has(F::ftCondensado)) n |= bits.condensado;
  if (fontes.Has(F::ftNegrito)) n |= bits.negrito;
  if (fontes.Has(F::ftAlturaDupla)) n |= bits.alturaDupla;
  if (fontes.Has(F::ftExpandido)) n |= bits.expandido;
  if (fontes.Has(F::ftItalico)) n |= bits.italico;
  if (fontes.Has(F::ftSublinhado)) n |= bits.sublinhado;
  return EscBytes({0x1B, 0x21, n});
}

std::string ComandoImprimirImagemColunas(TVUDiPosPrinterClass &driver, const std::string &rasterStr, int aWidth,
                                         int aHeight, bool pularLinha) {
  ConferirRasterStr(rasterStr, aWidth, aHeight);
  std::string s = driver.ComandoEspacoEntreLinhas(16);
  TVUDiColunas fatias;
  RasterStrParaColunas(rasterStr, aWidth, 3, fatias);
  for (const std::string &fatia : fatias) {
    // The slice is padded to whole bytes of width; the printer takes only the columns the header counts.
    s += EscBytes({0x1B, 0x2A, 0x21}) + PosIntToLE(aWidth) + fatia.substr(0, 3 * static_cast<size_t>(aWidth));
    if (pularLinha) s.push_back('\x0A');
  }
  // Puts back the owner's line spacing, or the text after the image would keep the spacing of 16.
  s += driver.ComandoEspacoEntreLinhas(driver.PosPrinter().EspacoEntreLinhas());
  return s;
}

std::string ComandoGravarLogoLegado(const std::string &rasterStr, int aWidth, int aHeight, int keyCode) {
  if (keyCode != 1)
    throw EPosPrinterException("VUDiPosPrinter gravando Logo em modo Legado (FS q), somente aceita a posição \"1\"");
  // An empty raster erases the logo; any other must hold the rows it claims before they are padded.
  if (!rasterStr.empty()) ConferirRasterStr(rasterStr, aWidth, aHeight);
  TVUDiColunas fatias;
  RasterStrParaColunas(rasterStr, aWidth, 0, fatias);
  // Height is counted in groups of 8 dots, rounded up, so 20 rows give 3.
  const int y = (aHeight + 7) / 8;
  std::string dados = fatias.empty() ? std::string() : fatias.front();
  const size_t total = static_cast<size_t>(std::max(aWidth, 0)) * std::max(y, 0) * 8;
  if (dados.size() < total) dados.append(total - dados.size(), '\0');
  return EscBytes({0x1C, 0x71, 0x01}) + PosIntToLE(aWidth) + PosIntToLE(y) + dados;
}

int ValorKeyCodeLegado(std::uint8_t keyCode) {
  if (keyCode >= '0' && keyCode <= '9') return keyCode - '0';
  return keyCode;
}

// Both ends of the range are accepted; outside it the exception carries the field name given in
// nome.
void VerificarFaixaKeyCode(std::uint8_t keyCode, const std::string &nome) {
  if (keyCode < 32 || keyCode > 126) throw EPosPrinterException(nome + " deve estar entre 32 a 126");
}

std::string ComandoEsperaCheque(std::uint8_t segundosEspera) {
  return EscBytes({0x1B, 0x3D, 0x01, 0x1B, 0x66, 0x00, segundosEspera * 10, 0x1B, 0x4A, 0x00});
}

std::string ComandoGraficosNV(const std::string &body) {
  // The length field covers the whole body, including the function bytes the caller placed before
  // the image. Two bytes can count up to 65535; the longer form uses four.
  if (body.size() <= 65535) return EscBytes({0x1D, 0x28, 0x4C}) + PosIntToLE(static_cast<int>(body.size())) + body;
  return EscBytes({0x1D, 0x38, 0x4C}) + PosIntToLE(static_cast<int>(body.size()), 4) + body;
}

TVUDiEscPosEpson::TVUDiEscPosEpson(TVUDiPosPrinterOwner &aOwner) : TVUDiPosPrinterClass(aOwner) {
  fpModeloStr = "EscPosEpson";
  FCmd.Zera = EscBytes({0x1B, 0x40});
  FCmd.PuloDeLinha = EscBytes({0x0A});
  FCmd.PuloDePagina = EscBytes({0x0C});
  FCmd.EspacoEntreLinhasPadrao = EscBytes({0x1B, 0x32});
  FCmd.EspacoEntreLinhas = EscBytes({0x1B, 0x33});
  FCmd.FonteNormal = EscBytes({0x1B, 0x21, 0x00});
  FCmd.FonteA = EscBytes({0x1B, 0x4D, 0x00});
  FCmd.FonteB = EscBytes({0x1B, 0x4D, 0x01});
  FCmd.LigaNegrito = EscBytes({0x1B, 0x45, 0x01});
  FCmd.DesligaNegrito = EscBytes({0x1B, 0x45, 0x00});
  // Expanded and double height share GS !, whose single value sets width and height together. Sent
  // one after the other, these entries would cancel each other, which is why ComandoFonte combines
  // the attributes in one ESC ! instead.
  FCmd.LigaExpandido = EscBytes({0x1D, 0x21, 0x10});
  FCmd.DesligaExpandido = EscBytes({0x1D, 0x21, 0x00});
  FCmd.LigaAlturaDupla = EscBytes({0x1D, 0x21, 0x01});
  FCmd.DesligaAlturaDupla = EscBytes({0x1D, 0x21, 0x00});
  FCmd.LigaSublinhado = EscBytes({0x1B, 0x2D, 0x01});
  FCmd.DesligaSublinhado = EscBytes({0x1B, 0x2D, 0x00});
  FCmd.LigaInvertido = EscBytes({0x1D, 0x42, 0x01});
  FCmd.DesligaInvertido = EscBytes({0x1D, 0x42, 0x00});
  FCmd.LigaCondensado = EscBytes({0x0F});
  FCmd.DesligaCondensado = EscBytes({0x12});
  FCmd.AlinhadoEsquerda = EscBytes({0x1B, 0x61, 0x00});
  FCmd.AlinhadoCentro = EscBytes({0x1B, 0x61, 0x01});
  FCmd.AlinhadoDireita = EscBytes({0x1B, 0x61, 0x02});
  FCmd.CorteTotal = EscBytes({0x1D, 0x56, 0x00});
  FCmd.CorteParcial = EscBytes({0x1D, 0x56, 0x01});
  // The bytes 0x05 0x00 are the length of the five parameters behind them, so adding or removing a
  // parameter means changing that count.
  FCmd.Beep = EscBytes({0x1B, 0x28, 0x41, 0x05, 0x00, 0x61, 0x64, 0x01, 0x32, 0x32});
  FCmd.LigaModoPagina = EscBytes({0x1B, 0x4C});
  FCmd.DesligaModoPagina = EscBytes({0x1B, 0x53});
  FCmd.ImprimePagina = EscBytes({0x1B, 0x0C});
  // Italic is refused along with MSI, as this constructor sets no italic commands. A derived
  // driver that has them must replace both the entries and this list, as the Diebold one does.
  FTagsNaoSuportadas = {"<msi>", "<i>", "</i>"};
}

std::string TVUDiEscPosEpson::ComandoFonte(TVUDiPosTipoFonte tipoFonte, bool ligar) {
  // Works on a copy of the owner's font set, changed as if the request had been applied. The
  // owner's own set is not updated here.
  TVUDiPosFonteStatus fontes = fpPosPrinter.FonteStatus();
  if (ligar) {
    fontes.Include(tipoFonte);
  } else {
    fontes.Exclude(tipoFonte);
  }
  // These four have no bit in the ESC ! built below, so the base class answers for them.
  switch (tipoFonte) {
    case F::ftNormal:
    case F::ftInvertido:
    case F::ftItalico:
    case F::ftFonteB:
      return TVUDiPosPrinterClass::ComandoFonte(tipoFonte, ligar);
    default:
      break;
  }
  // One ESC ! for the whole set, so switching one attribute off keeps the others.
  std::string s = ComandoEscExclamacao(fontes, {0x01, 0x08, 0x10, 0x20, 0x00, 0x80});
  // Inverted and italic lie outside ESC !, so their own commands are sent again when they are on.
  if (fontes.Has(F::ftInvertido)) s += FCmd.LigaInvertido;
  if (fontes.Has(F::ftItalico)) s += FCmd.LigaItalico;
  return s;
}

std::string TVUDiEscPosEpson::ComandoCodBarras(const std::string &aTag, const std::string &aCodigo) {
  const TVUDiECFConfigBarras &cfg = fpPosPrinter.ConfigBarras();
  return ComandoCodBarrasEscPos(aTag, aCodigo, cfg.MostrarCodigo, cfg.LarguraLinha, cfg.Altura);
}

std::string TVUDiEscPosEpson::ComandoQrCode(const std::string &aCodigo) {
  const TVUDiConfigQRCode &cfg = fpPosPrinter.ConfigQRCode();
  // The order matters: model, module width and error level come first, then the data is stored,
  // and the last command prints what was stored. Settings sent after the store would come too late
  // for this symbol.
  return EscBytes({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, '0' + cfg.Tipo(), 0x00}) +
         EscBytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, cfg.LarguraModulo()}) +
         EscBytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, '0' + cfg.ErrorLevel()}) +
         EscBytes({0x1D, 0x28, 0x6B}) + PosIntToLE(static_cast<int>(aCodigo.size()) + 3) +
         EscBytes({0x31, 0x50, 0x30}) + aCodigo + EscBytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
}

// A page outside the list gives an empty string, so the printer stays on its current page.
std::string TVUDiEscPosEpson::ComandoPaginaCodigo(TVUDiPosPaginaCodigo aPagCodigo) {
  int n;
  switch (aPagCodigo) {
    case TVUDiPosPaginaCodigo::pc437: n = 0x00; break;
    case TVUDiPosPaginaCodigo::pc850: n = 0x02; break;
    case TVUDiPosPaginaCodigo::pc852: n = 0x12; break;
    case TVUDiPosPaginaCodigo::pc860: n = 0x03; break;
    case TVUDiPosPaginaCodigo::pc1252: n = 0x10; break;
    default: return {};
  }
  return EscBytes({0x1B, 0x74, n});
}

std::string TVUDiEscPosEpson::ComandoGaveta(int numGaveta) {
  const TVUDiConfigGaveta &cfg = fpPosPrinter.ConfigGaveta();
  // Drawer 2 and above use the second connector; any lower number, zero included, uses the first.
  return EscBytes({0x1B, 0x70, numGaveta >= 2 ? 0x01 : 0x00, cfg.TempoON, cfg.TempoOFF});
}

std::string TVUDiEscPosEpson::ComandoConfiguraModoPagina() {
  const TVUDiConfigModoPagina &cfg = fpPosPrinter.ConfigModoPagina();
  int d = 0;
  switch (cfg.Direcao) {
    case TVUDiPosDirecao::dirEsquerdaParaDireita: d = 0x00; break;
    case TVUDiPosDirecao::dirBaixoParaTopo: d = 0x01; break;
    case TVUDiPosDirecao::dirDireitaParaEsquerda: d = 0x02; break;
    case TVUDiPosDirecao::dirTopoParaBaixo: d = 0x03; break;
  }
  // The area goes out as left, top, width and height, each in two bytes with the low one first: a
  // width of 384 is sent as 0x80 0x01. The spacing command sits between direction and area and
  // uses the page mode's own value, not the owner's general one.
  return EscBytes({0x1B, 0x54, d}) + ComandoEspacoEntreLinhas(cfg.EspacoEntreLinhas) + EscBytes({0x1B, 0x57}) +
         PosIntToLE(cfg.Esquerda) + PosIntToLE(cfg.Topo) + PosIntToLE(cfg.Largura) + PosIntToLE(cfg.Altura);
}

std::string TVUDiEscPosEpson::ComandoPosicionaModoPagina(TPoint aPoint) {
  // ESC $ sets the horizontal position and GS $ the vertical one, both absolute.
  return EscBytes({0x1B, 0x24}) + PosIntToLE(aPoint.X) + EscBytes({0x1D, 0x24}) + PosIntToLE(aPoint.Y);
}

std::string TVUDiEscPosEpson::ComandoLerCMC7(std::uint8_t segundosEspera) {
  return ComandoEsperaCheque(segundosEspera) +
         EscBytes({0x1C, 0x28, 0x66, 0x08, 0x00, 0x00, 0xFF, 0x01, 0x01, 0x02, 0x01, 0x03, 0x00, 0x1C, 0x61, 0x30,
                   0x01});
}

std::string TVUDiEscPosEpson::ComandoCarregaCheque(bool lerCMC7, std::uint8_t segundosEspera) {
  // When the CMC7 line is to be read, the wait is sent as zero and segundosEspera has no effect.
  const std::string espera = lerCMC7 ? ComandoLerCMC7(0) : ComandoEsperaCheque(segundosEspera);
  return espera + EscBytes({0x1D, 0x28, 0x47, 0x02, 0x00, 0x30, 0x04, 0x1D, 0x28, 0x47, 0x02, 0x00, 0x54, 0x01});
}

std::string TVUDiEscPosEpson::ComandoEjetarCheque() {
  // Two of the steps come from the command table, so a driver that replaces DesligaModoPagina or
  // PuloDePagina also changes how a cheque is ejected.
  return EscBytes({0x10, 0x05, 0x03, 0x18}) + FCmd.DesligaModoPagina + EscBytes({0x1C, 0x61, 0x32}) +
         FCmd.PuloDePagina;
}

std::string TVUDiEscPosEpson::LeituraCheque() {
  // Reading a cheque gets at least two seconds, even when the device is configured with a shorter
  // timeout.
  const int timeOut = std::max(fpPosPrinter.Device().TimeOutMilissegundos(), 2000);
  const std::string a = fpPosPrinter.TxRx(EscBytes({0x1C, 0x62}), 0, timeOut, true);
  // Counts the bytes before the CMC7 text; zero marks an answer in no known form, which ends as an
  // empty result. '_' is followed by one status byte and "7*" by another, giving 2 and 3. An
  // answer starting with '=' has no status byte and is kept whole.
  size_t cabecalho = 0;
  if (!a.empty() && a[0] == '_') {
    cabecalho = 2;
  } else if (a.size() >= 2 && a[0] == '7' && a[1] == '*') {
    cabecalho = 3;
  } else if (!a.empty() && a[0] == '=') {
    cabecalho = 1;
  }
  std::string result;
  if (cabecalho == 1) {
    result = PosTrimStr(a);
  } else if (cabecalho > 1 && a.size() >= cabecalho) {
    const auto status = static_cast<unsigned char>(a[cabecalho - 1]);
    // Bit 5 of the status byte marks a failed reading, so its text is dropped and the caller
    // receives an empty string.
    if (!EscBit(status, 5)) result = PosTrimStr(a.substr(cabecalho));
  }
  if (!result.empty()) {
    result.erase(std::remove(result.begin(), result.end(), ' '), result.end());
    const size_t igual = result.find('=');
    // Anything before the first '=' is discarded, but the sign itself stays: "12=34 5" loses its
    // space and becomes "=345". A text without '=' is returned whole.
    if (igual != std::string::npos) result.erase(0, igual);
  }
  return result;
}

void TVUDiEscPosEpson::LerStatus(TVUDiPosPrinterStatus &aStatus) {
  try {
    // Activation is inside the try, so a port that fails to open is reported as stErroLeitura
    // instead of raising.
    fpPosPrinter.SetAtivo(true);
    const int timeOut = fpPosPrinter.Device().TimeOutMilissegundos();
    // Sends one query and waits for a single byte. On an empty answer it returns false and leaves
    // b alone, so callers must test the result or they would decode the previous query's byte.
    auto ler = [&](std::initializer_list<int> cmd, unsigned char &b) {
      const std::string r = fpPosPrinter.TxRx(EscBytes(cmd), 1, timeOut, false);
      if (r.empty()) return false;
      b = static_cast<unsigned char>(r[0]);
      return true;
    };
    unsigned char b = 0;
    if (ler({0x10, 0x04, 0x01}, b)) {
      // Flags are only added, never removed, so the caller decides what the set holds beforehand.
      // This bit is inverted: a clear bit 2 means an open drawer.
      if (!EscBit(b, 2)) aStatus.Include(S::stGavetaAberta);
      if (EscBit(b, 3)) aStatus.Include(S::stOffLine);
      if (EscBit(b, 5)) aStatus.Include(S::stErro);
      if (EscBit(b, 6)) aStatus.Include(S::stImprimindo);
    }
    if (ler({0x10, 0x04, 0x02}, b)) {
      if (EscBit(b, 2)) aStatus.Include(S::stTampaAberta);
      if (EscBit(b, 3)) aStatus.Include(S::stImprimindo);
      if (EscBit(b, 5)) aStatus.Include(S::stSemPapel);
      if (EscBit(b, 6)) aStatus.Include(S::stErro);
    }
    if (ler({0x10, 0x04, 0x04}, b)) {
      // Each paper sensor reports through two bits, and both must be set: 0x0C adds stPoucoPapel,
      // 0x60 adds stSemPapel and 0x04 alone adds nothing.
      if (EscBit(b, 2) && EscBit(b, 3)) aStatus.Include(S::stPoucoPapel);
      if (EscBit(b, 5) && EscBit(b, 6)) aStatus.Include(S::stSemPapel);
    }
    // The slip queries are sent only when the value is exactly 1; any other answer skips them.
    if (fpPosPrinter.TemCheque() == 1) {
      if (ler({0x10, 0x04, 0x05}, b)) {
        if (!EscBit(b, 2)) aStatus.Include(S::stSlip);
        if (EscBit(b, 3)) aStatus.Include(S::stAguardandoSlip);
        if (!EscBit(b, 5)) aStatus.Include(S::stTOF);
        if (!EscBit(b, 6)) aStatus.Include(S::stBOF);
      }
      // This second query reports some of the same conditions as the first, so a flag is present
      // if either of them signals it.
      if (ler({0x10, 0x04, 0x08, 0x01}, b)) {
        if (!EscBit(b, 2)) aStatus.Include(S::stMICR);
        if (EscBit(b, 3)) aStatus.Include(S::stAguardandoSlip);
        if (!EscBit(b, 5)) aStatus.Include(S::stTOF);
        if (!EscBit(b, 6)) aStatus.Include(S::stBOF);
      }
    }
  } catch (const std::exception &) {
    // Flags gathered before the failure stay in the set next to this one.
    aStatus.Include(S::stErroLeitura);
  }
}

std::string TVUDiEscPosEpson::LerInfo() {
  FInfo.Clear();
  const int timeOut = fpPosPrinter.Device().TimeOutMilissegundos();
  // A count of 0 with terminador set reads up to the terminator, as these answers vary in length.
  auto gsi = [&](int n, bool terminador) {
    return fpPosPrinter.TxRx(EscBytes({0x1D, 0x49, n}), 0, timeOut, terminador);
  };
  RegistrarInfo("Fabricante", gsi(0x42, true));
  RegistrarInfo("Firmware", gsi(0x41, true));
  RegistrarInfo("Modelo", gsi(0x43, true));
  // Some printers end the serial number with no terminator: ask again reading whatever comes.
  try {
    std::string serial = gsi(0x44, true);
    if (serial.empty()) serial = gsi(0x44, false);
    RegistrarInfo("Serial", serial);
  } catch (const std::exception &) {
  }
  const std::string r = fpPosPrinter.TxRx(EscBytes({0x1D, 0x49, 0x32}), 1, timeOut, false);
  if (!r.empty()) {
    const auto b = static_cast<unsigned char>(r[0]);
    // One byte describes the equipment, and bit 3 answers for both cheque and MICR: 0x0A reports a
    // cutter, cheque and MICR but no authentication.
    RegistrarInfoBooleana("Guilhotina", EscBit(b, 1));
    RegistrarInfoBooleana("Cheque", EscBit(b, 3));
    RegistrarInfoBooleana(" MICR", EscBit(b, 3));
    RegistrarInfoBooleana("Autenticacao", EscBit(b, 6));
  }
  return FInfo.Text();
}

void TVUDiEscPosEpson::ConferirKeyCodes() {
  const TVUDiConfigLogo &cfg = fpPosPrinter.ConfigLogo();
  VerificarFaixaKeyCode(cfg.KeyCode1, "KeyCode1");
  VerificarFaixaKeyCode(cfg.KeyCode2, "KeyCode2");
}

std::string TVUDiEscPosEpson::ComandoLogo() {
  const TVUDiConfigLogo &cfg = fpPosPrinter.ConfigLogo();
  // Any non-zero KeyCode2 means a logo stored in NV graphics under two key codes, which must both
  // be printable characters.
  if (cfg.KeyCode2 != 0) {
    ConferirKeyCodes();
    return EscBytes({0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, cfg.KeyCode1, cfg.KeyCode2, cfg.FatorX, cfg.FatorY});
  }
  // The old command can only double each direction: factors 3 and 1 give m = 1, and any two
  // factors above 1 give 3.
  const int m = (cfg.FatorX > 1 ? 0x01 : 0x00) | (cfg.FatorY > 1 ? 0x02 : 0x00);
  return EscBytes({0x1C, 0x70, ValorKeyCodeLegado(cfg.KeyCode1), m});
}

std::string TVUDiEscPosEpson::ComandoGravarLogoRasterStr(const std::string &rasterStr, int aWidth, int aHeight) {
  const TVUDiConfigLogo &cfg = fpPosPrinter.ConfigLogo();
  // Key '1' and key 1 both pass the old form's check, because the digit is converted to its value
  // first.
  if (cfg.KeyCode2 == 0) return ComandoGravarLogoLegado(rasterStr, aWidth, aHeight, ValorKeyCodeLegado(cfg.KeyCode1));
  ConferirKeyCodes();
  const std::string body = EscBytes({0x30, 0x43, 0x30, cfg.KeyCode1, cfg.KeyCode2, 0x01}) + PosIntToLE(aWidth) +
                           PosIntToLE(aHeight) + EscBytes({0x31}) + rasterStr + EscBytes({0x01});
  return ComandoGraficosNV(body);
}

std::string TVUDiEscPosEpson::ComandoApagarLogo() {
  const TVUDiConfigLogo &cfg = fpPosPrinter.ConfigLogo();
  // The old form has no erase command here, so an empty 1 by 1 logo is stored over the existing
  // one.
  if (cfg.KeyCode2 == 0) return ComandoGravarLogoLegado("", 1, 1, ValorKeyCodeLegado(cfg.KeyCode1));
  ConferirKeyCodes();
  return EscBytes({0x1D, 0x28, 0x4C, 0x04, 0x00, 0x30, 0x42, cfg.KeyCode1, cfg.KeyCode2});
}

std::string TVUDiEscPosEpson::ComandoImprimirImagemRasterStr(const std::string &rasterStr, int aWidth,
                                                             int aHeight) {
  // KeyCode2 also picks the image command, although no key is sent: zero means the printer is
  // driven with the older column graphics.
  if (fpPosPrinter.ConfigLogo().KeyCode2 == 0)
    return ComandoImprimirImagemColunas(*this, rasterStr, aWidth, aHeight, true);
  const std::string body =
      EscBytes({0x30, 0x70, 0x30, 0x01, 0x01, 0x31}) + PosIntToLE(aWidth) + PosIntToLE(aHeight) + rasterStr;
  // The first command places the image in the print buffer and the second prints it, so they must
  // stay together and in this order.
  return ComandoGraficosNV(body) + EscBytes({0x1D, 0x28, 0x4C, 0x02, 0x00, 0x30, 0x32});
}
