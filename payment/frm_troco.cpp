// The payment screens: opening, the payment grid and its keys, summing, change, NFC-e flag, hot keys, PIX, counter-voucher.
#include "payment/frm_troco.h"

#include "app/sale_state.h"

#include <algorithm>

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QStyledItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/frm_menu.h"
#include "app/grade.h"
#include "app/modal.h"
#include "app/upper_edit.h"
#include "payment/frm_desconto.h"
#include "data/dm1.h"
#include "data/cobranca_pix.h"
#include "data/nfce_payment.h"
#include "payment/handover.h"
#include "payment/sale_printing.h"
#include "platform/db/currency_variant.h"
#include "platform/db/sql_dialect.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

// Takes the payment of the open sale: its payment rows are shown in a grid, edited, summed against
// the total, and turned into change, a PIX charge or a counter-voucher. showEvent first takes the
// sale for this till and reads it, then fills the window; hiding the window gives the sale back.
// Edits by cell, key or hot key go through GravarNaVenda, which compares the stored sale with
// versao_ and rereads it when a write is refused. Somar then recomputes the sum and leaves its
// verdict in hidden labels that other steps read, so it has to run before LbVerificar is trusted.
// CriarJanelasDePagamento must have run before MostrarTelaDePagamento picks one of the two
// screens.
TFrmTroco *FrmTroco = nullptr;
TFrmTroco2 *FrmTroco2 = nullptr;

namespace {
QString Q(const std::string &s) { return QString::fromStdString(s); }
QString Br(const Currency &v, bool milhar = false) { return Q(v.FormatBR(2, milhar)); }
// Raw units are ten-thousandths, 100 to a cent. Somar lets the second screen go this far over the
// total before capping, and treats a shortfall smaller than this as a rounding residue.
const Currency Centavos2 = Currency::FromRaw(200);  // 0,02
const Currency Centavo = Currency::FromRaw(100);    // 0,01

// Thrown inside a write of the sale to roll it back: the sale is no longer the one the window read.
struct EVendaAlterada {};
// A write that would make the payment rows other than those an NFC-e the authority may hold declares.
struct EPagamentoDeclarado {
  // The finished text, built while the rows in conflict can still be read and carried out of the
  // rolled-back write, so that it is shown after the transaction has ended.
  QString Mensagem;
};

// The grid's columns in their order. The fourth differs by screen: the first shows Tipo,
// read-only, and the second QtdImpresso, which can be edited.
enum Coluna { ColValor, ColForma, ColParcelas, ColQuarta };

// The payment grid, telling whether a cell editor is open: the keys that editor leaves unhandled reach the grid.
class TGrade : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
  // The view's state is protected in Qt, which is why the grid needs a class of its own; the
  // column size hint below is reached the same way.
  bool Editando() const { return state() == EditingState; }
  int LarguraDaColuna(int coluna) const { return sizeHintForColumn(coluna); }
  // The cell being typed taken as leaving it would take it; no Enter follows.
  void ConfirmarEdicao() {
    // With no editor open there is nothing to take, so callers may ask at any moment, as the
    // window does on function keys.
    if (!Editando()) return;
    if (QWidget *editor = indexWidget(currentIndex())) {
      // Committing runs the delegate's setModelData and so reaches ValorEditado before the editor
      // goes. The view's closeEditor is called directly, so the delegate's own closeEditor signal,
      // which the constructor turns into an Enter, is not sent.
      commitData(editor);
      closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
  }
};

// The instalment cell: a list of the indexes on file, in which another text may still be typed.
class TListaParcelas : public QStyledItemDelegate {
 public:
  // Keeps a reference, not a copy: FormActivate refills the list at each opening and the next
  // editor offers the new indexes. The list must therefore outlive the delegate.
  TListaParcelas(const QStringList &indices, QObject *parent) : QStyledItemDelegate(parent), indices_(indices) {}
  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override {
    auto *lista = new QComboBox(parent);
    lista->setObjectName("PickParcelas");
    lista->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Editable with NoInsert: a typed text goes to the cell through currentText but does not join
    // the list of indexes.
    lista->setEditable(true);
    lista->setInsertPolicy(QComboBox::NoInsert);
    lista->addItems(indices_);
    // The cell is as narrow as its column; the list opens as wide as its longest plan.
    QAbstractItemView *vista = lista->view();
    vista->setMinimumWidth(vista->sizeHintForColumn(0) + 2 * vista->frameWidth() +
                           vista->verticalScrollBar()->sizeHint().width());
    return lista;
  }
  void setEditorData(QWidget *editor, const QModelIndex &index) const override {
    // In an editable box setCurrentText shows the text even when it matches no entry, so a plan
    // typed by hand survives a second edit.
    static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
  }
  // The box as wide as its longest plan too: past its column it grows to the left, over the form's name,
  // rather than out of the grid.
  void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override {
    QRect area = option.rect;
    // Widened to the right first, then swung to the left if it passes the viewport. A 60-pixel
    // cell at 300 with a 160-pixel box in a 400-pixel viewport would end at 459, so its right edge
    // moves back to 359 and it starts at 200.
    area.setWidth(std::max(area.width(), editor->sizeHint().width()));
    if (editor->parentWidget() && area.right() > editor->parentWidget()->width()) area.moveRight(option.rect.right());
    editor->setGeometry(area);
  }
  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
    model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
  }

 private:
  const QStringList &indices_;
};
}  // namespace

