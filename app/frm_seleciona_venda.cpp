// The sale picker.
#include "app/frm_seleciona_venda.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/db/dataset.h"
#include "platform/money_text.h"
#include "platform/text_format.h"

// Shows an open sale dataset in a grid and leaves the dataset on the row highlighted when the
// window closes. Filling the grid walks the whole dataset, so the constructor keeps the record
// number and restores it. Grid rows count from 0 and records from 1: row 2 is record 3. That
// mapping holds while grid and dataset keep the same order, so neither may be sorted or reloaded
// in between.
TFrmSelecionaVenda::TFrmSelecionaVenda(TADOQuery &vendas, QWidget *parent) : QDialog(parent), vendas_(vendas) {
  setObjectName("FrmSelecionaVenda");
  setWindowTitle("Escolha a comanda");
  auto *l = new QVBoxLayout(this);
  DBGrid1 = new QTableWidget(0, 5, this);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->setHorizontalHeaderLabels({"Codigo", "Cliente", "Data", "TotalGeral", "Status"});
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->verticalHeader()->hide();
  // Every column readable at once; the customer's name takes what is left.
  DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  DBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  DBGrid1->horizontalHeader()->setMinimumSectionSize(70);
  l->addWidget(DBGrid1);
  resize(760, 400);
  if (vendas_.Active()) {
    int atual = vendas_.RecNo();
    DBGrid1->setRowCount(vendas_.RecordCount());
    int linha = 0;
    for (vendas_.First(); !vendas_.Eof(); vendas_.Next(), ++linha) {
      DBGrid1->setItem(linha, 0, new QTableWidgetItem(vendas_.FieldByName("Codigo").AsString()));
      DBGrid1->setItem(linha, 1, new QTableWidgetItem(vendas_.FieldByName("Cliente").AsString()));
      DBGrid1->setItem(linha, 2, new QTableWidgetItem(vendas_.FieldByName("Data").AsString()));
      DBGrid1->setItem(linha, 3,
                       new QTableWidgetItem(QString::fromStdString(
                           FormatMoney(vendas_.FieldByName("TotalGeral").AsCurrency()))));
      DBGrid1->setItem(linha, 4, new QTableWidgetItem(vendas_.FieldByName("Status").AsString()));
    }
    if (atual > 0) {
      vendas_.SetRecNo(atual);
      DBGrid1->selectRow(atual - 1);
    }
  }
  connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
}

void TFrmSelecionaVenda::done(int result) {
  // However it closes, the row current in the grid is the one chosen.
  int linha = DBGrid1->currentRow();
  // An empty grid has current row -1, and the dataset is then left where it was.
  if (vendas_.Active() && linha >= 0 && linha < vendas_.RecordCount()) vendas_.SetRecNo(linha + 1);
  QDialog::done(result);
}

void TFrmSelecionaVenda::closeEvent(QCloseEvent *event) {
  // The base closeEvent is not called because it would reject the dialog. accept runs done, which
  // moves the dataset; the visibility test keeps a window already hidden from being accepted
  // again.
  if (isVisible()) accept();
  event->accept();
}
