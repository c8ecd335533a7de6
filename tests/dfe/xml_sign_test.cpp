// Both XML signers: signatures the independent xmlsec1 verifier accepts, line breaks, layout of the output.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "dfe/dfe_exception.h"
#include "dfe/ssl.h"
#include "dfe/xml_sign_tree.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"

namespace {

// Signs NFe, event and number voiding documents with the libxml2 and the xmlsec signer, and puts
// the returned text before the xmlsec1 program, the facade's own verification and XML schemas.
// Configure sets up a facade with key, password and digest; most tests run once per entry of
// kSigners, with a new facade each time so that no state leaks from one signer to the next. Later
// tests reuse one facade on purpose, since a signer keeps its key and its last signed tree between
// calls. The final table checks the text comparison xmlsign::MesmoDocumento on its own.
const char *kNFe =
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe35261212345678000195650010000000011000000019\" "
    "versao=\"4.00\"><ide><cUF>35</cUF><natOp>VENDA AO CONSUMIDOR</natOp><mod>65</mod></ide><emit><CNPJ>12345678000195</CNPJ>"
    "<xNome>EMPRESA TESTE</xNome></emit><det nItem=\"1\"><prod><xProd>PAO FRANCES</xProd><vProd>10.00</vProd></prod></det>"
    "</infNFe><infNFeSupl><qrCode>https://consulta?p=1</qrCode></infNFeSupl></NFe>";

// Leaves the facade ready to sign from the PFX file through OpenSSL. The digest is SHA-1 unless a
// test asks for another, and a test may replace the PFX afterwards, since the password stays set.
void Configure(TDFeSSL &ssl, TSSLXmlSignLib lib, TSSLDgst dgst = TSSLDgst::dgstSHA1) {
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  ssl.SetSSLXmlSignLib(lib);
  ssl.SetSSLDgst(dgst);
  ssl.SetSenha(Certs().Senha);
  ssl.SetArquivoPFX(Certs().CurrentPfx.string());
}

// The independent verifier, trusting only the test CA.
bool XmlSec1Verifies(const std::string &xml, const std::string &idNode) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "doc.xml", xml);
  // idNode is the element that carries the signed Id: infNFe for an invoice, infEvento or infInut
  // for the other documents. xmlsec1 has no DTD to learn this from, and with the wrong name it
  // could not resolve the reference.
  std::string cmd = "xmlsec1 --verify --id-attr:Id " + idNode + " --trusted-pem '" + Certs().CaPem.string() + "' '" +
                    (dir / "doc.xml").string() + "' >/dev/null 2>&1";
  return Run(cmd) == 0;
}

// If the text is missing, the expectation fails and replace then throws std::out_of_range, which
// ends the test instead of letting it go on with an unaltered document.
std::string Altered(std::string xml, const std::string &from, const std::string &to) {
  auto p = xml.find(from);
  EXPECT_NE(p, std::string::npos);
  return xml.replace(p, from.size(), to);
}

// The search moves on by one character, not by the length of the match, so overlapping hits count
// too: "aa" in "aaa" is found at 0 and 1 and gives 2. The tags counted here cannot overlap.
std::size_t Count(const std::string &s, const std::string &what) {
  std::size_t n = 0;
  for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// The name serves only the trace output, which tells which signer a failure belongs to.
struct Signer {
  const char *name;
  TSSLXmlSignLib lib;
};
const Signer kSigners[] = {{"libxml2 signer", TSSLXmlSignLib::xsLibXml2}, {"xmlsec signer", TSSLXmlSignLib::xsXmlSec}};

}  // namespace

