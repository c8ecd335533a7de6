// The catalogue window.
#include "app/frm_cardapio.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QTableWidget>

#include "data/dm1.h"
#include "platform/db/dataset.h"
#include "platform/db/sql_dialect.h"
#include "platform/gui/dialog_service.h"

TFrmCardapio *FrmCardapio = nullptr;

TFrmCardapio::TFrmCardapio(TDM1 &dm, QWidget *parent) : QDialog(parent) {
  setObjectName("FrmCardapio");
  setWindowTitle("FrmCardapio");
  resize(640, 520);
  Produtos = std::make_unique<TADOQuery>(&dm.Database, "Produtos");
  Produtos->SetSQL("Select * from Cad_prod order by " + OrderByName("descricao"));
  auto *l = new QVBoxLayout(this);
  DBGrid1 = new QTableWidget(0, 2, this);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->setHorizontalHeaderLabels({"Descricao", "Somar"});
  DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  DBGrid1->verticalHeader()->hide();
  l->addWidget(DBGrid1);
  connect(DBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
    if (carregando_ || item->row() >= Produtos->RecordCount()) return;
    Produtos->SetRecNo(item->row() + 1);
    try {
      Produtos->Edit();
      Produtos->FieldByName(item->column() == 0 ? "Descricao" : "Somar").SetAsString(item->text());
      Produtos->Post();
    } catch (const std::exception &e) {
      Produtos->Cancel();
      ShowError(QString::fromUtf8(e.what()));
    }
  });
}

TFrmCardapio::~TFrmCardapio() {
  if (FrmCardapio == this) FrmCardapio = nullptr;
}

void TFrmCardapio::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrmCardapio::FormShow() {
  Produtos->Close();
  Produtos->Open();
  carregando_ = true;
  DBGrid1->setRowCount(Produtos->RecordCount());
  int linha = 0;
  for (Produtos->First(); !Produtos->Eof(); Produtos->Next(), ++linha) {
    DBGrid1->setItem(linha, 0, new QTableWidgetItem(Produtos->FieldByName("Descricao").AsString()));
    DBGrid1->setItem(linha, 1, new QTableWidgetItem(Produtos->FieldByName("Somar").AsString()));
  }
  carregando_ = false;
}
