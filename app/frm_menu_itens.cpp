// TFrmMenu: item entry from the code field (look-up, prices, stock, quantities, scale labels) and item deletion.
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <exception>
#include <optional>

#include "app/frm_alerta.h"
#include "app/frm_ean.h"
#include "app/frm_quantidade.h"
#include "app/frm_menu.h"
#include "app/grade.h"
#include "app/item_pricing.h"
#include "app/modal.h"
#include "app/sale_state.h"
#include "app/sale_status.h"
#include "data/dm1.h"
#include "platform/db/db_error.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"
#include "platform/money_text.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

namespace {

// Currency holds four decimals in its raw value, so 100 raw is 100 / 10000 = 0,01. Both limits are
// inclusive in QuantidadeRecusada: 0,01 and 999999 pass.
const Currency QtdMinima = Currency::FromRaw(100);         // 0,01
const Currency QtdMaxima = Currency::FromInt(999999);

QString Dinheiro(Currency valor) { return QString::fromStdString(FormatMoney(valor)); }

// True for a row being changed and for one being inserted. Callers test it before moving the
// record, then post the pending row, cancel it or stay where they are.
bool Editando(const TADOQuery &ds) {
  return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

Currency Campo(TADOQuery &ds, const char *nome) { return ds.FieldByName(nome).AsCurrency(); }

// A quantity typed in the number format; the conversion error for any other text.
Currency LerQuantidade(const QString &texto) {
  // Spaces around the number are dropped, and the value is rounded half-even to the precision of
  // Currency. Empty text is not a quantity, so callers that can meet a blank field test for it
  // first.
  return Currency::FromDouble(StrToFloatBR(texto.trimmed().toStdString()), RoundingMode::RoundHalfEven);
}

// One filter serves the entry fields and the item grid, and turns their Qt events into calls on
// the menu's own handlers. The menu is its parent, so it lives as long as the widgets it watches.
class TFiltroEntrada : public QObject {
 public:
  explicit TFiltroEntrada(TFrmMenu &menu) : QObject(&menu), m_(menu) {}

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    try {
      return Tratar(watched, event);
    } catch (const std::exception &e) {
      // The action is abandoned with its message; nothing may leave the event loop.
      try {
        ShowError(QString::fromUtf8(e.what()));
      } catch (...) {
      }
      // The event counts as handled, so the widget does not go on to process a key whose action
      // failed.
      return true;
    }
  }

 private:
  // True stops the event before the widget sees it. Focus events fall through to the final false,
  // so the widgets still do their own focus handling after the menu's handler has run.
  bool Tratar(QObject *w, QEvent *event) {
    const QEvent::Type tipo = event->type();
    // Every kind of event passes here; only a key event is read as one.
    auto *tecla = tipo == QEvent::KeyPress || tipo == QEvent::KeyRelease ? static_cast<QKeyEvent *>(event) : nullptr;
    if (w == m_.DBEdit6) {
      // Fed with every event of the code field before any branch returns. The answer is used on a
      // key release, where DBEdit6KeyUp does nothing for a false one.
      const bool digitadaAqui = m_.TeclasNoCodigo.Acompanhar(*event);
      if (tipo == QEvent::KeyPress) return m_.DBEdit6KeyDown(tecla);
      if (tipo == QEvent::KeyRelease) return m_.DBEdit6KeyUp(tecla, digitadaAqui);
      if (tipo == QEvent::FocusIn) {
        // Tells VoltarAoCodigo that the focus event really arrived and DBEdit6Enter has run.
        // Unlike the other fields, this entry is not held back by MovendoFoco.
        m_.EntrouNoCodigo = true;
        m_.DBEdit6Enter();
      }
      // Opening a popup or switching to another window is not leaving the field. While MovendoFoco
      // is set the focus is being moved by code, which runs the exit steps itself, so they must
      // not run twice.
      if (tipo == QEvent::FocusOut && !m_.MovendoFoco && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason &&
          static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
        m_.DBEdit6Exit();
    } else if (w == m_.DBEdit8) {
      // DBEdit8KeyPress goes first: if it refuses the character, DBEdit8KeyDown is not called for
      // the same key.
      if (tipo == QEvent::KeyPress) return m_.DBEdit8KeyPress(tecla) || m_.DBEdit8KeyDown(tecla);
      if (tipo == QEvent::FocusIn && !m_.MovendoFoco) m_.DBEdit8Enter();
      if (tipo == QEvent::FocusOut && !m_.MovendoFoco && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
        m_.DBEdit8Exit();
    } else if (w == m_.DBEdit7 || w == m_.Edit2) {
      // Edit2 shares only the exit handler with DBEdit7; entering it does nothing here.
      if (tipo == QEvent::FocusIn && w == m_.DBEdit7 && !m_.MovendoFoco) m_.DBEdit7Enter();
      if (tipo == QEvent::FocusOut && !m_.MovendoFoco) m_.DBEdit7Exit();
    } else if (w == m_.dbedit10) {
      if (tipo == QEvent::KeyPress) return m_.dbedit10KeyDown(tecla);
      if (tipo == QEvent::FocusIn && !m_.MovendoFoco) m_.dbedit10Enter();
      if (tipo == QEvent::FocusOut && !m_.MovendoFoco && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
        m_.dbedit10Exit();
    } else if (w == m_.DBGrid1 && tipo == QEvent::KeyPress) {
      int k = tecla->key();
      if (k == Qt::Key_Delete) {
        m_.OKClick();
        m_.FocarCodigo();
        return true;
      }
      // Left and Right leave the list for the code field. Up and Down are not taken, so the table
      // moves its own selection.
      if (k == Qt::Key_Left || k == Qt::Key_Right) {
        m_.FocarCodigo();
        return true;
      }
    }
    return false;
  }

  TFrmMenu &m_;
};

}  // namespace

// ---------------------------------------------------------------- controls

void TFrmMenu::CriarEntradaDeItens() {
  // The panel owns the label; the pointer is returned only so that the caller can name it.
  auto rotulo = [this](const QString &texto, int x, int y) {
    auto *l = new QLabel(texto, PainelCodigo);
    l->setGeometry(x, y, 150, 20);
    return l;
  };
  rotulo("Preço unit.", 360, 92)->setObjectName("Label13");
  Edit2 = new QLineEdit(PainelCodigo);
  Edit2->setObjectName("Edit2");
  Edit2->setReadOnly(true);
  Edit2->setAlignment(Qt::AlignRight);
  Edit2->setGeometry(360, 114, 150, 36);
  rotulo("Preço Total", 520, 92)->setObjectName("Label14");
  dbedit10 = new QLineEdit(PainelCodigo);
  dbedit10->setObjectName("dbedit10");
  dbedit10->setReadOnly(true);
  dbedit10->setAlignment(Qt::AlignRight);
  dbedit10->setGeometry(520, 114, 150, 36);
  Label28 = new QLabel("CÓDIGO NÃO LOCALIZADO", PainelCodigo);
  Label28->setObjectName("Label28");
  Label28->setStyleSheet("color: red; font-weight: bold;");
  Label28->setGeometry(8, 160, 700, 30);
  Label28->hide();
  // A hidden carrier for a different unit price. "0,00" means none: adicionarClick takes any other
  // text as the price of the next item and then puts "0,00" back.
  EdtValorDif = new QLineEdit("0,00", PainelCodigo);
  EdtValorDif->setObjectName("EdtValorDif");
  EdtValorDif->hide();
  DBEdit6->setAlignment(Qt::AlignRight);
  QFont fonte = DBEdit6->font();
  fonte.setPointSize(fonte.pointSize() + 6);
  DBEdit6->setFont(fonte);

  if (QWidget *opcoes = PaginaOpcoes) {
    ButEAN = new QPushButton("Config. EAN13", opcoes);
    ButEAN->setObjectName("ButEAN");
    if (auto *grade = qobject_cast<QGridLayout *>(opcoes->layout())) grade->addWidget(ButEAN, 13, 0);
    connect(ButEAN, &QPushButton::clicked, this, [this] {
      // This click does not pass through the event filter, so it needs its own catch to keep
      // exceptions out of the event loop.
      try {
        ButEANClick();
      } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
      }
    });
  }

  auto *filtro = new TFiltroEntrada(*this);
  Filtros << filtro;
  for (QWidget *w : {static_cast<QWidget *>(DBEdit6), static_cast<QWidget *>(DBEdit7),
                     static_cast<QWidget *>(DBEdit8), static_cast<QWidget *>(Edit2),
                     static_cast<QWidget *>(dbedit10), static_cast<QWidget *>(DBGrid1)})
    w->installEventFilter(filtro);
  // The item chosen in the list, by its key, is the item F2 deletes.
  connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int linha) {
    // The row is negative when the table has no current cell. A row being edited or inserted is
    // left alone, because moving the record would disturb it.
    TADOQuery &itens = dm_.VendaDados;
    if (linha >= 0 && itens.Active() && !Editando(itens)) IrParaLinha(DBGrid1, itens, linha);
  });
}

