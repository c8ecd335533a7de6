// The product's stock columns a user row may name (Cad_usu.Estoque): the only names that reach SQL as a column.
#pragma once

#include <QString>
#include <QStringList>

// QuantFilial01 to QuantFilial10 and QuantCD, in their own spelling.
const QStringList &ColunasDeEstoque();
// The column `nome` names (case-blind, blanks trimmed), in its own spelling; an Exception
// naming the operator when it is none of them.
QString ColunaDeEstoqueDoOperador(const QString &operador, const QString &nome);
