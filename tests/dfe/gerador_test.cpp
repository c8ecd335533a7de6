// TGerador: field formats by kind, the empty-field rules, length alerts, the text filter and group tags.
#include "dfe/gerador.h"

#include <gtest/gtest.h>

#include "support/test_paths.h"

namespace {

// Drives TGerador, which builds XML text from typed field calls and group tags, and
// FiltrarTextoGerador, the filter for its text content. A field call formats the value by kind,
// applies the occurrence rule for empty values, may add an alert to ListaDeAlertas and appends the
// element to ArquivoFormatoXML. Groups opened and closed with wGrupo build the level path that
// alerts quote. An alert does not stop the output: a wrong or overlong value is still written.
// Text and alerts pile up in the generator, so the table tests build a new one for each case.
struct FieldCase {
  const char *behaviour;
  TpcnTipoCampo tipo;
  // With ocorrencias 0 an empty value writes nothing, with 1 it writes an empty element or a
  // formatted zero, and a negative number skips even a filled field.
  int16_t min, max, ocorrencias;
  DfeValue valor;
  const char *xml;
};

TEST(TGeradorTest, FormatsEachFieldKind) {
  using K = TpcnTipoCampo;
  const DfeDateTime moment = DfeDateTime::Encode(2024, 3, 5, 14, 7, 9);
  // Rounding goes by the decimal as written: the double 2.675 lies just under that value, yet de2
  // gives 2.68. Currency raw 100050 is 10.005 and gives 10.01. Unreadable text counts as 0 for the
  // number kinds. tcHor looks at the time part alone, so 2024-01-01 at midnight is empty for it.
  const FieldCase cases[] = {
      {"str is trimmed", K::tcStr, 0, 60, 1, "  abc ", "<f>abc</f>"},
      {"strOrig keeps blanks (filter trims them)", K::tcStrOrig, 0, 60, 1, " a ", "<f>a</f>"},
      {"numStr is padded to min", K::tcNumStr, 3, 3, 1, "7", "<f>007</f>"},
      {"int text 007 parses and pads back", K::tcInt, 3, 3, 1, "007", "<f>007</f>"},
      {"int of a non-number is 0", K::tcInt, 1, 3, 1, "abc", "<f>0</f>"},
      {"int64 holds big numbers", K::tcInt64, 1, 20, 1, int64_t{12345678901234}, "<f>12345678901234</f>"},
      {"date", K::tcDat, 10, 10, 1, moment, "<f>2024-03-05</f>"},
      {"date CFe", K::tcDatCFe, 8, 8, 1, moment, "<f>20240305</f>"},
      {"date due", K::tcDatVcto, 10, 10, 1, moment, "<f>05/03/2024</f>"},
      {"date-time", K::tcDatHor, 19, 19, 1, moment, "<f>2024-03-05T14:07:09</f>"},
      {"date-time CFe", K::tcDatHorCFe, 14, 14, 1, moment, "<f>20240305140709</f>"},
      {"time", K::tcHor, 8, 8, 1, moment, "<f>14:07:09</f>"},
      {"time CFe", K::tcHorCFe, 6, 6, 1, moment, "<f>140709</f>"},
      {"date from ISO text", K::tcDat, 10, 10, 1, "2024-03-05", "<f>2024-03-05</f>"},
      {"bool", K::tcBoolStr, 4, 5, 1, true, "<f>true</f>"},
      {"de1", K::tcDe1, 1, 15, 1, 2.25, "<f>2.3</f>"},
      {"de2 half away from zero", K::tcDe2, 1, 15, 1, 2.675, "<f>2.68</f>"},
      {"de2 negative half away from zero", K::tcDe2, 1, 15, 1, -0.125, "<f>-0.13</f>"},
      {"de2 of Currency is exact", K::tcDe2, 1, 15, 1, Currency::FromRaw(100050), "<f>10.01</f>"},
      {"de3", K::tcDe3, 1, 15, 1, 1.0, "<f>1.000</f>"},
      {"de4", K::tcDe4, 1, 15, 1, 0.5, "<f>0.5000</f>"},
      {"de6", K::tcDe6, 1, 21, 1, 1.234567891, "<f>1.234568</f>"},
      {"de8", K::tcDe8, 1, 21, 1, 3.0, "<f>3.00000000</f>"},
      {"de10", K::tcDe10, 1, 21, 1, 0.1, "<f>0.1000000000</f>"},
      {"de2 from unreadable text is 0.00", K::tcDe2, 1, 15, 1, "x", "<f>0.00</f>"},
      {"optional decimal 0 writes nothing", K::tcDe2, 1, 15, 0, 0.0, ""},
      {"required decimal 0 writes 0.00", K::tcDe2, 1, 15, 1, 0.0, "<f>0.00</f>"},
      {"optional int 0 writes nothing", K::tcInt, 1, 3, 0, 0, ""},
      {"optional empty str writes nothing", K::tcStr, 0, 60, 0, "", ""},
      {"required empty str writes the short empty element", K::tcStr, 1, 60, 1, "", "<f/>"},
      {"optional zero date writes nothing", K::tcDat, 10, 10, 0, DfeDateTime{}, ""},
      {"required zero date-time is empty", K::tcDatHor, 19, 19, 1, DfeDateTime{}, "<f/>"},
      {"optional zero time writes nothing", K::tcHor, 8, 8, 0, DfeDateTime::Encode(2024, 1, 1), ""},
      {"negative occurrence skips the field", K::tcStr, 1, 60, -1, "x", ""},
  };
  for (const auto &c : cases) {
    TGerador g;
    g.wCampo(c.tipo, "A01", "f", c.min, c.max, c.ocorrencias, c.valor, "Campo");
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml) << c.behaviour;
  }
}

