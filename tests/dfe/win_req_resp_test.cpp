// The WinHTTP/WinINet request and the WinHttp and Indy plug-ins against the loopback TLS server with client
// certificate: header block, redirect chain, proxy, time-out, wrong host, abort from another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "dfe/dfe_exception.h"
#include "dfe/https_winhttp.h"
#include "dfe/ssl.h"
#include "dfe/win_req_resp.h"
#include "support/http_proxy.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"
#include "support/tls_server.h"

namespace {

// Runs f and turns the outcome into text: the what() of a std::exception, or "" when nothing was
// thrown. Comparing with "" therefore means success here, and an exception of another type passes
// through and fails the test.
std::string MessageOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "";
}

// Options for a server that asks for a client certificate issued by the same test CA as its own.
// Without a handler, o.Handler stays empty and the tests look at the client's result or the
// server's counters instead of a chosen reply.
TlsServerOptions Servidor(std::function<TlsReply(const TlsRequest &)> handler = nullptr) {
  TlsServerOptions o;
  o.Cert = Certs().ServerPem;
  o.Key = Certs().ServerKey;
  o.ClientCa = Certs().CaPem;
  o.Handler = std::move(handler);
  return o;
}

// Gives the facade what mutual TLS needs: the PFX with its password for the client side and the CA
// bundle to check the server. The 8000 ms limit is a default that a test can replace afterwards,
// as the time-out test does.
void Configurar(TDFeSSL &ssl, TSSLHttpLib lib) {
  ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
  ssl.SetSSLHttpLib(lib);
  ssl.SetSenha(Certs().Senha);
  ssl.SetArquivoPFX(Certs().CurrentPfx.string());
  ssl.SetCABundle(Certs().CaPem.string());
  ssl.SetTimeOut(8000);
}

struct Plugin {
  const char *nome;
  TSSLHttpLib lib;
};
const Plugin kPlugins[] = {{"WinHTTP", TSSLHttpLib::httpWinHttp}, {"WinINet", TSSLHttpLib::httpWinINet}, {"Indy", TSSLHttpLib::httpIndy}};

TEST(WinReqResp, UrlPartsHeaderBlockAndErrorTexts) {
  // Expected parts of each URL. Without an explicit port, https gives 443 and a bare name gives 80
  // with "/" as the URI. The Host line carries the port when it differs from the default, so 8443
  // appears and 443 does not, and the u:p@ credentials are left out of the host.
  struct Case {
    const char *url, *host, *port, *uri, *hostLine;
    int portNumber;
  } cases[] = {
      {"https://sefaz.gov.br/ws/x.asmx", "sefaz.gov.br", "443", "/ws/x.asmx", "Host: sefaz.gov.br", 443},
      {"https://sefaz.gov.br:8443/ws?wsdl", "sefaz.gov.br", "8443", "/ws?wsdl", "Host: sefaz.gov.br:8443", 8443},
      {"http://u:p@[::1]:8080/a", "[::1]", "8080", "/a", "Host: [::1]:8080", 8080},
      {"servidor", "servidor", "80", "/", "Host: servidor", 80},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.url);
    TVUDiWinHTTPReqResp r;
    r.SetURL(c.url);
    EXPECT_EQ(r.Host(), c.host);
    EXPECT_EQ(r.Port(), c.port);
    EXPECT_EQ(r.URI(), c.uri);
    EXPECT_EQ(r.PortNumber(), c.portNumber);
    // Cuts the block at the first CRLF, so this loop checks the Host line alone; the full block is
    // compared below.
    EXPECT_EQ(r.MontarCabecalho().substr(0, r.MontarCabecalho().find("\r\n")), c.hostLine);
  }
  TVUDiWinHTTPReqResp r;
  r.SetURL("https://h/ws");
  r.MimeType = "application/soap+xml; charset=utf-8";
  // A quote inside the action is doubled within the quoted header value: urn:a"b is sent as
  // "urn:a""b". The added Authorization header lands between Host and Content-Type, and the block
  // ends without a CRLF.
  r.SOAPAction = "urn:a\"b";
  r.HeaderReq.AddHeader("Authorization", "Bearer x");
  EXPECT_EQ(r.MontarCabecalho(),
            "Host: h\r\nAuthorization: Bearer x\r\nContent-Type: application/soap+xml; charset=utf-8; charset=utf-8\r\n"
            "Accept-Charset: utf-8\r\nSOAPAction: \"urn:a\"\"b\"");
  EXPECT_EQ(r.GetWinInetError(12029), "Erro: 12029 - Conexão com o Servidor falhou");
  EXPECT_EQ(r.GetWinInetError(0), "");
  r.SetMethod("post");
  EXPECT_EQ(r.Method(), "POST");
  r.ProxyHost = "proxy";
  // Port "0" counts as no port, so the proxy is given by its name alone.
  r.ProxyPort = "0";
  EXPECT_EQ(r.ProxyHostAndPort(), "proxy");
  r.ProxyPort = "3128";
  EXPECT_EQ(r.ProxyHostAndPort(), "proxy:3128");
}

