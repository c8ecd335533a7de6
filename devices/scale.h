// TVUDiBAL: the scale component: one device, one model driver, activation, monitoring, reading event and log.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "devices/scale_class.h"

class Currency;
class TVUDiDevice;

// A reading: the value (kilograms above 0, a status code otherwise) and the raw answer.
using TVUDiBALLePeso = std::function<void(double Peso, const std::string &Resposta)>;
// The monitoring timer switched on or off; the host runs a timer of `intervalo` ms calling TimerLeitura.
using TVUDiBALTimerMudou = std::function<void(bool habilitado, int intervalo)>;

class TVUDiBAL {
 public:
  TVUDiBAL();
  virtual ~TVUDiBAL();
  TVUDiBAL(const TVUDiBAL &) = delete;
  TVUDiBAL &operator=(const TVUDiBAL &) = delete;

  void Ativar();
  void Desativar();
  bool Ativo() const { return fsAtivo; }
  void SetAtivo(bool ativo) { ativo ? Ativar() : Desativar(); }

  TVUDiBALModelo Modelo() const { return fsModelo; }
  void SetModelo(TVUDiBALModelo modelo);
  TVUDiBALClass &BAL() const { return *fsBAL; }
  TVUDiDevice &Device() const { return *fsDevice; }

  double LePeso(int millisecTimeOut = 3000);
  bool EnviarPrecoKg(const Currency &aValor, int millisecTimeOut = 3000);
  void SolicitarPeso();
  virtual double InterpretarRepostaPeso(const std::string &aResposta);

  bool MonitorarBalanca() const { return fsMonitorarBalanca; }
  void SetMonitorarBalanca(bool value);
  int Intervalo() const { return fsIntervalo; }
  void SetIntervalo(int value);
  // The monitoring timer: its state, who follows it, and its tick.
  bool TimerHabilitado() const { return fsTimerHabilitado; }
  void SetOnTimerMudou(TVUDiBALTimerMudou value) { fsOnTimerMudou = std::move(value); }
  virtual void TimerLeitura();

  const TVUDiBALLePeso &OnLePeso() const { return fsOnLePeso; }
  void SetOnLePeso(TVUDiBALLePeso value) { fsOnLePeso = std::move(value); }

  const std::string &Porta() const;
  void SetPorta(const std::string &porta);
  const std::string &ArqLOG() const { return fsBAL->ArqLOG(); }
  // Refuses (an Exception) a name of the database's own files.
  void SetArqLOG(const std::string &value);
  const TVUDiGravarLog &OnGravarLog() const { return fsBAL->OnGravarLog(); }
  void SetOnGravarLog(TVUDiGravarLog value) { fsBAL->SetOnGravarLog(std::move(value)); }
  int PosIni() const { return fsBAL->PosIni(); }
  void SetPosIni(int value) { fsBAL->SetPosIni(value); }
  int PosFim() const { return fsBAL->PosFim(); }
  void SetPosFim(int value) { fsBAL->SetPosFim(value); }
  double UltimoPesoLido() const { return fsBAL->UltimoPesoLido(); }
  const std::string &UltimaResposta() const { return fsBAL->UltimaResposta(); }
  const std::string &ModeloStr() const { return fsBAL->ModeloStr(); }

 private:
  // A port given as a path opens as a serial port when it names a character device, and is refused otherwise.
  void PortaDeCaminho();
  void AplicarMonitoramento();
  void SetTimer(bool habilitado);

  std::unique_ptr<TVUDiDevice> fsDevice;
  std::string fsCaminhoSerial;  // the path last opened as a serial port
  bool fsTimerHabilitado = false;
  TVUDiBALTimerMudou fsOnTimerMudou;
  bool fsAtivo = false;
  TVUDiBALModelo fsModelo = TVUDiBALModelo::balNenhum;
  std::unique_ptr<TVUDiBALClass> fsBAL;
  TVUDiBALLePeso fsOnLePeso;
  bool fsMonitorarBalanca = false;
  int fsIntervalo = 200;
};
