// The Bematech driver: its own command table, QR, drawer, logo keys and status answer.
#pragma once

#include "devices/pos_printer_class.h"

class TVUDiEscBematech : public TVUDiPosPrinterClass {
 public:
  explicit TVUDiEscBematech(TVUDiPosPrinterOwner &aOwner);

  std::string ComandoCodBarras(const std::string &aTag, const std::string &aCodigo) override;
  std::string ComandoQrCode(const std::string &aCodigo) override;
  std::string ComandoPaginaCodigo(TVUDiPosPaginaCodigo aPagCodigo) override;
  std::string ComandoGaveta(int numGaveta) override;
  std::string ComandoInicializa() override;
  void LerStatus(TVUDiPosPrinterStatus &aStatus) override;
  std::string LerInfo() override;
  std::string ComandoImprimirImagemRasterStr(const std::string &rasterStr, int aWidth, int aHeight) override;
  std::string ComandoLogo() override;
  std::string ComandoGravarLogoRasterStr(const std::string &rasterStr, int aWidth, int aHeight) override;
  std::string ComandoApagarLogo() override;

 protected:
  // Bematech stores a single logo: key codes 1 and 0 only.
  void ConferirKeyCodesBematech();
};