// Builds both payment screens. The flag changes the object name, the fourth column and some
// widgets; LbQtdImp, CheckBox1, CHPergunta, SGComandos and the others made in the last block exist
// just on the second screen, so code that touches them must test segunda_ first.
TFrmTrocoBase::TFrmTrocoBase(TFrmMenu &menu, bool segunda, QWidget *parent)
    : QDialog(parent), menu_(menu), segunda_(segunda) {
  setObjectName(segunda ? "FrmTroco2" : "FrmTroco");
  setWindowTitle("Troco");
  auto *layout = new QVBoxLayout(this);
  auto named = [](auto *w, const char *name) {
    w->setObjectName(name);
    return w;
  };
  auto hidden = [&](const char *name, const QString &text) {
    auto *l = named(new QLabel(text, this), name);
    l->hide();
    return l;
  };
  // These hidden labels carry state between steps as text. LbVerificar is "1" after a summing that
  // found the total covered; LbMarca is "1" while the NFC-e is asked for, and both the check box
  // and Somar write it.
  LbVerificar = hidden("LbVerificar", "0");
  LbMarca = hidden("LbMarca", "0");
  LbTagPgto = hidden("LbTagPgto", "0");
  LbAbater = hidden("LbAbater", "0,00");
  LbAncora = hidden("LbAncora", "");
  Label15 = hidden("Label15", "\"\"");
  ComboBox1 = named(new QComboBox(this), "ComboBox1");
  ComboBox1->hide();

  layout->addWidget(new QLabel("VALOR COM DESCONTO (FINAL):", this));
  LbTotalGeral = named(new QLabel("0,00", this), "LbTotalGeral");
  QFont grande = LbTotalGeral->font();
  grande.setPointSize(28);
  grande.setBold(true);
  LbTotalGeral->setFont(grande);
  layout->addWidget(LbTotalGeral);
  LbDesconto = named(new QLabel("0,00", this), "LbDesconto");
  layout->addWidget(LbDesconto);

  // Has to be a TGrade: other methods cast DBGrid1 to it without checking.
  DBGrid1 = named(new TGrade(0, 4, this), "DBGrid1");
  DBGrid1->setHorizontalHeaderLabels(
      {"Valor", "Forma de pagamento", "Parcelas", segunda ? "QtdImpresso" : "Tipo"});
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
  // The form names are told apart by their whole text: that column takes the room, the others their contents.
  QHeaderView *cabecalho = DBGrid1->horizontalHeader();
  cabecalho->setStretchLastSection(false);
  cabecalho->setSectionResizeMode(QHeaderView::ResizeToContents);
  cabecalho->setSectionResizeMode(ColForma, QHeaderView::Stretch);
  DBGrid1->installEventFilter(this);
  new TMaiusculasDaJanela(this);
  layout->addWidget(DBGrid1, 1);
  // itemChanged also fires when the program fills the cells. Without the carregando_ test, loading
  // the grid would write each row back to the database.
  connect(DBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
    if (!carregando_) ValorEditado(item->row(), item->column());
  });
  // Keeps the dataset on the row the cashier is on, since the key handlers act on the dataset's
  // current row and not on the grid's.
  connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (!carregando_ && row >= 0) SeguirLinhaDaGrade();
  });
  auto *parcelas = new TListaParcelas(PickParcelas, DBGrid1);
  DBGrid1->setItemDelegateForColumn(ColParcelas, parcelas);
  // Enter that closes a cell editor goes on as Enter on the grid.
  for (QAbstractItemDelegate *delegado :
       {DBGrid1->itemDelegate(), static_cast<QAbstractItemDelegate *>(parcelas)}) {
    connect(delegado, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
              // Enter closes an editor with SubmitModelCache; Escape, Tab and loss of focus give
              // other hints and must not count as the Enter that moves to the next payment.
              if (hint != QAbstractItemDelegate::SubmitModelCache) return;
              // After the grid has let go of the editor.
              QMetaObject::invokeMethod(
                  this,
                  [this] {
                    // An exception must not travel through Qt's event loop, so whatever the key
                    // handler throws is shown here.
                    try {
                      DBGrid1KeyDown(Qt::Key_Return);
                    } catch (const std::exception &e) {
                      ShowError(QString::fromUtf8(e.what()));
                    }
                  },
                  Qt::QueuedConnection);
            });
  }

  auto *valores = new QGridLayout;
  PanelRecebido = named(new QWidget(this), "PanelRecebido");
  auto *recebido = new QGridLayout(PanelRecebido);
  recebido->addWidget(new QLabel("VALOR RECEBIDO:", PanelRecebido), 0, 0);
  Edit1 = named(new QLineEdit(PanelRecebido), "Edit1");
  Edit1->setReadOnly(true);
  recebido->addWidget(Edit1, 0, 1);
  recebido->addWidget(new QLabel("TROCO:", PanelRecebido), 1, 0);
  Edit3 = named(new QLineEdit(PanelRecebido), "Edit3");
  Edit3->setReadOnly(true);
  recebido->addWidget(Edit3, 1, 1);
  SpeedButton1 = named(new QPushButton("Impr. CONTRA-VALE", PanelRecebido), "SpeedButton1");
  recebido->addWidget(SpeedButton1, 2, 0, 1, 2);
  valores->addWidget(PanelRecebido, 0, 0, 3, 1);
  LbCredito = named(new QLabel("Valor Crédito: 0,00", this), "LbCredito");
  LbCash = named(new QLabel("Valor em cash do cliente: 0,00", this), "LbCash");
  valores->addWidget(LbCredito, 0, 1);
  valores->addWidget(LbCash, 1, 1);
  ComboBox2 = named(new QComboBox(this), "ComboBox2");
  ComboBox3 = named(new QComboBox(this), "ComboBox3");
  ComboBox2->setEnabled(false);
  ComboBox3->setEnabled(false);
  valores->addWidget(ComboBox2, 2, 1);
  valores->addWidget(ComboBox3, 2, 2);
  DBGrid2 = NovaGrade({"Descricao", "VendaR"}, this, "DBGrid2");
  DBGrid2->setHorizontalHeaderLabels({"Descrição", "Valor"});
  // Out of the focus chain, so Tab passes over this display of the items and the payment grid
  // keeps the keys.
  DBGrid2->setFocusPolicy(Qt::NoFocus);
  DBGrid2->setMaximumHeight(96);
  valores->addWidget(DBGrid2, 0, 3, 3, 1);
  layout->addLayout(valores);
  if (segunda) {
    LbCredito->hide();
    DBGrid2->hide();
  }

  CheckEmissao = named(new QCheckBox("Emissão da NFC-E", this), "CheckEmissao");
  layout->addWidget(CheckEmissao);
  connect(CheckEmissao, &QCheckBox::clicked, this, [this] { CheckEmissaoClick(); });

  auto *botoes = new QHBoxLayout;
  BitBtn2 = named(new QPushButton("Somar", this), "BitBtn2");
  ConfirmaNovo = named(new QPushButton(segunda ? "[F4/F9] Fechar/Receb. venda - NFC-e"
                                               : "[F9] Fechar/Receb. venda - NFC-e",
                                       this),
                       "ConfirmaNovo");
  // An auto-default button in a dialog is pressed by Enter. Enter belongs to the payment grid
  // here, so it must not reach a button by that road.
  BitBtn2->setAutoDefault(false);
  ConfirmaNovo->setAutoDefault(false);
  SpeedButton1->setAutoDefault(false);
  botoes->addWidget(BitBtn2);
  botoes->addWidget(ConfirmaNovo);
  layout->addLayout(botoes);
  connect(BitBtn2, &QPushButton::clicked, this, [this] {
    // A sum money cannot hold ("Valor fora do limite") is said, the rows typed stay as they are.
    try {
      BitBtn2Click();
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
    }
  });
  connect(ConfirmaNovo, &QPushButton::clicked, this, [this] { ConfirmaNovoClick(); });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });

  Solicitar1 = new QAction("Solicitar...", this);
  Solicitar1->setObjectName("Solicitar1");
  Solicitar1->setShortcut(Qt::Key_F9);
  Solicitar1->setShortcutContext(Qt::WindowShortcut);
  // The action must be added to the window for F9 to fire and for the context menu below to list
  // it.
  addAction(Solicitar1);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(Solicitar1, &QAction::triggered, this, [this] { Solicitar1Click(); });

  if (segunda) {
    LbQtdImp = hidden("LbQtdImp", "1");
    LbPgto = hidden("LbPgto", "");
    LbTroco = hidden("LbTroco", "");
    auto *opcoes = new QHBoxLayout;
    CheckBox1 = named(new QCheckBox("Bloquear valor maior", this), "CheckBox1");
    CHPergunta = named(new QCheckBox("Não Perguntar PIX", this), "CHPergunta");
    ChCash = named(new QCheckBox("Não incluir CashBack", this), "ChCash");
    Image3 = named(new QPushButton("PIX", this), "Image3");
    Image3->setAutoDefault(false);
    for (QWidget *w : std::initializer_list<QWidget *>{CheckBox1, CHPergunta, ChCash, Image3}) opcoes->addWidget(w);
    layout->addLayout(opcoes);
    connect(CHPergunta, &QCheckBox::clicked, this, [this] { CHPerguntaClick(); });
    connect(Image3, &QPushButton::clicked, this, [this] { Image3Click(); });
    SGComandos = named(new QTableWidget(0, 2, this), "SGComandos");
    SGComandos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGComandos->hide();
    layout->addWidget(SGComandos);
  }
}

TFrmTrocoBase::~TFrmTrocoBase() {
  // Clears the run's pointer to this window, so nothing uses it after destruction and
  // CriarJanelasDePagamento can make a new one.
  if (FrmTroco == this) FrmTroco = nullptr;
  if (FrmTroco2 == this) FrmTroco2 = nullptr;
}

TDM1 &TFrmTrocoBase::DM() const { return menu_.DM(); }

