// The SOAP call over real mutual TLS on loopback: exact envelope, server checks, time-outs, status codes, download.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <functional>

#include "dfe/dfe_exception.h"
#include "dfe/https_openssl.h"
#include "dfe/ssl.h"
#include "dfe/web_service.h"
#include "platform/program_files.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"
#include "support/tls_server.h"

namespace {

// Runs SOAP and download calls through TDFeSSL against local TlsServer objects, so the handshake,
// the headers and the reply are real. Cliente ties the TLS settings to the service environment,
// and TStatusServicoTeste supplies the steps particular to one service: address, action, message
// and reply handling. Mutual describes a server that demands a client certificate, and MessageOf
// turns a thrown error into text to compare. The server's request count tells a refused handshake
// from a refused reply. Tests that need a program folder set it through SetProgramDir and clear it
// afterwards.
const char *kServico = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
const char *kPedido =
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ>";
const char *kRetorno =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg><retConsStatServ>"
    "<cStat>107</cStat></retConsStatServ></nfeResultMsg></soap:Body></soap:Envelope>";

// A status call as the NF-e services make it: layout 4.00, no SOAP header.
class TStatusServicoTeste : public TDFeWebService {
 public:
  TStatusServicoTeste(TDFeWebServiceAmbiente &owner, std::string url) : TDFeWebService(owner), url_(std::move(url)) {
    // These become the endings of the saved file names, as in ped-sta.xml for the request and
    // sta-soap.xml for the reply envelope.
    FPArqEnv = "ped-sta";
    FPArqResp = "sta";
  }
  std::string ClassName() const override { return "TStatusServicoTeste"; }

 protected:
  void VerificarServico() override {
    TDFeWebService::VerificarServico();
    // The base step runs first; clearing the header element after it keeps the SOAP header out of
    // the envelope.
    FPHeaderElement.clear();
  }
  void DefinirURL() override { FPURL = url_; }
  void DefinirServicoEAction() override {
    FPServico = kServico;
    FPSoapAction = std::string(kServico) + "/nfeStatusServicoNF";
  }
  void DefinirDadosMsg() override { FPDadosMsg = kPedido; }
  bool TratarResposta() override {
    auto a = FPRetornoWS.find("<retConsStatServ>");
    auto b = FPRetornoWS.find("</retConsStatServ>");
    // 18 is the length of the closing tag, so the cut includes it; without both tags FPRetWS keeps
    // its earlier value.
    if (a != std::string::npos && b != std::string::npos) FPRetWS = FPRetornoWS.substr(a, b + 18 - a);
    ConferirRetornoWS();
    return FPRetWS.find("<cStat>107</cStat>") != std::string::npos;
  }

