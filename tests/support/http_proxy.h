// A loopback HTTP proxy of the tests: CONNECT tunnels to 127.0.0.1, optional Basic credentials.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpProxy {
 public:
  // With a user, a CONNECT without "Proxy-Authorization: Basic base64(user:pass)" gets 407.
  explicit HttpProxy(std::string user = "", std::string pass = "");
  ~HttpProxy();
  HttpProxy(const HttpProxy &) = delete;
  HttpProxy &operator=(const HttpProxy &) = delete;

  int Port() const { return port_; }
  int Tunnels() const { return tunnels_; }   // CONNECTs served
  int Refused() const { return refused_; }   // CONNECTs answered 407
  std::string LastTarget() const;

 private:
  void Loop();
  void Serve(int fd);

  std::string user_, pass_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> tunnels_{0}, refused_{0};
  mutable std::mutex mutex_;
  std::string target_;
  std::vector<std::thread> workers_;
  std::thread thread_;
};
