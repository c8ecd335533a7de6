// The Shipay provider against its stand-in through the standard operations, its gateway calls, converters and records.
#include "pix/psp_shipay.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "psp_fixture.h"
#include "support/shipay_stand_in.h"

namespace {

struct Shipay {
  Shipay() : stand("chave-acesso", "chave-secreta", "cliente-shipay") {
    ConfigurarComponente(cd);
    psp.URLSandBox(stand.Url());
    psp.AccessKey = "chave-acesso";
    psp.SecretKey("chave-secreta");
    psp.ClientID("cliente-shipay");
    psp.VUDiPixCD(&cd);
  }
  // Appends to infoAdicionais without clearing it, so a second call on the same fixture adds to
  // the entries of the first.
  void Cobranca(const std::vector<std::pair<std::string, std::string>> &infos) {
    auto &c = psp.epCob().CobSolicitada;
    c.calendario.expiracao = 3600;
    c.devedor.cpf("11144477735");
    c.devedor.nome("Fulano de Tal");
    c.valor.original = Currency::FromDouble(12.34);
    c.chave("fulano@example.com");
    for (const auto &[n, v] : infos) {
      auto *i = c.infoAdicionais.New();
      i->nome(n);
      i->valor(v);
    }
  }
  // Finds the newest request whose path starts with the given text, or null. The match is by
  // prefix only, so "/order" also fits "/orderv" and "/orders/list".
  const PspRequest *Ultima(const std::string &method, const std::string &inicio) const {
    // Static so that the returned pointer outlives the call. The next call refills the vector,
    // from any fixture, and makes earlier pointers invalid.
    static std::vector<PspRequest> rs;
    rs = stand.Requests();
    for (auto it = rs.rbegin(); it != rs.rend(); ++it)
      if (it->Method == method && it->Path.rfind(inicio, 0) == 0) return &*it;
    return nullptr;
  }
  ShipayStandIn stand;
  TVUDiPixCD cd;
  TVUDiPSPShipay psp;
};

// Gives "nada" when the call did not throw, which no expected message equals.
std::string Mensagem(const std::function<void()> &f) {
  try {
    f();
  } catch (const EVUDiPixException &e) {
    return e.what();
  }
  return "nada";
}

}  // namespace

