// Measuring, wrapping and painting of the report's controls; Code 128 and QR encoding.
#include "platform/report/report_controls.h"

#include "platform/database_files.h"
#include "platform/exception.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_paint.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <qrencode.h>

namespace {

// Every measure is taken on a 96 dots-per-inch device, so that layout is in design units.
const QPaintDevice &MeasureDevice() {
  // A one-pixel image that exists only to carry a resolution: 3780 dots per metre times 0.0254
  // gives 96.01 dots per inch. It is built once and shared by every measurement.
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setDotsPerMeterX(3780);  // 96.01 dpi, which Qt rounds to 96
    image.setDotsPerMeterY(3780);
    return image;
  }();
  return device;
}

// Wrapping, line heights and the placing of painted lines all take their metrics here. If one of
// them used other metrics, lines that fit when measured could overrun their box when painted.
QFontMetricsF Metrics(const QFont &font) {
  return QFontMetricsF(ReportPaint::NormalizedFont(font), const_cast<QPaintDevice *>(&MeasureDevice()));
}

// Runs at paint time because the page count is known only once a report has been fully paginated.
// Replacing {page} first cannot damage {pages}, since the closing brace is part of the token.
QString WithPageNumbers(QString text, int page, int pageCount) {
  if (text.contains(u'{')) {
    text.replace(ReportPageToken, QString::number(page));
    text.replace(ReportPageCountToken, QString::number(pageCount));
  }
  return text;
}

// The longest prefix of `text` (at least one character) that fits `width`.
qsizetype FittingPrefix(const QString &text, const QFontMetricsF &metrics, double width) {
  // Binary search over the length, relying on a longer prefix not being narrower. Starting at 1
  // makes the result at least one character even when that character is wider than the line, which
  // lets the caller's loop advance. The text must not be empty.
  qsizetype low = 1, high = text.size();
  while (low < high) {
    // Rounded up on purpose: with low 3 and high 4, mid is 4, so either branch ends the search.
    // Rounded down, mid would stay 3 and low = mid would loop forever.
    const qsizetype mid = (low + high + 1) / 2;
    if (metrics.horizontalAdvance(text.left(mid)) <= width) low = mid;
    else high = mid - 1;
  }
  return low;
}

}  // namespace

