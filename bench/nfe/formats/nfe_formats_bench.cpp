// Speed of the NF-e text forms: INI written and read back (goals: 100 items < 20 ms, 990 < 250 ms),
// and the TXT form of 100 items read (goal < 10 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "nfe/formats/nfe_ini_reader.h"
#include "nfe/formats/nfe_ini_writer.h"
#include "nfe/formats/nfe_txt_reader.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_writer.h"
#include "nfe_formats_samples.h"

namespace {

void BM_GravarELerIni(benchmark::State &state) {
  TNFe nfe = DocumentoCompleto(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const std::string ini = TNFeIniWriter(nfe).GravarIni();
    TNFe lido;
    TNFeIniReader(lido).LerIni(ini);
    benchmark::DoNotOptimize(lido.Det.Count());
  }
}
BENCHMARK(BM_GravarELerIni)->Arg(100)->Arg(990)->Unit(benchmark::kMillisecond);

// The two halves apart, to tell where the time goes.
void BM_GravarIni(benchmark::State &state) {
  TNFe nfe = DocumentoCompleto(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(TNFeIniWriter(nfe).GravarIni());
}
BENCHMARK(BM_GravarIni)->Arg(990)->Unit(benchmark::kMillisecond);

void BM_LerIni(benchmark::State &state) {
  TNFe nfe = DocumentoCompleto(static_cast<int>(state.range(0)));
  const std::string ini = TNFeIniWriter(nfe).GravarIni();
  for (auto _ : state) {
    TNFe lido;
    TNFeIniReader(lido).LerIni(ini);
    benchmark::DoNotOptimize(lido.Det.Count());
  }
}
BENCHMARK(BM_LerIni)->Arg(990)->Unit(benchmark::kMillisecond);

void BM_LerTxt(benchmark::State &state) {
  TNFe nfe = DocumentoCompleto(static_cast<int>(state.range(0)));
  TNFeW w(nfe);
  w.Opcoes.GerarTXTSimultaneamente = true;
  w.GerarXml();
  const std::string txt = "NOTA FISCAL|1\r\n" + w.Gerador.ArquivoFormatoTXT;
  for (auto _ : state) {
    TNFe lido;
    TNFeRTXT r(lido);
    r.CarregarTexto(txt);
    benchmark::DoNotOptimize(r.LerTxt());
  }
}
BENCHMARK(BM_LerTxt)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
