// Files beside the program: the folder and its overrides, case-insensitive names, flags and value files.
#include "platform/program_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "platform/exception.h"
#include "support/test_paths.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The program-folder functions are run against temporary folders. The folder is state of the whole
// process: this fixture sets it before each test and clears it afterwards, while the
// ProgramDirTest cases set and clear it themselves. A folder set in code comes before
// PDV_PROGRAM_DIR, which comes before the executable's own folder. Names are looked up without
// regard to case, and flags, value files and text files are found in the same way.
class ProgramFiles : public ::testing::Test {
 protected:
  void SetUp() override { SetProgramDir(dir.Path()); }
  void TearDown() override { SetProgramDir({}); }
  TempDir dir;
};

TEST(ProgramDirTest, SettingThenEnvironmentThenExecutable) {
  ::unsetenv("PDV_PROGRAM_DIR");
  // Setting and environment variable are both cleared first, so the path read next is the
  // executable's own; it is kept for the comparison at the end.
  SetProgramDir({});
  const auto exe = ProgramPath();
  EXPECT_EQ(exe.filename(), "platform_tests") << "the running executable";
  EXPECT_TRUE(std::filesystem::exists(exe));
  ::setenv("PDV_PROGRAM_DIR", "/opt/pdv", 1);
  EXPECT_EQ(ProgramDir(), "/opt/pdv");
  // Only the folder part follows the override. The executable's name stays, even though no such
  // file has to exist there.
  EXPECT_EQ(ProgramPath(), "/opt/pdv/platform_tests");
  SetProgramDir("/srv/till");
  EXPECT_EQ(ProgramDir(), "/srv/till") << "the setting wins over the environment";
  SetProgramDir({});
  ::unsetenv("PDV_PROGRAM_DIR");
  EXPECT_EQ(ProgramDir(), exe.parent_path());
}

TEST_F(ProgramFiles, SettingsFilesNamedAfterTheProgram) {
  // The text is appended to the program's name as given, with no dot put in between.
  EXPECT_EQ(ChangeProgramExt("NFCE.ini"), dir / "platform_testsNFCE.ini");
  EXPECT_EQ(ChangeProgramExt(".ini"), dir / "platform_tests.ini");
}

TEST_F(ProgramFiles, NamesFoundWithoutRegardToCase) {
  WriteFile(dir / "chVend.txt", "1");
  struct Case {
    const char *name;
    const char *asked;
    const char *found;
  } cases[] = {
      {"exact name", "chVend.txt", "chVend.txt"},
      {"other spelling finds the file", "ChVend.txt", "chVend.txt"},
      {"upper case finds the file", "CHVEND.TXT", "chVend.txt"},
      {"missing file keeps the asked name", "ChLetras.txt", "ChLetras.txt"},
  };
  // A match returns the spelling on disk, while a missing file returns the name asked for.
  for (const auto &c : cases) EXPECT_EQ(ProgramFile(c.asked), dir / c.found) << c.name;
  EXPECT_TRUE(FlagExists("CHVEND.txt"));
  EXPECT_EQ(ProgramFile("sub/x.txt"), dir / "sub/x.txt") << "a folder below the program's";
}

// With another program folder the shop's files live there, the shipped reference data beside the executable.
TEST_F(ProgramFiles, ReferenceDataFallsBackToTheExecutablesFolder) {
  // Clearing the setting for a moment makes ProgramDir give the executable's folder, where the
  // reference files go.
  SetProgramDir({});
  const auto junto = ProgramDir();
  SetProgramDir(dir.Path());
  // These files are written beside the real executable, so the process id keeps two runs at the
  // same time from touching each other's.
  const std::string nome = "referencia-" + std::to_string(::getpid()) + ".txt";
  WriteFile(junto / nome, "junto");
  std::filesystem::create_directories(junto / (nome + ".d"));
  EXPECT_EQ(ReferenceFile(nome), junto / nome) << "only beside the executable";
  EXPECT_EQ(ReferenceFile(nome + ".d"), junto / (nome + ".d")) << "a folder, as Schemas/";
  WriteFile(dir / nome, "proprio");
  EXPECT_EQ(ReferenceFile(nome), dir / nome) << "the program folder's own copy wins";
  // The temporary folder's cleanup does not reach this place, so the test removes its own files.
  std::filesystem::remove(junto / nome);
  std::filesystem::remove(junto / (nome + ".d"));
  EXPECT_EQ(ReferenceFile("ausente.txt"), dir / "ausente.txt") << "nowhere: the program folder's name";
}

// The last name goes down one level and up two, so it ends above the folder although it starts
// inside.
TEST_F(ProgramFiles, NamesOutsideTheFolderAreRefused) {
  for (const char *name : {"", "../Kolva.udl", "/etc/passwd", "a/../../b"}) {
    EXPECT_THROW(ProgramFile(name), Exception) << name;
  }
}