QFont ReportFont(const QString &family, double points, bool bold, bool italic) {
  QFont font(family);
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

double ReportTextWidth(const QString &text, const QFont &font) { return Metrics(font).horizontalAdvance(text); }

double ReportLineHeight(const QFont &font) { return Metrics(font).lineSpacing(); }

QStringList ReportWrapText(const QString &text, const QFont &font, double width) {
  // CR LF comes first among the alternatives so that the pair counts as one break; otherwise
  // "a\r\nb" would give an empty line between a and b.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  const QFontMetricsF metrics = Metrics(font);
  QStringList lines;
  for (QString rest : text.split(lineBreak)) {
    // An empty line of the source has to be added here, since the loop below adds nothing for an
    // empty rest. Empty text therefore gives one empty line, not an empty list.
    if (rest.isEmpty()) {
      lines << QString();
      continue;
    }
    // Blanks are kept as typed: texts are spaced into columns with them. A memo given
    // no width does not wrap (rather than one character a line).
    while (!rest.isEmpty()) {
      if (width <= 0 || metrics.horizontalAdvance(rest) <= width) {
        lines << rest;
        break;
      }
      const qsizetype fit = FittingPrefix(rest, metrics, width);
      // Looks one character past the fit, so a blank right after the last fitting word counts. For
      // "abc def" with a fit of 3, the blank is found at index 3: "abc" is the line and "def" the
      // rest.
      const qsizetype blank = rest.left(fit + 1).lastIndexOf(u' ');
      // A blank at index 0 does not count, as breaking there would add an empty line. Just the one
      // blank at the break is dropped; further blanks begin the next line.
      if (blank > 0) {
        lines << rest.left(blank);
        rest = rest.mid(blank + 1);
      } else {
        // No usable blank, so the word is cut. The fit is at least 1, so the rest gets shorter on
        // each pass and the loop ends.
        lines << rest.left(fit);
        rest = rest.mid(fit);
      }
    }
  }
  return lines;
}

// Same sum as a wrapped AutoSize memo makes in Measure, so the two must change together for a
// height computed here to match the laid-out memo.
double ReportTextHeight(const QString &text, const QFont &font, double width) {
  return std::max<qsizetype>(1, ReportWrapText(text, font, width).size()) * ReportLineHeight(font);
}

// --- texts ---------------------------------------------------------------------------

ReportText::ReportText(QString name) : ReportControl(std::move(name)), Font(ReportFont(QStringLiteral("DejaVu Sans"), 8)) {}

// Draws the lines that Measure left in lines_ and wraps nothing itself, so a control that was not
// measured shows no text. Positions come from the 96 dpi metrics, while the drawing font is
// adapted to the painter. The background goes first and the frame last, over the text.
void ReportText::Paint(QPainter &painter, const QRectF &rect, int page, int pageCount) const {
  ReportPaint::Fill(painter, rect, Background);
  const QFontMetricsF metrics = Metrics(Font);
  const double lineHeight = metrics.lineSpacing();
  qsizetype count = lines_.size();
  // The limit on whole lines is for memos alone: a label keeps its single line even in a box lower
  // than the line.
  const auto *memo = dynamic_cast<const ReportMemo *>(this);
  if (memo && !memo->AutoSize) {
    // A memo of fixed height shows the lines that fit whole.
    count = std::min<qsizetype>(count, static_cast<qsizetype>((rect.height() + 0.01) / lineHeight));
  }
  // Only the lines that will be drawn count here, so bottom and centre alignment place the visible
  // block and not the full text.
  const double total = count * lineHeight;
  double y = rect.top();
  if (Alignment & Qt::AlignBottom) y = rect.bottom() - total;
  else if (Alignment & Qt::AlignVCenter) y = rect.top() + (rect.height() - total) / 2;

  painter.save();
  painter.setFont(ReportPaint::DeviceFont(Font, painter));
  painter.setPen(Color);
  for (qsizetype i = 0; i < count; ++i, y += lineHeight) {
    // Tokens are replaced before the line is measured, so right-aligned and centred lines are
    // placed by the width of the real numbers, not of the tokens.
    const QString line = WithPageNumbers(lines_[i], page, pageCount);
    const double width = metrics.horizontalAdvance(line);
    double x = rect.left();
    if (Alignment & Qt::AlignRight) x = rect.right() - width;
    else if (Alignment & Qt::AlignHCenter) x = rect.left() + (rect.width() - width) / 2;
    // drawText at a point takes the baseline, so the ascent is added to the line's top.
    painter.drawText(QPointF(x, y + metrics.ascent()), line);
  }
  painter.restore();
  ReportPaint::Frame(painter, rect, Frame);
}

// The given width is ignored, as a label does not wrap. Line breaks become blanks to keep the text
// on one line. A positive Height is kept as it is; with 0 the box takes the height of one line.
double ReportLabel::Measure(double) {
  QString line = Text;
  line.replace(u'\r', u' ').replace(u'\n', u' ');
  lines_ = QStringList{line};
  return Height > 0 ? Height : ReportLineHeight(Font);
}

void ReportLabel::Paint(QPainter &painter, const QRectF &rect, int page, int pageCount) const {
  if (Angle == 0) {
    ReportText::Paint(painter, rect, page, pageCount);
    return;
  }
  // Turned about the box's centre; a quarter turn lays the text along the box's height.
  const bool quarter = std::abs(std::fmod(Angle, 180.0)) == 90.0;
  // For 90, 270 or -90 degrees the sides are swapped: a box 20 wide and 100 high gives the text an
  // area 100 wide and 20 high, which the rotation turns back onto the box. Other angles keep the
  // box's own size.
  const QSizeF size = quarter ? QSizeF(rect.height(), rect.width()) : rect.size();
  painter.save();
  painter.translate(rect.center());
  // QPainter turns clockwise for positive angles, as y grows downwards, hence the minus sign.
  painter.rotate(-Angle);
  // The area is centred on the origin, which now lies at the box's centre. The background and the
  // frame are drawn by the same call, so they turn with the text.
  ReportText::Paint(painter, QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), page, pageCount);
  painter.restore();
}

