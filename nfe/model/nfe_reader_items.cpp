// TNFeR.LerXml, the items: det with prod and its sub-groups, the item taxes, impostoDevol and obsItem.
#include <charconv>

#include "dfe/dfe_value.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_reader_context.h"
#include "platform/text_format.h"

namespace {

// The number as its shortest decimal text ("1", "0", "1.5").
std::string TextoCurto(double v) {
  // 64 bytes are ample for the shortest form of a double, so the result code is not checked.
  // to_chars writes no terminator, hence the string is built up to res.ptr.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// The item number as written between the document's quotes; an item quoted
// otherwise, or a number that is not a whole number, raises a conversion error.
int NumeroDoItem(const TNFeRContexto &c, int det) {
  const std::string_view abertura = c.Arvore[det].Abertura;
  const size_t p = abertura.find("nItem=");
  std::string texto;
  // The six characters of "nItem=" end at p + 6, where the opening quote stands, so the number
  // starts at p + 7. Requiring p + 6 to lie inside the tag keeps inicio at or below its size,
  // which substr needs in order not to throw.
  if (p != std::string_view::npos && p + 6 < abertura.size()) {
    const size_t inicio = p + 7;
    // For nItem="12" in a document quoted with ", fim is the closing quote and texto is "12". If
    // the document's quote does not follow, texto runs to the end of the tag and the conversion
    // below rejects the extra characters.
    const size_t fim = abertura.find(c.Aspas, inicio);
    texto = std::string(abertura.substr(inicio, fim == std::string_view::npos ? std::string_view::npos : fim - inicio));
  }
  return StrToIntBR(texto);
}

// Fills prod from the prod element of one det. An absent prod gives g = -1, and the plain fields
// then read as empty or zero instead of failing. Repeated groups are cleared and rebuilt, while
// single groups such as veicProd and comb are written only when present.
void LerProd(TNFeRContexto &c, int det, TProd &prod) {
  const int g = c.Grupo(det, "prod");
  prod.cProd = c.Str(g, "cProd");
  prod.cEAN = c.Str(g, "cEAN");
  prod.cBarra = c.Str(g, "cBarra");
  prod.xProd = c.Str(g, "xProd");
  prod.NCM = c.Str(g, "NCM");
  prod.CEST = c.Str(g, "CEST");
  // Below version 4 these fields are not touched at all, CredPresumido included, so they keep
  // whatever the item was created with.
  if (c.Versao >= 4) {
    prod.indEscala = Codigo(TextoParaIndEscala, c.Str(g, "indEscala"));
    prod.CNPJFab = c.Str(g, "CNPJFab");
    prod.cBenef = c.Str(g, "cBenef");
    // Rates and values pair with the k-th gCred by their own order in the item.
    prod.CredPresumido.Clear();
    // The three lists are gathered from the whole det and not from prod. They can differ in
    // length, so each index is checked: with two gCred and one pCredPresumido, the credit at k = 1
    // gets a rate of 0.
    const std::vector<int> creditos = c.Todos(det, "gCred");
    const std::vector<int> percentuais = c.Todos(det, "pCredPresumido");
    const std::vector<int> valores = c.Todos(det, "vCredPresumido");
    for (size_t k = 0; k < creditos.size(); ++k) {
      TCredPresumidoCollectionItem &cred = *prod.CredPresumido.New();
      cred.cCredPresumido = c.Str(creditos[k], "cCredPresumido");
      cred.pCredPresumido = k < percentuais.size() ? c.Dbl(percentuais[k], "pCredPresumido") : 0;
      cred.vCredPresumido = k < valores.size() ? c.Dbl(valores[k], "vCredPresumido") : 0;
    }
  }
  prod.EXTIPI = c.Str(g, "EXTIPI");
  prod.CFOP = c.Esp(g, "CFOP");
  prod.uCom = c.Str(g, "uCom");
  prod.qCom = c.Dec(g, "qCom");
  prod.vUnCom = c.Dbl(g, "vUnCom");
  prod.vProd = c.Dec(g, "vProd");
  prod.cEANTrib = c.Str(g, "cEANTrib");
  prod.cBarraTrib = c.Str(g, "cBarraTrib");
  prod.uTrib = c.Str(g, "uTrib");
  prod.qTrib = c.Dec(g, "qTrib");
  prod.vUnTrib = c.Dbl(g, "vUnTrib");
  prod.vFrete = c.Dec(g, "vFrete");
  prod.vSeg = c.Dec(g, "vSeg");
  prod.vDesc = c.Dec(g, "vDesc");
  prod.vOutro = c.Dec(g, "vOutro");
  // Going through a double normalises the code before the lookup: "01" or "1.0" both reach the
  // converter as "1", and a missing indTot reaches it as "0".
  prod.IndTot = Codigo(TextoParaIndicadorTotal, TextoCurto(c.Dbl(g, "indTot")));
  prod.xPed = c.Str(g, "xPed");
  prod.nItemPed = c.Str(g, "nItemPed");
  prod.nRECOPI = c.Str(g, "nRECOPI");
  prod.nFCI = c.Str(g, "nFCI");

  prod.NVE.Clear();
  // Each n is the NVE element itself. Str still finds its text because a field search starts at
  // the group element and not only below it; the credit rates and values above rely on the same
  // rule.
  for (int n : c.Todos(g, "NVE")) prod.NVE.New()->NVE = c.Str(n, "NVE");

  prod.DI.Clear();
  // Two nested levels: every search for a declaration starts at its own index d, and every search
  // for an addition at a, so values of neighbouring DI or adi elements cannot mix.
  for (int d : c.Todos(g, "DI")) {
    TDICollectionItem &di = *prod.DI.New();
    di.nDi = c.Str(d, "nDI");
    di.dDi = c.Dat(d, "dDI");
    di.xLocDesemb = c.Str(d, "xLocDesemb");
    di.UFDesemb = c.Str(d, "UFDesemb");
    di.dDesemb = c.Dat(d, "dDesemb");
    // Reading the code as a number first drops leading zeros, so "01" is looked up as "1". An
    // absent element is looked up as "0", not as an empty text; tpIntermedio behaves the same way.
    di.tpViaTransp = Codigo(TextoParaTipoViaTransp, std::to_string(c.Int(d, "tpViaTransp")));
    di.vAFRMM = c.Dec(d, "vAFRMM");
    di.tpIntermedio = Codigo(TextoParaTipoIntermedio, std::to_string(c.Int(d, "tpIntermedio")));
    // The one field holds either document: when the CNPJ is empty, the CPF is stored here.
    di.CNPJ = c.CNPJCPF(d);
    di.UFTerceiro = c.Str(d, "UFTerceiro");
    di.cExportador = c.Str(d, "cExportador");
    di.adi.Clear();
    for (int a : c.Todos(d, "adi")) {
      TAdiCollectionItem &adi = *di.adi.New();
      adi.nAdicao = c.Int(a, "nAdicao");
      adi.nSeqAdi = c.Int(a, "nSeqAdic");
      adi.cFabricante = c.Str(a, "cFabricante");
      adi.vDescDI = c.Dec(a, "vDescDI");
      adi.nDraw = c.Str(a, "nDraw");
    }
  }

  prod.detExport.Clear();
  for (int d : c.Todos(g, "detExport")) {
    TdetExportCollectionItem &exp = *prod.detExport.New();
    exp.nDraw = c.Str(d, "nDraw");
    // exportInd may be missing; ind is then -1 and the three fields below come out empty or zero,
    // so no separate test is needed.
    const int ind = c.Grupo(d, "exportInd");
    exp.nRE = c.Str(ind, "nRE");
    exp.chNFe = c.Str(ind, "chNFe");
    exp.qExport = c.Dec(ind, "qExport");
  }

  prod.rastro.Clear();
  // Searching from r matters here because med uses the same names nLote, qLote, dFab and dVal; a
  // search from g would return the first of either group.
  for (int r : c.Todos(g, "rastro")) {
    TRastroCollectionItem &rastro = *prod.rastro.New();
    rastro.nLote = c.Str(r, "nLote");
    rastro.qLote = c.Dec(r, "qLote");
    rastro.dFab = c.Dat(r, "dFab");
    rastro.dVal = c.Dat(r, "dVal");
    rastro.cAgreg = c.Str(r, "cAgreg");
  }

  prod.med.Clear();
  for (int m : c.Todos(g, "med")) {
    TMedCollectionItem &med = *prod.med.New();
    med.cProdANVISA = c.Str(m, "cProdANVISA");
    med.xMotivoIsencao = c.Str(m, "xMotivoIsencao");
    med.nLote = c.Str(m, "nLote");
    med.qLote = c.Dec(m, "qLote");
    med.dFab = c.Dat(m, "dFab");
    med.dVal = c.Dat(m, "dVal");
    med.vPMC = c.Dec(m, "vPMC");
  }

  prod.arma.Clear();
  for (int a : c.Todos(g, "arma")) {
    TArmaCollectionItem &arma = *prod.arma.New();
    arma.tpArma = Codigo(TextoParaTipoArma, c.Str(a, "tpArma"));
    arma.nSerie = c.Str(a, "nSerie");
    arma.nCano = c.Str(a, "nCano");
    arma.descr = c.Str(a, "descr");
  }

  // Index 0 is a valid element, so presence is tested with >= 0. When the group is absent,
  // veicProd keeps its initial values rather than being overwritten with converted empty codes.
  if (const int v = c.Grupo(g, "veicProd"); v >= 0) {
    TveicProd &veic = prod.veicProd;
    veic.tpOP = Codigo(TextoParaTipoOperacao, c.Str(v, "tpOp"));
    veic.chassi = c.Str(v, "chassi");
    veic.cCor = c.Str(v, "cCor");
    veic.xCor = c.Str(v, "xCor");
    veic.pot = c.Str(v, "pot");
    veic.Cilin = c.Str(v, "cilin");
    veic.pesoL = c.Str(v, "pesoL");
    veic.pesoB = c.Str(v, "pesoB");
    veic.nSerie = c.Str(v, "nSerie");
    veic.tpComb = c.Str(v, "tpComb");
    veic.nMotor = c.Str(v, "nMotor");
    veic.CMT = c.Str(v, "CMT");
    veic.dist = c.Str(v, "dist");
    veic.anoMod = c.Int(v, "anoMod");
    veic.anoFab = c.Int(v, "anoFab");
    veic.tpPint = c.Str(v, "tpPint");
    veic.tpVeic = c.Int(v, "tpVeic");
    veic.espVeic = c.Int(v, "espVeic");
    veic.VIN = c.Str(v, "VIN");
    veic.condVeic = Codigo(TextoParaCondicaoVeiculo, c.Str(v, "condVeic"));
    veic.cMod = c.Str(v, "cMod");
    veic.cCorDENATRAN = c.Str(v, "cCorDENATRAN");
    veic.lota = c.Int(v, "lota");
    veic.tpRest = c.Int(v, "tpRest");
  }

  // Fuel data is read in two layers: plain fields by a search through all of comb, then each
  // sub-group from its own index. A plain field therefore also matches an element of that name
  // nested deeper in comb.
  if (const int k = c.Grupo(g, "comb"); k >= 0) {
    TComb &comb = prod.comb;
    comb.cProdANP = c.Int(k, "cProdANP");
    comb.pMixGN = c.Dec(k, "pMixGN");
    comb.descANP = c.Str(k, "descANP");
    comb.pGLP = c.Dec(k, "pGLP");
    comb.pGNn = c.Dec(k, "pGNn");
    comb.pGNi = c.Dec(k, "pGNi");
    comb.vPart = c.Dec(k, "vPart");
    comb.CODIF = c.Esp(k, "CODIF");
    comb.qTemp = c.Dec(k, "qTemp");
    // The first UFCons anywhere in comb, that of ICMSCons included, goes to both fields.
    comb.UFcons = c.Str(k, "UFCons");
    comb.ICMSCons.UFcons = comb.UFcons;
    comb.pBio = c.Dec(k, "pBio");
    comb.origComb.Clear();
    // Each origin is read from its own element o, so several origins keep their own state code and
    // share. The list is cleared first, so reading into a used object does not append to old
    // entries.
    for (int o : c.Todos(k, "origComb")) {
      TorigCombCollectionItem &orig = *comb.origComb.New();
      orig.indImport = Codigo(TextoParaIndImport, c.Str(o, "indImport"));
      orig.cUFOrig = c.Int(o, "cUFOrig");
      orig.pOrig = c.Dec(o, "pOrig");
    }
    if (const int s = c.Grupo(k, "CIDE"); s >= 0) {
      comb.CIDE.qBCProd = c.Dec(s, "qBCProd");
      comb.CIDE.vAliqProd = c.Dec(s, "vAliqProd");
      comb.CIDE.vCIDE = c.Dec(s, "vCIDE");
    }
    if (const int s = c.Grupo(k, "encerrante"); s >= 0) {
      comb.encerrante.nBico = c.Int(s, "nBico");
      comb.encerrante.nBomba = c.Int(s, "nBomba");
      comb.encerrante.nTanque = c.Int(s, "nTanque");
      comb.encerrante.vEncIni = c.Dec(s, "vEncIni");
      comb.encerrante.vEncFin = c.Dec(s, "vEncFin");
    }
    if (const int s = c.Grupo(k, "ICMSComb"); s >= 0) {
      comb.ICMS.vBCICMS = c.Dec(s, "vBCICMS");
      comb.ICMS.vICMS = c.Dec(s, "vICMS");
      comb.ICMS.vBCICMSST = c.Dec(s, "vBCICMSST");
      comb.ICMS.vICMSST = c.Dec(s, "vICMSST");
    }
    if (const int s = c.Grupo(k, "ICMSInter"); s >= 0) {
      comb.ICMSInter.vBCICMSSTDest = c.Dec(s, "vBCICMSSTDest");
      comb.ICMSInter.vICMSSTDest = c.Dec(s, "vICMSSTDest");
    }
    if (const int s = c.Grupo(k, "ICMSCons"); s >= 0) {
      comb.ICMSCons.vBCICMSSTCons = c.Dec(s, "vBCICMSSTCons");
      comb.ICMSCons.vICMSSTCons = c.Dec(s, "vICMSSTCons");
      // Replaces the copy made above with the value found inside ICMSCons itself. The two differ
      // when another UFCons comes earlier in comb, and this one becomes empty if ICMSCons has
      // none.
      comb.ICMSCons.UFcons = c.Str(s, "UFCons");
    }
  }
}

// Reads the ICMS group without asking which variant element it contains: field searches descend
// from g, so the fields are found under whatever element lies between. Fields the variant does not
// carry come out as zero, or as the converter's answer to an empty text. The CST is adjusted at
// the end, once it has been read.
void LerICMS(TNFeRContexto &c, int g, TICMS &icms) {
  icms.orig = Codigo(TextoParaOrigemMercadoria, c.Str(g, "orig"));
  icms.CST = Codigo(TextoParaCSTIcms, c.Str(g, "CST"));
  // CSOSN is looked up by its number, so a group without one passes "0" to the converter, whereas
  // a missing CST passes an empty text.
  icms.CSOSN = Codigo(TextoParaCSOSNIcms, std::to_string(c.Int(g, "CSOSN")));
  icms.modBC = Codigo(TextoParaDeterminacaoBaseIcms, c.Str(g, "modBC"));
  icms.pRedBC = c.Dec(g, "pRedBC");
  icms.vBC = c.Dec(g, "vBC");
  icms.pICMS = c.Dec(g, "pICMS");
  icms.vICMSOp = c.Dec(g, "vICMSOp");
  icms.pDif = c.Dec(g, "pDif");
  icms.vICMSDif = c.Dec(g, "vICMSDif");
  icms.vICMS = c.Dec(g, "vICMS");
  icms.vBCFCP = c.Dec(g, "vBCFCP");
  icms.pFCP = c.Dec(g, "pFCP");
  icms.vFCP = c.Dec(g, "vFCP");
  icms.modBCST = Codigo(TextoParaDeterminacaoBaseIcmsST, c.Str(g, "modBCST"));
  icms.pMVAST = c.Dec(g, "pMVAST");
  icms.pRedBCST = c.Dec(g, "pRedBCST");
  icms.vBCST = c.Dec(g, "vBCST");
  icms.pICMSST = c.Dec(g, "pICMSST");
  icms.vICMSST = c.Dec(g, "vICMSST");
  icms.vBCFCPST = c.Dec(g, "vBCFCPST");
  icms.pFCPST = c.Dec(g, "pFCPST");
  icms.vFCPST = c.Dec(g, "vFCPST");
  icms.UFST = c.Str(g, "UFST");
  icms.pBCOp = c.Dec(g, "pBCOp");
  icms.vBCSTRet = c.Dec(g, "vBCSTRet");
  icms.vICMSSTRet = c.Dec(g, "vICMSSTRet");
  icms.vICMSDeson = c.Dec(g, "vICMSDeson");
  icms.vBCFCPSTRet = c.Dec(g, "vBCFCPSTRet");
  icms.pFCPSTRet = c.Dec(g, "pFCPSTRet");
  icms.vFCPSTRet = c.Dec(g, "vFCPSTRet");
  icms.pST = c.Dec(g, "pST");
  icms.motDesICMS = Codigo(TextoParaMotivoDesoneracaoICMS, c.Str(g, "motDesICMS"));
  icms.pCredSN = c.Dec(g, "pCredSN");
  icms.vCredICMSSN = c.Dec(g, "vCredICMSSN");
  icms.vBCSTDest = c.Dec(g, "vBCSTDest");
  icms.vICMSSTDest = c.Dec(g, "vICMSSTDest");
  icms.pRedBCEfet = c.Dec(g, "pRedBCEfet");
  icms.vBCEfet = c.Dec(g, "vBCEfet");
  icms.pICMSEfet = c.Dec(g, "pICMSEfet");
  icms.vICMSEfet = c.Dec(g, "vICMSEfet");
  icms.vICMSSTDeson = c.Dec(g, "vICMSSTDeson");
  icms.motDesICMSST = Codigo(TextoParaMotivoDesoneracaoICMS, c.Str(g, "motDesICMSST"));
  icms.pFCPDif = c.Dec(g, "pFCPDif");
  icms.vFCPDif = c.Dec(g, "vFCPDif");
  icms.vFCPEfet = c.Dec(g, "vFCPEfet");
  icms.adRemICMS = c.Dec(g, "adRemICMS");
  icms.vICMSMono = c.Dec(g, "vICMSMono");
  icms.adRemICMSReten = c.Dec(g, "adRemICMSReten");
  icms.vICMSMonoReten = c.Dec(g, "vICMSMonoReten");
  icms.vICMSMonoDif = c.Dec(g, "vICMSMonoDif");
  icms.adRemICMSRet = c.Dec(g, "adRemICMSRet");
  icms.vICMSMonoRet = c.Dec(g, "vICMSMonoRet");
  icms.qBCMono = c.Dec(g, "qBCMono");
  icms.qBCMonoReten = c.Dec(g, "qBCMonoReten");
  icms.pRedAdRem = c.Dec(g, "pRedAdRem");
  // The reason is meaningful only with a reduction, so it is converted only when pRedAdRem is not
  // zero; otherwise motRedAdRem keeps its earlier value.
  if (!icms.pRedAdRem.IsZero()) icms.motRedAdRem = Codigo(TextoParaMotRedAdRem, c.Str(g, "motRedAdRem"));
  icms.qBCMonoRet = c.Dec(g, "qBCMonoRet");
  icms.vICMSMonoOp = c.Dec(g, "vICMSMonoOp");
  icms.vICMSSubstituto = c.Dec(g, "vICMSSubstituto");
  // Three outcomes are kept apart: "1" is yes, "0" is an explicit no, and an absent element or
  // other text means not informed. Folding the last two together would lose whether the document
  // stated the indicator.
  const std::string deduz = c.Str(g, "indDeduzDeson");
  icms.indDeduzDeson = deduz == "1"   ? TIndicadorEx::tieSim
                       : deduz == "0" ? TIndicadorEx::tieNao
                                      : TIndicadorEx::tieNenhum;
  icms.cBenefRBC = c.Str(g, "cBenefRBC");

  // The partition and repass groups share their CST codes with plain groups.
  if (c.Grupo(g, "ICMSPart") >= 0) {
    if (icms.CST == TpcnCSTIcms::cst10) icms.CST = TpcnCSTIcms::cstPart10;
    else if (icms.CST == TpcnCSTIcms::cst90) icms.CST = TpcnCSTIcms::cstPart90;
  } else if (c.Grupo(g, "ICMSST") >= 0) {
    if (icms.CST == TpcnCSTIcms::cst41) icms.CST = TpcnCSTIcms::cstRep41;
    else if (icms.CST == TpcnCSTIcms::cst60) icms.CST = TpcnCSTIcms::cstRep60;
  }
}

// Reads the item's taxes from its imposto element. Each tax is written only if its group is found,
// so an absent one keeps the values of the new item. Within a group, fields are found at depth,
// which is why intermediate elements of PIS or COFINS need no handling of their own.
void LerImposto(TNFeRContexto &c, int det, TImposto &imp) {
  const int g = c.Grupo(det, "imposto");
  imp.vTotTrib = c.Dec(g, "vTotTrib");

  if (const int s = c.Grupo(g, "ICMS"); s >= 0) LerICMS(c, s, imp.ICMS);

  if (const int s = c.Grupo(g, "ICMSUFDest"); s >= 0) {
    TICMSUFDest &u = imp.ICMSUFDest;
    u.vBCUFDest = c.Dec(s, "vBCUFDest");
    u.vBCFCPUFDest = c.Dec(s, "vBCFCPUFDest");
    u.pFCPUFDest = c.Dec(s, "pFCPUFDest");
    u.pICMSUFDest = c.Dec(s, "pICMSUFDest");
    u.pICMSInter = c.Dec(s, "pICMSInter");
    u.pICMSInterPart = c.Dec(s, "pICMSInterPart");
    u.vFCPUFDest = c.Dec(s, "vFCPUFDest");
    u.vICMSUFDest = c.Dec(s, "vICMSUFDest");
    u.vICMSUFRemet = c.Dec(s, "vICMSUFRemet");
  }

  if (const int s = c.Grupo(g, "IPI"); s >= 0) {
    TIPI &ipi = imp.IPI;
    ipi.clEnq = c.Str(s, "clEnq");
    ipi.CNPJProd = c.Str(s, "CNPJProd");
    ipi.cSelo = c.Str(s, "cSelo");
    ipi.qSelo = c.Int(s, "qSelo");
    ipi.cEnq = c.Str(s, "cEnq");
    // Fallback for an IPI group with neither IPITrib nor IPINT: 53 for an incoming note, 03 for
    // the others. It depends on NFe.Ide.tpNF, so the identification must be filled before the
    // items are read.
    ipi.CST = c.NFe.Ide.tpNF == TpcnTipoNFe::tnEntrada ? TpcnCstIpi::ipi53 : TpcnCstIpi::ipi03;
    // Must come after the fallback, since either sub-group replaces it with the CST actually
    // written. IPINT is read last and supplies only the CST, so its code prevails if both are
    // present.
    if (const int t = c.Grupo(g, "IPITrib"); t >= 0) {
      ipi.CST = Codigo(TextoParaCstIpi, c.Str(t, "CST"));
      ipi.vBC = c.Dec(t, "vBC");
      ipi.qUnid = c.Dec(t, "qUnid");
      ipi.vUnid = c.Dec(t, "vUnid");
      ipi.pIPI = c.Dec(t, "pIPI");
      ipi.vIPI = c.Dec(t, "vIPI");
    }
    if (const int t = c.Grupo(g, "IPINT"); t >= 0) ipi.CST = Codigo(TextoParaCstIpi, c.Str(t, "CST"));
  }

  if (const int s = c.Grupo(g, "II"); s >= 0) {
    imp.II.vBc = c.Dec(s, "vBC");
    imp.II.vDespAdu = c.Dec(s, "vDespAdu");
    imp.II.vII = c.Dec(s, "vII");
    imp.II.vIOF = c.Dec(s, "vIOF");
  }

  // PIS and PISST are separate groups with several equal field names, such as vBC and vPIS. Each
  // is searched from its own index so that the amounts of one cannot land in the other; COFINS and
  // COFINSST follow the same pattern.
  if (const int s = c.Grupo(g, "PIS"); s >= 0) {
    imp.PIS.CST = Codigo(TextoParaCstPis, c.Str(s, "CST"));
    imp.PIS.vBC = c.Dec(s, "vBC");
    imp.PIS.pPIS = c.Dec(s, "pPIS");
    imp.PIS.vPIS = c.Dec(s, "vPIS");
    imp.PIS.qBCProd = c.Dec(s, "qBCProd");
    imp.PIS.vAliqProd = c.Dec(s, "vAliqProd");
  }

  if (const int s = c.Grupo(g, "PISST"); s >= 0) {
    imp.PISST.vBc = c.Dec(s, "vBC");
    imp.PISST.pPis = c.Dec(s, "pPIS");
    imp.PISST.qBCProd = c.Dec(s, "qBCProd");
    imp.PISST.vAliqProd = c.Dec(s, "vAliqProd");
    imp.PISST.vPIS = c.Dec(s, "vPIS");
    imp.PISST.indSomaPISST = Codigo(TextoParaIndSomaPISST, c.Str(s, "indSomaPISST"));
  }

  if (const int s = c.Grupo(g, "COFINS"); s >= 0) {
    imp.COFINS.CST = Codigo(TextoParaCstCofins, c.Str(s, "CST"));
    imp.COFINS.vBC = c.Dec(s, "vBC");
    imp.COFINS.pCOFINS = c.Dec(s, "pCOFINS");
    imp.COFINS.qBCProd = c.Dec(s, "qBCProd");
    imp.COFINS.vAliqProd = c.Dec(s, "vAliqProd");
    imp.COFINS.vCOFINS = c.Dec(s, "vCOFINS");
  }

  if (const int s = c.Grupo(g, "COFINSST"); s >= 0) {
    imp.COFINSST.vBC = c.Dec(s, "vBC");
    imp.COFINSST.pCOFINS = c.Dec(s, "pCOFINS");
    imp.COFINSST.qBCProd = c.Dec(s, "qBCProd");
    imp.COFINSST.vAliqProd = c.Dec(s, "vAliqProd");
    imp.COFINSST.vCOFINS = c.Dec(s, "vCOFINS");
    imp.COFINSST.indSomaCOFINSST = Codigo(TextoParaIndSomaCOFINSST, c.Str(s, "indSomaCOFINSST"));
  }

  // Municipality and country codes are read as integers, so leading zeros are not kept and a
  // missing code becomes 0; cServico and nProcesso stay texts and keep their exact form.
  if (const int s = c.Grupo(g, "ISSQN"); s >= 0) {
    TISSQN &iss = imp.ISSQN;
    iss.vBC = c.Dec(s, "vBC");
    iss.vAliq = c.Dec(s, "vAliq");
    iss.vISSQN = c.Dec(s, "vISSQN");
    iss.cMunFG = c.Int(s, "cMunFG");
    iss.cListServ = c.Str(s, "cListServ");
    iss.cSitTrib = Codigo(TextoParaISSQNcSitTrib, c.Str(s, "cSitTrib"));
    iss.vDeducao = c.Dec(s, "vDeducao");
    iss.vOutro = c.Dec(s, "vOutro");
    iss.vDescIncond = c.Dec(s, "vDescIncond");
    iss.vDescCond = c.Dec(s, "vDescCond");
    iss.vISSRet = c.Dec(s, "vISSRet");
    iss.indISS = Codigo(TextoParaIndISS, c.Str(s, "indISS"));
    iss.cServico = c.Str(s, "cServico");
    iss.cMun = c.Int(s, "cMun");
    iss.cPais = c.Int(s, "cPais");
    iss.nProcesso = c.Str(s, "nProcesso");
    iss.indIncentivo = Codigo(TextoParaIndIncentivo, c.Str(s, "indIncentivo"));
  }
}

// Reads one observation; with no element it returns early and leaves obs as it was. xCampo is an
// attribute of the element g itself, while xTexto is an element searched from g, hence the two
// different readers.
void LerObs(TNFeRContexto &c, int g, TobsItem &obs) {
  if (g < 0) return;
  obs.xCampo = c.Atributo(g, "xCampo");
  obs.xTexto = c.Str(g, "xTexto");
}

// Combines the parts of one det into item. Everything is searched from det or from a group found
// under it, so nothing is taken from another item. Returned tax is kept out of LerImposto because
// it has its own group beside imposto.
void LerItem(TNFeRContexto &c, int det, TDetCollectionItem &item) {
  item.infAdProd = c.Str(det, "infAdProd");
  LerProd(c, det, item.Prod);
  LerImposto(c, det, item.Imposto);
  if (const int d = c.Grupo(det, "impostoDevol"); d >= 0) {
    item.pDevol = c.Dec(d, "pDevol");
    // The search starts at impostoDevol, not at det, because imposto can hold an IPI element as
    // well and a search from det could return that one.
    if (const int ipi = c.Grupo(d, "IPI"); ipi >= 0) item.vIPIDevol = c.Dec(ipi, "vIPIDevol");
  }
  if (const int o = c.Grupo(det, "obsItem"); o >= 0) {
    LerObs(c, c.Grupo(o, "obsCont"), item.obsCont);
    LerObs(c, c.Grupo(o, "obsFisco"), item.obsFisco);
  }
}

}  // namespace

void LerItensNFe(TNFeRContexto &c) {
  // The items are the det elements before the first total; without a total there are none.
  const int total = c.Arvore.Procurar(0, "total");
  // Clearing comes before the early return, so a tree without total leaves an empty list and not
  // the items of a previous reading.
  c.NFe.Det.Clear();
  if (total < 0) return;
  // The hash is computed once and filters out most elements with an integer comparison; the name
  // comparison after it settles hash collisions. A det whose opening tag has no nItem= is skipped
  // and produces no item.
  const uint32_t hashDet = TNFeRArvore::Hash("det");
  // Turns on the CR LF removal in Texto and Atributo for the whole loop, so it must be set before
  // the first item is read.
  c.NoItem = true;
  for (int i = 0; i < total; ++i) {
    const TNFeRNo &no = c.Arvore[i];
    if (no.HashNome != hashDet || no.Nome != "det" || no.Abertura.find("nItem=") == std::string_view::npos)
      continue;
    // Level-1 searches of the item see only the item.
    c.Escopo = i;
    // The number is converted before New() is called, so a conversion error is raised without
    // leaving an unfilled item in the list.
    const int numero = NumeroDoItem(c, i);
    TDetCollectionItem &item = *c.NFe.Det.New();
    item.Prod.nItem = numero;
    LerItem(c, i, item);
    // Continues behind the item just read, without visiting its descendants: with Fim = 40, i is
    // set to 39 and the loop's ++i makes it 40.
    i = no.Fim - 1;
  }
  // The context is shared between the group readers, so the root scope and the unfiltered reading
  // are restored for whatever is read through it next.
  c.Escopo = 0;
  c.NoItem = false;
}
