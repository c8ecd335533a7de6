// Raster images: monochrome BMP reading, colour bitmaps, text images and column slices.
#include "devices/raster.h"

#include <gtest/gtest.h>

#include <sstream>

#include "devices/fake_pos_printer.h"

namespace {

// Checks the conversions between BMP streams, bitmaps, text images of 0 and 1, raster strings and
// column slices. U16 and U32 append little-endian header fields, from which BmpMono assembles a
// whole file in memory. The refusal tests then patch single header bytes by their offset, so they
// depend on the exact field order BmpMono writes. The remaining tests start from bitmaps, text or
// hexadecimal strings and compare the packed bytes, where the leftmost dot is the highest bit.
void U16(std::string &s, unsigned v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void U32(std::string &s, unsigned v) {
  U16(s, v & 0xFFFF);
  U16(s, v >> 16);
}

// A 1-bit BMP written by hand; rows given top to bottom, each already padded to the stride.
std::string BmpMono(int width, int height, const std::vector<std::string> &rowsTopDown, bool imageSizeZero = false,
                    int bitsPerPixel = 1) {
  std::string pixels;
  // BMP stores the bottom row first, so the rows are appended in reverse.
  for (auto it = rowsTopDown.rbegin(); it != rowsTopDown.rend(); ++it) pixels += *it;
  // File header, info header and a palette of two 4-byte colours: the pixels start at byte 62.
  const unsigned offset = 14 + 40 + 8;
  std::string s = "BM";
  U32(s, offset + static_cast<unsigned>(pixels.size()));
  U32(s, 0);
  U32(s, offset);
  U32(s, 40);
  // The width occupies bytes 18 to 21 and the height bytes 22 to 25, the places the tests below
  // overwrite. A negative height wraps to two's complement, so -2 is written as FE FF FF FF.
  U32(s, static_cast<unsigned>(width));
  U32(s, static_cast<unsigned>(height));
  U16(s, 1);
  U16(s, static_cast<unsigned>(bitsPerPixel));
  U32(s, 0);
  // This field sits at bytes 34 to 37. Zero is legal in an uncompressed BMP, so a reader has to
  // work out the size from the width and height.
  U32(s, imageSizeZero ? 0 : static_cast<unsigned>(pixels.size()));
  U32(s, 0);
  U32(s, 0);
  U32(s, 2);
  U32(s, 0);
  // Index 0 is black and index 1 white, so a dark pixel is a 0 bit in the file and needs inversion
  // to become a printed dot.
  s += FromHex("00 00 00 00 FF FF FF 00");
  return s + pixels;
}

}  // namespace

TEST(RasterTest, MonochromeBmpBecomesAnInvertedRasterWithPaddingBlank) {
  // 100 pixels: 13 bytes used per row, stride 16. Row 0 (top) all index 0 (dots), row 1 all index 1.
  const std::string top = std::string(13, '\x00') + std::string(3, '\x00');
  const std::string bottom = std::string(13, '\xFF') + std::string(3, '\x00');
  for (bool sizeZero : {false, true}) {
    std::istringstream in(BmpMono(100, 2, {top, bottom}, sizeZero));
    std::string raster;
    int w = 0, h = 0;
    BMPMonoParaRasterStr(in, true, raster, w, h);
    // The width is rounded up to whole bytes: 100 pixels take 13 bytes, and 13 * 8 = 104.
    EXPECT_EQ(w, 104);
    EXPECT_EQ(h, 2);
    // Two rows of 13 bytes; the 3 stride bytes of each row are left out. The assertion is fatal
    // because the substr calls below need both rows.
    ASSERT_EQ(raster.size(), 26u) << "image size 0 in the header: " << sizeZero;
    // The last byte's 4 padding bits are forced to 1, so after inversion they print blank.
    EXPECT_EQ(Hex(raster.substr(0, 13)), Hex(std::string(12, '\xFF') + '\xF0'));
    EXPECT_EQ(Hex(raster.substr(13)), Hex(std::string(13, '\x00')));
  }
}

TEST(RasterTest, BmpChecksAndFailures) {
  const std::string mono = BmpMono(8, 1, {FromHex("0F 00 00 00")});
  std::istringstream in(mono);
  // A position other than 0 tells restoring the stream apart from merely rewinding it.
  in.seekg(5);
  EXPECT_TRUE(EhBMPMonocromatico(in, true));
  EXPECT_EQ(in.tellg(), 5) << "the stream position is restored";

  // The second argument decides whether the bits-per-pixel field counts: the same 24-bit header
  // fails with true and passes with false.
  std::istringstream cor(BmpMono(8, 1, {FromHex("0F 00 00 00")}, false, 24));
  EXPECT_FALSE(EhBMPMonocromatico(cor, true));
  EXPECT_TRUE(EhBMPMonocromatico(cor, false));

  struct Caso {
    const char *comportamento;
    std::string bmp;
    const char *mensagem;
  } casos[] = {
      {"not a BMP", "PNG....", "Imagem não é BMP Monocromática"},
      {"24 bits per pixel", BmpMono(8, 1, {FromHex("0F 00 00 00")}, false, 24), "Imagem não é BMP Monocromática"},
      {"top-down rows (negative height)", BmpMono(8, -2, {FromHex("0F 00 00 00")}), "Altura do Bitmap [-2] inválida"},
  };
  for (const auto &c : casos) {
    std::istringstream s(c.bmp);
    // Starts with old content, so the check for an empty raster proves that a failure clears it.
    std::string raster = "velho";
    int w, h;
    // Caught by hand instead of with EXPECT_THROW, so that the message and the raster can be
    // checked too.
    try {
      BMPMonoParaRasterStr(s, true, raster, w, h);
      ADD_FAILURE() << c.comportamento;
    } catch (const EVUDiImage &e) {
      EXPECT_STREQ(e.what(), c.mensagem) << c.comportamento;
      EXPECT_TRUE(raster.empty()) << c.comportamento;
    }
  }
}

TEST(RasterTest, HeaderWiderThanItsDataIsRefused) {
  std::string bmp = BmpMono(8, 1, {FromHex("00 00 00 00")});
  // Byte 21 is the highest byte of the width, so 8 becomes 0x7F000008.
  bmp[21] = 0x7F;  // width 2^31 - 1 over 4 bytes of data
  std::istringstream in(bmp);
  std::string raster;
  int w, h;
  EXPECT_THROW(BMPMonoParaRasterStr(in, true, raster, w, h), EVUDiImage);
}

TEST(RasterTest, BrokenStrideDoesNotHang) {
  // Image size 1 byte for 100 rows: the stride would come out 0; the rows do not fit the data either.
  std::string bmp = BmpMono(8, 100, {FromHex("00 00 00 00")});
  // Byte 34 is the lowest byte of the image size, which goes from 4 to 1; 1 / 100 is 0 in integer
  // division.
  bmp[34] = 1;
  std::istringstream in(bmp);
  std::string raster;
  int w, h;
  EXPECT_THROW(BMPMonoParaRasterStr(in, true, raster, w, h), EVUDiImage);
  EXPECT_TRUE(raster.empty());
}

TEST(RasterTest, HeaderRowsThatDoNotFitTheBytesGivenAreRefusedBeforeAllocating) {
  // 70 bytes whose header claims 2^31 - 1 dots a row and a 4 GB image: once a 268 MB raster.
  std::string enorme = BmpMono(8, 2, {FromHex("00 00 00 00"), FromHex("00 00 00 00")});
  // 62 bytes before the pixels plus two rows of 4. The fixed offsets patched below rely on this
  // layout.
  ASSERT_EQ(enorme.size(), 70u);
  for (int i = 0; i < 4; ++i) enorme[34 + i] = '\xFF';
  std::string largo = enorme;
  // Bytes 18 to 21 become FF FF FF 7F, the largest positive 32-bit width.
  largo[18] = largo[19] = largo[20] = '\xFF';
  largo[21] = 0x7F;
  std::string alto = BmpMono(8, 2, {FromHex("00 00 00 00"), FromHex("00 00 00 00")});
  alto[22] = alto[23] = alto[24] = '\xFF';
  alto[25] = 0x7F;  // 2^31 - 1 rows of one byte
  // 64 pixels are exactly 8 bytes, already a multiple of 4, so the rows need no padding and the
  // size field says 16.
  std::string tamanhoMentido = BmpMono(64, 2, {std::string(8, '\0'), std::string(8, '\0')});
  tamanhoMentido.resize(tamanhoMentido.size() - 4);  // the size field still counts the 16 bytes cut to 12
  struct Caso {
    const char *comportamento;
    std::string bmp;
  } casos[] = {
      {"a row wider than the file", largo},
      {"more rows than the file", alto},
      {"an image-size field larger than the bytes present", tamanhoMentido},
  };
  for (const auto &c : casos) {
    std::istringstream in(c.bmp);
    std::string raster;
    int w = 0, h = 0;
    try {
      BMPMonoParaRasterStr(in, true, raster, w, h);
      ADD_FAILURE() << c.comportamento << ": " << raster.size() << " bytes, width " << w;
    } catch (const EVUDiImage &e) {
      EXPECT_STREQ(e.what(), "Imagem não é BMP Monocromática") << c.comportamento;
      EXPECT_TRUE(raster.empty()) << c.comportamento;
      // Clearing a string keeps its capacity, so a raster that was first allocated large and then
      // emptied would still fail here.
      EXPECT_EQ(raster.capacity() < 1024, true) << c.comportamento;
    }
  }
  // The lying size field alone, with rows that fit, is read from the bytes present.
  std::istringstream in(enorme);
  std::string raster;
  int w = 0, h = 0;
  BMPMonoParaRasterStr(in, false, raster, w, h);
  EXPECT_EQ(w, 8);
  // Two rows of one byte each, although the size field claims 4294967295 bytes.
  EXPECT_EQ(raster.size(), 2u);

  // A raster and sizes that disagree build no command either.
  EXPECT_THROW(ConferirRasterStr(std::string(2, '\0'), 8, 3), EVUDiImage);
  EXPECT_THROW(ConferirRasterStr(std::string(2, '\0'), -8, 1), EVUDiImage);
  // 9 dots round up to 2 bytes a row, and two rows make the 4 bytes given.
  EXPECT_NO_THROW(ConferirRasterStr(std::string(4, '\0'), 9, 2));
}

TEST(RasterTest, ColourBitmapByLuminance) {
  TVUDiBitmap bmp;
  bmp.SetSize(10, 1);
  // Red is the low byte of the colour. 200 weighted by about 0.3 gives 60, below the limit of 127,
  // so the pixel counts as dark.
  bmp.SetPixel(0, 0, 0x0000C8);  // red 200: luminance 60
  bmp.SetPixel(9, 0, 0x000000);
  std::string raster;
  int w, h;
  BitmapParaRasterStr(bmp, true, 127, raster, w, h);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 1);
  // Pixel 0 is the top bit of the first byte (80) and pixel 9 the second bit of the second byte
  // (40). The width stays 10 here, not rounded to 16.
  EXPECT_EQ(Hex(raster), "80 40");
  BitmapParaRasterStr(bmp, false, 127, raster, w, h);
  // Pixels 1 to 7 give 7F and pixel 8 gives 80. The 6 padding bits stay 0, so no dots appear
  // beyond the width.
  EXPECT_EQ(Hex(raster), "7F 80") << "without inversion the light pixels are the dots";
}

