// The price lookup window and the sale screen's two ways of opening it.
#include "app/frm_consulta_preco.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/frm_menu.h"
#include "app/frm_quantidade.h"
#include "app/item_pricing.h"
#include "app/modal.h"
#include "app/upper_edit.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/gui/dialog_service.h"
#include "platform/money_text.h"
#include "platform/text_format.h"

namespace {

// Finds products by barcode or description, shows their price and stock, and can put the chosen
// one into the current sale. The search results live in the data module's CadProd, which the sale
// screen uses too, so the grid keeps each row's product key in indices_ and ProdutoDaGrade finds
// the record again before it is used. The sale screen opens the window either modally, with the
// search box, or non-modally over matches already in CadProd. Either way, done closes CadProd.
constexpr int Largura = 760;

QString Dinheiro(Currency valor) { return QString::fromStdString(FormatMoney(valor)); }

QLabel *Rotulo(const QString &texto, QWidget *parent, const char *nome = nullptr) {
  auto *l = new QLabel(texto, parent);
  if (nome) l->setObjectName(nome);
  return l;
}

}  // namespace

// Lays out the window with the grid hidden; MostrarGrade brings it up when there is a list to
// choose from. The menu is both the parent and the source of the data module, so it must outlive
// the window.
TFrmConsultaPreco::TFrmConsultaPreco(TFrmMenu &menu) : QDialog(&menu), menu_(menu), dm_(menu.DM()) {
  setObjectName("FrmConsultaPreco");
  setWindowTitle("FrmConsultaPreco");
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

  Label30 = Rotulo("Digite o Código do produto ou passe o leitor:", this, "Label30");
  DBEdit6 = new QLineEdit(this);
  DBEdit6->setObjectName("DBEdit6");
  EditMaiusculo(DBEdit6);
  QFont grande = DBEdit6->font();
  grande.setPointSize(grande.pointSize() + 6);
  DBEdit6->setFont(grande);
  Image31 = Rotulo(QStringLiteral("⌕"), this, "Image31");
  Image31->setCursor(Qt::PointingHandCursor);
  Image31->setFont(grande);
  // A QLabel has no clicked signal, so the mouse release is caught in eventFilter.
  Image31->installEventFilter(this);
  // Shown in red, so that "nothing found" is seen.
  Label28 = Rotulo("CÓDIGO NÃO LOCALIZADO", this, "Label28");
  Label28->setStyleSheet("color: red; font-weight: bold;");
  Label28->hide();
  DBText1 = Rotulo({}, this, "DBText1");
  DBText2 = Rotulo({}, this, "DBText2");
  DBText3 = Rotulo({}, this, "DBText3");
  for (QLabel *l : {DBText1, DBText2, DBText3}) {
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    l->setFont(f);
  }
  DBGrid1 = new QTableWidget(0, 3, this);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->setHorizontalHeaderLabels({"Descrição", "Qtd. Estoque", "Preço"});
  DBGrid1->setColumnWidth(0, 480);
  DBGrid1->setColumnWidth(1, 90);
  DBGrid1->setColumnWidth(2, 150);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->installEventFilter(this);
  DBGrid1->hide();
  // The box and the grid are filtered because a key press goes first to the widget with the focus,
  // and the dialog would see only what that widget ignores.
  DBEdit6->installEventFilter(this);

  auto *raiz = new QVBoxLayout(this);
  raiz->addWidget(Label30);
  auto *busca = new QHBoxLayout;
  busca->addWidget(DBEdit6, 1);
  busca->addWidget(Image31);
  raiz->addLayout(busca);
  raiz->addWidget(Label28);
  raiz->addWidget(Rotulo("Descrição do produto:", this));
  raiz->addWidget(DBText1);
  raiz->addWidget(Rotulo("Preço:", this));
  raiz->addWidget(DBText2);
  raiz->addWidget(Rotulo("Qtd. Estoque:", this));
  raiz->addWidget(DBText3);
  raiz->addWidget(DBGrid1, 1);
  raiz->addStretch();

  connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int linha) {
    // The product the line shows, by its key: the sale screen may have read other products meanwhile.
    if (linha < 0 || linha >= indices_.size()) return;
    if (ProdutoDaGrade()) MostrarProduto();
  });
  EsconderGrade(315);
}

