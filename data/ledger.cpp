// The code drawn under the write lock, the row inserted through a dataset and the bank-account entry.
#include "data/ledger.h"

#include <QDateTime>

#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/currency_variant.h"
#include "platform/db/dataset.h"

// Draws codes, inserts rows and combines both to write a bank entry. LancarBancario reads the
// account's balance, works out the new one, draws a code and inserts the row. Draw and insert must
// share one transaction, because the lock hints hold only until it ends.
int64_t ProximoCodigo(TADOConnection &db, const QString &tabela, const QString &coluna) {
  QVariant max = db.ExecuteScalar("select MAX(" + coluna + ") from " + tabela + " WITH (UPDLOCK, HOLDLOCK)");
  // MAX over an empty table is null and counts as 0, giving code 1; a highest code of 41 gives 42.
  int64_t codigo = max.isNull() ? 0 : max.toLongLong();
  return codigo < 1 ? 1 : codigo + 1;
}

void InserirLinha(TADOConnection &db, const QString &tabela, const QList<QPair<QString, QVariant>> &campos) {
  TADOQuery q(&db);
  // TOP 0 fetches the columns without loading existing rows.
  q.SetSQL("select TOP 0 * from " + tabela);
  q.Open();
  q.Append();
  for (const auto &[nome, valor] : campos) {
    TField f = q.FieldByName(nome);
    if (IsCurrencyVariant(valor))
      f.SetAsCurrency(valor.value<Currency>());
    else
      f.SetValue(valor);
  }
  q.Post();
}

int64_t LancarBancario(TADOConnection &db, const TLancamentoBancario &l) {
  TADOQuery contas(&db);
  TDM1::Reopen(contas, "Select * from Conta where Conta =:PAR1", {l.ContaDoSaldo});
  const Currency anterior =
      contas.IsEmpty() ? Currency() : Currency::FromDouble(contas.FieldByName("SaldoPrevisto").AsFloat());
  // Only the exact text "Débito" subtracts; any other operation adds. From 100 an entry of 30
  // leaves 70 as a debit and 130 otherwise.
  const Currency atual = l.Operacao == QStringLiteral("Débito") ? anterior - l.Valor : anterior + l.Valor;
  const QDateTime hoje(QDate::currentDate(), QTime(0, 0));
  const int64_t codigo = ProximoCodigo(db, "LancBancario", "Codigo");
  InserirLinha(db, "LancBancario",
               {{"Codigo", qlonglong(codigo)},
                {"Operacao", l.Operacao},
                {"Especie", l.Especie},
                {"Banco", l.Banco},
                {"Conta", l.Conta},
                {"Data", hoje},
                {"Competencia", hoje},
                {"Historico", l.Historico},
                {"Valor", l.Valor.ToDouble()},
                {"SaldoAnterior", anterior.ToDouble()},
                {"SaldoAtual", atual.ToDouble()}});
  return codigo;
}
