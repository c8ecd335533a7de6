// Datasets and connections on SQLite files, through the embedded driver and through ODBC.
#include "platform/db/dataset.h"

#include <gtest/gtest.h>
#include <stdexcept>

#include "db_fixture.h"
#include "platform/db/connection.h"
#include "platform/db/currency_variant.h"
#include "platform/db/data_link.h"
#include "platform/db/dataset_watch.h"
#include "platform/db/db_error.h"
#include "platform/db/sql_dialect.h"
#include "platform/program_files.h"

namespace {

// Close, new text, one parameter, open: how the data module reopens its look-ups.
struct TDM1Like {
  // The parameter is addressed by its position in the new text, so the text has to be set before
  // the value.
  static void Reopen(TADOQuery &q, const QString &sql, const QVariant &value) {
    q.Close();
    q.SetSQL(sql);
    q.Parameters(0).SetValue(value);
    q.Open();
  }
};

// Venda has a generated key, and the other two tables have none, which forces their rows to be
// found by their contents. The declared width of Tipo and the number of columns in Venda are
// relied on by tests below.
const char *const kSchema[] = {
    "CREATE TABLE [Venda] ([Codigo] INTEGER PRIMARY KEY AUTOINCREMENT, [Data] DATETIME, "
    "[Cliente] VARCHAR(255) COLLATE NOCASE, [Tipo] VARCHAR(7) COLLATE NOCASE, [TotalGeral] NUMERIC(19,4), "
    "[Valor5] REAL, [Qtd] INTEGER, [Foto] BLOB)",
    "CREATE TABLE [TabFormas] ([FormaPGTO] VARCHAR(150) COLLATE NOCASE, [Desconsiderar] VARCHAR(5), [QtdImpresso] INTEGER)",
    "CREATE TABLE [LancamentosEstoques] ([Codigo] INTEGER, [Produto] VARCHAR(80), [Quant] REAL)",
};

// Every test of this fixture runs once per backend, each time on a fresh folder with empty tables.
// Link gives the same file name for both backends, so only the driver differs.
class DataSetTest : public ::testing::TestWithParam<TBackend> {
 protected:
  void SetUp() override {
    db.SetConnectionString(Link());
    db.Open();
    for (const char *statement : kSchema) db.Execute(statement);
  }
  QString Link() const { return LinkFor(GetParam(), dir / "shop.db"); }
  // A second till on the same database.
  std::unique_ptr<TADOConnection> Other() const {
    auto other = std::make_unique<TADOConnection>("Other");
    other->SetConnectionString(Link());
    other->Open();
    return other;
  }
  // Opens an empty result just to learn the columns, appends one row and posts it. The code is
  // read from the same dataset after the Post, so Post must have brought the generated key back
  // into the row. TOP is not SQLite syntax, so this text also depends on the dataset layer
  // translating it.
  int AddSale(const QString &cliente, Currency total, const QDateTime &data = QDateTime(QDate(2026, 12, 15), QTime(10, 30))) {
    TADOQuery q(&db, "Venda");
    q.SetSQL("Select TOP 0* from Venda order by codigo");
    q.Open();
    q.Append();
    q.FieldByName("Cliente").SetAsString(cliente);
    q.FieldByName("TotalGeral").SetAsCurrency(total);
    q.FieldByName("Data").SetAsDateTime(data);
    q.Post();
    return q.FieldByName("Codigo").AsInteger();
  }

