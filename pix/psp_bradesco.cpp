// Bradesco provider.
#include "pix/psp_bradesco.h"

// Requests the OAuth token with a form body under Basic authentication and builds the /v2 base
// address of the chosen environment. The hook installed by the constructor turns a 200 answer to
// PUT /cobv into 201, so that callers see the code of a created charge.
TVUDiPSPBradesco::TVUDiPSPBradesco() {
  fpQuandoReceberRespostaEndPoint = [](const std::string &AEndPoint, const std::string &, const std::string &AMethod, int &code, std::string &) {
    if (UpperPix(AMethod) == "PUT" && LowerPix(AEndPoint) == "/cobv" && code == 200) code = 201;
  };
}

void TVUDiPSPBradesco::Autenticar() {
  LimparHTTP();
  std::string url = (Producao() ? Hosts.Producao : Hosts.Homologacao) + "/oauth/token";
  TVUDiQueryParams q;
  q.Add("grant_type", "client_credentials");
  Http().Protocol = "1.1";
  Http().Document = q.AsURL();
  Http().MimeType = "application/x-www-form-urlencoded";
  Http().UserName = ClientID();
  Http().Password = ClientSecret();
  EnviarPedidoToken(url, false);
}

std::string TVUDiPSPBradesco::ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) {
  return (Ambiente == TVUDiPixCDAmbiente::ambProducao ? Hosts.Producao : Hosts.Homologacao) + "/v2";
}
