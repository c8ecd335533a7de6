// A PIX provider (PSP) of the tests on the loopback TLS server: OAuth2 client-credentials tokens and the
// Central Bank's /cob, /cobv and /pix resources with state, plus a second origin for redirects.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/tls_server.h"

struct PspStandInOptions {
  // Path prefixes in front of the API resources ("/pix/v1", "/api/v2"); the first that matches is taken.
  std::vector<std::string> ApiPrefixes = {""};
  std::string ClientId = "cliente-teste", ClientSecret = "segredo-teste";
  int TokenLifetime = 3600;  // seconds, as "expires_in"
  bool DemandClientCert = false;  // TLS handshake refused without a certificate of the test CA
  bool AskClientCert = false;     // a certificate is asked for but a client without one is served
  std::vector<std::string> AcceptedTokens;  // bearer tokens valid without the token service (sandbox tokens)
  // The key "brcode" (Sicoob) or "textoImagemQRcode" (Banco do Brasil, version 1) in place of "pixCopiaECola".
  std::string CopiaEColaKey = "pixCopiaECola";
  // Some banks answer a PUT with 200.
  int CobCreatedStatus = 201, CobVCreatedStatus = 201, RefundCreatedStatus = 201;
  // Folder that receives every JSON body as "<n>-<Schema>.json" for the OpenAPI check; empty: none.
  std::filesystem::path DumpDir;
};

struct PspRequest {
  std::string Method, Path, Authorization, ClientSubject, Body;
  std::map<std::string, std::string> Headers;  // lower-case names
  int Status = 0;
};

class PspStandIn {
 public:
  explicit PspStandIn(PspStandInOptions options);
  ~PspStandIn();

  // "https://127.0.0.1:<port>" followed by path.
  std::string Url(const std::string &path = "") const;
  // Marks an active charge paid: CONCLUIDA with one received PIX of its value; gives its end-to-end id.
  std::string Pagar(const std::string &txid);
  // Received at `horario` (RFC 3339): marks the charge paid as Pagar does, the PIX stamped at that time.
  std::string Pagar(const std::string &txid, const std::string &horario);
  // A charge (immediate or due-date) created at `criacao` (RFC 3339), as one made on an earlier day.
  void Datar(const std::string &txid, const std::string &criacao);
  // Every token issued so far stops being accepted (answers 401).
  void RevogarTokens();
  int TokensEmitidos() const;
  std::vector<PspRequest> Requests() const;
  std::string UltimoTxId() const;
  // Answers a request before the routing when it returns a reply (tests inject faults here). It runs on the
  // server thread under the stand-in's lock, so it must not call the stand-in itself.
  void Interceptar(std::function<std::optional<TlsReply>(const TlsRequest &)> f);

 private:
  TlsReply Responder(const TlsRequest &r);
  TlsReply Token(const TlsRequest &r);
  TlsReply Api(const TlsRequest &r, const std::string &method, const std::string &path);
  void Dump(const std::string &schema, const std::string &body);

  PspStandInOptions options_;
  mutable std::mutex mutex_;
  struct State;
  std::unique_ptr<State> state_;
  std::unique_ptr<TlsServer> server_;
};

// A second origin: answers every request with Status/Body and records what it saw.
class PspOtherOrigin {
 public:
  PspOtherOrigin();
  std::string Url(const std::string &path = "") const { return server_->Url(path); }
  std::vector<PspRequest> Requests() const;

 private:
  mutable std::mutex mutex_;
  std::vector<PspRequest> requests_;
  std::unique_ptr<TlsServer> server_;
};
