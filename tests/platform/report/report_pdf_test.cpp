// Reports written to PDF and read back as a reader would: text, pages, numbering, codes.
#include "platform/report/report_pdf.h"

#include "platform/exception.h"

#include "platform/report/report_controls.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_setup.h"
#include "platform/report/report_fixture.h"
#include "support/test_paths.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

using reporttest::InOrder;
using reporttest::PdfInfo;
using reporttest::PdfText;

namespace {

// The receipt shows this key as a bar code, as text in groups of four, and inside the QR code's
// address.
const QString Key = QStringLiteral("35240112345678000195650010000001231000001234");
const QByteArray QrText = QByteArrayLiteral(
    "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35240112345678000195650010000001231000001234|2|2|1|"
    "3A2F9B04C1D2E3F405162738495A6B7C8D9E0F10");

// Draws a small picture in memory and returns it encoded as PNG, so the receipt has a real logo to
// load without needing a picture file.
QByteArray LogoPng() {
  QImage logo(160, 60, QImage::Format_RGB32);
  logo.fill(Qt::white);
  QPainter painter(&logo);
  painter.setBrush(QColor(0, 90, 170));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRect(4, 4, 52, 52));
  painter.fillRect(QRect(64, 18, 90, 24), QColor(230, 120, 0));
  // Painting must be finished before the image is encoded.
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The buffer writes straight into the byte array, and it has to be open before the image can be
  // saved to it.
  buffer.open(QIODevice::WriteOnly);
  logo.save(&buffer, "PNG");
  return bytes;
}

// Adds a memo that stacks under the top-aligned controls before it. The caller passes just the
// horizontal alignment, as the top flag is added here, and gets the memo back to adjust it
// further.
ReportMemo &StackedMemo(ReportContainer &container, const QString &name, const QString &text, double points,
                        bool bold = false, Qt::Alignment alignment = Qt::AlignHCenter) {
  auto &memo = container.Add<ReportMemo>(name);
  memo.Align = ReportAlign::Top;
  memo.Text = text;
  memo.Font = ReportFont("DejaVu Sans", points, bold);
  memo.Alignment = alignment | Qt::AlignTop;
  return memo;
}

