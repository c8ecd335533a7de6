// Each bank provider against the PSP stand-in: charge created, paid, polled to CONCLUIDA and refunded; bodies schema-valid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <regex>
#include <set>

#include "pix/psp_banco_do_brasil.h"
#include "pix/psp_bradesco.h"
#include "pix/psp_gerencianet.h"
#include "pix/psp_itau.h"
#include "pix/psp_pagseguro.h"
#include "pix/psp_santander.h"
#include "pix/psp_sicoob.h"
#include "pix/psp_sicredi.h"
#include "psp_fixture.h"
#include "support/test_certificates.h"

namespace {

struct Provedor {
  const char *nome;
  std::function<void(PspStandInOptions &)> opcoes;
  std::function<std::unique_ptr<TVUDiPSPCertificate>(PspStandIn &)> criar;
  std::function<void(const std::vector<PspRequest> &, PspStandIn &)> conferir;
  const char *txid = "";  // empty: the provider or the bank chooses it
};

template <class P>
std::unique_ptr<P> Credenciais(std::unique_ptr<P> p) {
  p->ClientID("cliente-teste");
  p->ClientSecret("segredo-teste");
  p->ChavePIX("fulano@example.com");
  return p;
}

const PspRequest *Primeira(const std::vector<PspRequest> &rs, const std::string &method, const std::string &trecho) {
  for (const auto &r : rs)
    if (r.Method == method && r.Path.find(trecho) != std::string::npos) return &r;
  return nullptr;
}

std::vector<Provedor> Provedores() {
  const auto keyFile = (Certs().Dir / "client.key").string();
  return {
      {"BancoDoBrasil",
       [](PspStandInOptions &o) {
         o.ApiPrefixes = {"/pix/v1"};
         o.CopiaEColaKey = "textoImagemQRcode";
         o.CobCreatedStatus = o.RefundCreatedStatus = 200;
       },
       [](PspStandIn &s) {
         auto p = Credenciais(std::make_unique<TVUDiPSPBancoDoBrasil>());
         p->Hosts.APIHomologacao = p->Hosts.OAuthHomologacao = s.Url();
         p->DeveloperApplicationKey = "chave-app";
         return std::unique_ptr<TVUDiPSPCertificate>(std::move(p));
       },
       [](const std::vector<PspRequest> &rs, PspStandIn &) {
         const PspRequest *cria = Primeira(rs, "PUT", "/cobqrcode");
         ASSERT_NE(cria, nullptr);
         EXPECT_EQ(cria->Path, "/pix/v1/cobqrcode/?gw-dev-app-key=chave-app");
         const PspRequest *token = Primeira(rs, "POST", "/oauth/token");
         ASSERT_NE(token, nullptr);
         EXPECT_EQ(token->Authorization.rfind("Basic ", 0), 0u);
         EXPECT_NE(token->Body.find("scope=cob.write%20cob.read%20pix.write%20pix.read"), std::string::npos) << token->Body;
       }},
      {"Itau",
       [](PspStandInOptions &o) { o.ApiPrefixes = {"/sandboxapi/pix_recebimentos_ext_v2/v2"}; },
       [](PspStandIn &s) {
         auto p = Credenciais(std::make_unique<TVUDiPSPItau>());
         p->Hosts.DevPortal = s.Url();
         return std::unique_ptr<TVUDiPSPCertificate>(std::move(p));
       },
       [](const std::vector<PspRequest> &rs, PspStandIn &) {
         std::set<std::string> ids;
         int api = 0;
         for (const auto &r : rs) {
           if (r.Path.find("/api/jwt") != std::string::npos) {
             EXPECT_NE(r.Body.find("client_secret=segredo-teste"), std::string::npos);
             continue;
           }
           ++api;
           ids.insert(r.Headers.at("x-correlationid"));
           EXPECT_TRUE(std::regex_match(r.Headers.at("x-correlationid"), std::regex("\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}")));
           EXPECT_EQ("Bearer " + r.Headers.at("x-sandbox-token"), r.Authorization);
         }
         EXPECT_EQ(static_cast<int>(ids.size()), api);
       }},
      {"Santander",
       [](PspStandInOptions &o) { o.ApiPrefixes = {"/api/v1/sandbox", "/api/v2/sandbox"}; },
       [](PspStandIn &s) {
         auto p = Credenciais(std::make_unique<TVUDiPSPSantander>());
         p->Hosts.Sandbox = s.Url();
         return std::unique_ptr<TVUDiPSPCertificate>(std::move(p));
       },
       [](const std::vector<PspRequest> &rs, PspStandIn &) {
         const PspRequest *cria = Primeira(rs, "PUT", "/cob/");
         ASSERT_NE(cria, nullptr);
         EXPECT_TRUE(std::regex_match(cria->Path, std::regex("/api/v1/sandbox/cob/[0-9A-F]{32}"))) << cria->Path;
         EXPECT_EQ(Primeira(rs, "POST", "/cob"), nullptr);
         const PspRequest *token = Primeira(rs, "POST", "/sandbox/oauth/token");
         ASSERT_NE(token, nullptr);
         EXPECT_EQ(token->Path, "/sandbox/oauth/token?grant_type=client_credentials");
         const PspRequest *revisao = Primeira(rs, "PATCH", "/cob/");
         ASSERT_NE(revisao, nullptr);
         EXPECT_EQ(revisao->Path.rfind("/api/v2/sandbox/cob/", 0), 0u);
       }},
      {"Sicredi",
       [](PspStandInOptions &o) {
         o.ApiPrefixes = {"/api/v2"};
         o.RefundCreatedStatus = 200;
         o.DemandClientCert = true;
       },
       [](PspStandIn &s) {
         auto p = Credenciais(std::make_unique<TVUDiPSPSicredi>());
         p->Hosts.Homologacao = s.Url();
         p->PFX(ReadBytes(Certs().CurrentPfx));
         p->SenhaPFX(Certs().Senha);
         return std::unique_ptr<TVUDiPSPCertificate>(std::move(p));
       },
       [](const std::vector<PspRequest> &rs, PspStandIn &) {
         for (const auto &r : rs) EXPECT_NE(r.ClientSubject.find("EMPRESA TESTE"), std::string::npos) << r.Path;
       },
       "TXIDSICREDI0000000000000000000001"},
      {"Sicoob",
       [](PspStandInOptions &o) {
         o.ApiPrefixes = {"/sicoob/sandbox/pix/api/v2"};
         o.RefundCreatedStatus = 200;
         o.CopiaEColaKey = "brcode";
         o.AcceptedTokens = {"token-do-sandbox-fixo"};
       },
       [](PspStandIn &s) {
         auto p = Credenciais(std::make_unique<TVUDiPSPSicoob>());
         p->Hosts.Sandbox = s.Url();
         p->TokenSandbox = "token-do-sandbox-fixo";
         return std::unique_ptr<TVUDiPSPCertificate>(std::move(p));
       },
       [](const std::vector<PspRequest> &rs, PspStandIn &s) {
         EXPECT_EQ(s.TokensEmitidos(), 0);
         for (const auto &r : rs) {
           EXPECT_EQ(r.Authorization, "Bearer token-do-sandbox-fixo");
           EXPECT_EQ(r.Headers.at("client_id"), "cliente-teste");
         }
       },
       "TXIDSICOOB00000000000000000000001"},
      {"PagSeguro",
       [](PspStandInOptions &o) {
         o.ApiPrefixes = {"/secure/instant-payments"};
         o.AskClientCert = true;
       },
       [keyFile](PspStandIn &s) {
         auto p = Credenciais(std::make_unique<TVUDiPSPPagSeguro>());
         p->Hosts.SecureSandbox = s.Url("/secure");
         p->Hosts.SandboxAPI = s.Url("/aberto");
         p->ArquivoCertificado(Certs().ClientPem.string());
         p->ArquivoChavePrivada(keyFile);
         p->TokenPay = "token-de-pagamento";
         return std::unique_ptr<TVUDiPSPCertificate>(std::move(p));
       },
       [](const std::vector<PspRequest> &rs, PspStandIn &) {
         const PspRequest *cria = Primeira(rs, "PUT", "/cob/");
         ASSERT_NE(cria, nullptr);
         EXPECT_TRUE(std::regex_match(cria->Path, std::regex("/secure/instant-payments/cob/[0-9A-F]{32}"))) << cria->Path;
         const PspRequest *token = Primeira(rs, "POST", "/pix/oauth2");
         ASSERT_NE(token, nullptr);
         EXPECT_EQ(token->Body, "{\"grant_type\":\"client_credentials\",\"scope\":\"cob.write cob.read pix.write pix.read\"}");
         EXPECT_EQ(token->Authorization, "Basic Y2xpZW50ZS10ZXN0ZTpzZWdyZWRvLXRlc3Rl");
         for (const auto &r : rs)
           if (r.Path.find("/secure/") == 0) EXPECT_NE(r.ClientSubject.find("EMPRESA TESTE"), std::string::npos) << r.Path;
       }},
      {"GerenciaNet",
       [](PspStandInOptions &o) { o.ApiPrefixes = {"/v2"}; },
       [](PspStandIn &s) {
         auto p = Credenciais(std::make_unique<TVUDiPSPGerenciaNet>());
         p->Hosts.Homologacao = s.Url();
         return std::unique_ptr<TVUDiPSPCertificate>(std::move(p));
       },
       [](const std::vector<PspRequest> &rs, PspStandIn &) {
         for (const auto &r : rs)
           if (r.Path.find("/oauth/token") == std::string::npos) EXPECT_EQ(r.Headers.count("x-partner-token"), 1u) << r.Path;
         const PspRequest *token = Primeira(rs, "POST", "/oauth/token");
         ASSERT_NE(token, nullptr);
         EXPECT_EQ(token->Body, "{\"grant_type\":\"client_credentials\"}");
       },
       "TXIDGERENCIANET00000000000000001"},
      {"Bradesco",
       [](PspStandInOptions &o) {
         o.ApiPrefixes = {"/v2"};
         o.DemandClientCert = true;
       },
       [keyFile](PspStandIn &s) {
         auto p = Credenciais(std::make_unique<TVUDiPSPBradesco>());
         p->Hosts.Homologacao = s.Url();
         p->Certificado(ReadBytes(Certs().ClientPem));
         p->ChavePrivada(ReadBytes(keyFile));
         return std::unique_ptr<TVUDiPSPCertificate>(std::move(p));
       },
       [](const std::vector<PspRequest> &rs, PspStandIn &) {
         for (const auto &r : rs) EXPECT_NE(r.ClientSubject.find("EMPRESA TESTE"), std::string::npos) << r.Path;
       },
       "TXIDBRADESCO000000000000000000001"},
  };
}

}  // namespace

