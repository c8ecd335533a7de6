// The pizza window.
#include "app/frm_codigos.h"

#include <algorithm>

#include <QBoxLayout>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <fstream>
#include <sstream>

#include "data/dm1.h"
#include "orders/order_screen.h"
#include "platform/db/dataset.h"
#include "platform/gui/dialog_service.h"
#include "platform/money_text.h"
#include "platform/program_files.h"
#include "platform/text_format.h"
#include "till/till_shift.h"

// Takes the codes of a pizza's flavours, up to four, looks each one up as it is typed and hands
// codes, size, price and an optional border to GravarPizza. Showing the window runs FormActivate,
// which empties the rows and decides from the text of LabTamanho how many to show, so that text
// has to be set beforehand. A key release in a code field refreshes that row's entry in sabores_,
// from which OKBtnClick later works out the price. With "1/2" the size is picked on Panel1 and
// kept in LABTamanho2.
TFrmCodigos::TFrmCodigos(TTelaPedidos &tela, QWidget *parent) : QDialog(parent), tela_(tela) {
  setObjectName("FrmCodigos");
  setWindowTitle("Códigos");
  setFixedSize(602, 505);
  Bordas = std::make_unique<TADOQuery>(&tela.Dados().Database, "Bordas");

  auto *raiz = new QHBoxLayout(this);
  auto *esquerda = new QVBoxLayout;
  raiz->addLayout(esquerda, 3);
  for (int i = 0; i < 4; ++i) {
    auto *linha = new QWidget(this);
    auto *l = new QGridLayout(linha);
    l->setContentsMargins(0, 0, 0, 0);
    auto *cap = new QLabel("Código", linha);
    if (i == 3) cap->setObjectName("CapCodigo4");
    l->addWidget(cap, 0, 0);
    Edits[size_t(i)] = new QLineEdit(linha);
    Edits[size_t(i)]->setObjectName(QString("Edit%1").arg(i + 1));
    // The filter sends this field's key releases to EditKeyUp, which does the lookup and moves on
    // at Return.
    Edits[size_t(i)]->installEventFilter(this);
    l->addWidget(Edits[size_t(i)], 0, 1);
    Descricoes[size_t(i)] = new QLabel("......", linha);
    l->addWidget(Descricoes[size_t(i)], 1, 0, 1, 2);
    l->addWidget(new QLabel("Valor:", linha), 2, 0);
    Precos[size_t(i)] = new QLabel("0,00", linha);
    l->addWidget(Precos[size_t(i)], 2, 1);
    Linhas[size_t(i)] = linha;
    esquerda->addWidget(linha);
    if (i > 0) linha->hide();
  }
  auto *qtd = new QHBoxLayout;
  qtd->addWidget(new QLabel("Quantidade máxima de itens:", this));
  QTD = new QLabel("0", this);
  QTD->setObjectName("QTD");
  qtd->addWidget(QTD);
  qtd->addStretch();
  esquerda->addLayout(qtd);
  auto *val = new QHBoxLayout;
  val->addWidget(new QLabel("Valor a cobrar:", this));
  LBVal = new QLabel("0,00", this);
  LBVal->setObjectName("LBVal");
  val->addWidget(LBVal);
  val->addStretch();
  esquerda->addLayout(val);
  CheckBox1 = new QCheckBox("Com borda", this);
  CheckBox1->setObjectName("CheckBox1");
  esquerda->addWidget(CheckBox1);
  DBGrid1 = new QTableWidget(0, 2, this);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->setHorizontalHeaderLabels({"Descricao", "PrecoVendaVarR"});
  DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  DBGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->hide();
  esquerda->addWidget(DBGrid1, 1);
  esquerda->addStretch();
  // A hidden label used as a flag: "0" while no border has been saved in this showing, "1"
  // afterwards.
  Borda = new QLabel("0", this);
  Borda->setObjectName("Borda");
  Borda->hide();
  Memo = new QPlainTextEdit(this);
  Memo->hide();

  auto *direita = new QVBoxLayout;
  raiz->addLayout(direita, 2);
  QFont grande;
  grande.setPointSize(28);
  grande.setBold(true);
  LabTamanho = new QLabel(this);
  LabTamanho->setObjectName("LabTamanho");
  LabTamanho->setFont(grande);
  LABTamanho2 = new QLabel("-", this);
  LABTamanho2->setObjectName("LABTamanho2");
  LABTamanho2->setFont(grande);
  direita->addWidget(LabTamanho);
  direita->addWidget(LABTamanho2);
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  auto *lp = new QVBoxLayout(Panel1);
  lp->addWidget(new QLabel("Escolha o tamanho:", Panel1));
  QFont enorme;
  enorme.setPointSize(24);
  RBM = new QRadioButton("M", Panel1);
  RBG = new QRadioButton("G", Panel1);
  RBGG = new QRadioButton("GG", Panel1);
  for (QRadioButton *rb : {RBM, RBG, RBGG}) {
    rb->setFont(enorme);
    rb->installEventFilter(this);
    lp->addWidget(rb);
  }
  RBM->setObjectName("RBM");
  RBG->setObjectName("RBG");
  RBGG->setObjectName("RBGG");
  Button1 = new QPushButton("OK", Panel1);
  Button1->setObjectName("Button1");
  // An auto-default button in a QDialog is clicked by Return in a line edit. Here Return belongs
  // to EditKeyUp and eventFilter, so the buttons give that role up.
  Button1->setAutoDefault(false);
  lp->addWidget(Button1);
  Panel1->hide();
  direita->addWidget(Panel1);
  direita->addStretch();
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  CancelBtn = new QPushButton("Cancelar", this);
  CancelBtn->setObjectName("CancelBtn");
  for (QPushButton *b : {OKBtn, CancelBtn}) {
    b->setAutoDefault(false);
    direita->addWidget(b);
  }

  connect(OKBtn, &QPushButton::clicked, this, [this] {
    OKBtnClick();
    accept();
  });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TFrmCodigos::~TFrmCodigos() = default;

void TFrmCodigos::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormActivate();
}