// Fixes the size and centres it on the sale screen: at height 568 the corner lies 380 to the left
// of the centre and 284 above it. Changing the height therefore needs a new move too.
void TFrmConsultaPreco::Centralizar(int altura) {
  setFixedSize(Largura, altura);
  const QRect area = menu_.isVisible() ? menu_.frameGeometry() : menu_.geometry();
  move(area.center() - QPoint(Largura / 2, altura / 2));
}

void TFrmConsultaPreco::EsconderGrade(int altura) {
  DBGrid1->hide();
  Centralizar(altura);
}

void TFrmConsultaPreco::MostrarGrade(int altura) {
  DBGrid1->show();
  Centralizar(altura);
  // With the focus on the grid, the arrows and Enter work on the matches straight away.
  DBGrid1->setFocus();
}

void TFrmConsultaPreco::MostrarProduto() {
  TADOQuery &cadProd = dm_.CadProd;
  // With no current product the three texts are blanked, so an earlier product's price does not
  // stay on view.
  const bool ha = cadProd.Active() && !cadProd.IsEmpty();
  DBText1->setText(ha ? cadProd.FieldByName("Descricao").AsString() : QString());
  DBText2->setText(ha ? Dinheiro(cadProd.FieldByName("PrecoVendaVarR").AsCurrency()) : QString());
  DBText3->setText(ha ? cadProd.FieldByName("QtdEstoque").AsString() : QString());
}

void TFrmConsultaPreco::PreencherGrade() {
  TADOQuery &cadProd = dm_.CadProd;
  // Emptied before the grid is touched: removing rows can fire currentCellChanged, whose handler
  // returns at once when the row has no key in indices_.
  indices_.clear();
  DBGrid1->clearContents();
  DBGrid1->setRowCount(cadProd.Active() ? cadProd.RecordCount() : 0);
  if (cadProd.Active() && !cadProd.IsEmpty()) {
    // Read without moving the add-on list along with every row.
    auto rolar = std::move(cadProd.AfterScroll);
    // Moving from the handler does not promise to leave it empty, so it is cleared outright.
    cadProd.AfterScroll = nullptr;
    int linha = 0;
    try {
      for (cadProd.First(); !cadProd.Eof(); cadProd.Next(), ++linha) {
        indices_ << cadProd.FieldByName("Indice").AsInteger();
        DBGrid1->setItem(linha, 0, new QTableWidgetItem(cadProd.FieldByName("Descricao").AsString()));
        DBGrid1->setItem(linha, 1, new QTableWidgetItem(cadProd.FieldByName("QtdEstoque").AsString()));
        DBGrid1->setItem(linha, 2, new QTableWidgetItem(Dinheiro(cadProd.FieldByName("PrecoVendaVarR").AsCurrency())));
      }
    } catch (...) {
      // CadProd outlives this window, so the handler must be given back on a failed read too, or
      // the sale screen's add-on list would stop following the product.
      cadProd.AfterScroll = std::move(rolar);
      throw;
    }
    cadProd.AfterScroll = std::move(rolar);
    // Called with the handler back in place, after the loop has left the cursor past the last
    // record.
    cadProd.First();
  }
  {
    // Keeps setCurrentCell from running the row handler; MostrarProduto is called once below,
    // which also covers an empty result.
    QSignalBlocker bloqueio(DBGrid1);
    if (!indices_.isEmpty()) DBGrid1->setCurrentCell(0, 0);
  }
  MostrarProduto();
}

void TFrmConsultaPreco::Image31Click() {
  // The text is searched between two percent signs: "coca" looks for "%coca%", anywhere in the
  // barcode or the description.
  const QString texto = DBEdit6->text();
  // A contains-match: the operator's own wildcards keep working. On SQLite "|| ''" spares the planning again
  // for every new text (a pattern that starts with "%" never uses an index).
  TDM1::Reopen(dm_.CadProd,
               dm_.Database.Dialect() == SqlDialect::SQLite
                   ? "Select * from Cad_prod where Indice in (select Indice from Cad_prod where CodBarras like :PAR1 || '' "
                     "union all select Indice from Cad_prod where Descricao like :PAR1 || '') order by Indice"
                   : "Select * from Cad_prod where CodBarras like :PAR1 or Descricao like :PAR1",
               {"%" + texto + "%"});
  PreencherGrade();
  const int achados = indices_.size();
  // Emptied whether or not something was found, so the next code does not join on to the last.
  DBEdit6->clear();
  if (achados == 0) {
    Label28->show();
    DBEdit6->setFocus();
    return;
  }
  Label28->hide();
  // A single match is fully shown by the three texts, so the grid stays hidden and the focus
  // returns to the box for the next code. Several matches need the grid to choose from.
  if (achados == 1) {
    EsconderGrade(343);
    DBEdit6->setFocus();
  } else {
    MostrarGrade(649);
  }
}

