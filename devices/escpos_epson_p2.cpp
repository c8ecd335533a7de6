// The Epson P2 driver.
#include "devices/escpos_epson_p2.h"

#include "devices/escpos_bytes.h"

// Fills the command table for a printer that is not based on the Epson driver, leaving all other
// behaviour to the plain base class. Nothing here talks to the printer.
TVUDiEscEpsonP2::TVUDiEscEpsonP2(TVUDiPosPrinterOwner &aOwner) : TVUDiPosPrinterClass(aOwner) {
  fpModeloStr = "EscEpsonP2";
  // Condensed is switched on straight after the reset, matching what FonteNormal sends.
  FCmd.Zera = EscBytes({0x1B, 0x40, 0x0F});
  FCmd.EspacoEntreLinhasPadrao = EscBytes({0x1B, 0x32});
  FCmd.EspacoEntreLinhas = EscBytes({0x1B, 0x30});
  // Normal font, font B and condensed on share 0x0F, and font A shares 0x12 with condensed off, so
  // choosing a font also changes the condensed state.
  FCmd.FonteNormal = EscBytes({0x0F});
  FCmd.FonteA = EscBytes({0x12});
  FCmd.FonteB = EscBytes({0x0F});
  FCmd.LigaNegrito = EscBytes({0x1B, 0x47});
  FCmd.DesligaNegrito = EscBytes({0x1B, 0x48});
  FCmd.LigaExpandido = EscBytes({0x1B, 0x57, 0x31});
  FCmd.DesligaExpandido = EscBytes({0x1B, 0x57, 0x30});
  FCmd.LigaSublinhado = EscBytes({0x1B, 0x2D, 0x01});
  FCmd.DesligaSublinhado = EscBytes({0x1B, 0x2D, 0x00});
  FCmd.LigaItalico = EscBytes({0x1B, 0x34});
  FCmd.DesligaItalico = EscBytes({0x1B, 0x35});
  FCmd.LigaCondensado = EscBytes({0x0F});
  FCmd.DesligaCondensado = EscBytes({0x12});
  FTagsNaoSuportadas = {"<ean8>",    "<ean13>",    "<std>",       "<inter>",       "<code11>",     "<code39>",
                        "<code93>",  "<code128>",  "<upca>",      "<upce>",        "<codabar>",    "<msi>",
                        "<code128a>", "<code128b>", "<code128c>", "<qrcode>",      "<ad>",         "<ae>",
                        "<ce>",      "<in>",       "</in>",       "</corte_parcial>", "</corte_total>",
                        "<logo_imprimir>", "</abre_gaveta>", "<abre_gaveta>", "</beep>", "<mp>"};
}