TEST(XmlSign, SignaturesVerifyIndependentlyAndBreakOnAnyChange) {
  // The method is a fragment of the signature algorithm's URI expected in the output. For MD5 it
  // is the SHA-1 one: a template that names one algorithm while the values use another would not
  // verify.
  struct Digest {
    const char *name;
    TSSLDgst dgst;
    const char *method;
  } digests[] = {{"SHA-1 of the layout", TSSLDgst::dgstSHA1, "xmldsig#rsa-sha1"},
                 {"SHA-256", TSSLDgst::dgstSHA256, "xmldsig-more#rsa-sha256"},
                 {"MD5 asked: the template and the values both use SHA-1", TSSLDgst::dgstMD5, "xmldsig#rsa-sha1"}};
  for (const auto &s : kSigners) {
    for (const auto &d : digests) {
      SCOPED_TRACE(std::string(s.name) + ", " + d.name);
      TDFeSSL ssl;
      Configure(ssl, s.lib, d.dgst);
      std::string signedXml = ssl.Assinar(kNFe, "NFe", "infNFe");
      EXPECT_NE(signedXml.find(d.method), std::string::npos);
      EXPECT_TRUE(XmlSec1Verifies(signedXml, "infNFe")) << signedXml;
      // One letter changes and the length stays the same, so the text is still well formed and
      // only the digest of infNFe no longer fits.
      std::string tampered = Altered(signedXml, "PAO FRANCES", "PAO FRANCEZ");
      EXPECT_FALSE(XmlSec1Verifies(tampered, "infNFe"));

      std::string msg;
      EXPECT_TRUE(ssl.VerificarAssinatura(signedXml, msg, "infNFe")) << msg;
      EXPECT_FALSE(ssl.VerificarAssinatura(tampered, msg, "infNFe"));
      // The libxml2 signer names the element whose digest differs, while the xmlsec signer has one
      // general message for a signature that does not hold.
      if (s.lib == TSSLXmlSignLib::xsLibXml2) {
        EXPECT_EQ(msg, "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado");
        EXPECT_FALSE(ssl.CertificadoLido());  // a verification leaves the issuer's certificate unloaded
      } else {
        EXPECT_EQ(msg, "Erro: Assinatura é inválida");
      }
    }
  }
}

TEST(XmlSign, LineBreaksGoBeforeTheDigestSoTheSignatureHolds) {
  // The breaks stand in three kinds of place: around the declaration and the root, between
  // elements, and inside the text of infCpl. Both CRLF and bare LF occur.
  const std::string withBreaks =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">\r\n"
      "<infNFe Id=\"NFe35261212345678000195650010000000011000000019\" versao=\"4.00\">\n<ide><cUF>35</cUF></ide>\n"
      "<infAdic><infCpl>linha um\r\nlinha dois</infCpl></infAdic></infNFe>\r\n</NFe>\r\n";
  for (const auto &s : kSigners) {
    SCOPED_TRACE(s.name);
    TDFeSSL ssl;
    Configure(ssl, s.lib);
    std::string signedXml = ssl.Assinar(withBreaks, "NFe", "infNFe");
    // The break after the closing root tag has to go as well, not only those inside the document.
    EXPECT_EQ(signedXml.find_first_of("\r\n"), std::string::npos);
    // The break is dropped without a blank in its place, so "um" and "linha" run together.
    EXPECT_NE(signedXml.find("<infCpl>linha umlinha dois</infCpl>"), std::string::npos);
    // Breaks within infNFe belong to the digested content. Taking them out after the digest was
    // computed would make xmlsec1 refuse the text.
    EXPECT_TRUE(XmlSec1Verifies(signedXml, "infNFe")) << signedXml;
  }
}

