// The makers' library settings, the loader that accepts absolute paths only, and the MP2032 paper cut.
#include "devices/usb_dll.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <system_error>

#include "platform/ini_file.h"

namespace {

// Maps library names to configured paths in one process-wide table and loads shared libraries from
// it on demand. Names go through the same ASCII lower-casing when stored and when looked up, so
// "MP2032.DLL" and "mp2032.dll" share an entry. The settings must be in place before the first
// cut, because the cut object tries to resolve its function once and keeps the outcome.
std::string Chave(std::string_view nome) {
  std::string s(nome);
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A function-local static is built on first call, so the table also works for callers that run
// during static initialisation.
std::map<std::string, std::string> &Caminhos() {
  static std::map<std::string, std::string> caminhos;
  return caminhos;
}

}  // namespace

void DefinirCaminhoBiblioteca(std::string_view nomeBiblioteca, const std::string &caminhoAbsoluto) {
  if (caminhoAbsoluto.empty())
    Caminhos().erase(Chave(nomeBiblioteca));
  else
    Caminhos()[Chave(nomeBiblioteca)] = caminhoAbsoluto;
}

std::string CaminhoBiblioteca(std::string_view nomeBiblioteca) {
  auto it = Caminhos().find(Chave(nomeBiblioteca));
  return it == Caminhos().end() ? std::string{} : it->second;
}

void CarregarCaminhosBibliotecas(const IniFile &ini, std::string_view secao) {
  for (const std::string &chave : ini.ReadSection(secao))
    DefinirCaminhoBiblioteca(chave, ini.ReadString(secao, chave));
}

bool BibliotecaDisponivel(std::string_view nomeBiblioteca) {
  const std::filesystem::path caminho(CaminhoBiblioteca(nomeBiblioteca));
  std::error_code ec;
  // An unset name yields an empty path, which is not absolute. The error_code form turns a file
  // system failure into false instead of an exception.
  return caminho.is_absolute() && std::filesystem::is_regular_file(caminho, ec);
}

bool TVUDiBiblioteca::Carregar(std::string_view nomeBiblioteca) {
  if (fHandle != nullptr) return true;
  // A relative name would make the loader search folders (the current one among them): refused.
  if (!BibliotecaDisponivel(nomeBiblioteca)) return false;
  // RTLD_NOW makes unresolved functions fail here rather than at a later call; RTLD_LOCAL keeps
  // the library's symbols from serving libraries loaded afterwards.
  fHandle = ::dlopen(CaminhoBiblioteca(nomeBiblioteca).c_str(), RTLD_NOW | RTLD_LOCAL);
  return fHandle != nullptr;
}

void *TVUDiBiblioteca::Funcao(const char *nome) const {
  return fHandle == nullptr ? nullptr : ::dlsym(fHandle, nome);
}

void TVUDiBiblioteca::Descarregar() {
  if (fHandle != nullptr) ::dlclose(fHandle);
  // Cleared so that the destructor does not close the handle a second time.
  fHandle = nullptr;
}

bool TMP2032Guilhotina::AcionaGuilhotina(int modo) {
  if (!fResolvida) {
    // Set before the attempt, so a failure is neither retried nor logged again.
    fResolvida = true;
    if (fBiblioteca.Carregar("MP2032.DLL"))
      fAcionaGuilhotina = reinterpret_cast<int (*)(int)>(fBiblioteca.Funcao("AcionaGuilhotina"));
    if (fAcionaGuilhotina == nullptr && fLog)
      fLog("Guilhotina: biblioteca MP2032.DLL não disponível, corte pela biblioteca ignorado");
  }
  if (fAcionaGuilhotina == nullptr) return false;
  // True tells that the function was called, not that the paper was cut.
  fAcionaGuilhotina(modo);
  return true;
}