 private:
  std::string url_;
};

// amb holds the address of ssl and the log callback holds this, so a Cliente must stay where it
// was built. Members are destroyed in reverse order, which keeps ssl alive longer than amb.
struct Cliente {
  TDFeSSL ssl;
  TDFeWebServiceAmbiente amb;
  std::vector<std::string> log;
  explicit Cliente(const std::filesystem::path &pfx = Certs().CurrentPfx) {
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    ssl.SetSenha(Certs().Senha);
    ssl.SetArquivoPFX(pfx.string());
    ssl.SetCABundle(Certs().CaPem.string());
    amb.SSL = &ssl;
    amb.UFCodigo = "35";
    amb.OnGerarLog = [this](const std::string &msg, bool &) { log.push_back(msg); };
  }
};

TlsServerOptions Mutual(int status = 200, const std::string &body = kRetorno, int delayMs = 0) {
  TlsServerOptions o;
  o.Cert = Certs().ServerPem;
  o.Key = Certs().ServerKey;
  // Naming an authority for clients is what makes the server demand a certificate.
  o.ClientCa = Certs().CaPem;
  o.Status = status;
  o.Body = body;
  o.DelayMs = delayMs;
  return o;
}

// An empty result means that nothing was thrown, so tests use it as the sign of success too.
std::string MessageOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Https, SoapCallOverMutualTlsSendsTheExactEnvelope) {
  // Written out in full because the comparison is byte for byte: the declaration, the order of the
  // namespaces and the absence of a SOAP header are all part of it.
  const std::string envelope =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
      "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg xmlns=\"" + kServico + "\">" + kPedido +
      "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
  struct Case {
    const char *behaviour;
    std::filesystem::path pfx;
  } cases[] = {{"client certificate from a current PFX", Certs().CurrentPfx},
               {"client certificate from an RC2-40 PFX", Certs().LegacyPfx}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    TlsServer server(Mutual());
    testsupport::TempDir saved;
    Cliente cli(c.pfx);
    cli.amb.GeralSalvar = true;
    cli.amb.WebServicesSalvar = true;
    cli.amb.PathSalvar = saved.Path().string();
    TStatusServicoTeste ws(cli.amb, server.Url());
    EXPECT_TRUE(ws.Executar());
    EXPECT_EQ(server.LastBody(), envelope);
    EXPECT_EQ(ws.EnvelopeSoap(), envelope);
    const std::string head = server.LastHead();
    EXPECT_NE(head.find("SOAPAction: \"" + std::string(kServico) + "/nfeStatusServicoNF\""), std::string::npos) << head;
    EXPECT_NE(head.find("Content-Type: application/soap+xml; charset=utf-8"), std::string::npos) << head;
    // The subject is what the server saw in the handshake, which proves that the PFX certificate
    // was sent.
    EXPECT_NE(server.ClientSubject().find("CN=EMPRESA TESTE:12345678000195"), std::string::npos);
    EXPECT_EQ(ws.RetWS(), "<retConsStatServ><cStat>107</cStat></retConsStatServ>");
    ASSERT_FALSE(cli.log.empty());
    EXPECT_EQ(cli.log.front(), "Inicio TStatusServicoTeste");

    std::map<std::string, std::string> files;
    for (const auto &e : std::filesystem::directory_iterator(saved.Path())) {
      std::string name = e.path().filename().string();
      // The key is the part after the first hyphen, so the prefix of the saved name does not
      // matter; later hyphens, as in ped-sta-soap.xml, stay in the key.
      files[name.substr(name.find('-') + 1)] = testsupport::ReadFile(e.path());
    }
    EXPECT_EQ(files["ped-sta.xml"], std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kPedido);
    EXPECT_EQ(files["ped-sta-soap.xml"], envelope);
    EXPECT_EQ(files["sta.xml"], ws.RetWS());
    EXPECT_EQ(files["sta-soap.xml"], kRetorno);
  }
}

TEST(Https, ServerCertificateAndHostAreAlwaysChecked) {
  struct Case {
    const char *behaviour;
    std::filesystem::path cert, key;
  } cases[] = {{"server certificate from an authority not configured", Certs().RogueServerPem, Certs().RogueServerKey},
               {"server certificate for another host name", Certs().WrongHostPem, Certs().WrongHostKey}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    TlsServerOptions o = Mutual();
    o.Cert = c.cert;
    o.Key = c.key;
    TlsServer server(o);
    Cliente cli;
    TStatusServicoTeste ws(cli.amb, server.Url());
    std::string msg = MessageOf([&] { ws.Executar(); });
    EXPECT_NE(msg.find("\r\nErro HTTP: 0\r\nURL: " + server.Url() + "\r\n"), std::string::npos) << msg;
    // Zero requests show that the call stopped in the handshake, before the envelope left the
    // client.
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_EQ(cli.log.back(), "ERRO: " + msg);
  }
}

