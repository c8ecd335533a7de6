// Report set-up from a document printer's settings.
#include "platform/report/report_setup.h"

#include "platform/exception.h"
#include "platform/report/report.h"
#include "platform/report/report_controls.h"
#include "platform/report/report_pdf.h"
#include "support/test_paths.h"

#include <QBuffer>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Runs TDFeReportFortes against hand-built settings and checks what reaches the report: printer,
// copies, margins, PDF file name, logo, font size and column spacing. Each test fills a config or
// plain arguments, calls static methods that change the passed object or return a text, then
// compares the result. Tables of cases carry a behaviour text that labels a failing row. Files
// live in a temporary folder, and the width checks measure DejaVu Sans through ReportTextWidth, so
// they follow the real font metrics.
TEST(ReportSetup, AjustarReportTouchesPrinterAndCopiesOnlyWithCopies) {
  struct Case {
    const char *behaviour;
    int copies;
    bool setup, preview, status;
    QString printer;
    int expectedCopies;
    bool dialog, duplexOff;
  } cases[] = {
      {"no copies: printer and copies left as they are", 0, false, false, false, "Escritorio", 1, false, false},
      {"copies select the printer, switch duplex off and set the count", 3, false, false, true, "Balcao", 3, false, true},
      {"the print dialog only without preview", 1, true, false, false, "Balcao", 1, true, true},
      {"set-up and preview together: no dialog", 1, true, true, false, "Balcao", 1, false, true},
  };
  for (const auto &c : cases) {
    // A fresh report for each case keeps a printer or copy count set by one row from leaking into
    // the next.
    Report report;
    report.Print.PrinterName = "Padrao";
    TDFeReportConfig config;
    config.NumCopias = c.copies;
    config.MostraSetup = c.setup;
    config.MostraPreview = c.preview;
    config.MostraStatus = c.status;
    config.Impressora = c.printer.toStdString();
    TDFeReportFortes::AjustarReport(report, config);
    // NumCopias decides whether the configured printer is taken: with 0 the report keeps "Padrao"
    // although the config names "Escritorio", with 3 it changes to "Balcao".
    EXPECT_EQ(report.Print.PrinterName, c.copies > 0 ? c.printer : QString("Padrao")) << c.behaviour;
    EXPECT_EQ(report.Print.Copies, c.expectedCopies) << c.behaviour;
    EXPECT_EQ(report.Print.ShowPrintDialog, c.dialog) << c.behaviour;
    EXPECT_EQ(report.Print.DuplexOff, c.duplexOff) << c.behaviour;
    // ShowProgress follows MostraStatus in every row, the one without copies included.
    EXPECT_EQ(report.Print.ShowProgress, c.status) << c.behaviour;
  }
  Report report;
  report.Print.PrinterName = "Padrao";
  TDFeReportConfig config;
  config.Impressora = "";
  TDFeReportFortes::AjustarReport(report, config);
  EXPECT_EQ(report.Print.PrinterName, "Padrao") << "no printer named: the selection stays";

  // Four different values, so two swapped sides would show in the comparison below.
  config.MargemSuperior = 1, config.MargemInferior = 2, config.MargemEsquerda = 3, config.MargemDireita = 4;
  TDFeReportFortes::AjustarMargem(report, config);
  EXPECT_EQ((std::vector<double>{report.MarginTopMm, report.MarginBottomMm, report.MarginLeftMm, report.MarginRightMm}),
            (std::vector<double>{1, 2, 3, 4}));
}

