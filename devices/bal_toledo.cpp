// Toledo scale drivers.
#include "devices/bal_toledo.h"

#include <cstdint>
#include <vector>

#include "devices/device.h"
#include "devices/scale_text.h"
#include "platform/currency.h"

// ---- self-checkout commands ----

void TVUDiBALSelfCheckout::Comando(char c, const std::string &texto) {
  // The letter goes out bare, with no STX or ETX round it, and no reply is awaited. Sending comes
  // before GravarLinhaLog, so a send that throws leaves no such line for the command.
  fpDevice->EnviaString(std::string(1, c));
  GravarLinhaLog(" - " + BALHora() + texto);
}

// Both tare methods send the same 'T', and only the log text tells which one was called. The
// display pair below does the same with 'L'.
void TVUDiBALSelfCheckout::AtivarTara() { Comando('T', " Ativar Tara"); }
void TVUDiBALSelfCheckout::DesativarTara() { Comando('T', " Desativar Tara"); }
void TVUDiBALSelfCheckout::ZerarDispositivo() { Comando('Z', " Zerar Dispositivo"); }
void TVUDiBALSelfCheckout::LigarDisplay() { Comando('L', " LigarDisplay"); }
void TVUDiBALSelfCheckout::DesligarDisplay() { Comando('L', " DesligarDisplay"); }

std::string TVUDiBALSelfCheckout::NormalizarStatus(const std::string &campo) {
  std::string t = BALTrim(campo);
  if (t.empty()) return t;
  // These three replacements look for the leading sign, so they must run before the plus is
  // stripped. "-III,III" becomes "NNNNN", which also keeps its minus from being taken later for a
  // negative weight.
  t = BALReplaceAll(t, "+III,III", "IIIII");
  t = BALReplaceAll(t, "-III,III", "NNNNN");
  t = BALReplaceAll(t, "+SSS,SSS", "SSSSS");
  // The plus sign goes; the minus sign stays, so a negative weight is not read as a positive one.
  return BALReplaceAll(t, "+", "");
}

// ---- Toledo (protocols A, B, C, P03 and Ethernet) ----

TVUDiBALToledo::TVUDiBALToledo(TVUDiBAL *owner) : TVUDiBALSelfCheckout(owner), fpProtocolo("Não Definido") {
  fpModeloStr = "Toledo";
}

void TVUDiBALToledo::LeSerial(int millisecTimeOut) {
  // Weight and answer are cleared first, so a failed read cannot show the values of the one
  // before; a failure ends with -9.
  fpUltimoPesoLido = 0;
  fpUltimaResposta.clear();
  try {
    fpUltimaResposta = fpDevice->LeString(millisecTimeOut, 0, {});
    GravarLogRX(fpUltimaResposta);
    fpUltimoPesoLido = InterpretarRepostaPeso(fpUltimaResposta);
  } catch (const std::exception &) {
    fpUltimoPesoLido = -9;
  }
  GravarLinhaLog("              UltimoPesoLido: " + BALFloatToStr(fpUltimoPesoLido) + " - Resposta: " +
                 fpUltimaResposta + " - Protocolo: " + fpProtocolo);
}

