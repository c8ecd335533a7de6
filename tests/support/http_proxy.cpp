// HttpProxy: reads the CONNECT head, checks the credentials, connects and pumps bytes both ways.
#include "support/http_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace {

// Encodes with OpenSSL's one-shot encoder, which writes four characters for every three bytes
// begun and then a NUL. The buffer has one byte more for that NUL, and the resize cuts it off:
// three bytes in give a buffer of 5 and a result of 4.
std::string Base64(const std::string &s) {
  std::string out(4 * ((s.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), reinterpret_cast<const unsigned char *>(s.data()),
                          static_cast<int>(s.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// MSG_NOSIGNAL turns a write to a peer that has gone into an error return; without it SIGPIPE
// would end the whole test program.
void Enviar(int fd, const std::string &s) { (void)!::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }

}  // namespace

HttpProxy::HttpProxy(std::string user, std::string pass) : user_(std::move(user)), pass_(std::move(pass)) {
  listen_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listen_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(listen_, 8) != 0)
    throw std::runtime_error("proxy: bind failed");
  // The address was bound with port 0, so the kernel picked a free port, and only getsockname can
  // tell which.
  socklen_t len = sizeof addr;
  getsockname(listen_, reinterpret_cast<sockaddr *>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, because Loop polls listen_ at once.
  thread_ = std::thread([this] { Loop(); });
}

// The order matters: once the accepting thread has been joined nothing appends to workers_ any
// more, so the vector can be walked, and listen_ is closed only when nobody polls it.
HttpProxy::~HttpProxy() {
  stop_ = true;
  thread_.join();
  for (auto &w : workers_) w.join();
  close(listen_);
}

std::string HttpProxy::LastTarget() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return target_;
}

void HttpProxy::Loop() {
  while (!stop_) {
    pollfd p{listen_, POLLIN, 0};
    // The 50 ms limit is what lets the loop notice stop_ when no client comes; Serve polls with
    // the same limit for the same reason.
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept(listen_, nullptr, nullptr);
    if (fd >= 0) workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void HttpProxy::Serve(int fd) {
  std::string head;
  char buf[16384];
  while (head.find("\r\n\r\n") == std::string::npos && !stop_) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      close(fd);
      return;
    }
    head.append(buf, static_cast<std::size_t>(n));
  }
  std::string linha = head.substr(0, head.find("\r\n"));
  if (linha.rfind("CONNECT ", 0) != 0) {
    Enviar(fd, "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
    close(fd);
    return;
  }
  std::string alvo = linha.substr(8, linha.find(' ', 8) - 8);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    target_ = alvo;
  }
  if (!user_.empty()) {
    std::string lower = head;
    // Header names ignore case but Base64 does not, so the lower-cased copy only finds the
    // position and the value is cut from the untouched head. Both have the same length, so offsets
    // agree.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto p = lower.find("\r\nproxy-authorization:");
    std::string valor;
    if (p != std::string::npos) {
      // 22 is the length of the text searched for, its leading line break included.
      auto a = p + 22;
      valor = head.substr(a, head.find("\r\n", a) - a);
      valor.erase(0, valor.find_first_not_of(' '));
    }
    if (valor != "Basic " + Base64(user_ + ":" + pass_)) {
      ++refused_;
      Enviar(fd, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"teste\"\r\n"
                 "Content-Length: 0\r\n\r\n");
      close(fd);
      return;
    }
  }
  // Only the port of the target is used; the connection goes to loopback whatever host the client
  // named.
  auto dp = alvo.rfind(':');
  int porta = std::atoi(alvo.substr(dp + 1).c_str());
  int up = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(porta));
  if (connect(up, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    Enviar(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
    close(up);
    close(fd);
    return;
  }
  // Counted before the 200 goes out, so a client that has read the answer already finds its tunnel
  // in Tunnels().
  ++tunnels_;
  Enviar(fd, "HTTP/1.1 200 Connection established\r\n\r\n");
  // A client may send tunnel bytes together with the head; those already read are passed on before
  // the pump starts, or they would be lost.
  std::string resto = head.substr(head.find("\r\n\r\n") + 4);
  if (!resto.empty()) Enviar(up, resto);
  while (!stop_) {
    pollfd ps[2] = {{fd, POLLIN, 0}, {up, POLLIN, 0}};
    if (poll(ps, 2, 50) <= 0) continue;
    bool fim = false;
    for (int i = 0; i < 2; ++i) {
      // A hang-up or error also goes through recv, whose result of zero or less then ends the
      // tunnel on both sides.
      if (!(ps[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = recv(ps[i].fd, buf, sizeof buf, 0);
      if (n <= 0) {
        fim = true;
        break;
      }
      Enviar(i == 0 ? up : fd, std::string(buf, static_cast<std::size_t>(n)));
    }
    if (fim) break;
  }
  close(up);
  close(fd);
}
