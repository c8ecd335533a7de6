// The stand-in makers' library as the tests reach it: its call record and the results it gives.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "devices/usb_dll.h"

namespace makerlib {

// The test library's own controls, reached through the same loaded copy the hooks use.
class MakerLibrary {
 public:
  MakerLibrary() {
    fHandle = ::dlopen(PDV_MAKER_LIBRARY, RTLD_NOW);
    if (fHandle == nullptr) throw std::runtime_error("test library missing");
    reset = reinterpret_cast<void (*)()>(::dlsym(fHandle, "pdvtest_reset"));
    chamadas = reinterpret_cast<const char *(*)()>(::dlsym(fHandle, "pdvtest_chamadas"));
    resultado = reinterpret_cast<void (*)(const char *, int)>(::dlsym(fHandle, "pdvtest_resultado"));
    texto = reinterpret_cast<void (*)(const char *, const char *, int)>(::dlsym(fHandle, "pdvtest_texto"));
    reset();
    DefinirCaminhoBiblioteca("HprtPrinter.dll", "");
    DefinirCaminhoBiblioteca("InterfaceEpsonNF.dll", "");
    DefinirCaminhoBiblioteca("MP2032.DLL", "");
  }
  ~MakerLibrary() {
    DefinirCaminhoBiblioteca("HprtPrinter.dll", "");
    DefinirCaminhoBiblioteca("InterfaceEpsonNF.dll", "");
    DefinirCaminhoBiblioteca("MP2032.DLL", "");
    ::dlclose(fHandle);
  }
  std::string Chamadas() const { return chamadas(); }
  void Texto(const char *chave, const std::string &valor) { texto(chave, valor.data(), static_cast<int>(valor.size())); }

  void (*reset)() = nullptr;
  const char *(*chamadas)() = nullptr;
  void (*resultado)(const char *, int) = nullptr;
  void (*texto)(const char *, const char *, int) = nullptr;

 private:
  void *fHandle = nullptr;
};

template <typename Fn>
inline std::string Mensagem(Fn fn) {
  try {
    fn();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "(nenhuma exceção)";
}

}  // namespace makerlib
