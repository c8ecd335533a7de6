// The cheque register window, over the Cheques table.
#include "payment/frm_cheques.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/grade.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"

// Holds the one open register window, or null. MostrarCheques fills it and the destructor resets
// it, so a destroyed window is never reused.
TFrmCheques *FrmCheques = nullptr;

namespace {

// Column names of Cheques in grid order. Selecionar must stay first, because SpeedButton2Click and
// BaixarClick take column 0 as the tick box. NumDocumento and Historico are saved but not listed
// here, so the grid does not show them.
const QStringList Colunas = {"Selecionar", "Operacao", "NumCheque", "Banco", "Conta", "Agencia", "Valor",
                             "Emitente",   "Data",     "DataVencimento", "CNPJ-CPF", "Baixado"};

// Runs a handler and turns a std::exception into an error box. Handlers can therefore simply throw
// to refuse input, and nothing derived from std::exception escapes into Qt's event loop, which
// does not support exceptions passing through it.
template <class F>
void Seguro(F &&f) {
  try {
    f();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

QLineEdit *Caixa(const char *nome, QWidget *parent, int tamanho = 0) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(nome);
  // Zero keeps QLineEdit's own default limit; setting it as the maximum would leave a box that
  // accepts no text.
  if (tamanho) e->setMaxLength(tamanho);
  return e;
}

// A typed date: "dd/mm/yy" or "ddmmyyyy" (8 characters), or "dd/mm/yyyy" with the year as typed; empty gives
// a null value. Any other text is refused rather than read as another date.
QVariant Data(const QString &texto, const char *campo) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return QVariant();
  QDate d = QDate::fromString(t, "dd/MM/yy");
  // Qt reads a two-digit year as 19yy, so 16/01/27 parses as 1927 and becomes 2027 here. Only the
  // "yy" form is shifted; the four-digit forms tried below keep their century, so 16/01/1998 stays
  // 1998.
  if (d.isValid() && d.year() < 2000) d = d.addYears(100);
  if (!d.isValid()) d = QDate::fromString(t, "ddMMyyyy");
  if (!d.isValid()) d = QDate::fromString(t, "dd/MM/yyyy");
  if (!d.isValid())
    throw Exception(std::string(campo) + ": '" + t.toStdString() + "' não é uma data válida (dd/mm/aa ou dd/mm/aaaa).");
  // Midnight gives the stored date no time part, which fits the midnight bounds used by the period
  // filter.
  return QDateTime(d, QTime(0, 0));
}

}  // namespace