// Zero when no sale is loaded, so the display code can call it without checking.
Currency TFrmTrocoBase::TotalGeral() const {
  TADOQuery &venda = DM().Venda;
  return venda.Active() && !venda.IsEmpty() ? venda.FieldByName("TotalGeral").AsCurrency() : Currency();
}

// The order matters: take the sale, read it, put right any declared payment, settle a recorded PIX
// charge, and then fill the window, so that the labels and the grid are drawn from the final rows.
void TFrmTrocoBase::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  bool pixPago = false, linhasGravadas = false;
  try {
    // The sale is in this till's hands while its payment is on screen: no other till writes to it meanwhile.
    if (TADOQuery &venda = DM().Venda; venda.Active() && !venda.IsEmpty()) {
      const int codigo = venda.FieldByName("Codigo").AsInteger();
      QString recusa;
      // A window shown again while it still holds the same sale does not ask for it twice. A
      // refusal brings its own text in recusa.
      if (codigo != retencao_.Codigo() && !retencao_.Tomar(DM().Database, codigo, &recusa)) {
        ShowError(recusa);
        // The dialog is still in the middle of being shown; the rejection is queued so that it
        // closes after the show has finished.
        QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
        return;
      }
      // Read once it is in this till's hands: what the window shows is what its payment commits over.
      LerVendaDoBanco();
      linhasGravadas = MostrarPagamentoDeclarado(codigo);
      // A charge recorded with the sale may be paid already, here or while a till was down: its PSP says first.
      if (PixHandOver *pix = Pix(); pix && pix->ConferirCobranca(VendaParaPix()) == TCobrancaConferida::ccPaga) {
        // The check found the charge paid and its payment row was written to the database, so rows
        // and version are read again before anything is displayed.
        LerVendaDoBanco();
        pixPago = linhasGravadas = true;
      }
    }
    FormShow();
    FormActivate();
    // Must follow FormActivate, which unticks the NFC-e box as part of its reset.
    if (pixPago) MarcarEmissaoDoPix();
    // Rows the window opens on already written (the payment its NFC-e declares, a PIX charge paid meanwhile): the
    // amount received and the change are those rows' from the start.
    if (linhasGravadas) MostrarRecebido();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

// --- Opening ---

void TFrmTrocoBase::FormActivate() {
  TDM1 &dm = DM();
  LbMarca->setText("0");
  CheckEmissao->setChecked(false);
  if (segunda_) LbQtdImp->setText("1");
  // Opened for editing to give a sale without a form the default DINHEIRO. Nothing is posted here;
  // the value waits in the edit buffer.
  dm.Venda.Edit();
  if (dm.Venda.FieldByName("FormaPGTO").AsString().isEmpty()) dm.Venda.FieldByName("FormaPGTO").SetAsString("DINHEIRO");
  // With the Emite.txt flag present the NFC-e starts ticked; CheckEmissaoClick keeps it from being
  // unticked.
  if (FlagExists("Emite.txt")) {
    CheckEmissao->setChecked(true);
    LbMarca->setText("1");
  }
  TDM1::Reopen(dm.CFOP, "Select * from CadCFOP");
  LbDesconto->setText("0,00");
  // Emptied and refilled in place because the instalment delegate refers to this very list.
  PickParcelas.clear();
  TDM1::Reopen(dm.IndiceParc, "Select * from IndiceParcelas");
  for (dm.IndiceParc.First(); !dm.IndiceParc.Eof(); dm.IndiceParc.Next())
    PickParcelas << dm.IndiceParc.FieldByName("Indice").AsString();

  // The till's bank booking: the operator's own bank and account, else the shop's preferred ones.
  QString banco, conta;
  TADOTable &usuario = dm.Usuario;
  if (!usuario.Active()) usuario.Open();
  if (usuario.Locate("Usuario", menu_.Operador(), loCaseInsensitive)) {
    banco = usuario.FieldByName("Caixa").AsString();
    conta = usuario.FieldByName("Conta").AsString();
  }
  if (!dm.TabParametros.Active()) dm.TabParametros.Open();
  // Bank and account fall back separately: an operator with a bank but no account keeps that bank
  // and gets the shop's preferred account.
  if (banco.isEmpty() && !dm.TabParametros.IsEmpty()) banco = dm.TabParametros.FieldByName("BancoPreferencia").AsString();
  if (conta.isEmpty() && !dm.TabParametros.IsEmpty()) conta = dm.TabParametros.FieldByName("ContaPreferencia").AsString();
  ComboBox2->clear();
  ComboBox2->addItem(banco);
  ComboBox3->clear();
  ComboBox3->addItem(conta);
  TDM1::Reopen(dm.CadBanco, "Select * from Banco");
  dm.CadBanco.Locate("Codigo", banco);
  TDM1::Reopen(dm.CadConta, "Select * from Conta");
  dm.CadConta.Locate("Banco", banco);

  Edit1->clear();
  Edit3->clear();
  Currency primeiro;
  if (dm.Receber.Active() && !dm.Receber.IsEmpty()) {
    dm.Receber.First();
    primeiro = Currency::FromDouble(dm.Receber.FieldByName("Valor").AsFloat());
  }
  // The bound is 999,99, that is 9999900 ten-thousandths. A first amount of 150 is shown as
  // "150,00"; from the bound upwards the text comes from FloatToStrBR. Without an open receivable
  // the amount is zero.
  Edit1->setText(primeiro < Currency::FromRaw(9999900) ? Br(primeiro, true) : Q(FloatToStrBR(primeiro.ToDouble())));

  dm.AbrirFormas();
  ComboBox1->clear();
  ComboBox1->addItem("DINHEIRO");
  for (dm.TabFormas.First(); !dm.TabFormas.Eof(); dm.TabFormas.Next())
    ComboBox1->addItem(dm.TabFormas.FieldByName("FormaPGTO").AsString());
  // findText gives -1 for a form that is not listed, which leaves the box with no selection.
  ComboBox1->setCurrentIndex(ComboBox1->findText(dm.Venda.FieldByName("FormaPGTO").AsString()));
  bool prazo = dm.TabFormas.Locate("FormaPGTO", dm.Venda.FieldByName("FormaPGTO").AsString()) &&
               dm.TabFormas.FieldByName("Tipo").AsString() == "PRAZO";
  // A sale on credit terms receives nothing at the till, so the amount received, the change and
  // the voucher button are disabled together.
  PanelRecebido->setEnabled(!prazo);
  dm.TabFormas.Locate("FormaPGTO", "DINHEIRO", loCaseInsensitive | loPartialKey);

  LbTotalGeral->setText(Br(TotalGeral(), true));
  if (!segunda_) PreencherGrade(DBGrid2, dm.TempProd, {"Descricao", "VendaR"}, {"VendaR"});
  MostrarSaldos();
  // Runs after the forms and the sale are loaded. It also posts a payment row that was left in
  // edit.
  CarregarGrade();
  DBGrid1->setFocus();
}

void TFrmTrocoBase::FormShow() {
  TDM1 &dm = DM();
  if (dm.TabPagamentos.Active()) dm.TabPagamentos.Locate("FormaPGTO", "Dinheiro", loCaseInsensitive | loPartialKey);
  LbTagPgto->setText("0");
  if (segunda_) {
    SGComandos->clear();
    SGComandos->setRowCount(0);
    SGComandos->hide();
    if (FlagExists("Comandos.txt")) {
      dm.AbrirFormas();
      int linhas = std::min(dm.TabFormas.RecordCount(), 12);
      SGComandos->setRowCount(linhas + 1);
      SGComandos->setItem(0, 0, new QTableWidgetItem("Comando"));
      SGComandos->setItem(0, 1, new QTableWidgetItem("Forma de pgto"));
      int n = 1;
      for (dm.TabFormas.First(); !dm.TabFormas.Eof() && n <= 12; dm.TabFormas.Next(), ++n) {
        // F4 and F9 are passed over because they finish the payment. The fourth form gets F5, the
        // seventh F8, the eighth F10 and the tenth F12; this has to agree with the key table in
        // AtalhoKeyDown, which finds the form by its row in this list.
        int tecla = n <= 3 ? n : n + (n <= 7 ? 1 : 2);
        SGComandos->setItem(n, 0, new QTableWidgetItem("F" + QString::number(tecla)));
        SGComandos->setItem(n, 1, new QTableWidgetItem(dm.TabFormas.FieldByName("FormaPGTO").AsString()));
      }
      SGComandos->show();
    }
    // The box mirrors a flag file, so the choice lasts between openings; CHPerguntaClick creates
    // and removes the file.
    CHPergunta->setChecked(FlagExists("chpergunta.txt"));
  }
}

// Puts the cashier on the cash row when focus comes into the grid from another control;
// eventFilter decides what counts as entering.
void TFrmTrocoBase::DBGrid1Enter() {
  // A cell still being typed or picked is stored first: the move below is not the cashier's typing.
  static_cast<TGrade *>(DBGrid1)->ConfirmarEdicao();
  TADOQuery &pg = DM().TabPagamentos;
  if (!pg.Active() || !pg.Locate("FormaPGTO", "Dinheiro", loCaseInsensitive | loPartialKey)) return;
  carregando_ = true;
  // RecNo counts from 1 and grid rows from 0. The dataset is already on the row, so carregando_
  // keeps the move from being followed a second time.
  DBGrid1->setCurrentCell(pg.RecNo() - 1, 0);
  carregando_ = false;
}

// The version is dropped together with the hold, since other tills may write to the sale from now
// on. showEvent reads a fresh one at the next opening.
void TFrmTrocoBase::hideEvent(QHideEvent *event) {
  QDialog::hideEvent(event);
  // Left without its payment: the sale is free again for any till, unless a number or document it holds makes it
  // this till's to finish. After the payment's commit there is nothing left to give back.
  versao_.clear();
  try {
    retencao_.Devolver();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TFrmTrocoBase::closeEvent(QCloseEvent *event) {
  QDialog::closeEvent(event);
  // With the first tab of the main window in front, the focus goes back to the code box, ready for
  // the next item.
  if (menu_.PageControl2 && menu_.PageControl2->currentIndex() == 0 && menu_.EntrarEmCodigos()) menu_.FocarCodigo();
}

// --- The grid over the payment rows ---

void TFrmTrocoBase::CarregarGrade() {
  TADOQuery &pg = DM().TabPagamentos;
  // A row left in edit is this window's write, as any other; refused, the grid comes again from the database.
  if (pg.Active() && pg.State() != TDataSetState::dsBrowse && !GravarNaVenda([&pg] { pg.Post(); })) return;
  carregando_ = true;
  DBGrid1->setRowCount(0);
  if (pg.Active() && !pg.IsEmpty()) {
    // Eof and position are remembered and restored below. DBGrid1KeyDown reads Eof as "the cashier
    // has gone past the last payment", so a redraw must not lose it.
    bool fim = pg.Eof();
    int atual = pg.RecNo();
    int linha = 0;
    DBGrid1->setRowCount(pg.RecordCount());
    for (pg.First(); !pg.Eof(); pg.Next(), ++linha) {
      auto item = [&](const QString &text, bool editavel) {
        auto *it = new QTableWidgetItem(text);
        if (!editavel) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
        return it;
      };
      DBGrid1->setItem(linha, ColValor, item(Br(pg.FieldByName("Valor").AsCurrency(), true), true));
      // The row's ID travels with its value cell. IrParaPagamento finds the record by it, which
      // holds even when the dataset has been reopened in another order.
      DBGrid1->item(linha, ColValor)->setData(Qt::UserRole, pg.FieldByName("ID").Value());
      DBGrid1->setItem(linha, ColForma, item(pg.FieldByName("FormaPGTO").AsString(), false));
      DBGrid1->setItem(linha, ColParcelas, item(pg.FieldByName("Parcelas").AsString(), true));
      DBGrid1->setItem(linha, ColQuarta,
                       item(pg.FieldByName(segunda_ ? "QtdImpresso" : "Tipo").AsString(), segunda_));
    }
    if (fim)
      pg.Last();
    else
      pg.SetRecNo(atual);
    // Done while carregando_ is still set, so that choosing the cell does not move the dataset.
    DBGrid1->setCurrentCell(atual - 1, ColValor);
  }
  carregando_ = false;
  AjustarGrade();
}

void TFrmTrocoBase::AjustarGrade() {
  // Every form on view at once, each name whole: the grid asks for that much room.
  const int moldura = 2 * DBGrid1->frameWidth();
  int altura = DBGrid1->horizontalHeader()->sizeHint().height() + moldura;
  for (int linha = 0; linha < DBGrid1->rowCount(); ++linha) altura += DBGrid1->rowHeight(linha);
  // The width adds the frame, the row header if visible and, for each column, the wider of its
  // contents and its heading.
  int largura = (DBGrid1->verticalHeader()->isHidden() ? 0 : DBGrid1->verticalHeader()->sizeHint().width()) + moldura;
  for (int coluna = 0; coluna < DBGrid1->columnCount(); ++coluna)
    largura += std::max(static_cast<TGrade *>(DBGrid1)->LarguraDaColuna(coluna), DBGrid1->horizontalHeader()->sectionSizeHint(coluna));
  DBGrid1->setMinimumSize(largura, altura);
}

void TFrmTrocoBase::SeguirLinhaDaGrade() {
  TADOQuery &pg = DM().TabPagamentos;
  int linha = DBGrid1->currentRow();
  if (pg.Active() && linha >= 0 && linha < DBGrid1->rowCount()) IrParaPagamento(linha);
}

// Moves the dataset to the record that a grid line shows and returns false when it cannot be
// found. The ID is used where there is one; the position serves when the cell or the dataset has
// none.
bool TFrmTrocoBase::IrParaPagamento(int linha) {
  TADOQuery &pg = DM().TabPagamentos;
  const QTableWidgetItem *celula = DBGrid1->item(linha, ColValor);
  const QVariant id = celula ? celula->data(Qt::UserRole) : QVariant();
  if (id.isNull() || !pg.HasField("ID")) {
    if (linha >= pg.RecordCount()) return false;
    if (pg.RecNo() != linha + 1 || pg.Eof()) pg.SetRecNo(linha + 1);
    return true;
  }
  // Already on the record: nothing moves, so redundant calls from cell and row signals cost no
  // search.
  if (pg.RecNo() > 0 && !pg.Eof() && pg.FieldByName("ID").Value() == id) return true;
  if (pg.Locate("ID", id)) return true;
  // A stopped finalisation leaves only the paid rows loaded: the sale's rows again, as the grid shows them.
  if (!DM().Venda.Active() || DM().Venda.IsEmpty()) return false;
  DM().AbrirPagamentosDaVenda(DM().Venda.FieldByName("Codigo").AsInteger());
  return pg.Locate("ID", id);
}

// Stores a cell the cashier changed, following the itemChanged signal. Text that does not parse
// cancels the edit and shows the reason, and the queued reload brings the stored value back into
// the cell.
void TFrmTrocoBase::ValorEditado(int linha, int coluna) {
  TADOQuery &pg = DM().TabPagamentos;
  if (!pg.Active() || linha >= DBGrid1->rowCount()) return;
  QString texto = DBGrid1->item(linha, coluna)->text().trimmed();
  try {
    // The row the line shows, by its ID: what another step left in the payment rows may be ordered otherwise.
    if (!IrParaPagamento(linha)) {
      // Queued because this runs inside the grid's own signal; rebuilding now would delete the
      // item being handled.
      QMetaObject::invokeMethod(this, [this] { CarregarGrade(); }, Qt::QueuedConnection);
      return;
    }
    pg.Edit();
    if (coluna == ColValor) {
      // A point typed as the decimal mark is accepted: 12.50 becomes 12,50 before parsing.
      auto valor = Currency::ParseBR(texto.replace('.', ',').toStdString());
      if (!valor) throw Exception(("'" + texto + "' não é um valor válido").toStdString());
      pg.FieldByName("Valor").SetAsCurrency(*valor);
    } else if (coluna == ColParcelas) {
      pg.FieldByName("Parcelas").SetAsString(texto);
    } else if (coluna == ColQuarta && segunda_) {
      auto n = ParseIntBR(texto.toStdString());
      if (!n) throw Exception(("'" + texto + "' não é um valor inteiro válido").toStdString());
      pg.FieldByName("QtdImpresso").SetAsInteger(*n);
    }
    // The result can be ignored here: a refused write has already reread the sale, and the grid is
    // reloaded in both cases.
    GravarNaVenda([&pg] { pg.Post(); });
  } catch (const std::exception &e) {
    if (pg.State() != TDataSetState::dsBrowse) pg.Cancel();
    ShowError(QString::fromUtf8(e.what()));
  }
  // Rebuilt once the grid is done with the cell's editor.
  QMetaObject::invokeMethod(this, [this] { CarregarGrade(); }, Qt::QueuedConnection);
}

// Replaces the amount of the dataset's current payment row, so the caller must have positioned it.
// False means the write was refused and the rows were reread; callers stop there because their
// position and sums no longer hold.
bool TFrmTrocoBase::PostarPagamento(const Currency &valor) {
  TADOQuery &pg = DM().TabPagamentos;
  pg.Edit();
  pg.FieldByName("Valor").SetAsCurrency(valor);
  return GravarNaVenda([&pg] { pg.Post(); });
}

// Zero stands for no sale loaded, and LerVendaDoBanco tests for it.
int TFrmTrocoBase::CodigoDaVenda() const {
  TADOQuery &venda = DM().Venda;
  return venda.Active() && !venda.IsEmpty() ? venda.FieldByName("Codigo").AsInteger() : 0;
}

QString TFrmTrocoBase::VendaAlterada(int codigo) {
  return "A venda " + QString::number(codigo) +
         " foi alterada em outro caixa: confira os itens e o total e finalize novamente.";
}

// The road for this window's writes to the sale and its payments. It returns true when the write
// was made; on false the pending edits are dropped and the sale is read again, so the cashier sees
// the stored state. Other exceptions pass to the caller once the edits are cancelled.
bool TFrmTrocoBase::GravarNaVenda(const std::function<void()> &gravar) {
  TDM1 &dm = DM();
  TADOConnection &db = dm.Database;
  // Inside a transaction already open, the write simply joins it, without the version check or the
  // comparison with the declared payment.
  if (db.InTransaction()) {
    gravar();
    return true;
  }
  const int codigo = CodigoDaVenda();
  // Takes both datasets out of edit, so that a refused value is not posted by a later step.
  auto desfazer = [&dm] {
    for (TADOQuery *ds : {&dm.TabPagamentos, &dm.Venda})
      if (ds->Active() && ds->State() != TDataSetState::dsBrowse) ds->Cancel();
  };
  bool gravado = false;
  try {
    gravado = GravarSeAguardaPagamentoNoCaixa(db, codigo, [&] {
      // Under the write lock: the sale as this window last read or wrote it, or nothing is written.
      if (!versao_.isEmpty() && VersaoDaVenda(db, codigo) != versao_) throw EVendaAlterada{};
      // Runs before the comparison below, because that reads the rows as this write leaves them;
      // the exception then undoes the write with the transaction.
      gravar();
      if (const std::optional<TPagamentoDeclarado> declarado = PagamentoDeclaradoQueDifere(db, codigo))
        throw EPagamentoDeclarado{PagamentoJaDeclarado(codigo, *declarado)};
      // Taken within the same transaction, so the window's own change does not look like another
      // till's at the next write.
      versao_ = VersaoDaVenda(db, codigo);
    });
  } catch (const EVendaAlterada &) {
    ShowError(VendaAlterada(codigo));
  } catch (const EPagamentoDeclarado &e) {
    ShowError(e.Mensagem);
  } catch (...) {
    desfazer();
    throw;
  }
  if (gravado) return true;
  desfazer();
  // Also renews versao_, so the next attempt is judged against what the window now shows.
  LerVendaDoBanco();
  // The grid once it is done with whatever cell asked for this write.
  QMetaObject::invokeMethod(this, [this] { CarregarGrade(); }, Qt::QueuedConnection);
  return false;
}

// Brings sale, payments and card balance back from the database and keeps the version that
// GravarNaVenda compares with. Edits not yet posted are discarded. The labels are refreshed here,
// but the grid is not; RelerVenda does both.
void TFrmTrocoBase::LerVendaDoBanco() {
  TDM1 &dm = DM();
  const int codigo = CodigoDaVenda();
  if (codigo == 0) return;
  for (TADOQuery *ds : {&dm.TabPagamentos, &dm.Venda})
    if (ds->Active() && ds->State() != TDataSetState::dsBrowse) ds->Cancel();
  TDM1::Reopen(dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
  dm.AbrirPagamentosDaVenda(codigo);
  if (dm.TabCartoesPDV.Active()) dm.TabCartoesPDV.Requery();
  // The sale goes back into edit, the state FormActivate also leaves it in, because later steps
  // post it.
  if (!dm.Venda.IsEmpty()) dm.Venda.Edit();
  LbTotalGeral->setText(Br(TotalGeral(), true));
  MostrarSaldos();
  versao_ = VersaoDaVenda(dm.Database, codigo);
}

bool TFrmTrocoBase::MostrarPagamentoDeclarado(int codigo) {
  TADOConnection &db = DM().Database;
  const std::optional<TPagamentoDeclarado> declarado = PagamentoDeclarado(db, codigo);
  // The result tells showEvent whether a declared payment exists, not whether rows had to be
  // rewritten, since in both cases the amount received must be shown at once.
  if (!declarado) return false;
  // Rows another road left otherwise: the window opens on the payment the document declares, the one it takes.
  if (LinhasDiferemDoDeclarado(db, codigo, *declarado) &&
      GravarSeAguardaPagamentoNoCaixa(db, codigo, [&] { EscreverPagamentoDeclarado(db, codigo, *declarado); }))
    LerVendaDoBanco();
  return true;
}

void TFrmTrocoBase::RelerVenda() {
  LerVendaDoBanco();
  CarregarGrade();
}

void TFrmTrocoBase::MostrarSaldos() {
  TDM1 &dm = DM();
  TADOQuery cli(&dm.Database);
  Currency cash;
  // A sale without a client on file shows a balance of zero.
  if (dm.Venda.Active() && !dm.Venda.IsEmpty() && LocalizarCliente(cli))
    cash = cli.FieldByName("ValorRestagar").AsCurrency();
  LbCash->setText("Valor em cash do cliente: " + Br(cash, true));
  if (dm.TabCartoesPDV.Active() && !dm.TabCartoesPDV.IsEmpty())
    LbCredito->setText("Valor Crédito: " + Br(dm.TabCartoesPDV.FieldByName("Valor").AsCurrency(), true));
  else
    LbCredito->setText("Valor Crédito: 0,00");
}

bool TFrmTrocoBase::eventFilter(QObject *watched, QEvent *event) {
  if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Enter in a cell editor goes on once the editor has committed (closeEditor above).
      if (static_cast<TGrade *>(DBGrid1)->Editando()) return true;
      try {
        // The keypad's Enter is passed on as Return, so both behave alike.
        DBGrid1KeyDown(key->key() == Qt::Key_Space ? Qt::Key_Space : Qt::Key_Return);
      } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
      }
      // Swallowed even after an error: the grid opens an editor on any key, and a Space let
      // through would start typing over the cell.
      return true;
    }
  }
  // Entering from another control; focus coming back from the grid's own cell editor or window is not entering,
  // nor a click on another row while a cell is open: that click leaves the cell, which the grid then stores.
  if (watched == DBGrid1 && event->type() == QEvent::FocusIn && !static_cast<TGrade *>(DBGrid1)->Editando()) {
    Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason ||
        reason == Qt::ShortcutFocusReason)
      DBGrid1Enter();
  }
  return QDialog::eventFilter(watched, event);
}