TEST(ReportSetup, PdfFileNamesLandInTheProgramFolderOrAFolderThatIsCreated) {
  testsupport::TempDir dir;
  TDFeReportConfig config;
  config.MostraStatus = false;
  ReportPdfFilter filter;
  // Starts as the opposite of MostraStatus, so the check below proves that the call overwrote it.
  filter.ShowProgress = true;

  // The blanks are trimmed, and a name without a folder is placed in the program's folder.
  TDFeReportFortes::AjustarFiltroPDF(filter, config, "  nota.pdf ");
  EXPECT_EQ(filter.FileName, QCoreApplication::applicationDirPath() + "/nota.pdf");
  EXPECT_FALSE(filter.ShowProgress);

  // None of pdf, 2024 and 01 exists yet, so the call has to create the whole chain before the name
  // can be used.
  const QString nested = QString::fromStdString((dir / "pdf" / "2024" / "01" / "nota.pdf").string());
  TDFeReportFortes::AjustarFiltroPDF(filter, config, nested);
  EXPECT_EQ(filter.FileName, nested);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "pdf" / "2024" / "01"));

  // Returns the text of the exception, or "no error", so a call that fails to throw shows up as a
  // plain text mismatch.
  auto message = [&](const QString &name) -> std::string {
    try {
      TDFeReportFortes::AjustarFiltroPDF(filter, config, name);
    } catch (const Exception &error) {
      return error.Message();
    }
    return "no error";
  };
  EXPECT_EQ(message("   "), "Erro ao gerar PDF. Arquivo não informado");
  // A regular file takes the place of a folder, so creating "sub" beneath it fails whatever rights
  // the test runs with.
  testsupport::WriteFile(dir / "arquivo", "x");
  // The closing slash belongs to the expected message, which quotes the folder part up to and
  // including it.
  const std::string blocked = (dir / "arquivo" / "sub").string() + "/";
  EXPECT_EQ(message(QString::fromStdString(blocked + "nota.pdf")),
            "Erro ao gerar PDF. Diretório: " + blocked + " não pode ser criado");

  config.MostraStatus = true;
  TDFeReportFortes::AjustarFiltroStream(filter, config);
  EXPECT_TRUE(filter.ShowProgress);
}

TEST(ReportSetup, NomeArquivoPDFJoinsFolderAndNameOrDefault) {
  struct Case {
    const char *behaviour;
    QString folder, defaultName, document, expected;
  } cases[] = {
      {"the document's name wins", " /srv/pdf ", "35240112-nfe.pdf", " resumo.pdf ", "/srv/pdf/resumo.pdf"},
      {"no document name: the default", "/srv/pdf/", " 35240112-nfe.pdf ", "  ", "/srv/pdf/35240112-nfe.pdf"},
      {"no folder: the name alone", "", "35240112-nfe.pdf", "", "35240112-nfe.pdf"},
  };
  for (const auto &c : cases) {
    // Both parts are trimmed and a slash is added only where the folder lacks one: " /srv/pdf "
    // gains it, "/srv/pdf/" does not get a second. An empty folder adds no slash at all.
    EXPECT_EQ(TDFeReportFortes::NomeArquivoPDF(c.folder, c.defaultName, c.document), c.expected) << c.behaviour;
  }
}

