// The HTTPS plug-in contract: one request with the facade's certificate, proxy and TLS settings.
#pragma once

#include <string>
#include <vector>

class TDFeSSL;

class TDFeSSLHttpClass {
 public:
  explicit TDFeSSLHttpClass(TDFeSSL *ADFeSSL);
  virtual ~TDFeSSLHttpClass() = default;
  TDFeSSLHttpClass(const TDFeSSLHttpClass &) = delete;
  TDFeSSLHttpClass &operator=(const TDFeSSLHttpClass &) = delete;

  virtual std::string ClassName() const { return "TDFeSSLHttpClass"; }
  virtual void PrepararConexao();
  virtual std::string LastErrorDesc() const { return ""; }
  virtual void Execute();
  // Called from another thread to end a request in progress.
  virtual void Abortar() {}

  void Clear();
  void HTTPMethod(const std::string &AMethod, const std::string &AURL);
  std::string Enviar(const std::string &ConteudoXML, const std::string &AURL, const std::string &ASoapAction,
                     const std::string &AMimeType, const std::string &AAuthorizationHeader, bool AValidateReturnCode);

  std::string &DataReq() { return FDataReq; }
  std::vector<std::string> &HeaderReq() { return FHeaderReq; }
  std::string &DataResp() { return FDataResp; }
  std::vector<std::string> &HeaderResp() { return FHeaderResp; }
  const std::string &URL() const { return FURL; }
  const std::string &Method() const { return FMethod; }
  const std::string &SoapAction() const { return FSoapAction; }
  void SetSoapAction(const std::string &v) { FSoapAction = v; }
  const std::string &MimeType() const { return FMimeType; }
  void SetMimeType(const std::string &v) { FMimeType = v; }
  int HTTPResultCode() const { return FpHTTPResultCode; }
  int InternalErrorCode() const { return FpInternalErrorCode; }
  // Why the last request did not reach its server (no connection, time-out, TLS refused, name not found), in
  // Portuguese and naming the host; empty when the server was reached.
  const std::string &FalhaTransporte() const { return FFalhaTransporte; }

 protected:
  std::string FDataResp;
  std::string FDataReq;
  std::vector<std::string> FHeaderReq;
  std::vector<std::string> FHeaderResp;
  std::string FURL;
  std::string FMethod;
  std::string FMimeType;
  std::string FSoapAction;
  TDFeSSL *FpDFeSSL;
  int FpHTTPResultCode = 0;
  int FpInternalErrorCode = 0;
  std::string FFalhaTransporte;
};
