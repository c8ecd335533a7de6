// Sicredi provider.
#include "pix/psp_sicredi.h"

// Requests a client-credentials token with a form body and Basic authentication from the host of
// the current environment, and adapts two exchanges: a 200 answer to a PUT on /pix becomes 201,
// and a configured sandbox status joins the query parameters.
TVUDiPSPSicredi::TVUDiPSPSicredi() {
  TVUDiPSPSicredi::Clear();
  fpQuandoReceberRespostaEndPoint = [](const std::string &AEndPoint, const std::string &, const std::string &AMethod, int &code, std::string &) {
    if (UpperPix(AMethod) == "PUT" && LowerPix(AEndPoint) == "/pix" && code == 200) code = 201;
  };
}

void TVUDiPSPSicredi::Clear() {
  TVUDiPSPCertificate::Clear();
  SandboxStatusCode.clear();
  QuandoNecessitarCredenciais = nullptr;
}

void TVUDiPSPSicredi::Autenticar() {
  LimparHTTP();
  std::string url = (Producao() ? Hosts.Producao : Hosts.Homologacao) + "/oauth/token";
  TVUDiQueryParams q;
  q.Add("grant_type", "client_credentials");
  q.Add("scope", ScopesToString(Scopes));
  Http().Document = q.AsURL();
  Http().MimeType = "application/x-www-form-urlencoded";
  Http().Headers.push_back(BasicAuthHeader());
  fpRefreshToken.clear();
  EnviarPedidoToken(url, false);
}

// The API sits under /api/v2 of the same host on which Autenticar uses /oauth/token.
std::string TVUDiPSPSicredi::ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) {
  return (Ambiente == TVUDiPixCDAmbiente::ambProducao ? Hosts.Producao : Hosts.Homologacao) + "/api/v2";
}

void TVUDiPSPSicredi::ConfigurarQueryParameters(const std::string &AMethod, const std::string &AEndPoint) {
  TVUDiPSPCertificate::ConfigurarQueryParameters(AMethod, AEndPoint);
  // An empty SandboxStatusCode adds no status_code parameter at all.
  if (!SandboxStatusCode.empty()) fURLQueryParams.Values("status_code", SandboxStatusCode);
}
