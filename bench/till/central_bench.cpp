// Speed of the central-office exchange: the pull's product step over 10 000 products with 1 % changed,
// and the upload text of a 100-item sale.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

#include "data/dm1.h"
#include "platform/db/currency_variant.h"
#include "platform/db/dataset.h"
#include "till/product_pull.h"
#include "till/sale_upload.h"

namespace {

// Measures two steps of the exchange with a central office: applying a list of central product
// records to the local database, and composing the upload text of one sale. Shop prepares both
// sides, the local tables by SQL and the central records in memory, so that they differ only in
// the price of some products. Each benchmark function builds its own Shop before its loop, so the
// fill isn't timed and the pull's writes don't reach the other benchmark.
constexpr int kProducts = 10000;

struct Shop {
  QTemporaryDir dir;
  std::unique_ptr<TDM1> dm;
  std::vector<TRegistro> centrais;

  Shop() {
    static int argc = 1;
    static char name[] = "central_bench";
    static char *argv[] = {name, nullptr};
    // Never deleted, so it stays for later shops, which find it through instance().
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    dm = std::make_unique<TDM1>("Provider=PDV.SQLite;Data Source=" + dir.filePath("shop.db"));
    TADOConnection &db = dm->Database;
    db.BeginTrans();
    // The recursive query counts from 1 to kProducts inside the database, so one statement creates
    // all the products.
    db.Execute(
        "insert into Cad_prod (Descricao, CodBarras, PrecoVendaVarR, PrecoCustoR, NCM, CFOP, CSOSN, Grupo, TipoProduto) "
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < :PAR1) "
        "select 'PRODUTO ' || i, printf('789%010d', i), i * 0.01, 0, '21069090', '5102', 'csosn102', 'G', 'Venda' from n",
        {kProducts});
    db.Execute("insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal, Data) "
               "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100) "
               "select 1, i, 'PRODUTO ' || i, 1, i * 0.01, i * 0.01, '2026-12-14 16:05:03' from n");
    db.Execute("insert into Venda (Codigo, Data, Status, Cliente, TotalGeral) values (1, '2026-12-14', 'Faturada', "
               "'João Ávila', 50.5)");
    db.CommitTrans();
    // These records must match the inserted rows apart from the new prices, or the pull would find
    // more changes than intended. Raw currency units are ten-thousandths: product 99 has 9900, the
    // 0.99 already stored, while product 100 has 10000 + 5000, or 1.50 against a stored 1.00. Both
    // sides pad the bar code alike, so product 1 is 7890000000001.
    for (int i = 1; i <= kProducts; ++i) {
      TRegistro r;
      r.Campos = {{"Descricao", "PRODUTO " + QString::number(i)},
                  {"CodBarras", QString("789%1").arg(i, 10, 10, QChar('0'))},
                  // One in a hundred has a new price.
                  {"PrecoVendaVarR", CurrencyVariant(Currency::FromRaw(i * 100 + (i % 100 == 0 ? 5000 : 0)))},
                  {"PrecoCustoR", CurrencyVariant(Currency())},
                  {"NCM", "21069090"},
                  {"CFOP", "5102"},
                  {"CSOSN", "csosn102"},
                  {"Grupo", "G"}};
      centrais.push_back(std::move(r));
    }
  }
};

void BM_PullProdutos10000(benchmark::State &state) {
  Shop shop;
  TDataSnapConnection link;
  for (auto _ : state) {
    TPullProdutos pull(*shop.dm, link, {});
    pull.SincronizarProdutos(shop.centrais, {});
  }
  state.SetLabel("10 000 products, 1 % changed (the first run writes them)");
}
// A fixed count keeps the mix known: one pass that writes the changed prices, then two over data
// already up to date.
BENCHMARK(BM_PullProdutos10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextoDaVenda100Itens(benchmark::State &state) {
  Shop shop;
  TADOQuery venda(&shop.dm->Database), itens(&shop.dm->Database);
  TDM1::Reopen(venda, "Select * from Venda where Codigo = 1");
  TDM1::Reopen(itens, "Select * from VendaDados where CodigoVenda = 1");
  // The time is a constant, so each pass composes the text from the same input.
  for (auto _ : state) benchmark::DoNotOptimize(TextoDaVenda(venda, itens, QTime(16, 7, 41)));
}
BENCHMARK(BM_TextoDaVenda100Itens)->Unit(benchmark::kMicrosecond);

}  // namespace