  // Destroyed after db, which is declared below it.
  testsupport::TempDir dir;
  TADOConnection db{"Test"};
};

TEST_P(DataSetTest, InsertReadsTheIdentityBackAndMoneyAndDatesRoundTripExactly) {
  // The milliseconds matter: they must survive the round trip although the displayed text leaves
  // them out.
  QDateTime when(QDate(2026, 12, 15), QTime(23, 59, 58, 123));
  int first = AddSale("MARIA", Currency::FromRaw(123456789012345), when);  // 12 345 678 901,2345
  int second = AddSale("JOÃO", Currency::FromRaw(1));
  EXPECT_GT(first, 0);
  EXPECT_EQ(second, first + 1);

  TADOQuery q(&db, "Venda");
  q.SetSQL("Select * from Venda where codigo =:PAR1");
  q.ParamByName("PAR1").SetValue(first);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  // The amount has 15 significant digits, as many as a double is sure to give back, and the field
  // is found here under a name in another case.
  EXPECT_EQ(q.FieldByName("totalgeral").AsCurrency(), Currency::FromRaw(123456789012345));
  EXPECT_EQ(q.FieldByName("TotalGeral").AsString(), QString::fromUtf8("12345678901,2345"));
  EXPECT_EQ(q.FieldByName("Data").AsDateTime(), when);
  EXPECT_EQ(q.FieldByName("Data").AsString(), "15/12/2026 23:59:58");
  EXPECT_TRUE(q.Locate("Data", when));
  EXPECT_TRUE(q.FieldByName("Valor5").IsNull());
  // Both drivers store one text form, so dates written by either compare in time order.
  EXPECT_EQ(db.ExecuteScalar("select '' || Data from Venda where codigo =:PAR1", {first}).toString(),
            "2026-12-15 23:59:58.123");

  TADOQuery sum(&db, "Soma");
  sum.SetSQL("Select sum(TotalGeral) as VTOT from Venda");
  sum.Open();
  // The second sale adds a single ten-thousandth, so the total ends in 346 instead of 345; any
  // loss of precision in the sum would show.
  EXPECT_EQ(sum.FieldByName("VTOT").AsCurrency(), Currency::FromRaw(123456789012346));
}

TEST_P(DataSetTest, DateRangeParametersFindTheDaysSales) {
  AddSale("ONTEM", Currency::FromInt(1), QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59)));
  AddSale("HOJE CEDO", Currency::FromInt(2), QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
  AddSale("HOJE TARDE", Currency::FromInt(3), QDateTime(QDate(2026, 12, 15), QTime(18, 0)));
  AddSale("AMANHÃ", Currency::FromInt(4), QDateTime(QDate(2026, 12, 16), QTime(0, 0)));
  TADOQuery q(&db, "Venda");
  // The range includes its start and excludes its end, so the sale at midnight on the 16th stays
  // out while one at midnight on the 15th is found.
  q.SetSQL("Select * from Venda where data >=:PAR1 and data <:PAR2 order by Data");
  // A bare date has to compare as the start of its day; a form that sorted after the stored
  // midnight would lose "HOJE CEDO".
  q.Parameters(0).SetValue(QDate(2026, 12, 15));
  q.Parameters(1).SetValue(QDateTime(QDate(2026, 12, 16), QTime(0, 0)));
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("Cliente").AsString(), "HOJE CEDO");
  q.Next();
  EXPECT_EQ(q.FieldByName("Cliente").AsString(), "HOJE TARDE");
}

TEST_P(DataSetTest, HostileTextIsDataInEveryQuery) {
  const QString hostile[] = {"O'Brien", "50% off", "a_b", "x'; drop table Venda; --", "-- comentário", "[abc]"};
  for (const QString &text : hostile) AddSale(text, Currency::FromInt(1));
  // These two rows are what an unescaped pattern would also catch: "50% off" matches "50 reais
  // off", and "a_b" matches "axb".
  AddSale("50 reais off", Currency::FromInt(1));
  AddSale("axb", Currency::FromInt(1));
  TADOQuery q(&db, "Venda");
  for (const QString &text : hostile) {
    q.Close();
    q.SetSQL("Select * from Venda where cliente =:PAR1");
    q.Parameters(0).SetValue(text);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1) << text.toStdString();
    q.Close();
    // The clause names the escape character that EscapeLike puts into the value, so the two have
    // to be used together.
    q.SetSQL("Select * from Venda where cliente like :PAR1" + LikeEscapeClause());
    q.Parameters(0).SetValue(EscapeLike(text));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1) << "LIKE " << text.toStdString();
    EXPECT_EQ(q.FieldByName("Cliente").AsString(), text);
  }
  q.Close();
  // The LIKE text of the last turn is still set, because Close keeps the SQL; only the value
  // changes.
  q.Parameters(0).SetValue(EscapeLike("%"));
  q.Open();
  EXPECT_TRUE(q.IsEmpty()) << "a typed % finds nothing";
  // Six hostile texts and two decoys. The full count also shows that the text with "drop table"
  // was stored and never run.
  EXPECT_EQ(db.ExecuteScalar("select count(*) from Venda").toInt(), 8);
}

