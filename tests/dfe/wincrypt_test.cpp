// The certificate store and the store plug-ins: PFX round trip, look-up by serial, chooser, digests and
// signatures, and an A3 key on a softhsm2 token signing (digests, XML, TLS) with its PIN.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <sstream>

#include "dfe/dfe_exception.h"
#include "dfe/openssl_support.h"
#include "dfe/ssl.h"
#include "dfe/wincrypt.h"
#include "platform/certificate_store.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"
#include "support/tls_server.h"

namespace {

// Gives the text of the exception f throws, or "" when it throws none, so one comparison covers
// both the failing and the successful cases.
std::string MessageOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "";
}

// Each test gets its own store root and secret key.
class StoreTest : public ::testing::Test {
 protected:
  // Runs before the test body opens a store, which keeps the user's own store out of the tests.
  // The last argument, 1, replaces the value left by the previous test; setenv copies the text, so
  // the temporary paths may go.
  void SetUp() override {
    setenv("PDV_CERT_STORE_DIR", (dir_ / "stores").c_str(), 1);
    setenv("PDV_SECRET_KEY_FILE", (dir_ / "secret.key").c_str(), 1);
  }
  // The chooser outlives the test that sets it, and its lambda refers to that test's local
  // variables. Clearing it here keeps a later selection from calling into variables that are gone.
  void TearDown() override { DefinirSeletorCertificado(nullptr); }
  // Opens a new object on each call. What one call imports is found by the next because it lies in
  // the folder, not in the object.
  TCertificateStore Store() { return TCertificateStore(TCertificateStore::Pasta(TCertificateStore::TLocal::Usuario, "My")); }
  // Returns the serial number of the imported certificate, which is the key for the look-ups, the
  // export and the removal.
  std::string Importar(const std::filesystem::path &pfx) { return Store().ImportarPFX(ReadBytes(pfx), Certs().Senha); }

  testsupport::TempDir dir_;
};

// The store writes a serial as whole bytes, two digits each, so an odd count gets a leading zero:
// "ABC" becomes "0ABC".
std::string SerieDoCliente() {
  std::string s = Certs().ClientSerialHex;
  if (s.size() % 2) s = "0" + s;
  return s;
}

