// Driver base: the plain-text model, its table rules, printer information and image files.
#include "devices/pos_printer_class.h"

#include <gtest/gtest.h>

#include "devices/escpos_bematech.h"
#include "devices/escpos_epson_p2.h"
#include "devices/fake_pos_printer.h"
#include "devices/raster.h"
#include "support/test_paths.h"

namespace {

using F = TVUDiPosTipoFonte;

// Opens the information routines of the base to the tests.
class DriverComInfo : public TVUDiPosPrinterClass {
 public:
  using TVUDiPosPrinterClass::TVUDiPosPrinterClass;
  using TVUDiPosPrinterClass::RegistrarInfo;
  using TVUDiPosPrinterClass::RegistrarInfoBooleana;
};

}  // namespace

// Uses the base class directly, so every expectation here is what a driver inherits until it
// overrides the method or fills the table.
TEST(PosPrinterClassTest, PlainModelHasOnlyLineAndPageFeeds) {
  FakePosPrinter pos;
  TVUDiPosPrinterClass d(pos);
  EXPECT_EQ(d.ModeloStr(), "Texto");
  EXPECT_EQ(d.RazaoColunaFonte().Condensada, 0.75);
  EXPECT_EQ(d.RazaoColunaFonte().Expandida, 2.0);
  EXPECT_EQ(Hex(d.Cmd().PuloDeLinha), "0A");
  EXPECT_EQ(Hex(d.Cmd().PuloDePagina), "0C");
  EXPECT_TRUE(d.Cmd().Zera.empty() && d.Cmd().LigaNegrito.empty() && d.Cmd().Beep.empty());
  EXPECT_TRUE(d.TagsNaoSuportadas().empty());

  EXPECT_EQ(d.ComandoCodBarras("<ean13>", "789"), "789") << "barcodes print as text";
  EXPECT_EQ(d.ComandoQrCode("abc"), "abc");
  // Each skipped line is a space followed by a line feed, not a bare line feed.
  EXPECT_EQ(d.ComandoPuloLinhas(3), " \n \n \n");
  EXPECT_EQ(d.ComandoPuloLinhas(0), "");
  EXPECT_EQ(d.ComandoEspacoEntreLinhas(0), "");
  EXPECT_EQ(d.ComandoEspacoEntreLinhas(30), "") << "no spacing prefix in the table";
  EXPECT_EQ(d.ComandoInicializa(), "");
  for (F f : {F::ftNormal, F::ftNegrito, F::ftExpandido, F::ftFonteB}) EXPECT_EQ(d.ComandoFonte(f, true), "");
  // Joining the results checks them all at once: any command that returned bytes would make the
  // text non-empty.
  EXPECT_EQ(d.ComandoGaveta(1) + d.ComandoLogo() + d.ComandoPaginaCodigo(TVUDiPosPaginaCodigo::pc850) +
                d.ComandoConfiguraModoPagina() + d.ComandoEjetarCheque() + d.LerInfo() + d.LeituraCheque(),
            "");
  TVUDiPosPrinterStatus st;
  d.LerStatus(st);
  EXPECT_TRUE(st.Empty());
  // Covers all calls above, including LerStatus and LerInfo: the plain model never queries the
  // port.
  EXPECT_TRUE(pos.trocas.empty());

  d.Cmd().Zera = "x";
  // Clear restores the defaults rather than blanking the whole table, so the line feed is still
  // there afterwards.
  d.Cmd().Clear();
  EXPECT_TRUE(d.Cmd().Zera.empty());
  EXPECT_EQ(Hex(d.Cmd().PuloDeLinha), "0A");
}

