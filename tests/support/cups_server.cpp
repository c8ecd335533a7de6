// The cupsd of the printing tests: its folders, configuration, start, queues and shutdown.
#include "support/cups_server.h"

#include <cups/cups.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testsupport {

namespace fs = std::filesystem;

namespace {
// Runs a private cupsd for the printing tests and shuts it down again. Start lays out folders, a
// back-end script and the configuration in the temporary folder, forks the daemon, points the CUPS
// client at its socket and polls Destinos until the queues appear. Output and Jobs then look at
// one queue, and the destructor clears the client settings and ends the process.
int Destinos() {
  cups_dest_t *dests = nullptr;
  const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  cupsFreeDests(n, dests);
  return n;
}
}  // namespace

std::string CupsServer::Start(const std::vector<std::pair<std::string, bool>> &filas) {
  if (::geteuid() != 0) return "cupsd needs root here to run its back end as root";
  if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/lib/cups/daemon/cups-exec")) return "cupsd is not installed";
  const fs::path d = dir_.Path();
  // The server is configured to use the user lp, which must be able to pass through this folder.
  fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                         fs::perms::others_exec);
  for (const char *sub : {"root", "bin/backend", "spool", "cache", "state", "log"}) fs::create_directories(d / sub);
  // ServerBin points at the private bin folder, so the helper programs have to be reachable from
  // there.
  fs::create_directory_symlink("/usr/lib/cups/daemon", d / "bin/daemon");
  // Called without arguments, a back end lists its devices. For a job, the sixth argument names
  // the file; with fewer, the data comes on standard input.
  WriteFile(d / "bin/backend/copyto",
            "#!/bin/sh\n"
            "if [ $# -eq 0 ]; then echo 'direct copyto \"Unknown\" \"Copy\"'; exit 0; fi\n"
            "out=\"${DEVICE_URI#copyto:}\"\n"
            "if [ $# -ge 6 ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n");
  fs::permissions(d / "bin/backend/copyto", fs::perms::owner_all);  // root-only: cupsd runs it as root
  socket_ = (d / "cups.sock").string();
  WriteFile(d / "root/cupsd.conf", "Listen " + socket_ +
                                       "\nLogLevel warn\nBrowsing No\nBrowseLocalProtocols none\nDefaultShared No\n"
                                       "<Location />\nOrder allow,deny\nAllow all\n</Location>\n");
  WriteFile(d / "root/cups-files.conf",
            "ServerRoot " + (d / "root").string() + "\nServerBin " + (d / "bin").string() + "\nRequestRoot " +
                (d / "spool").string() + "\nCacheDir " + (d / "cache").string() + "\nStateDir " +
                (d / "state").string() + "\nTempDir " + (d / "spool").string() + "\nErrorLog " +
                (d / "log/error_log").string() + "\nAccessLog " + (d / "log/access_log").string() + "\nPageLog " +
                (d / "log/page_log").string() + "\nUser lp\nGroup lp\nSystemGroup root\n");
  std::string printers;
  for (size_t i = 0; i < filas.size(); ++i) {
    const auto &[nome, aceita] = filas[i];
    const std::string tag = i == 0 ? "DefaultPrinter" : "Printer";
    printers += "<" + tag + " " + nome + ">\nState Idle\nAccepting " + (aceita ? "Yes" : "No") +
                "\nDeviceURI copyto:" + (d / (nome + ".out")).string() + "\n</" + tag + ">\n";
  }
  WriteFile(d / "root/printers.conf", printers);
  // The option -f keeps cupsd in the foreground, so pid_ is the daemon itself and can be signalled
  // later. If exec fails, _exit leaves the child without running the test program's exit handlers.
  pid_ = ::fork();
  if (pid_ == 0) {
    ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (d / "root/cupsd.conf").c_str(), "-s",
            (d / "root/cups-files.conf").c_str(), static_cast<char *>(nullptr));
    ::_exit(127);
  }
  // Must come before the polling, or Destinos would count the queues of another server.
  cupsSetServer(socket_.c_str());
  ::setenv("CUPS_SERVER", socket_.c_str(), 1);
  auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (Destinos() < static_cast<int>(filas.size()) && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (Destinos() < static_cast<int>(filas.size()))
    return "cupsd did not start: " + ReadFile(d / "log/error_log").substr(0, 2000);
  return {};
}

CupsServer::~CupsServer() {
  cupsSetServer(nullptr);
  ::unsetenv("CUPS_SERVER");
  // With pid_ at -1, kill would signal every process it may reach.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Allows 100 times 50 ms, about 5 seconds, for an orderly end before SIGKILL; waitpid also reaps
  // the child.
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

std::string CupsServer::Output(const std::string &fila, size_t count) const {
  auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string r;
  while ((r = ReadFile(dir_.Path() / (fila + ".out"))).size() < count && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // After a timeout this may be shorter than count, so callers must compare the content.
  return r;
}

int CupsServer::Jobs(const std::string &fila) const {
  cups_job_t *jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, fila.c_str(), 0, CUPS_WHICHJOBS_ALL);
  cupsFreeJobs(n, jobs);
  return n;
}

}  // namespace testsupport
