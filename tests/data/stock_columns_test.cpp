// The stock columns an operator may name and the statement that moves a product's stock in place.
#include "data/stock_columns.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/currency_variant.h"
#include "platform/db/sql_dialect.h"
#include "platform/exception.h"
#include "support/test_paths.h"

namespace {

TEST(MovimentoDeEstoqueSql, IsOneStatementThatChangesTheColumnAndTheTotalFromTheRowItself) {
  QStringList soma;
  for (const QString &c : ColunasDeEstoque()) soma << "COALESCE([" + c + "], 0)";
  // SQL Server runs the text as written: no value read before reaches it, only the quantity and the key.
  EXPECT_EQ(TranslateSql(MovimentoDeEstoqueSql("QuantFilial03"), SqlDialect::SqlServer).toStdString(),
            ("update Cad_prod set [QuantFilial03] = COALESCE([QuantFilial03], 0) + :PAR1, QtdEstoque = " +
             soma.join(" + ") + " + :PAR1 where Indice = :PAR2")
                .toStdString());
  EXPECT_THROW(MovimentoDeEstoqueSql("Descricao"), Exception) << "only a stock column reaches the text";
}

// Two tills on one SQLite file, each having read the stock before either writes: both movements count.
TEST(MovimentoDeEstoqueSql, TwoConnectionsMovingTheSameProductBothCount) {
  testsupport::TempDir dir;
  const QString link = "Provider=PDV.SQLite;Data Source=" + QString::fromStdString((dir / "shop.db").string());
  auto dm = std::make_unique<TDM1>(link, "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  TADOConnection &primeiro = dm->Database;
  primeiro.Execute("insert into Cad_prod (Descricao, QuantFilial01, QuantCD, QtdEstoque) values ('X-SALADA', 95, 5, 100)");
  const QVariant indice = primeiro.ExecuteScalar("select max(Indice) from Cad_prod");
  TADOConnection segundo;
  segundo.SetConnectionString(link);
  segundo.Open();
  const QString leitura = "select QtdEstoque from Cad_prod where Indice = :PAR1";
  ASSERT_EQ(primeiro.ExecuteScalar(leitura, {indice}).toInt(), 100);
  ASSERT_EQ(segundo.ExecuteScalar(leitura, {indice}).toInt(), 100);
  const QString sql = MovimentoDeEstoqueSql("QuantFilial01");
  EXPECT_EQ(primeiro.Execute(sql, {CurrencyVariant(Currency::FromInt(-1)), indice}), 1);
  EXPECT_EQ(segundo.Execute(sql, {CurrencyVariant(Currency::FromInt(-1)), indice}), 1);
  EXPECT_EQ(segundo.ExecuteScalar("select QuantFilial01 || '|' || QtdEstoque from Cad_prod where Indice = :PAR1",
                                  {indice})
                .toString()
                .toStdString(),
            "93|98");
}

}  // namespace
