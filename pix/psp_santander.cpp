// Santander provider.
#include "pix/psp_santander.h"

#include <nlohmann/json.hpp>

#include "pix/schema_json.h"

// Adapts requests to Santander: the hook set here creates charges by PUT with a generated TxId and
// moves PATCH on charges to API v2. Autenticar picks the address by environment and checks that
// the answer names the same client before storing the token. The query override rewrites the
// period of GET /pix without milliseconds.
TVUDiPSPSantander::TVUDiPSPSantander() {
  fpQuandoAcessarEndPoint = [](const std::string &AEndPoint, std::string &AURL, std::string &AMethod) {
    std::string ep = LowerPix(AEndPoint);
    std::string m = UpperPix(AMethod);
    if (m == "POST" && ep == "/cob") {
      // The bank takes no POST: the charge is created with a TxId of our own.
      AMethod = "PUT";
      if (AURL.empty() || AURL.back() != '/') AURL += '/';
      AURL += GerarTxIdAleatorio();
    } else if (m == "PATCH" && (ep == "/cob" || ep == "/cobv")) {
      // ObterURLAmbiente gives /api/v1, so /api/v1/cob becomes /api/v2/cob for this verb alone.
      // Both texts have 7 characters, and the search resumes just past the replacement.
      for (std::size_t p = AURL.find("/api/v1"); p != std::string::npos; p = AURL.find("/api/v1", p + 7)) AURL.replace(p, 7, "/api/v2");
    }
  };
}

void TVUDiPSPSantander::Autenticar() {
  LimparHTTP();
  std::string url;
  switch (AmbienteAtual()) {
    case TVUDiPixCDAmbiente::ambProducao: url = Hosts.Producao + "/oauth/token"; break;
    case TVUDiPixCDAmbiente::ambPreProducao: url = Hosts.PreProducao + "/oauth/token"; break;
    // Any environment other than production and pre-production uses the sandbox.
    default: url = Hosts.Sandbox + "/sandbox/oauth/token"; break;
  }
  // The grant type goes in the address, while the credentials go in the form body.
  url += "?grant_type=client_credentials";
  TVUDiQueryParams q;
  q.Add("client_id", ClientID());
  q.Add("client_secret", ClientSecret());
  Http().Document = q.AsURL();
  Http().MimeType = "application/x-www-form-urlencoded";
  int code = 0;
  std::string resp;
  TransmitirHttp("POST", url, code, resp);
  if (code != 200) LogarERaise(EVUDiPixHttpException(ErroHTTP(code, "POST", url)));
  auto j = nlohmann::json::parse(resp);
  // Runs before either token is stored, so an answer for another client leaves the current ones in
  // place. A missing client_id reads as empty and is refused too when ClientID is filled.
  if (TrimPix(j.value("client_id", "")) != ClientID()) throw EVUDiPixHttpException("Cliente_Id diferente do Informado");
  std::string token = j.value("access_token", "");
  const int expires = pixjson::Int<int>(j, "expires_in");
  fpRefreshToken = j.value("refresh_token", "");
  if (token.empty()) LogarERaise(EVUDiPixHttpException("Erro de Autenticação"));
  DefinirToken(token, expires);
}

std::string TVUDiPSPSantander::ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) {
  switch (Ambiente) {
    case TVUDiPixCDAmbiente::ambProducao: return Hosts.Producao + "/api/v1";
    case TVUDiPixCDAmbiente::ambPreProducao: return Hosts.PreProducao + "/api/v1";
    default: return Hosts.Sandbox + "/api/v1/sandbox";
  }
}

void TVUDiPSPSantander::ConfigurarQueryParameters(const std::string &AMethod, const std::string &AEndPoint) {
  TVUDiPSPCertificate::ConfigurarQueryParameters(AMethod, AEndPoint);
  if (UpperPix(AMethod) != "GET" || AEndPoint != "/pix" || fURLQueryParams.Count() == 0) return;
  for (const char *k : {"inicio", "fim"}) {
    std::string v = fURLQueryParams.Values(k);
    if (v.empty()) continue;
    // No milliseconds at this bank.
    std::string iso = DateTimeToIso8601(Iso8601ToDateTime(v), -1);
    // The first 19 characters end at the seconds, as in 2021-03-01T10:20:30; the Z makes 20.
    fURLQueryParams.Values(k, iso.substr(0, 19) + "Z");
  }
}
