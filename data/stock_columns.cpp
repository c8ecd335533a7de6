// The stock-column whitelist shared by the sale's stock movement and the push to the central office.
#include "data/stock_columns.h"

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
