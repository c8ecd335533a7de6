// The TCP driver against a loopback listener: host and port parsing, paced sends, reads, time-outs and refusals.
#include "devices/device_tcp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <thread>

#include "device_fixture.h"
#include "devices/device.h"
#include "devices/tcp_socket.h"

namespace {

// A printer on 127.0.0.1 at an ephemeral port: takes one connection, answers what the test queues.
class LoopbackPrinter {
 public:
  // Listens on the loopback address with port 0, which lets the system choose a free port. The
  // number is read back with getsockname, so tests running side by side cannot collide.
  LoopbackPrinter() {
    fListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fListen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fListen, 4);
    socklen_t len = sizeof a;
    ::getsockname(fListen, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~LoopbackPrinter() {
    if (fConn >= 0) ::close(fConn);
    ::close(fListen);
  }
  // Takes one connection within the bound. Read and Write use the socket stored here, so a test
  // has to call this, and see it succeed, before either of them.
  bool Accept(int boundMs = 5000) {
    pollfd p{fListen, POLLIN, 0};
    if (::poll(&p, 1, boundMs) != 1) return false;
    fConn = ::accept(fListen, nullptr, nullptr);
    return fConn >= 0;
  }
  // MSG_NOSIGNAL keeps a send to a closed peer from killing the test process with SIGPIPE.
  void Write(const std::string &bytes) const { ::send(fConn, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Gathers until at least `count` bytes are there, and may return more if they came together. It
  // gives back what it has when the bound passes or the peer closes, so a shortfall shows up in
  // the caller's comparison.
  std::string Read(size_t count, int boundMs = 5000) const {
    std::string r;
    auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (r.size() < count && std::chrono::steady_clock::now() < limit) {
      pollfd p{fConn, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      ssize_t n = ::recv(fConn, buf, sizeof buf, 0);
      if (n <= 0) break;
      r.append(buf, static_cast<size_t>(n));
    }
    return r;
  }
  // A port nothing listens on: this listener's own, once closed.
  static int ClosedPort() {
    // The port is copied into the result before the destructor closes the listener, so the number
    // returned is one that was just given up.
    LoopbackPrinter p;
    return p.port;
  }

  int port = 0;

 private:
  // -1 means no socket; the destructor relies on it to leave out a connection that was never
  // accepted.
  int fListen = -1;
  int fConn = -1;
};

// One connection serves the whole sequence: a send in pieces, reads by terminator and by count, a
// read that times out, a purge and the close. The order matters, since each step expects the input
// to be as the one before left it.
TEST(TcpPort, SendsInPiecesAndReadsTheAnswer) {
  LoopbackPrinter printer;
  testsupport::TempDir log;
  TVUDiDevice device;
  device.SetArqLOG((log / "device.log").string());
  device.SetPorta("TCP:127.0.0.1:" + std::to_string(printer.port));
  device.SetSendBytesCount(4);
  device.Ativar();
  ASSERT_TRUE(printer.Accept());
  EXPECT_EQ(device.DeviceTCP().IP(), "127.0.0.1");
  device.EnviaString("\x1b@cupom");
  EXPECT_EQ(printer.Read(7), "\x1b@cupom");
  // The seven bytes go out as 4 and 3, and the log gives the configured size for both.
  EXPECT_EQ(devtest::CountLines(devtest::LogLines(log / "device.log"), "  BytesToSend:4"), 2);
  printer.Write("OK\rmais");
  EXPECT_EQ(device.LeString(2000, 0, "\r"), "OK");
  // "mais" came in the same packet as the first answer; what follows the terminator is kept for
  // this read.
  EXPECT_EQ(device.LeString(2000, 4), "mais");
  EXPECT_THROW(device.LeString(200, 1), ETcpSocketError) << "nothing more comes: the read times out";
  printer.Write("velho");
  // Asks for zero bytes, so it returns at once without touching the socket.
  EXPECT_EQ(printer.Read(0, 0), "");
  // Waits up to a second for all five bytes to arrive; a purge before that would leave late ones
  // behind and the count below would not be 0.
  for (int i = 0; i < 100 && device.BytesParaLer() < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  device.Limpar();
  EXPECT_EQ(device.BytesParaLer(), 0);
  device.Desativar();
  EXPECT_FALSE(device.Socket().IsConnected());
}

// A missing and an empty port part both give 9100, and a long one is cut rather than refused:
// 1234567 becomes 12345. The prefix is accepted in lower case too.
TEST(TcpPort, PortPartDefaultsTo9100AndIsCutToFiveCharacters) {
  struct Case {
    const char *name;
    const char *port;
    const char *host;
    const char *tcpPort;
  } cases[] = {
      {"no port part", "TCP:127.0.0.1", "127.0.0.1", "9100"},
      {"empty port part", "TCP:127.0.0.1:", "127.0.0.1", "9100"},
      {"port part too long", "tcp:127.0.0.1:1234567", "127.0.0.1", "12345"},
  };
  for (const auto &c : cases) {
    TVUDiDevice device;
    device.SetTimeOutMilissegundos(500);
    device.SetPorta(c.port);
    try {
      // The port text is taken apart during the open, so it has to be tried even though it will
      // usually fail. Host and port stay readable afterwards, whether the connection was made or
      // not.
      device.Ativar();
      device.Desativar();
    } catch (const Exception &) {
      // nothing needs to listen there: only the parsing is checked
    }
    EXPECT_EQ(device.DeviceTCP().IP(), c.host) << c.name;
    EXPECT_EQ(device.DeviceTCP().Porta(), c.tcpPort) << c.name;
  }
}

TEST(TcpPort, RefusedConnectionRaisesAndLeavesTheDeviceClosed) {
  TVUDiDevice device;
  device.SetTimeOutMilissegundos(1000);
  device.SetPorta("TCP:127.0.0.1:" + std::to_string(LoopbackPrinter::ClosedPort()));
  try {
    device.Ativar();
    FAIL();
  } catch (const ETcpSocketError &e) {
    // Looks for the reason inside the message, so the wording around it is free to change.
    EXPECT_NE(std::string(e.what()).find("conexão recusada"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(device.Ativo());
}

TEST(TcpPort, ConnectionThatIsNeverAcceptedTimesOut) {
  // A listener with a full accept queue drops new connections: the connect waits for its time-out.
  int fila = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fila, reinterpret_cast<sockaddr *>(&a), sizeof a);
  ::listen(fila, 0);
  socklen_t len = sizeof a;
  ::getsockname(fila, reinterpret_cast<sockaddr *>(&a), &len);
  std::vector<int> ocupando;
  // With a backlog of 0 the queue holds very little, and four clients that are never accepted are
  // enough to fill it. They are non-blocking because the later ones would otherwise hang in
  // connect themselves.
  for (int i = 0; i < 4; ++i) {
    int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ocupando.push_back(c);
  }
  // Gives the handshakes time to finish, so the queue is full before the device tries.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  TVUDiDevice device;
  device.SetTimeOutMilissegundos(300);
  device.SetPorta("TCP:127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
  try {
    device.Ativar();
    // ADD_FAILURE does not return from the test as FAIL would, so the sockets below are still
    // closed.
    ADD_FAILURE() << "connected to a full queue";
  } catch (const ETcpSocketError &e) {
    EXPECT_NE(std::string(e.what()).find("tempo de conexão esgotado"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(device.Ativo());
  for (int c : ocupando) ::close(c);
  ::close(fila);
}

}  // namespace