TEST(Shipay, AChargeThroughTheStandardOperationsFromOrderToRefund) {
  Shipay a;
  // The items add up to the charge: 2 x 3.50 + 1 x 5.34 = 12.34. Their numbers are given as text
  // and must reach the order as JSON numbers.
  a.Cobranca({{"order_ref", "VENDA123"},
              {"item_1", R"({"ean":"7891234567895","item_title":"Café","sku":"10","quantity":"2","unit_price":"3.50"})"},
              {"item_2", R"({"ean":"7891234567896","item_title":"Pão","sku":"11","quantity":"1","unit_price":"5.34"})"}});
  ASSERT_TRUE(a.psp.epCob().CriarCobrancaImediata()) << a.psp.epCob().Problema.AsJSON();
  const std::string orderId = a.stand.UltimoPedido();
  auto &g = a.psp.epCob().CobGerada;
  // The TxId is the order id without its hyphens. They stand at 8, 13, 18 and 23, but each removal
  // moves the rest one place left, hence 8, 12, 16 and 20.
  EXPECT_EQ(g.txId(), std::string(orderId).erase(8, 1).erase(12, 1).erase(16, 1).erase(20, 1));
  EXPECT_EQ(g.status, TVUDiPIXStatusCobranca::stcATIVA);
  EXPECT_EQ(g.calendario.expiracao, 3600);
  EXPECT_EQ(g.location, "127.0.0.1/shipay/qr/" + orderId);
  EXPECT_FALSE(g.pixCopiaECola.empty());
  EXPECT_TRUE(BRCodeDinamicoLegivel(g.pixCopiaECola, "127.0.0.1/shipay/qr/" + orderId, Currency::FromDouble(12.34)));
  EXPECT_EQ(g.devedor.cpf(), "11144477735");
  EXPECT_EQ(g.valor.original, Currency::FromDouble(12.34));
  ASSERT_NE(g.infoAdicionais.Find("order_ref"), nullptr);
  // The provider adds "-vudi" to the reference, and the charge handed back shows it in that form.
  EXPECT_EQ(g.infoAdicionais.Find("order_ref")->valor(), "VENDA123-vudi");

  auto pedido = nlohmann::json::parse(a.Ultima("POST", "/order")->Body);
  EXPECT_EQ(pedido["wallet"], "pix");  // chosen among the account's wallets
  EXPECT_EQ(pedido["order_ref"], "VENDA123-vudi");
  ASSERT_EQ(pedido["items"].size(), 2u);
  EXPECT_EQ(pedido["items"][0]["item_title"], "Café");
  EXPECT_EQ(pedido["items"][0]["quantity"], 2.0);
  EXPECT_EQ(pedido["items"][0]["unit_price"], 3.5);
  EXPECT_EQ(pedido["buyer"]["cpf_cnpj"], "11144477735");
  EXPECT_EQ(pedido["total"], 12.34);

  const std::string txid = g.txId();
  ASSERT_TRUE(a.psp.epCob().ConsultarCobrancaImediata(txid));
  EXPECT_EQ(a.psp.epCob().CobCompleta.status, TVUDiPIXStatusCobranca::stcATIVA);
  // The query was made with the TxId, so the provider had to get back to the hyphenated order id
  // for the path.
  EXPECT_EQ(a.Ultima("GET", "/order/")->Path, "/order/" + orderId);
  const std::string e2e = a.stand.Pagar(orderId);
  ASSERT_TRUE(a.psp.epCob().ConsultarCobrancaImediata(txid));
  EXPECT_EQ(a.psp.epCob().CobCompleta.status, TVUDiPIXStatusCobranca::stcCONCLUIDA);
  ASSERT_EQ(a.psp.epCob().CobCompleta.pix.Count(), 1);
  EXPECT_EQ(a.psp.epCob().CobCompleta.pix[0].endToEndId(), e2e);
  EXPECT_EQ(a.psp.epCob().CobCompleta.pix[0].valor, Currency::FromDouble(12.34));

  a.psp.epPix().DevolucaoSolicitada.valor = Currency::FromDouble(12.34);
  // The standard call names a payment by its end-to-end id, but the gateway refunds an order, so
  // the request must land on the path of the order that was paid.
  ASSERT_TRUE(a.psp.epPix().SolicitarDevolucaoPix(e2e, "DEV1")) << a.psp.epPix().Problema.AsJSON();
  // The refund is only accepted at this point; the query below is what finds it completed.
  EXPECT_EQ(a.psp.epPix().Devolucao.status, TVUDiPIXStatusDevolucao::stdEM_PROCESSAMENTO);
  const PspRequest *refund = a.Ultima("DELETE", "/order/");
  ASSERT_NE(refund, nullptr);
  EXPECT_EQ(refund->Path, "/order/" + orderId + "/refund");
  EXPECT_EQ(refund->Body, "{\"amount\":12.34}");
  ASSERT_TRUE(a.psp.epPix().ConsultarDevolucaoPix(e2e, "DEV1"));
  EXPECT_EQ(a.psp.epPix().Devolucao.status, TVUDiPIXStatusDevolucao::stdDEVOLVIDO);
  ASSERT_TRUE(a.psp.epPix().ConsultarPix(e2e));
  EXPECT_EQ(a.psp.epPix().Pix.endToEndId(), e2e);
  ASSERT_EQ(a.psp.epPix().Pix.devolucoes.Count(), 1);
  EXPECT_EQ(a.psp.epPix().Pix.devolucoes[0].status, TVUDiPIXStatusDevolucao::stdDEVOLVIDO);
  EXPECT_EQ(a.psp.epPix().Pix.devolucoes[0].motivo(), "Reembolso concluído");

  ASSERT_TRUE(a.psp.epCob().ConsultarCobrancas(EncodeDateTime(2026, 12, 1), EncodeDateTime(2026, 12, 31, 23, 59, 59)));
  // The colons of the times are percent-encoded in the query string.
  EXPECT_EQ(a.Ultima("GET", "/orders/list")->Path,
            "/orders/list?start_date=2026-12-01T00%3A00%3A00&end_date=2026-12-31T23%3A59%3A59&limit=100");
  ASSERT_EQ(a.psp.epCob().CobsConsultadas.cobs.Count(), 1);
  EXPECT_EQ(a.psp.epCob().CobsConsultadas.cobs[0].txId(), txid);
  ASSERT_TRUE(a.psp.epPix().ConsultarPixRecebidos(EncodeDateTime(2026, 12, 1), EncodeDateTime(2026, 12, 31)));
  ASSERT_EQ(a.psp.epPix().PixConsultados.pix.Count(), 1);
  EXPECT_EQ(a.psp.epPix().PixConsultados.pix[0].infoPagador(), "FULANO");
  // One login serves the whole sequence, so the token is kept between calls and across the two
  // endpoints.
  EXPECT_EQ(a.stand.Logins(), 1);
}

