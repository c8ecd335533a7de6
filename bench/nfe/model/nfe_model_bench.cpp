// Speed of code reading over the largest tables and of copying a full sale's document.
#include <benchmark/benchmark.h>

#include "nfe/model/nfe_conversion.h"
#include "nfe/model/nfe_document.h"

namespace {

// The readers run once per coded field of every item the XML reader meets.
void BM_TextoParaCodigos(benchmark::State &state) {
  const char *codigos[] = {"01", "17", "99", "22", "xx"};
  for (auto _ : state) {
    for (const char *c : codigos) {
      bool ok = false;
      benchmark::DoNotOptimize(TextoParaFormaPagamento(ok, c));
      benchmark::DoNotOptimize(TextoParaBandeiraCartao(ok, c));
      benchmark::DoNotOptimize(TextoParaCSTIcms(ok, c));
      benchmark::DoNotOptimize(TextoParaTipoEventoNFe(ok, c));
    }
  }
}
BENCHMARK(BM_TextoParaCodigos);

// The NF-e component copies documents; a sale of `range` items must copy quickly.
void BM_AssignDocumento(benchmark::State &state) {
  TNFe origem;
  for (int i = 0; i < state.range(0); ++i) {
    auto *det = origem.Det.New();
    det->Prod.cProd = "PRODUTO" + std::to_string(i);
    det->Prod.xProd = "DESCRICAO DO PRODUTO";
    det->Prod.qCom = Currency::FromInt(2);
    det->Prod.rastro.New()->nLote = "L";
  }
  origem.pag.New()->vPag = Currency::FromInt(10);
  for (auto _ : state) {
    TNFe copia;
    copia.Assign(origem);
    benchmark::DoNotOptimize(copia.Det.Count());
  }
}
BENCHMARK(BM_AssignDocumento)->Arg(10)->Arg(300);

}  // namespace
