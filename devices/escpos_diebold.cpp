// The Diebold driver.
#include "devices/escpos_diebold.h"

#include <algorithm>

#include "devices/escpos_bytes.h"

// Starts from the Epson driver and changes what differs: the constructor overwrites entries of the
// command table that the base constructor has just filled, so it must run after it. The overrides
// build barcode, QR and logo bytes from the owner's settings and leave the sending to the caller.
// Device information is a fixed text, with no query to the printer.
TVUDiEscDiebold::TVUDiEscDiebold(TVUDiPosPrinterOwner &aOwner) : TVUDiEscPosEpson(aOwner) {
  fpModeloStr = "EscDiebold";
  FCmd.DesligaExpandido = EscBytes({0x1B, 0x21, 0x00});
  FCmd.LigaItalico = EscBytes({0x1B, 0x34});
  FCmd.DesligaItalico = EscBytes({0x1B, 0x35});
  FTagsNaoSuportadas = {"<msi>", "<code128c>"};
}

std::string TVUDiEscDiebold::ComandoCodBarras(const std::string &aTag, const std::string &aCodigo) {
  const TVUDiECFConfigBarras &cfg = fpPosPrinter.ConfigBarras();
  return ComandoCodBarrasCode128Puro(aTag, aCodigo, cfg.MostrarCodigo, cfg.LarguraLinha, cfg.Altura);
}

std::string TVUDiEscDiebold::ComandoQrCode(const std::string &aCodigo) {
  const TVUDiConfigQRCode &cfg = fpPosPrinter.ConfigQRCode();
  // Left alignment sends '0'; centre and right both send '1'.
  const int a = fpPosPrinter.Alinhamento() == TVUDiPosTipoAlinhamento::alEsquerda ? '0' : '1';
  return EscBytes({0x1B, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x42, a}) +
         EscBytes({0x1B, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, cfg.LarguraModulo()}) +
         EscBytes({0x1B, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, '0' + cfg.ErrorLevel()}) +
         EscBytes({0x1B, 0x28, 0x6B}) + PosIntToLE(static_cast<int>(aCodigo.size()) + 3) +
         EscBytes({0x31, 0x50, 0x30}) + aCodigo + EscBytes({0x1B, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
}

std::string TVUDiEscDiebold::ComandoLogo() {
  const TVUDiConfigLogo &cfg = fpPosPrinter.ConfigLogo();
  // The two key codes are read together as one decimal number: '0' and '7' give 7, while '1' and
  // '2' give 12, which is capped at 9.
  const std::string chaves{static_cast<char>(cfg.KeyCode1), static_cast<char>(cfg.KeyCode2)};
  return EscBytes({0x1D, 0x30, 0x39, std::min(PosStrToIntDef(chaves, 0), 9)});
}

std::string TVUDiEscDiebold::LerInfo() {
  FInfo.Clear();
  RegistrarInfo("Fabricante", "Diebold");
  return FInfo.Text();
}
