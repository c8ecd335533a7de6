// Raster strings from BMP streams and bitmaps, text images and column slices; a small BMP reader and writer.
#include "devices/raster.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/database_files.h"

namespace {

// Pictures move between BMP bytes, TVUDiBitmap, raster strings (rows top down, eight dots a byte,
// leftmost dot in the high bit) and text rows of '0' and '1'. A monochrome BMP goes straight to a
// raster; a 1-bit bitmap joins that path by being saved to BMP bytes first, while a 24-bit one is
// thresholded by brightness. Column slices are built from text rows, so a raster becomes text
// before it is sliced. The conversions keep no state between calls, and the sizes must travel
// along with the bytes.
std::string ReadAll(std::istream &stream) {
  // A stream already read to its end may refuse the seek, so its state is cleared first. Reading
  // then starts at byte 0 wherever the caller left the position.
  stream.clear();
  stream.seekg(0, std::ios::beg);
  std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  stream.clear();
  return bytes;
}

// Little-endian read. A field reaching past the end reads as 0, so a truncated header yields zeros
// instead of an out-of-bounds access.
std::uint32_t U16(const std::string &b, size_t at) {
  if (at + 2 > b.size()) return 0;
  return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8);
}

std::uint32_t U32(const std::string &b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return U16(b, at) | (U16(b, at + 2) << 16);
}

std::int32_t I32(const std::string &b, size_t at) { return static_cast<std::int32_t>(U32(b, at)); }

// Without `verificar` the letters BM are enough. With it, the plane count at 26 and the bits per
// pixel at 28 must both be 1; a header under 30 bytes fails because U16 returns 0 there.
bool EhBMPMonocromaticoBytes(const std::string &b, bool verificar) {
  if (b.size() < 2 || b[0] != 'B' || b[1] != 'M') return false;
  if (!verificar) return true;
  return U16(b, 26) == 1 && U16(b, 28) == 1;
}

void PutU16(std::string &s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(std::string &s, std::uint32_t v) {
  PutU16(s, v & 0xFFFF);
  PutU16(s, v >> 16);
}

void BMPMonoBytesParaRasterStr(const std::string &bmp, bool inverter, std::string &aRasterStr, int &aWidth,
                               int &aHeight) {
  if (!EhBMPMonocromaticoBytes(bmp, true)) throw EVUDiImage("Imagem não é BMP Monocromática");
  const std::int64_t offset = U32(bmp, 10);
  std::int64_t size = U32(bmp, 34);
  const std::int32_t width = I32(bmp, 18);
  const std::int32_t height = I32(bmp, 22);
  aHeight = height;
  if (height < 1) throw EVUDiImage("Altura do Bitmap [" + std::to_string(height) + "] inválida");

  // Bytes that hold a row's dots: width 10 gives (10 + 7) / 8 = 2. A width of zero or less gives 0
  // and later returns an empty raster with width 0 and the header's height.
  const std::int64_t u = width > 0 ? (static_cast<std::int64_t>(width) + 7) / 8 : 0;
  std::uint8_t mask = 0;
  // Covers the padding dots of the last byte: width 10 leaves 16 - 10 = 6 of them, so the mask is
  // 0x3F. They are set to 1 before any inversion, so with `inverter` they come out as 0 whatever
  // the file stored there.
  if (width > 0 && width % 8 != 0) mask = static_cast<std::uint8_t>((1u << (8 * u - width)) - 1);

  const std::int64_t streamSize = static_cast<std::int64_t>(bmp.size());
  // The image-size field is believed only as far as the bytes really present.
  const std::int64_t presentes = std::max<std::int64_t>(streamSize - offset, 0);
  if (size == 0 || size > presentes) size = presentes;
  if (u == 0) return;
  // Rows that do not fit in the bytes given cannot come from a real file; taken at their word a few bytes
  // would ask for a raster of any size. Refused before anything is allocated.
  if (u * height > size || u > INT32_MAX / 8) throw EVUDiImage("Imagem não é BMP Monocromática");
  const std::int64_t bits = size * 8;
  // The stored row length is derived from the image size, because BMP rows are padded: 12 bytes
  // over 3 rows are 96 / 3 = 32 bits, a stride of 4, of which width 10 uses only 2 bytes.
  const std::int64_t stride = (bits / height + 7) / 8;
  if (bits % height != 0) size = stride * height;
  if (u > stride) throw EVUDiImage("Imagem não é BMP Monocromática");
  aWidth = static_cast<int>(8 * u);

  aRasterStr.reserve(static_cast<size_t>(std::min<std::int64_t>(size, streamSize)));
  // BMP rows are stored bottom up: read from the last stored row back to the first.
  for (std::int64_t pos = std::min(streamSize - 1, offset + size - 1); pos >= offset; pos -= stride) {
    // pos is the last byte of a stored row. With offset 62, stride 4 and 3 rows, the row starts
    // are 70, 66 and 62.
    const std::int64_t rowStart = pos - stride + 1;
    for (std::int64_t i = 0; i < u; ++i) {
      const std::int64_t at = rowStart + i;
      std::uint8_t b = (at >= 0 && at < streamSize) ? static_cast<std::uint8_t>(bmp[at]) : 0;
      if (i == u - 1) b |= mask;
      if (inverter) b = static_cast<std::uint8_t>(~b);
      aRasterStr.push_back(static_cast<char>(b));
    }
  }
}

}  // namespace

