// One HTTP(S) request in the shape of the Windows HTTP stacks (WinHTTP, WinINet), carried out by libcurl.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dfe/dfe_exception.h"
#include "dfe/ssl_types.h"

class TContextoCertificado;

class EVUDiWinReqResp : public EVUDiDFeException {
 public:
  using EVUDiDFeException::EVUDiDFeException;
};

// Header lines "Name: value"; adding a name already present replaces its line.
class THttpHeader {
 public:
  void AddHeader(const std::string &nome, const std::string &valor);
  void AddLine(const std::string &linha);
  void Clear() { FLinhas.clear(); }
  std::string GetHeaderValue(const std::string &nome) const;
  const std::vector<std::string> &Linhas() const { return FLinhas; }
  std::string Text() const;  // the lines joined by CR LF
  void SetText(const std::string &bloco);

 private:
  std::vector<std::string> FLinhas;
};

class TVUDiWinReqResp {
 public:
  TVUDiWinReqResp();
  virtual ~TVUDiWinReqResp();
  TVUDiWinReqResp(const TVUDiWinReqResp &) = delete;
  TVUDiWinReqResp &operator=(const TVUDiWinReqResp &) = delete;

  void Clear();
  // Runs the request and puts the response body into Resp.
  virtual void Execute(std::string &Resp);
  void Execute(const std::string &DataToPost, std::string &AResp);
  // Closes every handle; a request running in another thread then fails.
  virtual void Abortar() { CloseConnection(); }
  virtual std::string GetWinInetError(int ErrorCode);

  TContextoCertificado *CertContext = nullptr;
  THttpHeader HeaderReq, HeaderResp;
  bool EncodeDataToUTF8 = false;
  std::string SOAPAction, MimeType, Charsets, Data;
  std::string ProxyHost, ProxyPass, ProxyPort, ProxyUser;
  TSSLType SSLType = TSSLType::LT_all;
  int TimeOut = 10000;
  // Trusted authorities of the server checks; empty: the system's.
  std::string CABundle, AutoridadesExtras;

  int Redirections() const { return FRedirections; }
  int InternalErrorCode() const { return FInternalErrorCode; }
  int HttpResultCode() const { return FHttpResultCode; }
  const std::string &Method() const { return FMethod; }
  void SetMethod(const std::string &v);
  const std::string &URL() const { return FURL; }
  void SetURL(const std::string &v);
  const std::string &URI() const { return FURI; }
  const std::string &Prot() const { return FProt; }
  const std::string &Host() const { return FHost; }
  const std::string &Port() const { return FPort; }
  int PortNumber() const;
  std::string ProxyHostAndPort() const;
  // The header block handed to the transport with each send.
  std::string MontarCabecalho() const;

  struct TSessao;

 protected:
  virtual int GetLastHttpResultCode();
  virtual bool IsConnectionActive();
  virtual void InitExecute();
  virtual bool InternalOpenSession();
  virtual bool InternalOpenConnection();
  virtual bool InternalOpenRequest();
  virtual bool SetHeaderReq();
  virtual bool SendData(const std::string &dados);
  virtual bool ReceiveResponse();
  virtual int ReadData(char *buffer, int size);
  virtual bool SetConnectionTimeOut();
  virtual bool SetConnectionSSL();
  virtual bool SetConnectionCertificate();
  virtual bool SetConnectionSecurityFlags();
  virtual bool SetProxyUser();
  virtual void CloseConnection();

  // What tells the two stacks apart.
  virtual std::string UserAgent() const = 0;
  virtual bool UsaNoProxyLocal() const = 0;
  virtual bool EscolheVersaoTLS() const = 0;

  void VerificarSessao();
  void RegistrarErro();

  int FRedirections = 0;
  int FInternalErrorCode = 0;
  int FHttpResultCode = 0;
  std::string FMethod, FURL, FURI, FProt, FHost, FPort;
  std::string FMensagemPlataforma;  // the transport's own text of the last error
  int FUltimoErro = 0;              // the "last system error" of the transport

  std::mutex FMutex;  // guards FSessao against Abortar from another thread
  std::shared_ptr<TSessao> FSessao;

 private:
  void SeguirRedirecionamento();
};

class TVUDiWinHTTPReqResp : public TVUDiWinReqResp {
 protected:
  std::string UserAgent() const override { return "WinHTTP VUDi/1.0"; }
  bool UsaNoProxyLocal() const override { return true; }
  bool EscolheVersaoTLS() const override { return true; }
};

class TVUDiWinINetReqResp : public TVUDiWinReqResp {
 protected:
  std::string UserAgent() const override { return "WinINet VUDi/1.0"; }
  bool UsaNoProxyLocal() const override { return false; }
  bool EscolheVersaoTLS() const override { return false; }
};