TEST_P(DataSetTest, EditPostCancelAndDeleteWriteTheRowByItsKey) {
  int a = AddSale("ANA", Currency::FromInt(10));
  int b = AddSale("BIA", Currency::FromInt(20));
  TADOQuery q(&db, "Venda");
  q.SetSQL("Select * from Venda order by codigo");
  q.Open();
  ASSERT_TRUE(q.Locate("Codigo", b));
  q.Edit();
  // Text is read in Brazilian form, with the dot grouping thousands and the comma before the
  // decimals, so the column receives 1234.56.
  q.FieldByName("TotalGeral").SetAsString("1.234,56");
  q.FieldByName("Tipo").SetAsString("Fechamento");  // wider than the column: cut
  q.Post();
  EXPECT_EQ(q.State(), TDataSetState::dsBrowse);
  // Tipo is VARCHAR(7), which leaves "Fechame". SQLite does not enforce declared widths, so the
  // cut has to happen before the row is written.
  EXPECT_EQ(db.ExecuteScalar("select Tipo from Venda where Codigo = :PAR1", {b}).toString(), "Fecham" + QString("e"));
  EXPECT_EQ(db.ExecuteScalar("select count(*) from Venda where TotalGeral = 1234.56").toInt(), 1);

  q.Edit();
  q.FieldByName("Cliente").SetAsString("OUTRA");
  q.Cancel();
  EXPECT_EQ(q.FieldByName("Cliente").AsString(), "BIA");

  // The rows are ordered by code, so this moves to ANA; after the Delete the cursor rests on the
  // row that followed, BIA.
  q.First();
  q.Delete();
  EXPECT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("Codigo").AsInteger(), b);
  EXPECT_EQ(db.ExecuteScalar("select count(*) from Venda where Codigo = :PAR1", {a}).toInt(), 0);
}

TEST_P(DataSetTest, APostWatcherSeesTheRowBeforeAndAfterItIsWrittenAndCanStopThePost) {
  const int a = AddSale("ANA", Currency::FromInt(10));
  TADOQuery q(&db, "Venda");
  q.SetSQL("Select * from Venda order by codigo");
  q.Open();
  QStringList visto;
  bool recusar = false;
  // Called once before the write with escrito false and once after it with true. It reads both the
  // pending value and the stored one, so "antes BIA/ANA" means that BIA is being posted while the
  // table still holds ANA.
  SetPostWatcher(q, [&](TADOQuery &d, bool escrito) {
    // What the table holds at each side of the write, beside what the dataset is posting.
    visto << QString(escrito ? "depois " : "antes ") + d.FieldByName("Cliente").AsString() + "/" +
                 db.ExecuteScalar("select Cliente from Venda where Codigo = :PAR1", {a}).toString();
    if (recusar && !escrito) throw std::runtime_error("recusado");
  });
  q.Edit();
  q.FieldByName("Cliente").SetAsString("BIA");
  q.Post();
  EXPECT_EQ(visto, (QStringList{"antes BIA/ANA", "depois BIA/BIA"}));

  visto.clear();
  recusar = true;
  q.Edit();
  q.FieldByName("Cliente").SetAsString("CAIO");
  // The watcher's own exception type comes out of Post unchanged. It is thrown before the write,
  // so there is no second call and the table keeps BIA.
  EXPECT_THROW(q.Post(), std::runtime_error);
  EXPECT_EQ(visto, QStringList{"antes CAIO/BIA"});
  EXPECT_EQ(q.State(), TDataSetState::dsEdit) << "the edit stays, unwritten";
  q.Cancel();

  visto.clear();
  // A null watcher removes the previous one, and later posts run without any call.
  SetPostWatcher(q, nullptr);
  q.Edit();
  q.FieldByName("Cliente").SetAsString("DORA");
  q.Post();
  EXPECT_EQ(visto, QStringList{});
  EXPECT_EQ(db.ExecuteScalar("select Cliente from Venda where Codigo = :PAR1", {a}).toString(), "DORA");
}