TEST(WinReqResp, EachPlugInSendsWithTheClientCertificate) {
  // Echoes the request body between <ret> tags, so the reply shows both that the body arrived and
  // that its bytes came through unchanged.
  TlsServer server(Servidor([](const TlsRequest &q) {
    TlsReply r;
    r.Body = "<ret>" + q.Body + "</ret>";
    return r;
  }));
  for (const auto &p : kPlugins) {
    SCOPED_TRACE(p.nome);
    TDFeSSL ssl;
    Configurar(ssl, p.lib);
    // The letter á as its two UTF-8 bytes, C3 A1. A transport that recoded the text on the way out
    // or back would change them and fail the comparison below.
    std::string envelope = "<env>ol\xC3\xA1</env>";
    std::string resposta;
    ASSERT_EQ(MessageOf([&] { resposta = ssl.Enviar(envelope, server.Url(), "urn:acao", "application/soap+xml; charset=utf-8"); }), "");
    EXPECT_EQ(resposta, "<ret><env>ol\xC3\xA1</env></ret>");
    EXPECT_EQ(ssl.HTTPResultCode(), 200);
    // The subject is read on the server's side, so it shows that the certificate was presented in
    // the handshake and not merely loaded by the client.
    EXPECT_NE(server.ClientSubject().find("EMPRESA TESTE"), std::string::npos);
    EXPECT_NE(server.LastHead().find("SOAPAction: \"urn:acao\""), std::string::npos) << server.LastHead();
    EXPECT_NE(server.LastHead().find("Content-Type: application/soap+xml; charset=utf-8"), std::string::npos);
    // The agent text tells which transport really sent the request; Indy is left out of this
    // check.
    if (p.lib != TSSLHttpLib::httpIndy)
      EXPECT_NE(server.LastHead().find(p.lib == TSSLHttpLib::httpWinHttp ? "WinHTTP VUDi/1.0" : "WinINet VUDi/1.0"), std::string::npos);
  }
  // The OpenSSL crypto plug-in's certificate serves the same transports.
  TDFeSSL ssl;
  Configurar(ssl, TSSLHttpLib::httpWinHttp);
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  // Password and file are given again after the crypto plug-in changes, so the new plug-in has
  // them whatever the switch does with the earlier values.
  ssl.SetSenha(Certs().Senha);
  ssl.SetArquivoPFX(Certs().CurrentPfx.string());
  EXPECT_EQ(MessageOf([&] { ssl.HTTPPost("<a/>", server.Url()); }), "");
  EXPECT_NE(server.ClientSubject().find("EMPRESA TESTE"), std::string::npos);
}

