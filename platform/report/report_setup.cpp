// Report set-up from a document printer's settings.
#include "platform/report/report_setup.h"

#include "platform/database_files.h"
#include "platform/exception.h"
#include "platform/report/report.h"
#include "platform/report/report_controls.h"
#include "platform/report/report_pdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <filesystem>

// Copies a document printer's settings into a report, its PDF filter and its logo image, and fits
// texts to a width by shrinking a font or spreading blanks. The functions keep no state and change
// just the object passed in, so they can be called separately and in any order. Copies of zero or
// less end this one early: progress and dialog flags are set by then, while printer, duplex and
// copies stay as they were.
void TDFeReportFortes::AjustarReport(Report &report, const TDFeReportConfig &config) {
  report.Print.ShowProgress = config.MostraStatus;
  report.Print.ShowPrintDialog = config.MostraSetup && !config.MostraPreview;
  if (config.NumCopias <= 0) return;
  const QString printer = QString::fromStdString(config.Impressora);
  if (!printer.isEmpty() && printer != report.Print.PrinterName) report.Print.PrinterName = printer;
  report.Print.DuplexOff = true;
  report.Print.Copies = config.NumCopias;
}

void TDFeReportFortes::AjustarMargem(Report &report, const TDFeReportConfig &config) {
  report.MarginTopMm = config.MargemSuperior;
  report.MarginBottomMm = config.MargemInferior;
  report.MarginLeftMm = config.MargemEsquerda;
  report.MarginRightMm = config.MargemDireita;
}

void TDFeReportFortes::AjustarFiltroPDF(ReportPdfFilter &filter, const TDFeReportConfig &config, const QString &fileName) {
  // The filter is filled at the very end, so an exception for the name or the folder leaves it
  // untouched.
  QString name = fileName.trimmed();
  if (name.isEmpty()) throw Exception("Erro ao gerar PDF. Arquivo não informado");
  const qsizetype slash = name.lastIndexOf(u'/');
  if (slash < 0) {
    name = QCoreApplication::applicationDirPath() + u'/' + name;
  } else {
    // The slash stays in the folder, so "/a.pdf" yields the root "/" and not an empty path.
    const QString folder = name.left(slash + 1);
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
      throw Exception("Erro ao gerar PDF. Diretório: " + folder.toStdString() + " não pode ser criado");
    }
  }
  filter.ShowProgress = config.MostraStatus;
  filter.FileName = name;
}

void TDFeReportFortes::AjustarFiltroStream(ReportPdfFilter &filter, const TDFeReportConfig &config) {
  filter.ShowProgress = config.MostraStatus;
}

namespace {

// A logo text names a file only when it could be a path at all: picture bytes may hold
// anything, and are not handed to the file system.
bool IsFileName(const std::string &text) {
  if (text.size() > 4096 || text.find('\0') != std::string::npos) return false;
  // The error_code overload turns a file system error into false where the other one would throw.
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(text), error);
}

}  // namespace

bool TDFeReportFortes::CarregarLogo(ReportImage &image, const std::string &logo) {
  // Cleared first, so that each return of false leaves no earlier logo behind.
  image.Clear();
  const QString trimmed = QString::fromStdString(logo).trimmed();
  if (trimmed.isEmpty()) return false;
  const bool arquivo = IsFileName(trimmed.toStdString());
  // A logo naming one of the database's files stops the print with the refusal: printed without a logo, the
  // document would not tell why.
  if (arquivo) RefuseDatabaseFile(trimmed.toStdString(), "logotipo");
  try {
    if (arquivo) {
      image.LoadFromFile(trimmed);
    } else {
      // The bytes come from the untouched argument, since decoding to QString and trimming could
      // alter picture data.
      image.LoadFromData(QByteArray(logo.data(), static_cast<qsizetype>(logo.size())));
    }
    return true;
  } catch (const Exception &) {
    image.Clear();
    return false;
  }
}

void TDFeReportFortes::DiminuirFonteSeNecessario(ReportMemo &memo, int minimo) {
  QFont font = memo.Font;
  const double floor = std::max(1, minimo);
  QString text = memo.Text;
  // Line breaks are taken out so that the text is measured as a single line.
  text.remove(u'\r').remove(u'\n');
  double size = font.pointSizeF();
  while (size > floor) {
    font.setPointSizeF(size);
    if (ReportTextWidth(text, font) <= memo.Width) break;
    // The last step lands on the floor itself: from 9.5 with a floor of 8 the sizes are 9.5, 8.5
    // and 8. The floor size is used without measuring.
    size = std::max(floor, size - 1);
  }
  memo.Font.setPointSizeF(size);
}

QString TDFeReportFortes::Espacejar(const QString &text, qsizetype n) {
  const qsizetype separators = text.left(n).count(u'|');
  if (separators == 0) return text.left(n).leftJustified(n, u' ');
  const QString cut = text.left(n).trimmed();
  // The separators themselves vanish, so their places count as blanks. "A|B|C" at n = 8 has 3
  // letters and 5 blanks: run is 2, longer is 1, and the result is "A  B   C".
  const qsizetype blanks = std::max<qsizetype>(0, n - (cut.size() - separators));
  const qsizetype run = blanks / separators;
  const qsizetype longer = blanks % separators;  // the rightmost separators take one more
  QString result;
  qsizetype seen = 0;
  for (QChar c : cut) {
    if (c != u'|') {
      result += c;
      continue;
    }
    ++seen;
    result += QString(run + (seen > separators - longer ? 1 : 0), u' ');
  }
  return result;
}

QString TDFeReportFortes::EspacejarTextoGrafico(const QString &text, int width, const QFont &font) {
  qsizetype n = text.size();
  if (width > 0) {
    // Bounded, so that a font that measures nothing cannot keep the loop going.
    const qsizetype limit = n + 4096;
    do {
      // Grows one character at a time until the width is reached; the length before that is the
      // last one that stayed below it.
      ++n;
    } while (n < limit && ReportTextWidth(Espacejar(text, n), font) < width);
  }
  return Espacejar(text, n - 1);
}

void TDFeReportFortes::AjustarLogo(ReportImage &image, const TExpandeLogoMarcaConfig &config) {
  image.Scaled = config.Dimensionar;
  image.Stretch = config.Esticar;
  // One positive value is enough to copy all four, zeros included; with none, the image keeps its
  // own box.
  if (config.Altura > 0 || config.Esquerda > 0 || config.Topo > 0 || config.Largura > 0) {
    image.Top = config.Topo;
    image.Left = config.Esquerda;
    image.Height = config.Altura;
    image.Width = config.Largura;
  }
}

QString TDFeReportFortes::NomeArquivoPDF(const QString &pathPDF, const QString &nomePadrao, const QString &nomeDocumento) {
  QString folder = pathPDF.trimmed();
  // An empty folder gets no slash, which would turn the bare name into a path from the root.
  if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
  QString name = nomeDocumento.trimmed();
  if (name.isEmpty()) name = nomePadrao.trimmed();
  return folder + name;
}
