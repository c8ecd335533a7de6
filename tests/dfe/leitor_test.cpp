// TLeitor: group extraction, field reading by kind, attributes, and reading back what TGerador writes.
#include "dfe/leitor.h"

#include <gtest/gtest.h>

#include "dfe/gerador.h"
#include "support/test_paths.h"

namespace {

// Two det items let the tests pick by position, and their vProd values use different notations:
// 10.50 with a decimal point, 1.234,56 with thousands point and decimal comma. There is no cobr
// and no xFant, so both serve as absent names.
const char *const kNota =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe3524\" versao=\"4.00\">"
    "<ide><cUF>35</cUF><dhEmi>2024-03-05T14:07:09-03:00</dhEmi></ide>"
    "<emit><CNPJ>11222333000181</CNPJ><xNome>A &amp; B</xNome></emit>"
    "<dest><CPF>11144477735</CPF></dest>"
    "<det nItem=\"1\"><prod><vProd>10.50</vProd></prod></det>"
    "<det nItem=\"2\"><prod><vProd>1.234,56</vProd></prod></det>"
    "</infNFe></NFe>";

TEST(TLeitorTest, ExtractsGroupsWithAttributesAndItems) {
  TLeitor l;
  l.Arquivo = kNota;
  // The extracted text keeps the group's own tags, attributes included, so rAtributo can read them
  // afterwards.
  const std::string inf = l.rExtrai(1, "infNFe");
  EXPECT_EQ(inf.rfind("<infNFe Id=\"NFe3524\" versao=\"4.00\">", 0), 0u);
  EXPECT_EQ(inf.substr(inf.size() - 9), "</infNFe>");
  // The last argument picks the occurrence, counted from 1.
  EXPECT_EQ(l.rExtrai(2, "det", "", 2), "<det nItem=\"2\"><prod><vProd>1.234,56</vProd></prod></det>");
  // Asking for a third det when there are two returns an empty string and also empties Grupo, so
  // later field reads find nothing instead of reusing the previous item.
  EXPECT_EQ(l.rExtrai(2, "det", "", 3), "");
  EXPECT_EQ(l.Grupo, "");
  EXPECT_EQ(l.rExtrai(1, "cobr"), "");
  // An absent group is a normal result, but a level of 11 is a caller's mistake and raises.
  EXPECT_THROW(l.rExtrai(11, "x"), std::out_of_range);
}

TEST(TLeitorTest, ReadsFieldsByKind) {
  TLeitor l;
  l.Arquivo = kNota;
  // rExtrai leaves the group in Grupo, which is where rCampo looks.
  l.rExtrai(1, "infNFe");
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcInt, "cUF").AsInteger(), 35);
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, "xNome").AsString(), "A & B");
  // tcEsp returns the content with its entities untouched, while tcStr decodes them.
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcEsp, "xNome").AsString(), "A &amp; B");
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, "xFant").AsString(), "");
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, "XNOME").AsString(), "A & B") << "field names ignore case";
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcDatHor, "dhEmi").AsDateTime(), DfeDateTime::Encode(2024, 3, 5, 14, 7, 9));
  // A missing date gives the default DfeDateTime rather than an error.
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcDat, "dFab").AsDateTime(), DfeDateTime{});
  l.rExtrai(2, "det", "", 1);
  EXPECT_DOUBLE_EQ(l.rCampo(TpcnTipoCampo::tcDe2, "vProd").AsFloat(), 10.5);
  // The current Grupo is item 1 and holds no second det, so this call works only because level 2
  // does not search in the last group extracted.
  l.rExtrai(2, "det", "", 2);
  // The point is dropped as a thousands mark and the comma becomes the decimal mark: 1.234,56
  // reads as 1234.56.
  EXPECT_DOUBLE_EQ(l.rCampo(TpcnTipoCampo::tcDe2, "vProd").AsFloat(), 1234.56);
  EXPECT_EQ(l.rAtributo("nItem", "det"), "2");
}

