// Printing of laid-out reports through QPrinter, and the service the program installs.
#pragma once

#include "platform/report/report_output.h"

#include <QString>
#include <QStringList>

class QPrinter;

// The installed printer to use for `wanted`: the one of that name (letter case ignored),
// else the default printer; empty when there is none at all.
QString ResolvePrinterName(const QString &wanted, const QStringList &installed, const QString &defaultName);
// Copies, duplex and the job's title from the options.
void ApplyPrintOptions(QPrinter &printer, const ReportPrintOptions &options);
// Paints every page into the printer, each page at its own paper size.
void PaintReport(const ReportDocument &document, QPrinter &printer);
// Prints on the printer the options name (or the default one); raises an Exception when
// no printer is installed or the job cannot start.
void PrintReportDocument(const ReportDocument &document, const ReportPrintOptions &options);

// Printing and preview for the report engine: install it once at start-up.
class ReportPrinterService : public ReportOutputService {
 public:
  void Print(const ReportDocument &document, const ReportPrintOptions &options) override;
  void Preview(const ReportDocument &document, const ReportPrintOptions &options, const ReportPdfFilter &pdf) override;
};
