// Builders of the sample documents: an NFC-e of the Simples Nacional, an NF-e of the normal regime, an NFC-e to a foreigner.
#include "nfe/model/nfe_samples.h"

#include "dfe/dfe_util.h"

namespace {

// Builds three complete sales documents with fixed values, so that a sample yields the same access
// key in whichever test uses it. Each builder fills the header and issuer first, then adds items,
// sets their taxes and sums them into the totals; payments, billing and the QR-code text come
// after, because they depend on those sums or on the key. The order matters: the totals are read
// from the items at the moment of the call, so a tax set afterwards would be missing from them.
// Amounts pass through one conversion that rounds half up.
Currency C(double v) { return Currency::FromDouble(v, RoundingMode::RoundHalfUp); }

// Shared by the issuer and the technical responsible, and part of the access key through
// ChaveDaAmostra. The subject of the certificate made in the signing test repeats these fourteen
// digits, so a new number here belongs there as well.
const char *const kCNPJEmitente = "11222333000181";

void PreencherEmitente(TNFe &nfe, TpcnCRT crt) {
  nfe.Emit.CNPJCPF = kCNPJEmitente;
  nfe.Emit.xNome = "MERCEARIA BOA VISTA LTDA";
  nfe.Emit.xFant = "BOA VISTA";
  nfe.Emit.EnderEmit.xLgr = "RUA DAS FLORES";
  nfe.Emit.EnderEmit.nro = "100";
  nfe.Emit.EnderEmit.xBairro = "CENTRO";
  nfe.Emit.EnderEmit.cMun = 3550308;
  nfe.Emit.EnderEmit.xMun = "SAO PAULO";
  nfe.Emit.EnderEmit.UF = "SP";
  // The postal code is held as a number, so 01001-000 loses its first zero. Writing that zero in
  // the source would make the literal octal.
  nfe.Emit.EnderEmit.CEP = 1001000;
  nfe.Emit.EnderEmit.fone = "(11) 3333-4444";
  // Stored with its dots; the writer test expects 111111111119, so this value is what exercises
  // the removal of the punctuation.
  nfe.Emit.IE = "111.111.111.119";
  nfe.Emit.CRT = crt;
}

// The model decides four values: the sale text, the print layout, the final-consumer flag and the
// buyer's presence. The test is for 65 alone, so any other number gets the NF-e set.
void PreencherIde(TNFe &nfe, int modelo, int numero, TpcnTipoAmbiente ambiente) {
  nfe.infNFe.Versao = 4.0;
  TIde &ide = nfe.Ide;
  ide.cUF = 35;
  // A fixed code keeps the key reproducible. With zero the writer fills in a code itself, and
  // ChaveDaAmostra could no longer foretell the key.
  ide.cNF = 12345678;
  ide.natOp = modelo == 65 ? "VENDA AO CONSUMIDOR" : "VENDA DE MERCADORIA";
  ide.modelo = modelo;
  ide.serie = 1;
  ide.nNF = numero;
  ide.dEmi = DfeDateTime::Encode(2026, 12, 15, 10, 30, 0);
  ide.tpNF = TpcnTipoNFe::tnSaida;
  ide.idDest = TpcnDestinoOperacao::doInterna;
  ide.cMunFG = 3550308;
  ide.tpImp = modelo == 65 ? TpcnTipoImpressao::tiNFCe : TpcnTipoImpressao::tiRetrato;
  ide.tpEmis = TpcnTipoEmissao::teNormal;
  ide.tpAmb = ambiente;
  ide.finNFe = TpcnFinalidadeNFe::fnNormal;
  ide.indFinal = modelo == 65 ? TpcnConsumidorFinal::cfConsumidorFinal : TpcnConsumidorFinal::cfNao;
  ide.indPres = modelo == 65 ? TpcnPresencaComprador::pcPresencial : TpcnPresencaComprador::pcNao;
  ide.indIntermed = TindIntermed::iiOperacaoSemIntermediador;
  ide.procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
  ide.verProc = "PDV 1.0";
}

// Appends an item with common defaults that the caller may override, such as the NCM, the unit or
// the barcode. The reference stays usable while more items are added, since the list holds its
// items through smart pointers and growing it does not move them.
TDetCollectionItem &NovoItem(TNFe &nfe, const std::string &codigo, const std::string &descricao, double quantidade,
                             double unitario, const std::string &cfop) {
  TDetCollectionItem &det = *nfe.Det.New();
  TProd &p = det.Prod;
  // Read after New has added the item, so the count is its own number: the first item gets 1.
  p.nItem = nfe.Det.Count();
  p.cProd = codigo;
  p.cEAN = "SEM GTIN";
  p.xProd = descricao;
  p.NCM = "22021000";
  p.CFOP = cfop;
  p.uCom = "UN";
  p.qCom = C(quantidade);
  p.vUnCom = unitario;
  // Rounded to cents here, because the taxes and the totals start from this value: 3 units at
  // 18.50 give 55.50.
  p.vProd = C(quantidade * unitario).Round(2, RoundingMode::RoundHalfUp);
  p.cEANTrib = "SEM GTIN";
  p.uTrib = "UN";
  p.qTrib = p.qCom;
  p.vUnTrib = unitario;
  p.IndTot = TpcnIndicadorTotal::itSomaTotalNFe;
  det.Imposto.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
  return det;
}

// Takes the item's vProd as the base of both contributions, so it must run after NovoItem and
// after any change to that value.
void PisCofinsAliquota(TDetCollectionItem &det) {
  const Currency base = det.Prod.vProd;
  det.Imposto.PIS.CST = TpcnCstPis::pis01;
  det.Imposto.PIS.vBC = base;
  det.Imposto.PIS.pPIS = C(1.65);
  // The rate appears twice, as the percentage 1.65 in the field and as the fraction 0.0165 here;
  // change both together. A base of 45.00 gives 0.7425, stored as 0.74.
  det.Imposto.PIS.vPIS = base.Mul(C(0.0165), RoundingMode::RoundHalfUp).Round(2, RoundingMode::RoundHalfUp);
  det.Imposto.COFINS.CST = TpcnCstCofins::cof01;
  det.Imposto.COFINS.vBC = base;
  det.Imposto.COFINS.pCOFINS = C(7.6);
  det.Imposto.COFINS.vCOFINS = base.Mul(C(0.076), RoundingMode::RoundHalfUp).Round(2, RoundingMode::RoundHalfUp);
}

// Sums the item values into ICMSTot the way the issuing screens do.
void Totalizar(TNFe &nfe) {
  TICMSTot &t = nfe.Total.ICMSTot;
  // Starting from an empty group lets the function run again on the same document without doubling
  // the sums; it also wipes any total set by hand before.
  t = TICMSTot{};
  for (const auto &det : nfe.Det) {
    const TImposto &im = det->Imposto;
    const TICMS &icms = im.ICMS;
    t.vProd += det->Prod.vProd;
    t.vBC += icms.vBC;
    t.vICMS += icms.vICMS;
    t.vFCP += icms.vFCP;
    t.vBCST += icms.vBCST;
    t.vST += icms.vICMSST;
    t.vFCPST += icms.vFCPST;
    // Retained amounts are summed for information only: this one stays out of vNF, and the
    // retained ST of a CST 60 item has no total here at all.
    t.vFCPSTRet += icms.vFCPSTRet;
    t.vIPI += im.IPI.vIPI;
    t.vPIS += im.PIS.vPIS;
    t.vCOFINS += im.COFINS.vCOFINS;
    t.vTotTrib += im.vTotTrib;
    t.vDesc += det->Prod.vDesc;
  }
  // Only the tax charged on top of the goods is added; own ICMS, PIS and COFINS are left out. For
  // the NF-e sample: 355.00 of goods, no discount, 7.20 of ST, 0.80 of FCP ST and 15.50 of IPI
  // make 378.50.
  t.vNF = t.vProd - t.vDesc + t.vST + t.vFCPST + t.vIPI;
}

}  // namespace

