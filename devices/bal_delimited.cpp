// Scale drivers with delimited text frames.
#include "devices/bal_delimited.h"

#include <algorithm>

#include "devices/device.h"
#include "devices/scale_text.h"

namespace {
using LL = long long;
// Positions become signed because the parsers subtract from them: 1 - 2 must give -1, where size_t
// would wrap to a huge number.
LL P(size_t p) { return static_cast<LL>(p); }
const std::string kSTX(1, BAL_STX), kETX(1, BAL_ETX), kCR(1, BAL_CR);
const std::initializer_list<BALLetraStatus> kLetrasIN = {{'I', -1}, {'N', -2}};

// Up to 10 characters: the decimal rule; longer: the first 6 characters as grams.
double CampoCurtoOuLongo(const std::string &t) {
  // With 11 characters, "00123499999" is cut to "001234" and gives 1.234. A failed conversion
  // leaves as an exception, which the Filizola and Magna parsers catch to try their letters.
  if (t.size() <= 10) return BALRegraDecimal(t, 1000);
  return BALStrToFloat(BALCopy(t, 1, 6)) / 1000;
}
}  // namespace

// ---- Filizola ----

double TVUDiBALFilizola::LePeso(int millisecTimeOut) { return AguardarPesoEstavel(millisecTimeOut, true); }

// Cuts the field between STX and its terminator, then tries it as a number and, if that throws, as
// a status letter.
double TVUDiBALFilizola::InterpretarRepostaPeso(const std::string &aResposta) {
  const LL a = P(BALPos(kSTX, aResposta));
  LL e = P(BALPosEx(kETX, aResposta, static_cast<size_t>(a)));
  // CR counts as the terminator only when no ETX was found.
  if (e == 0) e = P(BALPosEx(kCR, aResposta, static_cast<size_t>(a)));
  // With no terminator the end is set one past the last character, so the length below takes the
  // whole rest. For STX followed by "01500", a is 1 and e is 7, which gives five characters.
  if (e == 0) e = P(aResposta.size()) + 1;
  std::string campo = BALTrim(BALCopy(aResposta, a + 1, e - a - 1));
  if (campo.empty()) return 0;
  campo = BALNormalizarSeparador(campo);
  try {
    return CampoCurtoOuLongo(campo);
  } catch (const std::exception &) {
    return BALRegraLetra(campo, kBALLetrasBase);
  }
}

// ---- Urano, UranoUDC ----

double TVUDiBALUrano::LePeso(int millisecTimeOut) { return AguardarPesoEstavel(millisecTimeOut, true); }

// Reduces the response to "I", "N" or the digits of the weight, and leaves the number or letter
// decision to the last call.
double TVUDiBALUrano::InterpretarRepostaPeso(const std::string &aResposta) {
  LL p = P(BALPos(":", aResposta));
  if (p == 0) p = P(BALPos("N0", aResposta));
  std::string texto;
  // Looks at the character two places before "PESO"; a blank there means status I. The lower limit
  // of 1 keeps the position valid when "PESO" is absent or stands at the start.
  if (BALCharAt(aResposta, std::max<LL>(P(BALPos("PESO", aResposta)) - 2, 1)) == ' ')
    texto = "I";
  else if (BALCharAt(aResposta, p + 1) == '-')
    texto = "N";
  else
    texto = aResposta;
  // The one-letter marks set above skip this cut. In "PESO: 1,234kg" the colon is at 5 and "g" at
  // 13, so five characters from position 7 are taken: "1,234".
  if (texto.size() > 1) texto = BALCopy(texto, p + 2, P(BALPos("g", texto)) - 2 - (p + 2) + 1);
  if (texto.empty()) return 0;
  return BALDecimalOuLetra(BALNormalizarSeparador(texto), 1000, kLetrasIN);
}

// Only the request differs from Urano; the wait and the parsing are inherited.
void TVUDiBALUranoUDC::SolicitarPeso() { EnviarSolicitacao(std::string(1, BAL_EOT)); }

// ---- UranoPOP ----

double TVUDiBALUranoPOP::LePeso(int millisecTimeOut) {
  // Set before the request so that a read which stores no weight returns -1 and not the previous
  // weight.
  fpUltimoPesoLido = -1;
  SolicitarPeso();
  // The pause stands between request and read to give the scale time to answer.
  Esperar(600);
  LeSerial(millisecTimeOut);
  return fpUltimoPesoLido;
}