// Colours are read through Pixel while the old format is still in force, then written back through
// SetPixel under the new one. Going to pf1bit keeps the current palette, so converting back yields
// only its two colours.
void TVUDiBitmap::SetPixelFormat(TVUDiPixelFormat value) {
  if (value == pixelFormat_) return;
  std::vector<TColor> cores(static_cast<size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) cores[static_cast<size_t>(y) * width_ + x] = Pixel(x, y);
  pixelFormat_ = value;
  pixels_.clear();
  index_.clear();
  if (value == TVUDiPixelFormat::pf1bit) {
    index_.assign(cores.size(), 1);
  } else {
    pixels_.assign(cores.size(), 0xFFFFFF);
  }
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) SetPixel(x, y, cores[static_cast<size_t>(y) * width_ + x]);
}

void TVUDiBitmap::SetSize(int aWidth, int aHeight) {
  width_ = std::max(aWidth, 0);
  height_ = std::max(aHeight, 0);
  const size_t n = static_cast<size_t>(width_) * height_;
  pixels_.clear();
  index_.clear();
  if (pixelFormat_ == TVUDiPixelFormat::pf1bit) {
    // Picks the entry that is white: index 1 with the default palette, index 0 when the two
    // colours are swapped.
    index_.assign(n, palette_[1] == 0xFFFFFF ? 1 : 0);
  } else {
    pixels_.assign(n, 0xFFFFFF);
  }
}

// There is no bounds check: x and y must lie inside the current size. Only the vector matching
// pixelFormat_ is filled, so the format decides which one may be indexed.
TColor TVUDiBitmap::Pixel(int x, int y) const {
  const size_t at = static_cast<size_t>(y) * width_ + x;
  if (pixelFormat_ == TVUDiPixelFormat::pf1bit) return palette_[index_[at]];
  return pixels_[at];
}

void TVUDiBitmap::SetPixel(int x, int y, TColor color) {
  const size_t at = static_cast<size_t>(y) * width_ + x;
  if (pixelFormat_ == TVUDiPixelFormat::pf1bit) {
    // The top byte is ignored in the match. Whatever differs from palette_[0], a grey for
    // instance, lands on index 1.
    index_[at] = (color & 0xFFFFFF) == (palette_[0] & 0xFFFFFF) ? 0 : 1;
  } else {
    pixels_[at] = color & 0xFFFFFF;
  }
}