TFrmCheques::TFrmCheques(TDM1 &dm, QWidget *parent) : QDialog(parent), dm_(dm) {
  setObjectName("FrmCheques");
  setWindowTitle("Cadastro de cheques");
  setWindowFlag(Qt::Window);
  auto *l = new QVBoxLayout(this);
  auto *barra = new QHBoxLayout;
  inserir = new QPushButton("Inserir", this);
  inserir->setObjectName("inserir");
  Salvar = new QPushButton("Salvar", this);
  Salvar->setObjectName("Salvar");
  Cancelar = new QPushButton("Cancelar", this);
  Cancelar->setObjectName("Cancelar");
  Baixar = new QPushButton("Baixar selecionados", this);
  Baixar->setObjectName("Baixar");
  for (QPushButton *b : {inserir, Salvar, Cancelar, Baixar}) {
    // Buttons in a QDialog are auto-default and would react to Enter pressed in another field;
    // here Enter is reserved for eventFilter.
    b->setAutoDefault(false);
    barra->addWidget(b);
  }
  barra->addStretch();
  l->addLayout(barra);

  auto *filtro = new QHBoxLayout;
  filtro->addWidget(new QLabel("Selecionar cheques:", this));
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  // SpeedButton2Click tests these by position: 0 adds no condition, 1 lists cheques not yet
  // cleared, 2 lists cleared ones. Reordering the items changes the filter.
  ComboBox1->addItems({"Todos", "Não compensados", "Compensados"});
  filtro->addWidget(ComboBox1);
  ChPeriodo = new QCheckBox("Entre o período:", this);
  ChPeriodo->setObjectName("ChPeriodo");
  filtro->addWidget(ChPeriodo);
  DateTimePicker1 = new QDateEdit(this);
  DateTimePicker1->setObjectName("DateTimePicker1");
  DateTimePicker2 = new QDateEdit(this);
  DateTimePicker2->setObjectName("DateTimePicker2");
  filtro->addWidget(DateTimePicker1);
  filtro->addWidget(new QLabel("e", this));
  filtro->addWidget(DateTimePicker2);
  SpeedButton2 = new QPushButton("Filtrar", this);
  SpeedButton2->setObjectName("SpeedButton2");
  SpeedButton2->setAutoDefault(false);
  filtro->addWidget(SpeedButton2);
  filtro->addStretch();
  l->addLayout(filtro);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  DBGrid1 = NovaGrade(Colunas, PageControl1, "DBGrid1");
  PageControl1->addTab(DBGrid1, "Tabela Geral");
  auto *dados = new QWidget(PageControl1);
  auto *f = new QFormLayout(dados);
  DBComboOperacao = new QComboBox(dados);
  DBComboOperacao->setObjectName("DBComboOperacao");
  DBComboOperacao->addItems({"Débito", "Crédito"});
  DBEditNumCheque = Caixa("DBEditNumCheque", dados, 30);
  DBComboBox1 = new QComboBox(dados);
  DBComboBox1->setObjectName("DBComboBox1");
  LbBanco = new QLabel(dados);
  LbBanco->setObjectName("LbBanco");
  auto *banco = new QHBoxLayout;
  banco->addWidget(DBComboBox1);
  banco->addWidget(LbBanco, 1);
  DBComboConta = new QComboBox(dados);
  DBComboConta->setObjectName("DBComboConta");
  DBEditAgencia = Caixa("DBEditAgencia", dados, 20);
  DBEditValor = Caixa("DBEditValor", dados);
  DBEditEmitente = Caixa("DBEditEmitente", dados, 150);
  // Room for a four-digit year: a box cut at 8 would keep "16/01/20" of "16/01/2027", another date.
  DBEditData = Caixa("DBEditData", dados, 10);
  DBEditVencimento = Caixa("DBEditVencimento", dados, 10);
  DBEditCNPJ = Caixa("DBEditCNPJ", dados, 20);
  DBEditNumDocumento = Caixa("DBEditNumDocumento", dados, 30);
  DBEditHistorico = Caixa("DBEditHistorico", dados, 500);
  f->addRow("Operação:", DBComboOperacao);
  f->addRow("Nº cheque:", DBEditNumCheque);
  f->addRow("Banco:", banco);
  f->addRow("Conta:", DBComboConta);
  f->addRow("Agência:", DBEditAgencia);
  f->addRow("Valor:", DBEditValor);
  f->addRow("Emitente:", DBEditEmitente);
  f->addRow("Data:", DBEditData);
  f->addRow("Vencimento:", DBEditVencimento);
  f->addRow("CNPJ / CPF:", DBEditCNPJ);
  f->addRow("Nº documento:", DBEditNumDocumento);
  f->addRow("Histórico:", DBEditHistorico);
  PageControl1->addTab(dados, "Dados Gerais");
  l->addWidget(PageControl1, 1);
  resize(1000, 560);
  // Needs the buttons and the grid to exist already, so it comes after they are built.
  Editar(false);

  connect(inserir, &QPushButton::clicked, this, [this] { Seguro([this] { inserirClick(); }); });
  connect(Salvar, &QPushButton::clicked, this, [this] { Seguro([this] { SalvarClick(); }); });
  connect(Cancelar, &QPushButton::clicked, this, [this] { Seguro([this] { CancelarClick(); }); });
  connect(Baixar, &QPushButton::clicked, this, [this] { Seguro([this] { BaixarClick(); }); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { Seguro([this] { SpeedButton2Click(); }); });
  connect(DBComboBox1, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this] { Seguro([this] { DBComboBox1Change(); }); });
  // findChildren walks the whole tree, including the inner editors of the date boxes, but only
  // sees widgets that exist now. A field created after this loop would not get the Enter handling.
  for (QWidget *w : findChildren<QWidget *>()) w->installEventFilter(this);
  RodaComoSetas(this);
}

// Runs on each show, not just the first, so reopening the window resets the period to today and
// reads the banks and cheques again.
void TFrmCheques::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  Seguro([this] { FormActivate(); });
}