TEST(Https, ServerChainsAreCheckedAgainstTheConfiguredAuthorities) {
  testsupport::TempDir dir;
  const auto raizEIntermediaria = dir / "raiz-e-intermediaria.pem";
  testsupport::WriteFile(raizEIntermediaria, ReadBytes(Certs().ChainRootPem) + ReadBytes(Certs().ChainIntermediatePem));
  const auto programa = dir / "programa";
  std::filesystem::create_directories(programa);
  // The authorities file is looked up by this name in the program folder; the next folder stays
  // empty, so only the system's list is left.
  testsupport::WriteFile(programa / ArquivoAutoridadesICPBrasil, ReadBytes(Certs().ChainRootPem));
  const auto semArquivo = dir / "sem-arquivo";
  std::filesystem::create_directories(semArquivo);

  // Acceptance needs a path to a configured root: an intermediate may complete the path but cannot
  // end it.
  struct Case {
    const char *behaviour;
    std::filesystem::path serverCert;
    std::string bundle;  // empty: the default
    std::filesystem::path programDir;
    bool accepted;
  } cases[] = {
      {"chain through the intermediate to the configured root", Certs().ChainedServerFullPem,
       Certs().ChainRootPem.string(), {}, true},
      {"the same chain with another root configured", Certs().ChainedServerFullPem, Certs().CaPem.string(), {}, false},
      {"a server that sends no intermediate, completed from the bundle", Certs().ChainedServerPem,
       raizEIntermediaria.string(), {}, true},
      {"an intermediate alone is no trust anchor", Certs().ChainedServerPem, Certs().ChainIntermediatePem.string(), {},
       false},
      {"by default the authorities file beside the program is trusted", Certs().ChainedServerFullPem, "", programa, true},
      {"by default, without that file, only the system's authorities", Certs().ChainedServerFullPem, "", semArquivo,
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    // ClientCa stays unset, so only the server's chain decides the result.
    TlsServerOptions o;
    o.Cert = c.serverCert;
    o.Key = Certs().ChainedServerKey;
    o.Body = kRetorno;
    TlsServer server(o);
    Cliente cli;
    // Replaces the bundle set by Cliente's constructor; empty text selects the default search.
    cli.ssl.SetCABundle(c.bundle);
    SetProgramDir(c.programDir);
    std::string body = "<x/>";
    const std::string msg = MessageOf([&] { cli.ssl.Enviar(body, server.Url(), "acao"); });
    // Cleared before the checks, so the folder does not carry over into the next case or test.
    SetProgramDir({});
    EXPECT_EQ(msg.empty(), c.accepted) << msg;
    EXPECT_EQ(server.Requests(), c.accepted ? 1 : 0);
  }
}

// The certificates of a PEM file, in order.
std::vector<X509 *> LerPem(const std::filesystem::path &arquivo) {
  // The caller owns the certificates and must release each with X509_free.
  std::vector<X509 *> certs;
  const std::string bytes = ReadBytes(arquivo);
  // The BIO reads straight from bytes without copying, so bytes must live until BIO_free.
  BIO *bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
  while (X509 *x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) certs.push_back(x);
  // The loop ends when the reader finds no further certificate, which leaves an entry in OpenSSL's
  // error queue; it is cleared so that later calls do not report it.
  ERR_clear_error();
  BIO_free(bio);
  return certs;
}

TEST(Https, TheShippedICPBrasilAuthoritiesChainToTheShippedRoots) {
  const auto pasta = testsupport::ReferenceDataDir() / "icp-brasil";
  std::vector<X509 *> raizes = LerPem(pasta / "icp-brasil-roots.pem");
  std::vector<X509 *> intermediarias = LerPem(pasta / "icp-brasil-intermediates.pem");
  EXPECT_EQ(raizes.size(), 4u) << "roots v5, v10, v11 and v12";
  EXPECT_EQ(intermediarias.size(), 24u);

  X509_STORE *store = X509_STORE_new();
  for (X509 *r : raizes) {
    EXPECT_EQ(X509_check_issued(r, r), X509_V_OK) << "a root is self-signed";
    // The store takes its own reference, so each root still needs the X509_free at the end.
    X509_STORE_add_cert(store, r);
  }
  STACK_OF(X509) *outras = sk_X509_new_null();
  // The stack only borrows the pointers; sk_X509_free releases the stack and leaves the
  // certificates for the last loop.
  for (X509 *i : intermediarias) sk_X509_push(outras, i);
  for (X509 *i : intermediarias) {
    char nome[256];
    X509_NAME_oneline(X509_get_subject_name(i), nome, sizeof nome);
    X509_STORE_CTX *ctx = X509_STORE_CTX_new();
    // The intermediates are passed as untrusted help for building the path, so each one must still
    // reach a root in the store.
    X509_STORE_CTX_init(ctx, store, i, outras);
    // The chain, not the dates: the test must not start failing when an authority expires.
    X509_STORE_CTX_set_flags(ctx, X509_V_FLAG_NO_CHECK_TIME);
    EXPECT_EQ(X509_verify_cert(ctx), 1) << nome << ": "
                                        << X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx));
    X509_STORE_CTX_free(ctx);
  }
  sk_X509_free(outras);
  X509_STORE_free(store);
  for (X509 *x : raizes) X509_free(x);
  for (X509 *x : intermediarias) X509_free(x);
}

