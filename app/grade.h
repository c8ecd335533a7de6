// Read-only grids over a dataset: the rows of a query shown in a QTableWidget, kept in step with the dataset's row.
#pragma once

#include <QStringList>

class QTableWidget;
class QWidget;
class TADOQuery;

// Fills `grade` with the columns of every row of `dados` (money and decimals as the sale counts them, FormatMoney,
// when `dinheiro` names them) and puts the dataset back on the row it was on, which the grid selects. Each line keeps
// the key of its row, by which SeguirGrade finds it again.
void PreencherGrade(QTableWidget *grade, TADOQuery &dados, const QStringList &colunas,
                    const QStringList &dinheiro = {});
// The text of `coluna` on the current row of `dados`: money as the sale counts it (FormatMoney, `casas` decimals)
// when `dinheiro` names it, else the field's own text; empty for a column the dataset lacks.
QString TextoDaCelula(TADOQuery &dados, const QString &coluna, const QStringList &dinheiro, int casas = 2);
// Keeps on line `linha` of `grade` (its first cell, already set) the key of the current row of `dados`, for a
// grid filled by hand: SeguirGrade and IrParaLinha find that row again by it.
void GuardarChave(QTableWidget *grade, TADOQuery &dados, int linha);
// A read-only, whole-row grid with these captions.
QTableWidget *NovaGrade(const QStringList &colunas, QWidget *parent, const char *nome);
// Moves the dataset to the row that the grid's current line shows, by its key when the dataset has one: another
// window may have reordered the shared dataset since the grid was filled. False when that row is no longer in the
// dataset (the dataset is left where it is, and nothing may act on it as that line's row); true otherwise, also
// when there is no line to follow.
bool SeguirGrade(QTableWidget *grade, TADOQuery &dados);
// The same for line `linha` of the grid.
bool IrParaLinha(QTableWidget *grade, TADOQuery &dados, int linha);

// While `janela` lives, a mouse-wheel turn over it reaches its focused control as an Up arrow (a turn away
// from the user) or a Down arrow, as the customer search and the cheque window want. Other windows keep their
// wheel: over the options page it scrolls, and never steps a radio button.
void RodaComoSetas(QWidget *janela);
