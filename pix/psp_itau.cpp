// Itaú provider, with the signing request of its certificate service.
#include "pix/psp_itau.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dfe/openssl_support.h"
#include "platform/database_files.h"

namespace {

// Authenticates with the production or sandbox token service, shapes headers and certificate use
// per request, and obtains or renews the client certificate. For a certificate, the private key is
// parsed into fChave, a signing request is built from the client id and the receiver's data, and
// EnviarCertificado posts it as PEM text and returns the answer's body. SolicitarCertificado and
// RenovarCertificado differ in address and authorization. The key stays in fChave between calls,
// so a later request can use it again. Key bytes are tried as PEM, then DER, then PKCS#12.
EVP_PKEY *LerChave(const std::string &bytes, const std::string &senha) {
  OpenSSLCarregarProvedores();
  BIO *b = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
  // With a null callback OpenSSL takes the last argument as a NUL-terminated passphrase, which
  // opens an encrypted PEM key.
  EVP_PKEY *k = PEM_read_bio_PrivateKey(b, nullptr, nullptr, const_cast<char *>(senha.c_str()));
  BIO_free(b);
  if (k) return k;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data());
  k = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(bytes.size()));
  if (k) return k;
  TOpenSSLPFX pfx;
  if (pfx.Importar(bytes, senha) && pfx.Key) {
    // The caller receives a reference of its own, to be released with EVP_PKEY_free, apart from
    // the one pfx holds.
    EVP_PKEY_up_ref(pfx.Key);
    return pfx.Key;
  }
  return nullptr;
}

}  // namespace

TVUDiPSPItau::TVUDiPSPItau() = default;

// EVP_PKEY_free accepts null, so an object that has loaded no key needs no test here.
TVUDiPSPItau::~TVUDiPSPItau() { EVP_PKEY_free(static_cast<EVP_PKEY *>(fChave)); }

void TVUDiPSPItau::Autenticar() {
  LimparHTTP();
  std::string url = Producao() ? Hosts.TokenService + "/as/token.oauth2" : Hosts.DevPortal + "/api/jwt";
  TVUDiQueryParams q;
  q.Add("grant_type", "client_credentials");
  // The credentials travel in the form body at this provider, not as user name and password.
  q.Add("client_id", ClientID());
  q.Add("client_secret", ClientSecret());
  Http().Document = q.AsURL();
  Http().MimeType = "application/x-www-form-urlencoded";
  EnviarPedidoToken(url, true);
}

std::string TVUDiPSPItau::ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) {
  if (Ambiente == TVUDiPixCDAmbiente::ambProducao) return Hosts.PixAPI + "/pix_recebimentos/v2";
  return Hosts.DevPortal + "/sandboxapi/pix_recebimentos_ext_v2/v2";
}

void TVUDiPSPItau::ConfigurarHeaders(const std::string &AMethod, const std::string &AURL) {
  TVUDiPSPCertificate::ConfigurarHeaders(AMethod, AURL);
  std::string id = TrimPix(xCorrelationID);
  // A blank xCorrelationID gives each request a new GUID; a filled one is repeated until the
  // caller changes it.
  Http().Headers.push_back("x-correlationID: " + (id.empty() ? GerarGUID() : id));
  // In ambTeste the access token is repeated in this header; before a token exists the header is
  // left out.
  if (AmbienteAtual() == TVUDiPixCDAmbiente::ambTeste && !fpToken.empty()) Http().Headers.push_back("x-sandbox-token: " + fpToken);
}

void TVUDiPSPItau::ConfigurarQueryParameters(const std::string &AMethod, const std::string &AEndPoint) {
  TVUDiPSPCertificate::ConfigurarQueryParameters(AMethod, AEndPoint);
  if (!SandboxStatusCode.empty()) fURLQueryParams.Values("status_code", SandboxStatusCode);
}

bool TVUDiPSPItau::UsarCertificado(const std::string &AMethod, const std::string &AURL) {
  // The /solicitacao call is the one that obtains the certificate, so it cannot depend on
  // presenting one. Renewal has another path and is not excluded.
  return TVUDiPSPCertificate::UsarCertificado(AMethod, AURL) && Producao() && AURL.find("/solicitacao") == std::string::npos;
}

bool TVUDiPSPItau::UsarChavePrivada(const std::string &AMethod, const std::string &AURL) {
  // Keep these conditions in step with UsarCertificado: a client certificate is of no use in the
  // TLS handshake without its key.
  return TVUDiPSPCertificate::UsarChavePrivada(AMethod, AURL) && Producao() && AURL.find("/solicitacao") == std::string::npos;
}