struct AlertCase {
  const char *behaviour;
  TpcnTipoCampo tipo;
  int16_t min, max, ocorrencias;
  DfeValue valor;
  bool suprimir;
  std::string alerta;  // empty: no alert
};

TEST(TGeradorTest, RaisesLengthAndEmptyAlerts) {
  using K = TpcnTipoCampo;
  const std::string longo(61, 'x');
  // For decimals, max 13 lets 14 characters pass because the separator is not counted:
  // 12345678901.25 has 11 + 1 + 2. With SuprimirDecimais on, the same text is held to 13 and
  // raises the alert. An empty tcEsp is invalid even when optional.
  const AlertCase cases[] = {
      {"required empty with min 1", K::tcStr, 1, 60, 1, "", false,
       "TAG: ID:B01/f(Campo) - Nenhum valor informado."},
      {"required empty with min 0 raises nothing", K::tcStr, 0, 60, 1, "", false, ""},
      {"short value carries itself", K::tcStr, 3, 60, 1, "ab", false,
       "TAG: ID:B01/f(Campo) - Tamanho menor que o mínimo permitido [ab]."},
      {"long value carries itself", K::tcStr, 1, 60, 1, longo, false,
       "TAG: ID:B01/f(Campo) - Tamanho maior que o máximo permitido [" + longo + "]."},
      {"de2 max 13 allows 14 characters", K::tcDe2, 1, 13, 1, 12345678901.25, false, ""},
      {"de2 max 13 rejects 15 characters", K::tcDe2, 1, 13, 1, 123456789012.25, false,
       "TAG: ID:B01/f(Campo) - Tamanho maior que o máximo permitido [123456789012.25]."},
      {"de2 with SuprimirDecimais does not count the separator", K::tcDe2, 1, 13, 1, 12345678901.25, true,
       "TAG: ID:B01/f(Campo) - Tamanho maior que o máximo permitido [12345678901.25]."},
      {"esp with non-digits", K::tcEsp, 0, 14, 1, "12a", false, "TAG: ID:B01/f(Campo) - Conteúdo inválido."},
      {"optional empty esp is still invalid", K::tcEsp, 0, 14, 0, "", false,
       "TAG: ID:B01/f(Campo) - Conteúdo inválido."},
  };
  for (const auto &c : cases) {
    TGerador g;
    g.Opcoes.SuprimirDecimais = c.suprimir;
    g.wCampo(c.tipo, "B01", "f", c.min, c.max, c.ocorrencias, c.valor, "Campo");
    if (c.alerta.empty()) {
      EXPECT_TRUE(g.ListaDeAlertas.empty()) << c.behaviour;
    } else {
      ASSERT_EQ(g.ListaDeAlertas.size(), 1u) << c.behaviour;
      EXPECT_EQ(g.ListaDeAlertas[0], c.alerta) << c.behaviour;
    }
  }
}

