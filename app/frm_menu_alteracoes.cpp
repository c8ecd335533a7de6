// TFrmMenu: changes to the current item (quantity, unit price, total, an added amount), the discount buttons,
// and the buttons of the item windows on the sale screen.
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "app/frm_menu.h"
#include "app/frm_quantidade.h"
#include "app/item_pricing.h"
#include "app/modal.h"
#include "data/dm1.h"
#include "platform/gui/dialog_service.h"

namespace {

// Both states mean the row holds values not yet posted, so callers test this before they post,
// cancel or recompute.
bool Editando(const TADOQuery &ds) {
  return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

Currency Campo(TADOQuery &ds, const char *nome) { return ds.FieldByName(nome).AsCurrency(); }

// The change actions keep the typed value in EdtValorDif while they work; it is "0,00" again on every way out.
class TRascunho {
 public:
  // The edit is borrowed, not owned, and must outlive this object because the destructor writes to
  // it.
  explicit TRascunho(QLineEdit *edit) : edit_(edit) {}
  // Running in the destructor, the reset also covers early returns and exceptions, so no exit path
  // needs a reset of its own.
  ~TRascunho() { edit_->setText("0,00"); }
  void Guardar(const QString &texto) { edit_->setText(texto); }

 private:
  QLineEdit *edit_;
};

// The sale screen's clicks on its pictures and the leaving of its hidden price edits.
class TFiltroBotoes : public QObject {
 public:
  // The menu is the QObject parent, so it deletes the filter and the reference kept here stays
  // valid as long as the filter lives.
  explicit TFiltroBotoes(TFrmMenu &menu) : QObject(&menu), m_(menu) {}

 protected:
  // Returning true ends the mouse release here, while false lets the focus loss go on to the edit,
  // which still needs it for its own handling.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == m_.Image31 && event->type() == QEvent::MouseButtonRelease) {
      Executar([this] { m_.IncluirClick(); });
      return true;
    }
    if ((watched == m_.DBEdit9 || watched == m_.DBEdit4) && event->type() == QEvent::FocusOut)
      Executar([this] { m_.DBEdit9Exit(); });
    return false;
  }

 private:
  // Qt does not support exceptions leaving an event handler, so errors from the called action
  // become a message here instead of passing into the event loop.
  template <class F>
  static void Executar(F f) {
    try {
      f();
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
    }
  }
  TFrmMenu &m_;
};

QString SoInteiros() {
  return "Você está finalizando com numeros após a virgula... o sistema está configurado para aceitar apenas inteiros";
}

}  // namespace

// ---------------------------------------------------------------- controls

