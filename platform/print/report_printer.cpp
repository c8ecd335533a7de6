// QPrinter output of reports: printer choice by name, copies, duplex off, one page size per page.
#include "platform/print/report_printer.h"

#include "platform/exception.h"
#include "platform/print/report_preview.h"
#include "platform/report/report_layout.h"

#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

// Tries the wanted name, then the default printer, then the first installed; empty only when none
// is installed. The match returns the installed spelling: " caixa " finds "Caixa".
QString ResolvePrinterName(const QString &wanted, const QStringList &installed, const QString &defaultName) {
  const QString name = wanted.trimmed();
  if (!name.isEmpty()) {
    for (const QString &printer : installed) {
      if (printer.compare(name, Qt::CaseInsensitive) == 0) return printer;
    }
  }
  return installed.contains(defaultName) ? defaultName : (installed.isEmpty() ? QString() : installed.front());
}

void ApplyPrintOptions(QPrinter &printer, const ReportPrintOptions &options) {
  printer.setCopyCount(std::max(1, options.Copies));
  // When DuplexOff is false the printer's own duplex setting is left alone.
  if (options.DuplexOff) printer.setDuplex(QPrinter::DuplexNone);
  if (!options.JobTitle.isEmpty()) printer.setDocName(options.JobTitle);
}

void PaintReport(const ReportDocument &document, QPrinter &printer) {
  if (document.PageCount() == 0) return;
  // Full page with zero margins puts the painter's origin at the corner of the paper, so positions
  // count from its edge and not from the printable area.
  printer.setFullPage(true);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  auto pageSize = [](const ReportPage &page) {
    // ExactMatch keeps the measures given; a looser policy could swap them for a nearby standard
    // size.
    return QPageSize(page.SizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  };
  // The first size has to be set before begin, which opens the first page. Later sizes are set
  // before newPage for the same reason.
  printer.setPageSize(pageSize(document.Pages()[0]));
  QPainter painter;
  if (!painter.begin(&printer)) throw Exception("Não foi possível iniciar a impressão");
  for (int i = 0; i < document.PageCount(); ++i) {
    if (i > 0) {
      printer.setPageSize(pageSize(document.Pages()[i]));
      if (!printer.newPage()) throw Exception("Falha ao imprimir a página " + std::to_string(i + 1));
    }
    document.PaintPage(painter, i, printer.resolution());
  }
  if (!painter.end()) throw Exception("Falha ao concluir a impressão");
}

void PrintReportDocument(const ReportDocument &document, const ReportPrintOptions &options) {
  const QString name = ResolvePrinterName(options.PrinterName, QPrinterInfo::availablePrinterNames(),
                                          QPrinterInfo::defaultPrinterName());
  // Without a printer QPrinter would quietly make a PDF nobody sees.
  if (name.isEmpty()) throw Exception("Nenhuma impressora instalada");
  QPrinter printer(QPrinter::HighResolution);
  printer.setPrinterName(name);
  // Applied before the dialog, so it opens with these values and the user's changes to them stand.
  // Cancelling returns without an error and prints nothing.
  ApplyPrintOptions(printer, options);
  if (options.ShowPrintDialog) {
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted) return;
  }
  PaintReport(document, printer);
}

void ReportPrinterService::Print(const ReportDocument &document, const ReportPrintOptions &options) {
  PrintReportDocument(document, options);
}

void ReportPrinterService::Preview(const ReportDocument &document, const ReportPrintOptions &options,
                                   const ReportPdfFilter &pdf) {
  ReportPreview preview(document, options);
  // Replaces the filter the constructor filled from the job title, and must come before exec,
  // which blocks until the window closes.
  preview.PdfFilter = pdf;
  preview.exec();
}
