// TVUDiDeviceBlueTooth: a paired Bluetooth printer through the serial-port profile.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/bluetooth.h"
#include "devices/device_class.h"

// Drives a Bluetooth printer as a port driver, holding an adapter, a socket and an optional device
// record between calls. Opening, closing, sending and reading come in through the TVUDiDeviceClass
// overrides, while port listing and device lookup are additions of this class.
class TVUDiDeviceBlueTooth : public TVUDiDeviceClass {
 public:
  explicit TVUDiDeviceBlueTooth(TVUDiDevice *owner);
  ~TVUDiDeviceBlueTooth() override;
  std::string ClassName() const override { return "TVUDiDeviceBlueTooth"; }

  int GetTimeOutMilissegundos() override;
  void SetTimeOutMilissegundos(int value) override;
  bool PedirPermissoes() override;
  void Conectar(const std::string &porta, int timeOutMilissegundos) override;
  void Desconectar(bool ignorarErros = true) override;
  void EnviaString(const std::string &bytes) override;
  std::string LeString(int timeOutMilissegundos, int numBytes, const std::string &terminador) override;

  void AcharPortasBlueTooth(std::vector<std::string> &lista, bool todosDispositivos);
  std::optional<TBluetoothDevice> GetBluetoothDevice(const std::string &nome);
  // Both bits of the mask must be set and the other bits are ignored: 0x680 & 0x600 gives 0x600
  // and passes, 0x200 gives 0x200 and does not.
  static bool IsPrinterDevice(unsigned classOfDevice) { return (classOfDevice & 0x600) == 0x600; }
  // The pause after a send: about the time the bytes take at 9600 bytes per second, at least 100 ms.
  static int PausaAposEnvio(size_t bytes);

  TBluetoothAdapter &BlueTooth() const { return *fsBluetooth; }
  // The driver keeps ownership; the pointer is null while no socket is held.
  TBluetoothSocket *BlueToothSocket() const { return fsBlueToothSocket.get(); }
  const std::optional<TBluetoothDevice> &BlueToothDevice() const { return fsBlueToothDevice; }

 private:
  void Habilitar();
  void AbrirSocket();
  std::string LerPacote(int timeOutMilissegundos);

  // Declared before the socket, so it is destroyed after it.
  std::unique_ptr<TBluetoothAdapter> fsBluetooth;
  std::unique_ptr<TBluetoothSocket> fsBlueToothSocket;
  std::optional<TBluetoothDevice> fsBlueToothDevice;
  std::string fsInternalBuffer;
  bool fsTemPermissao = false;
};
