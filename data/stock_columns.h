// The product's stock columns a user row may name (Cad_usu.Estoque): the only names that reach SQL as a column.
#pragma once

#include <QString>
#include <QStringList>

// QuantFilial01 to QuantFilial10 and QuantCD, in their own spelling.
const QStringList &ColunasDeEstoque();
// The column `nome` names (case-blind, blanks trimmed), in its own spelling; an Exception
// naming the operator when it is none of them.
QString ColunaDeEstoqueDoOperador(const QString &operador, const QString &nome);
// The stock columns added up, an empty one counting 0: what QtdEstoque holds.
QString SomaDasColunasDeEstoque();
// One statement that adds :PAR1 (negative to take out) to the product's stock column `coluna` (one of
// ColunasDeEstoque) and to its QtdEstoque, recomputed from the columns, for the product of Indice :PAR2. The
// change is made on the row as the database holds it, so two tills moving the same product both count.
QString MovimentoDeEstoqueSql(const QString &coluna);
