// The PixPDV provider against its stand-in: signed bodies, Basic credentials, the QR life cycle; its records both ways.
#include "pix/psp_pixpdv.h"

#include <gtest/gtest.h>

#include "psp_fixture.h"
#include "support/pixpdv_stand_in.h"

namespace {

struct PixPdv {
  PixPdv() : stand("12345678000195", "token-pixpdv", "segredo-hmac") {
    ConfigurarComponente(cd);
    psp.Host = stand.Url();
    psp.CNPJ = "12345678000195";
    psp.Token = "token-pixpdv";
    psp.ClientSecret("segredo-hmac");
    psp.VUDiPixCD(&cd);
  }
  // Declared first, so it is running before the constructor body asks for its URL and is destroyed
  // last, after the provider that talks to it.
  PixPdvStandIn stand;
  TVUDiPixCD cd;
  TVUDiPSPPixPDV psp;
};

// Returns "nada" when nothing was thrown, so a missing error shows up as a plain text mismatch.
// Exceptions of other types pass through and fail the test.
std::string Mensagem(const std::function<void()> &f) {
  try {
    f();
  } catch (const EVUDiPixException &e) {
    return e.what();
  }
  return "nada";
}

}  // namespace

TEST(PixPDV, HmacOfTheRfcVector) {
  EXPECT_EQ(HMACSHA256Hex("Jefe", "what do ya want for nothing?"), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(PixPDV, QrCreatedQueriedPaidBySimulationAndRefunded) {
  PixPdv a;
  a.psp.PostStatusToken();
  EXPECT_EQ(a.psp.StatusTokenDados.Fantasia, "Loja Teste");
  a.psp.QrDinamico.Valor = Currency::FromDouble(12.34);
  a.psp.QrDinamico.Minutos = 10;
  a.psp.QrDinamico.Mensagem = "Venda 123";
  a.psp.PostQrDinamico();
  // Copied because the remaining steps (status, simulated payment, refund) all refer to this one
  // QR code.
  const std::string id = a.psp.QrGerado.QrCodeId;
  ASSERT_FALSE(id.empty());
  EXPECT_FALSE(a.psp.QrGerado.QrCode.empty());
  EXPECT_TRUE(BRCodeDinamicoLegivel(a.psp.QrGerado.QrCode, "127.0.0.1/pixpdv/qr/" + id, Currency::FromDouble(12.34)));
  a.psp.GetQrStatus(id);
  EXPECT_EQ(a.psp.QrStatus.Status, TPixPDVQrStatusTipo::pqsCreated);
  a.psp.PostQrSimulaPagar(id);
  // The status is asked again because the simulated payment happens at the gateway; the QrStatus
  // read before it still says created.
  a.psp.GetQrStatus(id);
  EXPECT_EQ(a.psp.QrStatus.Status, TPixPDVQrStatusTipo::pqsApproved);
  EXPECT_FALSE(a.psp.QrStatus.EndToEndId.empty());
  EXPECT_EQ(a.psp.QrStatus.Sender.Valor, Currency::FromDouble(12.34));
  a.psp.PostQrRefund(id);
  EXPECT_EQ(a.psp.QrRefund.QrRefundId, "rf-" + id);
  a.psp.GetQrResumo(EncodeDateTime(2026, 12, 1), EncodeDateTime(2026, 12, 31), TVUDiPSPPIXPDVTipoData::tpdtEmissao);
  // The single QR code of this test appears once, and as refunded, since the refund came before
  // the summary was asked for.
  ASSERT_EQ(a.psp.QrResumo.Itens.Count(), 1);
  EXPECT_EQ(a.psp.QrResumo.Itens[0].Status, TPixPDVQrStatusTipo::pqsRefunded);
  a.psp.GetSaldo();
  EXPECT_EQ(a.psp.Saldo.Total, Currency::FromDouble(1234.5));
  a.psp.PostRetirada(Currency::FromInt(100));
  EXPECT_EQ(a.psp.Retirada.PspNome, "BANCO");
  a.psp.GetExtrato(EncodeDateTime(2026, 12, 1), EncodeDateTime(2026, 12, 31));
  ASSERT_EQ(a.psp.Extrato.Itens.Count(), 1);
  EXPECT_EQ(a.psp.Extrato.Itens[0].Valor, Currency::FromDouble(1234.5));

  // Each request carries the hash of its own body, keyed with the client secret. A GET has no
  // body, so its json-hash header is present but empty.
  for (const auto &r : a.stand.Requests()) {
    EXPECT_EQ(r.Status, 200) << r.Path;
    EXPECT_EQ(r.Headers.at("x-poweredby"), "Projeto VUDi");
    if (r.Method == "GET")
      EXPECT_EQ(r.Headers.at("json-hash"), "") << r.Path;
    else
      EXPECT_EQ(r.Headers.at("json-hash"), HMACSHA256Hex("segredo-hmac", r.Body)) << r.Path;
  }
  // The indexes follow the order of the calls above: 0 is the token status, 1 the new QR code, 2
  // the first status query and 6 the summary. A call inserted earlier shifts them.
  EXPECT_EQ(a.stand.Requests()[0].Body, "{\"cnpj\":\"12345678000195\"}");
  EXPECT_EQ(a.stand.Requests()[1].Body, "{\"valor\":12.34,\"minutos\":10,\"mensagem\":\"Venda 123\"}");
  EXPECT_NE(a.stand.Requests()[2].Path.find("/qrstatus?qrcodeid=" + id), std::string::npos);
  EXPECT_NE(a.stand.Requests()[6].Path.find("/qrresumo?inicio=2026-12-01&fim=2026-12-31&tipo=emissao"), std::string::npos);
}

TEST(PixPDV, AWrongSignatureIsRefusedAndReported) {
  PixPdv a;
  a.psp.ClientSecret("outra-chave");
  a.psp.QrDinamico.Valor = Currency::FromInt(5);
  EXPECT_EQ(Mensagem([&] { a.psp.PostQrDinamico(); }), "Erro HTTP: 401, Metodo: POST, URL: " + a.stand.Url("/api-h/v1/qrdinamico"));
  EXPECT_EQ(a.psp.Error.Code, 1001);
  EXPECT_EQ(a.psp.Error.Description, "Json-Hash inválido");
  // Standard operations pass through unchanged and report in the error record.
  PreencherCobranca(a.psp.epCob());
  // The same refusal arrives here as a false result with Problema filled, not as an exception.
  EXPECT_FALSE(a.psp.epCob().CriarCobrancaImediata("TXIDPIXPDV0000000000000000000001"));
  EXPECT_EQ(a.psp.epCob().Problema.status, 401);
  EXPECT_NE(a.psp.epCob().Problema.detail.find("Json-Hash"), std::string::npos);
  EXPECT_EQ(a.stand.Requests().back().Path, "/api-h/v1/cob/TXIDPIXPDV0000000000000000000001");
}

TEST(PixPDV, NoTokenNoCredentialsAndArgumentChecks) {
  PixPdv a;
  a.psp.Token = "";
  EXPECT_NE(Mensagem([&] { a.psp.GetSaldo(); }).find("Erro HTTP: 401"), std::string::npos);
  // An empty token sends no credentials at all, rather than Basic credentials with an empty
  // password.
  EXPECT_EQ(a.stand.Requests().back().Authorization, "");
  // With only the message set the record is no longer empty, so the check moves on to the missing
  // amount. The untouched QrCobranca below is instead reported as not filled in.
  a.psp.QrDinamico.Mensagem = "só mensagem";
  EXPECT_EQ(Mensagem([&] { a.psp.PostQrDinamico(); }), "Parâmetros Valor inválido ou não informado");
  EXPECT_EQ(Mensagem([&] { a.psp.PostQrCobranca(); }), "Objeto /qrcobranca não preenchido");
  a.psp.QrCobranca.Valor = Currency::FromInt(10);
  // A fixed-value discount needs a date as well as a value, and none was added to
  // descontosDataFixa.
  a.psp.QrCobranca.Desconto.modalidade = TVUDiPIXDescontoModalidade::pdmValorFixo;
  a.psp.QrCobranca.Desconto.valorPerc = Currency::FromInt(1);
  EXPECT_EQ(Mensagem([&] { a.psp.PostQrCobranca(); }), "Parâmetros Data do Desconto inválido ou não informado");
  // The discount still lacks its date, yet the interest is what gets reported: interest is checked
  // before the discount, and the first fault found ends the check.
  a.psp.QrCobranca.Juros.modalidade = TVUDiPIXJurosModalidade::pjmValorDiasCorridos;
  EXPECT_EQ(Mensagem([&] { a.psp.PostQrCobranca(); }), "Parâmetros Valor/Percentual de Juros inválido ou não informado");
  EXPECT_EQ(Mensagem([&] { a.psp.PostQrRefund(""); }), "Parâmetros QRCode_ID inválido ou não informado");
  // A blank id counts as empty.
  EXPECT_EQ(Mensagem([&] { a.psp.GetQrStatus(" "); }), "Parâmetros QrCodeId inválido ou não informado");
  EXPECT_EQ(Mensagem([&] { a.psp.PostRetirada(Currency()); }), "Parâmetros Valor inválido ou não informado");
  // Comes last because the fixture's CNPJ is gone from here on.
  a.psp.CNPJ = "";
  EXPECT_EQ(Mensagem([&] { a.psp.PostStatusToken(); }), "Parâmetros CNPJ inválido ou não informado");
}

TEST(PixPDV, RecordsBothWays) {
  TPixPDVQrCobranca c;
  c.Valor = Currency::FromDouble(100.5);
  c.Vencimento = EncodeDateTime(2026, 12, 31);
  c.Pagador.nome("Fulano");
  c.Pagador.cpf("11144477735");
  // Both documents are set, but the gateway has a single cpf_cnpj field; the CNPJ is the one
  // written.
  c.Pagador.cnpj("12345678000195");
  c.Multa.modalidade = TVUDiPIXValoresModalidade::pvmPercentual;
  c.Multa.valorPerc = Currency::FromInt(2);
  c.Desconto.modalidade = TVUDiPIXDescontoModalidade::pdmValorFixo;
  c.Desconto.valorPerc = Currency::FromInt(5);
  // The record keeps a list of dated discounts, while the JSON has one "data", written as
  // day/month/year.
  c.Desconto.descontosDataFixa.New()->data(EncodeDateTime(2026, 12, 20));
  EXPECT_EQ(c.AsJSON(),
            "{\"valor\":100.5,\"vencimento\":\"31/12/2026\",\"pagador\":{\"nome\":\"Fulano\",\"cpf_cnpj\":\"12345678000195\"},"
            "\"multa\":{\"tipo\":2,\"valor\":2.0},\"desconto\":{\"tipo\":1,\"valor\":5.0,\"data\":\"20/12/2026\"}}");
  TPixPDVQrCobranca vazio;
  vazio.Valor = Currency::FromInt(1);
  // Unset due date, fine and discount are left out, but the payer object is written even when
  // empty.
  EXPECT_EQ(vazio.AsJSON(), "{\"valor\":1.0,\"pagador\":{}}");
  TPixPDVDesconto d;
  // The value is accepted as a string too, and 05/01/2027 is read day first, as 5 January.
  d.AsJSON("{\"desconto\":{\"tipo\":2,\"valor\":\"3.5\",\"data\":\"05/01/2027\"}}");
  EXPECT_EQ(d.descontosDataFixa[0].data(), EncodeDateTime(2027, 1, 5));
  EXPECT_EQ(d.valorPerc, Currency::FromDouble(3.5));

  // Case and surrounding blanks don't matter; an unknown word gives pqsNone instead of an error.
  EXPECT_EQ(TextoParaPixPDVQrStatusTipo("approved "), TPixPDVQrStatusTipo::pqsApproved);
  EXPECT_EQ(TextoParaPixPDVQrStatusTipo("PAGO"), TPixPDVQrStatusTipo::pqsNone);
  TPixPDVQrResumo r;
  auto *exp = r.Itens.New();
  // The status decides which fields are written: the expired item gets "expirou", the approved one
  // the message, end-to-end id and sender, even where these are empty.
  exp->Status = TPixPDVQrStatusTipo::pqsExpired;
  exp->TransacaoId = "t1";
  exp->Expirou = EncodeDateTime(2026, 12, 16, 10, 0, 0);
  auto *apr = r.Itens.New();
  apr->Status = TPixPDVQrStatusTipo::pqsApproved;
  apr->TransacaoId = "t2";
  apr->Sender.Nome = "FULANO";
  EXPECT_EQ(r.AsJSON(),
            "{\"data\":{\"resumo\":[{\"status\":\"EXPIRED\",\"transacaoId\":\"t1\",\"transacaoTipo\":\"\",\"expirou\":\"2026-12-16T10:00:00.000Z\"},"
            "{\"status\":\"APPROVED\",\"transacaoId\":\"t2\",\"transacaoTipo\":\"\",\"mensagem\":\"\",\"endToEndId\":\"\",\"identificadorId\":\"\","
            "\"sender\":{\"nome\":\"FULANO\"}}]}}");
  TPixPDVQrResumo lido;
  lido.AsJSON(r.AsJSON());
  EXPECT_EQ(lido.Itens[0].Expirou, EncodeDateTime(2026, 12, 16, 10, 0, 0));
  EXPECT_EQ(lido.Itens[1].Sender.Nome, "FULANO");

  TPixPDVExtratoItem e;
  // Reading and writing differ in form: the number 1234.5 and an ISO date go in, the text
  // "1.234,50" and 16/12/2026 come out.
  e.AsJSON("{\"valor\":1234.5,\"data\":\"2026-12-16T10:00:00.000Z\"}");
  EXPECT_NE(e.AsJSON().find("\"data\":\"16/12/2026\",\"valor\":\"1.234,50\""), std::string::npos) << e.AsJSON();
  TPixPDVSaldo s;
  EXPECT_EQ(s.AsJSON(), "{\"data\":{\"total\":0.0,\"disponivel\":0.0,\"bloqueado\":0.0}}");
}