TEST_P(DataSetTest, TableWithoutKeyChangesExactlyOneMatchingRow) {
  db.Execute("insert into TabFormas values ('DINHEIRO', '01', 1)");
  db.Execute("insert into TabFormas values ('PIX', '04', 1)");
  db.Execute("insert into TabFormas values ('PIX', '04', 1)");
  TADOQuery q(&db, "TabFormas");
  q.SetSQL("Select * from TabFormas order by formapgto");
  q.Open();
  // The two PIX rows are identical and the table has no key, so matching on column values alone
  // would change both.
  ASSERT_TRUE(q.Locate("FormaPGTO", "pix", loCaseInsensitive));
  q.Edit();
  q.FieldByName("QtdImpresso").SetAsInteger(2);
  q.Post();
  EXPECT_EQ(db.ExecuteScalar("select count(*) from TabFormas where QtdImpresso = 2").toInt(), 1);
  // The dataset must look for the row as it was just posted, with QtdImpresso 2, and remove one
  // row only; the other PIX and DINHEIRO remain.
  q.Delete();
  EXPECT_EQ(db.ExecuteScalar("select count(*) from TabFormas where FormaPGTO = 'PIX'").toInt(), 1);
  EXPECT_EQ(db.ExecuteScalar("select count(*) from TabFormas").toInt(), 2);

  // Float columns of a keyless row are matched too (0.1 + 0.2 is not 0.3 in binary).
  db.Execute("insert into LancamentosEstoques values (1, 'A', 0.1 + 0.2), (2, 'B', 1e20)");
  TADOQuery l(&db, "LancEstoque");
  l.SetSQL("Select * from LancamentosEstoques order by codigo");
  l.Open();
  // 0.1 + 0.2 is stored as 0.30000000000000004, so a comparison using a shortened decimal form
  // would find no row and the Post would fail. The value 1e20 covers the large end in the same
  // way.
  for (int i = 0; i < 2; ++i, l.Next()) {
    l.Edit();
    l.FieldByName("Produto").SetAsString("X");
    l.Post();
  }
  EXPECT_EQ(db.ExecuteScalar("select count(*) from LancamentosEstoques where Produto = 'X'").toInt(), 2);
}

TEST_P(DataSetTest, RowChangedByAnotherTillFailsThePostAndKeepsTheEdit) {
  int a = AddSale("ANA", Currency::FromInt(10));
  TADOQuery q(&db, "Venda");
  q.SetSQL("Select * from Venda");
  q.Open();
  // The temporary connection is gone at the end of this statement, so the Post below fails because
  // the row is missing and not because of a lock.
  Other()->Execute("delete from Venda where Codigo = :PAR1", {a});
  q.Edit();
  q.FieldByName("Cliente").SetAsString("NOVO");
  // The update finds no row with that key, and this must surface as an error instead of passing as
  // a successful write.
  EXPECT_THROW(q.Post(), EDatabaseError);
  EXPECT_EQ(q.State(), TDataSetState::dsEdit);
  q.Cancel();
  // Cancel drops only the pending values; the deleted row leaves the dataset once Refresh reads
  // the table again.
  q.Refresh();
  EXPECT_TRUE(q.IsEmpty());
}

