// The spooler driver against a CUPS server of the test's own, whose raw queue copies each job to a file.
#include "devices/device_raw.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "device_fixture.h"
#include "support/cups_server.h"
#include "devices/device.h"
#include "devices/spooler.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The shared cupsd of the printing tests with two queues: "Cupom" (the default) and "Parada"
// (not accepting jobs); both copy jobs to <name>.out.
class CupsServer : public ::testing::Test {
 protected:
  // Starts the private server and waits up to 15 seconds until the spooler lists both queues,
  // since the tests look printers up by name. Start gives an empty string on success and otherwise
  // the reason. A machine where CUPS cannot run skips these tests instead of failing them.
  void SetUp() override {
    const std::string motivo = cups.Start({{"Cupom", true}, {"Parada", false}});
    if (!motivo.empty()) GTEST_SKIP() << motivo;
    auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (SpoolerPrinters().size() < 2 && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (SpoolerPrinters().size() < 2) GTEST_SKIP() << "the spooler does not list the queues";
  }

  // The count is the total expected in the file so far, not the size of the last job, because the
  // jobs of a queue add up in one output.
  std::string Output(const std::string &fila, size_t count) const { return cups.Output(fila, count); }

  testsupport::CupsServer cups;
};

TEST_F(CupsServer, EachSendIsOneRawJobNamedAfterTheDocument) {
  TVUDiDevice device;
  device.SetPorta("RAW:cupom");  // the queue's name in other letter case
  device.SetNomeDocumento("Venda 42");
  device.Ativar();
  // The length is given because printer data is binary: 2 + 8 + 1 = 11 bytes here. In the next
  // send it is essential, as the string ends in a zero byte that a plain literal would lose.
  device.EnviaString(std::string("\x1b@primeiro\n", 11));
  EXPECT_EQ(Output("Cupom", 11), std::string("\x1b@primeiro\n", 11));
  device.EnviaString(std::string("segundo\x1d\x56\x00", 10));
  // The first job's 11 bytes are still at the front, so both jobs arrived unchanged and in order.
  EXPECT_EQ(Output("Cupom", 11 + 10), std::string("\x1b@primeiro\nsegundo\x1d\x56\x00", 21));

  cups_job_t *jobs = nullptr;
  // The 0 asks for the jobs of every user and CUPS_WHICHJOBS_ALL includes finished ones, which
  // these probably are by now.
  int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Cupom", 0, CUPS_WHICHJOBS_ALL);
  // Two sends must make two jobs; this also guards the loop over the array.
  ASSERT_EQ(n, 2);
  for (int i = 0; i < n; ++i) EXPECT_STREQ(jobs[i].title, "Venda 42");
  cupsFreeJobs(n, jobs);
}

TEST_F(CupsServer, PrinterNamesStarAndUnknownNames) {
  TVUDiDevice device;
  EXPECT_EQ(device.DeduzirTipoPorta("Cupom"), TVUDiDeviceType::dtRawPrinter) << "a bare name of the first printer";
  // A queue that refuses jobs is still recognised as a printer, in any letter case.
  EXPECT_EQ(device.DeduzirTipoPorta("PARADA"), TVUDiDeviceType::dtRawPrinter);
  std::vector<std::string> portas;
  device.AcharPortasRAW(portas);
  EXPECT_EQ(portas.size(), 2u);
  // The order of the queues is not fixed, so the name is searched for rather than expected at an
  // index.
  EXPECT_NE(std::find(portas.begin(), portas.end(), "RAW:Cupom"), portas.end());

  device.SetPorta("*");
  device.Ativar();
  // "*" stands for the spooler's default printer, which the server set up as "Cupom".
  EXPECT_EQ(device.DeviceRaw().GetPrinterIndex(), SpoolerDefaultPrinterIndex(SpoolerPrinters()));
  device.EnviaString("padrao");
  EXPECT_EQ(Output("Cupom", 6), "padrao");
  device.Desativar();

  device.SetPorta("RAW:Inexistente");
  try {
    device.Ativar();
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Impressora não encontrada [Inexistente]");
  }
}

// Opening the port succeeds although the queue takes no jobs; the refusal comes with the send. It
// must reach the caller as an exception and also be written to the log with its class name.
TEST_F(CupsServer, RefusedJobIsAnErrorNotAPrintedReceipt) {
  testsupport::TempDir log;
  TVUDiDevice device;
  device.SetArqLOG((log / "device.log").string());
  device.SetPorta("RAW:Parada");
  device.Ativar();
  EXPECT_THROW(device.EnviaString("nunca impresso"), ESpoolerError);
  std::string texto = ReadFile(log / "device.log");
  EXPECT_NE(texto.find("ESpoolerError: Erro ao imprimir em [Parada]"), std::string::npos) << texto;
}

TEST(SpoolerNames, PrinterListMatching) {
  // The second entry reads \\servidor\Caixa 2 once the escapes are resolved.
  const std::vector<std::string> lista = {"Cupom", "\\\\servidor\\Caixa 2", "Etiquetas"};
  struct Case {
    const char *name;
    const char *printer;
    int expected;
  } cases[] = {
      {"same name", "Cupom", 0},
      {"other letter case", "ETIQUETAS", 2},
      {"bare name of a network printer", "caixa 2", 1},
      {"full network name", "\\\\servidor\\Caixa 2", 1},
      {"not installed", "Cozinha", -1},
  };
  // The result is a position in the list, or -1 when nothing fits. A network printer can be given
  // by its full name or by the part after the last backslash.
  for (const auto &c : cases) EXPECT_EQ(TVUDiDeviceRaw::IndexInPrinterList(lista, c.printer), c.expected) << c.name;
}

}  // namespace