// Runs no search of its own: CadProd must already hold the matches when this is called.
void TFrmConsultaPreco::ListarAchados() {
  Label28->hide();
  DBEdit6->clear();
  PreencherGrade();
  MostrarGrade(568);
}

bool TFrmConsultaPreco::eventFilter(QObject *watched, QEvent *event) {
  // Qt does not support exceptions leaving an event handler, so a failed query or post is shown as
  // a message here and the event counts as handled.
  try {
    if (watched == Image31 && event->type() == QEvent::MouseButtonRelease) {
      Image31Click();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      auto *tecla = static_cast<QKeyEvent *>(event);
      // Escape is tried first, so it closes the window from the box and from the grid alike. The
      // key methods return false for keys they do not use, which then reach the widget as usual.
      if (FormKeyDown(tecla)) return true;
      if (watched == DBEdit6) return DBEdit6KeyDown(tecla);
      if (watched == DBGrid1) return DBGrid1KeyDown(tecla);
    }
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFrmConsultaPreco::keyPressEvent(QKeyEvent *event) {
  if (!FormKeyDown(event)) QDialog::keyPressEvent(event);
}

bool TFrmConsultaPreco::FormKeyDown(QKeyEvent *event) {
  if (event->key() != Qt::Key_Escape) return false;
  reject();
  return true;
}

bool TFrmConsultaPreco::DBEdit6KeyDown(QKeyEvent *event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  Image31Click();
  return true;
}

bool TFrmConsultaPreco::DBGrid1KeyDown(QKeyEvent *event) {
  switch (event->key()) {
    // Rows are selected whole, so moving sideways has no use in the grid and serves to return to
    // the search box. Up and Down are not listed and stay with the grid.
    case Qt::Key_Left:
    case Qt::Key_Right:
      DBEdit6->setFocus();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Lancar();
      return true;
    default:
      return false;
  }
}

// Makes CadProd's current record the product of the grid's row, trying the cheapest way first:
// already there, then found in the open list, then read again by its key. Returns false when the
// product is no longer in the table. With no current row it accepts whatever record CadProd is on.
bool TFrmConsultaPreco::ProdutoDaGrade() {
  TADOQuery &cadProd = dm_.CadProd;
  const int linha = DBGrid1->currentRow();
  if (linha < 0 || linha >= indices_.size()) return cadProd.Active() && !cadProd.IsEmpty();
  const int indice = indices_[linha];
  if (cadProd.Active() && !cadProd.IsEmpty() && cadProd.FieldByName("Indice").AsInteger() == indice) return true;
  if (cadProd.Active() && cadProd.Locate("Indice", indice)) return true;
  TDM1::Reopen(cadProd, "Select * from Cad_prod where Indice = :PAR1", {indice});
  return !cadProd.IsEmpty();
}

// Puts the grid's product into the sale: stock check, quantity, sale check, price, then the item
// written under the sale's guard. Each refusal returns before anything is written and leaves the
// window open.
void TFrmConsultaPreco::Lancar() {
  TADOQuery &cadProd = dm_.CadProd;
  if (indices_.isEmpty() || !ProdutoDaGrade()) {
    ShowError("Nenhum item para lançar");
    return;
  }
  TADOQuery &parametros = dm_.TabParametros;
  if (!parametros.Active()) parametros.Open();
  // When the parameter forbids negative stock, a stock of exactly 0 is refused as well.
  if (Parametro(parametros, "SaldoNegativo") == "Não" && cadProd.FieldByName("QtdEstoque").AsCurrency() <= Currency()) {
    ShowError("PRODUTO SEM ESTOQUE");
    return;
  }
  const TQuantidadeResultado resposta = menu_.PerguntarQuantidadeNova(this);
  // Must come before Valor is read, since a cancelled answer need not carry a value.
  if (resposta.Cancelado) return;
  Currency a = Currency::FromDouble(*resposta.Valor, RoundingMode::RoundHalfEven);
  // With the whole-number box ticked, halves go to the even side: 2.5 becomes 2 and 3.5 becomes 4.
  // An answer of 0.5 becomes 0 and is refused just below.
  if (menu_.CHInt->isChecked()) a = a.Round(0, RoundingMode::RoundHalfEven);
  if (a <= Currency()) {
    ShowError("A quantidade não pode ser menor ou igual a zero");
    return;
  }
  // The quantity window ran its own event loop, during which CadProd may have been read for
  // something else, so the product is found again before its price and name are taken.
  if (!ProdutoDaGrade()) {
    ShowError("Nenhum item para lançar");
    return;
  }
  if (!menu_.VendaAceitaItens()) return;
  const Currency unitario = PrecoDoProduto(cadProd, CasasDoPreco(parametros));
  Currency quant = a, total;
  // Here the answer is an amount of money and the quantity is worked out from it: 10.00 at 4.00 a
  // unit gives 2.5. A zero price would mean a division by zero, hence the refusal.
  if (resposta.Granel) {
    if (unitario.IsZero()) {
      ShowError(PrecoZerado);
      return;
    }
    total = a;
    quant = total.Div(unitario, RoundingMode::RoundHalfEven);
  } else {
    total = MultiplicarEmCentavos(unitario, a);
    // The quantity is worked out again from the total in cents, so that the item's total and
    // quantity agree. A zero price gives a zero total and skips the division.
    if (total > Currency()) quant = total.Div(unitario, RoundingMode::RoundHalfEven);
  }
  TADOQuery &itens = dm_.VendaDados;
  // Read once, so that opening the items, the guard and the item itself all refer to the same
  // sale.
  const int codigo = menu_.CodigoVendaAtual();
  if (!itens.Active()) dm_.AbrirItensDaVenda(codigo);
  // The check above was a read: the item goes in only over the sale still open and in no other till's hands.
  if (!menu_.GravarNaVenda(codigo, [&] {
        // An item row still being edited is posted first, so that its changes are kept when the
        // new row is appended.
        if (itens.State() == TDataSetState::dsEdit || itens.State() == TDataSetState::dsInsert) itens.Post();
        itens.Append();
        itens.FieldByName("CodigoVenda").SetAsInteger(codigo);
        itens.FieldByName("CodigoProduto").SetAsString(cadProd.FieldByName("Indice").AsString());
        itens.FieldByName("Descricao").SetAsString(cadProd.FieldByName("Descricao").AsString());
        itens.FieldByName("ValorTotal").SetAsCurrency(total);
        itens.FieldByName("ValorUnit").SetAsCurrency(unitario);
        itens.FieldByName("Local").SetAsString(cadProd.FieldByName("Endereco").AsString());
        itens.FieldByName("Quant").SetAsCurrency(quant);
        itens.Post();
      }))
    return;
  dm_.AbrirAdicionais();
  // The add-on list of this product was read above, before the window's close closes the look-up.
  TFrmMenu &menu = menu_;
  // From here on CadProd is closed and the window may be waiting for deletion, so the last two
  // calls go through the local reference to the menu.
  done(QDialog::Accepted);
  menu.OferecerAdicionais();
  menu.CalcularClick();
}

void TFrmConsultaPreco::done(int r) {
  dm_.CadProd.Close();
  QDialog::done(r);
  // The modal window lives on the stack in ConsultaPrecosClick and must not be deleted; the
  // attribute marks the one made with new.
  if (testAttribute(Qt::WA_DeleteOnClose)) deleteLater();
}

// ---------------------------------------------------------------- the sale screen's side

void TFrmMenu::ConsultaPrecosClick() {
  if (!CaixaAberto()) return;
  TFrmConsultaPreco janela(*this);
  ExecModal(janela);
}

void TFrmMenu::ConsultaPrecoDoCodigo() {
  // One such window at a time: a new code's matches replace the last.
  for (auto *anterior : findChildren<TFrmConsultaPreco *>("FrmConsultaPreco", Qt::FindDirectChildrenOnly))
    if (anterior->testAttribute(Qt::WA_DeleteOnClose)) {
      // Hidden rather than closed through done, which would close CadProd while it already holds
      // the new code's matches.
      anterior->hide();
      anterior->deleteLater();
    }
  auto *janela = new TFrmConsultaPreco(*this);
  // Set before the window can be closed, as done looks at it to decide on deletion and the loop
  // above uses it to find the earlier window.
  janela->setAttribute(Qt::WA_DeleteOnClose);
  janela->setObjectName("FrmConsultaPreco");
  janela->ListarAchados();
  janela->show();
  janela->activateWindow();
  janela->DBGrid1->setFocus();
}
