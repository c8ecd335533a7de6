// The Datecs driver.
#include "devices/escpos_datecs.h"

#include <algorithm>

#include "devices/escpos_bytes.h"

// Adapts the inherited command set: the constructor replaces the beep, and overrides supply the QR
// code, the logo key check and the identification. The inherited constructor runs first, so the
// table is complete before the beep is changed.
TVUDiEscDatecs::TVUDiEscDatecs(TVUDiPosPrinterOwner &aOwner) : TVUDiEscPosEpson(aOwner) {
  fpModeloStr = "EscDatecs";
  FCmd.Beep = EscBytes({0x07});
}

std::string TVUDiEscDatecs::ComandoQrCode(const std::string &aCodigo) {
  const TVUDiConfigQRCode &cfg = fpPosPrinter.ConfigQRCode();
  // Module width is capped at 14, and error levels count from one in the command, so level 0 goes
  // out as 1.
  return EscBytes({0x1D, 0x53, 0x00, 0x1D, 0x51, 0x06, std::min(cfg.LarguraModulo(), 14), cfg.ErrorLevel() + 1}) +
         PosIntToLE(static_cast<int>(aCodigo.size())) + aCodigo;
}

void TVUDiEscDatecs::ConferirKeyCodes() {
  const TVUDiConfigLogo &cfg = fpPosPrinter.ConfigLogo();
  if (cfg.KeyCode1 != 1 || cfg.KeyCode2 != 0)
    throw EPosPrinterException(fpModeloStr + " apenas aceitas KeyCode1=1, KeyCode2=0");
}

std::string TVUDiEscDatecs::LerInfo() {
  FInfo.Clear();
  const int timeOut = fpPosPrinter.Device().TimeOutMilissegundos();
  RegistrarInfo("Fabricante", "Datecs");
  const std::string a = fpPosPrinter.TxRx(EscBytes({0x1B, 0x5A}), 0, timeOut, false);
  // One answer holds both texts: 22 characters of model, then 3 of firmware. The size test is
  // needed because substr throws when it starts past the end.
  RegistrarInfo("Firmware", a.size() > 22 ? a.substr(22, 3) : "");
  RegistrarInfo("Modelo", a.substr(0, 22));
  // The serial number is optional: if this question fails, the entry is missing and the rest is
  // still returned.
  try {
    RegistrarInfo("Serial", fpPosPrinter.TxRx(EscBytes({0x1B, 0x4E}), 0, timeOut, false));
  } catch (const std::exception &) {
  }
  RegistrarInfo("Guilhotina", "0");
  return FInfo.Text();
}
