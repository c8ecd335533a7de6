// The Daruma driver: its own command table, barcodes, QR, status, and the configuration string it needs.
#pragma once

#include "devices/pos_printer_class.h"

class TVUDiEscDaruma : public TVUDiPosPrinterClass {
 public:
  explicit TVUDiEscDaruma(TVUDiPosPrinterOwner &aOwner);

  std::string ComandoCodBarras(const std::string &aTag, const std::string &aCodigo) override;
  std::string ComandoQrCode(const std::string &aCodigo) override;
  std::string ComandoGaveta(int numGaveta) override;
  std::string ComandoInicializa() override;
  void Configurar() override;
  void LerStatus(TVUDiPosPrinterStatus &aStatus) override;
  std::string LerInfo() override;
  std::string ComandoLogo() override;

  bool Configurado() const { return FConfigurado; }

 private:
  bool FConfigurado = false;
};

// ESC 0xC6, thirty 'X', the option character, nine 'X'.
std::string ComandoConfiguracaoDaruma(char opcao);