// Fills lines_ even when the height is fixed, because Paint reads them in both cases. Without
// WordWrap only the breaks in the text end a line, and a long line may run past the box.
double ReportMemo::Measure(double width) {
  if (WordWrap) {
    lines_ = ReportWrapText(Text, Font, width);
  } else {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    lines_ = Text.split(lineBreak);
  }
  if (!AutoSize) return Height;
  return std::max<qsizetype>(1, lines_.size()) * ReportLineHeight(Font);
}

// --- images --------------------------------------------------------------------------

void ReportImage::LoadFromData(const QByteArray &bytes) {
  // Cleared before the first check, so that any of the exceptions below leaves the control without
  // the previous picture.
  Clear();
  if (bytes.isEmpty()) throw Exception("Imagem inválida: nenhum dado");
  if (bytes.size() > MaxBytes) throw Exception("Imagem inválida: tamanho acima do permitido");
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  const QByteArray format = reader.format().toLower();
  if (format != "png" && format != "jpeg" && format != "jpg" && format != "bmp" && format != "gif") {
    throw Exception("Imagem inválida: formato não reconhecido");
  }
  // The size is asked of the reader before the pixels are decoded, so an oversized picture is
  // refused before memory is taken for it. At 4 bytes a pixel, 8192 by 8192 already needs 256 MiB.
  // A size the reader cannot tell is invalid and is refused too.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty() || size.width() > MaxSide || size.height() > MaxSide) {
    throw Exception("Imagem inválida: dimensões fora do permitido");
  }
  // Decoded into a local image and assigned only on success, so a partly read picture does not
  // reach the control.
  QImage picture;
  if (!reader.read(&picture) || picture.isNull()) throw Exception("Imagem inválida ou corrompida");
  Picture = picture;
}

// Clears at once because the file checks can throw before LoadFromData is reached. The file's size
// is tested before reading, so that a huge file is not loaded into memory; LoadFromData then tests
// the bytes actually read.
void ReportImage::LoadFromFile(const QString &fileName) {
  Clear();
  const QFileInfo info(fileName);
  if (!info.isFile()) throw Exception("Arquivo de imagem não encontrado: " + fileName.toStdString());
  RefuseDatabaseFile(fileName.toStdString(), "imagem");
  if (info.size() > MaxBytes) throw Exception("Imagem inválida: tamanho acima do permitido");
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) throw Exception("Arquivo de imagem não pode ser lido: " + fileName.toStdString());
  LoadFromData(file.readAll());
}

double ReportImage::Measure(double) {
  // One pixel becomes one design unit. Width is changed along with Height, so a caller must read
  // Width after this call, not before.
  if (AutoSize && !Picture.isNull()) {
    Width = Picture.width();
    Height = Picture.height();
  }
  return Height;
}

void ReportImage::Paint(QPainter &painter, const QRectF &rect, int, int) const {
  if (Picture.isNull()) return;
  // Starts at one unit per pixel, which stays when neither flag is set. Stretch wins over Scaled.
  // Scaled fits in both directions: 400 by 200 in a box of 100 by 100 becomes 100 by 50, and a
  // small picture is enlarged.
  QSizeF size(Picture.width(), Picture.height());
  if (Stretch) size = rect.size();
  else if (Scaled) size.scale(rect.size(), Qt::KeepAspectRatio);
  QPointF origin = rect.topLeft();
  // The offset is negative for a picture larger than the box: 400 wide in 100 starts at -150, and
  // the clip below cuts both sides equally.
  if (Center) origin += QPointF((rect.width() - size.width()) / 2, (rect.height() - size.height()) / 2);
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.drawImage(QRectF(origin, size), Picture);
  painter.restore();
}

// --- shapes --------------------------------------------------------------------------

