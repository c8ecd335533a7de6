// QR painting: symbol size with its quiet zone, and a raster made from it read back by zbarimg.
#include "devices/qr_code.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "devices/raster.h"
#include "support/test_paths.h"

namespace {

// The raster as a PGM picture, each dot a square of escala pixels, with a wide white border.
void GravarPGM(const std::filesystem::path &file, const std::string &raster, int w, int h, int escala) {
  // The border is 4 dots wide on each side: at escala 8 it is 32 pixels, so a 23-dot symbol
  // becomes 23 * 8 + 64 = 248 pixels across.
  const int borda = 4 * escala;
  const int largura = w * escala + 2 * borda, altura = h * escala + 2 * borda;
  std::ofstream out(file, std::ios::binary);
  out << "P5\n" << largura << " " << altura << "\n255\n";
  // Each raster row starts on a new byte, so 23 dots take 3 bytes.
  const int bytesLinha = (w + 7) / 8;
  for (int y = 0; y < altura; ++y) {
    for (int x = 0; x < largura; ++x) {
      const int px = (x - borda) / escala, py = (y - borda) / escala;
      bool ponto = false;
      // Division truncates towards zero, so x = 31 with a border of 32 also gives px 0. Testing x
      // and y themselves keeps column 0 and row 0 from being smeared into the border.
      if (x >= borda && y >= borda && px < w && py < h)
        ponto = (static_cast<unsigned char>(raster[py * bytesLinha + px / 8]) >> (7 - px % 8)) & 1;
      out.put(ponto ? 0 : static_cast<char>(255));
    }
  }
}

std::string Zbarimg(const std::filesystem::path &file) {
  const std::string cmd = "zbarimg --quiet --raw '" + file.string() + "' 2>/dev/null";
  std::string out;
  // When popen fails, the text stays empty and the caller's comparison reports it.
  if (FILE *p = popen(cmd.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

TEST(QrCodeTest, ShortTextGivesVersionOneWithOneQuietModule) {
  TVUDiBitmap bmp;
  DesenharQRCodeEmBitmap("PDV", bmp, TVUDiQRCodeEncoding::qrUTF8NoBOM);
  // A version 1 symbol is 21 modules wide, and one quiet module on each side makes 23.
  EXPECT_EQ(bmp.Width(), 23);
  EXPECT_EQ(bmp.Height(), 23);
  EXPECT_EQ(bmp.Pixel(0, 0), 0xFFFFFFu) << "quiet zone";
  EXPECT_EQ(bmp.Pixel(1, 1), 0x000000u) << "finder pattern corner";
}

TEST(QrCodeTest, RasterOfThePaintedCodeDecodesBackToItsText) {
  struct Caso {
    const char *comportamento;
    std::string texto;
    TVUDiQRCodeEncoding encoding;
  } casos[] = {
      {"a consult address without byte-order mark",
       "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43250112345678000199650010000001231000001234|2|1|1|ABCDEF",
       TVUDiQRCodeEncoding::qrUTF8NoBOM},
      {"accented text with byte-order mark", "Pão de açúcar R$ 12,50", TVUDiQRCodeEncoding::qrUTF8BOM},
  };
  testsupport::TempDir dir;
  int n = 0;
  for (const auto &c : casos) {
    TVUDiBitmap bmp;
    DesenharQRCodeEmBitmap(c.texto, bmp, c.encoding);
    std::string raster;
    int w, h;
    BitmapParaRasterStr(bmp, true, 127, raster, w, h);
    // Stops here on a mismatch, because GravarPGM derives its row length and raster indexes from
    // w.
    ASSERT_EQ(w, bmp.Width()) << c.comportamento;
    const auto file = dir / ("qr" + std::to_string(n++) + ".pgm");
    GravarPGM(file, raster, w, h, 8);
    std::string lido = Zbarimg(file);
    // zbar hands the byte-order mark through as it was encoded.
    if (lido.rfind("\xEF\xBB\xBF", 0) == 0) lido.erase(0, 3);
    EXPECT_EQ(lido, c.texto) << c.comportamento;
  }
}

TEST(QrCodeTest, TextTooLongForAnySymbolRaises) {
  TVUDiBitmap bmp;
  // The largest symbol, version 40 at the lowest correction level, holds 2953 bytes, so 3000
  // lower-case letters fit none.
  EXPECT_THROW(DesenharQRCodeEmBitmap(std::string(3000, 'x'), bmp, TVUDiQRCodeEncoding::qrUTF8NoBOM), EVUDiImage);
}
