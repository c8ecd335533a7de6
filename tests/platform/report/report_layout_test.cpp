// Band positions and pages computed without painting.
#include "platform/report/report_layout.h"

#include "platform/report/report_controls.h"

#include <gtest/gtest.h>

namespace {

// A4 with 10 mm margins: 37.8 units of margin, content 718 wide and 1047 high.
Report &A4(Report &report) {
  report.PageWidthMm = 210;
  report.PageHeightMm = 297;
  report.MarginLeftMm = report.MarginRightMm = report.MarginTopMm = report.MarginBottomMm = 10;
  // Hands back the same report, so a call can be chained, as in A4(a).RecordCount = 60.
  return report;
}

// Keeps the order in which the bands were placed, so comparing the result checks sequence and
// repetition as well as presence.
std::vector<QString> Names(const ReportPage &page) {
  std::vector<QString> names;
  for (const auto &band : page.Bands) names.push_back(band.Name);
  return names;
}

// Thirty rows spill onto a second page. The test checks which bands repeat there, where the footer
// and the summary land, and that the body stays clear of the footer.
TEST(ReportLayout, PagesBreakBeforeARowThatDoesNotFitAndRepeatHeadersAndFooters) {
  Report report;
  A4(report);
  report.RecordCount = 30;
  report.AddBand(BandKind::PageHeader, "cabecalho", 100);
  report.AddBand(BandKind::Title, "titulo", 50);
  report.AddBand(BandKind::ColumnHeader, "colunas", 20);
  report.AddBand(BandKind::Detail, "linha", 40);
  report.AddBand(BandKind::Summary, "resumo", 60);
  report.AddBand(BandKind::PageFooter, "rodape", 30);

  const ReportDocument document = ReportDocument::Build(report);
  // The printable edges in layout units, from which every expected position below is worked out.
  const double top = MmToUnits(10), bottom = MmToUnits(297 - 10);
  // Page 1: 1047 - 100 - 50 - 20 - 30 leaves 847, room for 21 rows of 40.
  ASSERT_EQ(document.PageCount(), 2);
  const ReportPage &first = document.Pages()[0];
  const ReportPage &second = document.Pages()[1];
  const auto firstNames = Names(first), secondNames = Names(second);
  // 21 rows take 840 of the 847 units; a 22nd would need 880, so it moves to page 2 with the 8
  // rows after it.
  EXPECT_EQ(std::count(firstNames.begin(), firstNames.end(), "linha"), 21);
  EXPECT_EQ(std::count(secondNames.begin(), secondNames.end(), "linha"), 9);
  EXPECT_EQ(Names(first).front(), "cabecalho");
  EXPECT_EQ(Names(first)[1], "titulo");
  EXPECT_EQ(Names(first)[2], "colunas");
  EXPECT_EQ(second.FindBand("titulo"), nullptr) << "the title prints on page 1 only";
  EXPECT_EQ(Names(second)[1], "colunas");
  EXPECT_DOUBLE_EQ(first.Bands.front().Rect.top(), top);
  EXPECT_DOUBLE_EQ(first.FindBand("rodape")->Rect.bottom(), bottom) << "page footer at the page bottom";
  EXPECT_DOUBLE_EQ(second.FindBand("rodape")->Rect.bottom(), bottom);
  EXPECT_EQ(first.FindBand("resumo"), nullptr);
  const ReportPlacedBand *summary = second.FindBand("resumo");
  ASSERT_NE(summary, nullptr);
  // Page 2 has the page header (100), the column header (20) and nine rows (360) above the
  // summary, which puts it 480 units below the top margin. The title's 50 units are not counted
  // because it is not repeated.
  EXPECT_DOUBLE_EQ(summary->Rect.top(), top + 100 + 20 + 9 * 40) << "the summary follows the last row";
  for (const auto &page : document.Pages()) {
    for (const auto &band : page.Bands) {
      if (band.Kind != BandKind::PageFooter) {
        // The footer's 30 units are reserved on both pages, also on page 2 where the rows end
        // early. The 0.01 absorbs floating-point error.
        EXPECT_LE(band.Rect.bottom(), bottom - 30 + 0.01) << band.Name.toStdString();
      }
    }
  }
  EXPECT_EQ(first.Number, 1);
  EXPECT_EQ(second.Number, 2);
  EXPECT_EQ(second.Count, 2);
}

// A BeforePrint hook can change its band for the current record, and its return value decides
// whether the band prints.
TEST(ReportLayout, HooksSuppressResizeAndSeeThePageAndRecord) {
  Report report;
  A4(report);
  report.RecordCount = 4;
  std::vector<std::pair<int, int>> seen;
  auto &row = report.AddBand(BandKind::Detail, "linha", 20);
  row.BeforePrint = [&](ReportBand &band, const ReportState &state) {
    seen.emplace_back(state.PageNumber, state.Record);
    // The height is set for every record, because the same band object serves all of them: record
    // 3 gets 20 whatever record 2 left behind.
    band.Height = state.Record == 2 ? 55 : 20;
    return state.Record != 1;
  };
  // The child has no hook of its own; it follows its parent, so it must vanish together with
  // record 1.
  auto &child = row.AddChild("filho", 10);
  (void)child;
  auto &footer = report.AddBand(BandKind::PageFooter, "rodape", 30);
  // Refuses page 1. The four rows fit on that page, so this footer does not appear at all.
  footer.BeforePrint = [](ReportBand &, const ReportState &state) { return state.PageNumber > 1; };

  const ReportDocument document = ReportDocument::Build(report);
  ASSERT_EQ(document.PageCount(), 1);
  const ReportPage &page = document.Pages()[0];
  EXPECT_EQ(Names(page), (std::vector<QString>{"linha", "filho", "linha", "filho", "linha", "filho"}))
      << "record 1 and its child are suppressed, and so is the footer of page 1";
  // The hook is asked exactly once per record, including record 1 which it suppresses, and already
  // knows the page number.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {1, 3}}));
  // With record 1 and its child gone, index 2 is the row of record 2, the one given 55 units.
  EXPECT_DOUBLE_EQ(page.Bands[2].Rect.height(), 55);
  EXPECT_EQ(page.Bands[2].Record, 2);
  // Index 4 is record 3. It starts right under the child of record 2, so the extra height has
  // pushed it down.
  EXPECT_DOUBLE_EQ(page.Bands[4].Rect.top(), page.Bands[3].Rect.bottom());
}

TEST(ReportLayout, GrowingMemoStretchesItsBandAndTheRowRulesAndStacksWhatFollows) {
  Report report;
  A4(report);
  auto &band = report.AddBand(BandKind::Title, "bloco", 20);
  auto &title = band.Add<ReportMemo>("titulo");
  title.Align = ReportAlign::Top;
  title.Text = "Título";
  auto &body = band.Add<ReportMemo>("texto");
  body.Align = ReportAlign::Top;
  // Long enough to wrap onto many lines, which forces the band beyond its declared 20 units.
  body.Text = QString("palavra ").repeated(200);
  auto &hidden = band.Add<ReportMemo>("oculto");
  hidden.Align = ReportAlign::Top;
  hidden.Visible = false;
  auto &last = band.Add<ReportMemo>("fim");
  last.Align = ReportAlign::Top;
  last.Text = "Fim";
  auto &rule = band.Add<ReportShape>("regua");
  rule.Shape = ReportShape::VerticalLine;
  // Only 5 units high as declared; StretchToBottom has to carry it down to the final edge of the
  // band.
  rule.SetBounds(300, 0, 1, 5);
  rule.StretchToBottom = true;
  report.AddBand(BandKind::Summary, "depois", 10);

  const ReportDocument document = ReportDocument::Build(report);
  const ReportPage &page = document.Pages()[0];
  const ReportPlacedBand *placed = page.FindBand("bloco");
  ASSERT_NE(placed, nullptr);
  const double line = ReportLineHeight(body.Font);
  const auto lines = body.Lines().size();
  EXPECT_GT(lines, 5);
  // The title and the closing memo take one line each, hence the 2. The height is derived from the
  // font's line height and the wrapped line count, so it does not depend on the metrics of one
  // machine's fonts.
  EXPECT_NEAR(placed->Rect.height(), (lines + 2) * line, 0.01);
  // The placed controls are title, body, closing memo and rule, in that order. The checks below
  // index into them, so a wrong count has to stop the test here.
  ASSERT_EQ(placed->Controls.size(), 4u) << "a hidden memo takes no room and does not print";
  EXPECT_NEAR(placed->Controls[1].Rect.top(), placed->Rect.top() + line, 0.01);
  EXPECT_NEAR(placed->Controls[2].Rect.top(), placed->Controls[1].Rect.bottom(), 0.01);
  EXPECT_NEAR(placed->Controls[3].Rect.bottom(), placed->Rect.bottom(), 0.01) << "the rule reaches the grown bottom";
  // The band below must start at the grown bottom edge, not at the declared height.
  EXPECT_NEAR(page.FindBand("depois")->Rect.top(), placed->Rect.bottom(), 0.01);
}

// Covers three sections under one parent record: one with two records, one with none and one that
// leaves its record count at the default.
TEST(ReportLayout, SubDetailsRunTheirRecordsInsideEachParentRecord) {
  Report report;
  A4(report);
  auto &items = report.AddSubDetail("itens");
  items.RecordCount = 2;
  // Starts at a value no record has, so a detail hook that ran before OnRecord would show up as -1
  // in the printed list.
  int item = -1;
  items.OnRecord = [&](int record) { item = record; };
  items.AddBand(BandKind::Header, "legenda", 10);
  auto &detail = items.AddBand(BandKind::Detail, "item", 10);
  std::vector<int> printed;
  detail.BeforePrint = [&](ReportBand &, const ReportState &state) {
    printed.push_back(item);
    // Prints only if the state carries the section's own record number. With the parent's number,
    // the second row would be missing from the expected names.
    return state.Record == item;
  };
  items.AddBand(BandKind::Footer, "fim_itens", 10);
  items.AddBand(BandKind::Summary, "gap", 2);
  auto &none = report.AddSubDetail("vazio");
  // Without records even the header of the section is left out, so "sem_registros" is absent from
  // the expected list.
  none.RecordCount = 0;
  none.AddBand(BandKind::Header, "sem_registros", 10);
  auto &pagamentos = report.AddSubDetail("pagamentos");
  pagamentos.AddBand(BandKind::Detail, "pagamento", 10);
  report.AddBand(BandKind::Summary, "total", 10);

  const ReportDocument document = ReportDocument::Build(report);
  // Header and footer surround the two rows once, the section's summary follows its footer, and
  // the parent's summary comes after all sections.
  EXPECT_EQ(Names(document.Pages()[0]),
            (std::vector<QString>{"legenda", "item", "item", "fim_itens", "gap", "pagamento", "total"}));
  EXPECT_EQ(printed, (std::vector<int>{0, 1}));
}

TEST(ReportLayout, PageBreakBeforeStartsANewPageOnlyAfterBodyBands) {
  Report report;
  A4(report);
  report.AddBand(BandKind::PageHeader, "cabecalho", 50);
  auto &first = report.AddBand(BandKind::Detail, "primeiro", 10);
  // Only the page header stands above this row, so the break is ignored; honouring it would leave
  // a first page without content.
  first.PageBreakBefore = true;
  auto &continuation = report.AddBand(BandKind::Summary, "continuacao", 10);
  continuation.BeforePrint = [](ReportBand &band, const ReportState &state) {
    // The flag is set inside the hook, so the layout must look at it after the hook has run. Once
    // on page 2 a further call clears it, and no third page results.
    band.PageBreakBefore = state.PageNumber == 1;
    return true;
  };
  const ReportDocument document = ReportDocument::Build(report);
  ASSERT_EQ(document.PageCount(), 2);
  EXPECT_EQ(Names(document.Pages()[0]), (std::vector<QString>{"cabecalho", "primeiro"}));
  EXPECT_EQ(Names(document.Pages()[1]), (std::vector<QString>{"cabecalho", "continuacao"}));
}

// The page height is not given here: it results from the content, so 200 rows stay on a single
// page.
TEST(ReportLayout, ContinuousRollEndsBelowItsLastBandAndNeverBreaks) {
  Report report;
  report.PageWidthMm = 80;
  report.ContinuousPage = true;
  report.MarginTopMm = 3;
  report.MarginBottomMm = 2;
  report.RecordCount = 200;
  report.AddBand(BandKind::Detail, "linha", 20);
  report.AddBand(BandKind::PageFooter, "rodape", 15);
  const ReportDocument document = ReportDocument::Build(report);
  ASSERT_EQ(document.PageCount(), 1);
  const ReportPage &page = document.Pages()[0];
  EXPECT_DOUBLE_EQ(page.SizeMm.width(), 80);
  // 200 rows of 20 plus the footer of 15 make 4015 units, about 1062.3 mm; the margins of 3 and 2
  // bring the roll to about 1067.3 mm.
  EXPECT_NEAR(page.SizeMm.height(), 3 + UnitsToMm(200 * 20 + 15) + 2, 1e-6);
  EXPECT_NEAR(page.FindBand("rodape")->Rect.top(), MmToUnits(3) + 200 * 20, 1e-6) << "the footer follows the content";
}

TEST(ReportLayout, ChainedReportsNumberTheirOwnPages) {
  Report a, b;
  A4(a).RecordCount = 60;
  A4(b).RecordCount = 10;
  a.AddBand(BandKind::Detail, "a", 40);
  b.AddBand(BandKind::Detail, "b", 40);
  // Both reports go into one document, in the order given; each page carries the index of the
  // report it came from.
  const ReportDocument document = ReportDocument::Build({&a, &b});
  std::vector<std::tuple<int, int, int>> pages;
  for (const auto &page : document.Pages()) pages.emplace_back(page.ReportIndex, page.Number, page.Count);
  // 1047 units hold 26 rows of 40.
  EXPECT_EQ(pages, (std::vector<std::tuple<int, int, int>>{{0, 1, 3}, {0, 2, 3}, {0, 3, 3}, {1, 1, 1}}));
}

TEST(ReportLayout, TallerThanAPageBandPrintsOnceInsteadOfLooping) {
  Report report;
  A4(report);
  // Much taller than the 1047 units of a page, so moving it to a new page would never make it fit.
  // It has to be placed on page 1 anyway, which leaves the summary for page 2.
  report.AddBand(BandKind::Detail, "enorme", 5000);
  report.AddBand(BandKind::Summary, "depois", 10);
  const ReportDocument document = ReportDocument::Build(report);
  ASSERT_EQ(document.PageCount(), 2);
  EXPECT_EQ(Names(document.Pages()[0]), std::vector<QString>{"enorme"});
}

TEST(ReportLayout, PageControlsKeepWhereHooksLeftThemOnEachPage) {
  Report report;
  A4(report);
  report.RecordCount = 2;
  auto &mark = report.PageControls.Add<ReportShape>("marca");
  // The position is relative to the margins: 400 units below the top margin, not below the paper's
  // edge.
  mark.SetBounds(100, 400, 50, 50);
  auto &row = report.AddBand(BandKind::Detail, "linha", 10);
  // Together with two records this yields exactly two pages, since the break before the first row
  // has no effect.
  row.PageBreakBefore = true;
  report.AddBand(BandKind::PageHeader, "cabecalho", 10).BeforePrint = [&](ReportBand &, const ReportState &state) {
    // Moves the one shared control while page 2 is being started. Page 1 must keep the rectangle
    // it was given, and page 2 must read the position after this hook.
    if (state.PageNumber > 1) mark.Top = 300;
    return true;
  };
  const ReportDocument document = ReportDocument::Build(report);
  ASSERT_EQ(document.PageCount(), 2);
  EXPECT_DOUBLE_EQ(document.Pages()[0].Background.at(0).Rect.top(), MmToUnits(10) + 400);
  EXPECT_DOUBLE_EQ(document.Pages()[1].Background.at(0).Rect.top(), MmToUnits(10) + 300);
}

// A row that breaks to a new page prints where that page's header hook put things (a wider page from page 2).
TEST(ReportLayout, RowCarriedToANewPageIsLaidOutAfterThatPagesHeaderHook) {
  Report report;
  A4(report);
  report.MarginLeftMm = 30;
  report.RecordCount = 2;
  auto &row = report.AddBand(BandKind::Detail, "linha", 10);
  auto &cell = row.Add<ReportShape>("celula");
  cell.SetBounds(100, 0, 50, 10);
  row.PageBreakBefore = true;
  report.AddBand(BandKind::PageHeader, "cabecalho", 10).BeforePrint = [&](ReportBand &, const ReportState &state) {
    // Changes the margin, the cell's position and its height just as page 2 begins, when the row
    // that caused the break has not been placed yet.
    if (state.PageNumber > 1) report.MarginLeftMm = 10, cell.Left = 200, cell.Height = 30;
    return true;
  };
  report.AddBand(BandKind::Summary, "resumo", 10);
  const ReportDocument document = ReportDocument::Build(report);
  ASSERT_EQ(document.PageCount(), 2);
  const ReportPlacedBand *second = document.Pages()[1].FindBand("linha");
  ASSERT_NE(second, nullptr);
  // Had the row been laid out before the break, it would still stand at the old margin of 30 mm.
  EXPECT_DOUBLE_EQ(second->Rect.left(), MmToUnits(10));
  EXPECT_DOUBLE_EQ(second->Controls.at(0).Rect.left(), MmToUnits(10) + 200);
  EXPECT_DOUBLE_EQ(second->Rect.height(), 30) << "the band grows with what it holds";
  EXPECT_DOUBLE_EQ(document.Pages()[1].FindBand("resumo")->Rect.top(), second->Rect.bottom());
  // The row on page 1 keeps its old margin and cell position, although the report and the cell
  // have changed since.
  EXPECT_DOUBLE_EQ(document.Pages()[0].FindBand("linha")->Controls.at(0).Rect.left(), MmToUnits(30) + 100);
}

TEST(ReportLayout, FootersHiddenFromPageTwoLeaveTheirRoomToRows) {
  Report report;
  A4(report);
  report.RecordCount = 80;
  auto &footer = report.AddBand(BandKind::PageFooter, "rlbDadosAdicionais", 240);
  report.AddBand(BandKind::PageHeader, "rlbEmitente", 200).BeforePrint = [&](ReportBand &, const ReportState &state) {
    // Hiding the footer from the header's hook only helps the rows if the room for footers is
    // worked out after this hook has run.
    if (state.PageNumber > 1) footer.Visible = false;
    return true;
  };
  report.AddBand(BandKind::Detail, "rlbItens", 20);
  const ReportDocument document = ReportDocument::Build(report);
  ASSERT_EQ(document.PageCount(), 3);
  auto rows = [](const ReportPage &page) {
    return std::count_if(page.Bands.begin(), page.Bands.end(), [](const auto &band) { return band.Name == "rlbItens"; });
  };
  // 1046.9 units: page 1 keeps 606.9 for rows, the others 846.9.
  EXPECT_EQ(rows(document.Pages()[0]), 30);
  EXPECT_EQ(rows(document.Pages()[1]), 42);
  EXPECT_EQ(rows(document.Pages()[2]), 8);
  EXPECT_NE(document.Pages()[0].FindBand("rlbDadosAdicionais"), nullptr);
  EXPECT_EQ(document.Pages()[1].FindBand("rlbDadosAdicionais"), nullptr);
}

TEST(ReportLayout, MovedBandsChangeKindAndOrder) {
  // A receipt stub moved from the top of the page to below the additional data.
  Report report;
  A4(report);
  auto &stub = report.AddBand(BandKind::PageHeader, "rlbReciboHeader", 57);
  auto &cut = report.AddBand(BandKind::PageHeader, "rlbDivisaoRecibo", 16);
  report.AddBand(BandKind::PageHeader, "rlbEmitente", 100);
  report.AddBand(BandKind::PageFooter, "rlbDadosAdicionais", 150);
  // Bands are laid out by their current kind, so both leave the top of the page and join the
  // footers.
  stub.Kind = cut.Kind = BandKind::PageFooter;
  // The index lies past the end, which puts the band last. The order of the two calls matters: cut
  // goes to the end first, then stub goes behind it.
  report.MoveBand(cut, 99);
  report.MoveBand(stub, 99);
  const ReportDocument document = ReportDocument::Build(report);
  EXPECT_EQ(Names(document.Pages()[0]),
            (std::vector<QString>{"rlbEmitente", "rlbDadosAdicionais", "rlbDivisaoRecibo", "rlbReciboHeader"}));
  // Footers are stacked upwards from the bottom margin, so the last one ends at 297 - 10 = 287 mm.
  EXPECT_DOUBLE_EQ(document.Pages()[0].Bands.back().Rect.bottom(), MmToUnits(287));
}

}  // namespace
