// Banco do Brasil provider.
#include "pix/psp_banco_do_brasil.h"

#include <nlohmann/json.hpp>

#include "pix/schema_json.h"

#include "pix/schema_base.h"

namespace {

// Fits the shared provider pipeline to a bank with two API versions, separate test and production
// hosts, and its own error formats. The constructor installs two hooks: one adjusts or refuses an
// endpoint call, the other evens out result codes and field names in the answer. The overrides
// choose host and path, add headers and query entries, and translate errors. Autenticar and
// SimularPagamentoPIX fill the shared HTTP client themselves, so they must clear or prepare it
// first.
std::string SubstituirTodos(std::string s, const std::string &de, const std::string &para) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty.
  for (std::size_t p = s.find(de); p != std::string::npos; p = s.find(de, p + para.size())) s.replace(p, de.size(), para);
  return s;
}

}  // namespace

TVUDiPSPBancoDoBrasil::TVUDiPSPBancoDoBrasil() {
  fpQuandoAcessarEndPoint = [this](const std::string &, std::string &, std::string &AMethod) {
    if (BBAPIVersao == TVUDiBBAPIVersao::apiVersao1) {
      // Version 1 creates with PUT. CalcularEndPointPath accepts both POST and PUT, so it works
      // with the method before or after this change.
      if (UpperPix(AMethod) == "POST") AMethod = "PUT";
    } else if (Producao() && PFX().empty() && ArquivoPFX().empty() &&
               ((Certificado().empty() && ArquivoCertificado().empty()) || (ChavePrivada().empty() && ArquivoChavePrivada().empty()))) {
      // Reached with version 2 in production when there is no PFX and the certificate or its
      // private key is absent; one half of the pair is not enough.
      throw EVUDiPixHttpException("Certificado e/ou Chave Privada não informados");
    }
  };
  fpQuandoReceberRespostaEndPoint = [this](const std::string &AEndPoint, const std::string &AURL, const std::string &AMethod, int &code,
                                           std::string &resp) {
    std::string ep = LowerPix(AEndPoint), m = UpperPix(AMethod);
    // "inicio" in the URL marks a query by period. Any code but 200 on it ends in this exception.
    if (m == "GET" && ep == "/cob" && LowerPix(AURL).find("inicio") != std::string::npos && code != 200)
      throw EVUDiPixException("Endpoint não implementado pelo PSP");
    // Failed answers keep their code and body, so the error handling sees what the bank sent.
    if (code != 200 && code != 201) return;
    // A PUT answered with 200 is reported as 201, which gives creation a single success code.
    if (m == "PUT" && (ep == "/cob" || ep == "/pix" || ep == "/cobv")) code = 201;
    // Replaces the name throughout the raw text before it is parsed, in the test environment only.
    if (AmbienteAtual() == TVUDiPixCDAmbiente::ambTeste && ep == "/cob") resp = SubstituirTodos(resp, "textoImagemQRcode", "pixCopiaECola");
    if (m == "PATCH" && ep == "/cob") code = 200;
  };
}

void TVUDiPSPBancoDoBrasil::Autenticar() {
  // Drops what an earlier request left in the shared client, which would otherwise travel with the
  // token request.
  LimparHTTP();
  std::string url = (Producao() ? Hosts.OAuth : Hosts.OAuthHomologacao) + "/oauth/token";
  TVUDiQueryParams q;
  q.Add("grant_type", "client_credentials");
  // Scopes are read at this moment, so a later change to them takes effect only with the next
  // token.
  q.Add("scope", ScopesToString(Scopes));
  Http().Document = q.AsURL();
  Http().MimeType = "application/x-www-form-urlencoded";
  Http().Headers.push_back(BasicAuthHeader());
  // With false, a refresh token in the answer is not read.
  EnviarPedidoToken(url, false);
}

std::string TVUDiPSPBancoDoBrasil::ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) {
  bool v2 = BBAPIVersao == TVUDiBBAPIVersao::apiVersao2;
  // Only production distinguishes the hosts by version; test and pre-production share one. Version
  // 2 in test gives APIHomologacao followed by "/pix/v2".
  std::string host = Ambiente == TVUDiPixCDAmbiente::ambProducao ? (v2 ? Hosts.PixAPI : Hosts.API) : Hosts.APIHomologacao;
  return host + (v2 ? "/pix/v2" : "/pix/v1");
}

void TVUDiPSPBancoDoBrasil::ConfigurarHeaders(const std::string &AMethod, const std::string &AURL) {
  TVUDiPSPCertificate::ConfigurarHeaders(AMethod, AURL);
  // The component may be unlinked, so it is tested before its data is read.
  if (VUDiPixCD() && !VUDiPixCD()->DadosAutomacao.CNPJSoftwareHouse.empty())
    Http().Headers.push_back("x-bb-portal-devx-cnpj-parceiro:" + VUDiPixCD()->DadosAutomacao.CNPJSoftwareHouse);
}