// The checks that refuse a file come before the first member is changed, so a refused file leaves
// the bitmap as it was.
void TVUDiBitmap::LoadFromStream(std::istream &stream) {
  const std::string b = ReadAll(stream);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') throw EVUDiImage("Formato de imagem não suportado");
  const std::uint32_t offset = U32(b, 10);
  const std::uint32_t infoSize = U32(b, 14);
  const std::int32_t w = I32(b, 18);
  const std::int32_t hRaw = I32(b, 22);
  const std::uint32_t bpp = U16(b, 28);
  const std::uint32_t compression = U32(b, 30);
  std::uint32_t coresUsadas = U32(b, 46);
  const bool topDown = hRaw < 0;
  // A negative height marks rows stored top down. It is widened to 64 bits before the sign change
  // because the lowest 32-bit value has no positive counterpart.
  const std::int64_t h = topDown ? -static_cast<std::int64_t>(hRaw) : hRaw;
  const bool suportado = (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32) &&
                         (compression == 0 || (compression == 3 && bpp == 32));
  if (!suportado || w < 0 || h > (1 << 20) || w > (1 << 20)) throw EVUDiImage("Formato de imagem não suportado");

  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8, so 32
  // bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(w) * bpp + 31) / 32) * 4;
  // The pixel loop indexes b without further tests and relies on this check that the rows fit in
  // the bytes read.
  if (offset + stride * h > b.size()) throw EVUDiImage("Formato de imagem não suportado");

  std::vector<TColor> palette;
  if (bpp <= 8) {
    if (coresUsadas == 0 || coresUsadas > (1u << bpp)) coresUsadas = 1u << bpp;
    const size_t at = 14 + infoSize;
    for (std::uint32_t i = 0; i < coresUsadas; ++i) {
      const size_t e = at + 4 * i;
      if (e + 3 > b.size()) break;
      const auto bl = static_cast<std::uint8_t>(b[e]), g = static_cast<std::uint8_t>(b[e + 1]),
                 r = static_cast<std::uint8_t>(b[e + 2]);
      palette.push_back(r | (g << 8) | (bl << 16));
    }
    // Filled up with black to 1 << bpp entries, so an index taken from a pixel is valid even when
    // the file lists fewer colours.
    palette.resize(1u << bpp, 0);
  }

  // Must precede SetSize, which allocates the vector that the format calls for. Pictures of 4 and
  // 8 bits are expanded to colours and so become pf24bit.
  pixelFormat_ = bpp == 1 ? TVUDiPixelFormat::pf1bit : TVUDiPixelFormat::pf24bit;
  if (bpp == 1) {
    palette_[0] = palette[0];
    palette_[1] = palette[1];
  }
  SetSize(w, static_cast<int>(h));
  for (std::int64_t y = 0; y < h; ++y) {
    const std::uint64_t row = offset + stride * (topDown ? y : h - 1 - y);
    for (std::int32_t x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * width_ + x;
      if (bpp == 1) {
        // The leftmost pixel is the high bit: x = 10 reads byte 1 of the row, shifted right by 7 -
        // 2 = 5.
        index_[at] = (static_cast<std::uint8_t>(b[row + x / 8]) >> (7 - x % 8)) & 1;
      } else if (bpp == 4) {
        const auto v = static_cast<std::uint8_t>(b[row + x / 2]);
        pixels_[at] = palette[x % 2 == 0 ? v >> 4 : v & 0x0F];
      } else if (bpp == 8) {
        pixels_[at] = palette[static_cast<std::uint8_t>(b[row + x])];
      } else {
        // The step is 3 or 4 bytes. Colours are stored blue first, and the fourth byte of a 32-bit
        // pixel is ignored.
        const size_t p = row + static_cast<size_t>(x) * (bpp / 8);
        const auto bl = static_cast<std::uint8_t>(b[p]), g = static_cast<std::uint8_t>(b[p + 1]),
                   r = static_cast<std::uint8_t>(b[p + 2]);
        pixels_[at] = r | (g << 8) | (bl << 16);
      }
    }
  }
}

