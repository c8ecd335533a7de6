// Scale drivers with fixed-position frames.
#include "devices/bal_fixed.h"

#include <algorithm>

#include "devices/scale_text.h"

namespace {
using LL = long long;
LL P(size_t p) { return static_cast<LL>(p); }
// Asked for at each use and not kept in a constant, so a changed separator takes effect.
std::string Sep() { return std::string(1, BALDecimalSeparator()); }

// Turns a failed conversion into 0, so callers cannot tell unreadable text from a zero weight.
double FloatOuZero(const std::string &t) {
  double v = 0;
  return BALTryStrToFloat(t, v) ? v : 0;
}
}  // namespace

double TVUDiBALAFTS::InterpretarRepostaPeso(const std::string &aResposta) {
  if (aResposta.empty()) return 0;
  // The weight arrives back to front at positions 2 to 8. "=0052.10" yields "0052.10", which
  // reversed is "01.2500", or 1.25.
  std::string campo = BALTrim(BALCopy(BALCopy(aResposta, 1, 10), 2, 7));
  std::reverse(campo.begin(), campo.end());
  campo = BALNormalizarSeparador(campo);
  double v = 0;
  // The letter rule also gets the reversed field.
  return BALTryStrToFloat(campo, v) ? v : BALRegraLetra(campo, kBALLetrasBase);
}

double TVUDiBALMicheletti::InterpretarRepostaPeso(const std::string &aResposta) {
  if (aResposta.empty()) return 0;
  // Reads positions 4 to 10. Status letters are not looked at: text that is no number gives 0.
  return FloatOuZero(BALNormalizarSeparador(BALTrim(BALCopy(BALCopy(aResposta, 1, 10), 4, 7))));
}

double TVUDiBALAlfa::InterpretarRepostaPeso(const std::string &aResposta) {
  if (aResposta.empty()) return 0;
  // Positions 5 to 10 of the response.
  std::string campo = BALCopy(BALCopy(aResposta, 1, 10), 5, 6);
  if (campo.empty()) return 0;
  campo = BALNormalizarSeparador(campo);
  try {
    // A field with a separator is taken as it stands. Otherwise only its digits count, as
    // hundredths: "001234" gives 12.34.
    if (campo.find(BALDecimalSeparator()) != std::string::npos) return BALStrToFloat(campo);
    std::string digitos;
    for (char c : campo)
      if (c >= '0' && c <= '9') digitos += c;
    return static_cast<double>(BALStrToInt(digitos)) / 100;
  } catch (const std::exception &) {
    // The letter rule gets the whole trimmed response here, not just the six-character field.
    return BALRegraLetra(BALTrim(aResposta), kBALLetrasBase);
  }
}

// ---- Marel: digits without a separator are whole kilograms ----

double TVUDiBALMarelCG62XL::LePeso(int millisecTimeOut) { return AguardarPesoEstavel(millisecTimeOut, true); }

double TVUDiBALMarelCG62XL::InterpretarRepostaPeso(const std::string &aResposta) {
  if (aResposta.empty()) return -9;
  // The last STX is used so that the latest of several frames counts.
  const LL f = P(BALLastPos(std::string(1, BAL_STX), aResposta));
  // Cuts the stored response down to that same frame, so it matches the weight returned.
  fpUltimaResposta = BALCopy(aResposta, f, P(aResposta.size()));
  // Nine characters starting 14 places after STX: with STX at 1, positions 15 to 23.
  const std::string campo = BALNormalizarSeparador(BALTrim(BALCopy(aResposta, f + 14, 9)));
  try {
    if (campo.find(BALDecimalSeparator()) != std::string::npos) return BALStrToFloat(campo);
    return BALStrToInt(campo);
  } catch (const std::exception &) {
    // Text that matches no letter falls back to -9, the same value as an empty response.
    return BALRegraLetra(campo, kBALLetrasBase, -9);
  }
}

// ---- Weightech WT1000 and WT3000_ABS ----

namespace {
// n is the exact frame length and w the 1-based start of a seven-character weight. Both depend on
// the model, and n must be at least 1 because the first character is read.
double WeightechQuadro(const std::string &aResposta, size_t n, LL w) {
  std::string texto = aResposta;
  // Starts after the first line feed, which skips the tail of a frame already under way. If fewer
  // than n characters follow, the length test below gives 0.
  if (LL lf = P(BALPos(std::string(1, BAL_LF), aResposta)); lf > 0) texto = BALCopy(aResposta, lf + 1, P(n));
  if (texto.size() != n) return 0;
  if (texto[0] == '1') return -1;
  return FloatOuZero(BALNormalizarSeparador(BALCopy(texto, w, 7)));
}
}  // namespace

double TVUDiBALWeightechWT1000::LePeso(int millisecTimeOut) { return AguardarPesoEstavel(millisecTimeOut, true); }
double TVUDiBALWeightechWT1000::InterpretarRepostaPeso(const std::string &aResposta) {
  // The weight fills the last seven places, 19 to 25.
  return WeightechQuadro(aResposta, 25, 19);
}

