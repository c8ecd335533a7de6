// The preview window, offscreen: pages, navigation, printing and saving as PDF, never over the database.
#include "platform/print/report_preview.h"

#include "platform/db/connection.h"
#include "platform/exception.h"
#include "platform/gui/scripted_dialogs.h"
#include "platform/report/report_controls.h"
#include "support/file_locks.h"
#include "support/picker_typing.h"
#include "support/test_paths.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// TwoPages supplies the document that the tests show in a ReportPreview. The first test replaces
// the window's AskFileName, PrintPages and ShowError hooks, so its actions run without real
// dialogs or a printer. The last two click the toolbar and work the real file picker in the shop's
// folder, comparing the lock count before and after. With POSIX record locks, closing any
// descriptor of a file drops the process's locks on it, so merely opening the database to look at
// it could lose them.
ReportDocument TwoPages() {
  Report report;
  report.PageWidthMm = 74;
  report.PageHeightMm = 100;
  report.RecordCount = 2;
  auto &row = report.AddBand(BandKind::Detail, "linha", 10);
  // Each record starts its own page, and the break before the first one adds no blank page, so two
  // records give exactly two pages.
  row.PageBreakBefore = true;
  row.Add<ReportLabel>("texto").Text = "Fechamento de caixa";
  return ReportDocument::Build(report);
}

TEST(ReportPreview, ShowsPagesAndSavesAndPrintsThroughItsActions) {
  testsupport::TempDir dir;
  ReportPrintOptions options;
  options.PreviewTitle = "DANFe";
  options.Copies = 2;
  ReportPreview preview(TwoPages(), options);
  EXPECT_EQ(preview.windowTitle(), "DANFe");
  EXPECT_EQ(preview.findChild<QLabel *>("lbPagina")->text(), "Página 1 de 2");
  EXPECT_FALSE(preview.actAnterior->isEnabled());
  preview.findChild<QAction *>("actProxima")->trigger();
  // CurrentPage counts from 0 while the label counts from 1, so index 1 reads as page 2.
  EXPECT_EQ(preview.CurrentPage(), 1);
  EXPECT_EQ(preview.lbPagina->text(), "Página 2 de 2");
  EXPECT_FALSE(preview.actProxima->isEnabled());

  QStringList errors;
  // Errors are collected in order, so the count at the end tells the two real failures from the
  // cancelled save.
  preview.ShowError = [&](const QString &message) { errors << message; };
  const auto pdf = dir / "fechamento.pdf";
  preview.AskFileName = [&] { return QString::fromStdString(pdf.string()); };
  preview.PdfFilter.Title = "Fechamento";
  preview.findChild<QAction *>("actSalvarPDF")->trigger();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_TRUE(testsupport::ReadFile(pdf).rfind("%PDF-", 0) == 0);

  int printed = 0;
  preview.PrintPages = [&](const ReportDocument &document, const ReportPrintOptions &printOptions) {
    ++printed;
    EXPECT_EQ(document.PageCount(), 2);
    EXPECT_EQ(printOptions.Copies, 2);
  };
  preview.findChild<QAction *>("actImprimir")->trigger();
  EXPECT_EQ(printed, 1);

  // An exception from printing must end inside the action and reach ShowError; it may not escape
  // through the trigger.
  preview.PrintPages = [](const ReportDocument &, const ReportPrintOptions &) { throw Exception("Impressora offline"); };
  preview.actImprimir->trigger();
  // The folder sem-pasta was not created, so writing the PDF fails.
  preview.AskFileName = [&] { return QString::fromStdString((dir / "sem-pasta" / "x.pdf").string()); };
  preview.actSalvarPDF->trigger();
  // An empty name stands for a cancelled picker.
  preview.AskFileName = [] { return QString(); };
  preview.actSalvarPDF->trigger();
  ASSERT_EQ(errors.size(), 2) << "a cancelled save is no error";
  EXPECT_EQ(errors[0], "Impressora offline");
  EXPECT_TRUE(errors[1].startsWith("Erro ao gravar PDF"));
}