TEST(Https, ServerThatDemandsAClientCertificateRefusesWithoutOne) {
  TlsServer server(Mutual());
  Cliente cli;
  // The server still demands a certificate, so the handshake fails and no request is counted.
  cli.ssl.SetUseCertificateHTTP(false);
  std::string body = "<x/>";
  EXPECT_NE(MessageOf([&] { cli.ssl.Enviar(body, server.Url(), "acao"); }).find("Erro HTTP: 0"), std::string::npos);
  EXPECT_EQ(server.Requests(), 0);
}

TEST(Https, TimeOutsOnTheCallingThreadAndOnTheSendThread) {
  {
    SCOPED_TRACE("blocking send: the transport's time-out becomes the call's time-out error");
    // The server waits 3000 ms against a limit of 1000 ms, so the limit must run out first.
    TlsServer server(Mutual(200, kRetorno, 3000));
    Cliente cli;
    cli.ssl.SetTimeOut(1000);
    TStatusServicoTeste ws(cli.amb, server.Url());
    EXPECT_THROW(
        {
          try {
            ws.Executar();
          } catch (const EVUDiDFeExceptionTimeOut &e) {
            EXPECT_STREQ(e.what(), "Connection Time Out");
            // Rethrown so that EXPECT_THROW outside still sees the exception after the text is
            // checked.
            throw;
          }
        },
        EVUDiDFeExceptionTimeOut);
    EXPECT_EQ(cli.log.back(), "ERRO: Connection Time Out");
  }
  {
    SCOPED_TRACE("send thread: under one second the deadline is the current second");
    TlsServer server(Mutual(200, kRetorno, 3000));
    Cliente cli;
    cli.ssl.SetTimeOutPorThread(true);
    cli.ssl.SetTimeOut(800);
    std::string body = kPedido;
    EXPECT_EQ(MessageOf([&] { cli.ssl.Enviar(body, server.Url(), "acao"); }),
              "Timeout - Não foi possível obter a resposta do servidor");
  }
  {
    SCOPED_TRACE("send thread that gets its reply in time");
    TlsServer server(Mutual());
    Cliente cli;
    cli.ssl.SetTimeOutPorThread(true);
    std::string body = kPedido;
    EXPECT_EQ(cli.ssl.Enviar(body, server.Url(), "acao"), kRetorno);
  }
  {
    SCOPED_TRACE("send thread whose request fails");
    TlsServer server(Mutual(500, "falhou"));
    Cliente cli;
    cli.ssl.SetTimeOutPorThread(true);
    std::string body = kPedido;
    // rfind with position 0 tests the start of the text: the thread's prefix comes first, then the
    // usual error text with status 500.
    EXPECT_EQ(MessageOf([&] { cli.ssl.Enviar(body, server.Url(), "acao"); }).rfind("Erro na thread de envio: Erro Interno: 0\r\nErro HTTP: 500", 0), 0u);
  }
}

