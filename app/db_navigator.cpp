// The navigator's buttons.
#include "app/db_navigator.h"

#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

struct Definicao {
  const char *nome, *glifo, *dica;
};

// The glyphs of the platform's navigator; the hint tells each one in words.
const Definicao Definicoes[] = {
    {"nbFirst", "|◀", "Primeiro registro"},  {"nbPrior", "◀", "Registro anterior"},
    {"nbNext", "▶", "Próximo registro"},     {"nbLast", "▶|", "Último registro"},
    {"nbInsert", "+", "Inserir registro"},   {"nbDelete", "−", "Excluir registro"},
    {"nbEdit", "▲", "Editar registro"},      {"nbPost", "✔", "Gravar alterações"},
    {"nbCancel", "✖", "Cancelar alterações"}, {"nbRefresh", "↻", "Atualizar dados"},
};

}  // namespace

TDBNavigator::TDBNavigator(QWidget *parent) : QWidget(parent) {
  auto *l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(1);
  for (size_t i = 0; i < botoes_.size(); ++i) {
    auto *b = new QPushButton(QString::fromUtf8(Definicoes[i].glifo), this);
    b->setObjectName(Definicoes[i].nome);
    b->setToolTip(QString::fromUtf8(Definicoes[i].dica));
    // The focus stays in the grid, with the row being edited.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->setMinimumSize(40, 36);
    l->addWidget(b);
    botoes_[i] = b;
    const auto tipo = static_cast<TNavigateBtn>(i);
    connect(b, &QPushButton::clicked, this, [this, tipo] {
      if (OnClick) OnClick(tipo);
    });
  }
}

QPushButton *TDBNavigator::Botao(TNavigateBtn botao) const { return botoes_[static_cast<size_t>(botao)]; }

void TDBNavigator::Atualizar(int linha, int linhas, bool editando, bool podeIncluir) {
  const bool temLinha = linhas > 0 && linha >= 0;
  Botao(TNavigateBtn::nbFirst)->setEnabled(temLinha && linha > 0);
  Botao(TNavigateBtn::nbPrior)->setEnabled(temLinha && linha > 0);
  Botao(TNavigateBtn::nbNext)->setEnabled(temLinha && linha + 1 < linhas);
  Botao(TNavigateBtn::nbLast)->setEnabled(temLinha && linha + 1 < linhas);
  Botao(TNavigateBtn::nbInsert)->setEnabled(podeIncluir);
  Botao(TNavigateBtn::nbDelete)->setEnabled(podeIncluir && temLinha);
  Botao(TNavigateBtn::nbEdit)->setEnabled(temLinha && !editando);
  Botao(TNavigateBtn::nbPost)->setEnabled(editando);
  Botao(TNavigateBtn::nbCancel)->setEnabled(editando);
  Botao(TNavigateBtn::nbRefresh)->setEnabled(true);
}

// The cell editor open on the current cell (these grids show no widgets of their own in cells).
QLineEdit *EditorDaGrade(QTableWidget *grade) {
  return qobject_cast<QLineEdit *>(grade->indexWidget(grade->currentIndex()));
}

void FecharEditorDaGrade(QTableWidget *grade, bool confirmar) {
  const QModelIndex celula = grade->currentIndex();
  QWidget *editor = grade->indexWidget(celula);
  QAbstractItemDelegate *delegado = grade->itemDelegateForIndex(celula);
  if (!editor || !delegado) return;
  // The view listens to its delegate: the same signals an editor sends when it is left.
  if (confirmar) emit delegado->commitData(editor);
  emit delegado->closeEditor(editor, QAbstractItemDelegate::NoHint);
}