// setFocus delivers the focus events before it returns, so the filter sees MovendoFoco set and
// skips the handlers it guards. The earlier value is restored rather than false, so a move nested
// in another keeps the outer one protected.
void TFrmMenu::MoverFoco(QWidget *destino) {
  const bool antes = MovendoFoco;
  MovendoFoco = true;
  destino->setFocus();
  // Selected text is replaced by the first key typed. The code field is left out of this.
  if (auto *edit = qobject_cast<QLineEdit *>(destino); edit && edit != DBEdit6) edit->selectAll();
  MovendoFoco = antes;
}

void TFrmMenu::VoltarAoCodigo() {
  // Applies only while products are picked by code and the first page is showing; otherwise the
  // focus stays where it is and no field is cleared.
  if (!RadioCodigo->isChecked() || PageControl2->currentIndex() != 0) return;
  // Cleared before the move, so that afterwards it tells whether this very move raised a focus
  // event. None comes if the field already had the focus, and DBEdit6Enter is then called by hand.
  EntrouNoCodigo = false;
  const bool antes = MovendoFoco;
  MovendoFoco = true;
  FocarCodigo();
  MovendoFoco = antes;
  // Coming back to the field starts it afresh, also when the window is not the active one.
  if (!EntrouNoCodigo) DBEdit6Enter();
}

void TFrmMenu::ButEANClick() { ExecModal(EANInstancia()); }

// ---------------------------------------------------------------- settings and rules

namespace {

// The look-up of the code field: a barcode or an alternative code, never a raw material.
void AbrirProduto(TADOQuery &cadProd, const QString &codigo) {
  // One parameter is compared with both columns, so a code can match several products. The caller
  // decides by the number of rows.
  TDM1::Reopen(cadProd,
               "Select * from Cad_prod where (CodBarras = :PAR1 or CodAp1 = :PAR1) and TipoProduto <> :PAR2",
               {codigo, QStringLiteral("Matéria")});
}

}  // namespace

// ---------------------------------------------------------------- the code field

void TFrmMenu::DBEdit6Enter() {
  // Runs on each focus-in of the code field, so text in these five fields does not survive a
  // return to it. Whoever still needs a value must copy it before the focus comes back.
  for (QLineEdit *e : {DBEdit7, Edit2, DBEdit8, dbedit10, DBEdit6}) e->clear();
  DBEdit6->setStyleSheet("background: white;");
}

