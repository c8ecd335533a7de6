// The Elgin driver: Bematech commands with Elgin's QR, drawer and status.
#pragma once

#include "devices/escpos_bematech.h"

class TVUDiEscElgin : public TVUDiEscBematech {
 public:
  explicit TVUDiEscElgin(TVUDiPosPrinterOwner &aOwner);

  std::string ComandoQrCode(const std::string &aCodigo) override;
  std::string ComandoGaveta(int numGaveta) override;
  void LerStatus(TVUDiPosPrinterStatus &aStatus) override;
};