TEST(PixProviders, EachBankCreatesPollsToConcluidaAndRefunds) {
  for (const auto &prov : Provedores()) {
    SCOPED_TRACE(prov.nome);
    PspStandInOptions o;
    o.DumpDir = PastaDeCorpos(prov.nome);
    prov.opcoes(o);
    PspStandIn stand(o);
    TVUDiPixCD cd;
    ConfigurarComponente(cd);
    auto psp = prov.criar(stand);
    psp->VUDiPixCD(&cd);
    ASSERT_EQ(cd.PSP(), psp.get());

    PreencherCobranca(psp->epCob());
    ASSERT_TRUE(psp->epCob().CriarCobrancaImediata(prov.txid)) << psp->epCob().Problema.AsJSON();
    const std::string txid = psp->epCob().CobGerada.txId();
    EXPECT_FALSE(txid.empty());
    EXPECT_FALSE(psp->epCob().CobGerada.pixCopiaECola.empty());
    EXPECT_EQ(psp->epCob().CobGerada.status, TVUDiPIXStatusCobranca::stcATIVA);
    EXPECT_EQ(psp->epCob().CobGerada.valor.original, Currency::FromDouble(12.34));
    EXPECT_TRUE(psp->epCob().CobSolicitada.IsEmpty());

    // A revision of the payer's text, as the console does before payment.
    psp->epCob().CobRevisada.solicitacaoPagador("Venda 123, mesa 4");
    ASSERT_TRUE(psp->epCob().RevisarCobrancaImediata(txid)) << psp->epCob().Problema.AsJSON();
    EXPECT_EQ(psp->epCob().CobGerada.revisao(), 1);

    ASSERT_TRUE(psp->epCob().ConsultarCobrancaImediata(txid));
    EXPECT_EQ(psp->epCob().CobCompleta.status, TVUDiPIXStatusCobranca::stcATIVA);
    const std::string e2e = stand.Pagar(txid);
    ASSERT_FALSE(e2e.empty());
    ASSERT_TRUE(psp->epCob().ConsultarCobrancaImediata(txid));
    EXPECT_EQ(psp->epCob().CobCompleta.status, TVUDiPIXStatusCobranca::stcCONCLUIDA);
    ASSERT_EQ(psp->epCob().CobCompleta.pix.Count(), 1);
    EXPECT_EQ(psp->epCob().CobCompleta.pix[0].endToEndId(), e2e);

    ASSERT_TRUE(psp->epPix().ConsultarPix(e2e));
    EXPECT_EQ(psp->epPix().Pix.valor, Currency::FromDouble(12.34));
    psp->epPix().DevolucaoSolicitada.valor = Currency::FromDouble(12.34);
    psp->epPix().DevolucaoSolicitada.natureza = TVUDiPIXNaturezaDevolucao::ndORIGINAL;
    ASSERT_TRUE(psp->epPix().SolicitarDevolucaoPix(e2e, "DEV1")) << psp->epPix().Problema.AsJSON();
    EXPECT_EQ(psp->epPix().Devolucao.status, TVUDiPIXStatusDevolucao::stdEM_PROCESSAMENTO);
    ASSERT_TRUE(psp->epPix().ConsultarDevolucaoPix(e2e, "DEV1"));
    EXPECT_EQ(psp->epPix().Devolucao.status, TVUDiPIXStatusDevolucao::stdDEVOLVIDO);
    EXPECT_NE(psp->epPix().Devolucao.horario.liquidacao, 0);

    // A query for a charge that does not exist fills the error record from the Problema answer.
    EXPECT_FALSE(psp->epCob().ConsultarCobrancaImediata("NAOEXISTE000000000000000000001"));
    EXPECT_EQ(psp->epCob().Problema.status, 404);
    EXPECT_EQ(psp->epCob().Problema.title, "NaoEncontrado");

    prov.conferir(stand.Requests(), stand);
    std::string saida;
    EXPECT_EQ(ConferirCorposOpenApi(o.DumpDir, &saida), 0) << saida;
  }
}

