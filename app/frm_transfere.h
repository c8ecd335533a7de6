// TFrmtransfere ("Transferir mesa completa"): moves a whole table or comanda to another table number.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;
class QSpinBox;
class TTelaPedidos;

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
