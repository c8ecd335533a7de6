// TDFeHttpWinHttp and TDFeHttpIndy: the facade's request handed to a TVUDiWinReqResp and the codes read back.
#include "dfe/https_winhttp.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>

#include "dfe/https_openssl.h"
#include "dfe/openssl_crypt.h"
#include "dfe/ssl.h"
#include "dfe/win_req_resp.h"
#include "platform/certificate_store.h"
#include "platform/program_files.h"

namespace {

void Autoridades(TDFeSSL *ssl, TVUDiWinReqResp &r) {
  // A configured bundle stands alone. Only when it is empty are extras looked for, and they are
  // cleared first so that none from an earlier request carry over.
  r.CABundle = ssl->CABundle();
  r.AutoridadesExtras.clear();
  if (r.CABundle.empty()) {
    // Many SEFAZ servers chain to ICP-Brasil authorities that the system's bundle lacks.
    std::error_code ec;
    const auto icp = ReferenceFile(ArquivoAutoridadesICPBrasil);
    // The `error_code` overload makes a missing or unreadable file a plain false instead of an
    // exception, so the request simply goes on without extras.
    if (std::filesystem::is_regular_file(icp, ec)) r.AutoridadesExtras = icp.string();
  }
}

}  // namespace

// The result is a borrowed pointer, owned either by the facade or by `proprio`. Resetting
// `proprio` first destroys the context built by the previous call, so a pointer from that call
// must no longer be in use.
TContextoCertificado *ContextoCertificadoCliente(TDFeSSL *ssl, std::unique_ptr<TContextoCertificado> &proprio) {
  proprio.reset();
  if (auto *ctx = static_cast<TContextoCertificado *>(ssl->CertContextWinApi())) return ctx;
  auto *open = dynamic_cast<TDFeOpenSSL *>(ssl->SSLCryptClass());
  if (!open || !open->Cert()) return nullptr;
  proprio = std::make_unique<TContextoCertificado>();
  // The context stores a raw pointer to the plug-in's certificate, so it takes a reference of its
  // own; without it the certificate could be freed while the context still points to it. The key
  // below follows the same rule.
  X509_up_ref(open->Cert());
  proprio->Cert = open->Cert();
  if (open->PrivKey()) {
    EVP_PKEY_up_ref(open->PrivKey());
    proprio->Key = open->PrivKey();
  }
  return proprio.get();
}

TDFeHttpWinHttp::TDFeHttpWinHttp(TDFeSSL *ADFeSSL) : TDFeSSLHttpClass(ADFeSSL) {
  // Any library setting other than `httpWinINet` ends up on WinHTTP.
  if (ADFeSSL->SSLHttpLib() == TSSLHttpLib::httpWinINet)
    FWinHTTPReqResp = std::make_unique<TVUDiWinINetReqResp>();
  else
    FWinHTTPReqResp = std::make_unique<TVUDiWinHTTPReqResp>();
}

TDFeHttpWinHttp::~TDFeHttpWinHttp() = default;

void TDFeHttpWinHttp::PrepararConexao() {
  TDFeSSLHttpClass::PrepararConexao();
  TVUDiWinReqResp &r = *FWinHTTPReqResp;
  r.Clear();
  r.ProxyHost = FpDFeSSL->ProxyHost();
  r.ProxyPort = FpDFeSSL->ProxyPort();
  r.ProxyUser = FpDFeSSL->ProxyUser();
  r.ProxyPass = FpDFeSSL->ProxyPass();
  r.SetURL(FURL);
  r.SetMethod(FMethod);
  r.MimeType = FMimeType;
  r.SOAPAction = FSoapAction;
  for (const auto &h : FHeaderReq) r.HeaderReq.AddLine(h);
  // `CertContext` is not an owner: a context built here lives in `FContextoProprio`, which keeps
  // it alive through `Execute` until the next preparation.
  r.CertContext = FpDFeSSL->UseCertificateHTTP() ? ContextoCertificadoCliente(FpDFeSSL, FContextoProprio) : nullptr;
  r.SSLType = FpDFeSSL->SSLType();
  r.TimeOut = FpDFeSSL->TimeOut();
  Autoridades(FpDFeSSL, r);
  if (!FDataReq.empty()) r.Data = FDataReq;
}