// A consumer receipt on an 80 mm roll, with most controls of the engine.
void BuildReceipt(Report &report) {
  report.PageWidthMm = 80;
  report.ContinuousPage = true;
  report.MarginLeftMm = report.MarginRightMm = 2;
  report.MarginTopMm = 3;
  // Taken after the page width and margins are set, since it depends on them: 80 - 2 - 2 = 76 mm,
  // about 287 units. The controls below are sized from it.
  const double width = report.ContentWidth();

  // The record count is left at its default, so the section prints its detail bands once, one
  // below the other, as fixed blocks.
  auto &header = report.AddSubDetail("rlbsCabecalho");
  // The 10 units are only a starting height; the logo and the three memos stretch the band.
  auto &cliche = header.AddBand(BandKind::Detail, "rlbDadosCliche", 10);
  auto &logo = cliche.Add<ReportImage>("imgLogo");
  logo.SetBounds(0, 0, width, 50);
  logo.Align = ReportAlign::Top;
  logo.Scaled = logo.Center = true;
  const QByteArray png = LogoPng();
  EXPECT_TRUE(TDFeReportFortes::CarregarLogo(logo, png.toStdString()));
  // Set again after loading, so the logo is 50 units high whatever the loading did to the control.
  logo.Height = 50;
  // Only the family is replaced; the size of 11 points and the bold style stay.
  StackedMemo(cliche, "lNomeFantasia", "MERCADO BOA VISTA", 11, true).Font.setFamily("Arial");
  StackedMemo(cliche, "lRazaoSocial", "CNPJ: 12.345.678/0001-95 Mercado Boa Vista Comércio de Alimentos Ltda", 7);
  StackedMemo(cliche, "lEndereco", "Rua das Acácias, 120 - Centro - São Paulo - SP", 7);
  auto &message = header.AddBand(BandKind::Detail, "rlbMsgDANFe", 10);
  StackedMemo(message, "lMsgDANFe", "DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA", 6, true);
  auto &legend = header.AddBand(BandKind::Detail, "rlbLegenda", 12);
  auto &legendLabel = legend.Add<ReportLabel>("lLegendaItens");
  legendLabel.SetBounds(0, 0, width, 12);
  legendLabel.Font = ReportFont("DejaVu Sans", 6, true);
  // The font is an argument of the call, so it has to be assigned to the label first. The bars
  // separate the seven column titles to be spread over the width less 10 units.
  legendLabel.Text = TDFeReportFortes::EspacejarTextoGrafico("#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total",
                                                             static_cast<int>(width - 10), legendLabel.Font);

  // Static, so the hook below can use both lists without capturing them, and they still exist when
  // Build runs it after this function has returned.
  static const QStringList items = {"001 7891000100103 ARROZ TIPO 1 5KG", "002 7891000055502 FEIJÃO CARIOCA 1KG",
                                    "003 7891000200201 CAFÉ TORRADO 500G"};
  static const QStringList totals = {"27,90", "8,49", "15,75"};
  auto &itemSection = report.AddSubDetail("rlsbDetItem");
  // The count comes from the items alone, so the list of totals must have an entry for each of
  // them.
  itemSection.RecordCount = static_cast<int>(items.size());
  int item = 0;
  auto &detail = itemSection.AddBand(BandKind::Detail, "rlbDetItem", 10);
  auto &line = StackedMemo(detail, "mLinhaItem", "", 7, false, Qt::AlignLeft);
  auto &total = detail.Add<ReportLabel>("lTotalItem");
  // Reaches from 10 to 21 units below the band's top, beyond the declared height of 10, so the
  // band has to grow to hold it.
  total.SetBounds(width - 44, 10, 44, 11);
  total.Alignment = Qt::AlignRight | Qt::AlignBottom;
  total.Font = ReportFont("DejaVu Sans", 7);
  itemSection.OnRecord = [&item](int record) { item = record; };
  detail.BeforePrint = [&line, &total, &item](ReportBand &, const ReportState &) {
    line.Text = items[item];
    total.Text = totals[item];
    return true;
  };

  auto &payments = report.AddSubDetail("rlsbPagamentos");
  // The section has two header bands; the second one is suppressed by its hook, so the payment
  // must follow this total directly.
  auto &totalBand = payments.AddBand(BandKind::Header, "rlbTotal", 14);
  auto &totalTitle = totalBand.Add<ReportLabel>("lTitTotal");
  // The title leaves the rightmost 64 units to the amount, so the two labels share a line without
  // overlapping.
  totalTitle.SetBounds(0, 0, width - 64, 14);
  totalTitle.Text = "VALOR TOTAL R$";
  totalTitle.Font = ReportFont("DejaVu Sans", 7, true);
  auto &totalValue = totalBand.Add<ReportLabel>("lTotal");
  totalValue.SetBounds(width - 64, 0, 64, 14);
  totalValue.Alignment = Qt::AlignRight | Qt::AlignVCenter;
  totalValue.Text = "52,14";
  totalValue.Font = totalTitle.Font;
  auto &discount = payments.AddBand(BandKind::Header, "rlbTotalDesconto", 12);
  auto &discountLabel = discount.Add<ReportLabel>("lTotalDesconto");
  discountLabel.SetBounds(0, 0, width, 12);
  discountLabel.Text = "Descontos R$ -1,00";
  // Always refuses to print; the receipt test checks that this text is missing from the PDF.
  discount.BeforePrint = [](ReportBand &, const ReportState &) { return false; };
  auto &payment = payments.AddBand(BandKind::Detail, "rlbPagamento", 12);
  auto &paymentLabel = payment.Add<ReportLabel>("lMeioPagamento");
  paymentLabel.SetBounds(0, 0, width, 12);
  paymentLabel.Text = "Dinheiro";
  auto &change = payments.AddBand(BandKind::Footer, "rlbTroco", 12);
  auto &changeLabel = change.Add<ReportLabel>("lTroco");
  changeLabel.SetBounds(0, 0, width, 12);
  changeLabel.Text = "Troco R$ 7,86";

  auto &keyBand = report.AddBand(BandKind::Summary, "rlbChaveDeAcesso", 10);
  keyBand.Frame.Top = true;
  StackedMemo(keyBand, "lTitConsulteChave", "Consulte pela Chave de Acesso em", 7, true);
  auto &url = StackedMemo(keyBand, "lURLConsulta", "https://www.nfce.fazenda.sp.gov.br/consulta", 10);
  // No layout has run yet, so the memo is given the content width by hand before the call that
  // follows.
  url.Width = width;
  TDFeReportFortes::DiminuirFonteSeNecessario(url, 5);
  StackedMemo(keyBand, "lChaveDeAcesso", "3524 0112 3456 7800 0195 6500 1000 0001 2310 0000 1234", 7);
  auto &bars = keyBand.Add<ReportBarcode>("barChave");
  // Bar codes stack like memos, but the height has to be given.
  bars.Align = ReportAlign::Top;
  bars.Height = 40;
  bars.Text = Key;

  auto &qrBand = report.AddBand(BandKind::Summary, "rlbQRCode", 150);
  auto &qr = qrBand.Add<ReportQRCode>("imgQRCode");
  // Ends at 143 units, inside the 150 of the band and of the frame drawn around it.
  qr.SetBounds(0, 6, width, 137);
  qr.Data = QrText;
  auto &via = qrBand.Add<ReportLabel>("lVia");
  via.SetBounds(4, 10, 14, 130);
  // Turns the text to run along the tall side of a box 14 wide and 130 high.
  via.Angle = 90;
  via.Alignment = Qt::AlignCenter;
  via.Font = ReportFont("DejaVu Sans", 7, true);
  via.Text = "VIA CONSUMIDOR";
  auto &box = qrBand.Add<ReportShape>("moldura");
  box.Shape = ReportShape::Rectangle;
  box.SetBounds(0, 0, width, 150);

  // On a continuous roll the page footer follows the content, so this credit is the last text a
  // reader meets.
  auto &footer = report.AddBand(BandKind::PageFooter, "rlbRodape", 14);
  auto &credit = footer.Add<ReportLabel>("lSistema");
  credit.SetBounds(0, 0, width, 14);
  credit.Alignment = Qt::AlignRight | Qt::AlignVCenter;
  credit.Font = ReportFont("DejaVu Sans", 6, true, true);
  credit.Text = "Projeto VUDi  ";
}