// Starts a fresh pizza: the looked-up flavours are emptied together with their labels, so no price
// from the previous showing can enter the next total, and the border flag goes back to "0".
void TFrmCodigos::FormActivate() {
  for (int i = 0; i < 4; ++i) {
    Edits[size_t(i)]->clear();
    Descricoes[size_t(i)]->setText("......");
    Precos[size_t(i)]->setText("0,00");
    sabores_[size_t(i)] = {};
  }
  Edits[0]->setFocus();
  Borda->setText("0");
  LBVal->setText("0,00");
  const bool meia = LabTamanho->text() == "1/2";
  int quantos = 1;
  if (meia) {
    // Only a "1/2" pizza reads the number of flavours from the file. If the file cannot be opened,
    // an error is shown and one row is offered.
    std::ifstream f(ProgramFile("Qtd.txt"));
    if (!f) {
      ShowError("Não foi possível abrir o arquivo Qtd.txt");
    } else {
      std::stringstream ss;
      ss << f.rdbuf();
      Memo->setPlainText(QString::fromStdString(ss.str()));
      bool ok = false;
      // Trimming lets a trailing line break pass: "3\n" gives 3. Text such as "3 x" fails the
      // conversion and falls back to 1 after the message.
      quantos = Memo->toPlainText().trimmed().toInt(&ok);
      if (!ok) {
        ShowError("'" + Memo->toPlainText().trimmed() + "' não é um número inteiro válido");
        quantos = 1;
      }
    }
    Panel1->show();
    // The size comes before the codes here, because the lookup in EditKeyUp uses it; this takes
    // the focus from the first code field.
    RBM->setFocus();
  }
  QTD->setText(QString::number(quantos));
  // Only 2, 3 and 4 open more rows. A file holding 5 shows a single row, although QTD still
  // displays 5.
  const int visiveis = quantos >= 2 && quantos <= 4 ? quantos : 1;
  for (int i = 0; i < 4; ++i) Linhas[size_t(i)]->setVisible(i < visiveis);
  if (auto *cap = findChild<QLabel *>("CapCodigo4")) cap->setVisible(false);
}

// For "1/2" the first label is not a size, so the one chosen on Panel1 counts; until a choice is
// made that is the "-" set in the constructor.
QString TFrmCodigos::TamanhoDaBusca() const {
  return LabTamanho->text() == "1/2" ? LABTamanho2->text() : LabTamanho->text();
}

// isHidden tells whether the row itself was hidden, whereas isVisible would also be false for
// every row while the window is not on screen.
int TFrmCodigos::Sabores() const {
  int n = 0;
  for (QWidget *l : Linhas)
    if (!l->isHidden()) ++n;
  return n;
}

// Without a choice the panel stays open after the message. With one, the size goes to LABTamanho2
// before the focus moves to the first code, so the lookups that follow find it.
void TFrmCodigos::Button1Click() {
  QString tamanho;
  if (RBM->isChecked()) tamanho = "M";
  else if (RBG->isChecked()) tamanho = "G";
  else if (RBGG->isChecked()) tamanho = "GG";
  if (tamanho.isEmpty()) {
    ShowError("Você deve escolher um tamanho");
    return;
  }
  LABTamanho2->setText(tamanho);
  Panel1->hide();
  Edits[0]->setFocus();
}

