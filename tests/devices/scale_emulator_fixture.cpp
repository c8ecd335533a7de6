// The scale emulator of the scale tests.
#include "devices/scale_emulator.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace devtest {

// Plays a scale at one end of a pseudo-terminal from a thread of its own, started once the other
// members are set and joined by the destructor. Rodar logs incoming bytes under the mutex for
// Recebido and calls Responder when they end with the request, or on a timer when the request is
// empty.
ScaleEmulator::ScaleEmulator(int masterFd, std::string pedido, std::vector<std::string> respostas, int periodoMs)
    : fFd(masterFd), fPedido(std::move(pedido)), fRespostas(std::move(respostas)), fPeriodoMs(periodoMs) {
  fThread = std::thread([this] { Rodar(); });
}

ScaleEmulator::~ScaleEmulator() {
  fParar = true;
  fThread.join();
}

std::string ScaleEmulator::Recebido() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fRecebido;
}

void ScaleEmulator::Responder() {
  if (fRespostas.empty()) return;
  const std::string &r = fRespostas[std::min(fProxima, fRespostas.size() - 1)];
  ++fProxima;
  if (!r.empty() && ::write(fFd, r.data(), r.size()) < 0) return;
}

void ScaleEmulator::Rodar() {
  using Clock = std::chrono::steady_clock;
  auto proximoEnvio = Clock::now();
  while (!fParar) {
    pollfd p{fFd, POLLIN, 0};
    // The 10 ms limit lets the loop notice fParar on a quiet line, so the destructor's join can
    // return.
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
          // Emptied so that bytes already answered cannot count towards the next match.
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