double TVUDiBALToledo::InterpretarRepostaPeso(const std::string &aResposta) {
  if (aResposta.empty()) return 0;
  const std::string stx(1, BAL_STX), etx(1, BAL_ETX), cr(1, BAL_CR);
  const long long len = static_cast<long long>(aResposta.size());
  // The last STX is taken, so when several frames have piled up the latest one is read. Positions
  // count from 1, and 0 means not found.
  const long long a = static_cast<long long>(BALLastPos(stx, aResposta));
  std::string campo;
  // The tests run from the most specific layout to the loosest. An Ethernet frame also has an ETX
  // after its STX, so if this test came later the protocol B branch could claim it.
  if (BALCopy(aResposta, a + 1, 2) == "02" && BALCharAt(aResposta, a + 60) == BAL_ETX) {
    long long e = static_cast<long long>(BALPosEx(etx, aResposta, static_cast<size_t>(a)));
    if (e > 0) fpProtocolo = "Protocolo Eth";
    if (e == 0) e = len + 1;
    fpUltimaResposta = BALCopy(aResposta, a, e - a);
    campo = BALTrim(BALCopy(aResposta, a + 6, 6));
  } else if (BALCharAt(aResposta, a + 21) == BAL_CR) {
    fpProtocolo = "Protocolo A";
    if (static_cast<unsigned char>(BALCharAt(aResposta, 9)) & 8) fpDecimais = 100;
    campo = BALTrim(BALCopy(aResposta, a + 2, 6));
  } else if (long long e = static_cast<long long>(BALPosEx(etx, aResposta, static_cast<size_t>(a))); e > 0) {
    fpProtocolo = "Protocolo B";
    // Both marks are left out: with STX at 1 and ETX at 7, five characters are copied from
    // position 2.
    campo = BALTrim(BALCopy(aResposta, a + 1, e - a - 1));
  } else {
    const long long p = static_cast<long long>(BALPos(stx, aResposta));
    long long crDepois = static_cast<long long>(BALPosEx(cr, aResposta, static_cast<size_t>(p)));
    // P03 puts the CR 16 positions after the first STX. A text that ends just before the CR passes
    // too: with STX at 1 and 16 characters in all, 17 - 1 gives 16.
    const bool p03 = (aResposta[0] == BAL_STX && BALCharAt(aResposta, 17) == BAL_CR) ||
                     ((crDepois > 0 ? crDepois : len + 1) - p == 16);
    if (p03) {
      fpProtocolo = "Protocolo P03";
      const long long fim = crDepois > 0 ? crDepois : len;
      const std::string frame = BALCopy(aResposta, p, fim - p + 1);
      if (static_cast<unsigned char>(BALCharAt(frame, 2)) & 8) fpDecimais = 100;
      campo = BALCopy(frame, 5, 6);
    } else {
      // Without a CR the field runs to the end of the text, and fpProtocolo keeps the name an
      // earlier read gave it.
      long long fim = static_cast<long long>(BALPosEx(cr, aResposta, static_cast<size_t>(a)));
      if (fim > 0)
        fpProtocolo = "Protocolo C";
      else
        fim = len + 1;
      campo = BALReplaceAll(BALTrim(BALCopy(aResposta, a + 1, fim - a - 1)), "kg", "");
    }
  }
  campo = NormalizarStatus(campo);
  // A blank field counts as a weight of 0, not as a failure.
  if (campo.empty()) return 0;
  campo = BALNormalizarSeparador(campo);
  // The sign is taken off before the conversion and put back on the result, so BALRegraDecimal
  // sees only the unsigned text.
  const bool negativo = campo[0] == '-';
  if (negativo) campo.erase(0, 1);
  try {
    double peso = BALRegraDecimal(campo, fpDecimais);
    return negativo ? -peso : peso;
  } catch (const std::exception &) {
    return BALRegraLetra(campo, {{'C', -11}, {'E', -12}, {'I', -1}, {'N', -2}, {'S', -10}}, 0);
  }
}

bool TVUDiBALToledo::EnviarPrecoKg(const Currency &aValor, int millisecTimeOut) {
  // Raw holds four decimals: to cents, halves away from zero.
  const int64_t raw = aValor.Raw();
  // A price of 12.3450 has raw 123450; adding 50 and dividing by 100 gives 1235 cents, sent as
  // "001235". Division drops the remainder towards zero, which is why the 50 takes the sign of the
  // value.
  const int64_t centavos = (raw + (raw >= 0 ? 50 : -50)) / 100;
  std::string preco = std::to_string(centavos);
  if (preco.size() < 6)
    preco.insert(0, 6 - preco.size(), '0');
  else
    preco.resize(6);
  const std::string frame = std::string(1, BAL_STX) + preco + std::string(1, BAL_ETX);
  GravarLogTX(frame);
  // Limpar has to come before the send; after it, the scale's reply could be lost too.
  fpDevice->Limpar();
  fpDevice->EnviaString(frame);
  Esperar(200);
  // The price counts as accepted only when the whole reply is a single ACK; silence, or an ACK
  // with other bytes beside it, gives false.
  return fpDevice->LeString(millisecTimeOut, 0, {}) == std::string(1, BAL_ACK);
}