TEST(Https, StatusCheckOnAndOff) {
  // One server answers all the calls of this test, so LastHead shows the latest one.
  TlsServer server(Mutual(404, "<nao/>"));
  Cliente cli;
  std::string body = kPedido;
  std::string msg = MessageOf([&] { cli.ssl.Enviar(body, server.Url(), "acao", "", "", true); });
  // With the check on, a status of 404 throws, and the reply body follows the address after a
  // blank line.
  EXPECT_EQ(msg, "Erro Interno: 0\r\nErro HTTP: 404\r\nURL: " + server.Url() + "\r\n\r\n<nao/>");
  // With the check off the same reply comes back as the result, and the status is read from
  // HTTPResultCode.
  EXPECT_EQ(cli.ssl.Enviar(body, server.Url(), "", "", "", false), "<nao/>");
  EXPECT_EQ(cli.ssl.HTTPResultCode(), 404);
  // No action: no SOAPAction header; an Authorization header is passed on.
  cli.ssl.Enviar(body, server.Url(), "", "text/xml", "Bearer abc", false);
  EXPECT_EQ(server.LastHead().find("SOAPAction"), std::string::npos) << server.LastHead();
  EXPECT_NE(server.LastHead().find("Authorization: Bearer abc"), std::string::npos);
  EXPECT_NE(server.LastHead().find("Content-Type: text/xml"), std::string::npos);
}