// The alert does not shorten the value: 61 characters against a max of 60 come out complete.
TEST(TGeradorTest, LongValueIsStillWrittenWhole) {
  TGerador g;
  const std::string longo(61, 'x');
  g.wCampo(TpcnTipoCampo::tcStr, "B01", "f", 1, 60, 1, longo);
  EXPECT_EQ(g.ArquivoFormatoXML, "<f>" + longo + "</f>");
}

TEST(TGeradorTest, SuprimirDecimaisDropsOnlyWholeDecimals) {
  TGerador g;
  g.Opcoes.SuprimirDecimais = true;
  g.wCampo(TpcnTipoCampo::tcDe2, "B01", "a", 1, 13, 1, 12.5);
  // 12.0 has only zeros after the point and becomes 12; 12.5 keeps both decimals as 12.50.
  g.wCampo(TpcnTipoCampo::tcDe2, "B01", "b", 1, 13, 1, 12.0);
  EXPECT_EQ(g.ArquivoFormatoXML, "<a>12.50</a><b>12</b>");
}

TEST(TGeradorTest, DecimalCharAndPrefixAndAttribute) {
  TGerador g;
  g.Opcoes.DecimalChar = ',';
  g.Prefixo = "p:";
  g.wCampo(TpcnTipoCampo::tcDe2, "B01", " vProd ", 1, 15, 1, 10.5, "", true, " x=\"1\" ");
  // An empty element in the short form still carries its attribute.
  g.wCampo(TpcnTipoCampo::tcStr, "B02", "e", 1, 15, 1, "", "", true, "y=\"2\"");
  EXPECT_EQ(g.ArquivoFormatoXML, "<p:vProd x=\"1\">10,50</p:vProd><p:e y=\"2\"/>");
}

TEST(TGeradorTest, LongEmptyFormAndIndentation) {
  TGerador g;
  g.Opcoes.TagVaziaNoFormatoResumido = false;
  g.wCampo(TpcnTipoCampo::tcStr, "B01", "e", 0, 15, 1, "", "", true, "y=\"2\"");
  EXPECT_EQ(g.ArquivoFormatoXML, "<e y=\"2\"></e>");

  TGerador i;
  i.Opcoes.IdentarXML = true;
  i.wGrupo("a", "A01");
  i.wCampo(TpcnTipoCampo::tcStr, "A02", "b", 0, 15, 1, "x");
  // With IdentarXML on, the empty element comes out without the attribute, unlike the unindented
  // cases above.
  i.wCampo(TpcnTipoCampo::tcStr, "A03", "c", 0, 15, 1, "", "", true, "ignored=\"1\"");
  i.wGrupo("/a");
  // The inner level is indented by three blanks, each element or group tag ends its line with CR
  // LF, and the closing tag steps back to its opener's column.
  EXPECT_EQ(i.ArquivoFormatoXML,
            "<a>\r\n   <b>x</b>\r\n   <c/>\r\n</a>\r\n");
}

