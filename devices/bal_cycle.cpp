// Scale drivers with a reading cycle of their own.
#include "devices/bal_cycle.h"

#include <chrono>

#include "devices/device.h"
#include "devices/scale_text.h"
#include "devices/serial_port.h"

namespace {
using LL = long long;
using Clock = std::chrono::steady_clock;
// Positions are counted from 1, with 0 for not found. They are made signed so that a subtraction
// such as e - a can go below zero instead of wrapping to a huge count.
LL P(size_t p) { return static_cast<LL>(p); }
const std::string kSTX(1, BAL_STX), kETX(1, BAL_ETX), kCR(1, BAL_CR);

// Milliseconds left until the deadline, never negative. The cast cuts fractions, so 0.7 ms left
// already counts as 0.
int MsAte(Clock::time_point limite) {
  auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Clock::now()).count();
  return falta > 0 ? static_cast<int>(falta) : 0;
}

// The frame of the continuous scales: from the first STX up to the next CR, without the CR.
std::string QuadroContinuo(const std::string &aResposta) {
  const LL a = P(BALPos(kSTX, aResposta));
  LL e = P(BALPosEx(kCR, aResposta, static_cast<size_t>(a)));
  // Without a CR the frame runs to the end of the text: an STX at 3 in 10 characters gives e = 11
  // and a length of 8, characters 3 to 10.
  if (e == 0) e = P(aResposta.size()) + 1;
  std::string quadro = BALCopy(aResposta, a, e - a);
  // Positions count from the frame's own first character, after its STX.
  if (!quadro.empty() && quadro[0] == BAL_STX) quadro.erase(0, 1);
  return quadro;
}
}  // namespace

// ---- LucasTec: four lines, the last three agreeing ----

void TVUDiBALLucasTec::LeSerial(int millisecTimeOut) {
  // Four lines: the first is not compared.
  LerLinhasConcordantes(millisecTimeOut, 4, true, " , Resposta: ");
}

// Reads the figures before "kg L", "kg T" and "kg B". The first is returned when above zero,
// otherwise the last; a "kg T" figure above the "kg B" one gives -2.
double TVUDiBALLucasTec::InterpretarRepostaPeso(const std::string &aResposta) {
  if (aResposta.empty()) return 0;
  std::string s = aResposta;
  if (size_t p = aResposta.find(BAL_STX); p != std::string::npos) s = aResposta.substr(p + 1);
  // This test needs "kg B " in this exact case and with its trailing space, while the lookups
  // below ignore case. A reply cut before that space counts as no weight.
  if (BALPos("kg B ", s) == 0 || s.size() < 2) return 0;
  // Takes the last word before the marker: in "PB 1,250 kg B " the text before it trims to "PB
  // 1,250" and the cut starts at its last space. A missing marker, no space before the figure or
  // an unreadable figure gives 0.
  auto valorAntes = [&s](const std::string &marca) -> double {
    const LL p = P(BALPos(BALUpper(marca), BALUpper(s)));
    if (p == 0) return 0;
    const std::string antes = BALTrim(BALCopy(s, 1, p - 1));
    const LL espaco = P(BALLastPos(" ", antes));
    if (espaco == 0) return 0;
    try {
      return BALRegraDecimal(BALCopy(antes, espaco, P(antes.size())), 1000);
    } catch (const std::exception &) {
      return 0;
    }
  };
  const double l = valorAntes("kg L"), t = valorAntes("kg T"), b = valorAntes("kg B");
  // Tested first, so it wins even when "kg L" has a figure. With L 1.2, T 0.3 and B 1.5 the result
  // is 1.2; with L 0 it is 1.5; with T 2 and B 1.5 it is -2.
  if (t > b) return -2;
  return l > 0 ? l : b;
}

// ---- Lider: listens; digits without a separator are whole kilograms ----

double TVUDiBALLider::LePeso(int millisecTimeOut) { return AguardarPesoEstavel(millisecTimeOut, false); }

void TVUDiBALLider::LeSerial(int millisecTimeOut) {
  fpUltimoPesoLido = 0;
  fpUltimaResposta.clear();
  try {
    fpUltimaResposta = fpDevice->LeString(millisecTimeOut, 0, {});
    GravarLogRX(fpUltimaResposta);
    fpUltimoPesoLido = InterpretarRepostaPeso(fpUltimaResposta);
  } catch (const std::exception &) {
    // An exception from the port or from the parsing ends as -9. The text is stored before it is
    // parsed, so the log below still shows a reply that could not be read.
    fpUltimoPesoLido = -9;
  }
  GravarLogResultado(" , Resposta: ", fpUltimaResposta);
}