TEST(XmlSign, OutputLayout) {
  for (const auto &s : kSigners) {
    SCOPED_TRACE(s.name);
    TDFeSSL ssl;
    Configure(ssl, s.lib);
    // A declaration in the input must come back once, directly followed by the root with no line
    // break between them.
    std::string withDecl = ssl.Assinar(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kNFe, "NFe", "infNFe");
    EXPECT_EQ(withDecl.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe ", 0), 0u) << withDecl.substr(0, 80);
    std::string bare = ssl.Assinar(kNFe, "NFe", "infNFe");
    // Without a declaration in the input, none may be added.
    EXPECT_EQ(bare.rfind("<NFe ", 0), 0u) << bare.substr(0, 80);
    EXPECT_EQ(bare.find("DOCTYPE"), std::string::npos);
    // The signature is the last child of NFe, after infNFeSupl; empty elements are written as pairs.
    EXPECT_NE(bare.find("</infNFeSupl><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"), std::string::npos);
    // Together with the check above, this shows that Signature closes directly before the end of
    // the root.
    EXPECT_NE(bare.find("</Signature></NFe>"), std::string::npos);
    EXPECT_NE(bare.find("<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\">"
                        "</CanonicalizationMethod>"),
              std::string::npos);
    // The reference is a "#" followed by the Id of infNFe, which is how a verifier finds the
    // signed element.
    EXPECT_NE(bare.find("<Reference URI=\"#NFe35261212345678000195650010000000011000000019\">"), std::string::npos);
    // The certificate is the issuer's alone, without blanks.
    EXPECT_EQ(Count(bare, "<X509Certificate>"), 1u);
    // Compares the embedded certificate with the one the facade itself reports, so a certificate
    // of the issuing CA in its place would be noticed.
    EXPECT_NE(bare.find("<X509Certificate>" + ssl.DadosCertificado().DERBase64() + "</X509Certificate>"), std::string::npos);
    // Signing a signed document replaces its signature.
    std::string again = ssl.Assinar(bare, "NFe", "infNFe");
    // The blank after the tag name matters: "<SignatureValue>" and "<SignatureMethod " do not
    // match it, so only the signature element is counted.
    EXPECT_EQ(Count(again, "<Signature "), 1u);
    EXPECT_TRUE(XmlSec1Verifies(again, "infNFe"));
  }
}

TEST(XmlSign, EventsAndVoidingSignTheirOwnElement) {
  struct Case {
    const char *behaviour;
    // doc is the name of the root element that receives the signature, and inf the name of the
    // child that carries the Id and is signed.
    std::string xml, doc, inf;
  } cases[] = {
      {"cancellation event",
       "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID1101113526121234567800019565001000"
       "000001100000001901\"><cOrgao>35</cOrgao><tpEvento>110111</tpEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento"
       "</descEvento><xJust>Erro de digitacao no pedido</xJust></detEvento></infEvento></evento>",
       "evento", "infEvento"},
      {"number voiding",
       "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"ID35261234567800019565001000000010"
       "000000020\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><xJust>Falha no sistema de emissao</xJust></infInut></inutNFe>",
       "inutNFe", "infInut"},
  };
  for (const auto &s : kSigners) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(s.name) + ", " + c.behaviour);
      TDFeSSL ssl;
      Configure(ssl, s.lib);
      std::string signedXml = ssl.Assinar(c.xml, c.doc, c.inf);
      // Signature must follow the signed element directly, as its next sibling inside the root.
      EXPECT_NE(signedXml.find("</" + c.inf + "><Signature"), std::string::npos);
      EXPECT_TRUE(XmlSec1Verifies(signedXml, c.inf)) << signedXml;
    }
  }
}

TEST(XmlSign, ExternalEntitiesAreNeverLoaded) {
  testsupport::TempDir dir;
  // The file really exists, so a parser that did resolve the entity would have something to put
  // into the output.
  testsupport::WriteFile(dir / "segredo.txt", "SEGREDO-DO-SERVIDOR");
  // The entity points at that file and is used inside infNFe, where its text would become part of
  // the signed document.
  const std::string xml = "<!DOCTYPE NFe [<!ENTITY e SYSTEM \"file://" + (dir / "segredo.txt").string() +
                          "\">]><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\" versao=\"4.00\">"
                          "<infCpl>&e;</infCpl></infNFe></NFe>";
  TDFeSSL ssl;
  Configure(ssl, TSSLXmlSignLib::xsLibXml2);
  // Stays empty if Assinar throws. Refusing the document and signing it with the entity unresolved
  // are both accepted; what may not happen is the file's text turning up.
  std::string out;
  try {
    out = ssl.Assinar(xml, "NFe", "infNFe");
  } catch (const EVUDiDFeException &) {
  }
  EXPECT_EQ(out.find("SEGREDO"), std::string::npos);
}

TEST(XmlSign, BaseRefusesWhenNoSignerIsChosen) {
  TDFeSSL ssl;
  try {
    // No signer library was set, so the call ends in the base class, whose message names the
    // method that has no implementation.
    ssl.Assinar(kNFe, "NFe", "infNFe");
    FAIL();
  } catch (const EVUDiDFeException &e) {
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    EXPECT_STREQ(e.what(), "TDFeSSLXmlSignClass.Assinar, não implementado");
  }
}

