// The document tree: presets of a new document and of new list items, deep copies, list behaviour.
#include "nfe/model/nfe_document.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the document tree: the values a fresh document and fresh list items start with, how the
// lists own and order their items, and that Assign copies the whole tree. DocumentoCheio builds
// one document with data in nested groups and lists, and the copy tests assign it, then either
// destroy the source or change the copy. A field added to the model is covered by the copy tests
// only once it is set in DocumentoCheio and compared afterwards. This first test pins the starting
// values, which are not all zero.
TEST(TNFe, PresetsOfANewDocument) {
  TNFe nfe;
  EXPECT_EQ(nfe.infNFe.Versao, 0);
  // The addresses of issuer and recipient start as Brazil, code and name together.
  EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
  EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
  EXPECT_EQ(nfe.Emit.CRT, TpcnCRT::crtRegimeNormal);
  // The pickup and delivery places have no country preset, so an unused one stays empty.
  EXPECT_EQ(nfe.Retirada.cPais, 0);
  EXPECT_EQ(nfe.Retirada.xPais, "");
  EXPECT_EQ(nfe.Entrega.cPais, 0);
  EXPECT_TRUE(nfe.pag.vTroco.IsZero());
  EXPECT_EQ(nfe.Det.Count(), 0);
  EXPECT_EQ(nfe.Ide.NFref.Count(), 0);
  EXPECT_EQ(nfe.pag.Count(), 0);
  EXPECT_EQ(nfe.agropecuario.guiaTransito.tpGuia, TtpGuia::tpgNenhum);
  EXPECT_EQ(TpGuiaParaTexto(nfe.agropecuario.guiaTransito.tpGuia), "");  // an empty agropecuario writes nothing
  // Zero defaults the issuing screens rely on.
  EXPECT_EQ(nfe.Ide.indPres, TpcnPresencaComprador::pcNao);
  EXPECT_EQ(nfe.Ide.idDest, TpcnDestinoOperacao::doInterna);
  EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inContribuinte);
  EXPECT_EQ(nfe.procNFe.tpAmb, TpcnTipoAmbiente::taProducao);
  EXPECT_EQ(nfe.procNFe.nProt, "");
}

// Items get their presets when the list creates them. Several of these are explicit none values,
// so an untouched field can be told from a chosen one.
TEST(TNFe, PresetsOfNewListItems) {
  TNFe nfe;
  // The list owns the item, and the returned pointer is only for filling it in. It must not be
  // deleted by the caller.
  TDetCollectionItem *det = nfe.Det.New();
  EXPECT_EQ(det->Prod.indEscala, TpcnIndEscala::ieNenhum);
  EXPECT_EQ(det->Imposto.ICMS.indDeduzDeson, TIndicadorEx::tieNenhum);
  EXPECT_EQ(det->Imposto.ICMS.CST, TpcnCSTIcms::cst00);
  EXPECT_EQ(det->Imposto.ICMS.orig, TpcnOrigemMercadoria::oeNacional);
  EXPECT_EQ(det->Imposto.PIS.CST, TpcnCstPis::pis01);
  EXPECT_EQ(det->Imposto.COFINS.CST, TpcnCstCofins::cof01);
  EXPECT_TRUE(det->Prod.vProd.IsZero());
  EXPECT_TRUE(det->Imposto.ICMS.vICMSMonoRet.IsZero());
  // Unit prices and the IBS/CBS amounts are floating-point, while totals such as vProd are
  // Currency, hence the two kinds of zero check.
  EXPECT_EQ(det->Prod.vUnCom, 0.0);
  EXPECT_EQ(det->Imposto.IBSCBSSel.gIBSCBS.gCBS.gDeson.vDeson, 0.0);

  TpagCollectionItem *pag = nfe.pag.New();
  EXPECT_EQ(pag->indPag, TpcnIndicadorPagamento::ipNenhum);
  // 255 is the absent mark that the card brand reader returns for empty text. A zero preset would
  // instead name the first brand of the table.
  EXPECT_EQ(static_cast<int>(pag->tBand), 255);
  EXPECT_EQ(BandeiraCartaoParaTexto(pag->tBand), "");
  // The payment kind has no none preset: a new item already says fpDinheiro until the caller sets
  // it.
  EXPECT_EQ(pag->tPag, TpcnFormaPagamento::fpDinheiro);
  EXPECT_EQ(pag->tpIntegra, TtpIntegra::tiNaoInformado);
  EXPECT_EQ(IndicadorPagamentoParaTexto(pag->indPag), "");
}