TEST_P(DataSetTest, NavigationAndTheAfterScrollEvent) {
  for (const char *c : {"A", "B", "C"}) AddSale(c, Currency::FromInt(1));
  TADOQuery q(&db, "Venda");
  QStringList seen;
  // Opening reports A, the two moves report B and C, and the Next that runs past C reports
  // nothing. Prior then gives B and Last gives C, which makes the five entries expected below.
  q.AfterScroll = [&](TADOQuery &d) { seen << d.FieldByName("Cliente").AsString(); };
  q.SetSQL("Select * from Venda order by cliente");
  q.Open();
  EXPECT_TRUE(q.Bof());
  EXPECT_EQ(q.RecordCount(), 3);
  QStringList walked;
  // Eof turns true only when Next is called on the last row, not on arriving there, so the loop
  // visits C too. The cursor stays on C, which is why the Prior afterwards lands on B.
  while (!q.Eof()) {
    walked << q.FieldByName("Cliente").AsString();
    q.Next();
  }
  EXPECT_EQ(walked, (QStringList{"A", "B", "C"}));
  q.Prior();
  q.Last();
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(seen, (QStringList{"A", "B", "C", "B", "C"}));
  EXPECT_TRUE(q.Locate("Cliente", "b", loCaseInsensitive | loPartialKey));
  // Without loCaseInsensitive the comparison is exact even though the column is NOCASE in the
  // database. A failed search leaves the cursor on the row found before, the second counting from
  // 1.
  EXPECT_FALSE(q.Locate("Cliente", "b"));
  EXPECT_EQ(q.RecNo(), 2);

  seen.clear();
  q.Close();
  q.SetSQL("Select * from Venda where cliente = :PAR1");
  q.Parameters(0).SetValue("NINGUÉM");
  q.Open();
  EXPECT_TRUE(q.Eof() && q.Bof());
  EXPECT_TRUE(seen.isEmpty()) << "opening an empty result does not scroll";
  // With no current row a field reads as null and does not throw.
  EXPECT_TRUE(q.FieldByName("Cliente").IsNull());
  q.Append();
  EXPECT_EQ(seen.size(), 1) << "appending scrolls to the new row";
  q.Cancel();
  EXPECT_TRUE(q.IsEmpty());
}

TEST_P(DataSetTest, TransactionsCommitAndRollBack) {
  db.BeginTrans();
  AddSale("DESFEITA", Currency::FromInt(1));
  db.RollbackTrans();
  db.BeginTrans();
  AddSale("FEITA", Currency::FromInt(1));
  db.CommitTrans();
  // The count comes through a separate connection, so it shows what was really committed and not
  // just what db can see of its own work.
  EXPECT_EQ(Other()->ExecuteScalar("select count(*) from Venda").toInt(), 1);
  EXPECT_EQ(db.ExecuteScalar("select Cliente from Venda").toString(), "FEITA");
  // The transaction has already ended, and a commit with none open is an error.
  EXPECT_THROW(db.CommitTrans(), EDatabaseError);
}

TEST_P(DataSetTest, CodesDrawnAsMaxPlusOneAreHeldUnderTheLock) {
  // An empty table starts at 1. The call leaves its transaction open, which is what reserves the
  // number until the row is inserted and committed.
  EXPECT_EQ(db.BeginTransDrawCode("LancamentosEstoques", "Codigo"), 1);
  db.Execute("insert into LancamentosEstoques (Codigo, Produto) values (1, 'A')");
  // A second till cannot draw while the first has not committed.
  auto other = Other();
  // A limit of one second keeps the expected failure short. The connection is opened again
  // afterwards so that it starts out with the new limit.
  other->SetCommandTimeout(1);
  other->Close();
  other->Open();
  EXPECT_THROW(other->BeginTransDrawCode("LancamentosEstoques", "Codigo"), EDatabaseError);
  // A draw that fails must not leave a transaction behind, or the next draw on this connection
  // would start inside it.
  EXPECT_FALSE(other->InTransaction());
  db.CommitTrans();
  // The first till's row is committed by now, so the highest code is 1 and the next is 2.
  EXPECT_EQ(other->BeginTransDrawCode("LancamentosEstoques", "Codigo"), 2);
  other->RollbackTrans();
}

TEST_P(DataSetTest, ACodeDrawnAmongSomeRowsCountsOnlyThose) {
  db.Execute("insert into LancamentosEstoques (Codigo, Produto) values (7, 'A')");
  // No row has Produto B, so the count starts at 1 despite the 7 that belongs to A; the second
  // draw looks at A's rows and gives 7 + 1.
  EXPECT_EQ(db.BeginTransDrawCode("LancamentosEstoques", "Codigo", "Produto =:PAR1", {QString("B")}), 1);
  // Each draw opens a transaction, so this one has to end before the next can begin.
  db.RollbackTrans();
  EXPECT_EQ(db.BeginTransDrawCode("LancamentosEstoques", "Codigo", "Produto =:PAR1", {QString("A")}), 8);
  db.RollbackTrans();
}