double TVUDiBALWeightechWT3000_ABS::LePeso(int millisecTimeOut) {
  return AguardarPesoEstavel(millisecTimeOut, true);
}
double TVUDiBALWeightechWT3000_ABS::InterpretarRepostaPeso(const std::string &aResposta) {
  // The weight stands at 8 to 14, with two characters after it.
  return WeightechQuadro(aResposta, 16, 8);
}

// ---- Weightech WT27R_ETH: digits without a separator are grams unless the unit says kg ----

double TVUDibalWeightechWT27R_ETH::InterpretarRepostaPeso(const std::string &aResposta) {
  if (aResposta.empty()) return 0;
  const std::string t = BALTrim(aResposta);
  if (!t.empty() && t[0] == 'I') return -1;
  std::string alinhado = t;
  // Padding on the left makes index 8 exist for short text and puts its last character there, so a
  // short response ending in "-" also gives -2.
  if (alinhado.size() < 9) alinhado.insert(0, 9 - alinhado.size(), ' ');
  if (alinhado[8] == '-') return -2;
  // Cut from the unpadded text, so a short response leaves this empty and the length test returns
  // 0.
  std::string campo = BALTrim(BALCopy(t, 10, 6));
  if (campo.size() != 6) return 0;
  // Tested before the conversion, since it would otherwise pass as an ordinary number.
  if (campo == "999999") return -10;
  int divisor = 1;
  // The unit stands at positions 4 and 5. "001234" gives 1234 when it is kg and 1.234 otherwise.
  if (campo.find(BALDecimalSeparator()) == std::string::npos &&
      BALLower(BALTrim(BALCopy(t, 4, 2))) != "kg")
    divisor = 1000;
  return FloatOuZero(BALNormalizarSeparador(campo)) / divisor;
}

// ---- the Weightech status frame ----

bool TFormatoFm1Fm2Fm9Util::InterpretarResposta(const std::string &aResposta, double &aPesoLido) {
  // Set first, so each return of false leaves -9 in the output.
  aPesoLido = -9;
  std::string t = BALTrim(aResposta);
  if (aResposta.size() > 18) {
    // Of several lines the last one is used, then limited to the frame length.
    if (size_t lf = t.rfind(BAL_LF); lf != std::string::npos) t = t.substr(lf + 1);
    t = BALCopy(t, 1, 19);
  }
  // From here on the fixed positions below are known to exist.
  if (t.size() != 19) return false;
  const std::string status = BALUpper(t.substr(0, 2));
  const std::string tipo = BALUpper(t.substr(3, 2));
  const char sinal = t[6];
  if (status != "ST" && status != "US" && status != "OL") return false;
  if (tipo != "GS" && tipo != "NT" && tipo != "TR") return false;
  if (sinal != '+' && sinal != '-') return false;
  if (status == "ST") {
    // One character replaces another, so positions do not move. "ST,GS,+0001.250  kg" has its
    // weight at 8 to 15, "0001.250", which gives 1.25.
    t = BALTrim(BALReplaceAll(t, ".", Sep()));
    t = BALTrim(BALReplaceAll(t, ",", Sep()));
    aPesoLido = FloatOuZero(BALCopy(t, 8, 8));
  } else if (status == "US") {
    aPesoLido = -1;
  } else {
    // OL with a minus sign gives -2, with a plus sign -10.
    aPesoLido = sinal == '-' ? -2 : -10;
  }
  return true;
}

double TVUDiBALWeightechWT3000IR_ABS::InterpretarRepostaPeso(const std::string &aResposta) {
  double peso = -9;
  // The stored weight changes only on a recognised frame. Otherwise it keeps its last value while
  // the method returns -9.
  if (TFormatoFm1Fm2Fm9Util::InterpretarResposta(aResposta, peso)) fpUltimoPesoLido = peso;
  return peso;
}

// ---- Libratek WT3000IR ----

double TVUDiBALLibratekWT3000IR::InterpretarRepostaPeso(const std::string &aResposta) {
  std::string t = BALTrim(BALCopy(aResposta, 1, 19));
  t = BALTrim(BALReplaceAll(t, ".", Sep()));
  t = BALTrim(BALReplaceAll(t, ",", Sep()));
  // Compared as received, so unlike in the shared frame parser, small letters do not match.
  const std::string status = BALCopy(aResposta, 1, 2);
  if (status == "ST")
    fpUltimoPesoLido = BALStrToFloat(BALCopy(t, 8, 8));
  else if (status == "OL")
    fpUltimoPesoLido = BALCharAt(fpUltimaResposta, 7) == '-' ? -2 : -10;
  else if (status == "US")
    fpUltimoPesoLido = -1;
  else
    fpUltimoPesoLido = -9;
  // Every status is stored as well as returned; an unknown one stores -9.
  return fpUltimoPesoLido;
}
