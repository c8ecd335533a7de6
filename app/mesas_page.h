// The sale screen's page "Mesas": open a comanda by number, the open tables, and open, delete, token and transfer.
#pragma once

#include <QWidget>

#include "orders/tables.h"

class QPushButton;
class QTableWidget;
class TFrmMenu;
class TTelaPedidos;

class TMesasPage : public QWidget {
  Q_OBJECT

 public:
  // `menu`: the sale screen, whose sale the windows give back; `tela`: that screen for the order rules.
  TMesasPage(TFrmMenu &menu, TTelaPedidos &tela, QWidget *parent = nullptr);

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
  TFrmMenu &menu_;
  TTelaPedidos &tela_;
};