TEST(PixProviders, BradescoDueDateChargeAnswered200CountsAsCreated) {
  PspStandInOptions o;
  o.ApiPrefixes = {"/v2"};
  o.CobVCreatedStatus = 200;
  o.DumpDir = PastaDeCorpos("BradescoCobV");
  PspStandIn stand(o);
  TVUDiPixCD cd;
  ConfigurarComponente(cd);
  auto psp = Credenciais(std::make_unique<TVUDiPSPBradesco>());
  psp->Hosts.Homologacao = stand.Url();
  psp->VUDiPixCD(&cd);
  auto &ep = psp->epCobV();
  ep.CobVSolicitada.chave("fulano@example.com");
  ep.CobVSolicitada.calendario.dataDeVencimento(EncodeDateTime(2030, 5, 10));
  ep.CobVSolicitada.devedor.cpf("11144477735");
  ep.CobVSolicitada.devedor.nome("Fulano de Tal");
  ep.CobVSolicitada.devedor.logradouro("Rua Um, 1");
  ep.CobVSolicitada.devedor.cidade("Recife");
  ep.CobVSolicitada.devedor.uf("PE");
  ep.CobVSolicitada.devedor.cep("50000-000");
  ep.CobVSolicitada.valor.original = Currency::FromInt(100);
  ep.CobVSolicitada.valor.multa.modalidade = TVUDiPIXValoresModalidade::pvmPercentual;
  ep.CobVSolicitada.valor.multa.valorPerc = Currency::FromInt(2);
  const std::string txid = "TXIDCOBV0000000000000000000000001";
  ASSERT_TRUE(ep.CriarCobranca(txid)) << ep.Problema.AsJSON();
  EXPECT_EQ(ep.CobVGerada.txId(), txid);
  // No copy-and-paste text from the bank: built from the location and the receiver.
  EXPECT_FALSE(ep.CobVGerada.pixCopiaECola.empty());
  ASSERT_TRUE(ep.ConsultarCobranca(txid));
  EXPECT_EQ(ep.CobVCompleta.calendario.dataDeVencimento(), EncodeDateTime(2030, 5, 10));
  ep.CobVRevisada.status = TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
  ASSERT_TRUE(ep.RevisarCobranca(txid));
  EXPECT_EQ(ep.CobVGerada.status, TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
  std::string saida;
  EXPECT_EQ(ConferirCorposOpenApi(o.DumpDir, &saida), 0) << saida;
}

TEST(PixProviders, PagSeguroSimulatesPaymentWithItsPayTokenAndNoClientMaterial) {
  PspStandInOptions o;
  o.ApiPrefixes = {"/secure/instant-payments"};
  o.AskClientCert = true;
  PspStandIn stand(o);
  PspRequest pago;
  stand.Interceptar([&](const TlsRequest &r) -> std::optional<TlsReply> {
    if (r.Path.rfind("/aberto/pix/pay/", 0) != 0) return std::nullopt;
    pago.Path = r.Path;
    pago.Authorization = r.Header("Authorization");
    pago.ClientSubject = r.ClientSubject;
    pago.Body = r.Body;
    TlsReply a;
    a.ContentType = "application/json";
    a.Body = "{}";
    return a;
  });
  TVUDiPixCD cd;
  ConfigurarComponente(cd);
  auto psp = Credenciais(std::make_unique<TVUDiPSPPagSeguro>());
  psp->Hosts.SandboxAPI = stand.Url("/aberto");
  psp->ArquivoCertificado(Certs().ClientPem.string());
  psp->ArquivoChavePrivada((Certs().Dir / "client.key").string());
  psp->VUDiPixCD(&cd);
  EXPECT_THROW(psp->SimularPagamentoPIX("TX1"), EVUDiPSPException);  // no pay token
  psp->TokenPay = "token-de-pagamento";
  EXPECT_TRUE(psp->SimularPagamentoPIX(" TX1 "));
  EXPECT_EQ(pago.Path, "/aberto/pix/pay/TX1");
  EXPECT_EQ(pago.Authorization, "Bearer token-de-pagamento");
  EXPECT_EQ(pago.ClientSubject, "");
  EXPECT_EQ(pago.Body, "{\"status\":\"PAID\",\"tx_id\":\" TX1 \"}");
  try {
    psp->SimularPagamentoPIX("");
    FAIL();
  } catch (const EVUDiPSPException &e) {
    EXPECT_STREQ(e.what(), "Parâmetros txID inválido ou não informado");
  }
}

TEST(PixProviders, SicoobOutsideProductionNeedsItsSandboxToken) {
  TVUDiPixCD cd;
  ConfigurarComponente(cd);
  TVUDiPSPSicoob psp;
  psp.VUDiPixCD(&cd);
  PreencherCobranca(psp.epCob());
  try {
    psp.epCob().CriarCobrancaImediata("TXIDSICOOB00000000000000000000001");
    FAIL();
  } catch (const EVUDiPixHttpException &e) {
    EXPECT_STREQ(e.what(), "Access Token para o ambiente Sandbox não foi informado!");
  }
  // The request record stays filled when authentication fails.
  EXPECT_FALSE(psp.epCob().CobSolicitada.IsEmpty());
}

TEST(PixProviders, BancoDoBrasilErrorFormsAndChargeListRefusal) {
  PspStandInOptions o;
  o.ApiPrefixes = {"/pix/v1"};
  PspStandIn stand(o);
  stand.Interceptar([](const TlsRequest &r) -> std::optional<TlsReply> {
    TlsReply a;
    a.ContentType = "application/json";
    if (r.Path.find("/cob/?inicio") != std::string::npos || r.Path.find("/cob?inicio") != std::string::npos) {
      a.Status = 404;
      return a;
    }
    if (r.Path.find("/cob/OCORRENCIA") != std::string::npos) {
      a.Status = 400;
      a.Body = R"({"erros":[{"codigo":"X12","versao":"1","mensagem":"TxId inválido","ocorrencia":"BB-123"}]})";
      return a;
    }
    if (r.Path.find("/cob/STATUSCODE") != std::string::npos) {
      a.Status = 403;
      a.Body = R"({"statusCode":403,"error":"Forbidden","message":"Sem permissão"})";
      return a;
    }
    return std::nullopt;
  });
  TVUDiPixCD cd;
  ConfigurarComponente(cd);
  auto psp = Credenciais(std::make_unique<TVUDiPSPBancoDoBrasil>());
  psp->Hosts.APIHomologacao = psp->Hosts.OAuthHomologacao = stand.Url();
  psp->VUDiPixCD(&cd);
  EXPECT_FALSE(psp->epCob().ConsultarCobrancaImediata("OCORRENCIA"));
  EXPECT_EQ(psp->epCob().Problema.title, "BB-123");
  EXPECT_EQ(psp->epCob().Problema.status, -1);
  EXPECT_EQ(psp->epCob().Problema.detail, "TxId inválido");
  EXPECT_FALSE(psp->epCob().ConsultarCobrancaImediata("STATUSCODE"));
  EXPECT_EQ(psp->epCob().Problema.title, "error");
  EXPECT_EQ(psp->epCob().Problema.status, 403);
  EXPECT_EQ(psp->epCob().Problema.detail, "Sem permissão");
  try {
    psp->epCob().ConsultarCobrancas(EncodeDateTime(2024, 1, 1), EncodeDateTime(2024, 1, 2));
    FAIL();
  } catch (const EVUDiPixException &e) {
    EXPECT_STREQ(e.what(), "Endpoint não implementado pelo PSP");
  }
}

TEST(PixProviders, ItauCertificateRequestGoesWithoutClientMaterialInProduction) {
  PspStandInOptions o;
  o.AskClientCert = true;
  PspStandIn stand(o);
  std::vector<std::string> vistos;
  stand.Interceptar([&](const TlsRequest &r) -> std::optional<TlsReply> {
    if (r.Path.find("/seguranca/v1/certificado/") == std::string::npos) return std::nullopt;
    vistos.push_back(r.Path + "|" + r.ClientSubject + "|" + r.Header("Authorization") + "|" + r.Header("Content-Type"));
    TlsReply a;
    a.ContentType = "text/plain";
    a.Body = "-----BEGIN CERTIFICATE-----\nnovo\n-----END CERTIFICATE-----\n";
    EXPECT_NE(r.Body.find("BEGIN CERTIFICATE REQUEST"), std::string::npos);
    return a;
  });
  TVUDiPixCD cd;
  ConfigurarComponente(cd);
  cd.DadosAutomacao.NomeAplicacao = "PDV";
  cd.Ambiente = TVUDiPixCDAmbiente::ambProducao;
  auto psp = Credenciais(std::make_unique<TVUDiPSPItau>());
  psp->Hosts.TokenService = psp->Hosts.PixAPI = stand.Url();
  psp->ArquivoCertificado(Certs().ClientPem.string());
  psp->ArquivoChavePrivada((Certs().Dir / "client.key").string());
  psp->VUDiPixCD(&cd);
  std::string csr = psp->GerarCertificadoCSR();
  EXPECT_NE(csr.find("BEGIN CERTIFICATE REQUEST"), std::string::npos);
  EXPECT_NE(psp->SolicitarCertificado("temporario").find("novo"), std::string::npos);
  EXPECT_NE(psp->RenovarCertificado().find("novo"), std::string::npos);
  ASSERT_EQ(vistos.size(), 2u);
  EXPECT_EQ(vistos[0], "/seguranca/v1/certificado/solicitacao||Bearer temporario|text/plain");
  EXPECT_NE(vistos[1].find("/seguranca/v1/certificado/renovacao|/C=BR/O=ICP-Brasil/OU=AR TESTE/CN=EMPRESA TESTE:12345678000195|Bearer tok"),
            std::string::npos)
      << vistos[1];
  cd.DadosAutomacao.NomeAplicacao.clear();
  try {
    psp->GerarCertificadoCSR();
    FAIL();
  } catch (const EVUDiPSPException &e) {
    EXPECT_STREQ(e.what(), "Propriedade VUDiPixCD.DadosAutomacao.NomeAplicacao não atribuida");
  }
}

TEST(PixProviders, PeriodsOfReceivedPixAsEachBankReadsThem) {
  // A machine at UTC-3: Banco do Brasil reads the period in UTC, Santander without milliseconds.
  const char *antes = std::getenv("TZ");
  std::string tzAntes = antes ? antes : "";
  setenv("TZ", "America/Sao_Paulo", 1);
  tzset();
  PspStandInOptions o;
  o.ApiPrefixes = {"/pix/v1", "/api/v1/sandbox"};
  PspStandIn stand(o);
  TVUDiPixCD cd;
  ConfigurarComponente(cd);
  auto bb = Credenciais(std::make_unique<TVUDiPSPBancoDoBrasil>());
  bb->Hosts.APIHomologacao = bb->Hosts.OAuthHomologacao = stand.Url();
  bb->VUDiPixCD(&cd);
  EXPECT_TRUE(bb->epPix().ConsultarPixRecebidos(EncodeDateTime(2024, 1, 1, 10, 0, 0), EncodeDateTime(2024, 1, 1, 22, 30, 0)));
  EXPECT_EQ(stand.Requests().back().Path,
            "/pix/v1/pix?inicio=2024-01-01T13%3A00%3A00.000Z&fim=2024-01-02T01%3A30%3A00.000Z&paginacao.itensPorPagina=100");
  auto st = Credenciais(std::make_unique<TVUDiPSPSantander>());
  st->Hosts.Sandbox = stand.Url();
  st->VUDiPixCD(&cd);
  EXPECT_TRUE(st->epPix().ConsultarPixRecebidos(EncodeDateTime(2024, 1, 1, 10, 0, 0, 250), EncodeDateTime(2024, 1, 2)));
  EXPECT_EQ(stand.Requests().back().Path,
            "/api/v1/sandbox/pix?inicio=2024-01-01T10%3A00%3A00Z&fim=2024-01-02T00%3A00%3A00Z&paginacao.itensPorPagina=100");
  if (antes)
    setenv("TZ", tzAntes.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}
