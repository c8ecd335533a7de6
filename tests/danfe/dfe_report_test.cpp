// The document printer base: formatters and clamps, PDF folder and name rules, texts, item values, link.
#include "danfe/dfe_report.h"

#include <gtest/gtest.h>

#include "danfe/danfce_class.h"
#include "danfe/danfe_masks.h"
#include "danfe_fixture.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "platform/program_files.h"

namespace {

// Ties round half up here, so test amounts can be written as plain double literals and still land
// in Currency fields.
Currency C(double v) { return Currency::FromDouble(v, RoundingMode::RoundHalfUp); }

// Each row sets the three decimal counts and then formats one value three ways. In the row asking
// for 7, 12 and -1 decimals, 1.5 prints with 4, 10 and 0 of them, so the rate becomes "2" by
// rounding.
TEST(DFeReport, FormattersAndDecimalClampsAsATable) {
  struct Case {
    const char *behaviour;
    TDetFormato formato;
    // Decimal counts as requested; the setters may store a different number.
    int qCom, vUnCom, aliquota;
    double valor;
    // Only the quantity formatter takes this flag; the other two print their decimals regardless.
    bool forcar;
    std::string quantidade, unitario, taxa;
  } cases[] = {
      {"whole quantity without forced decimals prints plain", TDetFormato::tdetInteger, 2, 2, 2, 3, false, "3", "3,00",
       "3,00"},
      {"whole quantity with forced decimals", TDetFormato::tdetInteger, 2, 2, 2, 3, true, "3,00", "3,00", "3,00"},
      {"a fraction is always formatted, thousands grouped", TDetFormato::tdetInteger, 2, 2, 2, 1234.5, false,
       "1.234,50", "1.234,50", "1.234,50"},
      {"qCom 7 is clamped to 4, vUnCom 12 to 10, rate -1 to 0", TDetFormato::tdetInteger, 7, 12, -1, 1.5, false,
       "1,5000", "1,5000000000", "2"},
      {"qCom 0 gives the mask 0: no grouping", TDetFormato::tdetInteger, 0, 3, 1, 1234.5, true, "1235", "1.234,500",
       "1.234,5"},
      {"masks under tdetMascara", TDetFormato::tdetMascara, 2, 2, 2, 2.125, false, "2,13", "2,13", "2,13"},
  };
  for (const auto &c : cases) {
    // A fresh report for each row keeps one row's decimals from reaching the next.
    TVUDiDFeReport r;
    r.CasasDecimais.Formato = c.formato;
    r.CasasDecimais.SetqCom(c.qCom);
    r.CasasDecimais.SetvUnCom(c.vUnCom);
    r.CasasDecimais.SetAliquota(c.aliquota);
    EXPECT_EQ(r.FormatarQuantidade(c.valor, c.forcar), c.quantidade) << c.behaviour;
    EXPECT_EQ(r.FormatarValorUnitario(c.valor), c.unitario) << c.behaviour;
    EXPECT_EQ(r.FormatarAliquota(c.valor), c.taxa) << c.behaviour;
  }
  // The table sees the clamps only through formatted text, so the stored counts are read back here
  // as well.
  TVUDiDFeReport r;
  r.CasasDecimais.SetqCom(7);
  r.CasasDecimais.SetvUnCom(12);
  r.CasasDecimais.SetAliquota(-1);
  EXPECT_EQ(r.CasasDecimais.qCom(), 4);
  EXPECT_EQ(r.CasasDecimais.vUnCom(), 10);
  EXPECT_EQ(r.CasasDecimais.Aliquota(), 0);
  EXPECT_EQ(MascaraDecimais(0), "0");
  r.SetNumCopias(-3);
  EXPECT_EQ(r.NumCopias(), 1) << "a negative number of copies is ignored";
}

// One report goes through all the steps, and each expectation depends on the folder and name left
// by the step before, so the order matters.
TEST(DFeReport, PdfFolderAndFileNameRules) {
  TVUDiDFeReport r;
  EXPECT_EQ(r.PathPDF(), ProgramDir().string() + "/pdf/") << "nothing stored: the program's folder";
  // The outer blanks go and the text splits after the last slash, which sets both the folder and
  // the document name.
  r.SetPathPDF("  /tmp/Docs/nota.pdf ");
  EXPECT_EQ(r.PathPDF(), "/tmp/Docs/");
  EXPECT_EQ(r.NomeDocumento(), "nota.pdf");
  // A name without an extension gets ".pdf", while one that has its own keeps it, as caixa.txt
  // does below.
  r.SetNomeDocumento("resumo");
  EXPECT_EQ(r.NomeDocumento(), "resumo.pdf");
  r.SetNomeDocumento("   ");
  EXPECT_EQ(r.NomeDocumento(), "resumo.pdf") << "an empty name keeps the previous one";
  // A full path given as the name moves the folder too.
  r.SetNomeDocumento("/tmp/Outra/caixa.txt");
  EXPECT_EQ(r.PathPDF(), "/tmp/Outra/");
  EXPECT_EQ(r.NomeDocumento(), "caixa.txt");
  // The last part has no extension, so the whole text is taken as a folder and gets its closing
  // slash.
  r.SetPathPDF("/tmp/Sem/Barra");
  EXPECT_EQ(r.PathPDF(), "/tmp/Sem/Barra/");
  r.SetPathPDF("");
  EXPECT_EQ(r.PathPDF(), "/tmp/Sem/Barra/") << "an empty folder leaves the stored one";
}

TEST(DFeReport, TextsOfTheFrame) {
  TVUDiDFeDANFeReport r;
  TNFe nfe = danfetest::NFCeAutorizada();
  // No component is linked in this test, so the break is the default "|"; a linked component's
  // configured break replaces it, as the link test shows.
  EXPECT_EQ(r.CaractereQuebraDeLinha(), "|");
  EXPECT_EQ(r.SeparadorDetalhamentos(), "\r\n");
  // This stays off for the rest of the test, which is why the order and product texts below are
  // joined with " - " rather than line ends.
  r.QuebraLinhaEmDetalhamentos = false;
  EXPECT_EQ(r.SeparadorDetalhamentos(), " - ");

  // With the EAN wanted, a product marked "SEM GTIN" falls back to its own code, and a real GTIN
  // wins over that code. Both come back trimmed.
  r.ImprimeCodigoEan = true;
  EXPECT_EQ(r.ManterCodigo("SEM GTIN", " 0002 "), "0002");
  EXPECT_EQ(r.ManterCodigo(" 7891234567895 ", "1"), "7891234567895");
  // The number of digits picks label and mask: 11 give a CPF, 14 a CNPJ. Empty input gives no
  // label at all.
  EXPECT_EQ(r.TrataDocumento("12345678909"), " CPF: 123.456.789-09");
  EXPECT_EQ(r.TrataDocumento("11222333000181"), " CNPJ: 11.222.333/0001-81");
  EXPECT_EQ(r.TrataDocumento(""), "");
  // The two units are always put on separate lines here, even though the detail separator is " - "
  // at this point.
  EXPECT_EQ(r.ManterUnidades(" UN ", " KG"), "UN\r\nKG");
  EXPECT_EQ(r.ManterQuantidades(2, 0), "2,00");

  r.ImprimeXPedNItemPed = true;
  nfe.Det[0].Prod.xPed = "PED;77";
  nfe.Det[0].Prod.nItemPed = "3";
  EXPECT_EQ(r.ManterXPedNItemPed(nfe, 0), " - N.Pedido = PED - 77  N.Item = 3")
      << "every semicolon, the order's own too, becomes the separator";
  // The configured line break inside the additional information is also turned into the separator.
  nfe.Det[1].infAdProd = "lote 5|validade 12/27";
  EXPECT_EQ(r.ManterXProd(nfe, 1), "PAO DE QUEIJO KG - lote 5 - validade 12/27");
  EXPECT_EQ(r.ManterXProd(nfe, nfe.Det.Count()), "") << "an index equal to the count";

  TprocRefCollectionItem &p1 = *nfe.InfAdic.procRef.New();
  p1.nProc = "123";
  p1.indProc = TpcnIndicadorProcesso::ipSEFAZ;
  TprocRefCollectionItem &p2 = *nfe.InfAdic.procRef.New();
  p2.nProc = "456";
  p2.indProc = TpcnIndicadorProcesso::ipJusticaFederal;
  // Every process ends with a break and one blank closes the list, so two processes give two "|"
  // and a final space.
  EXPECT_EQ(r.ManterProcreferenciado(nfe),
            "PROCESSO OU ATO CONCESSÓRIO Nº: 123 - ORIGEM: SEFAZ|PROCESSO OU ATO CONCESSÓRIO Nº: 456 - ORIGEM: "
            "JUSTIÇA FEDERAL| ");
  nfe.InfAdic.infAdFisco = "Fisco\r\n";
  EXPECT_EQ(r.ManterInfAdFisco(nfe), "Fisco|") << "the trailing line end goes, the break joins the next texts";
  // The tax regime chooses the code: Simples Nacional prints the CSOSN, the normal regime the CST.
  // CST 61 is the exception and is printed under Simples too.
  EXPECT_EQ(r.ManterCst(TpcnCRT::crtSimplesNacional, TpcnCSOSNIcms::csosn102, TpcnCSTIcms::cst00), "102");
  EXPECT_EQ(r.ManterCst(TpcnCRT::crtSimplesNacional, TpcnCSOSNIcms::csosn102, TpcnCSTIcms::cst61), "61");
  EXPECT_EQ(r.ManterCst(TpcnCRT::crtRegimeNormal, TpcnCSOSNIcms::csosn102, TpcnCSTIcms::cst20), "20");
  // With the report's settings as they stand here, the tax total passed in is not shown and zero
  // is printed in its place.
  EXPECT_EQ(r.ManterdvTotTrib(3.4), "0,00");
  // The discount is now taken off the printed product value: 100 - 10 = 90.
  r.ImprimeTotalLiquido = true;
  EXPECT_EQ(r.ManterVprod(100, 10), "90,00");
}

// The amounts all differ, so each total shows what went into it. From 17, freight gives 17 + 3 + 1
// = 21 and discount 17 - 2 = 15. With no set passed, everything counts: 17 - 2 + 3 + 1 + 0.5 =
// 19.5, the exempted ICMS of 0.25 staying out.
TEST(DFeReport, ItemValuesFreightGoesWithInsurance) {
  TVUDiDFeDANFeReport r;
  TNFe nfe = danfetest::NFCeAutorizada();
  TProd &p = nfe.Det[0].Prod;  // 17,00
  p.vDesc = C(2);
  p.vFrete = C(3);
  p.vSeg = C(1);
  p.vOutro = C(0.5);
  nfe.Det[0].Imposto.ICMS.vICMSDeson = C(0.25);
  EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nfe, 0, {TValorLiquido::TVLFrete}), 21) << "freight and insurance";
  EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nfe, 0, {TValorLiquido::TVLDesconto}), 15);
  EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nfe, 0), 19.5);
  EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nfe, 2), 0);
  EXPECT_DOUBLE_EQ(r.CalcularValorDescontoItem(nfe, 0), 2);
  // The exempted ICMS now joins the discount: 2 + 0.25 = 2.25.
  r.ExibeICMSDesoneradoComoDesconto = true;
  EXPECT_DOUBLE_EQ(r.CalcularValorDescontoItem(nfe, 0), 2.25);
  EXPECT_DOUBLE_EQ(r.CalcularValorDescontoItem(nfe, 2), 0);
}

