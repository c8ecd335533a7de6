// The HTTP client against the loopback TLS server: request as sent, answers, peers refused, client material, time-outs.
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/database_files.h"
#include "platform/exception.h"
#include "platform/program_files.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"
#include "support/tls_server.h"

namespace {

TlsServerOptions Options(std::function<TlsReply(const TlsRequest &)> handler = {}) {
  TlsServerOptions o;
  o.Cert = Certs().ServerPem;
  o.Key = Certs().ServerKey;
  o.Handler = std::move(handler);
  return o;
}

THttpClient Client() {
  THttpClient c;
  c.CABundle = Certs().CaPem.string();
  c.TimeOut = 10000;
  c.ConnectTimeOut = 10000;
  return c;
}

std::string FirstLine(const std::string &head) { return head.substr(0, head.find("\r\n")); }

}  // namespace

TEST(HttpClient, SendsMethodHeadersBodyAndBasicAuthAndReadsTheAnswer) {
  TlsRequest seen;
  TlsServer server(Options([&](const TlsRequest &r) {
    seen = r;
    TlsReply a;
    a.Status = 201;
    a.ContentType = "application/json";
    a.Headers["X-Resposta"] = "sim";
    a.Body = "{\"ok\":true}";
    return a;
  }));
  THttpClient c = Client();
  c.Headers.push_back("Authorization:Bearer abc");
  c.Headers.push_back("X-Extra: 1");
  c.Headers.push_back("X-Vazio: ");
  c.Document = "{\"valor\":\"1.00\"}";
  c.MimeType = "application/json";
  ASSERT_TRUE(c.HttpMethod("PUT", server.Url("/cob/abc?x=1")));
  EXPECT_EQ(seen.Method, "PUT");
  EXPECT_EQ(seen.Path, "/cob/abc?x=1");
  EXPECT_EQ(FirstLine(seen.Head), "PUT /cob/abc?x=1 HTTP/1.0");
  EXPECT_EQ(seen.Header("Authorization"), "Bearer abc");
  EXPECT_EQ(seen.Header("X-Extra"), "1");
  EXPECT_NE(seen.Head.find("\r\nX-Vazio:"), std::string::npos);  // sent, with an empty value
  EXPECT_EQ(seen.Header("Content-Type"), "application/json");
  EXPECT_EQ(seen.Body, c.Document);
  EXPECT_EQ(c.ResultCode, 201);
  EXPECT_EQ(c.ResultString, "Status");
  EXPECT_EQ(c.Response, "{\"ok\":true}");
  EXPECT_EQ(c.ResponseHeader("x-resposta"), "sim");
  EXPECT_EQ(c.ResponseHeader("Content-Type"), "application/json");

  c.Clear();
  c.Protocol = "1.1";
  c.UserName = "cliente";
  c.Password = "segredo";
  ASSERT_TRUE(c.HttpMethod("GET", server.Url("/token")));
  EXPECT_EQ(FirstLine(seen.Head), "GET /token HTTP/1.1");
  EXPECT_EQ(seen.Header("Authorization"), "Basic Y2xpZW50ZTpzZWdyZWRv");
  EXPECT_EQ(seen.Header("Content-Type"), "");
  EXPECT_TRUE(seen.Body.empty());
  EXPECT_EQ(c.ResultCode, 201);
}

TEST(HttpClient, LeavesRedirectsToTheCaller) {
  TlsServer server(Options([](const TlsRequest &) {
    TlsReply a;
    a.Status = 302;
    a.Headers["Location"] = "https://127.0.0.1:1/outro";
    return a;
  }));
  THttpClient c = Client();
  c.Document = "a=1";
  ASSERT_TRUE(c.HttpMethod("POST", server.Url("/x")));
  EXPECT_EQ(c.ResultCode, 302);
  EXPECT_EQ(c.ResponseHeader("Location"), "https://127.0.0.1:1/outro");
  EXPECT_EQ(server.Requests(), 1);
}