TEST(TLeitorTest, ImpliedDecimals) {
  TLeitor l;
  // With this flag the content is plain digits and the field kind supplies the decimals: 1050 as
  // tcDe2 is 1050 / 100 = 10.5, and 5 as tcDe3 is 5 / 1000 = 0.005. Content with a separator, such
  // as 1,0, raises.
  l.FloatIsIntString = true;
  l.Grupo = "<g><vProd>1050</vProd><vX>5</vX><bad>1,0</bad></g>";
  EXPECT_DOUBLE_EQ(l.rCampo(TpcnTipoCampo::tcDe2, "vProd").AsFloat(), 10.5);
  EXPECT_DOUBLE_EQ(l.rCampo(TpcnTipoCampo::tcDe3, "vX").AsFloat(), 0.005);
  EXPECT_THROW(l.rCampo(TpcnTipoCampo::tcDe2, "bad"), EDFeConvertError);
}

TEST(TLeitorTest, StopTagKeepsTheIssuersField) {
  TLeitor l;
  l.Grupo = "<infNFe><emit><CNPJ>11222333000181</CNPJ></emit><dest><CNPJ>99</CNPJ></dest></infNFe>";
  // The third argument names a tag where the search ends, so a field found only from dest onwards
  // counts as absent.
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, "CNPJ", "dest").AsString(), "11222333000181");
  // The issuer now has a CPF only. The CNPJ inside dest must not be taken for the issuer's, and
  // rCampoCNPJCPF falls back to the CPF, 1.
  l.Grupo = "<infNFe><emit><CPF>1</CPF></emit><dest><CNPJ>99</CNPJ></dest></infNFe>";
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, "CNPJ", "dest").AsString(), "");
  EXPECT_EQ(l.rCampoCNPJCPF("dest"), "1");
}

TEST(TLeitorTest, FieldWithAttributes) {
  TLeitor l;
  l.Grupo = "<g><a x=\"1\">abc</a></g>";
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, "a").AsString(), "abc");
}

TEST(TLeitorTest, AttributeOfTheTagAskedFor) {
  TLeitor l;
  // The first Id belongs to another element, so a search for the attribute name alone would return
  // outro. Values may stand in single or double quotes, and their references are decoded: the q
  // attribute becomes <A&.
  l.Grupo = "<NFe><x Id=\"outro\"/><infNFe versao='4.00' Id=\"NFe123\"><a q=\"&lt;&#x41;&amp;\"/></infNFe></NFe>";
  EXPECT_EQ(l.rAtributo("Id", "infNFe"), "NFe123");
  EXPECT_EQ(l.rAtributo("versao", "infNFe"), "4.00");
  EXPECT_EQ(l.rAtributo("q", "a"), "<A&");
  // An unknown attribute and an empty name both give an empty string.
  EXPECT_EQ(l.rAtributo("nada", "infNFe"), "");
  EXPECT_EQ(l.rAtributo("", "infNFe"), "");
}

TEST(TLeitorTest, CharacterReferences) {
  TLeitor l;
  // Named, decimal and hexadecimal references are mixed: 65 is A and hexadecimal 42 is 66, B. An
  // unknown name or invalid digits stay in the text as written.
  l.Grupo = "<g><t>&Aacute;gua &ccedil; &#65;&#x42; &euro; &foo; &#xZZ;</t></g>";
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, "t").AsString(), "Água ç AB € &foo; &#xZZ;");
}