TEST(WinReqResp, RedirectChainAndTheEleventhRefused) {
  // /rN answers 302 to "rN+1" (relative) up to /r11, which answers 200.
  TlsServer server(Servidor([](const TlsRequest &q) {
    TlsReply r;
    // Takes the digits after the last "/r": "/dir/r7" gives 7. The search runs from the end so
    // that the folder part of the path does not matter.
    int n = std::atoi(q.Path.substr(q.Path.rfind("/r") + 2).c_str());
    if (n < 11) {
      r.Status = 302;
      // The target is relative, so "r2" has to be resolved against /dir/ and become /dir/r2. The
      // final URL checked below fails if the client resolves it against the root.
      r.Headers["Location"] = "r" + std::to_string(n + 1);
      r.Body = "movido";
    } else {
      r.Body = q.Method + ":" + q.Body;
    }
    return r;
  }));
  TVUDiWinHTTPReqResp r;
  TDFeSSL ssl;
  Configurar(ssl, TSSLHttpLib::httpWinHttp);
  // The request class is used here without the facade's HTTP plug-in, so the certificate must be
  // loaded first; its context is then handed over as an untyped pointer and cast back.
  ssl.CarregarCertificado();
  r.CertContext = static_cast<TContextoCertificado *>(ssl.CertContextWinApi());
  r.CABundle = Certs().CaPem.string();
  std::string resp;
  // From r1 to r11 there are exactly ten hops, the largest number that is followed.
  r.SetURL(server.Url("/dir/r1"));
  ASSERT_EQ(MessageOf([&] { r.Execute("<dados/>", resp); }), "");
  EXPECT_EQ(r.Redirections(), 10);
  EXPECT_EQ(r.HttpResultCode(), 200);
  EXPECT_EQ(resp, "GET:") << "a 302 to a POST repeats it as GET without body";
  EXPECT_EQ(r.URL(), server.Url("/dir/r11"));

  // From r0 eleven hops would be needed. After ten the client stands at r10, whose 302 and body
  // "movido" become the result. The count is 10 again and not 20, so it restarts with each
  // Execute.
  r.SetURL(server.Url("/dir/r0"));
  ASSERT_EQ(MessageOf([&] { r.Execute("<dados/>", resp); }), "");
  EXPECT_EQ(r.Redirections(), 10);
  EXPECT_EQ(r.HttpResultCode(), 302) << "the eleventh is not followed";
  EXPECT_EQ(resp, "movido");
}

TEST(WinReqResp, ProxyWithCredentials) {
  TlsServer server(Servidor());
  HttpProxy proxy("usuario", "segredo");
  for (const auto &p : kPlugins) {
    SCOPED_TRACE(p.nome);
    TDFeSSL ssl;
    Configurar(ssl, p.lib);
    ssl.SetProxyHost("127.0.0.1");
    ssl.SetProxyPort(std::to_string(proxy.Port()));
    ssl.SetProxyUser("usuario");
    ssl.SetProxyPass("segredo");
    // The proxy is shared by the three plug-ins, so its counters are compared with their value
    // just before the request instead of with fixed numbers.
    int antes = proxy.Tunnels();
    EXPECT_EQ(MessageOf([&] { ssl.HTTPPost("<a/>", server.Url()); }), "");
    EXPECT_EQ(proxy.Tunnels(), antes + 1);
    EXPECT_NE(proxy.LastTarget().find("127.0.0.1:"), std::string::npos);
    // The same facade object is used again, so the new password must take effect on the next
    // request. The check accepts more than one refusal, as a client may be challenged repeatedly.
    ssl.SetProxyPass("errada");
    int recusas = proxy.Refused();
    EXPECT_NE(MessageOf([&] { ssl.HTTPPost("<a/>", server.Url()); }), "");
    EXPECT_GT(proxy.Refused(), recusas);
  }
}

TEST(WinReqResp, TimeOutWrongHostAndUntrustedServer) {
  TlsServerOptions lento = Servidor();
  lento.DelayMs = 4000;
  TlsServer server(lento);
  TDFeSSL ssl;
  Configurar(ssl, TSSLHttpLib::httpWinHttp);
  // Replaces the 8000 ms from Configurar. The server waits 4000 ms, so a return in under 3 s shows
  // that the client gave up by itself and did not wait for the reply.
  ssl.SetTimeOut(400);
  auto t0 = std::chrono::steady_clock::now();
  std::string msg = MessageOf([&] { ssl.HTTPPost("<a/>", server.Url()); });
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  EXPECT_NE(msg.find("Erro: 12002 - TimeOut de Requisição"), std::string::npos) << msg;
  EXPECT_EQ(ssl.InternalErrorCode(), 12002);

  struct Case {
    const char *behaviour;
    std::filesystem::path cert, key;
    int code;
  } cases[] = {
      {"certificate for another host", Certs().WrongHostPem, Certs().WrongHostKey, 12175},
      {"authority not trusted", Certs().RogueServerPem, Certs().RogueServerKey, 12045},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    TlsServerOptions o = Servidor();
    o.Cert = c.cert;
    o.Key = c.key;
    // One server per case serves the three plug-ins in turn. The handshake must fail before a
    // request is sent, which is why the count can be compared with 0 on each pass.
    TlsServer s(o);
    for (const auto &p : kPlugins) {
      SCOPED_TRACE(p.nome);
      TDFeSSL x;
      Configurar(x, p.lib);
      std::string m = MessageOf([&] { x.HTTPPost("<a/>", s.Url()); });
      EXPECT_NE(m, "");
      EXPECT_EQ(x.InternalErrorCode(), c.code) << m;
      EXPECT_EQ(s.Requests(), 0) << "nothing was sent";
    }
  }
}

