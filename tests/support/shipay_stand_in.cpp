// The Shipay stand-in.
#include "support/shipay_stand_in.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "support/br_code_peer.h"
#include "support/test_certificates.h"

using Json = nlohmann::ordered_json;

namespace {

TlsReply Resposta(int status, const std::string &body) {
  TlsReply a;
  a.Status = status;
  a.ContentType = "application/json";
  a.Body = body;
  return a;
}

// The HTTP status is repeated as "code" in the body, so a client can read the failure from either
// place.
TlsReply Erro(int status, const std::string &m) { return Resposta(status, Json{{"code", status}, {"message", m}}.dump()); }

}  // namespace

// The handler captures this object and reads the three credentials, so the server is started last,
// once they are set. Every request then passes through Responder.
ShipayStandIn::ShipayStandIn(std::string accessKey, std::string secretKey, std::string clientId)
    : access_(std::move(accessKey)), secret_(std::move(secretKey)), client_(std::move(clientId)) {
  TlsServerOptions o;
  o.Cert = Certs().ServerPem;
  o.Key = Certs().ServerKey;
  o.Handler = [this](const TlsRequest &r) { return Responder(r); };
  server_ = std::make_unique<TlsServer>(o);
}

// Returns a copy taken under the mutex that Responder holds for a whole request, so it contains
// finished requests only, each with its status.
std::vector<PspRequest> ShipayStandIn::Requests() const {
  std::lock_guard<std::mutex> l(mutex_);
  return requests_;
}

// Counts accepted /pdvauth calls; refused logins and token refreshes leave it unchanged.
int ShipayStandIn::Logins() const {
  std::lock_guard<std::mutex> l(mutex_);
  return logins_;
}

// The id of the order created last, in the form Pagar expects; empty before the first one.
std::string ShipayStandIn::UltimoPedido() const {
  std::lock_guard<std::mutex> l(mutex_);
  return ultimo_;
}

// The text is not parsed here: GET /v1/wallets sends it back exactly as given.
void ShipayStandIn::Carteiras(const std::string &jsonArray) {
  std::lock_guard<std::mutex> l(mutex_);
  wallets_ = jsonArray;
}

// Takes effect on orders created afterwards, because the QR text is built once, in the creation
// reply.
void ShipayStandIn::Recebedor(const std::string &nome, const std::string &cidade, bool crcEstragado) {
  std::lock_guard<std::mutex> l(mutex_);
  nome_ = nome;
  cidade_ = cidade;
  crcEstragado_ = crcEstragado;
}

// Plays the payer: marks the stored order approved, so the next GET shows it paid, and returns the
// payment id. An unknown order gives an empty string and changes nothing.
std::string ShipayStandIn::Pagar(const std::string &orderId) {
  std::lock_guard<std::mutex> l(mutex_);
  if (!orders_.count(orderId)) return {};
  Json o = Json::parse(orders_[orderId]);
  o["status"] = "approved";
  o["wallet_payment_id"] = "E" + std::string(31, '0').replace(0, std::to_string(++seq_).size(), std::to_string(seq_));
  // The payment is always for the full total of the order.
  o["paid_amount"] = o["total_order"];
  o["payment_date"] = "2026-12-16T10:05:00.000-03:00";
  orders_[orderId] = o.dump();
  return o["wallet_payment_id"];
}

