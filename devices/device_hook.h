// TVUDiDeviceHook: hands open, close, write and read to four callbacks (a printer maker's library).
#pragma once

#include <string>

#include "devices/device.h"
#include "devices/device_class.h"

class TVUDiDeviceHook : public TVUDiDeviceClass {
 public:
  explicit TVUDiDeviceHook(TVUDiDevice *owner) : TVUDiDeviceClass(owner) {}
  std::string ClassName() const override { return "TVUDiDeviceHook"; }

  void Conectar(const std::string &porta, int timeOutMilissegundos) override;
  void Desconectar(bool ignorarErros = true) override;
  void EnviaString(const std::string &bytes) override;
  std::string LeString(int timeOutMilissegundos, int numBytes, const std::string &terminador) override;

  TVUDiDeviceHookAtivar HookAtivar;
  TVUDiDeviceHookDesativar HookDesativar;
  TVUDiDeviceHookEnviaString HookEnviaString;
  TVUDiDeviceHookLeString HookLeString;
};
