// TVUDiXmlWriter's field nodes, CNPJ/CPF and Signature nodes, and the node readers reading them back.
#include "dfe/xml_writer.h"

#include <gtest/gtest.h>

namespace {

// Gives the abstract TVUDiXmlWriter the smallest concrete form, with default options and a
// GerarXml that only returns true, so the tests can call its node builders directly. They compare
// the XML of the built nodes and the alerts collected in ListaDeAlertas, which adds up over the
// calls on one writer. The reader functions are then run on built nodes and on parsed text, which
// shows that values survive the round trip and how absent or irregular content is treated.
class EventoWriter : public TVUDiXmlWriter {
 public:
  std::unique_ptr<TVUDiXmlWriterOptions> CriarOpcoes() override { return std::make_unique<TVUDiXmlWriterOptions>(); }
  bool GerarXml() override { return true; }
};

// "(none)" marks a null node, so that no node at all can be told from an empty element such as
// <f/>.
std::string Xml(const std::unique_ptr<TVUDiXmlNode> &node) { return node ? node->OuterXml() : "(none)"; }

TEST(TVUDiXmlWriterTest, FieldNodesByKindAndEmptyRules) {
  struct Case {
    const char *behaviour;
    TTipoCampoNo tipo;
    // With ocorrencias 1 an empty value still gives an element, with 0 it gives none, and with -1
    // even the value "x" is dropped. min also sets the padding of integers: 7 with min 3 becomes
    // 007.
    int16_t min, max, ocorrencias;
    DfeValue valor;
    const char *xml;
  };
  using K = TTipoCampoNo;
  // Day and month differ, so a layout that swapped them would show: the US form must read
  // 03/05/2024.
  const DfeDateTime moment = DfeDateTime::Encode(2024, 3, 5, 14, 7, 9);
  const Case cases[] = {
      {"str trimmed", K::tcStr, 1, 60, 1, " a ", "<f>a</f>"},
      {"int padded", K::tcInt, 3, 3, 1, 7, "<f>007</f>"},
      {"de2", K::tcDe2, 1, 15, 1, 10.5, "<f>10.50</f>"},
      {"date-time", K::tcDatHor, 19, 19, 1, moment, "<f>2024-03-05T14:07:09</f>"},
      {"date-time CFe", K::tcDatHorCFe, 14, 14, 1, moment, "<f>20240305140709</f>"},
      {"US date", K::tcDatEUA, 10, 10, 1, moment, "<f>03/05/2024</f>"},
      {"logical", K::tcLogico, 4, 5, 1, false, "<f>false</f>"},
      {"escaping is the document's", K::tcStr, 1, 60, 1, "A & B", "<f>A &amp; B</f>"},
      {"required empty is an empty element", K::tcStr, 1, 60, 1, "", "<f/>"},
      {"optional empty is none", K::tcStr, 1, 60, 0, "", "(none)"},
      {"optional zero decimal is none", K::tcDe2, 1, 15, 0, 0.0, "(none)"},
      {"negative occurrence is none", K::tcStr, 1, 60, -1, "x", "(none)"},
  };
  for (const auto &c : cases) {
    // A new writer for each case keeps alerts and options from carrying over.
    EventoWriter w;
    EXPECT_EQ(Xml(w.AdicionarNo(c.tipo, "P01", "f", c.min, c.max, c.ocorrencias, c.valor)), c.xml) << c.behaviour;
  }
}

TEST(TVUDiXmlWriterTest, PrefixAttributeAndFilter) {
  EventoWriter w;
  w.PrefixoPadrao = "p";
  EXPECT_EQ(w.AdicionarNo(TTipoCampoNo::tcInt, "HP03", "tpAmb", 1, 1, 1, 2)->Name(), "p:tpAmb");
  // The prefix applies to later nodes too, so it is cleared before names without one are expected.
  w.PrefixoPadrao.clear();
  // The last argument is split at "=" into the attribute's name and value.
  auto no = w.AdicionarNo(TTipoCampoNo::tcStr, "HP04", "evento", 1, 60, 1, "x", "", true, "versao=1.00");
  EXPECT_EQ(no->Attributes().GetItem("versao")->Content(), "1.00");
  // Accents are dropped, the double blank shrinks to one and the CRLF becomes a semicolon.
  EXPECT_EQ(Xml(w.AdicionarNo(TTipoCampoNo::tcStr, "HP05", "xCorrecao", 1, 999, 1, "Ação  nova\r\nlinha")),
            "<xCorrecao>Acao nova;linha</xCorrecao>");
  w.Opcoes().SomenteValidar = true;
  // Under SomenteValidar this required but empty value gives no node, yet its alert is still
  // recorded.
  EXPECT_EQ(w.AdicionarNo(TTipoCampoNo::tcStr, "HP06", "f", 2, 60, 1, ""), nullptr);
  ASSERT_EQ(w.ListaDeAlertas.size(), 1u);
  // The %TAGNIVEL% marker stays in the text as it is, and the parentheses are empty because no
  // description was passed.
  EXPECT_EQ(w.ListaDeAlertas[0], "TAG:%TAGNIVEL% ID:HP06/f() - Nenhum valor informado.");
}

TEST(TVUDiXmlWriterTest, ShortValueAlertNeedsTwoCharacters) {
  EventoWriter w;
  // One character is below the minimum of 2 but raises no alert; "xy" against a minimum of 3 does.
  w.AdicionarNo(TTipoCampoNo::tcStr, "A", "f", 2, 60, 1, "x");
  EXPECT_TRUE(w.ListaDeAlertas.empty());
  w.AdicionarNo(TTipoCampoNo::tcStr, "A", "f", 3, 60, 1, "xy", "Campo");
  ASSERT_EQ(w.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(w.ListaDeAlertas[0], "TAG:%TAGNIVEL% ID:A/f(Campo) - Tamanho menor que o mínimo permitido [xy].");
}

TEST(TVUDiXmlWriterTest, CnpjOrCpfNode) {
  EventoWriter w;
  // Punctuation is stripped first, and the number of digits then picks the element: 11 give CPF,
  // 14 give CNPJ.
  EXPECT_EQ(Xml(w.AdicionarNoCNPJCPF("HP08", "HP09", "111.444.777-35")), "<CPF>11144477735</CPF>");
  EXPECT_EQ(Xml(w.AdicionarNoCNPJCPF("HP08", "HP09", "11222333000181")), "<CNPJ>11222333000181</CNPJ>");
  EXPECT_TRUE(w.ListaDeAlertas.empty());
  // Only the last check digit differs from the valid number above. The node is written all the
  // same; the error appears solely as an alert, so callers have to look at the list.
  EXPECT_EQ(Xml(w.AdicionarNoCNPJCPF("HP08", "HP09", "11222333000182")), "<CNPJ>11222333000182</CNPJ>");
  ASSERT_EQ(w.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(w.ListaDeAlertas[0], "TAG:%TAGNIVEL% ID:HP08/CNPJ(CNPJ) - Conteúdo inválido.");
  // Three digits fit neither kind, so the alert carries both field ids and both names.
  w.AdicionarNoCNPJCPF("HP08", "HP09", "123", true, false);
  EXPECT_EQ(w.ListaDeAlertas.back(), "TAG:%TAGNIVEL% ID:HP08-HP09/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido.");
}

TEST(TVUDiXmlWriterTest, DocumentOfTheWriterHasNoDeclaration) {
  EventoWriter w;
  w.Document().SetRoot(w.CriarElemento("envEvento", "http://www.portalfiscal.inf.br/nfe"));
  w.Document().Root()->AppendChild(w.AdicionarNo(TTipoCampoNo::tcStr, "P", "idLote", 1, 15, 1, "1"));
  w.Document().Root()->AppendChild(w.AdicionarNo(TTipoCampoNo::tcStr, "P", "vazio", 0, 15, 1, ""));
  // A null child is ignored, which lets callers pass on the result of AdicionarNo for an optional
  // field without a check.
  w.Document().Root()->AppendChild(nullptr);
  // The whole document writes the empty element as a pair and ends in a line break, whereas
  // OuterXml of a single node gives the short form.
  EXPECT_EQ(w.Document().Xml(),
            "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>1</idLote><vazio></vazio></envEvento>\n");
  EXPECT_EQ(w.ObterNomeArquivo(), "");
}

TEST(TVUDiXmlWriterTest, SignatureNodeIsReadBack) {
  EventoWriter w;
  TSignature s;
  s.URI = "#ID110111";
  s.DigestValue = "digest";
  s.SignatureValue = "valor";
  s.X509Certificate = "cert";
  auto node = w.AdicionarNoSignature(s);
  const std::string xml = node->OuterXml();
  EXPECT_EQ(xml.rfind("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                      "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>",
                      0),
            0u);
  TSignature lida;
  // Reads the node just built, without going through text.
  LerNoSignature(node.get(), lida);
  EXPECT_EQ(lida.URI, "#ID110111");
  EXPECT_EQ(lida.DigestValue, "digest");
  EXPECT_EQ(lida.SignatureValue, "valor");
  EXPECT_EQ(lida.X509Certificate, "cert");

  TVUDiXmlDocument prefixado;
  // The reader must find the elements by local name despite the ds prefix, and trim the blanks
  // around the digest.
  prefixado.LoadFromXml(
      "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo><ds:Reference URI=\"#a\">"
      "<ds:DigestValue> d </ds:DigestValue></ds:Reference></ds:SignedInfo><ds:SignatureValue>s</ds:SignatureValue>"
      "<ds:KeyInfo><ds:X509Data><ds:X509Certificate>c</ds:X509Certificate></ds:X509Data></ds:KeyInfo>"
      "</ds:Signature>");
  TSignature p;
  LerNoSignature(prefixado.Root(), p);
  // Joins the four fields into one comparison: "#a", "d", "s" and "c".
  EXPECT_EQ(p.URI + p.DigestValue + p.SignatureValue + p.X509Certificate, "#adsc");
  // A null node leaves the record untouched, so values from an earlier read remain in it.
  LerNoSignature(nullptr, p);
  EXPECT_EQ(p.URI, "#a");
}

TEST(ConteudoNoTest, ReadsBackWhatTheWriterWrites) {
  EventoWriter w;
  const DfeDateTime moment = DfeDateTime::Encode(2024, 3, 5, 14, 7, 9);
  struct Case {
    const char *behaviour;
    TTipoCampoNo tipo;
    DfeValue valor;
  };
  using K = TTipoCampoNo;
  // The int64 value is 2^53 + 1, which a double cannot hold, so a detour through floating point
  // would come back as ...992. Pure times sit on 1899-12-30, the date the reader gives to a time
  // without a day.
  const Case cases[] = {
      {"int", K::tcInt, 123},           {"int64", K::tcInt64, int64_t{9007199254740993}},
      {"de2", K::tcDe2, 10.5},          {"de10", K::tcDe10, 0.1234567891},
      {"date", K::tcDat, DfeDateTime::Encode(2024, 3, 5)},
      {"date-time", K::tcDatHor, moment}, {"date CFe", K::tcDatCFe, DfeDateTime::Encode(2024, 3, 5)},
      {"date-time CFe", K::tcDatHorCFe, moment}, {"due date", K::tcDatVcto, DfeDateTime::Encode(2024, 3, 5)},
      {"US date", K::tcDatEUA, DfeDateTime::Encode(2024, 3, 5)},
      {"time", K::tcHor, DfeDateTime::Encode(1899, 12, 30, 14, 7, 9)},
      {"time CFe", K::tcHorCFe, DfeDateTime::Encode(1899, 12, 30, 14, 7, 9)},
      {"logical", K::tcLogico, true},   {"text", K::tcStr, "Pão & Cia"},
  };
  for (const auto &c : cases) {
    // The final false keeps the text filter out, as "Pão & Cia" must come back with its accent.
    auto node = w.AdicionarNo(c.tipo, "X", "f", 0, 30, 1, c.valor, "", false);
    ASSERT_NE(node, nullptr) << c.behaviour;
    const DfeValue lido = ConteudoNo(node.get(), c.tipo);
    EXPECT_EQ(lido.AsString(), c.valor.AsString()) << c.behaviour;
  }
}

// A missing node reads as the empty value of the requested type, not as an error.
TEST(ConteudoNoTest, AbsentNodesAndSpecialForms) {
  EXPECT_EQ(ConteudoNo(nullptr, TTipoCampoNo::tcStr).AsString(), "");
  EXPECT_EQ(ConteudoNo(nullptr, TTipoCampoNo::tcInt).AsInteger(), 0);
  EXPECT_EQ(ConteudoNo(nullptr, TTipoCampoNo::tcDatHor).AsDateTime(), DfeDateTime{});
  EXPECT_FALSE(ConteudoNo(nullptr, TTipoCampoNo::tcLogico).AsBoolean());

  TVUDiXmlDocument doc;
  doc.LoadFromXml(
      "<r><v>1.234,56</v><dh>2024-03-05T14:07:09.123-03:00</dh><z>0000-00-00</z><ym>202403</ym>"
      "<i>R$ 1.234</i><h>14:07:xx</h><n>1050</n><bad>ontem</bad></r>");
  auto &c = doc.Root()->Childrens();
  // The point separates thousands and the comma decimals, hence 1234.56.
  EXPECT_DOUBLE_EQ(ConteudoNo(c.Find("v"), TTipoCampoNo::tcDe2).AsFloat(), 1234.56);
  // The fraction and the -03:00 offset are dropped; the clock time is kept, not converted.
  EXPECT_EQ(ConteudoNo(c.Find("dh"), TTipoCampoNo::tcDatHor).AsDateTime(), DfeDateTime::Encode(2024, 3, 5, 14, 7, 9));
  EXPECT_EQ(ConteudoNo(c.Find("z"), TTipoCampoNo::tcDat).AsDateTime(), DfeDateTime{});
  // Year and month alone give the first day of that month.
  EXPECT_EQ(ConteudoNo(c.Find("ym"), TTipoCampoNo::tcDat).AsDateTime(), DfeDateTime::Encode(2024, 3, 1));
  EXPECT_EQ(ConteudoNo(c.Find("i"), TTipoCampoNo::tcInt).AsInteger(), 1234);
  // Unreadable seconds count as 0 while hours and minutes are kept.
  EXPECT_EQ(ConteudoNo(c.Find("h"), TTipoCampoNo::tcHor).AsDateTime(), DfeDateTime::Encode(1899, 12, 30, 14, 7, 0));
  // The flag says that the digits carry no decimal separator: for a two-decimal type the last two
  // are decimals, so 1050 reads as 10.50.
  c.Find("n")->FloatIsIntString = true;
  EXPECT_DOUBLE_EQ(ConteudoNo(c.Find("n"), TTipoCampoNo::tcDe2).AsFloat(), 10.5);
  // Text that is no date at all throws, unlike an absent node or a date of zeros.
  EXPECT_THROW(ConteudoNo(c.Find("bad"), TTipoCampoNo::tcDat), EDFeConvertError);
}

TEST(NodeReadersTest, AttributesCnpjCpfAndCodes) {
  TVUDiXmlDocument doc;
  doc.LoadFromXml("<r a=\" 1 \"><dest><CNPJ></CNPJ><CPF>11144477735</CPF></dest></r>");
  EXPECT_EQ(ConteudoAtributo(doc.Root()->Attributes().GetItem("a")), "1");
  EXPECT_EQ(ConteudoAtributo(nullptr), "");
  // An empty CNPJ does not count, so the reader goes on to the CPF.
  EXPECT_EQ(ConteudoCNPJCPF(doc.Root()->Childrens().Find("dest")), "11144477735");

  bool ok = true;
  EXPECT_EQ(TextoParaTipoAmbienteXml(ok, "2"), TVUDiTipoAmbiente::taHomologacao);
  EXPECT_TRUE(ok);
  // An unknown code still returns a usable value, taProducao, so only ok tells the caller that the
  // text was not recognised.
  EXPECT_EQ(TextoParaTipoAmbienteXml(ok, "3"), TVUDiTipoAmbiente::taProducao);
  EXPECT_FALSE(ok);
  EXPECT_EQ(TipoAmbienteXmlParaTexto(TVUDiTipoAmbiente::taHomologacao), "2");
  // "B" also shows that case does not matter, and ok is false on entry from the call above.
  EXPECT_EQ(TextoParaValorXml(ok, "B", {"a", "b", "b"}, std::vector<int>{1, 2, 3}), 3) << "the last match";
  // The last match wins in this direction as well: 2 stands at positions 1 and 2, and the text at
  // position 2 is returned.
  EXPECT_EQ(ValorParaTextoXml(2, {"a", "b", "c"}, std::vector<int>{1, 2, 2}), "c");
  EXPECT_EQ(ValorParaTextoXml(9, {"a"}, std::vector<int>{1}), "");
  EXPECT_EQ(NormalizarTextoLogico("TRUE"), "True");
  // Text other than "true" is not rejected but becomes "False", even a word that means yes.
  EXPECT_EQ(NormalizarTextoLogico("sim"), "False");
}

}  // namespace