// The number of products found decides the path. Two or more open the price consultation; one goes
// on to the stock check and the item. None is an alert, unless the code has 13 characters, which
// is then read as a scale label.
void TFrmMenu::ProcurarCodigo() {
  if (!CaixaAberto()) return;
  const QString codigo = DBEdit6->text();
  if (codigo.isEmpty()) {
    FocarCodigo();
    return;
  }
  TADOQuery &cadProd = dm_.CadProd;
  AbrirProduto(cadProd, codigo);
  const int achados = cadProd.RecordCount();
  if (achados >= 2) {
    ConsultaPrecoDoCodigo();
    DBEdit6->clear();
    return;
  }
  // The quantity prepared for this code is dropped too, so it cannot fall on the next product. A
  // code of 12 characters stops here; one of 13 goes on to the label branch.
  if (achados == 0 && codigo.size() != 13) {
    QtdPadrao->setText("1");
    DBEdit6->clear();
    FocarCodigo();
    TFrmAlerta alerta(QtdPadrao, this);
    ExecModal(alerta);
    return;
  }
  if (achados == 0) {
    // Not a product's own barcode: a label printed by a shop scale. A finished sale makes way for a new one.
    ConferirVendaEncerrada();
    if (!VendaAceitaItens()) return;
    TEAN &ean = EANInstancia();
    // Emptied before the label is decoded: a code left by an earlier label would otherwise pass
    // for this one's product.
    ean.edtCodigo->clear();
    ean.edtCodigoEtiqueta->setText(codigo);
    ean.Button1Click();
    const QString produto = ean.edtCodigo->text();
    // A label that yields no product code is looked up as ten zeros. The field only carries the
    // code to the look-up and is cleared straight after it.
    DBEdit6->setText(produto.isEmpty() ? QStringLiteral("0000000000") : produto);
    AbrirProduto(cadProd, DBEdit6->text());
    DBEdit6->clear();
    if (cadProd.IsEmpty()) {
      QtdPadrao->setText("1");
      TFrmAlerta alerta(QtdPadrao, this);
      ExecModal(alerta);
      return;
    }
    AdicionarEtiqueta(ean.edtPeso->text(), ean.edtTotal->text());
    return;
  }

  TADOQuery &parametros = dm_.TabParametros;
  if (!parametros.Active()) parametros.Open();
  // This early check leaves out 13-character codes; those meet the stock rule in EstoqueNaSaida,
  // on the way through DBEdit6Exit. With a stock of 3 and a prepared quantity of 5 the entry is
  // refused and the quantity goes back to 1.
  if (codigo.size() != 13 && Parametro(parametros, "SaldoNegativo") == "Não") {
    Currency estoque = Campo(cadProd, "QtdEstoque");
    QString falta;
    if (estoque <= Currency())
      falta = "PRODUTO SEM ESTOQUE";
    else if (LerQuantidade(QtdPadrao->text()) > estoque)
      falta = "ESTOQUE MENOR QUE A QUANTIDADE SOLICITADA";
    if (!falta.isEmpty()) {
      Label28->setText(falta);
      Label28->show();
      QtdPadrao->setText("1");
      DBEdit6->clear();
      return;
    }
    Label28->hide();
  }
  Edit2->setText(Dinheiro(PrecoDoProduto(cadProd, CasasDoPreco(parametros))));
  Label28->hide();
  // With a scanner the item is added at once, with no stop in the quantity field. SairDoCodigoPara
  // must run first, since it fills DBEdit8, which QuantidadeRecusada and adicionarClick then read.
  if (CHLeitor->isChecked()) {
    // When the focus comes back to the code field after the item, it need not pass through the total field:
    // the two moves only laid both fields out again.
    const bool volta = RadioCodigo->isChecked() && PageControl2->currentIndex() == 0 && DBEdit6->isEnabled();
    // The scanned item's quantity (F4's) is bound by the limits the quantity field keeps.
    if (SairDoCodigoPara(volta ? nullptr : dbedit10) && !QuantidadeRecusada()) adicionarClick();
    // Reached whether the item was added or refused, so the next scan starts with empty fields. A
    // refusal stays readable because clearing the fields does not hide Label28.
    VoltarAoCodigo();
  } else {
    SairDoCodigoPara(DBEdit8);
  }
}

// Runs DBEdit6Exit by hand with MovendoFoco set, so that a dialog or focus change inside it does
// not start the exit again through the filter. A null destination does the checks without moving
// the focus. The result says whether the entry is ready to become an item.
bool TFrmMenu::SairDoCodigoPara(QWidget *destino) {
  const bool antes = MovendoFoco;
  MovendoFoco = true;
  bool pronto = false;
  try {
    pronto = DBEdit6Exit();
  } catch (...) {
    // Without this, one failed exit would leave the flag set and the filter would ignore later
    // real focus changes.
    MovendoFoco = antes;
    throw;
  }
  MovendoFoco = antes;
  if (pronto && destino) MoverFoco(destino);
  return pronto;
}

// True lets the entry go on. The stock limits it only when SaldoNegativo is "Não"; with no product
// loaded there is nothing to compare. A refusal shows its reason in Label28, resets the prepared
// quantity to 1 and places the focus itself, so callers just stop.
bool TFrmMenu::EstoqueNaSaida(Currency quantidade) {
  TADOQuery &parametros = dm_.TabParametros;
  if (!parametros.Active()) parametros.Open();
  if (Parametro(parametros, "SaldoNegativo") != "Não") return true;
  TADOQuery &cadProd = dm_.CadProd;
  if (!cadProd.Active() || cadProd.IsEmpty()) return true;
  auto recusar = [this](const QString &texto) {
    Label28->setText(texto);
    Label28->show();
    QtdPadrao->setText("1");
    return false;
  };
  const Currency estoque = Campo(cadProd, "QtdEstoque");
  // With no stock at all no quantity could be right, so the code is dropped. When there is some
  // stock but too little, the code stays and the focus goes to the quantity for correction.
  if (estoque <= Currency()) {
    recusar("PRODUTO SEM ESTOQUE");
    DBEdit6->clear();
    VoltarAoCodigo();
    return false;
  }
  if (quantidade > estoque) {
    recusar("ESTOQUE MENOR QUE A QUANTIDADE SOLICITADA");
    MoverFoco(DBEdit8);
    return false;
  }
  // This is the form's own query, not the item dataset behind the grid, so the current item of the
  // list does not move.
  TDM1::Reopen(*VendaDados,
               "Select Quant from VendaDados where codigovenda =:PAR1 and codigoproduto =:PAR2 order by CodigoItem",
               {CodigoVendaAtual(), cadProd.FieldByName("Indice").AsString()});
  if (VendaDados->IsEmpty()) {
    Label28->hide();
    return true;
  }
  // What the sale already holds counts too. With a stock of 10 and a row of 4, asking for 7 makes
  // 11 and is refused, while 6 makes 10 and passes.
  if (estoque < quantidade + Campo(*VendaDados, "Quant")) {
    recusar("ESTOQUE MENOR QUE A QUANTIDADE SOLICITADA");
    MoverFoco(DBEdit8);
    return false;
  }
  return true;
}