// New and Add both append at the end and return the new item, with the same presets applied.
TEST(TNFe, NewAndAddAppendDistinctItems) {
  TNFe nfe;
  TDetCollectionItem *a = nfe.Det.New();
  TDetCollectionItem *b = nfe.Det.Add();
  EXPECT_NE(a, b);
  EXPECT_EQ(nfe.Det.Count(), 2);
  // The first pointer still matches after the second append, so growing the list does not move
  // existing items.
  EXPECT_EQ(nfe.Det.Items(0), a);
  EXPECT_EQ(nfe.Det.Items(1), b);
  EXPECT_EQ(b->Prod.indEscala, TpcnIndEscala::ieNenhum);
}

TEST(TNFe, MoneyIsExactAndUnitPricesKeepTheirDecimals) {
  TNFe nfe;
  auto *det = nfe.Det.New();
  // ParseDot yields a result that has to be dereferenced. The literals here are valid numbers, so
  // it is not tested first.
  det->Prod.vFrete = *Currency::ParseDot("0.1");
  det->Prod.vSeg = *Currency::ParseDot("0.2");
  // With double this comparison would fail, since 0.1 + 0.2 gives 0.30000000000000004. Currency
  // adds the amounts exactly.
  EXPECT_EQ(det->Prod.vFrete + det->Prod.vSeg, *Currency::ParseDot("0.3"));
  // Unit prices may carry more decimals than a money amount, ten in this case, so they are kept as
  // double.
  det->Prod.vUnCom = 1.2345678901;
  det->Prod.vUnTrib = 0.0000012345;
  EXPECT_DOUBLE_EQ(det->Prod.vUnCom, 1.2345678901);
  EXPECT_DOUBLE_EQ(det->Prod.vUnTrib, 0.0000012345);
  // The totals are the producer's: adding or removing items leaves them alone.
  nfe.Total.ICMSTot.vNF = Currency::FromInt(10);
  // The item behind det is gone after this call, so the pointer must not be used again.
  nfe.Det.Delete(0);
  EXPECT_EQ(nfe.Total.ICMSTot.vNF, Currency::FromInt(10));
}

// A document with something in every kind of group and list.
std::unique_ptr<TNFe> DocumentoCheio() {
  // Returned through a unique_ptr so that a test can destroy the source at a chosen moment.
  auto nfe = std::make_unique<TNFe>();
  nfe->infNFe.Versao = 4.0;
  nfe->Ide.nNF = 123;
  nfe->Ide.dEmi = DfeDateTime{45366.5};
  nfe->Ide.indMultaJuros = TindMultaJuros::timjJuros;
  nfe->Ide.gCompraGov.tpCompraGov = TtpCompraGov::tcgMunicipios;
  nfe->Ide.gCompraGov.pRedutor = 12.5;
  // New appends the reference, and Items(0) on the next line reaches that same object to fill its
  // nested group.
  nfe->Ide.NFref.New()->refNFe = "chave-ref";
  nfe->Ide.NFref.Items(0)->RefECF.modelo = TpcnECFModRef::ECFModRef2D;
  nfe->Emit.CNPJCPF = "12345678000195";
  nfe->Emit.EnderEmit.xMun = "São Paulo";
  nfe->Dest.EnderDest.UF = "RJ";
  nfe->autXML.New()->CNPJCPF = "11111111111";
  auto *det = nfe->Det.New();
  det->Prod.cProd = "P1";
  det->Prod.qCom = Currency::FromInt(3);
  det->Prod.vUnCom = 1.23456789;
  auto *di = det->Prod.DI.New();
  di->nDi = "DI1";
  // Two entries at the third level of nesting (item, import declaration, addition), so a copy that
  // stops early or keeps only the first entry is noticed.
  di->adi.New()->nAdicao = 7;
  di->adi.New()->nAdicao = 8;
  det->Prod.comb.origComb.New()->cUFOrig = 35;
  det->Prod.comb.encerrante.nBico = 4;
  det->Prod.rastro.New()->nLote = "L1";
  det->Imposto.ICMS.CST = TpcnCSTIcms::cst60;
  det->Imposto.ICMS.vBCSTRet = Currency::FromInt(5);
  det->Imposto.IBSCBSSel.indPerecimento = TindPerecimento::tipPercimento;
  det->Imposto.IBSCBSSel.gIBSCBS.gIBSUF.gRed.pAliqEfet = 0.123456;
  det->Imposto.IBSCBSSel.seletivo.gImpSel.uTrib = "KG";
  det->DFeReferenciado.chaveAcesso = "chave-item";
  det->DFeReferenciado.nItem = 2;
  det->obsCont.xTexto = "obs";
  nfe->Transp.Vol.New()->Lacres.New()->nLacre = "LACRE1";
  nfe->Cobr.Dup.New()->nDup = "001";
  // The change amount is a field of the payment list object itself, not of an item. Copying only
  // the items would lose it.
  nfe->pag.vTroco = Currency::FromInt(2);
  nfe->pag.New()->tPag = TpcnFormaPagamento::fpCartaoCredito;
  nfe->pag.New()->tPag = TpcnFormaPagamento::fpPagamentoInstantaneo;
  nfe->InfAdic.obsCont.New()->xCampo = "campo";
  nfe->InfAdic.procRef.New()->tpAto = TtpAto::taTermoAcordo;
  nfe->cana.fordia.New()->dia = 15;
  nfe->cana.deduc.New()->xDed = "ded";
  nfe->agropecuario.defensivo.New()->nReceituario = "R1";
  nfe->agropecuario.defensivo.New()->nReceituario = "R2";
  nfe->agropecuario.guiaTransito.tpGuia = TtpGuia::tpgGTA;
  nfe->IBSCBSSelTot.gIBS.gIBSMunTot.vIBSTot = 9.87;
  nfe->IBSCBSSelTot.vTotNF = 100.5;
  nfe->infNFeSupl.qrCode = "qr";
  nfe->signature.DigestValue = "dig";
  nfe->procNFe.nProt = "135";
  // Set to a non-empty text so that its absence from the copy can be observed.
  nfe->procNFe.Gerador.ArquivoFormatoXML = "saida da origem";
  nfe->infRespTec.idCSRT = 1;
  return nfe;
}