void ReportShape::Paint(QPainter &painter, const QRectF &rect, int, int) const {
  painter.save();
  // The flat cap ends a line exactly at the box's edge; a square cap would add half the pen's
  // width at each end.
  QPen pen(Color, PenWidth, PenStyle, Qt::FlatCap);
  painter.setPen(pen);
  switch (Shape) {
    case HorizontalLine:
      painter.drawLine(QPointF(rect.left(), rect.center().y()), QPointF(rect.right(), rect.center().y()));
      break;
    case VerticalLine:
      painter.drawLine(QPointF(rect.center().x(), rect.top()), QPointF(rect.center().x(), rect.bottom()));
      break;
    case Rectangle: {
      // The outline is centred on its path, so the path is moved in by half the pen. With a pen of
      // 2 on a box from 0 to 100 it runs from 1 to 99 and the ink covers 0 to 2 and 98 to 100,
      // inside the box.
      const double half = PenWidth / 2;
      const QRectF inner = rect.adjusted(half, half, -half, -half);
      if (Fill.isValid()) painter.fillRect(inner, Fill);
      // Qt draws a pen of width 0 as a hairline, so the outline has to be skipped for a width of 0
      // to mean none.
      if (PenWidth > 0) painter.drawRect(inner);
      break;
    }
  }
  painter.restore();
}

// --- Code 128 ------------------------------------------------------------------------