void TFrmCodigos::EditKeyUp(int linha, int tecla) {
  const size_t i = size_t(linha);
  // The lookup runs on whatever has been typed so far, so a partial code may find nothing; the
  // description is then blank and the price is that of the returned entry.
  sabores_[i] = ProcurarSabor(tela_.Dados(), Edits[i]->text().trimmed(), TamanhoDaBusca());
  Precos[i]->setText(QString::fromStdString(FormatMoney(sabores_[i].Preco)));
  Descricoes[i]->setText(sabores_[i].Achado ? sabores_[i].Descricao : QString());
  if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
    // Testing for the last row first keeps i + 1 inside the array. Return on the last visible row
    // saves, and the window closes only if the save succeeded.
    if (linha < 3 && !Linhas[i + 1]->isHidden())
      Edits[i + 1]->setFocus();
    else if (OKBtnClick())
      accept();
  }
}

bool TFrmCodigos::OKBtnClick() {
  // The value to charge is the dearest visible flavour, as shown now.
  std::vector<TSabor> visiveis;
  std::vector<QString> codigos;
  // Rows are shown from the top without gaps, so the count also gives the index range: with 2
  // visible, rows 0 and 1 are taken.
  const int n = Sabores();
  for (int i = 0; i < n; ++i) {
    visiveis.push_back(sabores_[size_t(i)]);
    codigos.push_back(Edits[size_t(i)]->text().trimmed());
  }
  const Currency valor = ValorACobrar(visiveis);
  LBVal->setText(QString::fromStdString(FormatMoney(valor)));
  std::optional<TBorda> borda;
  if (CheckBox1->isChecked() && Borda->text() == "0" && Bordas->Active() && !Bordas->IsEmpty()) {
    const int linha = DBGrid1->currentRow();
    // Grid rows count from 0 and records from 1, so row 2 is record 3. With no row selected, the
    // dataset stays on its current record.
    if (linha >= 0 && linha < Bordas->RecordCount()) Bordas->SetRecNo(linha + 1);
    borda = TBorda{Bordas->FieldByName("Descricao").AsString(), Bordas->FieldByName("PrecoVendaVarR").AsCurrency()};
  }
  if (!GravarPizza(tela_, TamanhoDaBusca(), codigos, valor, borda)) return false;
  // Set only after a successful save: a refused one can be retried with its border, while a second
  // save in the same showing does not add the border again.
  if (borda) Borda->setText("1");
  return true;
}

void TFrmCodigos::CheckBox1Click() {
  if (!CheckBox1->isChecked()) {
    DBGrid1->hide();
    return;
  }
  // Each tick of the box runs the query again, so the list shows the borders as they are now;
  // unticking only hides the grid.
  TDM1::Reopen(*Bordas, SqlBordas(), {QStringLiteral("BORDAS"), QStringLiteral("%borda%")});
  DBGrid1->setRowCount(Bordas->RecordCount());
  int linha = 0, nome = 0;
  for (Bordas->First(); !Bordas->Eof(); Bordas->Next(), ++linha) {
    DBGrid1->setItem(linha, 0, new QTableWidgetItem(Bordas->FieldByName("Descricao").AsString()));
    nome = std::max(nome, DBGrid1->fontMetrics().horizontalAdvance(DBGrid1->item(linha, 0)->text()));
    DBGrid1->setItem(linha, 1, new QTableWidgetItem(QString::fromStdString(
                                   FormatMoney(Bordas->FieldByName("PrecoVendaVarR").AsCurrency()))));
  }
  // The loop leaves the dataset past its last row; going back to the first matches the row
  // selected in the grid.
  Bordas->First();
  if (linha > 0) DBGrid1->selectRow(0);
  // The description keeps its 300 px, or more when a border's name needs it in the screen's type, beside the
  // price, title and figures whole.
  const int descricao = std::max(300, nome + 16);  // the cell's padding and grid line
  DBGrid1->setMinimumWidth(descricao + DBGrid1->horizontalHeader()->sectionSizeHint(1) + 2 * DBGrid1->frameWidth() +
                           DBGrid1->verticalScrollBar()->sizeHint().width());
  DBGrid1->show();
}

bool TFrmCodigos::eventFilter(QObject *watched, QEvent *event) {
  for (size_t i = 0; i < Edits.size(); ++i) {
    if (watched != Edits[i]) continue;
    // The Return that closed a message box, or that chose the size, comes up here without having gone down.
    if (teclas_[i].Acompanhar(*event)) EditKeyUp(int(i), static_cast<QKeyEvent *>(event)->key());
    // Returning false lets the field handle the event as well, so typing works as usual.
    return false;
  }
  if (event->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent *>(event)->key();
    if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) &&
        (watched == RBM || watched == RBG || watched == RBGG)) {
      // The size is confirmed on the key press, and returning true stops the dialog from handling
      // the same Return.
      Button1Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
