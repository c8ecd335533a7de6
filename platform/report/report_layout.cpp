// Pagination of a chain of reports into laid-out pages, and the painting of a page.
#include "platform/report/report_layout.h"

#include "platform/report/report_controls.h"
#include "platform/report/report_paint.h"

#include <QImage>
#include <QPainter>

// Turns reports into pages of frozen controls and paints those pages. A container is measured into
// boxes, the boxes are flattened into clones with page coordinates, and the paginator moves each
// laid-out band to the cursor, opening a new page when the body runs out of room. Hooks run before
// a band is measured, and cloning follows measuring, so each placed band keeps the content it had
// for its record. Painting reads only the finished pages, whose coordinates are in units of 1/96
// inch.
ReportContainerLayout LayoutContainer(ReportContainer &container, double width, double designHeight) {
  ReportContainerLayout out;
  const ReportPadding &pad = container.Padding;
  // Padding wider than the container leaves a width of 0, not a negative one.
  const double innerWidth = std::max(0.0, width - pad.Left - pad.Right);
  double stacked = pad.Top;
  double bottom = 0;
  for (const auto &control : container.Controls()) {
    if (!control->Visible) continue;
    if (control->Align == ReportAlign::Top) {
      const double height = control->Measure(innerWidth);
      out.Boxes.emplace_back(control.get(), QRectF(pad.Left, stacked, innerWidth, height));
      stacked += height;
    } else {
      // Measure must come before Width is read on the next line, because an AutoSize image changes
      // its own Width while measuring.
      const double height = control->Measure(control->Width);
      out.Boxes.emplace_back(control.get(), QRectF(control->Left, control->Top, control->Width, height));
      bottom = std::max(bottom, control->Top + height);
    }
  }
  // The bottom padding is added below the stacked controls, but not below those with a place of
  // their own. With padding 5, two stacked controls of 20 need 50; a free control at 40 with
  // height 30 raises that to 70. A design height of 60 then becomes 70 with AutoExpand and stays
  // 60 without it.
  const double natural = std::max(stacked + pad.Bottom, bottom);
  out.Height = container.AutoExpand ? std::max(designHeight, natural) : designHeight;
  // Needs the final height, hence a second pass. The max keeps a box that starts below the bottom
  // edge from getting a negative height.
  for (auto &[control, box] : out.Boxes) {
    if (control->StretchToBottom) box.setBottom(std::max(box.top(), out.Height - pad.Bottom));
  }
  return out;
}

// Gives the first band of that name, though a detail band may be on the page many times, and null
// when there is none. The pointer lasts only as long as Bands is unchanged.
const ReportPlacedBand *ReportPage::FindBand(const QString &name) const {
  for (const auto &band : Bands) {
    if (band.Name == name) return &band;
  }
  return nullptr;
}

namespace {

// Freezes a container's controls at their places, panels before what they hold.
void Flatten(const ReportContainerLayout &layout, QPointF origin,
             std::vector<ReportPlacedControl> &out) {
  for (const auto &[control, box] : layout.Boxes) {
    const QRectF placed = box.translated(origin);
    // The clone is taken straight after measuring, because the same control is changed and
    // measured again for the next record.
    out.push_back({std::shared_ptr<const ReportControl>(control->Clone()), placed});
    if (ReportContainer *inner = control->AsContainer()) {
      // The panel's content is laid out again at its final size, since StretchToBottom may have
      // made it taller than it measured.
      Flatten(LayoutContainer(*inner, placed.width(), placed.height()), placed.topLeft(), out);
    }
  }
}

class Paginator {
 public:
  // The page list is shared by all the reports of the document; first_ marks where this report's
  // pages begin.
  Paginator(Report &report, int index, std::vector<ReportPage> &pages)
      : report_(report), index_(index), pages_(pages), first_(pages.size()) {}

  void Run() {
    if (report_.BeforePrint) report_.BeforePrint(report_);
    StartPage();
    RunSection(report_, true);
    FinishPage();
    // The total is known only now, so it is written back into each page of this report. Pages of
    // earlier reports keep their own count.
    const int count = static_cast<int>(pages_.size() - first_);
    for (size_t i = first_; i < pages_.size(); ++i) pages_[i].Count = count;
  }

 private:
  double Left() const { return MmToUnits(report_.MarginLeftMm); }
  double Top() const { return MmToUnits(report_.MarginTopMm); }
  double Bottom() const { return report_.PageHeight() - MmToUnits(report_.MarginBottomMm); }

  ReportPage &Page() { return pages_.back(); }

