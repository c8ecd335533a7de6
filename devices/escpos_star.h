// The Star driver in ESC/POS mode: Epson commands with Star's code page prefix, drawer, status and info.
#pragma once

#include "devices/escpos_epson.h"

class TVUDiEscPosStar : public TVUDiEscPosEpson {
 public:
  explicit TVUDiEscPosStar(TVUDiPosPrinterOwner &aOwner);

  std::string ComandoPaginaCodigo(TVUDiPosPaginaCodigo aPagCodigo) override;
  std::string ComandoGaveta(int numGaveta) override;
  void LerStatus(TVUDiPosPrinterStatus &aStatus) override;
  std::string LerInfo() override;
  std::string ComandoImprimirImagemRasterStr(const std::string &rasterStr, int aWidth, int aHeight) override;
};
