// The open databases' files: which names a typed path may not take.
#include "platform/database_files.h"

#include <gtest/gtest.h>

#include "platform/exception.h"
#include "support/test_paths.h"

namespace {

// Checks which paths count as belonging to a registered database: the file, its companions, and
// any other spelling or link that reaches it. Each row goes through both IsOpenDatabaseFile and
// RefuseDatabaseFile, which have to agree: a path reported as the database's is also refused with
// an Exception. Registrations are counted, so the two calls at the start need two unregistrations
// before the name is free.
TEST(DatabaseFiles, AnOpenDatabaseAndTheFilesBesideItAreKnownUnderAnyNameUntilClosed) {
  testsupport::TempDir dir;
  const auto banco = dir / "pdv.db";
  testsupport::WriteFile(banco, "SQLite format 3");
  testsupport::WriteFile(dir / "BalLog.txt", "");
  std::filesystem::create_directory(dir / "Logs");
  std::filesystem::create_symlink(banco, dir / "atalho.db");
  RegisterOpenDatabase(banco);
  RegisterOpenDatabase(banco);  // a second connection to it

  const std::string pasta = dir.Path().string();
  struct {
    const char *nome;
    std::string caminho;
    bool doBanco;
  } casos[] = {
      {"the file", pasta + "/pdv.db", true},
      {"its write-ahead log", pasta + "/pdv.db-wal", true},
      {"its shared memory", pasta + "/pdv.db-shm", true},
      {"its rollback journal", pasta + "/pdv.db-journal", true},
      {"through a folder and back", pasta + "/Logs/../pdv.db", true},
      {"a link to it", pasta + "/atalho.db", true},
      {"a log beside it", pasta + "/BalLog.txt", false},
      {"a longer name", pasta + "/pdv.db-wal2", false},
      {"the folder", pasta, false},
      {"nothing", "", false},
  };
  for (const auto &c : casos) {
    // The -wal, -shm and -journal files are never created here, so a companion has to be
    // recognised by name even when it is missing on disk.
    EXPECT_EQ(IsOpenDatabaseFile(c.caminho), c.doBanco) << c.nome;
    if (c.doBanco)
      EXPECT_THROW(RefuseDatabaseFile(c.caminho, "log da balança"), Exception) << c.nome;
    else
      EXPECT_NO_THROW(RefuseDatabaseFile(c.caminho, "log da balança")) << c.nome;
  }
  try {
    RefuseDatabaseFile(banco, "porta");
    ADD_FAILURE() << "refused";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), "O arquivo \"" + banco.string() + "\" é do banco de dados e não pode ser usado como porta.");
  }

  // A name relative to the current folder, as opening it would take it.
  const auto antes = std::filesystem::current_path();
  // From Logs, "../pdv.db-wal" leads back to the database's log, while a bare "pdv.db" means
  // Logs/pdv.db, which nobody registered.
  std::filesystem::current_path(dir / "Logs");
  EXPECT_TRUE(IsOpenDatabaseFile("../pdv.db-wal"));
  EXPECT_FALSE(IsOpenDatabaseFile("pdv.db"));
  // The current folder belongs to the whole process, so it is put back before other tests run.
  std::filesystem::current_path(antes);

  UnregisterOpenDatabase(banco);
  EXPECT_TRUE(IsOpenDatabaseFile(banco)) << "still open on the other connection";
  UnregisterOpenDatabase(banco);
  EXPECT_FALSE(IsOpenDatabaseFile(banco));
}

}  // namespace
