// TDFeHttpOpenSSL: one HTTPS request through libcurl; server certificate and host name always verified.
#include "dfe/https_openssl.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "dfe/crypto_class.h"
#include "dfe/dfe_exception.h"
#include "dfe/openssl_support.h"
#include "dfe/ssl.h"
#include "dfe/wincrypt.h"
#include "platform/certificate_store.h"
#include "platform/database_files.h"
#include "platform/http_client.h"
#include "platform/program_files.h"

namespace {

// The socket layer's connection time-out number that the callers of the transport test for.
constexpr int kErroTimeOut = 10060;

// Each constructor calls this, but the body runs once per process, with concurrent first callers
// waiting for it to finish. The OpenSSL providers are loaded before libcurl sets itself up.
void IniciarCurl() {
  static std::once_flag once;
  std::call_once(once, [] {
    OpenSSLCarregarProvedores();
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

// libcurl takes any count other than the one it offered as a write error and ends the transfer, so
// the full size is returned.
size_t GravarCorpo(char *p, size_t size, size_t n, void *user) {
  static_cast<std::string *>(user)->append(p, size * n);
  return size * n;
}

// libcurl hands over one header line per call, line break included. The blank line that closes the
// header block is dropped; the status line is kept like the others.
size_t GravarCabecalho(char *p, size_t size, size_t n, void *user) {
  std::string line(p, size * n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (!line.empty()) static_cast<std::vector<std::string> *>(user)->push_back(line);
  return size * n;
}

// A nonzero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK. The flag is atomic because
// the abort comes from another thread.
int Progresso(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool> *>(user)->load() ? 1 : 0;
}

}  // namespace

// The settings of one request, rebuilt by PrepararConexao. It must stay alive and unmoved during
// the transfer, since libcurl holds pointers to the body and to this struct.
struct TDFeHttpOpenSSL::TRequisicao {
  TOpenSSLPFX Cliente;
  bool UsarCliente = false;
  long Versao = CURL_SSLVERSION_DEFAULT;
  std::vector<std::string> Cabecalhos;
  std::string Corpo;
  std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
  std::string CABundle;
  // Added to the system's authorities when no bundle is set.
  std::string AutoridadesExtras;
  // In milliseconds.
  long TimeOut = 5000;
};

namespace {

// libcurl calls this during the transfer, after its own setup of the TLS context and before the
// handshake. Any result but CURLE_OK ends the request with that code.
CURLcode AjustarContexto(CURL *, void *sslctx, void *user) {
  auto *req = static_cast<TDFeHttpOpenSSL::TRequisicao *>(user);
  SSL_CTX *ctx = static_cast<SSL_CTX *>(sslctx);
  if (!req->AutoridadesExtras.empty() &&
      X509_STORE_load_file(SSL_CTX_get_cert_store(ctx), req->AutoridadesExtras.c_str()) != 1)
    return CURLE_SSL_CACERT_BADFILE;
  if (!req->UsarCliente) return CURLE_OK;
  TOpenSSLPFX *cli = &req->Cliente;
  // The certificate goes first, so that OpenSSL can check the key against it. Both calls take
  // their own references, and Cliente keeps its own.
  if (SSL_CTX_use_certificate(ctx, cli->Cert) != 1 || SSL_CTX_use_PrivateKey(ctx, cli->Key) != 1)
    return CURLE_SSL_CERTPROBLEM;
  // The add0 call takes over the reference it is given, hence the extra one taken first; when it
  // fails, that reference is still ours and is given back.
  for (X509 *c : cli->Cadeia) {
    X509_up_ref(c);
    if (SSL_CTX_add0_chain_cert(ctx, c) != 1) X509_free(c);
  }
  return CURLE_OK;
}

}  // namespace

TDFeHttpOpenSSL::TDFeHttpOpenSSL(TDFeSSL *ADFeSSL) : TDFeSSLHttpClass(ADFeSSL) { IniciarCurl(); }

TDFeHttpOpenSSL::~TDFeHttpOpenSSL() {
  delete FReq;
  delete FPFXAberto;
}

namespace {

// Gives the 32 raw bytes of the SHA-256, good for comparing but not for display. The password
// itself need not be kept beside the opened PFX.
std::string ResumoDaSenha(const std::string &senha) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(senha.data(), senha.size(), md, &n, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char *>(md), n);
}

// The request's own references to the kept certificate, key and chain.
void Emprestar(const TOpenSSLPFX &de, TOpenSSLPFX &para) {
  para.Liberar();
  X509_up_ref(de.Cert);
  para.Cert = de.Cert;
  // The key may be absent, but the certificate must be there.
  if (de.Key) EVP_PKEY_up_ref(de.Key);
  para.Key = de.Key;
  for (X509 *c : de.Cadeia) {
    X509_up_ref(c);
    para.Cadeia.push_back(c);
  }
}

}  // namespace

std::string TDFeHttpOpenSSL::LastErrorDesc() const { return FSocketErro.empty() ? FLastErrorMsg : FSocketErro; }

// Runs from the base Execute and leaves a complete FReq, or raises with FLastErrorMsg set. The
// base part goes first to reset the response and the codes.
void TDFeHttpOpenSSL::PrepararConexao() {
  TDFeSSLHttpClass::PrepararConexao();
  delete FReq;
  FReq = new TRequisicao;
  FLastErrorMsg.clear();
  FSocketErro.clear();

  FReq->ProxyHost = FpDFeSSL->ProxyHost();
  FReq->ProxyPort = FpDFeSSL->ProxyPort();
  FReq->ProxyUser = FpDFeSSL->ProxyUser();
  FReq->ProxyPass = FpDFeSSL->ProxyPass();
  FReq->CABundle = FpDFeSSL->CABundle();
  if (FReq->CABundle.empty()) {
    // Many SEFAZ servers chain to ICP-Brasil authorities that the system's bundle lacks.
    std::error_code ec;
    const auto icp = ReferenceFile(ArquivoAutoridadesICPBrasil);
    // With the error code overload, a file that cannot be examined just adds no authorities
    // instead of raising.
    if (std::filesystem::is_regular_file(icp, ec)) FReq->AutoridadesExtras = icp.string();
  }

  FReq->Cabecalhos.push_back("Content-Type: " + FMimeType);
  // A name with no value removes the "Expect: 100-continue" header that libcurl may add to larger
  // bodies, and with it the wait for the server's interim answer.
  FReq->Cabecalhos.push_back("Expect:");
  if (!FSoapAction.empty()) FReq->Cabecalhos.push_back("SOAPAction: \"" + FSoapAction + "\"");
  for (const auto &h : FHeaderReq) FReq->Cabecalhos.push_back(h);

  // An A3 key cannot leave its token: the TLS layer signs with it where it is.
  TDFeWinCrypt *loja = nullptr;
  // Only a TDFeWinCrypt store can hold a token key. Its certificate is loaded here because the
  // context is examined just below.
  if (FpDFeSSL->UseCertificateHTTP())
    if ((loja = dynamic_cast<TDFeWinCrypt *>(FpDFeSSL->SSLCryptClass()))) loja->CarregarCertificadoSeNecessario();
  if (loja && loja->Contexto() && loja->Contexto()->NoToken) {
    TContextoCertificado *ctx = loja->Contexto();
    EVP_PKEY *key = loja->ChavePrivada();
    if (!key || !ctx->Cert) {
      FLastErrorMsg = "Falha ao obter a Chave Privada do Certificado para comunicação segura";
      throw EVUDiDFeException(FLastErrorMsg);
    }
    // Cliente gets references of its own, so releasing the request leaves the store's certificate
    // and key usable.
    X509_up_ref(ctx->Cert);
    EVP_PKEY_up_ref(key);
    FReq->Cliente.Cert = ctx->Cert;
    FReq->Cliente.Key = key;
    FReq->UsarCliente = true;
  } else if (FpDFeSSL->UseCertificateHTTP()) {
    std::string pfx = FpDFeSSL->SSLCryptClass()->CertPFXData();
    // An empty PFX is no error here: the request goes on without a client certificate.
    if (!pfx.empty()) {
      const std::string resumo = ResumoDaSenha(FpDFeSSL->Senha());
      // Both the bytes and the password digest must match. The same PFX with a changed password is
      // imported again, so a wrong password still fails.
      if (FPFXAberto && FPFXBytes == pfx && FPFXSenha == resumo) {
        Emprestar(*FPFXAberto, FReq->Cliente);
      } else {
        if (!FReq->Cliente.Importar(pfx, FpDFeSSL->Senha())) {
          FLastErrorMsg = "Erro ao ler informações do Certificado.\r\n" + FReq->Cliente.Motivo;
          throw EVUDiDFeException(FLastErrorMsg);
        }
        // The kept copy changes only after a successful import; a failed one raises above and
        // leaves the earlier copy with its matching bytes and digest.
        if (!FPFXAberto) FPFXAberto = new TOpenSSLPFX;
        Emprestar(FReq->Cliente, *FPFXAberto);
        FPFXBytes = pfx;
        FPFXSenha = resumo;
      }
      FReq->UsarCliente = true;
    }
  }

  switch (FpDFeSSL->SSLType()) {
    case TSSLType::LT_SSLv2:
    case TSSLType::LT_SSLv3: {
      // OpenSSL 3 has no SSL 2 or 3 methods.
      FLastErrorMsg = std::string(OpenSSL_version(OPENSSL_VERSION)) + ", não suporta " + SSLTypeToStr(FpDFeSSL->SSLType());
      throw EVUDiDFeException(FLastErrorMsg);
    }
    // Each case joins a minimum with a maximum, kept in the upper 16 bits, to pin exactly one
    // version. For TLS 1.2 that is 6 | (6 << 16) = 393222; without the maximum, a newer version
    // could be negotiated.
    case TSSLType::LT_TLSv1: FReq->Versao = static_cast<long>(CURL_SSLVERSION_TLSv1_0) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_0); break;
    case TSSLType::LT_TLSv1_1: FReq->Versao = static_cast<long>(CURL_SSLVERSION_TLSv1_1) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_1); break;
    case TSSLType::LT_TLSv1_2: FReq->Versao = static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2); break;
    case TSSLType::LT_TLSv1_3: FReq->Versao = static_cast<long>(CURL_SSLVERSION_TLSv1_3) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3); break;
    default: FReq->Versao = CURL_SSLVERSION_DEFAULT; break;
  }
  FReq->TimeOut = FpDFeSSL->TimeOut();
  FReq->Corpo = FDataReq;
}

