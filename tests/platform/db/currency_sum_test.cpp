// The money aggregate of the embedded database: each value read as the datasets read it, the caller's rule,
// the sum.
#include "platform/db/currency_sum.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "db_fixture.h"
#include "platform/db/connection.h"

namespace {

// Exercises an SQL aggregate that passes each column value through a C++ rounding rule before
// adding it. The fixture opens an SQLite file, the test defines the aggregate on that connection,
// and Soma runs it over one group of rows. Sums come back as integers in ten-thousandths, so 3800
// means 0.38. A null result tells the caller that the aggregate could not do the sum, which is
// different from a sum of zero.
Currency AoCentavoPar(Currency valor) {
  return valor.Round(2, RoundingMode::RoundHalfEven);
}

class CurrencySumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.SetConnectionString(LinkFor(TBackend::SQLite, dir / "shop.db"));
    db.Open();
    db.Execute("CREATE TABLE [Itens] ([Grupo] INTEGER, [Valor] NUMERIC(19,4))");
  }
  // The aggregate over group `grupo`, or null.
  QVariant Soma(int grupo) {
    return db.ExecuteScalar("select SomaAoCentavo(Valor) from Itens where Grupo = :PAR1", {grupo});
  }

  // Declared before db, so that the connection is destroyed first and the folder object after it.
  testsupport::TempDir dir;
  TADOConnection db;
};

TEST_F(CurrencySumTest, EachValueReadAsTheDatasetsReadItGoesThroughTheRuleAndIsAdded) {
  ASSERT_TRUE(db.DefineCurrencySum("SomaAoCentavo", AoCentavoPar));
  struct {
    const char *caso;
    std::vector<const char *> valores;  // SQL literals
    std::optional<int64_t> bruto;       // the sum in ten-thousandths, none when null
  } casos[] = {
      {"no row adds up to zero", {}, 0},
      {"reals to four decimals, then to the even cent", {"0.125", "0.135", "12.345", "-0.125"}, 124800},
      {"a real's fifth decimal rounds to four half to even first", {"0.02505"}, 200},
      {"an integer is whole units", {"7", "-2"}, 50000},
      {"null counts as zero", {"null", "1.005"}, 10000},
      {"a text is left to the caller", {"1.00", "'1,235'"}, std::nullopt},
      {"a value no Currency holds is left to the caller", {"1.00", "1e300"}, std::nullopt},
      {"an integer too large for whole units is left to the caller", {"1.00", "1000000000000000"}, std::nullopt},
      {"a sum past the range is left to the caller", {"900000000000000", "900000000000000"}, std::nullopt},
  };
  int grupo = 0;
  // In the second case the rule gives 0.12, 0.14, 12.34 and -0.12, which add up to 12.48, or
  // 124800. In the third, 0.02505 first becomes 0.0250 and then 0.02; rounded straight to cents it
  // would be 0.03.
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caso);
    // Each case has its own group in the one table, and the group of the first case stays without
    // rows.
    ++grupo;
    // The literals go into the statement as written, so SQLite chooses the storage: 7 stays an
    // integer, 0.125 a real, and '1,235' remains text because it is not a number.
    for (const char *valor : c.valores)
      db.Execute("insert into Itens (Grupo, Valor) values (:PAR1, " + QString::fromLatin1(valor) + ")",
                 {grupo});
    const QVariant soma = Soma(grupo);
    if (c.bruto) {
      EXPECT_EQ(soma.toLongLong(), *c.bruto);
    } else {
      EXPECT_TRUE(soma.isNull()) << soma.toString().toStdString();
    }
  }
}

TEST_F(CurrencySumTest, TheAggregateStaysAcrossAReopeningAndIsNotOfferedOverOdbc) {
  ASSERT_TRUE(db.DefineCurrencySum("SomaAoCentavo", AoCentavoPar));
  db.Execute("insert into Itens (Grupo, Valor) values (1, 0.375)");
  db.Close();
  db.Open();
  // 0.375 rounds to the even cent 0.38. The aggregate was defined before the Close, so the new
  // session must have it without another call.
  EXPECT_EQ(Soma(1).toLongLong(), 3800);
  EXPECT_TRUE(db.DefineCurrencySum("SomaAoCentavo", AoCentavoPar));

  TADOConnection odbc;
  odbc.SetConnectionString(LinkFor(TBackend::Odbc, dir / "shop.db"));
  odbc.Open();
  EXPECT_FALSE(odbc.DefineCurrencySum("SomaAoCentavo", AoCentavoPar));
}

}  // namespace