void TVUDiPSPBancoDoBrasil::ConfigurarQueryParameters(const std::string &AMethod, const std::string &AEndPoint) {
  TVUDiPSPCertificate::ConfigurarQueryParameters(AMethod, AEndPoint);
  if (UpperPix(AMethod) == "GET" && AEndPoint == "/pix" && !fURLQueryParams.Values("inicio").empty()) {
    // The bank reads the period as UTC: the machine's clock moves by its offset.
    double desvio = LocalBiasMinutes() / 1440.0;
    for (const char *k : {"inicio", "fim"}) {
      std::string v = fURLQueryParams.Values(k);
      // Either limit may be absent; an empty one is left alone rather than converted as a date.
      if (v.empty()) continue;
      // Dates count in days, so a bias of 180 minutes adds 0.125 and moves 10:00 to 13:00. The
      // final Z marks the result as UTC.
      fURLQueryParams.Values(k, DateTimeToIso8601(Iso8601ToDateTime(v) + desvio, -1) + "Z");
    }
  }
  // Outside the test above, so the key goes with every method and endpoint.
  if (!DeveloperApplicationKey.empty()) fURLQueryParams.Values("gw-dev-app-key", DeveloperApplicationKey);
}

std::string TVUDiPSPBancoDoBrasil::CalcularEndPointPath(const std::string &AMethod, const std::string &AEndPoint) {
  std::string path = TVUDiPSPCertificate::CalcularEndPointPath(AMethod, AEndPoint);
  // Only version 1 and the exact path "/cob" are changed.
  if (BBAPIVersao != TVUDiBBAPIVersao::apiVersao1 || path != "/cob") return path;
  std::string m = UpperPix(AMethod);
  // In test, creating gives "/cobqrcode/", while a GET gives "/cob/".
  if ((m == "POST" || m == "PUT") && AmbienteAtual() == TVUDiPixCDAmbiente::ambTeste) path = "/cobqrcode";
  return path + "/";
}

void TVUDiPSPBancoDoBrasil::TratarRetornoComErro(int ResultCode, const std::string &RespostaHttp, TVUDiPIXProblema &Problema) {
  // The format is recognised by its quoted key in the raw text, before parsing. When both keys
  // occur, "ocorrencia" wins.
  bool ocorrencia = RespostaHttp.find("\"ocorrencia\"") != std::string::npos;
  bool statusCode = !ocorrencia && RespostaHttp.find("\"statusCode\"") != std::string::npos;
  if (!ocorrencia && !statusCode) {
    TVUDiPSPCertificate::TratarRetornoComErro(ResultCode, RespostaHttp, Problema);
    return;
  }
  Problema.Clear();
  try {
    auto j = nlohmann::json::parse(RespostaHttp);
    if (ocorrencia) {
      if (j.contains("erros") && j["erros"].is_array() && !j["erros"].empty()) {
        const auto &e = j["erros"][0];
        Problema.title = e.value("ocorrencia", "");
        // Stays -1 when the entry has no usable numeric code.
        Problema.status = -1;
        if (e.contains("codigo")) {
          if (e["codigo"].is_number_integer()) {
            Problema.status = pixjson::Int<int>(e, "codigo");
          } else if (e["codigo"].is_string()) {
            std::string c = e["codigo"].get<std::string>();
            // At most nine digits pass, so the largest value, 999999999, fits an int and stoi
            // cannot overflow.
            if (!c.empty() && SoNumeros(c) == c && c.size() < 10) Problema.status = std::stoi(c);
          }
        }
        Problema.detail = e.value("mensagem", "");
      }
    } else {
      Problema.title = "error";
      Problema.status = pixjson::Int<int>(j, "statusCode");
      Problema.detail = j.value("message", "");
    }
  } catch (...) {
  }
  // Covers text that does not parse and an "erros" list that is missing or empty: the title is
  // still empty, so the HTTP error describes the problem.
  if (Problema.title.empty()) AtribuirErroHTTPProblema(Problema);
}

// Uses the test host whatever the component's environment. Code and Texto are outputs, left
// untouched when the HTTP call fails.
void TVUDiPSPBancoDoBrasil::SimularPagamentoPIX(const std::string &pixCopiaECola, int &Code, std::string &Texto) {
  if (TrimPix(pixCopiaECola).empty()) throw EVUDiPixException("Parâmetros pixCopiaECola inválido ou não informado");
  nlohmann::ordered_json body;
  body["pix"] = pixCopiaECola;
  // Runs before the body and MIME type are set, so that preparing the client cannot discard them.
  PrepararHTTP();
  Http().Document = body.dump();
  Http().MimeType = "application/json";
  ConfigurarAutenticacao("POST", "/boletos-pix/pagar");
  std::string url = Hosts.APIHomologacao + "/testes-portal-desenvolvedor/v1/boletos-pix/pagar?gw-app-key=" + URLEncodePix(Hosts.PortalAppKey);
  int code = 0;
  std::string resp;
  TransmitirHttp("POST", url, code, resp);
  // Success is judged by the status code; the boolean result of TransmitirHttp is not consulted.
  if (code != 200) LogarERaise(EVUDiPixHttpException(ErroHTTP(code, "POST", url)));
  auto j = nlohmann::json::parse(resp);
  Code = j.value("code", 0);
  Texto = j.value("texto", "");
  // The bank can refuse a payment inside a 200 answer. Both outputs are already assigned, so a
  // caller that catches the exception can still read them.
  if (Code != 0) LogarERaise(EVUDiPixHttpException("Code: " + std::to_string(Code) + " - " + Texto));
}
