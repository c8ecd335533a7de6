// PDF writing through QPdfWriter, with the info dictionary completed by an incremental update.
#include "platform/report/report_pdf.h"

#include "platform/exception.h"
#include "platform/report/report_layout.h"

#include <QBuffer>
#include <QDateTime>
#include <QSaveFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

namespace {

// Renders a laid-out document into one in-memory PDF and hands the finished bytes to a stream or a
// file. Both public functions go through Render, which lets QPdfWriter draw the pages into a
// buffer, reads the last trailer of those bytes and appends a new info object, cross-reference
// section and trailer. The offsets written there are positions in the same array, so the bytes
// before them must not change afterwards.
constexpr int PdfDotsPerInch = 1200;

// A PDF text string: UTF-16 big-endian with its byte-order mark, in hexadecimal.
QByteArray PdfText(const QString &text) {
  QByteArray hex = "<FEFF";
  // A UTF-16 unit becomes four digits: "ç" (U+00E7) gives 00E7, and a character beyond the basic
  // plane gives its two surrogates.
  for (QChar c : text) hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
  return hex + ">";
}

QByteArray Render(const ReportDocument &document, const ReportPdfFilter &filter) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(PdfDotsPerInch);
    writer.setTitle(filter.Title);
    writer.setCreator(filter.Creator);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    auto pageSize = [](const ReportPage &page) {
      return QPageSize(page.SizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    };
    // Starting the painter opens the first page, so its size has to be set before begin.
    if (document.PageCount() > 0) writer.setPageSize(pageSize(document.Pages()[0]));
    QPainter painter;
    if (!painter.begin(&writer)) throw Exception("Erro ao gerar PDF");
    for (int i = 0; i < document.PageCount(); ++i) {
      if (i > 0) {
        // The size applies from the next page on, so it is set before newPage.
        writer.setPageSize(pageSize(document.Pages()[i]));
        writer.newPage();
      }
      document.PaintPage(painter, i, PdfDotsPerInch);
    }
    painter.end();
  }
  buffer.close();

  // QPdfWriter fills only the title and the creator; the author, subject and keywords
  // go into a new info dictionary appended as an incremental update.
  static const QRegularExpression startXref(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
  static const QRegularExpression size(QStringLiteral("/Size\\s+(\\d+)"));
  static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R"));
  // Without a trailer this is -1, which is refused below together with a failed match.
  const qsizetype trailerAt = bytes.lastIndexOf("trailer");
  const QString tail = QString::fromLatin1(bytes.mid(trailerAt));
  const auto xrefMatch = startXref.match(tail);
  const auto sizeMatch = size.match(tail);
  const auto rootMatch = root.match(tail);
  if (trailerAt < 0 || !xrefMatch.hasMatch() || !sizeMatch.hasMatch() || !rootMatch.hasMatch()) {
    throw Exception("Erro ao gerar PDF: estrutura inesperada");
  }
  // /Size is one above the highest object number, hence the first free one: with /Size 12 the info
  // becomes object 12 and the new /Size is 13.
  const int object = sizeMatch.captured(1).toInt();
  if (!bytes.endsWith('\n')) bytes += '\n';
  const qsizetype objectAt = bytes.size();
  bytes += QByteArray::number(object) + " 0 obj\n<<\n";
  bytes += "/Title " + PdfText(filter.Title) + "\n";
  bytes += "/Author " + PdfText(filter.Author) + "\n";
  bytes += "/Subject " + PdfText(filter.Subject) + "\n";
  bytes += "/Keywords " + PdfText(filter.Keywords) + "\n";
  bytes += "/Creator " + PdfText(filter.Creator) + "\n";
  bytes += "/CreationDate (D:" + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)\n";
  bytes += ">>\nendobj\n";
  const qsizetype xrefAt = bytes.size();
  // A table entry must be exactly 20 bytes, which the ten-digit offset and the blank before the
  // line break provide.
  bytes += "xref\n" + QByteArray::number(object) + " 1\n" + QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
  // /Prev leads a reader back to the earlier table, through which the page objects are still
  // found.
  bytes += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " + rootMatch.captured(1).toLatin1() +
           " 0 R\n/Info " + QByteArray::number(object) + " 0 R\n/Prev " + xrefMatch.captured(1).toLatin1() + "\n>>\n";
  bytes += "startxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
  return bytes;
}

}  // namespace

void WriteReportPdf(const ReportDocument &document, const ReportPdfFilter &filter, QIODevice &stream) {
  const QByteArray bytes = Render(document, filter);
  if (stream.write(bytes) != bytes.size()) throw Exception("Erro ao gravar PDF");
}

void WriteReportPdf(const ReportDocument &document, const ReportPdfFilter &filter) {
  const QByteArray bytes = Render(document, filter);
  // QSaveFile writes a temporary file and puts it in place at commit, so a failure leaves an
  // existing PDF as it was.
  QSaveFile file(filter.FileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw Exception("Erro ao gravar PDF: " + filter.FileName.toStdString());
  }
}
