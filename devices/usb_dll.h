// The printer makers' libraries: where each one lives on this system, and loading it by absolute path only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/exception.h"

class IniFile;

// The setting of a maker's library: its Windows name ("HprtPrinter.dll", "InterfaceEpsonNF.dll",
// "MP2032.DLL", case ignored) maps to the absolute path of a shared library exporting the same functions.
// An empty path removes the setting.
void DefinirCaminhoBiblioteca(std::string_view nomeBiblioteca, const std::string &caminhoAbsoluto);
std::string CaminhoBiblioteca(std::string_view nomeBiblioteca);
// Every key of the section is a library name, its value the path.
void CarregarCaminhosBibliotecas(const IniFile &ini, std::string_view secao = "BibliotecasFabricantes");
// The setting names an absolute path to an existing regular file.
bool BibliotecaDisponivel(std::string_view nomeBiblioteca);

// One loaded library. Relative paths are refused: nothing is ever looked for in the current folder or the
// system's search path.
class TVUDiBiblioteca {
 public:
  TVUDiBiblioteca() = default;
  ~TVUDiBiblioteca() { Descarregar(); }
  TVUDiBiblioteca(const TVUDiBiblioteca &) = delete;
  TVUDiBiblioteca &operator=(const TVUDiBiblioteca &) = delete;

  // Loads the library the setting names; false when there is none or it cannot be loaded.
  bool Carregar(std::string_view nomeBiblioteca);
  bool Carregada() const { return fHandle != nullptr; }
  // Null when the library is not loaded or lacks the name.
  void *Funcao(const char *nome) const;
  void Descarregar();

 private:
  void *fHandle = nullptr;
};

// The paper cut of "MP2032.DLL" after raw printouts: the library is looked up at the first cut; without it
// the cut is skipped, logged once, and the program goes on.
class TMP2032Guilhotina {
 public:
  using TLog = std::function<void(const std::string &linha)>;
  explicit TMP2032Guilhotina(TLog log = {}) : fLog(std::move(log)) {}
  // Calls AcionaGuilhotina(modo); false when the library or the function is missing. Its result is unused.
  bool AcionaGuilhotina(int modo = 1);

 private:
  TLog fLog;
  TVUDiBiblioteca fBiblioteca;
  int (*fAcionaGuilhotina)(int) = nullptr;
  bool fResolvida = false;
};
