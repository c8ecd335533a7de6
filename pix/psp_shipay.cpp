// Shipay provider: login, the gateway calls and the translation of the standard operations.
#include "pix/psp_shipay.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "pix/schema_json.h"

#include "pix/br_code.h"
#include "pix/endpoints.h"

namespace {

using OJson = nlohmann::ordered_json;

// Connects the gateway's order API with the standard PIX operations in both directions. The
// Configurar overrides rename paths and parameters and turn a charge into Order,
// MapearMetodoShipay changes the verb, and MapearRespostaShipay rebuilds the answer as a standard
// charge, payment or refund. The direct order calls share the transport and leave their results in
// OrderCreated, OrderInfo, OrderList or OrderError. Order, fConsultaDevolucao and
// fPedidoDoPagamento carry state from one step to another, so operations on one object must not
// overlap. Login and renewal both store their tokens through TratarRespostaToken.
std::string Param(const char *nome) { return std::string("Parâmetros ") + nome + " inválido ou não informado"; }

// Turns an order id into a TxId: a 36-character GUID loses its 4 hyphens and keeps 32 characters.
// ConfigurarPathParameters reverses this for later queries.
std::string SemHifens(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
  return s;
}

bool Contem(const std::string &s, const std::string &parte) { return s.find(parte) != std::string::npos; }

// TDateTime counts days, hence 86400 seconds per unit. Adding 0.5 before truncating rounds the
// result, so one hour gives 3600 even if the product is 3599.9999.
int Segundos(TDateTime de, TDateTime ate) { return static_cast<int>((ate - de) * 86400.0 + 0.5); }

// "2021-03-01T10:20:30": no fraction, no zone.
std::string SemFracao(TDateTime d) { return DateTimeToIso8601(d, -1).substr(0, 19); }

// The items of a sale: the one-line JSON the PIX screen writes, or name=value lines.
std::map<std::string, std::string> LerItem(const std::string &texto) {
  std::map<std::string, std::string> m;
  // Text that is not JSON, or JSON that is not an object, goes on to the line reader below.
  try {
    auto j = nlohmann::json::parse(texto);
    if (j.is_object()) {
      // Strings are taken without their quotes and other values as JSON text, so the number 2
      // becomes "2".
      for (auto it = j.begin(); it != j.end(); ++it) m[it.key()] = it->is_string() ? it->get<std::string>() : it->dump();
      return m;
    }
  } catch (...) {
  }
  std::size_t start = 0;
  while (start < texto.size()) {
    // CR and LF each end a line; CRLF thus yields an extra empty line, which has no '=' and is
    // skipped.
    std::size_t e = texto.find_first_of("\r\n", start);
    std::string linha = texto.substr(start, e == std::string::npos ? std::string::npos : e - start);
    auto eq = linha.find('=');
    // Splits at the first '=', so "sku=A=1" gives the name sku and the value "A=1". A repeated
    // name keeps its last value.
    if (eq != std::string::npos) m[TrimPix(linha.substr(0, eq))] = TrimPix(linha.substr(eq + 1));
    if (e == std::string::npos) break;
    start = e + 1;
  }
  return m;
}

}  // namespace

// A refunded or refund-pending order still maps to a concluded charge; the refund itself is
// reported by ShipayStatusParaStatusDevolucao.
TVUDiPIXStatusCobranca ShipayStatusParaStatusCobranca(TShipayOrderStatus s) {
  switch (s) {
    case TShipayOrderStatus::spsPending:
    case TShipayOrderStatus::spsPendingV: return TVUDiPIXStatusCobranca::stcATIVA;
    case TShipayOrderStatus::spsApproved:
    case TShipayOrderStatus::spsRefunded:
    case TShipayOrderStatus::spsRefundPending: return TVUDiPIXStatusCobranca::stcCONCLUIDA;
    case TShipayOrderStatus::spsCancelled:
    case TShipayOrderStatus::spsExpired: return TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_PSP;
    default: return TVUDiPIXStatusCobranca::stcNENHUM;
  }
}

TVUDiPIXStatusDevolucao ShipayStatusParaStatusDevolucao(TShipayOrderStatus s) {
  switch (s) {
    // An approved order has been paid and not refunded, so a question about its refund is answered
    // as not carried out.
    case TShipayOrderStatus::spsApproved: return TVUDiPIXStatusDevolucao::stdNAO_REALIZADO;
    case TShipayOrderStatus::spsRefunded: return TVUDiPIXStatusDevolucao::stdDEVOLVIDO;
    // A refund the gateway has not settled yet is still being processed.
    case TShipayOrderStatus::spsRefundPending:
    case TShipayOrderStatus::spsPartial_Refunded: return TVUDiPIXStatusDevolucao::stdEM_PROCESSAMENTO;
    default: return TVUDiPIXStatusDevolucao::stdNENHUM;
  }
}

