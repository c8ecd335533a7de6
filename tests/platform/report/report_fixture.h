// Helpers of the report tests: reading PDFs and pictures with the command-line tools.
#pragma once

#include <filesystem>
#include <string>

namespace reporttest {

// Standard output of a shell command.
std::string Run(const std::string &command);
// The PDF's text as pdftotext -layout gives it; pages separated by form feeds.
std::string PdfText(const std::filesystem::path &pdf);
// A field of pdfinfo ("Pages", "Title", "Page size"...), trimmed.
std::string PdfInfo(const std::filesystem::path &pdf, const std::string &field);
// Renders one page with pdftoppm at 200 dpi into `png`.
void PdfPageToPng(const std::filesystem::path &pdf, int page, const std::filesystem::path &png);
// What zbarimg reads in a picture, one symbol per line.
std::string Barcodes(const std::filesystem::path &png);
// True when every needle occurs in the haystack, each after the previous one.
bool InOrder(const std::string &haystack, const std::initializer_list<std::string> &needles);

}  // namespace reporttest
