// The Datecs driver: Epson commands with Datecs' QR, identification and a single logo.
#pragma once

#include "devices/escpos_epson.h"

class TVUDiEscDatecs : public TVUDiEscPosEpson {
 public:
  explicit TVUDiEscDatecs(TVUDiPosPrinterOwner &aOwner);

  std::string ComandoQrCode(const std::string &aCodigo) override;
  std::string LerInfo() override;
  void ConferirKeyCodes() override;
};