TEST(TLeitorTest, DateAndTimeForms) {
  struct Case {
    const char *behaviour;
    TpcnTipoCampo tipo;
    const char *conteudo;
    DfeDateTime esperado;
  };
  using K = TpcnTipoCampo;
  // Slashed dates put the day first, so 05/03/2024 is 5 March. Of the two digits-only forms,
  // tcDatCFe starts with the year and tcDatBol with the day. Kinds with a time alone get the date
  // 30 December 1899, day zero of a Delphi TDateTime.
  const Case cases[] = {
      {"date", K::tcDat, "2024-03-05", DfeDateTime::Encode(2024, 3, 5)},
      {"date-time with slashes", K::tcDatHor, "05/03/2024 14:07:09", DfeDateTime::Encode(2024, 3, 5, 14, 7, 9)},
      {"date-time with slashes, no separator", K::tcDatHor, "05/03/202414:07:09", DfeDateTime::Encode(2024, 3, 5, 14, 7, 9)},
      {"date-time without seconds", K::tcDatHor, "2024-03-05T14:07", DfeDateTime::Encode(2024, 3, 5, 14, 7, 0)},
      {"date CFe", K::tcDatCFe, "20240305", DfeDateTime::Encode(2024, 3, 5)},
      {"due date", K::tcDatVcto, "05/03/2024", DfeDateTime::Encode(2024, 3, 5)},
      {"bank date", K::tcDatBol, "05032024", DfeDateTime::Encode(2024, 3, 5)},
      {"date-time CFe", K::tcDatHorCFe, "20240305140709", DfeDateTime::Encode(2024, 3, 5, 14, 7, 9)},
      {"time", K::tcHor, "14:07:09", DfeDateTime::Encode(1899, 12, 30, 14, 7, 9)},
      {"time CFe", K::tcHorCFe, "140709", DfeDateTime::Encode(1899, 12, 30, 14, 7, 9)},
  };
  for (const auto &c : cases) {
    TLeitor l;
    l.Grupo = std::string("<g><f>") + c.conteudo + "</f></g>";
    EXPECT_EQ(l.rCampo(c.tipo, "f").AsDateTime(), c.esperado) << c.behaviour;
  }
  TLeitor l;
  l.Grupo = "<g><f>ontem</f></g>";
  // Content that is present but not a date raises, unlike an absent field, which gives the
  // default.
  EXPECT_THROW(l.rCampo(TpcnTipoCampo::tcDat, "f"), EDFeConvertError);
}

TEST(TLeitorTest, KindsNotReadRaise) {
  TLeitor l;
  l.Grupo = "<g><f>true</f></g>";
  try {
    l.rCampo(TpcnTipoCampo::tcBoolStr, "f");
    // Reached only if nothing was thrown; without it a silent return would pass the test.
    FAIL();
  } catch (const Exception &e) {
    // The message shows the tag name in capitals, followed by the content that was refused.
    EXPECT_EQ(e.Message(), "Tag <F> com conteúdo inválido. true");
  }
}

TEST(TLeitorTest, GroupStoreAndRestore) {
  TLeitor l;
  l.Arquivo = "<a><b>1</b></a>";
  // Nothing has been stored yet, so the restore falls back to the whole Arquivo.
  l.GroupRestore();
  EXPECT_EQ(l.Grupo, l.Arquivo);
  l.rExtrai(1, "b");
  l.GroupStore();
  // Grupo holds just the b element here; level 1 still finds a because it searches from Arquivo.
  // The restore then brings back the stored group in place of this one.
  l.rExtrai(1, "a");
  l.GroupRestore(false);
  EXPECT_EQ(l.Grupo, "<b>1</b>");
  // Positions count from 1, which leaves 0 free to mean not found.
  EXPECT_EQ(TLeitor::PosLast("b", "abcb"), 4);
  EXPECT_EQ(TLeitor::PosLast("z", "abcb"), 0);
}