  // Runs the hook and lays the band out; false when it does not print.
  bool Prepare(ReportBand &band, ReportPlacedBand &placed) {
    // A hidden band does not run its hook. The hook comes before Lay so that the texts and sizes
    // it sets are the ones measured.
    if (!band.Visible) return false;
    if (band.BeforePrint && !band.BeforePrint(band, ReportState{pageNumber_, record_})) return false;
    Lay(band, placed);
    return true;
  }

  void Lay(ReportBand &band, ReportPlacedBand &placed) {
    // Place may lay the same band out twice, so the controls of the first layout are dropped.
    placed.Controls.clear();
    const ReportContainerLayout layout = LayoutContainer(band, report_.ContentWidth(), band.Height);
    placed.Name = band.Name;
    placed.Kind = band.Kind;
    placed.Record = record_;
    // Laid out at y 0; Emit moves the band and its controls together once the place is known.
    placed.Rect = QRectF(Left(), 0, report_.ContentWidth(), layout.Height);
    placed.Frame = band.Frame;
    placed.Background = band.Background;
    Flatten(layout, QPointF(Left(), 0), placed.Controls);
  }

  void Emit(ReportPlacedBand placed, double y) {
    const double dy = y - placed.Rect.top();
    placed.Rect.translate(0, dy);
    for (auto &control : placed.Controls) control.Rect.translate(0, dy);
    Page().Bands.push_back(std::move(placed));
  }

  // Header bands go where the cursor is, whatever room is left.
  void PlaceFixed(ReportBand &band) {
    ReportPlacedBand placed;
    if (!Prepare(band, placed)) return;
    const double height = placed.Rect.height();
    Emit(std::move(placed), y_);
    y_ += height;
    // Children follow only a parent that printed: the return above skips them as well.
    for (const auto &child : band.Children()) PlaceFixed(*child);
  }

  // Body bands break to a new page when they do not fit (unless the page holds no body
  // band yet, so that a band taller than a page cannot loop).
  void Place(ReportBand &band) {
    ReportPlacedBand placed;
    if (!Prepare(band, placed)) return;
    double height = placed.Rect.height();
    // PageBreakBefore is ignored while the page has no body band, which avoids a page with headers
    // only. A continuous page does not break for lack of room, but still obeys PageBreakBefore.
    // The 0.01 absorbs rounding when a band fits exactly.
    if (bodyOnPage_ && (band.PageBreakBefore || (!report_.ContinuousPage && y_ + height > limit_ + 0.01))) {
      FinishPage();
      StartPage();
      // The new page's headers may have moved or resized what the band holds (a wider page): lay it out
      // again where it now prints, keeping what its hook decided.
      Lay(band, placed);
      height = placed.Rect.height();
    }
    Emit(std::move(placed), y_);
    y_ += height;
    bodyOnPage_ = true;
    for (const auto &child : band.Children()) Place(*child);
  }

  void PlaceKind(ReportSection &section, BandKind kind, bool fixed = false) {
    for (const auto &band : section.Bands()) {
      if (band->Kind != kind) continue;
      if (fixed) PlaceFixed(*band);
      else Place(*band);
    }
  }

  void StartPage() {
    ++pageNumber_;
    ReportPage page;
    page.ReportIndex = index_;
    page.Number = pageNumber_;
    pages_.push_back(std::move(page));
    y_ = Top();
    bodyOnPage_ = false;
    // A page can start in the middle of a section, so the record is set aside: hooks of page
    // headers and footers see record 0, and the body goes on with its own record afterwards.
    const int record = record_;
    record_ = 0;
    PlaceKind(report_, BandKind::PageHeader, true);
    // Footers are decided when the page starts, so the page keeps room for them.
    footers_.clear();
    double footerHeight = 0;
    for (const auto &band : report_.Bands()) {
      if (band->Kind != BandKind::PageFooter) continue;
      ReportPlacedBand placed;
      if (!Prepare(*band, placed)) continue;
      footerHeight += placed.Rect.height();
      footers_.push_back(std::move(placed));
    }
    // Set before any body band is placed, as Place compares against it. Footers of 40 on a page
    // whose bottom margin starts at 1000 leave the body down to 960.
    limit_ = Bottom() - footerHeight;
    // The title prints once per report, below the page header and above the column headers.
    if (pageNumber_ == 1) PlaceKind(report_, BandKind::Title, true);
    PlaceKind(report_, BandKind::ColumnHeader, true);
    record_ = record;
  }

