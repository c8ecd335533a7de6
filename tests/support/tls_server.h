// A loopback HTTPS server of the tests: OpenSSL on 127.0.0.1, an ephemeral port, optional client-certificate demand.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// One request as the server read it; stand-ins built on this server route on Method and Path.
struct TlsRequest {
  std::string Method, Path, Head, Body;
  std::string ClientSubject;  // empty when the client sent no certificate
  std::string Header(const std::string &name) const;  // case-blind; empty when absent
};

struct TlsReply {
  int Status = 200;
  std::string ContentType = "application/soap+xml";
  std::map<std::string, std::string> Headers;  // extra header lines
  std::string Body;
  int DelayMs = 0;
  bool HangUp = false;  // closes the connection without a word: a server that took the request and fell silent
};

struct TlsServerOptions {
  std::filesystem::path Cert, Key;  // certificates after the first in Cert are sent as its chain
  std::filesystem::path ClientCa;  // empty: no client certificate asked
  bool ClientCertOptional = false;  // with ClientCa: ask for a certificate but serve a client without one
  int Status = 200;
  std::string Body = "<ok/>";
  int DelayMs = 0;  // before replying; cut short when the server stops
  // When set, answers every request instead of Status/Body/DelayMs (called on the server's thread).
  std::function<TlsReply(const TlsRequest &)> Handler;
};

class TlsServer {
 public:
  explicit TlsServer(const TlsServerOptions &options);
  ~TlsServer();
  TlsServer(const TlsServer &) = delete;
  TlsServer &operator=(const TlsServer &) = delete;

  std::string Url(const std::string &path = "/ws") const;
  int Requests() const { return requests_; }
  std::string LastHead() const;
  std::string LastBody() const;
  std::string ClientSubject() const;

 private:
  void Loop();
  void Serve(int fd);

  TlsServerOptions options_;
  void *ctx_ = nullptr;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  mutable std::mutex mutex_;
  std::string head_, body_, subject_;
  std::thread thread_;
};
