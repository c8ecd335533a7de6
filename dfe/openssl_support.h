// Shared OpenSSL services of the fiscal stack: providers, error text, PKCS#12 import, Base64.
#pragma once

#include <string>
#include <vector>

struct x509_st;
struct evp_pkey_st;

// Loads the "default" and "legacy" providers once, so that PFX files made with RC2-40 still open.
void OpenSSLCarregarProvedores();
// The library's last error as "Error: <code> - <text>", taken off the error queue.
std::string OpenSSLUltimoErro();

// Certificate, private key and chain opened from PFX bytes; frees them with itself.
class TOpenSSLPFX {
 public:
  TOpenSSLPFX() = default;
  ~TOpenSSLPFX() { Liberar(); }
  TOpenSSLPFX(const TOpenSSLPFX &) = delete;
  TOpenSSLPFX &operator=(const TOpenSSLPFX &) = delete;

  // False when the bytes are no PKCS#12 or the password does not open them; then Motivo says why in Portuguese
  // and the library's own error goes to Logs/Certificado.log beside the program.
  bool Importar(const std::string &pfx, const std::string &senha);
  void Liberar();

  std::string Motivo;

  x509_st *Cert = nullptr;
  evp_pkey_st *Key = nullptr;
  std::vector<x509_st *> Cadeia;
};

std::string EncodeBase64(const std::string &bytes);
// Standard alphabet; blanks and line breaks are ignored. False for malformed text.
bool DecodeBase64(const std::string &text, std::string &bytes);
