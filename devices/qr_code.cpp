// QR painting over libqrencode.
#include "devices/qr_code.h"

#include <qrencode.h>

#include <memory>

#include "devices/raster.h"

// Encodes the text as a QR symbol, letting the encoder pick its size, and copies the modules
// inside a light border into a local bitmap. The result is moved to the caller last, so a failure
// leaves its bitmap untouched.
void DesenharQRCodeEmBitmap(const std::string &aTexto, TVUDiBitmap &aBitmap, TVUDiQRCodeEncoding aEncoding) {
  std::string dados = aTexto;
  if (aEncoding == TVUDiQRCodeEncoding::qrUTF8BOM) dados.insert(0, "\xEF\xBB\xBF");
  std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
      QRcode_encodeData(static_cast<int>(dados.size()), reinterpret_cast<const unsigned char *>(dados.data()), 0,
                        QR_ECLEVEL_L),
      &QRcode_free);
  // Too much data for the largest symbol: no picture would be a failure reported as success.
  if (!qr) throw EVUDiImage("Não foi possível gerar o QRCode");

  const int margem = 1;
  const int modulos = qr->width;
  // A 21-module symbol gives 21 + 2 = 23 pixels a side.
  const int lado = modulos + 2 * margem;
  TVUDiBitmap bitmap;
  bitmap.SetPixelFormat(TVUDiPixelFormat::pf24bit);
  bitmap.SetSize(lado, lado);
  for (int y = 0; y < modulos; ++y) {
    for (int x = 0; x < modulos; ++x) {
      // Only the low bit tells dark from light.
      const bool escuro = (qr->data[y * modulos + x] & 1) != 0;
      bitmap.SetPixel(x + margem, y + margem, escuro ? 0x000000 : 0xFFFFFF);
    }
  }
  aBitmap = std::move(bitmap);
}