// Weights 1 and 3 alternate from the left, and the digit brings the sum up to a multiple of 10.
// For 200001000000 the sum is 2*1 + 1*3 = 5, which gives 5; the last % 10 turns a 10 into 0. The
// characters must be decimal digits.
int EAN13DigitoVerificador(const std::string &doze) {
  int soma = 0;
  for (std::size_t i = 0; i < doze.size() && i < 12; ++i) soma += (doze[i] - '0') * (i % 2 == 0 ? 1 : 3);
  return (10 - soma % 10) % 10;
}

TVUDiPSPShipay::TVUDiPSPShipay() {
  fpIsBacen = false;
  // This hook changes the verb on the way out, and the one below sees the changed verb: it looks
  // for DELETE where the caller asked for PATCH or PUT.
  fpQuandoAcessarEndPoint = [this](const std::string &e, std::string &u, std::string &m) { MapearMetodoShipay(e, u, m); };
  fpQuandoReceberRespostaEndPoint = [this](const std::string &e, const std::string &u, const std::string &m, int &c, std::string &r) {
    MapearRespostaShipay(e, u, m, c, r);
  };
}

std::vector<std::string> TVUDiPSPShipay::Segredos() const {
  auto s = TVUDiPSP::Segredos();
  s.push_back(AccessKey);
  return s;
}

// Leaves fPedidoDoPagamento alone, so payments seen in earlier answers can still be traced to
// their orders. Order and the wallet list are emptied.
void TVUDiPSPShipay::Clear() {
  TVUDiPSP::Clear();
  Order.Clear();
  OrderDueDate.Clear();
  OrderCreated.Clear();
  OrderInfo.Clear();
  OrderList.Clear();
  OrderError.Clear();
  Wallets.Clear();
}

std::string TVUDiPSPShipay::ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) {
  return Ambiente == TVUDiPixCDAmbiente::ambProducao ? URLProducao() : URLSandBox();
}

// Stores the tokens of a login or a renewal. The validity is fixed at 4 * 3600 = 14400 seconds
// rather than read from the answer. An answer without refresh_token empties fpRefreshToken, so the
// next expiry leads to a full login.
void TVUDiPSPShipay::TratarRespostaToken(int code, const std::string &resp, const std::string &url) {
  if (code != 200) LogarERaise(EVUDiPixHttpException(ErroHTTP(code, "POST", url)));
  auto j = nlohmann::json::parse(resp);
  std::string token = TrimPix(j.value("access_token", ""));
  fpRefreshToken = j.value("refresh_token", "");
  if (token.empty()) LogarERaise(EVUDiPixHttpException("Erro de Autenticação"));
  DefinirToken(token, 4 * 3600);
}

void TVUDiPSPShipay::Autenticar() {
  if (!VUDiPixCD()) SemComponente();
  LimparHTTP();
  std::string url = ObterURLAmbiente(AmbienteAtual()) + "/pdvauth";
  OJson b;
  b["access_key"] = AccessKey;
  b["secret_key"] = SecretKey();
  b["client_id"] = ClientID();
  Http().Document = b.dump();
  Http().MimeType = "application/json";
  int code = 0;
  std::string resp;
  TransmitirHttp("POST", url, code, resp);
  TratarRespostaToken(code, resp, url);
}

void TVUDiPSPShipay::RenovarToken() {
  if (!VUDiPixCD()) SemComponente();
  LimparHTTP();
  std::string url = ObterURLAmbiente(AmbienteAtual()) + "/refresh-token";
  // Authorized by the refresh token, since the access token has expired by the time
  // VerificarValidadeToken calls this.
  Http().Headers.insert(Http().Headers.begin(), "Authorization:Bearer " + fpRefreshToken);
  int code = 0;
  std::string resp;
  TransmitirHttp("POST", url, code, resp);
  TratarRespostaToken(code, resp, url);
}

void TVUDiPSPShipay::VerificarValidadeToken() {
  // A validity of 0 means no expiry has been recorded; there is nothing to renew then.
  if (fpValidadeToken == 0 || NowLocal() <= fpValidadeToken) return;
  if (fpRefreshToken.empty()) {
    if (NivelLog() > 2) RegistrarLog("Autenticar", 3);
    Autenticar();
    if (OnDepoisAutenticar) OnDepoisAutenticar(fpToken, fpValidadeToken);
  } else {
    if (NivelLog() > 2) RegistrarLog("RenovarToken", 3);
    RenovarToken();
  }
}

// Sends Order to the given path, with both 200 and 201 taken as created. The path is neither /cob
// nor /pix, so the translation for standard operations leaves the body and the answer as they are.
void TVUDiPSPShipay::FazerPostOrder(const std::string &path, bool IsEOrder) {
  std::string nome = TrimPix(path);
  while (!nome.empty() && (nome.back() == '/' || nome.back() == '\\')) nome.pop_back();
  if (Order.IsEmpty()) LogarERaise(EVUDiPixException("Objeto " + nome + " não preenchido"));
  std::string body = Order.AsJSON();
  // Emptied before sending, so a failure cannot leave the previous order looking like the new one.
  OrderCreated.Clear();
  PrepararHTTP();
  if (IsEOrder) Http().Headers.push_back("x-shipay-order-type: e-order");
  Http().Document = body;
  Http().MimeType = "application/json";
  int code = 0;
  std::string resp;
  bool ok = AcessarEndPoint("POST", path, code, resp);
  if (ok && (code == 200 || code == 201)) {
    OrderCreated.AsJSON(resp);
    return;
  }
  OrderError.AsJSON(resp);
  LogarERaise(EVUDiPixHttpException(ErroHTTP(code, "POST", ObterURLAmbiente(AmbienteAtual()) + path)));
}

