// The SOAP call base without a network: missing overrides, envelope parts, saved files, retries, expiry, handled logs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "dfe/dfe_exception.h"
#include "dfe/ssl.h"
#include "dfe/web_service.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"

namespace {

// Overrides nothing but the name, so a call stops at the first step the base class cannot do by
// itself, and the name appears in that error.
class TWsVazio : public TDFeWebService {
 public:
  using TDFeWebService::TDFeWebService;
  std::string ClassName() const override { return "TWsVazio"; }
};

// A call with every step given; the header and the action are chosen by the test.
class TWsTeste : public TDFeWebService {
 public:
  // The flags take away one part at a time: comCabecalho false drops the SOAP header, and
  // comVersao false falls back to the base class version step, which raises an error.
  TWsTeste(TDFeWebServiceAmbiente &owner, bool comCabecalho, std::string acao, bool comVersao = true)
      : TDFeWebService(owner), comCabecalho_(comCabecalho), acao_(std::move(acao)), comVersao_(comVersao) {}
  std::string ClassName() const override { return "TWsTeste"; }
  // Counts how often the reply was handled, so a test can tell whether the call got that far.
  int tratadas = 0;
  void SetArquivos(const std::string &env, const std::string &resp) {
    FPArqEnv = env;
    FPArqResp = resp;
  }

 protected:
  void VerificarServico() override {
    // The base step runs first and the header element is cleared after it, so nothing done in that
    // step can put the header back.
    TDFeWebService::VerificarServico();
    if (!comCabecalho_) FPHeaderElement.clear();
  }
  void DefinirURL() override { FPURL = "https://sefaz.example/ws"; }
  void DefinirServicoEAction() override {
    FPServico = "urn:servico";
    FPSoapAction = acao_;
  }
  void DefinirDadosMsg() override { FPDadosMsg = "<pedido>1</pedido>"; }
  std::string GerarVersaoDadosSoap() override {
    if (!comVersao_) return TDFeWebService::GerarVersaoDadosSoap();
    return "<versaoDados>4.00</versaoDados>";
  }
  bool TratarResposta() override {
    ++tratadas;
    FPRetWS = FPRetornoWS;
    // An empty reply counts as failure, which is how a transmit error marked as handled ends in a
    // false result from Executar.
    return !FPRetWS.empty();
  }

