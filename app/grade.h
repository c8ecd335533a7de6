// Read-only grids over a dataset: the rows of a query shown in a QTableWidget, kept in step with the dataset's row.
#pragma once

#include <QStringList>

class QTableWidget;
class QWidget;
class TADOQuery;

// Fills `grade` with the columns of every row of `dados` (money and decimals as "#,##0.00" when `dinheiro`
// names them) and puts the dataset back on the row it was on, which the grid selects.
void PreencherGrade(QTableWidget *grade, TADOQuery &dados, const QStringList &colunas,
                    const QStringList &dinheiro = {});
// The text of `coluna` on the current row of `dados`: money as "#,##0.00" (`casas` decimals) when `dinheiro`
// names it, else the field's own text; empty for a column the dataset lacks.
QString TextoDaCelula(TADOQuery &dados, const QString &coluna, const QStringList &dinheiro, int casas = 2);
// A read-only, whole-row grid with these captions.
QTableWidget *NovaGrade(const QStringList &colunas, QWidget *parent, const char *nome);
// Moves the dataset to the grid's current row (nothing when either is empty).
void SeguirGrade(QTableWidget *grade, TADOQuery &dados);

// While `janela` lives, a mouse-wheel turn over it reaches its focused control as an Up arrow (a turn away
// from the user) or a Down arrow, as the customer search and the cheque window want. Other windows keep their
// wheel: over the options page it scrolls, and never steps a radio button.
void RodaComoSetas(QWidget *janela);
