// Command-line readers of PDFs and barcodes for the report tests.
#include "report_fixture.h"

#include <array>
#include <cstdio>
#include <sstream>

namespace reporttest {

namespace {
// Single quotes make the shell take spaces, dollar signs and similar characters in the path
// literally, as one word.
std::string Quote(const std::filesystem::path &path) { return "'" + path.string() + "'"; }
}  // namespace

// Reads the pipe in blocks until fread returns 0. The exit status is dropped, so a command that
// cannot start or fails silently gives an empty string.
std::string Run(const std::string &command) {
  std::string out;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  // Waits for the command to end, so a picture it writes is complete when PdfPageToPng returns.
  pclose(pipe);
  return out;
}

std::string PdfText(const std::filesystem::path &pdf) { return Run("pdftotext -layout " + Quote(pdf) + " - 2>/dev/null"); }

std::string PdfInfo(const std::filesystem::path &pdf, const std::string &field) {
  std::istringstream lines(Run("pdfinfo " + Quote(pdf) + " 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    // The colon and the match at position 0 keep "Page" from matching the "Pages:" line.
    if (line.rfind(field + ":", 0) == 0) {
      std::string value = line.substr(field.size() + 1);
      value.erase(0, value.find_first_not_of(' '));
      return value;
    }
  }
  return {};
}

void PdfPageToPng(const std::filesystem::path &pdf, int page, const std::filesystem::path &png) {
  std::filesystem::path prefix = png;
  // pdftoppm adds ".png" to the prefix itself, so "cupom.png" is passed as "cupom".
  prefix.replace_extension();
  Run("pdftoppm -r 200 -png -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + Quote(pdf) +
      " " + Quote(prefix));
}

std::string Barcodes(const std::filesystem::path &png) { return Run("zbarimg -q --raw " + Quote(png) + " 2>/dev/null"); }

bool InOrder(const std::string &haystack, const std::initializer_list<std::string> &needles) {
  size_t at = 0;
  for (const auto &needle : needles) {
    // Each search starts behind the previous match, so naming a text twice requires two
    // occurrences.
    at = haystack.find(needle, at);
    if (at == std::string::npos) return false;
    at += needle.size();
  }
  return true;
}

}  // namespace reporttest
