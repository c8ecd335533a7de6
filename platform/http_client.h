// An HTTP(S) client over libcurl for the PIX providers, the central-server link, program updates and CEP lookup.
#pragma once

#include <string>
#include <vector>

// One request at a time; the request fields stay set for the next call until Clear().
// The server's chain and host name are always verified; redirects are never followed here.
class THttpClient {
 public:
  THttpClient();

  // Request.
  std::vector<std::string> Headers;  // "Name: value" lines, sent as written
  std::string Document;              // request body
  std::string MimeType = "text/html";  // Content-Type of a non-empty Document
  std::string UserName, Password;    // Basic authentication when UserName is set
  std::string Protocol = "1.0";      // "1.0" or "1.1"
  std::string UserAgent;             // empty: none sent

  // Proxy: empty host means a direct connection.
  std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;

  // Milliseconds for the whole exchange and for the connection; 0 leaves libcurl's own.
  int TimeOut = 90000;
  int ConnectTimeOut = 90000;

  // Client material for mutual TLS: a PFX (bytes or file) with KeyPassword, or a certificate and
  // a private key, each as bytes (PEM or DER) or a file. PFX wins when both are set.
  std::string PFX, PFXFile;
  std::string Certificate, CertificateFile;
  std::string PrivateKey, PrivateKeyFile;
  std::string KeyPassword;
  // PEM file of the trusted authorities; empty uses the system's store.
  std::string CABundle;

  // Answer of the last call.
  int ResultCode = 0;               // HTTP status; 500 when no answer came
  std::string ResultString;         // HTTP reason text; empty when no answer came
  std::vector<std::string> ResponseHeaders;  // header lines of the last answer, status line excluded
  std::string Response;             // answer body, as sent (no decoding)
  int SocketError = 0;              // libcurl's code (or the OS error) when no answer came
  // Why no answer came, in Portuguese and naming the server: what the operator reads.
  std::string SocketErrorText;
  // libcurl's own text of the same failure, for the logs; it also goes to the communication log beside the program.
  std::string LibraryErrorText;
  // Whether the server took the connection (and, over HTTPS, finished the TLS handshake), whatever
  // came of the request after that: a server that is off differs from one that took it and fell silent.
  bool Connected = false;

  // Sends the request; false when no answer came (then ResultCode 500, ResultString empty).
  bool HttpMethod(const std::string &method, const std::string &url);
  // Clears headers, document, MIME type, Basic credentials and the answer; keeps protocol, proxy,
  // time-outs, TLS material and CA bundle.
  void Clear();
  // Clears the client material.
  void ClearTLS();
  // Value of the first answer header of that name (case-blind), trimmed; empty when absent.
  std::string ResponseHeader(const std::string &name) const;
};

// The operator's sentence for a request that got no answer, by libcurl's code (CURLcode): the cause, in Portuguese,
// naming the host (and the proxy, when it is the proxy that failed).
std::string HttpFailureText(int curlCode, const std::string &host, const std::string &proxy = {});
// The host of an address as libcurl reads it; the address itself when it cannot be read.
std::string HttpHostOf(const std::string &url);
// Appends "<stamp> <url> - <text>" to Logs/Comunicacao.log in the program folder: the library's text of a failure.
void LogHttpFailure(const std::string &url, const std::string &text);

// The date of an HTTP header ("Sun, 06 Nov 1994 08:49:37 GMT", RFC 850 and asctime forms too) as
// seconds since 1970 UTC; -1 when it cannot be read.
long long DecodeRfcDateTime(const std::string &text);