bool TFrmTrocoBase::event(QEvent *event) {
  // Every key that acts on the payments is a function key: the window's own (F4), F9's action and the second
  // screen's hot keys. Before any of them acts, the cell being typed is taken, so that it reads what the
  // cashier typed. A shortcut is asked about before it fires, from the cell's editor up to this window.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    // A ShortcutOverride also arrives as a QKeyEvent, so one cast serves both. Qt numbers the
    // function keys consecutively, which makes the range test below enough.
    const int tecla = static_cast<QKeyEvent *>(event)->key();
    if (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F12) static_cast<TGrade *>(DBGrid1)->ConfirmarEdicao();
  }
  return QDialog::event(event);
}

void TFrmTrocoBase::keyPressEvent(QKeyEvent *event) {
  try {
    // F4 closes with the NFC-e mark as it stands, while F9 arrives through Solicitar1Click, which
    // ticks it first.
    if (event->key() == Qt::Key_F4) {
      ConfirmaNovoClick();
      return;
    }
    if (event->key() == Qt::Key_Escape) {
      reject();
      return;
    }
    if (segunda_ && AtalhoKeyDown(event->key())) return;
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return;
  }
  QDialog::keyPressEvent(event);
}

// --- Summing and change ---

void TFrmTrocoBase::BitBtn2Click() { Somar(); }