TEST(TNFe, AssignIsADeepIndependentCopy) {
  auto origem = DocumentoCheio();
  TNFe copia;
  copia.Det.New();  // replaced by the copy
  // Assign replaces the content of the target and does not append to it: the item added just
  // before must vanish, leaving a count of 1 and not 2.
  copia.Assign(*origem);
  // Destroying the source makes shared pointers show up: a copy that still referred to its objects
  // would read freed memory in the checks below.
  origem.reset();  // nothing of the source may be referenced afterwards

  EXPECT_EQ(copia.infNFe.Versao, 4.0);
  EXPECT_EQ(copia.Ide.nNF, 123);
  EXPECT_EQ(copia.Ide.dEmi.Serial, 45366.5);
  EXPECT_EQ(copia.Ide.indMultaJuros, TindMultaJuros::timjJuros);
  EXPECT_EQ(copia.Ide.gCompraGov.tpCompraGov, TtpCompraGov::tcgMunicipios);
  EXPECT_EQ(copia.Ide.gCompraGov.pRedutor, 12.5);
  // ASSERT ends the test on a wrong count, so the indexed access that follows never runs on a
  // missing item.
  ASSERT_EQ(copia.Ide.NFref.Count(), 1);
  EXPECT_EQ(copia.Ide.NFref[0].RefECF.modelo, TpcnECFModRef::ECFModRef2D);
  EXPECT_EQ(copia.Emit.EnderEmit.xMun, "São Paulo");
  EXPECT_EQ(copia.autXML[0].CNPJCPF, "11111111111");
  ASSERT_EQ(copia.Det.Count(), 1);
  const TDetCollectionItem &det = copia.Det[0];
  EXPECT_EQ(det.Prod.qCom, Currency::FromInt(3));
  // Exact comparison of doubles is fine here, because a copied value keeps its bits and no
  // arithmetic takes place.
  EXPECT_EQ(det.Prod.vUnCom, 1.23456789);
  ASSERT_EQ(det.Prod.DI.Count(), 1);
  ASSERT_EQ(det.Prod.DI[0].adi.Count(), 2);
  EXPECT_EQ(det.Prod.DI[0].adi[1].nAdicao, 8);
  EXPECT_EQ(det.Prod.comb.origComb[0].cUFOrig, 35);
  EXPECT_EQ(det.Prod.comb.encerrante.nBico, 4);
  EXPECT_EQ(det.Prod.rastro[0].nLote, "L1");
  EXPECT_EQ(det.Imposto.ICMS.vBCSTRet, Currency::FromInt(5));
  EXPECT_EQ(det.Imposto.IBSCBSSel.indPerecimento, TindPerecimento::tipPercimento);
  EXPECT_EQ(det.Imposto.IBSCBSSel.gIBSCBS.gIBSUF.gRed.pAliqEfet, 0.123456);
  EXPECT_EQ(det.Imposto.IBSCBSSel.seletivo.gImpSel.uTrib, "KG");
  EXPECT_EQ(det.DFeReferenciado.chaveAcesso, "chave-item");
  EXPECT_EQ(det.DFeReferenciado.nItem, 2);
  EXPECT_EQ(det.obsCont.xTexto, "obs");
  EXPECT_EQ(copia.Transp.Vol[0].Lacres[0].nLacre, "LACRE1");
  EXPECT_EQ(copia.Cobr.Dup[0].nDup, "001");
  EXPECT_EQ(copia.pag.vTroco, Currency::FromInt(2));
  ASSERT_EQ(copia.pag.Count(), 2);
  EXPECT_EQ(copia.pag[1].tPag, TpcnFormaPagamento::fpPagamentoInstantaneo);
  EXPECT_EQ(copia.InfAdic.obsCont[0].xCampo, "campo");
  EXPECT_EQ(copia.InfAdic.procRef[0].tpAto, TtpAto::taTermoAcordo);
  EXPECT_EQ(copia.cana.fordia[0].dia, 15);
  EXPECT_EQ(copia.cana.deduc[0].xDed, "ded");
  ASSERT_EQ(copia.agropecuario.defensivo.Count(), 2);
  EXPECT_EQ(copia.agropecuario.defensivo[1].nReceituario, "R2");
  EXPECT_EQ(copia.agropecuario.guiaTransito.tpGuia, TtpGuia::tpgGTA);
  EXPECT_EQ(copia.IBSCBSSelTot.gIBS.gIBSMunTot.vIBSTot, 9.87);
  EXPECT_EQ(copia.IBSCBSSelTot.vTotNF, 100.5);
  EXPECT_EQ(copia.infNFeSupl.qrCode, "qr");
  EXPECT_EQ(copia.signature.DigestValue, "dig");
  EXPECT_EQ(copia.procNFe.nProt, "135");
  EXPECT_EQ(copia.procNFe.Gerador.ArquivoFormatoXML, "");  // the protocol's generator is not copied
  EXPECT_EQ(copia.infRespTec.idCSRT, 1);
}

