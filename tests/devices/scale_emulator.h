// A scale at the far end of a pseudo-terminal: answers each request of its model, or sends by itself.
#pragma once

#include <atomic>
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

}  // namespace devtest
