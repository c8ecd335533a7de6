// THttpClient: one request through libcurl; peers verified, client material handed over as memory blobs.
#include "platform/http_client.h"

#include <curl/curl.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/database_files.h"
#include "platform/text_log.h"

namespace {

// Runs each HTTP exchange on a fresh libcurl handle and turns the outcome into result fields or a
// sentence for the operator. HttpMethod resets the answer fields, sets up the handle from the
// request, TLS and proxy fields, and performs it while WriteHeader and WriteBody fill a local
// TAnswer. That answer is then moved into the object, or the error fields are filled through
// HttpFailureText and the failure is logged. The constructor runs the process-wide set-up once,
// before the object can make a handle. The free functions for hosts, failure texts and dates need
// no client object.
void IniciarCurl() {
  static std::once_flag once;
  std::call_once(once, [] {
    // PFX files written by older tools use RC2-40, which OpenSSL 3 keeps in its legacy provider.
    OSSL_PROVIDER_load(nullptr, "legacy");
    // Loading a provider by hand turns off OpenSSL's automatic fallback to the default one, so
    // without this line the ordinary algorithms would be missing.
    OSSL_PROVIDER_load(nullptr, "default");
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

std::string Lower(std::string s) {
  // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative numbers,
  // which is undefined.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Cuts every byte up to the space at both ends, so tabs, CR and LF go too; an all-blank text gives
// an empty one.
std::string Trim(const std::string &s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// A file that cannot be read gives an empty string, which HttpMethod treats like material that was
// not set.
std::string ReadFile(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Searches the whole content, since a PEM file may carry other text before its first block.
bool IsPem(const std::string &bytes) { return bytes.find("-----BEGIN") != std::string::npos; }

struct TAnswer {
  std::string Body;
  std::vector<std::string> Headers;
  std::string StatusLine;
};

// libcurl may deliver one body in many pieces, so each is appended. Returning a count other than
// the bytes received would abort the transfer.
size_t WriteBody(char *p, size_t size, size_t n, void *user) {
  static_cast<TAnswer *>(user)->Body.append(p, size * n);
  return size * n;
}

// libcurl calls this once per complete header line, including the blank one that closes the block,
// which is not stored.
size_t WriteHeader(char *p, size_t size, size_t n, void *user) {
  auto *a = static_cast<TAnswer *>(user);
  std::string line(p, size * n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line (after a 100 Continue, say) starts the headers afresh.
    a->StatusLine = line;
    // A proxy's reply to CONNECT also passes through here, so this keeps its headers out of the
    // server's.
    a->Headers.clear();
  } else if (!line.empty()) {
    a->Headers.push_back(line);
  }
  return size * n;
}

curl_blob Blob(const std::string &bytes) {
  curl_blob b;
  b.data = const_cast<char *>(bytes.data());
  b.len = bytes.size();
  // With this flag libcurl keeps its own copy, so neither the curl_blob nor the string behind it
  // has to outlive the setopt call.
  b.flags = CURL_BLOB_COPY;
  return b;
}

}  // namespace

THttpClient::THttpClient() { IniciarCurl(); }

void THttpClient::Clear() {
  Headers.clear();
  Document.clear();
  MimeType = "text/html";
  UserName.clear();
  Password.clear();
  ResultCode = 0;
  ResultString.clear();
  ResponseHeaders.clear();
  Response.clear();
  SocketError = 0;
  SocketErrorText.clear();
  LibraryErrorText.clear();
}

void THttpClient::ClearTLS() {
  PFX.clear();
  PFXFile.clear();
  Certificate.clear();
  CertificateFile.clear();
  PrivateKey.clear();
  PrivateKeyFile.clear();
  KeyPassword.clear();
}

std::string THttpClient::ResponseHeader(const std::string &name) const {
  // The colon is part of what is compared, so asking for "Content" does not match "Content-Type:
  // text/html".
  std::string want = Lower(name) + ":";
  for (const auto &line : ResponseHeaders)
    if (Lower(line.substr(0, want.size())) == want) return Trim(line.substr(want.size()));
  return {};
}

// True means that a status arrived, even 404 or 500, so callers must still look at ResultCode.
// Every call resets the answer fields first, so nothing of an earlier answer survives a failure.
bool THttpClient::HttpMethod(const std::string &method, const std::string &url) {
  ResultCode = 500;
  ResultString.clear();
  ResponseHeaders.clear();
  Response.clear();
  SocketError = 0;
  SocketErrorText.clear();
  LibraryErrorText.clear();
  Connected = false;
  // The files named for the call, which libcurl or this reads, are never the database's.
  if (!CABundle.empty()) RefuseDatabaseFile(CABundle, "lista de autoridades certificadoras");
  // A file name is checked only when no bytes are set for the same material, because bytes win
  // over the file and it would not be read.
  if (PFX.empty() && !PFXFile.empty()) RefuseDatabaseFile(PFXFile, "certificado PFX");
  if (Certificate.empty() && !CertificateFile.empty()) RefuseDatabaseFile(CertificateFile, "certificado");
  if (PrivateKey.empty() && !PrivateKeyFile.empty()) RefuseDatabaseFile(PrivateKeyFile, "chave privada");

  CURL *curl = curl_easy_init();
  if (!curl) {
    SocketError = CURLE_FAILED_INIT;
    SocketErrorText = "libcurl";
    return false;
  }
  char erro[CURL_ERROR_SIZE] = {0};
  TAnswer answer;

  curl_slist *headers = nullptr;
  if (!Document.empty() && !MimeType.empty()) headers = curl_slist_append(headers, ("Content-Type: " + MimeType).c_str());
  // The empty header stops libcurl from sending "Expect: 100-continue" with larger bodies and
  // waiting for the server's go-ahead.
  headers = curl_slist_append(headers, "Expect:");
  for (const auto &h : Headers) {
    // libcurl drops a header written "Name:"; "Name;" is how it sends one with an empty value.
    auto colon = h.find(':');
    if (colon != std::string::npos && Trim(h.substr(colon + 1)).empty())
      headers = curl_slist_append(headers, (h.substr(0, colon) + ";").c_str());
    else
      headers = curl_slist_append(headers, h.c_str());
  }

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // libcurl writes into erro during the transfer, so the buffer must live as long as the handle
  // uses it. It starts empty so that a missing message can be noticed afterwards.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);
  // Keeps libcurl from using signals for its time-outs, which do not mix with threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Any Protocol other than exactly "1.1" goes out as HTTP/1.0.
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, Protocol == "1.1" ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_1_0);
  if (!UserAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  std::string upper = method;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // A GET with a Document goes to the last branch, where it is set up as a POST and then renamed,
  // because CURLOPT_HTTPGET would send no body.
  if (upper == "GET" && Document.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (upper == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer, so Document must not change until the transfer ends. The
    // explicit size lets the body contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, Document.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Document.size()));
    // Changes just the method word: a PUT is carried out as a POST that says PUT on the request
    // line.
    if (upper != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, upper.c_str());
  }
  if (!UserName.empty()) {
    // With Basic as the sole method, libcurl sends the credentials in the first request instead of
    // waiting for a 401.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, UserName.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, Password.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WriteHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
  if (TimeOut > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(TimeOut));
  if (ConnectTimeOut > 0) curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeOut));

  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 demands that the certificate match the host name in the URL, which the chain check
  // above does not cover.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CABundle.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, CABundle.c_str());

  // The material is read here, per call, so a file replaced between calls is taken as it now stands.
  std::string pfx = !PFX.empty() ? PFX : (!PFXFile.empty() ? ReadFile(PFXFile) : std::string());
  std::string cert, key;
  // A PFX holds both certificate and key, so the separate pair is read only when no PFX bytes were
  // obtained, which includes an empty or unreadable PFX file.
  if (pfx.empty()) {
    cert = !Certificate.empty() ? Certificate : (!CertificateFile.empty() ? ReadFile(CertificateFile) : std::string());
    key = !PrivateKey.empty() ? PrivateKey : (!PrivateKeyFile.empty() ? ReadFile(PrivateKeyFile) : std::string());
  }
  if (!pfx.empty()) {
    curl_blob b = Blob(pfx);
    curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &b);
    curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "P12");
  } else if (!cert.empty()) {
    curl_blob b = Blob(cert);
    curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &b);
    curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, IsPem(cert) ? "PEM" : "DER");
    // A key is handed over only together with a certificate; alone it is ignored.
    if (!key.empty()) {
      curl_blob k = Blob(key);
      curl_easy_setopt(curl, CURLOPT_SSLKEY_BLOB, &k);
      curl_easy_setopt(curl, CURLOPT_SSLKEYTYPE, IsPem(key) ? "PEM" : "DER");
    }
  }
  if (!KeyPassword.empty() && (!pfx.empty() || !cert.empty())) curl_easy_setopt(curl, CURLOPT_KEYPASSWD, KeyPassword.c_str());

  std::string proxy;
  if (!ProxyHost.empty()) {
    // Host "proxy" and port "3128" give "proxy:3128"; without a port libcurl applies its own
    // default.
    proxy = ProxyHost + (ProxyPort.empty() ? std::string() : ":" + ProxyPort);
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    if (!ProxyUser.empty()) {
      curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
      curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, ProxyPass.c_str());
    }
  } else {
    // Environment proxies are not the till's settings.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
  }

  CURLcode rc = curl_easy_perform(curl);
  long status = 0, osErrno = 0;
  // Everything wanted from the handle must be asked before curl_easy_cleanup.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
  curl_off_t conectado = 0, tls = 0;
  char *esquema = nullptr;
  curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &conectado);
  curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &tls);
  curl_easy_getinfo(curl, CURLINFO_SCHEME, &esquema);
  // esquema points into memory owned by the handle, so it is reduced to a bool while the handle
  // still exists.
  const bool https = esquema && Lower(esquema) == "https";
  // libcurl leaves each time at 0 until its stage is reached. With conectado 12000 and tls 0, an
  // HTTPS call counts as not connected and a plain HTTP call as connected.
  Connected = conectado > 0 && (!https || tls > 0);
  // The list stays the caller's property and libcurl reads it during the transfer, so it is freed
  // only now.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // The copies of the key material go as soon as the call is over.
  std::fill(pfx.begin(), pfx.end(), '\0');
  std::fill(key.begin(), key.end(), '\0');

  if (rc != CURLE_OK || status == 0) {
    if (rc == CURLE_OK) rc = CURLE_GOT_NOTHING;  // a transfer that ended without any status line
    // SocketError can therefore hold either an OS error number or a CURLcode; the operator's
    // sentence is chosen by the CURLcode alone.
    SocketError = osErrno != 0 ? static_cast<int>(osErrno) : static_cast<int>(rc);
    // Some failures leave the buffer empty; the general text for the code stands in.
    LibraryErrorText = erro[0] ? erro : curl_easy_strerror(rc);
    SocketErrorText = HttpFailureText(rc, HttpHostOf(url), ProxyHost);
    LogHttpFailure(url, LibraryErrorText);
    ResultCode = 500;
    return false;
  }
  ResultCode = static_cast<int>(status);
  // "HTTP/1.1 200 OK": the reason is what follows the code.
  std::size_t sp = answer.StatusLine.find(' ');
  if (sp != std::string::npos) {
    // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the reason starts at 13. A line
    // that ends at the code has no second space and leaves ResultString empty.
    std::size_t sp2 = answer.StatusLine.find(' ', sp + 1);
    if (sp2 != std::string::npos) ResultString = Trim(answer.StatusLine.substr(sp2 + 1));
  }
  ResponseHeaders = std::move(answer.Headers);
  Response = std::move(answer.Body);
  return true;
}