TEST(TGeradorTest, SomenteValidarRaisesTheSameAlertsAndWritesNothing) {
  TGerador g;
  // The group path is still tracked although no text is written, which is why the alert names
  // emit.
  g.Opcoes.SomenteValidar = true;
  g.wGrupo("emit", "C01");
  g.wCampo(TpcnTipoCampo::tcStr, "C03", "xNome", 2, 60, 1, "");
  g.wCampo(TpcnTipoCampo::tcStr, "C04", "xFant", 2, 60, 1, "ok");
  g.wGrupo("/emit");
  EXPECT_EQ(g.ArquivoFormatoXML, "");
  ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
  // The brackets stay empty because the call passes no description.
  EXPECT_EQ(g.ListaDeAlertas[0], "TAG:<emit> ID:C03/xNome() - Nenhum valor informado.");
}

struct FilterCase {
  const char *behaviour;
  const char *input;
  bool acentos, espacos;
  const char *quebra;
  const char *output;
};

TEST(TGeradorTest, TextFilter) {
  // CR LF counts as one break, and a lone CR or LF as one each. Accent removal also maps signs,
  // such as Ø to 0 and × to x, and turns what it cannot map into a blank; without it, 中 becomes a
  // question mark. Bytes that are not valid UTF-8 are read one by one as Latin-1 characters.
  const FilterCase cases[] = {
      {"escapes and collapses blanks", "A & B  <x>", true, true, "", "A &amp; B &lt;x&gt;"},
      {"escapes quotes", "o \"x\" d'y", true, true, "", "o &quot;x&quot; d&#39;y"},
      {"removes accents", "Ação Ñandú ÿ Ø ß × ÷", true, true, "", "Acao Nandu y 0 B x /"},
      {"non-Latin characters become blanks", "a€b中c", true, true, "", "a b c"},
      {"without accent removal keeps Latin-1, marks the rest", "Ação中", false, true, "", "Ação?"},
      {"line breaks disappear with the default", "um\r\ndois\rtres\nquatro", true, true, "", "umdoistresquatro"},
      {"line breaks become the configured text", "um\r\ndois\rtres", true, true, "|", "um|dois|tres"},
      {"LF as break text keeps LF", "um\r\ndois", true, true, "\n", "um\ndois"},
      {"trimmed at both ends", "  \t x \r\n", true, true, "\n", "x"},
      {"blanks kept without RetirarEspacos", "a  b", true, false, "", "a  b"},
      {"Latin-1 byte that is not UTF-8 still loses its accent", "a\xe7\xe3o", true, true, "", "acao"},
  };
  for (const auto &c : cases) {
    TGeradorOpcoes o;
    o.RetirarAcentos = c.acentos;
    o.RetirarEspacos = c.espacos;
    o.QuebraLinha = c.quebra;
    EXPECT_EQ(FiltrarTextoGerador(c.input, o), c.output) << c.behaviour;
  }
  TGerador g;
  g.wCampo(TpcnTipoCampo::tcStr, "X", "t", 0, 60, 1, "A & B", "", false);
  EXPECT_EQ(g.ArquivoFormatoXML, "<t>A & B</t>") << "ParseTextoXML off writes the text unchanged";
}

