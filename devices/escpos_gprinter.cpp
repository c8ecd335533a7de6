// The GPrinter driver.
#include "devices/escpos_gprinter.h"

#include "devices/escpos_bytes.h"

// Keeps the Epson driver's behaviour, replacing just the model name and beep.
TVUDiEscGPrinter::TVUDiEscGPrinter(TVUDiPosPrinterOwner &aOwner) : TVUDiEscPosEpson(aOwner) {
  fpModeloStr = "EscGPrinter";
  FCmd.Beep = EscBytes({0x1B, 0x42, 0x01, 0x03});
}
