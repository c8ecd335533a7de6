// Sicoob provider.
#include "pix/psp_sicoob.h"

namespace {

// Resumes the search after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since an empty match is found at every
// position and the loop would never end.
std::string SubstituirTodos(std::string s, const std::string &de, const std::string &para) {
  for (std::size_t p = s.find(de); p != std::string::npos; p = s.find(de, p + para.size())) s.replace(p, de.size(), para);
  return s;
}

}  // namespace

TVUDiPSPSicoob::TVUDiPSPSicoob() {
  TVUDiPSPSicoob::Clear();
  // Edits the status code and body in place through the references. Method and endpoint are
  // normalized first, so the comparisons ignore case.
  fpQuandoReceberRespostaEndPoint = [](const std::string &AEndPoint, const std::string &, const std::string &AMethod, int &code,
                                       std::string &resp) {
    std::string m = UpperPix(AMethod), ep = LowerPix(AEndPoint);
    if (m == "PUT" && ep == "/pix" && code == 200) code = 201;
    // Runs only for created charges: a 201 from PUT "/cob" or "/cobv", or from POST "/cob". A GET
    // answer keeps its text.
    if (code == 201 && ((m == "PUT" && ep == "/cobv") || ((m == "PUT" || m == "POST") && ep == "/cob")))
      resp = SubstituirTodos(resp, "brcode", "pixCopiaECola");
  };
}

// Leaves Hosts and TokenSandbox as they are; only the status code and the callback are reset here,
// after the base class.
void TVUDiPSPSicoob::Clear() {
  TVUDiPSPCertificate::Clear();
  SandboxStatusCode.clear();
  QuandoNecessitarCredenciais = nullptr;
}

std::vector<std::string> TVUDiPSPSicoob::Segredos() const {
  auto s = TVUDiPSPCertificate::Segredos();
  s.push_back(TokenSandbox);
  return s;
}

// Outside production no request is made: the trimmed TokenSandbox becomes the token, and a blank
// one is reported as an error. Production posts a URL-encoded client_credentials form.
void TVUDiPSPSicoob::Autenticar() {
  if (!Producao()) {
    std::string t = TrimPix(TokenSandbox);
    if (t.empty()) LogarERaise(EVUDiPixHttpException("Access Token para o ambiente Sandbox não foi informado!"));
    DefinirToken(t, 86400);
    return;
  }
  LimparHTTP();
  std::string url = Hosts.Auth + "/auth/realms/cooperado/protocol/openid-connect/token";
  TVUDiQueryParams q;
  q.Add("grant_type", "client_credentials");
  q.Add("client_id", ClientID());
  q.Add("scope", ScopesToString(Scopes));
  Http().Document = q.AsURL();
  Http().MimeType = "application/x-www-form-urlencoded";
  EnviarPedidoToken(url, false);
}

std::string TVUDiPSPSicoob::ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) {
  if (Ambiente == TVUDiPixCDAmbiente::ambProducao) return Hosts.API + "/pix/api/v2";
  return Hosts.Sandbox + "/sicoob/sandbox/pix/api/v2";
}

void TVUDiPSPSicoob::ConfigurarHeaders(const std::string &AMethod, const std::string &AURL) {
  TVUDiPSPCertificate::ConfigurarHeaders(AMethod, AURL);
  if (!ClientID().empty()) Http().Headers.push_back("client_id: " + ClientID());
}

// The base class fills the parameters first, then status_code is set; an empty SandboxStatusCode
// adds nothing.
void TVUDiPSPSicoob::ConfigurarQueryParameters(const std::string &AMethod, const std::string &AEndPoint) {
  TVUDiPSPCertificate::ConfigurarQueryParameters(AMethod, AEndPoint);
  if (!SandboxStatusCode.empty()) fURLQueryParams.Values("status_code", SandboxStatusCode);
}