TEST(Shipay, TheChargesLocationIsReadFromTheGatewaysBrCodeEvenWithAccentsAndASpoiltCrc) {
  struct Caso {
    const char *nome, *cidade;
    // "PADARIA SÃO JOÃO" has 16 characters but 18 bytes in UTF-8, so a field length counted one
    // way misleads a reader that counts the other way. The location must be found regardless, and
    // even when the CRC is wrong.
    bool crcEstragado;
  } const casos[] = {
      {"LOJA TESTE", "SAO PAULO", false},
      {"PADARIA SÃO JOÃO", "SÃO PAULO", false},
      {"PADARIA SÃO JOÃO", "SÃO PAULO", true},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::string(c.nome) + (c.crcEstragado ? ", CRC spoilt" : ""));
    Shipay a;
    a.stand.Recebedor(c.nome, c.cidade, c.crcEstragado);
    a.Cobranca({{"order_ref", "VENDA7"}});
    ASSERT_TRUE(a.psp.epCob().CriarCobrancaImediata()) << a.psp.epCob().Problema.AsJSON();
    const std::string location = "127.0.0.1/shipay/qr/" + a.stand.UltimoPedido();
    EXPECT_EQ(a.psp.epCob().CobGerada.location, location);
    // The location is given twice in the standard record, directly and inside loc, and both must
    // be filled.
    EXPECT_EQ(a.psp.epCob().CobGerada.loc.location, location);
    // The name is found with its accents, so the payer's code was not rewritten to plain letters.
    EXPECT_NE(a.psp.epCob().CobGerada.pixCopiaECola.find(c.nome), std::string::npos);
  }
}

TEST(Shipay, CancellingAChargeAndTheOrderVRetry) {
  Shipay a;
  // The reference already ends in the suffix, in capitals, and must not get a second one. The
  // wallet is given with blanks and in capitals.
  a.Cobranca({{"order_ref", "VENDA9-VUDI"}, {"wallet", " PIX "}});
  ASSERT_TRUE(a.psp.epCob().CriarCobrancaImediata("TXIDQUALQUER000000000000000000001"));
  EXPECT_EQ(a.Ultima("POST", "/order")->Path, "/order");  // the TxId is not sent
  auto pedido = nlohmann::json::parse(a.Ultima("POST", "/order")->Body);
  EXPECT_EQ(pedido["order_ref"], "VENDA9-VUDI");
  // With no item_N entry the order still gets one item, priced at the full 12.34.
  EXPECT_EQ(pedido["items"][0]["ean"], "2000010000005");
  EXPECT_EQ(pedido["items"][0]["item_title"], "Item Vendido");
  EXPECT_EQ(pedido["items"][0]["unit_price"], 12.34);
  // A wallet named in the charge makes the wallet query unnecessary.
  for (const auto &r : a.stand.Requests()) EXPECT_NE(r.Path, "/v1/wallets");
  const std::string txid = a.psp.epCob().CobGerada.txId();
  // The caller asks for removal by the receiver, but the result says removed by the PSP, because a
  // cancelled order maps to that status.
  a.psp.epCob().CobRevisada.status = TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
  ASSERT_TRUE(a.psp.epCob().RevisarCobrancaImediata(txid));
  EXPECT_EQ(a.psp.epCob().CobGerada.status, TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_PSP);
  EXPECT_EQ(a.Ultima("DELETE", "/order/")->Body, "");

  // A due-date order answers 400 at "/order": the query is repeated at "/orderv".
  a.psp.Order.order_ref = "V1";
  a.psp.Order.total = Currency::FromInt(50);
  a.psp.Order.wallet("pix");
  a.psp.Order.expiration = 86400;
  a.psp.Order.items.New()->item_title = "Serviço";
  a.psp.PostOrderV();
  const std::string id = a.psp.OrderCreated.order_id;
  // The TxId is built by hand from the order id, since this order was made by a gateway call and
  // no standard charge holds one.
  ASSERT_TRUE(a.psp.epCob().ConsultarCobrancaImediata(std::string(id).erase(8, 1).erase(12, 1).erase(16, 1).erase(20, 1)));
  EXPECT_EQ(a.stand.Requests().back().Path, "/orderv/" + id);
  EXPECT_EQ(a.psp.epCob().CobCompleta.valor.original, Currency::FromInt(50));
}

