// The program update on the loopback TLS server: a signed download swaps the program and keeps one backup; a bad
// signature, an untrusted server or a cancel changes no file.
#include "app/frm_atualizacao.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/program_update.h"
#include "platform/protected_secrets.h"
#include "sale_fixture.h"
#include "support/test_certificates.h"
#include "support/tls_server.h"

namespace {

// A throwaway Ed25519 key pair, generated with the object and freed with it. The unique_ptr makes
// it move-only, so it is passed by reference.
struct Chave {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free};
  std::string Publica() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), pkey.get());
    char *dados = nullptr;
    // The pointer leads into the BIO's own buffer, which has no closing zero. The string is
    // therefore built with the length, and copied before the BIO is freed.
    const long n = BIO_get_mem_data(bio.get(), &dados);
    return std::string(dados, static_cast<size_t>(n));
  }
  std::string Assinar(const std::string &texto) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing and takes the message in
    // one call.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get());
    size_t n = 0;
    // With a null buffer this call just reports the signature size, 64 bytes for Ed25519; the
    // second call signs into a string of that size.
    EVP_DigestSign(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(texto.data()), texto.size());
    std::string s(n, '\0');
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(s.data()), &n,
                   reinterpret_cast<const unsigned char *>(texto.data()), texto.size());
    return s;
  }
};

// A file that can't be opened reads as an empty string, so a missing program or backup shows up as
// a failed comparison.
std::string Conteudo(const std::filesystem::path &p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void Gravar(const std::filesystem::path &p, const std::string &s) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << s;
}

class AtualizacaoTest : public SaleTest {
 protected:
  AtualizacaoTest() {
    ::setenv("PDV_SECRET_KEY_FILE", (dir / "secret.key").c_str(), 1);
    // The starting content that the tests later look for, either in the backup or left untouched
    // in place.
    Gravar(ProgramPath(), "programa 1");
  }
  ~AtualizacaoTest() override { ::unsetenv("PDV_SECRET_KEY_FILE"); }

  // The server publishes `programa` signed with `assinante`.
  TlsServerOptions Publicar(const std::string &programa, const Chave &assinante, bool confiavel = true) {
    TlsServerOptions o;
    o.Cert = confiavel ? Certs().ServerPem : Certs().RogueServerPem;
    o.Key = confiavel ? Certs().ServerKey : Certs().RogueServerKey;
    const std::string assinatura = assinante.Assinar(programa);
    // Program and signature are captured by value because the handler runs after this function has
    // returned.
    o.Handler = [programa, assinatura](const TlsRequest &r) {
      TlsReply a;
      a.ContentType = "application/octet-stream";
      // The signature is served under the program's path plus ".sig"; other paths get the program
      // itself.
      a.Body = r.Path == "/pdv.sig" ? assinatura : programa;
      return a;
    };
    return o;
  }
  void Configurar(const TlsServer &servidor, const std::string &chaveArmazenada) {
    // The server must already exist, since its URL goes into the file. The key is written just as
    // given, so a test can store it protected or in clear.
    IniFile ini(ChangeProgramExt(".ini"));
    ini.WriteString("Atualizacao", "URL", servidor.Url("/pdv"));
    ini.WriteString("Atualizacao", "ChavePublica", chaveArmazenada);
    ini.WriteString("Atualizacao", "CA", Certs().CaPem.string());
  }
  // "Atualizar sistema" answered with OK.
  void Atualizar() {
    // Both answers are queued before the click: one for the question, one for the message that
    // ends the attempt.
    dialogs.QueueAnswer(DialogResult::Ok);
    Ok();
    QTest::mouseClick(Tela().SpeedButton42, Qt::LeftButton);
  }
  bool SemTemporario() const { return !std::filesystem::exists(ProgramPath().string() + ".novo"); }

  Chave editora;
};

TEST_F(AtualizacaoTest, AGoodSignatureSwapsTheProgramAndOnlyTheLastReplacedFileIsKept) {
  Vender();
  TlsServer v2(Publicar("programa 2", editora));
  Configurar(v2, ProtectSecret(editora.Publica()));
  Atualizar();
  EXPECT_EQ(Mensagens().last(), "Clique em Aplicar Atualizações e abra novamente para as atualizações tenham efeito");
  EXPECT_EQ(terminou, QStringList{"0"});
  EXPECT_EQ(Conteudo(ProgramPath()), "programa 2");
  EXPECT_EQ(Conteudo(NomeBackup(ProgramPath())), "programa 1");
  EXPECT_TRUE(SemTemporario());

  // The second round starts from "programa 2", so the single backup must move from "programa 1" to
  // "programa 2".
  TlsServer v3(Publicar("programa 3", editora));
  Configurar(v3, ProtectSecret(editora.Publica()));
  Atualizar();
  EXPECT_EQ(Conteudo(ProgramPath()), "programa 3");
  EXPECT_EQ(Conteudo(NomeBackup(ProgramPath())), "programa 2");
}

TEST_F(AtualizacaoTest, ABadSignatureAnUntrustedServerAClearKeyOrACancelChangeNoFile) {
  Vender();
  // A marker unlike the installed program: a backup made too early would replace it with "programa
  // 1".
  Gravar(NomeBackup(ProgramPath()), "programa 0");
  Chave intruso;
  struct {
    const char *nome;
    std::function<void(std::unique_ptr<TlsServer> &)> preparar;
    const char *mensagem;
  } casos[] = {
      {"signed by another key",
       [&](auto &s) {
         // The signature is valid for the intruder's key, but the stored key is the publisher's,
         // so the check between the two has to fail.
         s = std::make_unique<TlsServer>(Publicar("malicioso", intruso));
         Configurar(*s, ProtectSecret(editora.Publica()));
       },
       "A assinatura do arquivo de atualização não confere. A atualização foi cancelada."},
      {"a server the CA did not sign",
       [&](auto &s) {
         // Key and signature match here, which leaves the server certificate as the sole reason to
         // refuse.
         s = std::make_unique<TlsServer>(Publicar("programa 2", editora, false));
         Configurar(*s, ProtectSecret(editora.Publica()));
       },
       "Não foi possível baixar"},
      {"the key kept in clear text",
       [&](auto &s) {
         s = std::make_unique<TlsServer>(Publicar("programa 2", intruso));
         // The signature would verify with this key. What stops the update is that the key was
         // stored without ProtectSecret.
         Configurar(*s, intruso.Publica());
       },
       "Chave pública da atualização não configurada na forma protegida"},
  };
  // The files are not reset between cases, so each case also starts from what the earlier ones
  // left unchanged.
  for (const auto &c : casos) {
    std::unique_ptr<TlsServer> servidor;
    c.preparar(servidor);
    Atualizar();
    ASSERT_FALSE(Mensagens().isEmpty()) << c.nome;
    EXPECT_TRUE(Mensagens().last().startsWith(c.mensagem)) << c.nome << ": " << Mensagens().last().toStdString();
    EXPECT_EQ(Conteudo(ProgramPath()), "programa 1") << c.nome;
    EXPECT_EQ(Conteudo(NomeBackup(ProgramPath())), "programa 0") << c.nome;
    EXPECT_TRUE(SemTemporario()) << c.nome;
  }
  // A successful update records "0" here, as the previous test shows; a refused one must record
  // nothing.
  EXPECT_TRUE(terminou.isEmpty()) << "the program keeps running";
  dialogs.QueueAnswer(DialogResult::Cancel);
  QTest::mouseClick(Tela().SpeedButton42, Qt::LeftButton);
  EXPECT_EQ(Conteudo(ProgramPath()), "programa 1");
}

}  // namespace