// A write that meets the other till's lock waits for it as long as it lasts, and the watcher hears of the wait (at
// each turn) and of its end; without a watcher the wait still ends at the time-out.
TEST_P(DataSetTest, AWriteWaitsForTheOtherTillsLockWhileTheWatcherIsTold) {
  if (GetParam() != TBackend::SQLite) GTEST_SKIP() << "the ODBC path waits inside its driver";
  auto other = Other();
  // The draw leaves its transaction open, and that holds the lock the insert below runs into.
  other->BeginTransDrawCode("LancamentosEstoques", "Codigo");
  QStringList ouvido;
  // The watcher is set for the class, not for one connection. It is called on every turn of the
  // wait, so repeats are dropped and only changes of state are recorded.
  TADOConnection::SetLockWaitWatcher([&](bool esperando) {
    if (ouvido.isEmpty() || ouvido.back() != (esperando ? "esperando" : "livre"))
      ouvido << (esperando ? "esperando" : "livre");
    // The other till lets go after a few turns of the wait.
    if (esperando && other->InTransaction()) other->RollbackTrans();
  });
  // This call blocks until the lock is free. Everything runs on one thread, so the other till can
  // only let go from inside the watcher.
  db.Execute("insert into LancamentosEstoques (Codigo, Produto) values (1, 'A')");
  // The lambda refers to local variables, so it has to be removed before they go out of scope.
  TADOConnection::SetLockWaitWatcher(nullptr);
  EXPECT_EQ(ouvido, (QStringList{"esperando", "livre"}));
  EXPECT_EQ(Other()->ExecuteScalar("select count(*) from LancamentosEstoques").toInt(), 1);
}

TEST_P(DataSetTest, ErrorsAreReportedInPortuguese) {
  TADOQuery q(&db, "Venda");
  q.SetSQL("Select * from Venda where codigo =:PAR1");
  EXPECT_THROW(q.Open(), EDatabaseError) << "a parameter without a value";
  // The failed Open does no lasting harm: giving the value is enough for the same query to open.
  q.Parameters(0).SetValue(1);
  q.Open();
  EXPECT_THROW(q.FieldByName("NaoExiste"), EDatabaseError);
  EXPECT_THROW(q.FieldByName("Cliente").SetAsString("x"), EDatabaseError) << "not in edit mode";
  q.Append();
  // Text that is not a number is rejected on assignment, before any Post.
  EXPECT_THROW(q.FieldByName("TotalGeral").SetAsString("abc"), EDatabaseError);
  q.Cancel();
  TADOQuery bad(&db, "Bad");
  bad.SetSQL("Select * from TabelaQueNaoExiste");
  EXPECT_THROW(bad.Open(), EDatabaseError);
  TADOQuery sum(&db, "Soma");
  sum.SetSQL("Select count(*) as N from Venda");
  sum.Open();
  // Edit and the assignment are accepted on a computed column; the refusal comes when Post has no
  // table column to write to.
  sum.Edit();
  sum.FieldByName("N").SetAsInteger(5);
  EXPECT_THROW(sum.Post(), EDatabaseError) << "a computed column cannot be written";
}

TEST_P(DataSetTest, AClosedConnectionConnectsWhenADataSetOpens) {
  TADOConnection lazy("Lazy");
  lazy.SetConnectionString(Link());
  TADOQuery q(&lazy, "Venda");
  q.SetSQL("Select TOP 0* from Venda");
  q.Open();
  EXPECT_TRUE(lazy.Connected());
  // All the columns of Venda are described even though TOP 0 returns no rows.
  EXPECT_EQ(q.FieldCount(), 8);
}

