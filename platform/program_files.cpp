// Files beside the program: its folder, flag files and one-line value files.
#include "platform/program_files.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "platform/code_page.h"
#include "platform/exception.h"

namespace fs = std::filesystem;

namespace {

// Resolves names against one program folder and reads or writes small files there. Functions that
// take a file name go through ProgramFile, which asks ProgramDir for the folder on each call, so a
// change made by SetProgramDir applies from the next access. ReferenceFile adds a fallback to the
// executable's own folder. Writes share Save, and text that is read passes through TextFileToUtf8.
std::mutex dirMutex;
fs::path overrideDir;

fs::path Executable() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  // When the link cannot be read, this bare name has an empty parent_path, so files resolve
  // against the current directory.
  return error ? fs::path("pdv") : exe;
}

// Folds ASCII letters only; the bytes of accented letters must match exactly.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

void Save(const fs::path &file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still reaches the throw below.
  if (out) out.close();
  if (!out) throw Exception("Não foi possível gravar o arquivo " + file.string());
}

}  // namespace

fs::path ProgramDir() {
  {
    std::lock_guard lock(dirMutex);
    if (!overrideDir.empty()) return overrideDir;
  }
  if (const char *env = std::getenv("PDV_PROGRAM_DIR"); env && *env) return fs::path(env);
  return Executable().parent_path();
}

void SetProgramDir(const fs::path &dir) {
  std::lock_guard lock(dirMutex);
  overrideDir = dir;
}

fs::path ProgramPath() { return ProgramDir() / Executable().filename(); }

fs::path ChangeProgramExt(std::string_view extension) {
  return ProgramFile(ProgramPath().stem().string() + std::string(extension));
}

fs::path ProgramFile(std::string_view name) {
  const fs::path relative(name);
  bool escapes = name.empty() || relative.is_absolute() || relative.has_root_name();
  // Whole path components are compared: "a..b" passes, "x/../y" is refused even though it would
  // end inside the folder.
  for (const auto &part : relative) escapes = escapes || part == "..";
  if (escapes) throw Exception("Nome de arquivo inválido: " + std::string(name));
  const fs::path dir = ProgramDir();
  fs::path exact = dir / relative;
  std::error_code error;
  // A name with a subfolder skips the search, because the loop below sees only the folder's direct
  // entries.
  if (fs::exists(exact, error) || relative.has_parent_path()) return exact;
  // An unreadable folder ends the loop without raising; the exact name is then returned, which
  // also lets Save create a new file.
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (SameName(it->path().filename().string(), name)) return it->path();
  }
  return exact;
}

fs::path ReferenceFile(std::string_view name) {
  const fs::path proprio = ProgramFile(name);
  std::error_code error;
  if (fs::exists(proprio, error)) return proprio;
  // Another program folder (PDV_PROGRAM_DIR) holds the shop's files; the shipped data stays with the executable.
  const fs::path junto = Executable().parent_path() / fs::path(name);
  if (fs::exists(junto, error)) return junto;
  return proprio;
}

std::string RelativeToProgramDir(const std::string &folder) {
  const fs::path caminho(folder);
  if (!caminho.is_absolute()) return folder;
  const fs::path relativo = caminho.lexically_normal().lexically_relative(ProgramDir().lexically_normal());
  // With the program in /a/pdv, "/a/pdv/xml" becomes "xml", while "/a/other" would become
  // "../other" and is therefore returned unchanged.
  if (relativo.empty() || *relativo.begin() == "..") return folder;
  return relativo.string();
}

std::string InProgramDir(const std::string &folder) {
  const fs::path caminho(folder);
  if (folder.empty() || caminho.is_absolute()) return folder;
  return (ProgramDir() / caminho).lexically_normal().string();
}

bool FlagExists(std::string_view name) {
  std::error_code error;
  return fs::exists(ProgramFile(name), error);
}

void CreateFlag(std::string_view name, std::string_view text) { Save(ProgramFile(name), text); }

void DeleteFlag(std::string_view name) {
  const fs::path file = ProgramFile(name);
  std::error_code error;
  // Removing a file that does not exist sets no error, so deleting an absent flag succeeds.
  fs::remove(file, error);
  if (error) throw Exception("Não foi possível excluir o arquivo " + file.string());
}

std::string ReadValueFile(std::string_view name) {
  std::ifstream in(ProgramFile(name), std::ios::binary);
  std::string line;
  // The stream is binary, so getline leaves the CR of a CR LF ending in the line; the loop below
  // strips it.
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return TextFileToUtf8(line);
}

void WriteValueFile(std::string_view name, std::string_view value) {
  Save(ProgramFile(name), std::string(value) + "\r\n");
}

std::string ReadTextFile(std::string_view name) {
  const fs::path file = ProgramFile(name);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Exception("Não foi possível abrir o arquivo " + file.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return TextFileToUtf8(bytes.str());
}
