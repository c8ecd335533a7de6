// The catalogue window.
#include "app/frm_cardapio.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QTableView>

#include "data/dm1.h"
#include "platform/db/dataset.h"
#include "platform/db/sql_dialect.h"
#include "platform/gui/dataset_model.h"

// Lists the rows of Cad_prod in a two-column grid over a model. Each time the window is shown, the
// query runs again and the model reloads from it.
TFrmCardapio *FrmCardapio = nullptr;

TFrmCardapio::TFrmCardapio(TDM1 &dm, QWidget *parent) : QDialog(parent) {
  setObjectName("FrmCardapio");
  setWindowTitle("FrmCardapio");
  resize(640, 520);
  Produtos = std::make_unique<TADOQuery>(&dm.Database, "Produtos");
  Produtos->SetSQL("Select * from Cad_prod order by " + OrderByName("descricao"));
  auto *l = new QVBoxLayout(this);
  grade_ = new TDataSetModel(Produtos.get(), {{"Descricao"}, {"Somar"}}, this);
  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->setModel(grade_);
  DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  DBGrid1->verticalHeader()->hide();
  l->addWidget(DBGrid1);
}

// The global is cleared only when it points to this window, so destroying another instance leaves
// it alone.
TFrmCardapio::~TFrmCardapio() {
  if (FrmCardapio == this) FrmCardapio = nullptr;
}

void TFrmCardapio::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrmCardapio::FormShow() {
  // Closing first makes Open run the query anew; the grid's model is reloaded only once the new
  // rows are there.
  Produtos->Close();
  Produtos->Open();
  grade_->Reload();
}