TEST(PosPrinterClassTest, TableRulesForSpacingAndFonts) {
  FakePosPrinter pos;
  TVUDiEscEpsonP2 p2(pos);
  // Zero selects the printer's default spacing with its own command; other values are sent as one
  // byte after the prefix, 30 being 1E hex.
  EXPECT_EQ(Hex(p2.ComandoEspacoEntreLinhas(0)), "1B 32");
  EXPECT_EQ(Hex(p2.ComandoEspacoEntreLinhas(30)), "1B 30 1E");

  TVUDiEscBematech bema(pos);
  // Expected bytes are in hex text. Font B shares the condensed commands in this model, and an
  // empty text means the model sends nothing for that style.
  struct Caso {
    F fonte;
    bool ligar;
    const char *bytes;
  } casos[] = {
      {F::ftCondensado, true, "1B 0F"},   {F::ftCondensado, false, "1B 48"}, {F::ftExpandido, true, "1B 57 01"},
      {F::ftExpandido, false, "1B 57 00"}, {F::ftNegrito, true, "1B 45"},     {F::ftNegrito, false, "1B 46"},
      {F::ftSublinhado, true, "1B 2D 01"}, {F::ftItalico, true, "1B 34"},     {F::ftItalico, false, "1B 35"},
      {F::ftAlturaDupla, true, "1B 64 01"}, {F::ftAlturaDupla, false, "1B 64 00"},
      {F::ftFonteB, true, "1B 0F"},        {F::ftFonteB, false, "1B 48"},     {F::ftInvertido, true, ""},
      {F::ftNormal, true, ""},
  };
  for (const auto &c : casos)
    EXPECT_EQ(Hex(bema.ComandoFonte(c.fonte, c.ligar)), c.bytes) << static_cast<int>(c.fonte) << " " << c.ligar;
}

TEST(PosPrinterClassTest, InfoValuesAreTrimmedAndEmptyOnesKeepTheOldLine) {
  FakePosPrinter pos;
  DriverComInfo d(pos);
  // Spaces and the colon around the value are stripped, and so is the leading underscore in the
  // next call.
  d.RegistrarInfo("Firmware", " :1.05 ");
  d.RegistrarInfo("Modelo", "_TM-T20");
  d.RegistrarInfo("Serial", "ABC");
  // A value that is blank after trimming is ignored, so ABC stays.
  d.RegistrarInfo("Serial", "   ");
  d.RegistrarInfoBooleana("Guilhotina", true);
  d.RegistrarInfoBooleana(" MICR", false);
  // The key matches regardless of case: the value is replaced in place, and the line keeps its
  // position and its first spelling, Firmware.
  d.RegistrarInfo("firmware", "2.0");
  EXPECT_EQ(d.Info().Text(), "Firmware=2.0\r\nModelo=TM-T20\r\nSerial=ABC\r\nGuilhotina=1\r\n MICR=0\r\n");
  EXPECT_EQ(d.Info().Value(" MICR"), "0");
  // The leading space belongs to the key, so a lookup without it finds nothing.
  EXPECT_FALSE(d.Info().Has("MICR"));
}

TEST(PosPrinterClassTest, ImageFilesBecomeRasters) {
  FakePosPrinter pos;
  TVUDiPosPrinterClass d(pos);
  // Starting from non-empty values shows that a blank file name resets the outputs instead of
  // leaving them alone.
  int w = 9, h = 9;
  std::string raster = "x";
  d.ArquivoImagemToRasterStr("   ", w, h, raster);
  EXPECT_EQ(w, 0);
  EXPECT_TRUE(raster.empty());

  try {
    d.ArquivoImagemToRasterStr("/nao/existe.bmp", w, h, raster);
    ADD_FAILURE();
  } catch (const EPosPrinterException &e) {
    EXPECT_STREQ(e.what(), "Arquivo: /nao/existe.bmp não encontrado");
  }

  testsupport::TempDir dir;
  struct Caso {
    const char *comportamento;
    TVUDiPixelFormat formato;
    // The 1-bit path reports the width rounded up to whole bytes, so 10 pixels become 16; the
    // colour path keeps 10.
    int larguraEsperada;
  } casos[] = {{"a 1-bit file is read as a monochrome BMP", TVUDiPixelFormat::pf1bit, 16},
               {"a colour file is read pixel by pixel", TVUDiPixelFormat::pf24bit, 10}};
  for (const auto &c : casos) {
    TVUDiBitmap bmp;
    bmp.SetPixelFormat(c.formato);
    bmp.SetSize(10, 2);
    bmp.SetPixel(0, 0, 0x000000);
    // Column 9 in the second row falls in that row's second byte, which tests both the row stride
    // and the bit order.
    bmp.SetPixel(9, 1, 0x000000);
    const auto file = dir / "logo.bmp";
    testsupport::WriteFile(file, bmp.SaveToBytes());
    d.ArquivoImagemToRasterStr(file.string(), w, h, raster);
    EXPECT_EQ(w, c.larguraEsperada) << c.comportamento;
    EXPECT_EQ(h, 2) << c.comportamento;
    // Two bytes per row, leftmost pixel in the highest bit: column 0 gives 80 00, and column 9 is
    // bit 1 of the second byte, giving 00 40.
    EXPECT_EQ(Hex(raster), "80 00 00 40") << c.comportamento;
  }
}
