// DANFCe speed: a 10-item (and 100-item) receipt to ESC/POS bytes, goals 0.5 ms (3 ms), 990 items within 11× of 100; the 10-item
// receipt report laid out and written as PDF, goal 40 ms.
#include <QBuffer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include "danfe/danfce_fortes.h"
#include "danfe/danfe_escpos.h"
#include "devices/pos_printer.h"
#include "nfe/model/nfe_samples.h"
#include "platform/report/report.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_pdf.h"

namespace {

// Times two renderings of a sample receipt: printer bytes, counted by a callback that marks them
// as handled, and a report laid out and written as PDF into memory. Both take their document from
// one builder that grows the sample to the requested number of items. It is built before the timed
// loop, so only the rendering is measured, and the PDF run first makes sure a Qt application
// exists.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "danfe_bench";
  static char *argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) {
    // Set before the application is constructed, since that is when Qt picks its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
  }
}

TNFe NFCe(int itens) {
  TNFe nfe = AmostraNFCeSimplesNacional();
  nfe.infNFe.ID = "NFe" + ChaveDaAmostra(nfe);
  nfe.procNFe.cStat = 100;
  nfe.procNFe.nProt = "135260000123456";
  while (nfe.Det.Count() < itens) {
    TDetCollectionItem &det = *nfe.Det.New();
    // The new item is already counted here, so copies alternate between the first two: at a count
    // of 3 the source is index 1, at 4 index 0.
    det.Assign(nfe.Det[nfe.Det.Count() % 2]);
    // Numbered after the copy, so the source's number does not remain.
    det.Prod.nItem = nfe.Det.Count();
  }
  return nfe;
}

void EscPos(benchmark::State &state) {
  TNFe nfe = NFCe(static_cast<int>(state.range(0)));
  TVUDiPosPrinter p;
  p.SetModelo(TVUDiPosPrinterModelo::ppEscPosEpson);
  p.SetPorta("NULL");
  size_t bytes = 0;
  p.SetOnEnviarStringDevice([&bytes](const std::string &dados, bool &tratado) {
    bytes += dados.size();
    tratado = true;
  });
  ZIZUzIVeDANFeESCPOS danfe;
  danfe.PosPrinter = &p;
  for (auto _ : state) danfe.ImprimirDANFE(&nfe);
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(EscPos)->Arg(10)->Arg(100)->Arg(990)->Unit(benchmark::kMicrosecond);

void ReceiptReportPdf(benchmark::State &state) {
  EnsureApplication();
  TNFe nfe = NFCe(10);
  ZIZUzIVeDANFCeFortes danfe;
  for (auto _ : state) {
    auto form = danfe.MontarFormulario(&nfe, false, false);
    const ReportDocument doc = ReportDocument::Build(form->Relatorio());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteReportPdf(doc, ReportPdfFilter{}, buffer);
    benchmark::DoNotOptimize(bytes.size());
  }
}
BENCHMARK(ReceiptReportPdf)->Unit(benchmark::kMillisecond);

}  // namespace