// Adds the payment rows above zero, capping one that overshoots, and refreshes received and
// change. True says just that the summing ran to its end; whether the payments cover the total is
// in LbVerificar.
bool TFrmTrocoBase::Somar() {
  TDM1 &dm = DM();
  TADOQuery &pg = dm.TabPagamentos;
  // Cleared before anything else, so that an early return leaves the payments marked as
  // incomplete.
  LbVerificar->setText("0");
  dm.AbrirFormas();
  if (!pg.Active()) return false;
  if (pg.State() != TDataSetState::dsBrowse && !GravarNaVenda([&pg] { pg.Post(); })) return false;
  QString lembrada = !pg.IsEmpty() ? pg.FieldByName("FormaPGTO").AsString() : QString();
  const Currency total = TotalGeral();
  // For a total of 50,00 the second screen accepts sums up to 50,02 before it caps a row.
  const Currency teto = total.Round(2, RoundingMode::RoundHalfEven) + Centavos2;
  Currency soma;
  // Capping a row changes the sum, so the rows are gone through again, five times at most. One
  // card row of 70,00 against 50,00 becomes 50,00 and the second pass goes through. Card rows of
  // 30,00 and 40,00 become 30,00 and 50,00, still too much, so the fifth pass gives up and asks
  // for the forms again.
  for (int passe = 1;; ++passe) {
    soma = Currency();
    bool limitou = false;
    for (pg.First(); !pg.Eof(); pg.Next()) {
      Currency valor = pg.FieldByName("Valor").AsCurrency();
      if (valor <= Currency()) continue;
      soma += valor;
      QString forma = pg.FieldByName("FormaPGTO").AsString();
      // The first screen lets cash exceed the total, as change can be given for it, but no other
      // form. The second caps whatever the form, and just when "Bloquear valor maior" is ticked.
      bool limitar = segunda_ ? (CheckBox1->isChecked() && soma > teto) : (soma > total && forma != "DINHEIRO");
      if (limitar) {
        if (!PostarPagamento(total)) return false;
        limitou = true;
        break;
      }
      if (dm.TabFormas.Locate("FormaPGTO", forma)) {
        // A form whose Desconsiderar is a number sets the NFC-e mark, 1 turning it on and another
        // number off. The last such row counted wins over the earlier ones.
        if (auto codigo = ParseIntBR(dm.TabFormas.FieldByName("Desconsiderar").AsString().toStdString()))
          LbMarca->setText(*codigo == 1 ? "1" : "0");
      }
    }
    if (!limitou) break;
    if (passe == 5) {
      CarregarGrade();
      ShowError("Por favor refaça as formas de pagamento.");
      return false;
    }
  }
  // OKClick reads the amount received from this box, so the text has to be set first.
  Edit1->setText(Br(soma));
  OKClick();
  if (soma >= total) {
    LbVerificar->setText("1");
  } else if (total - soma < Centavos2 && pg.Locate("FormaPGTO", "DINHEIRO")) {
    // A rounding residue goes to the cash row; the next summing finds the payments complete.
    Currency novo = pg.FieldByName("Valor").AsCurrency() + (total - soma) + Centavo;
    // Against a total of 10,00, payments of 9,99 with 3,33 in cash leave 0,01 missing; the cash
    // row becomes 3,33 + 0,01 + 0,01 = 3,35. LbVerificar stays "0" for this run, since the sum was
    // taken before the correction.
    if (novo > Currency() && !PostarPagamento(novo)) return false;
  }
  // The loop above has moved the dataset; the second screen returns to the form the cashier was
  // on.
  if (segunda_ && !lembrada.isEmpty()) pg.Locate("FormaPGTO", lembrada);
  CarregarGrade();
  return true;
}

