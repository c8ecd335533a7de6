// The table transfer window.
#include "app/frm_transfere.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <climits>

#include "app/sale_state.h"
#include "data/dm1.h"
#include "orders/order_screen.h"
#include "orders/tables.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/gui/dialog_service.h"
#include "platform/text_format.h"

// Builds the widgets and their connections but leaves the list empty: showEvent fills it through
// FormActivate, so the tables are read when the window appears and not when it is created.
TFrmtransfere::TFrmtransfere(TTelaPedidos &tela, QWidget *parent) : QDialog(parent), tela_(tela) {
  setObjectName("Frmtransfere");
  setWindowTitle("Transferir mesa completa");
  auto *l = new QHBoxLayout(this);
  auto *esquerda = new QVBoxLayout;
  esquerda->addWidget(new QLabel("Selecione a mesa/comanda de origem:", this));
  Grade = new QListWidget(this);
  Grade->setObjectName("DBCtrlGrid1");
  Grade->setViewMode(QListView::IconMode);
  Grade->setGridSize(QSize(140, 60));
  Grade->setMovement(QListView::Static);
  Grade->setResizeMode(QListView::Adjust);
  QFont negrito;
  negrito.setBold(true);
  Grade->setFont(negrito);
  esquerda->addWidget(Grade, 1);
  l->addLayout(esquerda, 1);
  auto *direita = new QVBoxLayout;
  direita->addWidget(new QLabel("Selecione a mesa de destino:", this));
  SP1 = new QSpinBox(this);
  SP1->setObjectName("SP1");
  // A spin box stops at 99 by default; the full int range leaves it to TransferirMesa to accept or
  // refuse a number.
  SP1->setRange(INT_MIN, INT_MAX);
  SP1->installEventFilter(this);
  direita->addWidget(SP1);
  Button1 = new QPushButton("==> TRANSFERIR", this);
  Button1->setObjectName("Button1");
  // In a QDialog an auto-default button is also clicked by Enter; with that off, eventFilter alone
  // decides what Enter does here.
  Button1->setAutoDefault(false);
  Button1->installEventFilter(this);
  direita->addWidget(Button1);
  direita->addStretch();
  l->addLayout(direita);
  resize(560, 380);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // The selected row drives the dataset: row 0 is record 1, row 4 is record 5. TransferirMesa
  // moves the record Venda stands on, so this link is what makes the chosen table the origin.
  // Clearing the list reports row -1, which the test ignores.
  connect(Grade, &QListWidget::currentRowChanged, this, [this](int linha) {
    TADOQuery &venda = tela_.Dados().Venda;
    if (linha >= 0 && linha < venda.RecordCount()) venda.SetRecNo(linha + 1);
  });
}

void TFrmtransfere::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormActivate();
}

// Runs on each show and again after a transfer refused because the table changed. It takes away
// the red of a refused number and reads the list anew.
void TFrmtransfere::FormActivate() {
  SP1->setStyleSheet("color: black;");
  TDM1 &dm = tela_.Dados();
  AbrirMesasTransferiveis(dm);
  Grade->clear();
  TADOQuery &venda = dm.Venda;
  // Items are added in record order, which the row-to-record link of the constructor depends on.
  // Reordering or filtering the items here would make it pick another table.
  for (venda.First(); !venda.Eof(); venda.Next())
    Grade->addItem(QString::fromStdString(FormatFloat("0.##", venda.FieldByName("Valor5").AsFloat())) + "\n" +
                   venda.FieldByName("Status").AsString());
  // The walk ends past the last record, so the cursor is brought back to match the first row
  // selected next.
  venda.First();
  if (Grade->count() > 0) Grade->setCurrentRow(0);
}

void TFrmtransfere::Button1Click() {
  // Takes in digits typed but not yet committed by the spin box, so that value() is the number on
  // screen.
  SP1->interpretText();
  const int destino = SP1->value();
  switch (TransferirMesa(tela_, destino)) {
    case TTransferencia::Transferida:
      accept();
      return;
    case TTransferencia::MesaMudou:
      FormActivate();
      return;
    case TTransferencia::NumeroRecusado:
      SP1->setFocus();
      SP1->setStyleSheet("color: red;");
      return;
  }
}

