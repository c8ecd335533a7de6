// The inspection tree of a stored document, read through the fiscal screen from the sale's document file.
#include <QCoreApplication>
#include <QTabWidget>
#include <QTreeWidget>
#include <fstream>
#include <functional>

#include "app/app_fixture.h"
#include "data/dm1.h"
#include "nfce/form_nfce.h"
#include "nfce/importa_nfce.h"
#include "nfce/inspecao_nfe.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/notas_fiscais.h"

namespace {

// A document touching every rule of the tree: 1000 items (one by ISSQN), two access-key references,
// three import declarations with the second unnumbered, a volume with two seals.
TNFe Documento(int itens) {
  // Fields left unset here matter as much as the filled ones: dSaiEnt and procNFe stay at their
  // defaults, and the tests expect them shown as 30/12/1899 and as cStat 0.
  TNFe n;
  n.infNFe.Versao = 4.0;
  n.Ide.cUF = 35;
  n.Ide.cNF = 12345678;
  n.Ide.natOp = "VENDA";
  n.Ide.modelo = 55;
  n.Ide.serie = 1;
  n.Ide.nNF = 42;
  // The time of 10:30 is part of the value, yet the tests expect the dEmi line to show the date
  // alone.
  n.Ide.dEmi = DfeDateTime::Encode(2026, 12, 15, 10, 30, 0);
  n.Ide.tpNF = TpcnTipoNFe::tnSaida;
  n.Ide.cMunFG = 3550308;
  n.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
  n.Ide.verProc = "PDV 1.0";
  // The keys differ, so the expected path NFRef001, NFRef002 can tell which reference ended up
  // nested under the other.
  for (const char *chave : {"35261212345678000195550010000000011000000010", "35261212345678000195550010000000021000000020"})
    n.Ide.NFref.New()->refNFe = chave;
  n.Emit.CNPJCPF = "12345678000195";
  n.Emit.xNome = "LOJA DEMONSTRACAO LTDA";
  n.Emit.IE = "111111111119";
  n.Emit.CRT = TpcnCRT::crtRegimeNormal;
  n.Emit.EnderEmit.xLgr = "RUA DAS FLORES";
  n.Emit.EnderEmit.nro = "100";
  n.Emit.EnderEmit.xBairro = "CENTRO";
  n.Emit.EnderEmit.cMun = 3550308;
  n.Emit.EnderEmit.xMun = "SAO PAULO";
  n.Emit.EnderEmit.UF = "SP";
  // The postal code is held as a number, so 01001000 can only be stored as 1001000, and the tree
  // is expected to show it that way.
  n.Emit.EnderEmit.CEP = 1001000;
  n.Emit.EnderEmit.cPais = 1058;
  n.Emit.EnderEmit.xPais = "BRASIL";
  n.Dest.CNPJCPF = "11144477735";
  n.Dest.xNome = "CLIENTE TESTE";
  n.Dest.EnderDest.UF = "SP";
  for (int i = 1; i <= itens; ++i) {
    TDetCollectionItem &d = *n.Det.New();
    d.Prod.nItem = i;
    d.Prod.cProd = std::to_string(i);
    d.Prod.cEAN = "SEM GTIN";
    d.Prod.xProd = "PRODUTO " + std::to_string(i);
    d.Prod.NCM = "21069090";
    d.Prod.CFOP = "5102";
    d.Prod.uCom = "UN";
    // Raw Currency values count ten-thousandths: 10000 is a quantity of 1, and 125000 below is
    // 12.5. One unit at 12.5 therefore gives vProd 12.5, shown as "12,5" in the tree.
    d.Prod.qCom = Currency::FromRaw(10000);
    d.Prod.vUnCom = 12.5;
    d.Prod.vProd = Currency::FromRaw(125000);
    d.Prod.cEANTrib = "SEM GTIN";
    d.Prod.uTrib = "UN";
    d.Prod.qTrib = Currency::FromRaw(10000);
    d.Prod.vUnTrib = 12.5;
    d.Imposto.ICMS.CST = TpcnCSTIcms::cst00;
    d.Imposto.ICMS.vBC = Currency::FromRaw(125000);
    // The first item gets the code expected to show just its CST line; the others get 99, expected
    // to show six lines. Both outcomes can then be checked in one document.
    d.Imposto.PIS.CST = i == 1 ? TpcnCstPis::pis04 : TpcnCstPis::pis99;
    d.Imposto.COFINS.CST = TpcnCstCofins::cof01;
  }
  // With a single item neither the ISSQN data nor the import declarations are added, so tests that
  // rely on them must ask for two or more.
  if (itens >= 2) {
    // Det is indexed from zero, so this is the second item, Produto002 in the tree. Its ICMS
    // values from the loop stay filled, which lets a test show that ISSQN replaces ICMS on the
    // item.
    TDetCollectionItem &s = n.Det[1];
    s.Imposto.ISSQN.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribNORMAL;
    s.Imposto.ISSQN.vBC = Currency::FromRaw(125000);
    s.Imposto.ISSQN.cMunFG = 3550308;
    s.Imposto.ISSQN.cListServ = "14.01";
    // The smallest step below zero, -0.0001, next to a positive vIPI of 5. The branch should be
    // missing because of the base, whatever the tax amount is.
    s.Imposto.IPI.vBC = Currency::FromRaw(-1);
    s.Imposto.IPI.vIPI = Currency::FromRaw(50000);
    // The empty number sits in the middle on purpose: the third declaration has a number and still
    // must not appear, so the listing has to stop at the gap and not just skip it.
    for (const char *di : {"DI0001", "", "DI0003"}) {
      TDICollectionItem &x = *n.Det[0].Prod.DI.New();
      x.nDi = di;
      x.dDi = DfeDateTime::Encode(2026, 12, 1);
      x.xLocDesemb = "SANTOS";
      x.UFDesemb = "SP";
      x.dDesemb = DfeDateTime::Encode(2026, 12, 2);
      x.cExportador = "EXP";
      TAdiCollectionItem &a = *x.adi.New();
      a.nAdicao = 1;
      a.nSeqAdi = 1;
      a.cFabricante = "FAB";
    }
  }
  // The LL suffix keeps the product in 64 bits. For 1000 items it is 125000000 raw, or 12500.
  n.Total.ICMSTot.vProd = Currency::FromRaw(125000LL * itens);
  n.Total.ICMSTot.vNF = Currency::FromRaw(125000LL * itens);
  n.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;
  TVolCollectionItem &v = *n.Transp.Vol.New();
  v.qVol = 1;
  v.pesoB = Currency::FromRaw(125000);
  v.Lacres.New()->nLacre = "L1";
  v.Lacres.New()->nLacre = "L2";
  TpagCollectionItem &p = *n.pag.New();
  p.tPag = TpcnFormaPagamento::fpDinheiro;
  p.vPag = n.Total.ICMSTot.vNF;
  return n;
}

// Looks at direct children only and returns the first whose caption matches exactly, or null. The
// pointer refers into the tree passed in, so that tree must outlive it. Chained calls dereference
// each result, so every step but the last must exist.
const TNoInspecao *Achar(const TNoInspecao &no, const std::string &caption) {
  for (const TNoInspecao &f : no.Filhos)
    if (f.Caption == caption) return &f;
  return nullptr;
}

// Counts the node itself and then its whole subtree, so a match at any depth adds one.
int Contar(const TNoInspecao &no, const std::function<bool(const std::string &)> &teste) {
  int n = teste(no.Caption) ? 1 : 0;
  for (const TNoInspecao &f : no.Filhos) n += Contar(f, teste);
  return n;
}

class InspecaoTest : public AppTest {
 protected:
  // The list and its fiscal screen are made on the first call and kept until the fixture goes, so
  // later calls in a test see the same loaded documents, tree and current page.
  TFormNFCE &Tela() {
    if (!lista) {
      lista = std::make_unique<TFrmImportaNFCE>(DM(), Menu());
      lista->NovaFormNFCE();
    }
    return lista->FormNFCE();
  }
  // A sale whose document file is `arquivo` (in LocalXML2, as the till writes it).
  void Venda(const QString &localXML, const QString &localXML2) {
    // The key is fixed at 900, so a test inserts once and afterwards changes the row with an
    // update.
    Executar("insert into Venda (Codigo, Cliente, Status, LocalXML, LocalXML2) values (900, 'CLIENTE TESTE', "
             "'NFCE ENVIADA', :PAR1, :PAR2)", {localXML, localXML2});
    // The screen works from the shared dataset, so it is reopened to stand on the row just
    // written.
    TDM1::Reopen(DM().Venda, "select * from Venda where Codigo = :PAR1", {900});
  }
  // Turns the model into XML through the screen's own component and returns the path of the file
  // written. It empties the component's document list, so anything loaded there before is lost.
  QString Gravar(const TNFe &doc, const std::string &nome) {
    TFormNFCE &t = Tela();
    t.VUDiNFe1().NotasFiscais().Clear();
    NotaFiscal &nota = t.VUDiNFe1().NotasFiscais().Add();
    nota.NFe().Assign(doc);
    const std::string xml = nota.GerarXML();
    const std::string caminho = (dir / nome).string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anyone reads it. Binary mode keeps the line ends as generated.
    std::ofstream(caminho, std::ios::binary) << xml;
    // Emptied again so that the document a test counts later comes from reading the file, not from
    // this method. The reference nota must not be used after this.
    t.VUDiNFe1().NotasFiscais().Clear();
    return QString::fromStdString(caminho);
  }
  QStringList Raizes() {
    QStringList r;
    for (int i = 0; i < Tela().trvwNFe->topLevelItemCount(); ++i) r << Tela().trvwNFe->topLevelItem(i)->text(0);
    return r;
  }
  std::unique_ptr<TFrmImportaNFCE> lista;
};

TEST_F(InspecaoTest, TreeOfTheSalesDocumentFollowsTheLayoutRules) {
  Venda("", Gravar(Documento(1000), "nota.xml"));
  TFormNFCE &t = Tela();
  t.ButImpostosClick();
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("|").toStdString();
  ASSERT_EQ(t.trvwNFe->topLevelItemCount(), 1);
  EXPECT_EQ(t.PaginasResposta->currentWidget(), t.trvwNFe);
  ASSERT_EQ(t.VUDiNFe1().NotasFiscais().Count(), 1);

  // The widget holds what the builder makes of the loaded document.
  const TNoInspecao raiz = MontarArvoreNFe(t.VUDiNFe1().NotasFiscais()[0].NFe());
  // The widget is compared with the model at the root and its first child only; the detailed rules
  // below are checked on the model, where captions are easier to walk.
  QTreeWidgetItem *topo = t.trvwNFe->topLevelItem(0);
  EXPECT_EQ(topo->text(0).toStdString(), raiz.Caption);
  EXPECT_EQ(raiz.Caption.rfind("NFe35", 0), 0u) << raiz.Caption;
  EXPECT_EQ(topo->childCount(), static_cast<int>(raiz.Filhos.size()));
  EXPECT_EQ(topo->child(0)->text(0).toStdString(), "ID= " + raiz.Caption);

  struct Caso {
    const char *regra;
    std::vector<std::string> caminho;  // captions from the root down; the last one must exist
  };
  // Item captions keep the last three digits: item 1 gives Produto001 and item 1000 gives
  // Produto000, while nItem inside still reads 1000. The odd spacing and missing equals signs in
  // some captions are part of what is expected.
  const Caso casos[] = {
      {"the 1000th item is Produto000", {"Produto000", "nItem=1000"}},
      {"the first item keeps three digits", {"Produto001", "xProd=PRODUTO 1"}},
      {"only DI001 before the unnumbered declaration", {"Produto001", "DI001", "LADI001", "nAdicao=1"}},
      {"second reference hangs under the first", {"Ide", "NFRef001", "NFRef002", "refNFe= 35261212345678000195550010000000021000000020"}},
      {"second seal hangs under the first", {"Transp", "Volume001", "Lacre001001", "Lacre001002", "nLacre=L2"}},
      {"the issuer's state has no equals sign", {"Emit", "EnderEmit", "UFSP"}},
      {"a postal code loses its leading zero", {"Emit", "EnderEmit", "CEP=1001000"}},
      {"the recipient's state keeps the sign", {"Dest", "EnderDest", "UF=SP"}},
      {"amounts in the comma locale", {"Produto001", "vProd=12,5"}},
      {"real unit prices alike", {"Produto001", "vUnCom=12,5"}},
      {"zero amount shows 0", {"Produto001", "vFrete=0"}},
      {"gross weight without equals sign", {"Transp", "Volume001", "pesoB12,5"}},
      {"no protocol: zero day", {"procNFe", "dhRecbto= 30/12/1899"}},
      {"no protocol: cStat 0", {"procNFe", "cStat= 0"}},
      {"date of issue in the short date", {"Ide", "dEmi= 15/12/2026"}},
      {"an unset date shows the zero day", {"Ide", "dSaiEnt= 30/12/1899"}},
      {"every ICMS line whatever the CST", {"Produto003", "Imposto", "ICMS", "vCredICMSSN=0"}},
      {"PIS 99 lines", {"Produto003", "Imposto", "PIS", "vAliqProd=0"}},
      {"COFINS 01 lines", {"Produto003", "Imposto", "COFINS", "pCOFINS=0"}},
      {"modFrete code", {"Transp", "Transporta", "modFrete=9"}},
  };
  for (const Caso &c : casos) {
    const TNoInspecao *no = &raiz;
    for (const std::string &passo : c.caminho) {
      // Once a step is missing the null is carried to the end of the path, so the failure is
      // reported under its rule instead of crashing the loop.
      no = no ? Achar(*no, passo) : nullptr;
    }
    EXPECT_NE(no, nullptr) << c.regra;
  }

  const TNoInspecao *pis1 = Achar(*Achar(*Achar(raiz, "Produto001"), "Imposto"), "PIS");
  ASSERT_NE(pis1, nullptr);
  // This stops the test on a mismatch because the next line reads the first child.
  ASSERT_EQ(pis1->Filhos.size(), 1u) << "PIS 04 shows only its CST";
  EXPECT_EQ(pis1->Filhos[0].Caption, "CST=04");
  EXPECT_EQ(Achar(*Achar(*Achar(raiz, "Produto003"), "Imposto"), "PIS")->Filhos.size(), 6u);
  // Three declarations were filled and one may show. LADI001 is not counted, since its caption
  // does not begin with DI0.
  EXPECT_EQ(Contar(*Achar(raiz, "Produto001"), [](const std::string &s) { return s.rfind("DI0", 0) == 0; }), 1);
  EXPECT_EQ(Contar(raiz, [](const std::string &s) { return s.rfind("Produto", 0) == 0; }), 1000);

  const TNoInspecao *ide = Achar(raiz, "Ide");
  auto linhas = [&](const std::string &prefixo) {
    return Contar(*ide, [&](const std::string &s) { return s.rfind(prefixo, 0) == 0; });
  };
  // The layout is expected to repeat finNFe and verProc within the branch but not tpAmb, so these
  // counts guard against tidying the duplicates away.
  EXPECT_EQ(linhas("finNFe= "), 2);
  EXPECT_EQ(linhas("verProc= "), 2);
  EXPECT_EQ(linhas("tpAmb= "), 1);

  // Order of the branches under the root.
  std::vector<std::string> grupos;
  // Item branches are skipped, so this checks the order of the other groups but not where the
  // items stand among them.
  for (const TNoInspecao &f : raiz.Filhos)
    if (f.Caption.rfind("Produto", 0) != 0) grupos.push_back(f.Caption);
  const std::vector<std::string> esperado = {"ID= " + raiz.Caption, "procNFe", "Ide",    "Emit",
                                             "Dest",                "Total",   "Transp", "Cobr", "InfAdic"};
  EXPECT_EQ(grupos, esperado);
}

TEST_F(InspecaoTest, InvalidFileKeepsThePreviousTree) {
  const QString boa = Gravar(Documento(2), "boa.xml");
  Venda("", boa);
  TFormNFCE &t = Tela();
  t.ButImpostosClick();
  ASSERT_EQ(Raizes().size(), 1);
  const QStringList antes = Raizes();
  // Moves away from the tree, so that a wrong switch to it after a failed load shows up as a
  // changed index.
  t.PaginasResposta->setCurrentIndex(0);

  struct Caso {
    const char *regra;
    QString localXML, localXML2;
  };
  // In the second case LocalXML2 names a good file. The error is still expected, so a filled
  // LocalXML wins and there is no falling back to the other column.
  const Caso casos[] = {
      {"both columns empty", "", ""},
      {"a file that does not exist", (dir / "nada.xml").string().c_str(), boa},
  };
  for (const Caso &c : casos) {
    Executar("update Venda set LocalXML = :PAR1, LocalXML2 = :PAR2 where Codigo = 900", {c.localXML, c.localXML2});
    TDM1::Reopen(DM().Venda, "select * from Venda where Codigo = :PAR1", {900});
    // Messages pile up over the test, so each case compares with the count taken just before its
    // click.
    const int vistas = Mensagens().size();
    Ok();
    t.ButImpostosClick();
    ASSERT_EQ(Mensagens().size(), vistas + 1) << c.regra;
    EXPECT_EQ(Mensagens().back(), "Arquivo NFe Inválido") << c.regra;
    EXPECT_EQ(Raizes(), antes) << c.regra;
    EXPECT_EQ(t.PaginasResposta->currentIndex(), 0) << c.regra;
  }

  // Two documents in one file: two roots in file order.
  TNFe segundo = Documento(2);
  // A different number gives a different access key, and the two roots can be told apart by the
  // nine digits 000000042 and 000000043.
  segundo.Ide.nNF = 43;
  {
    TFormNFCE &tela = Tela();
    tela.VUDiNFe1().NotasFiscais().Clear();
    NotaFiscal &a = tela.VUDiNFe1().NotasFiscais().Add();
    a.NFe().Assign(Documento(2));
    NotaFiscal &b = tela.VUDiNFe1().NotasFiscais().Add();
    b.NFe().Assign(segundo);
    std::string xa = a.GerarXML(), xb = b.GerarXML();
    // Drops whatever precedes the second NFe element, such as an XML declaration, which may stand
    // only at the start of a file. If the tag were absent, substr would throw.
    xb = xb.substr(xb.find("<NFe"));
    std::ofstream((dir / "duas.xml").string(), std::ios::binary) << xa << "\r\n" << xb;
  }
  // LocalXML2 still names the one-document file from the last case, so finding two roots also
  // shows that LocalXML was the column read.
  Executar("update Venda set LocalXML = :PAR1 where Codigo = 900", {QString::fromStdString((dir / "duas.xml").string())});
  TDM1::Reopen(DM().Venda, "select * from Venda where Codigo = :PAR1", {900});
  t.ButImpostosClick();
  const QStringList duas = Raizes();
  ASSERT_EQ(duas.size(), 2) << Mensagens().join("|").toStdString();
  EXPECT_NE(duas[0], duas[1]);
  EXPECT_TRUE(duas[0].contains("000000042")) << duas[0].toStdString();
  EXPECT_TRUE(duas[1].contains("000000043")) << duas[1].toStdString();
  EXPECT_EQ(t.PaginasResposta->currentWidget(), t.trvwNFe);
}

// The inspection tree takes the height the fiscal screen has: at the size it opens with and when it grows.
TEST_F(InspecaoTest, TreeTakesTheScreensHeight) {
  TEstiloDoCaixa estilo;
  // Sixty items give the expanded root more rows than the view is likely to hold.
  Venda("", Gravar(Documento(60), "nota.xml"));
  TFormNFCE &t = Tela();
  t.ButImpostosClick();
  ASSERT_EQ(t.trvwNFe->topLevelItemCount(), 1);
  t.trvwNFe->expandItem(t.trvwNFe->topLevelItem(0));
  t.show();
  // Lets Qt carry out the pending show and layout work before sizes are read; the same is needed
  // after the resize.
  QCoreApplication::processEvents();
  const int linha = t.trvwNFe->visualItemRect(t.trvwNFe->topLevelItem(0)).height();
  ASSERT_GT(linha, 0);
  // Integer division counts whole rows that fit in the visible area, so a row cut off at the
  // bottom does not count.
  const int aoAbrir = t.trvwNFe->viewport()->height() / linha;
  EXPECT_LE(t.frameGeometry().height(), 768);
  // If the tree receives all 200 added pixels, five more rows fit as long as a row is no taller
  // than 40.
  t.resize(t.width(), t.height() + 200);
  QCoreApplication::processEvents();
  const int maior = t.trvwNFe->viewport()->height() / linha;
  t.hide();
  EXPECT_GE(aoAbrir, 12) << "lines of the tree at the size the screen opens with";
  EXPECT_GE(maior, aoAbrir + 5) << "the tree grows with the screen";
}

// The tax situation of ISSQN travels only in the 2.00 layout, so the model is filled directly here.
TEST(InspecaoModelo, IssqnItemShowsIssqnAndNoIcms) {
  // Of the three items only the second carries ISSQN, so the first serves as the contrast at the
  // end of the test.
  const TNoInspecao raiz = MontarArvoreNFe(Documento(3));
  const TNoInspecao *imposto2 = Achar(*Achar(raiz, "Produto002"), "Imposto");
  ASSERT_NE(imposto2, nullptr);
  ASSERT_NE(Achar(*imposto2, "ISSQN"), nullptr);
  EXPECT_NE(Achar(*Achar(*imposto2, "ISSQN"), "cMunFG=3550308"), nullptr);
  EXPECT_EQ(Achar(*imposto2, "ICMS"), nullptr);
  EXPECT_EQ(Achar(*imposto2, "IPI"), nullptr) << "IPI with a base below zero is left out despite its vIPI";
  std::vector<std::string> ordem;
  for (const TNoInspecao &f : imposto2->Filhos) ordem.push_back(f.Caption);
  // Comparing the whole list also proves that no further tax branch slipped in.
  EXPECT_EQ(ordem, (std::vector<std::string>{"ISSQN", "PIS", "COFINS"}));
  const TNoInspecao *imposto1 = Achar(*Achar(raiz, "Produto001"), "Imposto");
  EXPECT_NE(Achar(*imposto1, "ICMS"), nullptr);
  EXPECT_EQ(Achar(*imposto1, "ISSQN"), nullptr);
}

TEST(InspecaoFormato, OneSettingServesEveryLine) {
  TNFe n = Documento(1);
  // With a time of day set, the line must show date and time, whereas the unset value in the other
  // test shows a date alone.
  n.procNFe.dhRecbto = DfeDateTime::Encode(2026, 12, 15, 10, 31, 5);
  TFormatoInspecao us;
  us.SeparadorDecimal = '.';
  us.DataCurta = "yyyy-mm-dd";
  // The format is passed explicitly, so the result does not depend on the default that gives comma
  // decimals and day-first dates elsewhere.
  const TNoInspecao raiz = MontarArvoreNFe(n, us);
  EXPECT_NE(Achar(*Achar(raiz, "procNFe"), "dhRecbto= 2026-12-15 10:31:05"), nullptr);
  EXPECT_NE(Achar(*Achar(raiz, "Produto001"), "vProd=12.5"), nullptr);
  EXPECT_NE(Achar(*Achar(raiz, "Ide"), "dEmi= 2026-12-15"), nullptr);
}

}  // namespace
