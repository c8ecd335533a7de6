// TSignature's block, the signature template, URI lookup, signature detection and namespace embedding.
#include "dfe/signature.h"

#include <gtest/gtest.h>

#include "dfe/dfe_exception.h"
#include "dfe/leitor.h"

namespace {

// The text is compared character by character, so the order of the elements and the form of the
// empty tags both count. TSignature writes "/>" with no blank before it, unlike the template
// tested further down.
const std::string kBlocoVazio =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
    "<Reference URI=\"\"><Transforms>"
    "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
    "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
    "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>";

TEST(TSignatureTest, EmptyValuesWriteACompleteBlock) {
  TSignature s;
  EXPECT_TRUE(s.GerarXML());
  // Empty values are not left out: the digest, signature and certificate elements are written with
  // nothing inside, and the call still succeeds.
  EXPECT_EQ(s.Gerador.ArquivoFormatoXML, kBlocoVazio);
}

TEST(TSignatureTest, ValuesAreWrittenAndReadBack) {
  TSignature s;
  s.URI = "#NFe123";
  // The value holds "+", "/" and "=", the base64 characters that are not letters or digits, and
  // they must come back unchanged.
  s.DigestValue = "abc+/=";
  s.SignatureValue = "sig";
  s.X509Certificate = "cert";
  EXPECT_TRUE(s.GerarXML());
  EXPECT_TRUE(s.GerarXML()) << "a second call starts from a clear output";
  TLeitor l;
  l.Arquivo = s.Gerador.ArquivoFormatoXML;
  // The reader first extracts the Signature block, and the reads below are then made from it.
  l.rExtrai(1, "Signature");
  EXPECT_EQ(l.rAtributo("Reference URI="), "#NFe123");
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, "DigestValue").AsString(), "abc+/=");
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, "SignatureValue").AsString(), "sig");
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, "X509Certificate").AsString(), "cert");

  TSignature copia;
  copia.Assign(s);
  EXPECT_EQ(copia.DigestValue, "abc+/=");
  // Clearing the copy must empty the values that Assign brought over.
  copia.Clear();
  EXPECT_EQ(copia.URI, "");
}