// Here both documents stay alive, and the copy is changed at several depths: a nested field, an
// added item, a cleared list and a field of the list object. The source must still show the values
// set by DocumentoCheio.
TEST(TNFe, ChangingTheCopyLeavesTheOriginal) {
  auto origem = DocumentoCheio();
  TNFe copia;
  copia.Assign(*origem);
  copia.Det[0].Prod.DI[0].adi[0].nAdicao = 99;
  copia.Det[0].Imposto.IBSCBSSel.gIBSCBS.gIBSUF.gRed.pAliqEfet = 1;
  copia.Det.New();
  copia.pag[0].tPag = TpcnFormaPagamento::fpCheque;
  copia.pag.vTroco = Currency();
  // Clearing destroys the items of the copy. If the lists shared their items, the two entries of
  // the source would be affected as well.
  copia.agropecuario.defensivo.Clear();
  copia.Ide.NFref[0].refNFe = "outra";
  EXPECT_EQ(origem->Det.Count(), 1);
  EXPECT_EQ(origem->Det[0].Prod.DI[0].adi[0].nAdicao, 7);
  EXPECT_EQ(origem->Det[0].Imposto.IBSCBSSel.gIBSCBS.gIBSUF.gRed.pAliqEfet, 0.123456);
  EXPECT_EQ(origem->pag[0].tPag, TpcnFormaPagamento::fpCartaoCredito);
  EXPECT_EQ(origem->pag.vTroco, Currency::FromInt(2));
  EXPECT_EQ(origem->agropecuario.defensivo.Count(), 2);
  EXPECT_EQ(origem->Ide.NFref[0].refNFe, "chave-ref");
}

