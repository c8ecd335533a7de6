// The GPrinter driver: Epson commands with its own beep.
#pragma once

#include "devices/escpos_epson.h"

class TVUDiEscGPrinter : public TVUDiEscPosEpson {
 public:
  explicit TVUDiEscGPrinter(TVUDiPosPrinterOwner &aOwner);
};