TEST(TGeradorTest, TextFilterEdgeCases) {
  // Trimming sees the break text: as a bar it survives at both ends, as a blank it goes. Text made
  // only of breaks and blanks gives nothing even with a bar. A break also ends a run of blanks, so
  // one blank stays on each side of the bar in "a | b". Some literals are split before the letter
  // b because a hex escape would take it as another digit.
  const FilterCase cases[] = {
      {"plain ASCII comes out as it went in", "PRODUTO 123 - UN/CX (10)", true, true, "|", "PRODUTO 123 - UN/CX (10)"},
      {"the five specials at both ends", "'<&>\"", true, true, "", "&#39;&lt;&amp;&gt;&quot;"},
      {"an entity is escaped again", "&amp;", true, true, "", "&amp;amp;"},
      {"blank runs at the ends and inside", "   a    b   ", true, true, "", "a b"},
      {"blank runs kept inside, trimmed at the ends", "   a    b   ", true, false, "", "a    b"},
      {"a tab becomes a blank and joins the run", "a \t b", true, true, "", "a b"},
      {"a tab is kept without accent removal", "a\tb", false, true, "", "a\tb"},
      {"a line break between blanks ends the run", "a \n b", true, true, "|", "a | b"},
      {"CR CR LF gives two breaks", "a\r\r\nb", true, true, "|", "a||b"},
      {"LF CR gives two breaks", "a\n\rb", true, true, "|", "a||b"},
      {"leading and trailing breaks become the break text", "\r\na\n", true, true, "|", "|a|"},
      {"only breaks and blanks give nothing", " \r\n \n ", true, true, "|", ""},
      {"breaks of a blank text give nothing even as LF", "\n\n", true, true, "\n", ""},
      {"a blank break text is trimmed away at the ends", "\na\n", true, true, " ", "a"},
      {"control characters become blanks", "a\x01\x1f\x7f" "b", true, true, "", "a b"},
      {"backspace is kept", "a\bb", true, true, "", "a\bb"},
      {"accents and specials together", "Pão & Café <ß>", true, true, "", "Pao &amp; Cafe &lt;B&gt;"},
      {"non-breaking blank is a blank", "a\xC2\xA0\xC2\xA0" "b", true, true, "", "a b"},
      {"non-breaking blank is kept without accent removal", "a\xC2\xA0" "b", false, true, "", "a\xC2\xA0" "b"},
      {"a Windows-1252 sign is kept without accent removal", "5\xE2\x82\xAC", false, true, "", "5\xE2\x82\xAC"},
      {"a stray Windows-1252 byte is read as its sign", "5\x80", false, true, "", "5\xE2\x82\xAC"},
      {"outside Windows-1252 becomes a question mark", "\xC4\x80" "b\xF0\x9F\x98\x80", false, true, "", "?b?"},
      {"a cut UTF-8 sequence is read byte by byte", "a\xC3", false, true, "", "a\xC3\x83"},
  };
  for (const auto &c : cases) {
    TGeradorOpcoes o;
    o.RetirarAcentos = c.acentos;
    o.RetirarEspacos = c.espacos;
    o.QuebraLinha = c.quebra;
    EXPECT_EQ(FiltrarTextoGerador(c.input, o), c.output) << c.behaviour;
  }
}

// Trimming and blank collapsing must stay within the field's own content and leave the tags and
// earlier fields alone.
TEST(TGeradorTest, FilteredContentFollowsTheTextBeforeIt) {
  TGerador g;
  g.Opcoes.QuebraLinha = "|";
  g.wCampo(TpcnTipoCampo::tcStr, "A", "a", 0, 60, 1, "x");
  g.wCampo(TpcnTipoCampo::tcStrOrig, "B", "b", 0, 60, 1, " \t y  z ");
  g.wCampo(TpcnTipoCampo::tcStrOrig, "C", "c", 0, 60, 1, "\nw");
  // The raw value is not empty, so the field gets an opening and closing pair; the filter then
  // leaves nothing between them, whereas an empty value would give the short form.
  g.wCampo(TpcnTipoCampo::tcStrOrig, "D", "d", 0, 60, 1, " \r\n ");
  EXPECT_EQ(g.ArquivoFormatoXML, "<a>x</a><b>y z</b><c>|w</c><d></d>");
}

