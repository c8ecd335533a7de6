// The file pickers, shown on a program folder whose shop database is open: the database keeps its locks, and
// what the till writes afterwards is in the file an outside reader sees; its files are refused when picked.
#include "platform/gui/file_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileSystemModel>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/db/connection.h"
#include "platform/gui/scripted_dialogs.h"
#include "support/file_locks.h"
#include "support/picker_typing.h"
#include "support/test_paths.h"

namespace {

// The sqlite3 program: another process, as a backup or the back office would be. Its output.
QString OutsideSqlite(const std::filesystem::path &db, const QString &sql) {
  QProcess sqlite;
  sqlite.start("sqlite3", {QString::fromStdString(db.string()), sql});
  EXPECT_TRUE(sqlite.waitForFinished(30000)) << "sqlite3 (package sqlite3) did not run";
  EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
  return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

// Once the modal picker is up and has listed `folder`, runs `shown` on it and cancels it. Gives up after a
// few seconds, so a fault never leaves the test waiting.
void WhenListed(const QString &folder, std::function<void()> shown) {
  auto *timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [=] {
    auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    auto *model = picker ? picker->findChild<QFileSystemModel *>() : nullptr;
    const bool listed = model && model->rowCount(model->index(folder)) > 0;
    if (!listed && ++*tries < 500) return;
    timer->stop();
    timer->deleteLater();
    if (!picker) return;
    // The rows on screen, their icons and types painted.
    QTest::qWait(200);
    if (listed) shown();
    picker->reject();
  });
  timer->start(10);
}

TEST(FilePicker, LeavesTheShopDatabaseItsLocksSoOutsideReadersSeeTheTillsWrites) {
  struct Case {
    const char *name;
    std::function<QString(const QString &dir)> pick;
  } cases[] = {
      {"open a file",
       [](const QString &dir) { return FilePicker::OpenFileName(nullptr, "Selecione o Logo", dir); }},
      {"save a file",
       [](const QString &dir) {
         return FilePicker::SaveFileName(nullptr, "Salvar PDF", dir + "/nota.pdf", "PDF (*.pdf)");
       }},
      {"choose a folder", [](const QString &dir) { return FilePicker::ExistingDirectory(nullptr, {}, dir); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The program folder: the shop database in write-ahead mode, and a folder the folder picker lists.
    testsupport::TShopFolder shop;
    const auto &folder = shop.Folder;
    const auto &db = shop.Db;
    const auto locks = [&] { return shop.Locks(); };
    const int before = locks();
    ASSERT_GT(before, 0) << "the open database holds locks on pdv.db and pdv.db-shm";

    const QString dir = QString::fromStdString(folder.Path().string());
    int whileShown = -1;
    WhenListed(dir, [&] { whileShown = locks(); });
    EXPECT_TRUE(c.pick(dir).isEmpty());
    EXPECT_EQ(whileShown, before) << "locks while the picker lists the folder";
    EXPECT_EQ(locks(), before) << "locks once it is closed";

    // A backup's checkpoint, then a sale's item: the item is in the file another connection opens.
    OutsideSqlite(db, "PRAGMA wal_checkpoint(TRUNCATE);");
    shop.Shop.Execute("insert into Itens values (2, 'PÃO')");
    EXPECT_EQ(OutsideSqlite(db, "select Descricao from Itens where Codigo = 2;").toStdString(), "PÃO");
  }
}

TEST(FilePicker, RefusesTheDatabasesFilesAndStaysOpenForAFileBesideThem) {
  enum Modo { Abrir, Salvar };
  struct Case {
    const char *name;
    Modo modo;
    const char *digitado;  // refused
    const char *uso;
  } cases[] = {
      {"the database opened", Abrir, "pdv.db", "logotipo"},
      {"its shared memory opened", Abrir, "pdv.db-shm", "logotipo"},
      {"its log opened", Abrir, "pdv.db-wal", ""},
      {"a link to it opened", Abrir, "atalho.db", "logotipo"},
      {"the database saved over", Salvar, "pdv.db", "PDF"},
      {"its journal saved as", Salvar, "pdv.db-journal", "PDF"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TShopFolder shop;
    std::filesystem::create_symlink(shop.Db, shop.Folder / "atalho.db");
    testsupport::WriteFile(shop.Folder / "logo.bmp", "BM");
    const char *beside = c.modo == Abrir ? "logo.bmp" : "nota.pdf";
    const int locks = shop.Locks();
    const std::string bytes = testsupport::BytesOf(shop.Db);
    ScriptedDialogs dialogs;
    dialogs.QueueAnswer(DialogResult::Ok);

    const QString dir = QString::fromStdString(shop.Folder.Path().string());
    testsupport::PickTyping(dir, {c.digitado, beside});
    const QString uso = QString::fromUtf8(c.uso);
    const QString picked = c.modo == Abrir
                               ? FilePicker::OpenFileName(nullptr, "Selecione o Logo", dir, {}, uso)
                               : FilePicker::SaveFileName(nullptr, "Salvar PDF", dir, {}, uso);

    const std::string refused = (shop.Folder / c.digitado).string();
    EXPECT_EQ(dialogs.AskedTexts(),
              QStringList{QString::fromStdString(
                  "O arquivo \"" + refused + "\" é do banco de dados e não pode ser usado" +
                  (uso.isEmpty() ? "" : " como " + std::string(c.uso)) + ".")});
    EXPECT_EQ(picked.toStdString(), (shop.Folder / beside).string())
        << "the file beside the database is taken";
    EXPECT_EQ(shop.Locks(), locks);
    EXPECT_EQ(testsupport::BytesOf(shop.Db), bytes);
  }
}

}  // namespace