std::string HttpFailureText(int curlCode, const std::string &host, const std::string &proxy) {
  switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "Servidor " + host + " não encontrado: verifique a conexão com a internet e o DNS.";
    case CURLE_COULDNT_RESOLVE_PROXY: return "Proxy " + proxy + " não encontrado.";
    case CURLE_COULDNT_CONNECT:
      return "Não foi possível conectar ao servidor " + host + ": sem conexão com a internet ou serviço fora do ar.";
    case CURLE_OPERATION_TIMEDOUT: return "O servidor " + host + " não respondeu dentro do tempo limite.";
    // The TLS failures share one sentence for the operator; the exact cause stays in
    // LibraryErrorText.
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return "A conexão segura com o servidor " + host +
             " foi recusada: confira o certificado digital e a data e a hora do computador.";
    // Part of an answer may have arrived in these cases, but HttpMethod drops it with its local
    // TAnswer.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return "A conexão com o servidor " + host + " foi interrompida antes da resposta.";
    // The host here can be the whole address, since HttpHostOf returns its input when it cannot
    // split it.
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return "Endereço inválido: " + host + ".";
    default: return "Falha na comunicação com o servidor " + host + ".";
  }
}

std::string HttpHostOf(const std::string &url) {
  std::string host = url;
  if (CURLU *u = curl_url()) {
    char *h = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h)
      host = h;
    // The host text was allocated by libcurl and must go back through curl_free, after it has been
    // copied.
    curl_free(h);
    curl_url_cleanup(u);
  }
  return host;
}