TEST(Shipay, GatewayCallsTokensAndErrors) {
  Shipay a;
  a.psp.GetWallets();
  ASSERT_EQ(a.psp.Wallets.Count(), 2);
  a.psp.RenovarToken();
  EXPECT_EQ(a.stand.Requests().back().Path, "/refresh-token");
  // Renewal authenticates with the refresh token instead of the access token.
  EXPECT_EQ(a.stand.Requests().back().Authorization, "Bearer shp-ref-1");
  // The login is the first request, though the test never asked for it: GetWallets needed a token.
  EXPECT_EQ(a.stand.Requests().front().Body, R"({"access_key":"chave-acesso","secret_key":"chave-secreta","client_id":"cliente-shipay"})");

  EXPECT_EQ(Mensagem([&] { a.psp.DeleteOrder(" "); }), "Parâmetros order_id inválido ou não informado");
  EXPECT_EQ(Mensagem([&] { a.psp.RefundOrder("x", Currency()); }), "Parâmetros ValorReembolso inválido ou não informado");
  // The order is still empty, and the two calls differ: PostOrder reports the whole object,
  // PostOrderV checks the expiration first.
  EXPECT_EQ(Mensagem([&] { a.psp.PostOrder(); }), "Objeto /order não preenchido");
  EXPECT_EQ(Mensagem([&] { a.psp.PostOrderV(); }), "Propriedade expiration não atribuida");
  EXPECT_EQ(Mensagem([&] { a.psp.GetOrderInfo("nao-existe"); }), "Erro HTTP: 404, Metodo: GET, URL: " + a.stand.Url("/order/nao-existe"));
  EXPECT_EQ(a.psp.OrderError.code, 404);
  EXPECT_EQ(a.psp.OrderError.message, "not found");

  // The standard error record from the gateway's error JSON.
  EXPECT_FALSE(a.psp.epCob().ConsultarCobrancaImediata("naoexiste"));
  EXPECT_EQ(a.psp.epCob().Problema.status, 404);
  EXPECT_EQ(a.psp.epCob().Problema.detail, "not found");

  a.psp.Clear();
  // With no wallet in the charge and none in the account there is nothing to choose, and creation
  // throws instead of returning false.
  a.stand.Carteiras("[]");
  a.Cobranca({{"order_ref", "X"}});
  EXPECT_FALSE(Mensagem([&] { a.psp.epCob().CriarCobrancaImediata(); }).find("Nenhuma Carteira") == std::string::npos);
}

