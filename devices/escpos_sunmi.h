// The Sunmi driver: Epson commands with Sunmi's fonts, code page prefix, QR and no stored logos.
#pragma once

#include "devices/escpos_epson.h"

class TVUDiEscSunmi : public TVUDiEscPosEpson {
 public:
  explicit TVUDiEscSunmi(TVUDiPosPrinterOwner &aOwner);

  std::string ComandoFonte(TVUDiPosTipoFonte tipoFonte, bool ligar) override;
  std::string ComandoPaginaCodigo(TVUDiPosPaginaCodigo aPagCodigo) override;
  std::string ComandoQrCode(const std::string &aCodigo) override;
  std::string LerInfo() override;
  std::string ComandoImprimirImagemRasterStr(const std::string &rasterStr, int aWidth, int aHeight) override;
  std::string ComandoLogo() override;
  std::string ComandoGravarLogoRasterStr(const std::string &rasterStr, int aWidth, int aHeight) override;
  std::string ComandoApagarLogo() override;
};
