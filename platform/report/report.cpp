// Bands, sections and containers of the banded report.
#include "platform/report/report.h"

#include <algorithm>

// Builds and searches the tree of bands, sections and controls, and converts the page measures to
// design units. Each parent owns its children through unique_ptr, so the references returned when
// adding stay valid while the lists grow or are reordered. Searches go depth first in list order
// and return the first match, so a repeated name hides the later ones.
ReportControl::~ReportControl() = default;

ReportContainer::ReportContainer() = default;
ReportContainer::~ReportContainer() = default;

ReportControl *ReportContainer::FindControl(const QString &name) const {
  for (const auto &control : controls_) {
    if (control->Name == name) return control.get();
    // A panel's own name is tested before its contents, and its contents before the next sibling.
    if (ReportContainer *inner = control->AsContainer()) {
      if (ReportControl *found = inner->FindControl(name)) return found;
    }
  }
  return nullptr;
}

ReportBand::ReportBand(BandKind kind, QString name, double height)
    : Kind(kind), Name(std::move(name)), Height(height) {}

ReportBand::~ReportBand() = default;

ReportBand &ReportBand::AddChild(const QString &name, double height) {
  // The child takes its parent's Kind.
  children_.push_back(std::make_unique<ReportBand>(Kind, name, height));
  return *children_.back();
}

ReportSection::~ReportSection() = default;

ReportBand &ReportSection::AddBand(BandKind kind, const QString &name, double height) {
  bands_.push_back(std::make_unique<ReportBand>(kind, name, height));
  return *bands_.back();
}

ReportSection &ReportSection::AddSubDetail(const QString &name) {
  subDetails_.push_back(std::make_unique<ReportSection>(name));
  return *subDetails_.back();
}

// `index` counts after the band is taken out: with A, B, C, moving A to 1 gives B, A, C. An index
// past the end appends; a child band or one of another section is ignored.
void ReportSection::MoveBand(const ReportBand &band, size_t index) {
  auto at = std::find_if(bands_.begin(), bands_.end(), [&](const auto &own) { return own.get() == &band; });
  if (at == bands_.end()) return;
  // Ownership is taken before the erase, which would otherwise destroy the band.
  std::unique_ptr<ReportBand> moved = std::move(*at);
  bands_.erase(at);
  bands_.insert(bands_.begin() + static_cast<std::ptrdiff_t>(std::min(index, bands_.size())), std::move(moved));
}

static ReportBand *FindIn(const std::vector<std::unique_ptr<ReportBand>> &bands, const QString &name) {
  for (const auto &band : bands) {
    if (band->Name == name) return band.get();
    if (ReportBand *child = FindIn(band->Children(), name)) return child;
  }
  return nullptr;
}

ReportBand *ReportSection::FindBand(const QString &name) const {
  // This section's bands and their children come before any sub-detail.
  if (ReportBand *band = FindIn(bands_, name)) return band;
  for (const auto &sub : subDetails_) {
    if (ReportBand *band = sub->FindBand(name)) return band;
  }
  return nullptr;
}

Report::Report(QString name) : ReportSection(std::move(name)) {}
Report::~Report() = default;

double Report::PageWidth() const { return MmToUnits(PageWidthMm); }
double Report::PageHeight() const { return ContinuousPage ? 0 : MmToUnits(PageHeightMm); }
// A 210 mm page with 10 mm margins at each side leaves 190 mm, about 718 units.
double Report::ContentWidth() const { return MmToUnits(PageWidthMm - MarginLeftMm - MarginRightMm); }
