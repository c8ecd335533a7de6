// Secrets protected under the per-user key: round trips, clear text passed through, tampering refused.
#include "platform/protected_secrets.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "platform/exception.h"
#include "support/test_paths.h"

namespace {

using testsupport::TempDir;

// Secrets are protected and read back under a key file named by PDV_SECRET_KEY_FILE, which UseKey
// points into a temporary folder instead of the user's own configuration. The key is made by the
// first ProtectSecret and kept from then on, since stored values can be read only with the key
// that protected them. Text that does not begin with the marker is returned as it is, while a
// marked value that fails its checks raises. The last test works without this fixture, to see
// where the key goes when the variable is not set.
class ProtectedSecrets : public ::testing::Test {
 protected:
  void SetUp() override { UseKey(dir / "user" / "secret.key"); }
  void TearDown() override { ::unsetenv("PDV_SECRET_KEY_FILE"); }
  static void UseKey(const std::filesystem::path &file) { ::setenv("PDV_SECRET_KEY_FILE", file.c_str(), 1); }
  TempDir dir;
};

TEST_F(ProtectedSecrets, RoundTripsAnySecret) {
  for (std::string clear : {std::string("senha do certificado"), std::string("ção€"), std::string(1, '\0'),
                            std::string(1000, 'x'), std::string("=")}) {
    const std::string stored = ProtectSecret(clear);
    EXPECT_TRUE(IsProtectedSecret(stored));
    // A lone = can appear in the stored form as base64 padding, so a byte that base64 cannot
    // contain is searched for in that case.
    EXPECT_EQ(stored.find(clear == "=" ? "\x01" : clear), std::string::npos) << "no clear text in the stored form";
    EXPECT_EQ(UnprotectSecret(stored), clear);
  }
  EXPECT_NE(ProtectSecret("igual"), ProtectSecret("igual")) << "a fresh nonce each time";
  EXPECT_EQ(ProtectSecret(""), "") << "no secret stays empty";
}

TEST_F(ProtectedSecrets, KeyMadeOnceAndOnlyForTheUser) {
  const auto key = dir / "user" / "secret.key";
  // Neither the key nor its folder exists yet; the first ProtectSecret has to make both.
  EXPECT_FALSE(std::filesystem::exists(key));
  const std::string stored = ProtectSecret("x");
  ASSERT_TRUE(std::filesystem::exists(key));
  EXPECT_EQ(std::filesystem::file_size(key), 32u);
  struct stat info{};
  ASSERT_EQ(::stat(key.c_str(), &info), 0);
  // The mask drops the file-type bits; what is left is read and write for the owner and nothing
  // for anyone else.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string keyBytes = testsupport::ReadFile(key);
  ProtectSecret("y");
  EXPECT_EQ(testsupport::ReadFile(key), keyBytes) << "the key is not replaced";
  EXPECT_EQ(UnprotectSecret(stored), "x");
}

TEST_F(ProtectedSecrets, EarlierFormsPassThrough) {
  struct Case {
    const char *name;
    const char *stored;
  } cases[] = {
      {"clear CSC token", "0123456789ABCDEF"},
      {"base64 of a masked password", "MTIzNA=="},
      {"empty", ""},
      {"marker not at the start", "x@PDV1:abc"},
  };
  // The marker counts only at the very start, so the last case is handed back as clear text.
  for (const auto &c : cases) EXPECT_EQ(UnprotectSecret(c.stored), c.stored) << c.name;
}

TEST_F(ProtectedSecrets, TamperedOrForeignValuesRaise) {
  const std::string stored = ProtectSecret("segredo");
  std::string flipped = stored;
  // The middle character becomes A, or B if it was A already, so it does change and is still valid
  // base64. The refusal must therefore come from the integrity check, not from decoding.
  flipped[stored.size() / 2] = flipped[stored.size() / 2] == 'A' ? 'B' : 'A';
  struct Case {
    const char *name;
    std::string stored;
  } cases[] = {
      {"one character changed", flipped},
      {"cut short", stored.substr(0, stored.size() - 4)},
      {"not base64", "@PDV1:@@@@"},
      {"too short for nonce and tag", "@PDV1:AAAA"},
      {"marker alone", "@PDV1:"},
  };
  // Cutting four characters removes a whole base64 group, so that value still decodes and is
  // merely three bytes short.
  for (const auto &c : cases) {
    try {
      UnprotectSecret(c.stored);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const Exception &e) {
      EXPECT_FALSE(e.Message().empty()) << c.name;
    }
  }
  // The key path now names another file, so the key that protected the value is out of reach.
  UseKey(dir / "other" / "secret.key");
  EXPECT_THROW(UnprotectSecret(stored), Exception) << "another user's key";
}

TEST_F(ProtectedSecrets, UnusableKeyFileRaises) {
  const auto bad = dir / "short.key";
  // Five bytes are not the 32 of a key, and the file must be refused rather than replaced.
  testsupport::WriteFile(bad, "curta");
  UseKey(bad);
  EXPECT_THROW(ProtectSecret("x"), Exception);
  UseKey(dir.Path());  // a folder is no key
  EXPECT_THROW(ProtectSecret("x"), Exception);
}

TEST(ProtectedSecretsKeyPlace, FollowsTheConfigFolders) {
  TempDir dir;
  ::unsetenv("PDV_SECRET_KEY_FILE");
  const char *oldXdg = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv; afterwards oldXdg
  // only tells whether the variable was set.
  const std::string savedXdg = oldXdg ? oldXdg : "";
  ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  EXPECT_EQ(UnprotectSecret(ProtectSecret("x")), "x");
  EXPECT_TRUE(std::filesystem::exists(dir / "pdv" / "secret.key"));
  if (oldXdg) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
