// The loopback printer of the tests: one connection a printout, read until the sender closes it.
#include "support/loopback_printer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TImpressoraLoopback::TImpressoraLoopback() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, which makes bind choose a free one; getsockname reads it back for
  // Porta().
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
  ::listen(fd_, 8);
  socklen_t n = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n);
  porta_ = ntohs(a.sin_port);
}

TImpressoraLoopback::~TImpressoraLoopback() { ::close(fd_); }

std::string TImpressoraLoopback::Porta() const { return "TCP:127.0.0.1:" + std::to_string(porta_); }

std::string TImpressoraLoopback::Recebido() {
  // The kernel completes connections in the listen queue, so a sender can connect and write before
  // this is called; a readable listening socket means one is waiting.
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 2000) <= 0) return {};
  int c = ::accept(fd_, nullptr, nullptr);
  std::string bytes;
  char buf[4096];
  for (;;) {
    pollfd q{c, POLLIN, 0};
    // Two seconds of silence also end the printout, and what has come so far is returned.
    if (::poll(&q, 1, 2000) <= 0) break;
    ssize_t r = ::read(c, buf, sizeof buf);
    if (r <= 0) break;
    bytes.append(buf, size_t(r));
  }
  ::close(c);
  return bytes;
}

// Waits up to 100 ms for a connection but does not accept it, so one that did come is still there
// for Recebido().
bool TImpressoraLoopback::Nada() {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 100) == 0;
}