// Writes the receipt to a file and checks it with outside tools: text order, document properties,
// page size, and the codes read from a rendered picture.
TEST(ReportPdf, ReceiptReadsInOrderWithoutTheSuppressedBandAndCarriesItsInfo) {
  testsupport::TempDir dir;
  Report report;
  BuildReceipt(report);
  const ReportDocument document = ReportDocument::Build(report);
  ReportPdfFilter filter;
  filter.FileName = QString::fromStdString((dir / "cupom.pdf").string());
  filter.Title = "DANFE NFC-e nº 123";
  filter.Subject = "Documento auxiliar";
  filter.Keywords = "Número:123; Destinatário: Consumidor";
  filter.Creator = "Projeto VUDi";
  filter.Author = "Mercado Boa Vista";
  WriteReportPdf(document, filter);

  const std::string text = PdfText(dir / "cupom.pdf");
  // The texts are listed from top to bottom. Each amount stands between its own item and the next
  // one, so a hook that paired them wrongly would break the order.
  EXPECT_TRUE(InOrder(text, {"MERCADO BOA VISTA", "Rua das Acácias", "DOCUMENTO AUXILIAR", "Descrição", "ARROZ TIPO 1",
                             "27,90", "FEIJÃO CARIOCA", "8,49", "CAFÉ TORRADO", "15,75", "VALOR TOTAL R$", "52,14",
                             "Dinheiro", "Troco R$ 7,86", "Consulte pela Chave", "3524 0112", "Projeto VUDi"}))
      << text;
  EXPECT_EQ(text.find("Descontos"), std::string::npos) << "the band its hook suppressed";
  EXPECT_EQ(PdfInfo(dir / "cupom.pdf", "Pages"), "1");
  EXPECT_EQ(PdfInfo(dir / "cupom.pdf", "Title"), "DANFE NFC-e nº 123");
  EXPECT_EQ(PdfInfo(dir / "cupom.pdf", "Subject"), "Documento auxiliar");
  EXPECT_EQ(PdfInfo(dir / "cupom.pdf", "Keywords"), "Número:123; Destinatário: Consumidor");
  EXPECT_EQ(PdfInfo(dir / "cupom.pdf", "Creator"), "Projeto VUDi");
  EXPECT_EQ(PdfInfo(dir / "cupom.pdf", "Author"), "Mercado Boa Vista");
  const std::string size = PdfInfo(dir / "cupom.pdf", "Page size");
  // 80 mm are 226.77 points, rounded to 227. Only the width is compared, because the height of the
  // roll follows from its content.
  EXPECT_EQ(size.rfind("227 x", 0), 0u) << "80 mm wide, in whole points: " << size;

  // What a reader sees: the QR code and the key's bar code both decode.
  const auto png = dir / "cupom.png";
  reporttest::PdfPageToPng(dir / "cupom.pdf", 1, png);
  const std::string codes = reporttest::Barcodes(png);
  EXPECT_NE(codes.find(QrText.toStdString()), std::string::npos) << codes;
  EXPECT_NE(codes.find(Key.toStdString()), std::string::npos) << codes;
  // Keeps the rendered page as an artifact to look at; overwriting lets the test run again over an
  // earlier picture.
  std::filesystem::copy_file(png, testsupport::ArtifactDir() / "report_page.png",
                             std::filesystem::copy_options::overwrite_existing);
}

