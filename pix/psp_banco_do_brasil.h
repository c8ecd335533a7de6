// Banco do Brasil: API versions 1 and 2, its token service, its error JSON and the test portal's payment simulation.
#pragma once

#include "pix/pix_cd.h"

enum class TVUDiBBAPIVersao { apiVersao1, apiVersao2 };

class TVUDiPSPBancoDoBrasil : public TVUDiPSPCertificate {
 public:
  TVUDiPSPBancoDoBrasil();
  std::string ClassName() const override { return "TVUDiPSPBancoDoBrasil"; }

  // Addresses (scheme and host) per environment; settings, so a test can point them at loopback.
  struct THosts {
    std::string API = "https://api.bb.com.br";
    std::string PixAPI = "https://api-pix.bb.com.br";
    std::string APIHomologacao = "https://api.hm.bb.com.br";
    std::string OAuth = "https://oauth.bb.com.br";
    std::string OAuthHomologacao = "https://oauth.hm.bb.com.br";
    // Application key of the developer portal's test payments (32 hexadecimal digits).
    std::string PortalAppKey;
  } Hosts;

  TVUDiBBAPIVersao BBAPIVersao = TVUDiBBAPIVersao::apiVersao1;
  std::string DeveloperApplicationKey;

  void Autenticar() override;
  void SimularPagamentoPIX(const std::string &pixCopiaECola, int &Code, std::string &Texto);

 protected:
  std::string ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) override;
  void ConfigurarHeaders(const std::string &AMethod, const std::string &AURL) override;
  void ConfigurarQueryParameters(const std::string &AMethod, const std::string &AEndPoint) override;
  std::string CalcularEndPointPath(const std::string &AMethod, const std::string &AEndPoint) override;
  void TratarRetornoComErro(int ResultCode, const std::string &RespostaHttp, TVUDiPIXProblema &Problema) override;
};
