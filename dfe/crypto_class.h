// The crypto plug-in contract: certificate loading from its sources, certificate data, digests.
#pragma once

#include <istream>
#include <string>

#include "dfe/certificate_data.h"
#include "dfe/ssl_types.h"

class TDFeSSL;

// CarregarCertificado fixes the sequence of a load, and derived classes supply its steps by
// overriding the virtual methods. The operations this base cannot perform throw instead of
// returning an empty result.
class TDFeSSLCryptClass {
 public:
  explicit TDFeSSLCryptClass(TDFeSSL *ADFeSSL);
  virtual ~TDFeSSLCryptClass() = default;
  TDFeSSLCryptClass(const TDFeSSLCryptClass &) = delete;
  TDFeSSLCryptClass &operator=(const TDFeSSLCryptClass &) = delete;

  virtual std::string ClassName() const { return "TDFeSSLCryptClass"; }

  virtual void *CertContextWinApi() { return nullptr; }
  virtual std::string CertPFXData();
  virtual void CarregarCertificadoDeArquivo();
  virtual void BaixarCertificadoDeURL();
  virtual void CarregarCertificadoDeDadosPFX();
  virtual void CarregarCertificadoDeNumeroSerie();
  // Called right after a source has been loaded. This base reads nothing, so a derived class has
  // to fill FpDadosCertificado for the Cert getters to have something to return.
  virtual void LerDadosCertificado() {}
  virtual void Clear();
  virtual std::string Versao() { return ""; }
  // Binary digest of the whole stream, signed with the private key when Assina.
  virtual std::string CalcHash(std::istream &AStream, TSSLDgst Digest, bool Assina);
  virtual bool ValidarHash(std::istream &AStream, TSSLDgst Digest, const std::string &Hash, bool Assinado);
  virtual void DescarregarCertificado();
  virtual std::string SelecionarCertificado();
  virtual void LerCertificadosStore();
  virtual bool CarregarCertificadoPublico(const std::string &DadosX509Base64);

  void CarregarCertificado();
  void CarregarCertificadoSeNecessario();

  std::string CertNumeroSerie();
  std::string CertIssuerName();
  std::string CertCertificadora();
  double CertDataVenc();
  std::string CertSubjectName();
  std::string CertRazaoSocial();
  std::string CertCNPJ();
  TSSLTipoCertificado CertTipo();

  bool CertificadoLido() const { return FpCertificadoLido; }
  // Gives direct, writable access and does not load anything, unlike the Cert getters.
  TDadosCertificado &DadosCertificado() { return FpDadosCertificado; }
  TListaCertificados &ListaCertificados() { return FpListaCertificados; }

 protected:
  // Being noreturn, it lets the refusing defaults have a return type without a return statement.
  [[noreturn]] void NaoSuportado(const std::string &operacao) const;
  void CarregarSeSemDados();

  TDadosCertificado FpDadosCertificado;
  TListaCertificados FpListaCertificados;
  // Not owned. It is used without a null check, so the facade must outlive this object.
  TDFeSSL *FpDFeSSL;
  // Stays false after a failed load, which is how the lazy loaders know to try again.
  bool FpCertificadoLido = false;
};
