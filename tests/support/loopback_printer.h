// A network receipt or order printer on 127.0.0.1 at an ephemeral port, for the tests that print.
#pragma once

#include <string>

class TImpressoraLoopback {
 public:
  TImpressoraLoopback();
  ~TImpressoraLoopback();
  TImpressoraLoopback(const TImpressoraLoopback &) = delete;
  TImpressoraLoopback &operator=(const TImpressoraLoopback &) = delete;

  // The port as the till's port files write it: "TCP:127.0.0.1:<port>".
  std::string Porta() const;
  // The bytes of the next printout; empty when none came within two seconds.
  std::string Recebido();
  // True when no printout is waiting.
  bool Nada();

 private:
  int fd_ = -1;
  int porta_ = 0;
};