// A text reopened with new values runs on a statement kept prepared: what another till
// changed, added or removed in between is read, never a row kept from before.
TEST_P(DataSetTest, ReopenedTextReadsWhatAnotherTillChanged) {
  int a = AddSale("ANA", Currency::FromInt(10));
  const QString lookup = "Select * from Venda where Cliente = :PAR1 or Codigo = :PAR2";
  // Runs the same text each time with new values, which is the case where a prepared statement can
  // be used again.
  auto reopen = [&](TADOQuery &q, const QString &cliente, int codigo) {
    q.Close();
    q.SetSQL(lookup);
    q.Parameters(0).SetValue(cliente);
    q.Parameters(1).SetValue(codigo);
    q.Open();
  };
  TADOQuery q(&db, "Venda");
  reopen(q, "ANA", 0);
  ASSERT_EQ(q.RecordCount(), 1);
  auto other = Other();
  other->Execute("update Venda set TotalGeral = 25.5, Qtd = 3 where Codigo = :PAR1", {a});
  reopen(q, "ANA", 0);
  ASSERT_EQ(q.RecordCount(), 1);
  // 25.5 in ten-thousandths is 255000.
  EXPECT_EQ(q.FieldByName("TotalGeral").AsCurrency(), Currency::FromRaw(255000));
  EXPECT_EQ(q.FieldByName("Qtd").AsInteger(), 3);
  other->Execute("insert into Venda (Cliente) values ('BIA')");
  // The OR brings back two rows, BIA by name and ANA by code; once ANA is deleted the same values
  // find only BIA.
  reopen(q, "BIA", a);
  EXPECT_EQ(q.RecordCount(), 2);
  other->Execute("delete from Venda where Codigo = :PAR1", {a});
  reopen(q, "BIA", a);
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("Cliente").AsString(), "BIA");
  EXPECT_TRUE(q.FieldByName("TotalGeral").IsNull());

  // A column the back office adds is a column of the next open (the SQLite ODBC driver of the
  // ODBC path keeps its own description of the table, so this is the embedded driver's).
  if (GetParam() != TBackend::SQLite) return;
  // The star was expanded when the statement was prepared, so the changed table must lead to a
  // fresh list of columns.
  other->Execute("alter table Venda add column Extra VARCHAR(10)");
  other->Execute("update Venda set Extra = 'X'");
  reopen(q, "BIA", a);
  ASSERT_TRUE(q.HasField("Extra"));
  EXPECT_EQ(q.FieldByName("Extra").AsString(), "X");
}

// The scroll event of a dataset may run the very text that dataset was opened with.
TEST_P(DataSetTest, TextRunAgainInsideItsOwnScrollEvent) {
  for (const char *c : {"A", "B"}) AddSale(c, Currency::FromInt(1));
  const QString text = "Select * from Venda where Cliente >= :PAR1 order by Cliente";
  TADOQuery inner(&db, "Inner");
  QStringList seen;
  TADOQuery outer(&db, "Outer");
  // The event fires during the outer Open and again on Next, each time running the same text on
  // the same connection. The two datasets must not share one running statement, or the inner run
  // would disturb the outer rows. Starting from A the inner query finds two rows, and starting
  // from B just one.
  outer.AfterScroll = [&](TADOQuery &d) {
    TDM1Like::Reopen(inner, text, d.FieldByName("Cliente").AsString());
    seen << QString::number(inner.RecordCount());
  };
  TDM1Like::Reopen(outer, text, "A");
  EXPECT_EQ(outer.RecordCount(), 2);
  outer.Next();
  EXPECT_EQ(seen, (QStringList{"2", "1"}));
  EXPECT_EQ(outer.FieldByName("Cliente").AsString(), "B");
}

// Expression columns take their kind from their values: numbers read in Brazilian form.
TEST_P(DataSetTest, ExpressionColumnsReadAsTheirValues) {
  AddSale("ANA", Currency::FromInt(10));
  TADOQuery q(&db, "Soma");
  q.SetSQL("select count(*) as N, sum(TotalGeral) / 4.0 as Quarto, max(Cliente) as Nome, null as Nada from Venda");
  // The second round reopens the same text, so the kinds worked out from the values must hold on a
  // repeated run as well. The total of 10 divided by 4.0 shows as "2,5".
  for (int round = 0; round < 2; ++round) {
    q.Close();
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("Quarto").AsString(), "2,5");
    EXPECT_EQ(q.FieldByName("Nome").AsString(), "ANA");
    EXPECT_TRUE(q.FieldByName("Nada").IsNull());
  }
}

// The last argument turns the backend into the suffix of each test name; GoogleTest accepts only
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Backends, DataSetTest, ::testing::Values(TBackend::SQLite, TBackend::Odbc),
                         [](const auto &info) { return BackendName(info.param); });

