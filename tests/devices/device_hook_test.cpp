// The hook driver: callbacks for open, close, write and read, and the polling read.
#include "devices/device_hook.h"

#include <gtest/gtest.h>

#include "devices/device.h"

namespace {

// Runs the port named "DLL", whose work is done by callbacks set on the device. The tests go from
// a port with no callbacks, where each operation is a quiet no-op, to the values handed to the
// open, send and close callbacks, and then to the read. The read calls its callback again and
// again until enough has come, and the purge is built on the same callback, so it needs a time
// bound of its own.
TEST(HookPort, WithoutCallbacksOpensClosesSendsAndReadsNothing) {
  TVUDiDevice device;
  device.SetPorta("DLL");
  device.Ativar();
  device.EnviaString("perdido");
  EXPECT_EQ(device.LeString(50, 0, "\r"), "");
  device.Limpar();
  device.Desativar();
}

TEST(HookPort, CallbacksGetThePortParametersAndBytes) {
  TVUDiDevice device;
  std::string porta, params, desativada, enviado;
  device.SetHookAtivar([&](const std::string &p, const std::string &pr) { porta = p, params = pr; });
  device.SetHookDesativar([&](const std::string &p) { desativada = p; });
  device.SetHookEnviaString([&](const std::string &b) { enviado += b; });
  device.SetPorta("DLL:ELGIN");
  device.SetBaud(115200);
  device.Ativar();
  device.EnviaString("\x1b@");
  device.Desativar();
  EXPECT_EQ(porta, "DLL:ELGIN");
  // Baud is the one setting changed; the rest are defaults, and HANDSHAKE keeps its empty value at
  // the end.
  EXPECT_EQ(params, "BAUD=115200 DATA=8 PARITY=N STOP=1 HANDSHAKE=");
  EXPECT_EQ(desativada, "DLL:ELGIN");
  EXPECT_EQ(enviado, "\x1b@");
}

// With a terminator and no count, the loop ends after the first pass that brings something,
// whether or not the terminator is in it. With a count, passes are joined until that many
// characters are there: for 3, "AB" is too short and "CD" makes four, which come back whole as
// "ABCD".
TEST(HookPort, ReadWithTerminatorEndsAfterThePassThatBringsSomething) {
  struct Case {
    const char *name;
    std::vector<std::string> answers;
    int count;
    const char *expected;
    int passes;
  } cases[] = {
      {"answer with the terminator", {"OK\r"}, 0, "OK", 1},
      {"answer without the terminator", {"OK"}, 0, "OK", 1},
      {"empty passes until something comes", {"", "", "A\r"}, 0, "A", 3},
      {"count gathers passes", {"AB", "CD"}, 3, "ABCD", 2},
  };
  for (const auto &c : cases) {
    TVUDiDevice device;
    int passes = 0;
    std::vector<int> pedidos;
    device.SetHookLeString([&](int numBytes, int, std::string &retorno) {
      pedidos.push_back(numBytes);
      // Once the answers run out the callback gives empty strings, so a pass too many shows up in
      // the counter instead of reading past the vector.
      retorno = passes < static_cast<int>(c.answers.size()) ? c.answers[passes] : "";
      ++passes;
    });
    device.SetPorta("DLL");
    // The port is never activated here; the read reaches the callback all the same.
    EXPECT_EQ(device.LeString(2000, c.count, "\r"), c.expected) << c.name;
    EXPECT_EQ(passes, c.passes) << c.name;
    // A count of 0 still asks the callback for one byte.
    EXPECT_EQ(pedidos.front(), std::max(c.count, 1)) << c.name;
  }
}

}  // namespace

namespace {

TEST(HookPort, PurgeOfAStreamingDeviceEndsAfterTheTimeOut) {
  TVUDiDevice device;
  int leituras = 0;
  device.SetHookLeString([&](int, int, std::string &retorno) {
    ++leituras;
    retorno = "0,250kg\r";  // a scale that never stops sending
  });
  device.SetPorta("DLL");
  device.SetTimeOutMilissegundos(300);
  device.Limpar();  // returns: the purge is bounded by the device's time-out
  // More than one read shows that the purge keeps draining and does not stop at the first answer.
  EXPECT_GT(leituras, 1);
}

}  // namespace
