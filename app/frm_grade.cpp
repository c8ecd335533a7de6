// The batch grid and the sale screen's side of it: filling, the hand-back of the total and the batch rows.
#include "app/frm_grade.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/frm_menu.h"
#include "app/item_pricing.h"
#include "app/modal.h"
#include "data/dm1.h"
#include "platform/db/dataset.h"
#include "platform/gui/dialog_service.h"

namespace {

// Lets the user type how many pieces to take from each batch of a product, then turns the filled
// lines into sale items. ButGradeClick refills the grid from TabLotes, runs it modally and, once
// OK has accepted the sum, copies the total to DBEdit8. Label2 is the shared state: the buttons
// write the sum there, and Total, TotalPecas and the closing check read it back from its text.
// AdicionarLotes comes later and needs the grid to exist still with its lines; it reads the cells
// again and appends one item per filled line inside GravarNaVenda.
const Currency TotalMaximo = Currency::FromInt(999999);

// Enter in a cell being typed ends the typing and goes down one line, in the same column.
class TDelegadoGrade : public QStyledItemDelegate {
 public:
  TDelegadoGrade(QObject *parent, std::function<void()> descer)
      : QStyledItemDelegate(parent), descer_(std::move(descer)) {}

 protected:
  // Runs for key presses inside an open cell editor, where the form's own filter on ST1 does not
  // see them. Returning true keeps Enter from the base delegate, which would close the editor in
  // its own way.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent *>(event)->key();
      if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        auto *editor = qobject_cast<QWidget *>(watched);
        // The typed text is committed before the editor closes, since closing without the commit
        // would drop it. The move down comes last, when the cell is no longer being edited.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        descer_();
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
  }

 private:
  std::function<void()> descer_;
};

}  // namespace

TFrmGrade::TFrmGrade(QWidget *parent) : QDialog(parent) {
  setObjectName("FrmGrade");
  setWindowTitle("Grade de lotes");
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

  ST1 = new QTableWidget(Linhas, 3, this);
  ST1->setObjectName("ST1");
  ST1->setHorizontalHeaderLabels({"Tamanho", "Qtd", "Validade"});
  ST1->verticalHeader()->hide();
  ST1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Tab leaves the grid for its buttons.
  ST1->setTabKeyNavigation(false);
  ST1->setSelectionMode(QAbstractItemView::SingleSelection);
  ST1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                       QAbstractItemView::EditKeyPressed);
  ST1->setItemDelegate(new TDelegadoGrade(ST1, [this] { Descer(); }));
  // Covers Enter while no cell is being typed; the delegate covers it during typing. Both end in
  // Descer.
  ST1->installEventFilter(this);
  ST1->setMinimumHeight(260);

  Label1 = new QLabel("Total de peças:", this);
  Label1->setObjectName("Label1");
  Label2 = new QLabel("0", this);
  Label2->setObjectName("Label2");
  Calcular = new QPushButton("Recalcular peças", this);
  Calcular->setObjectName("Calcular");
  // In a QDialog an auto-default button is pressed by Enter, which here belongs to the grid.
  Calcular->setAutoDefault(false);
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  Button1->setAutoDefault(false);

  auto *raiz = new QVBoxLayout(this);
  raiz->addWidget(ST1);
  auto *total = new QHBoxLayout;
  total->addWidget(Label1);
  total->addWidget(Label2);
  total->addStretch();
  raiz->addLayout(total);
  auto *botoes = new QHBoxLayout;
  botoes->addWidget(Calcular);
  botoes->addWidget(Button1);
  raiz->addLayout(botoes);
  // The dialog follows its layout's size, so the minimum width set by AjustarColunas resizes the
  // window too.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(Calcular, &QPushButton::clicked, this, [this] { CalcularClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  AjustarColunas();
}

// A cell never filled or typed in has no item at all, so null reads as empty text.
QString TFrmGrade::Celula(int linha, int coluna) const {
  QTableWidgetItem *item = ST1->item(linha, coluna);
  return item ? item->text() : QString();
}

