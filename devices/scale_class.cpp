// The scale driver base and the table of models and their drivers.
#include "devices/scale_class.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "devices/bal_cycle.h"
#include "devices/bal_delimited.h"
#include "devices/bal_fixed.h"
#include "devices/bal_toledo.h"
#include "devices/device.h"
#include "devices/scale.h"
#include "devices/scale_text.h"
#include "platform/exception.h"
#include "platform/text_format.h"
#include "platform/text_log.h"

namespace {
// Turns a model value into a driver object and supplies the base behaviour: open the device, send
// a request, read the answer, extract a weight and log the steps. After SolicitarPeso, LeSerial
// hands the raw text to InterpretarRepostaPeso and leaves value and text in fpUltimoPesoLido and
// fpUltimaResposta, which LePeso then relies on. Negative values are status codes: -1 when
// readings do not agree, -9 when a read threw. The device belongs to the owning TVUDiBAL and must
// exist before the driver is built.
const char *const kNomesModelo[kBALModeloCount] = {
    "balNenhum", "balFilizola", "balToledo", "balToledo2090", "balToledo2180", "balUrano", "balLucasTec",
    "balMagna", "balDigitron", "balMagellan", "balUranoPOP", "balLider", "balRinnert", "balMuller",
    "balSaturno", "balAFTS", "balGenerica", "balLibratek", "balMicheletti", "balAlfa",
    "balToledo9091_8530_8540", "balWeightechWT1000", "balMarelCG62XL", "balWeightechWT3000_ABS",
    "balToledo2090N", "balToledoBCS21", "balPrecision", "balDigitron_UL", "balLibratekWT3000IR",
    "balToledoTi420", "balWeightechWT27R_ETH", "balCapital", "balMarte", "balLenkeLK2500", "balWeighTRUTest",
    "balUranoUDC", "balSiciliano", "balTrentin", "balWeightechWT3000IR_ABS"};
}

std::string BALModeloName(TVUDiBALModelo modelo) {
  int i = static_cast<int>(modelo);
  // The enum value is the index, so the table must keep the enum's order. A value outside the
  // table gives an empty name.
  return i >= 0 && i < kBALModeloCount ? kNomesModelo[i] : std::string();
}

std::unique_ptr<TVUDiBALClass> CriarDriverBAL(TVUDiBALModelo modelo, TVUDiBAL *owner) {
  using M = TVUDiBALModelo;
  switch (modelo) {
    case M::balFilizola: return std::make_unique<TVUDiBALFilizola>(owner);
    case M::balToledo: return std::make_unique<TVUDiBALToledo>(owner);
    case M::balToledo2090: return std::make_unique<TVUDiBALToledo2090>(owner);
    case M::balToledo2180: return std::make_unique<TVUDiBALToledo2180>(owner);
    case M::balUrano: return std::make_unique<TVUDiBALUrano>(owner);
    case M::balLucasTec: return std::make_unique<TVUDiBALLucasTec>(owner);
    case M::balMagna: return std::make_unique<TVUDiBALMagna>(owner);
    case M::balDigitron: return std::make_unique<TVUDiBALDigitron>(owner);
    case M::balMagellan: return std::make_unique<TVUDiBALMagellan>(owner);
    case M::balUranoPOP: return std::make_unique<TVUDiBALUranoPOP>(owner);
    case M::balLider: return std::make_unique<TVUDiBALLider>(owner);
    case M::balRinnert: return std::make_unique<TVUDiBALRinnert>(owner);
    case M::balMuller: return std::make_unique<TVUDiBALMuller>(owner);
    case M::balSaturno: return std::make_unique<TVUDiBALSaturno>(owner);
    case M::balAFTS: return std::make_unique<TVUDiBALAFTS>(owner);
    case M::balLibratek: return std::make_unique<TVUDiBALLibratek>(owner);
    case M::balMicheletti: return std::make_unique<TVUDiBALMicheletti>(owner);
    case M::balAlfa: return std::make_unique<TVUDiBALAlfa>(owner);
    case M::balToledo9091_8530_8540: return std::make_unique<TVUDiBALToledo9091_8530_8540>(owner);
    case M::balWeightechWT1000: return std::make_unique<TVUDiBALWeightechWT1000>(owner);
    case M::balMarelCG62XL: return std::make_unique<TVUDiBALMarelCG62XL>(owner);
    case M::balWeightechWT3000_ABS: return std::make_unique<TVUDiBALWeightechWT3000_ABS>(owner);
    case M::balToledo2090N: return std::make_unique<TVUDiBALToledo2090N>(owner);
    case M::balToledoBCS21: return std::make_unique<TVUDiBALToledoBCS21>(owner);
    case M::balPrecision: return std::make_unique<TVUDiBALPrecision>(owner);
    case M::balDigitron_UL: return std::make_unique<TVUDiBALDigitron_UL>(owner);
    case M::balLibratekWT3000IR: return std::make_unique<TVUDiBALLibratekWT3000IR>(owner);
    case M::balToledoTi420: return std::make_unique<TVUDiBALToledoTi420>(owner);
    case M::balWeightechWT27R_ETH: return std::make_unique<TVUDibalWeightechWT27R_ETH>(owner);
    case M::balCapital: return std::make_unique<TVUDiBALCapital>(owner);
    case M::balMarte: return std::make_unique<TVUDiBALMarte>(owner);
    case M::balLenkeLK2500: return std::make_unique<TVUDiBALLenkeLK2500>(owner);
    case M::balWeighTRUTest: return std::make_unique<TVUDiBALWeighTRUTest>(owner);
    case M::balUranoUDC: return std::make_unique<TVUDiBALUranoUDC>(owner);
    case M::balSiciliano: return std::make_unique<TVUDiBALSiciliano>(owner);
    case M::balTrentin: return std::make_unique<TVUDiBALTrentin>(owner);
    case M::balWeightechWT3000IR_ABS: return std::make_unique<TVUDiBALWeightechWT3000IR_ABS>(owner);
    // balNenhum and balGenerica have no case and get the base class itself, so the result is never
    // null.
    default: return std::make_unique<TVUDiBALClass>(owner);
  }
}