TEST(DFeReport, NotImplementedOperationsAndTheLinkBothWays) {
  ZIZUzIVeDANFCEClass r;
  // The message carries both the operation and the name of the concrete class, so an unsupported
  // call can be traced to its printer.
  try {
    r.ImprimirINUTILIZACAOPDF();
    FAIL();
  } catch (const EVUDiNFeException &e) {
    EXPECT_STREQ(e.what(), "ImprimirINUTILIZACAOPDF não implementado em: ZIZUzIVeDANFCEClass");
  }
  {
    // The component lives in this inner block and ends before the report, so its end must clear
    // the report's pointer or that would dangle.
    ZIZUzIVe nfe;
    r.SetVUDiNFe(&nfe);
    EXPECT_EQ(nfe.DANFE(), &r);
    // The break is set after linking and still seen, so the report reads it from the component
    // instead of keeping a copy.
    nfe.Configuracoes().WebServices().SetQuebradeLinha(";");
    EXPECT_EQ(r.CaractereQuebraDeLinha(), ";");
    EXPECT_EQ(r.ComporCaminhoPDF("/tmp/x/"), "/tmp/x/") << "no document: the folder as given";
  }
  EXPECT_EQ(r.VUDiNFe(), nullptr) << "the component's end clears the link";
}

TEST(DFeReport, PaymentLineAndLineModes) {
  ZIZUzIVeDANFCEClass r;
  TNFe nfe = danfetest::NFCeAutorizada();
  EXPECT_EQ(r.ManterDescricaoPagamentos(nfe.pag[0]), "Dinheiro  ") << "no brand: the name and two blanks";
  // The chosen parts build the line: type, then brand, then the authorisation behind " - Aut: ".
  r.DescricaoPagamentos = {TDescricaoPagamento::icaTipo, TDescricaoPagamento::icaBandeira,
                           TDescricaoPagamento::icaAutorizacao};
  EXPECT_EQ(r.ManterDescricaoPagamentos(nfe.pag[1]), "Cartão de Crédito Elo - Aut: 123456");
  // The two modes exclude each other, and the setter called last wins.
  r.SetImprimeEmDuasLinhas(true);
  r.SetImprimeEmUmaLinha(true);
  EXPECT_TRUE(r.ImprimeEmUmaLinha());
  EXPECT_FALSE(r.ImprimeEmDuasLinhas());
}

// Punctuation in the input is dropped before masking, so masked text passes through unchanged. A
// CEP given as a number has lost its leading zero and is padded back to eight digits: 1001000
// becomes 01001-000. Phones with ten digits split 4-4 after the area code, those with eleven 5-4.
TEST(DanfeMasks, BrazilianMasks) {
  EXPECT_EQ(FormatarCNPJouCPF("11.222.333/0001-81"), "11.222.333/0001-81");
  EXPECT_EQ(FormatarCNPJouCPF("123.456.789-09"), "123.456.789-09");
  EXPECT_EQ(FormatarCEP(1001000), "01001-000");
  EXPECT_EQ(FormatarFone("(11) 3333-4444"), "(11)3333-4444");
  EXPECT_EQ(FormatarFone("11987654321"), "(11)98765-4321");
  EXPECT_EQ(FormatarIE("111111111119", "SP"), "111.111.111.119");
  EXPECT_EQ(FormatarIE("ISENTO", "SP"), "ISENTO");
  EXPECT_EQ(FormatarIE("123", "SP"), "123") << "a wrong length stays as given";
}

}  // namespace
