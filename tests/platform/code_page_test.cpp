// UTF-8 to and from the printer and file code pages, text-file decoding and accent stripping.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include "platform/exception.h"

namespace {

TEST(CodePage, Utf8IntoThePrinterCodePages) {
  // The same letter has different bytes in different pages: ã is C6 in 850 but 84 in 860. Expected
  // texts such as "\xA3" "car" are split because a hex escape takes in every hex digit after it,
  // and the c and a would become part of it.
  struct Case {
    const char *name;
    const char *utf8;
    int codePage;
    std::string expected;
  } cases[] = {
      {"ascii unchanged", "Total R$ 10,00", CodePages::CP850, "Total R$ 10,00"},
      {"cedilla in 850", "Açúcar", CodePages::CP850, "A\x87\xA3" "car"},
      {"cedilla in 437", "Açúcar", CodePages::CP437, "A\x87\xA3" "car"},
      {"tilde in 860", "São", CodePages::CP860, "S\x84o"},
      {"tilde in 850", "São", CodePages::CP850, "S\xC6o"},
      {"capital c cedilla in 852", "Ç", CodePages::CP852, "\x80"},
      {"euro in 1252", "€ 5", CodePages::CP1252, "\x80 5"},
      {"euro transliterated in 437", "€", CodePages::CP437, "EUR"},
      {"no equivalent becomes a question mark", "☃", CodePages::CP1252, "?"},
      {"bad utf-8 byte becomes a question mark", "a\xFF" "b", CodePages::CP850, "a?b"},
      {"cut sequence at the end", "a\xC3", CodePages::CP850, "a?"},
      {"utf-8 kept for utf-8 printers", "Pão", CodePages::UTF8, "Pão"},
  };
  for (const auto &c : cases) EXPECT_EQ(Utf8ToCodePage(c.utf8, c.codePage), c.expected) << c.name;
}

// The printer's form for text that goes before its tags: what a character becomes is written with the given
// marks in place of the brackets; the text's own brackets stay. Long runs convert as short ones.
TEST(CodePage, BracketsMadeByTheConversionAreMarked) {
  // The single angle quotes do not exist in 850 and turn into < and >, so they come out as the
  // given marks. The real <b> and </b> pass unchanged.
  EXPECT_EQ(Utf8ToCodePageSemColchetes("<b>a\u2039b\u203A</b>", CodePages::CP850, "[", "]"), "<b>a[b]</b>");
  EXPECT_EQ(Utf8ToCodePageSemColchetes("Açúcar \xFF", CodePages::CP850, "[", "]"), "A\x87\xA3" "car ?");
  // Puts the characters to convert between runs of 200000 letters, so a mistake where plain and
  // converted stretches are joined would show.
  const std::string ascii(200000, 'x');
  const std::string texto = ascii + "São" + ascii + "\u2039" + ascii;
  const std::string esperado = ascii + "S\xC6o" + ascii + "[" + ascii;
  EXPECT_EQ(Utf8ToCodePageSemColchetes(texto, CodePages::CP850, "[", "]"), esperado);
  // For UTF-8 nothing is converted, so the angle quotes stay as they are and no mark is written.
  EXPECT_EQ(Utf8ToCodePageSemColchetes(texto, CodePages::UTF8, "[", "]"), texto);
}

TEST(CodePage, CodePageBytesToUtf8) {
  // Byte 81 has no character in 1252 and becomes a question mark here, while AnsiToUtf8 in the
  // next test turns it into a control character.
  struct Case {
    const char *name;
    std::string bytes;
    int codePage;
    const char *expected;
  } cases[] = {
      {"850", "A\x87\xA3" "car", CodePages::CP850, "Açúcar"},
      {"860", "S\x84o", CodePages::CP860, "São"},
      {"1252", "Cora\xE7\xE3o", CodePages::CP1252, "Coração"},
      {"undefined 1252 byte", "a\x81" "b", CodePages::CP1252, "a?b"},
      {"bad utf-8 from a utf-8 page", "a\xFF" "b", CodePages::UTF8, "a?b"},
  };
  for (const auto &c : cases) EXPECT_EQ(CodePageToUtf8(c.bytes, c.codePage), c.expected) << c.name;
  // An unknown page number raises even for plain ASCII text, which would need no conversion.
  EXPECT_THROW(Utf8ToCodePage("x", 99999), Exception);
  EXPECT_THROW(CodePageToUtf8("x", 99999), Exception);
}

TEST(CodePage, AnsiIsCp1252AsWindowsReadsIt) {
  EXPECT_EQ(Utf8ToAnsi("Ação €"), "A\xE7\xE3o \x80");
  EXPECT_EQ(AnsiToUtf8("A\xE7\xE3o \x80"), "Ação €");
  EXPECT_EQ(AnsiToUtf8("\x81\x8D"), "\xC2\x81\xC2\x8D") << "undefined bytes are the C1 controls";
  EXPECT_EQ(AnsiToUtf8("\x93x\x94"), "“x”");
  std::string all;
  // The five bytes skipped have no character in 1252. The counter is an int because a char could
  // not reach 0x100 and the loop would not end.
  for (int b = 0x20; b < 0x100; ++b)
    if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all) << "every defined byte survives the round trip";
}

