// The identity of the database a connection has open: the same for every link that reaches one file.
#include "platform/db/database_identity.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "db_fixture.h"
#include "platform/db/connection.h"
#include "platform/db/data_link.h"
#include "platform/program_files.h"

namespace {

// Opens databases through different links and compares the identity reported for each connection.
// Full paths, folder links, relative names and ODBC must all give the same canonical path when
// they reach the same file. The identity exists only while the connection is open; before and
// after that it is empty.
TEST(DatabaseIdentityTest, EveryLinkToOneFileNamesItByItsCanonicalPathAndAnotherFileDiffers) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir / "outra");
  std::filesystem::create_directory_symlink(dir.Path(), dir / "atalho");
  // Relative sources start from this folder, so "../pdv.db" reaches the shared file while plain
  // "pdv.db" is a different one inside outra.
  SetProgramDir(dir / "outra");
  // The folder is resolved rather than the file, since canonical needs an existing path and pdv.db
  // has not been created yet.
  const std::string canonico = std::filesystem::canonical(dir.Path()).string() + "/pdv.db";
  struct Caso {
    const char *nome;
    QString link;
    std::string esperado;
  };
  const Caso casos[] = {
      {"full path", "Provider=PDV.SQLite;Data Source=" + QString::fromStdString((dir / "pdv.db").string()), canonico},
      {"through a folder link",
       "Provider=PDV.SQLite;Data Source=" + QString::fromStdString((dir / "atalho/pdv.db").string()), canonico},
      {"relative to the program folder", "Provider=PDV.SQLite;Data Source=../pdv.db", canonico},
      {"over ODBC", LinkFor(TBackend::Odbc, dir / "pdv.db"), canonico},
      {"another file", "Provider=PDV.SQLite;Data Source=pdv.db",
       std::filesystem::canonical(dir.Path()).string() + "/outra/pdv.db"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    TADOConnection conexao;
    EXPECT_EQ(DatabaseIdentity(conexao), QString()) << "closed";
    conexao.SetConnectionString(c.link);
    conexao.Open();
    EXPECT_EQ(DatabaseIdentity(conexao).toStdString(), c.esperado);
    conexao.Close();
    EXPECT_EQ(DatabaseIdentity(conexao), QString());
  }
  SetProgramDir({});
}

}  // namespace