void TVUDiBitmap::LoadFromFile(const std::string &fileName) {
  // A picture named in a printout's tags is opened by its name: never one of the database's files.
  RefuseDatabaseFile(fileName, "imagem");
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EVUDiImage("Arquivo: " + fileName + " não encontrado");
  LoadFromStream(in);
}

// Sizes are worked out first because the header states them. A 1-bit picture of 10 by 3 has a
// stride of 4, 54 + 8 = 62 bytes before the pixels and 62 + 12 = 74 in all. The height is written
// positive, which is why the rows must follow bottom up.
std::string TVUDiBitmap::SaveToBytes() const {
  const bool mono = pixelFormat_ == TVUDiPixelFormat::pf1bit;
  const std::uint32_t bpp = mono ? 1 : 24;
  const std::uint32_t stride = ((static_cast<std::uint32_t>(width_) * bpp + 31) / 32) * 4;
  const std::uint32_t paletteSize = mono ? 8 : 0;
  const std::uint32_t offset = 14 + 40 + paletteSize;
  const std::uint32_t imageSize = stride * height_;
  std::string s;
  s.reserve(offset + imageSize);
  s += "BM";
  PutU32(s, offset + imageSize);
  PutU32(s, 0);
  PutU32(s, offset);
  PutU32(s, 40);
  PutU32(s, static_cast<std::uint32_t>(width_));
  PutU32(s, static_cast<std::uint32_t>(height_));
  PutU16(s, 1);
  PutU16(s, bpp);
  PutU32(s, 0);
  PutU32(s, imageSize);
  PutU32(s, 2835);
  PutU32(s, 2835);
  PutU32(s, mono ? 2 : 0);
  PutU32(s, 0);
  if (mono) {
    for (TColor c : palette_) {
      s.push_back(static_cast<char>((c >> 16) & 0xFF));
      s.push_back(static_cast<char>((c >> 8) & 0xFF));
      s.push_back(static_cast<char>(c & 0xFF));
      s.push_back(0);
    }
  }
  for (int y = height_ - 1; y >= 0; --y) {
    // Starting from zeros leaves the row padding and the pixels of index 0 already right.
    std::string row(stride, '\0');
    for (int x = 0; x < width_; ++x) {
      const size_t at = static_cast<size_t>(y) * width_ + x;
      if (mono) {
        if (index_[at]) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      } else {
        const TColor c = pixels_[at];
        row[3 * x] = static_cast<char>((c >> 16) & 0xFF);
        row[3 * x + 1] = static_cast<char>((c >> 8) & 0xFF);
        row[3 * x + 2] = static_cast<char>(c & 0xFF);
      }
    }
    s += row;
  }
  return s;
}