// The number is tested twice: first against the rows already read in Venda2, which costs no write,
// then inside the update, where the database has the last word. Venda must stand on the table to
// move.
TTransferencia TransferirMesa(TTelaPedidos &tela, int destino) {
  TDM1 &dm = tela.Dados();
  const QString existente = QStringLiteral("Você não pode transferir mesa inteira para mesa já existente");
  TADOQuery &lista = dm.Venda2;
  for (lista.First(); !lista.Eof(); lista.Next()) {
    // A null Valor5 is skipped, as it holds no table number. The comparison is with the whole
    // number: destination 12 meets 12.0 but not 12.5.
    if (!lista.FieldByName("Valor5").IsNull() && lista.FieldByName("Valor5").AsFloat() == destino) {
      ShowError(existente);
      return TTransferencia::NumeroRecusado;
    }
  }
  TADOQuery &venda = dm.Venda;
  if (!venda.Active() || venda.IsEmpty()) return TTransferencia::NumeroRecusado;
  // These are copied before the write: the old table number is needed for the log, and the status
  // is compared with the stored row to tell whether it changed.
  const int codigo = venda.FieldByName("Codigo").AsInteger();
  const QString mesa = venda.FieldByName("Mesa").AsString();
  const QString status = venda.FieldByName("Status").AsString();
  const QString alvo = QString::number(destino);
  // A pending edit is dropped, so it cannot be posted over the row the update is about to change.
  if (EmEdicao(venda)) venda.Cancel();
  // Another till may have received the table, or opened a table of that number, since the list was read.
  const int movidas = dm.Database.Execute(
      "update Venda set Mesa =:PAR1, Comanda =:PAR1, Valor5 =:PAR2 where Codigo =:PAR3 and Status =:PAR4" +
          CondicaoAguardaPagamento(dm.Database) +
          " and not exists (select 1 from Venda outra where outra.Valor5 =:PAR2 and outra.Transmitido is null and "
          "(outra.Status = 'Aberta' or outra.Status = 'Enviada'))",
      {alvo, destino, codigo, status});
  // No row changed, but the count does not say which condition failed, so the sale is read again.
  // A sale held elsewhere is tested first; then, if the row is still as listed and awaiting
  // payment, the number must be what was taken; anything else means that the sale itself changed.
  if (movidas == 0) {
    const TLinhaVenda agora = LerLinhaVenda(dm.Database, codigo);
    if (VendaRetidaPorOutro(dm.Database, codigo)) {
      ShowError(RecusaDaVenda(dm.Database, codigo));
      return TTransferencia::MesaMudou;
    }
    if (agora.Existe && agora.Status == status && AguardaPagamento(SituacaoDaVenda(agora))) {
      ShowError(existente);
      return TTransferencia::NumeroRecusado;
    }
    ShowError(VendaMudouEmOutroCaixa(codigo, SituacaoDaVenda(agora)));
    return TTransferencia::MesaMudou;
  }
  // The log names the operator who moved the table.
  tela.GravarMovimento(tela.Operador() + " transferiu a mesa " + mesa + " para a mesa: " + alvo);
  venda.Refresh();
  return TTransferencia::Transferida;
}

bool TFrmtransfere::eventFilter(QObject *watched, QEvent *event) {
  if ((watched == SP1 || watched == Button1) && event->type() == QEvent::KeyPress) {
    auto *tecla = static_cast<QKeyEvent *>(event);
    if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
      // Enter in the number moves to the button, Enter on the button transfers; a held Enter that moved
      // the focus repeats onto the button and must not transfer by itself.
      if (watched == SP1)
        Button1->setFocus();
      else if (!tecla->isAutoRepeat())
        Button1Click();
      // Consumed even when a repeated Enter was ignored, so neither the spin box nor the dialog
      // acts on the key.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
