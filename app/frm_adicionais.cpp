// The add-on windows and the sale screen's offer of a product's add-ons.
#include "app/frm_adicionais.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/frm_menu.h"
#include "app/modal.h"
#include "data/dm1.h"
#include "platform/db/dataset.h"
#include "platform/db/sql_dialect.h"
#include "platform/gui/dialog_service.h"
#include "platform/money_text.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

namespace {

// Runs the two windows that add extras to a sale and the sale screen's calls that open them. Each
// window copies its product rows into linhas_ when shown, and that list, not the grid, holds the
// picks; MostrarLinha redraws a row after a change. OK takes the current sale from the menu,
// writes the picks through GravarNaVenda as items posted by GravarAdicional, and has the menu
// recalculate. The first window reads the add-on rows already loaded in the data module, while the
// second runs its own query and also notes each pick on the main item.
QString Dinheiro(Currency valor) { return QString::fromStdString(FormatMoney(valor)); }
QString Numero(Currency valor) { return QString::fromStdString(FormatFloat("0.####", valor)); }

// Editing is off because a double click picks the row instead, and single whole-row selection
// gives the + and - buttons one current row to act on.
QTableWidget *Grade(QWidget *parent, const QStringList &titulos) {
  auto *grade = new QTableWidget(0, int(titulos.size()), parent);
  grade->setObjectName("DBGrid1");
  grade->setHorizontalHeaderLabels(titulos);
  grade->verticalHeader()->hide();
  grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade->setSelectionMode(QAbstractItemView::SingleSelection);
  grade->horizontalHeader()->setStretchLastSection(true);
  return grade;
}

// A button in a QDialog is auto-default unless told otherwise, and Enter could then click it; here
// it has to be pressed on purpose.
QPushButton *Botao(const QString &texto, const char *nome, QWidget *parent) {
  auto *b = new QPushButton(texto, parent);
  b->setObjectName(nome);
  b->setAutoDefault(false);
  b->setMinimumHeight(40);
  return b;
}

void Celula(QTableWidget *grade, int linha, int coluna, const QString &texto) {
  if (QTableWidgetItem *item = grade->item(linha, coluna))
    item->setText(texto);
  else
    grade->setItem(linha, coluna, new QTableWidgetItem(texto));
}

bool Editando(const TADOQuery &ds) {
  return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

// One "(IA)" item of the current sale, posted.
void GravarAdicional(TDM1 &dm, int venda, const QString &produto, const QString &descricao, Currency unitario,
                     Currency quant) {
  TADOQuery &itens = dm.VendaDados;
  itens.Append();
  try {
    itens.FieldByName("CodigoVenda").SetAsInteger(venda);
    itens.FieldByName("CodigoProduto").SetAsString(produto);
    itens.FieldByName("Descricao").SetAsString(descricao);
    itens.FieldByName("ClassFiscal").SetAsString("(IA)");
    itens.FieldByName("ValorUnit").SetAsCurrency(unitario);
    itens.FieldByName("Quant").SetAsCurrency(quant);
    // Rounded half to even: 3 units at 2.50 give 7.50, and a product exactly midway goes to the
    // even last digit.
    itens.FieldByName("ValorTotal").SetAsCurrency(unitario.Mul(quant, RoundingMode::RoundHalfEven));
    itens.Post();
  } catch (...) {
    // Checked first because the failure may have left no record in edit; the exception then goes
    // on, so the surrounding GravarNaVenda call sees it.
    if (Editando(itens)) itens.Cancel();
    throw;
  }
}

}  // namespace

// ---------------------------------------------------------------- TFrmAdicionais

TFrmAdicionais::TFrmAdicionais(TFrmMenu &menu) : QDialog(&menu), menu_(menu), dm_(menu.DM()) {
  setObjectName("FrmAdicionais");
  setWindowTitle("ITENS ADICIONAIS");
  setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) &
                 ~Qt::WindowContextHelpButtonHint);
  auto *raiz = new QVBoxLayout(this);
  auto *titulo = new QLabel("SELECIONE OS ITENS DESEJADOS E CLIQUE EM OK", this);
  QFont f = titulo->font();
  f.setBold(true);
  titulo->setFont(f);
  raiz->addWidget(titulo);
  DBGrid1 = Grade(this, {"Selecionado", "Descrição", "Quant", "Valor Unit."});
  DBGrid1->setColumnWidth(1, 300);
  DBGrid1->setMinimumSize(620, 280);
  raiz->addWidget(DBGrid1, 1);
  auto *contagem = new QHBoxLayout;
  contagem->addWidget(new QLabel("Quantidade máxima de itens:", this));
  QTD = new QLabel("0", this);
  QTD->setObjectName("QTD");
  contagem->addWidget(QTD);
  contagem->addSpacing(30);
  contagem->addWidget(new QLabel("Quantidade selecionada:", this));
  QTD2 = new QLabel("0", this);
  QTD2->setObjectName("QTD2");
  contagem->addWidget(QTD2);
  contagem->addStretch();
  raiz->addLayout(contagem);
  auto *botoes = new QHBoxLayout;
  Button1 = Botao("OK - Inserir itens selecionados", "Button1", this);
  Button2 = Botao("IGNORAR ITENS ADICIONAIS", "Button2", this);
  botoes->addWidget(Button1);
  botoes->addWidget(Button2);
  raiz->addLayout(botoes);

  connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this](int linha) { DBGrid1DblClick(linha); });
  // Wraps a method as a slot that shows a std::exception in an error box, since an exception must
  // not travel out of a slot into Qt's event loop.
  auto seguro = [this](void (TFrmAdicionais::*acao)()) {
    return [this, acao] {
      try {
        (this->*acao)();
      } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
      }
    };
  };
  connect(Button1, &QPushButton::clicked, this, seguro(&TFrmAdicionais::Button1Click));
  connect(Button2, &QPushButton::clicked, this, seguro(&TFrmAdicionais::Button2Click));
}