void TFrmCheques::FormActivate() {
  DateTimePicker1->setDate(QDate::currentDate());
  DateTimePicker2->setDate(QDate::currentDate());
  // The first addItem on an empty combo selects it and would signal a change. DBComboBox1Change
  // would then reopen CadBanco for a single bank in the middle of the loop below, which is still
  // walking that same dataset.
  const QSignalBlocker bloqueio(DBComboBox1);
  DBComboBox1->clear();
  // The full select has to be issued again each time, because DBComboBox1Change leaves CadBanco
  // narrowed to one bank.
  TDM1::Reopen(dm_.CadBanco, "Select * from Banco");
  for (dm_.CadBanco.First(); !dm_.CadBanco.Eof(); dm_.CadBanco.Next())
    DBComboBox1->addItem(dm_.CadBanco.FieldByName("Codigo").AsString());
  DBComboBox1->setCurrentIndex(-1);
  SpeedButton2Click();
}

// Switches between browsing and entering a cheque: Inserir and the grid are available in one
// state, Salvar and Cancelar in the other.
void TFrmCheques::Editar(bool ligado) {
  inserir->setEnabled(!ligado);
  Salvar->setEnabled(ligado);
  Cancelar->setEnabled(ligado);
  DBGrid1->setEnabled(!ligado);
}

void TFrmCheques::inserirClick() {
  for (QLineEdit *e : {DBEditNumCheque, DBEditAgencia, DBEditValor, DBEditEmitente, DBEditData, DBEditVencimento,
                       DBEditCNPJ, DBEditNumDocumento, DBEditHistorico})
    e->clear();
  DBComboBox1->setCurrentIndex(-1);
  // Cleared by hand because resetting the bank only signals when its index really changes; if it
  // was already -1, DBComboBox1Change does not run.
  DBComboConta->clear();
  LbBanco->clear();
  PageControl1->setCurrentIndex(1);
  Editar(true);
  DBEditNumCheque->setFocus();
}

// Checks the input before touching the database. A refusal throws to Seguro before Editar(false)
// is reached, so the form stays in entry mode with the typed text intact.
void TFrmCheques::SalvarClick() {
  if (DBEditNumCheque->text().trimmed().isEmpty()) throw Exception("Informe o número do cheque.");
  std::optional<Currency> valor = Currency::ParseBR(DBEditValor->text().trimmed().toStdString());
  // Text that yields no amount, zero and negative amounts are all refused.
  if (!valor || *valor <= Currency()) throw Exception("Informe o valor do cheque.");
  const QVariant data = Data(DBEditData->text(), "Data");
  const QVariant vencimento = Data(DBEditVencimento->text(), "Vencimento");
  bool numero = false;
  const int banco = DBComboBox1->currentText().toInt(&numero);
  TADOQuery q(&dm_.Database);
  // TOP 0 returns no rows but still supplies the columns, which is all Append needs to build the
  // new record.
  q.SetSQL("Select TOP 0* from Cheques");
  q.Open();
  q.Append();
  q.FieldByName("Operacao").SetAsString(DBComboOperacao->currentText());
  q.FieldByName("NumCheque").SetAsString(DBEditNumCheque->text().trimmed());
  // With no bank chosen the text is not a number, and the field is left unset instead of being
  // stored as 0.
  if (numero) q.FieldByName("Banco").SetAsInteger(banco);
  q.FieldByName("Conta").SetAsString(DBComboConta->currentText());
  q.FieldByName("Agencia").SetAsString(DBEditAgencia->text().trimmed());
  q.FieldByName("Valor").SetAsCurrency(*valor);
  q.FieldByName("Emitente").SetAsString(DBEditEmitente->text().trimmed());
  q.FieldByName("Data").SetValue(data);
  q.FieldByName("DataVencimento").SetValue(vencimento);
  q.FieldByName("CNPJ-CPF").SetAsString(DBEditCNPJ->text().trimmed());
  q.FieldByName("Baixado").SetAsString("Não");
  q.FieldByName("Selecionar").SetAsString("Não");
  q.FieldByName("NumDocumento").SetAsString(DBEditNumDocumento->text().trimmed());
  q.FieldByName("Historico").SetAsString(DBEditHistorico->text().trimmed());
  q.Post();
  Editar(false);
  PageControl1->setCurrentIndex(0);
  // The list is read with the filter currently set, so the new cheque is absent from it when
  // "Compensados" is selected, or when a period is on and its due date is empty or outside it.
  SpeedButton2Click();
}

// Nothing needs undoing in the database, since the record is only created in SalvarClick. The
// typed text stays in the boxes until inserirClick clears them.
void TFrmCheques::CancelarClick() {
  Editar(false);
  PageControl1->setCurrentIndex(0);
}