// Reads the header and the issuer's CNPJ, so PreencherIde and PreencherEmitente must both have
// run. Changing the number, series, model, date or code afterwards makes a QR-code text built from
// the earlier key stale.
std::string ChaveDaAmostra(const TNFe &nfe) {
  return ComporChaveAcesso(nfe.Ide.cUF, nfe.Ide.dEmi, nfe.Emit.CNPJCPF, nfe.Ide.modelo, nfe.Ide.serie, nfe.Ide.nNF,
                           std::stoi(TipoEmissaoParaTexto(nfe.Ide.tpEmis)), nfe.Ide.cNF);
}

TNFe AmostraNFCeSimplesNacional() {
  TNFe nfe;
  PreencherIde(nfe, 65, 101, TpcnTipoAmbiente::taHomologacao);
  PreencherEmitente(nfe, TpcnCRT::crtSimplesNacional);

  TDetCollectionItem &refri = NovoItem(nfe, "7891234567895", "REFRIGERANTE COLA 2L", 2, 8.50, "5102");
  // The barcode must carry a right check digit: weights 1 and 3 alternating over the first twelve
  // digits sum to 135, and 5 completes it to 140. The alert test swaps this last digit for 0.
  refri.Prod.cEAN = "7891234567895";
  refri.Prod.cEANTrib = "7891234567895";
  TDetCollectionItem &pao = NovoItem(nfe, "0002", "PAO DE QUEIJO KG", 3, 18.50, "5102");
  pao.Prod.uCom = "KG";
  pao.Prod.uTrib = "KG";
  pao.Prod.NCM = "19059090";
  for (TDetCollectionItem *det : {&refri, &pao}) {
    // An approximate tax burden of ten percent: 17.00 gives 1.70 and 55.50 gives 5.55.
    det->Imposto.vTotTrib = C(det->Prod.vProd.ToDouble() * 0.1).Round(2, RoundingMode::RoundHalfUp);
    det->Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;
    det->Imposto.PIS.CST = TpcnCstPis::pis49;
    det->Imposto.COFINS.CST = TpcnCstCofins::cof49;
  }
  Totalizar(nfe);  // 72.50

  nfe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;

  // The payments exceed the total on purpose of the change: 50.00 plus 30.00 less 72.50 leaves the
  // 7.50 of vTroco. A new price or quantity above means adjusting these figures too.
  TpagCollectionItem &dinheiro = *nfe.pag.New();
  dinheiro.tPag = TpcnFormaPagamento::fpDinheiro;
  dinheiro.vPag = C(50);
  TpagCollectionItem &cartao = *nfe.pag.New();
  cartao.tPag = TpcnFormaPagamento::fpCartaoCredito;
  cartao.vPag = C(30);
  cartao.tpIntegra = TtpIntegra::tiPagIntegrado;
  cartao.CNPJ = "01027058000191";
  cartao.tBand = TpcnBandeiraCartao::bcElo;
  cartao.cAut = "123456";
  nfe.pag.vTroco = C(7.50);

  // The accented letter and the ampersand are both needed: the writer test checks that the first
  // loses its accent and the second is escaped.
  nfe.InfAdic.infCpl = "Obrigado pela preferência & volte sempre";

  // The QR-code text embeds the key, so this comes after the header and issuer are complete.
  const std::string chave = ChaveDaAmostra(nfe);
  nfe.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + chave +
                          "|2|2|1|0123456789ABCDEF0123456789ABCDEF01234567";
  nfe.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
  return nfe;
}

