// Paints a QR code into a bitmap, one pixel per module, for the screens and the receipt reports.
#pragma once

#include <string>

class TVUDiBitmap;

enum class TVUDiQRCodeEncoding { qrUTF8NoBOM, qrUTF8BOM };

// aTexto is UTF-8. The bitmap becomes the symbol plus one quiet module on each side, black on white,
// error correction level L; scaling is the caller's.
void DesenharQRCodeEmBitmap(const std::string &aTexto, TVUDiBitmap &aBitmap, TVUDiQRCodeEncoding aEncoding);
