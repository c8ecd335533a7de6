// The OpenSSL crypto plug-in: certificate and key from PFX bytes, digests and RSA signatures.
#pragma once

#include "dfe/crypto_class.h"
#include "dfe/openssl_support.h"

class TDFeOpenSSL : public TDFeSSLCryptClass {
 public:
  explicit TDFeOpenSSL(TDFeSSL *ADFeSSL);
  ~TDFeOpenSSL() override;

  std::string ClassName() const override { return "TDFeOpenSSL"; }
  void CarregarCertificadoDeDadosPFX() override;
  void Clear() override;
  std::string Versao() override;
  std::string CalcHash(std::istream &AStream, TSSLDgst Digest, bool Assina) override;
  bool ValidarHash(std::istream &AStream, TSSLDgst Digest, const std::string &Hash, bool Assinado) override;
  void DescarregarCertificado() override;
  bool CarregarCertificadoPublico(const std::string &DadosX509Base64) override;

  std::string OpenSSLVersion();
  bool OpenSSLOldVersion();

  // The loaded certificate and key, for the transports of the same process.
  x509_st *Cert() const { return FCert; }
  evp_pkey_st *PrivKey() const { return FPrivKey; }

 private:
  // False when the PFX does not open; `motivo` then says why, in Portuguese.
  bool ImportarPFX(const std::string &pfx, std::string &motivo);
  void PreencherDadosX509();
  void LiberarChaves();

  evp_pkey_st *FPrivKey = nullptr;
  x509_st *FCert = nullptr;
  std::string FVersion;
  bool FOldVersion = false;
};

// A UTC certificate time ("491231235959Z" or "20491231235959Z") as a local day count; 0 when not a date.
double OpenSSLDataCertificado(const std::string &asn1Time, bool doisDigitosAno);
// Every field of the certificate data read from a certificate, the type left as it was (after Clear).
void PreencherDadosCertificadoX509(x509_st *cert, TDadosCertificado &dados);