 private:
  bool comCabecalho_;
  std::string acao_;
  bool comVersao_;
};

// Stands in for the component and the network, and records what is logged and sent. amb points at
// the ssl member and its handlers capture this object, so an Ambiente must not be copied or moved
// and has to outlive the service built on it.
struct Ambiente {
  TDFeSSL ssl;
  TDFeWebServiceAmbiente amb;
  std::vector<std::string> log;
  std::vector<std::string> envios;
  std::vector<std::string> acoes;
  std::string resposta = "<ret>ok</ret>";
  int erroInterno = 0;
  bool tratarLog = false;
  Ambiente() {
    amb.SSL = &ssl;
    amb.UFCodigo = "35";
    amb.OnGerarLog = [this](const std::string &msg, bool &tratado) {
      log.push_back(msg);
      // Only messages that start with "ERRO: " are ever marked as handled, and only when the test
      // asks for it. The "Inicio" line is recorded but never marked.
      tratado = tratarLog && msg.rfind("ERRO: ", 0) == 0;
    };
    amb.OnTransmit = [this](const std::string &env, const std::string &, const std::string &acao, const std::string &,
                            std::string &ret, int &http, int &interno) {
      envios.push_back(env);
      acoes.push_back(acao);
      // With an error code set, the reply and the HTTP status are left as they came in, and just
      // the internal code tells the caller that sending failed. The envelope has been recorded by
      // then, so failed attempts count in envios too.
      if (erroInterno == 0) {
        ret = resposta;
        http = 200;
      }
      interno = erroInterno;
    };
  }
};

// Gives the text of the exception, or an empty text if none was thrown. A call that wrongly
// succeeds thus fails the comparison with the expected message.
std::string MessageOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(WebService, MissingOverridesNameTheClass) {
  Ambiente a;
  TWsVazio ws(a.amb);
  EXPECT_EQ(MessageOf([&] { ws.Executar(); }), "DefinirURL não implementado para: TWsVazio");
  // The start is logged before any step runs, and the error is logged as well as thrown.
  ASSERT_EQ(a.log.size(), 2u);
  EXPECT_EQ(a.log[0], "Inicio TWsVazio");
  EXPECT_EQ(a.log[1], "ERRO: DefinirURL não implementado para: TWsVazio");

  // This one defines every step but the version text, so it gets past the address and fails while
  // the message is being put together. Nothing may have been sent by then.
  TWsTeste semVersao(a.amb, true, "acao", false);
  EXPECT_EQ(MessageOf([&] { semVersao.Executar(); }), "GerarVersaoDadosSoap não implementado para: TWsTeste");
  EXPECT_TRUE(a.envios.empty());
}

TEST(WebService, EnvelopeWithAndWithoutHeader) {
  struct Case {
    const char *behaviour;
    bool header;
    const char *acao;
    // acaoEnviada is the action the transmit handler must receive. It differs from the configured
    // one just for "*", which is sent as an empty text.
    const char *acaoEnviada;
    std::string envelope;
  } cases[] = {
      {"header with state code and version; action \"*\" is sent empty", true, "*", "",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
       "<soap12:Header><nfeCabecMsg xmlns=\"urn:servico\"><cUF>35</cUF><versaoDados>4.00</versaoDados></nfeCabecMsg>"
       "</soap12:Header><soap12:Body><nfeDadosMsg xmlns=\"urn:servico\"><pedido>1</pedido></nfeDadosMsg></soap12:Body>"
       "</soap12:Envelope>"},
      {"no header element: no Header at all", false, "urn:acao", "urn:acao",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
       "<soap12:Body><nfeDadosMsg xmlns=\"urn:servico\"><pedido>1</pedido></nfeDadosMsg></soap12:Body></soap12:Envelope>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    // A fresh Ambiente for each case keeps the count of sent envelopes at one.
    Ambiente a;
    TWsTeste ws(a.amb, c.header, c.acao);
    EXPECT_TRUE(ws.Executar());
    ASSERT_EQ(a.envios.size(), 1u);
    EXPECT_EQ(a.envios[0], c.envelope);
    EXPECT_EQ(a.acoes[0], c.acaoEnviada);
    EXPECT_EQ(ws.RetornoWS(), "<ret>ok</ret>");
  }
}

TEST(WebService, SavedFilesFollowTheSwitches) {
  struct Case {
    const char *behaviour;
    bool geral, ws;
    const char *arqEnv;
    std::vector<std::string> files;
  } cases[] = {
      {"no name: nothing saved", true, true, "", {}},
      {"only the envelope switch: only the -soap files", false, true, "ped", {"ped-soap.xml", "ret-soap.xml"}},
      {"both switches", true, true, "ped", {"ped-soap.xml", "ped.xml", "ret-soap.xml", "ret.xml"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    Ambiente a;
    testsupport::TempDir dir;
    a.amb.GeralSalvar = c.geral;
    a.amb.WebServicesSalvar = c.ws;
    a.amb.PathSalvar = dir.Path().string();
    TWsTeste ws(a.amb, false, "acao");
    // With no name for the request, the reply's name is left empty too, so that case covers both
    // files.
    ws.SetArquivos(c.arqEnv, *c.arqEnv ? "ret" : "");
    ws.Executar();
    std::vector<std::string> found;
    for (const auto &e : std::filesystem::directory_iterator(dir.Path())) {
      std::string n = e.path().filename().string();
      // The time in front of the name cannot be foreseen, so only its length is checked: 14
      // characters and a hyphen. Dropping 15 leaves the fixed part to compare.
      EXPECT_EQ(n.find('-'), 14u);  // yyyymmddhhnnss-
      found.push_back(n.substr(15));
    }
    // The directory is listed in no particular order. In the sorted list "ped-soap.xml" comes
    // before "ped.xml", because "-" sorts before ".", and the expected lists are written that way.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.files);
  }
}

TEST(WebService, TransmitErrorsRetryHandledAndTimeOut) {
  {
    SCOPED_TRACE("retry asked once: the same envelope goes out again");
    Ambiente a;
    int chamadas = 0;
    a.erroInterno = 5;
    a.amb.OnTransmitError = [&](int, int, const std::string &, const std::string &, const std::string &, bool &retentar,
                                bool &) {
      // Asks for a new attempt on the first error only. Clearing the error code lets the second
      // send succeed, so there are two envelopes and a true result.
      retentar = ++chamadas == 1;
      a.erroInterno = 0;
    };
    TWsTeste ws(a.amb, false, "acao");
    EXPECT_TRUE(ws.Executar());
    ASSERT_EQ(a.envios.size(), 2u);
    EXPECT_EQ(a.envios[0], a.envios[1]);
  }
  {
    SCOPED_TRACE("handled: the reply is empty and the call goes on to read it");
    Ambiente a;
    a.erroInterno = 5;
    a.amb.OnTransmitError = [](int, int, const std::string &, const std::string &, const std::string &, bool &, bool &t) {
      // No retry is asked for, so the error ends here. The reply stays empty, TratarResposta still
      // runs once and returns false, and Executar passes that on without throwing.
      t = true;
    };
    TWsTeste ws(a.amb, false, "acao");
    EXPECT_FALSE(ws.Executar());
    EXPECT_EQ(ws.tratadas, 1);
  }
  {
    SCOPED_TRACE("socket time-out: Connection Time Out whatever the handler says");
    Ambiente a;
    a.erroInterno = 10060;
    a.amb.OnTransmitError = [](int, int, const std::string &, const std::string &, const std::string &, bool &, bool &t) {
      // The handler marks this error as handled just as in the case above, yet for this code the
      // call must still throw. Callers can therefore count on the time-out exception.
      t = true;
    };
    TWsTeste ws(a.amb, false, "acao");
    EXPECT_THROW(ws.Executar(), EVUDiDFeExceptionTimeOut);
    EXPECT_EQ(a.log.back(), "ERRO: Connection Time Out");
  }
  {
    SCOPED_TRACE("a log handler that marks the error handled suppresses it");
    Ambiente a;
    a.erroInterno = 7;
    // No transmit error handler is set, so the failure goes to the log as an error. The log
    // handler marks it as handled there, and Executar returns false where it would otherwise
    // throw.
    a.tratarLog = true;
    TWsTeste ws(a.amb, false, "acao");
    EXPECT_FALSE(ws.Executar());
    EXPECT_EQ(a.log.back(), "ERRO: Erro ao Transmitir");
  }
}

TEST(WebService, ExpiredCertificateStopsTheCallBeforeSending) {
  Ambiente a;
  a.ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  a.ssl.SetSenha(Certs().Senha);
  a.ssl.SetArquivoPFX(Certs().ExpiredPfx.string());
  TWsTeste ws(a.amb, false, "acao");
  std::string msg = MessageOf([&] { ws.Executar(); });
  EXPECT_EQ(msg.rfind("Data de Validade do Certificado já expirou: ", 0), 0u) << msg;
  // The date depends on the test certificate, so only its length is checked, with DD/MM/YYYY as a
  // pattern of the same size.
  EXPECT_EQ(msg.size(), std::string("Data de Validade do Certificado já expirou: DD/MM/YYYY").size());
  EXPECT_TRUE(a.envios.empty());

  SCOPED_TRACE("a download address alone gets no expiry test here");
  Ambiente b;
  // Neither a certificate file nor a password is set here. A true result means that the call
  // reached the transmit handler and read its reply.
  b.ssl.SetURLPFX("https://127.0.0.1:9/cert.pfx");
  TWsTeste ws2(b.amb, false, "acao");
  EXPECT_TRUE(ws2.Executar());
}
