// TVUDiXmlDocument and its wrappers: building, serialising, editing, loading, and hostile input.
#include "dfe/xml_document.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/test_paths.h"

namespace {

// For compact output: no XML declaration, and an empty element is written as a pair of tags. These
// options shape Xml(); OuterXml() still writes <b2/> in the removal test below, where they are set
// too.
const int kWriterFlags = VUDiXmlSave::NoDeclaration | VUDiXmlSave::NoEmptyTags;

TEST(TVUDiXmlDocumentTest, NamedDocumentWithNamespace) {
  TVUDiXmlDocument doc("envEvento", "http://www.portalfiscal.inf.br/nfe");
  doc.SaveOptions = kWriterFlags;
  // The closing newline stays even with the declaration turned off.
  EXPECT_EQ(doc.Xml(), "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\"></envEvento>\n");
  EXPECT_EQ(doc.Name(), "envEvento");

  TVUDiXmlDocument padrao("a");
  padrao.Root()->AddChild("b")->SetContent("1");
  // With the default options the output has the declaration and is indented by two spaces per
  // level.
  EXPECT_EQ(padrao.Xml(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n  <b>1</b>\n</a>\n");
}

TEST(TVUDiXmlDocumentTest, ContentTextIsEscapedAndCDataIsKept) {
  TVUDiXmlDocument doc("a");
  doc.SaveOptions = kWriterFlags;
  doc.Root()->AddChild("t")->SetContent("A & B <c>");
  TVUDiXmlNode *q = doc.Root()->AddChild("q");
  // Text wrapped in the CDATA markers becomes a CDATA node, so the & is not escaped, and Content()
  // gives the text back without the markers. Plain text, as in <t> above, is escaped on output.
  q->SetContent("<![CDATA[http://x?a=1&b=2]]>");
  EXPECT_EQ(doc.Root()->OuterXml(), "<a><t>A &amp; B &lt;c&gt;</t><q><![CDATA[http://x?a=1&b=2]]></q></a>");
  EXPECT_EQ(q->Childrens().Item(0)->NodeType(), TVUDiXmlNodeType::ntCData);
  EXPECT_EQ(q->Content(), "http://x?a=1&b=2");
  EXPECT_EQ(doc.Root()->InnerXml(), "<t>A &amp; B &lt;c&gt;</t><q><![CDATA[http://x?a=1&b=2]]></q>");
}

TEST(TVUDiXmlDocumentTest, AttributesAndNamespaces) {
  TVUDiXmlDocument doc("a");
  TVUDiXmlNode *root = doc.Root();
  root->SetAttribute("versao", "1.00");
  // Setting a name that exists replaces its value, hence one attribute and not two.
  root->SetAttribute("versao", "2.00");
  EXPECT_EQ(root->Attributes().Count(), 1);
  EXPECT_EQ(root->Attributes().GetItem("versao")->Content(), "2.00");
  root->Attributes().GetItem("versao")->SetName("v");
  EXPECT_EQ(root->OuterXml(), "<a v=\"2.00\"/>");
  // An absent attribute gives a null pointer, so callers must check before using the result.
  EXPECT_EQ(root->Attributes().GetItem("nada"), nullptr);
  EXPECT_THROW(root->Attributes().GetItem("v")->SetName(""), EVUDiXmlException);

  root->SetNamespace("urn:x", "p");
  // A prefix already declared on the element cannot be bound to a second URI. To change the URI,
  // the existing entry is edited, as further down.
  EXPECT_THROW(root->SetNamespace("urn:y", "p"), EVUDiXmlException);
  try {
    // A value of blanks alone is treated as empty.
    root->SetNamespace(" ");
    FAIL();
  } catch (const EVUDiXmlException &e) {
    EXPECT_EQ(e.Message(), "Erro Namespace não pode ser vazio ou nulo");
  }
  // Changes the URI and keeps the prefix: xmlns:p goes from urn:x to urn:z.
  root->Namespaces().Item(0)->SetContent("urn:z");
  EXPECT_EQ(root->OuterXml(), "<a xmlns:p=\"urn:z\" v=\"2.00\"/>");
  root->Namespaces().Remove(root->Namespaces().Item(0));
  EXPECT_EQ(root->OuterXml(), "<a v=\"2.00\"/>");
  root->Attributes().Remove(root->Attributes().GetItem("v"));
  EXPECT_EQ(root->OuterXml(), "<a/>");
}

TEST(TVUDiXmlDocumentTest, FindByNameAndLocalName) {
  TVUDiXmlDocument doc("a");
  // No namespace is declared for p, so the node's name is the whole text "p:x". Find compares that
  // name and misses "x", while FindAnyNs looks at the part after the colon.
  doc.Root()->AddChild("p:x");
  EXPECT_NE(doc.Root()->Childrens().FindAnyNs("x"), nullptr);
  EXPECT_EQ(doc.Root()->Childrens().Find("x"), nullptr);
  EXPECT_EQ(doc.Root()->Childrens().Item(0)->LocalName(), "x");

  TVUDiXmlDocument lido;
  lido.LoadFromXml("<a xmlns:p=\"urn:p\"><p:x>1</p:x><p:x>2</p:x><y/></a>");
  EXPECT_NE(lido.Root()->Childrens().Find("x"), nullptr) << "the library keeps the prefix apart";
  EXPECT_NE(lido.Root()->Childrens().FindAnyNs("x"), nullptr);
  // Both <p:x> elements are returned, and <y> is not.
  EXPECT_EQ(lido.Root()->Childrens().FindAll("x").size(), 2u);
  EXPECT_EQ(lido.Root()->Childrens().FindAllAnyNs("x").size(), 2u);
  EXPECT_EQ(lido.Root()->Childrens().Find("z"), nullptr);

  TVUDiXmlDocument texto;
  texto.LoadFromXml("<a>solto<text>1</text></a>");
  // The loose text comes first in <a>. Were it matched by name, the content would be "solto" and
  // not "1".
  EXPECT_EQ(texto.Root()->Childrens().Find("text")->Content(), "1") << "a text node is not an element named text";
}

TEST(TVUDiXmlDocumentTest, RemovingAChildKeepsTheOthersInOrder) {
  TVUDiXmlDocument doc("a");
  doc.SaveOptions = kWriterFlags;
  TVUDiXmlNode *first = doc.Root()->AddChild("b1");
  doc.Root()->AddChild("b2");
  doc.Root()->AddChild("b3");
  // The remaining children move up, so index 0 is now b2. Code that removes while walking by index
  // has to allow for this.
  doc.Root()->Childrens().Remove(first);
  ASSERT_EQ(doc.Root()->Childrens().Count(), 2);
  EXPECT_EQ(doc.Root()->Childrens().Item(0)->Name(), "b2");
  EXPECT_EQ(doc.Root()->OuterXml(), "<a><b2/><b3/></a>");
  TVUDiXmlDocument outro("z");
  try {
    // A node of another document is refused with an exception and not silently ignored.
    doc.Root()->Childrens().Remove(outro.Root());
    FAIL();
  } catch (const EVUDiXmlException &e) {
    EXPECT_EQ(e.Message(), "Item não se encontra na lista.");
  }
}

TEST(TVUDiXmlDocumentTest, ImportXmlTakesTheElementsOnly) {
  TVUDiXmlDocument doc("a");
  // The fragment needs no single root: x and y are both added, and the text between them is
  // dropped. An empty string, as in the next call, adds nothing and raises no error.
  doc.Root()->ImportXml("<x>1</x> texto <y a=\"2\"/>");
  doc.Root()->ImportXml("");
  ASSERT_EQ(doc.Root()->Childrens().Count(), 2);
  EXPECT_EQ(doc.Root()->OuterXml(), "<a><x>1</x><y a=\"2\"/></a>");
}

TEST(TVUDiXmlDocumentTest, EnumeratorsStartAgainAfterTheEnd) {
  TVUDiXmlDocument doc("a");
  doc.Root()->AddChild("b");
  doc.Root()->AddChild("c");
  TVUDiXmlNode *item = nullptr;
  std::string nomes;
  while (doc.Root()->GetNextChild(item)) nomes += item->Name();
  EXPECT_EQ(nomes, "bc");
  // The call that returned false also rewound the walk, so a new one starts at b without a reset.
  // A loop left early has not reached that point.
  ASSERT_TRUE(doc.Root()->GetNextChild(item));
  EXPECT_EQ(item->Name(), "b");
}

TEST(TVUDiXmlDocumentTest, LoadFailureKeepsThePreviousContent) {
  TVUDiXmlDocument doc;
  doc.LoadFromXml("<a><b>1</b></a>");
  try {
    // <b> is never closed, so parsing fails. The document must then still hold the tree from the
    // first load, as the checks below show.
    doc.LoadFromXml("<a><b></a>");
    FAIL();
  } catch (const EVUDiXmlException &e) {
    EXPECT_FALSE(e.Message().empty());
  }
  EXPECT_EQ(doc.Root()->Name(), "a");
  EXPECT_EQ(doc.Root()->Childrens().Find("b")->Content(), "1");
  // Unlike ImportXml, loading an empty string is an error, since a document needs a root.
  EXPECT_THROW(doc.LoadFromXml(""), EVUDiXmlException);
}

TEST(TVUDiXmlDocumentTest, NodeValuesAndTypes) {
  TVUDiXmlDocument doc;
  // One child per conversion. The blanks around 42 are there to show that AsInteger tolerates
  // them, and the comment comes last so that it can be reached through Count() - 1.
  doc.LoadFromXml("<a><i> 42 </i><d>10.5</d><t>2024-03-05T14:07:09</t><v>05/03/2024</v><x>abc</x><!--c--></a>");
  auto &c = doc.Root()->Childrens();
  EXPECT_EQ(c.Find("i")->AsInteger(), 42);
  EXPECT_DOUBLE_EQ(c.Find("d")->AsDouble(), 10.5);
  EXPECT_EQ(c.Find("t")->AsDateTime(), DfeDateTime::Encode(2024, 3, 5, 14, 7, 9));
  // AsDate drops the time: 14:07:09 on that day becomes midnight.
  EXPECT_EQ(c.Find("t")->AsDate(), DfeDateTime::Encode(2024, 3, 5));
  // The format decides the order of the parts: 05/03/2024 is 5 March and not 3 May.
  EXPECT_EQ(c.Find("v")->AsDate("dd/mm/yyyy"), DfeDateTime::Encode(2024, 3, 5));
  EXPECT_THROW(c.Find("x")->AsDouble(), EDFeConvertError);
  EXPECT_EQ(c.Item(c.Count() - 1)->NodeType(), TVUDiXmlNodeType::ntComment);
  EXPECT_EQ(doc.Root()->NodeType(), TVUDiXmlNodeType::ntElement);
}

TEST(TVUDiXmlDocumentTest, FilesAndStreams) {
  testsupport::TempDir dir;
  TVUDiXmlDocument doc("a");
  doc.Root()->AddChild("b")->SetContent("Ação");
  doc.SaveToFile((dir / "a.xml").string());
  TVUDiXmlDocument lido;
  lido.LoadFromFile((dir / "a.xml").string());
  EXPECT_EQ(lido.Root()->Childrens().Find("b")->Content(), "Ação");
  std::stringstream stream;
  // The stream is written and then read without rewinding, as a stringstream keeps separate
  // positions for the two.
  lido.SaveToStream(stream);
  TVUDiXmlDocument deNovo;
  deNovo.LoadFromStream(stream);
  EXPECT_EQ(deNovo.Root()->Childrens().Find("b")->Content(), "Ação");
  EXPECT_THROW(lido.LoadFromFile((dir / "none.xml").string()), EVUDiXmlException);
}

TEST(TVUDiXmlDocumentTest, HostileDocumentsAreNotExpandedOrFetched) {
  testsupport::TempDir dir;
  // Both files exist and can be read, so a missing marker means that the parser did not follow the
  // reference, not that there was nothing to find.
  testsupport::WriteFile(dir / "secret.txt", "SEGREDO-DO-SERVIDOR");
  testsupport::WriteFile(dir / "evil.dtd", "<!ENTITY dtdent \"SEGREDO-DO-DTD\">");
  const std::string secret = "file://" + (dir / "secret.txt").string();
  const std::string dtd = "file://" + (dir / "evil.dtd").string();

  TVUDiXmlDocument doc;
  doc.LoadFromXml("<!DOCTYPE a [<!ENTITY xxe SYSTEM \"" + secret + "\">]><a><b>&xxe;</b></a>");
  // Loading succeeds and the entity is simply not replaced. Content and serialised text are both
  // searched, since expansion could show up in either.
  EXPECT_EQ(doc.Root()->Childrens().Find("b")->Content().find("SEGREDO"), std::string::npos);
  EXPECT_EQ(doc.Xml().find("SEGREDO"), std::string::npos);

  // An external DTD is not loaded, so its entity stays undefined.
  doc.LoadFromXml("<!DOCTYPE a SYSTEM \"" + dtd + "\"><a>&dtdent;</a>");
  EXPECT_EQ(doc.Root()->Content().find("SEGREDO"), std::string::npos);
  EXPECT_EQ(doc.Xml().find("SEGREDO"), std::string::npos);

  // A network entity is refused without a connection.
  doc.LoadFromXml("<!DOCTYPE a [<!ENTITY net SYSTEM \"http://127.0.0.1:9/x\">]><a>&net;</a>");
  EXPECT_EQ(doc.Root()->Content(), "");

  // The predefined and character entities still decode.
  doc.LoadFromXml("<a>&lt;&amp;&#65;&#xE7;</a>");
  // &#65; is "A" and &#xE7; is ç, which is C3 A7 in UTF-8. Blocking external entities must not
  // disturb these.
  EXPECT_EQ(doc.Root()->Content(), "<&A\xC3\xA7");

  TVUDiXmlNode *root = doc.Root();
  // A DOCTYPE is not allowed inside element content, so the fragment is refused as a whole, entity
  // included.
  EXPECT_THROW(root->ImportXml("<!DOCTYPE a [<!ENTITY x SYSTEM \"" + secret + "\">]><x/>"), EVUDiXmlException);
}

TEST(TVUDiXmlDocumentTest, WrapperNeedsDocumentAndNode) {
  try {
    // Both arguments are null, and the message names the document, so that is checked first. The
    // next case gives a document to reach the check of the node.
    TVUDiXmlNode n(nullptr, nullptr);
    FAIL();
  } catch (const EVUDiXmlException &e) {
    EXPECT_EQ(e.Message(), "XmlDocument não pode ser nulo.");
  }
  TVUDiXmlDocument doc;
  EXPECT_THROW(TVUDiXmlNode(&doc, nullptr), EVUDiXmlException);
  TVUDiXmlDocument nomeado("a");
  EXPECT_THROW(nomeado.Root()->SetName(""), EVUDiXmlException);
  nomeado.Root()->SetName("b");
  EXPECT_EQ(nomeado.Name(), "b");
  nomeado.Clear();
  // A cleared document has no root, so Root() must be checked before use.
  EXPECT_EQ(nomeado.Root(), nullptr);
}

}  // namespace
