// The hook driver: every port operation goes to a callback; reads poll the reader until a deadline.
#include "devices/device_hook.h"

#include <algorithm>
#include <chrono>

// Passes each port operation to its callback, after the base class has logged open and close and
// stored the port name that the closing callback receives.
void TVUDiDeviceHook::Conectar(const std::string &porta, int timeOutMilissegundos) {
  TVUDiDeviceClass::Conectar(porta, timeOutMilissegundos);
  if (HookAtivar) HookAtivar(porta, Owner()->DeviceToString(false));
}

void TVUDiDeviceHook::Desconectar(bool ignorarErros) {
  TVUDiDeviceClass::Desconectar(ignorarErros);
  if (HookDesativar) HookDesativar(fpPorta);
}

void TVUDiDeviceHook::EnviaString(const std::string &bytes) {
  if (!HookEnviaString) return;
  GravaLog("  TVUDiDeviceHook.EnviaString");
  HookEnviaString(bytes);
}

std::string TVUDiDeviceHook::LeString(int timeOutMilissegundos, int numBytes, const std::string &terminador) {
  std::string resultado;
  if (!HookLeString) return resultado;
  // Asking for 0 bytes becomes 1, so the first piece that arrives ends the loop.
  int quantos = std::max(numBytes, 1);
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeOutMilissegundos);
  do {
    std::string lido;
    HookLeString(quantos, timeOutMilissegundos, lido);
    // The terminator is compared with the tail of the piece just read and cut off. With numBytes
    // 5, "ab" then "cd\n" gives "abcd": quantos drops to 0, which ends the loop short of 5.
    if (!terminador.empty() && lido.size() >= terminador.size() &&
        lido.compare(lido.size() - terminador.size(), terminador.size(), terminador) == 0) {
      lido.erase(lido.size() - terminador.size());
      quantos = 0;
    }
    resultado += lido;
  } while (resultado.size() < static_cast<size_t>(quantos) && std::chrono::steady_clock::now() < limite);
  return resultado;
}