void TFrmMenu::CriarJanelasDeItens() {
  // Without a focus policy, a click on one of these buttons leaves the keyboard focus where it
  // was.
  auto botao = [](const QString &texto, const char *nome, QWidget *pai) {
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(38);
    return b;
  };
  // The sale buttons take the customer button's parent, so BtnClientes must exist before this
  // method runs. If the grid below is not found, they are still created and connected, only not
  // placed in it.
  QWidget *venda = BtnClientes->parentWidget();
  ButPesquisar = botao("PESQUISAR PRODUTO", "ButPesquisar", venda);
  ButValor = botao("Acrescentar valor", "ButValor", venda);
  SpeedButton15 = botao("Desconto [Ctrl+D] ", "SpeedButton15", venda);
  // Beside and under the customer button, among the sale's commands.
  if (auto *comandos = venda->findChild<QGridLayout *>("GradeComandos")) {
    comandos->addWidget(ButPesquisar, 1, 1);
    comandos->addWidget(ButValor, 2, 0);
    comandos->addWidget(SpeedButton15, 2, 1);
  }
  // With no options page, SpeedButton7 and SpeedAdic are not assigned here, so other code must not
  // count on them.
  if (QWidget *opcoes = PaginaOpcoes) {
    SpeedButton7 = botao("Desconto", "SpeedButton7", opcoes);
    SpeedAdic = botao("Adicionais...", "SpeedAdic", opcoes);
    if (auto *grade = qobject_cast<QGridLayout *>(opcoes->layout())) {
      grade->addWidget(SpeedButton7, 15, 0);
      grade->addWidget(SpeedAdic, 15, 1);
    }
    connect(SpeedButton7, &QPushButton::clicked, this, [this] { Dispatch(&TFrmMenu::SpeedButton7Click); });
    connect(SpeedAdic, &QPushButton::clicked, this, [this] { Dispatch(&TFrmMenu::AdicionaisClick); });
  }
  connect(ButPesquisar, &QPushButton::clicked, this, [this] { Dispatch(&TFrmMenu::IncluirClick); });
  connect(ButValor, &QPushButton::clicked, this, [this] { Dispatch(&TFrmMenu::ButValorClick); });
  // SpeedButton15 and SpeedButton7 lead to the same handler, so a change to the discount affects
  // both places.
  connect(SpeedButton15, &QPushButton::clicked, this, [this] { Dispatch(&TFrmMenu::SpeedButton7Click); });

  DBEdit9 = new QLineEdit(PainelCodigo);
  DBEdit9->setObjectName("DBEdit9");
  DBEdit9->hide();
  DBEdit4 = new QLineEdit(PainelCodigo);
  DBEdit4->setObjectName("DBEdit4");
  DBEdit4->hide();
  // The filter compares the watched object with the menu's own pointers, so both edits have to be
  // assigned before it is installed.
  auto *filtro = new TFiltroBotoes(*this);
  Filtros << filtro;
  for (QObject *o : {static_cast<QObject *>(Image31), static_cast<QObject *>(DBEdit9), static_cast<QObject *>(DBEdit4)})
    o->installEventFilter(filtro);
  Image31->setCursor(Qt::PointingHandCursor);
}

// ---------------------------------------------------------------- the quantity dialog for an item

TQuantidadeResultado TFrmMenu::PerguntarQuantidadeDoItem(bool preco, QWidget *parent) {
  TQuantidadeEntrada entrada;
  // False asks for a quantity, true for a price; the callers that change the unit price and the
  // total both pass true.
  entrada.PedirPreco = preco;
  entrada.SoInteiros = CHInt->isChecked();
  TADOQuery &cadProd = dm_.CadProd;
  if (cadProd.Active() && !cadProd.IsEmpty()) entrada.PrecoVendaVarR = cadProd.FieldByName("PrecoVendaVarR").AsFloat();
  // This can delete the current item while the dialog is still open. That is why callers go
  // through VoltarAoItem after the dialog, before they write anything. It repeats the checks on
  // the list itself and recomputes the sale only if the deletion succeeded.
  entrada.ExcluirItemAtual = [this] {
    TADOQuery &itens = dm_.VendaDados;
    if (!itens.Active() || itens.IsEmpty() || !VendaAceitaItens()) return;
    // Unposted changes to the row are dropped first, since the item is about to go.
    if (Editando(itens)) itens.Cancel();
    if (!NoItemDaLista()) return;
    if (ExcluirItem(itens.FieldByName("CodigoItem").AsInteger())) CalcularClick();
  };
  TFrmQuantidade dialogo(entrada, parent ? parent : this);
  ExecModal(dialogo);
  return dialogo.Resultado();
}

TQuantidadeResultado TFrmMenu::PerguntarQuantidadeNova(QWidget *parent) {
  // No item of the sale is at stake: the dialog neither blocks the comma nor deletes the current item.
  TQuantidadeEntrada entrada;
  TADOQuery &cadProd = dm_.CadProd;
  if (cadProd.Active() && !cadProd.IsEmpty()) entrada.PrecoVendaVarR = cadProd.FieldByName("PrecoVendaVarR").AsFloat();
  TFrmQuantidade dialogo(entrada, parent ? parent : this);
  ExecModal(dialogo);
  return dialogo.Resultado();
}

// ---------------------------------------------------------------- item changes

