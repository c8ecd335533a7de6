// The tables page.
#include "app/mesas_page.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "app/frm_transfere.h"
#include "app/modal.h"
#include "app/sale_state.h"
#include "app/venda_em_curso.h"
#include "data/dm1.h"
#include "orders/order_screen.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/gui/dialog_service.h"
#include "platform/money_text.h"
#include "platform/text_format.h"

TMesasPage::TMesasPage(TFrmMenu &menu, TTelaPedidos &tela, QWidget *parent)
    : QWidget(parent), Mesas(tela), menu_(menu), tela_(tela) {
  setObjectName("TabSheet7");
  auto *l = new QVBoxLayout(this);
  auto *botoes = new QHBoxLayout;
  SpeedAbreMesa = new QPushButton("Abrir comanda/mesa por número", this);
  SpeedAbreMesa->setObjectName("SpeedAbreMesa");
  SpeedAbrir = new QPushButton("Abrir mesa selecionada", this);
  SpeedAbrir->setObjectName("SpeedAbrir");
  SpeedDeletarMesa = new QPushButton("Excluir mesa", this);
  SpeedDeletarMesa->setObjectName("SpeedDeletarMesa");
  Button6 = new QPushButton("Token", this);
  Button6->setObjectName("Button6");
  Speedtransfer = new QPushButton("Transferir mesa", this);
  Speedtransfer->setObjectName("Speedtransfer");
  for (QPushButton *b : {SpeedAbreMesa, SpeedAbrir, SpeedDeletarMesa, Button6, Speedtransfer}) {
    b->setMinimumHeight(40);
    b->setFocusPolicy(Qt::NoFocus);
    botoes->addWidget(b);
  }
  l->addLayout(botoes);
  DBCtrlGrid7 = new QTableWidget(0, 4, this);
  DBCtrlGrid7->setObjectName("DBCtrlGrid7");
  DBCtrlGrid7->setHorizontalHeaderLabels({"Mesa", "Cliente", "Total", "Entrada"});
  DBCtrlGrid7->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  DBCtrlGrid7->verticalHeader()->hide();
  DBCtrlGrid7->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBCtrlGrid7->setSelectionMode(QAbstractItemView::SingleSelection);
  DBCtrlGrid7->setEditTriggers(QAbstractItemView::NoEditTriggers);
  l->addWidget(DBCtrlGrid7, 1);

  connect(DBCtrlGrid7, &QTableWidget::currentCellChanged, this, [this](int linha) {
    TADOQuery &lista = tela_.Dados().Venda2;
    if (linha >= 0 && lista.Active() && linha < lista.RecordCount()) lista.SetRecNo(linha + 1);
  });
  connect(DBCtrlGrid7, &QTableWidget::cellDoubleClicked, this, [this] { DBCtrlGrid7Click(); });
  connect(SpeedAbreMesa, &QPushButton::clicked, this, [this] { SpeedAbreMesaClick(); });
  connect(SpeedAbrir, &QPushButton::clicked, this, [this] { DBCtrlGrid7Click(); });
  connect(SpeedDeletarMesa, &QPushButton::clicked, this, [this] { SpeedDeletarMesaClick(); });
  connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
  connect(Speedtransfer, &QPushButton::clicked, this, [this] { SpeedtransferClick(); });
}

void TMesasPage::TabSheet7Show() {
  Mesas.TabSheet7Show();
  MostrarLista();
}

void TMesasPage::MostrarLista() {
  TADOQuery &lista = tela_.Dados().Venda2;
  if (!lista.Active()) {
    DBCtrlGrid7->setRowCount(0);
    return;
  }
  DBCtrlGrid7->setRowCount(lista.RecordCount());
  int linha = 0;
  for (lista.First(); !lista.Eof(); lista.Next(), ++linha) {
    const QString textos[] = {lista.FieldByName("Mesa").AsString(), lista.FieldByName("Cliente").AsString(),
                              QString::fromStdString(FormatMoney(lista.FieldByName("TotalGeral").AsCurrency())),
                              lista.FieldByName("HoraEntrada").AsString()};
    for (int c = 0; c < 4; ++c) DBCtrlGrid7->setItem(linha, c, new QTableWidgetItem(textos[c]));
  }
  lista.First();
  if (linha > 0) DBCtrlGrid7->selectRow(0);
}

void TMesasPage::SpeedAbreMesaClick() {
  // A refused number leaves the cashier on this page, where the next touch is still meant for it.
  if (AbrirComanda(tela_)) tela_.MostrarPaginaVendas();
}

void TMesasPage::DBCtrlGrid7Click() {
  Mesas.DBCtrlGrid7Click();
  tela_.MostrarPaginaVendas();
}

namespace {
// Deletes the row of sale `codigo` if it is still an open table with nothing of its payment written and no NFC-e
// number: another till may have received it since the list was read. One statement, its rows counted; the items and
// payments stay, as they always did. Whether it went.
bool ExcluirMesaAberta(TADOConnection &db, int codigo) {
  return db.Execute("delete from Venda where Codigo =:PAR1 and Status = 'Aberta'" + CondicaoAguardaPagamento(db) +
                        CondicaoSemNumeroNemDocumento(),
                    {codigo}) == 1;
}
}  // namespace

void TMesasPage::SpeedDeletarMesaClick() {
  TDM1 &dm = tela_.Dados();
  TADOQuery &lista = dm.Venda2;
  if (!lista.Active() || lista.IsEmpty()) {
    ShowError("Você não possui nenhuma mesa aberta");
    return;
  }
  const QString pergunta = "Deseja excluir a mesa " + NumeroDoValor5(lista) + " do cliente " +
                           lista.FieldByName("Cliente").AsString() + "?";
  if (Ask(pergunta, DialogFlags::OkCancel, DialogFlags::IconWarning) != DialogResult::Ok) return;
  const int codigo = lista.FieldByName("Codigo").AsInteger();
  try {
    if (!ExcluirMesaAberta(dm.Database, codigo)) {
      // Nothing deleted: the cashier is told what became of it and sees the list as it is now.
      ShowError(RecusaDaVenda(dm.Database, codigo));
      AbrirListaDeMesas(dm);
      MostrarLista();
      return;
    }
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return;
  }
  if (EmEdicao(dm.Venda)) dm.Venda.Cancel();
  lista.Refresh();
  const QString lembrada = Mesas.Lembrada();
  TDM1::Reopen(dm.Venda, "Select * from Venda where Codigo =:PAR1", {lembrada.isEmpty() ? 0 : lembrada.toInt()});
  tela_.RecarregarVenda();
  tela_.MostrarPaginaVendas();
  MostrarLista();
}

void TMesasPage::Button6Click() { Mesas.Button6Click(); }

void TMesasPage::SpeedtransferClick() {
  {
    // The window lists the tables on the shared sale dataset; the sale on screen comes back when it closes.
    TVendaEmCurso emCurso(menu_);
    TFrmtransfere janela(tela_, this);
    ExecModal(janela);
  }
  tela_.RecarregarVenda();
  tela_.Calcular();
  AbrirListaDeMesas(tela_.Dados());
  MostrarLista();
}
