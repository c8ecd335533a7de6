// The local business-rule check: a clean NFC-e passes; documents built to break single rules fail with their lines.
#include <gtest/gtest.h>

#include <ctime>

#include "dfe/dfe_util.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "sefaz_fixture.h"

namespace {

// Builds NFC-e documents in memory, runs the local rule check on them and compares the text it
// returns. A case starts from the passing document of Base, changes a few fields and goes through
// Erros, which adds it to the component's list, generates its XML, runs the check and hands back
// the message text. The table test looks for one rule's line in that text, while the last test
// compares whole messages and the list's joined result.
Currency C(double v) { return Currency::FromDouble(v, RoundingMode::RoundHalfUp); }

// Now in the component's zone (the fixture uses the system zone), moved by some minutes.
DfeDateTime Agora(ComponenteDeTeste &t, double minutos) {
  DfeDateTime d = AgoraNoFusoConfigurado(t.NFe.Configuracoes().WebServices().TimeZoneConf(),
                                         t.NFe.Configuracoes().WebServices().UF());
  // Serial counts days and a day has 1440 minutes, so 6 minutes add about 0.00417 and -60 takes
  // off about 0.0417.
  d.Serial += minutos / 1440;
  return d;
}

struct Regras : ComponenteDeTeste {
  TNFe Base() {
    TNFe n = NFCeDeTeste();
    // The rules on emission time compare with the clock, so the sample's fixed date has to be
    // replaced by the present moment for the document to pass.
    n.Ide.dEmi = Agora(*this, 0);
    n.Emit.IE = "110042490114";  // a valid IE of SP
    n.Ide.cNF = 20261216;         // the sample's 12345678 is one of the forbidden codes
    n.Dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
    return n;
  }
  // The check of a document, its XML generated first so the key is the document's own.
  std::string Erros(const TNFe &doc) {
    // Notes from earlier calls stay in the component's list. Only the new note is checked and read
    // here, so they do not affect the result.
    NotaFiscal &n = NFe.NotasFiscais().Add();
    n.NFe().Assign(doc);
    n.GerarXML();
    n.ValidarRegrasdeNegocios();
    return n.ErroRegrasdeNegocios();
  }
};

TEST(RegrasDeNegocio, ACleanNFCePasses) {
  Regras t;
  EXPECT_EQ(t.Erros(t.Base()), "");
}

TEST(RegrasDeNegocio, DocumentsBuiltToBreakOneRule) {
  Regras t;
  struct Caso {
    const char *regra;
    std::function<void(TNFe &)> quebrar;
    bool falha;
  } casos[] = {
      {"703", [&](TNFe &n) { n.Ide.dEmi = Agora(t, 4); }, false},
      {"703", [&](TNFe &n) { n.Ide.dEmi = Agora(t, 6); }, true},
      {"704", [&](TNFe &n) { n.Ide.dEmi = Agora(t, -60); }, true},
      {"704", [&](TNFe &n) {
         n.Ide.dEmi = Agora(t, -60);
         // The same hour-old date fails 704 in the case above. Here the offline emission type
         // lifts the rule.
         n.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
         n.Ide.xJust = "Sem comunicacao com a SEFAZ";
       }, false},
      {"725", [](TNFe &n) { n.Det[1].Prod.CFOP = "5405"; }, false},
      {"725", [](TNFe &n) { n.Det[1].Prod.CFOP = "6102"; }, true},
      {"725", [](TNFe &n) { n.Det[1].Prod.CFOP = ""; }, true},
      {"629", [](TNFe &n) {
         TProd &p = n.Det[1].Prod;
         // 3 x 0.3333 gives 0.9999, so a product value of 1.00 is 0.0001 off and passes. The next
         // case uses 1.02, which is 0.0201 off and fails.
         p.qCom = p.qTrib = C(3);
         p.vUnCom = p.vUnTrib = 0.3333;
         const Currency antes = p.vProd;
         p.vProd = C(1.00);
         // The item total, the note total and the payment move by the same difference, so that
         // only the item's own arithmetic is put to the test.
         n.Total.ICMSTot.vProd += p.vProd - antes;
         n.Total.ICMSTot.vNF += p.vProd - antes;
         n.pag[0].vPag += p.vProd - antes;
       }, false},
      {"629", [](TNFe &n) {
         TProd &p = n.Det[1].Prod;
         p.qCom = p.qTrib = C(3);
         p.vUnCom = p.vUnTrib = 0.3333;
         const Currency antes = p.vProd;
         p.vProd = C(1.02);
         n.Total.ICMSTot.vProd += p.vProd - antes;
         n.Total.ICMSTot.vNF += p.vProd - antes;
         n.pag[0].vPag += p.vProd - antes;
       }, true},
      {"564", [](TNFe &n) {
         n.Total.ICMSTot.vProd += Currency::FromRaw(90);  // 0.009 off
       }, false},
      {"564", [](TNFe &n) { n.Total.ICMSTot.vProd += C(0.01); }, true},
      {"866", [](TNFe &n) { n.pag.vTroco = Currency(); }, true},
      {"869", [](TNFe &n) { n.pag.vTroco = C(5); }, true},
      {"869", [](TNFe &n) { n.pag.vTroco = C(7.5); }, false},
      {"610", [](TNFe &n) { n.Total.ICMSTot.vNF += C(1); }, true},
      {"209", [](TNFe &n) { n.Emit.IE = "110042490115"; }, true},
      {"544", [](TNFe &n) {
         n.Transp.Transporta.IE = "110042490115";
         n.Transp.Transporta.UF = "SP";
       }, true},
      {"544", [](TNFe &n) {
         n.Transp.Transporta.IE = "110042490114";
         n.Transp.Transporta.UF = "SP";
       }, false},
      {"882", [](TNFe &n) { n.Det[0].Prod.cEAN = "2000000000008"; }, true},
      {"884", [](TNFe &n) { n.Det[0].Prod.cEANTrib = "2000000000008"; }, true},
      {"882", [](TNFe &n) { n.Det[0].Prod.cEAN = "7891234567895"; }, false},
  };
  for (const auto &c : casos) {
    TNFe doc = t.Base();
    // The change runs only now, not when the table is built, so Agora reads the clock just before
    // the check.
    c.quebrar(doc);
    const std::string erros = t.Erros(doc);
    // The leading line break ties the number to the start of a line. The heading also ends in a
    // break, so the first message matches too. Lines of other rules in the text are ignored.
    EXPECT_EQ(erros.find(std::string("\r\n") + c.regra + "-Rejeição") != std::string::npos, c.falha)
        << c.regra << (c.falha ? " should fail" : " should pass") << "\n" << erros;
  }
}

TEST(RegrasDeNegocio, MessageLayoutAndTheListLeavesOutRepeatedTexts) {
  Regras t;
  TNFe doc = t.Base();
  doc.Ide.dEmi = Agora(t, 6);
  doc.Ide.tpNF = TpcnTipoNFe::tnEntrada;
  EXPECT_EQ(t.Erros(doc), "Erro(s) nas Regras de negócios da nota: 101\r\n"
                          "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento\r\n"
                          "706-Rejeição: NFC-e para operação de entrada\r\n");
  // Removes the note that Erros added, leaving just the two equal ones below in the list.
  t.NFe.NotasFiscais().Clear();
  for (int i = 0; i < 2; ++i) {
    NotaFiscal &n = t.NFe.NotasFiscais().Add();
    n.NFe().Assign(doc);
    n.GerarXML();
  }
  std::string erros;
  EXPECT_FALSE(t.NFe.NotasFiscais().ValidarRegrasdeNegocios(erros));
  EXPECT_EQ(erros, t.NFe.NotasFiscais()[0].ErroRegrasdeNegocios() + "\r\n") << "listed once";
}

}  // namespace