TVUDiBALClass::TVUDiBALClass(TVUDiBAL *owner) {
  if (owner == nullptr) throw Exception("Essa Classe deve ser instanciada por TVUDiBAL");
  // Borrowed, not owned: the owner creates the device before its driver and destroys it after.
  fpDevice = &owner->Device();
  fpDevice->SetDefaultValues();
  fpModeloStr = "Generica";
}

TVUDiBALClass::~TVUDiBALClass() { fpDevice = nullptr; }

void TVUDiBALClass::Esperar(int milissegundos) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milissegundos));
}

// The banner is logged before the port is opened, so a failed opening still leaves a trace. A
// second call while active does nothing.
void TVUDiBALClass::Ativar() {
  if (fAtivo) return;
  const std::string linha(80, '-');
  GravarLinhaLog(std::string("\r\n") + linha + "\r\n" + "ATIVAR - " +
                     FormatDateTime("dd/mm/yy hh:nn:ss:zzz", DateTime::Now()) + " - Modelo: " + fpModeloStr +
                     " - Porta: " + fpDevice->Porta() + "         Device: " + fpDevice->DeviceToString(false) +
                     "\r\n" + linha + "\r\n",
                 false, true);
  // With an empty port the driver becomes active without touching the device. If opening throws,
  // fAtivo stays false and activation can be tried again.
  if (!fpDevice->Porta().empty()) fpDevice->Ativar();
  fAtivo = true;
  fpUltimaResposta.clear();
  fpUltimoPesoLido = 0;
}

void TVUDiBALClass::Desativar() {
  if (!fAtivo) return;
  if (!fpDevice->Porta().empty()) fpDevice->Desativar();
  fAtivo = false;
}

void TVUDiBALClass::GravarLogTX(const std::string &pedido) { GravarLinhaLog(" - " + BALHora() + " TX -> " + pedido); }

void TVUDiBALClass::GravarLogRX(const std::string &resposta) {
  GravarLinhaLog(" - " + BALHora() + " RX <- " + resposta);
}

void TVUDiBALClass::GravarLogResultado(const std::string &separador, const std::string &resposta) {
  GravarLinhaLog("              UltimoPesoLido: " + BALFloatToStr(fpUltimoPesoLido) + separador + resposta);
}

// The request is logged before it is sent, so it appears in the log even when sending throws.
void TVUDiBALClass::EnviarSolicitacao(const std::string &pedido) {
  GravarLogTX(pedido);
  fpDevice->Limpar();
  fpDevice->EnviaString(pedido);
}

