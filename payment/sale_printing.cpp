// The printing registry of the finalisation and the cash-drawer command bytes.
#include "payment/sale_printing.h"

// Keeps the one program-wide pointer that decides which object Impressao returns, and supplies the
// bytes that open the drawer.
SalePrinting::~SalePrinting() = default;

namespace {
SalePrinting *&Atual() {
  static SalePrinting *printing = nullptr;
  return printing;
}
}  // namespace

SalePrinting &Impressao() {
  static SalePrinting silencioso;
  return Atual() ? *Atual() : silencioso;
}

void SetImpressao(SalePrinting *printing) { Atual() = printing; }

QByteArray ComandoGaveta() {
  static const unsigned char bytes[] = {0x1B, 0x76, 0x8C, 0x0D, 0x0A,                                      //
                                        0x1D, 0xF9, 0x20, 0x00, 0x1B, 0x74, 0x08, 0x1B, 0x76, 0x8C, 0x0D, 0x0A,  //
                                        0x1B, 0x76, 0x6E, 0x0D, 0x0A,                                      //
                                        0x1B, 0x70, 0x0D, 0x0A};
  // The length is passed explicitly because the array contains a zero byte, where a constructor
  // given only a pointer would stop.
  return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}
