// TVUDiDeviceSerial: the serial port driver, which also keeps the serial line settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devices/device.h"
#include "devices/device_class.h"

// Declares a serial driver that pairs a port object with its own copy of the line settings. The
// setters update that copy and pass it on when the port is open, and the getters for those
// settings answer from it, even with the port closed. Time-out, bandwidth and status callback have
// no copy here: they live in the port object itself.
class TSerialPort;

class TVUDiDeviceSerial : public TVUDiDeviceClass {
 public:
  explicit TVUDiDeviceSerial(TVUDiDevice *owner);
  ~TVUDiDeviceSerial() override;
  std::string ClassName() const override { return "TVUDiDeviceSerial"; }

  int GetMaxSendBandwidth() override;
  int GetTimeOutMilissegundos() override;
  void SetMaxSendBandwidth(int value) override;
  void SetTimeOutMilissegundos(int value) override;
  void Conectar(const std::string &porta, int timeOutMilissegundos) override;
  void Desconectar(bool ignorarErros = true) override;
  bool EmLinha(int timeOutMilissegundos) override;
  int BytesParaLer() override;
  void EnviaString(const std::string &bytes) override;
  void EnviaByte(uint8_t b) override;
  std::string LeString(int timeOutMilissegundos, int numBytes, const std::string &terminador) override;
  uint8_t LeByte(int timeOutMilissegundos) override;
  void Limpar() override;

  void ValoresPadroes();
  void ConfigurarSerial();
  void AcharPortasSeriais(std::vector<std::string> &lista, int ultimaPorta);

  int Baud() const { return fsBaud; }
  void SetBaud(int value);
  int Data() const { return fsData; }
  void SetData(int value);
  TVUDiSerialParity Parity() const;
  void SetParity(TVUDiSerialParity value);
  TVUDiSerialStop Stop() const { return static_cast<TVUDiSerialStop>(fsStop); }
  void SetStop(TVUDiSerialStop value);
  TVUDiHandShake HandShake() const { return fsHandShake; }
  void SetHandShake(TVUDiHandShake value);
  bool SoftFlow() const { return fsSoftFlow; }
  void SetSoftFlow(bool value);
  bool HardFlow() const { return fsHardFlow; }
  void SetHardFlow(bool value);
  THookSerialStatus OnStatus() const;
  void SetOnStatus(THookSerialStatus value);
  // Line settings changed directly through this reference bypass the fields, and the next
  // ConfigurarSerial overwrites them.
  TSerialPort &Serial() const { return *fsSerial; }

 private:
  std::unique_ptr<TSerialPort> fsSerial;
  // This flag and fsSoftFlow follow fsHandShake; change the three together through SetHandShake.
  bool fsHardFlow = false;
  bool fsSoftFlow = false;
  TVUDiHandShake fsHandShake = TVUDiHandShake::hsNenhum;
  char fsParity = 'N';
  int fsData = 8;
  int fsBaud = 9600;
  // Holds the numeric value of TVUDiSerialStop, which is passed to the port unchanged.
  int fsStop = 0;
};