int TFrmMenu::ItemParaAlterar() {
  // Returns the CodigoItem of the current item, or 0 when a change may not start. Callers keep the
  // code rather than the row position, because dialogs and recomputing can move the cursor.
  if (!CaixaAberto()) return 0;
  TADOQuery &itens = dm_.VendaDados;
  if (!itens.Active() || itens.IsEmpty()) {
    ShowWarning("Nenhum item na venda.");
    return 0;
  }
  if (!VendaAceitaItens()) return 0;
  // A pending edit is posted, not discarded, and if that fails the new change does not start.
  if (Editando(itens) && !GravarNaVenda([&] { itens.Post(); })) return 0;
  if (!NoItemDaLista()) return 0;
  return itens.FieldByName("CodigoItem").AsInteger();
}

bool TFrmMenu::VoltarAoItem(int codigoItem) {
  TADOQuery &itens = dm_.VendaDados;
  // The current row is tested first, so Locate searches only when the cursor has left the item.
  const bool noItem =
      itens.Active() && !itens.IsEmpty() &&
      (itens.FieldByName("CodigoItem").AsInteger() == codigoItem || itens.Locate("CodigoItem", codigoItem));
  if (!noItem) {
    ShowWarning("O item não está mais na venda.");
    return false;
  }
  // The list shows the item the next step acts on, though a recompute left its line elsewhere.
  DBGrid1->selectRow(itens.RecNo() - 1);
  return true;
}

void TFrmMenu::MudarQuantidadeClick() {
  const int item = ItemParaAlterar();
  if (!item) return;
  {
    // The inner block ends this draft before MudarValorUnitario starts another one on the same
    // edit.
    TRascunho rascunho(EdtValorDif);
    const TQuantidadeResultado resposta = PerguntarQuantidadeDoItem(false, this);
    // The cancel test comes first because the optional Valor is dereferenced below without another
    // check.
    if (resposta.Cancelado || !VoltarAoItem(item)) return;
    rascunho.Guardar(resposta.Texto);
    const Currency quant = Currency::FromDouble(*resposta.Valor, RoundingMode::RoundHalfEven);
    // With whole numbers required, 2,5 truncates to 2 and is refused, while 3 equals its
    // truncation and passes.
    if (CHInt->isChecked() && quant != quant.Round(0, RoundingMode::Truncate)) {
      ShowError(SoInteiros());
      return;
    }
    TADOQuery &itens = dm_.VendaDados;
    // Quantity and total go into one post, so the line is not stored with only one of them
    // changed: a unit price of 4,00 and a quantity of 3 give 12,00. On failure the recompute and
    // the price question are both skipped.
    if (!GravarNaVenda([&] {
          itens.Edit();
          itens.FieldByName("Quant").SetAsCurrency(quant);
          itens.FieldByName("ValorTotal")
              .SetAsCurrency(Campo(itens, "ValorUnit").Mul(quant, RoundingMode::RoundHalfEven));
          itens.Post();
        }))
      return;
    CalcularClick();
  }
  // A quantity change always asks for the unit price as well, of the same item.
  if (VoltarAoItem(item)) MudarValorUnitario(item);
}

void TFrmMenu::MudarValorUnitarioClick() {
  const int item = ItemParaAlterar();
  if (item) MudarValorUnitario(item);
}

// The item must come from ItemParaAlterar, as the till and sale checks are not repeated here.
void TFrmMenu::MudarValorUnitario(int item) {
  TRascunho rascunho(EdtValorDif);
  const TQuantidadeResultado resposta = PerguntarQuantidadeDoItem(true, this);
  if (resposta.Cancelado || !VoltarAoItem(item)) return;
  rascunho.Guardar(resposta.Texto);
  const Currency unitario = Currency::FromDouble(*resposta.Valor, RoundingMode::RoundHalfEven);
  TADOQuery &itens = dm_.VendaDados;
  if (!GravarNaVenda([&] {
        itens.Edit();
        itens.FieldByName("ValorUnit").SetAsCurrency(unitario);
        // The total follows the new price and the stored quantity, for example 5,00 times 3 is
        // 15,00.
        itens.FieldByName("ValorTotal")
            .SetAsCurrency(unitario.Mul(Campo(itens, "Quant"), RoundingMode::RoundHalfEven));
        itens.Post();
      }))
    return;
  CalcularClick();
}

