// GerenciaNet provider.
#include "pix/psp_gerencianet.h"

#include <nlohmann/json.hpp>

// Requests the OAuth token with a JSON body, passing the client id and secret as user name and
// password, and builds the /v2 base address. The header override adds the partner token after the
// inherited headers.
void TVUDiPSPGerenciaNet::Autenticar() {
  LimparHTTP();
  std::string url = (Producao() ? Hosts.Producao : Hosts.Homologacao) + "/oauth/token";
  nlohmann::ordered_json body;
  body["grant_type"] = "client_credentials";
  Http().Protocol = "1.1";
  Http().Document = body.dump();
  Http().MimeType = "application/json";
  Http().UserName = ClientID();
  Http().Password = ClientSecret();
  EnviarPedidoToken(url, false);
}

std::string TVUDiPSPGerenciaNet::ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) {
  return (Ambiente == TVUDiPixCDAmbiente::ambProducao ? Hosts.Producao : Hosts.Homologacao) + "/v2";
}

void TVUDiPSPGerenciaNet::ConfigurarHeaders(const std::string &AMethod, const std::string &AURL) {
  TVUDiPSPCertificate::ConfigurarHeaders(AMethod, AURL);
  // Sent even while PartinerToken is empty, so set it before the first call.
  Http().Headers.push_back("x-partner-token: " + PartinerToken);
}
