// The Epson P2 driver: a command table only; every built command is the plain base's.
#pragma once

#include "devices/pos_printer_class.h"

class TVUDiEscEpsonP2 : public TVUDiPosPrinterClass {
 public:
  explicit TVUDiEscEpsonP2(TVUDiPosPrinterOwner &aOwner);
};