TEST(TADOConnection, DataLinkFileBesideTheProgramSelectsTheEmbeddedFile) {
  testsupport::TempDir dir;
  SetProgramDir(dir.Path());
  // The file name differs in case from the one in the connection string, so on a case-sensitive
  // file system the lookup has to ignore case.
  testsupport::WriteFile(dir / "kolva.UDL", "[oledb]\r\nProvider=PDV.SQLite;Data Source=loja.db\r\n");
  TADOConnection db("Udl");
  db.SetConnectionString("FILE NAME=Kolva.udl");
  db.Open();
  db.Execute("create table t (a integer)");
  db.Close();
  // The program folder is shared by the whole process and is reset so that later tests do not see
  // this one.
  SetProgramDir({});
  // The relative data source is placed in the program folder, not in the current folder.
  EXPECT_TRUE(std::filesystem::exists(dir / "loja.db"));
}

TEST(TADOConnection, FixedWindowsFolderOfTheDataLinkIsTheProgramsFolder) {
  testsupport::TempDir dir;
  SetProgramDir(dir.Path());
  testsupport::WriteFile(dir / "Kolva.udl", "Provider=PDV.SQLite;Data Source=loja.db\r\n");
  TADOConnection db("Fixed");
  // The Windows folder is dropped and just the file name is looked up beside the program.
  db.SetConnectionString(QString::fromUtf8("FILE NAME=C:\\Venda Balcão\\Kolva.udl"));
  db.Open();
  db.Close();
  SetProgramDir({});
  EXPECT_TRUE(std::filesystem::exists(dir / "loja.db"));
}

TEST(SqlServerOdbcConnectionString, MapsTheDataLinkProperties) {
  struct Case {
    const char *behaviour, *link, *odbc;
  } cases[] = {
      {"login and password", "Provider=SQLOLEDB.1;Data Source=SRV\\SQL;Initial Catalog=Loja;User ID=sa;Password=abc",
       "DRIVER={D};SERVER=SRV\\SQL;DATABASE=Loja;UID=sa;PWD=abc;"},
      {"password with separators in braces", "Provider=SQLOLEDB.1;Data Source=s;User ID=sa;Password=\"a;b}c\"",
       "DRIVER={D};SERVER=s;UID=sa;PWD={a;b}}c};"},
      {"Windows login", "Provider=SQLNCLI11;Data Source=s;Integrated Security=SSPI;Initial Catalog=L",
       "DRIVER={D};SERVER=s;DATABASE=L;Trusted_Connection=yes;"},
      {"encryption switches", "Provider=MSOLEDBSQL;Data Source=s;User ID=u;Password=p;Use Encryption for Data=True;"
                              "Trust Server Certificate=True",
       "DRIVER={D};SERVER=s;UID=u;PWD=p;Encrypt=yes;TrustServerCertificate=yes;"},
  };
  // Only properties present in the link appear in the result, so the second case has no DATABASE.
  // A value with separators is wrapped in braces and its closing brace doubled: a;b}c becomes
  // {a;b}}c}.
  for (const Case &c : cases)
    EXPECT_EQ(SqlServerOdbcConnectionString(TDataLink::Parse(c.link), "D").toStdString(), c.odbc) << c.behaviour;
}

TEST(TADOConnection, FailedConnectionNeverShowsThePassword) {
  testsupport::TempDir dir;
  // A driver name that does not exist makes Open fail at once, without a server being needed.
  TADOConnection::SetOdbcDriver("Driver That Is Not Installed");
  TADOConnection db("Secret");
  db.SetConnectionString("Provider=SQLOLEDB.1;Data Source=servidor;User ID=sa;Password=Segredo#123");
  try {
    db.Open();
    ADD_FAILURE() << "opened";
  } catch (const EDatabaseError &e) {
    // Driver messages may repeat parts of the connection string, so the text is searched for the
    // start of the password as well as for the Portuguese explanation.
    EXPECT_EQ(std::string(e.what()).find("Segredo"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Não foi possível conectar"), std::string::npos) << e.what();
  }
  // The driver name is static and would otherwise stay wrong for every later ODBC connection.
  TADOConnection::SetOdbcDriver(TestOdbcDriver());
  TADOConnection unknown("Unknown");
  unknown.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb");
  // A provider with no matching backend is reported as a database error when opening, not when the
  // string is set.
  EXPECT_THROW(unknown.Open(), EDatabaseError);
}

}  // namespace
