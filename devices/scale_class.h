// TVUDiBALClass: the scale driver base (request, guarded read, generic interpretation, settled reading, log)
// and the model enumeration with its driver table.
#pragma once

#include <functional>
#include <memory>
#include <string>

class Currency;
class TVUDiBAL;
class TVUDiDevice;

enum class TVUDiBALModelo {
  balNenhum, balFilizola, balToledo, balToledo2090, balToledo2180, balUrano, balLucasTec, balMagna,
  balDigitron, balMagellan, balUranoPOP, balLider, balRinnert, balMuller, balSaturno, balAFTS, balGenerica,
  balLibratek, balMicheletti, balAlfa, balToledo9091_8530_8540, balWeightechWT1000, balMarelCG62XL,
  balWeightechWT3000_ABS, balToledo2090N, balToledoBCS21, balPrecision, balDigitron_UL, balLibratekWT3000IR,
  balToledoTi420, balWeightechWT27R_ETH, balCapital, balMarte, balLenkeLK2500, balWeighTRUTest, balUranoUDC,
  balSiciliano, balTrentin, balWeightechWT3000IR_ABS
};
constexpr int kBALModeloCount = 39;
// "balNenhum" … "balWeightechWT3000IR_ABS", in the order of the enumeration.
std::string BALModeloName(TVUDiBALModelo modelo);

// A log line about to be written; a handler that sets `Tratado` keeps it out of the log file.
using TVUDiGravarLog = std::function<void(const std::string &ALogLine, bool &Tratado)>;

class TVUDiBALClass {
 public:
  explicit TVUDiBALClass(TVUDiBAL *owner);
  virtual ~TVUDiBALClass();
  TVUDiBALClass(const TVUDiBALClass &) = delete;
  TVUDiBALClass &operator=(const TVUDiBALClass &) = delete;

  virtual double AguardarPesoEstavel(int millisecTimeOut, bool reenviarSolicitacao);
  virtual void Ativar();
  virtual void Desativar();
  virtual void SolicitarPeso();
  virtual void LeSerial(int millisecTimeOut);
  virtual double LePeso(int millisecTimeOut);
  virtual double InterpretarRepostaPeso(const std::string &aResposta);
  virtual bool EnviarPrecoKg(const Currency &aValor, int millisecTimeOut);

  void GravarLinhaLog(const std::string &aString, bool traduz = false, bool adicionaTempo = true);

  bool Ativo() const { return fAtivo; }
  void SetAtivo(bool ativo) { ativo ? Ativar() : Desativar(); }
  const TVUDiGravarLog &OnGravarLog() const { return fOnGravarLog; }
  void SetOnGravarLog(TVUDiGravarLog value) { fOnGravarLog = std::move(value); }
  const std::string &ArqLOG() const { return fArqLOG; }
  void SetArqLOG(const std::string &value) { fArqLOG = value; }
  int PosIni() const { return fPosIni; }
  void SetPosIni(int value) { fPosIni = value; }
  int PosFim() const { return fPosFim; }
  void SetPosFim(int value) { fPosFim = value; }
  const std::string &ModeloStr() const { return fpModeloStr; }
  double UltimoPesoLido() const { return fpUltimoPesoLido; }
  const std::string &UltimaResposta() const { return fpUltimaResposta; }

 protected:
  // " - hh:nn:ss:zzz TX -> " + the request, as every request logs it.
  void GravarLogTX(const std::string &pedido);
  void GravarLogRX(const std::string &resposta);
  // "              UltimoPesoLido: <reading><separator><answer>".
  void GravarLogResultado(const std::string &separador, const std::string &resposta);
  // Sends bytes the way the base request does: log line, clear the input, send.
  void EnviarSolicitacao(const std::string &pedido);
  // Reads `linhas` lines ended by CR; the reading is the last one's when the last three agree, -1 otherwise.
  // A failure gives -9 (and, when asked, its message as the answer). Then the result line.
  void LerLinhasConcordantes(int millisecTimeOut, int linhas, bool mensagemComoResposta,
                             const std::string &separadorResultado);
  static void Esperar(int milissegundos);

  bool fAtivo = false;
  TVUDiGravarLog fOnGravarLog;
  std::string fArqLOG;
  int fPosIni = 0;
  int fPosFim = 0;
  TVUDiDevice *fpDevice = nullptr;
  std::string fpModeloStr;
  double fpUltimoPesoLido = 0;
  std::string fpUltimaResposta;
};

// The driver of a model: a value outside the table gets the generic driver.
std::unique_ptr<TVUDiBALClass> CriarDriverBAL(TVUDiBALModelo modelo, TVUDiBAL *owner);