void TVUDiPSPShipay::PostOrder(bool IsEOrder) { FazerPostOrder("/order", IsEOrder); }

void TVUDiPSPShipay::PostOrderV(bool IsEOrder) {
  if (Order.expiration <= 0) LogarERaise(EVUDiPixException("Propriedade expiration não atribuida"));
  FazerPostOrder("/orderv", IsEOrder);
}

void TVUDiPSPShipay::GetWallets() {
  Wallets.Clear();
  PrepararHTTP();
  int code = 0;
  std::string resp;
  std::string url = ObterURLAmbiente(AmbienteAtual()) + "/v1/wallets";
  if (!AcessarEndPoint("GET", "/v1/wallets", code, resp) || code != 200) LogarERaise(EVUDiPixHttpException(ErroHTTP(code, "GET", url)));
  // The answer is embedded as the value of a "wallets" member to suit the record's reader: []
  // becomes {"wallets":[]}.
  Wallets.AsJSON("{\"wallets\":" + resp + "}");
  if (Wallets.Count() == 0) LogarERaise(EVUDiPixHttpException("Nenhuma Carteira associada a essa conta"));
}

bool TVUDiPSPShipay::ConsultarOrder(const std::string &method, const std::string &path, const std::string &order_id, const std::string *body,
                                    bool refund) {
  Clear();
  PrepararHTTP();
  fURLPathParams = {order_id};
  // Gives an address of the form path/order_id/refund.
  if (refund) fURLPathParams.push_back("refund");
  if (body) {
    Http().Document = *body;
    Http().MimeType = "application/json";
  }
  int code = 0;
  std::string resp;
  std::string url = ObterURLAmbiente(AmbienteAtual()) + path + "/" + URLEncodePix(order_id) + (refund ? "/refund" : "");
  bool ok = AcessarEndPoint(method, path, code, resp);
  if (!ok || code != 200) {
    OrderError.AsJSON(resp);
    LogarERaise(EVUDiPixHttpException(ErroHTTP(code, method, url)));
  }
  OrderInfo.AsJSON(resp);
  // The answer must concern the order asked for, so a different id raises even after a 200.
  if (OrderInfo.order_id != TrimPix(order_id)) LogarERaise(EVUDiPixException("order_id diferente do informado"));
  return true;
}

bool TVUDiPSPShipay::DeleteOrder(const std::string &order_id) {
  if (TrimPix(order_id).empty()) LogarERaise(EVUDiPixException(Param("order_id")));
  ConsultarOrder("DELETE", "/order", order_id, nullptr, false);
  // Another status gives false without raising; OrderInfo then tells what state the order is in.
  return OrderInfo.status == TShipayOrderStatus::spsCancelled || OrderInfo.status == TShipayOrderStatus::spsRefunded;
}

// The amount must be above zero and goes as a JSON number in the body of a DELETE. A pending
// refund counts as success, because the gateway may settle it later.
bool TVUDiPSPShipay::RefundOrder(const std::string &order_id, Currency ValorReembolso) {
  if (TrimPix(order_id).empty()) LogarERaise(EVUDiPixException(Param("order_id")));
  if (ValorReembolso <= Currency()) LogarERaise(EVUDiPixException(Param("ValorReembolso")));
  OJson b;
  b["amount"] = ValorReembolso.ToDouble();
  std::string body = b.dump();
  ConsultarOrder("DELETE", "/order", order_id, &body, true);
  auto s = OrderInfo.status;
  return s == TShipayOrderStatus::spsCancelled || s == TShipayOrderStatus::spsRefunded || s == TShipayOrderStatus::spsRefundPending;
}

void TVUDiPSPShipay::GetOrderInfo(const std::string &order_id) {
  if (TrimPix(order_id).empty()) LogarERaise(EVUDiPixException(Param("order_id")));
  ConsultarOrder("GET", "/order", order_id, nullptr, false);
}

void TVUDiPSPShipay::GetOrderVInfo(const std::string &order_id) {
  if (TrimPix(order_id).empty()) LogarERaise(EVUDiPixException(Param("order_id")));
  ConsultarOrder("GET", "/orderv", order_id, nullptr, false);
}

bool TVUDiPSPShipay::PatchOrderDueDate(const std::string &order_id) {
  if (TrimPix(order_id).empty()) LogarERaise(EVUDiPixException(Param("order_id")));
  ConsultarOrder("PATCH", "/v1/bacen/order-due-date", order_id, nullptr, false);
  return OrderInfo.status == TShipayOrderStatus::spsCancelled || OrderInfo.status == TShipayOrderStatus::spsRefunded;
}