// ---- Toledo 2090 ----

void TVUDiBALToledo2090::SolicitarPeso() {
  GravarLogTX(std::string(1, BAL_ENQ));
  fpDevice->EnviaString(std::string(1, BAL_ENQ));
}

namespace {
// Lines split at CR, LF or CR LF; a break at the end opens no empty line.
std::vector<std::string> Linhas(const std::string &s) {
  std::vector<std::string> r;
  std::string atual;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == BAL_CR || c == BAL_LF) {
      r.push_back(atual);
      atual.clear();
      // The LF of a CR LF pair is skipped here, or it would add an empty line: "AB\r\nCD" gives
      // "AB" and "CD", while "AB\r\rCD" gives three lines.
      if (c == BAL_CR && i + 1 < s.size() && s[i + 1] == BAL_LF) ++i;
    } else {
      atual += c;
    }
  }
  // Text after the last break is kept as a line though it may be cut short, so callers must check
  // its length.
  if (!atual.empty()) r.push_back(atual);
  return r;
}
}  // namespace

double TVUDiBALToledo2090::InterpretarRepostaPeso(const std::string &aResposta) {
  if (aResposta.empty()) return -9;
  try {
    std::vector<std::string> linhas = Linhas(aResposta);
    // The first line may have begun before the read did, so it is passed over. The second is the
    // first one known to start right after a break.
    if (linhas.size() < 2) return -9;
    const std::string &l = linhas[1];
    if (BALCharAt(l, 1) != BAL_STX && BALCharAt(l, 2) != BAL_STX) return -9;
    if (l.size() != 16 && l.size() != 17) return -9;
    std::string campo = BALCopy(l, 5, 7);
    if (campo.empty()) return -9;
    // The line length picks the divisor: 1000 for 16 characters, 100 for 17. The conversion
    // precedes the status test, so a field that fails to convert gives -9 even when the status is
    // 's'.
    double peso = BALRegraDecimal(BALNormalizarSeparador(campo), l.size() == 16 ? 1000 : 100);
    switch (BALLower(std::string(1, BALCharAt(l, 3)))[0]) {
      case 'r': return -peso;
      case 's': return -10;
      default: return peso;
    }
  } catch (const std::exception &) {
    return -9;
  }
}

// ---- Toledo 2090N ----

double TVUDiBALToledo2090N::InterpretarRepostaPeso(const std::string &aResposta) {
  const std::string stx(1, BAL_STX), etx(1, BAL_ETX);
  const long long f = static_cast<long long>(BALPos(stx, aResposta));
  long long e = static_cast<long long>(BALPosEx(etx, aResposta, static_cast<size_t>(f)));
  // With no ETX the frame is taken to run to the end of the text.
  if (e == 0) e = static_cast<long long>(aResposta.size()) + 1;
  fpUltimaResposta = BALCopy(aResposta, f, e - f);
  // The weight takes the six characters from f + 4 to f + 9, and the tare the next six from f +
  // 10.
  const std::string campoPeso = BALTrim(BALCopy(aResposta, f + 4, 6));
  const std::string campoTara = BALTrim(BALCopy(aResposta, f + 10, 6));
  if (campoPeso.empty()) return 0;
  try {
    const double peso = BALRegraDecimal(BALNormalizarSeparador(campoPeso), 1000);
    const double tara = BALStrToFloat(campoTara);
    const char status = BALLower(std::string(1, BALCharAt(aResposta, 3)))[0];
    // The meaning of the status letter depends on the tare: 's' gives -10 without one and 0 with
    // one, and -1 is signalled by 'x' without a tare but by 'y' with one.
    if (tara <= 0) {
      if (status == 'x') return -1;
      if (status == 'r') return -2;
      if (status == 's') return -10;
      return peso;
    }
    if (status == 'y') return -1;
    if (status == 's') return 0;
    return peso;
  } catch (const std::exception &) {
    return 0;
  }
}