  void FinishPage() {
    ReportPage &page = Page();
    double footerHeight = 0;
    for (const auto &footer : footers_) footerHeight += footer.Rect.height();
    // Footers stand against the bottom margin on a page of fixed height; on a continuous page they
    // follow the last band, and the page ends one margin below them.
    double y = report_.ContinuousPage ? y_ : Bottom() - footerHeight;
    for (auto &footer : footers_) {
      const double height = footer.Rect.height();
      Emit(std::move(footer), y);
      y += height;
    }
    footers_.clear();
    const double pageHeight = report_.ContinuousPage ? y + MmToUnits(report_.MarginBottomMm) : report_.PageHeight();
    page.SizeMm = QSizeF(report_.PageWidthMm, report_.ContinuousPage ? UnitsToMm(pageHeight) : report_.PageHeightMm);
    // Laid out anew for each page, so every page holds its own clones of the page's controls.
    const ReportContainerLayout background = LayoutContainer(report_.PageControls, report_.ContentWidth(), 0);
    Flatten(background, QPointF(Left(), Top()), page.Background);
  }

  // Goes depth first: each record prints its details, then its sub-sections in full. A sub-section
  // without records prints nothing, while a report without records still prints its Summary.
  void RunSection(ReportSection &section, bool isReport) {
    if (!section.Visible) return;
    if (!isReport && section.RecordCount <= 0) return;
    const int outer = record_;
    if (!isReport) PlaceKind(section, BandKind::Header);
    for (int record = 0; record < section.RecordCount; ++record) {
      record_ = record;
      // The hook runs before the details are prepared and before the sub-sections are entered, so
      // it can still set their texts and record counts for this record.
      if (section.OnRecord) section.OnRecord(record);
      PlaceKind(section, BandKind::Detail);
      for (const auto &sub : section.SubDetails()) {
        RunSection(*sub, false);
        record_ = record;
      }
    }
    // Footer and Summary see the last record run, since the outer one is restored only after them.
    if (!isReport) PlaceKind(section, BandKind::Footer);
    PlaceKind(section, BandKind::Summary);
    record_ = outer;
  }

  Report &report_;
  int index_;
  std::vector<ReportPage> &pages_;
  size_t first_;
  int pageNumber_ = 0;
  int record_ = 0;
  double y_ = 0;
  double limit_ = 0;
  bool bodyOnPage_ = false;
  std::vector<ReportPlacedBand> footers_;
};

}  // namespace

// Each report gets its own paginator, so page numbers restart at 1 while the pages join one list
// in the order given. The pointers must not be null. Print settings come from the first report
// alone.
ReportDocument ReportDocument::Build(const std::vector<Report *> &reports) {
  ReportDocument document;
  for (size_t i = 0; i < reports.size(); ++i) Paginator(*reports[i], static_cast<int>(i), document.pages_).Run();
  if (!reports.empty()) document.print_ = reports.front()->Print;
  return document;
}

void ReportDocument::PaintPage(QPainter &painter, int index, double dotsPerInch) const {
  const ReportPage &page = pages_.at(index);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  // Pages are in 1/96 inch, so 300 dots per inch scales by 3.125. Both this and the render hints
  // are undone by the restore at the end.
  painter.scale(dotsPerInch / 96.0, dotsPerInch / 96.0);
  for (const auto &control : page.Background) control.Control->Paint(painter, control.Rect, page.Number, page.Count);
  // Bands are painted in the order they were placed, over the page's background controls. A band's
  // frame comes after its controls, so it is not covered by them.
  for (const auto &band : page.Bands) {
    ReportPaint::Fill(painter, band.Rect, band.Background);
    for (const auto &control : band.Controls) control.Control->Paint(painter, control.Rect, page.Number, page.Count);
    ReportPaint::Frame(painter, band.Rect, band.Frame);
  }
  painter.restore();
}

QImage ReportDocument::RenderPage(int index, double dotsPerInch) const {
  const ReportPage &page = pages_.at(index);
  // Millimetres to inches to pixels: a width of 210 mm at 96 dots per inch is 793.7, rounded to
  // 794.
  const QSize size(qRound(page.SizeMm.width() / 25.4 * dotsPerInch), qRound(page.SizeMm.height() / 25.4 * dotsPerInch));
  QImage image(size, QImage::Format_RGB32);
  // Set before the painter is opened, so that it sees the image's real resolution; 96 dots per
  // inch become 3780 per metre.
  image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
  image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
  // A new QImage has undefined pixels, so it must be filled before anything is painted.
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintPage(painter, index, dotsPerInch);
  return image;
}
