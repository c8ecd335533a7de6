// The TCP driver: host and port from the port string, paced sends, reads through the socket.
#include "devices/device_tcp.h"

#include <chrono>
#include <thread>

#include "devices/device.h"
#include "devices/tcp_socket.h"

// Drives one TTcpSocket for the network port. Conectar splits the port string into address and
// port, drops any earlier connection, opens the new one and purges its input; sends and reads then
// go through the same socket. The socket raises exceptions from construction on, and Desconectar
// is the one place that may silence it. Sends are cut into pieces by the owner's SendBytesCount
// and SendBytesInterval.
TVUDiDeviceTCP::TVUDiDeviceTCP(TVUDiDevice *owner) : TVUDiDeviceClass(owner), fsSocket(std::make_unique<TTcpSocket>()) {
  fsSocket->RaiseExcept = true;
}

TVUDiDeviceTCP::~TVUDiDeviceTCP() = default;

int TVUDiDeviceTCP::GetMaxSendBandwidth() { return fsSocket->MaxSendBandwidth; }
int TVUDiDeviceTCP::GetTimeOutMilissegundos() { return fsSocket->ConnectionTimeout; }
void TVUDiDeviceTCP::SetMaxSendBandwidth(int value) { fsSocket->MaxSendBandwidth = value; }
void TVUDiDeviceTCP::SetTimeOutMilissegundos(int value) { fsSocket->ConnectionTimeout = value; }

void TVUDiDeviceTCP::Conectar(const std::string &porta, int timeOutMilissegundos) {
  TVUDiDeviceClass::Conectar(porta, timeOutMilissegundos);
  std::string resto = porta.size() > 4 ? porta.substr(4) : std::string();
  size_t doisPontos = resto.find(':');
  fsIP = resto.substr(0, doisPontos);
  fsPorta = doisPontos == std::string::npos ? std::string() : resto.substr(doisPontos + 1, 5);
  if (fsPorta.empty()) fsPorta = "9100";
  Desconectar(true);
  GravaLog("  IP:" + fsIP + ", Porta:" + fsPorta);
  fsSocket->ConnectionTimeout = timeOutMilissegundos;
  fsSocket->Connect(fsIP, fsPorta);
  Limpar();
}

void TVUDiDeviceTCP::Desconectar(bool ignorarErros) {
  TVUDiDeviceClass::Desconectar(ignorarErros);
  fsSocket->RaiseExcept = !ignorarErros;
  fsSocket->CloseSocket();
  // Raising is switched back on here, so silence lasts for this close alone. If the close itself
  // raises, the flag was already true.
  fsSocket->RaiseExcept = true;
}

void TVUDiDeviceTCP::EnviaString(const std::string &bytes) {
  GravaLog("  TVUDiDeviceTCP.EnviaString");
  // A count of zero or less sends everything in one piece. Empty input gives a step of zero, but
  // the loop is then never entered.
  const size_t peca = Owner()->SendBytesCount() > 0 ? static_cast<size_t>(Owner()->SendBytesCount()) : bytes.size();
  const int intervalo = Owner()->SendBytesInterval();
  for (size_t posicao = 0; posicao < bytes.size(); posicao += peca) {
    GravaLog("  BytesToSend:" + std::to_string(peca));
    fsSocket->SendString(bytes.substr(posicao, peca));
    if (intervalo > 0) {
      GravaLog("  Sleep(" + std::to_string(intervalo) + ")");
      std::this_thread::sleep_for(std::chrono::milliseconds(intervalo));
    }
  }
}

void TVUDiDeviceTCP::EnviaByte(uint8_t b) { fsSocket->SendByte(b); }

std::string TVUDiDeviceTCP::LeString(int timeOutMilissegundos, int numBytes, const std::string &terminador) {
  // A positive byte count wins over a terminator; with neither, one packet is read.
  if (numBytes > 0) return fsSocket->RecvBufferStr(numBytes, timeOutMilissegundos);
  if (!terminador.empty()) return fsSocket->RecvTerminated(timeOutMilissegundos, terminador);
  return fsSocket->RecvPacket(timeOutMilissegundos);
}

uint8_t TVUDiDeviceTCP::LeByte(int timeOutMilissegundos) { return fsSocket->RecvByte(timeOutMilissegundos); }
int TVUDiDeviceTCP::BytesParaLer() { return fsSocket->WaitingData(); }
void TVUDiDeviceTCP::Limpar() { fsSocket->Purge(); }