TEST(RasterTest, OneBitBitmapGoesThroughItsBmpAndSurvivesFiles) {
  TVUDiBitmap bmp;
  bmp.SetPixelFormat(TVUDiPixelFormat::pf1bit);
  bmp.SetSize(3, 2);
  bmp.SetPixel(0, 0, 0x000000);
  bmp.SetPixel(2, 1, 0x000000);
  std::string raster;
  int w, h;
  BitmapParaRasterStr(bmp, false, 0, raster, w, h);
  EXPECT_EQ(w, 8);
  // The black pixels are the set bits without inversion, unlike in the colour bitmap above: column
  // 0 of row 0 is 80 and column 2 of row 1 is 20. The width is rounded from 3 to 8.
  EXPECT_EQ(Hex(raster), "80 20");

  std::istringstream in(bmp.SaveToBytes());
  TVUDiBitmap lido;
  lido.LoadFromStream(in);
  EXPECT_EQ(lido.PixelFormat(), TVUDiPixelFormat::pf1bit);
  EXPECT_EQ(lido.Pixel(0, 0), 0x000000u);
  EXPECT_EQ(lido.Pixel(1, 0), 0xFFFFFFu);

  TVUDiBitmap cor;
  cor.SetSize(2, 2);
  // Three different byte values, so swapped colour channels would show after the reload.
  cor.SetPixel(1, 1, 0x123456);
  std::istringstream in24(cor.SaveToBytes());
  TVUDiBitmap cor2;
  cor2.LoadFromStream(in24);
  EXPECT_EQ(cor2.Pixel(1, 1), 0x123456u);
  EXPECT_EQ(cor2.Pixel(0, 1), 0xFFFFFFu);
}

