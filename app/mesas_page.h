// The sale screen's page "Mesas": open a comanda by number, the open tables, and open, delete, token and transfer.
#pragma once

#include <QWidget>

#include "orders/tables.h"

class QPushButton;
class QTableWidget;
class TTelaPedidos;

class TMesasPage : public QWidget {
  Q_OBJECT

 public:
  explicit TMesasPage(TTelaPedidos &tela, QWidget *parent = nullptr);

  void TabSheet7Show();  // on every showing of the page
  void MostrarLista();
  void SpeedAbreMesaClick();
  void DBCtrlGrid7Click();
  void SpeedDeletarMesaClick();
  void Button6Click();
  void SpeedtransferClick();

  QTableWidget *DBCtrlGrid7 = nullptr;
  QPushButton *SpeedAbreMesa = nullptr, *SpeedAbrir = nullptr, *SpeedDeletarMesa = nullptr, *Button6 = nullptr,
              *Speedtransfer = nullptr;
  TMesas Mesas;

 private:
  TTelaPedidos &tela_;
};