// Read from the database on each call, since another till may have changed the sale. The query
// object is created on first use and kept. A sale with no row gives an empty text.
QString TFrmMenu::StatusGravado() {
  if (!VerificaVenda) VerificaVenda = std::make_unique<TADOQuery>(&dm_.Database, "VerificaVenda");
  TDM1::Reopen(*VerificaVenda, "Select Status from Venda where Codigo =:PAR1", {CodigoVendaAtual()});
  return VerificaVenda->IsEmpty() ? QString() : VerificaVenda->FieldByName("Status").AsString();
}

void TFrmMenu::ConferirVendaEncerrada() {
  // "0" in LBVerifica means the current sale has not been checked yet. Once it is found still open
  // the label becomes "1", and later calls return here without reading the database.
  if (LBVerifica->text() != "0" || CodigoVendaAtual() == 0) return;
  // This till's sale stopped between two payment steps stays for F7 to finish; the item guard says so.
  if (CodigoVendaAtual() == vendaNaTela_ && SoFaltaPagamento(LerLinhaVenda(dm_.Database, CodigoVendaAtual())))
    return;
  if (VendaEncerrada(StatusGravado())) {
    // The code typed goes into the new sale.
    const QString codigo = DBEdit6->text();
    AbrirNovaVenda();
    DBEdit6->setText(codigo);
  } else {
    LBVerifica->setText("1");
  }
}

// Turns the code typed into a filled entry: checks the sale, the till and the stock, loads the
// batches, then writes description and quantity. True means DBEdit7 and DBEdit8 are ready for
// adicionarClick. On false nothing may be added, and the product may still be loaded.
bool TFrmMenu::DBEdit6Exit() {
  if (!Logado()) {
    ShowInformation("Esta venda não está ativa no processo. O sistema irá abrir uma nova venda para você.");
    AbrirNovaVenda();
    return false;
  }
  ConferirVendaEncerrada();
  if (!CaixaAberto()) return false;
  const QString codigo = DBEdit6->text();
  if (codigo.isEmpty()) return false;

  TADOQuery &cadProd = dm_.CadProd;
  // The look-up that led here already holds this product.
  const bool jaCarregado = cadProd.Active() && cadProd.RecordCount() == 1 &&
                           (cadProd.FieldByName("CodBarras").AsString().compare(codigo, Qt::CaseInsensitive) == 0 ||
                            cadProd.FieldByName("CodAp1").AsString().compare(codigo, Qt::CaseInsensitive) == 0);
  if (!jaCarregado) AbrirProduto(cadProd, codigo);
  TADOQuery &parametros = dm_.TabParametros;
  if (!parametros.Active()) parametros.Open();
  const bool controlado = Parametro(parametros, "SaldoNegativo") == "Não";
  // The batches are reopened even when no product was found, with id 0, so that TabLotes does not
  // keep those of the previous product. adicionarClick later chooses its path by whether this
  // table is empty.
  const int indice = cadProd.IsEmpty() ? 0 : cadProd.FieldByName("Indice").AsInteger();
  TDM1::Reopen(dm_.TabLotes,
               controlado ? "select * from lotes where IDProduto =:PAR1 and Quant > 0 order by Lote"
                          : "select * from lotes where IDProduto =:PAR1 order by Lote",
               {indice});
  Label28->hide();
  if (cadProd.IsEmpty()) {
    if (!CHLeitor->isChecked()) FocarCodigo();
    return false;
  }
  if (!EstoqueNaSaida(LerQuantidade(QtdPadrao->text()))) return false;
  // Must come before TotalDaGrade is read below, which gives the pieces chosen for the batches.
  if (!dm_.TabLotes.IsEmpty()) ButGradeClick();
  if (!VendaAceitaItens("Você não pode mais alterar essa venda.")) return false;
  DBEdit7->setText(cadProd.FieldByName("Descricao").AsString());
  // A product in batches takes the pieces of its batch window.
  const QString pecas = dm_.TabLotes.IsEmpty() ? QStringLiteral("0") : TotalDaGrade();
  // "0" means no pieces were taken from batches, and the prepared quantity is used. Pieces of 3
  // put 3 in the field even if the prepared quantity was 5.
  DBEdit8->setText(pecas != "0" ? pecas : QtdPadrao->text());
  // The prepared quantity serves one entry only; it has just been copied to DBEdit8.
  QtdPadrao->setText("1");
  DBEdit6->setStyleSheet("background: white;");
  return true;
}