TEST(ReportPdf, StreamHoldsTheSamePdf) {
  testsupport::TempDir dir;
  Report report;
  BuildReceipt(report);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // This overload writes to an open device instead of a named file, so an empty filter is enough.
  WriteReportPdf(ReportDocument::Build(report), ReportPdfFilter{}, buffer);
  ASSERT_TRUE(bytes.startsWith("%PDF-"));
  // The text reader works on paths, so the bytes from memory are saved to a file first.
  testsupport::WriteFile(dir / "stream.pdf", bytes.toStdString());
  EXPECT_TRUE(InOrder(PdfText(dir / "stream.pdf"), {"MERCADO BOA VISTA", "Projeto VUDi"}));
}

// Two reports share one PDF, yet each must count its own pages: 3 and 2 instead of 1 to 5.
TEST(ReportPdf, ChainedReportsNumberEachDocumentsPagesInTheSameFile) {
  testsupport::TempDir dir;
  auto danfe = [](Report &report, const QString &number, int items) {
    report.MarginLeftMm = report.MarginRightMm = report.MarginTopMm = report.MarginBottomMm = 7;
    auto &header = report.AddBand(BandKind::PageHeader, "rlbEmitente", 40);
    auto &numberLabel = header.Add<ReportLabel>("lNumero");
    numberLabel.SetBounds(0, 0, 300, 20);
    numberLabel.Text = "Nº " + number;
    auto &page = header.Add<ReportLabel>("lPagina");
    page.SetBounds(300, 0, 200, 20);
    // The page count is not known while the report is being described, so the label holds tokens
    // that are replaced by the numbers of each page.
    page.Text = "fl. " + ReportPageToken + "/" + ReportPageCountToken;
    auto &itemSection = report.AddSubDetail("subItens");
    itemSection.RecordCount = items;
    auto &row = itemSection.AddBand(BandKind::Detail, "rlbItens", 100);
    auto &text = row.Add<ReportLabel>("txtItem");
    text.SetBounds(0, 0, 500, 20);
    // Shared by the two hooks below, which hold copies of the pointer, so the value outlives this
    // lambda and lasts until Build calls them.
    auto current = std::make_shared<int>(0);
    itemSection.OnRecord = [current](int record) { *current = record; };
    row.BeforePrint = [&text, current](ReportBand &, const ReportState &) {
      // Records count from 0, so record 20 prints as "Item 21".
      text.Text = QString("Item %1").arg(*current + 1);
      return true;
    };
  };
  Report first, second;
  danfe(first, "000.000.123", 25);   // ten rows a page: 3 pages
  danfe(second, "000.000.124", 12);  // 2 pages
  const ReportDocument document = ReportDocument::Build({&first, &second});
  ReportPdfFilter filter;
  filter.FileName = QString::fromStdString((dir / "lote.pdf").string());
  WriteReportPdf(document, filter);

  ASSERT_EQ(PdfInfo(dir / "lote.pdf", "Pages"), "5");
  const std::string text = PdfText(dir / "lote.pdf");
  std::vector<std::string> pages;
  // pdftotext ends pages with a form feed. Starting again one past it turns "a\fb\f" into "a" and
  // "b", with no empty page at the end.
  for (size_t at = 0, next; at < text.size(); at = next + 1) {
    next = text.find('\f', at);
    if (next == std::string::npos) next = text.size();
    pages.push_back(text.substr(at, next - at));
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Nº 000.000.123", "fl. 1/3"}, {"Nº 000.000.123", "fl. 2/3"}, {"Nº 000.000.123", "fl. 3/3"},
      {"Nº 000.000.124", "fl. 1/2"}, {"Nº 000.000.124", "fl. 2/2"}};
  // The loop below indexes pages by the expected list, so too few pages must stop the test first.
  ASSERT_GE(pages.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(InOrder(pages[i], {expected[i].first, expected[i].second})) << "page " << i + 1 << ":\n" << pages[i];
  }
  // With ten rows a page, the third page of the first report starts at item 21 and ends with item
  // 25.
  EXPECT_TRUE(InOrder(pages[2], {"Item 21", "Item 25"}));
  // Index 4 is the second page of the second report, which holds the two items left after the
  // first ten.
  EXPECT_TRUE(InOrder(pages[4], {"Item 11", "Item 12"}));
}

TEST(ReportPdf, UnwritableFileIsAnError) {
  testsupport::TempDir dir;
  Report report;
  report.AddBand(BandKind::Detail, "linha", 10);
  ReportPdfFilter filter;
  // The directory is never created, so the file cannot be opened, and the writer has to throw
  // instead of returning as if it had written it.
  filter.FileName = QString::fromStdString((dir / "nao-existe" / "x.pdf").string());
  EXPECT_THROW(WriteReportPdf(ReportDocument::Build(report), filter), Exception);
}

}  // namespace