void TFrmGrade::Preencher(TADOQuery &lotes) {
  ST1->clearContents();
  Label2->setText("0");
  int linha = 0;
  for (lotes.First(); !lotes.Eof() && linha < Linhas; lotes.Next(), ++linha) {
    auto *lote = new QTableWidgetItem(lotes.FieldByName("Lote").AsString());
    // Only the quantity column stays open to typing on a batch line. The lines below the last
    // batch have no items, so this flag does not reach them.
    lote->setFlags(lote->flags() & ~Qt::ItemIsEditable);
    ST1->setItem(linha, ColLote, lote);
    const QDateTime validade = lotes.FieldByName("Validade").AsDateTime();
    auto *data = new QTableWidgetItem(validade.isValid() ? validade.toString("dd/MM/yyyy") : QString());
    data->setFlags(data->flags() & ~Qt::ItemIsEditable);
    ST1->setItem(linha, ColValidade, data);
  }
  lotes.First();
  // After the loop `linha` is the number of lines filled, so only those are measured and not all
  // 9999.
  AjustarColunas(linha);
}

void TFrmGrade::AjustarColunas(int linhas) {
  // Each column as wide as its header and what it holds (a validity date, the batches on file), at least
  // the 64 pixels of the design; a batch name of many words stops at a width the screen still holds.
  // Measured in the type the style sheet gives the grid.
  ensurePolished();
  const int datas = ST1->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) +
                    2 * (ST1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ST1) + 1);
  const int grade = ST1->showGrid() ? 1 : 0;  // the grid line takes its pixel off the cell
  const int minimas[] = {64, 64, datas + grade};
  int larguras = 0;
  for (int coluna = 0; coluna < ST1->columnCount(); ++coluna) {
    int largura = std::max(minimas[coluna], ST1->horizontalHeader()->sectionSizeHint(coluna));
    for (int linha = 0; linha < linhas; ++linha)
      if (ST1->item(linha, coluna))
        largura = std::max(largura, ST1->sizeHintForIndex(ST1->model()->index(linha, coluna)).width() + grade);
    // The cap comes after the maximum over the lines and touches the batch column alone: a name
    // needing 500 pixels gets 360, one needing 50 gets at least 64.
    if (coluna == ColLote) largura = std::min(largura, 360);
    ST1->setColumnWidth(coluna, largura);
    larguras += largura;
  }
  // The grid shows all three columns side by side, beside its vertical scroll bar.
  ST1->setMinimumWidth(larguras + 2 * ST1->frameWidth() + ST1->verticalScrollBar()->sizeHint().width());
}

void TFrmGrade::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, such as a restore after minimizing;
  // skipping them leaves the user's current cell alone.
  if (!event->spontaneous()) FormShow();
}

void TFrmGrade::FormShow() {
  ST1->setFocus();
  ST1->setCurrentCell(0, ColQtd);
}

void TFrmGrade::Descer() {
  const int linha = ST1->currentRow(), coluna = ST1->currentColumn();
  if (linha + 1 < Linhas) ST1->setCurrentCell(linha + 1, coluna < 0 ? ColQtd : coluna);
}

bool TFrmGrade::eventFilter(QObject *watched, QEvent *event) {
  if (watched == ST1 && event->type() == QEvent::KeyPress && ST1KeyDown(static_cast<QKeyEvent *>(event))) return true;
  return QDialog::eventFilter(watched, event);
}

// True means the key is used up and eventFilter stops it there; other keys go on to the grid.
bool TFrmGrade::ST1KeyDown(QKeyEvent *event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  Descer();
  return true;
}

// Blank cells are skipped, and the first bad one ends the sum with its message: with 3, blank and
// 2 the total is 5, with 3 and 0 the result is false. On false `total` may hold a partial sum, so
// callers must not use it.
bool TFrmGrade::Somar(Currency &total) {
  total = Currency();
  for (int linha = 0; linha < Linhas; ++linha) {
    const QString texto = Celula(linha, ColQtd).trimmed();
    if (texto.isEmpty()) continue;
    Currency q;
    try {
      q = LerNumero(texto);
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
      return false;
    }
    if (q <= Currency()) {
      ShowError("A quantidade não pode ser menor ou igual a zero");
      return false;
    }
    // Each quantity may fit on its own while the sum leaves the range of Currency, so the addition
    // has its own catch.
    try {
      total += q;
    } catch (const EForaDoLimite &e) {
      ShowError(QString::fromUtf8(e.what()));
      return false;
    }
  }
  return true;
}

