// The MSXML signers: signatures xmlsec1 accepts and refuses after one changed character, the template rules
// and the CAPICOM configuration check (the token key signs in wincrypt_test).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "dfe/dfe_exception.h"
#include "dfe/ssl.h"
#include "dfe/xml_sign_msxml.h"
#include "platform/certificate_store.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"

namespace {

// Signs one small NFe through the TDFeSSL facade with the MSXML signer and its CAPICOM variant,
// then lets two judges check the result: the external xmlsec1 program and the facade's own
// VerificarAssinatura. The fixture redirects the certificate store and its key file to a temporary
// directory through environment variables, so it must run before a store is opened. The second
// test covers the signature template's defaults and the texts of the refusals, which MessageOf
// turns from exceptions into strings that can be compared.
const char *kNFe =
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe35261212345678000195650010000000011000000019\" "
    "versao=\"4.00\"><ide><cUF>35</cUF><natOp>VENDA AO CONSUMIDOR</natOp><mod>65</mod></ide><emit><CNPJ>12345678000195</CNPJ>"
    "<xNome>EMPRESA TESTE</xNome></emit></infNFe></NFe>";

// An empty result means f returned normally, so comparing with "" asserts that nothing was thrown.
// Exceptions not derived from std::exception pass through to the test framework.
std::string MessageOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "";
}

// The --id-attr option tells xmlsec1 that Id on infNFe is an identifier; no DTD declares it, and
// without the option the "#NFe..." reference would not resolve. Every nonzero exit counts as a
// refusal, a missing program included, so a false result says something only beside a true one for
// the unaltered text.
bool XmlSec1Verifies(const std::string &xml) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "doc.xml", xml);
  return Run("xmlsec1 --verify --id-attr:Id infNFe --trusted-pem '" + Certs().CaPem.string() + "' '" +
             (dir / "doc.xml").string() + "' >/dev/null 2>&1") == 0;
}

// Changes the first occurrence only. A text that is not found fails the test but hands the XML
// back unchanged, because replace at npos would throw.
std::string Altered(std::string xml, const std::string &from, const std::string &to) {
  auto p = xml.find(from);
  EXPECT_NE(p, std::string::npos);
  return p == std::string::npos ? xml : xml.replace(p, from.size(), to);
}

class MsXmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 1 overwrites an existing value, so each test moves on to its own directory
    // although the variable lives for the whole process.
    setenv("PDV_CERT_STORE_DIR", (dir_ / "stores").c_str(), 1);
    setenv("PDV_SECRET_KEY_FILE", (dir_ / "secret.key").c_str(), 1);
  }
  // Built with the fixture object, thus before SetUp reads its path, and new for each test.
  testsupport::TempDir dir_;
};

TEST_F(MsXmlTest, BothSignersGiveSignaturesXmlSec1Accepts) {
  // The import must come first: the serial number it returns is what the cases without a PFX file
  // use to find the certificate.
  std::string serie = TCertificateStore(TCertificateStore::Pasta(TCertificateStore::TLocal::Usuario, "My"))
                          .ImportarPFX(ReadBytes(Certs().CurrentPfx), Certs().Senha);
  struct Case {
    const char *behaviour;
    TSSLCryptLib crypt;
    TSSLXmlSignLib sign;
    TSSLDgst dgst;
    bool porArquivo;
  } cases[] = {
      {"MSXML, store certificate by serial, SHA-1", TSSLCryptLib::cryWinCrypt, TSSLXmlSignLib::xsMsXml, TSSLDgst::dgstSHA1, false},
      {"MSXML, SHA-256", TSSLCryptLib::cryWinCrypt, TSSLXmlSignLib::xsMsXml, TSSLDgst::dgstSHA256, false},
      {"MSXML with CAPICOM, PFX file", TSSLCryptLib::cryCapicom, TSSLXmlSignLib::xsMsXmlCapicom, TSSLDgst::dgstSHA1, true},
      {"MSXML with CAPICOM, by serial", TSSLCryptLib::cryCapicom, TSSLXmlSignLib::xsMsXmlCapicom, TSSLDgst::dgstSHA256, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(c.crypt);
    ssl.SetSSLXmlSignLib(c.sign);
    ssl.SetSSLDgst(c.dgst);
    ssl.SetSenha(Certs().Senha);
    if (c.porArquivo)
      ssl.SetArquivoPFX(Certs().CurrentPfx.string());
    else
      ssl.SetNumeroSerie(serie);
    std::string assinado;
    // A thrown message shows up in the failure text, and the ASSERT stops here because the checks
    // below need a signed document.
    ASSERT_EQ(MessageOf([&] { assinado = ssl.Assinar(kNFe, "NFe", "infNFe"); }), "");
    EXPECT_TRUE(XmlSec1Verifies(assinado)) << assinado;
    // The letter O becomes a zero, which keeps the XML well formed and of equal length, so only
    // the digest can give the change away.
    EXPECT_FALSE(XmlSec1Verifies(Altered(assinado, "VENDA AO", "VENDA A0")));
    EXPECT_EQ(assinado.find('\n'), std::string::npos);
    EXPECT_EQ(assinado.find("<X509Certificate>"), assinado.rfind("<X509Certificate>")) << "one certificate";
    std::string msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg)) << msg;
    EXPECT_FALSE(ssl.VerificarAssinatura(Altered(assinado, "EMPRESA", "EMPRES4"), msg));
    EXPECT_EQ(msg, "Erro ao verificar assinatura do arquivo: Assinatura é inválida");
    if (c.dgst == TSSLDgst::dgstSHA256) EXPECT_NE(assinado.find("rsa-sha256"), std::string::npos);
  }
}