bool TFrmMenu::DBEdit6KeyDown(QKeyEvent *event) {
  const int tecla = event->key();
  // Remembers that a shortcut is in progress. For Ctrl+P, if Ctrl is released first, P comes up
  // without a modifier; the flag still set makes DBEdit6KeyUp ignore it. The next plain key clears
  // it, and Shift alone leaves it as it is.
  if (tecla == Qt::Key_Control || tecla == Qt::Key_Alt || tecla == Qt::Key_AltGr || tecla == Qt::Key_Meta)
    AtalhoEmCurso = true;
  else if (tecla != Qt::Key_Shift && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
    AtalhoEmCurso = false;
  switch (tecla) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      ProcurarCodigo();
      return true;
    case Qt::Key_Escape:
      // The first Escape only clears a typed code. On an empty field it asks whether to close the
      // program.
      if (!DBEdit6->text().isEmpty()) {
        DBEdit6->clear();
        return true;
      }
      if (Ask("Você deseja \"F E C H A R\"  o sistema?", DialogFlags::OkCancel, DialogFlags::IconWarning) !=
          DialogResult::Ok)
        return true;
      if (FlagExists("Servidor.udl")) SincronizarFinal();
      // An operator who may delete closes the program directly; anyone else needs the approval of
      // someone holding the same permission.
      if (OperadorPodeExcluir()) {
        TerminateProgram(0);
        return true;
      }
      if (PermissaoConcedida(TPermissao::ExcluirLimpar, "Senha incorreta ou usuário não tem permissão de excluir."))
        TerminateProgram(0);
      return true;
    case Qt::Key_Down:
    case Qt::Key_Up: {
      TADOQuery &itens = dm_.VendaDados;
      // The arrows walk the item list while the focus stays in the code field. The key is consumed
      // even when there is nothing to move.
      if (itens.Active() && !itens.IsEmpty() && !Editando(itens)) {
        // From the line chosen, wherever the items stand now.
        if (!SeguirGrade(DBGrid1, itens)) return true;
        if (event->key() == Qt::Key_Down)
          itens.Next();
        else
          itens.Prior();
        // RecNo counts from 1 and the table rows from 0, so record 3 is row 2.
        DBGrid1->selectRow(itens.RecNo() - 1);
      }
      return true;
    }
    default:
      return false;
  }
}

// Works on the release because by then the field already holds the character typed, and
// EscolherProduto can take the whole text.
bool TFrmMenu::DBEdit6KeyUp(QKeyEvent *event, bool digitadaAqui) {
  const int k = event->key();
  // Shortcuts belong to the window.
  if (AtalhoEmCurso || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) || k == Qt::Key_Control ||
      k == Qt::Key_Alt || k == Qt::Key_Meta || k == Qt::Key_AltGr) {
    if (k == Qt::Key_Shift) AtalhoEmCurso = false;
    return false;
  }
  // A key pressed elsewhere can be released here, such as the Enter that closed a dialog. It must
  // not act on the code field.
  if (!digitadaAqui) return false;
  if (!CaixaAberto()) return true;
  const bool permitida = (k >= Qt::Key_0 && k <= Qt::Key_9) || k == Qt::Key_Left || k == Qt::Key_Right ||
                         k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Space || k == Qt::Key_Backspace ||
                         k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape ||
                         (k >= Qt::Key_F1 && k <= Qt::Key_F12);
  // With ChLetras off, a key outside the list above opens the product choice. Typing "A" in the
  // empty field passes "A" to EscolherProduto, then clears the field. With ChLetras on, letters
  // stay as part of the code.
  if (!ChLetras->isChecked() && !permitida) {
    QtdPadrao->setText("1");
    EscolherProduto(DBEdit6->text());
    DBEdit6->clear();
    return true;
  }
  // The look-up ran when Enter went down; running it again here would repeat its messages.
  return false;
}

// ---------------------------------------------------------------- quantity, description and total fields

void TFrmMenu::DBEdit8Enter() {
  const bool leitor = CHLeitor->isChecked();
  // Without a code there is nothing to give a quantity to, so the focus goes back.
  if (DBEdit6->text().isEmpty()) {
    VoltarAoCodigo();
    return;
  }
  QtdPadrao->setVisible(!leitor);
}

// Tests the text of DBEdit8 against both limits. Zero and 1000000 are refused, 0,01 and 999999
// accepted. A refusal replaces the text with "1", so the field is left holding a valid quantity.
bool TFrmMenu::QuantidadeRecusada() {
  const Currency q = LerQuantidade(DBEdit8->text());
  QString recusa;
  if (q < QtdMinima)
    recusa = "Você não pode indicar a qtd 0";
  else if (q > QtdMaxima)
    recusa = "Você não pode indicar uma qtd > 999.999";
  if (recusa.isEmpty()) return false;
  Label28->setText(recusa);
  Label28->show();
  DBEdit8->setText("1");
  return true;
}

// A blank quantity counts as 1. The stock is tested again here because the quantity may differ
// from the one DBEdit6Exit accepted. DBEdit8KeyDown adds the item only on true; the focus filter
// ignores the result.
bool TFrmMenu::DBEdit8Exit() {
  if (DBEdit6->text().isEmpty()) return false;
  if (DBEdit8->text().trimmed().isEmpty()) DBEdit8->setText("1");
  if (QuantidadeRecusada()) {
    MoverFoco(DBEdit8);
    return false;
  }
  Label28->hide();  // the quantity is acceptable now
  return EstoqueNaSaida(LerQuantidade(DBEdit8->text()));
}

bool TFrmMenu::DBEdit8KeyPress(QKeyEvent *event) {
  // With whole numbers required, a comma drops the whole entry, code included, and not just the
  // character.
  if (!CHInt->isChecked() || event->text() != ",") return false;
  DBEdit6->clear();
  VoltarAoCodigo();
  ShowError("Você deve indicar apenas numeros inteiros");
  return true;
}

// Enter completes the entry: check, add, go back to the code. Other keys are left to the field.
bool TFrmMenu::DBEdit8KeyDown(QKeyEvent *event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  if (DBEdit6->text().isEmpty()) {
    VoltarAoCodigo();
    return true;
  }
  // The key is consumed on a refusal as well; DBEdit8Exit has already shown the reason and placed
  // the focus.
  if (!DBEdit8Exit()) return true;
  MoverFoco(dbedit10);
  adicionarClick();
  VoltarAoCodigo();
  return true;
}

void TFrmMenu::DBEdit7Enter() {
  if (CHLeitor->isChecked()) FocarCodigo();
}

