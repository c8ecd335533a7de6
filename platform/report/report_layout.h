// Band positioning and pagination: one or more reports laid out into pages, then painted.
#pragma once

#include "platform/report/report.h"

#include <QRectF>
#include <QSizeF>

class QImage;

// A control frozen where it prints, in page coordinates (design units, margins included).
struct ReportPlacedControl {
  std::shared_ptr<const ReportControl> Control;
  QRectF Rect;
};

struct ReportPlacedBand {
  QString Name;
  BandKind Kind;
  int Record = 0;
  QRectF Rect;
  ReportFrame Frame;
  QColor Background;
  std::vector<ReportPlacedControl> Controls;  // panels before the controls they hold
};

struct ReportPage {
  int ReportIndex = 0;  // which report of the chain
  int Number = 1;       // page number within its report
  int Count = 1;        // pages of its report
  QSizeF SizeMm;
  std::vector<ReportPlacedControl> Background;
  std::vector<ReportPlacedBand> Bands;

  // The first band of that name on this page; null when absent.
  const ReportPlacedBand *FindBand(const QString &name) const;
};

// Fits a container's controls in a width: the container's height and each visible
// control's box relative to the container (panels are not entered).
struct ReportContainerLayout {
  double Height = 0;
  std::vector<std::pair<ReportControl *, QRectF>> Boxes;
};
ReportContainerLayout LayoutContainer(ReportContainer &container, double width, double designHeight);

// The laid-out pages of a chain of reports. Building runs the reports' hooks (which may
// change the reports); the document then stands on its own and paints any page any time.
class ReportDocument {
 public:
  // Each report restarts its page numbers; its pages follow the previous report's.
  static ReportDocument Build(const std::vector<Report *> &reports);
  static ReportDocument Build(Report &report) { return Build(std::vector<Report *>{&report}); }

  const std::vector<ReportPage> &Pages() const { return pages_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // Print options of the first report of the chain.
  const ReportPrintOptions &PrintOptions() const { return print_; }

  // Paints page `index` with the painter's device taken as the page from its top-left
  // corner at `dotsPerInch` of that device.
  void PaintPage(QPainter &painter, int index, double dotsPerInch) const;
  // The page as a picture (white background) at the given resolution.
  QImage RenderPage(int index, double dotsPerInch) const;

 private:
  std::vector<ReportPage> pages_;
  ReportPrintOptions print_;
};