std::string TDFeHttpWinHttp::LastErrorDesc() const { return FWinHTTPReqResp->GetWinInetError(FpInternalErrorCode); }

void TDFeHttpWinHttp::Execute() {
  TDFeSSLHttpClass::Execute();
  try {
    FWinHTTPReqResp->Execute(FDataResp);
  } catch (...) {
    // The codes are copied before rethrowing because `LastErrorDesc` builds its text from
    // `FpInternalErrorCode`; otherwise the caller would see the codes of an earlier state.
    FpHTTPResultCode = FWinHTTPReqResp->HttpResultCode();
    FpInternalErrorCode = FWinHTTPReqResp->InternalErrorCode();
    throw;
  }
  FpHTTPResultCode = FWinHTTPReqResp->HttpResultCode();
  FpInternalErrorCode = FWinHTTPReqResp->InternalErrorCode();
  FHeaderResp = FWinHTTPReqResp->HeaderResp.Linhas();
}

void TDFeHttpWinHttp::Abortar() { FWinHTTPReqResp->Abortar(); }

TDFeHttpIndy::TDFeHttpIndy(TDFeSSL *ADFeSSL) : TDFeSSLHttpClass(ADFeSSL), FIndyReqResp(std::make_shared<TVUDiWinINetReqResp>()) {}

TDFeHttpIndy::~TDFeHttpIndy() = default;

void TDFeHttpIndy::PrepararConexao() {
  TDFeSSLHttpClass::PrepararConexao();
  std::shared_ptr<TVUDiWinReqResp> r;
  {
    // The lock covers only the copying of the pointer. The local reference keeps this transport
    // alive even if `Abortar` replaces the member meanwhile.
    std::lock_guard<std::mutex> lock(FMutex);
    r = FIndyReqResp;
  }
  r->Clear();
  if (!FpDFeSSL->ProxyHost().empty()) {
    r->ProxyHost = FpDFeSSL->ProxyHost();
    r->ProxyPort = FpDFeSSL->ProxyPort();
    r->ProxyUser = FpDFeSSL->ProxyUser();
    r->ProxyPass = FpDFeSSL->ProxyPass();
  }
  r->SetURL(FURL);
  r->SOAPAction = FSoapAction;
  r->TimeOut = FpDFeSSL->TimeOut();
  FMimeType = MimeType();
  // The transport's content type is replaced by the one to force; it carries its own charset.
  r->MimeType = FMimeType.empty() ? "text/xml" : FMimeType;
  // The charset is given separately only with the default "text/xml"; a forced type leaves it
  // empty so that it isn't stated twice.
  r->Charsets = FMimeType.empty() ? "utf-8" : "";
  for (const auto &h : FHeaderReq) r->HeaderReq.AddLine(h);
  // Before the post: the client certificate, then the proxy user.
  r->CertContext = FpDFeSSL->UseCertificateHTTP() ? ContextoCertificadoCliente(FpDFeSSL, FContextoProprio) : nullptr;
  Autoridades(FpDFeSSL, *r);
}

void TDFeHttpIndy::Execute() {
  TDFeSSLHttpClass::Execute();
  std::shared_ptr<TVUDiWinReqResp> r;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    r = FIndyReqResp;
  }
  try {
    // The mutex is not held during the exchange, since `Abortar` needs it to reach the transport
    // that is running.
    r->Execute(FDataReq, FDataResp);
  } catch (...) {
    FpInternalErrorCode = r->InternalErrorCode();
    // The failure path uses the same rule as success: 0 with no reply body, 200 with one, and the
    // exception still reaches the caller.
    FpHTTPResultCode = FDataResp.empty() ? 0 : 200;
    throw;
  }
  FpInternalErrorCode = r->InternalErrorCode();
  // The transport reports no status: any reply counts as 200.
  FpHTTPResultCode = FDataResp.empty() ? 0 : 200;
  FHeaderResp = r->HeaderResp.Linhas();
}

void TDFeHttpIndy::Abortar() {
  std::lock_guard<std::mutex> lock(FMutex);
  FIndyReqResp->Abortar();
  // The next request gets a fresh transport; the running one keeps the old until it returns.
  FIndyReqResp = std::make_shared<TVUDiWinINetReqResp>();
}