void TFrmMenu::DBEdit7Exit() {
  if (DBEdit6->text().isEmpty()) {
    // A quantity typed before any code becomes the prepared quantity for the next scan, shown in
    // QtdPadrao.
    if (CHLeitor->isChecked() && !DBEdit8->text().isEmpty()) {
      QtdPadrao->setText(DBEdit8->text());
      QtdPadrao->show();
    }
    FocarCodigo();
    return;
  }
  TADOQuery &itens = dm_.VendaDados;
  // An item still in edit gets its total from its own stored price and quantity, not from the
  // product now loaded.
  if (Editando(itens))
    itens.FieldByName("ValorTotal").SetAsCurrency(Campo(itens, "ValorUnit").Mul(Campo(itens, "Quant")));
  TADOQuery &cadProd = dm_.CadProd;
  // Shows price times quantity before the item exists: 2,50 with a quantity of 3 shows 7,50.
  // Nothing is written to the sale here.
  if (cadProd.Active() && !cadProd.IsEmpty() && !DBEdit8->text().isEmpty()) {
    TADOQuery &parametros = dm_.TabParametros;
    dbedit10->setText(
        Dinheiro(PrecoDoProduto(cadProd, CasasDoPreco(parametros)).Mul(LerQuantidade(DBEdit8->text()))));
  }
}

void TFrmMenu::dbedit10Enter() {
  if (CheckBox5->isChecked() && DBEdit6->text().isEmpty()) FocarCodigo();
}

bool TFrmMenu::dbedit10KeyDown(QKeyEvent *event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  if (!DBEdit6->text().isEmpty()) adicionarClick();
  VoltarAoCodigo();
  return true;
}

void TFrmMenu::dbedit10Exit() {
  TADOQuery &itens = dm_.VendaDados;
  // An item left in edit is posted only if the sale still takes items; otherwise it is cancelled,
  // so that a later post cannot write it.
  if (!DBEdit6->text().isEmpty() && Editando(itens)) {
    if (!VendaAceitaItens()) {
      itens.Cancel();
      return;
    }
    if (!GravarNaVenda([&] { itens.Post(); })) return;
    SQL();
    CalcularClick();
  }
}

// ---------------------------------------------------------------- adding

void TFrmMenu::adicionarClick() {
  // Needs the product loaded in CadProd and its quantity in DBEdit8. It chooses the unit price,
  // writes the item and the new sale total together, then closes CadProd, so a second call without
  // a new look-up ends in the warning below.
  if (!CaixaAberto()) {
    FocarCodigo();
    return;
  }
  TADOQuery &cadProd = dm_.CadProd;
  if (!cadProd.Active() || cadProd.IsEmpty()) {
    ShowWarning("Nenhum produto localizado para incluir.");
    return;
  }
  const QString textoQtd = DBEdit8->text().trimmed();
  if (textoQtd.isEmpty() || LerQuantidade(textoQtd) < QtdMinima) {
    MoverFoco(DBEdit8);
    return;
  }
  if (!VendaAceitaItens()) return;
  // The item goes in: a refusal shown for an earlier entry is no longer true.
  Label28->hide();
  // Pieces chosen in batches are handled entirely by AdicionarLotes; the pricing and row merging
  // below do not apply to them.
  if (!dm_.TabLotes.IsEmpty() && TotalDaGrade() != "0") {
    AdicionarLotes();
    return;
  }
  const Currency q = LerQuantidade(textoQtd);
  QtdPadrao->setText("1");
  QtdPadrao->hide();

  TADOQuery &parametros = dm_.TabParametros;
  if (!parametros.Active()) parametros.Open();
  const int casas = CasasDoPreco(parametros);
  const Currency qtdPromo = Campo(cadProd, "QtdPromo");
  Currency unitario;
  // The first rule that fits sets the price: the price typed apart, a registered promotion, then
  // the quantity threshold. With QtdPromo 10, a quantity of 12 takes PrecoVendaR and 3 takes
  // PrecoVendaVarR. A threshold of zero or less means there is none, and PrecoVendaVarR is rounded
  // to the price decimals.
  if (EdtValorDif->text() != "0,00") {
    std::optional<Currency> valor = Currency::ParseBR(EdtValorDif->text().toStdString());
    // Reset before the value is checked, so that an invalid price fails once and does not stay for
    // the next item.
    EdtValorDif->setText("0,00");
    if (!valor) throw Exception("'" + EdtValorDif->text().toStdString() + "' não é um valor válido");
    unitario = *valor;
  } else if (PromocaoCadastrada(cadProd)) {
    unitario = PrecoDoProduto(cadProd, casas);
  } else if (qtdPromo <= Currency()) {
    unitario = Campo(cadProd, "PrecoVendaVarR").Round(casas, RoundingMode::RoundHalfEven);
  } else if (qtdPromo <= q) {
    unitario = Campo(cadProd, "PrecoVendaR");
  } else {
    unitario = Campo(cadProd, "PrecoVendaVarR");
  }

  TADOQuery &itens = dm_.VendaDados;
  const int codigo = CodigoVendaAtual();
  const QString indice = cadProd.FieldByName("Indice").AsString();
  bool zerado = false;
  TADOConnection &banco = dm_.Database;
  // The item reaches the disk with the sale's finalisation, whose commit syncs every commit before it: a power
  // cut may cost the open sale's last items, never a paid sale.
  std::optional<TDeferredCommits> adiado(std::in_place, banco);
  bool gravado = false;
  try {
    // The item row and the sale's new total are written in one transaction, with the check that the sale still
    // awaits its payment: a table or pre-sale another till received meanwhile takes no item.
    gravado = GravarNaVenda(codigo, [&] {
      if (!itens.Active()) dm_.AbrirItensDaVenda(codigo);
      // A pending row must be posted first, since Locate or Append would move away from it.
      if (Editando(itens)) itens.Post();
      // With CheckBox3 on, a product already in the sale grows its existing row; otherwise each
      // entry gets its own.
      if (CheckBox3->isChecked() && itens.Locate("CodigoProduto", indice)) {
        itens.Edit();
        // The threshold looks at the joined quantity: a row of 8 plus 4 makes 12, which reaches a
        // QtdPromo of 10, and the whole row moves to PrecoVendaR. Below it the row keeps the price
        // it was stored with.
        const Currency quant = Campo(itens, "Quant") + q;
        itens.FieldByName("Quant").SetAsCurrency(quant);
        if (qtdPromo > Currency() && qtdPromo <= quant)
          itens.FieldByName("ValorUnit").SetAsCurrency(Campo(cadProd, "PrecoVendaR"));
      } else {
        itens.Append();
        itens.FieldByName("CodigoVenda").SetAsInteger(codigo);
        itens.FieldByName("CodigoProduto").SetAsString(indice);
        itens.FieldByName("Data").SetAsDateTime(QDateTime::currentDateTime());
        itens.FieldByName("Descricao").SetAsString(cadProd.FieldByName("Descricao").AsString());
        itens.FieldByName("ValorUnit").SetAsCurrency(unitario);
        itens.FieldByName("Local").SetAsString(cadProd.FieldByName("Endereco").AsString());
        itens.FieldByName("Quant").SetAsCurrency(q);
        itens.FieldByName("Operador").SetAsString(Operador());
      }
      const Currency valorUnit = Campo(itens, "ValorUnit");
      // The total is fixed in cents first and the quantity derived from it. For 0,335 at 2,99 the
      // product is 1,00165, stored as 1,00, and the quantity becomes 1,00 / 2,99 = 0,3344.
      const Currency total = MultiplicarEmCentavos(valorUnit, Campo(itens, "Quant"));
      itens.FieldByName("ValorTotal").SetAsCurrency(total);
      // The stored quantity agrees with the rounded total; a zero price divides nothing.
      if (total > Currency() && !valorUnit.IsZero())
        itens.FieldByName("Quant").SetAsCurrency(total.Div(valorUnit, RoundingMode::RoundHalfEven));
      else
        zerado = true;
      itens.Post();
      // No lock is held while the zero-price alert waits: that total is written after it.
      if (!zerado) CalcularClick();
    });
  } catch (const std::exception &e) {
    // The half-filled row is dropped before the items are read again, and list and total are
    // brought up to date before the message waits on screen.
    if (Editando(itens)) itens.Cancel();
    SQL();
    CalcularClick();
    ShowError(ItemNaoIncluido(e));
    return;
  }
  // The sale refused the write without an exception. The product stays loaded, and none of the
  // steps after a successful item run.
  if (!gravado) return;
  if (zerado) {
    TFrmAlerta2 alerta(this);
    ExecModal(alerta);
    CalcularClick();
  }
  // Ends the deferral here and not at the end of the method, so that what follows commits in the
  // normal way.
  adiado.reset();
  FocarCodigo();
  OferecerAdicionais();
  cadProd.Close();
}