TEST(ReportSetup, CarregarLogoFromFileOrDataAndNeverFails) {
  testsupport::TempDir dir;
  QImage picture(30, 10, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  // The same encoded bytes serve as the file on disk, as the logo given directly as data, and, cut
  // to 30 bytes, as a broken picture. A PNG signature and header chunk take 33 bytes, so that cut
  // falls inside the header.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  testsupport::WriteFile(dir / "logo.png", png.toStdString());
  testsupport::WriteFile(dir / "ruim.png", "isto não é uma imagem");

  struct Case {
    const char *behaviour;
    // One text holds either a path or the picture's raw bytes; the method has to tell them apart.
    std::string logo;
    bool loaded;
  } cases[] = {
      {"a file", (dir / "logo.png").string(), true},
      {"a file named with blanks around", "  " + (dir / "logo.png").string() + " ", true},
      {"the picture's own bytes", png.toStdString(), true},
      {"blank", "   ", false},
      {"neither a file nor a picture", "C:\\Logos\\empresa.bmp", false},
      {"a file that is no picture", (dir / "ruim.png").string(), false},
      {"picture bytes cut short", png.left(30).toStdString(), false},
  };
  for (const auto &c : cases) {
    ReportImage image("imgLogo");
    // The image starts with a picture, so a failed load must also clear it for Empty() to be true.
    image.Picture = picture;
    EXPECT_EQ(TDFeReportFortes::CarregarLogo(image, c.logo), c.loaded) << c.behaviour;
    EXPECT_EQ(image.Empty(), !c.loaded) << c.behaviour;
  }
}

TEST(ReportSetup, DiminuirFonteSeNecessarioShrinksToFitButNotBelowTheFloor) {
  const QString url = "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica";
  struct Case {
    const char *behaviour;
    double width;
    int minimum;
    double expected;  // < 0: shrunk to some size that fits
  } cases[] = {
      {"a text that fits keeps its size", 2000, 5, 13},
      {"a text that never fits ends at the minimum", 20, 5, 5},
      {"the floor is at least 1", 1, 0, 1},
      {"a text that fits after shrinking", 0, 5, -1},
  };
  for (const auto &c : cases) {
    ReportMemo memo("lURLConsulta");
    memo.Font = ReportFont("DejaVu Sans", 13);
    memo.Text = url;
    // Width 0 in the table means a derived one: the text at 9 points plus 1, so that shrinking
    // from 13 has a known stopping place.
    memo.Width = c.width > 0 ? c.width : ReportTextWidth(url, ReportFont("DejaVu Sans", 9)) + 1;
    TDFeReportFortes::DiminuirFonteSeNecessario(memo, c.minimum);
    if (c.expected > 0) {
      EXPECT_EQ(memo.Font.pointSizeF(), c.expected) << c.behaviour;
    } else {
      // The size must be exactly 9; going further down to 8 would also fit but would shrink more
      // than needed.
      EXPECT_EQ(memo.Font.pointSizeF(), 9) << c.behaviour;
    }
  }
}

TEST(ReportSetup, EspacejarSpreadsBlanksOverTheSeparatorsRightmostFirst) {
  struct Case {
    const char *behaviour;
    QString text;
    int n;
    QString expected;
  } cases[] = {
      {"even runs", "a|b|c", 7, "a  b  c"},
      {"the rightmost separator takes the extra blank", "a|b|c", 8, "a  b   c"},
      {"two extra blanks go to the two rightmost", "a|b|c|d", 12, "a  b   c   d"},
      {"no separator: blanks on the right", "abc", 6, "abc   "},
      {"the text is cut to n and trimmed before spacing", "a|b|c  ", 5, "a b c"},
  };
  // The separators are replaced by blanks until the text is n long. For "a|b|c" and 8, three
  // letters leave 5 blanks for two gaps: 2 each, and the odd one goes to the right-hand gap.
  for (const auto &c : cases) EXPECT_EQ(TDFeReportFortes::Espacejar(c.text, c.n), c.expected) << c.behaviour;

  const QString legend = "#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total";
  const QFont font = ReportFont("DejaVu Sans", 7, true);
  const int width = 280;
  const QString spaced = TDFeReportFortes::EspacejarTextoGrafico(legend, width, font);
  EXPECT_LT(ReportTextWidth(spaced, font), width);
  // Espacejar fills to the length it is given, so one character more than the result is the next
  // wider form. It must already reach the width.
  EXPECT_GE(ReportTextWidth(TDFeReportFortes::Espacejar(legend, spaced.size() + 1), font), width)
      << "the widest form that stays below the width";
  EXPECT_TRUE(spaced.startsWith("#")) << spaced.toStdString();
  EXPECT_TRUE(spaced.endsWith("Vl Total")) << spaced.toStdString();
  // Blanks are removed from both sides because "Vl Unit." and "Vl Total" hold blanks of their own.
  EXPECT_EQ(QString(spaced).remove(u' '), QString(legend).remove(u'|').remove(u' ')) << "only blanks were added";
}

TEST(ReportSetup, AjustarLogoSetsAllFourBoundsWhenAnyIsGiven) {
  ReportImage image("imgLogo");
  image.SetBounds(2, 14, 268, 101);
  TExpandeLogoMarcaConfig config;
  config.Dimensionar = true;
  config.Esticar = false;
  TDFeReportFortes::AjustarLogo(image, config);
  EXPECT_TRUE(image.Scaled);
  EXPECT_FALSE(image.Stretch);
  EXPECT_EQ((std::vector<double>{image.Left, image.Top, image.Width, image.Height}), (std::vector<double>{2, 14, 268, 101}))
      << "no bound given: the designed bounds stay";
  // One bound is enough to replace all four: the other three take the config's zeros instead of
  // keeping 2, 14 and 101.
  config.Largura = 120;
  TDFeReportFortes::AjustarLogo(image, config);
  EXPECT_EQ((std::vector<double>{image.Left, image.Top, image.Width, image.Height}), (std::vector<double>{0, 0, 120, 0}));
}

}  // namespace
