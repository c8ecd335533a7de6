// A cupsd of the test's own: raw queues whose back end appends each job to <queue>.out in a private folder.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/test_paths.h"

namespace testsupport {

class CupsServer {
 public:
  CupsServer() = default;
  ~CupsServer();
  CupsServer(const CupsServer &) = delete;
  CupsServer &operator=(const CupsServer &) = delete;

  // Starts cupsd in the foreground with the queues (name, accepting jobs); the first is the
  // default. Points this process's CUPS client (cupsSetServer and CUPS_SERVER) at it. Empty
  // on success, else why the server cannot run here (the test then skips).
  std::string Start(const std::vector<std::pair<std::string, bool>> &filas);
  // What the back end wrote for a queue, once it holds `count` bytes or 20 s passed.
  std::string Output(const std::string &fila, size_t count) const;
  // The number of jobs the server took for a queue (all states).
  int Jobs(const std::string &fila) const;
  const std::string &Socket() const { return socket_; }
  const std::filesystem::path &Dir() const { return dir_.Path(); }

 private:
  TempDir dir_;
  std::string socket_;
  pid_t pid_ = -1;
};

}  // namespace testsupport
