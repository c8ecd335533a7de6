// The Star driver.
#include "devices/escpos_star.h"

#include "devices/escpos_bytes.h"

using S = TVUDiPosTipoStatus;

// Adapts the Epson driver to Star: the constructor replaces the beep after the base has filled the
// table, and the overrides change code page, drawer, image, status and info. Status and info send
// their queries at once, while the other methods return bytes for the caller to send.
TVUDiEscPosStar::TVUDiEscPosStar(TVUDiPosPrinterOwner &aOwner) : TVUDiEscPosEpson(aOwner) {
  fpModeloStr = "EscPosStar";
  FCmd.Beep = EscBytes({0x1B, 0x1D, 0x07, 0x01, 0x02, 0x05});
}

std::string TVUDiEscPosStar::ComandoPaginaCodigo(TVUDiPosPaginaCodigo aPagCodigo) {
  // The prefix goes out even when the base knows no such page and returns an empty string.
  return EscBytes({0x1C, 0x2E}) + TVUDiEscPosEpson::ComandoPaginaCodigo(aPagCodigo);
}

std::string TVUDiEscPosStar::ComandoGaveta(int) {
  const TVUDiConfigGaveta &cfg = fpPosPrinter.ConfigGaveta();
  // The drawer number is ignored. Integer division shrinks the time to a small step: 200 becomes
  // 6, and anything below 31 becomes 0.
  return EscBytes({0x10, 0x14, 0x01, cfg.SinalInvertido ? 0x01 : 0x00, cfg.TempoOFF / 31});
}

std::string TVUDiEscPosStar::ComandoImprimirImagemRasterStr(const std::string &rasterStr, int aWidth,
                                                            int aHeight) {
  // Bands follow one another with no line feed added, unlike the Epson driver's call.
  return ComandoImprimirImagemColunas(*this, rasterStr, aWidth, aHeight, false);
}

void TVUDiEscPosStar::LerStatus(TVUDiPosPrinterStatus &aStatus) {
  try {
    fpPosPrinter.SetAtivo(true);
    const int timeOut = fpPosPrinter.Device().TimeOutMilissegundos();
    std::string r = fpPosPrinter.TxRx(EscBytes({0x1D, 0x72, 0x01}), 1, timeOut, false);
    if (!r.empty()) {
      const auto b = static_cast<unsigned char>(r[0]);
      // Either bit of a pair is enough, so 0x01 already adds stPoucoPapel.
      if (EscBit(b, 0) || EscBit(b, 1)) aStatus.Include(S::stPoucoPapel);
      if (EscBit(b, 2) || EscBit(b, 3)) aStatus.Include(S::stSemPapel);
    }
    // The drawer has a query of its own, sent even when the paper query came back empty.
    r = fpPosPrinter.TxRx(EscBytes({0x1D, 0x72, 0x02}), 1, timeOut, false);
    if (!r.empty() && EscBit(static_cast<unsigned char>(r[0]), 0)) aStatus.Include(S::stGavetaAberta);
  } catch (const std::exception &) {
    aStatus.Include(S::stErroLeitura);
  }
}

std::string TVUDiEscPosStar::LerInfo() {
  FInfo.Clear();
  const int timeOut = fpPosPrinter.Device().TimeOutMilissegundos();
  // None of these queries is guarded, so an exception from one reaches the caller.
  auto gsi = [&](int n) { return fpPosPrinter.TxRx(EscBytes({0x1D, 0x49, n}), 0, timeOut, true); };
  const std::string firmware = gsi(0x41);
  // No firmware answer: not a printer that speaks GS I, ask nothing more.
  if (firmware.empty()) return {};
  RegistrarInfo("Firmware", firmware);
  RegistrarInfo("Fabricante", gsi(0x42));
  RegistrarInfo("Modelo", gsi(0x43));
  RegistrarInfo("Serial", gsi(0x44));
  const std::string r = fpPosPrinter.TxRx(EscBytes({0x1D, 0x49, 0x32}), 1, timeOut, false);
  if (!r.empty()) {
    const auto b = static_cast<unsigned char>(r[0]);
    RegistrarInfoBooleana("Guilhotina", EscBit(b, 1));
    RegistrarInfoBooleana("Cheque", EscBit(b, 3));
    RegistrarInfoBooleana(" MICR", EscBit(b, 3));
  }
  return FInfo.Text();
}
