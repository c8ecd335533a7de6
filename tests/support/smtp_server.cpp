// The loopback SMTP server: one connection at a time, a line-based dialogue, optional TLS from the start or after STARTTLS.
#include "support/smtp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <stdexcept>

namespace {

// Plays the server side of SMTP for tests and gives back what it received. The constructor binds a
// loopback port and starts a thread; Loop accepts a client there and Serve carries its dialogue
// through to the end before the next is taken. Serve reads and writes through Conn, which hides
// whether TLS is on, and appends each finished message to a list shared under the mutex. The
// SmtpMessage methods parse the raw text only when asked, splitting it into leaf MIME parts and
// decoding the one wanted.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Decodes base64 in one block. EVP_DecodeBlock counts the padding as decoded bytes, so these are
// cut off afterwards: "YWI=" gives n = 3 and pad = 1, leaving the two bytes "ab". Empty or
// malformed input gives an empty string.
std::string DecodeBase64(const std::string &text) {
  std::string clean;
  // MIME bodies wrap base64 over several lines, and the block decoder rejects line breaks in the
  // middle, so only characters of the alphabet are kept.
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=') clean += c;
  if (clean.empty()) return "";
  std::string out(clean.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                          reinterpret_cast<const unsigned char *>(clean.data()), static_cast<int>(clean.size()));
  if (n < 0) return "";
  size_t pad = 0;
  while (pad < 2 && clean.size() > pad && clean[clean.size() - 1 - pad] == '=') ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

// The connection, plain or under TLS.
struct Conn {
  // Borrowed: Loop closes it after Serve returns, so the destructor below can still send the TLS
  // shutdown through an open socket.
  int fd;
  SSL *ssl = nullptr;
  // Bytes received but not yet consumed; one read may bring several lines, or only part of one.
  std::string buffer;

  bool Send(const std::string &s) {
    if (ssl) return SSL_write(ssl, s.data(), static_cast<int>(s.size())) > 0;
    return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
  }
  // Hands out one line without its CRLF, reading more only when the buffer holds no complete line.
  // False means the peer closed, the read failed or the socket's receive timeout ran out.
  bool ReadLine(std::string &line) {
    while (true) {
      auto p = buffer.find("\r\n");
      if (p != std::string::npos) {
        line = buffer.substr(0, p);
        buffer.erase(0, p + 2);
        return true;
      }
      char buf[4096];
      int n = ssl ? SSL_read(ssl, buf, sizeof buf) : static_cast<int>(::recv(fd, buf, sizeof buf, 0));
      if (n <= 0) return false;
      buffer.append(buf, static_cast<size_t>(n));
    }
  }
  bool StartTls(SSL_CTX *ctx) {
    ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
      // OpenSSL's error queue belongs to the thread, which goes on to serve other clients, so a
      // failed handshake must not leave its entries behind.
      ERR_clear_error();
      return false;
    }
    return true;
  }
  ~Conn() {
    if (ssl) {
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
  }
};

// Takes what stands between the angle brackets: "FROM:<a@b> SIZE=10" gives "a@b". Without a proper
// pair the argument comes back whole.
std::string Address(const std::string &arg) {
  auto a = arg.find('<'), b = arg.find('>');
  if (a == std::string::npos || b == std::string::npos || b < a) return arg;
  return arg.substr(a + 1, b - a - 1);
}

// Splits the MIME text into its leaf parts (headers, body), following nested multiparts.
struct Part {
  std::string Headers, Body;
};

// Finds the first header of that name, ignoring case, and returns its value without leading
// spaces. Folded lines lose their CRLF but keep their indent, so "multipart/mixed;" followed by "
// boundary=x" reads as "multipart/mixed; boundary=x".
std::string HeaderOf(const std::string &headers, const std::string &name) {
  std::string want = Lower(name) + ":";
  size_t start = 0;
  while (start < headers.size()) {
    size_t end = headers.find("\r\n", start);
    if (end == std::string::npos) end = headers.size();
    std::string line = headers.substr(start, end - start);
    // Folded continuation lines join the header.
    while (end + 2 < headers.size() && (headers[end + 2] == ' ' || headers[end + 2] == '\t')) {
      size_t next = headers.find("\r\n", end + 2);
      if (next == std::string::npos) next = headers.size();
      line += headers.substr(end + 2, next - end - 2);
      end = next;
    }
    if (Lower(line.substr(0, want.size())) == want) {
      size_t v = want.size();
      while (v < line.size() && line[v] == ' ') ++v;
      return line.substr(v);
    }
    start = end + 2;
  }
  return "";
}

// Searches a lower-case copy but cuts the value from the original, because boundaries and file
// names must keep their case. The offsets agree since Lower changes bytes one for one.
std::string Param(const std::string &header, const std::string &name) {
  std::string low = Lower(header);
  auto p = low.find(Lower(name) + "=");
  if (p == std::string::npos) return "";
  p += name.size() + 1;
  if (p < header.size() && header[p] == '"') {
    auto e = header.find('"', p + 1);
    return header.substr(p + 1, e - p - 1);
  }
  auto e = header.find_first_of("; \r\n", p);
  return header.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

// Walks a multipart body from delimiter to delimiter and calls itself on each piece, so nested
// multiparts flatten into `out` in document order. Anything that is not multipart, a missing
// Content-Type included, is a leaf.
void Leaves(const std::string &headers, const std::string &body, std::vector<Part> &out) {
  const std::string type = HeaderOf(headers, "Content-Type");
  if (Lower(type).rfind("multipart/", 0) != 0) {
    out.push_back({headers, body});
    return;
  }
  const std::string boundary = "--" + Param(type, "boundary");
  size_t pos = body.find(boundary);
  while (pos != std::string::npos) {
    pos += boundary.size();
    // The delimiter followed by "--" closes the multipart; what comes after it is ignored.
    if (body.compare(pos, 2, "--") == 0) break;
    pos = body.find("\r\n", pos);
    if (pos == std::string::npos) break;
    pos += 2;
    // The CRLF before a delimiter belongs to the delimiter, so it is searched for together with it
    // and stays out of the part's content.
    size_t next = body.find("\r\n" + boundary, pos);
    if (next == std::string::npos) break;
    std::string part = body.substr(pos, next - pos);
    size_t sep = part.find("\r\n\r\n");
    // The headers keep the CRLF of their last line, while the body starts after the blank line,
    // four bytes past `sep`.
    if (sep != std::string::npos) Leaves(part.substr(0, sep + 2), part.substr(sep + 4), out);
    pos = next + 2;
  }
}

std::vector<Part> PartsOf(const std::string &data) {
  std::vector<Part> out;
  size_t sep = data.find("\r\n\r\n");
  if (sep == std::string::npos) return out;
  Leaves(data.substr(0, sep + 2), data.substr(sep + 4), out);
  return out;
}

std::string Decoded(const Part &p) {
  if (Lower(HeaderOf(p.Headers, "Content-Transfer-Encoding")) == "base64") return DecodeBase64(p.Body);
  return p.Body;
}

}  // namespace

std::string SmtpMessage::Header(const std::string &name) const {
  size_t sep = Data.find("\r\n\r\n");
  return HeaderOf(Data.substr(0, sep == std::string::npos ? Data.size() : sep + 2), name);
}

std::string SmtpMessage::Attachment(const std::string &filename) const {
  for (const Part &p : PartsOf(Data))
    if (Param(HeaderOf(p.Headers, "Content-Disposition"), "filename") == filename) return Decoded(p);
  return "";
}

std::vector<std::string> SmtpMessage::AttachmentNames() const {
  std::vector<std::string> names;
  for (const Part &p : PartsOf(Data)) {
    std::string n = Param(HeaderOf(p.Headers, "Content-Disposition"), "filename");
    if (!n.empty()) names.push_back(n);
  }
  return names;
}

// Matches the start of the type, so "text/plain; charset=utf-8" counts as "text/plain". Parts with
// a Content-Disposition are passed over, which keeps an attached text file from being taken for
// the message body.
std::string SmtpMessage::Text(const std::string &contentType) const {
  for (const Part &p : PartsOf(Data))
    if (Lower(HeaderOf(p.Headers, "Content-Type")).rfind(Lower(contentType), 0) == 0 &&
        HeaderOf(p.Headers, "Content-Disposition").empty())
      return Decoded(p);
  return "";
}

SmtpServer::SmtpServer(const SmtpServerOptions &options) : options_(options) {
  // Plain sends pass MSG_NOSIGNAL, but SSL_write has no such flag, and a client that hung up would
  // end the whole process. The setting is process-wide.
  std::signal(SIGPIPE, SIG_IGN);
  if (options.Mode != SmtpMode::Plain) {
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_file(ctx, options.Cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, options.Key.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("certificado do servidor SMTP de teste");
    ctx_ = ctx;
  }
  listen_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listen_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(listen_, 8) != 0)
    throw std::runtime_error("porta do servidor SMTP de teste");
  socklen_t len = sizeof addr;
  // The port was left at 0, so the system picked a free one at bind; it is read back here for
  // Port().
  getsockname(listen_, reinterpret_cast<sockaddr *>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, since Loop uses the listening socket and the TLS context at once.
  thread_ = std::thread([this] { Loop(); });
}

SmtpServer::~SmtpServer() {
  // The thread must be joined before the socket and the context are released, because it may still
  // be using both.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  close(listen_);
  if (ctx_) SSL_CTX_free(static_cast<SSL_CTX *>(ctx_));
}

std::vector<SmtpMessage> SmtpServer::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

void SmtpServer::Loop() {
  while (!stop_) {
    pollfd p{listen_, POLLIN, 0};
    // The 50 ms limit lets the loop notice `stop_` even when no client comes.
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept(listen_, nullptr, nullptr);
    if (fd < 0) continue;
    // A silent client holds up a single read or write for at most five seconds, and so cannot
    // block the destructor's join forever.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    Serve(fd);
    close(fd);
  }
}

void SmtpServer::Serve(int fd) {
  // Counts from 1, refused connections included: with RefuseFirst = 2, connections 1 and 2 get the
  // 421 and the third is served. The refusal goes out in plain text even under implicit TLS, as it
  // precedes the handshake.
  const int n = ++connections_;
  Conn c{fd};
  if (n <= options_.RefuseFirst) {
    c.Send("421 127.0.0.1 Servico indisponivel\r\n");
    return;
  }
  if (options_.Mode == SmtpMode::ImplicitTls && !c.StartTls(static_cast<SSL_CTX *>(ctx_))) return;
  if (!c.Send("220 127.0.0.1 ESMTP teste\r\n")) return;
  // Lives as long as the connection, so the credentials of one AUTH appear in every later message
  // of that session.
  SmtpMessage msg;
  bool authed = false;
  std::string line;
  while (!stop_ && c.ReadLine(line)) {
    const std::string verb = Lower(line.substr(0, line.find(' ')));
    const std::string arg = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
    if (verb == "ehlo" || verb == "helo") {
      std::string r = "250-127.0.0.1\r\n250-AUTH PLAIN LOGIN\r\n";
      // Offered only while the connection is still plain; the client is expected to send EHLO
      // again after the handshake.
      if (options_.Mode == SmtpMode::StartTls && !c.ssl) r += "250-STARTTLS\r\n";
      c.Send(r + "250 8BITMIME\r\n");
    } else if (verb == "starttls" && options_.Mode == SmtpMode::StartTls && !c.ssl) {
      c.Send("220 pronto\r\n");
      // Drops whatever came in clear behind STARTTLS, so that it is not later read as if it had
      // arrived under TLS.
      c.buffer.clear();
      if (!c.StartTls(static_cast<SSL_CTX *>(ctx_))) return;
    } else if (verb == "auth") {
      std::string mech = Lower(arg.substr(0, arg.find(' ')));
      std::string rest = arg.find(' ') == std::string::npos ? "" : arg.substr(arg.find(' ') + 1);
      if (mech == "plain") {
        if (rest.empty()) {
          c.Send("334 \r\n");
          if (!c.ReadLine(rest)) return;
        }
        std::string d = DecodeBase64(rest);
        // PLAIN carries identity, user and password separated by NUL bytes. For "\0ana\0xyz", a =
        // 0 and b = 4, giving user "ana" and password "xyz".
        auto a = d.find('\0'), b = a == std::string::npos ? a : d.find('\0', a + 1);
        if (b != std::string::npos) {
          msg.User = d.substr(a + 1, b - a - 1);
          msg.Password = d.substr(b + 1);
        }
      } else {
        // Any mechanism but PLAIN is handled as LOGIN; a user name sent along with the command
        // skips the first prompt.
        std::string u, p;
        if (rest.empty()) {
          c.Send("334 VXNlcm5hbWU6\r\n");
          if (!c.ReadLine(u)) return;
        } else {
          u = rest;
        }
        c.Send("334 UGFzc3dvcmQ6\r\n");
        if (!c.ReadLine(p)) return;
        msg.User = DecodeBase64(u);
        msg.Password = DecodeBase64(p);
      }
      // Credentials are recorded for the test to inspect, not checked.
      authed = true;
      c.Send("235 ok\r\n");
    } else if (verb == "mail") {
      if (options_.RequireAuth && !authed) {
        c.Send("530 autenticacao exigida\r\n");
        continue;
      }
      msg.From = Address(arg);
      msg.To.clear();
      c.Send("250 ok\r\n");
    } else if (verb == "rcpt") {
      msg.To.push_back(Address(arg));
      c.Send("250 ok\r\n");
    } else if (verb == "data") {
      c.Send("354 fim com <CRLF>.<CRLF>\r\n");
      std::string data, l;
      while (c.ReadLine(l)) {
        if (l == ".") break;
        // Undoes dot-stuffing: a sent line "..x" becomes ".x". The lone "." was tested first, as
        // it ends the message.
        if (!l.empty() && l[0] == '.') l.erase(0, 1);
        data += l + "\r\n";
      }
      msg.Data = data;
      msg.OverTls = c.ssl != nullptr;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(msg);
      }
      c.Send("250 aceita\r\n");
    } else if (verb == "quit") {
      c.Send("221 tchau\r\n");
      return;
    } else if (verb == "rset" || verb == "noop") {
      c.Send("250 ok\r\n");
    } else {
      c.Send("502 comando desconhecido\r\n");
    }
  }
}