TEST(XmlSign, HandlerBeforeSigningThatChangesTheTextSignsItself) {
  TDFeSSL ssl;
  Configure(ssl, TSSLXmlSignLib::xsLibXml2);
  int calls = 0;
  // This handler leaves the text as it was, and signing goes on as usual. The counter shows that
  // it was called.
  ssl.SetAntesDeAssinar([&](std::string &xml, const std::string &, const std::string &, const std::string &,
                            const std::string &, const std::string &) { ++calls; (void)xml; });
  EXPECT_NE(ssl.Assinar(kNFe, "NFe", "infNFe").find("<SignatureValue>"), std::string::npos);
  // Turns "<NFe" into "<MFe". A changed text is taken as already handled, so Assinar returns it
  // without adding a signature. The start tag no longer matches </NFe>, so this text could not
  // have gone through the parser.
  ssl.SetAntesDeAssinar([](std::string &xml, const std::string &, const std::string &, const std::string &,
                           const std::string &, const std::string &) { xml[1] = 'M'; });
  std::string out = ssl.Assinar(kNFe, "NFe", "infNFe");
  EXPECT_EQ(out.substr(0, 4), "<MFe");
  EXPECT_EQ(out.find("Signature"), std::string::npos);
  // Setting a second handler replaced the first; had both stayed registered, the counter would be
  // 2.
  EXPECT_EQ(calls, 1);
}

TEST(XmlSign, XmlSecSignerOpensAnRc2Pfx) {
  TDFeSSL ssl;
  Configure(ssl, TSSLXmlSignLib::xsXmlSec);
  // Replaces only the file that Configure set; the password is the same for this PFX.
  ssl.SetArquivoPFX(Certs().LegacyPfx.string());
  EXPECT_TRUE(XmlSec1Verifies(ssl.Assinar(kNFe, "NFe", "infNFe"), "infNFe"));
}

// A signer keeps what it read for the next call (the key of its PFX, the tree of the text it just
// signed): another PFX signs with its own key, and another text is validated as that text.
TEST(XmlSign, KeptKeyAndTreeFollowThePfxAndTheText) {
  testsupport::TempDir dir;
  // A deliberately loose schema: it fixes the namespace, the root NFe and a first child infNFe,
  // and lets everything else through with "skip". A renamed root is therefore enough to be
  // refused, while infNFeSupl and Signature pass through the second wildcard.
  testsupport::WriteFile(dir / "nfe.xsd",
                         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                         "targetNamespace=\"http://www.portalfiscal.inf.br/nfe\" elementFormDefault=\"qualified\">"
                         "<xs:element name=\"NFe\"><xs:complexType><xs:sequence><xs:element name=\"infNFe\">"
                         "<xs:complexType><xs:sequence><xs:any processContents=\"skip\" maxOccurs=\"unbounded\"/>"
                         "</xs:sequence><xs:anyAttribute processContents=\"skip\"/></xs:complexType></xs:element>"
                         "<xs:any processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/></xs:sequence>"
                         "</xs:complexType></xs:element></xs:schema>");
  const std::string schema = (dir / "nfe.xsd").string();
  for (const auto &s : kSigners) {
    SCOPED_TRACE(s.name);
    TDFeSSL ssl;
    Configure(ssl, s.lib);
    std::string primeiro = ssl.Assinar(kNFe, "NFe", "infNFe");
    std::string msg;
    // This is exactly the text just signed, the case the kept tree exists for.
    EXPECT_TRUE(ssl.Validar(primeiro, schema, msg)) << msg;
    // Both root tags are renamed, so the text is well formed but no longer matches the schema. A
    // signer that used its kept tree without comparing the text would wrongly accept it.
    std::string outro = Altered(Altered(primeiro, "<NFe xmlns", "<NFX xmlns"), "</NFe>", "</NFX>");
    EXPECT_FALSE(ssl.Validar(outro, schema, msg));
    // The refusal in between must not stick: the first text is valid again.
    EXPECT_TRUE(ssl.Validar(primeiro, schema, msg)) << msg;
    // The signature's empty elements in the short form, as the NF-e writer puts them: the same document.
    std::string curto = primeiro;
    // Cuts pairs down to the short form. For Transform the match "></Transform>" is 4 + 9 = 13
    // characters long and becomes "/>". "</Transforms>" is not touched, because the pattern wants
    // ">" right after the name. Each replacement removes one match, so the inner loop ends.
    for (const char *vazio : {"CanonicalizationMethod", "SignatureMethod", "Transform", "DigestMethod"})
      for (size_t p; (p = curto.find(std::string("></") + vazio + ">")) != std::string::npos;)
        curto.replace(p, 4 + std::strlen(vazio), "/>");
    // Makes sure there was something to shorten; otherwise the checks below would repeat the
    // earlier ones.
    ASSERT_NE(curto, primeiro);
    // Signs the same input again so that the signer's last signed tree is this document once more,
    // after validations of other texts.
    ssl.Assinar(kNFe, "NFe", "infNFe");
    EXPECT_TRUE(ssl.Validar(curto, schema, msg)) << msg;
    ssl.Assinar(kNFe, "NFe", "infNFe");
    // Short empty elements alone may be overlooked in the comparison. Combined with a renamed
    // root, the text is a different document and must be refused.
    EXPECT_FALSE(ssl.Validar(Altered(Altered(curto, "<NFe xmlns", "<NFX xmlns"), "</NFe>", "</NFX>"), schema, msg));

    // The same facade goes on with another PFX, so the key kept from the first one must be
    // dropped.
    ssl.SetArquivoPFX(Certs().SanCnpjPfx.string());
    std::string segundo = ssl.Assinar(kNFe, "NFe", "infNFe");
    // A signature made with the old key beside the new certificate would fail here, since xmlsec1
    // checks the value against the certificate in the document.
    EXPECT_TRUE(XmlSec1Verifies(segundo, "infNFe")) << segundo;
    // The returned piece still contains the opening tag, which makes no difference when two such
    // pieces are compared.
    auto certificado = [](const std::string &xml) {
      auto a = xml.find("<X509Certificate>");
      return xml.substr(a, xml.find("</X509Certificate>") - a);
    };
    EXPECT_NE(certificado(primeiro), certificado(segundo));
    EXPECT_TRUE(ssl.VerificarAssinatura(segundo, msg, "infNFe")) << msg;
  }
}

