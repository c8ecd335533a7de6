// The printer-model driver base: the plain-text model and the behaviour every driver inherits.
#include "devices/pos_printer_class.h"

#include <filesystem>

#include "devices/raster.h"

namespace {

// Both names are folded before comparing, so "Serial" and "SERIAL" are one key. Only A to Z are
// folded, so accented letters must match byte for byte.
bool MesmoNome(const std::string &a, const std::string &b) { return PosLowerStr(a) == PosLowerStr(b); }

}  // namespace

// Cuts bytes up to 0x20 at both ends, control bytes included, and leaves inner ones alone. The
// unsigned casts keep bytes from 0x80 up from comparing as negative and being cut. Text made only
// of blanks comes back empty.
std::string PosTrimStr(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Works on its own copy and changes only A to Z, whatever the locale, so the bytes of accented
// characters pass through untouched.
std::string PosLowerStr(std::string s) {
  for (char &c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

int PosStrToIntDef(const std::string &s, int def) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negativo = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativo = s[i++] == '-';
  // An empty text, blanks alone or a lone sign end up here and give the default.
  if (i >= s.size()) return def;
  long long v = 0;
  for (; i < s.size(); ++i) {
    // One foreign character rejects the whole text. That includes a trailing blank: "12 " gives
    // the default, so callers trim first.
    if (s[i] < '0' || s[i] > '9') return def;
    v = v * 10 + (s[i] - '0');
    // The limit is one above the largest int so that "-2147483648" can still be read. Testing
    // inside the loop also keeps v from overflowing on a long run of digits.
    if (v > 2147483648LL) return def;
  }
  if (negativo) v = -v;
  // Only an unsigned or plus-signed 2147483648 is stopped here; the negated one fits an int.
  if (v > 2147483647LL) return def;
  return static_cast<int>(v);
}

// Emits the low byte first: 300 is 0x012C and gives 2C 01. Bytes above the requested width are
// dropped, and -1 in two bytes gives FF FF. The count must not exceed 4, since the value is
// shifted as 32 bits.
std::string PosIntToLE(int value, int bytes) {
  std::string s;
  const auto u = static_cast<std::uint32_t>(value);
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  return s;
}

// Makes a command readable, so 1B 40 becomes "[ESC]@". The result cannot be turned back into bytes
// reliably, because a literal "[" in the input is copied unchanged.
std::string TraduzirControles(const std::string &bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    const char *nome = nullptr;
    switch (c) {
      case 0: nome = "[NUL]"; break;
      case 1: nome = "[SOH]"; break;
      case 2: nome = "[STX]"; break;
      case 3: nome = "[ETX]"; break;
      case 5: nome = "[ENQ]"; break;
      case 6: nome = "[ACK]"; break;
      case 8: nome = "[BS]"; break;
      case 9: nome = "[TAB]"; break;
      case 10: nome = "[LF]"; break;
      case 12: nome = "[FF]"; break;
      case 13: nome = "[CR]"; break;
      case 17: nome = "[WAK]"; break;
      case 21: nome = "[NAK]"; break;
      case 27: nome = "[ESC]"; break;
      case 28: nome = "[FS]"; break;
      case 29: nome = "[GS]"; break;
      default: break;
    }
    if (nome != nullptr) {
      out += nome;
    } else if (c >= 32 && c <= 126) {
      out.push_back(ch);
    } else {
      // Reached by control bytes without a name above and by everything from 127 up: byte 4 gives
      // "[4]" and byte 200 gives "[200]".
      out += "[" + std::to_string(c) + "]";
    }
  }
  return out;
}

void TVUDiPosComandos::Clear() {
  Beep.clear();
  AlinhadoCentro.clear();
  AlinhadoDireita.clear();
  AlinhadoEsquerda.clear();
  CorteParcial.clear();
  DesligaAlturaDupla.clear();
  DesligaInvertido.clear();
  DesligaModoPagina.clear();
  EspacoEntreLinhasPadrao.clear();
  ImprimePagina.clear();
  LigaAlturaDupla.clear();
  LigaInvertido.clear();
  FonteNormal.clear();
  LigaCondensado.clear();
  CorteTotal.clear();
  EspacoEntreLinhas.clear();
  LigaExpandido.clear();
  DesligaCondensado.clear();
  DesligaExpandido.clear();
  DesligaItalico.clear();
  DesligaNegrito.clear();
  DesligaSublinhado.clear();
  FonteA.clear();
  FonteB.clear();
  LigaItalico.clear();
  LigaModoPagina.clear();
  LigaNegrito.clear();
  LigaSublinhado.clear();
  PuloDeLinha.clear();
  PuloDePagina.clear();
  Zera.clear();
  // These two must come after the clearing above. They give a model that sets no commands of its
  // own a working line feed and form feed.
  PuloDeLinha = "\x0A";
  PuloDePagina = "\x0C";
}

// Overwrites the value in place, so the line keeps its position and the spelling of the name first
// stored. A new name goes to the end.
void TVUDiPosInfo::SetValue(const std::string &name, const std::string &value) {
  for (auto &linha : linhas_) {
    if (MesmoNome(linha.first, name)) {
      linha.second = value;
      return;
    }
  }
  linhas_.emplace_back(name, value);
}

// An absent name and a stored empty value both give an empty string; Has tells them apart.
std::string TVUDiPosInfo::Value(const std::string &name) const {
  for (const auto &linha : linhas_) {
    if (MesmoNome(linha.first, name)) return linha.second;
  }
  return {};
}

bool TVUDiPosInfo::Has(const std::string &name) const {
  for (const auto &linha : linhas_) {
    if (MesmoNome(linha.first, name)) return true;
  }
  return false;
}

std::string TVUDiPosInfo::Text() const {
  std::string text;
  for (const auto &linha : linhas_) text += linha.first + "=" + linha.second + "\r\n";
  return text;
}

// Only a reference to the owner is kept, so the owner must outlive the driver.
TVUDiPosPrinterClass::TVUDiPosPrinterClass(TVUDiPosPrinterOwner &aOwner) : fpPosPrinter(aOwner) {}

void TVUDiPosPrinterClass::AntesDecodificar(std::string &) {}
void TVUDiPosPrinterClass::AdicionarBlocoResposta(const std::string &) {}
void TVUDiPosPrinterClass::DepoisDecodificar(std::string &) {}
// False tells TraduzirTagHandler to keep the component's own translation. A driver that returns
// true replaces that text with tagTraduzida.
bool TVUDiPosPrinterClass::TraduzirTag(const std::string &, std::string &) { return false; }
// False sends the block on to TraduzirBloco; true makes the driver's blocoTraduzido final.
bool TVUDiPosPrinterClass::TraduzirTagBloco(const std::string &, const std::string &, std::string &) {
  return false;
}
// The plain-text model has no barcode command, so the code itself is printed as text.
std::string TVUDiPosPrinterClass::ComandoCodBarras(const std::string &, const std::string &aCodigo) {
  return aCodigo;
}
std::string TVUDiPosPrinterClass::ComandoQrCode(const std::string &aCodigo) { return aCodigo; }

// Zero selects the model's default spacing; other values follow the command prefix as one raw
// byte.
std::string TVUDiPosPrinterClass::ComandoEspacoEntreLinhas(std::uint8_t espacos) {
  if (espacos == 0) return FCmd.EspacoEntreLinhasPadrao;
  // Without a prefix the spacing byte would go out alone and be taken as data to print.
  if (FCmd.EspacoEntreLinhas.empty()) return {};
  return FCmd.EspacoEntreLinhas + static_cast<char>(espacos);
}

std::string TVUDiPosPrinterClass::ComandoPaginaCodigo(TVUDiPosPaginaCodigo) { return {}; }
std::string TVUDiPosPrinterClass::ComandoGaveta(int) { return {}; }

// Both parts are virtual calls, so a driver that overrides only the spacing or only the code page
// still gets a complete initialisation string.
std::string TVUDiPosPrinterClass::ComandoInicializa() {
  return ComandoEspacoEntreLinhas(fpPosPrinter.EspacoEntreLinhas()) +
         ComandoPaginaCodigo(fpPosPrinter.PaginaDeCodigo());
}

std::string TVUDiPosPrinterClass::ComandoPuloLinhas(int nLinhas) {
  std::string s;
  // Each skipped line is a blank plus the line feed, so 2 lines give 20 0A 20 0A. Zero or a
  // negative count gives an empty string.
  for (int i = 0; i < nLinhas; ++i) s += " " + FCmd.PuloDeLinha;
  return s;
}

std::string TVUDiPosPrinterClass::ComandoFonte(TVUDiPosTipoFonte tipoFonte, bool ligar) {
  switch (tipoFonte) {
    case TVUDiPosTipoFonte::ftCondensado: return ligar ? FCmd.LigaCondensado : FCmd.DesligaCondensado;
    case TVUDiPosTipoFonte::ftExpandido: return ligar ? FCmd.LigaExpandido : FCmd.DesligaExpandido;
    case TVUDiPosTipoFonte::ftNegrito: return ligar ? FCmd.LigaNegrito : FCmd.DesligaNegrito;
    case TVUDiPosTipoFonte::ftSublinhado: return ligar ? FCmd.LigaSublinhado : FCmd.DesligaSublinhado;
    case TVUDiPosTipoFonte::ftInvertido: return ligar ? FCmd.LigaInvertido : FCmd.DesligaInvertido;
    case TVUDiPosTipoFonte::ftItalico: return ligar ? FCmd.LigaItalico : FCmd.DesligaItalico;
    // Font B has no "off" command of its own: switching it off means selecting font A.
    case TVUDiPosTipoFonte::ftFonteB: return ligar ? FCmd.FonteB : FCmd.FonteA;
    case TVUDiPosTipoFonte::ftAlturaDupla: return ligar ? FCmd.LigaAlturaDupla : FCmd.DesligaAlturaDupla;
    // The normal font is no on/off style. Its command is FonteNormal, which the "</fn>" tag sends
    // directly.
    case TVUDiPosTipoFonte::ftNormal: break;
  }
  return {};
}

std::string TVUDiPosPrinterClass::ComandoConfiguraModoPagina() { return {}; }
std::string TVUDiPosPrinterClass::ComandoPosicionaModoPagina(TPoint) { return {}; }
std::string TVUDiPosPrinterClass::ComandoCarregaCheque(bool, std::uint8_t) { return {}; }
std::string TVUDiPosPrinterClass::ComandoEjetarCheque() { return {}; }
void TVUDiPosPrinterClass::Configurar() {}
void TVUDiPosPrinterClass::LerStatus(TVUDiPosPrinterStatus &) {}
std::string TVUDiPosPrinterClass::LerInfo() { return {}; }
std::string TVUDiPosPrinterClass::ComandoLerCMC7(std::uint8_t) { return {}; }
std::string TVUDiPosPrinterClass::LeituraCheque() { return {}; }
std::string TVUDiPosPrinterClass::ComandoImprimirImagemRasterStr(const std::string &, int, int) { return {}; }
std::string TVUDiPosPrinterClass::ComandoLogo() { return {}; }
std::string TVUDiPosPrinterClass::ComandoGravarLogoRasterStr(const std::string &, int, int) { return {}; }
std::string TVUDiPosPrinterClass::ComandoApagarLogo() { return {}; }

// Converts the file to raster form and leaves the command to the virtual raster method, so a
// driver overrides only that one. A blank file name gives an empty raster and therefore no
// command.
std::string TVUDiPosPrinterClass::ComandoImprimirImagemArquivo(const std::string &arquivoBMP) {
  int w = 0, h = 0;
  std::string raster;
  ArquivoImagemToRasterStr(arquivoBMP, w, h, raster);
  if (raster.empty()) return {};
  return ComandoImprimirImagemRasterStr(raster, w, h);
}

std::string TVUDiPosPrinterClass::ComandoImprimirImagemStream(std::istream &aBMPStream) {
  int w = 0, h = 0;
  std::string raster;
  BMPMonoParaRasterStr(aBMPStream, true, raster, w, h);
  return ComandoImprimirImagemRasterStr(raster, w, h);
}

std::string TVUDiPosPrinterClass::ComandoGravarLogoArquivo(const std::string &arquivoBMP) {
  int w = 0, h = 0;
  std::string raster;
  ArquivoImagemToRasterStr(arquivoBMP, w, h, raster);
  if (raster.empty()) return {};
  return ComandoGravarLogoRasterStr(raster, w, h);
}

std::string TVUDiPosPrinterClass::ComandoGravarLogoStream(std::istream &aBMPStream) {
  int w = 0, h = 0;
  std::string raster;
  BMPMonoParaRasterStr(aBMPStream, true, raster, w, h);
  return ComandoGravarLogoRasterStr(raster, w, h);
}

void TVUDiPosPrinterClass::ArquivoImagemToRasterStr(const std::string &arquivoImagem, int &aWidth, int &aHeight,
                                                    std::string &aRasterStr) {
  // The outputs are reset first, so a blank name leaves zero sizes and an empty raster rather than
  // the caller's old values.
  aWidth = 0;
  aHeight = 0;
  aRasterStr.clear();
  const std::string nome = PosTrimStr(arquivoImagem);
  if (nome.empty()) return;
  std::error_code ec;
  // The error_code overload does not throw on a file system error. A missing file, a directory and
  // an unreadable path thus all end in the same printer exception.
  if (!std::filesystem::is_regular_file(nome, ec))
    throw EPosPrinterException("Arquivo: " + nome + " não encontrado");
  TVUDiBitmap bitmap;
  bitmap.LoadFromFile(nome);
  BitmapParaRasterStr(bitmap, true, 127, aRasterStr, aWidth, aHeight);
}

void TVUDiPosPrinterClass::RegistrarInfo(const std::string &aNome, const std::string &aValor) {
  std::string valor = PosTrimStr(aValor);
  // An empty reply keeps whatever value was stored earlier under this name.
  if (valor.empty()) return;
  // Only one mark is dropped, and the emptiness test is already past: "_ABC" stores "ABC", "::X"
  // stores ":X", and a lone "_" stores an empty value.
  if (valor.front() == ':' || valor.front() == '_') valor.erase(0, 1);
  FInfo.SetValue(aNome, valor);
}

void TVUDiPosPrinterClass::RegistrarInfoBooleana(const std::string &aNome, bool aValor) {
  RegistrarInfo(aNome, aValor ? "1" : "0");
}
