// Text between UTF-8 and the 8-bit code pages of settings files, raw printouts and printers.
#pragma once

#include <string>
#include <string_view>

// Windows code-page numbers as the printer settings name them.
namespace CodePages {
constexpr int CP437 = 437;
constexpr int CP850 = 850;
constexpr int CP852 = 852;
constexpr int CP860 = 860;
constexpr int CP1252 = 1252;
constexpr int UTF8 = 65001;
}  // namespace CodePages

bool IsValidUtf8(std::string_view bytes);
// The first position at or after `from` that holds a byte above 127 (the size when none does).
size_t EndOfAscii(std::string_view bytes, size_t from = 0);

// UTF-8 into the bytes of a code page (any Windows "CPnnn" iconv knows, 20127
// ASCII, 2859x ISO-8859-x, 65001 UTF-8). A character the code page lacks is
// transliterated when iconv can ("€" to "EUR" in 437) and becomes "?" when
// not; bytes that are not UTF-8 become "?". An unknown code page raises.
std::string Utf8ToCodePage(std::string_view utf8, int codePage);
// As Utf8ToCodePage, but only the text's own "<" and ">" come out as "<" and ">": where the
// conversion makes one of another character (fullwidth, small or angle brackets, "≤"), it
// becomes `menor` or `maior` instead, so text read as tags after the conversion keeps them as text.
std::string Utf8ToCodePageSemColchetes(std::string_view utf8, int codePage, std::string_view menor,
                                       std::string_view maior);
// Bytes of a code page as UTF-8; a byte the code page leaves undefined becomes "?".
std::string CodePageToUtf8(std::string_view bytes, int codePage);

// The system's ANSI code page of the till's files and raw printouts: CP1252.
std::string Utf8ToAnsi(std::string_view utf8);
// CP1252 as Windows reads it: its five undefined bytes stay the C1 controls.
std::string AnsiToUtf8(std::string_view bytes);

// Bytes of a text file as UTF-8: a UTF-8 or UTF-16 byte-order mark decides
// (and is dropped); else bytes that are valid UTF-8 are kept and any other
// text is read as CP1252, the ANSI code page of the files written before.
std::string TextFileToUtf8(std::string_view bytes);

// Plain ASCII for printers without a code page and fiscal texts without
// accents: the accented letters of Latin-1 become their base letter (Ç to C,
// Ñ to N, Ð to D, ð to o, × to x, ÷ to "/", Ø and ø to 0, Þ and þ to b, ß to B,
// Æ to A, æ to a), and every other character outside 32-126 except backspace,
// CR and LF becomes a blank.
std::string StripAccents(std::string_view utf8);