double TVUDiBALLider::InterpretarRepostaPeso(const std::string &aResposta) {
  if (aResposta.empty()) return 0;
  const std::string upper = BALUpper(aResposta);
  LL a = P(BALLastPos("E" + kSTX, upper));
  if (a == 0) a = P(BALLastPos("I" + kSTX, upper));
  std::string texto = aResposta;
  if (a > 0) {
    // Keeps the text through the letter and its STX; the cut at the last SOH then drops the
    // readings before it.
    texto = BALCopy(aResposta, 1, a + 1);
    if (size_t soh = texto.rfind(BAL_SOH); soh != std::string::npos) texto = texto.substr(soh);
  }
  if (!texto.empty() && texto.front() == BAL_SOH) texto.erase(0, 1);
  if (!texto.empty() && texto.back() == BAL_STX) texto.pop_back();
  // Padding blanks become zeros so that the number parses: "  12E" turns into "0012E" and, once
  // the letter is removed, gives 12.
  texto = BALNormalizarSeparador(BALReplaceAll(texto, " ", "0"));
  const char c = texto.empty() ? ' ' : BALUpper(std::string(1, texto.back()))[0];
  if (c == 'E' || c == 'I') texto.pop_back();
  if (c == 'E') {
    double v = 0;
    return BALTryStrToFloat(texto, v) ? v : 0;
  }
  return c == 'I' ? -1 : 0;
}

// ---- Libratek: listens until a weight or the deadline ----

double TVUDiBALLibratek::LePeso(int millisecTimeOut) {
  fpUltimoPesoLido = 0;
  fpUltimaResposta.clear();
  // One deadline covers the whole wait, and each read below gets just the time that is left.
  const auto limite = Clock::now() + std::chrono::milliseconds(millisecTimeOut);
  double leitura = 0;
  bool leu = false;
  // Zero and the negative codes keep the loop listening; the first positive weight ends it. At the
  // deadline the last reading is returned, whether zero or a code. A timeout of 0 reads nothing
  // and returns 0.
  while (leitura <= 0 && Clock::now() < limite) {
    const double anterior = fpUltimoPesoLido;
    const std::string respostaAnterior = fpUltimaResposta;
    LeSerial(MsAte(limite));
    // A wait cut short by the deadline, with nothing received, does not turn what the scale said into an error.
    if (leu && fpUltimaResposta.empty() && fpUltimoPesoLido == -9 && Clock::now() >= limite) {
      fpUltimoPesoLido = anterior;
      fpUltimaResposta = respostaAnterior;
    }
    // Set after the check above, so a first read that fails still reports -9: there is no earlier
    // answer to go back to.
    leu = true;
    leitura = fpUltimoPesoLido;
  }
  return leitura;
}

void TVUDiBALLibratek::LeSerial(int millisecTimeOut) {
  fpUltimoPesoLido = 0;
  fpUltimaResposta.clear();
  std::string campo;
  std::string status;
  bool falhou = false;
  try {
    const std::string resposta = fpDevice->LeString(millisecTimeOut, 0, {});
    fpUltimaResposta = resposta;
    GravarLinhaLog("- " + BALHora() + " RX <- " + resposta);
    // fPosFim is passed as BALCopy's count of characters, not as an end position.
    campo = BALNormalizarSeparador(BALTrim(BALCopy(resposta, fPosIni, fPosFim)));
    status = BALCopy(resposta, 1, 2);
    // The field is converted just for "ST", so whatever fills it under another status cannot raise
    // an error and hide that status.
    if (status == "ST") fpUltimoPesoLido = BALStrToFloat(campo);
  } catch (const std::exception &) {
    fpUltimoPesoLido = -9;
    falhou = true;
  }
  if (!falhou) {
    // Character 7 tells the two overload results apart: "OL,GS,-" has the minus there and gives
    // -2, while "OL,GS,+" gives -10.
    if (status == "OL")
      fpUltimoPesoLido = BALCharAt(fpUltimaResposta, 7) == '-' ? -2 : -10;
    else if (status == "US")
      fpUltimoPesoLido = -1;
  }
  GravarLogResultado(" , Resposta: ", campo);
}

// ---- Precision, Lenke LK2500: continuous frames ----

double TVUDiBALPrecision::InterpretarRepostaPeso(const std::string &aResposta) {
  // After its STX the frame holds the status in character 1 and the weight in characters 2 to 7.
  const std::string quadro = QuadroContinuo(aResposta);
  const char status = quadro.empty() ? ' ' : BALUpper(std::string(1, quadro[0]))[0];
  std::string peso = BALTrim(BALCopy(quadro, 2, 6));
  if (std::string("HILMT").find(status) != std::string::npos && status != ' ') peso = "-" + peso;
  if (peso.empty()) return 0;
  try {
    // The number is converted before the status is judged, so a field that makes the conversion
    // throw gives 0 whatever the status says.
    const double v = BALRegraDecimal(peso, 1000);
    switch (status) {
      case 'G':
      case 'F': return 0;
      case 'A':
      case '@': return -1;
      case 'H':
      case 'T':
      case 'M':
      case 'L':
      case 'I': return -2;
      default: return v;
    }
  } catch (const std::exception &) {
    return 0;
  }
}