// A server out of reach is said in Portuguese, naming the host; the library's own text goes to the log only.
TEST(Https, TransportFailuresNameTheHostInPortuguese) {
  testsupport::TempDir dir;
  // Sends Logs/Comunicacao.log to the temporary folder, where the loop reads it back.
  SetProgramDir(dir.Path());
  std::string fechado;
  {
    // The server is destroyed at the end of this block, so its address is left with nobody
    // listening.
    TlsServer parado(Mutual());
    fechado = parado.Url();
  }
  TlsServerOptions estranho = Mutual();
  estranho.Cert = Certs().RogueServerPem;
  estranho.Key = Certs().RogueServerKey;
  TlsServer recusado(estranho);
  TlsServer lento(Mutual(200, kRetorno, 3000));
  TlsServer respondeu(Mutual(500, "falhou"));
  struct Case {
    const char *behaviour;
    std::string url, esperado;
  } cases[] = {
      {"no connection", fechado, "Não foi possível conectar ao servidor 127.0.0.1: sem conexão"},
      {"TLS refused", recusado.Url(), "A conexão segura com o servidor 127.0.0.1 foi recusada"},
      {"time-out", lento.Url(), "O servidor 127.0.0.1 não respondeu dentro do tempo limite."},
      {"name not found", "https://sefaz.invalid/ws", "Servidor sefaz.invalid não encontrado"},
      {"a reply that is an error is no transport failure", respondeu.Url(), ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    Cliente cli;
    cli.ssl.SetTimeOut(1000);
    std::string body = kPedido;
    const std::string msg = MessageOf([&] { cli.ssl.Enviar(body, c.url, "acao", "", "", true); });
    ASSERT_FALSE(msg.empty());
    if (c.esperado.empty()) {
      EXPECT_EQ(cli.ssl.FalhaTransporte(), "");
      continue;
    }
    EXPECT_EQ(cli.ssl.FalhaTransporte().rfind(c.esperado, 0), 0u) << cli.ssl.FalhaTransporte();
    EXPECT_NE(msg.find(cli.ssl.FalhaTransporte()), std::string::npos) << msg;
    // The log line: stamp, address, " - " and the library's text, which the message does not carry.
    const std::string log = ReadBytes(dir / "Logs" / "Comunicacao.log");
    // Starts at size - 3 to skip the final CR LF and find the break before the last line; npos
    // means that the log has one line.
    const size_t fim = log.rfind("\r\n", log.size() - 3);
    const std::string linha = log.substr(fim == std::string::npos ? 0 : fim + 2);
    const size_t traco = linha.find(c.url + " - ");
    ASSERT_NE(traco, std::string::npos) << log;
    // Takes off the 3 characters of the separator in front and the 2 of CR LF behind, hence 5 in
    // the length.
    const std::string daBiblioteca = linha.substr(traco + c.url.size() + 3, linha.size() - traco - c.url.size() - 5);
    ASSERT_FALSE(daBiblioteca.empty());
    EXPECT_EQ(msg.find(daBiblioteca), std::string::npos) << msg;
  }
  SetProgramDir({});
}

TEST(Https, UnsetLibrariesFailAtFirstUse) {
  TDFeSSL ssl;
  std::string body = "<x/>";
  // A certificate is required by default, so its missing source is the error reported here.
  EXPECT_EQ(MessageOf([&] { ssl.Enviar(body, "https://127.0.0.1:9/ws", "a"); }),
            "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
  ssl.SetUseCertificateHTTP(false);
  // Without an HTTP library set, both codes are 0 and no text follows the address.
  EXPECT_EQ(MessageOf([&] { ssl.Enviar(body, "https://127.0.0.1:9/ws", "a"); }),
            "Erro Interno: 0\r\nErro HTTP: 0\r\nURL: https://127.0.0.1:9/ws\r\n\r\n");
  Cliente cli;
  cli.ssl.SetSSLType(TSSLType::LT_SSLv3);
  EXPECT_NE(MessageOf([&] { cli.ssl.Enviar(body, "https://127.0.0.1:9/ws", "a"); }).find(", não suporta LT_SSLv3"),
            std::string::npos);
}

TEST(Https, CertificateDownloadWithLocalCache) {
  // No ClientCa: the download is what supplies the client's certificate, so the server cannot
  // demand one.
  TlsServerOptions o;
  o.Cert = Certs().ServerPem;
  o.Key = Certs().ServerKey;
  o.Body = ReadBytes(Certs().CurrentPfx);
  testsupport::TempDir dir;
  const std::string cache = (dir / "sub" / "cert.pfx").string();
  {
    TlsServer server(o);
    Cliente cli;
    cli.ssl.SetArquivoPFX(cache);
    cli.ssl.SetURLPFX(server.Url("/cert.pfx"));
    // CertCNPJ loads the certificate on first use: this call fetches the file, writes it to the
    // cache and creates the folder sub.
    EXPECT_EQ(cli.ssl.CertCNPJ(), "12345678000195");
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_EQ(testsupport::ReadFile(cache), o.Body);
    EXPECT_EQ(cli.ssl.URLPFX(), server.Url("/cert.pfx"));
  }
  {
    SCOPED_TRACE("more than 15 days left: the cache serves, nothing is fetched");
    TlsServer server(o);
    Cliente cli;
    // The cache file written by the first block is what lets this one pass without a request.
    cli.ssl.SetArquivoPFX(cache);
    cli.ssl.SetURLPFX(server.Url("/cert.pfx"));
    cli.ssl.CarregarCertificado();
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_NE(cli.ssl.CalcHash(std::string("x"), TSSLDgst::dgstSHA1, TSSLHashOutput::outHexa, true), "");
  }
  {
    SCOPED_TRACE("status 204 names the status and the address");
    o.Status = 204;
    o.Body.clear();
    TlsServer server(o);
    Cliente cli;
    // A path not yet written, so the cache cannot answer and the call has to fetch.
    cli.ssl.SetArquivoPFX((dir / "ainda-nao-baixado.pfx").string());
    cli.ssl.SetURLPFX(server.Url("/cert.pfx"));
    EXPECT_EQ(MessageOf([&] { cli.ssl.CarregarCertificado(); }), "Http erro 204, baixando Certificado de " + server.Url("/cert.pfx"));
  }
}
