// The Diebold driver: Epson commands with italic, Code 128 without selector, its own QR and logo.
#pragma once

#include "devices/escpos_epson.h"

class TVUDiEscDiebold : public TVUDiEscPosEpson {
 public:
  explicit TVUDiEscDiebold(TVUDiPosPrinterOwner &aOwner);

  std::string ComandoCodBarras(const std::string &aTag, const std::string &aCodigo) override;
  std::string ComandoQrCode(const std::string &aCodigo) override;
  std::string LerInfo() override;
  std::string ComandoLogo() override;
};
