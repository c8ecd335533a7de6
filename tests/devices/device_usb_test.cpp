// The USB layer and driver: the known-device database, naming, sysfs enumeration, open, reads and detection.
#include "devices/device_usb.h"

#include <gtest/gtest.h>

#include "device_fixture.h"
#include "devices/device.h"
#include "devices/usb.h"
#include "devices/usb_ids.h"

namespace {

namespace fs = std::filesystem;
using devtest::DeviceRootScope;
using devtest::PtyPair;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(UsbDataBase, BuiltInLookups) {
  struct Case {
    const char *name;
    const char *vendor;
    const char *product;
    bool found;
    const char *model;
    const char *vendorName;
    TVUDiUSBHardwareType kind;
    int protocol;
  } cases[] = {
      {"Epson TM-T20", "04b8", "0e03", true, "TM-T20", "Epson", TVUDiUSBHardwareType::htPOSPrinter, 1},
      {"upper-case identifiers", "04B8", "0E03", true, "TM-T20", "Epson", TVUDiUSBHardwareType::htPOSPrinter, 1},
      {"sold under another name", "20d1", "7008", true, "Elgin, I9", "Dascom", TVUDiUSBHardwareType::htPOSPrinter, 1},
      {"label printer", "0a5f", "00d3", true, "GC420t", "Zebra", TVUDiUSBHardwareType::htLabelPrinter, 0},
      {"missing protocol reads 0", "067b", "2303", true, "USB-to-Serial Comm Port", "Prolific",
       TVUDiUSBHardwareType::htUnknown, 0},
      {"missing kind and protocol", "1753", "0b00", true, "G250", "Gertec", TVUDiUSBHardwareType::htUnknown, 0},
      {"product missing from a known vendor", "04b8", "ffff", true, "", "Epson", TVUDiUSBHardwareType::htUnknown, 0},
      {"unknown vendor", "abcd", "0001", false, "", "", TVUDiUSBHardwareType::htUnknown, 0},
  };
  // The temporary directory is removed when this statement ends, so the path leads nowhere by the
  // time of the lookups. The constructor accepts that and falls back to the built-in list.
  TVUDiUSBIDDataBase db((TempDir().Path() / "VUDiUSBID.ini").string());  // a file that is not there: built-in copy
  for (const auto &c : cases) {
    // Both outputs are left unset on purpose of the check: FindDeviceByID must write them on each
    // path. The unknown vendor returns false and still has to give htUnknown and 0.
    TVUDiUSBHardwareType kind;
    int protocol;
    std::string model, vendorName;
    // The result says whether the vendor is known, not the product. 04b8 with ffff returns true
    // with an empty model, while abcd returns false with both names empty.
    EXPECT_EQ(db.FindDeviceByID(c.vendor, c.product, kind, protocol, model, vendorName), c.found) << c.name;
    EXPECT_EQ(model, c.model) << c.name;
    EXPECT_EQ(vendorName, c.vendorName) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(protocol, c.protocol) << c.name;
  }
  TVUDiUSBHardwareType kind;
  int protocol;
  std::string model, vendorName;
  try {
    // The g is no hexadecimal digit, so this is an error in the call and throws, unlike a
    // well-formed identifier that is merely absent.
    db.FindDeviceByID("04g8", "0e03", kind, protocol, model, vendorName);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "VendorID inválido [04g8]");
  }
}

TEST(UsbDataBase, FileReplacesTheBuiltInCopy) {
  TempDir dir;
  // The Vendors section maps an identifier to a name, and a section named after the vendor lists
  // its products as model;kind;protocol. "Balcão;1;3" therefore gives the model Balcão and
  // protocol 3. The key is written ABCD and looked up as abcd, so case must not matter.
  WriteFile(dir / "VUDiUSBID.ini", "[Vendors]\n1234=Loja\n[1234]\nABCD=Balcão;1;3\n");
  TVUDiUSBIDDataBase db((dir / "VUDiUSBID.ini").string());
  TVUDiUSBHardwareType kind;
  int protocol;
  std::string model, vendorName;
  EXPECT_TRUE(db.FindDeviceByID("1234", "abcd", kind, protocol, model, vendorName));
  EXPECT_EQ(model, "Balcão");
  EXPECT_EQ(protocol, 3);
  EXPECT_FALSE(db.FindDeviceByID("04b8", "0e03", kind, protocol, model, vendorName)) << "the built-in list is gone";
  try {
    // SetFileName is stricter than the constructor: a path that does not exist throws here, where
    // the constructor would use the built-in list.
    db.SetFileName((dir / "outro.ini").string());
    FAIL();
  } catch (const Exception &e) {
    EXPECT_EQ(std::string(e.what()), "Arquivo: " + (dir / "outro.ini").string() + " não encontrado");
  }
}

