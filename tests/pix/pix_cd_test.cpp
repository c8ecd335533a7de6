// The component and the provider engine against the stand-in: tokens, redirects, peers, compressed answers, logs, hooks.
#include "pix/pix_cd.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <thread>

#include "pix/br_code.h"
#include "pix/endpoints.h"
#include "psp_fixture.h"
#include "support/test_certificates.h"

namespace {

// The least provider: one base address, a form token request with Basic credentials.
class TPSPTeste : public TVUDiPSPCertificate {
 public:
  std::string ClassName() const override { return "TPSPTeste"; }
  std::string Base;
  int Autenticacoes = 0;
  void Autenticar() override {
    ++Autenticacoes;
    LimparHTTP();
    TVUDiQueryParams q;
    q.Add("grant_type", "client_credentials");
    Http().Document = q.AsURL();
    Http().MimeType = "application/x-www-form-urlencoded";
    Http().Headers.push_back(BasicAuthHeader());
    EnviarPedidoToken(Base + "/oauth/token", true);
  }

 protected:
  std::string ObterURLAmbiente(TVUDiPixCDAmbiente) override { return Base + "/v2//"; }
};

struct Ambiente {
  explicit Ambiente(PspStandInOptions o = {}) : stand(Opcoes(std::move(o))) {
    ConfigurarComponente(cd);
    psp.Base = stand.Url();
    psp.ClientID("cliente-teste");
    psp.ClientSecret("segredo-teste");
    psp.ChavePIX("fulano@example.com");
    psp.VUDiPixCD(&cd);
  }
  static PspStandInOptions Opcoes(PspStandInOptions o) {
    o.ApiPrefixes = {"/v2"};
    return o;
  }
  bool Criar(const std::string &txid) {
    PreencherCobranca(psp.epCob());
    return psp.epCob().CriarCobrancaImediata(txid);
  }
  PspStandIn stand;
  TVUDiPixCD cd;
  TPSPTeste psp;
};

const std::string kTx = "TXIDMOTOR000000000000000000000001";

// The bank's answer to the charge's PUT: 201 with `corpo`; every other request goes to the stand-in.
void ResponderCriacao(PspStandIn &stand, std::string corpo) {
  stand.Interceptar([corpo = std::move(corpo)](const TlsRequest &r) -> std::optional<TlsReply> {
    if (r.Method != "PUT") return std::nullopt;
    TlsReply t;
    t.Status = 201;
    t.ContentType = "application/json";
    t.Body = corpo;
    return t;
  });
}

TlsReply Redirecionar(int status, const std::string &location) {
  TlsReply a;
  a.Status = status;
  a.Headers["Location"] = location;
  a.Body = "";
  return a;
}

std::string Gzip(const std::string &s, bool gzip) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY);
  std::string out(compressBound(static_cast<uLong>(s.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(s.data()));
  z.avail_in = static_cast<uInt>(s.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

TEST(PixEngine, TokenIsRenewedAfterItsExpiryAndAfterA401) {
  PspStandInOptions o;
  o.TokenLifetime = 1;
  Ambiente a(o);
  ASSERT_TRUE(a.Criar(kTx)) << a.psp.epCob().Problema.AsJSON();
  EXPECT_EQ(a.stand.TokensEmitidos(), 1);
  EXPECT_TRUE(a.psp.Autenticado());
  EXPECT_TRUE(a.psp.epCob().ConsultarCobrancaImediata(kTx));
  EXPECT_EQ(a.stand.TokensEmitidos(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_TRUE(a.psp.epCob().ConsultarCobrancaImediata(kTx));
  EXPECT_EQ(a.stand.TokensEmitidos(), 2);

  a.stand.RevogarTokens();
  EXPECT_FALSE(a.psp.epCob().ConsultarCobrancaImediata(kTx));
  EXPECT_EQ(a.psp.epCob().Problema.status, 401);
  EXPECT_FALSE(a.psp.Autenticado());
  EXPECT_TRUE(a.psp.epCob().ConsultarCobrancaImediata(kTx));
  EXPECT_EQ(a.stand.TokensEmitidos(), 3);

  // The same client id keeps the token; another one asks for a new token.
  a.psp.ClientID("cliente-teste");
  EXPECT_TRUE(a.psp.Autenticado());
  a.psp.ClientID("outro");
  EXPECT_FALSE(a.psp.Autenticado());
}

TEST(PixEngine, TokenFailuresRaiseTheirMessages) {
  Ambiente a;
  a.psp.ClientSecret("errado");
  PreencherCobranca(a.psp.epCob());
  try {
    a.psp.epCob().CriarCobrancaImediata(kTx);
    FAIL();
  } catch (const EVUDiPixHttpException &e) {
    EXPECT_EQ(std::string(e.what()), "Erro HTTP: 401, Metodo: POST, URL: " + a.stand.Url("/oauth/token"));
  }
  EXPECT_FALSE(a.psp.epCob().CobSolicitada.IsEmpty());
  a.psp.ClientSecret("segredo-teste");
  a.stand.Interceptar([](const TlsRequest &r) -> std::optional<TlsReply> {
    if (r.Path != "/oauth/token") return std::nullopt;
    TlsReply t;
    t.ContentType = "application/json";
    t.Body = "{\"token_type\":\"Bearer\"}";
    return t;
  });
  try {
    a.psp.Autenticar();
    FAIL();
  } catch (const EVUDiPixHttpException &e) {
    EXPECT_STREQ(e.what(), "Erro de Autenticação");
  }
}

TEST(PixEngine, AManualTokenIsUsedWithoutAuthenticating) {
  PspStandInOptions o;
  o.AcceptedTokens = {"token-manual"};
  Ambiente a(o);
  int depois = 0;
  a.psp.OnDepoisAutenticar = [&](const std::string &, TDateTime) { ++depois; };
  a.psp.OnAntesAutenticar = [](std::string &token, TDateTime &validade) {
    token = "token-manual";
    validade = NowLocal() + 1;
  };
  ASSERT_TRUE(a.Criar(kTx));
  EXPECT_EQ(a.stand.TokensEmitidos(), 0);
  EXPECT_EQ(a.psp.Autenticacoes, 0);
  EXPECT_EQ(depois, 0);
  // Without a validity the handler's token is ignored and the provider authenticates.
  a.psp.ClientID("cliente-teste2");
  a.psp.ClientID("cliente-teste");
  a.psp.OnAntesAutenticar = [](std::string &token, TDateTime &) { token = "token-manual"; };
  ASSERT_TRUE(a.psp.epCob().ConsultarCobrancaImediata(kTx));
  EXPECT_EQ(a.stand.TokensEmitidos(), 1);
  EXPECT_EQ(depois, 1);
}

TEST(PixEngine, RedirectsSameOriginKeepCredentialsOtherOriginsGetNone) {
  PspStandInOptions o;
  o.AskClientCert = true;
  Ambiente a(o);
  a.psp.PFX(ReadBytes(Certs().CurrentPfx));
  a.psp.SenhaPFX(Certs().Senha);
  PspOtherOrigin outra;
  const std::string base = a.stand.Url();
  const std::string outraUrl = outra.Url("/alvo");
  a.stand.Interceptar([&](const TlsRequest &r) -> std::optional<TlsReply> {
    if (r.Path == "/v2/cob/" + kTx + "X") return Redirecionar(307, base + "/v2/cob/" + kTx);
    if (r.Path == "/v2/cob/DESVIO") return Redirecionar(302, outraUrl);
    if (r.Path == "/v2/cob/PLANO") return Redirecionar(302, "http://127.0.0.1:9/texto");
    if (r.Path == "/v2/cob/RELATIVO") return Redirecionar(303, kTx);
    return std::nullopt;
  });
  ASSERT_TRUE(a.Criar(kTx + "X")) << a.psp.epCob().Problema.AsJSON();
  auto rs = a.stand.Requests();
  ASSERT_GE(rs.size(), 3u);
  const auto &seguido = rs.back();
  EXPECT_EQ(seguido.Method, "PUT");
  EXPECT_EQ(seguido.Path, "/v2/cob/" + kTx);
  EXPECT_EQ(seguido.Authorization.rfind("Bearer tok", 0), 0u);
  EXPECT_NE(seguido.Body.find("\"valor\":{\"original\":\"12.34\"}"), std::string::npos);
  EXPECT_NE(seguido.ClientSubject.find("EMPRESA TESTE"), std::string::npos);

  EXPECT_TRUE(a.psp.epCob().ConsultarCobrancaImediata("DESVIO"));
  ASSERT_EQ(outra.Requests().size(), 1u);
  EXPECT_EQ(outra.Requests()[0].Method, "GET");
  EXPECT_EQ(outra.Requests()[0].Authorization, "");
  EXPECT_EQ(outra.Requests()[0].ClientSubject, "");
  // The material is back for the provider's own next call.
  EXPECT_TRUE(a.psp.epCob().ConsultarCobrancaImediata(kTx));
  EXPECT_NE(a.stand.Requests().back().ClientSubject.find("EMPRESA TESTE"), std::string::npos);

  EXPECT_FALSE(a.psp.epCob().ConsultarCobrancaImediata("PLANO"));
  EXPECT_EQ(a.psp.epCob().Problema.status, 302);

  EXPECT_TRUE(a.psp.epCob().ConsultarCobrancaImediata("RELATIVO"));
  EXPECT_EQ(a.stand.Requests().back().Path, "/v2/cob/" + kTx);
  EXPECT_EQ(a.psp.epCob().CobCompleta.txId(), kTx);
}

TEST(PixEngine, RedirectLoopsStopAfterElevenFollowed) {
  Ambiente a;
  const std::string base = a.stand.Url();
  a.stand.Interceptar([&](const TlsRequest &r) -> std::optional<TlsReply> {
    if (r.Path.rfind("/v2/cob/LOOP", 0) == 0) return Redirecionar(302, base + "/v2/cob/LOOP");
    return std::nullopt;
  });
  EXPECT_FALSE(a.psp.epCob().ConsultarCobrancaImediata("LOOP"));
  EXPECT_EQ(a.psp.epCob().Problema.status, 302);
  int loops = 0;
  for (const auto &r : a.stand.Requests()) loops += r.Path == "/v2/cob/LOOP";
  EXPECT_EQ(loops, 12);
}

TEST(PixEngine, AServerOfAForeignAuthorityIsNoAnswer) {
  TlsServerOptions o;
  o.Cert = Certs().RogueServerPem;
  o.Key = Certs().RogueServerKey;
  o.Body = "{\"access_token\":\"roubado\",\"expires_in\":3600}";
  TlsServer rogue(o);
  TVUDiPixCD cd;
  ConfigurarComponente(cd);
  TPSPTeste psp;
  psp.Base = rogue.Url("");
  psp.ClientID("c");
  psp.ClientSecret("s");
  psp.VUDiPixCD(&cd);
  try {
    psp.Autenticar();
    FAIL();
  } catch (const EVUDiPixHttpException &e) {
    EXPECT_EQ(std::string(e.what()), "Erro HTTP: 500, Metodo: POST, URL: " + rogue.Url("/oauth/token"));
  }
  EXPECT_FALSE(psp.Autenticado());
  EXPECT_EQ(psp.Http().ResultString, "");
}

// A call that got no answer: its problem record says why in Portuguese; the log has that and the library's words.
TEST(PixEngine, ACallWithNoAnswerSaysWhyInPortuguese) {
  testsupport::TempDir dir;
  Ambiente a;
  a.cd.ArqLOG = (dir / "pix.log").string();
  a.cd.NivelLog = 1;
  ASSERT_TRUE(a.Criar(kTx));  // authenticated
  a.psp.Base = "https://naoexiste.invalid";
  EXPECT_FALSE(a.psp.epCob().ConsultarCobrancaImediata(kTx));
  const std::string porque = "Servidor naoexiste.invalid não encontrado: verifique a conexão com a internet e o DNS.";
  EXPECT_EQ(a.psp.epCob().Problema.status, 500);
  EXPECT_EQ(a.psp.epCob().Problema.detail, porque);
  const std::string log = testsupport::ReadFile(dir / "pix.log");
  EXPECT_NE(log.find("  Sem resposta: " + porque + " (Could not resolve host: naoexiste.invalid)"), std::string::npos)
      << log;
}

TEST(PixEngine, CompressedAnswersAreInflated) {
  Ambiente a;
  const std::string json = "{\"txid\":\"" + kTx + "\",\"status\":\"ATIVA\",\"valor\":{\"original\":\"1.00\"}}";
  a.stand.Interceptar([&](const TlsRequest &r) -> std::optional<TlsReply> {
    TlsReply t;
    t.ContentType = "application/json";
    if (r.Path == "/v2/cob/GZIP") t.Body = Gzip(json, true), t.Headers["Content-Encoding"] = "gzip";
    else if (r.Path == "/v2/cob/ZLIB") t.Body = Gzip(json, false), t.Headers["Content-Encoding"] = "deflate";
    else if (r.Path == "/v2/cob/CRU") t.Body = json, t.Headers["Content-Encoding"] = "gzip";
    else return std::nullopt;
    return t;
  });
  for (const char *t : {"GZIP", "ZLIB", "CRU"}) {
    ASSERT_TRUE(a.psp.epCob().ConsultarCobrancaImediata(t)) << t;
    EXPECT_EQ(a.psp.epCob().CobCompleta.txId(), kTx) << t;
    EXPECT_NE(a.stand.Requests().back().Headers.at("accept-encoding").find("gzip, compress, deflate"), std::string::npos);
  }
}

TEST(PixEngine, LogLevelsAndNoSecretInAnyLine) {
  testsupport::TempDir dir;
  std::vector<std::string> linhas;  // outlives the engine, whose provider still logs as it goes
  Ambiente a;
  a.psp.PFX(ReadBytes(Certs().CurrentPfx));
  a.psp.SenhaPFX(Certs().Senha);
  a.cd.ArqLOG = (dir / "pix.log").string();
  a.cd.NivelLog = 4;
  a.cd.QuandoGravarLog = [&](const std::string &l, bool &) { linhas.push_back(l); };
  ASSERT_TRUE(a.Criar(kTx));
  ASSERT_TRUE(a.psp.epCob().ConsultarCobrancaImediata(kTx));
  std::string log = testsupport::ReadFile(dir / "pix.log");
  for (const char *esperado : {"TransmitirHttp( POST, ", "TransmitirHttp( PUT, ", "  Req.Headers:", "Resp.Body:", "AcessarEndPoint( GET, /cob )",
                               "CriarCobrancaImediata( " , "CalcularURLEndPoint( PUT, /cob )", "  ResultCode: 201 - "})
    EXPECT_NE(log.find(esperado), std::string::npos) << esperado;
  std::string token;
  for (const auto &r : a.stand.Requests())
    if (r.Authorization.rfind("Bearer ", 0) == 0) token = r.Authorization.substr(7);
  ASSERT_FALSE(token.empty());
  for (const std::string &segredo : {token, std::string("segredo-teste"), Certs().Senha, std::string("Y2xpZW50ZS10ZXN0ZTpzZWdyZWRvLXRlc3Rl")}) {
    EXPECT_EQ(log.find(segredo), std::string::npos) << segredo;
    for (const auto &l : linhas) EXPECT_EQ(l.find(segredo), std::string::npos) << segredo << " in " << l;
  }
  EXPECT_NE(log.find("\"access_token\":\"********\""), std::string::npos);
  // Each line: "dd/mm/yy hh:nn:ss:zzz - ".
  EXPECT_EQ(log.substr(2, 1) + log.substr(5, 1) + log.substr(8, 1) + log.substr(21, 3), "//  - ");

  // Level 0: no file, but the handler still hears the level-1 lines; a handled line stays out of the file.
  testsupport::TempDir dir2;
  TVUDiPixCD cd;
  cd.ArqLOG = (dir2 / "pix.log").string();
  cd.NivelLog = 0;
  std::vector<std::string> ouvidas;
  cd.QuandoGravarLog = [&](const std::string &l, bool &tratado) {
    ouvidas.push_back(l);
    tratado = l.find("Nil") != std::string::npos;
  };
  {
    TPSPTeste outro;
    outro.Name = "PSP1";
    cd.PSP(&outro);
    cd.NivelLog = 1;
    cd.PSP(nullptr);
    cd.PSP(&outro);
  }
  EXPECT_EQ(ouvidas.at(0), "Atribuindo PSP: TPSPTeste, Nome: PSP1");
  EXPECT_EQ(ouvidas.at(1), "Atribuindo PSP: Nil");
  EXPECT_EQ(ouvidas.back(), "Removendo PSP: TPSPTeste, Nome: PSP1");
  EXPECT_EQ(cd.PSP(), nullptr);
  std::string log2 = testsupport::ReadFile(dir2 / "pix.log");
  EXPECT_EQ(log2.find("Nil"), std::string::npos);
  EXPECT_NE(log2.find("Removendo PSP"), std::string::npos);
}

TEST(PixEngine, HooksMayRewriteTheExchange) {
  Ambiente a;
  ASSERT_TRUE(a.Criar(kTx));
  a.psp.QuandoTransmitirHttp = [&](std::string &url, std::string &, std::vector<std::string> &headers, const std::string &) {
    if (url.find("TROCAR") != std::string::npos) url = a.stand.Url("/v2/cob/" + kTx);
    headers.push_back("X-Aplicacao: PDV");
  };
  a.psp.QuandoReceberRespostaHttp = [](const std::string &, const std::string &, const std::vector<std::string> &, int &code, std::string &resp) {
    if (resp.find("ATIVA") != std::string::npos) code = 299;
  };
  EXPECT_FALSE(a.psp.epCob().ConsultarCobrancaImediata("TROCAR"));
  EXPECT_EQ(a.stand.Requests().back().Path, "/v2/cob/" + kTx);
  EXPECT_EQ(a.stand.Requests().back().Headers.at("x-aplicacao"), "PDV");
  // The error record takes what the answer holds: here the charge itself, whole in "detail".
  EXPECT_NE(a.psp.epCob().Problema.detail.find("ATIVA"), std::string::npos);
}

TEST(PixEngine, QueryParametersAndPathEncoding) {
  TVUDiQueryParams q;
  q.Add("inicio", "2024-01-01T00:00:00.000Z");
  q.Add("a b", "x&y/z");
  q.Add("inicio", "outro");
  q.Add("", "sem nome");
  EXPECT_EQ(q.AsURL(), "inicio=2024-01-01T00%3A00%3A00.000Z&a%20b=x%26y%2Fz&inicio=2024-01-01T00%3A00%3A00.000Z");
  q.AsURL("?a=1&b=2");
  ASSERT_EQ(q.Count(), 2);
  EXPECT_EQ(q.Line(0), std::make_pair(std::string("a"), std::string("1")));
  EXPECT_EQ(q.Line(1), std::make_pair(std::string("b"), std::string("2")));
  TVUDiQueryParams vazio;
  EXPECT_EQ(vazio.AsURL(), "");

  Ambiente a;
  EXPECT_FALSE(a.psp.epCob().ConsultarCobrancaImediata("a/b"));
  EXPECT_EQ(a.stand.Requests().back().Path, "/v2/cob/a%2Fb");  // the base's trailing slashes are gone too
  EXPECT_TRUE(a.psp.epCob().ConsultarCobrancas(EncodeDateTime(2024, 1, 1), EncodeDateTime(2024, 1, 2, 10, 0, 0), "111.444.777-35", false,
                                               TVUDiPIXStatusCobranca::stcATIVA, 1, 50));
  EXPECT_EQ(a.stand.Requests().back().Path,
            "/v2/cob?inicio=2024-01-01T00%3A00%3A00.000Z&fim=2024-01-02T10%3A00%3A00.000Z&cpf=11144477735&locationPresente=false&status=ATIVA"
            "&paginacao.paginaAtual=1&paginacao.itensPorPagina=50");
  EXPECT_TRUE(a.psp.epCob().ConsultarCobrancas(EncodeDateTime(2024, 1, 1), EncodeDateTime(2024, 1, 2), "12.345.678/0001-95", true,
                                               TVUDiPIXStatusCobranca::stcNENHUM, 0, 0));
  EXPECT_EQ(a.stand.Requests().back().Path,
            "/v2/cob?inicio=2024-01-01T00%3A00%3A00.000Z&fim=2024-01-02T00%3A00%3A00.000Z&cnpj=12345678000195&locationPresente=true");
  EXPECT_THROW(a.psp.epCob().ConsultarCobrancas(1, 2, "111.444.777-36"), EVUDiPixException);
  EXPECT_TRUE(a.psp.epPix().ConsultarPixRecebidos(EncodeDateTime(2024, 1, 1), EncodeDateTime(2024, 1, 2), " TX1 ", "", 0, 0));
  EXPECT_EQ(a.stand.Requests().back().Path,
            "/v2/pix?inicio=2024-01-01T00%3A00%3A00.000Z&fim=2024-01-02T00%3A00%3A00.000Z&txid=TX1&txIdPresente=true");
  EXPECT_TRUE(a.psp.epPix().ConsultarPixRecebidos(EncodeDateTime(2024, 1, 1), EncodeDateTime(2024, 1, 2)));
  EXPECT_EQ(a.stand.Requests().back().Path.find("txIdPresente"), std::string::npos);
  EXPECT_TRUE(a.Criar(kTx));
  EXPECT_TRUE(a.psp.epCob().ConsultarCobrancaImediata(kTx, 0));
  EXPECT_EQ(a.stand.Requests().back().Path, "/v2/cob/" + kTx);
  a.psp.epCob().ConsultarCobrancaImediata(kTx, 2);
  EXPECT_EQ(a.stand.Requests().back().Path, "/v2/cob/" + kTx + "?revisao=2");
}

TEST(PixEngine, EndpointArgumentChecksAndTheCreatingMethod) {
  Ambiente a;
  auto msg = [](const std::function<void()> &f) {
    try {
      f();
    } catch (const EVUDiPixException &e) {
      return std::string(e.what());
    }
    return std::string("nada");
  };
  EXPECT_EQ(msg([&] { a.psp.epPix().ConsultarPix(" "); }), "Parâmetros e2eid inválido ou não informado");
  EXPECT_EQ(msg([&] { a.psp.epPix().ConsultarPix("E123"); }), "EndToEndIdentification deve ser 32 caracteres alfanuméricos");
  EXPECT_EQ(msg([&] { a.psp.epPix().SolicitarDevolucaoPix("E1", ""); }), "Parâmetros idDevolucao inválido ou não informado");
  EXPECT_EQ(msg([&] { a.psp.epPix().SolicitarDevolucaoPix("E1", "D1"); }), "Objeto DevolucaoSolicitada não preenchido");
  EXPECT_EQ(msg([&] { a.psp.epCob().CriarCobrancaImediata(); }), "Objeto CobSolicitada não preenchido");
  EXPECT_EQ(msg([&] { a.psp.epCob().RevisarCobrancaImediata(""); }), "Parâmetros txid inválido ou não informado");
  EXPECT_EQ(msg([&] { a.psp.epCobV().CriarCobranca(""); }), "Parâmetros txid inválido ou não informado");
  EXPECT_EQ(msg([&] { a.psp.epCobV().CriarCobranca("T"); }), "Objeto CobVSolicitada não preenchido");
  EXPECT_EQ(a.stand.Requests().size(), 0u);

  // Without a TxId the charge is a POST and the bank chooses the TxId.
  ASSERT_TRUE(a.Criar(""));
  EXPECT_EQ(a.stand.Requests().back().Method, "POST");
  EXPECT_EQ(a.stand.Requests().back().Path, "/v2/cob");
  ASSERT_TRUE(a.Criar(kTx));
  EXPECT_EQ(a.stand.Requests().back().Method, "PUT");
  EXPECT_EQ(a.stand.Requests().back().Path, "/v2/cob/" + kTx);
}

TEST(PixEngine, CopyAndPasteTextIsBuiltFromTheLocationWhenTheBankSendsNone) {
  Ambiente a;
  ResponderCriacao(a.stand, R"({"txid":"TXIDMOTOR000000000000000000000001","status":"ATIVA","location":"pix.example.com/qr/v2/abc","valor":{"original":"12.34"}})");
  ASSERT_TRUE(a.Criar(kTx));
  const std::string cc = a.psp.epCob().CobGerada.pixCopiaECola;
  TVUDiPIXQRCodeDinamico lido;
  lido.AsString(cc);
  EXPECT_EQ(lido.URL(), "pix.example.com/qr/v2/abc");
  EXPECT_EQ(lido.MerchantName(), "Loja Teste");
  EXPECT_EQ(lido.MerchantCity(), "Sao Paulo");
  a.cd.Recebedor.Nome("");
  ASSERT_TRUE(a.Criar(kTx));
  EXPECT_EQ(a.psp.epCob().CobGerada.pixCopiaECola, "");
}

TEST(PixEngine, AnAnswerWithANumberBeyondItsFieldFailsTheCallWithItsProblem) {
  Ambiente a;
  ResponderCriacao(a.stand, R"({"txid":"TXIDMOTOR000000000000000000000001","status":"ATIVA","calendario":{"expiracao":4294967297}})");
  EXPECT_FALSE(a.Criar(kTx));
  const TVUDiPIXProblema &p = a.psp.epCob().Problema;
  EXPECT_EQ(p.detail, "Valor fora do limite: expiracao");
  EXPECT_EQ(p.status, 201);
  EXPECT_FALSE(p.title.empty());
  EXPECT_TRUE(a.psp.epCob().CobGerada.IsEmpty());
}

TEST(PixEngine, ComponentReceiverAndBRCodes) {
  TVUDiPixCD cd;
  cd.Recebedor.Nome("Padaria Pão Quente da Esquina Bonita");
  EXPECT_EQ(cd.Recebedor.Nome(), "Padaria Pao Quente da Esq");
  cd.Recebedor.CEP("01310-100");
  EXPECT_EQ(cd.Recebedor.CEP(), "01310100");
  for (int ok : {0, 100, 9999}) EXPECT_NO_THROW(cd.Recebedor.CodCategoriaComerciante(ok));
  for (int bad : {99, 10000}) EXPECT_THROW(cd.Recebedor.CodCategoriaComerciante(bad), EVUDiPixException);
  EXPECT_THROW(cd.Recebedor.UF("XX"), EVUDiPixException);
  try {
    cd.GerarQRCodeEstatico(Currency::FromInt(1));
    FAIL();
  } catch (const EVUDiPixException &e) {
    EXPECT_STREQ(e.what(), "Componente VUDiPSP não atribuido");
  }
  try {
    cd.GerarQRCodeEstatico("", Currency::FromInt(1));
    FAIL();
  } catch (const EVUDiPixException &e) {
    EXPECT_STREQ(e.what(), "Cidade do Recebedor não informada\nChave Pix não informada\nChave Pix inválida\n");
  }
  cd.Recebedor.Nome("Fulano de Tal");
  cd.Recebedor.Cidade("BRASILIA");
  cd.Recebedor.CEP("");
  EXPECT_EQ(cd.GerarQRCodeEstatico("123e4567-e12b-12d1-a456-426655440000", Currency()),
            "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de Tal6008BRASILIA"
            "62070503***63041D3D");
  std::string d = cd.GerarQRCodeDinamico("https://pix.example.com/qr/v2/abc");
  TVUDiPIXQRCodeDinamico lido;
  lido.AsString(d);
  EXPECT_FALSE(lido.Has(54));
  EXPECT_EQ(lido.TxId(), "***");

  TPSPTeste psp;
  psp.ChavePIX("+5511987654321");
  EXPECT_EQ(psp.TipoChave(), TVUDiPIXTipoChave::tchCelular);
  EXPECT_THROW(psp.ChavePIX(""), EVUDiPixException);
  EXPECT_EQ(psp.ChavePIX(), "+5511987654321");
  psp.VUDiPixCD(&cd);
  EXPECT_EQ(cd.PSP(), &psp);
  EXPECT_NE(cd.GerarQRCodeEstatico(Currency::FromDouble(10.5)).find("5405" "10.50"), std::string::npos);
  cd.PSP(nullptr);
  EXPECT_EQ(psp.VUDiPixCD(), nullptr);
}