// Label2 is zeroed first, so a failed sum leaves "0" and not the earlier total. A sum above the
// limit is only warned about: it stays in Label2, the result is still true, and FormCloseQuery
// then refuses to close.
bool TFrmGrade::CalcularClick() {
  Currency total;
  Label2->setText("0");
  if (!Somar(total)) return false;
  Label2->setText(NumeroGeral(total));
  if (total > TotalMaximo) ShowError("Atenção! Quantidade maior que o permitido");
  return true;
}

// Sums the cells afresh instead of relying on an earlier recalculation, so edits made since then
// count.
void TFrmGrade::Button1Click() {
  Currency total;
  Label2->setText("0");
  if (!Somar(total)) return;
  Label2->setText(NumeroGeral(total));
  // Exactly 999999 passes. The limit is tested here because the done call below bypasses reject
  // and with it FormCloseQuery.
  if (total > TotalMaximo) {
    ShowError("Quantidade maior que 999.999, você deve indicar quantidade menor que esse valor");
    return;
  }
  QDialog::done(QDialog::Accepted);
}

// Judges the last total written to Label2, not the cells: quantities typed since the last sum do
// not hold the window open.
bool TFrmGrade::FormCloseQuery() {
  if (TotalPecas() <= TotalMaximo) return true;
  ShowError("Quantidade maior que 999.999, você deve indicar quantidade menor que esse valor");
  return false;
}

// Escape arrives here, so it is held to the same limit as the window's close button.
void TFrmGrade::reject() {
  if (FormCloseQuery()) QDialog::reject();
}

// QDialog::closeEvent itself calls reject, which asks FormCloseQuery again; the label has not
// changed in between, so the answer is the same and no second message appears.
void TFrmGrade::closeEvent(QCloseEvent *event) {
  if (FormCloseQuery())
    QDialog::closeEvent(event);
  else
    event->ignore();
}

QString TFrmGrade::Total() const { return Label2->text(); }

// Text that does not parse counts as zero, so callers get no error from here.
Currency TFrmGrade::TotalPecas() const {
  std::optional<Currency> total = Currency::ParseBR(Label2->text().toStdString());
  return total ? *total : Currency();
}

// Reads the cells and not Label2. There is no message box here: a text that LerNumero refuses
// throws to the caller, and Somar is the step that catches such cells beforehand. A quantity typed
// below the last batch comes out with an empty batch name.
QList<std::pair<QString, Currency>> TFrmGrade::LinhasPreenchidas() const {
  QList<std::pair<QString, Currency>> linhas;
  for (int linha = 0; linha < Linhas; ++linha) {
    const QString texto = Celula(linha, ColQtd).trimmed();
    if (!texto.isEmpty()) linhas.append({Celula(linha, ColLote), LerNumero(texto)});
  }
  return linhas;
}

// Removes the items of the validity column as well. Label2 keeps its text; Preencher and the two
// buttons are what set it back to "0".
void TFrmGrade::Limpar() { ST1->clearContents(); }

// ---------------------------------------------------------------- the sale screen's side

