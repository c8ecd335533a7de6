// The administrator password of the settings: its scrypt hash, its owner-only file and the absence of a default.
#include "till/admin_password.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/exception.h"
#include "platform/program_files.h"
#include "support/test_paths.h"

namespace {

// Checks the administrator password from the state where none is set, through storing and
// replacing one, to hashes that were altered. The fixture points the program folder at its own
// temporary folder before each test body and resets it afterwards, so a password file left by one
// test is not found by the next. The first two tests go through the stored file, the last hands
// hashes straight to ConfereHash.
class SenhaAdministradorTest : public ::testing::Test {
 protected:
  SenhaAdministradorTest() { SetProgramDir(dir.Path()); }
  ~SenhaAdministradorTest() override { SetProgramDir({}); }
  testsupport::TempDir dir;
};

TEST_F(SenhaAdministradorTest, NothingMatchesUntilAPasswordIsSet) {
  EXPECT_FALSE(SenhaAdministrador::Definida());
  for (const char *texto : {"", "admin", "123456"}) EXPECT_FALSE(SenhaAdministrador::Confere(texto)) << texto;
  // An empty password is refused with an exception, and the check after it shows that the attempt
  // left nothing set.
  EXPECT_THROW(SenhaAdministrador::Definir(""), Exception);
  EXPECT_FALSE(SenhaAdministrador::Definida());
}

TEST_F(SenhaAdministradorTest, TheFileHoldsASaltedHashReadableByItsOwnerOnly) {
  SenhaAdministrador::Definir("Chave-Forte 9");
  EXPECT_TRUE(SenhaAdministrador::Definida());
  EXPECT_TRUE(SenhaAdministrador::Confere("Chave-Forte 9"));
  // Near misses: other case, a missing ending, a trailing blank and nothing at all, so neither
  // folding nor trimming may creep into the comparison.
  for (const char *texto : {"chave-forte 9", "Chave-Forte", "Chave-Forte 9 ", ""})
    EXPECT_FALSE(SenhaAdministrador::Confere(texto)) << texto;

  const std::string guardado = testsupport::ReadFile(SenhaAdministrador::Arquivo());
  EXPECT_EQ(guardado.find("Chave-Forte"), std::string::npos) << "never in clear";
  // rfind from position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(guardado.rfind("scrypt$", 0), 0u);
  struct stat info {};
  ASSERT_EQ(::stat(SenhaAdministrador::Arquivo().c_str(), &info), 0);
  // The mask drops the file-type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0600);

  // The same password set again gets another salt; the new one replaces the old.
  SenhaAdministrador::Definir("Chave-Forte 9");
  EXPECT_NE(testsupport::ReadFile(SenhaAdministrador::Arquivo()), guardado);
  SenhaAdministrador::Definir("outra");
  EXPECT_FALSE(SenhaAdministrador::Confere("Chave-Forte 9"));
  EXPECT_TRUE(SenhaAdministrador::Confere("outra"));
}

TEST_F(SenhaAdministradorTest, AMalformedOrTamperedHashMatchesNothing) {
  const std::string bom = SenhaAdministrador::GerarHash("x");
  EXPECT_TRUE(SenhaAdministrador::ConfereHash(bom, "x"));
  std::string trocado = bom;
  // Picks a letter that differs from the one there, so the hash surely changes while its length
  // stays.
  trocado[trocado.size() - 3] = trocado[trocado.size() - 3] == 'A' ? 'B' : 'A';
  // substr(7) cuts off "scrypt$", which puts the good hash under another scheme name. Each entry
  // must give a plain false; an exception would fail the test as well.
  for (const std::string &hash :
       {std::string(), std::string("x"), std::string("scrypt$1$8$1$AAAA$AAAA"), std::string("md5$") + bom.substr(7),
        std::string("scrypt$1099511627776$8$1$") + bom.substr(bom.find('$', 16) + 1), trocado})
    EXPECT_FALSE(SenhaAdministrador::ConfereHash(hash, "x")) << hash;
}

}  // namespace