bool TVUDiPSPShipay::DeleteOrderDueDate(const std::string &order_id) {
  if (TrimPix(order_id).empty()) LogarERaise(EVUDiPixException(Param("order_id")));
  ConsultarOrder("DELETE", "/v1/bacen/order-due-date", order_id, nullptr, false);
  auto s = OrderInfo.status;
  return s == TShipayOrderStatus::spsCancelled || s == TShipayOrderStatus::spsRefunded || s == TShipayOrderStatus::spsRefundPending;
}

// Zero means "not given" for end_date, limit and offset, and leaves that parameter out. The names
// added are already the gateway's own.
void TVUDiPSPShipay::GetOrdersList(TDateTime start_date, TDateTime end_date, int offset, int limit) {
  Clear();
  PrepararHTTP();
  fURLQueryParams.Add("start_date", SemFracao(start_date));
  if (end_date != 0) fURLQueryParams.Add("end_date", SemFracao(end_date));
  if (limit != 0) fURLQueryParams.Add("limit", std::to_string(limit));
  if (offset != 0) fURLQueryParams.Add("offset", std::to_string(offset));
  std::string url = ObterURLAmbiente(AmbienteAtual()) + "/orders/list?" + fURLQueryParams.AsURL();
  int code = 0;
  std::string resp;
  if (!AcessarEndPoint("GET", "/orders/list", code, resp) || code != 200) {
    OrderError.AsJSON(resp);
    LogarERaise(EVUDiPixHttpException(ErroHTTP(code, "GET", url)));
  }
  OrderList.AsJSON(resp);
}

void TVUDiPSPShipay::PostOrderDueDate() {
  if (OrderDueDate.IsEmpty()) LogarERaise(EVUDiPixException("Objeto OrderDueDate não preenchido"));
  OrderCreated.Clear();
  PrepararHTTP();
  Http().Document = OrderDueDate.AsJSON();
  Http().MimeType = "application/json";
  int code = 0;
  std::string resp;
  std::string url = ObterURLAmbiente(AmbienteAtual()) + "/v1/bacen/order-due-date";
  // Creation must answer 201 here; FazerPostOrder also takes 200.
  if (!AcessarEndPoint("POST", "/v1/bacen/order-due-date", code, resp) || code != 201) {
    OrderError.AsJSON(resp);
    LogarERaise(EVUDiPixHttpException(ErroHTTP(code, "POST", url)));
  }
  OrderCreated.AsJSON(resp);
}

// Links a payment id, which callers see as endToEndId, to its order, so that a later /pix call can
// be sent to the right order. Pairs with an empty id are ignored, and a repeated payment id takes
// the newest order.
void TVUDiPSPShipay::Lembrar(const std::string &walletPaymentId, const std::string &orderId) {
  if (!walletPaymentId.empty() && !orderId.empty()) fPedidoDoPagamento[walletPaymentId] = orderId;
}

// Translation of the standard operations.
std::string TVUDiPSPShipay::CalcularEndPointPath(const std::string &AMethod, const std::string &AEndPoint) {
  std::string m = UpperPix(AMethod);
  // Two or more query parameters, such as the inicio and fim of a period, mean a list; fewer mean
  // a single order.
  if (AEndPoint == "/cob" || (AEndPoint == "/pix" && (m == "GET" || m == "PUT")))
    return fURLQueryParams.Count() >= 2 ? "/orders/list" : "/order";
  return TrimPix(AEndPoint);
}

// Rewrites the path for the gateway's order addresses: payment ids become order ids, creations
// lose their parameters and other calls get their hyphens back. fConsultaDevolucao is reset on
// each call, so an earlier refund query cannot affect how this answer is read.
void TVUDiPSPShipay::ConfigurarPathParameters(const std::string &AMethod, const std::string &AEndPoint) {
  fConsultaDevolucao = false;
  fPrimeiroParametro = fURLPathParams.empty() ? std::string() : fURLPathParams[0];
  if (fURLPathParams.empty()) return;
  std::string m = UpperPix(AMethod);
  auto pedido = [&](const std::string &p) {
    auto it = fPedidoDoPagamento.find(TrimPix(p));
    // An id not remembered is passed on unchanged, so a caller may also give the order id itself.
    return it == fPedidoDoPagamento.end() ? p : it->second;
  };
  if (AEndPoint == "/pix" && m == "PUT") {
    // A path of endToEndId, devolucao and refund id becomes order id and refund; the caller's
    // refund id is not sent.
    fURLPathParams = {pedido(fURLPathParams[0]), "refund"};
    return;
  }
  if (AEndPoint == "/pix" && m == "GET") {
    // Both a payment and its refund are read from the same order, so this flag tells
    // MapearRespostaShipay which of the two to build.
    fConsultaDevolucao = fURLPathParams.size() >= 3 && fURLPathParams[1] == "devolucao";
    fURLPathParams = {pedido(fURLPathParams[0])};
    return;
  }
  if (m == "POST" || m == "PUT") {
    // Creation posts to the bare path, so a TxId given by the caller does not stay in the address.
    fURLPathParams.clear();
    return;
  }
  std::vector<std::string> novos;
  for (const auto &p : fURLPathParams) {
    auto eq = p.find('=');
    // Drops a revisao=N entry, which would otherwise reach the gateway as a path segment.
    if (eq != std::string::npos && std::string("revisao").find(p.substr(0, eq)) != std::string::npos) continue;
    std::string v = p;
    // A 32-character TxId is taken as an order id that SemHifens stripped, and the gateway knows
    // it with hyphens.
    if (AEndPoint == "/cob" && v.size() == 32) v = ChaveAleatoriaComHifens(v);
    if (v != p && NivelLog() > 1) RegistrarLog("Parametro(Path) alterado: " + p + " => " + v, 2);
    novos.push_back(v);
  }
  fURLPathParams = novos;
}