// Shows the sum of the rows and the change without capping, correcting or writing anything, unlike
// Somar. It does nothing while a row is in edit, and leaves the dataset where it was.
void TFrmTrocoBase::MostrarRecebido() {
  TADOQuery &pg = DM().TabPagamentos;
  if (!pg.Active() || pg.IsEmpty() || pg.State() != TDataSetState::dsBrowse) return;
  const bool fim = pg.Eof();
  const int atual = pg.RecNo();
  Currency soma;
  for (pg.First(); !pg.Eof(); pg.Next())
    if (const Currency valor = pg.FieldByName("Valor").AsCurrency(); valor > Currency()) soma += valor;
  if (fim)
    pg.Last();
  else
    pg.SetRecNo(atual);
  Edit1->setText(Br(soma));
  OKClick();
}

void TFrmTrocoBase::OKClick() {
  // Digits and the comma are kept, so "1.234,50" is read as 1234,50. A text that does not parse
  // counts as zero.
  QString digitos;
  for (QChar c : Edit1->text())
    if (c.isDigit() || c == ',') digitos += c;
  Currency recebido = Currency::ParseBR(digitos.toStdString()).value_or(Currency());
  // Positive is change to give, negative is what is still missing: 50,00 received for 32,10 gives
  // 17,90, and 20,00 gives -12,10. The Space key and the hot keys rely on that sign.
  Currency troco = recebido - TotalGeral();
  Edit3->setText(Br(troco));
}

// --- Grid keys ---

