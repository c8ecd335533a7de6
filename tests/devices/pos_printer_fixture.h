// Helpers of the POS printer tests: a network printer on loopback, a serial Epson that answers its queries.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "device_fixture.h"
#include "devices/pos_printer.h"

namespace pptest {

// A printer listening on 127.0.0.1 at an ephemeral port; gathers what it is sent.
class LoopbackPrinter {
 public:
  LoopbackPrinter() {
    fListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fListen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fListen, 8);
    socklen_t len = sizeof a;
    ::getsockname(fListen, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~LoopbackPrinter() {
    for (int c : fConns) ::close(c);
    ::close(fListen);
  }
  std::string Porta() const { return "TCP:127.0.0.1:" + std::to_string(port); }
  // Accepts every connection made so far and reads until `count` bytes came over all of them or the bound.
  std::string Read(size_t count, int boundMs = 5000) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (fRecebido.size() < count && std::chrono::steady_clock::now() < limit) {
      std::vector<pollfd> fds{{fListen, POLLIN, 0}};
      for (int c : fConns) fds.push_back({c, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      if (fds[0].revents & POLLIN) fConns.push_back(::accept(fListen, nullptr, nullptr));
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        char buf[4096];
        ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
        if (n > 0) fRecebido.append(buf, static_cast<size_t>(n));
      }
    }
    std::string r = fRecebido.substr(0, std::min(count, fRecebido.size()));
    fRecebido.erase(0, r.size());
    return r;
  }
  int Conexoes() const { return static_cast<int>(fConns.size()); }
  int port = 0;

 private:
  int fListen = -1;
  std::vector<int> fConns;
  std::string fRecebido;
};

// An Epson on a serial line (a pseudo-terminal as COM1): answers DLE EOT status and GS I identification
// queries from its tables; everything else is kept as printed bytes.
class EmulatedEpson {
 public:
  EmulatedEpson() {
    root.Link("ttyS0", pty.slavePath);
    fThread = std::thread([this] { Run(); });
  }
  ~EmulatedEpson() {
    fParar = true;
    fThread.join();
  }
  void Status(int n, unsigned char b) {
    std::lock_guard<std::mutex> l(fMutex);
    fStatus[n] = b;
  }
  std::string Impresso() {
    std::lock_guard<std::mutex> l(fMutex);
    return fImpresso;
  }
  int Consultas() const { return fConsultas; }

  devtest::DeviceRootScope root;
  devtest::PtyPair pty;

 private:
  void Run() {
    std::string pendente;
    while (!fParar) {
      pollfd p{pty.master, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        char buf[512];
        ssize_t n = ::read(pty.master, buf, sizeof buf);
        if (n > 0) pendente.append(buf, static_cast<size_t>(n));
      }
      while (!pendente.empty()) {
        const auto b0 = static_cast<unsigned char>(pendente[0]);
        const auto b1 = pendente.size() > 1 ? static_cast<unsigned char>(pendente[1]) : 0;
        if ((b0 == 0x10 && b1 == 0x04) || (b0 == 0x1D && b1 == 0x49)) {
          if (pendente.size() < 3) break;
          Responder(b0, static_cast<unsigned char>(pendente[2]));
          pendente.erase(0, 3);
          ++fConsultas;
        } else {
          std::lock_guard<std::mutex> l(fMutex);
          fImpresso.push_back(pendente[0]);
          pendente.erase(0, 1);
        }
      }
    }
  }
  void Responder(unsigned char cmd, unsigned char n) {
    std::string r;
    if (cmd == 0x10) {
      std::lock_guard<std::mutex> l(fMutex);
      r = std::string(1, static_cast<char>(fStatus.count(n) ? fStatus[n] : 0x12));
    } else {
      static const std::map<unsigned char, std::string> info{{0x42, std::string("_EPSON\0", 7)},
                                                             {0x41, std::string("_1.05\0", 6)},
                                                             {0x43, std::string("_TM-T20\0", 8)},
                                                             {0x44, std::string("_X5C1\0", 6)},
                                                             {0x32, std::string("\x02", 1)}};
      auto it = info.find(n);
      if (it != info.end()) r = it->second;
    }
    if (!r.empty()) pty.Write(r);
  }

  std::thread fThread;
  std::atomic<bool> fParar{false};
  std::atomic<int> fConsultas{0};
  std::mutex fMutex;
  std::map<int, unsigned char> fStatus;
  std::string fImpresso;
};

// What reaches the port of a component on the "NULL" port, captured before the port.
struct Captura {
  explicit Captura(TVUDiPosPrinter &p) {
    p.SetPorta("NULL");
    p.SetOnEnviarStringDevice([this](const std::string &dados, bool &tratado) {
      enviado += dados;
      tratado = true;
    });
  }
  std::string Tirar() {
    std::string r;
    r.swap(enviado);
    return r;
  }
  std::string enviado;
};

}  // namespace pptest