void TFrmAdicionais::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, as when a minimised window is restored;
  // reloading then would drop the picks.
  if (!event->spontaneous()) FormActivate();
}

void TFrmAdicionais::FormActivate() {
  // Counted afresh at each showing, not at each activation: a message box in between keeps the picks.
  QTD->setText("0");
  QTD2->setText("0");
  linhas_.clear();
  TADOQuery &adicionais = dm_.AtacDados;
  if (adicionais.Active()) {
    // The data module's dataset is shared, so the row it stood on is remembered here and restored
    // after the walk through the rows.
    const int atual = adicionais.RecNo();
    for (adicionais.First(); !adicionais.Eof(); adicionais.Next()) {
      TAdicional a;
      a.CodigoProduto = adicionais.FieldByName("CodigoProduto").AsString();
      a.Descricao = adicionais.FieldByName("Descricao").AsString();
      a.Quant = adicionais.FieldByName("Quant").AsCurrency();
      a.ValorUnit = adicionais.FieldByName("ValorUnit").AsCurrency();
      linhas_ << a;
    }
    if (atual > 0) adicionais.SetRecNo(atual);
  }
  DBGrid1->setRowCount(int(linhas_.size()));
  for (int i = 0; i < linhas_.size(); ++i) MostrarLinha(i);
  if (!linhas_.isEmpty()) DBGrid1->setCurrentCell(0, 1);
  DBGrid1->setFocus();
  // When reading Qtd.txt throws, the maximum stays at the "0" set above, which equals the starting
  // count, so each pick is refused.
  try {
    QTD->setText(QString::fromStdString(ReadTextFile("Qtd.txt")).trimmed());
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TFrmAdicionais::MostrarLinha(int linha) {
  const TAdicional &a = linhas_[linha];
  Celula(DBGrid1, linha, 0, a.Selecionado ? "*" : "");
  Celula(DBGrid1, linha, 1, a.Descricao);
  Celula(DBGrid1, linha, 2, Numero(a.Quant));
  Celula(DBGrid1, linha, 3, Dinheiro(a.ValorUnit));
}

// The labels themselves hold the count and the maximum. With QTD at "2", two picks take QTD2 from
// "0" to "2", the third is refused since the texts match, and unpicking one row brings it to "1"
// and allows another.
void TFrmAdicionais::DBGrid1DblClick(int linha) {
  if (linha < 0 || linha >= linhas_.size()) return;
  TAdicional &a = linhas_[linha];
  int contados = QTD2->text().toInt();
  if (a.Selecionado) {
    a.Selecionado = false;
    QTD2->setText(QString::number(contados - 1));
  } else if (QTD2->text() == QTD->text()) {
    // Compared as texts, as the file holds the number.
    ShowMessage("Quantidade máxima de itens atingida");
  } else {
    a.Selecionado = true;
    QTD2->setText(QString::number(contados + 1));
  }
  MostrarLinha(linha);
}

// With nothing picked this only closes the window as accepted. Otherwise an exception while
// writing skips the closing, and the slot wrapper reports it with the window still open.
void TFrmAdicionais::Button1Click() {
  bool algum = false;
  for (const TAdicional &a : linhas_) algum = algum || a.Selecionado;
  if (algum) {
    if (!menu_.VendaAceitaItens()) return;
    const int venda = menu_.CodigoVendaAtual();
    TADOQuery &itens = dm_.VendaDados;
    const bool comValor = menu_.RadioButton5->isChecked();
    const bool gravado = menu_.GravarNaVenda(venda, [&] {
      if (!itens.Active()) dm_.AbrirItensDaVenda(venda);
      if (Editando(itens)) itens.Post();
      for (int i = 0; i < linhas_.size(); ++i) {
        TAdicional &a = linhas_[i];
        if (!a.Selecionado) continue;
        // The add-on's own price counts only while the menu's RadioButton5 is checked; otherwise
        // the item is written with a default Currency() as its unit price.
        GravarAdicional(dm_, venda, a.CodigoProduto, a.Descricao, comValor ? a.ValorUnit : Currency(), a.Quant);
        a.Selecionado = false;
        MostrarLinha(i);
      }
    });
    if (!gravado) {
      done(QDialog::Rejected);  // the sale is no longer this till's to change
      return;
    }
    menu_.CalcularClick();
  }
  QTD2->setText("0");
  done(QDialog::Accepted);
}

void TFrmAdicionais::Button2Click() {
  for (int i = 0; i < linhas_.size(); ++i) {
    linhas_[i].Selecionado = false;
    MostrarLinha(i);
  }
  QTD2->setText("0");
  done(QDialog::Rejected);
}

// QDialog would close on the press of Esc by itself, passing by Button2Click; taking the press
// here leaves the closing to keyReleaseEvent.
void TFrmAdicionais::keyPressEvent(QKeyEvent *event) {
  // Esc is taken when it comes up.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFrmAdicionais::keyReleaseEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && !event->isAutoRepeat()) {
    Button2Click();
    return;
  }
  QDialog::keyReleaseEvent(event);
}

// ---------------------------------------------------------------- TFrmAdicionail

TFrmAdicionail::TFrmAdicionail(TFrmMenu &menu) : QDialog(&menu), menu_(menu), dm_(menu.DM()) {
  setObjectName("FrmAdicionail");
  setWindowTitle("Adicionais do item");
  // CustomizeWindowHint with only a title gives a bar without a close button, so the way out is a
  // button of the window or Esc, which QDialog turns into a reject.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // Its own captions only: a box it opens draws on the program's light ground and keeps its dark text.
  setStyleSheet(
      "TFrmAdicionail { background: #0b2a5b; } TFrmAdicionail > QLabel { color: white; font-weight: bold; }");
  // The query belongs to this window but runs on the data module's connection, so the data module
  // has to outlive it.
  ProdutosGrid = std::make_unique<TADOQuery>(&dm_.Database, "ProdutosGrid");
  ProdutosGrid->SetSQL("Select * from Cad_prod where grupo = :PAR1 order by " + OrderByName("Descricao"));

  auto *raiz = new QVBoxLayout(this);
  raiz->addWidget(new QLabel("SELECIONE OS ITENS DESEJADOS E CLIQUE EM OK", this));
  auto *meio = new QHBoxLayout;
  DBGrid1 = Grade(this, {"Selecionado", "Código", "Descrição", "Preço", "Quantidade"});
  DBGrid1->setColumnWidth(2, 300);
  DBGrid1->setMinimumSize(700, 320);
  meio->addWidget(DBGrid1, 1);
  auto *setas = new QVBoxLayout;
  Cima2 = Botao("+", "Cima2", this);
  Cima4 = Botao("-", "Cima4", this);
  for (QPushButton *b : {Cima2, Cima4}) {
    b->setMinimumSize(60, 60);
    setas->addWidget(b);
  }
  setas->addStretch();
  meio->addLayout(setas);
  raiz->addLayout(meio, 1);
  auto *botoes = new QHBoxLayout;
  Button1 = Botao("OK - Inserir itens", "Button1", this);
  Button2 = Botao("Cancelar - Ignorar", "Button2", this);
  botoes->addWidget(Button1);
  botoes->addWidget(Button2);
  raiz->addLayout(botoes);

  connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this](int linha) { DBGrid1DblClick(linha); });
  auto seguro = [this](void (TFrmAdicionail::*acao)()) {
    return [this, acao] {
      try {
        (this->*acao)();
      } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
      }
    };
  };
  connect(Cima2, &QPushButton::clicked, this, seguro(&TFrmAdicionail::Cima2Click));
  connect(Cima4, &QPushButton::clicked, this, seguro(&TFrmAdicionail::Cima4Click));
  connect(Button1, &QPushButton::clicked, this, seguro(&TFrmAdicionail::Button1Click));
  connect(Button2, &QPushButton::clicked, this, seguro(&TFrmAdicionail::Button2Click));
}

