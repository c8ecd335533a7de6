// The base port driver: trace lines, the null behaviours and the bounded purge.
#include "devices/device_class.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "devices/device.h"

// Supplies the fallback behaviour of a port driver: reads give nothing, open and close leave a
// trace line, and single-byte calls are built on the string calls. Log lines and exceptions go out
// through the owner, which is why the constructor insists on one.
std::string ExceptionClassName(const std::exception &e) {
  int status = 0;
  // The demangler returns a malloc'ed buffer, so the pointer releases it with free rather than
  // delete.
  std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(typeid(e).name());
}

TVUDiDeviceClass::TVUDiDeviceClass(TVUDiDevice *owner) : fpOwner(owner) {
  if (!owner) throw Exception("Dono de TVUDiDeviceClass deve ser TVUDiDevice");
}

void TVUDiDeviceClass::Conectar(const std::string &porta, int timeOutMilissegundos) {
  GravaLog("   " + ClassName() + ".Conectar(" + porta + ", " + std::to_string(timeOutMilissegundos) + ")");
  fpPorta = porta;
}

void TVUDiDeviceClass::Desconectar(bool ignorarErros) {
  GravaLog("   " + ClassName() + ".Desconectar(" + (ignorarErros ? "True" : "False") + ")");
}

// Goes through the virtual EnviaString, so a driver that overrides only that one also handles
// single bytes.
void TVUDiDeviceClass::EnviaByte(uint8_t b) { EnviaString(std::string(1, static_cast<char>(b))); }

std::string TVUDiDeviceClass::LeString(int, int, const std::string &) { return {}; }

uint8_t TVUDiDeviceClass::LeByte(int timeOutMilissegundos) {
  std::string lido = LeString(timeOutMilissegundos, 1, {});
  // A read that brings nothing and a received zero byte both give 0.
  return lido.empty() ? 0 : static_cast<uint8_t>(lido[0]);
}

void TVUDiDeviceClass::Limpar() {
  // A device that keeps streaming (a scale sending weights by itself) never reads empty:
  // the purge ends after the device's time-out in total.
  const auto limite = std::chrono::steady_clock::now() +
                      std::chrono::milliseconds(std::max(fpOwner->TimeOutMilissegundos(), 100));
  // The first empty read ends the purge; a time-out of 30 is raised to 100 ms in total.
  while (!LeString(100, 0, {}).empty()) {
    if (std::chrono::steady_clock::now() >= limite) break;
  }
}

void TVUDiDeviceClass::GravaLog(const std::string &linha, bool traduz) const { fpOwner->GravaLog(linha, traduz); }

void TVUDiDeviceClass::LogException(const std::exception &e) const {
  fpOwner->GravaLog(ExceptionClassName(e) + ": " + e.what());
}