double TVUDiBALUranoPOP::InterpretarRepostaPeso(const std::string &aResposta) {
  std::string texto;
  if (LL p = P(BALPos("PESO L:", aResposta)); p > 0) {
    // The copy starts at the label, so the colon is at 7 whatever came before it. "PESO L:
    // 1,234kg" then gives five characters from position 9: "1,234".
    texto = BALCopy(aResposta, p, 16);
    const LL c = P(BALPos(":", texto));
    if (texto.size() > 1) texto = BALCopy(texto, c + 2, P(BALPos("g", texto)) - 2 - (c + 2) + 1);
  } else if (BALPos("TARA:", aResposta) > 0) {
    // Must be tested before "kg": a tare line that also holds "kg" would otherwise be read as the
    // weight. The empty text gives 0.
    texto.clear();
  } else if (LL k = P(BALPos("kg", aResposta)); k > 0) {
    // Takes six characters and leaves out the one just before "kg". In "12,345 kg" the "k" is at
    // 8, so positions 1 to 6 give "12,345".
    texto = BALCopy(aResposta, k - 7, 6);
  }
  if (texto.empty()) return 0;
  return BALDecimalOuLetra(BALNormalizarSeparador(texto), 1000, kLetrasIN);
}

// ---- Magna ----

void TVUDiBALMagna::SolicitarPeso() { EnviarSolicitacao("P"); }

// Works on the text from the last tab on, so earlier lines in the same response are passed over.
double TVUDiBALMagna::InterpretarRepostaPeso(const std::string &aResposta) {
  std::string texto = BALCopy(aResposta, P(BALLastPos("\t", aResposta)), P(BALLastPos(kCR, aResposta)) - 1);
  const LL f = P(BALPos(" ", texto));
  LL e = P(BALPos("k", texto));
  if (e == 0) e = P(texto.size());
  // The cut starts at the blank and stops before "k": a tab followed by " 1.234kg" has f at 2 and
  // e at 8, which gives " 1.234".
  texto = BALCopy(texto, f, e - f);
  if (texto.empty()) return 0;
  texto = BALNormalizarSeparador(texto);
  try {
    return CampoCurtoOuLongo(texto);
  } catch (const std::exception &) {
    // Trimmed because the cut keeps its leading blank, which would hide the N. Other unreadable
    // text gives 0.
    const std::string t = BALTrim(texto);
    return !t.empty() && t[0] == 'N' ? -2 : 0;
  }
}

// ---- Magellan ----

void TVUDiBALMagellan::SolicitarPeso() { EnviarSolicitacao("W"); }

// The length chooses the layout: up to 20 characters the weight stands between delimiters, above
// that at positions 3 to 8.
double TVUDiBALMagellan::InterpretarRepostaPeso(const std::string &aResposta) {
  std::string texto;
  if (aResposta.size() <= 20) {
    const LL s = P(BALPos(kSTX, aResposta));
    LL e = P(BALPos(kETX, aResposta));
    if (e == 0) e = P(BALPos(kCR, aResposta));
    if (e == 0) e = P(aResposta.size()) + 1;
    texto = BALTrim(BALCopy(aResposta, s + 1, e - s - 1));
  } else {
    // Bit 3 of the ninth character selects the divisor 100: '8' (0x38) has it set, '0' (0x30) does
    // not.
    if (static_cast<unsigned char>(BALCharAt(aResposta, 9)) & 8) fpDecimais = 100;
    texto = BALTrim(BALCopy(aResposta, 3, 6));
  }
  if (texto.empty()) return 0;
  // Only the point is taken for the separator here: a comma stays a comma.
  texto = BALReplaceAll(texto, ".", std::string(1, BALDecimalSeparator()));
  return BALDecimalOuLetra(texto, fpDecimais, kBALLetrasBase);
}

// ---- Digitron, Digitron_UL ----

namespace {
// Shared by both Digitron parsers. An empty field gives -9, and -9 is also the fallback passed to
// the conversion, so no weight is not mistaken for 0.
double DigitronTexto(const std::string &texto) {
  if (texto.empty()) return -9;
  return BALDecimalOuLetra(BALNormalizarSeparador(texto), 100, kBALLetrasBase, -9);
}
}  // namespace

double TVUDiBALDigitron::InterpretarRepostaPeso(const std::string &aResposta) {
  if (aResposta.empty()) return -9;
  std::string texto = BALCopy(aResposta, 1, 10);
  if (!texto.empty() && texto[0] == BAL_STX) texto.erase(0, 1);
  // Cuts at the first ETX among the ten characters taken, so the start of a following frame is
  // dropped.
  if (size_t e = texto.find(BAL_ETX); e != std::string::npos) texto.resize(e);
  return DigitronTexto(texto);
}

double TVUDiBALDigitron_UL::InterpretarRepostaPeso(const std::string &aResposta) {
  if (aResposta.empty()) return -9;
  std::string texto = BALCopy(aResposta, 1, 8);
  // Each mark is removed at most once and in this order: "DE12" loses both letters, but "ED12"
  // becomes "D12".
  for (char c : {'D', 'E', 'F', '@'})
    if (!texto.empty() && texto[0] == c) texto.erase(0, 1);
  return DigitronTexto(texto);
}

