// The controls of a band: labels and memos, images, lines and boxes, Code 128 and QR codes, panels.
#pragma once

#include "platform/report/report.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QStringList>

// Texts of a label replaced when the page is painted: the page number and the number of
// the report's last page ("fl. {page}/{pages}").
inline const QString ReportPageToken = QStringLiteral("{page}");
inline const QString ReportPageCountToken = QStringLiteral("{pages}");

// A font of the given family and size in points; all measuring is at 96 dots per inch.
QFont ReportFont(const QString &family, double points, bool bold = false, bool italic = false);
// Width of a single line of text, in design units.
double ReportTextWidth(const QString &text, const QFont &font);
// Distance between two lines of text, in design units.
double ReportLineHeight(const QFont &font);
// The text broken into lines that fit `width`: CR, LF and CR LF end a line; words that
// do not fit go to the next line; a word wider than the line is cut by characters. A
// width of 0 or less does not wrap.
QStringList ReportWrapText(const QString &text, const QFont &font, double width);
// Height of the text wrapped in a memo of that width (the measuring memo of a layout).
double ReportTextHeight(const QString &text, const QFont &font, double width);

// Common part of labels and memos.
class ReportText : public ReportControl {
 public:
  explicit ReportText(QString name);

  QString Text;
  QFont Font;
  QColor Color = Qt::black;
  QColor Background;  // invalid: transparent
  Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignTop;
  ReportFrame Frame;

  const QStringList &Lines() const { return lines_; }
  void Paint(QPainter &painter, const QRectF &rect, int page, int pageCount) const override;

 protected:
  QStringList lines_;
};

// One line of text in its box; never grows. Angle turns it counter-clockwise (90 reads
// from bottom to top); a turned label's text runs along the box's long side.
class ReportLabel : public ReportText {
 public:
  using ReportText::ReportText;
  double Angle = 0;
  double Measure(double width) override;
  std::unique_ptr<ReportControl> Clone() const override { return std::make_unique<ReportLabel>(*this); }
  void Paint(QPainter &painter, const QRectF &rect, int page, int pageCount) const override;
};

// Text over several lines. With AutoSize the memo is as tall as its lines (at least one);
// without it keeps its height and shows only the lines that fit whole.
class ReportMemo : public ReportText {
 public:
  using ReportText::ReportText;
  bool AutoSize = true;
  bool WordWrap = true;
  double Measure(double width) override;
  std::unique_ptr<ReportControl> Clone() const override { return std::make_unique<ReportMemo>(*this); }
};

// A picture from a file or from bytes. Bytes are checked before they are decoded: size,
// a known format (PNG, JPEG, BMP, GIF) and the picture's dimensions; a bad picture raises
// an Exception and leaves the control empty.
class ReportImage : public ReportControl {
 public:
  using ReportControl::ReportControl;

  static constexpr qint64 MaxBytes = 16 * 1024 * 1024;
  static constexpr int MaxSide = 8192;

  QImage Picture;
  bool Stretch = false;  // fill the box, ignoring the picture's proportions
  bool Scaled = false;   // fit the box keeping the proportions
  bool Center = false;
  // Grows the box to the picture's size (at 96 dots per inch) when laid out.
  bool AutoSize = false;

  void LoadFromFile(const QString &fileName);
  void LoadFromData(const QByteArray &bytes);
  void Clear() { Picture = QImage(); }
  bool Empty() const { return Picture.isNull(); }

  double Measure(double width) override;
  std::unique_ptr<ReportControl> Clone() const override { return std::make_unique<ReportImage>(*this); }
  void Paint(QPainter &painter, const QRectF &rect, int page, int pageCount) const override;
};

// A line across the box (horizontal at its vertical middle, vertical at its horizontal
// middle) or a box with an optional fill.
class ReportShape : public ReportControl {
 public:
  enum Kind { HorizontalLine, VerticalLine, Rectangle };
  using ReportControl::ReportControl;
  Kind Shape = HorizontalLine;
  double PenWidth = 1;
  Qt::PenStyle PenStyle = Qt::SolidLine;
  QColor Color = Qt::black;
  QColor Fill;  // invalid: none
  std::unique_ptr<ReportControl> Clone() const override { return std::make_unique<ReportShape>(*this); }
  void Paint(QPainter &painter, const QRectF &rect, int page, int pageCount) const override;
};

// Code 128 symbol values: start, data, check digit and stop. Digits go in subset C (two
// per symbol; an odd count ends in subset B), other printable ASCII in subset B. Raises
// an Exception for text it cannot encode.
std::vector<int> Code128Symbols(const QString &text);
// Bar and space widths in modules, starting with a bar, for the symbols above.
std::vector<int> Code128Modules(const std::vector<int> &symbols);

// Code 128 drawn as bars filling the box's width.
class ReportBarcode : public ReportControl {
 public:
  using ReportControl::ReportControl;
  QString Text;
  QColor Color = Qt::black;
  // Checks the text when laid out, so that a text it cannot encode fails before painting.
  double Measure(double width) override;
  std::unique_ptr<ReportControl> Clone() const override { return std::make_unique<ReportBarcode>(*this); }
  void Paint(QPainter &painter, const QRectF &rect, int page, int pageCount) const override;
};

// The modules of a QR code (true = dark), with a quiet zone of `quietZone` modules on
// each side; error correction L unless asked otherwise (0..3 = L, M, Q, H). Raises an
// Exception when the text cannot be encoded.
std::vector<std::vector<bool>> QRCodeModules(const QByteArray &utf8, int quietZone = 1, int level = 0);

// A QR code drawn as squares, as large as fits the box, centred.
class ReportQRCode : public ReportControl {
 public:
  using ReportControl::ReportControl;
  QByteArray Data;  // the text in the bytes to encode (UTF-8 without byte-order mark)
  int Level = 0;
  int QuietZone = 1;
  QColor Color = Qt::black;
  std::unique_ptr<ReportControl> Clone() const override;
  void Paint(QPainter &painter, const QRectF &rect, int page, int pageCount) const override;

 private:
  mutable std::shared_ptr<const std::vector<std::vector<bool>>> modules_;
  mutable QByteArray encoded_;
  mutable int encodedLevel_ = -1;
};

// A box of controls inside a band; grows with its content like a band.
class ReportPanel : public ReportControl, public ReportContainer {
 public:
  explicit ReportPanel(QString name) : ReportControl(std::move(name)) {}
  double Measure(double width) override;
  std::unique_ptr<ReportControl> Clone() const override;
  void Paint(QPainter &painter, const QRectF &rect, int page, int pageCount) const override;
  ReportContainer *AsContainer() override { return this; }
};