double TVUDiBALLenkeLK2500::InterpretarRepostaPeso(const std::string &aResposta) {
  const std::string quadro = QuadroContinuo(aResposta);
  std::string peso = BALTrim(BALCopy(quadro, 1, 8));
  // Looks for "MN" anywhere in the frame, whereas the status below is read strictly from
  // characters 9 and 10, right after the eight of the weight.
  if (BALPos("MN", quadro) > 0) peso = "-" + peso;
  if (peso.empty()) return 0;
  try {
    const double v = BALRegraDecimal(peso, 1000);
    const std::string status = BALUpper(BALCopy(quadro, 9, 2));
    if (status == "MP") return -1;
    if (status == "MN") return -2;
    return v;
  } catch (const std::exception &) {
    return 0;
  }
}

// ---- Weigh TRU-Test ----

void TVUDiBALWeighTRUTest::SolicitarPeso() {
  // Empties the input before asking, so that bytes of an earlier answer are not taken for this
  // one.
  fpDevice->Limpar();
  fpDevice->EnviaString("{RW}");
}

double TVUDiBALWeighTRUTest::LePeso(int millisecTimeOut) { return AguardarPesoEstavel(millisecTimeOut, true); }

void TVUDiBALWeighTRUTest::LeSerial(int) {
  fpUltimoPesoLido = 0;
  fpUltimaResposta.clear();
  std::string texto;
  try {
    // The timeout parameter is not used: the read waits 200 ms and asks for the bytes already
    // waiting, a count the mask keeps within 0 to 255.
    const int n = fpDevice->BytesParaLer() & 0xFF;
    const std::string resposta = fpDevice->LeString(200, n, {});
    fpUltimaResposta = resposta;
    texto = BALReplaceAll(BALReplaceAll(resposta, "[", ""), "]", "");
    GravarLogRX(resposta);
    // Judged without the brackets: "[12.5]" is read as 12.5, "[U12.5]" gives -1, and "[]" counts
    // as no answer, -9.
    if (texto.empty())
      fpUltimoPesoLido = -9;
    else if (texto[0] == 'U')
      fpUltimoPesoLido = -1;
    else
      fpUltimoPesoLido = InterpretarRepostaPeso(texto);
  } catch (const std::exception &) {
    GravarLogResultado(" , Resposta: ", texto);
    fpUltimoPesoLido = -9;
  }
}

double TVUDiBALWeighTRUTest::InterpretarRepostaPeso(const std::string &aResposta) {
  if (aResposta.empty()) return 0;
  // The scale writes a decimal point: read with a comma of our own, the program's setting untouched.
  double v = 0;
  try {
    v = BALStrToFloat(BALReplaceAll(aResposta, ".", ","), ',');
  } catch (const std::exception &) {
    // An unreadable number ends here as 0, so LeSerial does not turn it into -9.
    v = 0;
  }
  return v;
}

// ---- Siciliano: IP09 and IP10 frames ----

void TVUDiBALSiciliano::LeSerial(int millisecTimeOut) {
  fpUltimoPesoLido = 0;
  fpUltimaResposta.clear();
  try {
    fpUltimaResposta = fpDevice->LeString(millisecTimeOut, 0, {});
    GravarLogRX(fpUltimaResposta);
    fpUltimoPesoLido = InterpretarRepostaPeso(fpUltimaResposta);
  } catch (const std::exception &) {
    fpUltimoPesoLido = -9;
  }
  // Written after the parsing because InterpretarRepostaPeso sets fpProtocolo; when the read
  // fails, the line shows the protocol of an earlier reply.
  GravarLinhaLog("              UltimoPesoLido: " + BALFloatToStr(fpUltimoPesoLido) + " - Resposta: " +
                 fpUltimaResposta + " - Protocolo: " + fpProtocolo);
}

