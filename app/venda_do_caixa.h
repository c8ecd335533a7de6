// TVendaDoCaixa: the key of the sale this till has on its screen, kept beside the program across a restart.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Which till wrote the file: a folder copied to make a second till, or a folder whose data link now names
// another database, holds a number that is not its own there.
struct TIdentidadeDoCaixa {
  std::string Pasta;    // the program folder's canonical path
  std::string Maquina;  // the host name
  std::string Banco;    // the database's identity (TADOConnection::DatabaseIdentity)
  bool operator==(const TIdentidadeDoCaixa &) const = default;
};

class TADOConnection;
class TADOQuery;
// This till: the program folder, this machine and the database `banco` has open.
TIdentidadeDoCaixa IdentidadeDoCaixa(const TADOConnection &banco);

// The sale's entry time as its row holds it ("Data" to the millisecond, then "HoraEntrada"): a sale that got the
// same number later (a database restored from an older copy, its counter gone back) was entered at another time.
// Empty when the row is gone, has no entry time or cannot be read.
std::string EntradaDaVenda(TADOConnection &banco, int codigo);

// The program folder is this till's own: "VendaEmCurso.txt" there names the sale its cashier is ringing up, with
// the till that rang it, so a start after a power cut finds it again without guessing from the shared sale
// table. The file is held with an exclusive flock while the program runs: a second program started in the same
// folder neither takes that sale over nor rewrites the file.
//
// The file: the sale's Codigo on the first line, then "Pasta=", "Maquina=" and "Banco=" lines and one or more
// "Entrada=" lines, the sale's entry times (a backslash and a line break escaped as "\\" and "\n"). A file with
// the number alone, without an entry time (an older file), or another till's, names no sale here; nor does one
// whose number's row now holds none of its entry times.
class TVendaDoCaixa {
 public:
  enum class TReserva { Reservada, EmUso, Falhou };

  explicit TVendaDoCaixa(TIdentidadeDoCaixa caixa) : caixa_(std::move(caixa)) {}
  TVendaDoCaixa(const TVendaDoCaixa &) = delete;
  TVendaDoCaixa &operator=(const TVendaDoCaixa &) = delete;
  ~TVendaDoCaixa();

  // Opens and locks the file. EmUso: another program of this folder holds it; Falhou: it cannot be opened for
  // writing (Falha() says why).
  TReserva Reservar();
  bool Reservada() const { return fd_ >= 0; }
  // Why the last Reservar failed, in Portuguese.
  const std::string &Falha() const { return falha_; }
  // The sale's Codigo the file holds for this till, when its row in `banco` was entered at a time the file
  // names; 0 when none, when another till wrote it, or when the file is not this program's.
  int Gravada(TADOConnection &banco) const;
  // The till the file names when it is another folder of this machine on this database: this folder was moved or
  // copied from there since the file was last written. nullopt otherwise, or when the file is not this program's.
  std::optional<TIdentidadeDoCaixa> Origem() const;
  // Whether a program holds the sale file of folder `pasta` now; false when the folder or its file is gone.
  static bool ProgramaNaPasta(const std::string &pasta);
  // Writes the sale's Codigo and its entry time (EntradaDaVenda) with this till's identity; does nothing when
  // the file is not this program's.
  void Gravar(int codigo, const std::string &entrada);
  // Keeps the file in step with the sale's row as `venda` posts it: an entry time this till gives the sale it
  // names (the sale saved, the payment's stamp) is written before the row's, and the row's once written.
  void Vigiar(TADOQuery &venda);
  void Liberar();

  static constexpr const char *Arquivo = "VendaEmCurso.txt";

 private:
  // What the file holds: its first line, the till it names (nullopt without its three lines) and the entry times.
  struct TConteudo {
    std::string Primeira;
    std::optional<TIdentidadeDoCaixa> Caixa;
    std::vector<std::string> Entradas;
  };
  std::optional<TConteudo> Ler() const;
  void Escrever(std::initializer_list<std::string> entradas);
  void Acompanhar(TADOQuery &venda, bool escrito) noexcept;

  TIdentidadeDoCaixa caixa_;
  int fd_ = -1;
  std::string falha_;
  int codigo_ = 0;           // the sale the file names
  std::string entrada_;      // its entry time as its row was last read
  std::string anterior_;     // the one before: a write undone by its transaction leaves the row with it
  bool pendente_ = false;    // an entry time written ahead of the row's
  TADOQuery *vigiada_ = nullptr;
};
