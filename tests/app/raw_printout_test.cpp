// The forms shared by the raw printouts: the item line's amounts and columns, and data made safe for the port.
#include <gtest/gtest.h>

#include "app/raw_printout.h"
#include "platform/currency.h"

// The three amounts are joined by single blanks and padded to 14 characters: "1 5,00 5,00" has 11
// and gets three blanks, "2 5,00 10,00" has 12 and gets two. Longer text still gets one blank, so
// the description never touches the total. The add-on marker follows the padding.
TEST(RawPrintout, ItemAmountsBringTheDescriptionToItsColumn) {
  struct Caso {
    const char *comportamento;
    double quant, unit, total;
    bool adicional;
    const char *espera;
  } casos[] = {
      {"11 characters: three spaces", 1, 5, 5, false, "1 5,00 5,00   "},
      {"12 characters: two spaces", 2, 5, 10, false, "2 5,00 10,00  "},
      {"an add-on keeps the spaces and adds the marker", 2, 5, 10, true, "2 5,00 10,00  =>"},
      {"13 characters: one space", 2, 50, 100, false, "2 50,00 100,00 "},
      {"14 or more: one space", 1, 1234.5, 1234.5, false, "1 1.234,50 1.234,50 "},
      {"a fraction in the general form", 0.5, 3, 1.5, false, "0,5 3,00 1,50 "},
  };
  for (const Caso &c : casos)
    EXPECT_EQ(InicioLinhaItem(c.quant, Currency::FromDouble(c.unit), Currency::FromDouble(c.total), c.adicional, "=>")
                  .toStdString(),
              c.espera)
        << c.comportamento;
}

// Each control byte becomes one blank, so the length holds and ESC @ in a product name cannot
// reach the printer as a command. É comes out as the single byte C9.
TEST(RawPrintout, DataBytesBelowBlankBecomeBlanksInTheAnsiPage) {
  EXPECT_EQ(TextoRaw(QString::fromUtf8("CAFÉ\x1b@\r\n\x07")), std::string("CAF\xc9 @   "));
  EXPECT_EQ(TextoRaw("</corte>"), "</corte>");
}
