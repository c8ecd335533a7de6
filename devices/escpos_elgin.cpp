// The Elgin driver.
#include "devices/escpos_elgin.h"

#include <algorithm>

#include "devices/escpos_bytes.h"

using S = TVUDiPosTipoStatus;

namespace {

// Replaces the QR, drawer and status parts of the Bematech driver and inherits the rest. The QR
// and drawer methods turn the owner's settings into bytes for the caller to send. LerStatus talks
// to the printer itself and adds flags to the caller's set.
int LetraNivelQR(int errorLevel) {
  static const char letras[] = {'L', 'M', 'Q', 'H'};
  return letras[std::clamp(errorLevel, 0, 3)];
}

}  // namespace

TVUDiEscElgin::TVUDiEscElgin(TVUDiPosPrinterOwner &aOwner) : TVUDiEscBematech(aOwner) { fpModeloStr = "EscElgin"; }

std::string TVUDiEscElgin::ComandoGaveta(int) {
  const TVUDiConfigGaveta &cfg = fpPosPrinter.ConfigGaveta();
  // There is one time byte for the pulse, so the longer of the two settings is sent.
  return EscBytes({0x1B, 0x76, 0x6E, std::max(cfg.TempoON, cfg.TempoOFF)});
}

std::string TVUDiEscElgin::ComandoQrCode(const std::string &aCodigo) {
  const TVUDiConfigQRCode &cfg = fpPosPrinter.ConfigQRCode();
  return EscBytes({0x1D, 0x6F, 0x00, cfg.LarguraModulo(), 0x00, cfg.Tipo(), 0x1D, 0x6B, 0x0B,
                   LetraNivelQR(cfg.ErrorLevel()), 0x41, 0x2C}) +
         aCodigo + EscBytes({0x00});
}

void TVUDiEscElgin::LerStatus(TVUDiPosPrinterStatus &aStatus) {
  try {
    const std::string r =
        fpPosPrinter.TxRx(EscBytes({0x05}), 1, fpPosPrinter.Device().TimeOutMilissegundos(), false);
    if (r.empty()) return;
    const auto b = static_cast<unsigned char>(r[0]);
    // Bits 0 and 3 are inverted: 0x09 adds no flag, while 0x00 adds stOffLine and stTampaAberta.
    if (!EscBit(b, 0)) aStatus.Include(S::stOffLine);
    if (EscBit(b, 1)) aStatus.Include(S::stSemPapel);
    if (EscBit(b, 2)) aStatus.Include(S::stGavetaAberta);
    if (!EscBit(b, 3)) aStatus.Include(S::stTampaAberta);
    if (EscBit(b, 4)) aStatus.Include(S::stPoucoPapel);
  } catch (const std::exception &) {
    aStatus.Include(S::stErroLeitura);
  }
}
