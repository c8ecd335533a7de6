// Read-only grids over a dataset.
#include "app/grade.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QTableWidget>
#include <algorithm>
#include <string>

#include "platform/db/dataset.h"
#include "platform/db/dataset_key.h"
#include "platform/money_text.h"

namespace {
// Where a grid keeps its rows' keys: the key columns on the grid, each row's values on its first cell.
const char *const PropriedadeChave = "ChaveDasLinhas";
// A role apart from the display text, so a row can carry its key without showing it.
constexpr int PapelChave = Qt::UserRole + 1;
}  // namespace

QString TextoDaCelula(TADOQuery &dados, const QString &coluna, const QStringList &dinheiro, int casas) {
  if (!dados.HasField(coluna)) return {};
  TField f = dados.FieldByName(coluna);
  // A null amount gives the field's own text instead of being formatted as zero.
  if (f.IsNull() || !dinheiro.contains(coluna)) return f.AsString();
  return QString::fromStdString(FormatMoney(f.AsCurrency(), std::max(casas, 0)));
}

// Rows follow the dataset's order, so row n shows record n + 1. An inactive dataset leaves the
// grid empty. The walk moves the cursor, which is put back at the end.
void PreencherGrade(QTableWidget *grade, TADOQuery &dados, const QStringList &colunas, const QStringList &dinheiro) {
  grade->setRowCount(0);
  if (!dados.Active()) return;
  const int atual = dados.RecNo();
  grade->setRowCount(dados.RecordCount());
  int linha = 0;
  for (dados.First(); !dados.Eof(); dados.Next(), ++linha) {
    for (int c = 0; c < colunas.size(); ++c)
      grade->setItem(linha, c, new QTableWidgetItem(TextoDaCelula(dados, colunas[c], dinheiro)));
    // Called after the cells are set, because the key is stored on the row's first cell.
    GuardarChave(grade, dados, linha);
  }
  // Record 3 becomes row 2. With no current record, neither the cursor nor the selection is set.
  if (atual > 0) {
    dados.SetRecNo(atual);
    grade->setCurrentCell(atual - 1, 0);
  }
  grade->resizeColumnsToContents();
}

// The dataset must stand on the record shown in `linha`. Without a key or a current record no
// value is stored, and IrParaLinha then goes by position.
void GuardarChave(QTableWidget *grade, TADOQuery &dados, int linha) {
  const QString chave = KeyFieldsOf(dados);
  grade->setProperty(PropriedadeChave, chave);
  QTableWidgetItem *primeira = grade->item(linha, 0);
  if (!primeira || dados.RecNo() < 1) return;
  primeira->setData(PapelChave, chave.isEmpty() ? QVariant() : KeyValueOf(dados, chave));
}

QTableWidget *NovaGrade(const QStringList &colunas, QWidget *parent, const char *nome) {
  auto *grade = new QTableWidget(0, static_cast<int>(colunas.size()), parent);
  grade->setObjectName(nome);
  grade->setHorizontalHeaderLabels(colunas);
  grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grade->setSelectionBehavior(QAbstractItemView::SelectRows);
  grade->setSelectionMode(QAbstractItemView::SingleSelection);
  grade->verticalHeader()->hide();
  grade->horizontalHeader()->setStretchLastSection(true);
  return grade;
}

// False means the row's record is not in the dataset. An inactive dataset or a row outside the
// grid gives true with the cursor untouched, so callers that need a record must test for one
// themselves.
bool IrParaLinha(QTableWidget *grade, TADOQuery &dados, int linha) {
  if (!dados.Active() || linha < 0 || linha >= grade->rowCount()) return true;
  const QString chave = grade->property(PropriedadeChave).toString();
  const QTableWidgetItem *primeira = grade->item(linha, 0);
  const QVariant valor = primeira ? primeira->data(PapelChave) : QVariant();
  // Without a usable key, or when the dataset now has other key columns than the grid was filled
  // with, the row number decides: row 4 goes to record 5.
  if (chave.isEmpty() || valor.isNull() || chave != KeyFieldsOf(dados)) {
    if (linha >= dados.RecordCount()) return false;
    dados.SetRecNo(linha + 1);
    return true;
  }
  if (dados.RecNo() > 0 && KeyValueOf(dados, chave) == valor) return true;
  // Searching by key finds the right record even if rows were added or removed since the grid was
  // filled.
  return dados.Locate(chave, valor);
}

// With nothing selected the current row is -1, so this gives true and leaves the cursor alone.
bool SeguirGrade(QTableWidget *grade, TADOQuery &dados) { return IrParaLinha(grade, dados, grade->currentRow()); }

namespace {
// Turns the wheel into arrow keys for the focused widget, so scrolling moves the selection as the
// keyboard does.
class TRodaComoSetas : public QObject {
 public:
  explicit TRodaComoSetas(QWidget *janela) : QObject(janela), janela_(janela) {}
  bool eventFilter(QObject *alvoDaRoda, QEvent *event) override {
    if (event->type() != QEvent::Wheel) return false;
    // Installed on the application, the filter sees the events of other windows too and must let
    // those pass.
    if (!Dentro(qobject_cast<QWidget *>(alvoDaRoda))) return false;
    QWidget *alvo = QApplication::focusWidget();
    // With the focus outside this window there is nothing to steer, and the wheel is swallowed.
    if (!Dentro(alvo)) return true;
    const int tecla = static_cast<QWheelEvent *>(event)->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down;
    // Press and release are both sent, for widgets that react to either. sendEvent delivers at
    // once, so events on the stack are enough.
    QKeyEvent press(QEvent::KeyPress, tecla, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, tecla, Qt::NoModifier);
    QCoreApplication::sendEvent(alvo, &press);
    QCoreApplication::sendEvent(alvo, &release);
    return true;
  }

 private:
  bool Dentro(QWidget *w) const { return w && (w == janela_ || janela_->isAncestorOf(w)); }
  QWidget *janela_;
};
}  // namespace

void RodaComoSetas(QWidget *janela) {
  // Gone with its window.
  qApp->installEventFilter(new TRodaComoSetas(janela));
}
