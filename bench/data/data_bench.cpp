// Speed of the sale's look-ups on the embedded database: a product among 100 000, and a sale with 100 items
// opened and added up.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <sqlite3.h>

#include "data/dm1.h"
#include "data/sale_total.h"
#include "platform/db/currency_variant.h"

namespace {

constexpr int kProducts = 100000;
constexpr int kItems = 100;

struct Shop {
  QTemporaryDir dir;
  std::unique_ptr<TDM1> dm;
  int sale = 0;

  Shop() {
    static int argc = 1;
    static char name[] = "data_bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    dm = std::make_unique<TDM1>("Provider=PDV.SQLite;Data Source=" + dir.filePath("shop.db"));
    TADOConnection &db = dm->Database;
    db.BeginTrans();
    db.Execute(
        "insert into Cad_prod (Descricao, CodBarras, CodAp1, PrecoVendaVarR, TipoProduto, QtdEstoque) "
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < :PAR1) "
        "select 'PRODUTO ' || i, printf('789%010d', i), 'A' || i, i * 0.01, 'Produto', 10 from n",
        {kProducts});
    db.Execute("insert into Venda (Data, Cliente, Status, TotalGeral) values (:PAR1, 'CONSUMIDOR', 'Efetuada', 0)",
               {QDateTime::currentDateTime()});
    sale = db.ExecuteScalar("select max(Codigo) from Venda").toInt();
    for (int i = 1; i <= kItems; ++i)
      db.Execute("insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal, Data) "
                 "values (:PAR1, :PAR2, :PAR3, 1, :PAR4, :PAR4, :PAR5)",
                 {sale, QString::number(i), "PRODUTO " + QString::number(i),
                  CurrencyVariant(Currency::FromRaw(i * 100)), QDateTime::currentDateTime()});
    for (const char *forma : {"DINHEIRO", "CARTÃO DE CRÉDITO", "CARTÃO DE DÉBITO", "PIX", "CREDIÁRIO"})
      db.Execute("insert into pagamentos (NumVenda, FormaPGTO, Data, Valor, Tipo) values (:PAR1, :PAR2, :PAR3, 0, 'VISTA')",
                 {sale, QString::fromUtf8(forma), QDateTime::currentDateTime()});
    db.CommitTrans();
  }
};

Shop &TheShop() {
  static Shop shop;
  return shop;
}

// The item entry's look-up: one parameter compared with both codes.
const char *const kLookup =
    "Select * from Cad_prod where ISNULL(TipoProduto, '') <> 'Matéria' and (CodBarras = :PAR1 or CodAp1 = :PAR1)";

void BM_ProductByCodBarras(benchmark::State &state) {
  Shop &shop = TheShop();
  int i = 0;
  for (auto _ : state) {
    i = (i * 7919 + 1) % kProducts;
    TDM1::Reopen(shop.dm->CadProd, kLookup, {QString::asprintf("789%010d", i + 1)});
    if (shop.dm->CadProd.RecordCount() != 1) state.SkipWithError("not found");
  }
}
BENCHMARK(BM_ProductByCodBarras)->Unit(benchmark::kMicrosecond);

// The same look-up through SQLite's own interface on the same file, for the ratio: the text in
// SQLite's dialect bound, every column of the row read by its type. `kept` keeps the statement
// prepared across look-ups (as the data module does); otherwise each look-up prepares and finalizes it.
void RawLookup(benchmark::State &state, bool kept) {
  Shop &shop = TheShop();
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(shop.dir.filePath("shop.db").toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    state.SkipWithError("open");
    return;
  }
  const char *text =
      "Select * from Cad_prod where IFNULL(TipoProduto, '') <> 'Matéria' and (CodBarras = ?1 or CodAp1 = ?1)";
  sqlite3_stmt *stmt = nullptr;
  int i = 0;
  for (auto _ : state) {
    i = (i * 7919 + 1) % kProducts;
    char code[32];
    std::snprintf(code, sizeof code, "789%010d", i + 1);
    if (!stmt) sqlite3_prepare_v2(db, text, -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, code, -1, SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      ++rows;
      for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c)); break;
          case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(stmt, c)); break;
          case SQLITE_NULL: break;
          default: benchmark::DoNotOptimize(sqlite3_column_text(stmt, c)); break;
        }
      }
    }
    if (kept) {
      sqlite3_reset(stmt);
    } else {
      sqlite3_finalize(stmt);
      stmt = nullptr;
    }
    if (rows != 1) state.SkipWithError("not found");
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

void BM_ProductByCodBarrasRawSqlite(benchmark::State &state) { RawLookup(state, false); }
BENCHMARK(BM_ProductByCodBarrasRawSqlite)->Unit(benchmark::kMicrosecond);

void BM_ProductByCodBarrasRawSqliteKept(benchmark::State &state) { RawLookup(state, true); }
BENCHMARK(BM_ProductByCodBarrasRawSqliteKept)->Unit(benchmark::kMicrosecond);

void BM_ProductByCodAp1(benchmark::State &state) {
  Shop &shop = TheShop();
  int i = 0;
  for (auto _ : state) {
    i = (i * 7919 + 1) % kProducts;
    TDM1::Reopen(shop.dm->CadProd, kLookup, {"A" + QString::number(i + 1)});
    if (shop.dm->CadProd.RecordCount() != 1) state.SkipWithError("not found");
  }
}
BENCHMARK(BM_ProductByCodAp1)->Unit(benchmark::kMicrosecond);

// Reopening the sale by its code: the scroll event loads its 100 items, then its payments.
void BM_OpenSaleWith100Items(benchmark::State &state) {
  Shop &shop = TheShop();
  for (auto _ : state) {
    TDM1::Reopen(shop.dm->Venda, "Select * from Venda where codigo =:PAR1", {shop.sale});
    shop.dm->AbrirPagamentosDaVenda(shop.sale);
    if (shop.dm->VendaDados.RecordCount() != kItems || shop.dm->TabPagamentos.RecordCount() != 5)
      state.SkipWithError("sale not loaded");
  }
}
BENCHMARK(BM_OpenSaleWith100Items)->Unit(benchmark::kMicrosecond);

// The sale's 100 items added up in their cents, as the recompute after every item does.
void BM_SaleItemsInCents(benchmark::State &state) {
  Shop &shop = TheShop();
  for (auto _ : state) benchmark::DoNotOptimize(SomaDosItensEmCentavos(shop.dm->Database, shop.sale));
}
BENCHMARK(BM_SaleItemsInCents)->Unit(benchmark::kMicrosecond);

}  // namespace