TEST(RasterTest, TextImagesAndRasterStrings) {
  TVUDiTextImage linhas;
  // 16 dots are 2 bytes a row: 80 is 10000000 and 01 is 00000001.
  RasterStrToAscII(FromHex("80 01"), 16, false, linhas);
  EXPECT_EQ(linhas, (TVUDiTextImage{"1000000000000001"}));
  RasterStrToAscII(FromHex("80 01 FF"), 16, true, linhas);
  EXPECT_EQ(linhas, (TVUDiTextImage{"0111111111111110"})) << "the incomplete last row is dropped";
  try {
    RasterStrToAscII("x", 0, false, linhas);
    ADD_FAILURE();
  } catch (const EVUDiImage &e) {
    EXPECT_STREQ(e.what(), "RasterStrToAscII: AWidth é obrigatório");
  }

  std::string raster;
  int w, h;
  AscIIParaRasterStr({"101"}, raster, w, h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(Hex(raster), "A0");
  // The longest line sets the row size: 10 dots take 2 bytes, so the second line fills 2 bytes as
  // well.
  AscIIParaRasterStr({"1000000011", "1x1"}, raster, w, h);
  EXPECT_EQ(Hex(raster), "80 C0 A0 00") << "short lines pad with 0, characters other than 1 count as 0";
  // raster and w still hold the previous result, so this also shows that an empty image resets
  // them.
  AscIIParaRasterStr({}, raster, w, h);
  EXPECT_TRUE(raster.empty());
  EXPECT_EQ(w, 0);
}

// The requested height counts bytes of 8 dots, and a slice holds that many bytes for each column.
// A line of one character is widened to 8 columns, so height 3 gives 3 * 8 = 24 bytes, and 30
// lines in a single slice need 4 * 8 = 32.
TEST(RasterTest, ColumnSlices) {
  struct Caso {
    const char *comportamento;
    int linhas;
    int alturaPedida;
    size_t fatias;
    size_t bytesPorFatia;
  } casos[] = {
      {"a request above the line count makes one slice of the whole height", 2, 3, 1, 8},
      {"five lines fit one 3-byte slice", 5, 3, 1, 24},
      {"thirty lines need two 3-byte slices", 30, 3, 2, 24},
      {"height 0 means one slice", 30, 0, 1, 32},
  };
  for (const auto &c : casos) {
    TVUDiTextImage img(c.linhas, "1");
    TVUDiColunas fatias;
    int w, h;
    AscIIParaColunas(img, c.alturaPedida, fatias, w, h);
    ASSERT_EQ(fatias.size(), c.fatias) << c.comportamento;
    EXPECT_EQ(fatias[0].size(), c.bytesPorFatia) << c.comportamento;
  }

  // Thirty dots in the first column: the second slice holds rows 24..29 and blank rows below.
  TVUDiTextImage img(30, "1");
  TVUDiColunas fatias;
  int w, h;
  AscIIParaColunas(img, 3, fatias, w, h);
  EXPECT_EQ(Hex(fatias[0].substr(0, 3)), "FF FF FF");
  // Six dots from the top down are 11111100, or FC; the other 18 positions of the 24-dot column
  // are blank.
  EXPECT_EQ(Hex(fatias[1].substr(0, 3)), "FC 00 00");
  EXPECT_EQ(Hex(fatias[1].substr(3, 3)), "00 00 00") << "columns beyond the text are blank";

  RasterStrParaColunas(FromHex("80 00 00 40"), 16, 0, fatias);
  ASSERT_EQ(fatias.size(), 1u);
  // Two rows of 16 dots become 16 columns of one byte, top row in the highest bit: column 0 has
  // its dot in row 0 (80), column 9 in row 1 (40).
  EXPECT_EQ(Hex(fatias[0]), Hex(FromHex("80") + std::string(8, '\0') + FromHex("40") + std::string(6, '\0')));
}
