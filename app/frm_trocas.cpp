// The exchange window of the sale screen.
#include "app/frm_trocas.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/frm_menu.h"
#include "app/grade.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/currency_variant.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"

namespace {

// These are both the grid's headings and the field names PreencherGrade looks up in Trocas. A
// heading renamed here without its field would show an empty column.
const QStringList Colunas = {"Data", "Produto", "Cliente", "Qtd", "Unit", "Valor"};

// Text made here is read back by Valor, so the two must keep to the same number format.
QString Mostrar(const Currency &v) { return QString::fromStdString(v.FormatBR(2, true)); }

QLineEdit *Caixa(const char *nome, QWidget *parent) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(nome);
  return e;
}

// Qt does not support exceptions thrown out of an event handler, so slots and filter branches that
// may throw run through here and end in a message.
template <class F>
void Seguro(F &&f) {
  try {
    f();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

}  // namespace

TFormTrocasProdutos::TFormTrocasProdutos(TFrmMenu &menu, QWidget *parent)
    : QDialog(parent), menu_(menu), dm_(menu.DM()) {
  setObjectName("FormTrocasProdutos");
  setWindowTitle("Trocas de produtos");
  auto *l = new QVBoxLayout(this);
  auto *g = new QGridLayout;
  EdtCodigo = Caixa("EdtCodigo", this);
  EdtDescricao = Caixa("EdtDescricao", this);
  CBMotivo = new QComboBox(this);
  CBMotivo->setObjectName("CBMotivo");
  CBMotivo->setEditable(true);
  CBMotivo->addItems({"Produto vencido no cliente", "Produto com defeito", "Problemas com a embalagem",
                      "Produto rasgado", "Produto danificado", "Outros problemas"});
  // No reason is chosen at the start. Button3Click refuses to import while this text is empty,
  // which a preselected first entry would defeat.
  CBMotivo->setCurrentIndex(-1);
  EdtQuant = Caixa("EdtQuant", this);
  EdtUnit = Caixa("EdtUnit", this);
  EdtTotal = Caixa("EdtTotal", this);
  EdtTotal->setReadOnly(true);
  const std::pair<const char *, QWidget *> campos[] = {
      {"Código", EdtCodigo}, {"Descrição do Produto", EdtDescricao}, {"Motivo:", CBMotivo},
      {"Quant.", EdtQuant},  {"Valor Unit.", EdtUnit},                {"Valor Total", EdtTotal}};
  int c = 0;
  for (const auto &[cap, w] : campos) {
    g->addWidget(new QLabel(cap, this), 0, c);
    g->addWidget(w, 1, c++);
  }
  // The description takes the room the figures leave, and shows from its first letter.
  g->setColumnStretch(1, 1);
  for (QLineEdit *e : {EdtCodigo, EdtUnit, EdtTotal}) e->setMaximumWidth(120);
  EdtQuant->setMaximumWidth(80);
  connect(EdtDescricao, &QLineEdit::textChanged, this, [this] {
    // Skipped while the operator is typing there, as each keystroke would otherwise send the
    // cursor back to the start.
    if (!EdtDescricao->hasFocus()) EdtDescricao->setCursorPosition(0);
  });
  l->addLayout(g);
  auto *b = new QHBoxLayout;
  OK = new QPushButton("Incluir", this);
  OK->setObjectName("OK");
  Button1 = new QPushButton("Excluir", this);
  Button1->setObjectName("Button1");
  Button3 = new QPushButton("Importar produtos da venda", this);
  Button3->setObjectName("Button3");
  for (QPushButton *p : {OK, Button1, Button3}) {
    // Keeps Enter in a box from also clicking a button; eventFilter gives Enter its own path.
    p->setAutoDefault(false);
    b->addWidget(p);
  }
  b->addStretch();
  l->addLayout(b);
  DBGrid1 = NovaGrade(Colunas, this, "DBGrid1");
  l->addWidget(DBGrid1, 1);
  resize(1100, 480);

  connect(OK, &QPushButton::clicked, this, [this] { Seguro([this] { OKClick(); }); });
  connect(Button1, &QPushButton::clicked, this, [this] { Seguro([this] { Button1Click(); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { Seguro([this] { Button3Click(); }); });
  for (QWidget *w : std::initializer_list<QWidget *>{EdtCodigo, EdtQuant, EdtUnit, EdtTotal, CBMotivo,
                                                     EdtDescricao, DBGrid1})
    w->installEventFilter(this);
  Carregar();
}

// Leaves Trocas holding the exchanges of the current sale. It is also the way back after a refused
// write, when the grid may no longer match the table.
void TFormTrocasProdutos::Carregar() {
  TDM1::Reopen(dm_.Trocas, "Select * from Trocas where NumVenda =:PAR1 order by ID", {menu_.CodigoVendaAtual()});
  PreencherGrade(DBGrid1, dm_.Trocas, Colunas, {"Qtd", "Unit", "Valor"});
}

// Enter walks code, reason, quantity, unit price, total and then records the exchange. The walk
// just moves the focus; the lookups and sums hang on the focus events that follow, so Tab and the
// mouse set them off as well.
bool TFormTrocasProdutos::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type tipo = event->type();
  if (tipo == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent *>(event)->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    if (k == Qt::Key_Escape) {
      reject();
      return true;
    }
    if (enter) {
      // The return inside this lambda leaves the lambda alone; the Enter is still consumed below.
      Seguro([&] {
        if (watched == EdtCodigo) {
          // Searched here on the press because the key-release branch skips Enter, so achou_
          // matches the text as it stands now.
          CodigoKeyUp();
          if (!achou_) {
            ShowInformation("Item não encontrado");
            return;
          }
          CBMotivo->setFocus();
        } else if (watched == EdtQuant) {
          EdtUnit->setFocus();
        } else if (watched == EdtUnit) {
          EdtTotal->setFocus();
        } else if (watched == EdtTotal) {
          OKClick();
        } else if (watched == CBMotivo) {
          EdtQuant->setFocus();
        }
      });
      return true;
    }
  } else if (tipo == QEvent::KeyRelease && watched == EdtCodigo) {
    const int k = static_cast<QKeyEvent *>(event)->key();
    if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Tab) Seguro([this] { CodigoKeyUp(); });
  } else if (tipo == QEvent::FocusIn) {
    if (watched == EdtCodigo) CodigoEnter();
    // Entering the total works it out again from the unit price in the box, which may differ from
    // the catalogue price QuantExit uses.
    if (watched == EdtTotal) Seguro([this] { UnitExit(); });
  } else if (tipo == QEvent::FocusOut) {
    if (watched == EdtCodigo) Seguro([this] { CodigoExit(); });
    if (watched == EdtQuant) {
      // Noted before the sum, so a total refused later, on entering "Valor Total", sends the
      // operator back to the box last left.
      deixado_ = EdtQuant;
      Seguro([this] { QuantExit(); });
    }
    if (watched == EdtUnit) {
      deixado_ = EdtUnit;
      Seguro([this] { UnitExit(); });
    }
  }
  // Focus events and ordinary keys go on to the widgets, which need them for their own cursor and
  // editing.
  return QDialog::eventFilter(watched, event);
}

// Entering the code box starts a new product, so whatever was in the boxes is lost. The reason is
// kept and serves the next item too.
void TFormTrocasProdutos::CodigoEnter() {
  for (QLineEdit *e : {EdtCodigo, EdtDescricao, EdtQuant, EdtUnit, EdtTotal}) e->clear();
  EdtCodigo->setStyleSheet("background: yellow;");
  achou_ = false;
  // The same figures may come up for another product, and a refusal must then be said again.
  recusado_.clear();
}

// A barcode match wins over an Indice match: "15" is tried as Indice 15 when no product has that
// barcode. Leaves the product in CadProd, where CodigoExit and QuantExit read it.
void TFormTrocasProdutos::CodigoKeyUp() {
  const QString codigo = EdtCodigo->text().trimmed();
  TADOQuery &p = dm_.CadProd;
  TDM1::Reopen(p, "Select * from Cad_prod where CodBarras =:PAR1", {codigo});
  if (p.IsEmpty()) {
    bool numero = false;
    const qlonglong indice = codigo.toLongLong(&numero);
    // A failed conversion gives 0, so text that is no number asks for -1 instead of the product
    // with Indice 0.
    TDM1::Reopen(p, "Select * from Cad_prod where Indice =:PAR1", {numero ? indice : qlonglong(-1)});
  }
  // An empty code counts as not found even if a product with an empty barcode came back.
  achou_ = !codigo.isEmpty() && !p.IsEmpty();
}

// Fills the boxes from the product CodigoKeyUp found. The total is left out: it appears once the
// quantity or the unit price is left.
void TFormTrocasProdutos::CodigoExit() {
  TADOQuery &venda = dm_.Venda;
  if (venda.Active() && !venda.IsEmpty() && !venda.FieldByName("Transmitido").AsString().isEmpty()) {
    ShowWarning("Você não pode mais alterar essa venda.");
    return;
  }
  if (EdtCodigo->text().trimmed().isEmpty()) {
    for (QLineEdit *e : {EdtDescricao, EdtUnit, EdtTotal, EdtQuant}) e->clear();
    return;
  }
  TADOQuery &p = dm_.CadProd;
  // With nothing found the boxes stay as they are, and the code box stays yellow.
  if (!achou_ || p.IsEmpty()) return;
  EdtDescricao->setText(p.FieldByName("Descricao").AsString());
  EdtUnit->setText(Mostrar(p.FieldByName("PrecoVendaVarR").AsCurrency()));
  EdtQuant->setText("1");
  EdtCodigo->setStyleSheet("background: white;");
}

// An empty box counts as zero; text that cannot be read throws. Callers therefore run under Seguro
// or inside the try of MostrarTotal.
Currency TFormTrocasProdutos::Valor(QLineEdit *box) const {
  const QString texto = box->text().trimmed();
  if (texto.isEmpty()) return Currency();
  // The boxes show thousands separators, so they are read back in that same form.
  std::optional<Currency> v = Currency::ParseBR(texto.toStdString());
  if (!v) throw Exception("'" + texto.toStdString() + "' não é um valor de ponto flutuante válido");
  return *v;
}

void TFormTrocasProdutos::QuantExit() {
  if (EdtCodigo->text().trimmed().isEmpty()) {
    // A quantity without a product has no price to multiply, so the operator is sent back to the
    // code.
    EdtCodigo->setFocus();
    return;
  }
  TADOQuery &p = dm_.CadProd;
  if (!p.Active() || p.IsEmpty()) return;
  const Currency preco = p.FieldByName("PrecoVendaVarR").AsCurrency();
  // Named as "Valor Unit." shows the price, so the same figures left there are the ones already said.
  MostrarTotal(EdtQuant, Mostrar(preco), [&] { return Valor(EdtQuant).Mul(preco); });
}

// Runs on leaving the unit price and on entering the total. Until one of the two boxes has been
// left, a refusal goes back to the unit price.
void TFormTrocasProdutos::UnitExit() {
  MostrarTotal(deixado_ ? deixado_ : EdtUnit, EdtUnit->text().trimmed(),
               [&] { return Valor(EdtQuant).Mul(Valor(EdtUnit)); });
}

void TFormTrocasProdutos::MostrarTotal(QLineEdit *digitado, const QString &unitario,
                                       const std::function<Currency()> &total) {
  // The pair of figures as text, such as "2 x 10,00", identifies one attempt: changing either side
  // allows a new message.
  const QString figuras = EdtQuant->text().trimmed() + " x " + unitario;
  // The box's own focus changes (the window left and entered again, and the boxes left on the way) would work
  // the same figures out again, for ever: what was said once is not said again until a figure changes.
  if (!recusado_.isEmpty() && figuras == recusado_) {
    EdtTotal->clear();
    return;
  }
  try {
    EdtTotal->setText(Mostrar(total()));
    recusado_.clear();
  } catch (const std::exception &e) {
    // No total of an earlier product stays shown for "Incluir" to record; the operator is back at the figure.
    EdtTotal->clear();
    // Set before the focus moves, because setFocus sends focus events at once and they come back
    // into this method; the test above then stops them.
    recusado_ = figuras;
    digitado->setFocus();
    ShowError(QString::fromUtf8(e.what()));
  }
}

// Records what the boxes show, whether typed or filled in by Button3Click. The result is that of
// GravarNaVenda; an unreadable amount leaves as an exception from Valor, before anything is
// appended.
bool TFormTrocasProdutos::Registrar() {
  // The total is taken from its box and not worked out again. The product of quantity and unit
  // price is computed below just to see that it fits.
  const Currency valor = Valor(EdtTotal), qtd = Valor(EdtQuant), unit = Valor(EdtUnit);
  TADOQuery &venda = dm_.Venda;
  // What was typed must be money, and so must the discount it makes: "Valor fora do limite" writes nothing.
  (void)qtd.Mul(unit);
  (void)(venda.FieldByName("DescontoReal").AsCurrency() + valor);
  TADOQuery &trocas = dm_.Trocas;
  if (!trocas.Active()) Carregar();
  const int codigo = venda.FieldByName("Codigo").AsInteger();
  // The exchange and its discount go in together while the sale awaits its payment; the discount grows in the
  // statement, so another till's change to it meanwhile is kept.
  // Nothing of a refused or failed exchange stays in its list.
  struct TDesfazer {
    TADOQuery &t;
    ~TDesfazer() {
      if (t.State() == TDataSetState::dsInsert || t.State() == TDataSetState::dsEdit) t.Cancel();
    }
  } desfazer{trocas};
  const bool gravado = menu_.GravarNaVenda(codigo, [&] {
    trocas.Append();
    trocas.FieldByName("Data").SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    trocas.FieldByName("Produto").SetAsString(EdtDescricao->text());
    // One field holds both customer and reason, separated by a space; the chosen reason is stored
    // nowhere else in the row.
    trocas.FieldByName("Cliente").SetAsString(venda.FieldByName("Cliente").AsString() + " " +
                                              CBMotivo->currentText());
    trocas.FieldByName("NumVenda").SetAsInteger(codigo);
    trocas.FieldByName("Valor").SetAsCurrency(valor);
    trocas.FieldByName("Qtd").SetAsCurrency(qtd);
    trocas.FieldByName("Unit").SetAsCurrency(unit);
    trocas.Post();
    // Comes last because it reopens Venda, whose customer name was read above.
    MudarDesconto(codigo, valor);
  });
  return gravado;
}

// The amount is signed: 5.00 takes a discount of 10.00 to 15.00, and -5.00 takes it back when the
// exchange is deleted. Both callers run it inside GravarNaVenda, together with the change to
// Trocas.
void TFormTrocasProdutos::MudarDesconto(int codigo, Currency valor) {
  TADOQuery &venda = dm_.Venda;
  // The reopening below would discard an edit in progress, so it is posted first.
  if (venda.State() == TDataSetState::dsEdit) venda.Post();
  // coalesce matters for a sale with no discount yet: null plus an amount would stay null in SQL.
  dm_.Database.Execute("update Venda set DescontoReal = coalesce(DescontoReal, 0) + :PAR1 where Codigo =:PAR2",
                       {CurrencyVariant(valor), codigo});
  TDM1::Reopen(venda, "Select * from Venda where Codigo =:PAR1", {codigo});
}

void TFormTrocasProdutos::OKClick() {
  if (!menu_.VendaAceitaItens("Você não pode mais alterar essa venda.")) return;
  if (!Registrar()) {
    // The write was refused, so the list is read again and the boxes are kept for another try.
    Carregar();
    return;
  }
  menu_.CalcularClick();
  menu_.Desc->setText(QString::fromStdString(dm_.Venda.FieldByName("DescontoReal").AsCurrency().FormatBR(2, false)));
  Carregar();
  // Focus on the code sets off CodigoEnter, which empties the boxes for the next product.
  EdtCodigo->setFocus();
}

void TFormTrocasProdutos::Button1Click() {
  TADOQuery &trocas = dm_.Trocas;
  // Delete acts on the record Trocas stands on, so the dataset is first moved to the selected row.
  // If that record is no longer there, nothing is deleted.
  if (!SeguirGrade(DBGrid1, trocas) || !trocas.Active() || trocas.IsEmpty()) return;
  if (!menu_.VendaAceitaItens("Você não pode mais alterar essa venda.")) return;
  // Read before the deletion, after which the cursor stands on another record or none.
  const Currency valor = trocas.FieldByName("Valor").AsCurrency();
  if (!menu_.GravarNaVenda([&] {
        trocas.Delete();
        MudarDesconto(menu_.CodigoVendaAtual(), Currency() - valor);
      })) {
    Carregar();
    return;
  }
  menu_.CalcularClick();
  Carregar();
}

void TFormTrocasProdutos::Button3Click() {
  if (Ask("Deseja continuar?", DialogFlags::OkCancel, DialogFlags::IconQuestion) != DialogResult::Ok) return;
  // Required before the loop because Registrar writes this one reason into each imported exchange.
  if (CBMotivo->currentText().trimmed().isEmpty()) {
    ShowError("Escolha o motivo para a troca antes de importar os produtos");
    CBMotivo->setFocus();
    CBMotivo->showPopup();
    return;
  }
  if (!menu_.VendaAceitaItens("Você não pode mais alterar essa venda.")) return;
  // A query of its own: Registrar appends to Trocas and reopens Venda on each turn, and the walk
  // must not lose its place.
  TADOQuery itens(&dm_.Database);
  TDM1::Reopen(itens, "Select * from VendaDados where CodigoVenda =:PAR1 order by CodigoItem",
               {menu_.CodigoVendaAtual()});
  for (itens.First(); !itens.Eof(); itens.Next()) {
    // Registrar reads the boxes, so each item passes through them. Setting text from code moves no
    // focus, so the item's own total is kept and not worked out again.
    EdtCodigo->setText(itens.FieldByName("CodigoProduto").AsString());
    EdtDescricao->setText(itens.FieldByName("Descricao").AsString());
    EdtQuant->setText(Mostrar(itens.FieldByName("Quant").AsCurrency()));
    EdtUnit->setText(Mostrar(itens.FieldByName("ValorUnit").AsCurrency()));
    EdtTotal->setText(Mostrar(itens.FieldByName("ValorTotal").AsCurrency()));
    // Each item is recorded by its own GravarNaVenda call, so those written before a refusal stay;
    // the rest are not tried.
    if (!Registrar()) break;
    menu_.Desc->setText(QString::fromStdString(dm_.Venda.FieldByName("DescontoReal").AsCurrency().FormatBR(2, false)));
  }
  Carregar();
}
