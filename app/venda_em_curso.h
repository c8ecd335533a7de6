// TVendaEmCurso: the sale on screen, given back when a window that borrowed the shared sale dataset closes.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

class TADOQuery;
class TFrmMenu;

// Where one shared dataset stood: its query, its parameters and its row (by the row's key). Put back when
// this goes, unless Manter() was called: a window that moved the dataset leaves it as the sale screen had it.
class TPosicaoGuardada {
 public:
  TPosicaoGuardada(TADOQuery &dados, QString chave);
  ~TPosicaoGuardada();
  TPosicaoGuardada(const TPosicaoGuardada &) = delete;
  TPosicaoGuardada &operator=(const TPosicaoGuardada &) = delete;

  // Puts the dataset back now; later calls, and the destructor, do nothing more. A row still being typed
  // (a record window left open over it) stays with its window.
  void Devolver();
  // The window's move was a choice (a customer picked for the sale): the dataset stays where it is.
  void Manter() { devolvida_ = true; }

 private:
  TADOQuery &dados_;
  QString chave_;
  bool ativa_ = false;
  QString sql_;
  QVariantList parametros_;
  QVariant valor_;  // the key of the row it stood on; null when it stood on none
  bool devolvida_ = false;
};

// A window that moves the data module's sale dataset to its own rows (a list, a reprint, a transfer) or
// looks up on the sale screen's other shared datasets is opened under one of these: when it goes, the sale
// that was on screen is the current sale again, with its items (on the item it stood on) and payments, the
// sale's customer is the current customer again (the delivery note reads it), a product waiting for its
// quantity is still the one looked up, with its batches, and the next code reads the sale's status afresh.
class TVendaEmCurso {
 public:
  explicit TVendaEmCurso(TFrmMenu &menu);
  ~TVendaEmCurso();
  TVendaEmCurso(const TVendaEmCurso &) = delete;
  TVendaEmCurso &operator=(const TVendaEmCurso &) = delete;

  // Puts the sale back now; later calls, and the destructor, do nothing more.
  void Devolver();
  // The sale that was on screen; 0 when there was none.
  int Codigo() const { return codigo_; }

 private:
  TFrmMenu &menu_;
  bool ativa_ = false;
  QString sql_;
  QVariantList parametros_;
  int codigo_ = 0;
  int item_ = 0;
  bool editando_ = false;
  bool devolvida_ = false;
  TPosicaoGuardada cliente_, produto_, lotes_;
};
