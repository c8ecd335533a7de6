// TVendaDoCaixa: the key of the sale this till has on its screen, kept beside the program across a restart.
#pragma once

#include <string>
#include <utility>

// Which till wrote the file: a folder copied to make a second till, or a folder whose data link now names
// another database, holds a number that is not its own there.
struct TIdentidadeDoCaixa {
  std::string Pasta;    // the program folder's canonical path
  std::string Maquina;  // the host name
  std::string Banco;    // the database's identity (TADOConnection::DatabaseIdentity)
  bool operator==(const TIdentidadeDoCaixa &) const = default;
};

class TADOConnection;
// This till: the program folder, this machine and the database `banco` has open.
TIdentidadeDoCaixa IdentidadeDoCaixa(const TADOConnection &banco);

// The program folder is this till's own: "VendaEmCurso.txt" there names the sale its cashier is ringing up, with
// the till that rang it, so a start after a power cut finds it again without guessing from the shared sale
// table. The file is held with an exclusive flock while the program runs: a second program started in the same
// folder neither takes that sale over nor rewrites the file.
//
// The file: the sale's Codigo on the first line, then "Pasta=", "Maquina=" and "Banco=" lines (a backslash and a
// line break escaped as "\\" and "\n"). A file with the number alone, or another till's, names no sale here.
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
  // The sale's Codigo the file holds for this till; 0 when none, when another till wrote it, or when the file is
  // not this program's.
  int Gravada() const;
  // Writes the sale's Codigo with this till's identity; does nothing when the file is not this program's.
  void Gravar(int codigo);
  void Liberar();

  static constexpr const char *Arquivo = "VendaEmCurso.txt";

 private:
  TIdentidadeDoCaixa caixa_;
  int fd_ = -1;
  std::string falha_;
};
