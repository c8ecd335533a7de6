// PagSeguro provider.
#include "pix/psp_pagseguro.h"

#include <nlohmann/json.hpp>

// Adapts the standard calls to PagSeguro: the hook set here turns POST /cob into a PUT with a
// generated TxId, and the token request is JSON with Basic authentication. Headers are adjusted by
// host, dropping the client certificate and key where the address lacks "secure".
// SimularPagamentoPIX pays a sandbox charge with TokenPay, a credential separate from the session
// token.
TVUDiPSPPagSeguro::TVUDiPSPPagSeguro() {
  fpQuandoAcessarEndPoint = [](const std::string &AEndPoint, std::string &AURL, std::string &AMethod) {
    if (UpperPix(AMethod) == "POST" && LowerPix(AEndPoint) == "/cob") {
      AMethod = "PUT";
      // An address ending in /cob becomes /cob/ plus the TxId; a slash already there is not
      // doubled.
      if (AURL.empty() || AURL.back() != '/') AURL += '/';
      AURL += GerarTxIdAleatorio();
    }
  };
}

std::vector<std::string> TVUDiPSPPagSeguro::Segredos() const {
  auto s = TVUDiPSPCertificate::Segredos();
  s.push_back(TokenPay);
  return s;
}

void TVUDiPSPPagSeguro::Autenticar() {
  LimparHTTP();
  std::string url = (Producao() ? Hosts.SecureAPI : Hosts.SecureSandbox) + "/pix/oauth2";
  nlohmann::ordered_json body;
  body["grant_type"] = "client_credentials";
  body["scope"] = ScopesToString(Scopes);
  Http().Protocol = "1.1";
  Http().Document = body.dump();
  Http().MimeType = "application/json";
  Http().UserName = ClientID();
  Http().Password = ClientSecret();
  EnviarPedidoToken(url, true);
}

std::string TVUDiPSPPagSeguro::ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) {
  return (Ambiente == TVUDiPixCDAmbiente::ambProducao ? Hosts.SecureAPI : Hosts.SecureSandbox) + "/instant-payments";
}

void TVUDiPSPPagSeguro::ConfigurarHeaders(const std::string &AMethod, const std::string &AURL) {
  TVUDiPSPCertificate::ConfigurarHeaders(AMethod, AURL);
  // Runs after the inherited method, so it can undo what that one set. The test is on the address
  // text: SandboxAPI has no "secure" in it, and a changed host name can alter the outcome.
  if (AURL.find("secure") == std::string::npos) {
    Http().Certificate.clear();
    Http().CertificateFile.clear();
    Http().PrivateKey.clear();
    Http().PrivateKeyFile.clear();
  }
}

void TVUDiPSPPagSeguro::ConfigurarAutenticacao(const std::string &AMethod, const std::string &AEndPoint) {
  if (NivelLog() > 2) RegistrarLog("ConfigurarAutenticacao( " + AMethod + ", " + AEndPoint + " )", 3);
  // SimularPagamentoPIX passes "/pay" to pick TokenPay; other endpoints use the session token.
  std::string bearer = AEndPoint == "/pay" ? TokenPay : fpToken;
  if (!bearer.empty()) Http().Headers.insert(Http().Headers.begin(), "Authorization:Bearer " + bearer);
}

// Goes to SandboxAPI whatever the current environment. It calls TransmitirHttp directly, so
// protocol, body and authorization are set up here. Failures raise, hence the result is true
// whenever it returns.
bool TVUDiPSPPagSeguro::SimularPagamentoPIX(const std::string &aTxID) {
  if (TrimPix(aTxID).empty()) LogarERaise(EVUDiPSPException("Parâmetros txID inválido ou não informado"));
  if (TokenPay.empty()) LogarERaise(EVUDiPSPException("Token para simular pagamento não informado"));
  nlohmann::ordered_json body;
  body["status"] = "PAID";
  body["tx_id"] = aTxID;
  LimparHTTP();
  Http().Protocol = "1.1";
  Http().Document = body.dump();
  Http().MimeType = "application/json";
  ConfigurarAutenticacao("POST", "/pay");
  std::string url = Hosts.SandboxAPI + "/pix/pay/" + TrimPix(aTxID);
  int code = 0;
  std::string resp;
  TransmitirHttp("POST", url, code, resp);
  if (code != 200) LogarERaise(EVUDiPixHttpException(ErroHTTP(code, "POST", url)));
  return true;
}
