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
#include "devices/device.h"
#include "devices/spooler.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// cupsd in the foreground with its own folders, listening on a socket in a private folder.
// Two queues: "Cupom" (the default) and "Parada" (not accepting jobs); both copy jobs to <name>.out.
class CupsServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "cupsd needs root here to run its back end as root";
    if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/lib/cups/daemon/cups-exec"))
      GTEST_SKIP() << "cupsd is not installed";
    const fs::path d = dir.Path();
    fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
    for (const char *sub : {"root", "bin/backend", "spool", "cache", "state", "log"}) fs::create_directories(d / sub);
    fs::create_directory_symlink("/usr/lib/cups/daemon", d / "bin/daemon");
    WriteFile(d / "bin/backend/copyto",
              "#!/bin/sh\n"
              "if [ $# -eq 0 ]; then echo 'direct copyto \"Unknown\" \"Copy\"'; exit 0; fi\n"
              "out=\"${DEVICE_URI#copyto:}\"\n"
              "if [ $# -ge 6 ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n");
    fs::permissions(d / "bin/backend/copyto", fs::perms::owner_all);  // root-only: cupsd runs it as root
    socket = (d / "cups.sock").string();
    WriteFile(d / "root/cupsd.conf", "Listen " + socket +
                                         "\nLogLevel warn\nBrowsing No\nBrowseLocalProtocols none\nDefaultShared No\n<Location />\nOrder allow,deny\nAllow all\n</Location>\n");
    WriteFile(d / "root/cups-files.conf", "ServerRoot " + (d / "root").string() + "\nServerBin " +
                                              (d / "bin").string() + "\nRequestRoot " + (d / "spool").string() +
                                              "\nCacheDir " + (d / "cache").string() + "\nStateDir " +
                                              (d / "state").string() + "\nTempDir " + (d / "spool").string() +
                                              "\nErrorLog " + (d / "log/error_log").string() + "\nAccessLog " +
                                              (d / "log/access_log").string() + "\nPageLog " +
                                              (d / "log/page_log").string() + "\nUser lp\nGroup lp\nSystemGroup root\n");
    WriteFile(d / "root/printers.conf", "<DefaultPrinter Cupom>\nState Idle\nAccepting Yes\nDeviceURI copyto:" +
                                            (d / "Cupom.out").string() +
                                            "\n</DefaultPrinter>\n<Printer Parada>\nState Idle\nAccepting No\n"
                                            "DeviceURI copyto:" + (d / "Parada.out").string() + "\n</Printer>\n");
    pid = ::fork();
    if (pid == 0) {
      ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (d / "root/cupsd.conf").c_str(), "-s",
              (d / "root/cups-files.conf").c_str(), static_cast<char *>(nullptr));
      ::_exit(127);
    }
    cupsSetServer(socket.c_str());
    auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (SpoolerPrinters().size() < 2 && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (SpoolerPrinters().size() < 2)
      GTEST_SKIP() << "cupsd did not start: " << ReadFile(d / "log/error_log").substr(0, 2000);
  }

  void TearDown() override {
    cupsSetServer(nullptr);
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }

  // What the back end wrote for a queue, once it holds `count` bytes or the bound passed.
  std::string Output(const std::string &fila, size_t count) const {
    auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string r;
    while ((r = ReadFile(dir / (fila + ".out"))).size() < count && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return r;
  }

  testsupport::TempDir dir;
  std::string socket;
  pid_t pid = -1;
};

TEST_F(CupsServer, EachSendIsOneRawJobNamedAfterTheDocument) {
  TVUDiDevice device;
  device.SetPorta("RAW:cupom");  // the queue's name in other letter case
  device.SetNomeDocumento("Venda 42");
  device.Ativar();
  device.EnviaString(std::string("\x1b@primeiro\n", 11));
  EXPECT_EQ(Output("Cupom", 11), std::string("\x1b@primeiro\n", 11));
  device.EnviaString(std::string("segundo\x1d\x56\x00", 10));
  EXPECT_EQ(Output("Cupom", 11 + 10), std::string("\x1b@primeiro\nsegundo\x1d\x56\x00", 21));

  cups_job_t *jobs = nullptr;
  int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Cupom", 0, CUPS_WHICHJOBS_ALL);
  ASSERT_EQ(n, 2);
  for (int i = 0; i < n; ++i) EXPECT_STREQ(jobs[i].title, "Venda 42");
  cupsFreeJobs(n, jobs);
}

TEST_F(CupsServer, PrinterNamesStarAndUnknownNames) {
  TVUDiDevice device;
  EXPECT_EQ(device.DeduzirTipoPorta("Cupom"), TVUDiDeviceType::dtRawPrinter) << "a bare name of the first printer";
  EXPECT_EQ(device.DeduzirTipoPorta("PARADA"), TVUDiDeviceType::dtRawPrinter);
  std::vector<std::string> portas;
  device.AcharPortasRAW(portas);
  EXPECT_EQ(portas.size(), 2u);
  EXPECT_NE(std::find(portas.begin(), portas.end(), "RAW:Cupom"), portas.end());

  device.SetPorta("*");
  device.Ativar();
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
  for (const auto &c : cases) EXPECT_EQ(TVUDiDeviceRaw::IndexInPrinterList(lista, c.printer), c.expected) << c.name;
}

}  // namespace