// The tree a signer keeps for the validation is the document it returns: a schema that admits no
// blank in the Base64 values accepts the returned text, as it accepts that text read afresh.
TEST(XmlSign, ValidationSeesTheReturnedTextNotTheLibraryTree) {
  testsupport::TempDir dir;
  // The Base64 type restricts xs:string, which keeps white space as written. A line break inside a
  // value therefore reaches the pattern, which allows no blanks, and is refused.
  testsupport::WriteFile(dir / "dsig.xsd",
                         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                         "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
                         "targetNamespace=\"http://www.w3.org/2000/09/xmldsig#\" elementFormDefault=\"qualified\">"
                         "<xs:simpleType name=\"Base64\"><xs:restriction base=\"xs:string\">"
                         "<xs:pattern value=\"[A-Za-z0-9+/=]+\"/></xs:restriction></xs:simpleType>"
                         "<xs:element name=\"Signature\"><xs:complexType><xs:sequence>"
                         "<xs:element name=\"SignedInfo\"><xs:complexType><xs:sequence>"
                         "<xs:any processContents=\"skip\" maxOccurs=\"unbounded\"/></xs:sequence></xs:complexType>"
                         "</xs:element><xs:element name=\"SignatureValue\" type=\"ds:Base64\"/>"
                         "<xs:element name=\"KeyInfo\"><xs:complexType><xs:sequence><xs:element name=\"X509Data\">"
                         "<xs:complexType><xs:sequence><xs:element name=\"X509Certificate\" type=\"ds:Base64\"/>"
                         "</xs:sequence></xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element>"
                         "</xs:sequence></xs:complexType></xs:element></xs:schema>");
  // Unlike the loose schema above, this one demands infNFe, infNFeSupl and Signature in that
  // order. The import names dsig.xsd by relative path, so both files must lie in the same
  // directory.
  testsupport::WriteFile(dir / "nfe.xsd",
                         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                         "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
                         "targetNamespace=\"http://www.portalfiscal.inf.br/nfe\" elementFormDefault=\"qualified\">"
                         "<xs:import namespace=\"http://www.w3.org/2000/09/xmldsig#\" schemaLocation=\"dsig.xsd\"/>"
                         "<xs:element name=\"NFe\"><xs:complexType><xs:sequence><xs:element name=\"infNFe\">"
                         "<xs:complexType><xs:sequence><xs:any processContents=\"skip\" maxOccurs=\"unbounded\"/>"
                         "</xs:sequence><xs:anyAttribute processContents=\"skip\"/></xs:complexType></xs:element>"
                         "<xs:element name=\"infNFeSupl\"><xs:complexType><xs:sequence>"
                         "<xs:any processContents=\"skip\" maxOccurs=\"unbounded\"/></xs:sequence></xs:complexType>"
                         "</xs:element><xs:element ref=\"ds:Signature\"/></xs:sequence></xs:complexType></xs:element>"
                         "</xs:schema>");
  const std::string schema = (dir / "nfe.xsd").string();
  for (const auto &s : kSigners) {
    SCOPED_TRACE(s.name);
    TDFeSSL ssl;
    Configure(ssl, s.lib);
    std::string assinado = ssl.Assinar(kNFe, "NFe", "infNFe");
    std::string msg;
    // The signer may validate its kept tree here. If that tree still had wrapped Base64 values
    // where the returned text has none, this would fail.
    EXPECT_TRUE(ssl.Validar(assinado, schema, msg)) << msg;
    // The same text read afresh, and a value with a line break, which the schema refuses.
    TDFeSSL outro;
    // This facade has signed nothing, so it has no kept tree and must parse the text. Its answer
    // has to agree with the one above.
    Configure(outro, s.lib);
    EXPECT_TRUE(outro.Validar(assinado, schema, msg)) << msg;
    std::string quebrado = assinado;
    // The break goes four characters before the closing tag and so falls inside the Base64 value.
    quebrado.insert(quebrado.find("</SignatureValue>") - 4, "\n");
    // One added character must be enough to make the signer leave the kept tree and look at the
    // text it was given.
    EXPECT_FALSE(ssl.Validar(quebrado, schema, msg));
  }
}