// Defined here, where TADOQuery is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
TFrmAdicionail::~TFrmAdicionail() = default;

void TFrmAdicionail::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) {
    try {
      FormActivate();
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
    }
  }
}

void TFrmAdicionail::FormActivate() {
  // List and grid are emptied before the query, so if it fails no row of an earlier showing
  // remains to be picked.
  linhas_.clear();
  DBGrid1->setRowCount(0);
  TDM1::Reopen(*ProdutosGrid, "Select * from Cad_prod where grupo = :PAR1 order by " + OrderByName("Descricao"),
               {QStringLiteral("ADICIONAIS")});
  for (ProdutosGrid->First(); !ProdutosGrid->Eof(); ProdutosGrid->Next()) {
    TEscolha e;
    e.Indice = ProdutosGrid->FieldByName("Indice").AsString();
    e.Codigo = ProdutosGrid->FieldByName("Codigo").AsString();
    e.Descricao = ProdutosGrid->FieldByName("Descricao").AsString();
    e.Preco = ProdutosGrid->FieldByName("PrecoVendaVarR").AsCurrency();
    linhas_ << e;
  }
  DBGrid1->setRowCount(int(linhas_.size()));
  for (int i = 0; i < linhas_.size(); ++i) MostrarLinha(i);
  if (!linhas_.isEmpty()) DBGrid1->setCurrentCell(0, 2);
  DBGrid1->setFocus();
}

