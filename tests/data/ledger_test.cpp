// The code drawn as max + 1 under the write lock and the bank-account entry written with it.
#include "data/ledger.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "support/test_paths.h"

namespace {

// Runs the code draw and the bank-entry insert against a SQLite file in the fixture's own
// temporary directory. A test prepares the tables with plain SQL, opens a transaction through
// BeginTransDrawCode, writes with LancarBancario and reads the rows back as text to compare. The
// transaction stays open from the draw to the commit, which lets one test set a second connection
// against the lock.
class LedgerTest : public ::testing::Test {
 protected:
  LedgerTest() : dm(std::make_unique<TDM1>(Link(), "FILE NAME=" + Path("Servidor.udl"))) {}
  QString Path(const char *nome) const { return QString::fromStdString((dir / nome).string()); }
  QString Link() const { return "Provider=PDV.SQLite;Data Source=" + Path("shop.db"); }
  // Gives one string per row with its fields joined by '|', so a whole result compares as one
  // text; a null or empty field shows as nothing between two bars.
  QStringList Linhas(const QString &sql) {
    TADOQuery q(&dm->Database);
    TDM1::Reopen(q, sql);
    QStringList linhas;
    for (q.First(); !q.Eof(); q.Next()) {
      QStringList campos;
      for (int i = 0; i < q.FieldCount(); ++i) campos << q.Fields(i).AsString();
      linhas << campos.join('|');
    }
    return linhas;
  }
  // Declared before dm because the constructor builds both paths from it, and so destroyed only
  // after dm is gone.
  testsupport::TempDir dir;
  std::unique_ptr<TDM1> dm;
};

TEST_F(LedgerTest, TheNextCodeIsTheHighestPlusOneAndNeverBelowOne) {
  TADOConnection &db = dm->Database;
  struct {
    const char *caso;
    const char *insert;  // nullptr: the table is empty
    int64_t esperado;
  } casos[] = {
      {"an empty table", nullptr, 1},
      {"a code of zero", "insert into LancBancario (Codigo) values (0)", 1},
      {"a negative code", "insert into LancBancario (Codigo) values (-5)", 1},
      {"the highest code", "insert into LancBancario (Codigo) values (7), (3)", 8},
  };
  for (const auto &c : casos) {
    // Each case starts from an empty table, or the highest code of an earlier one would carry
    // over.
    db.Execute("delete from LancBancario");
    if (c.insert) db.Execute(c.insert);
    EXPECT_EQ(ProximoCodigo(db, "LancBancario", "Codigo"), c.esperado) << c.caso;
  }
}

TEST_F(LedgerTest, AnEntryTakesTheNamedAccountsBalanceAndLeavesTheAccountAlone) {
  TADOConnection &db = dm->Database;
  // OUTRA goes in first with another balance, so a lookup that ignored the account name would show
  // 5 instead of 1000.
  db.Execute("insert into Conta (Conta, SaldoPrevisto) values ('OUTRA', 5), ('CC1', 1000)");
  db.Execute("insert into LancBancario (Codigo) values (41)");
  db.BeginTransDrawCode("LancBancario", "Codigo");
  EXPECT_EQ(LancarBancario(db, {.Operacao = "Débito", .Especie = "Dinheiro", .Banco = "CAIXA", .Conta = "CC1",
                                .ContaDoSaldo = "CC1", .Historico = "Sangria - troco",
                                .Valor = Currency::FromInt(150)}),
            42);
  // The balance follows ContaDoSaldo, not the Conta written in the row: raw 125000 is 12.5 in
  // ten-thousandths, so 1000 becomes 1012.5.
  EXPECT_EQ(LancarBancario(db, {.Operacao = "Crédito", .Especie = "PIX", .Banco = "B", .Conta = "C",
                                .ContaDoSaldo = "CC1", .Historico = "VENDA NÚM.: 9 - ANA",
                                .Valor = Currency::FromRaw(125000)}),
            43);
  // No account has this name, so the previous balance counts as 0 and a debit of 1 leaves -1.
  LancarBancario(db, {.Operacao = "Débito", .Especie = {}, .Banco = {}, .Conta = {}, .ContaDoSaldo = "NENHUMA",
                      .Historico = {}, .Valor = Currency::FromInt(1)});
  db.CommitTrans();
  EXPECT_EQ(Linhas("select Codigo, Operacao, Especie, Banco, Conta, Historico, Valor, SaldoAnterior, SaldoAtual "
                   "from LancBancario where Codigo > 41 order by Codigo")
                .join('\n')
                .toStdString(),
            "42|Débito|Dinheiro|CAIXA|CC1|Sangria - troco|150|1000|850\n"
            "43|Crédito|PIX|B|C|VENDA NÚM.: 9 - ANA|12,5|1000|1012,5\n44|Débito|||||1|0|-1");
  // Still 1000 after both entries, which is also why the second one started from 1000 and not from
  // 850.
  EXPECT_EQ(Linhas("select SaldoPrevisto from Conta where Conta = 'CC1'"), QStringList{"1000"});
}

TEST_F(LedgerTest, ASecondTillCannotDrawWhileTheFirstHoldsTheLock) {
  TADOConnection outra("Outra");
  outra.SetConnectionString(Link());
  // Bounds the wait for the lock to one second, so the refused draw below fails quickly.
  outra.SetCommandTimeout(1);
  outra.Open();
  dm->Database.BeginTransDrawCode("LancBancario", "Codigo");
  LancarBancario(dm->Database, {.Operacao = "Débito", .Especie = {}, .Banco = {}, .Conta = {}, .ContaDoSaldo = "X",
                                .Historico = {}, .Valor = Currency::FromInt(1)});
  EXPECT_THROW(outra.BeginTransDrawCode("LancBancario", "Codigo"), EDatabaseError);
  dm->Database.CommitTrans();
  // The first till's entry took code 1 in the empty table; once committed it is visible here, so
  // the draw gives 2.
  EXPECT_EQ(outra.BeginTransDrawCode("LancBancario", "Codigo"), 2);
  outra.RollbackTrans();
}

}  // namespace