TEST(WinReqResp, AbortFromAnotherThread) {
  TlsServerOptions lento = Servidor();
  lento.DelayMs = 6000;
  TlsServer server(lento);
  for (const auto &p : kPlugins) {
    SCOPED_TRACE(p.nome);
    TDFeSSL ssl;
    Configurar(ssl, p.lib);
    // Loaded before the thread starts, so that loading does not use up the 400 ms and the abort
    // falls while the request waits for the server.
    ssl.CarregarCertificado();
    std::thread abortar([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      ssl.SSLHttpClass()->Abortar();
    });
    auto t0 = std::chrono::steady_clock::now();
    std::string msg = MessageOf([&] { ssl.HTTPPost("<a/>", server.Url()); });
    // Joined before the checks and before ssl goes out of scope, since the thread uses ssl by
    // reference and destroying a joinable thread ends the program.
    abortar.join();
    // 4 s lies between the abort at 0.4 s and the reply at 6 s, and below the 8 s limit, so
    // neither the reply nor the time-out can explain the return.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
    EXPECT_NE(msg, "");
    EXPECT_NE(msg.find("abortada"), std::string::npos) << msg;
  }
  // After an abort the next request runs again.
  TlsServer rapido(Servidor());
  for (const auto &p : kPlugins) {
    SCOPED_TRACE(p.nome);
    TDFeSSL ssl;
    Configurar(ssl, p.lib);
    // An abort with no request running must leave no mark that stops the next one.
    ssl.SSLHttpClass()->Abortar();
    EXPECT_EQ(MessageOf([&] { ssl.HTTPPost("<a/>", rapido.Url()); }), "");
  }
}

TEST(WinReqResp, IndyReportsTwoHundredForAnyReply) {
  TlsServer server(Servidor([](const TlsRequest &q) {
    TlsReply r;
    // Separates the status from the body: /vazio is a 200 with no body, other paths are a 500 with
    // one.
    r.Status = q.Path == "/vazio" ? 200 : 500;
    r.Body = q.Path == "/vazio" ? "" : "<erro/>";
    return r;
  }));
  TDFeSSL ssl;
  Configurar(ssl, TSSLHttpLib::httpIndy);
  EXPECT_EQ(MessageOf([&] { ssl.HTTPPost("<a/>", server.Url("/erro")); }), "");
  // Indy's code follows the body and not the status: the 500 with "<erro/>" reads as 200, and the
  // real 200 without a body reads as 0 below.
  EXPECT_EQ(ssl.HTTPResultCode(), 200);
  EXPECT_EQ(MessageOf([&] { ssl.HTTPPost("<a/>", server.Url("/vazio")); }), "");
  EXPECT_EQ(ssl.HTTPResultCode(), 0);
  // WinHTTP and WinINet keep the server's status.
  TDFeSSL win;
  Configurar(win, TSSLHttpLib::httpWinINet);
  EXPECT_EQ(MessageOf([&] { win.HTTPPost("<a/>", server.Url("/erro")); }), "");
  EXPECT_EQ(win.HTTPResultCode(), 500);
  // Switching between WinINet and WinHTTP makes a new plug-in with the other transport.
  win.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
  auto *w = dynamic_cast<TDFeHttpWinHttp *>(win.SSLHttpClass());
  ASSERT_NE(w, nullptr);
  EXPECT_NE(dynamic_cast<TVUDiWinHTTPReqResp *>(w->WinHTTPReqResp()), nullptr);
}

}  // namespace
