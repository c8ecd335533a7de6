// OpenSSL providers, error queue text, PKCS#12 import and Base64.
#include "dfe/openssl_support.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <mutex>

#include "platform/text_log.h"

// Opens PFX bytes into certificate, key and chain, turns the OpenSSL error queue into text, and
// converts Base64 both ways. Importar loads the providers before it parses, since PFX files with
// old ciphers need the legacy one. On failure it frees what it had taken, sets Motivo for the
// operator and logs the library's own text. The error queue is state these functions share within
// a thread, so its text must be read before a later call adds to it.
void OpenSSLCarregarProvedores() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Loading a provider by hand turns off OpenSSL's automatic fallback to the default one, so it
    // must be named beside legacy.
    OSSL_PROVIDER_load(nullptr, "default");
    OSSL_PROVIDER_load(nullptr, "legacy");
    ERR_clear_error();
  });
}

std::string OpenSSLUltimoErro() {
  unsigned long code = ERR_get_error();
  unsigned long next;
  while ((next = ERR_get_error()) != 0) code = next;
  char text[512] = {0};
  ERR_error_string_n(code, text, sizeof text);
  return "Error: " + std::to_string(code) + " - " + text;
}

namespace {
// The library's own words of a certificate the operator was told of in Portuguese: Logs/Certificado.log.
void RegistrarErroDoCertificado(const std::string &motivo, const std::string &biblioteca) {
  AppendProgramLog("Certificado.log", motivo + " - " + biblioteca);
}
}  // namespace

bool TOpenSSLPFX::Importar(const std::string &pfx, const std::string &senha) {
  OpenSSLCarregarProvedores();
  Liberar();
  Motivo.clear();
  BIO *bio = BIO_new_mem_buf(pfx.data(), static_cast<int>(pfx.size()));
  if (!bio) return false;
  PKCS12 *p12 = d2i_PKCS12_bio(bio, nullptr);
  BIO_free(bio);
  if (!p12) {
    Motivo = "O arquivo do certificado está danificado ou não é um certificado A1 (PFX).";
    RegistrarErroDoCertificado(Motivo, OpenSSLUltimoErro());
    return false;
  }
  STACK_OF(X509) *ca = nullptr;
  const bool ok = PKCS12_parse(p12, senha.c_str(), &Key, &Cert, &ca) == 1 && Cert != nullptr;
  if (ca) {
    // The certificates pass to Cadeia, which Liberar frees; sk_X509_free then drops only the
    // stack, not its elements.
    for (int i = 0; i < sk_X509_num(ca); ++i) Cadeia.push_back(sk_X509_value(ca, i));
    sk_X509_free(ca);
  }
  if (!ok) {
    Liberar();
    // Read before the MAC checks below, which can add errors of their own to the queue.
    const std::string biblioteca = OpenSSLUltimoErro();
    // The MAC is what a wrong password breaks; one written without password may carry an empty one too.
    const bool senhaErrada = PKCS12_mac_present(p12) &&
                             PKCS12_verify_mac(p12, senha.c_str(), static_cast<int>(senha.size())) != 1 &&
                             !(senha.empty() && PKCS12_verify_mac(p12, nullptr, 0) == 1);
    ERR_clear_error();
    Motivo = senhaErrada ? "Senha do certificado incorreta."
                         : "O certificado não pôde ser aberto: confira o arquivo e a senha.";
    RegistrarErroDoCertificado(Motivo, biblioteca);
  }
  PKCS12_free(p12);
  return ok;
}

void TOpenSSLPFX::Liberar() {
  X509_free(Cert);
  Cert = nullptr;
  EVP_PKEY_free(Key);
  Key = nullptr;
  for (auto *c : Cadeia) X509_free(c);
  Cadeia.clear();
}

std::string EncodeBase64(const std::string &bytes) {
  // Four characters for every three bytes begun, plus one for the NUL that EVP_EncodeBlock writes:
  // 4 bytes need 8 + 1, and the resize cuts to 8.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                          reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

bool DecodeBase64(const std::string &text, std::string &bytes) {
  std::string clean;
  for (char c : text)
    if (c != ' ' && c != '\r' && c != '\n' && c != '\t') clean += c;
  bytes.clear();
  if (clean.size() % 4 != 0) return false;
  if (clean.empty()) return true;
  std::string out(clean.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                          reinterpret_cast<const unsigned char *>(clean.data()), static_cast<int>(clean.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock counts padding as zero bytes: "TQ==" gives n = 3 and pad = 2, so one byte
  // stays.
  std::size_t pad = 0;
  if (clean.back() == '=') ++pad;
  if (clean.size() > 1 && clean[clean.size() - 2] == '=') ++pad;
  out.resize(static_cast<std::size_t>(n) - pad);
  bytes = out;
  return true;
}
