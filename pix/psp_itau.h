// Itaú: its token service, correlation ids, sandbox token, and the certificate service (signing request, request, renewal).
#pragma once

#include "pix/pix_cd.h"

// Declares the Itaú provider: overrides that adapt authentication, addresses, headers and
// certificate use, and public calls that build a signing request and send it for a new or renewed
// certificate. The enumeration tells the credentials callback what is wanted; GerarCertificadoCSR
// asks it for crePrivKey.
enum class TVUDiCredencial { creClientID, creClientSecret, crePrivKey };

class TVUDiPSPItau : public TVUDiPSPCertificate {
 public:
  TVUDiPSPItau();
  ~TVUDiPSPItau() override;
  std::string ClassName() const override { return "TVUDiPSPItau"; }

  struct THosts {
    std::string TokenService = "https://sts.itau.com.br";
    std::string PixAPI = "https://secure.api.itau";
    std::string DevPortal = "https://devportal.itau.com.br";
  } Hosts;

  std::string xCorrelationID;
  std::string SandboxStatusCode;
  // Answers through Resposta, and is asked for the key when neither an existing file nor
  // ChavePrivada supplies it. A blank answer counts as none.
  std::function<void(TVUDiCredencial Tipo, std::string &Resposta)> QuandoNecessitarCredenciais;

  void Autenticar() override;
  std::string GerarCertificadoCSR();
  std::string SolicitarCertificado(const std::string &TokenTemporario);
  std::string RenovarCertificado();

 protected:
  std::string ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) override;
  void ConfigurarHeaders(const std::string &AMethod, const std::string &AURL) override;
  void ConfigurarQueryParameters(const std::string &AMethod, const std::string &AEndPoint) override;
  bool UsarCertificado(const std::string &AMethod, const std::string &AURL) override;
  bool UsarChavePrivada(const std::string &AMethod, const std::string &AURL) override;

 private:
  std::string EnviarCertificado(const std::string &url, bool renovacao, const std::string &bearer);
  // Owned here: freed when replaced and in the destructor. Being void*, it needs no OpenSSL header
  // in this one.
  void *fChave = nullptr;  // the last private key loaded (EVP_PKEY)
};