TEST(TGeradorTest, LevelPathFollowsGroupsAndCutsAtDet) {
  TGerador g;
  g.wGrupo("NFe", "A01");
  g.wGrupo("infNFe", "A02");
  g.wGrupo("emit", "C01");
  // The last check digit is wrong, since the valid number ends in 81, so the call raises an alert
  // that quotes the whole open path.
  g.wCampoCNPJ("C02", "11222333000182", 1058, true);
  ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(g.ListaDeAlertas[0], "TAG:<NFe><infNFe><emit> ID:C02/CNPJ(CNPJ(MF)) - Conteúdo inválido.");
  g.wGrupo("/emit");
  EXPECT_EQ(g.TagNivel(), "<NFe><infNFe>");
  // The group opens with an attribute and is later closed by its bare name.
  g.wGrupo("det nItem=\"1\"", "H01");
  g.wGrupo("prod", "I01");
  g.wGrupo("imposto", "M01");
  g.wGrupo("/imposto");
  g.wGrupo("/prod");
  g.wGrupo("/det");
  EXPECT_EQ(g.TagNivel(), "<NFe><infNFe>");

  TGerador ignorado;
  ignorado.FIgnorarTagNivel = "|obsCont|";
  // Attributes take no part in the match: the entry obsCont covers the tag with xCampo.
  ignorado.wGrupo("obsCont xCampo=\"a\"");
  EXPECT_EQ(ignorado.TagNivel(), "");
  // A list changed on the same generator counts from the next tag; so does an entry before the first bar.
  ignorado.FIgnorarTagNivel = "infAdic|obsFisco|";
  ignorado.wGrupo("infAdic");
  ignorado.wGrupo("obsCont xCampo=\"b\"");
  EXPECT_EQ(ignorado.TagNivel(), "<obsCont xCampo=\"b\">");
  // A tag holding a bar matches an entry just past it.
  TGerador barra;
  barra.FIgnorarTagNivel = "|obsFisco|";
  barra.wGrupo("x|obsFisco");
  EXPECT_EQ(barra.TagNivel(), "");
}

TEST(TGeradorTest, OnlyGroupInPathGivesTheDocumentedAlert) {
  TGerador g;
  g.wGrupo("emit", "C01");
  // Punctuation is stripped before the number is written, and the invalid number is written
  // anyway.
  g.wCampoCNPJ("C02", "11.222.333/0001-82", 1058, true);
  ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(g.ListaDeAlertas[0], "TAG:<emit> ID:C02/CNPJ(CNPJ(MF)) - Conteúdo inválido.");
  EXPECT_EQ(g.ArquivoFormatoXML, "<emit><CNPJ>11222333000182</CNPJ>");
}

// zeros asks for padding on the left up to 11 or 14 digits; alertas is the number of alerts
// expected.
struct CnpjCpfCase {
  const char *behaviour;
  const char *valor;
  bool obrigatorio, zeros;
  const char *xml;
  size_t alertas;
};

TEST(TGeradorTest, CnpjOrCpfByLength) {
  // The number of digits picks the element: 10 or 11 give CPF, 12 or 14 give CNPJ. Padding
  // 1444777350 to 01444777350 meets the length but the number is still invalid, hence one alert;
  // the 12 digits left unpadded fail on both counts. An empty required value writes fourteen zeros
  // without an alert, while typed zeros raise one.
  const CnpjCpfCase cases[] = {
      {"formatted CPF writes its eleven digits", "111.444.777-35", true, true, "<CPF>11144477735</CPF>", 0},
      {"valid CNPJ", "11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", 0},
      {"short CPF is padded", "1444777350", true, true, "<CPF>01444777350</CPF>", 1},
      {"invalid CPF", "11144477736", true, true, "<CPF>11144477736</CPF>", 1},
      {"12 digits padded to a CNPJ", "122233300018", true, true, "<CNPJ>00122233300018</CNPJ>", 1},
      {"12 digits without padding: also the length alert", "122233300018", true, false,
       "<CNPJ>122233300018</CNPJ>", 2},
      {"optional empty writes nothing", "", false, true, "", 0},
      {"required empty writes zeros", "", true, true, "<CNPJ>00000000000000</CNPJ>", 0},
      {"typed zeros are no CNPJ", "00.000.000/0000-00", true, true, "<CNPJ>00000000000000</CNPJ>", 1},
      {"typed zeros are no CPF", "000.000.000-00", true, true, "<CPF>00000000000</CPF>", 1},
  };
  for (const auto &c : cases) {
    TGerador g;
    g.wCampoCNPJCPF("C02", "C02a", c.valor, c.obrigatorio, c.zeros);
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml) << c.behaviour;
    EXPECT_EQ(g.ListaDeAlertas.size(), c.alertas) << c.behaviour;
  }
  TGerador g;
  g.wCampoCNPJCPF("C02", "C02a", "122233300018", true, false);
  ASSERT_EQ(g.ListaDeAlertas.size(), 2u);
  // The validity alert comes second, after the one for length, and joins both ids and both tag
  // names.
  EXPECT_EQ(g.ListaDeAlertas[1], "TAG: ID:C02-C02a/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido.");
}

