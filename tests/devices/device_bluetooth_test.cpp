// The Bluetooth driver: paired devices from BlueZ's state folder, printer filter, name lookup and failures.
#include "devices/device_bluetooth.h"

#include <gtest/gtest.h>

#include "device_fixture.h"
#include "devices/device.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WriteFile;

// Builds a small copy of BlueZ's state tree in temporary folders and points the driver's static
// roots at it, so the searches and name lookups run without a radio. One adapter folder holds two
// paired devices, a printer and a headset, and a third that was merely seen. The tests list ports,
// look a device up by name and open ports that must fail. The roots are shared by the whole
// process, so TearDown has to put the system paths back before other tests run.
class BluetoothState : public ::testing::Test {
 protected:
  void SetUp() override {
    Paired("AA:BB:CC:DD:EE:01", "Impressora MPT-II", "0x040680");
    Paired("AA:BB:CC:DD:EE:02", "Fone", "0x240404");
    fs::create_directories(state / "00:11:22:33:44:55/AA:BB:CC:DD:EE:03");
    // This entry has the printer's class but no [LinkKey] section, so the missing key alone keeps
    // it out of both lists.
    WriteFile(state / "00:11:22:33:44:55/AA:BB:CC:DD:EE:03/info", "[General]\nName=Visto\nClass=0x040680\n");
    // The adapter counts as present because of this folder; the listing test removes it to get an
    // empty result.
    fs::create_directories(adapters / "hci0");
    TBluetoothAdapter::SetRootsForTests(state.Path().string(), adapters.Path().string());
  }
  void TearDown() override { TBluetoothAdapter::SetRootsForTests("/var/lib/bluetooth", "/sys/class/bluetooth"); }

  void Paired(const std::string &endereco, const std::string &nome, const std::string &classe) {
    fs::path d = state / "00:11:22:33:44:55" / endereco;
    fs::create_directories(d);
    WriteFile(d / "info", "[General]\nName=" + nome + "\nClass=" + classe + "\n\n[LinkKey]\nKey=00\n");
  }

  TempDir state;
  TempDir adapters;
};

TEST_F(BluetoothState, ListsPairedPrintersOrEveryPairedDevice) {
  TVUDiDevice device;
  std::vector<std::string> impressoras, todos;
  device.AcharPortasBlueTooth(impressoras, false);
  device.AcharPortasBlueTooth(todos, true);
  // The headset is dropped by its class and the seen device by its missing key. With the flag true
  // the class no longer matters, but the pairing still does.
  EXPECT_EQ(impressoras, (std::vector<std::string>{"BTH:Impressora MPT-II"}));
  EXPECT_EQ(todos, (std::vector<std::string>{"BTH:Impressora MPT-II", "BTH:Fone"}));
  fs::remove_all(adapters / "hci0");
  std::vector<std::string> semAdaptador;
  // The same device object is asked again, so the search must look at the adapter folder on each
  // call rather than remember it.
  device.AcharPortasBlueTooth(semAdaptador, true);
  EXPECT_TRUE(semAdaptador.empty());
}

TEST_F(BluetoothState, FindsByTheBeginningOfTheNameAndFailsClearly) {
  TVUDiDevice device;
  // Lower case and only the start of "Impressora MPT-II": the match is a prefix that ignores
  // letter case.
  auto achado = device.DeviceBlueTooth().GetBluetoothDevice("impressora");
  ASSERT_TRUE(achado.has_value());
  EXPECT_EQ(achado->Address, "AA:BB:CC:DD:EE:01");

  device.SetPorta("BTH:Nenhuma");
  try {
    device.Ativar();
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Dispositivo [BTH:Nenhuma] não encontrado ou não pareado");
  }
  // No such device can answer here: the connection fails within the time-out instead of hanging.
  device.SetPorta("BTH:Impressora");
  device.SetTimeOutMilissegundos(500);
  try {
    device.Ativar();
    FAIL();
  } catch (const Exception &e) {
    // This message carries the full name of the device found, while the not-found one repeats the
    // port as it was typed.
    EXPECT_STREQ(e.what(), "Erro ao conectar com Dispositivo [Impressora MPT-II]");
  }
  EXPECT_FALSE(device.Ativo());
  // Reading from a port that failed to open gives an empty string instead of raising.
  EXPECT_EQ(device.LeString(100), "");
}

TEST(BluetoothPause, FollowsTheLengthAt9600BytesPerSecond) {
  // The pause is the length in milliseconds at 9600 bytes per second: 960 * 1000 / 9600 = 100, and
  // 4800 bytes give 500.
  EXPECT_EQ(TVUDiDeviceBlueTooth::PausaAposEnvio(960), 100);
  EXPECT_EQ(TVUDiDeviceBlueTooth::PausaAposEnvio(4800), 500);
  EXPECT_TRUE(TVUDiDeviceBlueTooth::IsPrinterDevice(0x040680));
  EXPECT_FALSE(TVUDiDeviceBlueTooth::IsPrinterDevice(0x240404));
}

}  // namespace
