// The printer port forms accepted for Print1.txt.
#include "app/printer_port.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "platform/program_files.h"

namespace {

// A type name alone is not enough. COM without a number and TCP: without a host are refused, and
// /dev/../etc/x fails although it begins with /dev/. The lower-case lpt2 passes, so case does not
// matter there.
TEST(PortaImpressoraAceita, KeepsToThePortFormsOfTheDevice) {
  struct {
    const char *porta;
    bool aceita;
  } casos[] = {
      {"COM1", true},          {"lpt2", true},           {"TCP:192.168.0.10", true}, {"TCP:impressora:9100", true},
      {"RAW:EPSON TM-T20", true}, {"USB", true},         {"*", true},                {"/dev/usb/lp0", true},
      {"/dev/ttyUSB0", true},  {"/etc/passwd", false},   {"/dev/../etc/x", false},   {"C:\\temp\\a.txt", false},
      {"saida.txt", false},    {"", false},              {"TCP:", false},            {"COM", false},
  };
  for (auto c : casos) EXPECT_EQ(PortaImpressoraAceita(c.porta), c.aceita) << c.porta;
}

class PrinterPortTest : public AppTest {};

// The blanks around COM3 are gone from the file. The last read shows that a refused port throws
// before anything is written, so the earlier value survives.
TEST_F(PrinterPortTest, SavesOnlyAnAcceptedPort) {
  SalvarPortaImpressora(" COM3 ");
  EXPECT_EQ(ReadValueFile("Print1.txt"), "COM3");
  EXPECT_THROW(SalvarPortaImpressora("/home/caixa/dados.db"), std::exception);
  EXPECT_EQ(ReadValueFile("Print1.txt"), "COM3");
}

}  // namespace
