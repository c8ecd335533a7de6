// A4 DANFE speed: a 100-item portrait DANFE laid out and written as PDF, goal 40 ms per page.
#include <QBuffer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include "danfe/danfe_rl.h"
#include "nfe/model/nfe_samples.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_pdf.h"

namespace {

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "danfe_rl_bench";
  static char *argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
  }
}

void RetratoPdf(benchmark::State &state) {
  EnsureApplication();
  TNFe nfe = AmostraNFeRegimeNormal();
  const TDetCollectionItem modelo = *nfe.Det.Items(0);
  while (nfe.Det.Count() < 100) {
    TDetCollectionItem &det = *nfe.Det.New();
    det = modelo;
    det.Prod.nItem = nfe.Det.Count();
  }
  nfe.infNFe.ID = "NFe" + ChaveDaAmostra(nfe);
  nfe.procNFe.cStat = 100;
  nfe.procNFe.nProt = "135260000123456";
  ZIZUzIVeDANFeRL danfe;
  int paginas = 0;
  for (auto _ : state) {
    auto form = danfe.CriarFormulario(nfe, true);
    const ReportDocument doc = ReportDocument::Build(form->RLNFe);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteReportPdf(doc, form->RLPDFFilter1, buffer);
    paginas = doc.PageCount();
    benchmark::DoNotOptimize(bytes.size());
  }
  // Time per iteration divided by the pages gives the time per page.
  state.counters["pages"] = paginas;
}
BENCHMARK(RetratoPdf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
