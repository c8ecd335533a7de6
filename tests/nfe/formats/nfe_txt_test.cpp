// TNFeRTXT and the TXT form the XML writer lays out by the layout tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "nfe/formats/nfe_ini_reader.h"
#include "nfe/formats/nfe_ini_writer.h"
#include "nfe/formats/nfe_layout_txt.h"
#include "nfe/formats/nfe_txt_reader.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/model/nfe_reader.h"
#include "nfe/model/nfe_samples.h"
#include "nfe/model/nfe_writer.h"
#include "nfe_formats_samples.h"

namespace {



// The TXT form of the document as the document list saves it: header line, then the writer's lines.
std::string Txt(TNFe nfe) {
  // The option must be set before GerarXml, which lays out both forms in one pass. The title line
  // is added here for 3.10 and 4.00; for 2.00 the writer emits it itself, so this helper would
  // repeat it.
  TNFeW w(nfe);
  w.Opcoes.GerarTXTSimultaneamente = true;
  w.GerarXml();
  return "NOTA FISCAL|1\r\n" + w.Gerador.ArquivoFormatoTXT;
}

std::string Xml(TNFe nfe) {
  TNFeW w(nfe);
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}

TNFe LerTexto(const std::string &txt, bool esperado = true) {
  TNFe nfe;
  TNFeRTXT r(nfe);
  r.CarregarTexto(txt);
  EXPECT_EQ(r.LerTxt(), esperado);
  return nfe;
}

// The elements one text has more often than the other, so a failure names them.
std::string Diferencas(const std::string &a, const std::string &b) {
  // Counts each opening tag together with its text and skips closing tags: "<a>1</a><a>1</a>"
  // gives "<a>1" twice. Order and nesting are not compared, so two swapped elements go unnoticed.
  auto contar = [](const std::string &t) {
    std::map<std::string, int> m;
    size_t i = 0;
    while (i < t.size()) {
      size_t f = t.find('<', i + 1);
      if (f == std::string::npos) f = t.size();
      // If '<' is the last character, t[i + 1] is the string's terminating null, which may be
      // read.
      if (t[i + 1] != '/') ++m[t.substr(i, f - i)];
      i = f;
    }
    return m;
  };
  auto ma = contar(a), mb = contar(b);
  std::string r;
  // Looking up mb[k] inserts a zero for an element it lacks. Those keys exist in ma, so the second
  // loop does not report them again. The labels expect the document read back as the first
  // argument and the original as the second.
  for (const auto &[k, n] : ma)
    if (mb[k] != n) r += "lido " + k + " x" + std::to_string(n) + " / original x" + std::to_string(mb[k]) + "\n";
  for (const auto &[k, n] : mb)
    if (!ma.count(k)) r += "falta " + k + " x" + std::to_string(n) + "\n";
  return r;
}

// What the XML carries and the TXT form has no record or field for.
void AplicarPerdasDoTxt(TNFe &n) {
  // Applied to the original before the comparison, so each line here is a loss the tests accept. A
  // field that gains a place in the TXT form must be removed from this list.
  n.procNFe = TProcNFe();
  n.Ide.indIntermed = TindIntermed::iiSemOperacao;
  n.infIntermed = TinfIntermed();
  n.infNFeSupl = TinfNFeSupl();
  n.agropecuario = Tagropecuario();
  n.Total.ICMSTot.qBCMono = n.Total.ICMSTot.vICMSMono = Currency();
  n.Total.ICMSTot.qBCMonoReten = n.Total.ICMSTot.vICMSMonoReten = Currency();
  n.Total.ICMSTot.qBCMonoRet = n.Total.ICMSTot.vICMSMonoRet = Currency();
  for (auto &p : n.pag) {
    p->xPag.clear();
    p->dPag = {};
    p->CNPJPag.clear();
    p->UFPag.clear();
    p->CNPJReceb.clear();
    p->idTermPag.clear();
    if (p->tpIntegra != TtpIntegra::tiNaoInformado) p->tpIntegra = TtpIntegra::tiPagIntegrado;  // YA04 sets it
  }
  for (auto &r : n.InfAdic.procRef) r->tpAto = TtpAto::taNenhum;
  for (auto &d : n.Det) {
    d->Prod.cBarra.clear();
    d->Prod.cBarraTrib.clear();
    d->Prod.CredPresumido.Clear();
    d->Prod.comb.origComb.Clear();
    d->Prod.comb.pBio = Currency();
    d->obsCont = TobsItem();
    d->obsFisco = TobsItem();
    d->Imposto.PISST.indSomaPISST = TIndSomaPISST::ispNenhum;
    d->Imposto.COFINSST.indSomaCOFINSST = TIndSomaCOFINSST::iscNenhum;
    d->Imposto.ICMS.vICMSSTDeson = Currency();
    d->Imposto.ICMS.motDesICMSST = static_cast<TpcnMotivoDesoneracaoICMS>(255);
  }
}

// Table rows end in LF CR, the reverse of the usual order, and the two characters are skipped by f
// + 2. The last row needs that ending too. An unknown version has an empty table and gives no
// rows.
std::vector<std::string> LinhasDaTabela(const std::string &versao) {
  std::vector<std::string> linhas;
  const std::string t = LayoutTXTDaVersao(versao);
  size_t i = 0;
  while (i < t.size()) {
    const size_t f = t.find("\n\r", i);
    linhas.push_back(t.substr(i, f - i));
    i = f + 2;
  }
  return linhas;
}

bool TemLinha(const std::vector<std::string> &linhas, const std::string &linha) {
  return std::find(linhas.begin(), linhas.end(), linha) != linhas.end();
}

TEST(NFeLayoutTxt, TabelasDasQuatroVersoes) {
  // Exact row counts, so adding or removing a table row means changing the number here as well.
  const std::pair<const char *, size_t> tamanhos[] = {{"4.00", 130}, {"3.10", 118}, {"2.00", 105}, {"1.10", 87}};
  for (const auto &[versao, n] : tamanhos) {
    const auto linhas = LinhasDaTabela(versao);
    EXPECT_EQ(linhas.size(), n) << versao;
    for (const std::string &l : linhas) {
      // Rows are kept in capitals, as AdicionarLinhaLayout stores them; the test at the end of
      // this block passes it lower case.
      EXPECT_EQ(l.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << l;
      EXPECT_EQ(l[0], '<') << l;
    }
    EXPECT_TRUE(TemLinha(linhas, std::string("<B01> A|") + versao + "|^ID^"));
  }
  // The version must match one of the four texts exactly: no trimming, no shorter form and no
  // decimal comma.
  for (const char *invalida : {"4.0", "4", " 4.00", "4.00 ", "", "5.00", "4,00"})
    EXPECT_EQ(LayoutTXTDaVersao(invalida), "") << invalida;
  const auto v400 = LinhasDaTabela("4.00"), v310 = LinhasDaTabela("3.10"), v200 = LinhasDaTabela("2.00"),
             v110 = LinhasDaTabela("1.10");
  EXPECT_EQ(v400[0], "<B> NOTA FISCAL|1");
  EXPECT_EQ(v200[0], "<B01> NOTA FISCAL|1");
  EXPECT_TRUE(TemLinha(v400, "<C05> C05|XLGR¨|NRO¨|XCPL¨|XBAIRRO¨|CMUN¨|XMUN¨|UF¨|CEP¨|CPAIS¨|XPAIS¨|FONE¨"));
  EXPECT_TRUE(TemLinha(v400, "<N01> N|"));
  EXPECT_TRUE(TemLinha(v310, "<N01> N"));
  EXPECT_TRUE(TemLinha(v400, "<C01> C02A|CPF¨"));
  EXPECT_TRUE(TemLinha(v400, "<I05A> I05A|NVE¨"));
  // The same field in other positions in other versions.
  EXPECT_TRUE(TemLinha(v200, "<X03> X03|XNOME¨|IE¨|XENDER¨|UF¨|XMUN¨"));
  EXPECT_TRUE(TemLinha(v310, "<X03> X03|XNOME¨|IE¨|XENDER¨|XMUN¨|UF¨"));
  const auto n10 = std::find_if(v110.begin(), v110.end(), [](auto &l) { return l.rfind("<N10> ", 0) == 0; });
  // Stops the test before the end iterator could be dereferenced.
  ASSERT_NE(n10, v110.end());
  EXPECT_EQ(n10->rfind("<N10> N10|ORIG¨|CST¨|MODBC¨|VBC¨|PREDBC¨", 0), 0u);
  EXPECT_TRUE(TemLinha(v110, "<F01> F|CNPJ¨|XLGR¨|NRO¨|XCPL¨|XBAIRRO¨|CMUN¨|XMUN¨|UF¨"));
  std::string texto;
  AdicionarLinhaLayout("<x01> x|campo¨", texto);
  EXPECT_EQ(texto, "<X01> X|CAMPO¨\n\r");
}

TEST(NFeTxt, EscritorDaVersao400MarcaOsRegistros) {
  const std::string txt = Txt(AmostraNFeRegimeNormal());
  EXPECT_EQ(txt.find("NOTA FISCAL|1\r\nA|4.00|NFe"), 0u);  // the writer itself starts with the A line
  // The CRLF in front makes sure the id stands at the start of a line and is not part of some
  // value.
  for (const char *registro : {"\r\nC02|", "\r\nC05|", "\r\nH|1|", "\r\nN|\r\n", "\r\nW02|", "\r\nX26|", "\r\nX33|"})
    EXPECT_NE(txt.find(registro), std::string::npos) << registro;
  // These bytes are "¨" in UTF-8. The sample has none of its own, so one found here would be a
  // field marker left unreplaced.
  EXPECT_EQ(txt.find("\xC2\xA8"), std::string::npos);
  TNFe v200 = AmostraNFeRegimeNormal();
  v200.infNFe.Versao = 2.0;
  TNFeW w(v200);
  w.Opcoes.GerarTXTSimultaneamente = true;
  w.GerarXml();
  // For 2.00 the writer's own text already begins with the title, unlike the 4.00 text, which
  // begins at the A line.
  EXPECT_EQ(w.Gerador.ArquivoFormatoTXT.find("NOTA FISCAL|1\r\nA|2.00|NFe"), 0u);
  // Without the option the writer lays out nothing.
  TNFe nfe = AmostraNFeRegimeNormal();
  TNFeW sem(nfe);
  sem.GerarXml();
  EXPECT_EQ(sem.Gerador.ArquivoFormatoTXT, "");
}

TEST(NFeTxt, BarraNoValorViraBranco) {
  TNFe nfe = AmostraNFeRegimeNormal();
  nfe.InfAdic.infCpl = "PEDIDO 12|34";
  const std::string txt = Txt(nfe);
  // The bar separates fields, so one inside a value would shift those after it. The writer puts a
  // blank in its place, and the loss is final: reading gives "12 34".
  EXPECT_NE(txt.find("|PEDIDO 12 34\r\n"), std::string::npos) << txt;
  EXPECT_EQ(LerTexto(txt).InfAdic.infCpl, "PEDIDO 12 34");
}

// A "¨" closes the layout's field markers; inside a value it is text, written and read back as it is, however
// many round trips the document makes.
TEST(NFeTxt, TremaNoValorFicaComoEsta) {
  TNFe nfe = AmostraNFeRegimeNormal();
  ASSERT_GE(nfe.Det.Count(), 2);
  // The table holds pointers into nfe, so its item list must not change size until the texts are
  // assigned through them.
  const struct {
    const char *campo;
    std::string *valor;
    const char *texto;
  } casos[] = {
      {"xProd with a \"¨\" inside", &nfe.Det[0].Prod.xProd, "ARROZ¨ TIPO 1 5KG"},
      {"a name with the version before its \"¨\"", &nfe.Dest.xNome, "4.00¨ 1"},
      {"a \"¨\" at each end", &nfe.Det[1].Prod.xProd, "¨FEIJAO¨"},
      {"a name ending in \"¨\"", &nfe.Emit.xFant, "BOA VISTA¨"},
      {"a note of two", &nfe.InfAdic.infCpl, "ENTREGA¨¨ SABADO"},
  };
  for (const auto &c : casos) *c.valor = c.texto;
  TNFe lido = nfe;
  // The second pass starts from the first result, so a character dropped or doubled at each
  // writing would show up.
  for (int volta = 1; volta <= 2; ++volta) {
    const std::string txt = Txt(lido);
    lido = LerTexto(txt);
    // Must list the fields in the same order as casos, since the two are matched by index.
    const std::string *lidos[] = {&lido.Det[0].Prod.xProd, &lido.Dest.xNome, &lido.Det[1].Prod.xProd,
                                  &lido.Emit.xFant, &lido.InfAdic.infCpl};
    for (size_t i = 0; i < std::size(casos); ++i)
      EXPECT_EQ(*lidos[i], casos[i].texto) << casos[i].campo << ", round trip " << volta << "\n" << txt;
  }
  // The losses are applied once although two trips were made, so the second trip may lose nothing
  // more.
  AplicarPerdasDoTxt(nfe);
  EXPECT_EQ(Diferencas(Xml(lido), Xml(nfe)), "");
}

// XML -> TXT -> TNFeRTXT -> XML: the same XML, but for what the TXT form has no field for.
TEST(NFeTxt, IdaEVoltaDaVersao400) {
  for (TNFe nfe : {DocumentoCompleto(2), AmostraNFeRegimeNormal(), AmostraNFCeSimplesNacional(),
                   AmostraNFCeEstrangeiro()}) {
    TNFeW(nfe).GerarXml();  // composes the key into infNFe.ID
    const std::string txt = Txt(nfe);
    TNFe lido = LerTexto(txt);
    EXPECT_EQ(lido.infNFe.ID, nfe.infNFe.ID);
    AplicarPerdasDoTxt(nfe);
    EXPECT_EQ(Diferencas(Xml(lido), Xml(nfe)), "");
  }
}

TEST(NFeTxt, IdaEVoltaDaVersao310) {
  for (TNFe nfe : {AmostraNFeRegimeNormal(), AmostraNFCeSimplesNacional()}) {
    // The samples are switched to 3.10 so that the older layout table is used. Txt and Xml work on
    // copies and each composes the key in its own copy.
    nfe.infNFe.Versao = 3.10;
    const std::string txt = Txt(nfe);
    EXPECT_EQ(txt.find("NOTA FISCAL|1\r\nA|3.10|NFe"), 0u);
    TNFe lido = LerTexto(txt);
    EXPECT_DOUBLE_EQ(lido.infNFe.Versao, 3.10);
    AplicarPerdasDoTxt(nfe);
    EXPECT_EQ(Diferencas(Xml(lido), Xml(nfe)), "") << txt;
  }
}

// The schema has models 55 and 65 only; the others keep their code elsewhere in the key, so a
// document of theirs would change its key at every writing.
TEST(NFeFormatos, ModeloForaDe55E65RecusadoPelosTresLeitores) {
  const struct {
    const char *forma;
    std::function<std::string(TNFe &)> gravar;
    // The readers must refuse by throwing; their return value is not looked at in the XML and INI
    // entries.
    std::function<void(const std::string &)> ler;
  } formas[] = {
      {"XML", [](TNFe &n) { return Xml(n); },
       [](const std::string &t) {
         TNFe lido;
         TNFeR r(&lido);
         r.Leitor.Arquivo = t;
         r.LerXml();
       }},
      {"INI", [](TNFe &n) { return TNFeIniWriter(n).GravarIni(); },
       [](const std::string &t) {
         TNFe lido;
         TNFeIniReader(lido).LerIni(t);
       }},
      {"TXT", [](TNFe &n) { return Txt(n); }, [](const std::string &t) { LerTexto(t); }},
  };
  for (int modelo : {66, 62, 99}) {
    TNFe nfe = AmostraNFeRegimeNormal();
    nfe.Ide.modelo = modelo;
    // Needed for the INI form, whose writer refuses a document without a valid key.
    TNFeW(nfe).GerarXml();  // composes the key into infNFe.ID
    for (const auto &f : formas) {
      // Stands outside the try: the writers are expected to accept these models, and only the
      // readers to refuse them.
      const std::string texto = f.gravar(nfe);
      try {
        f.ler(texto);
        // ADD_FAILURE lets the loop go on to the other forms and models, where FAIL would leave
        // the test.
        ADD_FAILURE() << f.forma << " aceitou o modelo " << modelo;
      } catch (const EVUDiNFeException &e) {
        EXPECT_EQ(std::string(e.what()), "Modelo inválido: " + std::to_string(modelo)) << f.forma;
      }
    }
  }
}

}  // namespace
