// Painting helpers shared by the controls and the page painter (internal to the engine).
#pragma once

#include <QFont>

class QColor;
class QPainter;
class QRectF;
struct ReportFrame;

namespace ReportPaint {

// The font as measured and painted everywhere: no hinting, so widths do not depend on
// the device's resolution.
QFont NormalizedFont(const QFont &font);
// The font to set on a painter whose transform maps design units to the device: point
// sizes are taken at 96 dots per inch, whatever the device's own resolution.
QFont DeviceFont(const QFont &font, const QPainter &painter);
void Fill(QPainter &painter, const QRectF &rect, const QColor &color);
void Frame(QPainter &painter, const QRectF &rect, const ReportFrame &frame);

}  // namespace ReportPaint
