// The open databases' files and the check of a typed name against them.
#include "platform/database_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

const char *const Sufixos[] = {"-wal", "-shm", "-journal"};

// Whether the existing `file` starts with SQLite's 16-byte header. A plain open and close: the callers read it
// only of a file this process does not have open as a database, so closing the descriptor drops no lock of ours.
bool TemCabecalhoSQLite(const fs::path &file) {
  static const char cabecalho[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  char lido[sizeof cabecalho];
  size_t total = 0;
  while (total < sizeof lido) {
    const ssize_t n = ::read(fd, lido + total, sizeof lido - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += size_t(n);
  }
  ::close(fd);
  return total == sizeof lido && std::memcmp(lido, cabecalho, sizeof lido) == 0;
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

bool MayOpenAsDatabase(const fs::path &file) {
  if (file.empty()) return false;
  const fs::path alvo = Normal(file);
  {
    // One of ours: the database itself is opened again (its header was read before its first open, and is not
    // read now, which would drop our locks); its companions never.
    std::lock_guard<std::mutex> l(Guarda());
    for (const auto &[banco, conexoes] : Abertos()) {
      std::error_code ec;
      if (alvo == banco || (fs::equivalent(alvo, banco, ec) && !ec)) return true;
    }
  }
  if (IsOpenDatabaseFile(file)) return false;
  // The journal, log or shared memory of a database this process does not have open.
  const std::string nome = alvo.filename().string();
  for (const char *sufixo : Sufixos) {
    const size_t n = std::strlen(sufixo);
    if (nome.size() > n && nome.compare(nome.size() - n, n, sufixo) == 0) {
      fs::path banco = alvo;
      banco.replace_filename(nome.substr(0, nome.size() - n));
      std::error_code ec;
      if (fs::is_regular_file(banco, ec) && TemCabecalhoSQLite(banco)) return false;
    }
  }
  std::error_code ec;
  const fs::file_status estado = fs::status(alvo, ec);
  if (ec || !fs::exists(estado)) return true;  // SQLite makes it (or says why it cannot)
  return fs::is_regular_file(estado) && TemCabecalhoSQLite(alvo);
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
