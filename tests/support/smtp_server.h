// A loopback SMTP server of the tests: plain, STARTTLS or implicit TLS on 127.0.0.1, an ephemeral port, every message kept.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SmtpMessage {
  std::string From;                 // MAIL FROM address, without brackets
  std::vector<std::string> To;      // RCPT TO addresses
  std::string Data;                 // headers and body as received, dot-stuffing undone
  std::string User, Password;       // from AUTH PLAIN or LOGIN; empty without AUTH
  bool OverTls = false;             // the DATA came over TLS

  std::string Header(const std::string &name) const;  // first header of that name, case-blind; empty when absent
  // The decoded bytes of the attachment named `filename`; empty when there is none.
  std::string Attachment(const std::string &filename) const;
  // Names of every attachment, in order.
  std::vector<std::string> AttachmentNames() const;
  // The decoded text of the first part of that content type ("text/plain", "text/html").
  std::string Text(const std::string &contentType = "text/plain") const;
};

enum class SmtpMode { Plain, StartTls, ImplicitTls };

struct SmtpServerOptions {
  SmtpMode Mode = SmtpMode::Plain;
  std::filesystem::path Cert, Key;  // required for the TLS modes
  int RefuseFirst = 0;               // connections greeted with 421 and closed before one is served
  bool RequireAuth = false;          // MAIL FROM before AUTH gets 530
};

class SmtpServer {
 public:
  explicit SmtpServer(const SmtpServerOptions &options);
  ~SmtpServer();
  SmtpServer(const SmtpServer &) = delete;
  SmtpServer &operator=(const SmtpServer &) = delete;

  int Port() const { return port_; }
  std::string PortText() const { return std::to_string(port_); }
  std::vector<SmtpMessage> Messages() const;
  int Connections() const { return connections_; }

 private:
  void Loop();
  void Serve(int fd);

  SmtpServerOptions options_;
  void *ctx_ = nullptr;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<SmtpMessage> messages_;
  std::thread thread_;
};
