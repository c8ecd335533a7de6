// TVendaDoCaixa: the key of the sale this till has on its screen, kept beside the program across a restart.
#pragma once

// The program folder is this till's own: "VendaEmCurso.txt" there names the sale its cashier is ringing up, so a
// start after a power cut finds it again without guessing from the shared sale table. The file is held with an
// exclusive flock while the program runs: a second program started in the same folder neither takes that sale
// over nor rewrites the file.
class TVendaDoCaixa {
 public:
  TVendaDoCaixa() = default;
  TVendaDoCaixa(const TVendaDoCaixa &) = delete;
  TVendaDoCaixa &operator=(const TVendaDoCaixa &) = delete;
  ~TVendaDoCaixa();

  // Opens and locks the file; false when another program of this folder holds it (or it cannot be opened).
  bool Reservar();
  bool Reservada() const { return fd_ >= 0; }
  // The sale's Codigo the file holds; 0 when none, or when the file is not this program's.
  int Gravada() const;
  // Writes the sale's Codigo; does nothing when the file is not this program's.
  void Gravar(int codigo);
  void Liberar();

 private:
  int fd_ = -1;
};