bool TFrmTrocoBase::RecusaPrazoConsumidor(bool aparar) {
  TDM1 &dm = DM();
  TADOQuery &pg = dm.TabPagamentos;
  QString cliente = dm.Venda.FieldByName("Cliente").AsString();
  if (aparar) cliente = cliente.trimmed();
  // False lets the key go on. True tells the caller to stop, whether the row was zeroed and the
  // cashier told, or the zeroing itself was refused.
  if (pg.IsEmpty() || pg.FieldByName("Tipo").AsString() != "PRAZO" || cliente != "CONSUMIDOR") return false;
  if (!PostarPagamento(Currency())) return true;
  CarregarGrade();
  ShowError("Você não pode fazer PRAZO para CONSUMIDOR");
  return true;
}

void TFrmTrocoBase::MarcarEmissaoDoPix() {
  // As the PIX row's code ticks it when the cashier takes that row.
  CheckEmissao->setChecked(true);
  CheckEmissaoClick();
}

void TFrmTrocoBase::MarcaEmissaoPeloCodigo() {
  QString ecf = DM().TabPagamentos.FieldByName("ECF").AsString();
  // The codes are compared as text, so "3" and "03" are not the same here. The box is ticked on a
  // match but never unticked otherwise.
  if (ecf == "02" || ecf == "3" || ecf == "04") {
    CheckEmissao->setChecked(true);
    CheckEmissaoClick();
  }
}

void TFrmTrocoBase::SeguirQtdImpresso() {
  int qtd = DM().TabPagamentos.FieldByName("QtdImpresso").AsInteger();
  // Counts of 0 or 1 leave the label alone, so an earlier row's larger number stays until
  // FormActivate resets it to 1.
  if (qtd > 1) LbQtdImp->setText(QString::number(qtd));
}

// Checks a row with ECF "9" against the prepaid card that is loaded; other rows pass. With
// exigeCartao such a row is also refused when no card is loaded. Refusing means zeroing the row,
// so the caller finds it changed.
bool TFrmTrocoBase::ConfereCartao(bool exigeCartao) {
  TDM1 &dm = DM();
  TADOQuery &pg = dm.TabPagamentos;
  if (pg.IsEmpty() || pg.FieldByName("ECF").AsString() != "9") return true;
  Currency valor = pg.FieldByName("Valor").AsCurrency();
  if (dm.TabCartoesPDV.Active() && !dm.TabCartoesPDV.IsEmpty()) {
    // The whole credit may be used: with 20,00 on the card a row of 20,00 passes and one of 20,01
    // is zeroed.
    if (valor <= dm.TabCartoesPDV.FieldByName("Valor").AsCurrency()) return true;
    if (!PostarPagamento(Currency())) return false;
    CarregarGrade();
    ShowError("Valor maior que o crédito remanescente");
    return false;
  }
  if (!exigeCartao) return true;
  if (!PostarPagamento(Currency())) return false;
  CarregarGrade();
  ShowError("Essa forma de pagamento não aceita inclusões fora do cartão pré pago");
  return false;
}

void TFrmTrocoBase::PerguntaPix() {
  // The question stands over the amounts received and the change: they show the payment rows as they stand now,
  // not as the last summing found them (the PIX amount just typed is received, not missing).
  MostrarRecebido();
  if (Ask("Você indicou uma forma de pagamento que indica PIX. Deseja gerar o QRCode?", DialogFlags::OkCancel) ==
      DialogResult::Ok)
    IniciarPix();
}

