// Sicredi: its token service with scopes and a refund PUT answered 200 taken as created.
#pragma once

#include "pix/pix_cd.h"

// Extends the certificate-based provider with replaceable production and test hosts, its own token
// request and an optional status_code query value.
class TVUDiPSPSicredi : public TVUDiPSPCertificate {
 public:
  TVUDiPSPSicredi();
  std::string ClassName() const override { return "TVUDiPSPSicredi"; }

  struct THosts {
    std::string Producao = "https://api-pix.sicredi.com.br";
    std::string Homologacao = "https://api-pix-h.sicredi.com.br";
  } Hosts;

  // Clear empties this and the callback below but leaves Hosts alone, so changed hosts survive it.
  std::string SandboxStatusCode;
  std::function<void(int Tipo, std::string &Resposta)> QuandoNecessitarCredenciais;

  void Clear() override;
  void Autenticar() override;

 protected:
  std::string ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) override;
  void ConfigurarQueryParameters(const std::string &AMethod, const std::string &AEndPoint) override;
};