TNFe AmostraNFeRegimeNormal() {
  TNFe nfe;
  PreencherIde(nfe, 55, 2001, TpcnTipoAmbiente::taProducao);
  // Leaves three and a half hours after the issue time; the NFC-e samples leave this field unset.
  nfe.Ide.dSaiEnt = DfeDateTime::Encode(2026, 12, 15, 14, 0, 0);
  PreencherEmitente(nfe, TpcnCRT::crtRegimeNormal);

  TDest &dest = nfe.Dest;
  dest.CNPJCPF = "11444777000161";
  dest.xNome = "COMERCIAL CAMPINEIRA LTDA";
  dest.EnderDest.xLgr = "AVENIDA BRASIL";
  dest.EnderDest.nro = "2500";
  dest.EnderDest.xCpl = "GALPAO 3";
  dest.EnderDest.xBairro = "JARDIM GUANABARA";
  dest.EnderDest.cMun = 3509502;
  dest.EnderDest.xMun = "CAMPINAS";
  // The same state as the issuer, which agrees with the internal destination that PreencherIde
  // sets.
  dest.EnderDest.UF = "SP";
  dest.EnderDest.CEP = 13070000;
  dest.EnderDest.fone = "19 3232-1000";
  dest.indIEDest = TpcnindIEDest::inContribuinte;
  dest.IE = "244.555.666.110";
  dest.Email = "compras@campineira.com.br";

  nfe.autXML.New()->CNPJCPF = "12345678909";

  // CST 00 with the poverty fund.
  TDetCollectionItem &i00 = NovoItem(nfe, "1001", "AGUA MINERAL 500ML CX 12", 10, 10.00, "5102");
  // No vBCFCP is given although the fund is charged: the writer test shows that this group has no
  // such tag.
  i00.Imposto.ICMS.CST = TpcnCSTIcms::cst00;
  i00.Imposto.ICMS.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
  i00.Imposto.ICMS.vBC = C(100);
  i00.Imposto.ICMS.pICMS = C(18);
  i00.Imposto.ICMS.vICMS = C(18);
  i00.Imposto.ICMS.pFCP = C(2);
  i00.Imposto.ICMS.vFCP = C(2);

  // CST 10: own ICMS plus substitution, both with the fund.
  TDetCollectionItem &i10 = NovoItem(nfe, "1002", "CERVEJA LATA 350ML CX 12", 5, 20.00, "5401");
  TICMS &s = i10.Imposto.ICMS;
  s.CST = TpcnCSTIcms::cst10;
  s.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
  s.vBC = C(100);
  s.pICMS = C(18);
  s.vICMS = C(18);
  s.vBCFCP = C(100);
  s.pFCP = C(2);
  s.vFCP = C(2);
  // The substitution chain: 100.00 raised by the 40 percent margin is 140.00; 18 percent of that
  // is 25.20, less the own 18.00 leaves 7.20. The fund works alike: 2.80 less 2.00 leaves 0.80.
  s.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
  s.pMVAST = C(40);
  s.vBCST = C(140);
  s.pICMSST = C(18);
  s.vICMSST = C(7.20);
  s.vBCFCPST = C(140);
  s.pFCPST = C(2);
  s.vFCPST = C(0.80);

  // CST 20: reduced base.
  TDetCollectionItem &i20 = NovoItem(nfe, "1003", "ARROZ TIPO 1 5KG", 4, 25.00, "5102");
  i20.Prod.NCM = "10063021";
  TICMS &r = i20.Imposto.ICMS;
  r.CST = TpcnCSTIcms::cst20;
  r.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
  // Taking 33.33 percent off 100.00 leaves 66.67, and 18 percent of that rounds to 12.00.
  r.pRedBC = C(33.33);
  r.vBC = C(66.67);
  r.pICMS = C(18);
  r.vICMS = C(12);

  // CST 60: ST withheld earlier.
  TDetCollectionItem &i60 = NovoItem(nfe, "1004", "REFRIGERANTE GUARANA 2L", 6, 7.50, "5405");
  TICMS &ret = i60.Imposto.ICMS;
  ret.CST = TpcnCSTIcms::cst60;
  // The retained figures agree with each other: 18 percent of 50.00 is 9.00, split into 5.00 of
  // the substitute's own tax and 4.00 withheld.
  ret.vBCSTRet = C(50);
  ret.pST = C(18);
  ret.vICMSSubstituto = C(5);
  ret.vICMSSTRet = C(4);

  // CST 90: other situations.
  TDetCollectionItem &i90 = NovoItem(nfe, "1005", "SACOLA RETORNAVEL", 10, 1.00, "5949");
  i90.Prod.NCM = "39232190";
  TICMS &o = i90.Imposto.ICMS;
  o.CST = TpcnCSTIcms::cst90;
  o.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
  o.vBC = C(10);
  o.pICMS = C(12);
  o.vICMS = C(1.20);

  // Runs once all five items exist and before Totalizar, which needs the PIS, COFINS and IPI
  // values set here.
  for (const auto &det : nfe.Det) {
    PisCofinsAliquota(*det);
    TIPI &ipi = det->Imposto.IPI;
    ipi.cEnq = "999";
    // Compares addresses to find the CST 60 item. It gets an IPI code without base or amount, so
    // the IPI total is three times 5.00 plus 0.50, that is 15.50.
    if (det.get() == &i60) {
      ipi.CST = TpcnCstIpi::ipi53;
    } else {
      ipi.CST = TpcnCstIpi::ipi50;
      ipi.vBC = det->Prod.vProd;
      ipi.pIPI = C(5);
      ipi.vIPI = det->Prod.vProd.Mul(C(0.05), RoundingMode::RoundHalfUp).Round(2, RoundingMode::RoundHalfUp);
    }
    det->Imposto.vTotTrib = det->Prod.vProd.Mul(C(0.3), RoundingMode::RoundHalfUp).Round(2, RoundingMode::RoundHalfUp);
  }
  i00.infAdProd = "Lote 2026/12";
  Totalizar(nfe);

  TTransp &tr = nfe.Transp;
  tr.modFrete = TpcnModalidadeFrete::mfContaEmitente;
  tr.Transporta.CNPJCPF = "11444777000161";
  tr.Transporta.xNome = "TRANSPORTES RAPIDOS LTDA";
  tr.Transporta.IE = "ISENTO";
  tr.Transporta.xEnder = "RODOVIA ANHANGUERA KM 20";
  tr.Transporta.xMun = "SAO PAULO";
  tr.Transporta.UF = "SP";
  tr.veicTransp.placa = "ABC1D23";
  tr.veicTransp.UF = "SP";
  // Both volumes derive from the counter: the second has 20 boxes, 241.0 net, 251.5 gross and the
  // seals L1002 and L2002.
  for (int v = 1; v <= 2; ++v) {
    TVolCollectionItem &vol = *tr.Vol.New();
    vol.qVol = v * 10;
    vol.esp = "CAIXA";
    vol.marca = "BOA VISTA";
    vol.nVol = std::to_string(v);
    vol.pesoL = C(120.5 * v);
    vol.pesoB = C(125.75 * v);
    vol.Lacres.New()->nLacre = "L" + std::to_string(1000 + v);
    vol.Lacres.New()->nLacre = "L" + std::to_string(2000 + v);
  }

  // Taken after Totalizar, since the invoice, the duplicates and the payment all have to show the
  // same 378.50.
  const Currency total = nfe.Total.ICMSTot.vNF;
  TCobr &cobr = nfe.Cobr;
  cobr.Fat.nFat = "2001";
  cobr.Fat.vOrig = total;
  cobr.Fat.vLiq = total;
  // The first half is cut down to cents and the second duplicate takes the rest, so the two add up
  // to the total exactly: 378.50 splits evenly, while 378.51 would give 189.25 and 189.26.
  const Currency metade = total.Div(2, RoundingMode::Truncate).Round(2, RoundingMode::Truncate);
  TDupCollectionItem &d1 = *cobr.Dup.New();
  d1.nDup = "001";
  d1.dVenc = DfeDateTime::Encode(2027, 1, 15);
  d1.vDup = metade;
  TDupCollectionItem &d2 = *cobr.Dup.New();
  d2.nDup = "002";
  d2.dVenc = DfeDateTime::Encode(2027, 2, 15);
  d2.vDup = total - metade;

  TpagCollectionItem &boleto = *nfe.pag.New();
  boleto.indPag = TpcnIndicadorPagamento::ipPrazo;
  boleto.tPag = TpcnFormaPagamento::fpBoletoBancario;
  boleto.vPag = total;

  // Item 4 is the CST 60 item, so the text depends on the order in which the items were added.
  nfe.InfAdic.infAdFisco = "ICMS ST retido anteriormente no item 4";
  nfe.InfAdic.infCpl = "Pedido 4521 - entrega em horario comercial";
  TobsContCollectionItem &obs = *nfe.InfAdic.obsCont.New();
  obs.xCampo = "Vendedor";
  obs.xTexto = "JOAO";

  nfe.infRespTec.CNPJ = kCNPJEmitente;
  nfe.infRespTec.xContato = "SUPORTE PDV";
  nfe.infRespTec.email = "suporte@pdv.com.br";
  nfe.infRespTec.fone = "1133335555";
  return nfe;
}

