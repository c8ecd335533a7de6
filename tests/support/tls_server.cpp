// The loopback HTTPS server: one connection at a time, every wait bounded.
#include "support/tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

TlsServer::TlsServer(const TlsServerOptions &options) : options_(options) {
  // A client that gave up leaves a closed socket; writing to it must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
  if (SSL_CTX_use_certificate_file(ctx, options.Cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, options.Key.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("certificado do servidor de teste");
  if (!options.ClientCa.empty()) {
    SSL_CTX_load_verify_locations(ctx, options.ClientCa.c_str(), nullptr);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }
  ctx_ = ctx;
  listen_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(listen_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(listen_, 8) != 0)
    throw std::runtime_error("porta do servidor de teste");
  socklen_t len = sizeof addr;
  getsockname(listen_, reinterpret_cast<sockaddr *>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Loop(); });
}

TlsServer::~TlsServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  close(listen_);
  SSL_CTX_free(static_cast<SSL_CTX *>(ctx_));
}

std::string TlsServer::Url(const std::string &path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }

std::string TlsServer::LastHead() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return head_;
}

std::string TlsServer::LastBody() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return body_;
}

std::string TlsServer::ClientSubject() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return subject_;
}

void TlsServer::Loop() {
  while (!stop_) {
    pollfd p{listen_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept(listen_, nullptr, nullptr);
    if (fd < 0) continue;
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    Serve(fd);
    close(fd);
  }
}

void TlsServer::Serve(int fd) {
  SSL *ssl = SSL_new(static_cast<SSL_CTX *>(ctx_));
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) != 1) {
    ERR_clear_error();
    SSL_free(ssl);
    return;
  }
  std::string data;
  char buf[4096];
  std::size_t headEnd = std::string::npos;
  std::size_t need = 0;
  while (true) {
    if (headEnd == std::string::npos) {
      headEnd = data.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        auto cl = data.find("Content-Length: ");
        std::size_t length = cl != std::string::npos && cl < headEnd ? std::stoul(data.substr(cl + 16)) : 0;
        need = headEnd + 4 + length;
      }
    }
    if (headEnd != std::string::npos && data.size() >= need) break;
    int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  if (headEnd == std::string::npos) {
    SSL_free(ssl);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    head_ = data.substr(0, headEnd);
    body_ = data.substr(headEnd + 4);
    subject_.clear();
    if (X509 *peer = SSL_get1_peer_certificate(ssl)) {
      char line[512];
      X509_NAME_oneline(X509_get_subject_name(peer), line, sizeof line);
      subject_ = line;
      X509_free(peer);
    }
  }
  ++requests_;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.DelayMs);
  while (!stop_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::string reply = "HTTP/1.1 " + std::to_string(options_.Status) + " Status\r\nContent-Type: application/soap+xml\r\n" +
                      "Content-Length: " + std::to_string(options_.Body.size()) + "\r\nConnection: close\r\n\r\n" + options_.Body;
  SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
  SSL_shutdown(ssl);
  SSL_free(ssl);
}