void TFrmAdicionail::MostrarLinha(int linha) {
  const TEscolha &e = linhas_[linha];
  Celula(DBGrid1, linha, 0, e.Selecionado ? "*" : "");
  Celula(DBGrid1, linha, 1, e.Codigo);
  Celula(DBGrid1, linha, 2, e.Descricao);
  Celula(DBGrid1, linha, 3, Dinheiro(e.Preco));
  Celula(DBGrid1, linha, 4, e.Quantidade > 0 ? QString::number(e.Quantidade) : QString());
}

// Picking starts the quantity at 1 and unpicking clears it: a row raised to 3 goes to 0, then to 1
// when picked again.
void TFrmAdicionail::DBGrid1DblClick(int linha) {
  if (linha < 0 || linha >= linhas_.size()) return;
  TEscolha &e = linhas_[linha];
  e.Selecionado = !e.Selecionado;
  e.Quantidade = e.Selecionado ? 1 : 0;
  MostrarLinha(linha);
}

// Raises the quantity alone; Selecionado stays as it is, and Button1Click inserts by that mark.
void TFrmAdicionail::Cima2Click() {
  const int linha = DBGrid1->currentRow();
  if (linha < 0 || linha >= linhas_.size()) return;
  ++linhas_[linha].Quantidade;
  MostrarLinha(linha);
}