namespace {

// Bar and space widths of the 107 symbols; the last one is the stop.
const char *const Code128Patterns[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

constexpr int StartB = 104, StartC = 105, CodeB = 100, Stop = 106;

}  // namespace

// Checks the whole text first, then picks one subset for all of it: digits inside a mixed text are
// not packed in pairs. A single digit also goes in subset B.
std::vector<int> Code128Symbols(const QString &text) {
  if (text.isEmpty()) throw Exception("Código de barras sem conteúdo");
  bool digits = true;
  for (QChar c : text) {
    if (c.unicode() < 32 || c.unicode() > 126) throw Exception("Código de barras com caractere inválido");
    digits = digits && c.isDigit();
  }
  std::vector<int> symbols;
  if (digits && text.size() >= 2) {
    symbols.push_back(StartC);
    qsizetype i = 0;
    // "12345" gives 105, 12, 34, then 100 to switch to subset B and 21 for the 5 (character 53
    // minus 32).
    for (; i + 1 < text.size(); i += 2) symbols.push_back(text.mid(i, 2).toInt());
    if (i < text.size()) {
      symbols.push_back(CodeB);
      symbols.push_back(text[i].unicode() - 32);
    }
  } else {
    symbols.push_back(StartB);
    for (QChar c : text) symbols.push_back(c.unicode() - 32);
  }
  // The start symbol and the first data symbol both have weight 1, then the weight is the
  // position. For "12345": 105 + 12 + 68 + 300 + 84 = 569, and 569 % 103 = 54. The stop is added
  // afterwards because it is not part of the sum.
  int check = symbols[0];
  for (size_t i = 1; i < symbols.size(); ++i) check += static_cast<int>(i) * symbols[i];
  symbols.push_back(check % 103);
  symbols.push_back(Stop);
  return symbols;
}

// Symbols must lie between 0 and 106, as they index the table unchecked. Each pattern has six
// widths that start with a bar and end with a space, so bars and spaces keep alternating across
// symbols; the stop has a seventh width, a closing bar.
std::vector<int> Code128Modules(const std::vector<int> &symbols) {
  std::vector<int> widths;
  for (int symbol : symbols) {
    for (const char *p = Code128Patterns[symbol]; *p; ++p) widths.push_back(*p - '0');
  }
  return widths;
}

double ReportBarcode::Measure(double) {
  Code128Symbols(Text);
  return Height;
}

void ReportBarcode::Paint(QPainter &painter, const QRectF &rect, int, int) const {
  const std::vector<int> widths = Code128Modules(Code128Symbols(Text));
  int total = 0;
  for (int w : widths) total += w;
  // Each symbol is 11 modules wide and the stop 13, so the 7 symbols of "12345" make 79 modules;
  // in a box 158 wide a module is 2 units.
  const double module = rect.width() / total;
  double x = rect.left();
  for (size_t i = 0; i < widths.size(); ++i) {
    const double w = widths[i] * module;
    // Even positions are bars. Spaces are not painted, so whatever lies beneath shows through
    // them.
    if (i % 2 == 0) painter.fillRect(QRectF(x, rect.top(), w, rect.height()), Color);
    x += w;
  }
}

// --- QR code -------------------------------------------------------------------------

std::vector<std::vector<bool>> QRCodeModules(const QByteArray &utf8, int quietZone, int level) {
  if (utf8.isEmpty()) throw Exception("QR Code sem conteúdo");
  const QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
  // Version 0 lets the library choose the smallest symbol that holds the data. The level is
  // clamped, so 5 acts as 3 (H) instead of reading past the array.
  QRcode *code = QRcode_encodeData(static_cast<int>(utf8.size()), reinterpret_cast<const unsigned char *>(utf8.constData()), 0,
                                   levels[std::clamp(level, 0, 3)]);
  if (!code) throw Exception("Erro ao gerar QR Code: conteúdo grande demais");
  // A symbol of 21 modules with a quiet zone of 1 gives a side of 23. The matrix starts all light,
  // so the border needs no further work.
  const int side = code->width + 2 * quietZone;
  std::vector<std::vector<bool>> modules(side, std::vector<bool>(side, false));
  for (int y = 0; y < code->width; ++y) {
    // libqrencode keeps several flags in each byte; only the lowest bit tells whether the module
    // is dark.
    for (int x = 0; x < code->width; ++x) modules[y + quietZone][x + quietZone] = code->data[y * code->width + x] & 1;
  }
  QRcode_free(code);
  return modules;
}

// Layout clones each control it places, so the encoding is done there and content that does not
// fit fails before painting. Copies share one read-only matrix through the shared pointer.
std::unique_ptr<ReportControl> ReportQRCode::Clone() const {
  auto copy = std::make_unique<ReportQRCode>(*this);
  if (!copy->modules_ || encoded_ != Data || encodedLevel_ != Level) {
    copy->modules_ = std::make_shared<const std::vector<std::vector<bool>>>(QRCodeModules(Data, QuietZone, Level));
    copy->encoded_ = Data;
    copy->encodedLevel_ = Level;
  }
  return copy;
}

void ReportQRCode::Paint(QPainter &painter, const QRectF &rect, int, int) const {
  if (!modules_ || encoded_ != Data || encodedLevel_ != Level) {
    modules_ = std::make_shared<const std::vector<std::vector<bool>>>(QRCodeModules(Data, QuietZone, Level));
    encoded_ = Data;
    encodedLevel_ = Level;
  }
  const auto &modules = *modules_;
  // The symbol is a square on the shorter side, centred on the longer: a box of 100 by 60 gives a
  // side of 60 that starts 20 from the left.
  const double side = std::min(rect.width(), rect.height());
  const double module = side / modules.size();
  const QPointF origin(rect.left() + (rect.width() - side) / 2, rect.top() + (rect.height() - side) / 2);
  // Paints the light modules and the quiet zone in one go; the loop below adds only the dark ones.
  painter.fillRect(QRectF(origin, QSizeF(side, side)), Qt::white);
  // Each run of dark modules in a row is one rectangle: fewer seams between squares.
  for (size_t y = 0; y < modules.size(); ++y) {
    for (size_t x = 0; x < modules.size();) {
      if (!modules[y][x]) { ++x; continue; }
      size_t end = x;
      while (end < modules.size() && modules[y][end]) ++end;
      painter.fillRect(QRectF(origin.x() + x * module, origin.y() + y * module, (end - x) * module, module), Color);
      x = end;
    }
  }
}

// --- panels --------------------------------------------------------------------------

double ReportPanel::Measure(double width) { return LayoutContainer(*this, width, Height).Height; }

// The controls held are not copied: layout places them as entries of their own after the panel. A
// new field that Paint reads must be added to this list, or the placed panel will not show it.
std::unique_ptr<ReportControl> ReportPanel::Clone() const {
  auto copy = std::make_unique<ReportPanel>(Name);
  copy->SetBounds(Left, Top, Width, Height);
  copy->Align = Align;
  copy->Background = Background;
  copy->Frame = Frame;
  copy->Padding = Padding;
  copy->AutoExpand = AutoExpand;
  return copy;
}

// The controls inside are painted after this call, so they lie above both the background and the
// frame.
void ReportPanel::Paint(QPainter &painter, const QRectF &rect, int, int) const {
  ReportPaint::Fill(painter, rect, Background);
  ReportPaint::Frame(painter, rect, Frame);
}
