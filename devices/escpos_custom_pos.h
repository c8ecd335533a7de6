// The CustomPos driver: Epson commands with Custom's fonts, QR, a single logo and its identification.
#pragma once

#include "devices/escpos_epson.h"

class TVUDiEscCustomPos : public TVUDiEscPosEpson {
 public:
  explicit TVUDiEscCustomPos(TVUDiPosPrinterOwner &aOwner);

  std::string ComandoFonte(TVUDiPosTipoFonte tipoFonte, bool ligar) override;
  std::string ComandoQrCode(const std::string &aCodigo) override;
  std::string ComandoConfiguraModoPagina() override;
  std::string LerInfo() override;
  std::string ComandoImprimirImagemRasterStr(const std::string &rasterStr, int aWidth, int aHeight) override;
  std::string ComandoGravarLogoRasterStr(const std::string &rasterStr, int aWidth, int aHeight) override;
  std::string ComandoApagarLogo() override;
  void ConferirKeyCodes() override;
};