void TVUDiBitmap::SaveToStream(std::ostream &stream) const {
  const std::string bytes = SaveToBytes();
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The caller's position is saved and put back. The state is cleared before the way back because a
// stream shorter than the header ends the read in failure, and a failed stream would refuse the
// seek.
bool EhBMPMonocromatico(std::istream &aStream, bool verificar) {
  aStream.clear();
  const std::streampos saved = aStream.tellg();
  aStream.seekg(0, std::ios::beg);
  char header[30] = {};
  aStream.read(header, verificar ? 30 : 2);
  const std::string bytes(header, static_cast<size_t>(std::max<std::streamsize>(aStream.gcount(), 0)));
  aStream.clear();
  aStream.seekg(saved);
  return EhBMPMonocromaticoBytes(bytes, verificar);
}

// The outputs are reset first, so after an exception the raster is empty and the width 0, though
// the height may already hold the header's value.
void BMPMonoParaRasterStr(std::istream &aStream, bool inverter, std::string &aRasterStr, int &aWidth,
                          int &aHeight) {
  aRasterStr.clear();
  aWidth = 0;
  aHeight = 0;
  BMPMonoBytesParaRasterStr(ReadAll(aStream), inverter, aRasterStr, aWidth, aHeight);
}

void BitmapParaRasterStr(const TVUDiBitmap &aBitmap, bool inverter, std::uint8_t limiar, std::string &aRasterStr,
                         int &aWidth, int &aHeight) {
  aRasterStr.clear();
  aWidth = 0;
  aHeight = 0;
  if (aBitmap.PixelFormat() == TVUDiPixelFormat::pf1bit) {
    // Going through BMP bytes reuses the monochrome path with its row flip and padding.
    BMPMonoBytesParaRasterStr(aBitmap.SaveToBytes(), true, aRasterStr, aWidth, aHeight);
    return;
  }
  aWidth = aBitmap.Width();
  aHeight = aBitmap.Height();
  const int bytesLinha = (aWidth + 7) / 8;
  aRasterStr.assign(static_cast<size_t>(bytesLinha) * aHeight, '\0');
  for (int y = 0; y < aHeight; ++y) {
    for (int x = 0; x < aWidth; ++x) {
      std::uint8_t r, g, b;
      CorParaRGB(aBitmap.Pixel(x, y), r, g, b);
      // Weighted brightness, truncated. Pure red gives 76 and pure green 150, so with a threshold
      // of 127 and `inverter` set red prints a dot and green does not.
      const int luminancia = static_cast<int>(0.3 * r + 0.59 * g + 0.11 * b);
      const bool ponto = inverter ? luminancia <= limiar : luminancia > limiar;
      if (ponto) {
        char &byte = aRasterStr[static_cast<size_t>(y) * bytesLinha + x / 8];
        byte = static_cast<char>(byte | (0x80 >> (x % 8)));
      }
    }
  }
}

// Each byte becomes eight characters, high bit first: 0xA0 gives 10100000. Lines cover whole
// bytes, so width 10 gives 16 characters, and the bytes of an incomplete last row are dropped.
void RasterStrToAscII(const std::string &aRasterStr, int aWidth, bool inverter, TVUDiTextImage &aLinhas) {
  if (aWidth < 1) throw EVUDiImage("RasterStrToAscII: AWidth é obrigatório");
  aLinhas.clear();
  const size_t bytesLinha = (static_cast<size_t>(aWidth) + 7) / 8;
  const size_t linhas = aRasterStr.size() / bytesLinha;
  aLinhas.reserve(linhas);
  for (size_t l = 0; l < linhas; ++l) {
    std::string linha(bytesLinha * 8, '0');
    for (size_t i = 0; i < bytesLinha; ++i) {
      auto b = static_cast<std::uint8_t>(aRasterStr[l * bytesLinha + i]);
      if (inverter) b = static_cast<std::uint8_t>(~b);
      for (int bit = 0; bit < 8; ++bit)
        if (b & (0x80 >> bit)) linha[i * 8 + bit] = '1';
    }
    aLinhas.push_back(std::move(linha));
  }
}

// The first line sets the width of the whole raster. Shorter lines are filled with blank dots,
// longer ones are cut at the byte boundary, and a character other than '1' counts as blank.
void AscIIParaRasterStr(const TVUDiTextImage &aLinhas, std::string &aRasterStr, int &aWidth, int &aHeight) {
  aRasterStr.clear();
  aHeight = static_cast<int>(aLinhas.size());
  aWidth = 0;
  if (aLinhas.empty()) return;
  aWidth = static_cast<int>(aLinhas.front().size());
  const size_t bytesLinha = (static_cast<size_t>(aWidth) + 7) / 8;
  aRasterStr.reserve(bytesLinha * aLinhas.size());
  for (const std::string &linha : aLinhas) {
    for (size_t i = 0; i < bytesLinha; ++i) {
      std::uint8_t b = 0;
      for (size_t bit = 0; bit < 8; ++bit) {
        const size_t at = i * 8 + bit;
        if (at < linha.size() && linha[at] == '1') b |= static_cast<std::uint8_t>(0x80 >> bit);
      }
      aRasterStr.push_back(static_cast<char>(b));
    }
  }
}

void AscIIParaColunas(const TVUDiTextImage &aLinhas, int alturaFatia, TVUDiColunas &aColunas, int &aWidth,
                      int &aHeight) {
  aColunas.clear();
  aWidth = 0;
  aHeight = static_cast<int>(aLinhas.size());
  if (aLinhas.empty()) return;
  // Rounded up to whole bytes, so 10 characters become 16 columns, the extra ones blank.
  const int largura = static_cast<int>((aLinhas.front().size() + 7) / 8 * 8);
  aWidth = largura;
  const int linhas = aHeight;
  int a = alturaFatia;
  // The slice height is in bytes of eight dots. Zero, a negative value or one above the row count
  // selects a single slice as tall as the picture: 24 rows give a = 3.
  if (a <= 0 || a > linhas) a = (linhas + 7) / 8;
  const int pontosFatia = 8 * a;
  // Rounds up so that the last rows are kept: 30 rows in slices of 24 dots give (30 + 23) / 24 = 2
  // slices, the second with 6 real rows and 18 blank ones.
  const int fatias = (linhas + pontosFatia - 1) / pontosFatia;
  auto ponto = [&](int row, int col) {
    if (row >= linhas) return false;
    const std::string &l = aLinhas[row];
    return col < static_cast<int>(l.size()) && l[col] == '1';
  };
  for (int k = 0; k < fatias; ++k) {
    const int primeira = k * pontosFatia;
    std::string fatia;
    fatia.reserve(static_cast<size_t>(largura) * a);
    for (int col = 0; col < largura; ++col) {
      // A column's bytes run top to bottom, high bit uppermost, before the next column starts.
      for (int byte = 0; byte < a; ++byte) {
        std::uint8_t b = 0;
        for (int bit = 0; bit < 8; ++bit)
          if (ponto(primeira + byte * 8 + bit, col)) b |= static_cast<std::uint8_t>(0x80 >> bit);
        fatia.push_back(static_cast<char>(b));
      }
    }
    aColunas.push_back(std::move(fatia));
  }
}

// The text form gives access to single dots, which slicing across rows needs. The padding dots of
// the last byte become columns too.
void RasterStrParaColunas(const std::string &aRasterStr, int aWidth, int alturaFatia, TVUDiColunas &aColunas) {
  TVUDiTextImage linhas;
  RasterStrToAscII(aRasterStr, aWidth, false, linhas);
  int w, h;
  AscIIParaColunas(linhas, alturaFatia, aColunas, w, h);
}

// The product is taken in 64 bits so that large sizes cannot wrap around. Width 10 and height 3
// need 2 * 3 = 6 bytes; a longer string passes.
void ConferirRasterStr(const std::string &aRasterStr, int aWidth, int aHeight) {
  if (aWidth < 1 || aHeight < 1 ||
      (static_cast<std::uint64_t>(aWidth) + 7) / 8 * static_cast<std::uint64_t>(aHeight) > aRasterStr.size())
    throw EVUDiImage("Imagem não é BMP Monocromática");
}

// 0x336699 gives r = 0x99, g = 0x66 and b = 0x33.
void CorParaRGB(TColor aCor, std::uint8_t &r, std::uint8_t &g, std::uint8_t &b) {
  r = static_cast<std::uint8_t>(aCor & 0xFF);
  g = static_cast<std::uint8_t>((aCor >> 8) & 0xFF);
  b = static_cast<std::uint8_t>((aCor >> 16) & 0xFF);
}
