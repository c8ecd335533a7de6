// The ZJiang driver: Epson commands with ZJiang's QR, no page mode and a single logo.
#pragma once

#include "devices/escpos_epson.h"

class TVUDiEscZJiang : public TVUDiEscPosEpson {
 public:
  explicit TVUDiEscZJiang(TVUDiPosPrinterOwner &aOwner);

  std::string ComandoQrCode(const std::string &aCodigo) override;
  void ConferirKeyCodes() override;
};
