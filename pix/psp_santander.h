// Santander: three environments, the client-id check of its token answer, own TxIds for new charges, revisions on API v2.
#pragma once

#include "pix/pix_cd.h"

class TVUDiPSPSantander : public TVUDiPSPCertificate {
 public:
  TVUDiPSPSantander();
  std::string ClassName() const override { return "TVUDiPSPSantander"; }

  struct THosts {
    std::string Producao = "https://trust-pix.santander.com.br";
    std::string PreProducao = "https://trust-pix-h.santander.com.br";
    std::string Sandbox = "https://pix.santander.com.br";
  } Hosts;

  std::string ConsumerKey() const { return ClientID(); }
  void ConsumerKey(const std::string &v) { ClientID(v); }
  std::string ConsumerSecret() const { return ClientSecret(); }
  void ConsumerSecret(const std::string &v) { ClientSecret(v); }

  void Autenticar() override;

 protected:
  std::string ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) override;
  void ConfigurarQueryParameters(const std::string &AMethod, const std::string &AEndPoint) override;
};