TEST(Shipay, WalletChoiceStatusTablesAndRecords) {
  {
    Shipay a;
    // With a single wallet that one is used, even though it is not "pix".
    a.stand.Carteiras(R"([{"wallet":"mercadopago"}])");
    a.Cobranca({{"order_ref", "A"}});
    ASSERT_TRUE(a.psp.epCob().CriarCobrancaImediata());
    EXPECT_EQ(nlohmann::json::parse(a.Ultima("POST", "/order")->Body)["wallet"], "mercadopago");
  }
  {
    Shipay a;
    // Several wallets and no "pix" among them: the first in the list wins.
    a.stand.Carteiras(R"([{"wallet":"picpay"},{"wallet":"ame"}])");
    a.Cobranca({{"order_ref", "B"}});
    ASSERT_TRUE(a.psp.epCob().CriarCobrancaImediata());
    EXPECT_EQ(nlohmann::json::parse(a.Ultima("POST", "/order")->Body)["wallet"], "picpay");
  }
  // One order status feeds two standard ones. An approved order is a concluded charge with no
  // refund made; a refunded one stays concluded and only the refund status moves.
  struct Caso {
    TShipayOrderStatus s;
    TVUDiPIXStatusCobranca cob;
    TVUDiPIXStatusDevolucao dev;
  } casos[] = {
      {TShipayOrderStatus::spsNone, TVUDiPIXStatusCobranca::stcNENHUM, TVUDiPIXStatusDevolucao::stdNENHUM},
      {TShipayOrderStatus::spsPending, TVUDiPIXStatusCobranca::stcATIVA, TVUDiPIXStatusDevolucao::stdNENHUM},
      {TShipayOrderStatus::spsPendingV, TVUDiPIXStatusCobranca::stcATIVA, TVUDiPIXStatusDevolucao::stdNENHUM},
      {TShipayOrderStatus::spsApproved, TVUDiPIXStatusCobranca::stcCONCLUIDA, TVUDiPIXStatusDevolucao::stdNAO_REALIZADO},
      {TShipayOrderStatus::spsCancelled, TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_PSP, TVUDiPIXStatusDevolucao::stdNENHUM},
      {TShipayOrderStatus::spsExpired, TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_PSP, TVUDiPIXStatusDevolucao::stdNENHUM},
      {TShipayOrderStatus::spsRefunded, TVUDiPIXStatusCobranca::stcCONCLUIDA, TVUDiPIXStatusDevolucao::stdDEVOLVIDO},
      {TShipayOrderStatus::spsRefundPending, TVUDiPIXStatusCobranca::stcCONCLUIDA, TVUDiPIXStatusDevolucao::stdEM_PROCESSAMENTO},
      {TShipayOrderStatus::spsPartial_Refunded, TVUDiPIXStatusCobranca::stcNENHUM, TVUDiPIXStatusDevolucao::stdEM_PROCESSAMENTO},
  };
  for (const auto &c : casos) {
    EXPECT_EQ(ShipayStatusParaStatusCobranca(c.s), c.cob) << ShipayOrderStatusParaTexto(c.s);
    EXPECT_EQ(ShipayStatusParaStatusDevolucao(c.s), c.dev) << ShipayOrderStatusParaTexto(c.s);
    // Round trip through the text, in capitals and between blanks, so parsing must trim and ignore
    // case.
    EXPECT_EQ(TextoParaShipayOrderStatus(" " + UpperPix(ShipayOrderStatusParaTexto(c.s)) + " "), c.s);
  }
  EXPECT_EQ(TextoParaShipayOrderStatus("paid"), TShipayOrderStatus::spsNone);

  TDateTime d = TextoParaDataShipay("2021-06-01T13:45:10.250-03:00");
  // The clock time comes back as written, milliseconds included; the -03:00 offset does not shift
  // it.
  EXPECT_EQ(DateTimeToIso8601(d, -1), "2021-06-01T13:45:10.250");
  EXPECT_EQ(TextoParaDataShipay(""), 0);

  TShipayOrderInfo info;
  // The balance travels in hundredths: 1250 is 12.50 in the record and is written as 1250 again.
  info.AsJSON(R"({"order_id":"x","status":"approved","balance":1250,"wallet":"pix"})");
  EXPECT_EQ(info.balance, Currency::FromDouble(12.5));
  EXPECT_NE(info.AsJSON().find("\"balance\":1250"), std::string::npos);

  TShipayOrder o;
  o.order_ref = "R1";
  o.total = Currency::FromDouble(10.5);
  o.wallet(" PIX ");
  EXPECT_EQ(o.AsJSON(), R"({"order_ref":"R1","total":10.5,"wallet":"pix"})");
  // The check digits of 111.444.777 are 35, so ending in 36 is rejected as soon as it is assigned.
  EXPECT_THROW(o.buyer.cpf_cnpj("111.444.777-36"), EVUDiPixException);

  TShipayAmountDetailsDiscount desc;
  desc.modalidade = TVUDiPIXDescontoModalidade::pdmValorDiaCorrido;
  desc.valorPerc = Currency::FromInt(2);
  EXPECT_EQ(desc.AsJSON(), R"({"discount":{"modality":3,"value":2.0}})");
  // valorPerc still holds 2, but a fixed-value discount writes its dated list and no "value".
  desc.modalidade = TVUDiPIXDescontoModalidade::pdmValorFixo;
  desc.descontosDataFixa.New()->data(EncodeDateTime(2026, 12, 20));
  EXPECT_EQ(desc.AsJSON(), R"({"discount":{"modality":1,"fixed_date":[{"date":"2026-12-20"}]}})");

  TShipayWalletArray ws;
  // Active is not written to the JSON, which leaves an empty object.
  ws.New()->Active = true;
  EXPECT_EQ(ws.AsJSON(), R"({"wallets":[{}]})");
  // Weights 1 and 3 alternate from the left: 36 + 3 x 33 = 135, and 5 more reach the next multiple
  // of ten.
  EXPECT_EQ(EAN13DigitoVerificador("789123456789"), 5);
}

TEST(Shipay, LoginAndTokensNeverReachTheLog) {
  testsupport::TempDir dir;
  Shipay a;
  a.cd.ArqLOG = (dir / "pix.log").string();
  a.cd.NivelLog = 4;
  // Login, renewal and another call, so that both generations of tokens have been in use before
  // the log is read.
  a.psp.GetWallets();
  a.psp.RenovarToken();
  a.psp.GetWallets();
  std::string log = testsupport::ReadFile(dir / "pix.log");
  // Proves that the login was logged; without it the searches below would also pass on an empty
  // log.
  EXPECT_NE(log.find("/pdvauth"), std::string::npos);
  for (const char *segredo : {"chave-acesso", "chave-secreta", "shp-tok-1", "shp-tok-2", "shp-ref-1", "shp-ref-2"})
    EXPECT_EQ(log.find(segredo), std::string::npos) << segredo;
}
