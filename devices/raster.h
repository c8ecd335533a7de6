// Pictures as the byte layouts receipt printers take: BMP reading, raster strings, text images, column slices.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/exception.h"

// The exception of the image routines.
class EVUDiImage : public Exception {
 public:
  using Exception::Exception;
};

// A colour as 00BBGGRR: red in the low byte.
using TColor = std::uint32_t;

enum class TVUDiPixelFormat { pf1bit, pf24bit };

// A picture in memory. A 1-bit bitmap keeps a two-colour palette and one palette index per pixel, so that
// saving it again gives the same indices as the file it came from.
class TVUDiBitmap {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  TVUDiPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TVUDiPixelFormat value);
  // New size, every pixel white.
  void SetSize(int aWidth, int aHeight);
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);
  TColor PaletteColor(int index) const { return palette_[index & 1]; }
  void SetPaletteColor(int index, TColor color) { palette_[index & 1] = color; }

  // Uncompressed BMP files of 1, 4, 8, 24 or 32 bits per pixel.
  void LoadFromStream(std::istream &stream);
  void LoadFromFile(const std::string &fileName);
  // A BMP file: 1 bit per pixel with its palette for pf1bit, 24 bits otherwise.
  void SaveToStream(std::ostream &stream) const;
  std::string SaveToBytes() const;

 private:
  int width_ = 0;
  int height_ = 0;
  TVUDiPixelFormat pixelFormat_ = TVUDiPixelFormat::pf24bit;
  TColor palette_[2] = {0x000000, 0xFFFFFF};
  std::vector<TColor> pixels_;      // pf24bit
  std::vector<std::uint8_t> index_;  // pf1bit
};

using TVUDiTextImage = std::vector<std::string>;
using TVUDiColunas = std::vector<std::string>;

bool EhBMPMonocromatico(std::istream &aStream, bool verificar);
void BMPMonoParaRasterStr(std::istream &aStream, bool inverter, std::string &aRasterStr, int &aWidth, int &aHeight);
void BitmapParaRasterStr(const TVUDiBitmap &aBitmap, bool inverter, std::uint8_t limiar, std::string &aRasterStr,
                         int &aWidth, int &aHeight);
void RasterStrToAscII(const std::string &aRasterStr, int aWidth, bool inverter, TVUDiTextImage &aLinhas);
void AscIIParaRasterStr(const TVUDiTextImage &aLinhas, std::string &aRasterStr, int &aWidth, int &aHeight);
void RasterStrParaColunas(const std::string &aRasterStr, int aWidth, int alturaFatia, TVUDiColunas &aColunas);
void AscIIParaColunas(const TVUDiTextImage &aLinhas, int alturaFatia, TVUDiColunas &aColunas, int &aWidth,
                      int &aHeight);
// Raises "Imagem não é BMP Monocromática" unless `aRasterStr` holds `aHeight` rows of `aWidth` dots: the
// bound of every command built from a raster and the sizes given with it.
void ConferirRasterStr(const std::string &aRasterStr, int aWidth, int aHeight);
void CorParaRGB(TColor aCor, std::uint8_t &r, std::uint8_t &g, std::uint8_t &b);