TlsReply ShipayStandIn::Responder(const TlsRequest &r) {
  std::lock_guard<std::mutex> l(mutex_);
  PspRequest rec;
  rec.Method = r.Method;
  rec.Path = r.Path;
  rec.Authorization = r.Header("Authorization");
  rec.Body = r.Body;
  // Routing runs in a lambda called on the spot, so each early return still reaches the lines
  // below that record the request with its status.
  TlsReply a = [&]() -> TlsReply {
    // Routes are matched without the query: "/orders/list?offset=0" becomes "/orders/list", while
    // the recorded path keeps it.
    std::string path = r.Path.substr(0, r.Path.find('?'));
    // Issues a numbered pair, first shp-tok-1 with shp-ref-1. Earlier tokens are never removed, so
    // they stay valid after a refresh.
    auto novoToken = [&]() {
      std::string t = "shp-tok-" + std::to_string(tokens_.size() + 1), rf = "shp-ref-" + std::to_string(refresh_.size() + 1);
      tokens_.push_back(t);
      refresh_.push_back(rf);
      return Resposta(200, Json{{"access_token", t}, {"refresh_token", rf}}.dump());
    };
    if (path == "/pdvauth") {
      // With exceptions off, malformed JSON yields a discarded value, which is_object() rejects,
      // giving 401 instead of a throw.
      Json b = Json::parse(r.Body, nullptr, false);
      if (!b.is_object() || b.value("access_key", "") != access_ || b.value("secret_key", "") != secret_ || b.value("client_id", "") != client_)
        return Erro(401, "unauthorized");
      ++logins_;
      return novoToken();
    }
    std::string bearer = rec.Authorization.rfind("Bearer ", 0) == 0 ? rec.Authorization.substr(7) : "";
    // The refresh token travels in the Authorization header. This route must precede the access
    // token check, since shp-ref-1 is not in tokens_ and would get 401 there.
    if (path == "/refresh-token") {
      if (std::find(refresh_.begin(), refresh_.end(), bearer) == refresh_.end()) return Erro(401, "invalid refresh token");
      return novoToken();
    }
    if (std::find(tokens_.begin(), tokens_.end(), bearer) == tokens_.end()) return Erro(401, "unauthorized");
    if (path == "/v1/wallets" && r.Method == "GET") return Resposta(200, wallets_);
    if ((path == "/order" || path == "/orderv" || path == "/v1/bacen/order-due-date") && r.Method == "POST") {
      Json b = Json::parse(r.Body, nullptr, false);
      if (!b.is_object() || b.value("wallet", "").empty() || !b.contains("items") || b.value("order_ref", "").empty())
        return Erro(400, "invalid order");
      char id[40];
      std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012d", 0xabc00000 + ++seq_, seq_);
      std::string location = "127.0.0.1/shipay/qr/" + std::string(id);
      // A missing or non-numeric total is not refused; the QR text is then built with 0.
      const double valor = b.contains("total") && b["total"].is_number() ? b["total"].get<double>() : 0;
      Json info{{"order_id", id}, {"status", path == "/order" ? "pending" : "pendingv"}, {"items", b["items"]},
                {"total_order", b["total"]}, {"wallet", b["wallet"]}, {"pix_psp", "Banco Teste"}, {"external_id", b["order_ref"]},
                {"created_at", "2026-12-16T10:00:00.000-03:00"}};
      orders_[id] = info.dump();
      // Remembers which kind of route created the order; the GET below depends on it.
      orderv_[id] = path != "/order";
      ultimo_ = id;
      auto QrCodeText = [this](const std::string &location, double valor) {
        std::string t = BRCodeDinamico(location, nome_, cidade_, valor);
        // Swaps the last four characters, the CRC, for a value sure to differ: "1A2B" becomes
        // "FFFF", and "FFFF" becomes "0000".
        if (crcEstragado_) t.replace(t.size() - 4, 4, t.substr(t.size() - 4) == "FFFF" ? "0000" : "FFFF");
        return t;
      };
      // The QR fields and deep link exist only in this reply; a later GET returns the stored order
      // without them.
      Json created{{"order_id", id}, {"status", info["status"]}, {"deep_link", "shipay://" + std::string(id)},
                   {"pix_dict_key", b.value("pix_dict_key", "")}, {"pix_psp", "Banco Teste"}, {"qr_code", "data:image/png;base64,AAAA"},
                   {"qr_code_text", QrCodeText(location, valor)}, {"wallet", b["wallet"]}};
      return Resposta(path == "/v1/bacen/order-due-date" ? 201 : 200, created.dump());
    }
    if (path == "/orders/list" && r.Method == "GET") {
      Json data = Json::array();
      for (const auto &[id, o] : orders_) {
        Json j = Json::parse(o);
        data.push_back(Json{{"order_id", id}, {"status", j["status"]}, {"customer_id", "c1"}, {"customer_name", "FULANO"},
                            {"order_created_at", j["created_at"]}, {"store_id", "s1"}, {"store_name", "LOJA"}, {"store_pos_id", "p1"},
                            {"store_pos_name", "CAIXA 1"}, {"total_order", j["total_order"]}, {"wallet_payment_id", j.value("wallet_payment_id", "")}});
      }
      return Resposta(200, Json{{"count", data.size()}, {"offset", 0}, {"total", data.size()}, {"data", data}}.dump());
    }
    // /order/{id}, /order/{id}/refund, /orderv/{id}, /v1/bacen/order-due-date/{id}
    std::string rota, id, resto;
    for (const char *pre : {"/v1/bacen/order-due-date/", "/orderv/", "/order/"}) {
      if (path.rfind(pre, 0) == 0) {
        rota = pre;
        id = path.substr(std::string(pre).size());
        break;
      }
    }
    if (rota.empty()) return Erro(404, "not found");
    auto barra = id.find('/');
    // The remainder is taken before the id is cut: "abc/refund" gives resto "refund" and id "abc".
    if (barra != std::string::npos) resto = id.substr(barra + 1), id = id.substr(0, barra);
    if (!orders_.count(id)) return Erro(404, "not found");
    Json o = Json::parse(orders_[id]);
    if (r.Method == "GET") {
      if (rota == "/order/" && orderv_[id]) return Erro(400, "order is a due-date order");
      // A pending refund settles by the next look.
      if (o["status"] == "refund_pending") {
        // The settled state is stored, so refund_pending shows only in the DELETE reply and in
        // listings made before this GET.
        o["status"] = "refunded";
        o["message"] = "Reembolso concluído";
        orders_[id] = o.dump();
      }
      return Resposta(200, o.dump());
    }
    // Must stay ahead of the general DELETE below, which would cancel the order instead. Only an
    // order approved through Pagar qualifies.
    if (r.Method == "DELETE" && resto == "refund") {
      Json b = Json::parse(r.Body, nullptr, false);
      if (o["status"] != "approved" || !b.is_object() || !b.contains("amount")) return Erro(400, "order cannot be refunded");
      o["status"] = "refund_pending";
      orders_[id] = o.dump();
      return Resposta(200, o.dump());
    }
    if (r.Method == "DELETE" || r.Method == "PATCH") {
      o["status"] = "cancelled";
      orders_[id] = o.dump();
      return Resposta(200, o.dump());
    }
    return Erro(405, "method not allowed");
  }();
  rec.Status = a.Status;
  requests_.push_back(rec);
  return a;
}
