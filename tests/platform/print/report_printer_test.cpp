// Report printing through QPrinter and the installed output service.
#include "platform/print/report_printer.h"

#include "platform/exception.h"
#include "platform/report/report_controls.h"
#include "platform/report/report_layout.h"
#include "support/test_paths.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <array>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Small receipts are painted to a PDF file and read back as text, and the choice of printer and of
// output service is checked without printing on paper. Receipt fills a report,
// ReportDocument::Build lays it out, ApplyPrintOptions sets up the QPrinter and PaintReport draws
// the pages. Shell runs a command and returns its standard output, or an empty string if the pipe
// cannot be opened.
std::string Shell(const std::string &command) {
  std::string out;
  FILE *pipe = popen(command.c_str(), "r");
  std::array<char, 4096> buffer;
  for (size_t n; pipe && (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
  if (pipe) pclose(pipe);
  return out;
}

// The band is tall enough that the three rows of the painting test need two pages. The page tokens
// in the label are replaced by the page's number and the page count, giving 1/2 and 2/2.
void Receipt(Report &report, const QString &text, int rows) {
  report.PageWidthMm = 80;
  report.PageHeightMm = 100;
  report.RecordCount = rows;
  auto &row = report.AddBand(BandKind::Detail, "linha", 150);
  auto &label = row.Add<ReportLabel>("texto");
  label.SetBounds(0, 0, 280, 20);
  label.Text = text + " fl. " + ReportPageToken + "/" + ReportPageCountToken;
}

TEST(ReportPrinter, ResolvePrinterNameIgnoresCaseAndFallsBackToTheDefault) {
  const QStringList installed = {"Balcao", "Escritorio_A4"};
  struct Case {
    const char *behaviour;
    QString wanted, defaultName, expected;
  } cases[] = {
      {"exact name", "Balcao", "Escritorio_A4", "Balcao"},
      {"letter case ignored, blanks trimmed", " escritorio_a4 ", "Balcao", "Escritorio_A4"},
      {"not installed: the default", "Cozinha", "Escritorio_A4", "Escritorio_A4"},
      {"none named: the default", "", "Balcao", "Balcao"},
      {"no default: the first installed", "Cozinha", "", "Balcao"},
  };
  // The result has the spelling of the installed list, not of the request: " escritorio_a4 " gives
  // "Escritorio_A4".
  for (const auto &c : cases) EXPECT_EQ(ResolvePrinterName(c.wanted, installed, c.defaultName), c.expected) << c.behaviour;
  EXPECT_EQ(ResolvePrinterName("Balcao", {}, ""), QString()) << "no printer at all";
}

TEST(ReportPrinter, PaintsEveryPageWithTheOptions) {
  testsupport::TempDir dir;
  Report report;
  Receipt(report, "Comprovante PIX", 3);
  const ReportDocument document = ReportDocument::Build(report);
  QPrinter printer(QPrinter::HighResolution);
  // PDF output needs no installed printer, so this test runs on a machine without one.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString((dir / "impresso.pdf").string()));
  ReportPrintOptions options;
  options.Copies = 2;
  options.DuplexOff = true;
  options.JobTitle = "Brivo PDV";
  // Duplex is switched on first, so finding it off afterwards shows that the option was applied
  // and not just the default.
  printer.setDuplex(QPrinter::DuplexLongSide);
  ApplyPrintOptions(printer, options);
  EXPECT_EQ(printer.copyCount(), 2);
  EXPECT_EQ(printer.duplex(), QPrinter::DuplexNone);
  EXPECT_EQ(printer.docName(), "Brivo PDV");
  PaintReport(document, printer);

  // The printer object is still alive here, so PaintReport must have finished its painting for the
  // file to be complete. The final dash sends the text to standard output.
  const std::string text = Shell("pdftotext -layout '" + (dir / "impresso.pdf").string() + "' -");
  EXPECT_NE(text.find("Comprovante PIX fl. 1/2"), std::string::npos) << text;
  EXPECT_NE(text.find("Comprovante PIX fl. 2/2"), std::string::npos) << text;
}

TEST(ReportPrinter, PrintingWithoutAnyPrinterIsAnErrorNotASilentPdf) {
  // With a printer installed, the call below would send a real job to it.
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this machine has printers";
  Report report;
  Receipt(report, "x", 1);
  try {
    PrintReportDocument(ReportDocument::Build(report), ReportPrintOptions{});
    FAIL() << "printed to nowhere";
  } catch (const Exception &error) {
    EXPECT_EQ(error.Message(), "Nenhuma impressora instalada");
  }
}

TEST(ReportPrinter, OutputServiceIsTheOneInstalled) {
  // Installing null clears whatever service was current, and asking for one then raises.
  ReportOutputService::Install(nullptr);
  EXPECT_THROW(ReportOutputService::Current(), Exception);
  {
    ReportPrinterService service;
    ReportOutputService::Install(&service);
    EXPECT_EQ(&ReportOutputService::Current(), &service);
  }
  // The service takes itself out when destroyed, so no pointer to the dead object stays behind.
  EXPECT_THROW(ReportOutputService::Current(), Exception) << "a service gone is no longer current";
}

}  // namespace