TEST(ReportPreview, OpensInFrontOfTheActiveWindowWithinATillsScreen) {
  QWidget opener;
  opener.show();
  // The opener is made active before the preview is built, since the preview is given no parent
  // and takes the active window.
  QApplication::setActiveWindow(&opener);
  ReportPreview preview(TwoPages(), ReportPrintOptions());
  EXPECT_EQ(preview.parentWidget(), &opener);
  preview.show();
  // The 32 pixels stand for the title bar, which leaves at most 736 for the window's own height.
  EXPECT_LE(preview.height() + 32, 768) << "under a title bar on a 1366x768 screen";
  EXPECT_LE(preview.width(), opener.screen()->availableGeometry().width());
  EXPECT_LE(preview.height(), opener.screen()->availableGeometry().height());
}

TEST(ReportPreview, SavesThePdfInTheProgramFolderWithTheShopDatabaseKeepingItsLocks) {
  testsupport::TShopFolder shop;
  const auto &folder = shop.Folder;
  const auto locks = [&] { return shop.Locks(); };
  const int before = locks();
  // With no locks held at the start, the comparisons below would pass without proving anything.
  ASSERT_GT(before, 0);

  ReportPreview preview(TwoPages(), ReportPrintOptions());
  preview.show();
  const QString dir = QString::fromStdString(folder.Path().string());
  // Stays at -1 if the picker never appears, which makes the later comparison fail.
  int whileShown = -1;
  // The cashier goes to the program folder, waits for its files, and types the PDF's name.
  auto *timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  // The click that opens the picker does not return until the picker closes, so the typing has to
  // come from a timer started beforehand.
  QObject::connect(timer, &QTimer::timeout, [&, timer, tries] {
    auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    // Polls every 10 ms and gives up after 500 tries, about five seconds.
    if (!picker && ++*tries < 500) return;
    timer->stop();
    // The timer is inside its own signal here, so its deletion is left to the event loop.
    timer->deleteLater();
    if (!picker) return;
    picker->setDirectory(dir);
    auto *model = picker->findChild<QFileSystemModel *>();
    // The folder is listed in the background; this waits up to 500 times 10 ms for the first
    // entry, and the pause after it leaves time for the rest.
    for (int i = 0; i < 500 && model && model->rowCount(model->index(dir)) == 0; ++i) QTest::qWait(10);
    QTest::qWait(200);
    whileShown = locks();
    auto *name = picker->findChild<QLineEdit *>("fileNameEdit");
    // Closing the picker lets the blocked click return instead of hanging the test.
    if (!name) return picker->reject();
    QTest::keyClicks(name, "nota.pdf");
    QTest::keyClick(name, Qt::Key_Return);
  });
  timer->start(10);
  auto *toolbar = preview.findChild<QToolBar *>();
  QTest::mouseClick(toolbar->widgetForAction(preview.findChild<QAction *>("actSalvarPDF")), Qt::LeftButton);

  EXPECT_TRUE(testsupport::ReadFile(folder / "nota.pdf").rfind("%PDF-", 0) == 0);
  EXPECT_EQ(whileShown, before) << "locks while the picker lists the folder";
  EXPECT_EQ(locks(), before) << "locks once it is closed";
}

TEST(ReportPreview, SalvarPdfRefusesTheShopDatabaseAndSavesBesideIt) {
  testsupport::TShopFolder shop;
  const int locks = shop.Locks();
  const std::string bytes = testsupport::BytesOf(shop.Db);
  ScriptedDialogs dialogs;
  // The answer is queued before the click, because the refusal asks for it while the click is
  // still running.
  dialogs.QueueAnswer(DialogResult::Ok);
  ReportPreview preview(TwoPages(), ReportPrintOptions());
  preview.show();
  // The database's name is typed first and refused, then the second name is accepted in the same
  // save.
  testsupport::PickTyping(QString::fromStdString(shop.Folder.Path().string()), {"pdv.db", "nota.pdf"});
  auto *toolbar = preview.findChild<QToolBar *>();
  QTest::mouseClick(toolbar->widgetForAction(preview.findChild<QAction *>("actSalvarPDF")), Qt::LeftButton);
  // The list holds a single text, so nota.pdf raised no question.
  EXPECT_EQ(dialogs.AskedTexts(), QStringList{QString::fromStdString(
                                      "O arquivo \"" + shop.Db.string() +
                                      "\" é do banco de dados e não pode ser usado como PDF.")});
  EXPECT_TRUE(testsupport::ReadFile(shop.Folder / "nota.pdf").rfind("%PDF-", 0) == 0);
  EXPECT_EQ(shop.Locks(), locks);
  EXPECT_EQ(testsupport::BytesOf(shop.Db), bytes);
}

}  // namespace