TEST_F(MsXmlTest, TemplateDefaultsAndRefusals) {
  std::string node, ns;
  // Both strings are passed empty and come back filled with the defaults.
  TDFeSSLXmlSignMsXml::DefinirPadroesMsXml(node, ns);
  EXPECT_EQ(node, ".//ds:Signature");
  EXPECT_EQ(ns, "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"");
  EXPECT_EQ(ns.size(), 45u);
  std::string outro = "xmlns:n=\"http://www.portalfiscal.inf.br/nfe\"";
  // Declarations of other prefixes are kept and the ds one goes in front, separated by a blank; a
  // text that already declares ds stays as it is.
  TDFeSSLXmlSignMsXml::DefinirPadroesMsXml(node, outro);
  EXPECT_EQ(outro, "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" xmlns:n=\"http://www.portalfiscal.inf.br/nfe\"");
  std::string jaTem = "xmlns:n=\"x\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";
  std::string copia = jaTem;
  TDFeSSLXmlSignMsXml::DefinirPadroesMsXml(node, copia);
  EXPECT_EQ(copia, jaTem);

  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
  ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml);
  ssl.SetSenha(Certs().Senha);
  ssl.SetArquivoPFX(Certs().CurrentPfx.string());
  // A document already signed with the default node is signed in place; a custom node adds a template.
  std::string uma = ssl.Assinar(kNFe, "NFe", "infNFe");
  std::string deNovo = ssl.Assinar(uma, "NFe", "infNFe");
  EXPECT_EQ(deNovo.find("<Signature "), deNovo.rfind("<Signature "));
  EXPECT_TRUE(XmlSec1Verifies(deNovo));
  // This text is malformed as well, yet the missing end tag is what gets reported, so that search
  // comes before the XML is loaded.
  EXPECT_EQ(MessageOf([&] { ssl.Assinar("<NFe><infNFe Id=\"NFe1\">x</infNFe>", "NFe", "infNFe"); }),
            "Não encontrei final do elemento: </NFe>");
  // Here </NFe> is present and only <a> is left open, which gets past the end tag search and fails
  // in the load.
  std::string quebrado = "<NFe><infNFe Id=\"NFe1\"><a></infNFe></NFe>";
  EXPECT_EQ(MessageOf([&] { ssl.Assinar(quebrado, "NFe", "infNFe"); }).rfind("Não foi possível carregar XML\r\n<NFe>", 0), 0u)
      << "the whole text after the first line";

  // The CAPICOM signer needs the CAPICOM plug-in.
  ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
  EXPECT_EQ(MessageOf([&] { ssl.Assinar(kNFe, "NFe", "infNFe"); }), "Erro de configuração. SSLCryptClass não é TDFeCapicom");

  std::string msg;
  ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml);
  EXPECT_FALSE(ssl.VerificarAssinatura("<a", msg));
  EXPECT_EQ(msg, "Não foi possível carregar o arquivo.");
  EXPECT_FALSE(ssl.VerificarAssinatura(kNFe, msg));
  EXPECT_EQ(msg, "Não foi possível ler o nó de Assinatura (.//ds:Signature)");
  std::string semCert = uma;
  auto a = semCert.find("<KeyInfo>"), b = semCert.find("</KeyInfo>");
  // The replaced range starts at the opening tag, so that tag is put back and an empty KeyInfo
  // pair remains.
  semCert.replace(a, b - a, "<KeyInfo>");
  EXPECT_FALSE(ssl.VerificarAssinatura(semCert, msg));
  EXPECT_EQ(msg, "Erro ao ler <X509Data> da Assinatura");
}

}  // namespace
