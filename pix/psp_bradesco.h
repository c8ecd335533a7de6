// Bradesco: form token request with Basic authentication over HTTP/1.1; a due-date PUT answered 200 taken as created.
#pragma once

#include "pix/pix_cd.h"

class TVUDiPSPBradesco : public TVUDiPSPCertificate {
 public:
  TVUDiPSPBradesco();
  std::string ClassName() const override { return "TVUDiPSPBradesco"; }

  struct THosts {
    std::string Producao = "https://qrpix.bradesco.com.br";
    std::string Homologacao = "https://qrpix-h.bradesco.com.br";
  } Hosts;

  void Autenticar() override;

 protected:
  std::string ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) override;
};