void LogHttpFailure(const std::string &url, const std::string &text) {
  AppendProgramLog("Comunicacao.log", url + " - " + text);
}

// Reduces the date forms to lower-case words separated by spaces and picks the order by the first
// word: a digit means day first, otherwise asctime's month first. The zone word is not read; the
// time is taken as UTC.
long long DecodeRfcDateTime(const std::string &text) {
  static const char *months[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  std::string t = Lower(Trim(text));
  // Drop the weekday ("sun, " or "sunday, ").
  std::size_t comma = t.find(',');
  if (comma != std::string::npos) t = Trim(t.substr(comma + 1));
  // The RFC 850 form joins its date with dashes, so "06-nov-94" becomes the same three words as
  // the other day-first form.
  for (char &c : t)
    if (c == '-') c = ' ';
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && t[i] == ' ') ++i;
    std::size_t j = i;
    while (j < t.size() && t[j] != ' ') ++j;
    if (j > i) parts.push_back(t.substr(i, j - i));
    i = j;
  }
  // Compares by prefix, so "november" counts as "nov". The result runs from 0 to 11, as tm_mon
  // wants, or is -1.
  auto monthOf = [&](const std::string &m) {
    for (int k = 0; k < 12; ++k)
      if (m.rfind(months[k], 0) == 0) return k;
    return -1;
  };
  int day = 0, month = -1, year = 0, hh = 0, mm = 0, ss = 0;
  std::string clock;
  try {
    if (parts.size() >= 4 && std::isdigit(static_cast<unsigned char>(parts[0][0]))) {
      // "06 nov 1994 08:49:37 gmt" or "06 nov 94 08:49:37 gmt"
      day = std::stoi(parts[0]);
      month = monthOf(parts[1]);
      year = std::stoi(parts[2]);
      clock = parts[3];
    } else if (parts.size() >= 5) {
      // asctime: "sun nov  6 08:49:37 1994" (weekday kept, no comma)
      std::size_t base = monthOf(parts[0]) >= 0 ? 0 : 1;
      // With a weekday in front base is 1 and the year is parts[4], hence the minimum of five
      // words.
      month = monthOf(parts[base]);
      day = std::stoi(parts[base + 1]);
      clock = parts[base + 2];
      year = std::stoi(parts[base + 3]);
    } else {
      return -1;
    }
    // Two-digit years turn at 70: 94 becomes 1994, 70 becomes 1970 and 69 becomes 2069.
    if (year < 100) year += year < 70 ? 2000 : 1900;
    if (std::sscanf(clock.c_str(), "%d:%d:%d", &hh, &mm, &ss) != 3) return -1;
  } catch (...) {
    // std::stoi throws on a word that is no number or is too large; that ends as -1 like other
    // unreadable dates.
    return -1;
  }
  if (month < 0 || day < 1 || day > 31) return -1;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month;
  tm.tm_mday = day;
  tm.tm_hour = hh;
  tm.tm_min = mm;
  tm.tm_sec = ss;
  // timegm takes the fields as UTC, where mktime would apply the machine's time zone. "Sun, 06 Nov
  // 1994 08:49:37 GMT" gives 784111777.
  return static_cast<long long>(timegm(&tm));
}