TEST(TLeitorTest, ReadsBackWhatTheGeneratorWrites) {
  const DfeDateTime moment = DfeDateTime::Encode(2024, 12, 31, 23, 59, 58);
  TGerador g;
  g.wGrupo("infNFe Id=\"NFe1\" versao=\"4.00\"", "A01");
  // The accent is lost on writing, so Pão comes back as Pao; the markup characters are escaped and
  // return unchanged.
  g.wCampo(TpcnTipoCampo::tcStr, "C03", "xNome", 1, 60, 1, "Pão & <Cia> \"x\" 'y'");
  g.wCampo(TpcnTipoCampo::tcInt, "B03", "cNF", 8, 8, 1, 123);
  // This is 2^53 + 1, which a double cannot hold, so a conversion through floating point on either
  // side would change the last digit.
  g.wCampo(TpcnTipoCampo::tcInt64, "B04", "big", 1, 20, 1, int64_t{9007199254740993});
  // Currency keeps four decimals, so raw 1234567 is 123.4567; the two-decimal kind rounds it to
  // 123.46.
  g.wCampo(TpcnTipoCampo::tcDe2, "W16", "vNF", 1, 15, 1, Currency::FromRaw(1234567));
  g.wCampo(TpcnTipoCampo::tcDe10, "I10", "vUn", 1, 21, 1, 0.1234567891);
  g.wCampo(TpcnTipoCampo::tcDatHor, "B09", "dhEmi", 19, 19, 1, moment);
  g.wCampo(TpcnTipoCampo::tcDat, "B10", "dSai", 10, 10, 1, moment);
  g.wCampo(TpcnTipoCampo::tcHor, "B11", "hSai", 8, 8, 1, moment);
  // The punctuation is removed on writing: the reader gets the 11 digits alone.
  g.wCampoCNPJCPF("C02", "C02a", "111.444.777-35");
  g.wGrupo("/infNFe");

  TLeitor l;
  l.Arquivo = g.ArquivoFormatoXML;
  l.rExtrai(1, "infNFe");
  EXPECT_EQ(l.rAtributo("Id", "infNFe"), "NFe1");
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, "xNome").AsString(), "Pao & <Cia> \"x\" 'y'");
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcInt, "cNF").AsInteger(), 123);
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcInt64, "big").AsInteger(), 9007199254740993);
  EXPECT_DOUBLE_EQ(l.rCampo(TpcnTipoCampo::tcDe2, "vNF").AsFloat(), 123.46);
  EXPECT_DOUBLE_EQ(l.rCampo(TpcnTipoCampo::tcDe10, "vUn").AsFloat(), 0.1234567891);
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcDatHor, "dhEmi").AsDateTime(), moment);
  // The same moment was written three ways: the date kind comes back at midnight, and the time
  // kind comes back on day zero.
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcDat, "dSai").AsDateTime(), DfeDateTime::Encode(2024, 12, 31));
  EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcHor, "hSai").AsDateTime(), DfeDateTime::Encode(1899, 12, 30, 23, 59, 58));
  EXPECT_EQ(l.rCampoCNPJCPF(), "11144477735");
}

TEST(TLeitorTest, LoadsAFileAsUtf8WithCrLfLines) {
  testsupport::TempDir dir;
  // The file starts with a UTF-8 byte order mark and has a bare line feed; the mark is dropped and
  // the line feed becomes CR LF.
  testsupport::WriteFile(dir / "n.xml", "\xEF\xBB\xBF<a>1</a>\n<b/>");
  TLeitor l;
  EXPECT_TRUE(l.CarregarArquivo((dir / "n.xml").string()));
  EXPECT_EQ(l.Arquivo, "<a>1</a>\r\n<b/>");
  // A lone E3 byte followed by o is not valid UTF-8, so the file is taken as ANSI and the byte
  // becomes the pair C3 A3.
  testsupport::WriteFile(dir / "ansi.xml", "<a>P\xE3o</a>");
  l.CarregarArquivo((dir / "ansi.xml").string());
  EXPECT_EQ(l.Arquivo, "<a>P\xC3\xA3o</a>") << "an ANSI file reads as UTF-8";
  // A missing file raises; it is not reported through the return value.
  EXPECT_THROW(l.CarregarArquivo((dir / "none.xml").string()), Exception);
}

}  // namespace
