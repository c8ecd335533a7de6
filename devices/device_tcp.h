// TVUDiDeviceTCP: the network printer driver for "TCP:host[:port]" (port 9100 when none is given).
#pragma once

#include <memory>
#include <string>

#include "devices/device_class.h"

// Declares a port driver that owns its socket and remembers the address and port of the last
// Conectar. The socket type is only forward declared, so users of this header need its own header
// before they can work with what Socket() returns.
class TTcpSocket;

class TVUDiDeviceTCP : public TVUDiDeviceClass {
 public:
  explicit TVUDiDeviceTCP(TVUDiDevice *owner);
  // Defined in the .cpp, where TTcpSocket is complete; unique_ptr cannot delete an incomplete
  // type.
  ~TVUDiDeviceTCP() override;
  std::string ClassName() const override { return "TVUDiDeviceTCP"; }

  int GetMaxSendBandwidth() override;
  int GetTimeOutMilissegundos() override;
  void SetMaxSendBandwidth(int value) override;
  void SetTimeOutMilissegundos(int value) override;
  void Conectar(const std::string &porta, int timeOutMilissegundos) override;
  // The default argument is chosen by the static type of the call, not by the override that runs.
  void Desconectar(bool ignorarErros = true) override;
  int BytesParaLer() override;
  void EnviaString(const std::string &bytes) override;
  void EnviaByte(uint8_t b) override;
  std::string LeString(int timeOutMilissegundos, int numBytes, const std::string &terminador) override;
  uint8_t LeByte(int timeOutMilissegundos) override;
  void Limpar() override;

  TTcpSocket &Socket() const { return *fsSocket; }
  // Both strings are empty until the first Conectar and keep their values after Desconectar.
  const std::string &IP() const { return fsIP; }
  const std::string &Porta() const { return fsPorta; }

 private:
  std::unique_ptr<TTcpSocket> fsSocket;
  std::string fsIP;
  std::string fsPorta;
};