TEST(CodePage, TextFilesDecoded) {
  // The UTF-16 rows give their length because the bytes contain zeros, where a plain literal would
  // be cut. In the surrogate row D83D and DE00 combine to 1F600. C0 AF is an overlong form,
  // invalid as UTF-8, so the bytes are read as 1252.
  struct Case {
    const char *name;
    std::string bytes;
    const char *expected;
  } cases[] = {
      {"utf-8 kept", "Jo\xC3\xA3o", "João"},
      {"utf-8 mark dropped", "\xEF\xBB\xBFJo\xC3\xA3o", "João"},
      {"cp1252 converted", "Jo\xE3o", "João"},
      {"utf-16 little endian", std::string("\xFF\xFEJ\0\xE3\0o\0", 8), "Jão"},
      {"utf-16 big endian", std::string("\xFE\xFF\0J\0\xE3\0o", 8), "Jão"},
      {"utf-16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "😀"},
      {"overlong utf-8 is cp1252", "\xC0\xAF", "À¯"},
  };
  for (const auto &c : cases) EXPECT_EQ(TextFileToUtf8(c.bytes), c.expected) << c.name;
}

TEST(CodePage, StripAccents) {
  // Each character gives exactly one character, so columns keep their width. The three-byte euro
  // sign becomes one space, and "5 € ☃" ends in four: two of its own and two blanks. Line ends and
  // backspace stay, but a tab becomes a space.
  struct Case {
    const char *name;
    const char *text;
    const char *expected;
  } cases[] = {
      {"portuguese letters", "AÇÃO ação é à ô ü", "ACAO acao e a o u"},
      {"other latin-1 letters", "ÑñÝýÿ", "NnYyy"},
      {"special latin-1 cases", "Ðð×÷Øøþßæ", "Dox/00bBa"},
      {"controls kept", "a\r\nb\bc", "a\r\nb\bc"},
      {"tab and other controls blanked", "a\tb\x01" "c", "a b c"},
      {"outside latin-1 blanked", "5 € ☃", "5    "},
      {"bad utf-8 blanked", "a\xFF" "b", "a b"},
      {"latin-1 symbols blanked", "º ª", "   "},
  };
  for (const auto &c : cases) EXPECT_EQ(StripAccents(c.text), c.expected) << c.name;
}

// A byte above 127 is found wherever it falls among the eight-byte steps over ASCII.
TEST(CodePage, ValidUtf8AtEveryPlaceOfAnAsciiRun) {
  // The lengths lie on and around multiples of eight, so the first high byte falls at the start,
  // the middle and the end of a step, and in the shorter rest after the last one.
  for (size_t antes : {0, 1, 7, 8, 9, 15, 16, 17, 31}) {
    const std::string a(antes, 'x');
    EXPECT_TRUE(IsValidUtf8(a)) << antes;
    EXPECT_TRUE(IsValidUtf8(a + "ção" + a)) << antes;
    // E7 opens a three-byte sequence, but an x or the end of the text follows. In the next line C3
    // is cut off at the end.
    EXPECT_FALSE(IsValidUtf8(a + "\xE7" + a)) << antes;
    EXPECT_FALSE(IsValidUtf8(a + "\xC3")) << antes;
    // The result is the index of the first byte above 127.
    EXPECT_EQ(EndOfAscii(a + "é" + a), antes) << antes;
    // The second argument is where the search starts, but the result still counts from the
    // beginning of the text: for 17 letters searched from 8 it is 17, the length, since nothing is
    // found.
    EXPECT_EQ(EndOfAscii(a, antes / 2), antes) << antes;
  }
}

}  // namespace
