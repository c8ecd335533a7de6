// A scale at the far end of a pseudo-terminal (shared by the device and screen tests): answers each request
// of its model, or sends by itself.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devtest {

class ScaleEmulator {
 public:
  // Each time what arrived ends with `pedido`, the next answer is written (the last one again when they run
  // out). An empty `pedido` stands for a scale that sends its answers by itself every `periodoMs`.
  // No answers at all is a silent scale.
  ScaleEmulator(int masterFd, std::string pedido, std::vector<std::string> respostas, int periodoMs = 100);
  ~ScaleEmulator();
  ScaleEmulator(const ScaleEmulator &) = delete;
  ScaleEmulator &operator=(const ScaleEmulator &) = delete;

  // Every byte the port sent so far.
  std::string Recebido() const;

 private:
  void Rodar();
  void Responder();

  int fFd;
  std::string fPedido;
  std::vector<std::string> fRespostas;
  int fPeriodoMs;
  size_t fProxima = 0;
  std::string fPendente;
  mutable std::mutex fMutex;
  std::string fRecebido;
  std::atomic<bool> fParar{false};
  std::thread fThread;
};

inline ScaleEmulator::ScaleEmulator(int masterFd, std::string pedido, std::vector<std::string> respostas, int periodoMs)
    : fFd(masterFd), fPedido(std::move(pedido)), fRespostas(std::move(respostas)), fPeriodoMs(periodoMs) {
  fThread = std::thread([this] { Rodar(); });
}

inline ScaleEmulator::~ScaleEmulator() {
  fParar = true;
  fThread.join();
}

inline std::string ScaleEmulator::Recebido() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fRecebido;
}

inline void ScaleEmulator::Responder() {
  if (fRespostas.empty()) return;
  const std::string &r = fRespostas[std::min(fProxima, fRespostas.size() - 1)];
  ++fProxima;
  if (!r.empty() && ::write(fFd, r.data(), r.size()) < 0) return;
}

inline void ScaleEmulator::Rodar() {
  using Clock = std::chrono::steady_clock;
  auto proximoEnvio = Clock::now();
  while (!fParar) {
    pollfd p{fFd, POLLIN, 0};
    if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
      char buf[512];
      ssize_t n = ::read(fFd, buf, sizeof buf);
      if (n > 0) {
        {
          std::lock_guard<std::mutex> lock(fMutex);
          fRecebido.append(buf, static_cast<size_t>(n));
        }
        fPendente.append(buf, static_cast<size_t>(n));
        if (!fPedido.empty() && fPendente.size() >= fPedido.size() &&
            fPendente.compare(fPendente.size() - fPedido.size(), fPedido.size(), fPedido) == 0) {
          fPendente.clear();
          Responder();
        }
      }
    }
    if (fPedido.empty() && Clock::now() >= proximoEnvio) {
      Responder();
      proximoEnvio = Clock::now() + std::chrono::milliseconds(fPeriodoMs);
    }
  }
}

}  // namespace devtest
