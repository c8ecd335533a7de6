// The Windows-store crypto plug-in (cryWinCrypt) over our certificate store: PFX files and PKCS#11 tokens.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dfe/crypto_class.h"

class TCertificateStore;
class TContextoCertificado;
struct evp_pkey_st;

class TDFeWinCrypt : public TDFeSSLCryptClass {
 public:
  explicit TDFeWinCrypt(TDFeSSL *ADFeSSL);
  ~TDFeWinCrypt() override;

  std::string ClassName() const override { return "TDFeWinCrypt"; }
  void *CertContextWinApi() override;
  std::string CertPFXData() override;
  void CarregarCertificadoDeDadosPFX() override;
  void CarregarCertificadoDeNumeroSerie() override;
  void LerDadosCertificado() override;
  std::string Versao() override;
  std::string CalcHash(std::istream &AStream, TSSLDgst Digest, bool Assina) override;
  bool ValidarHash(std::istream &AStream, TSSLDgst Digest, const std::string &Hash, bool Assinado) override;
  void DescarregarCertificado() override;
  std::string SelecionarCertificado() override;
  void LerCertificadosStore() override;
  bool CarregarCertificadoPublico(const std::string &DadosX509Base64) override;

  // Serial numbers of the A3 certificates whose PIN was set in this process, each followed by ",".
  static std::string &SeriesComPIN();
  // The loaded certificate and key (no key for a public certificate or an A3 without PIN).
  TContextoCertificado *Contexto() const { return FpCertContext.get(); }
  // The private key, an A3 one logged in with the facade's PIN when not yet; null without one.
  evp_pkey_st *ChavePrivada();

 protected:
  void AbrirStore();
  // The store's chooser with the plug-in's title and prompt; the chosen serial or empty.
  std::string EscolherNaStore(const std::string &titulo, const std::string &texto);
  void PreencherDados(TDadosCertificado &dados, bool comTipo);
  // The private key of an A3 certificate, logged in with the PIN; raises the card messages.
  void AplicarPIN(const std::string &pin);
  bool EhToken() const { return !FUriToken.empty(); }

  std::unique_ptr<TContextoCertificado> FpCertContext;
  std::unique_ptr<TCertificateStore> FpStore;
  std::string FpPFXData;
  std::string FUriToken, FModuloToken;  // A3 loaded from the store
};

// The CAPICOM plug-in (cryCapicom): the Windows one plus a CAPICOM view of the certificate in a memory store.
class TDFeCapicom : public TDFeWinCrypt {
 public:
  explicit TDFeCapicom(TDFeSSL *ADFeSSL);
  ~TDFeCapicom() override;

  std::string ClassName() const override { return "TDFeCapicom"; }
  void CarregarCertificadoDeArquivo() override;
  void CarregarCertificadoDeNumeroSerie() override;
  void LerDadosCertificado() override;
  void DescarregarCertificado() override;
  std::string SelecionarCertificado() override;

  // The CAPICOM certificate (DER) and the memory store "VUDiStore" that holds it alone.
  const std::string &Certificado() const { return FCertificado; }
  const std::string &NomeCertStoreMem() const { return FNomeCertStoreMem; }
  const std::vector<std::string> &CertStoreMem() const { return FCertStoreMem; }

 private:
  std::string FCertificado;
  bool FCertificadoComChave = false;
  std::string FNomeCertStoreMem;
  std::vector<std::string> FCertStoreMem;
};
