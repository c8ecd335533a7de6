// GerenciaNet: JSON token request with Basic authentication over HTTP/1.1 and the partner-token header.
#pragma once

#include "pix/pix_cd.h"

class TVUDiPSPGerenciaNet : public TVUDiPSPCertificate {
 public:
  TVUDiPSPGerenciaNet() = default;
  std::string ClassName() const override { return "TVUDiPSPGerenciaNet"; }

  struct THosts {
    std::string Producao = "https://api-pix.gerencianet.com.br";
    std::string Homologacao = "https://api-pix-h.gerencianet.com.br";
  } Hosts;

  std::string PartinerToken;

  void Autenticar() override;

 protected:
  std::string ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) override;
  void ConfigurarHeaders(const std::string &AMethod, const std::string &AURL) override;
};
