// The ZJiang driver.
#include "devices/escpos_zjiang.h"

#include <algorithm>

#include "devices/escpos_bytes.h"

// As with the other drivers, the base constructor runs first and the lines here replace or empty
// single Epson commands.
TVUDiEscZJiang::TVUDiEscZJiang(TVUDiPosPrinterOwner &aOwner) : TVUDiEscPosEpson(aOwner) {
  fpModeloStr = "EscZJiang";
  FCmd.CorteTotal = EscBytes({0x1D, 0x56, 0x01});
  FCmd.Beep = EscBytes({0x1B, 0x42, 0x01, 0x03});
  // Page mode is emptied in the commands and its tags are listed as unsupported; the two lists
  // belong together.
  FCmd.LigaModoPagina.clear();
  FCmd.DesligaModoPagina.clear();
  FCmd.ImprimePagina.clear();
  for (const char *tag : {"<mp>", "</mp>", "</mp_imprimir>", "<mp_direcao>", "<mp_esquerda>", "<mp_topo>",
                          "<mp_largura>", "<mp_altura>", "<mp_espaco>", "</mp_configurar>"})
    FTagsNaoSuportadas.push_back(tag);
}

std::string TVUDiEscZJiang::ComandoQrCode(const std::string &aCodigo) {
  const TVUDiConfigQRCode &cfg = fpPosPrinter.ConfigQRCode();
  static const char niveis[] = {'L', 'M', 'Q', 'H'};
  // The level is clamped to the four letters, so 5 gives 'H', and the module width stops at 8.
  // Here the length is that of the text alone, with nothing added.
  return EscBytes({0x1B, 0x5A, 0x00, niveis[std::clamp(cfg.ErrorLevel(), 0, 3)], std::min(cfg.LarguraModulo(), 8)}) +
         PosIntToLE(static_cast<int>(aCodigo.size())) + aCodigo;
}

void TVUDiEscZJiang::ConferirKeyCodes() {
  const TVUDiConfigLogo &cfg = fpPosPrinter.ConfigLogo();
  // Only the pair 1 and 0 passes; another pair raises an exception instead of addressing a logo
  // that this driver does not offer.
  if (cfg.KeyCode1 != 1 || cfg.KeyCode2 != 0)
    throw EPosPrinterException(fpModeloStr + " apenas aceitas KeyCode1=1, KeyCode2=0");
}
