// Text wrapping, Code 128 symbols and the checks on picture data.
#include "platform/report/report_controls.h"

#include "platform/exception.h"
#include "platform/report/report_layout.h"
#include "support/test_paths.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// The building blocks of the report controls are checked on their own: wrapping by measured width,
// bar codes as numbers, and the picture data that ReportImage accepts. A Code 128 text becomes
// symbol values in Code128Symbols and then the widths of bars and spaces in Code128Modules. Input
// that cannot be drawn raises an Exception, for a bar code no later than when the report is laid
// out.
TEST(ReportControls, WrapKeepsBlanksBreaksAtBlanksAndCutsLongWords) {
  const QFont font = ReportFont("DejaVu Sans", 8);
  // The limit is measured with the same font, so the test does not depend on the font's real
  // widths; two words fit in it and a third does not.
  const double width = ReportTextWidth("palavra palavra", font) + 1;
  struct Case {
    const char *behaviour;
    QString text;
    QStringList lines;
  } cases[] = {
      {"a fitting line is kept as typed, blanks included", "a    b", {"a    b"}},
      {"line breaks of any kind end a line", "um\r\ndois\rtres\nquatro", {"um", "dois", "tres", "quatro"}},
      {"an empty line stays", "um\n\ndois", {"um", "", "dois"}},
      {"words go to the next line at a blank", "palavra palavra palavra", {"palavra palavra", "palavra"}},
  };
  for (const auto &c : cases) EXPECT_EQ(ReportWrapText(c.text, font, width), c.lines) << c.behaviour;
  EXPECT_EQ(ReportWrapText("palavra palavra palavra", font, 0), QStringList{"palavra palavra palavra"})
      << "no width: no wrapping";

  const QString longWord = QString("x").repeated(200);
  const QStringList cut = ReportWrapText(longWord, font, width);
  ASSERT_GT(cut.size(), 1);
  // Joining the pieces without a separator must give the word back, so no character is lost or
  // added at a cut.
  EXPECT_EQ(cut.join(QString()), longWord) << "a word wider than the line is cut, not lost";
  for (const QString &line : cut) EXPECT_LE(ReportTextWidth(line, font), width);
}

TEST(ReportControls, Code128PicksSubsetsAndCheckDigit) {
  struct Case {
    const char *behaviour;
    QString text;
    std::vector<int> symbols;
  } cases[] = {
      {"even digits in subset C", "12", {105, 12, 14, 106}},
      {"odd digits end in subset B", "123", {105, 12, 100, 19, 65, 106}},
      {"one digit in subset B", "7", {104, 23, 24, 106}},
      {"letters in subset B", "AB", {104, 33, 34, 102, 106}},
  };
  // The check value is the start value plus each symbol times its position, modulo 103. For "123"
  // that is 105 + 12*1 + 100*2 + 19*3 = 374, which leaves 65; the 100 switches to subset B for the
  // odd digit, and 106 is the stop.
  for (const auto &c : cases) EXPECT_EQ(Code128Symbols(c.text), c.symbols) << c.behaviour;

  // The 44 digits make 22 pairs in subset C; with start and check that is 24 symbols of 11
  // modules, and the stop of 13 brings the total to 277.
  const std::vector<int> modules = Code128Modules(Code128Symbols("35240112345678000195650010000001231000001234"));
  int total = 0;
  for (int width : modules) total += width;
  EXPECT_EQ(total, 25 * 11 + 2) << "start, 22 pairs and check of 11 modules, stop of 13";
  EXPECT_THROW(Code128Symbols(""), Exception);
  EXPECT_THROW(Code128Symbols(QStringLiteral("ação")), Exception);

  Report report;
  report.AddBand(BandKind::Summary, "rodape", 40).Add<ReportBarcode>("barras").Text = QStringLiteral("ação");
  EXPECT_THROW(ReportDocument::Build(report), Exception) << "a bad bar code fails when laid out, before any page is written";
}

QByteArray Encode(const QImage &image, const char *format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

TEST(ReportControls, PictureDataIsCheckedBeforeItIsDecoded) {
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QByteArray png = Encode(picture, "PNG");
  const QByteArray jpeg = Encode(picture, "JPEG");
  // One pixel over the limit in width but only one high and one bit deep, so the picture is small
  // in bytes and it is the side limit that refuses it.
  QImage wide(ReportImage::MaxSide + 1, 1, QImage::Format_Mono);
  // A new QImage has undefined pixels until it is filled.
  wide.fill(0);

  for (const QByteArray &good : {png, jpeg}) {
    ReportImage image("imgLogo");
    image.LoadFromData(good);
    EXPECT_EQ(image.Picture.size(), QSize(40, 20));
  }
  // In the corrupted PNG, the first 16 bytes are the signature, the chunk length and the chunk
  // name; the 8 overwritten ones are the width and height. The last case goes over the byte limit
  // by the length of its signature.
  struct Case {
    const char *behaviour;
    QByteArray bytes;
  } bad[] = {
      {"no bytes", QByteArray()},
      {"text that is no picture", "C:\\Logos\\nao-existe.bmp"},
      {"a format outside the allowed ones", Encode(picture, "XPM")},
      {"a truncated PNG", png.left(40)},
      {"a PNG whose header is corrupted", png.left(16) + QByteArray(8, '\xff') + png.mid(24)},
      {"a picture wider than allowed", Encode(wide, "PNG")},
      {"more bytes than allowed", QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(ReportImage::MaxBytes, '\0')},
  };
  for (const auto &c : bad) {
    ReportImage image("imgLogo");
    // A picture is already in place, so finding the image empty afterwards shows that a failed
    // load also drops the old one.
    image.Picture = picture;
    EXPECT_THROW(image.LoadFromData(c.bytes), Exception) << c.behaviour;
    EXPECT_TRUE(image.Empty()) << c.behaviour;
  }
  ReportImage image("imgLogo");
  EXPECT_THROW(image.LoadFromFile("/nao/existe.png"), Exception);
}

TEST(ReportControls, QRCodeHasItsQuietZoneAndRefusesNothing) {
  const auto modules = QRCodeModules("abc", 1);
  ASSERT_EQ(modules.size(), 23u) << "a 21-module symbol and one quiet module on each side";
  // Only the top row and the left column are walked, and both lie in the quiet zone.
  for (size_t i = 0; i < modules.size(); ++i) {
    EXPECT_FALSE(modules[0][i]);
    EXPECT_FALSE(modules[i][0]);
  }
  EXPECT_TRUE(modules[1][1]) << "the finder pattern's corner";
  // Data with no bytes raises, as an empty Code 128 text does.
  EXPECT_THROW(QRCodeModules(QByteArray()), Exception);
}

}  // namespace
