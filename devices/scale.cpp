// The scale component: activation, model selection, readings through the driver and the monitoring timer.
#include "devices/scale.h"

#include "devices/device.h"
#include "platform/currency.h"
#include "platform/database_files.h"
#include "platform/exception.h"

TVUDiBAL::TVUDiBAL() : fsDevice(std::make_unique<TVUDiDevice>()) {
  fsDevice->SetPorta("COM1");
  fsDevice->SetTimeOut(1);
  fsBAL = std::make_unique<TVUDiBALClass>(this);
}

TVUDiBAL::~TVUDiBAL() {
  try {
    Desativar();
  } catch (...) {
    // Closing a port on the way out has nobody to report to.
  }
  fsOnTimerMudou = nullptr;
  fsBAL.reset();
  fsDevice.reset();
}

void TVUDiBAL::SetModelo(TVUDiBALModelo modelo) {
  if (modelo == fsModelo) return;
  if (fsAtivo) throw Exception("Não é possível mudar o Modelo com VUDiBAL Ativo");
  std::string arqLog;
  TVUDiGravarLog onGravarLog;
  int posIni = 0, posFim = 0;
  if (fsBAL) {
    arqLog = fsBAL->ArqLOG();
    onGravarLog = fsBAL->OnGravarLog();
    posIni = fsBAL->PosIni();
    posFim = fsBAL->PosFim();
  }
  fsBAL.reset();
  fsBAL = CriarDriverBAL(modelo, this);
  fsBAL->SetPosIni(posIni);
  fsBAL->SetPosFim(posFim);
  fsBAL->SetArqLOG(arqLog);
  fsBAL->SetOnGravarLog(std::move(onGravarLog));
  fsModelo = modelo;
}

void TVUDiBAL::Ativar() {
  if (fsAtivo) return;
  fsBAL->Ativar();
  fsAtivo = true;
  AplicarMonitoramento();
}

void TVUDiBAL::Desativar() {
  if (!fsAtivo) return;
  SetTimer(false);
  fsBAL->Desativar();
  fsAtivo = false;
}

void TVUDiBAL::SetArqLOG(const std::string &value) {
  // The log is appended to at every reading: into the database it would damage it and drop its locks.
  RefuseDatabaseFile(value, "log da balança");
  fsBAL->SetArqLOG(value);
}

const std::string &TVUDiBAL::Porta() const { return fsDevice->Porta(); }
void TVUDiBAL::SetPorta(const std::string &porta) { fsDevice->SetPorta(porta); }

double TVUDiBAL::LePeso(int millisecTimeOut) {
  const bool eraAtivo = fsAtivo;
  const bool monitorava = fsMonitorarBalanca;
  auto restaurar = [&] {
    SetAtivo(eraAtivo);
    SetMonitorarBalanca(monitorava);
  };
  double resultado = 0;
  try {
    SetMonitorarBalanca(false);
    if (!fsAtivo) Ativar();
    resultado = fsBAL->LePeso(millisecTimeOut);
    if (fsOnLePeso) fsOnLePeso(fsBAL->UltimoPesoLido(), fsBAL->UltimaResposta());
  } catch (...) {
    restaurar();
    throw;
  }
  restaurar();
  return resultado;
}

bool TVUDiBAL::EnviarPrecoKg(const Currency &aValor, int millisecTimeOut) {
  const bool eraAtivo = fsAtivo;
  bool ok = false;
  try {
    if (!fsAtivo) Ativar();
    ok = fsBAL->EnviarPrecoKg(aValor, millisecTimeOut);
  } catch (...) {
    SetAtivo(eraAtivo);
    throw;
  }
  SetAtivo(eraAtivo);
  return ok;
}

void TVUDiBAL::SolicitarPeso() { fsBAL->SolicitarPeso(); }

double TVUDiBAL::InterpretarRepostaPeso(const std::string &aResposta) {
  return fsBAL->InterpretarRepostaPeso(aResposta);
}

void TVUDiBAL::SetMonitorarBalanca(bool value) {
  fsMonitorarBalanca = value;
  AplicarMonitoramento();
}

void TVUDiBAL::SetIntervalo(int value) {
  fsIntervalo = value;
  AplicarMonitoramento();
}

void TVUDiBAL::AplicarMonitoramento() { SetTimer(fsMonitorarBalanca && fsAtivo && fsIntervalo > 0); }

void TVUDiBAL::SetTimer(bool habilitado) {
  fsTimerHabilitado = habilitado;
  if (fsOnTimerMudou) fsOnTimerMudou(habilitado, fsIntervalo);
}

void TVUDiBAL::TimerLeitura() {
  SetTimer(false);
  try {
    if (fsDevice->Ativo() && fsDevice->BytesParaLer() > 0) {
      fsBAL->LeSerial(500);
      if (fsOnLePeso) fsOnLePeso(fsBAL->UltimoPesoLido(), fsBAL->UltimaResposta());
    }
  } catch (...) {
    AplicarMonitoramento();
    throw;
  }
  AplicarMonitoramento();
}
