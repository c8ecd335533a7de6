// The stock-column whitelist shared by the sale's stock movement and the push to the central office, and the
// statement that moves a product's stock in place.
#include "data/stock_columns.h"

#include "platform/db/sql_dialect.h"
#include "platform/exception.h"

const QStringList &ColunasDeEstoque() {
  static const QStringList colunas = {"QuantFilial01", "QuantFilial02", "QuantFilial03", "QuantFilial04",
                                      "QuantFilial05", "QuantFilial06", "QuantFilial07", "QuantFilial08",
                                      "QuantFilial09", "QuantFilial10", "QuantCD"};
  return colunas;
}

QString ColunaDeEstoqueDoOperador(const QString &operador, const QString &nome) {
  for (const QString &c : ColunasDeEstoque())
    if (c.compare(nome.trimmed(), Qt::CaseInsensitive) == 0) return c;
  throw Exception(("A coluna de estoque \"" + nome + "\" do usuário " + operador +
                   " não é válida. Use QuantFilial01 a QuantFilial10 ou QuantCD.")
                      .toStdString());
}

QString SomaDasColunasDeEstoque() {
  QStringList partes;
  for (const QString &c : ColunasDeEstoque()) partes << "COALESCE(" + QuoteIdentifier(c) + ", 0)";
  return partes.join(" + ");
}

QString MovimentoDeEstoqueSql(const QString &coluna) {
  if (!ColunasDeEstoque().contains(coluna))
    throw Exception(("A coluna de estoque \"" + coluna + "\" não é válida.").toStdString());
  const QString col = QuoteIdentifier(coluna);
  // The right-hand sides read the row as it was before the statement: the new total is the old sum plus :PAR1.
  return "update Cad_prod set " + col + " = COALESCE(" + col + ", 0) + :PAR1, QtdEstoque = " +
         SomaDasColunasDeEstoque() + " + :PAR1 where Indice = :PAR2";
}