// Space puts the missing amount in the current row, and Enter checks the row and moves to the
// next. True means the key was dealt with, including when a refusal stopped it; false means there
// are no rows or it is another key.
bool TFrmTrocoBase::DBGrid1KeyDown(int key) {
  TDM1 &dm = DM();
  TADOQuery &pg = dm.TabPagamentos;
  if (!pg.Active() || pg.IsEmpty()) return false;
  if (pg.State() != TDataSetState::dsBrowse && !GravarNaVenda([&pg] { pg.Post(); })) return true;
  if (key == Qt::Key_Space) {
    if (!segunda_) MarcaEmissaoPeloCodigo();
    if (RecusaPrazoConsumidor(false)) return true;
    if (segunda_) {
      MarcaEmissaoPeloCodigo();
      SeguirQtdImpresso();
    }
    OKClick();
    Currency troco = Currency::ParseBR(Edit3->text().toStdString()).value_or(Currency());
    // What is missing replaces the row's amount: with 20,00 received of 50,00 the change reads
    // -30,00 and the row becomes 30,00. When nothing is missing the row stays as it is.
    if (troco < Currency() && !PostarPagamento(-troco)) return true;
    QString forma = pg.FieldByName("FormaPGTO").AsString();
    QString ecf = pg.FieldByName("ECF").AsString();
    dm.Venda.Edit();
    // The sale remembers the form last chosen with Space as its own. Posting it takes the sale out
    // of edit, hence the Edit call just before.
    dm.Venda.FieldByName("FormaPGTO").SetAsString(forma);
    if (!GravarNaVenda([&dm] { dm.Venda.Post(); })) return true;
    Somar();
    if (segunda_ && ecf == "04") {
      if (CHPergunta->isChecked())
        IniciarPix();
      else
        PerguntaPix();
    }
    // The Enter that follows, once this key is done.
    QCoreApplication::postEvent(DBGrid1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    return true;
  }
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  if (!segunda_) {
    MarcaEmissaoPeloCodigo();
    if (RecusaPrazoConsumidor(false)) return true;
  }
  // Eof is set once Enter has passed the last row. This Enter walks through all the payments again
  // instead of advancing.
  if (pg.Eof()) {
    Currency soma;
    for (pg.First(); !pg.Eof(); pg.Next()) {
      Currency valor = pg.FieldByName("Valor").AsCurrency();
      if (valor <= Currency()) continue;
      // A refused card row is left out of the sum. The check may redraw the grid in the middle of
      // this walk, which works because CarregarGrade puts the dataset back where it was.
      if (!ConfereCartao(false)) continue;
      if (!segunda_) MarcaEmissaoPeloCodigo();
      soma += valor;
    }
    Somar();
    Edit1->setText(Br(soma));
    return true;
  }
  if (segunda_) {
    if (RecusaPrazoConsumidor(false)) return true;
    MarcaEmissaoPeloCodigo();
    if (pg.FieldByName("ECF").AsString() == "04") PerguntaPix();
    SeguirQtdImpresso();
  }
  // The result is not used: a row that was zeroed does not hold the cashier, and Enter still moves
  // on.
  ConfereCartao(true);
  pg.Next();
  // The next row is remembered by its ID because Somar walks the dataset and leaves it elsewhere.
  // Past the last row there is no ID to return to, and Last restores that end position for the
  // following Enter.
  QVariant id = pg.Eof() && pg.RecNo() == pg.RecordCount() ? QVariant() : pg.FieldByName("ID").Value();
  bool fim = pg.Eof();
  Somar();
  if (!fim && id.isValid())
    pg.Locate("ID", id);
  else if (fim)
    pg.Last();
  CarregarGrade();
  OKClick();
  return true;
}

// --- NFC-e flag, PIX, hot keys ---

void TFrmTrocoBase::CheckEmissaoClick() {
  // While the flag file exists a click cannot clear the box: it is ticked again and the mark stays
  // "1".
  if (FlagExists("Emite.txt")) {
    CheckEmissao->setChecked(true);
    LbMarca->setText("1");
    return;
  }
  LbMarca->setText(CheckEmissao->isChecked() ? "1" : "0");
}

void TFrmTrocoBase::Solicitar1Click() {
  // The mark is set before the payment is closed, as the closing starts in the call below.
  LbMarca->setText("1");
  CheckEmissao->setChecked(true);
  ConfirmaNovoClick();
}

void TFrmTrocoBase::CHPerguntaClick() {
  if (CHPergunta->isChecked())
    CreateFlag("chpergunta.txt", "");
  else
    DeleteFlag("chpergunta.txt");
}

void TFrmTrocoBase::Image3Click() {
  try {
    IniciarPix();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TFrmTrocoBase::IniciarPix() {
  LbVerificar->setText("0");
  Somar();
  // The label answers for each way Somar can stop early, so its return value is not needed. A
  // residue just moved to the cash row also leaves "0", and the cashier has to ask again.
  if (LbVerificar->text() == "0") {
    ShowWarning("Você deve completar as formas de pagamentos para poder buscar o pix");
    return;
  }
  PixHandOver *pix = Pix();
  if (!pix) {
    ShowError("Erro interno: a cobrança PIX não foi ligada à tela de pagamento na montagem do programa. Acione o "
              "suporte.");
    return;
  }
  pix->Cobrar(VendaParaPix());
  // A charge found paid meanwhile wrote its PIX row: the window shows it and commits over it.
  if (const std::optional<TCobrancaPixGravada> cobranca = CobrancaPixDaVenda(DM().Database, CodigoDaVenda());
      cobranca && cobranca->Paga)
    RelerVenda();
}

PixVenda TFrmTrocoBase::VendaParaPix() {
  PixVenda venda;
  venda.Codigo = CodigoDaVenda();
  venda.Total = TotalGeral();
  venda.Janela = this;
  // The PIX side may call back after this window is gone. The guarded pointer turns null then, and
  // both callbacks test it before use.
  QPointer<TFrmTrocoBase> tela(this);
  const int codigo = venda.Codigo;
  // Bound to the code of the sale charged: if the window has moved on to another sale, the answer
  // is false.
  venda.Ociosa = [tela, codigo] { return tela && tela->EsperandoVenda(codigo); };
  venda.Pago = [tela] {
    if (tela) tela->ConfirmaNovoClick();
  };
  return venda;
}

bool TFrmTrocoBase::EsperandoVenda(int codigo) const {
  // True while this window is visible, not finalising, and still on that sale with a status that
  // shows it is not yet invoiced.
  if (finalizando_ || !isVisible()) return false;
  TADOQuery &venda = DM().Venda;
  if (!venda.Active() || venda.IsEmpty() || venda.FieldByName("Codigo").AsInteger() != codigo) return false;
  const QString status = venda.FieldByName("Status").AsString();
  return status != "Faturada" && status != "Cupom Gerado" && !status.startsWith("NFCE");
}

bool TFrmTrocoBase::AtalhoKeyDown(int key) {
  static const int teclas[] = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F5,  Qt::Key_F6,
                               Qt::Key_F7, Qt::Key_F8, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12};
  // Turns a key into its row in SGComandos, where row 0 is the heading: F5 is the fourth in the
  // table and so points to row 4. Keys outside the table return false and go on to the dialog.
  int linha = 0;
  for (int i = 0; i < 10; ++i)
    if (teclas[i] == key) linha = i + 1;
  if (linha == 0) return false;
  // Without Comandos.txt the list has no rows, so each hot key ends in the warning below.
  QTableWidgetItem *celula = linha < SGComandos->rowCount() ? SGComandos->item(linha, 1) : nullptr;
  QString forma = celula ? celula->text() : QString();
  if (forma.isEmpty()) {
    ShowWarning("Comando não atrelado a forma de pagamento");
    return true;
  }
  TADOQuery &pg = DM().TabPagamentos;
  if (!pg.Active() || !pg.Locate("FormaPGTO", forma)) {
    ShowWarning("A forma de pagamento " + forma + " não está entre os pagamentos desta venda.");
    return true;
  }
  CarregarGrade();
  Currency troco = Currency::ParseBR(Edit3->text().toStdString()).value_or(Currency());
  // Proposes what is still missing: a change of -30,00 offers 30,00. With nothing summed yet, the
  // whole total is offered.
  Currency proposta = Edit3->text().trimmed().isEmpty() ? TotalGeral() : -troco;
  QString valor = Br(proposta);
  if (!Dialogs().InputQuery("Valor", "Digite o valor para " + forma, valor)) return true;
  auto digitado = Currency::ParseBR(valor.trimmed().toStdString());
  if (!digitado) return true;
  // Added to what the row already holds, unlike Space, which replaces it: 20,00 in the row and
  // 30,00 typed make 50,00.
  if (PostarPagamento(pg.FieldByName("Valor").AsCurrency() + *digitado)) Somar();
  return true;
}

// --- Counter-voucher ---

QStringList TFrmTrocoBase::LinhasContraVale() const {
  // Takes received and change from the boxes as displayed, so the voucher prints the figures the
  // cashier sees. An empty Impresso table gives three blank heading lines.
  TDM1 &dm = DM();
  QStringList l;
  TADOQuery &impresso = dm.Impresso;
  if (!impresso.Active()) impresso.Open();
  for (const char *c : {"Linha1", "Linha2", "Linha3"}) l << (impresso.IsEmpty() ? QString() : impresso.FieldByName(c).AsString());
  const QString igual(40, '=');
  DateTime agora = DateTime::Now();
  l << "" << "     C O N T R A - V A L E" << "";
  l << "ATENDENTE: " + menu_.Operador();
  l << "" << igual << "DATA/HORA:" + Q(FormatDateTime("dd/mm/yyyy", agora)) + " - " + Q(FormatDateTime("hh:nn:ss", agora))
    << igual << "";
  l << "        Valor da compra: " + Br(TotalGeral(), true);
  l << " Valor do vale recebido: " + Edit1->text();
  l << "   Valor do CONTRA-VALE: " + Edit3->text();
  l << "" << igual << "";
  l << "  *** VALOR DO CONTRA-VALE: " + Edit3->text() + " ***" << "";
  l << "Número da Comanda adquirida: " + dm.Venda.FieldByName("Codigo").AsString();
  for (int i = 0; i < 10; ++i) l << "";
  return l;
}

void TFrmTrocoBase::SpeedButton1Click() {
  try {
    Impressao().ImprimirContraVale(LinhasContraVale());
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

// --- Prepaid card ---

bool BuscarCartaoPrePago(TDM1 &dm, const QString &numero) {
  // The number is escaped, so % or _ in it match as plain characters and not as wildcards.
  TDM1::Reopen(dm.TabCartoesPDV, "select * from CartoesPDV where NumeroCartao like :PAR1" + LikeEscapeClause(),
               {EscapeLike(numero)});
  if (!dm.TabCartoesPDV.IsEmpty()) return true;
  ShowWarning("Cartão não localizado");
  // Closed on purpose when nothing matches: the balance display and ConfereCartao take an open,
  // non-empty table to mean that a card is in use.
  dm.TabCartoesPDV.Close();
  return false;
}

// --- The run's windows ---

void CriarJanelasDePagamento(TFrmMenu &menu) {
  // Windows that already exist are kept, so calling this again is harmless. The menu is the parent
  // and deletes them with itself.
  if (!FrmTroco) FrmTroco = new TFrmTroco(menu, &menu);
  if (!FrmTroco2) FrmTroco2 = new TFrmTroco2(menu, &menu);
  if (!FrmDesconto) FrmDesconto = new TFrmDesconto(menu, &menu);
}

int MostrarTelaDePagamento() {
  // The Troco.txt flag chooses the second screen and is read at each opening, so a change counts
  // from the next payment on.
  TFrmTrocoBase *tela = FlagExists("Troco.txt") ? static_cast<TFrmTrocoBase *>(FrmTroco2) : FrmTroco;
  if (!tela) throw Exception("As telas de pagamento não foram criadas.");
  return ExecModal(*tela);
}
