// PDF output of a laid-out report: pages as vectors and text, with the document's info.
#pragma once

#include <QString>

class QIODevice;
class ReportDocument;

// The PDF export settings of a report: where the file goes and the document's info.
struct ReportPdfFilter {
  QString FileName;
  bool ShowProgress = false;
  QString Title;
  QString Subject;
  QString Keywords;
  QString Creator;
  QString Author;
};

// Writes every page of the document to the filter's file (replaced when present);
// raises an Exception when the file cannot be written.
void WriteReportPdf(const ReportDocument &document, const ReportPdfFilter &filter);
// The same into a stream, from its current position.
void WriteReportPdf(const ReportDocument &document, const ReportPdfFilter &filter, QIODevice &stream);
