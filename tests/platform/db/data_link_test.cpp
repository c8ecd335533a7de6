// Data-link files in the forms Windows and people write them.
#include "platform/db/data_link.h"

#include <gtest/gtest.h>

#include "platform/db/db_error.h"
#include "support/test_paths.h"

namespace {

// Checks how data-link text is decoded, split into properties and written back. Utf16File builds
// the byte form Windows uses, a byte order mark and then each code unit with its low byte first,
// for comparison with UTF-8 and Latin-1 files of the same content. The tests go through ReadFile
// and WriteFile for files on disk and through Parse for text alone.
std::string Utf16File(const std::u16string &text) {
  std::string bytes("\xFF\xFE", 2);
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

}  // namespace

TEST(TDataLink, ReadsTheWindowsFormAndPlainText) {
  testsupport::TempDir dir;
  struct Case {
    const char *behaviour;
    std::string bytes;
  } cases[] = {
      {"UTF-16 LE with BOM and header",
       Utf16File(u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\nProvider=SQLOLEDB.1;Password=p;"
                 u"Persist Security Info=True;User ID=sa;Initial Catalog=Loja São;Data Source=SERVIDOR\\SQL\r\n")},
      {"UTF-8 without header",
       "Provider=SQLOLEDB.1;Password=p;User ID=sa;Initial Catalog=Loja S\xC3\xA3o;Data Source=SERVIDOR\\SQL\n"},
      {"Latin-1 with header", "[oledb]\r\nProvider=SQLOLEDB.1;Password=p;User ID=sa;Initial Catalog=Loja S\xE3o;Data "
                              "Source=SERVIDOR\\SQL\r\n"},
  };
  // All three encodings must give the same values. The byte E3 followed by "o" is not valid UTF-8,
  // which is what sets the Latin-1 file apart from the one with C3 A3.
  for (const Case &c : cases) {
    testsupport::WriteFile(dir / "Kolva.udl", c.bytes);
    TDataLink link = TDataLink::ReadFile(QString::fromStdString((dir / "Kolva.udl").string()));
    EXPECT_EQ(link.Provider, "SQLOLEDB.1") << c.behaviour;
    // The files spell it "Initial Catalog", so property names are matched without regard to case.
    EXPECT_EQ(link.Value("initial catalog"), QString::fromUtf8("Loja São")) << c.behaviour;
    EXPECT_EQ(link.Value("Data Source"), "SERVIDOR\\SQL") << c.behaviour;
    EXPECT_EQ(link.Value("User ID"), "sa") << c.behaviour;
  }
}

TEST(TDataLink, QuotedValuesKeepTheirSeparators) {
  // A quoted value may contain a semicolon without ending there, and a doubled quote inside quotes
  // stands for one: 'it''s' reads as it's.
  TDataLink link = TDataLink::Parse("Provider=PDV.SQLite;Data Source=\"C:\\Venda Balcão\\a;b.db\";Password='it''s'");
  EXPECT_EQ(link.Value("Data Source"), QString::fromUtf8("C:\\Venda Balcão\\a;b.db"));
  EXPECT_EQ(link.Value("Password"), "it's");
}

TEST(TDataLink, WrittenFileReadsBack) {
  testsupport::TempDir dir;
  QString path = QString::fromStdString((dir / "Kolva.udl").string());
  TDataLink::WriteFile(path, "Provider=PDV.SQLite;Data Source=pdv.db");
  // The length is given because the expected bytes end in a NUL: the byte order mark FF FE, then
  // "[" as the two bytes 5B 00, which starts the header line.
  EXPECT_EQ(testsupport::ReadFile(dir / "Kolva.udl").substr(0, 4), std::string("\xFF\xFE[\0", 4));
  TDataLink link = TDataLink::ReadFile(path);
  EXPECT_EQ(link.Provider, "PDV.SQLite");
  EXPECT_EQ(link.Value("Data Source"), "pdv.db");
}

TEST(TDataLink, MissingFileIsAnError) {
  testsupport::TempDir dir;
  EXPECT_THROW(TDataLink::ReadFile(QString::fromStdString((dir / "Kolva.udl").string())), EDatabaseError);
}
