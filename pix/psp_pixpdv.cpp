// PixPDV provider.
#include "pix/psp_pixpdv.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <nlohmann/json.hpp>

#include "platform/code_page.h"

namespace {

// Sends the PixPDV gateway calls and keeps the answers in the object's records. Each public call
// checks its input where it has a rule, builds a JSON body or a query and hands it to Chamar,
// which runs the request and parses a 200 into the given record, or fills Error and raises. CNPJ
// and Token serve as credentials, and ClientSecret signs the body. The GET calls empty all records
// first; the POST calls do not, because QrDinamico and QrCobranca hold their input.
std::string Param(const char *nome) { return std::string("Parâmetros ") + nome + " inválido ou não informado"; }

}  // namespace

std::string HMACSHA256Hex(const std::string &chave, const std::string &dados) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  HMAC(EVP_sha256(), chave.data(), static_cast<int>(chave.size()), reinterpret_cast<const unsigned char *>(dados.data()), dados.size(), md, &n);
  static const char *hex = "0123456789abcdef";
  std::string r;
  for (unsigned int i = 0; i < n; ++i) {
    // High half first, so the byte 0x3F adds "3" and then "f"; the 32 bytes of SHA-256 give 64
    // characters.
    r += hex[md[i] >> 4];
    r += hex[md[i] & 15];
  }
  return r;
}

// Also empties QrDinamico and QrCobranca, which the caller fills before posting. A GET call made
// between filling and posting therefore loses that input.
void TVUDiPSPPixPDV::Clear() {
  TVUDiPSP::Clear();
  Error.Clear();
  StatusTokenDados.Clear();
  QrGerado.Clear();
  QrStatus.Clear();
  QrRefund.Clear();
  QrResumo.Clear();
  Saldo.Clear();
  Retirada.Clear();
  Extrato.Clear();
  QrDinamico.Clear();
  QrCobranca.Clear();
}

std::vector<std::string> TVUDiPSPPixPDV::Segredos() const {
  auto s = TVUDiPSP::Segredos();
  s.push_back(Token);
  return s;
}

std::string TVUDiPSPPixPDV::ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) {
  return Host + (Ambiente == TVUDiPixCDAmbiente::ambProducao ? "/api/v1" : "/api-h/v1");
}

void TVUDiPSPPixPDV::ConfigurarAutenticacao(const std::string &AMethod, const std::string &AEndPoint) {
  TVUDiPSP::ConfigurarAutenticacao(AMethod, AEndPoint);
  // Set after the inherited method, so these credentials replace any user name and password it
  // chose. With an empty Token the inherited ones stand.
  if (!Token.empty()) {
    Http().UserName = CNPJ;
    Http().Password = Token;
  }
}

// ClientSecret is the signing key. Document must already hold the final body when this runs, since
// a later change would no longer match the hash; GET requests and empty bodies carry none.
void TVUDiPSPPixPDV::ConfigurarHeaders(const std::string &AMethod, const std::string &AURL) {
  TVUDiPSP::ConfigurarHeaders(AMethod, AURL);
  Http().Headers.push_back("X-PoweredBy: Projeto VUDi");
  // The signature covers the body exactly as it travels (UTF-8).
  if (!Http().Document.empty() && UpperPix(AMethod) != "GET") Http().Headers.push_back("Json-Hash: " + HMACSHA256Hex(ClientSecret(), Http().Document));
}

// Runs one request and leaves a 200 answer in resposta. A null body sends none, and mimeSemCorpo
// still declares the JSON type in that case. For another code, resposta is not written, Error
// receives the answer and an HTTP exception is raised.
void TVUDiPSPPixPDV::Chamar(const std::string &method, const std::string &path, const std::string *body, TVUDiPIXSchema &resposta,
                            const TVUDiQueryParams &query, bool mimeSemCorpo) {
  PrepararHTTP();
  for (int i = 0; i < query.Count(); ++i) fURLQueryParams.Add(query.Line(i).first, query.Line(i).second);
  if (body) Http().Document = *body;
  if (body || mimeSemCorpo) Http().MimeType = "application/json";
  int code = 0;
  std::string resp;
  AcessarEndPoint(method, path, code, resp);
  // Answers are UTF-8; older gateway texts in the ANSI code page are still read.
  if (!IsValidUtf8(resp)) resp = AnsiToUtf8(resp);
  if (code == 200) {
    resposta.AsJSON(resp);
    return;
  }
  Error.AsJSON(resp);
  // Rebuilt for the error message alone, with the query taken from the argument rather than from
  // fURLQueryParams.
  std::string url = TrimPix(ObterURLAmbiente(AmbienteAtual())) + path;
  std::string q = query.AsURL();
  if (!q.empty()) url += "?" + q;
  LogarERaise(EVUDiPixHttpException(ErroHTTP(code, method, url)));
}

void TVUDiPSPPixPDV::PostStatusToken() {
  if (CNPJ.empty()) LogarERaise(EVUDiPixException(Param("CNPJ")));
  nlohmann::ordered_json b;
  b["cnpj"] = CNPJ;
  std::string body = b.dump();
  Chamar("POST", "/statustoken", &body, StatusTokenDados);
}