// The quantity stays as it is and the unit price is derived from the typed total.
void TFrmMenu::MudarValorTotalClick() {
  const int item = ItemParaAlterar();
  if (!item) return;
  TRascunho rascunho(EdtValorDif);
  const TQuantidadeResultado resposta = PerguntarQuantidadeDoItem(true, this);
  if (resposta.Cancelado || !VoltarAoItem(item)) return;
  rascunho.Guardar(resposta.Texto);
  const Currency total = Currency::FromDouble(*resposta.Valor, RoundingMode::RoundHalfEven);
  TADOQuery &itens = dm_.VendaDados;
  const Currency quant = Campo(itens, "Quant");
  // The quantity is the divisor below, so zero has to be stopped before the row enters edit state.
  if (quant.IsZero()) {
    ShowError("Não é possível calcular o valor unitário: a quantidade do item é zero.");
    return;
  }
  if (!GravarNaVenda([&] {
        itens.Edit();
        itens.FieldByName("ValorTotal").SetAsCurrency(total);
        // A total of 10,00 for a quantity of 4 gives 2,50. With a quantity of 3 the quotient is
        // rounded, so price times quantity can differ slightly from the total, which is kept as
        // typed.
        itens.FieldByName("ValorUnit").SetAsCurrency(total.Div(quant, RoundingMode::RoundHalfEven));
        itens.Post();
      }))
    return;
  CalcularClick();
}

void TFrmMenu::ButValorClick() {
  if (!CaixaAberto()) return;
  // The added amount is turned into quantity at an unchanged unit price, which usually gives a
  // fraction, so the whole-number setting rules this action out.
  if (CHInt->isChecked()) {
    ShowWarning(
        "O sistema está configurado para não aceitar quantidades quebradas. Verifique com o Administrador da "
        "Empresa a possibilidade de desmarcar o aceitar somente inteiros!");
    return;
  }
  const int item = ItemParaAlterar();
  if (!item) return;
  TRascunho rascunho(EdtValorDif);
  const QString texto = InputBox("Valor", "Digite o valor que deseja acrescentar", "0");
  rascunho.Guardar(texto);
  std::optional<Currency> valor = Currency::ParseBR(texto.trimmed().toStdString());
  if (!valor) {
    ShowError("'" + texto + "' não é um valor numérico válido");
    return;
  }
  // Zero, the proposed answer, ends the action with no message and no write.
  if (valor->IsZero() || !VoltarAoItem(item)) return;
  TADOQuery &itens = dm_.VendaDados;
  const Currency unitario = Campo(itens, "ValorUnit");
  if (unitario.IsZero()) {
    ShowError(PrecoZerado);
    return;
  }
  // Negative amounts are accepted as long as something remains: -5,00 on a line of 20,00 leaves
  // 15,00, but -20,00 is refused below.
  const Currency total = Campo(itens, "ValorTotal") + *valor;
  if (total <= Currency()) {
    ShowError("O valor total do item deve ficar maior que zero.");
    return;
  }
  if (!GravarNaVenda([&] {
        itens.Edit();
        itens.FieldByName("ValorTotal").SetAsCurrency(total);
        // At a unit price of 8,00, adding 4,00 to a line of 20,00 makes the total 24,00 and the
        // quantity 3.
        itens.FieldByName("Quant").SetAsCurrency(total.Div(unitario, RoundingMode::RoundHalfEven));
        itens.Post();
      }))
    return;
  CalcularClick();
}

void TFrmMenu::DBEdit9Exit() {
  // The total is recomputed only inside an edit that is already open, and it is not posted here,
  // so it stays pending with the rest of the row.
  TADOQuery &itens = dm_.VendaDados;
  if (Editando(itens))
    itens.FieldByName("ValorTotal").SetAsCurrency(
        Campo(itens, "ValorUnit").Mul(Campo(itens, "Quant"), RoundingMode::RoundHalfEven));
}

// The operator's own discount limit (not the administrator's).
void TFrmMenu::SpeedButton7Click() { DescontoClick(); }