void TFrmAdicionail::Cima4Click() {
  const int linha = DBGrid1->currentRow();
  if (linha < 0 || linha >= linhas_.size()) return;
  // Never below one.
  if (linhas_[linha].Quantidade > 1) --linhas_[linha].Quantidade;
  MostrarLinha(linha);
}

// Attaches the picks to the item that is current in VendaDados: each one adds a note to that item
// and also becomes an item of its own.
void TFrmAdicionail::Button1Click() {
  bool algum = false;
  for (const TEscolha &e : linhas_) algum = algum || e.Selecionado;
  if (algum) {
    if (!menu_.VendaAceitaItens()) return;
    TADOQuery &itens = dm_.VendaDados;
    const int venda = menu_.CodigoVendaAtual();
    // Without a main item there is nothing to attach to; the window stays open.
    if (!itens.Active() || itens.IsEmpty()) {
      ShowWarning("Nenhum item na venda.");
      return;
    }
    const bool gravado = menu_.GravarNaVenda(venda, [&] {
      // Posts a pending edit before CodigoItem is read, so the key is that of a stored record.
      if (Editando(itens)) itens.Post();
      // The key is kept because the current row moves: each insertion below appends a new item,
      // and the next pass has to find the main one again.
      const int principal = itens.FieldByName("CodigoItem").AsInteger();
      for (int i = 0; i < linhas_.size(); ++i) {
        TEscolha &e = linhas_[i];
        if (!e.Selecionado) continue;
        dm_.AbrirItensDaVenda(venda);
        if (!itens.Locate("CodigoItem", principal))
          throw std::runtime_error("O item principal não está mais na venda.");
        itens.Edit();
        // Adds to the text already there, one note per pick: "X" with BACON and OVO picked becomes
        // "X | Adic. BACON | Adic. OVO".
        itens.FieldByName("ClassFiscal")
            .SetAsString(itens.FieldByName("ClassFiscal").AsString() + " | Adic. " + e.Descricao);
        itens.Post();
        // CodigoProduto receives Indice, not the Codigo shown in the grid.
        GravarAdicional(dm_, venda, e.Indice, e.Descricao, e.Preco, Currency::FromInt(e.Quantidade));
        e.Selecionado = false;
        e.Quantidade = 0;
        MostrarLinha(i);
      }
    });
    if (!gravado) {
      done(QDialog::Rejected);  // the sale is no longer this till's to change
      return;
    }
  }
  done(QDialog::Accepted);
  // The flag was taken before the loop cleared the marks, so it still tells whether anything was
  // inserted.
  if (algum) menu_.CalcularClick();
}

void TFrmAdicionail::Button2Click() {
  for (int i = 0; i < linhas_.size(); ++i) {
    linhas_[i].Selecionado = false;
    linhas_[i].Quantidade = 0;
    MostrarLinha(i);
  }
  done(QDialog::Rejected);
}

// ---------------------------------------------------------------- the sale screen's side

TFrmAdicionais &FrmAdicionaisDe(TFrmMenu &menu) {
  // The constructor sets this object name and makes the menu the parent, so a window made here is
  // found by the next call and deleted with the menu.
  auto *janela = menu.findChild<TFrmAdicionais *>("FrmAdicionais", Qt::FindDirectChildrenOnly);
  return janela ? *janela : *new TFrmAdicionais(menu);
}

TFrmAdicionail &FrmAdicionailDe(TFrmMenu &menu) {
  auto *janela = menu.findChild<TFrmAdicionail *>("FrmAdicionail", Qt::FindDirectChildrenOnly);
  return janela ? *janela : *new TFrmAdicionail(menu);
}

// Expects AtacDados to hold the add-ons of the product just added, loaded beforehand; when it is
// closed or empty, the sale goes on without a message or a window.
void TFrmMenu::OferecerAdicionais() {
  TADOQuery &adicionais = dm_.AtacDados;
  if (!adicionais.Active() || adicionais.IsEmpty()) return;
  ShowInformation("Existe produtos adicionais");
  ExecModal(FrmAdicionaisDe(*this));
}

void TFrmMenu::AdicionaisClick() {
  if (!CaixaAberto()) return;
  ExecModal(FrmAdicionailDe(*this));
}
