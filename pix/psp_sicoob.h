// Sicoob: token service in production, a given token in the sandbox, the client_id header and "brcode" answers.
#pragma once

#include "pix/pix_cd.h"

// Adapts the certificate-based provider by overriding its hooks for authentication, addresses,
// headers and query parameters. The constructor also installs a response hook that adjusts some
// answers.
class TVUDiPSPSicoob : public TVUDiPSPCertificate {
 public:
  TVUDiPSPSicoob();
  std::string ClassName() const override { return "TVUDiPSPSicoob"; }

  // Paths starting with a slash are appended directly, so a replacement host must not end in one.
  struct THosts {
    std::string API = "https://api.sicoob.com.br";
    std::string Sandbox = "https://sandbox.sicoob.com.br";
    std::string Auth = "https://auth.sicoob.com.br";
  } Hosts;

  // Must be set before Autenticar runs outside production.
  std::string TokenSandbox;
  std::string SandboxStatusCode;
  std::function<void(int Tipo, std::string &Resposta)> QuandoNecessitarCredenciais;

  void Clear() override;
  void Autenticar() override;

 protected:
  std::string ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) override;
  void ConfigurarHeaders(const std::string &AMethod, const std::string &AURL) override;
  void ConfigurarQueryParameters(const std::string &AMethod, const std::string &AEndPoint) override;
  std::vector<std::string> Segredos() const override;
};
