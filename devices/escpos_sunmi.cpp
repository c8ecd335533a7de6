// The Sunmi driver.
#include "devices/escpos_sunmi.h"

#include "devices/escpos_bytes.h"

using F = TVUDiPosTipoFonte;

// The base constructor fills FCmd with Epson commands first, so what is set here replaces only the
// entries that differ. Entries not named keep the Epson bytes.
TVUDiEscSunmi::TVUDiEscSunmi(TVUDiPosPrinterOwner &aOwner) : TVUDiEscPosEpson(aOwner) {
  fpModeloStr = "EscSunmi";
  FCmd.FonteA = EscBytes({0x1B, 0x4D, 0x00});
  // The reset is followed by the same bytes as FonteA, so a change to that command has to be made
  // here too.
  FCmd.Zera = EscBytes({0x1B, 0x40, 0x1B, 0x4D, 0x00});
  FCmd.Beep = EscBytes({0x1B, 0x1D, 0x07, 0x31, 0x02, 0x05});
  // Condensed print has no command of its own here: ComandoFonte turns it on and off as one bit of
  // the print mode byte.
  FCmd.LigaCondensado.clear();
  FCmd.DesligaCondensado.clear();
  for (const char *tag : {"</logo>", "<logo_kc1>", "<logo_kc2>", "<logo_fatorx>", "<logo_fatory>"})
    FTagsNaoSuportadas.push_back(tag);
}

std::string TVUDiEscSunmi::ComandoFonte(TVUDiPosTipoFonte tipoFonte, bool ligar) {
  // Normal and inverted are not bits of the mode byte, so the base class answers for them.
  if (tipoFonte == F::ftNormal || tipoFonte == F::ftInvertido) return TVUDiEscPosEpson::ComandoFonte(tipoFonte, ligar);
  // This is a local copy: the printer's own font state is not changed here.
  TVUDiPosFonteStatus fontes = fpPosPrinter.FonteStatus();
  if (ligar) {
    fontes.Include(tipoFonte);
  } else {
    fontes.Exclude(tipoFonte);
  }
  // Font B is the printer's condensed print: both set the same bit.
  if (fontes.Has(F::ftFonteB)) fontes.Include(F::ftCondensado);
  // The mode byte sets all these fonts at once, so it is built from the whole state and not just
  // from the font that changed. Turning bold off while underline is on must send underline again.
  std::string s = ComandoEscExclamacao(fontes, {0x01, 0x08, 0x10, 0x20, 0x40, 0x80});
  if (fontes.Has(F::ftInvertido)) s += FCmd.LigaInvertido;
  return s;
}

std::string TVUDiEscSunmi::ComandoPaginaCodigo(TVUDiPosPaginaCodigo aPagCodigo) {
  return EscBytes({0x1C, 0x2E}) + TVUDiEscPosEpson::ComandoPaginaCodigo(aPagCodigo);
}

std::string TVUDiEscSunmi::ComandoQrCode(const std::string &aCodigo) {
  const TVUDiConfigQRCode &cfg = fpPosPrinter.ConfigQRCode();
  // The order is model, module size, error level, data, print. The length counts the three bytes
  // 31 50 30 before the text, so 100 characters give 103.
  return EscBytes({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x00, 0x00}) +
         EscBytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, cfg.LarguraModulo()}) +
         EscBytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, '0' + cfg.ErrorLevel()}) +
         EscBytes({0x1D, 0x28, 0x6B}) + PosIntToLE(static_cast<int>(aCodigo.size()) + 3) +
         EscBytes({0x31, 0x50, 0x30}) + aCodigo + EscBytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
}

std::string TVUDiEscSunmi::ComandoImprimirImagemRasterStr(const std::string &rasterStr, int aWidth, int aHeight) {
  return ComandoImprimirImagemColunas(*this, rasterStr, aWidth, aHeight, false);
}

// An empty command sends nothing to the device, so the logo calls do no harm on this model.
std::string TVUDiEscSunmi::ComandoLogo() { return {}; }
std::string TVUDiEscSunmi::ComandoGravarLogoRasterStr(const std::string &, int, int) { return {}; }
std::string TVUDiEscSunmi::ComandoApagarLogo() { return {}; }

std::string TVUDiEscSunmi::LerInfo() {
  FInfo.Clear();
  const int timeOut = fpPosPrinter.Device().TimeOutMilissegundos();
  // With the last argument true, the 0 is not a byte count but the terminator: each answer is read
  // up to a zero byte.
  auto gsi = [&](int n) { return fpPosPrinter.TxRx(EscBytes({0x1D, 0x49, n}), 0, timeOut, true); };
  const std::string firmware = gsi(0x41);
  // Without a first answer the other three queries are skipped, which saves waiting out the
  // timeout for each.
  if (firmware.empty()) return {};
  RegistrarInfo("Firmware", firmware);
  RegistrarInfo("Fabricante", gsi(0x42));
  RegistrarInfo("Modelo", gsi(0x43));
  RegistrarInfo("Serial", gsi(0x44));
  // The cutter is inferred from the maker and model just registered, so both must be stored before
  // this test.
  const bool guilhotina = PosLowerStr(FInfo.Value("Fabricante")).find("sunmi") != std::string::npos &&
                          PosLowerStr(FInfo.Value("Modelo")).find("nt") != std::string::npos;
  RegistrarInfoBooleana("Guilhotina", guilhotina);
  return FInfo.Text();
}
