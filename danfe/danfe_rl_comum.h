// Drawing helpers of the A4 reports (internal to danfe/): texts, boxes, rules and value formats.
#pragma once

#include <QString>
#include <string>

#include "dfe/dfe_value.h"
#include "platform/currency.h"
#include "platform/report/report.h"
#include "platform/report/report_controls.h"
#include "platform/text_format.h"

namespace danferl {

// Texts in the model are std::string and controls take QString; the conversion reads the bytes as
// UTF-8, so accented letters survive only if the source string is UTF-8.
inline QString Q(const std::string &t) { return QString::fromStdString(t); }
// Design sizes are character heights in pixels.
inline QFont Px(double px, bool bold = false, const QString &family = QStringLiteral("Times New Roman")) {
  // The factor 0.75 is 72 points over 96 pixels per inch: a 13 px design size becomes a 9.75 pt
  // font.
  return ReportFont(family, px * 0.75, bold);
}
inline QString Dinheiro(const Currency &v) { return Q(FormatFloat(",0.00", v)); }
inline QString Dinheiro(double v) { return Q(FormatFloat(",0.00", v)); }
inline QString Data(const DfeDateTime &d) {
  // Serial 0 stands for an unset date and gives an empty text instead of a date in 1899.
  return d.Serial == 0 ? QString() : Q(FormatDateTime("dd/mm/yyyy", d.ToDateTime()));
}
inline QString DataHora(const DfeDateTime &d) {
  return d.Serial == 0 ? QString() : Q(FormatDateTime("dd/mm/yyyy hh:nn:ss", d.ToDateTime()));
}

inline ReportLabel &Rotulo(ReportContainer &c, const QString &nome, const QString &texto, double x, double y, double w,
                           double h, const QFont &fonte, Qt::Alignment al = Qt::AlignLeft | Qt::AlignTop) {
  // The container keeps the control; the returned reference lets the caller fill the text or
  // visibility later, once the data is known.
  auto &l = c.Add<ReportLabel>(nome);
  l.SetBounds(x, y, w, h);
  l.Text = texto;
  l.Font = fonte;
  l.Alignment = al;
  return l;
}

inline ReportMemo &Memo(ReportContainer &c, const QString &nome, double x, double y, double w, double h,
                        const QFont &fonte, bool autoSize, Qt::Alignment al = Qt::AlignLeft | Qt::AlignTop) {
  auto &m = c.Add<ReportMemo>(nome);
  m.SetBounds(x, y, w, h);
  m.Font = fonte;
  // With autoSize off the memo stays at the height given here, so the caller must reserve enough
  // room.
  m.AutoSize = autoSize;
  m.Alignment = al;
  return m;
}

inline ReportShape &Caixa(ReportContainer &c, const QString &nome, double x, double y, double w, double h,
                          const QColor &fill = QColor()) {
  auto &s = c.Add<ReportShape>(nome);
  s.Shape = ReportShape::Rectangle;
  s.SetBounds(x, y, w, h);
  s.Fill = fill;
  return s;
}

inline ReportShape &LinhaH(ReportContainer &c, const QString &nome, double x, double y, double w) {
  auto &s = c.Add<ReportShape>(nome);
  s.Shape = ReportShape::HorizontalLine;
  // Half a pixel is taken off so that the one-pixel strip is centred on y: y = 2 covers 1.5 to
  // 2.5.
  s.SetBounds(x, y - 0.5, w, 1);
  return s;
}

inline ReportShape &LinhaV(ReportContainer &c, const QString &nome, double x, double y, double h) {
  auto &s = c.Add<ReportShape>(nome);
  s.Shape = ReportShape::VerticalLine;
  // Same centring as LinhaH, here across x.
  s.SetBounds(x - 0.5, y, 1, h);
  return s;
}

}  // namespace danferl
