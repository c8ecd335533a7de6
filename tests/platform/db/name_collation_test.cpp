// The Brazilian name order: the comparison itself, and the ORDER BY of both database paths.
#include "platform/db/name_collation.h"

#include <QStringList>
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/sql_dialect.h"

namespace {

// Checks the name order at two levels: CompareNames on pairs of UTF-8 texts, then ORDER BY text
// from OrderByName run through a query on each back end. Sign reduces a comparison result to -1, 0
// or 1, because the table fixes the direction and not the size. The fixture builds a new six-row
// table for each test, and Nomes returns the Descricao column in the order the rows arrive.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareNames, AccentsSitBesideTheirLettersAndCaseIsIgnored) {
  struct Case {
    const char *behaviour, *a, *b;
    int order;
  } cases[] = {
      {"an accented capital among the A's", "ÁGUA", "ABACAXI", 1},
      {"an accented capital before the B's", "ÁGUA", "BOLO", -1},
      {"a tilde inside the word", "PÃO", "PUDIM", -1},
      {"the cedilla beside the c", "CAÇA", "CACAU", -1},
      {"case ignored", "abacaxi", "ÁGUA", -1},
      {"case ignored the other way", "Bolo", "ABACAXI", 1},
      {"a shorter name first", "PÃO", "PÃO DE QUEIJO", -1},
      {"a blank before the letters", "PÃO DE QUEIJO", "PÃOZINHO", -1},
      {"digits before letters", "7UP", "ABACAXI", -1},
      {"equal names", "X-SALADA", "X-SALADA", 0},
      {"names equal but for accents: the plain one first", "PAO", "PÃO", -1},
      {"names equal but for case: the capitals first", "PÃO", "Pão", -1},
      {"a letter outside Latin-1", "ŽABA", "ZEBRA", -1},
      {"a broken byte stands for itself", "A\xff", "A", 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Sign(CompareNames(c.a, c.b)), c.order) << c.behaviour;
    // Swapping the arguments must flip the sign: a comparison that disagreed with itself would
    // give a sort no stable answer. A row with order 0 expects 0 both ways.
    EXPECT_EQ(Sign(CompareNames(c.b, c.a)), -c.order) << c.behaviour << " (reversed)";
  }
}

class NameOrderTest : public ::testing::TestWithParam<TBackend> {
 protected:
  void SetUp() override {
    db.SetConnectionString(LinkFor(GetParam(), dir / "shop.db"));
    db.Open();
    db.Execute("CREATE TABLE [Cad_prod] ([Indice] INTEGER PRIMARY KEY AUTOINCREMENT, "
               "[Descricao] VARCHAR(200) COLLATE NOCASE)");
    // The insertion order is deliberately unsorted and fixes the keys: PUDIM gets Indice 1,
    // X-SALADA 2, and so on up to ABACAXI with 6.
    for (const char *nome : {"PUDIM", "X-SALADA", "ÁGUA", "bolo", "PÃO", "ABACAXI"})
      db.Execute("insert into Cad_prod (Descricao) values (:PAR1)", {QString::fromUtf8(nome)});
  }
  QStringList Nomes(const QString &sql, const QVariantList &params = {}) {
    TADOQuery q(&db);
    q.SetSQL(sql);
    // Values go in by position, counted from zero, and before Open runs the query.
    for (int i = 0; i < params.size(); ++i) q.Parameters(i).SetValue(params[i]);
    q.Open();
    QStringList nomes;
    for (q.First(); !q.Eof(); q.Next()) nomes << q.FieldByName("Descricao").AsString();
    return nomes;
  }

  // Declared before db, so it is destroyed after it: the connection goes first, then the folder
  // holding its file.
  testsupport::TempDir dir;
  TADOConnection db{"Test"};
};

TEST_P(NameOrderTest, TheEmbeddedDatabaseOrdersNamesAsABrazilianReadsThem) {
  const QStringList nomes = Nomes("Select * from Cad_prod order by " + OrderByName("Descricao"));
  if (GetParam() == TBackend::SQLite) {
    EXPECT_EQ(nomes, QString::fromUtf8("ABACAXI,ÁGUA,bolo,PÃO,PUDIM,X-SALADA").split(','));
    // The direction is appended after OrderByName's text, so that text must still be valid SQL
    // with a word following it.
    EXPECT_EQ(Nomes("Select * from Cad_prod order by " + OrderByName("Descricao") + " desc").first(), "X-SALADA");
  } else {
    EXPECT_EQ(nomes.size(), 6) << "a file reached through ODBC has no such collation: the text still runs";
  }
  // Look-ups by exact text keep the column's own rules: an accent is no other letter's twin.
  EXPECT_EQ(Nomes("Select * from Cad_prod where Descricao = :PAR1", {"AGUA"}), QStringList());
  // NOCASE folds ASCII letters, so BOLO finds the row stored as bolo.
  EXPECT_EQ(Nomes("Select * from Cad_prod where Descricao = :PAR1", {"BOLO"}), QStringList{"bolo"});
  EXPECT_EQ(Nomes("Select * from Cad_prod where Indice = 2"), QStringList{"X-SALADA"});
}

INSTANTIATE_TEST_SUITE_P(Backends, NameOrderTest, ::testing::Values(TBackend::SQLite, TBackend::Odbc),
                         [](const auto &info) { return BackendName(info.param); });

}  // namespace