TEST_F(StoreTest, PfxRoundTripThroughTheStore) {
  std::string serie = Importar(Certs().CurrentPfx);
  EXPECT_EQ(serie, SerieDoCliente());
  Importar(Certs().LegacyPfx);
  TCertificateStore store = Store();
  struct stat st {};
  ASSERT_EQ(::stat(store.PastaStore().c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: 0700 for the folder and, below,
  // 0600 for the password file named after the serial.
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the store is the user's alone";
  EXPECT_EQ(::stat((store.PastaStore() / (serie + ".senha")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadBytes(store.PastaStore() / (serie + ".senha")).find(Certs().Senha), std::string::npos)
      << "the password is not kept in clear";

  auto lista = store.Listar();
  ASSERT_GE(lista.size(), 1u);
  ASSERT_TRUE(store.Localizar(serie));
  EXPECT_TRUE(store.Localizar(serie)->DER.size() > 100);
  EXPECT_FALSE(store.Localizar("00FF"));

  // Exported under a new password, the PFX opens with it and carries the same certificate.
  std::string exportado = store.ExportarPFX(serie, "nova");
  TContextoCertificado ctx;
  // AbrirPFX reports by number: 0 when the file opened, 2 for the wrong password. The old password
  // must fail on the export, which shows that the file was encrypted again and not just copied.
  EXPECT_EQ(AbrirPFX(exportado, "nova", ctx), 0);
  EXPECT_EQ(SerieHexa(ctx.Cert), serie);
  EXPECT_EQ(AbrirPFX(exportado, Certs().Senha, ctx), 2);

  // Bytes that are no PFX and a good PFX with the wrong password give different messages, so a
  // user can tell a damaged file from a typing mistake.
  EXPECT_EQ(MessageOf([&] { store.ImportarPFX("lixo", "x"); }), "PFX inválido");
  EXPECT_EQ(MessageOf([&] { store.ImportarPFX(ReadBytes(Certs().CurrentPfx), "errada"); }), "Senha do PFX incorreta");
  EXPECT_TRUE(store.Remover(serie));
  EXPECT_FALSE(store.Localizar(serie));
}

TEST_F(StoreTest, WinCryptLoadsBySerialAndSigns) {
  std::string serie = Importar(Certs().CurrentPfx);
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
  // Lower case and blanks: the facade normalises the serial.
  std::string digitado;
  // Puts a blank between the bytes, so "0A1B" becomes "0A 1B", and the next line makes it "0a 1b",
  // as someone might type or paste it.
  for (std::size_t i = 0; i < serie.size(); i += 2) digitado += (i ? " " : "") + serie.substr(i, 2);
  // tolower is undefined for negative values, hence the step through unsigned char.
  for (char &c : digitado) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ssl.SetNumeroSerie(digitado);
  ASSERT_EQ(MessageOf([&] { ssl.CarregarCertificado(); }), "");
  EXPECT_EQ(ssl.CertNumeroSerie(), serie);
  EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1);
  EXPECT_EQ(ssl.CertCNPJ(), "12345678000195");
  EXPECT_FALSE(ssl.DadosCertificado().DERBase64().empty());
  // 40 characters are the 20 bytes of a SHA-1 digest in hexadecimal.
  EXPECT_EQ(ssl.DadosCertificado().ThumbPrint().size(), 40u);
  EXPECT_NE(ssl.CertContextWinApi(), nullptr);
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // version number open.
  EXPECT_EQ(ssl.SSLCryptClass()->Versao().rfind("crypt32.dll ", 0), 0u);

  // The last argument asks for a signature with the private key instead of a plain digest.
  // ValidarHash needs the same flag to check it against the certificate.
  std::string assinatura = ssl.CalcHash("texto", TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
  EXPECT_EQ(assinatura.size(), 256u) << "a 2048-bit key keeps all 256 bytes";
  EXPECT_TRUE(ssl.ValidarHash("texto", TSSLDgst::dgstSHA256, assinatura, true));
  EXPECT_FALSE(ssl.ValidarHash("texto!", TSSLDgst::dgstSHA256, assinatura, true));
  std::string digest = ssl.CalcHash("texto", TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary);
  // Without the signature flag the value is compared as a digest, and it is enough that the digest
  // occurs somewhere in the text given.
  EXPECT_TRUE(ssl.ValidarHash("texto", TSSLDgst::dgstSHA1, "prefixo" + digest + "sufixo")) << "found within";
  EXPECT_EQ(MessageOf([&] { ssl.CalcHash("texto", TSSLDgst::dgstRMD160); }), "Digest dgstRMD160 não suportado em TDFeWinCrypt");

  // The PFX bytes the transports and signers take: exported with the facade's password.
  std::string pfx = ssl.SSLCryptClass()->CertPFXData();
  TContextoCertificado ctx;
  EXPECT_EQ(AbrirPFX(pfx, ssl.Senha(), ctx), 0);

  // Changing the serial makes the next load look for the new one. It fails with a message that
  // quotes the serial, and the certificate loaded before does not stand in for it.
  ssl.SetNumeroSerie("ABCDEF");
  EXPECT_EQ(MessageOf([&] { ssl.CarregarCertificado(); }), "Certificado Série: \"ABCDEF\", não encontrado!");
}

TEST_F(StoreTest, WinCryptFromPfxBytesListAndPublicCertificate) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
  // The order matters. One facade runs through the cases, so a failed load must not spoil the
  // next, and the case that succeeds comes last because the checks after the loop use the
  // certificate it leaves loaded.
  struct Case {
    const char *behaviour;
    std::string bytes, senha, message;
  } cases[] = {
      {"not a PFX", "isto não é um PFX", Certs().Senha, "PFXDataToCertContextWinApi: DadosPFX informado não são válidos"},
      {"wrong password", ReadBytes(Certs().CurrentPfx), "errada", "PFXDataToCertContextWinApi: Senha informada está errada"},
      {"RC2-40 of older tools", ReadBytes(Certs().LegacyPfx), Certs().Senha, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    ssl.SetSenha(c.senha);
    ssl.SetDadosPFX(c.bytes);
    EXPECT_EQ(MessageOf([&] { ssl.CarregarCertificado(); }), c.message);
  }
  EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1);
  // Kept before the store is listed, to serve below as the Base64 text of a public certificate.
  std::string der64 = ssl.DadosCertificado().DERBase64();

  Importar(Certs().CurrentPfx);
  Importar(Certs().SanCpfPfx);
  ssl.LerCertificadosStore();
  // The two files hold different certificates, so there are two entries. Listing does not settle
  // where the key lives: the type stays unknown, while the certificate loaded above reported A1.
  ASSERT_EQ(ssl.ListaCertificados().Count(), 2u);
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_EQ(ssl.ListaCertificados().Objects(i)->Tipo(), TSSLTipoCertificado::tpcDesconhecido);

  EXPECT_TRUE(ssl.CarregarCertificadoPublico(der64));
  // A public certificate has no private key to sign with, so reading one does not count as having
  // a certificate loaded.
  EXPECT_FALSE(ssl.CertificadoLido());
  // Input that is no certificate gives false and not an exception, be it well-formed Base64 or
  // characters outside the Base64 alphabet.
  EXPECT_FALSE(ssl.CarregarCertificadoPublico("bm90IGEgY2VydGlmaWNhdGU="));
  EXPECT_FALSE(ssl.CarregarCertificadoPublico("%%%"));
}

TEST_F(StoreTest, ChooserPicksOrCancels) {
  std::string a = Importar(Certs().CurrentPfx);
  std::string b = Importar(Certs().SanCnpjPfx);
  std::string titulo, texto;
  int escolha = 1;
  std::vector<TLinhaSeletor> vistas;
  // Records what the user would see and answers at once, so no window is needed.
  DefinirSeletorCertificado([&](const std::string &t, const std::string &x, const std::vector<TLinhaSeletor> &l) {
    titulo = t;
    texto = x;
    vistas = l;
    return escolha;
  });
  for (TSSLCryptLib lib : {TSSLCryptLib::cryWinCrypt, TSSLCryptLib::cryCapicom}) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(lib);
    ssl.SetSenha(Certs().Senha);
    escolha = 1;
    // A choice does three things at once: it returns the serial, stores it in the facade and loads
    // the certificate. The checks below cover each of them.
    std::string serie = ssl.SelecionarCertificado();
    ASSERT_EQ(vistas.size(), 2u);
    EXPECT_EQ(serie, vistas[1].NumeroSerie);
    EXPECT_EQ(ssl.NumeroSerie(), serie);
    EXPECT_TRUE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.CertNumeroSerie(), serie);
    if (lib == TSSLCryptLib::cryWinCrypt) {
      EXPECT_EQ(titulo, "Selecione um Certificado");
      EXPECT_EQ(texto, "Selecione o Certificado que deseja utilizar:");
    } else {
      EXPECT_EQ(titulo, "Certificado(s) Digital(is) disponível(is)");
      EXPECT_EQ(texto, "Selecione o Certificado Digital para uso no aplicativo");
      auto *capicom = dynamic_cast<TDFeCapicom *>(ssl.SSLCryptClass());
      ASSERT_NE(capicom, nullptr);
      EXPECT_EQ(capicom->NomeCertStoreMem(), "VUDiStore");
      // The memory store holds just the chosen certificate, although two are installed.
      EXPECT_EQ(capicom->CertStoreMem().size(), 1u);
      EXPECT_TRUE(ssl.DadosCertificado().DERBase64().empty()) << "the CAPICOM view gives no DER";
    }
    escolha = -1;
    EXPECT_EQ(ssl.SelecionarCertificado(), "") << "cancelled";
    EXPECT_EQ(ssl.NumeroSerie(), serie) << "nothing changed";
  }
  (void)a;
  (void)b;
}

// A softhsm2 token in a temporary folder holding the private key of the test certificate.
class TokenA3 {
 public:
  // Builds the token with the command line tools. The configuration is written and announced
  // through the environment before the first tool runs, because both the tools and the module
  // loaded later find the token folder through it.
  explicit TokenA3(const std::filesystem::path &dir) {
    std::filesystem::create_directories(dir / "tokens");
    testsupport::WriteFile(dir / "softhsm2.conf", "directories.tokendir = " + (dir / "tokens").string() +
                                                      "\nobjectstore.backend = file\nlog.level = ERROR\n");
    setenv("SOFTHSM2_CONF", (dir / "softhsm2.conf").c_str(), 1);
    const std::string pfx = Certs().CurrentPfx.string(), pass = "pass:" + Certs().Senha;
    // The steps depend on one another: create the token, take the key out of the PFX, import it,
    // write the certificate as DER. The && chain stops at the first failure and leaves ok false.
    ok = Run("softhsm2-util --init-token --free --label A3 --pin 1234 --so-pin 5678 >/dev/null") == 0 &&
         Run("openssl pkcs12 -in '" + pfx + "' -nocerts -nodes -passin " + pass + " -out '" + (dir / "k.pem").string() +
             "' 2>/dev/null") == 0 &&
         Run("softhsm2-util --import '" + (dir / "k.pem").string() +
             "' --token A3 --label chave --id 01 --pin 1234 >/dev/null") == 0 &&
         Run("openssl pkcs12 -in '" + pfx + "' -clcerts -nokeys -passin " + pass + " | openssl x509 -outform DER -out '" +
             (dir / "c.der").string() + "'") == 0;
    // The key lies unencrypted in this file, so it goes as soon as the import is over, even after
    // a failed step; remove does not throw when the file is absent.
    std::filesystem::remove(dir / "k.pem");
    if (ok) der = ReadBytes(dir / "c.der");
  }
  // The result is kept in a field because a gtest ASSERT cannot be used in a constructor; the test
  // asserts on it before using der.
  bool ok = false;
  std::string der;
};

TEST_F(StoreTest, TokenA3SignsWithItsPinSetOncePerProcess) {
  TokenA3 token(dir_ / "hsm");
  ASSERT_TRUE(token.ok);
  // The key is reached through p11-kit, which loads softhsm2 as any installed module.
  std::string serie = Store().RegistrarToken(token.der, "pkcs11:token=A3;object=chave;type=private");
  // Registering stores the certificate with a reference to the key, and the entry is marked as a
  // token so that loading asks for a PIN.
  ASSERT_TRUE(Store().Localizar(serie)->Token);

  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
  ssl.SetNumeroSerie(serie);
  ssl.SetSenha("9999");
  EXPECT_EQ(MessageOf([&] { ssl.CarregarCertificado(); }),
            "O cartão não pode ser acessado porque o PIN errado foi apresentado.");
  // A real card locks after a few wrong PINs, so the rejected one is dropped. The caller must set
  // a PIN again before the next load, as is done below.
  EXPECT_EQ(ssl.Senha(), "") << "a wrong PIN is not tried again";
  EXPECT_FALSE(ssl.CertificadoLido());

  ssl.SetSenha("1234");
  ASSERT_EQ(MessageOf([&] { ssl.CarregarCertificado(); }), "");
  EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA3);
  // The serials that already have their PIN are kept in one static list, each followed by a comma.
  // Searching with the comma avoids a match on a serial that merely begins with this one.
  EXPECT_NE(TDFeWinCrypt::SeriesComPIN().find(serie + ","), std::string::npos);
  std::string assinatura = ssl.CalcHash("documento", TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
  EXPECT_EQ(assinatura.size(), 256u);
  EXPECT_TRUE(ssl.ValidarHash("documento", TSSLDgst::dgstSHA256, assinatura, true));
  // The key cannot leave the token.
  EXPECT_EQ(MessageOf([&] { ssl.SSLCryptClass()->CertPFXData(); }), "Certificado não permite Exportar Chave Privada.");

  // The same signature a PFX of that key gives: RSA PKCS#1 v1.5 is deterministic.
  TDFeSSL a1;
  a1.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  a1.SetSenha(Certs().Senha);
  a1.SetArquivoPFX(Certs().CurrentPfx.string());
  EXPECT_EQ(a1.CalcHash("documento", TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true), assinatura);

  // Mutual TLS with the key on the token, through the OpenSSL and the WinHTTP transports.
  TlsServerOptions o;
  o.Cert = Certs().ServerPem;
  o.Key = Certs().ServerKey;
  o.ClientCa = Certs().CaPem;
  TlsServer server(o);
  ssl.SetCABundle(Certs().CaPem.string());
  // The same loaded token certificate goes through both transports. As its key cannot be exported,
  // the handshake has to be signed on the token.
  for (TSSLHttpLib lib : {TSSLHttpLib::httpOpenSSL, TSSLHttpLib::httpWinHttp}) {
    ssl.SetSSLHttpLib(lib);
    EXPECT_EQ(MessageOf([&] { ssl.HTTPPost("<a/>", server.Url()); }), "");
    EXPECT_NE(server.ClientSubject().find("EMPRESA TESTE"), std::string::npos);
  }

  // The MSXML signer signs with the token's key (one token per test program: the module starts once).
  ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml);
  const std::string nfe =
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe35261212345678000195650010000000011000000019\" "
      "versao=\"4.00\"><ide><mod>65</mod></ide></infNFe></NFe>";
  std::string assinado;
  ASSERT_EQ(MessageOf([&] { assinado = ssl.Assinar(nfe, "NFe", "infNFe"); }), "");
  testsupport::WriteFile(dir_ / "a3.xml", assinado);
  // --id-attr tells xmlsec1 that Id on infNFe is an identifier. Without a DTD it would not know
  // this, and the signature's reference to the element would not resolve.
  std::string verificar = "xmlsec1 --verify --id-attr:Id infNFe --trusted-pem '" + Certs().CaPem.string() + "' '";
  // The :: is needed because this body is a member of a class derived from testing::Test, whose
  // own Run would otherwise be found first.
  EXPECT_EQ(::Run(verificar + (dir_ / "a3.xml").string() + "' >/dev/null 2>&1"), 0);
  std::string alterado = assinado;
  // Replaces seven characters with seven, so the document stays well formed and the verification
  // fails because of the changed content.
  alterado.replace(alterado.find("<mod>65"), 7, "<mod>55");
  testsupport::WriteFile(dir_ / "a3x.xml", alterado);
  EXPECT_NE(::Run(verificar + (dir_ / "a3x.xml").string() + "' >/dev/null 2>&1"), 0);

  ssl.DescarregarCertificado();
  EXPECT_EQ(TDFeWinCrypt::SeriesComPIN().find(serie + ","), std::string::npos) << "set again at the next load";
}

}  // namespace