TEST(HttpClient, RefusesPeersItCannotVerifyAsNoAnswer) {
  struct Case {
    const char *name;
    std::filesystem::path cert, key;
  } cases[] = {
      {"foreign authority", Certs().RogueServerPem, Certs().RogueServerKey},
      {"other host name", Certs().WrongHostPem, Certs().WrongHostKey},
  };
  for (const auto &k : cases) {
    TlsServerOptions o = Options();
    o.Cert = k.cert;
    o.Key = k.key;
    TlsServer server(o);
    THttpClient c = Client();
    EXPECT_FALSE(c.HttpMethod("GET", server.Url("/"))) << k.name;
    EXPECT_EQ(c.ResultCode, 500) << k.name;
    EXPECT_EQ(c.ResultString, "") << k.name;
    EXPECT_NE(c.SocketError, 0) << k.name;
    EXPECT_FALSE(c.Connected) << k.name << ": the handshake failed";
  }
  // Nobody listening is no answer too.
  THttpClient c = Client();
  EXPECT_FALSE(c.HttpMethod("GET", "https://127.0.0.1:1/"));
  EXPECT_EQ(c.ResultCode, 500);
  EXPECT_FALSE(c.Connected);
}

TEST(HttpClient, TellsAServerThatTookTheConnectionAndFellSilentFromOneNeverReached) {
  TlsServer server(Options([](const TlsRequest &r) {
    TlsReply a;
    a.HangUp = r.Path == "/cala";
    a.Body = "ok";
    return a;
  }));
  THttpClient c = Client();
  EXPECT_FALSE(c.HttpMethod("POST", server.Url("/cala")));
  EXPECT_EQ(c.ResultCode, 500);
  EXPECT_TRUE(c.Connected) << "connected, then no answer";
  ASSERT_TRUE(c.HttpMethod("GET", server.Url("/")));
  EXPECT_TRUE(c.Connected);
  EXPECT_FALSE(c.HttpMethod("GET", "https://127.0.0.1:1/"));
  EXPECT_FALSE(c.Connected) << "each call starts afresh";
}

TEST(HttpClient, PresentsClientMaterialInEveryForm) {
  TlsServerOptions o = Options();
  o.ClientCa = Certs().CaPem;
  TlsServer server(o);
  const auto keyFile = Certs().Dir / "client.key";
  // DER forms made from the PEM files.
  const auto derCert = Certs().Dir / "pix-client-der.crt";
  const auto derKey = Certs().Dir / "pix-client-der.key";
  ASSERT_EQ(::Run("openssl x509 -in '" + Certs().ClientPem.string() + "' -outform DER -out '" + derCert.string() + "'"), 0);
  ASSERT_EQ(::Run("openssl pkey -in '" + keyFile.string() + "' -outform DER -out '" + derKey.string() + "'"), 0);

  struct Case {
    const char *name;
    std::function<void(THttpClient &)> set;
  } cases[] = {
      {"PFX bytes", [](THttpClient &c) { c.PFX = ReadBytes(Certs().CurrentPfx); c.KeyPassword = Certs().Senha; }},
      {"legacy PFX file", [](THttpClient &c) { c.PFXFile = Certs().LegacyPfx.string(); c.KeyPassword = Certs().Senha; }},
      {"PEM texts", [&](THttpClient &c) { c.Certificate = ReadBytes(Certs().ClientPem); c.PrivateKey = ReadBytes(keyFile); }},
      {"PEM files", [&](THttpClient &c) { c.CertificateFile = Certs().ClientPem.string(); c.PrivateKeyFile = keyFile.string(); }},
      {"DER bytes", [&](THttpClient &c) { c.Certificate = ReadBytes(derCert); c.PrivateKey = ReadBytes(derKey); }},
  };
  for (const auto &k : cases) {
    THttpClient c = Client();
    k.set(c);
    ASSERT_TRUE(c.HttpMethod("GET", server.Url("/"))) << k.name << ": " << c.SocketErrorText;
    EXPECT_NE(server.ClientSubject().find("EMPRESA TESTE:12345678000195"), std::string::npos) << k.name;
    // Clear keeps the material for the next call.
    c.Clear();
    EXPECT_TRUE(c.HttpMethod("GET", server.Url("/"))) << k.name;
  }
  THttpClient bad = Client();
  bad.PFX = ReadBytes(Certs().CurrentPfx);
  bad.KeyPassword = "errada";
  EXPECT_FALSE(bad.HttpMethod("GET", server.Url("/")));
  bad.ClearTLS();
  EXPECT_FALSE(bad.HttpMethod("GET", server.Url("/")));
  EXPECT_EQ(bad.ResultCode, 500);
}

