// Where the tests find the project's reference data, the shared data (PIX API) and leave artifacts.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// The repository's root folder.
std::filesystem::path SourceDir();
// The shared folder beside the repository (NF-e schemas, PIX API description).
std::filesystem::path SharedDir();
// The PIX API description the tests check request and answer bodies against (a copy in the project).
std::filesystem::path PixApiFile();
// The reference data the program ships (dfe/data): tables, municipalities, authorities.
std::filesystem::path ReferenceDataDir();
// The NF-e schema package the program installs into its "Schemas" folder (dfe/data/schemas/PL_009_V4).
std::filesystem::path SchemasDir();
// A folder under the build tree for files a person may want to look at.
std::filesystem::path ArtifactDir();

// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::filesystem::path &Path() const { return path_; }
  std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Whole file as bytes; empty when missing.
std::string ReadFile(const std::filesystem::path &file);
void WriteFile(const std::filesystem::path &file, const std::string &bytes);

}  // namespace testsupport
