// Shipay gateway: its own order API behind the standard charge, PIX and refund operations, and its gateway calls.
#pragma once

#include <map>

#include "pix/pix_cd.h"
#include "pix/schemas_shipay.h"

class TVUDiPSPShipay : public TVUDiPSP {
 public:
  TVUDiPSPShipay();
  std::string ClassName() const override { return "TVUDiPSPShipay"; }

  std::string AccessKey;
  using TVUDiPSP::ClientID;
  std::string SecretKey() const { return ClientSecret(); }
  void SecretKey(const std::string &v) { ClientSecret(v); }
  // Base addresses; an empty setting reads as the gateway's own address.
  std::string URLProducao() const { return fURLProducao.empty() ? "https://api.shipay.com.br" : fURLProducao; }
  void URLProducao(const std::string &v) { fURLProducao = v; }
  std::string URLSandBox() const { return fURLSandBox.empty() ? "https://api-staging.shipay.com.br" : fURLSandBox; }
  void URLSandBox(const std::string &v) { fURLSandBox = v; }
  std::function<void(TShipayOrder &)> QuandoEnviarOrder;

  TShipayWalletArray Wallets;
  TShipayOrder Order;
  TShipayOrderDueDate OrderDueDate;
  TShipayOrderCreated OrderCreated;
  TShipayOrderInfo OrderInfo;
  TShipayOrdersList OrderList;
  TShipayOrderError OrderError;

  void Clear() override;
  void Autenticar() override;
  void VerificarValidadeToken() override;
  void RenovarToken() override;

  void PostOrder(bool IsEOrder = false);
  void PostOrderV(bool IsEOrder = false);
  void GetWallets();
  bool DeleteOrder(const std::string &order_id);
  bool RefundOrder(const std::string &order_id, Currency ValorReembolso);
  void GetOrderInfo(const std::string &order_id);
  void GetOrderVInfo(const std::string &order_id);
  void GetOrdersList(TDateTime start_date, TDateTime end_date = 0, int offset = 0, int limit = 0);
  void PostOrderDueDate();
  bool PatchOrderDueDate(const std::string &order_id);
  bool DeleteOrderDueDate(const std::string &order_id);

  // The translations between the standard records and the gateway's (JSON text both ways).
  std::string CobSolicitadaParaOrder(const std::string &json);
  std::string OrderCreatedParaCobGerada(const std::string &json);
  std::string OrderInfoParaCobCompleta(const std::string &json);
  std::string OrdersListParaCobsConsultadas(const std::string &json);
  std::string OrderInfoParaPix(const std::string &json);
  std::string OrdersListParaPixConsultados(const std::string &json);
  std::string OrderInfoParaDevolucao(const std::string &json, const std::string &pedido);

 protected:
  std::string ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) override;
  void ConfigurarPathParameters(const std::string &AMethod, const std::string &AEndPoint) override;
  void ConfigurarQueryParameters(const std::string &AMethod, const std::string &AEndPoint) override;
  void ConfigurarBody(const std::string &AMethod, const std::string &AEndPoint, std::string &ABody) override;
  std::string CalcularEndPointPath(const std::string &AMethod, const std::string &AEndPoint) override;
  void TratarRetornoComErro(int ResultCode, const std::string &RespostaHttp, TVUDiPIXProblema &Problema) override;
  std::vector<std::string> Segredos() const override;

 private:
  void TratarRespostaToken(int code, const std::string &resp, const std::string &url);
  void FazerPostOrder(const std::string &path, bool IsEOrder);
  bool ConsultarOrder(const std::string &method, const std::string &path, const std::string &order_id, const std::string *body,
                      bool refund);
  void Lembrar(const std::string &walletPaymentId, const std::string &orderId);
  void MapearMetodoShipay(const std::string &AEndPoint, std::string &AURL, std::string &AMethod);
  void MapearRespostaShipay(const std::string &AEndPoint, const std::string &AURL, const std::string &AMethod, int &code, std::string &resp);

  std::string fURLProducao, fURLSandBox;
  // Payment ids the gateway reported, with their orders: refunds and PIX queries name the payment.
  std::map<std::string, std::string> fPedidoDoPagamento;
  std::string fPrimeiroParametro;   // first path parameter of the current call, as the caller gave it
  bool fConsultaDevolucao = false;  // the current GET "/pix" asks for a refund
};

// Status of an order as the standard charge and refund states.
TVUDiPIXStatusCobranca ShipayStatusParaStatusCobranca(TShipayOrderStatus s);
TVUDiPIXStatusDevolucao ShipayStatusParaStatusDevolucao(TShipayOrderStatus s);
// The EAN-13 check digit of twelve digits.
int EAN13DigitoVerificador(const std::string &doze);