TEST(UsbDevice, NamesFromTheDataBase) {
  struct Case {
    const char *name;
    const char *vendor;
    const char *product;
    const char *friendly;
    const char *vudiName;
    const char *deviceName;
  } cases[] = {
      {"vendor and model", "04b8", "0e03", "", "Epson, TM-T20", "Epson, TM-T20"},
      {"maker's name in the model", "20d1", "7008", "", "Elgin, I9", "Elgin, I9"},
      {"known vendor only", "04b8", "ffff", "", "Epson", "Epson"},
      {"unknown device", "abcd", "0001", "", "abcd, 0001", "abcd, 0001"},
      {"unknown device with a system name", "abcd", "0001", "Impressora X", "abcd, 0001", "Impressora X"},
      {"system name that begins with the vendor", "04b8", "0e03", "Epson TM-T20 Receipt (COM5)", "Epson, TM-T20",
       "Epson TM-T20 Receipt (COM5)"},
  };
  // The devices stay in one list, so a row's position in the table is also its index in the
  // searches after the loop.
  TVUDiUSBWinDeviceList lista;
  for (const auto &c : cases) {
    auto &d = lista.New(c.vendor, c.product);
    d.SetFrendlyName(c.friendly);
    // DeviceVUDiName is built from the database, or from the bare identifiers when the vendor is
    // unknown. DeviceName prefers the system's own name when one was set.
    EXPECT_EQ(d.DeviceVUDiName(), c.vudiName) << c.name;
    EXPECT_EQ(d.DeviceName(), c.deviceName) << c.name;
  }
  // The search ignores case, so the text finds row 5, whose name ends in (COM5). A partial name
  // such as Elgin is enough, the empty text takes the first device, and -1 means that nothing
  // matched.
  EXPECT_EQ(lista.FindDeviceByDescription("EPSON TM-T20 RECEIPT (COM9)"), 5) << "virtual port numbers compare equal";
  EXPECT_EQ(lista.FindDeviceByDescription("Elgin"), 1);
  EXPECT_EQ(lista.FindDeviceByDescription(""), 0);
  EXPECT_EQ(lista.FindDeviceByDescription("Bematech"), -1);
  EXPECT_THROW(lista.New("xyz", "0001"), Exception);
}

// A sysfs tree of the test's own: an Epson printer on the USB printer class and a Tanca printer with a virtual COM
// port whose node is a pseudo-terminal.
class UsbBus : public ::testing::Test {
 protected:
  // The sysfs root is static state shared by the whole process, so it must be set before a test
  // makes its first search and put back in TearDown.
  void SetUp() override {
    TVUDiUSBWinDeviceAPI::SetSysfsRootForTests(sys.Path().string());
    Device("1-1", "04b8", "0e03", "EPSON", "TM-T20");
    fs::create_directories(sys / "1-1:1.0/usbmisc/lp0");
    fs::create_directories(root / "usb");
    // A plain file stands for the printer node, so a test can read back the bytes the driver
    // wrote.
    WriteFile(root / "usb/lp0", "");
    Device("1-2", "0483", "5743", "Tanca", "TP-550");
    fs::create_directories(sys / "1-2:1.0/tty/ttyACM0");
    root.Link("ttyACM0", pty.slavePath);
    Device("1-3", "1d6b", "0002", "Linux", "Hub");  // not in the database
  }
  // This runs before the fixture's members are destroyed, so the shared root stops pointing at the
  // temporary tree before that tree is deleted.
  void TearDown() override { TVUDiUSBWinDeviceAPI::SetSysfsRootForTests("/sys/bus/usb/devices"); }

  // Builds one device directory with its attribute files and a first interface directory named
  // with ":1.0". The values end in a line break, as in a real sysfs, so the reader has to trim
  // them. An empty maker leaves the manufacturer file out.
  void Device(const std::string &nome, const std::string &vendor, const std::string &product,
              const std::string &maker, const std::string &produto) {
    fs::create_directories(sys / nome);
    WriteFile(sys / nome / "idVendor", vendor + "\n");
    WriteFile(sys / nome / "idProduct", product + "\n");
    if (!maker.empty()) WriteFile(sys / nome / "manufacturer", maker + "\n");
    WriteFile(sys / nome / "product", produto + "\n");
    fs::create_directories(sys / (nome + ":1.0"));
  }

  TempDir sys;
  DeviceRootScope root;
  PtyPair pty;
};

TEST_F(UsbBus, SearchListsPrintersPortsAndKnownDevices) {
  TVUDiDevice device;
  std::vector<std::string> portas;
  device.AcharPortasUSB(portas);
  // The two names come from different sources. The printer on lp0 carries the database name, while
  // the device with a serial node carries maker, product and its virtual port, with ttyACM0 shown
  // as COM33.
  EXPECT_EQ(portas, (std::vector<std::string>{"USB:Epson, TM-T20", "USB:Tanca TP-550 (COM33)"}))
      << "each device once, the hub left out";
  auto &lista = device.WinUSB().DeviceList();
  EXPECT_EQ(lista[0].DeviceInterface(), (root / "usb/lp0").string());
  EXPECT_EQ(lista[1].FrendlyName(), "Tanca TP-550 (COM33)");
  // The hardware type acts as a filter on the known devices. Both printers here are POS printers,
  // so asking for label printers leaves none.
  device.WinUSB().SetHardwareType(TVUDiUSBHardwareType::htLabelPrinter);
  TVUDiUSBWinDeviceList conhecidos;
  EXPECT_EQ(device.WinUSB().FindUSBKnownDevices(conhecidos), 0) << "no label printer on this bus";
}