// Expects the label's product in CadProd. A label carries either a weight or a total, as the EAN
// parameter says, and the other value is worked out from the unit price. At 20,00, a weight of
// 0,250 gives a total of 5,00, and a total of 5,00 gives a quantity of 0,25.
void TFrmMenu::AdicionarEtiqueta(const QString &peso, const QString &totalEtiqueta) {
  TADOQuery &cadProd = dm_.CadProd;
  TADOQuery &parametros = dm_.TabParametros;
  if (!parametros.Active()) parametros.Open();
  const Currency unitario = PrecoDoProduto(cadProd, CasasDoPreco(parametros));
  const bool porPeso = Parametro(parametros, "EAN") == "Peso";
  // Text that is not a number counts as zero here instead of raising an error as LerQuantidade
  // does.
  auto numero = [](const QString &texto) {
    std::optional<double> v = ParseFloatBR(texto.toStdString());
    return Currency::FromDouble(v ? *v : 0.0, RoundingMode::RoundHalfEven);
  };
  Currency quant, total;
  if (porPeso) {
    quant = numero(peso);
    total = quant.Mul(unitario, RoundingMode::RoundHalfEven);
  } else {
    total = numero(totalEtiqueta);
    if (unitario.IsZero()) {
      // A label's total cannot be turned into a quantity without a price.
      TFrmAlerta2 alerta(this);
      ExecModal(alerta);
      return;
    }
    quant = total.Div(unitario, RoundingMode::RoundHalfEven);
  }
  TADOQuery &itens = dm_.VendaDados;
  try {
    const bool gravado = GravarNaVenda([&] {
      if (!itens.Active()) dm_.AbrirItensDaVenda(CodigoVendaAtual());
      if (Editando(itens)) itens.Post();
      // A label gets a row of its own even when the product is already in the sale; CheckBox3 is
      // not consulted.
      itens.Append();
      itens.FieldByName("CodigoVenda").SetAsInteger(CodigoVendaAtual());
      itens.FieldByName("CodigoProduto").SetAsString(cadProd.FieldByName("Indice").AsString());
      itens.FieldByName("Data").SetAsDateTime(QDateTime::currentDateTime());
      itens.FieldByName("Descricao").SetAsString(cadProd.FieldByName("Descricao").AsString());
      itens.FieldByName("ValorUnit").SetAsCurrency(unitario);
      itens.FieldByName("Local").SetAsString(cadProd.FieldByName("Endereco").AsString());
      itens.FieldByName("Quant").SetAsCurrency(quant);
      itens.FieldByName("ValorTotal").SetAsCurrency(total);
      Label28->hide();
      Edit2->setText(Dinheiro(unitario));
      itens.Post();
    });
    if (gravado) CalcularClick();
  } catch (const std::exception &e) {
    SQL();
    CalcularClick();
    ShowError(ItemNaoIncluido(e));
  }
  DBEdit6->clear();
  VoltarAoCodigo();
  // Cleared by hand because VoltarAoCodigo leaves the fields alone when the code page is not the
  // one in use.
  Edit2->clear();
}

