// The sum of a sale's items as its NFC-e adds them, done by the database.
#include "data/sale_total.h"

#include <QVariant>
#include <exception>

#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

namespace {

// The embedded database's aggregate: CentavosDoItem itself on each item.
constexpr const char *kCentavosDosItens = "CentavosDosItens";

// Over ODBC the statement does what CentavosDoItem does, in whole ten-thousandths so that no double is
// rounded on the way: each item to the cent, an exact half to the even cent (a null total is zero). A value
// is taken only when it is exactly one a Currency writes (SQLite: the double nearest its four decimals, which
// a text never equals; SQL Server: no fifth decimal); any other (more decimals, text, out of range) makes the
// sum null, and the rows are read instead.
QString MontarSomaSql(SqlDialect dialect) {
  const QString exato =
      dialect == SqlDialect::SQLite
          ? QStringLiteral("abs(Valor) < 100000000000 and Valor = round(Valor * 10000, 0) / 10000.0")
          : QStringLiteral("abs(Valor) < 100000000000 and Valor * 10000 = round(Valor * 10000, 0)");
  // Text: a driver may describe the column as a 32-bit integer and cut a large sum.
  return "select case when sum(case when Bruto is null then 1 else 0 end) > 0 then null "
         "else cast(coalesce(sum(Bruto / 100 + case when abs(Bruto % 100) > 50 or (abs(Bruto % 100) = 50 and "
         "(Bruto / 100) % 2 <> 0) then case when Bruto < 0 then -1 else 1 end else 0 end), 0) * 100 as "
         "varchar(20)) end "
         "from (select case when " +
         exato +
         " then cast(round(Valor * 10000, 0) as bigint) end as Bruto "
         "from (select coalesce(ValorTotal, 0) as Valor from VendaDados where CodigoVenda = :PAR1) lidos) "
         "itens";
}

const QString &SomaSql(SqlDialect dialect) {
  static const QString sqlite = MontarSomaSql(SqlDialect::SQLite),
                       sqlServer = MontarSomaSql(SqlDialect::SqlServer);
  return dialect == SqlDialect::SQLite ? sqlite : sqlServer;
}

// Every row read through the datasets: for what neither sum takes, whose reading says what is wrong.
Currency SomaLinhaALinha(TADOConnection &db, int codigo) {
  TADOQuery itens(&db);
  TDM1::Reopen(itens, "Select ValorTotal from VendaDados where CodigoVenda =:PAR1", {codigo});
  Currency soma;
  for (itens.First(); !itens.Eof(); itens.Next())
    soma += CentavosDoItem(itens.FieldByName("ValorTotal").AsCurrency());
  return soma;
}

}  // namespace

Currency SomaDosItensEmCentavos(TADOConnection &db, int codigo) {
  // One statement, not a dataset of every item: the recompute after each item stays as cheap at the 200th.
  static const QString porAgregado =
      QStringLiteral("select %1(ValorTotal) from VendaDados where CodigoVenda = :PAR1")
          .arg(kCentavosDosItens);
  QVariant bruto;
  if (db.DefineCurrencySum(kCentavosDosItens, CentavosDoItem)) {
    bruto = db.ExecuteScalar(porAgregado, {codigo});
  } else {
    try {
      bruto = db.ExecuteScalar(SomaSql(db.Dialect()), {codigo});
    } catch (const std::exception &) {
      // A server that takes the statement otherwise still gets its sale added up, row by row.
      bruto = QVariant();
    }
  }
  bool ok = false;
  const qlonglong valor = bruto.toLongLong(&ok);
  if (bruto.isNull() || !ok) return SomaLinhaALinha(db, codigo);
  return Currency::FromRaw(valor);
}
