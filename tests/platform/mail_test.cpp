// TVUDiMail against the loopback SMTP server: plain with attachments, STARTTLS, implicit TLS, a refused certificate, retries.
#include "platform/mail.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/smtp_server.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"

namespace {

// The tests that send start an SmtpServer, point a fresh TVUDiMail at it through Configurar, call
// Send and then read servidor.Messages() to compare what arrived with what was set. Configurar
// needs a server that already exists, because the port is taken from it, and it leaves recipients,
// TLS switches and bodies to the test. Erro turns a failed Send into its message, so failures are
// compared as plain text. The CA bundle set here decides which server certificates the TLS tests
// accept.
void Configurar(TVUDiMail &m, const SmtpServer &s) {
  m.Host = "127.0.0.1";
  m.Port = s.PortText();
  m.From = "loja@exemplo.com.br";
  m.FromName = "BRIVO - SISTEMAS";
  m.CABundle = Certs().CaPem.string();
  m.TimeOutMs = 10000;
}

// An empty result means that Send succeeded. Only EVUDiMailException is caught, so an exception of
// another kind escapes and fails the test.
std::string Erro(TVUDiMail &m) {
  try {
    m.Send();
  } catch (const EVUDiMailException &e) {
    return e.what();
  }
  return "";
}

TEST(TVUDiMail, PlainMessageCarriesRecipientsHeadersBodiesAndExactAttachments) {
  SmtpServer servidor({});
  testsupport::TempDir tmp;
  // The explicit length keeps what follows the embedded NUL, where a plain C string would end. The
  // text is 26 bytes, with á counted as two in UTF-8, and the literal's closing NUL makes 27. The
  // line holding only a dot is there because such a line ends the message data in SMTP.
  const std::string pdf = std::string("%PDF-1.4\n\x00\x01\xff binário\r\n.\r\n", 27);
  testsupport::WriteFile(tmp / "danfe.pdf", pdf);
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe><xNome>AÇÚCAR &amp; CAFÉ</xNome></NFe>\r\n.\r\n";
  std::istringstream stream(xml);

  TVUDiMail m;
  Configurar(m, servidor);
  m.Username = "loja";
  m.Password = "s3gredo";
  m.AddAddress("cliente@exemplo.com.br");
  m.AddCC("copia@exemplo.com.br");
  m.AddBCC("oculta@exemplo.com.br");
  m.AddReplyTo("resposta@exemplo.com.br");
  m.Subject = "NFC-e nº 101 — emissão";
  m.Body = {"<b>Olá</b>, segue a nota.", "Obrigado"};
  m.AltBody = {"Olá, segue a nota.", "Obrigado"};
  // A stream has no file name, so one is passed with it; the file attachment is found below under
  // the last part of its path.
  m.AddAttachment(stream, "35261211222333000181650010000001011123456780-nfe.xml");
  m.AddAttachment((tmp / "danfe.pdf").string());
  m.Send();

  auto msgs = servidor.Messages();
  ASSERT_EQ(msgs.size(), 1u);
  const SmtpMessage &r = msgs[0];
  EXPECT_EQ(r.From, "loja@exemplo.com.br");
  // The envelope lists To, then CC, then BCC. The blind copy has to be here to be delivered, yet
  // must not show in the headers, which the Bcc check below covers.
  EXPECT_EQ(r.To, (std::vector<std::string>{"cliente@exemplo.com.br", "copia@exemplo.com.br", "oculta@exemplo.com.br"}));
  EXPECT_EQ(r.User, "loja");
  EXPECT_EQ(r.Password, "s3gredo");
  EXPECT_FALSE(r.OverTls);
  EXPECT_EQ(r.Header("Bcc"), "");
  EXPECT_EQ(r.Header("Reply-To"), "resposta@exemplo.com.br");
  // Header text outside ASCII travels as a base64 encoded word, so the raw subject is searched for
  // its prefix.
  EXPECT_NE(r.Header("Subject").find("=?UTF-8?B?"), std::string::npos);
  EXPECT_EQ(r.Attachment("35261211222333000181650010000001011123456780-nfe.xml"), xml);
  EXPECT_EQ(r.Attachment("danfe.pdf"), pdf);
  // Body lines are joined by CRLF, with none after the last one.
  EXPECT_EQ(r.Text("text/plain"), "Olá, segue a nota.\r\nObrigado");
  EXPECT_EQ(r.Text("text/html"), "<b>Olá</b>, segue a nota.\r\nObrigado");
}

TEST(TVUDiMail, StartTlsAndImplicitTlsWithTheServerVerified) {
  for (SmtpMode modo : {SmtpMode::StartTls, SmtpMode::ImplicitTls}) {
    SmtpServer servidor({modo, Certs().ServerPem, Certs().ServerKey});
    TVUDiMail m;
    Configurar(m, servidor);
    (modo == SmtpMode::StartTls ? m.SetTLS : m.SetSSL) = true;
    m.AddAddress("cliente@exemplo.com.br");
    m.Subject = "teste";
    m.Body = {"corpo"};
    m.Send();
    auto msgs = servidor.Messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_TRUE(msgs[0].OverTls);
    EXPECT_EQ(msgs[0].Text(), "corpo");
  }
}

TEST(TVUDiMail, BothSecureSwitchesOnAPortOtherThan465UseStartTls) {
  SmtpServer servidor({SmtpMode::StartTls, Certs().ServerPem, Certs().ServerKey});
  TVUDiMail m;
  Configurar(m, servidor);
  // With both switches on, the port decides. The server runs in STARTTLS mode, so the client has
  // to begin in clear and then upgrade.
  m.SetSSL = m.SetTLS = true;
  m.AddAddress("cliente@exemplo.com.br");
  m.Send();
  ASSERT_EQ(servidor.Messages().size(), 1u);
  EXPECT_TRUE(servidor.Messages()[0].OverTls);
}

TEST(TVUDiMail, AServerCertificateOfAnotherAuthorityIsRefused) {
  for (SmtpMode modo : {SmtpMode::StartTls, SmtpMode::ImplicitTls}) {
    SmtpServer servidor({modo, Certs().RogueServerPem, Certs().RogueServerKey});
    TVUDiMail m;
    Configurar(m, servidor);
    (modo == SmtpMode::StartTls ? m.SetTLS : m.SetSSL) = true;
    m.AddAddress("cliente@exemplo.com.br");
    // rfind from position 0 tests for a prefix; the detail after it is left open.
    EXPECT_EQ(Erro(m).rfind("Erro ao enviar e-mail: ", 0), 0u);
    EXPECT_TRUE(servidor.Messages().empty());
  }
}

TEST(TVUDiMail, RetriesUpToTheAttemptsThenReports) {
  // The last field makes the server fail its first two connections.
  SmtpServer servidor({SmtpMode::Plain, {}, {}, 2});
  TVUDiMail m;
  Configurar(m, servidor);
  m.AddAddress("cliente@exemplo.com.br");
  m.Attempts = 2;
  EXPECT_NE(Erro(m), "");
  EXPECT_EQ(servidor.Connections(), 2);
  // The earlier Send used up both failures, so the first of these three attempts already succeeds.
  m.Attempts = 3;  // the third connection of the server is served
  m.Send();
  EXPECT_EQ(servidor.Messages().size(), 1u);
}

// Each step supplies what the previous error asked for, which fixes the order of the checks:
// server, recipient, attachment.
TEST(TVUDiMail, MissingRecipientServerOrAttachmentAreClearMessages) {
  TVUDiMail m;
  EXPECT_EQ(Erro(m), "Erro ao enviar e-mail: servidor SMTP não informado");
  m.Host = "127.0.0.1";
  EXPECT_EQ(Erro(m), "Erro ao enviar e-mail: nenhum destinatário informado");
  m.AddAddress("a@b.com");
  // Adding a path that does not exist raises nothing; the error comes from Send.
  m.AddAttachment("/nao/existe/danfe.pdf");
  EXPECT_EQ(Erro(m), "Erro ao enviar e-mail: anexo não encontrado: /nao/existe/danfe.pdf");
}

TEST(TVUDiMail, DestroyingTheComponentTellsItsLinks) {
  bool avisado = false;
  {
    TVUDiMail m;
    // The flag lives outside the inner block, so the callback can still write to it while m is
    // being destroyed.
    m.AdicionarAvisoDeRemocao(&avisado, [&] { avisado = true; });
  }
  EXPECT_TRUE(avisado);
}

}  // namespace