// ---------------------------------------------------------------- deleting

void TFrmMenu::OKClick() {
  // Deletes the chosen item after a chain of checks, each of which ends the action. The sale and
  // the item are tested before a password is asked for, so nobody approves a deletion that is
  // already ruled out by those tests.
  TADOQuery &itens = dm_.VendaDados;
  if (!itens.Active() || itens.IsEmpty()) {
    ShowWarning("Nenhum item registrado");
    return;
  }
  // Changes not yet posted are discarded, so that the record can move to the row chosen in the
  // list.
  if (Editando(itens)) itens.Cancel();
  if (!NoItemDaLista()) return;
  const int item = itens.FieldByName("CodigoItem").AsInteger();
  if (ItemForaDaVenda(item)) return;
  // An asterisk in Local marks an item already printed, which can no longer be removed.
  if (itens.FieldByName("Local").AsString() == "*") {
    ShowError("Você não pode mais excluir itens já impressos.");
    return;
  }
  if (!VendaAceitaItens("Você não pode modificar uma venda com status de transmissão ou em Aberto")) return;
  if (!Usuario->Active()) Usuario->Open();
  QString quem = Operador();
  if (!OperadorPodeExcluir()) {
    ShowWarning("Você não tem permissão para excluir o item. Solicite a senha de um administrador");
    QString aprovador;
    if (PedirSenha(TPermissao::ExcluirLimpar, &aprovador) != TAprovacao::Aprovado) {
      ShowError("Senha incorreta ou usuário não tem permissão de excluir.");
      return;
    }
    // The note on the sale names whoever approved the deletion, while the action log below names
    // the operator at the till.
    quem = aprovador;
  }
  if (Ask("Você tem certesa que deseja excluir esse item?", DialogFlags::OkCancel, DialogFlags::IconQuestion) !=
      DialogResult::Ok)
    return;
  // Copied before the deletion, because afterwards the dataset no longer stands on this item and
  // the note and the log both need the text.
  const QString descricao = itens.FieldByName("Descricao").AsString();
  if (descricao.left(9) == "CANCELADO") {
    ShowError("Você não pode cancelar um item cancelado");
    return;
  }
  // The row first: another till may delete it while the question is on screen, and a deletion that did not
  // happen is neither noted nor logged.
  TADOQuery &venda = dm_.Venda;
  // The note is written by the callback, inside the same transaction as the deletion, so it is
  // stored only along with it.
  const bool excluido = ExcluirItem(item, [&] {
    venda.Edit();
    venda.FieldByName("Observacao").SetAsString(quem + " excluiu " + descricao);
    venda.Post();
  });
  if (!excluido) return;
  try {
    GravarMovimento("O usuário " + Operador() + " excluiu o item: \"" + descricao + "\" da comanda: " +
                    QString::number(CodigoVendaAtual()));
  } catch (const std::exception &) {
    // The deletion does not depend on the action log.
  }
  CalcularClick();
  if (itens.IsEmpty()) Desc->setText("0,00");
}

// Asks the database, not the dataset, which may still show a row another till deleted. When the
// row is gone it warns, reads the items again and returns true, so the caller only has to stop.
bool TFrmMenu::ItemForaDaVenda(int codigoItem) {
  if (dm_.Database.ExecuteScalar("select count(*) from VendaDados where CodigoItem =:PAR1", {codigoItem}).toInt() > 0)
    return false;
  ShowWarning("O item não está mais na venda.");
  SQL();
  CalcularClick();
  return true;
}

// True means the row was deleted and anotar, if given, has run. False means the sale refused the
// change or the item was already gone, which the cashier has been told. Any other database failure
// of the deletion is thrown again to the caller.
bool TFrmMenu::ExcluirItem(int codigoItem, const std::function<void()> &anotar) {
  std::exception_ptr falha;
  const bool gravado = GravarNaVenda([&] {
    try {
      dm_.VendaDados.Delete();
    } catch (const EDatabaseError &) {
      // Told once the transaction is over: no lock is held while the cashier reads it.
      falha = std::current_exception();
      return;
    }
    if (anotar) anotar();
  });
  if (!gravado) return false;
  if (!falha) return true;
  // The failure is explained if the row no longer exists; ItemForaDaVenda has then warned and
  // refreshed the list. If the row is still there, the original error is raised.
  if (!ItemForaDaVenda(codigoItem)) std::rethrow_exception(falha);
  return false;
}

// ---------------------------------------------------------------- F4

QString TFrmMenu::PedirQuantidade(bool &ok) {
  TQuantidadeEntrada entrada;
  entrada.SoInteiros = CHInt->isChecked();
  TADOQuery &cadProd = dm_.CadProd;
  // The price is passed only when a product is loaded; otherwise the entry keeps its initial
  // value.
  if (cadProd.Active() && !cadProd.IsEmpty()) entrada.PrecoVendaVarR = cadProd.FieldByName("PrecoVendaVarR").AsFloat();
  // Runs while the dialog is open, to delete the item chosen in the list. The total is
  // recalculated only if the row was really deleted.
  entrada.ExcluirItemAtual = [this] {
    TADOQuery &itens = dm_.VendaDados;
    if (!itens.Active() || itens.IsEmpty() || !VendaAceitaItens()) return;
    if (Editando(itens)) itens.Cancel();
    if (!NoItemDaLista()) return;
    if (ExcluirItem(itens.FieldByName("CodigoItem").AsInteger())) CalcularClick();
  };
  TFrmQuantidade dialogo(entrada, this);
  ExecModal(dialogo);
  TQuantidadeResultado r = dialogo.Resultado();
  // Callers must look at ok before using the returned text, which comes back even when the dialog
  // was cancelled.
  ok = !r.Cancelado;
  // The dialog and the scale window it may have opened are gone: the keyboard comes back here.
  activateWindow();
  FocarCodigo();
  return r.Texto;
}