// Renames the standard period and paging parameters to the gateway's and writes the dates without
// fraction or zone. Standard filters with no counterpart here are left out of the new list.
void TVUDiPSPShipay::ConfigurarQueryParameters(const std::string &, const std::string &) {
  if (fURLQueryParams.Count() == 0) return;
  TVUDiQueryParams novos;
  for (int i = 0; i < fURLQueryParams.Count(); ++i) {
    const auto &[nome, valor] = fURLQueryParams.Line(i);
    std::string n = LowerPix(nome), novoNome, novoValor = valor;
    if (n == "inicio" || n == "fim") {
      novoNome = n == "inicio" ? "start_date" : "end_date";
      novoValor = SemFracao(Iso8601ToDateTime(valor));
    } else if (n == "paginacao.paginaatual") {
      novoNome = "offset";
    } else if (n == "paginacao.itensporpagina") {
      novoNome = "limit";
    } else {
      continue;
    }
    RegistrarLog("Parametro(Query) alterado: " + nome + "=" + valor + " => " + novoNome + "=" + novoValor);
    novos.Add(novoNome, novoValor);
  }
  // If nothing was translated the list stays as it was. The parameters of GetOrdersList rely on
  // this: start_date and the others match no standard name and would be lost otherwise.
  if (novos.Count() > 0) fURLQueryParams = novos;
}

void TVUDiPSPShipay::ConfigurarBody(const std::string &AMethod, const std::string &AEndPoint, std::string &ABody) {
  std::string m = UpperPix(AMethod);
  if (AEndPoint == "/cob" && (m == "PUT" || m == "POST")) {
    ABody = CobSolicitadaParaOrder(ABody);
  } else if (AEndPoint == "/cob" && (m == "DELETE" || m == "PATCH")) {
    // Removing a charge becomes a DELETE in MapearMetodoShipay, and the status document that asked
    // for it is not sent along.
    if (Contem(ABody, "REMOVIDA_PELO_USUARIO_RECEBEDOR")) ABody.clear();
  } else if (AEndPoint == "/pix" && (m == "PUT" || m == "DELETE")) {
    TVUDiPIXDevolucaoSolicitada d;
    d.AsJSON(ABody);
    OJson b;
    // The refund's valor becomes a numeric amount: a value of 10.50 is sent as {"amount":10.5}.
    b["amount"] = d.valor.ToDouble();
    ABody = b.dump();
  }
}

// Creation is a POST whether the caller used POST or PUT. A PATCH on a charge becomes the DELETE
// of its order, and a PUT on /pix, a refund request, becomes a DELETE too.
void TVUDiPSPShipay::MapearMetodoShipay(const std::string &AEndPoint, std::string &, std::string &AMethod) {
  std::string m = UpperPix(AMethod);
  if (AEndPoint == "/cob") {
    if (!m.empty() && std::string("POST,PUT").find(m) != std::string::npos) AMethod = "POST";
    else if (m == "PATCH") AMethod = "DELETE";
  } else if (AEndPoint == "/pix" && m == "PUT") {
    AMethod = "DELETE";
  }
}

