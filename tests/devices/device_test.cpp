// The device component: port-kind deduction, port and kind rules, time-outs, parameter strings, positions and the log.
#include "devices/device.h"

#include <gtest/gtest.h>

#include <regex>

#include "device_fixture.h"
#include "devices/device_class.h"

namespace {

using devtest::LogLines;
using testsupport::TempDir;

// The rows fix the order of the checks as well as their results. COM1.TXT fits both the serial and
// the file rule and must give dtFile, so the .txt ending has to win over the COM and LPT prefixes.
// In the same way \\.\COM12 and the \\?\USB# path must be recognised before their backslashes turn
// them into file paths. Text that fits no rule, the empty string included, gives dtNenhum instead
// of an exception.
TEST(DeviceDeduction, PortStringsGiveTheirKinds) {
  struct Case {
    const char *name;
    const char *port;
    TVUDiDeviceType expected;
  } cases[] = {
      {"star is the default printer", "*", TVUDiDeviceType::dtRawPrinter},
      {"null in lower case", "null", TVUDiDeviceType::dtNenhum},
      {"null with a colon", "NULL:", TVUDiDeviceType::dtNenhum},
      {"tcp in lower case", "tcp:192.168.0.10:9100", TVUDiDeviceType::dtTCP},
      {"raw with any name", "RAW:Qualquer Nome", TVUDiDeviceType::dtRawPrinter},
      {"bluetooth", "BTH:Impressora", TVUDiDeviceType::dtBlueTooth},
      {"name ending .txt", "saida.txt", TVUDiDeviceType::dtFile},
      {".TXT wins over COM", "COM1.TXT", TVUDiDeviceType::dtFile},
      {".TXT wins over LPT", "LPT1.txt", TVUDiDeviceType::dtFile},
      {"file prefix", "FILE:saida.prn", TVUDiDeviceType::dtFile},
      {"lpt in lower case", "lpt2", TVUDiDeviceType::dtParallel},
      {"parallel device path", "/dev/lp0", TVUDiDeviceType::dtParallel},
      {"com port", "COM3", TVUDiDeviceType::dtSerial},
      {"windows device path", "\\\\.\\COM12", TVUDiDeviceType::dtSerial},
      {"serial device path", "/dev/ttyUSB0", TVUDiDeviceType::dtSerial},
      {"maker library", "DLL", TVUDiDeviceType::dtHook},
      {"usb in lower case", "usb", TVUDiDeviceType::dtUSB},
      {"usb with a name", "USB:Epson, TM-T20", TVUDiDeviceType::dtUSB},
      {"usb interface path", "\\\\?\\USB#VID_04B8&PID_0E03", TVUDiDeviceType::dtUSB},
      {"usb printer node", "/dev/usb/lp0", TVUDiDeviceType::dtUSB},
      {"windows path that is no printer", "C:\\temp\\cupom.prn", TVUDiDeviceType::dtFile},
      {"file path", "/tmp/cupom.prn", TVUDiDeviceType::dtFile},
      {"a word that matches nothing", "qualquer", TVUDiDeviceType::dtNenhum},
      {"the empty string", "", TVUDiDeviceType::dtNenhum},
  };
  // One device serves the whole table because the string is passed as an argument and SetPorta is
  // not called. A row that depended on an earlier one would show up here as a wrong kind.
  TVUDiDevice device;
  for (const auto &c : cases) EXPECT_EQ(device.DeduzirTipoPorta(c.port), c.expected) << c.name;
}

TEST(DevicePort, StoresComAndLptInUpperCaseAndKeepsTheKindOfTheSamePort) {
  TempDir dir;
  TVUDiDevice device;
  device.SetArqLOG((dir / "device.log").string());
  // The blanks are trimmed and the name is raised to upper case, so " lpt2 " is stored as LPT2.
  // The tcp string below keeps its case, so only the serial and parallel names may be rewritten.
  device.SetPorta(" lpt2 ");
  EXPECT_EQ(device.Porta(), "LPT2");
  EXPECT_EQ(device.DeviceType(), TVUDiDeviceType::dtParallel);
  device.SetPorta("tcp:Impressora:9100");
  EXPECT_EQ(device.Porta(), "tcp:Impressora:9100");
  EXPECT_TRUE(device.IsTCPPort());
  // The line count is taken after the first SetPorta has written its own entries. An equal count
  // after the repeat shows that setting the same string does no logged work.
  auto antes = LogLines(dir / "device.log").size();
  device.SetPorta("tcp:Impressora:9100");
  EXPECT_EQ(LogLines(dir / "device.log").size(), antes) << "setting the same port writes nothing";
}

TEST(DevicePort, KindMustFitThePortString) {
  TVUDiDevice device;
  device.SetPorta("COM1");
  // FAIL records the failure and returns from the test, so a missing exception ends the test here
  // and does not fall into the catch block. The same pattern is used wherever the message text
  // matters, since EXPECT_THROW checks only the type.
  try {
    device.SetDeviceType(TVUDiDeviceType::dtTCP);
    FAIL() << "a TCP kind on a COM port";
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Tipo de dispositivo informado não condiz com o valor da Porta");
  }
  // The refused kind must leave the old one in force: COM1 had been deduced as dtSerial, and it
  // still is after the exception.
  EXPECT_EQ(device.DeviceType(), TVUDiDeviceType::dtSerial);
  device.SetDeviceType(TVUDiDeviceType::dtFile);  // file and serial are interchangeable
  EXPECT_EQ(device.DeviceType(), TVUDiDeviceType::dtFile);
  device.SetDeviceType(TVUDiDeviceType::dtParallel);  // no check
  EXPECT_TRUE(device.IsParallelPort());
}

TEST(DeviceOpen, RefusesAnUndefinedPortAndOpensTheNullPortOnce) {
  TempDir dir;
  TVUDiDevice device;
  device.SetArqLOG((dir / "device.log").string());
  // A new device has no port string yet, so opening it must throw. "qualquer" below is refused
  // too, although it deduces to dtNenhum just as NULL does. The kind alone therefore cannot decide
  // whether a port may be opened; the string itself counts.
  EXPECT_THROW(device.Ativar(), Exception);
  device.SetPorta("qualquer");
  try {
    device.Ativar();
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Porta não definida");
  }
  EXPECT_FALSE(device.Ativo());
  device.SetPorta("NULL");
  device.Ativar();
  // The second call must find the device already active and do nothing. The log shows it: two
  // calls to Ativar leave one "Ativar - Porta Nenhum: NULL" line.
  device.Ativar();
  EXPECT_TRUE(device.Ativo());
  device.EnviaString("descartado");
  EXPECT_EQ(device.LeString(10), "");
  device.Limpar();  // the null driver reads nothing, so the purge ends at once
  try {
    // The port may change only while the device is closed. Desativar has to come first, and here
    // it is called only after this refusal has been checked.
    device.SetPorta("COM1");
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Não é possível mudar a Porta com o Dispositivo Ativo");
  }
  device.Desativar();
  auto linhas = LogLines(dir / "device.log");
  EXPECT_EQ(devtest::CountLines(linhas, "Ativar - Porta Nenhum: NULL"), 1);
  EXPECT_EQ(devtest::CountLines(linhas, "Desativar"), 1);
  // Closing twice is allowed, and the second call leaves no trace: the count of Desativar lines
  // stays at 1.
  device.Desativar();
  EXPECT_EQ(devtest::CountLines(LogLines(dir / "device.log"), "Desativar"), 1) << "closing a closed device";
}

// TimeOut speaks in whole seconds and has a floor of one. Setting 0 seconds therefore reads back
// as 1000 ms, 2500 ms reads back as 2 seconds because the half is dropped, and 300 ms, which would
// drop to 0, is raised to 1.
TEST(DeviceTimeOut, SecondsAndMilliseconds) {
  TVUDiDevice device;
  EXPECT_EQ(device.TimeOut(), 3);
  device.SetTimeOut(0);
  EXPECT_EQ(device.TimeOutMilissegundos(), 1000);
  device.SetTimeOutMilissegundos(2500);
  EXPECT_EQ(device.TimeOut(), 2);
  device.SetTimeOutMilissegundos(300);
  EXPECT_EQ(device.TimeOut(), 1);
}

TEST(DeviceSerialSettings, RangesAreCheckedAndTheOldValueStays) {
  TVUDiDevice device;
  try {
    // 49 lies one below the lowest rate and 9, further down, one above the highest data size, so
    // both ends of a range are probed at the first bad value. The defaults read afterwards, 9600
    // and 8, show that the check comes before the assignment.
    device.SetBaud(49);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais utilizam: 9600");
  }
  EXPECT_EQ(device.Baud(), 9600);
  try {
    device.SetData(9);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Valor deve estar na faixa de 5 a 8.\nNormalmente os equipamentos Seriais utilizam: 7 ou 8");
  }
  EXPECT_EQ(device.Data(), 8);
  // HardFlow and SoftFlow are two views of the one HandShake setting, so they can never both be
  // on. Turning one on replaces the other, as the step from hsRTS_CTS to hsXON_XOFF shows. Turning
  // one off clears the handshake only when that one is in force.
  device.SetHardFlow(true);
  EXPECT_EQ(device.HandShake(), TVUDiHandShake::hsRTS_CTS);
  device.SetSoftFlow(false);  // not the handshake in force: nothing changes
  EXPECT_EQ(device.HandShake(), TVUDiHandShake::hsRTS_CTS);
  device.SetSoftFlow(true);
  EXPECT_EQ(device.HandShake(), TVUDiHandShake::hsXON_XOFF);
  EXPECT_FALSE(device.HardFlow());
  device.SetSoftFlow(false);
  EXPECT_EQ(device.HandShake(), TVUDiHandShake::hsNenhum);
}

// The short form leaves out each item that equals its default, so an untouched component gives the
// empty string. The full form writes baud, data, parity, stop and handshake even at their
// defaults, but still leaves out SENDBYTESCOUNT when it is 0. The handshake adds a flag after its
// name: HARDFLOW for RTS/CTS and SOFTFLOW for XON/XOFF. One and a half stop bits are written with
// a comma, as 1,5.
TEST(DeviceParams, ShortAndFullParameterStrings) {
  struct Case {
    const char *name;
    int baud;
    TVUDiSerialParity parity;
    TVUDiSerialStop stop;
    TVUDiHandShake handShake;
    int sendCount;
    bool onlyNonDefaults;
    const char *expected;
  } cases[] = {
      {"fresh component, short form", 9600, TVUDiSerialParity::pNone, TVUDiSerialStop::s1, TVUDiHandShake::hsNenhum, 0,
       true, ""},
      {"fresh component, full form", 9600, TVUDiSerialParity::pNone, TVUDiSerialStop::s1, TVUDiHandShake::hsNenhum, 0,
       false, "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE="},
      {"only the baud rate differs", 19200, TVUDiSerialParity::pNone, TVUDiSerialStop::s1, TVUDiHandShake::hsNenhum, 0,
       true, "BAUD=19200"},
      {"one and a half stop bits and pacing", 9600, TVUDiSerialParity::pEven, TVUDiSerialStop::s1eMeio,
       TVUDiHandShake::hsNenhum, 256, true, "PARITY=E STOP=1,5 SENDBYTESCOUNT=256"},
      {"hardware handshake adds its flag", 9600, TVUDiSerialParity::pNone, TVUDiSerialStop::s2,
       TVUDiHandShake::hsRTS_CTS, 0, true, "STOP=2 HANDSHAKE=RTS/CTS HARDFLOW"},
      {"software handshake, full form", 4800, TVUDiSerialParity::pOdd, TVUDiSerialStop::s1, TVUDiHandShake::hsXON_XOFF,
       0, false, "BAUD=4800 DATA=8 PARITY=O STOP=1 HANDSHAKE=XON/XOFF SOFTFLOW"},
  };
  for (const auto &c : cases) {
    // Each row gets a new device, so a setting from one row cannot appear in the string of the
    // next.
    TVUDiDevice device;
    device.SetBaud(c.baud);
    device.SetParity(c.parity);
    device.SetStop(c.stop);
    device.SetHandShake(c.handShake);
    device.SetSendBytesCount(c.sendCount);
    EXPECT_EQ(device.DeviceToString(c.onlyNonDefaults), c.expected) << c.name;
  }
}

TEST(DeviceParams, ParsingSetsTheSerialSettings) {
  struct Case {
    const char *name;
    const char *params;
    int baud;
    int data;
    TVUDiSerialParity parity;
    TVUDiSerialStop stop;
    TVUDiHandShake handShake;
    bool hardFlow;
  } cases[] = {
      {"lower case items", "baud=19200 parity=e stop=2 hardflow", 19200, 8, TVUDiSerialParity::pEven,
       TVUDiSerialStop::s2, TVUDiHandShake::hsRTS_CTS, true},
      {"any order, blanks around =", "DATA = 7  STOP=1,5 BAUD= 4800", 4800, 7, TVUDiSerialParity::pNone,
       TVUDiSerialStop::s1eMeio, TVUDiHandShake::hsNenhum, false},
      {"handshake by name", "HANDSHAKE=DTR/DSR PARITY=M", 9600, 8, TVUDiSerialParity::pMark, TVUDiSerialStop::s1,
       TVUDiHandShake::hsDTR_DSR, false},
      {"an unknown parity and stop leave the defaults", "PARITY=X STOP=3", 9600, 8, TVUDiSerialParity::pNone,
       TVUDiSerialStop::s1, TVUDiHandShake::hsNenhum, false},
      {"the empty text resets", "", 9600, 8, TVUDiSerialParity::pNone, TVUDiSerialStop::s1, TVUDiHandShake::hsNenhum,
       false},
  };
  for (const auto &c : cases) {
    TVUDiDevice device;
    // The device starts away from its defaults so that a reset can be seen. Parsing first puts the
    // serial settings back and then applies the named items: "DATA = 7  STOP=1,5 BAUD= 4800" names
    // no parity, so pOdd must become pNone. The pacing values 64 and 20 lie outside this reset and
    // must survive, even with the empty text.
    device.SetBaud(115200);
    device.SetParity(TVUDiSerialParity::pOdd);
    device.SetSendBytesCount(64);
    device.SetSendBytesInterval(20);
    device.SetParamsString(c.params);
    EXPECT_EQ(device.Baud(), c.baud) << c.name;
    EXPECT_EQ(device.Data(), c.data) << c.name;
    EXPECT_EQ(device.Parity(), c.parity) << c.name;
    EXPECT_EQ(device.Stop(), c.stop) << c.name;
    EXPECT_EQ(device.HandShake(), c.handShake) << c.name;
    // HardFlow is true for RTS/CTS only. The DTR/DSR row is a hardware handshake by name, yet it
    // must read false here.
    EXPECT_EQ(device.HardFlow(), c.hardFlow) << c.name;
    EXPECT_EQ(device.SendBytesCount(), 64) << c.name << ": pacing is kept";
    EXPECT_EQ(device.SendBytesInterval(), 20) << c.name;
  }
  TVUDiDevice device;
  // Pacing changes only when the string names it, which is the other half of the rule checked in
  // the loop.
  device.SetParamsString("SENDBYTESCOUNT=256 SENDBYTESINTERVAL=50");
  EXPECT_EQ(device.SendBytesCount(), 256);
  EXPECT_EQ(device.SendBytesInterval(), 50);
  // A parsed value goes through the same kind of range check as the setter: 10 is below the
  // minimum of 50, so it throws.
  EXPECT_THROW(device.SetParamsString("BAUD=10"), Exception);
}

// The bytes a hook port receives: the device's sends as the port sees them.
struct HookCapture {
  // The hook captures this, so the object must stay where it was built and must be alive whenever
  // the device sends. The port string DLL deduces to dtHook, which is what routes the sends to the
  // hook.
  explicit HookCapture(TVUDiDevice &device) {
    device.SetPorta("DLL");
    device.SetHookEnviaString([this](const std::string &cmd) { sends.push_back(cmd); });
  }
  std::vector<std::string> sends;
};

TEST(DevicePosition, PositionalPrintingMovesTheHead) {
  TVUDiDevice device;
  HookCapture port(device);
  device.ImprimePos(2, 5, "X");
  EXPECT_EQ(device.PosImp().X, 2);
  EXPECT_EQ(device.PosImp().Y, 6);
  device.ImprimePos(1, 0, "AB");
  device.ImprimePos(-1, 0, "ignorado");
  device.ImprimePos(1, 3, "");
  // ASSERT stops the test if the count is wrong, since the lines below index the vector and would
  // read past its end.
  ASSERT_EQ(port.sends.size(), 3u);
  EXPECT_EQ(port.sends[0], "\n\n     X");
  EXPECT_EQ(port.sends[1], "\f") << "a line above the head ejects first";
  EXPECT_EQ(port.sends[2], "\n\rAB");
  EXPECT_EQ(device.PosImp().X, 1);
  EXPECT_EQ(device.PosImp().Y, 2);
}

TEST(DeviceLog, StampedLinesWithControlBytesByName) {
  TempDir dir;
  {
    // This device has no log path. It lives in a block of its own and runs before device.log
    // exists, so the directory can be checked for being empty.
    TVUDiDevice semLog;
    semLog.SetPorta("NULL");
    semLog.EnviaString("nada");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "without a log file nothing is written";

  TVUDiDevice device;
  device.SetArqLOG((dir / "device.log").string());
  device.SetPorta("NULL");
  device.Ativar();
  device.EnviaString(std::string("\x1b!", 2));
  // The length is given because the first byte is zero; built from the bare literal, the string
  // would end there and be empty. The eight bytes are 00 07 0D 0A C8, a blank, o and k.
  device.EnviaString(std::string("\x00\x07\x0d\x0a\xc8 ok", 8));
  std::string texto = testsupport::ReadFile(dir / "device.log");
  // The pattern checks the shape of the stamp, not its value, so the test does not depend on the
  // clock. It also requires the line to end in CR LF.
  EXPECT_TRUE(std::regex_search(texto, std::regex(R"(-- \d\d/\d\d \d\d:\d\d:\d\d:\d\d\d EnviaString\(\[ESC\]!\)\r\n)")))
      << texto;
  EXPECT_NE(texto.find("EnviaString([NUL][7][CR][LF][200] ok)"), std::string::npos) << texto;
  // Control bytes with a known name are written by name and the others by decimal value, so 7F
  // comes out as [127]. Printable text passes unchanged, as the "ok" above shows.
  EXPECT_EQ(TraduzirBytesParaLog(std::string("\x01\x02\x03\x05\x06\x08\x09\x0c\x11\x15\x1c\x1d\x7f", 13)),
            "[SOH][STX][ETX][ENQ][ACK][BS][TAB][FF][WAK][NAK][FS][GS][127]");
}

TEST(DeviceLog, FailuresAreLoggedWithTheirClass) {
  TempDir dir;
  TVUDiDevice device;
  device.SetArqLOG((dir / "device.log").string());
  // The failure is both logged and passed on: the caller still receives the exception, and the log
  // line carries its class name before the message.
  EXPECT_THROW(device.Ativar(), Exception);
  auto linhas = LogLines(dir / "device.log");
  EXPECT_EQ(devtest::CountLines(linhas, "Exception: Porta não definida"), 1);
}

TEST(DeviceAssign, CopiesSettingsButNotThePort) {
  TVUDiDevice origem, destino;
  origem.SetPorta("COM2");
  origem.SetBaud(19200);
  origem.SetParity(TVUDiSerialParity::pSpace);
  origem.SetHandShake(TVUDiHandShake::hsDTR_DSR);
  origem.SetSendBytesCount(100);
  origem.SetProcessMessages(false);
  // The counter is captured by reference, so a copy of the hook made by Assign still counts here.
  // It must outlive the sends of both devices.
  int chamadas = 0;
  origem.SetHookEnviaString([&chamadas](const std::string &) { ++chamadas; });
  destino.Assign(origem);
  EXPECT_EQ(destino.Baud(), 19200);
  EXPECT_EQ(destino.Parity(), TVUDiSerialParity::pSpace);
  EXPECT_EQ(destino.HandShake(), TVUDiHandShake::hsDTR_DSR);
  EXPECT_EQ(destino.SendBytesCount(), 100);
  EXPECT_FALSE(destino.ProcessMessages());
  EXPECT_EQ(destino.Porta(), "");
  // Assign left the port empty, so the target needs its own port before it can send. One call
  // counted after one send shows that the copied hook is the one that runs, although the source
  // never opened a hook port.
  destino.SetPorta("DLL");
  destino.EnviaString("x");
  EXPECT_EQ(chamadas, 1);
}

TEST(DeviceDocument, NameDefaultsToTheClassName) {
  TVUDiDevice device;
  EXPECT_EQ(device.NomeDocumento(), "TVUDiDevice");
  // The blanks around the name are trimmed, while the one inside it stays.
  device.SetNomeDocumento("  Cupom 12 ");
  EXPECT_EQ(device.NomeDocumento(), "Cupom 12");
}

TEST(DeviceDriverBase, RefusesAnOwnerlessDriver) {
  try {
    // The constructor itself must throw, so no driver without an owner can come into being.
    TVUDiDeviceClass driver(nullptr);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Dono de TVUDiDeviceClass deve ser TVUDiDevice");
  }
}

}  // namespace