// ---- Toledo 2180 and Ti420: five lines, the last three agreeing ----

void TVUDiBALToledo2180::LeSerial(int millisecTimeOut) {
  LerLinhasConcordantes(millisecTimeOut, 5, false, " - Resposta: ");
}

namespace {
// The weight of a 2180 or Ti420 line: the 6 characters after the grave accent.
double LinhaCrase(const std::string &aResposta) {
  if (aResposta.empty()) return 0;
  const size_t p = BALPos("`", aResposta);
  // A missing accent and a field that is no number both give 0, so the result alone does not tell
  // an empty scale from an unreadable line.
  if (p == 0) return 0;
  double v = 0;
  return BALTryStrToFloat(BALNormalizarSeparador(BALCopy(aResposta, static_cast<long long>(p) + 1, 6)), v) ? v : 0;
}
}  // namespace

double TVUDiBALToledo2180::InterpretarRepostaPeso(const std::string &aResposta) { return LinhaCrase(aResposta); }

// This class reads and interprets just as the 2180 does; the two differ only in fpModeloStr.
void TVUDiBALToledoTi420::LeSerial(int millisecTimeOut) {
  LerLinhasConcordantes(millisecTimeOut, 5, false, " - Resposta: ");
}

double TVUDiBALToledoTi420::InterpretarRepostaPeso(const std::string &aResposta) { return LinhaCrase(aResposta); }

// ---- Toledo 9091, 8530 and 8540: the integer is the reading ----

double TVUDiBALToledo9091_8530_8540::InterpretarRepostaPeso(const std::string &aResposta) {
  if (aResposta.empty() || BALPos(std::string(1, BAL_STX), aResposta) == 0) return -9;
  // A space in position 4 shifts the field by one: positions 5 to 10 are read instead of 4 to 9.
  const std::string campo = BALCharAt(aResposta, 4) != ' ' ? BALCopy(aResposta, 4, 6) : BALCopy(aResposta, 5, 6);
  try {
    return BALStrToInt(campo);
  } catch (const std::exception &) {
    // A frame without STX gives -9, but one whose field is no integer gives 0.
    return 0;
  }
}

// ---- Toledo BCS21 ----

double TVUDiBALToledoBCS21::InterpretarRepostaPeso(const std::string &aResposta) {
  if (aResposta.empty()) return 0;
  try {
    const long long a = static_cast<long long>(BALLastPos(std::string(1, BAL_STX), aResposta));
    long long e = static_cast<long long>(BALPosEx(std::string(1, BAL_CR), aResposta, static_cast<size_t>(a)));
    if (e == 0) e = static_cast<long long>(aResposta.size()) + 1;
    const std::string campo = BALNormalizarSeparador(BALTrim(BALCopy(aResposta, a + 1, e - a - 1)));
    const std::string status = BALUpper(BALCopy(campo, 1, 2));
    // A field normalised to "S+0012.50" gives 12.5. Only this status yields a weight; "S-" returns
    // the code -2 without reading the digits, and an unknown status returns 0.
    if (status == "S+") return BALStrToFloat(BALCopy(campo, 3, 8));
    if (status == "S-") return -2;
    if (status == "D+" || status == "D-") return -1;
    return 0;
  } catch (const std::exception &) {
    return -9;
  }
}
