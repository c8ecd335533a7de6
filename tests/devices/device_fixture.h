// Helpers of the device tests: a pseudo-terminal pair, a private device folder and log reading.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/port_names.h"
#include "support/test_paths.h"

namespace devtest {

// A pseudo-terminal: the slave is the port under test, the master the peer at the other end of the line.
class PtyPair {
 public:
  PtyPair() {
    char nome[256] = {};
    if (::openpty(&master, &slave, nome, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    slavePath = nome;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~PtyPair() {
    ::close(master);
    ::close(slave);
  }
  PtyPair(const PtyPair &) = delete;
  PtyPair &operator=(const PtyPair &) = delete;

  void Write(const std::string &bytes) const {
    if (::write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("pty write failed");
  }
  // What the port sent, gathered until `count` bytes came or the bound passed.
  std::string Read(size_t count, int boundMs = 5000) const {
    std::string r;
    auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (r.size() < count && std::chrono::steady_clock::now() < limit) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) r.append(buf, static_cast<size_t>(n));
    }
    return r;
  }

  int master = -1;
  int slave = -1;
  std::string slavePath;
};

// A folder standing in for /dev while it lives: COM and LPT names resolve into it.
class DeviceRootScope {
 public:
  DeviceRootScope() : fAnterior(DeviceRoot()) { SetDeviceRootForTests(fDir.Path().string()); }
  ~DeviceRootScope() { SetDeviceRootForTests(fAnterior); }
  std::filesystem::path operator/(const std::string &nome) const { return fDir / nome; }
  const std::filesystem::path &Path() const { return fDir.Path(); }
  void Link(const std::string &nome, const std::string &alvo) const {
    std::filesystem::create_directories((fDir / nome).parent_path());
    std::filesystem::create_symlink(alvo, fDir / nome);
  }

 private:
  testsupport::TempDir fDir;
  std::string fAnterior;
};

// The log's lines without their "-- dd/mm hh:nn:ss:zzz " stamp.
inline std::vector<std::string> LogLines(const std::filesystem::path &log) {
  std::vector<std::string> linhas;
  std::string texto = testsupport::ReadFile(log);
  size_t pos = 0;
  while (pos < texto.size()) {
    size_t fim = texto.find("\r\n", pos);
    if (fim == std::string::npos) fim = texto.size();
    std::string linha = texto.substr(pos, fim - pos);
    linhas.push_back(linha.size() > 22 ? linha.substr(22) : linha);
    pos = fim + 2;
  }
  return linhas;
}

inline int CountLines(const std::vector<std::string> &linhas, const std::string &linha) {
  int n = 0;
  for (const auto &l : linhas) n += l == linha;
  return n;
}

}  // namespace devtest