TEST(TGeradorTest, ForeignPartyWritesEmptyElement) {
  TGerador g;
  // With 1600 where the other calls pass 1058, a valid number is replaced by the empty element.
  g.wCampoCNPJ("E02", "11222333000181", 1600, true);
  // Even an optional empty CPF writes its element here, so the usual rule for optional empty
  // fields does not apply.
  g.wCampoCPF("E03", "", 1600, false);
  EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ/><CPF/>");
  EXPECT_TRUE(g.ListaDeAlertas.empty());
}

TEST(TGeradorTest, SelfClosingGroupAndDeclaration) {
  TGerador g;
  g.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
  g.wGrupo("DigestMethod Algorithm=\"x\"/", "XS15");
  EXPECT_EQ(g.ArquivoFormatoXML, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DigestMethod Algorithm=\"x\"/>");
}

TEST(TGeradorTest, TxtLayoutSideLine) {
  TGerador g;
  // Each layout line starts with the id that selects it, then gives the record letter and the
  // field names, each name ended by the character U+00A8. Values take the place of the matching
  // names: versao comes from the group's attribute and cUF from the field call.
  g.LayoutArquivoTXT = {"<A01>A|versao\xC2\xA8|Id\xC2\xA8", "<B01>B|cUF\xC2\xA8|cNF\xC2\xA8", "<X01>X|xNome\xC2\xA8"};
  g.wGrupo("infNFe versao=\"4.00\"", "A01");
  g.wGrupo("ide", "B01");
  g.wCampo(TpcnTipoCampo::tcInt, "B02", "cUF", 2, 2, 1, 35);
  g.gtAjustarRegistros("NFe123");
  // Id and cNF leave nothing behind, and the X01 line is absent because no group with that id was
  // written.
  EXPECT_EQ(g.ArquivoFormatoTXT, "A|4.00|\r\nB|35|\r\n");
}

TEST(TGeradorTest, SalvarArquivoWritesTheTextAndALineBreak) {
  testsupport::TempDir dir;
  TGerador g;
  g.wCampo(TpcnTipoCampo::tcStr, "A", "a", 0, 5, 1, "x");
  EXPECT_TRUE(g.SalvarArquivo((dir / "a.xml").string()));
  EXPECT_EQ(testsupport::ReadFile(dir / "a.xml"), "<a>x</a>\r\n");
  // A missing folder is not created; the call throws instead of returning false.
  EXPECT_THROW(g.SalvarArquivo((dir / "missing" / "a.xml").string()), Exception);
}

TEST(TGeradorTest, UnreadableDateRaises) {
  TGerador g;
  // A date kind with unreadable text throws, unlike the number kinds, which fall back to 0.
  EXPECT_THROW(g.wCampo(TpcnTipoCampo::tcDat, "A", "d", 10, 10, 1, "ontem"), EDFeConvertError);
}

}  // namespace
