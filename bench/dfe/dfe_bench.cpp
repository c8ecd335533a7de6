// Speed of writing a document of many items with TGerador and of reading it back with TLeitor.
#include <benchmark/benchmark.h>

#include "dfe/gerador.h"
#include "dfe/leitor.h"

namespace {

// Times writing and reading the same nested XML: one infNFe with numbered det groups, each holding
// a prod with five fields. The writing benchmark rebuilds the whole document in each iteration,
// while the reading one builds it once beforehand and then walks it item by item, so the two costs
// stay apart.
std::string Documento(int itens) {
  TGerador g;
  g.wGrupo("infNFe Id=\"NFe1\" versao=\"4.00\"", "A01");
  for (int i = 1; i <= itens; ++i) {
    g.wGrupo("det nItem=\"" + std::to_string(i) + "\"", "H01");
    g.wGrupo("prod", "I01");
    g.wCampo(TpcnTipoCampo::tcStr, "I02", "cProd", 1, 60, 1, "P" + std::to_string(i));
    g.wCampo(TpcnTipoCampo::tcStr, "I04", "xProd", 1, 120, 1, "Pão de queijo & café, 300 g");
    g.wCampo(TpcnTipoCampo::tcDe4, "I10", "qCom", 1, 15, 1, 2.5);
    g.wCampo(TpcnTipoCampo::tcDe10, "I10a", "vUnCom", 1, 21, 1, 12.3456789);
    // Raw units are ten-thousandths: 308642 is 30.8642, the product 2.5 × 12.3456789 at four
    // decimals.
    g.wCampo(TpcnTipoCampo::tcDe2, "I11", "vProd", 1, 15, 1, Currency::FromRaw(308642));
    g.wGrupo("/prod");
    g.wGrupo("/det");
  }
  g.wGrupo("/infNFe");
  return g.ArquivoFormatoXML;
}

void BM_GeradorItens(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(Documento(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_GeradorItens)->Arg(10)->Arg(100)->Arg(990);

void BM_LeitorItens(benchmark::State &state) {
  const std::string xml = Documento(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TLeitor l;
    l.Arquivo = xml;
    l.rExtrai(1, "infNFe");
    double total = 0;
    // Items count from 1 and an empty result ends the walk: with 10 items, the call for i = 11
    // stops it.
    for (int i = 1; !l.rExtrai(2, "det", "", i).empty(); ++i) {
      l.rExtrai(3, "prod");
      total += l.rCampo(TpcnTipoCampo::tcDe2, "vProd").AsFloat();
      benchmark::DoNotOptimize(l.rCampo(TpcnTipoCampo::tcStr, "xProd"));
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_LeitorItens)->Arg(10)->Arg(100)->Arg(990);

}  // namespace
