// TVendaDoCaixa: "VendaEmCurso.txt", held with flock for the life of the program.
#include "app/venda_do_caixa.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDateTime>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/database_identity.h"
#include "platform/db/dataset.h"
#include "platform/db/dataset_watch.h"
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

// The entry time of the row `venda` stands on, as EntradaDaVenda gives it.
std::string EntradaDaLinha(TADOQuery &venda) {
  TField data = venda.FieldByName("Data");
  if (data.IsNull()) return {};
  const QDateTime quando = data.AsDateTime();
  if (!quando.isValid()) return {};
  return (quando.toString("yyyy-MM-dd HH:mm:ss.zzz") + " " + venda.FieldByName("HoraEntrada").AsString())
      .toStdString();
}

// flock belongs to the open file, not to the process: no other descriptor's close drops it. 0, or the errno.
int TravarSemEsperar(int fd) {
  int r;
  do r = ::flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

}  // namespace

std::string EntradaDaVenda(TADOConnection &banco, int codigo) {
  if (codigo <= 0 || !banco.Connected()) return {};
  try {
    TADOQuery venda(&banco, "EntradaDaVenda");
    venda.SetSQL("Select Data, HoraEntrada from Venda where Codigo =:PAR1");
    venda.Parameters(0).SetValue(codigo);
    venda.Open();
    return venda.IsEmpty() ? std::string() : EntradaDaLinha(venda);
  } catch (const std::exception &) {
    // Unread, it names nothing: only the sale's return after a restart is lost.
    return {};
  }
}

TIdentidadeDoCaixa IdentidadeDoCaixa(const TADOConnection &banco) {
  std::error_code erro;
  const std::filesystem::path pasta = std::filesystem::weakly_canonical(ProgramDir(), erro);
  return {(erro ? ProgramDir() : pasta).string(), QSysInfo::machineHostName().toStdString(),
          DatabaseIdentity(banco).toStdString()};
}

TVendaDoCaixa::~TVendaDoCaixa() {
  if (vigiada_) SetPostWatcher(*vigiada_, nullptr);
  Liberar();
}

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
  if (const int erro = TravarSemEsperar(fd)) {
    ::close(fd);
    if (erro == EWOULDBLOCK) return TReserva::EmUso;
    falha_ = Motivo(erro);
    return TReserva::Falhou;
  }
  fd_ = fd;
  return TReserva::Reservada;
}

std::optional<TVendaDoCaixa::TConteudo> TVendaDoCaixa::Ler() const {
  if (fd_ < 0) return std::nullopt;
  std::string texto(16384, '\0');
  const ssize_t lidos = ::pread(fd_, texto.data(), texto.size(), 0);
  if (lidos <= 0) return std::nullopt;
  texto.resize(size_t(lidos));
  const std::vector<std::string_view> linhas = Linhas(texto);
  TConteudo conteudo;
  conteudo.Primeira = std::string(linhas.front());
  TIdentidadeDoCaixa gravado;
  bool pasta = false, maquina = false, base = false;
  for (size_t i = 1; i < linhas.size(); ++i) {
    const std::string_view linha = linhas[i];
    const size_t igual = linha.find('=');
    if (igual == std::string_view::npos) continue;
    const std::string_view chave = linha.substr(0, igual);
    const std::string valor = Desescapar(linha.substr(igual + 1));
    if (chave == "Pasta") gravado.Pasta = valor, pasta = true;
    if (chave == "Maquina") gravado.Maquina = valor, maquina = true;
    if (chave == "Banco") gravado.Banco = valor, base = true;
    if (chave == "Entrada" && !valor.empty()) conteudo.Entradas.push_back(valor);
  }
  if (pasta && maquina && base && !gravado.Banco.empty()) conteudo.Caixa = gravado;
  return conteudo;
}

std::optional<TIdentidadeDoCaixa> TVendaDoCaixa::Origem() const {
  const std::optional<TConteudo> conteudo = Ler();
  if (!conteudo || !conteudo->Caixa) return std::nullopt;
  const TIdentidadeDoCaixa &gravado = *conteudo->Caixa;
  if (gravado.Maquina != caixa_.Maquina || gravado.Banco != caixa_.Banco || gravado.Pasta == caixa_.Pasta)
    return std::nullopt;
  return gravado;
}