// Returns the signing request as PEM text. The key comes from the first source available: an
// existing key file, then ChavePrivada, then the callback. A blank required property or the lack
// of a key raises EVUDiPSPException.
std::string TVUDiPSPItau::GerarCertificadoCSR() {
  if (!VUDiPixCD()) SemComponente();
  std::string material;
  // A path to a file that does not exist is passed over, and ChavePrivada is tried next.
  if (!ArquivoChavePrivada().empty() && std::filesystem::exists(ArquivoChavePrivada())) {
    RefuseDatabaseFile(ArquivoChavePrivada(), "chave privada");
    std::ifstream in(ArquivoChavePrivada(), std::ios::binary);
    material.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else if (!ChavePrivada().empty()) {
    material = ChavePrivada();
  } else if (QuandoNecessitarCredenciais) {
    std::string r;
    QuandoNecessitarCredenciais(TVUDiCredencial::crePrivKey, r);
    if (!TrimPix(r).empty()) material = r;
  }
  if (!material.empty()) {
    // Material that cannot be parsed leaves the earlier fChave in place. When a new key is read,
    // the old reference is freed first because this object owns it.
    if (EVP_PKEY *k = LerChave(material, SenhaPFX())) {
      EVP_PKEY_free(static_cast<EVP_PKEY *>(fChave));
      fChave = k;
    }
  }
  std::fill(material.begin(), material.end(), '\0');
  TVUDiPixCD &cd = *VUDiPixCD();
  auto exigir = [](const std::string &v, const char *nome) {
    if (TrimPix(v).empty()) throw EVUDiPSPException(std::string("Propriedade ") + nome + " não atribuida");
  };
  exigir(ClientID(), "ClientID");
  exigir(cd.Recebedor.Nome(), "VUDiPixCD.Recebedor.Nome");
  exigir(cd.Recebedor.Cidade(), "VUDiPixCD.Recebedor.Cidade");
  exigir(cd.Recebedor.UF(), "VUDiPixCD.Recebedor.UF");
  exigir(cd.DadosAutomacao.NomeAplicacao, "VUDiPixCD.DadosAutomacao.NomeAplicacao");
  if (!fChave) throw EVUDiPSPException("Private Key not loaded");

  X509_REQ *req = X509_REQ_new();
  // PKCS#10 encodes its version 1 as the number 0.
  X509_REQ_set_version(req, 0);
  X509_NAME *n = X509_REQ_get_subject_name(req);
  auto add = [&](const char *campo, const std::string &v) {
    // Length -1 makes OpenSSL measure the text up to its NUL; the final -1 and 0 append each entry
    // as a new component, so the subject follows the order of the calls below.
    X509_NAME_add_entry_by_txt(n, campo, MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(v.c_str()), -1, -1, 0);
  };
  add("CN", TrimPix(ClientID()));
  add("O", TrimPix(cd.Recebedor.Nome()));
  add("OU", TrimPix(cd.DadosAutomacao.NomeAplicacao));
  add("L", TrimPix(cd.Recebedor.Cidade()));
  add("ST", TrimPix(cd.Recebedor.UF()));
  add("C", "BR");
  X509_REQ_set_pubkey(req, static_cast<EVP_PKEY *>(fChave));
  // Signed last, because the signature covers the subject and the public key set above.
  X509_REQ_sign(req, static_cast<EVP_PKEY *>(fChave), EVP_sha512());
  BIO *out = BIO_new(BIO_s_mem());
  PEM_write_bio_X509_REQ(out, req);
  char *data = nullptr;
  long len = BIO_get_mem_data(out, &data);
  // data points into the memory BIO, so the text has to be copied before BIO_free.
  std::string pem(data, static_cast<std::size_t>(len));
  BIO_free(out);
  X509_REQ_free(req);
  return pem;
}

std::string TVUDiPSPItau::EnviarCertificado(const std::string &url, bool renovacao, const std::string &bearer) {
  // Built before LimparHTTP, so a missing property or key raises before the HTTP state is touched.
  std::string csr = GerarCertificadoCSR();
  LimparHTTP();
  if (renovacao) {
    PrepararHTTP();
    // Renewal authenticates like an ordinary call, while a first request carries the bearer it was
    // given, or no Authorization header if that is empty.
    ConfigurarAutenticacao("POST", "/renovacao");
  } else if (!bearer.empty()) {
    Http().Headers.insert(Http().Headers.begin(), "Authorization:Bearer " + bearer);
  }
  Http().Document = csr;
  Http().MimeType = "text/plain";
  int code = 0;
  std::string resp;
  TransmitirHttp("POST", url, code, resp);
  if (code != 200) LogarERaise(EVUDiPixHttpException(ErroHTTP(code, "POST", url)));
  return resp;
}

std::string TVUDiPSPItau::SolicitarCertificado(const std::string &TokenTemporario) {
  if (!VUDiPixCD()) SemComponente();
  std::string url;
  if (Producao()) {
    url = Hosts.TokenService + "/seguranca/v1/certificado/solicitacao";
  } else {
    VerificarAutenticacao();
    url = Hosts.DevPortal + "/sandboxapi/seguranca/v1/certificado/solicitacao";
  }
  // A temporary token takes precedence over fpToken. In production no login is started here, so an
  // empty argument means whatever token is already held.
  return EnviarCertificado(url, false, TokenTemporario.empty() ? fpToken : TokenTemporario);
}

std::string TVUDiPSPItau::RenovarCertificado() {
  if (!VUDiPixCD()) SemComponente();
  std::string url;
  if (Producao()) {
    url = Hosts.TokenService + "/seguranca/v1/certificado/renovacao";
  } else {
    VerificarAutenticacao();
    url = Hosts.DevPortal + "/sandboxapi/seguranca/v1/certificado/renovacao";
  }
  // The bearer is empty because the renewal branch of EnviarCertificado sets up its own
  // authorization.
  return EnviarCertificado(url, true, "");
}
