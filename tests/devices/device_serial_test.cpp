// The serial driver on pseudo-terminals: framing, paced pieces, reads, time-outs, line test, failures and port search.
#include "devices/device_serial.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <thread>

#include "device_fixture.h"
#include "devices/device.h"
#include "devices/serial_port.h"

namespace {

using devtest::DeviceRootScope;
using devtest::LogLines;
using devtest::PtyPair;

// Puts a pseudo-terminal behind COM1, so the driver opens a real terminal device while the test
// plays the peer on the master side. The tests write on one end and check the other, along with
// the termios settings and the device log. SetUp leaves the port closed, so a test can change
// settings first and then call Ativar. Members are destroyed in reverse order: the device goes
// first, while its terminal, log folder and device root still exist.
class SerialPort : public ::testing::Test {
 protected:
  void SetUp() override {
    root.Link("ttyS0", pty.slavePath);  // COM1
    device.SetArqLOG((log.Path() / "device.log").string());
    device.SetPorta("COM1");
    device.SetTimeOutMilissegundos(1000);
  }

  DeviceRootScope root;
  PtyPair pty;
  testsupport::TempDir log;
  TVUDiDevice device;
};

TEST_F(SerialPort, AppliesTheFramingOfTheSettings) {
  // One string sets the whole framing; HARDFLOW is a bare word without a value.
  device.SetParamsString("BAUD=19200 DATA=7 PARITY=E STOP=2 HARDFLOW");
  device.Ativar();
  termios tio{};
  ASSERT_EQ(::tcgetattr(pty.slave, &tio), 0);
  // The pseudo-terminal driver forces 8 bits without parity; speed, stop bits and flow are kept.
  EXPECT_EQ(::cfgetospeed(&tio), B19200);
  EXPECT_TRUE(tio.c_cflag & CSTOPB);
  EXPECT_TRUE(tio.c_cflag & CRTSCTS);

  device.SetBaud(4800);  // applied at once to the open port
  device.SetSoftFlow(true);
  ASSERT_EQ(::tcgetattr(pty.slave, &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), B4800);
  // Turning software flow control on replaces the hardware one set by HARDFLOW; the two do not
  // stay on together.
  EXPECT_FALSE(tio.c_cflag & CRTSCTS);
  EXPECT_TRUE(tio.c_iflag & IXON);
}

// 1000 bytes in pieces of 256 give 256, 256, 256 and 232. The peer tells the pieces apart by
// silence, so it has to read in a thread of its own while the send is still running.
TEST_F(SerialPort, SendsInPacedPieces) {
  device.SetSendBytesCount(256);
  device.SetSendBytesInterval(150);
  device.Ativar();
  std::string dados;
  for (int i = 0; i < 1000; ++i) dados += static_cast<char>('A' + i % 26);
  // The peer splits what arrives at the pauses between pieces.
  std::vector<size_t> pecas;
  std::string recebido;
  std::thread peer([&] {
    std::string atual;
    auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (recebido.size() + atual.size() < dados.size() && std::chrono::steady_clock::now() < limite) {
      pollfd p{pty.master, POLLIN, 0};
      // 75 ms without data counts as a pause. That is half the 150 ms interval, short enough to
      // fall inside each gap and long enough to bridge small delays within a piece.
      if (::poll(&p, 1, 75) <= 0) {
        if (!atual.empty()) pecas.push_back(atual.size()), recebido += atual, atual.clear();
        continue;
      }
      char buf[4096];
      ssize_t n = ::read(pty.master, buf, sizeof buf);
      if (n > 0) atual.append(buf, static_cast<size_t>(n));
    }
    if (!atual.empty()) pecas.push_back(atual.size()), recebido += atual;
  });
  device.EnviaString(dados);
  // The vectors are filled by the thread without a lock, so they may be read only after the join.
  peer.join();
  EXPECT_EQ(recebido, dados);
  // A loaded machine may merge two pieces at the peer, never split one: every pause
  // the peer sees falls on a piece boundary (256, 512, 768), and there is at least one.
  size_t fim = 0;
  // The last entry is left out, as its end is the end of the data and not a pause.
  for (size_t i = 0; i + 1 < pecas.size(); ++i) {
    // Running end of the pieces seen. If the first two arrive merged, the entries start with 512
    // and then 256, and the ends 512 and 768 are still boundaries.
    fim += pecas[i];
    EXPECT_EQ(fim % 256, 0u) << "a pause inside a piece at byte " << fim;
  }
  EXPECT_GE(pecas.size(), 2u);
  if (!pecas.empty()) {
    // The remainder allows for a merge as well: 256 + 232 = 488, and 488 % 256 is again 232.
    EXPECT_EQ(pecas.back() % 256, 232u) << "the last piece holds the 232 bytes left";
  }
  auto linhas = LogLines(log.Path() / "device.log");
  // The log shows the configured size even for the last piece of 232 bytes, so there are four
  // equal lines.
  EXPECT_EQ(devtest::CountLines(linhas, "  BytesToSend:256"), 4);
  // The pause follows the last piece too, which makes four pauses and not three.
  EXPECT_EQ(devtest::CountLines(linhas, "  Sleep(150)"), 4);
}

TEST_F(SerialPort, ReadsByCountTerminatorAndTimeOut) {
  device.Ativar();
  pty.Write("OK\rRESTO");
  // The terminator ends the read and is taken off the line, but it is not part of the result.
  EXPECT_EQ(device.LeString(1000, 0, "\r"), "OK");
  EXPECT_EQ(device.LeString(1000, 5), "RESTO") << "what follows the terminator waits for the next read";
  pty.Write("\x06");
  EXPECT_EQ(device.LeByte(1000), 6);
  try {
    // Nothing is waiting, so the four bytes cannot come and the 200 ms run out.
    device.LeString(200, 4);
    FAIL() << "a read that does not complete in time raises";
  } catch (const ESerialPortError &e) {
    EXPECT_EQ(e.Code(), kSerialErroTempoEsgotado);
  }
  pty.Write("lixo");
  // Reading one byte first makes sure the text has arrived; otherwise the purge could run on an
  // empty buffer and prove nothing.
  device.LeString(1000, 1);
  device.Limpar();
  EXPECT_EQ(device.BytesParaLer(), 0);
  device.EnviaByte(0x1b);
  EXPECT_EQ(pty.Read(1), "\x1b");
}

TEST_F(SerialPort, OpenPassesTheTimeOutAndReportsItsStatus) {
  std::vector<THookSerialReason> eventos;
  device.SetOnStatus([&](void *, THookSerialReason r, const std::string &) { eventos.push_back(r); });
  device.SetTimeOutMilissegundos(1234);
  device.Ativar();
  // An odd value such as 1234 cannot be mistaken for a default.
  EXPECT_EQ(device.Serial().DeadlockTimeout, 1234);
  device.Desativar();
  // Must be an assertion that stops the test, because front() and back() on an empty vector are
  // undefined.
  ASSERT_FALSE(eventos.empty());
  EXPECT_EQ(eventos.front(), THookSerialReason::HR_Connect);
  EXPECT_EQ(eventos.back(), THookSerialReason::HR_SerialClose);
}

TEST_F(SerialPort, LineTestFollowsTheHandshake) {
  EXPECT_FALSE(device.EmLinha(1)) << "a closed port is not on line";
  device.Ativar();
  EXPECT_TRUE(device.EmLinha(1));
  device.SetHandShake(TVUDiHandShake::hsDTR_DSR);
  // The result changes with the handshake alone: with DTR/DSR the test looks at a line the
  // pseudo-terminal never raises.
  EXPECT_FALSE(device.EmLinha(1)) << "a pseudo-terminal has no DSR line";
}

TEST_F(SerialPort, GivesUpAfterTenPiecesTheLineRefuses) {
  // Software flow control has to be on before the open, or the XOFF would arrive as ordinary data
  // and the line would not stop.
  device.SetSoftFlow(true);
  // A short time-out keeps ten refused pieces down to a fraction of a second.
  device.SetTimeOutMilissegundos(20);
  device.Ativar();
  // XOFF stops the line; the marker after it shows the stop has been taken in.
  pty.Write("\x13m");
  for (int i = 0; i < 200 && device.Serial().WaitingData() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Drops the marker byte, which has done its work.
  device.Limpar();
  try {
    device.EnviaString(std::string(200000, 'x'));
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Erro ao enviar dados para a porta: COM1");
  }
  auto linhas = LogLines(log.Path() / "device.log");
  EXPECT_EQ(devtest::CountLines(linhas, "  FailCount:10"), 1);
  // Ten is the limit itself: the tenth failure is logged and then raises, so an eleventh is never
  // tried.
  EXPECT_EQ(devtest::CountLines(linhas, "  FailCount:11"), 0);
  EXPECT_EQ(devtest::CountLines(linhas, "Exception: Erro ao enviar dados para a porta: COM1"), 1);
}

TEST_F(SerialPort, MissingPortFailsAndStaysClosed) {
  device.Desativar();
  device.SetPorta("COM9");
  try {
    device.Ativar();
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Porta COM9 não encontrada");
  }
  EXPECT_FALSE(device.Ativo());
  // Both levels are checked, the device's active flag and the serial port beneath it.
  EXPECT_FALSE(device.Serial().IsOpen());
}

// Three candidates exist and two must drop out: COM1 because it is already open, and COM17 because
// a regular file is not a terminal.
TEST_F(SerialPort, SearchListsOnlyThePortsThatOpen) {
  PtyPair outra;
  root.Link("ttyACM0", outra.slavePath);                      // COM33, free
  testsupport::WriteFile(root / "ttyUSB0", "not a terminal");  // COM17
  device.Ativar();                                             // COM1 is taken by the driver
  std::vector<std::string> portas;
  device.AcharPortasSeriais(portas, 64);
  EXPECT_EQ(portas, (std::vector<std::string>{"COM33"}));
  // The search must not disturb the port already in use, so the send after it still reaches the
  // peer.
  device.EnviaString("ainda aberta");
  EXPECT_EQ(pty.Read(12), "ainda aberta");
}

// Each kind of device has 16 names: COM1 to COM16 for ttyS, COM17 to COM32 for ttyUSB and COM33 to
// COM48 for ttyACM. COM49 is past the end and gives an empty path, as does a name without a
// number.
TEST(SerialPortNames, ComAndLptNamesMapToDevicePaths) {
  DeviceRootScope root;
  const std::string r = root.Path().string();
  struct Case {
    const char *name;
    std::string port;
    std::string expected;
  } cases[] = {
      {"first board port", "COM1", r + "/ttyS0"},
      {"last board port", "COM16", r + "/ttyS15"},
      {"first USB adapter", "COM17", r + "/ttyUSB0"},
      {"first CDC device", "COM33", r + "/ttyACM0"},
      {"beyond the table", "COM49", ""},
      {"windows device path", "\\\\.\\COM2", r + "/ttyS1"},
      {"device path as it is", "/dev/ttyUSB3", "/dev/ttyUSB3"},
      {"not a COM name", "COMX", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(SerialDevicePath(c.port), c.expected) << c.name;
  // The reverse direction: ttyACM starts at COM33, so ttyACM1 is 33 + 1 = 34.
  EXPECT_EQ(ComNameForDevicePath("/dev/ttyACM1"), "COM34");
  // No lp0 exists in this root, and the parallel path is still the answer when there is no USB
  // node to fall back on.
  EXPECT_EQ(ParallelDevicePath("LPT1"), r + "/lp0");
  root.Link("usb/lp1", "/dev/null");
  EXPECT_EQ(ParallelDevicePath("LPT2"), r + "/usb/lp1") << "the USB printer node when no parallel port exists";
}

}  // namespace
