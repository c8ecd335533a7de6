// TVendaDoCaixa: "VendaEmCurso.txt", held with flock for the life of the program.
#include "app/venda_do_caixa.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QSysInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string_view>
#include <vector>

#include "platform/db/database_identity.h"
#include "platform/program_files.h"

namespace {

// The few reasons a program folder refuses a file, said as the cashier's system says them.
std::string Motivo(int erro) {
  switch (erro) {
    case EACCES:
    case EPERM:
      return "sem permissão de escrita no arquivo ou na pasta";
    case EROFS:
      return "a pasta está num disco somente leitura";
    case EISDIR:
      return "existe uma pasta com esse nome no lugar do arquivo";
    case ENOSPC:
    case EDQUOT:
      return "o disco está cheio";
    case ENOENT:
    case ENOTDIR:
      return "a pasta do programa não existe";
    case ELOOP:
      return "o nome aponta para um atalho que não leva a um arquivo";
    default:
      return "erro " + std::to_string(erro) + " do sistema (" + std::strerror(erro) + ")";
  }
}

std::string Escapar(std::string_view valor) {
  std::string s;
  for (char c : valor) {
    if (c == '\\')
      s += "\\\\";
    else if (c == '\n')
      s += "\\n";
    else if (c == '\r')
      s += "\\r";
    else
      s += c;
  }
  return s;
}

std::string Desescapar(std::string_view valor) {
  std::string s;
  for (size_t i = 0; i < valor.size(); ++i) {
    if (valor[i] != '\\' || i + 1 == valor.size()) {
      s += valor[i];
      continue;
    }
    const char c = valor[++i];
    s += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return s;
}

std::vector<std::string_view> Linhas(std::string_view texto) {
  std::vector<std::string_view> linhas;
  while (!texto.empty()) {
    const size_t fim = texto.find('\n');
    std::string_view linha = texto.substr(0, fim);
    if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
    linhas.push_back(linha);
    if (fim == std::string_view::npos) break;
    texto.remove_prefix(fim + 1);
  }
  return linhas;
}

}  // namespace

TIdentidadeDoCaixa IdentidadeDoCaixa(const TADOConnection &banco) {
  std::error_code erro;
  const std::filesystem::path pasta = std::filesystem::weakly_canonical(ProgramDir(), erro);
  return {(erro ? ProgramDir() : pasta).string(), QSysInfo::machineHostName().toStdString(),
          DatabaseIdentity(banco).toStdString()};
}

TVendaDoCaixa::~TVendaDoCaixa() { Liberar(); }

TVendaDoCaixa::TReserva TVendaDoCaixa::Reservar() {
  if (fd_ >= 0) return TReserva::Reservada;
  falha_.clear();
  const std::string caminho = ProgramFile(Arquivo).string();
  // O_RDWR: a folder of that name, or a file or folder the program may not write, fails here and says so.
  const int fd = ::open(caminho.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    falha_ = Motivo(errno);
    return TReserva::Falhou;
  }
  // flock belongs to this open file, not to the process: no other descriptor's close drops it.
  int r;
  do r = ::flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int erro = errno;
    ::close(fd);
    if (erro == EWOULDBLOCK) return TReserva::EmUso;
    falha_ = Motivo(erro);
    return TReserva::Falhou;
  }
  fd_ = fd;
  return TReserva::Reservada;
}

int TVendaDoCaixa::Gravada() const {
  if (fd_ < 0) return 0;
  std::string texto(16384, '\0');
  const ssize_t lidos = ::pread(fd_, texto.data(), texto.size(), 0);
  if (lidos <= 0) return 0;
  texto.resize(size_t(lidos));
  const std::vector<std::string_view> linhas = Linhas(texto);
  TIdentidadeDoCaixa gravado;
  bool pasta = false, maquina = false, banco = false;
  for (size_t i = 1; i < linhas.size(); ++i) {
    const std::string_view linha = linhas[i];
    const size_t igual = linha.find('=');
    if (igual == std::string_view::npos) continue;
    const std::string_view chave = linha.substr(0, igual);
    const std::string valor = Desescapar(linha.substr(igual + 1));
    if (chave == "Pasta") gravado.Pasta = valor, pasta = true;
    if (chave == "Maquina") gravado.Maquina = valor, maquina = true;
    if (chave == "Banco") gravado.Banco = valor, banco = true;
  }
  // A number alone (an older file) or another till's: not this till's sale to give back.
  if (!pasta || !maquina || !banco || gravado.Banco.empty() || !(gravado == caixa_)) return 0;
  const std::string primeira(linhas.front());
  char *fim = nullptr;
  const long codigo = std::strtol(primeira.c_str(), &fim, 10);
  return codigo > 0 && codigo < 0x7fffffff ? static_cast<int>(codigo) : 0;
}

void TVendaDoCaixa::Gravar(int codigo) {
  if (fd_ < 0) return;
  const std::string texto = codigo > 0 ? std::to_string(codigo) + "\nPasta=" + Escapar(caixa_.Pasta) +
                                             "\nMaquina=" + Escapar(caixa_.Maquina) + "\nBanco=" +
                                             Escapar(caixa_.Banco) + "\n"
                                       : std::string();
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
