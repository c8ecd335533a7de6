// TVendaEmCurso: the sale on screen, given back when a window that borrowed the shared sale dataset closes.
#pragma once

#include <QString>
#include <QVariantList>

class TFrmMenu;

// A window that moves the data module's sale dataset to its own rows (a list, a reprint, a transfer) is
// opened under one of these: when it goes, the sale that was on screen is the current sale again, with its
// items and payments, and the next code reads its status afresh.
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
  bool editando_ = false;
  bool devolvida_ = false;
};