// Rewrites answer and code into what the standard operation returns. AMethod is the verb actually
// sent, and the address shows whether CalcularEndPointPath chose the list.
void TVUDiPSPShipay::MapearRespostaShipay(const std::string &AEndPoint, const std::string &AURL, const std::string &AMethod, int &code,
                                          std::string &resp) {
  std::string m = UpperPix(AMethod);
  bool lista = Contem(AURL, "/orders/list");
  if (AEndPoint == "/cob") {
    if (m == "POST" && (code == 200 || code == 201)) {
      resp = OrderCreatedParaCobGerada(resp);
      // The gateway may answer 200 or 201; the caller sees 201 for a created charge in both cases.
      code = 201;
    } else if (m == "DELETE" && code == 200) {
      resp = OrderCreatedParaCobGerada(resp);
    } else if (m == "GET" && !lista) {
      if (code == 400) {
        // A due-date order answers only at "/orderv".
        epCob().Clear();
        PrepararHTTP();
        // PrepararHTTP starts a new request, so the authorization has to be added again before the
        // second query.
        ConfigurarAutenticacao("GET", AEndPoint);
        std::string url = AURL;
        // Changes /order/ID into /orderv/ID. The search resumes 7 characters on, the length of
        // "/orderv", so the replaced text is not matched again.
        for (std::size_t p = url.find("/order"); p != std::string::npos; p = url.find("/order", p + 7)) url.replace(p, 6, "/orderv");
        TransmitirHttp("GET", url, code, resp);
      }
      // Serves the first answer and the retry alike, since TransmitirHttp writes the retry's
      // result into the same code and resp.
      if (code == 200) resp = OrderInfoParaCobCompleta(resp);
    } else if (m == "GET" && lista && code == 200) {
      resp = OrdersListParaCobsConsultadas(resp);
    }
  } else if (AEndPoint == "/pix") {
    if (m == "DELETE" && code == 200) {
      // The first path parameter is the order id placed by ConfigurarPathParameters, and it is
      // checked against the order in the answer.
      resp = OrderInfoParaDevolucao(resp, fURLPathParams.empty() ? std::string() : fURLPathParams[0]);
      code = 201;
    } else if (m == "GET" && code == 200) {
      if (lista)
        resp = OrdersListParaPixConsultados(resp);
      else if (fConsultaDevolucao)
        resp = OrderInfoParaDevolucao(resp, "");
      else
        resp = OrderInfoParaPix(resp);
    }
  }
}

// Answers without a "message" member go to the inherited handling. From the others, code is copied
// if numeric and message if text, so a value of another type leaves its field in Problema
// untouched.
void TVUDiPSPShipay::TratarRetornoComErro(int ResultCode, const std::string &RespostaHttp, TVUDiPIXProblema &Problema) {
  if (!Contem(RespostaHttp, "\"message\"")) {
    TVUDiPSP::TratarRetornoComErro(ResultCode, RespostaHttp, Problema);
    return;
  }
  auto j = nlohmann::json::parse(RespostaHttp);
  if (j.contains("code") && j["code"].is_number()) Problema.status = pixjson::Int<int>(j, "code");
  if (j.contains("message") && j["message"].is_string()) Problema.detail = j["message"].get<std::string>();
}

// Fills Order from a standard charge and returns its JSON. Additional-information entries named
// order_ref, wallet and item_N supply what is read from nowhere else in the charge. Order stays
// filled afterwards because OrderCreatedParaCobGerada reads the buyer, total and reference back
// from it.
std::string TVUDiPSPShipay::CobSolicitadaParaOrder(const std::string &json) {
  Order.Clear();
  TVUDiPIXCobSolicitada cob;
  cob.AsJSON(json);
  Order.buyer.name = cob.devedor.nome();
  // The CNPJ takes precedence when it is filled; otherwise the CPF is used.
  Order.buyer.cpf_cnpj(!TrimPix(cob.devedor.cnpj()).empty() ? cob.devedor.cnpj() : cob.devedor.cpf());
  Order.total = cob.valor.original;
  Order.pix_dict_key = cob.chave();
  if (auto *i = cob.infoAdicionais.Find("order_ref")) Order.order_ref = i->valor();
  if (auto *i = cob.infoAdicionais.Find("wallet")) Order.wallet(i->valor());
  // Reads item_1, item_2 and so on up to the first gap: with item_1 and item_3 present, the third
  // is not reached.
  for (int n = 1;; ++n) {
    auto *info = cob.infoAdicionais.Find("item_" + std::to_string(n));
    if (!info) break;
    auto campos = LerItem(info->valor());
    auto *item = Order.items.New();
    // Indexing the map yields empty text for a name the item does not have.
    item->ean = campos["ean"];
    item->item_title = campos["item_title"];
    item->sku = campos["sku"];
    try {
      // A missing quantity counts as 1, and so do an unreadable one, on which std::stod throws,
      // and a zero.
      item->quantity = campos.count("quantity") ? std::stod(campos["quantity"]) : 1;
    } catch (...) {
      item->quantity = 1;
    }
    if (item->quantity == 0) item->quantity = 1;
    std::string preco = campos["unit_price"];
    for (char &c : preco)
      if (c == ',') c = '.';
    // The comma was changed to a point above, so "12,50" is read as 12.50; a price that cannot be
    // read becomes zero.
    auto v = Currency::ParseDot(TrimPix(preco));
    item->unit_price = v ? *v : Currency();
  }
  // Called after the charge is copied and before the checks and defaults, so the handler can still
  // supply the reference, the wallet or the items.
  if (QuandoEnviarOrder) QuandoEnviarOrder(Order);
  if (TrimPix(Order.order_ref).empty()) LogarERaise(EVUDiPixException("\"order_ref\" ou \"txid\" não informado"));
  // The test ignores case, so A12 becomes A12-vudi while A12-VUDI stays as it is.
  if (!Contem(LowerPix(Order.order_ref), "-vudi")) Order.order_ref += "-vudi";
  if (TrimPix(Order.wallet()).empty()) {
    // The list is kept after the first query, so later charges use it until Clear empties it.
    if (Wallets.Count() == 0) {
      TShipayOrder guardada = Order;  // GetWallets clears the records
      GetWallets();
      Order = guardada;
      // GetWallets ran a request of its own on the same HTTP object, and its remains must not go
      // out with the order.
      LimparHTTP();
    }
    if (Wallets.Count() == 1) {
      Order.wallet(Wallets[0].wallet);
    } else if (Wallets.Count() > 1) {
      // With several wallets the first is the fallback, and one named "pix" in any letter case is
      // preferred.
      std::string escolhida = Wallets[0].wallet;
      for (int i = 0; i < Wallets.Count(); ++i)
        if (LowerPix(Wallets[i].wallet) == "pix") escolhida = Wallets[i].wallet;
      Order.wallet(escolhida);
    }
  }
  if (Order.items.Count() == 0) {
    auto *item = Order.items.New();
    item->sku = "00001";
    // One digit, the 5 of the sku and 6 zeros make the 12 that the check digit needs:
    // 200001000000, completed to 2000010000005.
    std::string doze = "2" + item->sku + "000000";
    item->ean = doze + std::to_string(EAN13DigitoVerificador(doze));
    item->item_title = "Item Vendido";
    item->quantity = 1;
    item->unit_price = Order.total;
  }
  return Order.AsJSON();
}