// A folder setting names a folder inside the program's relative to it, and reads a relative one there: a copy
// of the program's folder names its own. Any other folder is saved and read as it stands.
TEST(ProgramDirTest, FoldersInsideTheProgramsAreKeptRelative) {
  SetProgramDir("/srv/caixa1");
  struct {
    const char *caso;
    const char *pasta;
    const char *salva;
    const char *lida;  // the saved text read back, in another program folder
  } casos[] = {
      {"a folder inside", "/srv/caixa1/Logs", "Logs", "/srv/caixa2/Logs"},
      {"deeper, with its trailing delimiter", "/srv/caixa1/Docs/NFCe/", "Docs/NFCe/",
       "/srv/caixa2/Docs/NFCe/"},
      {"spelled with dots", "/srv/caixa1/./Docs/../Logs", "Logs", "/srv/caixa2/Logs"},
      {"the program's folder itself", "/srv/caixa1/", ".", "/srv/caixa2/"},
      {"a folder beside it", "/srv/caixa10/Logs", "/srv/caixa10/Logs", "/srv/caixa10/Logs"},
      {"a folder above it", "/srv", "/srv", "/srv"},
      {"elsewhere", "/dados/docs/", "/dados/docs/", "/dados/docs/"},
      {"relative already", "Docs", "Docs", "/srv/caixa2/Docs"},
      {"empty", "", "", ""},
  };
  // Each folder is saved under caixa1 and read under caixa2, so Docs/NFCe/ comes back as
  // /srv/caixa2/Docs/NFCe/. The caixa10 case fails if folders are compared as text prefixes, since
  // caixa10 begins with caixa1.
  for (const auto &c : casos) {
    SetProgramDir("/srv/caixa1");
    // The program's own folder is saved as a dot, which keeps it apart from an empty setting.
    EXPECT_EQ(RelativeToProgramDir(c.pasta), c.salva) << c.caso;
    SetProgramDir("/srv/caixa2");
    EXPECT_EQ(InProgramDir(c.salva), c.lida) << c.caso;
  }
  SetProgramDir({});
}

TEST_F(ProgramFiles, FlagsCreatedBySavingATextAndDeleted) {
  EXPECT_FALSE(FlagExists("Estoque.qvx"));
  CreateFlag("Estoque.qvx", "ok");
  EXPECT_TRUE(FlagExists("estoque.QVX"));
  EXPECT_EQ(ReadFile(dir / "Estoque.qvx"), "ok");
  DeleteFlag("ESTOQUE.qvx");  // another spelling removes the same file
  EXPECT_FALSE(FlagExists("Estoque.qvx"));
  EXPECT_NO_THROW(DeleteFlag("Estoque.qvx")) << "deleting an absent flag";

  // The entry inside matters, because an empty folder could still be removed.
  std::filesystem::create_directories(dir / "Cheio.qvx" / "x");  // cannot be saved over nor deleted
  EXPECT_THROW(CreateFlag("Cheio.qvx"), Exception);
  EXPECT_THROW(DeleteFlag("Cheio.qvx"), Exception);
}

TEST_F(ProgramFiles, ValueFilesHoldOneLine) {
  struct Case {
    const char *name;
    const char *content;
    const char *value;
  } cases[] = {
      {"crlf line", "COM1\r\n", "COM1"},
      {"lf line", "COM2\n", "COM2"},
      {"no line break", "TCP:192.168.0.10:9100", "TCP:192.168.0.10:9100"},
      {"only the first line", "EPSON\r\nsegunda\r\n", "EPSON"},
      {"blanks kept for the caller to trim", "  1  \r\n", "  1  "},
      {"empty file", "", ""},
      {"cp1252 bytes", "CONSUMIDOR S\xC3O\r\n", "CONSUMIDOR SÃO"},
  };
  // In the last case the byte 0xC3 is followed by a plain O, which is not valid UTF-8, so the text
  // has to be read as cp1252, where that byte is Ã.
  for (const auto &c : cases) {
    WriteFile(dir / "Valor.txt", c.content);
    EXPECT_EQ(ReadValueFile("valor.txt"), c.value) << c.name;
  }
  // A missing file and an empty one give the same result, so a caller cannot tell them apart here;
  // ReadTextFile raises for a missing file instead.
  EXPECT_EQ(ReadValueFile("Falta.txt"), "") << "missing file";
  WriteValueFile("Print1.txt", "COM3");
  // Writing adds the CRLF that reading takes off again.
  EXPECT_EQ(ReadFile(dir / "Print1.txt"), "COM3\r\n");
  EXPECT_EQ(ReadValueFile("Print1.txt"), "COM3");
}

TEST_F(ProgramFiles, WholeTextFiles) {
  WriteFile(dir / "EAN.txt", "2CCCC0TTTTTTDV\r\n");
  // The whole text comes back with its line ending, unlike a value file.
  EXPECT_EQ(ReadTextFile("ean.txt"), "2CCCC0TTTTTTDV\r\n");
  EXPECT_THROW(ReadTextFile("Falta.txt"), Exception);
}

}  // namespace
