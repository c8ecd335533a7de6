// TCP client: non-blocking connect bounded by the connection time-out, buffered reads with deadlines.
#include "devices/tcp_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Opens a stream socket, sends whole strings through it and appends received bytes to the
// inherited fBuffer for the base class's reads. Connect has to succeed before anything can be sent
// or filled, and CloseSocket brings the object back to the unconnected state. Errors meet in Fail,
// which stores the code and then throws or returns false according to RaiseExcept. Connecting,
// sending and filling each work against a fixed deadline, so retries and partial transfers do not
// lengthen the wait.
std::string Motivo(int err) {
  switch (err) {
    case ECONNREFUSED: return "conexão recusada";
    case ETIMEDOUT: return "tempo de conexão esgotado";
    case EHOSTUNREACH:
    case ENETUNREACH: return "endereço inalcançável";
    case ECONNRESET:
    case EPIPE: return "conexão encerrada pelo equipamento";
    default: return std::string("erro ") + std::to_string(err) + " (" + std::strerror(err) + ")";
  }
}

}  // namespace

TTcpSocket::~TTcpSocket() {
  RaiseExcept = false;
  CloseSocket();
}

// The code is stored before the throw, so LastError holds it in both modes. The false result lets
// Fill report an error with a single return.
bool TTcpSocket::Fail(const std::string &message, int code) {
  fLastError = code;
  if (RaiseExcept) throw ETcpSocketError(message, code);
  return false;
}

void TTcpSocket::Connect(const std::string &host, const std::string &port) {
  // Closing first also empties fBuffer, so bytes of an earlier peer cannot be read as an answer
  // from the new one.
  CloseSocket();
  fDestino = host + ":" + port;
  fLastError = 0;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *lista = nullptr;
  int gai = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &lista);
  if (gai != 0) {
    Fail("Erro ao conectar em " + fDestino + ": endereço não encontrado", ENOENT);
    return;
  }
  int ultimoErro = ETIMEDOUT;
  // One deadline covers the whole address list: with 3000 ms, a first address that uses up 2000
  // leaves 1000 for the next.
  const int64_t deadline = NowMs() + std::max(ConnectionTimeout, 1);
  for (addrinfo *a = lista; a && fFd < 0; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      ultimoErro = errno;
      continue;
    }
    int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int64_t falta = std::max<int64_t>(deadline - NowMs(), 0);
      r = ::poll(&p, 1, static_cast<int>(falta));
      if (r == 1) {
        // A socket also becomes writable when the attempt has failed, so only SO_ERROR tells the
        // outcome. It is copied to errno for the shared failure branch below.
        int soErr = 0;
        socklen_t len = sizeof soErr;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
        r = soErr == 0 ? 0 : -1;
        errno = soErr;
      } else {
        r = -1;
        errno = ETIMEDOUT;
      }
    }
    if (r == 0) {
      int um = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
      fFd = fd;
    } else {
      // Saved before close, which may overwrite errno.
      ultimoErro = errno;
      ::close(fd);
    }
  }
  ::freeaddrinfo(lista);
  if (fFd < 0) Fail("Erro ao conectar em " + fDestino + ": " + Motivo(ultimoErro), ultimoErro);
}

void TTcpSocket::CloseSocket() {
  if (fFd >= 0) ::close(fFd);
  fFd = -1;
  fBuffer.clear();
}

void TTcpSocket::SendString(const std::string &bytes) {
  if (fFd < 0) {
    Fail("Não conectado a " + fDestino, ENOTCONN);
    return;
  }
  size_t enviado = 0;
  // The limit is for the whole string, however many partial sends it takes.
  const int64_t deadline = NowMs() + std::max(ConnectionTimeout, 1);
  while (enviado < bytes.size()) {
    ssize_t n = ::send(fFd, bytes.data() + enviado, bytes.size() - enviado, MSG_NOSIGNAL);
    if (n > 0) {
      enviado += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      Fail("Erro ao enviar para " + fDestino + ": " + Motivo(errno), errno);
      return;
    }
    // Reached when the send buffer is full or the call was interrupted; waits for room, then
    // retries from the first unsent byte.
    pollfd p{fFd, POLLOUT, 0};
    int64_t falta = deadline - NowMs();
    if (falta <= 0 || ::poll(&p, 1, static_cast<int>(falta)) == 0) {
      Fail("Tempo esgotado ao enviar para " + fDestino, ETIMEDOUT);
      return;
    }
  }
  // Pacing happens after the data has gone out: 500 bytes at 1000 bytes per second sleep for 500
  // ms.
  if (MaxSendBandwidth > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(bytes.size()) * 1000 / MaxSendBandwidth));
}

void TTcpSocket::SendByte(uint8_t b) { SendString(std::string(1, static_cast<char>(b))); }

bool TTcpSocket::Fill(int64_t deadlineMs) {
  if (fFd < 0) return Fail("Não conectado a " + fDestino, ENOTCONN);
  for (;;) {
    // A deadline already past becomes a zero wait, so data that has already arrived is still
    // collected before a time-out is reported.
    int64_t falta = std::max<int64_t>(deadlineMs - NowMs(), 0);
    pollfd p{fFd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(falta));
    if (r < 0 && errno == EINTR) continue;
    if (r > 0) {
      char buf[4096];
      ssize_t n = ::recv(fFd, buf, sizeof buf, 0);
      if (n > 0) {
        fBuffer.append(buf, static_cast<size_t>(n));
        return true;
      }
      // Zero bytes from a readable socket mean that the peer closed its side, not that data is
      // still to come.
      if (n == 0) return Fail("Conexão encerrada por " + fDestino, ECONNRESET);
      if (errno != EAGAIN && errno != EINTR) return Fail("Erro ao ler de " + fDestino + ": " + Motivo(errno), errno);
    }
    if (NowMs() >= deadlineMs) return Fail("Tempo esgotado aguardando dados de " + fDestino, ETIMEDOUT);
  }
}

void TTcpSocket::Purge() {
  fBuffer.clear();
  if (fFd < 0) return;
  char buf[4096];
  while (::recv(fFd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
  }
}