// Builds the standard created charge from the gateway's answer. Buyer, total and order_ref come
// from Order, so that record must still hold the request this answer belongs to.
std::string TVUDiPSPShipay::OrderCreatedParaCobGerada(const std::string &json) {
  OrderCreated.AsJSON(json);
  TVUDiPIXCobGerada g;
  TDateTime agora = NowLocal();
  g.calendario.criacao = agora;
  g.calendario.criacao_Bias = LocalBiasMinutes();
  // 60.0 / 1440.0 of a day is one hour, so an answer without expiry gives an expiracao of 3600
  // seconds.
  if (OrderCreated.expiration_date == 0) OrderCreated.expiration_date = agora + 60.0 / 1440.0;
  g.calendario.expiracao = Segundos(agora, OrderCreated.expiration_date);
  // The order id without hyphens serves as TxId; the original form goes into the order_id entry
  // below.
  g.txId(SemHifens(OrderCreated.order_id));
  g.status = ShipayStatusParaStatusCobranca(OrderCreated.status);
  g.pixCopiaECola = OrderCreated.qr_code_text;
  try {
    if (!OrderCreated.pix_dict_key.empty()) g.chave(OrderCreated.pix_dict_key);
  } catch (const EVUDiPixException &) {
    // A gateway key of no PIX kind is left out rather than failing the answer.
  }
  auto info = [&](const std::string &n, const std::string &v) {
    auto *i = g.infoAdicionais.New();
    i->nome(n);
    i->valor(v);
  };
  info("order_id", OrderCreated.order_id);
  info("wallet", OrderCreated.wallet);
  if (LowerPix(OrderCreated.wallet) == "pix") {
    info("pix_psp", OrderCreated.pix_psp);
    // The location is read out of the QR code text. If that fails, the charge is still returned
    // without it.
    try {
      TVUDiPIXQRCodeDinamico qr;
      qr.IgnoreErrors = true;
      qr.AsString(OrderCreated.qr_code_text);
      g.location = qr.URL();
      g.loc.location = qr.URL();
      g.loc.tipoCob = TVUDiPIXTipoCobranca::tcoCob;
    } catch (...) {
    }
  }
  g.devedor.nome(Order.buyer.name);
  // A CPF has 11 digits and a CNPJ 14, so anything shorter than 12 is taken as a CPF; an empty
  // document sets neither.
  if (Order.buyer.cpf_cnpj().size() < 12) {
    if (!Order.buyer.cpf_cnpj().empty()) g.devedor.cpf(Order.buyer.cpf_cnpj());
  } else {
    g.devedor.cnpj(Order.buyer.cpf_cnpj());
  }
  g.valor.original = Order.total;
  info("order_ref", Order.order_ref);
  return g.AsJSON();
}

