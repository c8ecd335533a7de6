// Paths and temporary folders for the tests.
#include "support/test_paths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

// Resolves the folders the tests read from and write to, and offers small helpers for whole files
// and a throwaway folder. An environment variable wins over the built-in default, and one set to
// an empty string counts as unset. The reference data folders hang off SourceDir(), so
// PDV_SOURCE_DIR moves them together.
static fs::path FromEnv(const char *name, const fs::path &fallback) {
  const char *value = std::getenv(name);
  return value && *value ? fs::path(value) : fallback;
}

fs::path SourceDir() { return FromEnv("PDV_SOURCE_DIR", PDV_DEFAULT_SOURCE_DIR); }

// Beside the repository; a worktree one level deeper (wt/<name>) finds it one level further up.
fs::path SharedDir() {
  fs::path beside = SourceDir() / ".." / "shared";
  // When neither place exists the nearer path stays, so the result may name a folder that is
  // missing.
  if (!fs::exists(beside) && fs::exists(SourceDir() / ".." / ".." / "shared")) beside = SourceDir() / ".." / ".." / "shared";
  return FromEnv("PDV_SHARED_DIR", beside);
}

fs::path PixApiFile() { return SourceDir() / "tests" / "pix" / "data" / "openapi.yaml"; }

fs::path ReferenceDataDir() { return SourceDir() / "dfe" / "data"; }

fs::path SchemasDir() { return ReferenceDataDir() / "schemas" / "PL_009_V4"; }

fs::path ArtifactDir() {
  fs::path dir = FromEnv("PDV_ARTIFACT_DIR", PDV_DEFAULT_ARTIFACT_DIR);
  fs::create_directories(dir);
  return dir;
}

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
  // name.
  std::string pattern = (fs::temp_directory_path() / "pdv-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With the error_code overload a failed removal does not throw out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ReadFile(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const fs::path &file, const std::string &bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace testsupport