namespace {

// The grid is found by object name among the menu's direct children, so no pointer to it is stored
// that could outlive it. Null means it was not created or has been deleted.
TFrmGrade *GradeDe(const TFrmMenu &menu) {
  return menu.findChild<TFrmGrade *>("FrmGrade", Qt::FindDirectChildrenOnly);
}

// True while the data set holds a row that is neither posted nor cancelled.
bool Editando(const TADOQuery &ds) {
  return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

}  // namespace

// The menu becomes the parent and owns the grid; a second call keeps the existing one.
void TFrmMenu::CriarGrade() {
  if (!GradeDe(*this)) new TFrmGrade(this);
}

QString TFrmMenu::TotalDaGrade() const {
  TFrmGrade *grade = GradeDe(*this);
  return grade ? grade->Total() : QStringLiteral("0");
}

void TFrmMenu::ButGradeClick() {
  TFrmGrade *grade = GradeDe(*this);
  if (!grade) grade = new TFrmGrade(this);
  dm_.TabLotes.First();
  grade->Preencher(dm_.TabLotes);
  // Anything but OK leaves DBEdit8 as it was.
  if (ExecModal(*grade) != QDialog::Accepted) return;
  // The total is read before the grid may be deleted below: a sum of 0,5 still reaches DBEdit8,
  // though its lines go.
  DBEdit8->setText(grade->Total());
  MoverFoco(DBEdit8);
  // Fewer than one piece: the window goes, and with it the lines typed.
  if (grade->TotalPecas() < Currency::FromInt(1)) delete grade;
}

// The grid must exist when this is called, as its lines are read without a null check.
void TFrmMenu::AdicionarLotes() {
  TFrmGrade *grade = GradeDe(*this);
  TADOQuery &cadProd = dm_.CadProd;
  TADOQuery &parametros = dm_.TabParametros;
  if (!parametros.Active()) parametros.Open();
  const QList<std::pair<QString, Currency>> linhas = grade->LinhasPreenchidas();

  // One unit price for every batch row; the quantity promotion counts the pieces of all batches.
  Currency unitario;
  // Any text other than "0,00" replaces the computed price. The box is reset before the parse
  // result is tested, so a bad value throws once and does not stay for the next call. That throw
  // is outside the try below and goes to the caller.
  if (EdtValorDif->text() != "0,00") {
    std::optional<Currency> valor = Currency::ParseBR(EdtValorDif->text().toStdString());
    const QString texto = EdtValorDif->text();
    EdtValorDif->setText("0,00");
    if (!valor) throw std::runtime_error(("'" + texto + "' não é um valor válido").toStdString());
    unitario = *valor;
  } else {
    // Lines of 3 and 7 pieces are both priced as 10, the total held in Label2.
    unitario = PrecoPorQuantidade(cadProd, CasasDoPreco(parametros), grade->TotalPecas());
  }

  TADOQuery &itens = dm_.VendaDados;
  const int codigo = CodigoVendaAtual();
  const QString indice = cadProd.FieldByName("Indice").AsString();
  const QString descricao = cadProd.FieldByName("Descricao").AsString();
  const QString local = cadProd.FieldByName("Endereco").AsString();
  bool gravado = false;
  try {
    gravado = GravarNaVenda(codigo, [&] {
      if (!itens.Active()) dm_.AbrirItensDaVenda(codigo);
      // An item still being edited is posted first, so the appended rows start from a settled data
      // set.
      if (Editando(itens)) itens.Post();
      for (const auto &[lote, quant] : linhas) {
        itens.Append();
        itens.FieldByName("CodigoVenda").SetAsInteger(codigo);
        itens.FieldByName("CodigoProduto").SetAsString(indice);
        itens.FieldByName("Descricao").SetAsString(descricao + " " + lote);
        itens.FieldByName("Lote").SetAsString(lote);
        itens.FieldByName("ValorUnit").SetAsCurrency(unitario);
        itens.FieldByName("Local").SetAsString(local);
        itens.FieldByName("Quant").SetAsCurrency(quant);
        itens.FieldByName("Operador").SetAsString(Operador());
        itens.FieldByName("Data").SetAsDateTime(QDateTime::currentDateTime());
        const Currency total = MultiplicarEmCentavos(unitario, quant);
        itens.FieldByName("ValorTotal").SetAsCurrency(total);
        // Quantity is derived back from the total so that the two agree: at 0,10 each, 1,234
        // pieces with a total of 0,12 are stored as 1,2. A zero price gives a zero total and skips
        // the division, leaving the quantity as typed.
        if (total > Currency()) itens.FieldByName("Quant").SetAsCurrency(total.Div(unitario, RoundingMode::RoundHalfEven));
        itens.Post();
      }
    });
  } catch (const std::exception &e) {
    // Drops the row caught half-written. The grid is not cleared on this path, so the typed lines
    // remain for another try.
    if (Editando(itens)) itens.Cancel();
    SQL();
    CalcularClick();
    ShowError(ItemNaoIncluido(e));
    return;
  }
  if (!gravado) return;
  SQL();
  CalcularClick();
  grade->Limpar();
  FocarCodigo();
}
