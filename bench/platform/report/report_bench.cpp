// Speed of laying out and writing a long A4 item list, as a many-item DANFE makes it.
#include "platform/report/report_controls.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_pdf.h"

#include <QBuffer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

// Times the two stages of a report separately: laying out an item list, and writing a finished
// layout as PDF. BuildItems describes the report with callbacks rather than stored rows: for a
// record, OnRecord puts its index into the caller's variable, and BeforePrint turns that index
// into the row's texts. That variable must outlive any layout of the report. The application
// object is created on first use, because text layout needs one.
void EnsureApplication() {
  // Static storage, since QGuiApplication keeps referring to argc and argv for as long as it
  // lives.
  static int argc = 1;
  static char name[] = "report_bench";
  static char *argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
  }
}

void BuildItems(Report &report, int items, int &current) {
  report.MarginLeftMm = report.MarginRightMm = report.MarginTopMm = report.MarginBottomMm = 7;
  auto &header = report.AddBand(BandKind::PageHeader, "rlbEmitente", 150);
  header.Add<ReportLabel>("lPagina").Text = "fl. " + ReportPageToken + "/" + ReportPageCountToken;
  auto &section = report.AddSubDetail("subItens");
  section.RecordCount = items;
  section.OnRecord = [&current](int record) { current = record; };
  auto &row = section.AddBand(BandKind::Detail, "rlbItens", 12);
  auto &description = row.Add<ReportMemo>("txtDescricao");
  description.SetBounds(56, 0, 180, 12);
  auto &value = row.Add<ReportLabel>("txtValorTotal");
  value.SetBounds(455, 0, 52, 12);
  value.Alignment = Qt::AlignRight | Qt::AlignTop;
  row.BeforePrint = [&description, &value, &current](ReportBand &, const ReportState &) {
    // Records count from 0, so record 3 prints as number 4 with the value 3 * 1.5 = 4.50.
    description.Text = QString("PRODUTO DE TESTE NÚMERO %1 COM DESCRIÇÃO LONGA QUE QUEBRA EM DUAS LINHAS").arg(current + 1);
    value.Text = QString::number(current * 1.5, 'f', 2);
    return true;
  };
}

void BM_LayoutItems(benchmark::State &state) {
  EnsureApplication();
  for (auto _ : state) {
    // Built anew on each pass, so the timing covers describing the report as well as laying it
    // out.
    Report report;
    int current = 0;
    BuildItems(report, static_cast<int>(state.range(0)), current);
    benchmark::DoNotOptimize(ReportDocument::Build(report).PageCount());
  }
}
BENCHMARK(BM_LayoutItems)->Arg(50)->Arg(500);

void BM_WritePdf(benchmark::State &state) {
  EnsureApplication();
  Report report;
  int current = 0;
  BuildItems(report, static_cast<int>(state.range(0)), current);
  // The layout is done once, outside the loop, which leaves only the PDF writing in the figures.
  const ReportDocument document = ReportDocument::Build(report);
  for (auto _ : state) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteReportPdf(document, ReportPdfFilter{}, buffer);
    benchmark::DoNotOptimize(bytes.size());
  }
}
BENCHMARK(BM_WritePdf)->Arg(50)->Arg(500);

}  // namespace
