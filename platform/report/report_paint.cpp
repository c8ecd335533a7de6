// Fonts at design resolution, fills and frames.
#include "platform/report/report_paint.h"

#include "platform/report/report.h"

#include <QPaintDevice>
#include <QPainter>

namespace ReportPaint {

QFont NormalizedFont(const QFont &font) {
  QFont copy(font);
  copy.setHintingPreference(QFont::PreferNoHinting);
  // Any letter spacing turns ligatures off, so "fl" and "fi" stay letters a PDF reader
  // can find; the spacing itself is far below a dot.
  if (copy.letterSpacing() == 0) copy.setLetterSpacing(QFont::AbsoluteSpacing, 0.02);
  return copy;
}

QFont DeviceFont(const QFont &font, const QPainter &painter) {
  QFont copy = NormalizedFont(font);
  const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
  if (copy.pointSizeF() > 0 && dpi > 0) copy.setPointSizeF(copy.pointSizeF() * 96.0 / dpi);
  return copy;
}

void Fill(QPainter &painter, const QRectF &rect, const QColor &color) {
  if (color.isValid()) painter.fillRect(rect, color);
}

void Frame(QPainter &painter, const QRectF &rect, const ReportFrame &frame) {
  if (!frame.Any()) return;
  painter.save();
  painter.setPen(QPen(frame.Color, frame.Width, Qt::SolidLine, Qt::SquareCap));
  const double half = frame.Width / 2;
  const QRectF r = rect.adjusted(half, half, -half, -half);
  if (frame.Top) painter.drawLine(r.topLeft(), r.topRight());
  if (frame.Bottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
  if (frame.Left) painter.drawLine(r.topLeft(), r.bottomLeft());
  if (frame.Right) painter.drawLine(r.topRight(), r.bottomRight());
  painter.restore();
}

}  // namespace ReportPaint
