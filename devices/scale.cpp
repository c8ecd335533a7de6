// The scale component: activation, model selection, readings through the driver and the monitoring timer.
#include "devices/scale.h"

#include <sys/stat.h>

#include <cerrno>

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
  PortaDeCaminho();
  fsBAL->Ativar();
  fsAtivo = true;
  AplicarMonitoramento();
}

void TVUDiBAL::PortaDeCaminho() {
  const std::string &porta = fsDevice->Porta();
  // Checked again at every activation: the path may name another thing by now.
  const bool jaSerial = fsDevice->DeviceType() == TVUDiDeviceType::dtSerial && porta == fsCaminhoSerial;
  if (fsDevice->DeviceType() != TVUDiDeviceType::dtFile && !jaSerial) return;
  // A scale answers over a serial line whatever its device is called (/dev/pts/3, /dev/serial/by-id/..., a link):
  // as a file it would be written to and never read. Only a character device is opened, and the serial driver
  // takes it only when it is a terminal; anything else is refused before it is opened, the database among them.
  struct stat st {};
  if (::stat(porta.c_str(), &st) != 0)
    fsDevice->DoException(Exception(errno == ENOENT ? "Porta " + porta + " não encontrada"
                                                    : "Porta " + porta + " não acessível"));
  if (!S_ISCHR(st.st_mode)) fsDevice->DoException(Exception("Porta " + porta + " não é uma porta serial"));
  fsDevice->SetDeviceType(TVUDiDeviceType::dtSerial);
  fsCaminhoSerial = porta;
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