void TFrmCheques::DBComboBox1Change() {
  LbBanco->clear();
  DBComboConta->clear();
  bool numero = false;
  const int codigo = DBComboBox1->currentText().toInt(&numero);
  // Reached with empty text when the selection is reset to -1; the bank name and accounts then
  // stay blank.
  if (!numero) return;
  TDM1::Reopen(dm_.CadBanco, "Select * from Banco where Codigo =:PAR1", {codigo});
  if (!dm_.CadBanco.IsEmpty()) LbBanco->setText(dm_.CadBanco.FieldByName("Nome").AsString());
  TDM1::Reopen(dm_.CadConta, "Select * from conta where banco =:PAR", {codigo});
  for (dm_.CadConta.First(); !dm_.CadConta.Eof(); dm_.CadConta.Next())
    DBComboConta->addItem(dm_.CadConta.FieldByName("Conta").AsString());
}

void TFrmCheques::SpeedButton2Click() {
  // The always-true condition lets each filter below be appended with "and", whichever of them are
  // active.
  QString sql = "Select * from Cheques where 1 = 1";
  QVariantList params;
  if (ComboBox1->currentIndex() == 1) sql += " and (Baixado is null or Baixado <> 'Sim')";
  if (ComboBox1->currentIndex() == 2) sql += " and Baixado = 'Sim'";
  if (ChPeriodo->isChecked()) {
    sql += QString(" and DataVencimento >=:PAR%1 and DataVencimento <:PAR%2").arg(params.size() + 1).arg(params.size() + 2);
    // The upper bound is midnight after the last day, compared with "<", so that whole day counts.
    // From 10/03 to 12/03 gives >= 10/03 00:00 and < 13/03 00:00.
    params << QDateTime(DateTimePicker1->date(), QTime(0, 0)) << QDateTime(DateTimePicker2->date().addDays(1), QTime(0, 0));
  }
  TADOQuery q(&dm_.Database);
  TDM1::Reopen(q, sql + " order by DataVencimento, ID", params);
  PreencherGrade(DBGrid1, q, Colunas, {"Valor"});
  for (int r = 0; r < DBGrid1->rowCount(); ++r) {
    QTableWidgetItem *item = DBGrid1->item(r, 0);
    // Grid rows count from 0 and records from 1, so row 0 is record 1. This relies on the grid
    // holding the rows in query order.
    q.SetRecNo(r + 1);
    // ID is not a visible column, so it travels with the tick box item for BaixarClick to use as
    // the update key.
    item->setData(Qt::UserRole, q.FieldByName("ID").Value());
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The text has to be read before the next line erases it; only the tick box remains visible.
    item->setCheckState(item->text() == "Sim" ? Qt::Checked : Qt::Unchecked);
    item->setText({});
  }
}

// Works from the ticks on screen, which are not written to the table. Refilling the grid replaces
// them with the stored Selecionar values.
void TFrmCheques::BaixarClick() {
  int baixados = 0;
  for (int r = 0; r < DBGrid1->rowCount(); ++r) {
    QTableWidgetItem *item = DBGrid1->item(r, 0);
    if (!item || item->checkState() != Qt::Checked) continue;
    baixados += dm_.Database.Execute("update Cheques set Baixado = 'Sim', Selecionar = 'Não' where ID =:PAR1",
                                     {item->data(Qt::UserRole)});
  }
  // Counts the results of the updates rather than the ticks, so the warning also appears when
  // ticked cheques matched no row.
  if (baixados == 0) {
    ShowWarning("Marque os cheques a baixar na coluna Selecionar.");
    return;
  }
  SpeedButton2Click();
}

bool TFrmCheques::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent *>(event)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      auto *w = qobject_cast<QWidget *>(watched);
      if (watched == ComboBox1 || watched == DateTimePicker1 || watched == DateTimePicker2 ||
          (w && (w->parent() == DateTimePicker1 || w->parent() == DateTimePicker2))) {
        Seguro([this] { SpeedButton2Click(); });
        return true;
      }
      // Elsewhere Enter acts like Tab. Returning true consumes the key, so even a focused button
      // moves on instead of being clicked.
      if (w) focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Creates the window on first use and afterwards brings the same one forward; dm and parent are
// ignored while it exists.
TFrmCheques *MostrarCheques(TDM1 &dm, QWidget *parent) {
  if (!FrmCheques) FrmCheques = new TFrmCheques(dm, parent);
  FrmCheques->show();
  FrmCheques->raise();
  return FrmCheques;
}

TFrmCheques::~TFrmCheques() {
  if (FrmCheques == this) FrmCheques = nullptr;
}