TEST(HttpClient, RefusesClientMaterialAndAuthoritiesNamedAsTheDatabasesFilesBeforeConnecting) {
  TlsServer server(Options());
  testsupport::TempDir dir;
  const auto banco = dir / "pdv.db";
  testsupport::WriteFile(banco, "SQLite format 3");
  RegisterOpenDatabase(banco);
  struct Case {
    const char *name, *uso;
    std::function<void(THttpClient &, const std::string &)> set;
  } cases[] = {
      {"authorities", "lista de autoridades certificadoras",
       [](THttpClient &c, const std::string &f) { c.CABundle = f; }},
      {"PFX file", "certificado PFX", [](THttpClient &c, const std::string &f) { c.PFXFile = f; }},
      {"certificate file", "certificado",
       [](THttpClient &c, const std::string &f) { c.CertificateFile = f; }},
      {"key file", "chave privada",
       [](THttpClient &c, const std::string &f) {
         c.Certificate = ReadBytes(Certs().ClientPem);
         c.PrivateKeyFile = f;
       }},
  };
  for (const Case &k : cases) {
    for (const char *sufixo : {"", "-wal", "-shm"}) {
      const std::string arquivo = banco.string() + sufixo;
      THttpClient c = Client();
      k.set(c, arquivo);
      try {
        c.HttpMethod("GET", server.Url("/"));
        ADD_FAILURE() << k.name << sufixo << " taken";
      } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "O arquivo \"" + arquivo +
                                   "\" é do banco de dados e não pode ser usado como " + k.uso + ".");
      }
    }
  }
  EXPECT_EQ(server.Requests(), 0) << "nothing sent";
  EXPECT_EQ(testsupport::ReadFile(banco), "SQLite format 3");
  UnregisterOpenDatabase(banco);
}

TEST(HttpClient, GivesUpAtTheTimeOut) {
  TlsServerOptions o = Options();
  o.DelayMs = 5000;
  TlsServer server(o);
  THttpClient c = Client();
  c.TimeOut = 300;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(c.HttpMethod("GET", server.Url("/")));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(c.ResultCode, 500);
  EXPECT_EQ(c.ResultString, "");
}

// No answer: the operator reads the cause in Portuguese, naming the server; libcurl's words stay for the log.
TEST(HttpClient, SaysWhyNoAnswerCameInPortugueseAndLogsTheLibrarysText) {
  testsupport::TempDir dir;
  SetProgramDir(dir.Path());
  TlsServerOptions lento = Options();
  lento.DelayMs = 5000;
  TlsServer devagar(lento);
  TlsServer desliga(Options([](const TlsRequest &) {
    TlsReply a;
    a.HangUp = true;
    return a;
  }));
  struct Case {
    std::string url;
    int timeOut;
    const char *text, *library;
  } cases[] = {
      {"https://naoexiste.invalid/", 10000,
       "Servidor naoexiste.invalid não encontrado: verifique a conexão com a internet e o DNS.", "resolve"},
      {"https://127.0.0.1:1/", 10000,
       "Não foi possível conectar ao servidor 127.0.0.1: sem conexão com a internet ou serviço fora do ar.", "connect"},
      {devagar.Url("/"), 300, "O servidor 127.0.0.1 não respondeu dentro do tempo limite.", "timed out"},
      {desliga.Url("/"), 10000, "A conexão com o servidor 127.0.0.1 foi interrompida antes da resposta.", ""},
  };
  for (const auto &k : cases) {
    THttpClient c = Client();
    c.TimeOut = k.timeOut;
    EXPECT_FALSE(c.HttpMethod("GET", k.url)) << k.url;
    EXPECT_EQ(c.SocketErrorText, k.text) << k.url;
    EXPECT_NE(c.LibraryErrorText.find(k.library), std::string::npos) << c.LibraryErrorText;
    const std::string log = testsupport::ReadFile(dir / "Logs" / "Comunicacao.log");
    EXPECT_NE(log.find(k.url + " - " + c.LibraryErrorText), std::string::npos) << log;
    EXPECT_EQ(log.find(k.text), std::string::npos) << "the log keeps the library's words";
  }
  SetProgramDir({});
}

TEST(HttpClient, ReadsTheDatesOfHeaders) {
  struct Case {
    const char *text;
    long long want;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
      {"Sun Nov  6 08:49:37 1994", 784111777},
      {"Wed, 16 Dec 2026 00:00:00 GMT", 1797379200},
      {"amanhã", -1},
      {"", -1},
  };
  for (const auto &k : cases) EXPECT_EQ(DecodeRfcDateTime(k.text), k.want) << k.text;
}