double TVUDiBALSiciliano::InterpretarRepostaPeso(const std::string &aResposta) {
  if (aResposta.empty()) return 0;
  const LL len = P(aResposta.size());
  const LL a = P(BALPos(kSTX, aResposta));
  const LL e = P(BALPosEx(kETX, aResposta, static_cast<size_t>(a)));
  // The frame keeps its STX as character 1, and the positions below count from there. Without an
  // ETX it runs to the end of the reply.
  const std::string quadro = e > 0 ? BALCopy(aResposta, a, e - a + 1) : BALCopy(aResposta, a, len);
  std::string texto;
  // IP09 is told by its length, STX and ETX being 14 positions apart: 1 and 15, or 4 and 18 after
  // three stray characters. Without an ETX the end of the text stands in for it.
  if ((aResposta[0] == BAL_STX && BALCharAt(aResposta, 15) == BAL_ETX) || ((e > 0 ? e : len + 1) - a == 14)) {
    fpProtocolo = "Protocolo IP09";
    // The sign is character 5 and the weight characters 6 to 11. "N" is no number, so a negative
    // weight goes through BALRegraLetra at the end.
    texto = BALCharAt(quadro, 5) != '-' ? BALCopy(quadro, 6, 6) : "N";
  } else {
    fpProtocolo = "Protocolo IP10";
    if (quadro.size() > 1) {
      // Characters 16 to 21 are the tare and 5 to 10 the gross weight. A field that does not
      // convert throws, and LeSerial reports -9.
      const double tara = BALStrToFloat(BALCopy(quadro, 16, 6));
      const double bruto = BALStrToFloat(BALCopy(quadro, 5, 6));
      if (tara > bruto) {
        texto = "N";
      } else if (BALCharAt(quadro, 4) != '-') {
        const double liquido = bruto - tara;
        // Past the test above the difference is zero or more: 1500 less 300 gives 1200, while
        // equal figures such as 300 and 300 give the gross 300.
        texto = BALFloatToStr(liquido > 0 ? liquido : bruto);
      } else {
        texto = "N";
      }
    }
  }
  texto = BALNormalizarSeparador(texto);
  double v = 0;
  return BALTryStrToFloat(texto, v) ? v : BALRegraLetra(texto, kBALLetrasBase);
}

// ---- Trentin ----

double TVUDiBALTrentin::LePeso(int millisecTimeOut) {
  // Only a serial port has the buffers to purge; any other port is cleared through the device.
  if (fpDevice->IsSerialPort())
    fpDevice->Serial().Purge();
  else
    fpDevice->Limpar();
  // Sent after the input is cleared, for the same reason as any request: what arrives next must be
  // its answer. One reading is taken and returned as it is, even when zero or a code.
  fpDevice->EnviaString(std::string(1, BAL_ENQ));
  Esperar(200);
  LeSerial(millisecTimeOut);
  return fpUltimoPesoLido;
}

void TVUDiBALTrentin::LeSerial(int millisecTimeOut) {
  fpUltimoPesoLido = 0;
  fpUltimaResposta.clear();
  try {
    fpUltimaResposta = fpDevice->IsSerialPort() ? fpDevice->Serial().RecvPacket(millisecTimeOut)
                                                 : fpDevice->LeString(millisecTimeOut, 0, {});
    fpUltimoPesoLido = InterpretarRepostaPeso(fpUltimaResposta);
  } catch (const std::exception &) {
    fpUltimoPesoLido = -9;
  }
}

double TVUDiBALTrentin::InterpretarRepostaPeso(const std::string &aResposta) {
  std::string texto;
  if (const LL p = P(BALPos(kSTX, aResposta)); p > 0) {
    fpProtocolo = "Protocolo Condec";
    // With an STX the weight is characters 3 to 9 of the frame, the STX being 1. Without a CR the
    // frame reaches to the end of the reply.
    LL e = P(BALPosEx(kCR, aResposta, static_cast<size_t>(p)));
    if (e == 0) e = P(aResposta.size());
    texto = BALCopy(BALCopy(aResposta, p, e - p + 1), 3, 7);
  } else {
    const LL c = P(BALPos(kCR, aResposta));
    // Six characters must stand before the CR, so it can come no earlier than position 7. Only
    // their digits are kept: "01.250" becomes "01250", its point dropped, and fpDecimais goes
    // along to the conversion.
    if (c >= 7) {
      std::string digitos;
      for (char ch : BALCopy(aResposta, c - 6, 6))
        if (ch >= '0' && ch <= '9') digitos += ch;
      texto = BALTrim(digitos);
    } else {
      texto = "0";
    }
  }
  if (texto.empty()) return 0;
  try {
    return BALRegraDecimal(BALNormalizarSeparador(texto), fpDecimais);
  } catch (const std::exception &) {
    std::string t = BALTrim(texto);
    // Padded on the left so that the first character exists. A lone "M" becomes "  M" and gives 0;
    // "MMM" gives -11 and "OOO" gives -10.
    if (t.size() < 3) t.insert(0, 3 - t.size(), ' ');
    return t[0] == 'M' ? -11 : t[0] == 'O' ? -10 : 0;
  }
}
