// TVendaDoCaixa: "VendaEmCurso.txt", held with flock for the life of the program.
#include "app/venda_do_caixa.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/program_files.h"

namespace {
constexpr const char *Arquivo = "VendaEmCurso.txt";
}

TVendaDoCaixa::~TVendaDoCaixa() { Liberar(); }

bool TVendaDoCaixa::Reservar() {
  if (fd_ >= 0) return true;
  const std::string caminho = ProgramFile(Arquivo).string();
  const int fd = ::open(caminho.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // flock belongs to this open file, not to the process: no other descriptor's close drops it.
  int r;
  do r = ::flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

int TVendaDoCaixa::Gravada() const {
  if (fd_ < 0) return 0;
  char texto[32] = {};
  const ssize_t lidos = ::pread(fd_, texto, sizeof texto - 1, 0);
  if (lidos <= 0) return 0;
  char *fim = nullptr;
  const long codigo = std::strtol(texto, &fim, 10);
  return codigo > 0 && codigo < 0x7fffffff ? static_cast<int>(codigo) : 0;
}

void TVendaDoCaixa::Gravar(int codigo) {
  if (fd_ < 0) return;
  const std::string texto = codigo > 0 ? std::to_string(codigo) + "\n" : std::string();
  // Best effort: a failed write only costs the sale's return after a restart, never the sale.
  if (::ftruncate(fd_, 0) != 0) return;
  if (!texto.empty() && ::pwrite(fd_, texto.data(), texto.size(), 0) != static_cast<ssize_t>(texto.size())) return;
  ::fdatasync(fd_);
}

void TVendaDoCaixa::Liberar() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}