void TVUDiPSPPixPDV::PostQrDinamico() {
  if (QrDinamico.IsEmpty()) LogarERaise(EVUDiPixException("Objeto /qrdinamico não preenchido"));
  if (QrDinamico.Valor.IsZero()) LogarERaise(EVUDiPixException(Param("Valor")));
  // Emptied first, so a failed call cannot leave the previous QR code looking like its result.
  QrGerado.Clear();
  std::string body = QrDinamico.AsJSON();
  Chamar("POST", "/qrdinamico", &body, QrGerado);
}

// Checks the charge before anything is sent: interest, fine and discount each need a non-zero
// value or percentage once their mode is other than none.
void TVUDiPSPPixPDV::PostQrCobranca() {
  if (QrCobranca.IsEmpty()) LogarERaise(EVUDiPixException("Objeto /qrcobranca não preenchido"));
  if (QrCobranca.Juros.modalidade != TVUDiPIXJurosModalidade::pjmNenhum && QrCobranca.Juros.valorPerc.IsZero())
    LogarERaise(EVUDiPixException(Param("Valor/Percentual de Juros")));
  if (QrCobranca.Multa.modalidade != TVUDiPIXValoresModalidade::pvmNenhum && QrCobranca.Multa.valorPerc.IsZero())
    LogarERaise(EVUDiPixException(Param("Valor/Percentual de Multa")));
  // Modes are compared by number: any above 0 needs a value, and 1 and 2 also need a first fixed
  // date. Reordering the enumeration would change these rules.
  int m = static_cast<int>(QrCobranca.Desconto.modalidade);
  if (m > 0 && QrCobranca.Desconto.valorPerc.IsZero()) LogarERaise(EVUDiPixException(Param("Valor/Percentual de Desconto")));
  // Count is tested first, so element 0 is read from a non-empty list alone; a date of 0 counts as
  // not filled in.
  if ((m == 1 || m == 2) && (QrCobranca.Desconto.descontosDataFixa.Count() == 0 || QrCobranca.Desconto.descontosDataFixa[0].data() == 0))
    LogarERaise(EVUDiPixException(Param("Data do Desconto")));
  QrGerado.Clear();
  std::string body = QrCobranca.AsJSON();
  Chamar("POST", "/qrcobranca", &body, QrGerado);
}

void TVUDiPSPPixPDV::PostQrRefund(const std::string &aQrCodeId) {
  if (aQrCodeId.empty()) LogarERaise(EVUDiPixException(Param("QRCode_ID")));
  nlohmann::ordered_json b;
  b["qrcodeId"] = aQrCodeId;
  std::string body = b.dump();
  Chamar("POST", "/qrrefund", &body, QrRefund);
}

void TVUDiPSPPixPDV::PostQrSimulaPagar(const std::string &aQrCodeId) {
  if (aQrCodeId.empty()) LogarERaise(EVUDiPixException(Param("QRCode_ID")));
  nlohmann::ordered_json b;
  b["qrcodeId"] = aQrCodeId;
  std::string body = b.dump();
  // The answer goes to StatusTokenDados, over the result of an earlier PostStatusToken.
  Chamar("POST", "/qrsimulateapproved", &body, StatusTokenDados);
}

void TVUDiPSPPixPDV::PostRetirada(Currency aValor) {
  if (aValor.IsZero()) LogarERaise(EVUDiPixException(Param("Valor")));
  nlohmann::ordered_json b;
  b["valor"] = aValor.ToDouble();
  std::string body = b.dump();
  Chamar("POST", "/retirada", &body, Retirada);
}

void TVUDiPSPPixPDV::GetQrStatus(const std::string &aQRCodeId) {
  // Checked before Clear, so a blank id raises with the earlier records still intact.
  if (TrimPix(aQRCodeId).empty()) LogarERaise(EVUDiPixException(Param("QrCodeId")));
  Clear();
  TVUDiQueryParams q;
  q.Add("qrcodeid", aQRCodeId);
  Chamar("GET", "/qrstatus", nullptr, QrStatus, q, true);
}

void TVUDiPSPPixPDV::GetQrResumo(TDateTime inicio, TDateTime fim, TVUDiPSPPIXPDVTipoData tipo) {
  Clear();
  TVUDiQueryParams q;
  q.Add("inicio", DateToIso8601(inicio));
  q.Add("fim", DateToIso8601(fim));
  q.Add("tipo", PixPDVTipoDataParaTexto(tipo));
  Chamar("GET", "/qrresumo", nullptr, QrResumo, q);
}

void TVUDiPSPPixPDV::GetSaldo() {
  Clear();
  Chamar("GET", "/saldo", nullptr, Saldo);
}

void TVUDiPSPPixPDV::GetExtrato(TDateTime inicio, TDateTime fim) {
  Clear();
  TVUDiQueryParams q;
  q.Add("inicio", DateToIso8601(inicio));
  q.Add("fim", DateToIso8601(fim));
  Chamar("GET", "/extrato", nullptr, Extrato, q);
}
