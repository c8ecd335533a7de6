// The open databases' files and the check of a typed name against them.
#include "platform/database_files.h"

#include <fcntl.h>

#include <map>
#include <mutex>
#include <system_error>

#include "platform/exception.h"

namespace fs = std::filesystem;

namespace {

std::mutex &Guarda() {
  static std::mutex m;
  return m;
}

// Normalised file name -> open connections.
std::map<fs::path, int> &Abertos() {
  static std::map<fs::path, int> abertos;
  return abertos;
}

// The name as opening it would reach it: absolute, with its existing folders' links resolved.
fs::path Normal(const fs::path &p) {
  std::error_code ec;
  fs::path absoluto = fs::absolute(p, ec);
  if (ec) return p.lexically_normal();
  fs::path canonico = fs::weakly_canonical(absoluto, ec);
  return ec ? absoluto.lexically_normal() : canonico;
}

}  // namespace

void RegisterOpenDatabase(const fs::path &file) {
  if (file.empty()) return;
  std::lock_guard<std::mutex> l(Guarda());
  ++Abertos()[Normal(file)];
}

void UnregisterOpenDatabase(const fs::path &file) {
  if (file.empty()) return;
  std::lock_guard<std::mutex> l(Guarda());
  auto it = Abertos().find(Normal(file));
  if (it != Abertos().end() && --it->second <= 0) Abertos().erase(it);
}

bool IsOpenDatabaseFile(const fs::path &path) {
  if (path.empty()) return false;
  const fs::path alvo = Normal(path);
  std::lock_guard<std::mutex> l(Guarda());
  for (const auto &[banco, conexoes] : Abertos()) {
    for (const char *sufixo : {"", "-wal", "-shm", "-journal"}) {
      fs::path arquivo = banco;
      arquivo += sufixo;
      if (alvo == Normal(arquivo)) return true;
      std::error_code ec;
      if (fs::equivalent(alvo, arquivo, ec) && !ec) return true;
    }
  }
  return false;
}

void RefuseDatabaseFile(const fs::path &path, const std::string &uso) {
  if (!IsOpenDatabaseFile(path)) return;
  const std::string recusa = "O arquivo \"" + path.string() + "\" é do banco de dados e não pode ser usado";
  throw EDatabaseFileRefused(uso.empty() ? recusa + "." : recusa + " como " + uso + ".");
}

int OpenRefusingDatabaseFile(const fs::path &path, int flags, const std::string &uso, mode_t mode) {
  RefuseDatabaseFile(path, uso);
  return ::open(path.c_str(), flags, mode);
}