// Reads `linhas` answers, each ended by a carriage return, and accepts a weight only when the last
// three are equal. Readings 1.240, 1.250, 1.250 give -1; one more 1.250 would give 1.25. Fewer
// than three lines therefore cannot succeed. An exception gives -9, and `mensagemComoResposta`
// decides whether its text replaces the answer.
void TVUDiBALClass::LerLinhasConcordantes(int millisecTimeOut, int linhas, bool mensagemComoResposta,
                                          const std::string &separadorResultado) {
  fpUltimoPesoLido = 0;
  fpUltimaResposta.clear();
  try {
    std::vector<double> leituras;
    for (int i = 0; i < linhas; ++i) {
      fpUltimaResposta = fpDevice->LeString(millisecTimeOut, 0, std::string(1, BAL_CR));
      GravarLogRX(fpUltimaResposta);
      leituras.push_back(InterpretarRepostaPeso(fpUltimaResposta));
    }
    const size_t n = leituras.size();
    fpUltimoPesoLido =
        n >= 3 && leituras[n - 3] == leituras[n - 2] && leituras[n - 2] == leituras[n - 1] ? leituras[n - 1] : -1;
  } catch (const std::exception &e) {
    fpUltimoPesoLido = -9;
    if (mensagemComoResposta) fpUltimaResposta = e.what();
  }
  GravarLogResultado(separadorResultado, fpUltimaResposta);
}

void TVUDiBALClass::SolicitarPeso() { EnviarSolicitacao(std::string(1, BAL_ENQ)); }

// The previous reading is wiped first, so a failure cannot pass off an old weight as new. Standard
// exceptions stop here and become -9; callers must test the value rather than wait for a throw.
void TVUDiBALClass::LeSerial(int millisecTimeOut) {
  fpUltimoPesoLido = 0;
  fpUltimaResposta.clear();
  try {
    fpUltimaResposta = fpDevice->LeString(millisecTimeOut, 0, {});
    GravarLogRX(fpUltimaResposta);
    fpUltimoPesoLido = InterpretarRepostaPeso(fpUltimaResposta);
  } catch (const std::exception &) {
    fpUltimoPesoLido = -9;
  }
  GravarLogResultado(" - Resposta: ", fpUltimaResposta);
}

double TVUDiBALClass::LePeso(int millisecTimeOut) {
  // The label decides the strategy: a driver still named Generica repeats its request until the
  // timeout, while one with another name asks once, waits 200 ms and reads once.
  if (fpModeloStr == "Generica") return AguardarPesoEstavel(millisecTimeOut, true);
  SolicitarPeso();
  Esperar(200);
  LeSerial(millisecTimeOut);
  return fpUltimoPesoLido;
}

// Repeats only while the reading is -1; a weight, a 0 or a -9 ends the loop. A timeout of zero or
// less returns -1 without reading.
double TVUDiBALClass::AguardarPesoEstavel(int millisecTimeOut, bool reenviarSolicitacao) {
  using Clock = std::chrono::steady_clock;
  double leitura = -1;
  const auto limite = Clock::now() + std::chrono::milliseconds(millisecTimeOut);
  while (leitura == -1 && Clock::now() < limite) {
    if (reenviarSolicitacao) {
      SolicitarPeso();
      Esperar(200);
    }
    auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Clock::now()).count();
    // Each read gets at least a second, even when the wait has used up the remaining time, so the
    // call can outlast its timeout. With 300 ms left the read is still given 1000.
    LeSerial(static_cast<int>(std::max<long long>(falta, 1000)));
    leitura = fpUltimoPesoLido;
  }
  return leitura;
}

double TVUDiBALClass::InterpretarRepostaPeso(const std::string &aResposta) {
  // An empty answer or unset positions count as weight 0, not as an error. Since 0 is not -1,
  // AguardarPesoEstavel stops on it.
  if (aResposta.empty() || (fPosIni == 0 && fPosFim == 0)) return 0;
  std::string campo = BALTrim(BALCopy(aResposta, fPosIni, fPosFim));
  if (campo.empty()) return 0;
  return BALDecimalOuLetra(BALNormalizarSeparador(campo), 1000, kBALLetrasBase);
}

// The base has no price command, so it throws whatever the arguments; TVUDiBAL then restores its
// active state and passes the exception on.
bool TVUDiBALClass::EnviarPrecoKg(const Currency &, int) {
  throw Exception("Modelo " + fpModeloStr + " não possui essa funcionalidade");
}

// The handler sees the line first, even when no log file is set. If it marks the line as handled,
// or the file name is empty, nothing is written to disk.
void TVUDiBALClass::GravarLinhaLog(const std::string &aString, bool traduz, bool adicionaTempo) {
  bool tratado = false;
  std::string linha = traduz ? TraduzirBytesParaLog(aString) : aString;
  if (fOnGravarLog) fOnGravarLog(linha, tratado);
  if (tratado || fArqLOG.empty()) return;
  try {
    if (adicionaTempo)
      AppendStampedLogLine(fArqLOG, " - ", linha);
    else
      AppendLogLine(fArqLOG, linha);
  } catch (...) {
    // A log must never stop a reading.
  }
}
