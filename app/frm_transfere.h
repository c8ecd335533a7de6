// TFrmtransfere ("Transferir mesa completa"): moves a whole table or comanda to another table number.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;
class QSpinBox;
class TTelaPedidos;

// What became of a transfer: done; refused for its number (the number is asked again); or refused because the
// table chosen is no longer as the list showed it (the list is read again).
enum class TTransferencia { Transferida, NumeroRecusado, MesaMudou };
// Moves the sale dataset's current table to `destino`, in one write that names the table as the list showed it
// (its status, nothing of its payment written) and no table to transfer holding that number; refusals are said.
TTransferencia TransferirMesa(TTelaPedidos &tela, int destino);

class TFrmtransfere : public QDialog {
  Q_OBJECT

 public:
  TFrmtransfere(TTelaPedidos &tela, QWidget *parent = nullptr);

  void FormActivate();   // the tables that can be moved
  void Button1Click();   // "==> TRANSFERIR"

  QListWidget *Grade = nullptr;  // the origins: number and status
  QSpinBox *SP1 = nullptr;
  QPushButton *Button1 = nullptr;

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  TTelaPedidos &tela_;
};