bool TVendaDoCaixa::ProgramaNaPasta(const std::string &pasta) {
  const std::string caminho = (std::filesystem::path(pasta) / Arquivo).string();
  const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A lock of this descriptor's own: taken and dropped at once, it leaves the file as the other program holds it.
  const int erro = TravarSemEsperar(fd);
  const bool emUso = erro == EWOULDBLOCK;
  if (erro == 0) ::flock(fd, LOCK_UN);
  ::close(fd);
  return emUso;
}

int TVendaDoCaixa::Gravada(TADOConnection &banco) const {
  const std::optional<TConteudo> conteudo = Ler();
  if (!conteudo) return 0;
  // A number alone (an older file) or another till's: not this till's sale to give back.
  if (!conteudo->Caixa || !(*conteudo->Caixa == caixa_)) return 0;
  const std::vector<std::string> &entradas = conteudo->Entradas;
  const std::string &primeira = conteudo->Primeira;
  char *fim = nullptr;
  const long codigo = std::strtol(primeira.c_str(), &fim, 10);
  if (codigo <= 0 || codigo >= 0x7fffffff) return 0;
  // The number is this till's only while its row is the sale this till entered: a database restored from an
  // older copy gives the number again, to a sale entered later, maybe at another till.
  const std::string naLinha = EntradaDaVenda(banco, static_cast<int>(codigo));
  if (naLinha.empty() || std::find(entradas.begin(), entradas.end(), naLinha) == entradas.end()) return 0;
  return static_cast<int>(codigo);
}

void TVendaDoCaixa::Gravar(int codigo, const std::string &entrada) {
  codigo_ = codigo > 0 ? codigo : 0;
  entrada_ = codigo_ ? entrada : std::string();
  anterior_.clear();
  pendente_ = false;
  Escrever({entrada_});
}

void TVendaDoCaixa::Escrever(std::initializer_list<std::string> entradas) {
  if (fd_ < 0) return;
  std::string texto;
  if (codigo_ > 0) {
    texto = std::to_string(codigo_) + "\nPasta=" + Escapar(caixa_.Pasta) + "\nMaquina=" + Escapar(caixa_.Maquina) +
            "\nBanco=" + Escapar(caixa_.Banco) + "\n";
    for (const std::string &e : entradas)
      if (!e.empty()) texto += "Entrada=" + Escapar(e) + "\n";
  }
  // Best effort: a failed write only costs the sale's return after a restart, never the sale.
  if (::ftruncate(fd_, 0) != 0) return;
  if (!texto.empty() && ::pwrite(fd_, texto.data(), texto.size(), 0) != static_cast<ssize_t>(texto.size())) return;
  ::fdatasync(fd_);
}

void TVendaDoCaixa::Vigiar(TADOQuery &venda) {
  if (vigiada_) SetPostWatcher(*vigiada_, nullptr);
  vigiada_ = &venda;
  SetPostWatcher(venda, [this](TADOQuery &q, bool escrito) { Acompanhar(q, escrito); });
}

void TVendaDoCaixa::Acompanhar(TADOQuery &venda, bool escrito) noexcept {
  if (fd_ < 0 || codigo_ <= 0) return;
  try {
    // Another query on the dataset (a list, a reprint) may lack the columns; an insert is a new sale, named
    // when the till takes it.
    if (!venda.HasField("Codigo") || !venda.HasField("Data") || !venda.HasField("HoraEntrada")) return;
    if (venda.FieldByName("Codigo").AsInteger() != codigo_) return;
    if (!escrito) {
      if (venda.State() != TDataSetState::dsEdit) return;
      const std::string nova = EntradaDaLinha(venda);
      if (nova.empty() || nova == entrada_) return;
      // Ahead of the row: a stop during the write leaves the row with one of the times the file names.
      Escrever({anterior_, entrada_, nova});
      pendente_ = true;
      return;
    }
    if (!pendente_ || !venda.Connection()) return;
    pendente_ = false;
    // As the row holds it: a server may keep a time less exactly than it was given.
    const std::string lida = EntradaDaVenda(*venda.Connection(), codigo_);
    if (lida.empty()) return;
    if (lida != entrada_) anterior_ = std::exchange(entrada_, lida);
    Escrever({anterior_, entrada_});
  } catch (...) {
    // The post goes on whatever becomes of the file.
  }
}

void TVendaDoCaixa::Liberar() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}