TNFe AmostraNFCeEstrangeiro() {
  TNFe nfe;
  PreencherIde(nfe, 65, 102, TpcnTipoAmbiente::taProducao);
  PreencherEmitente(nfe, TpcnCRT::crtRegimeNormal);

  TDest &dest = nfe.Dest;
  // Identified by this document number alone, with CNPJCPF left empty. Neither a municipality code
  // nor the state EX is given; the writer test expects the writer to supply the codes for an
  // address abroad.
  dest.idEstrangeiro = "AB1234567";
  dest.xNome = "JOHN SMITH";
  dest.EnderDest.xLgr = "FIFTH AVENUE";
  dest.EnderDest.nro = "725";
  dest.EnderDest.xBairro = "MANHATTAN";
  dest.EnderDest.xMun = "NEW YORK";
  dest.EnderDest.UF = "NY";
  dest.EnderDest.cPais = 2496;
  dest.EnderDest.xPais = "ESTADOS UNIDOS";
  dest.indIEDest = TpcnindIEDest::inNaoContribuinte;

  TDetCollectionItem &det = NovoItem(nfe, "3001", "CAFE TORRADO 500G", 2, 10.00, "5102");
  det.Prod.NCM = "09012100";
  TICMS &icms = det.Imposto.ICMS;
  icms.CST = TpcnCSTIcms::cst00;
  icms.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
  icms.vBC = C(20);
  icms.pICMS = C(18);
  // 18 percent of the 20.00 base, which equals the item's value of 2 units at 10.00.
  icms.vICMS = C(3.60);
  PisCofinsAliquota(det);
  Totalizar(nfe);

  nfe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;

  TpagCollectionItem &debito = *nfe.pag.New();
  debito.tPag = TpcnFormaPagamento::fpCartaoDebito;
  // Copied from the total, 20.00 here, so it must follow Totalizar; no change is due.
  debito.vPag = nfe.Total.ICMSTot.vNF;
  debito.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
  debito.tBand = TpcnBandeiraCartao::bcVisa;
  debito.cAut = "A1B2C3";

  const std::string chave = ChaveDaAmostra(nfe);
  nfe.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/qrcode?p=" + chave +
                          "|2|1|1|89ABCDEF0123456789ABCDEF0123456789ABCDEF";
  nfe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
  return nfe;
}

// Only lengths and alphabet are right. The digest has 28 characters for 20 bytes and the signature
// 344 for 256 bytes, with an A before the padding so that the unused bits are zero. The
// certificate has 100 characters, a multiple of four that needs no padding. No signature check can
// succeed with them.
void AssinaturaFicticia(TNFe &nfe) {
  nfe.signature.DigestValue = std::string(27, 'A') + "=";
  nfe.signature.SignatureValue = std::string(341, 'B') + "A==";
  nfe.signature.X509Certificate = "MII" + std::string(97, 'C');
}
