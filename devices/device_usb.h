// TVUDiDeviceWinUSB: the USB port driver over the USB layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devices/device_class.h"

// Declares the USB port driver, which owns the USB layer object and hands out a reference to it.
// Both USB types are only declared here, so this header does not pull in the USB layer.
class TVUDiUSBWinDeviceAPI;
enum class TVUDiUSBHardwareType;

class TVUDiDeviceWinUSB : public TVUDiDeviceClass {
 public:
  explicit TVUDiDeviceWinUSB(TVUDiDevice *owner);
  // Needs the complete USB type to delete it, hence the definition in the .cpp.
  ~TVUDiDeviceWinUSB() override;
  std::string ClassName() const override { return "TVUDiDeviceWinUSB"; }

  // EnviaByte, LeByte and BytesParaLer are not overridden, so calls to them run the inherited
  // versions.
  int GetTimeOutMilissegundos() override;
  void SetTimeOutMilissegundos(int value) override;
  void Conectar(const std::string &porta, int timeOutMilissegundos) override;
  void Desconectar(bool ignorarErros = true) override;
  void EnviaString(const std::string &bytes) override;
  std::string LeString(int timeOutMilissegundos, int numBytes, const std::string &terminador) override;
  void Limpar() override;

  void AcharPortasUSB(std::vector<std::string> &lista);
  void DetectarTipoEProtocoloDispositivoUSB(const std::string &porta, TVUDiUSBHardwareType &tipoHardware,
                                            int &protocoloVUDi);
  // The reference is valid only as long as this driver lives.
  TVUDiUSBWinDeviceAPI &WinUSB() const { return *fsWinUSB; }

 private:
  std::unique_ptr<TVUDiUSBWinDeviceAPI> fsWinUSB;
};