void TDFeHttpOpenSSL::Execute() {
  // Reaches PrepararConexao through the virtual call, so FReq is ready from here on.
  TDFeSSLHttpClass::Execute();
  try {
    if (!FReq->CABundle.empty()) RefuseDatabaseFile(FReq->CABundle, "lista de autoridades certificadoras");
  } catch (const Exception &e) {
    FSocketErro = e.Message();  // what the sender's message says
    throw;
  }
  CURL *curl = curl_easy_init();
  if (!curl) {
    FLastErrorMsg = "Erro ao iniciar o cliente HTTP";
    throw EVUDiDFeException(FLastErrorMsg);
  }
  char erro[CURL_ERROR_SIZE] = {0};
  curl_slist *headers = nullptr;
  for (const auto &h : FReq->Cabecalhos) headers = curl_slist_append(headers, h.c_str());
  // The callbacks fill these locals; the members receive them only after the transfer ends.
  std::string corpo;
  std::vector<std::string> cabecalhos;

  curl_easy_setopt(curl, CURLOPT_URL, FURL.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);
  // Keeps libcurl from using signals for time-outs, which would be unsafe with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Synapse OpenSSL VUDi/1.0");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (FMethod == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy the body, it keeps this pointer. The explicit size below lets a body
    // hold zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, FReq->Corpo.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(FReq->Corpo.size()));
  } else if (FMethod != "GET") {
    // POSTFIELDS alone would make the request a POST; the custom verb replaces that name and the
    // body still goes along.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, FMethod.c_str());
    if (!FReq->Corpo.empty()) {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, FReq->Corpo.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(FReq->Corpo.size()));
    }
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, GravarCorpo);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &corpo);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, GravarCabecalho);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &cabecalhos);
  // Despite its name this must be 0, or libcurl never calls Progresso and an abort goes unnoticed.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progresso);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &FAbortar);
  // This limit covers the whole request, connection included: with 5000, a connection that takes 3
  // seconds leaves 2 for the rest.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, FReq->TimeOut);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, FReq->TimeOut);
  // The server is always checked: chain to a trusted root and host name.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!FReq->CABundle.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, FReq->CABundle.c_str());
  // The chain must reach a root: an intermediate in the bundle completes chains but is no anchor.
  curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NO_PARTIALCHAIN));
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, FReq->Versao);
  if (FReq->UsarCliente || !FReq->AutoridadesExtras.empty()) {
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, AjustarContexto);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, FReq);
  }
  if (!FReq->ProxyHost.empty()) {
    std::string proxy = FReq->ProxyHost + (FReq->ProxyPort.empty() ? "" : ":" + FReq->ProxyPort);
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    if (!FReq->ProxyUser.empty()) {
      curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, FReq->ProxyUser.c_str());
      curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, FReq->ProxyPass.c_str());
    }
  } else {
    // An empty string, unlike an unset option, also makes libcurl ignore the proxy environment
    // variables.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
  }

  CURLcode rc = curl_easy_perform(curl);
  long status = 0, osErrno = 0;
  // Both values live in the handle and must be read before the cleanup.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // An abort asked before the request started still ends it; the flag is spent here.
  FAbortar = false;

  // Stays 0 when no HTTP response arrived.
  FpHTTPResultCode = static_cast<int>(status);
  // A time-out gets the fixed number, other failures the system's error number, and libcurl's own
  // code serves when there is none: an unresolved name with no system error gives 6.
  if (rc == CURLE_OPERATION_TIMEDOUT)
    FpInternalErrorCode = kErroTimeOut;
  else if (rc != CURLE_OK)
    FpInternalErrorCode = osErrno != 0 ? static_cast<int>(osErrno) : static_cast<int>(rc);
  if (rc != CURLE_OK) {
    const std::string daBiblioteca = erro[0] ? erro : curl_easy_strerror(rc);
    LogHttpFailure(FURL, daBiblioteca);
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
      FSocketErro = "Conexão foi abortada";
    } else {
      FSocketErro = HttpFailureText(rc, HttpHostOf(FURL), FReq->ProxyHost);
      // Set only when no status came back. A transfer cut after a 200 fails too, but its server
      // was reached; an abort does not count either.
      if (status == 0) FFalhaTransporte = FSocketErro;
    }
    char head[64];
    std::snprintf(head, sizeof head, "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: ", FpInternalErrorCode, FpHTTPResultCode);
    FLastErrorMsg = head + FURL + "\r\n" + LastErrorDesc();
    // What arrived before the failure is kept, and Enviar appends it to its message.
    FDataResp = corpo;
    throw EVUDiDFeException(FLastErrorMsg);
  }
  // A 404 or 500 also ends here, since libcurl counts a delivered error page as success; judging
  // the status is left to Enviar.
  FDataResp = corpo;
  FHeaderResp = cabecalhos;
}