// Copies one item on its own, outside any list, which takes the same nested groups and lists
// along.
TEST(TNFe, AnItemCopiesIntoNewObjects) {
  auto origem = DocumentoCheio();
  const TDetCollectionItem &fonte = origem->Det[0];
  TDetCollectionItem copia;
  copia.Assign(fonte);
  ASSERT_EQ(copia.Prod.DI.Count(), 1);
  // The addresses are compared because equal contents alone would not tell a copied item from a
  // shared one.
  EXPECT_NE(copia.Prod.DI.Items(0), fonte.Prod.DI.Items(0));
  EXPECT_NE(copia.Prod.DI[0].adi.Items(1), fonte.Prod.DI[0].adi.Items(1));
  EXPECT_EQ(copia.Prod.DI[0].adi[1].nAdicao, 8);
  EXPECT_NE(copia.Prod.comb.origComb.Items(0), fonte.Prod.comb.origComb.Items(0));
  EXPECT_EQ(copia.Imposto.IBSCBSSel.seletivo.gImpSel.uTrib, "KG");
  // Changing a deeply nested text in the copy shows that the groups between the item and the text
  // were copied too.
  copia.Imposto.IBSCBSSel.seletivo.gImpSel.uTrib = "UN";
  EXPECT_EQ(fonte.Imposto.IBSCBSSel.seletivo.gImpSel.uTrib, "KG");
}

TEST(TNFe, AssigningAListKeepsTheOwnedListAndCopiesTheItems) {
  TNFe nfe;
  TNFrefCollection outra;
  outra.New()->refNFe = "A";
  outra.New()->refNFe = "B";
  // Remembers where the list of the document lives, so that code holding its address can be shown
  // to stay valid after the assignment.
  TNFrefCollection *propria = &nfe.Ide.NFref;
  nfe.Ide.NFref.Assign(outra);
  EXPECT_EQ(&nfe.Ide.NFref, propria);
  ASSERT_EQ(nfe.Ide.NFref.Count(), 2);
  EXPECT_NE(nfe.Ide.NFref.Items(0), outra.Items(0));
  // Changed after the assignment. The document must keep B, which it would not if the items were
  // shared.
  outra[1].refNFe = "mudou";
  EXPECT_EQ(nfe.Ide.NFref[1].refNFe, "B");
  // An assignment that cleared the target before reading the source would empty the list here,
  // since both are the same object.
  nfe.Ide.NFref.Assign(nfe.Ide.NFref);  // assigning a list to itself keeps it
  EXPECT_EQ(nfe.Ide.NFref.Count(), 2);
}

// The order of the steps matters: the list goes from 1, 3 to 1, 2, 3 by the insert, to 1, 2, X by
// the replacement, and to 2, X by the delete.
TEST(TNFe, ListOperations) {
  TDupCollection dup;
  dup.New()->nDup = "1";
  dup.New()->nDup = "3";
  // Insert puts a new item before the one at the given index and returns it for filling in.
  dup.Insert(1)->nDup = "2";
  ASSERT_EQ(dup.Count(), 3);
  EXPECT_EQ(dup[1].nDup, "2");
  auto nova = std::make_unique<TDupCollectionItem>();
  nova->nDup = "X";
  // Ownership moves into the list, so nova is empty afterwards and the former item at index 2 is
  // replaced.
  dup.SetItems(2, std::move(nova));
  EXPECT_EQ(dup[2].nDup, "X");
  dup.Delete(0);
  EXPECT_EQ(dup[0].nDup, "2");
  // Two items remain, so the valid indexes are 0 and 1. Index 2 is the first one past the end, and
  // a negative index is rejected as well.
  EXPECT_THROW(dup.Items(2), std::out_of_range);
  EXPECT_THROW(dup.Items(-1), std::out_of_range);
  EXPECT_THROW(dup.Delete(5), std::out_of_range);
  // The index is valid here, so it is the null item that is refused, which keeps empty slots out
  // of the list.
  EXPECT_THROW(dup.SetItems(0, nullptr), std::invalid_argument);
  dup.Clear();
  EXPECT_EQ(dup.Count(), 0);
}

// The fuel code is looked up by its numeric value, so 7 and 07 find the same entry, and the label
// shows it with two digits. Text that is no number, or a number without an entry such as 0 or 99,
// comes back unchanged, and empty text stays empty.
TEST(TveicProd, CombDescricaoByNumericCode) {
  const struct {
    const char *tpComb, *descricao;
  } casos[] = {{"7", "07 - ELETRICO/FONTE EXTERNA"}, {"07", "07 - ELETRICO/FONTE EXTERNA"},
               {"1", "01 - ALCOOL"},                 {"18", "18 - GASOLINA/ELETRICO"},
               {"99", "99"},                          {"X1", "X1"},
               {"0", "0"},                            {"", ""}};
  for (const auto &c : casos) {
    // A fresh object per case, so no state from an earlier code can influence the result.
    TveicProd v;
    v.tpComb = c.tpComb;
    EXPECT_EQ(v.CombDescricao(), c.descricao) << c.tpComb;
  }
}

}  // namespace
