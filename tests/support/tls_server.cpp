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

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <stdexcept>

// Serves one HTTPS request per connection on a background thread and keeps the last one for the
// test to look at. The constructor sets up TLS, binds a port and only then starts the thread; Loop
// accepts connections, and Serve reads a request, records it under the mutex and answers from the
// handler or the fixed options. The destructor raises stop_ and joins before it frees the socket
// and context the thread uses. Header walks the stored head line by line, and Serve itself relies
// on it to learn the body's length.
std::string TlsRequest::Header(const std::string &name) const {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return s;
  };
  // The colon is part of the match, so asking for "Content" does not find a "Content-Length" line.
  std::string want = lower(name) + ":";
  std::size_t start = 0;
  while (start < Head.size()) {
    std::size_t end = Head.find("\r\n", start);
    if (end == std::string::npos) end = Head.size();
    std::string line = Head.substr(start, end - start);
    if (lower(line.substr(0, want.size())) == want) {
      std::size_t v = want.size();
      while (v < line.size() && line[v] == ' ') ++v;
      return line.substr(v);
    }
    start = end + 2;
  }
  return {};
}

TlsServer::TlsServer(const TlsServerOptions &options) : options_(options) {
  // A client that gave up leaves a closed socket; writing to it must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
  if (SSL_CTX_use_certificate_chain_file(ctx, options.Cert.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, options.Key.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("certificado do servidor de teste");
  if (!options.ClientCa.empty()) {
    SSL_CTX_load_verify_locations(ctx, options.ClientCa.c_str(), nullptr);
    // With SSL_VERIFY_PEER alone a client without a certificate still gets through, though one
    // whose certificate fails verification is refused; the second flag refuses the client without
    // one too.
    SSL_CTX_set_verify(ctx, options.ClientCertOptional ? SSL_VERIFY_PEER : SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }
  ctx_ = ctx;
  listen_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, and getsockname below reads back which one for Url.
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
    // Waking after 50 ms at most lets the loop see stop_ even when nobody connects.
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept(listen_, nullptr, nullptr);
    if (fd < 0) continue;
    // Without these 5 s limits a client that goes silent would hold the thread, and with it the
    // destructor's join.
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
        TlsRequest probe;
        probe.Head = data.substr(0, headEnd);
        std::string cl = probe.Header("Content-Length");
        std::size_t length = cl.empty() ? 0 : std::stoul(cl);
        // Worked out once, when the blank line is found: a head of 100 bytes with "Content-Length:
        // 20" needs 100 + 4 + 20 = 124 bytes. Without that header the length is 0 and the request
        // ends at the blank line.
        need = headEnd + 4 + length;
      }
    }
    if (headEnd != std::string::npos && data.size() >= need) break;
    int n = SSL_read(ssl, buf, sizeof buf);
    // A timeout or a closed connection also ends the reading; if the head is complete, the request
    // is served with whatever part of the body came.
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  if (headEnd == std::string::npos) {
    SSL_free(ssl);
    return;
  }
  TlsRequest request;
  request.Head = data.substr(0, headEnd);
  request.Body = data.substr(headEnd + 4);
  {
    std::size_t sp1 = request.Head.find(' ');
    // "GET /ws HTTP/1.1" has its spaces at 3 and 7, so the path is the 7 - 3 - 1 = 3 characters
    // from 4 on.
    std::size_t sp2 = sp1 == std::string::npos ? sp1 : request.Head.find(' ', sp1 + 1);
    if (sp2 != std::string::npos) {
      request.Method = request.Head.substr(0, sp1);
      request.Path = request.Head.substr(sp1 + 1, sp2 - sp1 - 1);
    }
  }
  if (X509 *peer = SSL_get1_peer_certificate(ssl)) {
    char line[512];
    X509_NAME_oneline(X509_get_subject_name(peer), line, sizeof line);
    request.ClientSubject = line;
    X509_free(peer);
  }
  {
    // Recorded before the reply goes out, so a client that holds its answer already finds its
    // request in LastHead and LastBody.
    std::lock_guard<std::mutex> lock(mutex_);
    head_ = request.Head;
    body_ = request.Body;
    subject_ = request.ClientSubject;
  }
  ++requests_;
  TlsReply answer;
  if (options_.Handler) {
    answer = options_.Handler(request);
  } else {
    answer.Status = options_.Status;
    answer.Body = options_.Body;
    answer.DelayMs = options_.DelayMs;
  }
  // The request has been recorded and counted by now; the client just sees the connection end with
  // no HTTP answer.
  if (answer.HangUp) {
    SSL_free(ssl);
    return;
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer.DelayMs);
  while (!stop_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::string reply = "HTTP/1.1 " + std::to_string(answer.Status) + " Status\r\nContent-Type: " + answer.ContentType + "\r\n";
  for (const auto &[name, value] : answer.Headers) reply += name + ": " + value + "\r\n";
  reply += "Content-Length: " + std::to_string(answer.Body.size()) + "\r\nConnection: close\r\n\r\n" + answer.Body;
  SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
  SSL_shutdown(ssl);
  SSL_free(ssl);
}