// ---- Rinnert, Muller: digits without a separator are whole kilograms ----

namespace {
// Takes up to seven characters after "+", or the whole response if there is none. The flag matters
// only when the text does not end in ETX: digits alone are then kept, so "00012kg" becomes
// "00012".
std::string RinnertTexto(const std::string &aResposta, bool soDigitosSemETX) {
  std::string texto = aResposta;
  if (LL p = P(BALPos("+", aResposta)); p > 0) texto = BALCopy(aResposta, p + 1, 7);
  if (!texto.empty() && texto.back() == BAL_ETX) {
    texto.pop_back();
  } else if (soDigitosSemETX) {
    std::string d;
    for (char c : texto)
      if (c >= '0' && c <= '9') d += c;
    texto = d;
  }
  return texto;
}

// The number is used without a divisor: "00012" gives 12. Text that is no number goes to the
// letter rule, and empty text gives 0.
double RinnertValor(const std::string &texto) {
  if (texto.empty()) return 0;
  const std::string t = BALNormalizarSeparador(texto);
  double v = 0;
  return BALTryStrToFloat(t, v) ? v : BALRegraLetra(t, kBALLetrasBase);
}
}  // namespace

double TVUDiBALRinnert::LePeso(int millisecTimeOut) { return AguardarPesoEstavel(millisecTimeOut, true); }
double TVUDiBALRinnert::InterpretarRepostaPeso(const std::string &aResposta) {
  return RinnertValor(RinnertTexto(aResposta, false));
}

double TVUDiBALMuller::LePeso(int millisecTimeOut) { return AguardarPesoEstavel(millisecTimeOut, true); }
double TVUDiBALMuller::InterpretarRepostaPeso(const std::string &aResposta) {
  return RinnertValor(RinnertTexto(aResposta, true));
}

// ---- Saturno ----

double TVUDiBALSaturno::InterpretarRepostaPeso(const std::string &aResposta) {
  std::string texto = BALTrim(aResposta);
  if (!texto.empty()) {
    for (char &c : texto) {
      const unsigned char u = static_cast<unsigned char>(c);
      // These bytes are ASCII digits with the top bit set: 0xB5 & 0x0F is 5, which becomes '5'.
      // The unsigned copy is needed because a signed char would be negative here and fail the
      // range test.
      if (u >= 0xB0 && u <= 0xB9) c = static_cast<char>('0' + (u & 0x0F));
    }
    // Line ends are removed inside the text too, both as control characters and spelled out in
    // brackets.
    texto = BALReplaceAll(texto, kCR, "");
    texto = BALReplaceAll(texto, std::string(1, BAL_LF), "");
    texto = BALReplaceAll(texto, "[CR]", "");
    texto = BALReplaceAll(texto, "[LF]", "");
  }
  if (BALTrim(texto).empty()) return 0;
  texto = BALUpper(texto);
  // Searched after the upper-casing, so small letters match as well. The text is cut before E, or
  // before O if there is no E; "1250E" gives "1250". With neither, the first nine characters are
  // used.
  const size_t e = texto.find('E'), o = texto.find('O');
  if (e == std::string::npos && o == std::string::npos)
    texto = BALCopy(texto, 1, 9);
  else
    texto = texto.substr(0, e != std::string::npos ? e : o);
  // Empty when the marker was the first character.
  if (texto.empty()) return 0;
  double v = 0;
  return BALTryStrToFloat(texto, v) ? v : BALRegraLetra(texto, kBALLetrasBase);
}

// ---- Capital ----

double TVUDiBALCapital::InterpretarRepostaPeso(const std::string &aResposta) {
  const LL a = P(BALLastPos("E", aResposta));
  const LL b = P(BALPosEx(kCR, aResposta, static_cast<size_t>(a)));
  // With a CR the length leaves out the character just before it: in "E1.500k" plus CR, a is 1 and
  // b is 8, so five characters give "1.500". Without a CR the rest of the response is taken.
  const std::string texto = b > 0 ? BALTrim(BALCopy(aResposta, a + 1, b - a - 2))
                                  : BALTrim(BALCopy(aResposta, a + 1, P(aResposta.size())));
  if (texto.empty()) return 0;
  double v = 0;
  // There is no letter rule here, so unreadable text gives 0, the same as an empty scale.
  return BALTryStrToFloat(BALNormalizarSeparador(texto), v) ? v : 0;
}

// ---- Marte: ENQ, then "D05" ----

void TVUDiBALMarte::SolicitarPeso() {
  TVUDiBALClass::SolicitarPeso();
  // Runs after the base request and before "D05" is sent, so it cannot affect the answer to "D05".
  fpDevice->Limpar();
  fpDevice->EnviaString("D05");
}
