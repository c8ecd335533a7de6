// The HTTPS plug-ins over the WinHTTP/WinINet request (httpWinHttp, httpWinINet) and the class-library
// SOAP transport (httpIndy).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "dfe/https_class.h"

class TVUDiWinReqResp;
class TContextoCertificado;

class TDFeHttpWinHttp : public TDFeSSLHttpClass {
 public:
  explicit TDFeHttpWinHttp(TDFeSSL *ADFeSSL);
  ~TDFeHttpWinHttp() override;

  std::string ClassName() const override { return "TDFeHttpWinHttp"; }
  void PrepararConexao() override;
  std::string LastErrorDesc() const override;
  void Execute() override;
  void Abortar() override;

  TVUDiWinReqResp *WinHTTPReqResp() const { return FWinHTTPReqResp.get(); }

 private:
  std::unique_ptr<TVUDiWinReqResp> FWinHTTPReqResp;
  std::unique_ptr<TContextoCertificado> FContextoProprio;  // built from the OpenSSL plug-in's certificate
};

class TDFeHttpIndy : public TDFeSSLHttpClass {
 public:
  explicit TDFeHttpIndy(TDFeSSL *ADFeSSL);
  ~TDFeHttpIndy() override;

  std::string ClassName() const override { return "TDFeHttpIndy"; }
  void PrepararConexao() override;
  void Execute() override;
  void Abortar() override;

 private:
  std::mutex FMutex;
  std::shared_ptr<TVUDiWinReqResp> FIndyReqResp;  // the request running keeps its own reference
  std::string FMimeType;
  std::unique_ptr<TContextoCertificado> FContextoProprio;
};

// The client certificate of the facade as a certificate context: the store plug-ins' own, or one built from
// the OpenSSL plug-in's certificate and key into `proprio`. Null without a certificate.
TContextoCertificado *ContextoCertificadoCliente(TDFeSSL *ssl, std::unique_ptr<TContextoCertificado> &proprio);