TEST(TSignatureTest, OverlongValueIsWrittenButFails) {
  TSignature s;
  // 1000 characters are over the limit for this field. The value is still written whole, and the
  // problem shows only in the false result and a single alert, so a caller that ignores the result
  // would go on with the block.
  s.SignatureValue = std::string(1000, 'A');
  EXPECT_FALSE(s.GerarXML());
  EXPECT_NE(s.Gerador.ArquivoFormatoXML.find(std::string(1000, 'A')), std::string::npos);
  ASSERT_EQ(s.Gerador.ListaDeAlertas.size(), 1u);
  const std::string alerta = s.Gerador.ListaDeAlertas[0];
  // The alert and the level path are kept as they stand after one call. If the alerts were not
  // cleared, 50 more calls would leave 51 of them, and a path that kept growing would lengthen
  // both texts compared below.
  const std::string caminho = s.Gerador.TagNivel();

  // A kept signature is written again for every note: each block starts from its own level path.
  for (int i = 0; i < 50; ++i) s.GerarXML();
  ASSERT_EQ(s.Gerador.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(s.Gerador.ListaDeAlertas[0].size(), alerta.size());
  EXPECT_EQ(s.Gerador.TagNivel().size(), caminho.size());
}

TEST(SignatureTemplateTest, ShapeByDigestAndFlags) {
  const std::string id = "NFe35240311222333000181550010000001231123456702";
  // With the flag true, KeyInfo holds empty certificate elements, and with false it is written
  // empty. The id goes into the reference with "#" in front.
  const std::string t = MontarElementoSignature(id, true);
  EXPECT_EQ(t,
            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
            "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
            "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
            "<Reference URI=\"#" + id + "\"><Transforms>"
            "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
            "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
            "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
            "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
            "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>");
  // An empty id gives an empty URI with no "#", which in XML signatures refers to the whole
  // document.
  EXPECT_NE(MontarElementoSignature("", false).find("<Reference URI=\"\">"), std::string::npos);
  EXPECT_NE(MontarElementoSignature("", false).find("<KeyInfo></KeyInfo>"), std::string::npos);
  // The two attribute texts go into the start tags of Signature and SignatureValue as given, so
  // each brings its own leading blank. The digest choice has to change both algorithms together,
  // the one for signing and the one for the reference.
  const std::string sha256 = MontarElementoSignature("x", false, " Id=\"s\"", " Id=\"v\"", TDigestAssinatura::daSHA256);
  EXPECT_NE(sha256.find("xmldsig-more#rsa-sha256\" />"), std::string::npos);
  EXPECT_NE(sha256.find("xmlenc#sha256\" />"), std::string::npos);
  EXPECT_NE(sha256.find("xmldsig#\" Id=\"s\">"), std::string::npos);
  EXPECT_NE(sha256.find("<SignatureValue Id=\"v\"></SignatureValue>"), std::string::npos);
  const std::string sha512 = MontarElementoSignature("x", false, "", "", TDigestAssinatura::daSHA512);
  EXPECT_NE(sha512.find("xmldsig-more#rsa-sha512"), std::string::npos);
  EXPECT_NE(sha512.find("xmlenc#sha512"), std::string::npos);
}

TEST(LocalizarURITest, FindsTheIdOfTheElement) {
  // An earlier element also has an Id. Naming infNFe must pass over "outro", while a call with no
  // element name takes the first Id in the text.
  const std::string xml = "<NFe><x Id=\"outro\"/><infNFe Id=\"NFe123\" versao=\"4.00\"></infNFe></NFe>";
  EXPECT_EQ(LocalizarURI(xml, "infNFe"), "NFe123");
  EXPECT_EQ(LocalizarURI(xml), "outro");
  // An element that is absent, or present without the attribute, gives an empty text. Exceptions
  // are kept for an attribute that is there but badly quoted.
  EXPECT_EQ(LocalizarURI(xml, "infEvento"), "");
  EXPECT_EQ(LocalizarURI("<a><b/></a>", "a"), "");
  EXPECT_EQ(LocalizarURI("<a chave=\"1\"/>", "a", "chave"), "1");
  try {
    // No quote follows the value, so its end cannot be found. FAIL makes the test fail if the call
    // returns normally.
    LocalizarURI("<infNFe Id=\"NFe123></infNFe>", "infNFe");
    FAIL();
  } catch (const EVUDiDFeException &e) {
    EXPECT_EQ(e.Message(), "Não encontrei inicio do URI: aspas final");
  }
  EXPECT_THROW(LocalizarURI("<infNFe Id=NFe123></infNFe>", "infNFe"), EVUDiDFeException);
}

TEST(ContemAssinaturaTest, AnyLetterCase) {
  EXPECT_TRUE(ContemAssinatura("<a><Signature xmlns=\"x\"/></a>"));
  EXPECT_TRUE(ContemAssinatura("<a><SIGNATURE/></a>"));
  // A prefixed element is not recognised, so this check does not find a signature written as
  // ds:Signature.
  EXPECT_FALSE(ContemAssinatura("<a><ds:Signature/></a>"));
  EXPECT_FALSE(ContemAssinatura("<a/>"));
}

TEST(EmbutirNameSpaceTest, ElementCarriesTheNamespace) {
  const std::string ns = "http://www.portalfiscal.inf.br/nfe";
  // The wrapping nfeProc is dropped and the XML declaration kept, so the result is a document
  // whose root is NFe.
  EXPECT_EQ(EmbutirNameSpace("<?xml version=\"1.0\"?><nfeProc><NFe><infNFe/></NFe></nfeProc>", "NFe", ns),
            "<?xml version=\"1.0\"?><NFe xmlns=\"" + ns + "\"><infNFe/></NFe>");
  // A start tag that already has a namespace keeps it, together with its other attributes, and the
  // one passed in is not used.
  EXPECT_EQ(EmbutirNameSpace("<nfeProc><NFe xmlns=\"a\" x=\"1\"><b/></NFe></nfeProc>", "NFe", ns),
            "<NFe xmlns=\"a\" x=\"1\"><b/></NFe>");
  // The name matches in spite of its prefix and letter case. The start tag is then written anew in
  // the form asked for, which loses the prefix and the attribute.
  EXPECT_EQ(EmbutirNameSpace("<p:nfe attr=\"1\"><b/></p:nfe>", "NFe", ns), "<NFe xmlns=\"" + ns + "\"><b/></NFe>");
  // The whole name has to match: NFeX merely begins with NFe.
  EXPECT_EQ(EmbutirNameSpace("<a><NFeX/></a>", "NFe", ns), "");
  EXPECT_EQ(EmbutirNameSpace("<a><NFe></NFe></a>", "NFe", ns), "") << "an empty element gives nothing";
}

}  // namespace
