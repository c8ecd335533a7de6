// The sale's items added up in their cents by the database, against the same items read and added row by row.
#include "data/sale_total.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QDateTime>
#include <memory>
#include <vector>

#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/currency_variant.h"
#include "platform/db/dataset.h"
#include "support/test_paths.h"

namespace {

// The embedded database adds with its C++ aggregate; over ODBC the sum is one SQL statement, here through
// SQLite's ODBC driver and so in the statement's SQLite form (its SQL Server form never runs here).
enum class TBackend { SQLite, Odbc };

// The sum as the till made it before the database added it up: every row read, each rounded in C++.
Currency SomaLidaLinhaALinha(TADOConnection &db, int venda) {
  TADOQuery itens(&db);
  TDM1::Reopen(itens, "Select ValorTotal from VendaDados where CodigoVenda =:PAR1", {venda});
  Currency soma;
  for (itens.First(); !itens.Eof(); itens.Next())
    soma += CentavosDoItem(itens.FieldByName("ValorTotal").AsCurrency());
  return soma;
}

class SaleTotalTest : public ::testing::TestWithParam<TBackend> {
 protected:
  SaleTotalTest() {
    const QString arquivo = QString::fromStdString((dir / "shop.db").string());
    dm = std::make_unique<TDM1>((GetParam() == TBackend::SQLite ? "Provider=PDV.SQLite;Data Source="
                                                                : "Provider=SQLOLEDB.1;Data Source=") +
                                    arquivo,
                                "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  }

  int NovaVenda() {
    dm->Database.Execute(
        "insert into Venda (Data, Cliente, Status, TotalGeral) values (:PAR1, 'CONSUMIDOR', "
        "'Efetuada', 0)",
        {QDateTime::currentDateTime()});
    return dm->Database.ExecuteScalar("select max(Codigo) from Venda").toInt();
  }
  // As the till writes an item: the Currency bound to the statement.
  void ItemEmMoeda(int venda, Currency total) {
    dm->Database.Execute(
        "insert into VendaDados (CodigoVenda, Descricao, Quant, ValorUnit, ValorTotal) values "
        "(:PAR1, 'ITEM', 1, :PAR2, :PAR2)",
        {venda, CurrencyVariant(total)});
  }
  // As an older program or a hand edit may leave it: the value as the statement's own text.
  void ItemLiteral(int venda, const char *valor) {
    dm->Database.Execute(
        "insert into VendaDados (CodigoVenda, Descricao, Quant, ValorUnit, ValorTotal) values "
        "(:PAR1, 'ITEM', 1, 0, " +
            QString::fromLatin1(valor) + ")",
        {venda});
  }

  testsupport::TempDir dir;
  std::unique_ptr<TDM1> dm;
};

TEST_P(SaleTotalTest, TheDatabasesSumIsTheOneOfTheItemsReadRowByRow) {
  struct {
    const char *caso;
    std::vector<const char *> moeda;     // written by the till
    std::vector<const char *> literais;  // left in the table as SQL text
    const char *esperado;                // the sum, where worked out by hand
  } casos[] = {
      {"exact half cents go to the even cent, both ways",
       {"0.005", "0.015", "0.025", "12.345", "2.675", "1.005", "-0.125", "-0.135"},
       {},
       "15.80"},
      {"binary fractions are halves the double holds exactly",
       {},
       {"0.125", "0.375", "0.625", "0.875", "-0.375"},
       "1.62"},
      {"halves stored as REAL text", {}, {"12.345", "2.675", "1.005", "0.285", "1.115", "-2.675"}, "14.74"},
      {"zero, negative, whole and empty",
       {"0", "-0.0001", "-12.345", "-0.005"},
       {"0", "-0.0", "5", "-7", "null"},
       "-14.34"},
      {"large totals",
       {"99999.995", "123456789.125", "999999999.995", "10000000000.005"},
       {"98765432.1050"},
       "11222322221.22"},
      {"totals beyond what the SQL adds", {"500000000000.125"}, {"1.115", "100000000000.005"}, nullptr},
      {"more decimals than a Currency holds",
       {"1.25"},
       {"0.02505", "0.00005", "0.00015", "1.23456789", "0.30000000000000004", "12.34499999"},
       nullptr},
      {"a number left as text", {"1.005"}, {"'1,235'"}, nullptr},
      {"a sale without items", {}, {}, "0"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caso);
    const int venda = NovaVenda();
    for (const char *valor : c.moeda) ItemEmMoeda(venda, *Currency::ParseDot(valor));
    for (const char *valor : c.literais) ItemLiteral(venda, valor);
    const Currency soma = SomaDosItensEmCentavos(dm->Database, venda);
    EXPECT_EQ(soma, SomaLidaLinhaALinha(dm->Database, venda));
    if (c.esperado) {
      EXPECT_EQ(soma, *Currency::ParseDot(c.esperado));
    }
  }
}

TEST_P(SaleTotalTest, ATotalNoCurrencyHoldsIsRefusedAsRowByRow) {
  const int venda = NovaVenda();
  ItemLiteral(venda, "1.25");
  ItemLiteral(venda, "1000000000000000.5");
  EXPECT_THROW(SomaLidaLinhaALinha(dm->Database, venda), std::exception);
  try {
    SomaDosItensEmCentavos(dm->Database, venda);
    ADD_FAILURE() << "summed";
  } catch (const std::exception &e) {
    EXPECT_STREQ(e.what(), "Valor fora do limite");
  }
}

TEST_P(SaleTotalTest, ManyItemsOfEveryCentAndHalfAddUpAsRowByRow) {
  const int venda = NovaVenda();
  dm->Database.BeginTrans();
  // Every fraction of a cent in ten-thousandths, on both sides of zero and on large quantities' totals.
  for (int i = 0; i < 600; ++i)
    ItemEmMoeda(venda, Currency::FromRaw((i % 2 ? -1 : 1) * (int64_t(i) * 37 + (i % 5) * 100000007LL)));
  dm->Database.CommitTrans();
  EXPECT_EQ(SomaDosItensEmCentavos(dm->Database, venda), SomaLidaLinhaALinha(dm->Database, venda));
}

// Makes every SQLite connection opened meanwhile in this process, the ODBC driver's among them, refuse the
// named function of the sum's statement, as a server that lacks it or fails in it does.
class TFuncaoRecusada {
 public:
  explicit TFuncaoRecusada(const char *nome, int argumentos) {
    Nome = nome;
    Argumentos = argumentos;
    Chamadas = 0;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Registrar));
  }
  ~TFuncaoRecusada() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Registrar)); }
  static inline int Chamadas = 0;

 private:
  static int Registrar(sqlite3 *db, char **, const sqlite3_api_routines *) {
    return sqlite3_create_function(db, Nome, Argumentos, SQLITE_UTF8, nullptr, &Recusar, nullptr, nullptr);
  }
  static void Recusar(sqlite3_context *contexto, int, sqlite3_value **) {
    ++Chamadas;
    sqlite3_result_error(contexto, "função recusada pelo servidor", -1);
  }
  static inline const char *Nome = nullptr;
  static inline int Argumentos = 0;
};