// Builds the full standard charge from an order query and remembers the payment's order, so the
// caller can later use the endToEndId returned here.
std::string TVUDiPSPShipay::OrderInfoParaCobCompleta(const std::string &json) {
  OrderInfo.AsJSON(json);
  Lembrar(OrderInfo.wallet_payment_id, OrderInfo.order_id);
  TVUDiPIXCobCompleta c;
  c.calendario.criacao = OrderInfo.created_at;
  if (OrderInfo.expiration_date == 0) OrderInfo.expiration_date = OrderInfo.created_at + 60.0 / 1440.0;
  // Counted from the order's creation, not from now; a missing expiry was set above to one hour
  // later, or 3600 seconds.
  c.calendario.expiracao = Segundos(OrderInfo.created_at, OrderInfo.expiration_date);
  c.valor.original = OrderInfo.total_order;
  c.txId(SemHifens(OrderInfo.order_id));
  c.status = ShipayStatusParaStatusCobranca(OrderInfo.status);
  auto info = [&](const std::string &n, const std::string &v) {
    auto *i = c.infoAdicionais.New();
    i->nome(n);
    i->valor(v);
  };
  info("order_id", OrderInfo.order_id);
  info("wallet", OrderInfo.wallet);
  if (!OrderInfo.wallet_payment_id.empty()) info("wallet_payment_id", OrderInfo.wallet_payment_id);
  if (LowerPix(OrderInfo.wallet) == "pix") info("pix_psp", OrderInfo.pix_psp);
  // A payment is listed when the order carries a wallet payment id. Its original value is the
  // order total, while valor is the amount actually paid.
  if (!OrderInfo.wallet_payment_id.empty()) {
    auto *p = c.pix.New();
    p->endToEndId(OrderInfo.wallet_payment_id);
    p->txid(c.txId());
    p->componentesValor.original.valor = OrderInfo.total_order;
    p->valor = OrderInfo.paid_amount;
    p->horario = OrderInfo.payment_date;
  }
  return c.AsJSON();
}

std::string TVUDiPSPShipay::OrdersListParaCobsConsultadas(const std::string &json) {
  OrderList.AsJSON(json);
  TVUDiPIXCobsConsultadas r;
  // Stops at the smaller of the rows received and the count the answer states, so the index stays
  // within the rows.
  for (int i = 0; i < OrderList.data.Count() && i < OrderList.count; ++i) {
    auto &d = OrderList.data[i];
    // Remembering each row lets the caller follow a list with a query or refund of one payment.
    Lembrar(d.wallet_payment_id, d.order_id);
    auto *c = r.cobs.New();
    c->calendario.criacao = d.order_created_at;
    if (d.order_expiration_date == 0) d.order_expiration_date = d.order_created_at + 60.0 / 1440.0;
    c->calendario.expiracao = Segundos(d.order_created_at, d.order_expiration_date);
    c->valor.original = d.total_order;
    c->txId(SemHifens(d.order_id));
    c->status = ShipayStatusParaStatusCobranca(d.status);
    auto *i1 = c->infoAdicionais.New();
    i1->nome("order_id");
    i1->valor(d.order_id);
    if (!d.wallet_payment_id.empty()) {
      auto *i2 = c->infoAdicionais.New();
      i2->nome("wallet_payment_id");
      i2->valor(d.wallet_payment_id);
    }
  }
  return r.AsJSON();
}

// Presents the order as a received payment, with the wallet payment id as endToEndId and the order
// id without hyphens as txid.
std::string TVUDiPSPShipay::OrderInfoParaPix(const std::string &json) {
  OrderInfo.AsJSON(json);
  Lembrar(OrderInfo.wallet_payment_id, OrderInfo.order_id);
  TVUDiPIX p;
  p.endToEndId(OrderInfo.wallet_payment_id);
  p.txid(SemHifens(OrderInfo.order_id));
  p.valor = OrderInfo.paid_amount;
  if (OrderInfo.status == TShipayOrderStatus::spsRefunded || OrderInfo.status == TShipayOrderStatus::spsPartial_Refunded) {
    auto *d = p.devolucoes.New();
    // The refund entry takes its id from the order, so it equals the payment's txid.
    d->id(SemHifens(OrderInfo.order_id));
    d->status = ShipayStatusParaStatusDevolucao(OrderInfo.status);
    d->motivo(OrderInfo.message);
  }
  return p.AsJSON();
}

// Builds the list of received payments from order rows. Each payment is remembered with its order,
// because the row's endToEndId is what the caller sends back in a later /pix call.
std::string TVUDiPSPShipay::OrdersListParaPixConsultados(const std::string &json) {
  OrderList.AsJSON(json);
  TVUDiPIXConsultados r;
  for (int i = 0; i < OrderList.data.Count() && i < OrderList.count; ++i) {
    auto &d = OrderList.data[i];
    Lembrar(d.wallet_payment_id, d.order_id);
    auto *p = r.pix.New();
    p->endToEndId(d.wallet_payment_id);
    p->txid(SemHifens(d.order_id));
    p->valor = d.total_order;
    p->horario = d.order_payment_date;
    p->infoPagador(d.customer_name);
  }
  return r.AsJSON();
}

// Presents an order as a refund, both after a refund request and for a refund query.
std::string TVUDiPSPShipay::OrderInfoParaDevolucao(const std::string &json, const std::string &pedido) {
  OrderInfo.AsJSON(json);
  Lembrar(OrderInfo.wallet_payment_id, OrderInfo.order_id);
  // A refund request passes the order id it sent, and a mismatch raises; a query passes empty
  // text, which skips the comparison.
  if (!TrimPix(pedido).empty() && TrimPix(pedido) != OrderInfo.order_id) LogarERaise(EVUDiPixException("order_id diferente do informado"));
  TVUDiPIXDevolucao d;
  d.id(SemHifens(OrderInfo.order_id));
  d.status = ShipayStatusParaStatusDevolucao(OrderInfo.status);
  d.motivo(OrderInfo.message);
  return d.AsJSON();
}