TEST_F(UsbBus, OpensTheFirstDeviceOrOneByNameAndWrites) {
  TVUDiDevice device;
  device.SetPorta("USB");
  device.Ativar();
  // The text has five bytes and the count is 3, so the check below covers a send longer than one
  // portion. The file is read while the port is still open, so the bytes must already have been
  // written out.
  device.SetSendBytesCount(3);
  device.EnviaString("cupom");
  EXPECT_EQ(testsupport::ReadFile(root / "usb/lp0"), "cupom");
  device.Desativar();

  // A name after USB: selects the device, and its beginning is enough. Tanca is reached through
  // its serial node, so the text comes out at the other end of the pseudo-terminal.
  device.SetPorta("USB:Tanca");
  device.Ativar();
  device.EnviaString("ola");
  EXPECT_EQ(pty.Read(3), "ola");
  device.Desativar();

  device.SetPorta("USB:Bematech");
  try {
    device.Ativar();
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Erro, dispositivo [Bematech] não encontrado");
  }
}

TEST_F(UsbBus, ReadsWhatArrivedAndKeepsAnUnfinishedTerminatedRead) {
  TVUDiDevice device;
  device.SetPorta("USB:Tanca");
  device.Ativar();
  pty.Write("1234");
  // The arguments are the time-out in milliseconds and the number of bytes. Four of ten arrive, so
  // the call waits out its time and then hands them over, leaving nothing behind.
  EXPECT_EQ(device.LeString(300, 10), "1234") << "a count read returns what came before the time-out";
  EXPECT_EQ(device.LeString(100, 10), "") << "and the next read starts empty";
  pty.Write("AB");
  // With a terminator the rule is the opposite: an incomplete answer is not returned, but its
  // bytes are held. AB followed later by C and CR gives ABC, without the terminator.
  EXPECT_EQ(device.LeString(300, 0, "\r"), "") << "no terminator: nothing yet";
  pty.Write("C\r");
  EXPECT_EQ(device.LeString(1000, 0, "\r"), "ABC") << "the bytes were kept for the next read";
}

TEST_F(UsbBus, DetectionGivesKindAndProtocolAndMovesToTheVirtualComPort) {
  TVUDiDevice device;
  device.SetPorta("USB:Tanca");
  TVUDiUSBHardwareType kind = TVUDiUSBHardwareType::htUnknown;
  // -1 is no result of the database, so the 10 read below must have been written by the detection.
  int protocol = -1;
  device.DetectarTipoEProtocoloDispositivoUSB(kind, protocol);
  EXPECT_EQ(kind, TVUDiUSBHardwareType::htPOSPrinter);
  EXPECT_EQ(protocol, 10);
  EXPECT_EQ(device.Porta(), "COM33");
  EXPECT_TRUE(device.IsSerialPort());

  TVUDiDevice rede;
  // protocol still holds 10 from the first device, so the 0 expected below proves it was reset.
  // kind is set to htFiscal beforehand for the opposite reason, to show it is left alone.
  rede.SetPorta("TCP:127.0.0.1");
  kind = TVUDiUSBHardwareType::htFiscal;
  rede.DetectarTipoEProtocoloDispositivoUSB(kind, protocol);
  EXPECT_EQ(protocol, 0);
  EXPECT_EQ(kind, TVUDiUSBHardwareType::htFiscal) << "other kinds leave the hardware kind as it was";
}

TEST(UsbWithoutDevices, OpenSaysNoneWasFound) {
  // The directory stays empty, so the search runs normally and finds nothing. This needs a test
  // without the fixture, whose bus already holds devices.
  TempDir sys;
  TVUDiUSBWinDeviceAPI::SetSysfsRootForTests(sys.Path().string());
  TVUDiDevice device;
  device.SetPorta("USB");
  try {
    device.Ativar();
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Nenhum dispositivo USB encontrado");
  }
  EXPECT_THROW(device.WinUSB().SendData("x"), Exception);
  // Index 0 is refused as well, because an empty list has no first device.
  EXPECT_THROW(device.WinUSB().SetDeviceIndex(0), Exception);
  // A plain test has no TearDown, so the shared root is put back by hand for the tests that
  // follow.
  TVUDiUSBWinDeviceAPI::SetSysfsRootForTests("/sys/bus/usb/devices");
}

}  // namespace