namespace {

// The comparison runs one way only: an empty pair in salvo may be short in texto, but a short
// element in salvo does not match a pair in texto. Look-alike pairs in attribute values, CDATA,
// comments and processing instructions are content, so shortening them there gives a different
// document. Names must match in full, as <bc></bc> is not <b/>, and surplus text after the root in
// either argument also counts as a difference.
TEST(XmlSignTree, ATextIsTheSavedDocumentWhenOnlyEmptyElementsAreShort) {
  struct {
    const char *salvo, *texto;
    // The expected answer for salvo as first and texto as second argument; swapping them would
    // change some results.
    bool mesmo;
  } casos[] = {
      {"<a><b x=\"1\">t</b></a>", "<a><b x=\"1\">t</b></a>", true},
      {"<a><b x=\"1\"></b></a>", "<a><b x=\"1\"/></a>", true},
      {"<?xml version=\"1.0\"?><a><b></b><c></c></a>", "<?xml version=\"1.0\"?><a><b/><c/></a>", true},
      {"<a><b></b><c></c></a>", "<a><b></b><c/></a>", true},
      {"<ds:a xmlns:ds=\"u\"><ds:b></ds:b></ds:a>", "<ds:a xmlns:ds=\"u\"><ds:b/></ds:a>", true},
      {"<a>x</a>", "<a>y</a>", false},
      {"<a><b x=\"1\"></b></a>", "<a><b x=\"2\"/></a>", false},
      {"<a><b>x</b></a>", "<a><b/>x</a>", false},
      {"<a><bc></bc></a>", "<a><b/></a>", false},
      {"<a><b/></a>", "<a><b></b></a>", false},
      {"<a t=\"b></b>\"></a>", "<a t=\"b/>\"></a>", false},
      {"<a><![CDATA[<b></b>]]></a>", "<a><![CDATA[<b/>]]></a>", false},
      {"<a><!--<b></b>--></a>", "<a><!--<b/>--></a>", false},
      {"<a><?p <b></b>?></a>", "<a><?p <b/>?></a>", false},
      {"<a></a>", "<a></a><b/>", false},
      {"<a></a><b></b>", "<a></a>", false},
      // Past the declaration, differences read from the tag they fall in.
      {"<?xml version=\"1.0\"?><a><b t=\"x>y\"></b><c>z</c><d></d></a>",
       "<?xml version=\"1.0\"?><a><b t=\"x>y\"/><c>z</c><d/></a>", true},
      {"<?xml version=\"1.0\"?><a><b t=\"x></b>\"></b></a>", "<?xml version=\"1.0\"?><a><b t=\"x/>\"></b></a>", false},
      {"<a><b>></b></b></a>", "<a><b>/></b></a>", false},
      {"<?p <b></b>?><a></a>", "<?p <b/>?><a></a>", false},
      {"<?p?><a><!--c--><b></b></a>", "<?p?><a><!--c--><b/></a>", true},
      {"<?p?><a><!--<b></b>--></a>", "<?p?><a><!--<b/>--></a>", false},
  };
  for (const auto &c : casos) EXPECT_EQ(xmlsign::MesmoDocumento(c.salvo, c.texto), c.mesmo) << c.salvo << " / " << c.texto;
}

}  // namespace
