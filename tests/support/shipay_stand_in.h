// The Shipay gateway of the tests: login and refresh with expiring tokens, orders (immediate and "orderv"),
// cancel and refund, order list, wallets and due-date orders; states pending → approved → refund_pending → refunded.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/psp_stand_in.h"

class ShipayStandIn {
 public:
  ShipayStandIn(std::string accessKey, std::string secretKey, std::string clientId);
  std::string Url(const std::string &path = "") const { return server_->Url(path); }
  // Marks an order paid; gives its wallet payment id.
  std::string Pagar(const std::string &orderId);
  void Carteiras(const std::string &jsonArray);
  // The receiver the orders' BR Codes name; `crcEstragado` spoils their CRC, as a faulty gateway would.
  void Recebedor(const std::string &nome, const std::string &cidade, bool crcEstragado = false);
  std::vector<PspRequest> Requests() const;
  int Logins() const;
  std::string UltimoPedido() const;

 private:
  TlsReply Responder(const TlsRequest &r);
  std::string access_, secret_, client_;
  mutable std::mutex mutex_;
  std::vector<PspRequest> requests_;
  std::map<std::string, std::string> orders_;  // order id → order info JSON
  std::map<std::string, bool> orderv_;
  std::vector<std::string> tokens_, refresh_;
  std::string wallets_ = R"([{"Active":true,"wallet":"picpay","friendly_name":"PicPay"},{"Active":true,"wallet":"pix","friendly_name":"Pix"}])";
  std::string ultimo_;
  std::string nome_ = "LOJA TESTE", cidade_ = "SAO PAULO";
  bool crcEstragado_ = false;
  int logins_ = 0, seq_ = 0;
  std::unique_ptr<TlsServer> server_;
};