class SaleTotalRefusedTest : public SaleTotalTest {};

TEST_P(SaleTotalRefusedTest, ASumTheServerRefusesIsReadRowByRow) {
  struct {
    const char *funcao;
    int argumentos;
  } recusadas[] = {{"round", 2}, {"abs", 1}, {"coalesce", 2}};
  struct {
    const char *caso;
    std::vector<const char *> moeda;
    const char *esperado;
  } vendas[] = {
      {"halves to the even cent", {"0.005", "0.015", "12.345", "2.675", "-0.125"}, "14.92"},
      {"whole and negative", {"10", "-3.5", "0.0001"}, "6.50"},
      {"no items", {}, "0"},
  };
  std::vector<int> codigos;
  for (const auto &v : vendas) {
    codigos.push_back(NovaVenda());
    for (const char *valor : v.moeda) ItemEmMoeda(codigos.back(), *Currency::ParseDot(valor));
  }
  for (const auto &r : recusadas) {
    SCOPED_TRACE(r.funcao);
    const TFuncaoRecusada recusada(r.funcao, r.argumentos);
    TADOConnection servidor;
    servidor.SetConnectionString(dm->Database.ConnectionString());
    servidor.Open();
    ASSERT_THROW(servidor.ExecuteScalar(
                     QStringLiteral("select %1(%2)").arg(r.funcao, r.argumentos == 2 ? "1, 2" : "1")),
                 std::exception)
        << "the server takes the function";
    for (size_t i = 0; i < std::size(vendas); ++i) {
      SCOPED_TRACE(vendas[i].caso);
      const int antes = TFuncaoRecusada::Chamadas;
      EXPECT_EQ(SomaDosItensEmCentavos(servidor, codigos[i]), *Currency::ParseDot(vendas[i].esperado));
      if (!vendas[i].moeda.empty())
        EXPECT_GT(TFuncaoRecusada::Chamadas, antes) << "the sum's statement was not run";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Odbc, SaleTotalRefusedTest, ::testing::Values(TBackend::Odbc),
                         [](const auto &) { return "Odbc"; });

INSTANTIATE_TEST_SUITE_P(Backends, SaleTotalTest, ::testing::Values(TBackend::SQLite, TBackend::Odbc),
                         [](const auto &info) { return info.param == TBackend::SQLite ? "SQLite" : "Odbc"; });

}  // namespace
