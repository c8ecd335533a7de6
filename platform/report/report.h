// The banded report: report, sub-details, bands and the containers that hold controls.
//
// A report is a tree built in code: bands of a kind (title, page header, column header,
// detail, header, footer, summary, page footer) and sub-details that repeat their bands
// over their own records. ReportDocument (report_layout.h) lays the tree out into pages
// first; painting and the outputs only read that layout. Units are design pixels of
// 1/96 inch (an A4 page is 794 × 1123), margins and paper sizes are millimetres. Texts are
// measured with the system's fonts, so a QGuiApplication must exist.
#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QRectF;
class ReportControl;
class ReportContainer;
class ReportBand;
class Report;

// When a band prints. Title, page header, column header and page footer belong to the
// report; header and footer to a sub-detail (before its first and after its last record);
// detail prints once per record and summary after the last record (and its footer).
enum class BandKind { Title, PageHeader, ColumnHeader, Header, Detail, Footer, Summary, PageFooter };

// What a before-print hook sees: the page being filled (numbered per report) and the
// record of the section the band belongs to.
struct ReportState {
  int PageNumber = 1;
  int Record = 0;
};

// A band's hook: return false to suppress the band (and its children) this time. It may
// change the band (height, visibility of controls, texts) before it is laid out.
using BandHook = std::function<bool(ReportBand &band, const ReportState &state)>;

// Lines drawn on a container's edges.
struct ReportFrame {
  bool Left = false, Top = false, Right = false, Bottom = false;
  double Width = 1;
  QColor Color = Qt::black;
  bool Any() const { return Left || Top || Right || Bottom; }
  void All(bool on) { Left = Top = Right = Bottom = on; }
};

struct ReportPadding {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// How a control takes its place in its container: at its own bounds, or stacked under
// the previous stacked control across the container's full inner width.
enum class ReportAlign { None, Top };

// Something drawn in a band: texts, images, shapes, codes, panels (report_controls.h).
class ReportControl {
 public:
  explicit ReportControl(QString name) : Name(std::move(name)) {}
  virtual ~ReportControl();

  QString Name;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  ReportAlign Align = ReportAlign::None;
  // Height follows the container down to its inner bottom (column rules of a growing row).
  bool StretchToBottom = false;

  void SetBounds(double left, double top, double width, double height) {
    Left = left, Top = top, Width = width, Height = height;
  }

  // The height the control needs at the given width (growing memos, panels); the layout
  // calls it once per print and the control may keep what it computed for its painting.
  virtual double Measure(double width) { (void)width; return Height; }
  // A frozen copy for the laid-out page: hooks change the live control per record.
  virtual std::unique_ptr<ReportControl> Clone() const = 0;
  // Paints into `rect` (design units, already placed on the page).
  virtual void Paint(QPainter &painter, const QRectF &rect, int page, int pageCount) const = 0;
  // Panels hold controls of their own; others hold none.
  virtual ReportContainer *AsContainer() { return nullptr; }
};

// Holds controls: bands and panels. Stacked controls go top to bottom, the others at
// their own bounds; with AutoExpand the container grows to hold what it contains.
class ReportContainer {
 public:
  ReportContainer();
  virtual ~ReportContainer();
  ReportContainer(const ReportContainer &) = delete;
  ReportContainer &operator=(const ReportContainer &) = delete;

  template <class T>
  T &Add(const QString &name) {
    auto control = std::make_unique<T>(name);
    T &ref = *control;
    controls_.push_back(std::move(control));
    return ref;
  }
  // The control of that name in this container or a panel inside it; null when absent.
  ReportControl *FindControl(const QString &name) const;
  template <class T>
  T *Find(const QString &name) const { return dynamic_cast<T *>(FindControl(name)); }
  const std::vector<std::unique_ptr<ReportControl>> &Controls() const { return controls_; }

  bool AutoExpand = true;
  ReportPadding Padding;
  ReportFrame Frame;
  QColor Background;  // invalid: transparent

 protected:
  std::vector<std::unique_ptr<ReportControl>> controls_;
};

class ReportBand : public ReportContainer {
 public:
  ReportBand(BandKind kind, QString name, double height);
  ~ReportBand() override;

  BandKind Kind;
  QString Name;
  double Height;  // design height; the band grows past it with AutoExpand
  bool Visible = true;
  // Starts a new page before the band unless the page holds no body band yet.
  bool PageBreakBefore = false;
  BandHook BeforePrint;

  // A band printed right after this one, suppressed together with it.
  ReportBand &AddChild(const QString &name, double height);
  const std::vector<std::unique_ptr<ReportBand>> &Children() const { return children_; }

 private:
  std::vector<std::unique_ptr<ReportBand>> children_;
};

// Bands repeated over records. The report is the outermost section; a sub-detail prints
// all its records after each detail record of its parent.
class ReportSection {
 public:
  explicit ReportSection(QString name) : Name(std::move(name)) {}
  virtual ~ReportSection();
  ReportSection(const ReportSection &) = delete;
  ReportSection &operator=(const ReportSection &) = delete;

  QString Name;
  bool Visible = true;
  int RecordCount = 1;
  // Told the zero-based record before that record's bands print.
  std::function<void(int record)> OnRecord;

  ReportBand &AddBand(BandKind kind, const QString &name, double height);
  ReportSection &AddSubDetail(const QString &name);
  // Puts a band of this section at `index` among its bands: bands of one kind print in
  // the order of this list (a stub moved from the page header to the page footers).
  void MoveBand(const ReportBand &band, size_t index);
  // A band of that name anywhere in this section, its children or its sub-details.
  ReportBand *FindBand(const QString &name) const;

  const std::vector<std::unique_ptr<ReportBand>> &Bands() const { return bands_; }
  const std::vector<std::unique_ptr<ReportSection>> &SubDetails() const { return subDetails_; }

 private:
  std::vector<std::unique_ptr<ReportBand>> bands_;
  std::vector<std::unique_ptr<ReportSection>> subDetails_;
};

// Where a report goes when it is printed: set by the report set-up, read by the printer.
struct ReportPrintOptions {
  QString PrinterName;  // empty: the system's default printer
  int Copies = 1;
  bool DuplexOff = false;
  bool ShowPrintDialog = false;
  bool ShowProgress = false;
  QString JobTitle;
  QString PreviewTitle;
};

class Report : public ReportSection {
 public:
  explicit Report(QString name = QStringLiteral("RLReport1"));
  ~Report() override;

  // Paper in millimetres. A continuous page (roll paper) has no height: it ends below
  // its last band.
  double PageWidthMm = 210;
  double PageHeightMm = 297;
  bool ContinuousPage = false;
  double MarginLeftMm = 0, MarginTopMm = 0, MarginRightMm = 0, MarginBottomMm = 0;

  // Run once before the first band is laid out (the report's start event).
  std::function<void(Report &)> BeforePrint;

  ReportPrintOptions Print;

  // Controls drawn on every page behind the bands at their own bounds (a watermark);
  // hooks may move them, each page keeps where they stood when it was finished.
  ReportContainer PageControls;

  double PageWidth() const;   // design units
  double PageHeight() const;  // design units; 0 for a continuous page
  double ContentWidth() const;
};

constexpr double ReportUnitsPerMm = 96.0 / 25.4;
inline double MmToUnits(double mm) { return mm * ReportUnitsPerMm; }
inline double UnitsToMm(double units) { return units / ReportUnitsPerMm; }
