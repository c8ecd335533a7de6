// The inspection tree: the document's groups in layout order, each value line "tag=" + value in one locale setting.
#include "inspecao_nfe.h"

#include <QTreeWidget>
#include <cstdio>

#include "nfe/model/nfe_document.h"
#include "platform/text_format.h"

namespace {

using No = TNoInspecao;

// Turns a parsed fiscal document into a tree of captions and shows such trees in a Qt widget.
// MontarArvoreNFe runs TMontador over the document and gets plain nodes that hold their own text;
// PreencherArvore later converts those nodes into widget items. Inside the builder, Documento
// walks the groups in order, and Grupo opens a node to which Texto and the typed helpers append
// value lines. Node order is display order, so moving a call moves a line on screen. Groups are
// handled by reference into growing vectors, so a group must be finished before its next sibling
// is opened.
class TMontador {
 public:
  // Keeps only a reference to the format, which must outlive the builder; MontarArvoreNFe
  // satisfies this by using a temporary builder within a single expression.
  explicit TMontador(const TFormatoInspecao &f) : f_(f) {}

  // Returns a reference into pai.Filhos. The next push into the same parent, by Grupo or by Texto,
  // may reallocate that vector and leave the reference dangling. So write a parent's own lines
  // before opening its child groups, and stop using one child once the next is opened. Pushing
  // into the returned node itself is fine, as that grows a different vector.
  No &Grupo(No &pai, std::string caption) {
    pai.Filhos.push_back(No{std::move(caption), {}});
    return pai.Filhos.back();
  }
  // The label brings its own "=" because nothing is inserted between label and value. An empty
  // value still yields a line, such as "xPed=", so a missing field shows as blank instead of
  // disappearing.
  void Texto(No &no, const char *rotulo, const std::string &valor) { no.Filhos.push_back(No{rotulo + valor, {}}); }
  // Prints the plain number without padding, so a code held as an integer loses its leading zeros:
  // 00001234 appears as 1234.
  void Inteiro(No &no, const char *rotulo, long long v) { Texto(no, rotulo, std::to_string(v)); }
  // Goes through double so that Currency amounts and plain doubles share one text conversion and
  // one decimal separator.
  void Valor(No &no, const char *rotulo, const Currency &v) { Texto(no, rotulo, Real(v.ToDouble())); }
  void Real(No &no, const char *rotulo, double v) { Texto(no, rotulo, Real(v)); }
  // Formats with the short date pattern alone; use DataHora where the time of day matters. There
  // is no test for an unset date here, so the line is written whatever the field holds.
  void Data(No &no, const char *rotulo, const DfeDateTime &d) {
    Texto(no, rotulo, FormatDateTime(f_.DataCurta, d.ToDateTime()));
  }
  void DataHora(No &no, const char *rotulo, const DfeDateTime &d) {
    std::string t = FormatDateTime(f_.DataCurta, d.ToDateTime());
    // When IsZeroTime holds, the separating space is left out along with the time, so the line
    // ends right after the date.
    if (!d.IsZeroTime()) t += " " + FormatDateTime(f_.HoraLonga, d.ToDateTime());
    Texto(no, rotulo, t);
  }

  // Three-digit suffix for repeated groups, counted from 1 by the callers: 7 gives "007". The
  // remainder keeps the text within the buffer, so 1000 gives "000" and 1001 gives "001" again;
  // captions are therefore labels to read, not unique keys.
  static std::string Ordinal(int posicao) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", posicao % 1000);
    return buf;
  }

  // Builds the whole tree and returns it by value; the private methods below each add one section
  // to the node they are given.
  No Documento(const TNFe &n);

 private:
  // FloatToStrBR writes a decimal comma, so only another separator needs work: with '.', "1234,5"
  // becomes "1234.5". Every comma in the text is replaced, which relies on the conversion using
  // commas for nothing else.
  std::string Real(double v) const {
    std::string s = FloatToStrBR(v);
    if (f_.SeparadorDecimal != ',')
      for (char &c : s)
        if (c == ',') c = f_.SeparadorDecimal;
    return s;
  }
  void Ide(No &raiz, const TNFe &n);
  void Produto(No &raiz, const TDetCollectionItem &det, int ordinal);
  void Impostos(No &produto, const TImposto &imp);
  void Transporte(No &raiz, const TTransp &t);

  const TFormatoInspecao &f_;
};

// Writes all plain lines of the group before the first reference node, because a later push into
// ide could move the node that pai points to.
void TMontador::Ide(No &raiz, const TNFe &n) {
  const TIde &i = n.Ide;
  No &ide = Grupo(raiz, "Ide");
  Inteiro(ide, "cNF= ", i.cNF);
  Texto(ide, "natOp= ", i.natOp);
  Texto(ide, "indPag= ", IndicadorPagamentoParaTexto(i.indPag));
  Inteiro(ide, "modelo= ", i.modelo);
  Inteiro(ide, "serie= ", i.serie);
  Inteiro(ide, "nNF= ", i.nNF);
  Data(ide, "dEmi= ", i.dEmi);
  Data(ide, "dSaiEnt= ", i.dSaiEnt);
  Data(ide, "hSaiEnt= ", i.hSaiEnt);
  Texto(ide, "tpNF= ", TipoNFeParaTexto(i.tpNF));
  Texto(ide, "finNFe= ", FinalidadeNFeParaTexto(i.finNFe));
  Texto(ide, "verProc= ", i.verProc);
  Inteiro(ide, "cUF= ", i.cUF);
  Inteiro(ide, "cMunFG= ", i.cMunFG);
  Texto(ide, "tpImp= ", TipoImpressaoParaTexto(i.tpImp));
  Texto(ide, "tpEmis= ", TipoEmissaoParaTexto(i.tpEmis));
  Inteiro(ide, "cDV= ", i.cDV);
  Texto(ide, "tpAmb= ", TipoAmbienteParaTexto(i.tpAmb));
  Texto(ide, "finNFe= ", FinalidadeNFeParaTexto(i.finNFe));
  Texto(ide, "procEmi= ", ProcessoEmissaoParaTexto(i.procEmi));
  Texto(ide, "verProc= ", i.verProc);
  DataHora(ide, "dhCont= ", i.dhCont);
  Texto(ide, "xJust= ", i.xJust);

  // References form a descending chain: each one hangs under the one added before it.
  No *pai = &ide;
  // The ordinal follows the position in the list, not the number of nodes made. If entries 1 and 3
  // carry a key and entry 2 has neither a key nor a nCOO, the chain is NFRef001 with NFRef003
  // beneath it.
  for (int k = 0; k < i.NFref.Count(); ++k) {
    const TNFrefCollectionItem &r = i.NFref[k];
    const std::string ord = Ordinal(k + 1);
    if (!r.refNFe.empty()) {
      No &ref = Grupo(*pai, "NFRef" + ord);
      Texto(ref, "refNFe= ", r.refNFe);
      Inteiro(ref, "cUF= ", r.RefNF.cUF);
      Texto(ref, "AAMM= ", r.RefNF.AAMM);
      Texto(ref, "CNPJ= ", r.RefNF.CNPJ);
      Inteiro(ref, "modelo= ", r.RefNF.modelo);
      Inteiro(ref, "serie= ", r.RefNF.serie);
      Inteiro(ref, "nNF= ", r.RefNF.nNF);
      // The pointer stays valid through the loop because later groups are pushed into this node or
      // its descendants, never again into its parent.
      pai = &ref;
    }
    // Tested apart from refNFe, not as an alternative: an entry with both gets two nodes, the
    // refECF one hanging under the NFRef one just added.
    if (!r.RefECF.nCOO.empty()) {
      No &ecf = Grupo(*pai, "refECF" + ord);
      Texto(ecf, "mod= ", ECFModRefParaTexto(r.RefECF.modelo));
      Texto(ecf, "nECF= ", r.RefECF.nECF);
      Texto(ecf, "nCOO= ", r.RefECF.nCOO);
      pai = &ecf;
    }
  }
}

// Adds the taxes of one item. ISSQN and ICMS exclude each other, IPI, II and the two ST groups
// depend on their base being above zero, and PIS and COFINS are present for every item with at
// least their CST.
void TMontador::Impostos(No &produto, const TImposto &imp) {
  No &no = Grupo(produto, "Imposto");
  // A filled cSitTrib marks the item as taxed by ISSQN, and the ICMS group is then left out
  // altogether. The code itself is only the switch here and gets no line.
  if (imp.ISSQN.cSitTrib != TpcnISSQNcSitTrib::ISSQNcSitTribVazio) {
    No &g = Grupo(no, "ISSQN");
    Valor(g, "vBC=", imp.ISSQN.vBC);
    Valor(g, "vAliq=", imp.ISSQN.vAliq);
    Valor(g, "vISSQN=", imp.ISSQN.vISSQN);
    Inteiro(g, "cMunFG=", imp.ISSQN.cMunFG);
  } else {
    const TICMS &c = imp.ICMS;
    No &g = Grupo(no, "ICMS");
    // CST and CSOSN are both written without looking at the issuer's tax regime, so the reader
    // sees both fields whichever one applies.
    Texto(g, "CST=", CSTIcmsParaTexto(c.CST));
    Texto(g, "CSOSN=", CSOSNIcmsParaTexto(c.CSOSN));
    Texto(g, "orig=", OrigemMercadoriaParaTexto(c.orig));
    Texto(g, "modBC=", DeterminacaoBaseIcmsParaTexto(c.modBC));
    Valor(g, "pRedBC=", c.pRedBC);
    Valor(g, "vBC=", c.vBC);
    Valor(g, "pICMS=", c.pICMS);
    Valor(g, "vICMS=", c.vICMS);
    Texto(g, "modBCST=", DeterminacaoBaseIcmsSTParaTexto(c.modBCST));
    Valor(g, "pMVAST=", c.pMVAST);
    Valor(g, "pRedBCST=", c.pRedBCST);
    Valor(g, "vBCST=", c.vBCST);
    Valor(g, "pICMSST=", c.pICMSST);
    Valor(g, "vICMSST=", c.vICMSST);
    Valor(g, "vBCSTRet=", c.vBCSTRet);
    Valor(g, "vICMSSTRet=", c.vICMSSTRet);
    Valor(g, "pCredSN=", c.pCredSN);
    Valor(g, "vCredICMSSN=", c.vCredICMSSN);
  }
  // Raw() compares the stored integer, so no rounding is involved. The base alone decides: at zero
  // the whole group is omitted, whatever its other fields hold.
  if (imp.IPI.vBC.Raw() > 0) {
    const TIPI &p = imp.IPI;
    No &g = Grupo(no, "IPI");
    Texto(g, "CST=", CstIpiParaTexto(p.CST));
    Texto(g, "clEnq=", p.clEnq);
    Texto(g, "CNPJProd=", p.CNPJProd);
    Texto(g, "cSelo=", p.cSelo);
    Inteiro(g, "qSelo=", p.qSelo);
    Texto(g, "cEnq=", p.cEnq);
    Valor(g, "vBC=", p.vBC);
    Valor(g, "qUnid=", p.qUnid);
    Valor(g, "vUnid=", p.vUnid);
    Valor(g, "pIPI=", p.pIPI);
    Valor(g, "vIPI=", p.vIPI);
  }
  if (imp.II.vBc.Raw() > 0) {
    No &g = Grupo(no, "II");
    Valor(g, "vBc=", imp.II.vBc);
    Valor(g, "vDespAdu=", imp.II.vDespAdu);
    Valor(g, "vII=", imp.II.vII);
    Valor(g, "vIOF=", imp.II.vIOF);
  }
  {
    const TPIS &p = imp.PIS;
    No &g = Grupo(no, "PIS");
    Texto(g, "CST=", CstPisParaTexto(p.CST));
    // The CST selects which operands are meaningful: 01 and 02 apply a percentage to a value, 03
    // applies an amount per unit to a quantity, and 99 may use either, so both pairs are shown.
    // Any other code leaves just the CST line. The comma operator runs left to right, which keeps
    // the lines in written order.
    switch (p.CST) {
      case TpcnCstPis::pis01:
      case TpcnCstPis::pis02:
        Valor(g, "vBC=", p.vBC), Valor(g, "pPIS=", p.pPIS), Valor(g, "vPIS=", p.vPIS);
        break;
      case TpcnCstPis::pis03:
        Valor(g, "qBCProd=", p.qBCProd), Valor(g, "vAliqProd=", p.vAliqProd), Valor(g, "vPIS=", p.vPIS);
        break;
      case TpcnCstPis::pis99:
        Valor(g, "vBC=", p.vBC), Valor(g, "pPIS=", p.pPIS), Valor(g, "qBCProd=", p.qBCProd);
        Valor(g, "vAliqProd=", p.vAliqProd), Valor(g, "vPIS=", p.vPIS);
        break;
      default:
        break;
    }
  }
  if (imp.PISST.vBc.Raw() > 0) {
    const TPISST &p = imp.PISST;
    No &g = Grupo(no, "PISST");
    Valor(g, "vBc=", p.vBc);
    Valor(g, "pPis=", p.pPis);
    Valor(g, "qBCProd=", p.qBCProd);
    Valor(g, "vAliqProd=", p.vAliqProd);
    Valor(g, "vPIS=", p.vPIS);
  }
  {
    const TCOFINS &c = imp.COFINS;
    No &g = Grupo(no, "COFINS");
    Texto(g, "CST=", CstCofinsParaTexto(c.CST));
    // Same selection as for PIS: percentage for 01 and 02, quantity for 03, both for 99, and the
    // CST alone for the rest. A code added to one switch probably belongs in the other.
    switch (c.CST) {
      case TpcnCstCofins::cof01:
      case TpcnCstCofins::cof02:
        Valor(g, "vBC=", c.vBC), Valor(g, "pCOFINS=", c.pCOFINS), Valor(g, "vCOFINS=", c.vCOFINS);
        break;
      case TpcnCstCofins::cof03:
        Valor(g, "qBCProd=", c.qBCProd), Valor(g, "vAliqProd=", c.vAliqProd), Valor(g, "vCOFINS=", c.vCOFINS);
        break;
      case TpcnCstCofins::cof99:
        Valor(g, "vBC=", c.vBC), Valor(g, "pCOFINS=", c.pCOFINS), Valor(g, "qBCProd=", c.qBCProd);
        Valor(g, "vAliqProd=", c.vAliqProd), Valor(g, "vCOFINS=", c.vCOFINS);
        break;
      default:
        break;
    }
  }
  if (imp.COFINSST.vBC.Raw() > 0) {
    const TCOFINSST &c = imp.COFINSST;
    No &g = Grupo(no, "COFINSST");
    Valor(g, "vBC=", c.vBC);
    Valor(g, "pCOFINS=", c.pCOFINS);
    Valor(g, "qBCProd=", c.qBCProd);
    Valor(g, "vAliqProd=", c.vAliqProd);
    Valor(g, "vCOFINS=", c.vCOFINS);
  }
}

// Adds one item with its optional details and, last, its taxes. The ordinal is the item's position
// in the list, while nItem is the number the document records, so the two can differ. All plain
// lines come first, since opening the detail groups makes further pushes into the same node.
void TMontador::Produto(No &raiz, const TDetCollectionItem &det, int ordinal) {
  const TProd &p = det.Prod;
  const std::string ord = Ordinal(ordinal);
  No &no = Grupo(raiz, "Produto" + ord);
  Inteiro(no, "nItem=", p.nItem);
  Texto(no, "cProd=", p.cProd);
  Texto(no, "cEAN=", p.cEAN);
  Texto(no, "xProd=", p.xProd);
  Texto(no, "NCM=", p.NCM);
  Texto(no, "EXTIPI=", p.EXTIPI);
  Texto(no, "CFOP=", p.CFOP);
  Texto(no, "uCom=", p.uCom);
  Valor(no, "qCom=", p.qCom);
  // Unit prices are passed as doubles instead of Currency, but end in the same conversion as
  // Valor, so the separator matches the amounts around them.
  Real(no, "vUnCom=", p.vUnCom);
  Valor(no, "vProd=", p.vProd);
  Texto(no, "cEANTrib=", p.cEANTrib);
  Texto(no, "uTrib=", p.uTrib);
  Valor(no, "qTrib=", p.qTrib);
  Real(no, "vUnTrib=", p.vUnTrib);
  Valor(no, "vFrete=", p.vFrete);
  Valor(no, "vSeg=", p.vSeg);
  Valor(no, "vDesc=", p.vDesc);
  Valor(no, "vOutro=", p.vOutro);
  Texto(no, "indTot=", IndicadorTotalParaTexto(p.IndTot));
  Texto(no, "xPed=", p.xPed);
  Texto(no, "nItemPedido=", p.nItemPed);
  // Taken from the item itself, not from its product part, though it is listed among the product
  // lines.
  Texto(no, "infAdProd=", det.infAdProd);

  for (int k = 0; k < p.DI.Count(); ++k) {
    const TDICollectionItem &di = p.DI[k];
    if (di.nDi.empty()) break;  // the list ends at the first declaration without a number
    No &d = Grupo(no, "DI" + Ordinal(k + 1));
    Texto(d, "nDi=", di.nDi);
    Data(d, "dDi=", di.dDi);
    Texto(d, "xLocDesemb=", di.xLocDesemb);
    Texto(d, "UFDesemb=", di.UFDesemb);
    Data(d, "dDesemb=", di.dDesemb);
    Texto(d, "cExportador=", di.cExportador);
    // Additions are numbered afresh within each declaration, so a second DI starts at LADI001
    // again.
    for (int a = 0; a < di.adi.Count(); ++a) {
      const TAdiCollectionItem &ad = di.adi[a];
      No &l = Grupo(d, "LADI" + Ordinal(a + 1));
      Inteiro(l, "nAdicao=", ad.nAdicao);
      Inteiro(l, "nSeqAdi=", ad.nSeqAdi);
      Texto(l, "cFabricante=", ad.cFabricante);
      Valor(l, "vDescDI=", ad.vDescDI);
    }
  }
  // The chassis number decides whether the item counts as a vehicle; without it none of the other
  // vehicle fields are shown.
  if (!p.veicProd.chassi.empty()) {
    const TveicProd &v = p.veicProd;
    No &g = Grupo(no, "Veiculo");
    Texto(g, "tpOP=", TipoOperacaoParaTexto(v.tpOP));
    Texto(g, "chassi=", v.chassi);
    Texto(g, "cCor=", v.cCor);
    Texto(g, "xCor=", v.xCor);
    Texto(g, "pot=", v.pot);
    Texto(g, "Cilin=", v.Cilin);
    Texto(g, "pesoL=", v.pesoL);
    Texto(g, "pesoB=", v.pesoB);
    Texto(g, "nSerie=", v.nSerie);
    Texto(g, "tpComb=", v.tpComb);
    Texto(g, "nMotor=", v.nMotor);
    Texto(g, "CMT=", v.CMT);
    Texto(g, "dist=", v.dist);
    Inteiro(g, "anoMod=", v.anoMod);
    Inteiro(g, "anoFab=", v.anoFab);
    Texto(g, "tpPint=", v.tpPint);
    Inteiro(g, "tpVeic=", v.tpVeic);
    Inteiro(g, "espVeic=", v.espVeic);
    Texto(g, "VIN=", v.VIN);
    Texto(g, "condVeic=", CondicaoVeiculoParaTexto(v.condVeic));
    Texto(g, "cMod=", v.cMod);
  }
  for (int k = 0; k < p.med.Count(); ++k) {
    const TMedCollectionItem &m = p.med[k];
    No &g = Grupo(no, "Medicamento" + Ordinal(k + 1));
    Texto(g, "nLote=", m.nLote);
    Valor(g, "qLote=", m.qLote);
    Data(g, "dFab=", m.dFab);
    Data(g, "dVal=", m.dVal);
    Valor(g, "vPMC=", m.vPMC);
  }
  for (int k = 0; k < p.arma.Count(); ++k) {
    const TArmaCollectionItem &a = p.arma[k];
    No &g = Grupo(no, "Arma" + Ordinal(k + 1));
    Texto(g, "nSerie=", a.nSerie);
    Texto(g, "tpArma=", TipoArmaParaTexto(a.tpArma));
    Texto(g, "nCano=", a.nCano);
    Texto(g, "descr=", a.descr);
  }
  // A positive ANP product code marks the item as fuel. CIDE and ICMSComb then appear even with
  // zero amounts, whereas ICMSInter and ICMSCons need a base above zero.
  if (p.comb.cProdANP > 0) {
    const TComb &c = p.comb;
    No &g = Grupo(no, "Combustivel");
    Inteiro(g, "cProdANP=", c.cProdANP);
    Texto(g, "CODIF=", c.CODIF);
    Valor(g, "qTemp=", c.qTemp);
    Texto(g, "UFcons=", c.UFcons);
    // The fuel subgroups reuse the item's ordinal instead of a counter of their own: the third
    // item gives CIDE003 and ICMSComb003. Opening ICMSComb may move this node, so its lines must
    // be complete by then.
    No &cide = Grupo(g, "CIDE" + ord);
    Valor(cide, "qBCprod=", c.CIDE.qBCProd);
    Valor(cide, "vAliqProd=", c.CIDE.vAliqProd);
    Valor(cide, "vCIDE=", c.CIDE.vCIDE);
    No &icms = Grupo(g, "ICMSComb" + ord);
    Valor(icms, "vBCICMS=", c.ICMS.vBCICMS);
    Valor(icms, "vICMS=", c.ICMS.vICMS);
    Valor(icms, "vBCICMSST=", c.ICMS.vBCICMSST);
    Valor(icms, "vICMSST=", c.ICMS.vICMSST);
    if (c.ICMSInter.vBCICMSSTDest.Raw() > 0) {
      No &inter = Grupo(g, "ICMSInter" + ord);
      Valor(inter, "vBCICMSSTDest=", c.ICMSInter.vBCICMSSTDest);
      Valor(inter, "vICMSSTDest=", c.ICMSInter.vICMSSTDest);
    }
    if (c.ICMSCons.vBCICMSSTCons.Raw() > 0) {
      No &cons = Grupo(g, "ICMSCons" + ord);
      Valor(cons, "vBCICMSSTCons=", c.ICMSCons.vBCICMSSTCons);
      Valor(cons, "vICMSSTCons=", c.ICMSCons.vICMSSTCons);
      Texto(cons, "UFCons=", c.ICMSCons.UFcons);
    }
  }
  Impostos(no, det.Imposto);
}

// Transporta, retTransp and veicTransp are written even when the sale has no carrier, with blank
// or zero values; trailers and volumes appear only for the entries the document has.
void TMontador::Transporte(No &raiz, const TTransp &t) {
  No &no = Grupo(raiz, "Transp");
  {
    No &g = Grupo(no, "Transporta");
    // modFrete belongs to the transport group as a whole but is shown at the head of the carrier's
    // lines.
    Texto(g, "modFrete=", ModalidadeFreteParaTexto(t.modFrete));
    Texto(g, "CNPJCPF=", t.Transporta.CNPJCPF);
    Texto(g, "xNome=", t.Transporta.xNome);
    Texto(g, "IE=", t.Transporta.IE);
    Texto(g, "xEnder=", t.Transporta.xEnder);
    Texto(g, "xMun=", t.Transporta.xMun);
    Texto(g, "UF=", t.Transporta.UF);
  }
  {
    No &g = Grupo(no, "retTransp");
    Valor(g, "vServ=", t.retTransp.vServ);
    Valor(g, "vBCRet=", t.retTransp.vBCRet);
    Valor(g, "pICMSRet=", t.retTransp.pICMSRet);
    Valor(g, "vICMSRet=", t.retTransp.vICMSRet);
    Texto(g, "CFOP=", t.retTransp.CFOP);
    Inteiro(g, "cMunFG=", t.retTransp.cMunFG);
  }
  {
    No &g = Grupo(no, "veicTransp");
    Texto(g, "placa=", t.veicTransp.placa);
    Texto(g, "UF=", t.veicTransp.UF);
    Texto(g, "RNTC=", t.veicTransp.RNTC);
  }
  for (int k = 0; k < t.Reboque.Count(); ++k) {
    No &g = Grupo(no, "Reboque" + Ordinal(k + 1));
    Texto(g, "placa=", t.Reboque[k].placa);
    Texto(g, "UF=", t.Reboque[k].UF);
    Texto(g, "RNTC=", t.Reboque[k].RNTC);
  }
  for (int k = 0; k < t.Vol.Count(); ++k) {
    const TVolCollectionItem &v = t.Vol[k];
    const std::string ordVol = Ordinal(k + 1);
    No &g = Grupo(no, "Volume" + ordVol);
    Inteiro(g, "qVol=", v.qVol);
    Texto(g, "esp=", v.esp);
    Texto(g, "marca=", v.marca);
    Texto(g, "nVol=", v.nVol);
    Valor(g, "pesoL=", v.pesoL);
    Valor(g, "pesoB", v.pesoB);
    // Seals of one volume form a chain, each under the one before it.
    No *pai = &g;
    // The caption joins the volume's ordinal and the seal's, so the first seal of volume 2 is
    // Lacre002001. The chain starts over at each volume's own node, and each node's nLacre line is
    // written before the next seal is nested in it.
    for (int s = 0; s < v.Lacres.Count(); ++s) {
      No &l = Grupo(*pai, "Lacre" + ordVol + Ordinal(s + 1));
      Texto(l, "nLacre=", v.Lacres[s].nLacre);
      pai = &l;
    }
  }
}

// The root's caption is the document's ID, which is what a collapsed tree shows; the first child
// repeats it under a label. Sections without a condition appear in every tree, filled or not.
No TMontador::Documento(const TNFe &n) {
  No raiz{n.infNFe.ID, {}};
  Grupo(raiz, "ID= " + n.infNFe.ID);
  {
    const TProcNFe &p = n.procNFe;
    // The braces around each section end the life of its reference before the next push into raiz
    // can move the node. Keep them when adding a section.
    No &g = Grupo(raiz, "procNFe");
    Texto(g, "tpAmb= ", TipoAmbienteParaTexto(p.tpAmb));
    Texto(g, "verAplic= ", p.verAplic);
    Texto(g, "chNFe= ", p.chNFe);
    DataHora(g, "dhRecbto= ", p.dhRecbto);
    Texto(g, "nProt= ", p.nProt);
    Texto(g, "digVal= ", p.digVal);
    Inteiro(g, "cStat= ", p.cStat);
    Texto(g, "xMotivo= ", p.xMotivo);
  }
  Ide(raiz, n);
  {
    const TEmit &e = n.Emit;
    No &g = Grupo(raiz, "Emit");
    Texto(g, "CNPJCPF= ", e.CNPJCPF);
    Texto(g, "IE=", e.IE);
    Texto(g, "xNome=", e.xNome);
    Texto(g, "xFant=", e.xFant);
    Texto(g, "IEST=", e.IEST);
    Texto(g, "IM=", e.IM);
    Texto(g, "CNAE=", e.CNAE);
    Texto(g, "CRT=", CRTParaTexto(e.CRT));
    const TenderEmit &a = e.EnderEmit;
    No &end = Grupo(g, "EnderEmit");
    Texto(end, "Fone=", a.fone);
    Inteiro(end, "CEP=", a.CEP);
    Texto(end, "xLgr=", a.xLgr);
    Texto(end, "nro=", a.nro);
    Texto(end, "xCpl=", a.xCpl);
    Texto(end, "xBairro=", a.xBairro);
    Inteiro(end, "cMun=", a.cMun);
    Texto(end, "xMun=", a.xMun);
    Texto(end, "UF", a.UF);
    Inteiro(end, "cPais=", a.cPais);
    Texto(end, "xPais=", a.xPais);
  }
  // The issuer's CNPJ decides whether this group exists at all; the remaining fields are not
  // consulted.
  if (!n.Avulsa.CNPJ.empty()) {
    const TAvulsa &a = n.Avulsa;
    No &g = Grupo(raiz, "Avulsa");
    Texto(g, "CNPJ=", a.CNPJ);
    Texto(g, "xOrgao=", a.xOrgao);
    Texto(g, "matr=", a.matr);
    Texto(g, "xAgente=", a.xAgente);
    Texto(g, "fone=", a.fone);
    Texto(g, "UF=", a.UF);
    Texto(g, "nDAR=", a.nDAR);
    Data(g, "dEmi=", a.dEmi);
    Valor(g, "vDAR=", a.vDAR);
    Texto(g, "repEmi=", a.repEmi);
    Data(g, "dPag=", a.dPag);
  }
  {
    const TDest &d = n.Dest;
    No &g = Grupo(raiz, "Dest");
    Texto(g, "CNPJCPF= ", d.CNPJCPF);
    Texto(g, "IE=", d.IE);
    Texto(g, "ISUF=", d.ISUF);
    Texto(g, "xNome=", d.xNome);
    Texto(g, "email=", d.Email);
    const TEnderDest &a = d.EnderDest;
    No &end = Grupo(g, "EnderDest");
    Texto(end, "Fone=", a.fone);
    Inteiro(end, "CEP=", a.CEP);
    Texto(end, "xLgr=", a.xLgr);
    Texto(end, "nro=", a.nro);
    Texto(end, "xCpl=", a.xCpl);
    Texto(end, "xBairro=", a.xBairro);
    Inteiro(end, "cMun=", a.cMun);
    Texto(end, "xMun=", a.xMun);
    Texto(end, "UF=", a.UF);
    Inteiro(end, "cPais=", a.cPais);
    Texto(end, "xPais=", a.xPais);
  }
  // Reserves one slot per item plus 8, enough for the at most six groups that follow the items, so
  // the built subtrees are not moved again. With 5 groups so far and 3 items it asks for 16 slots,
  // of which no more than 14 get used. No reference to a child of raiz is live here, so the
  // reallocation harms nothing.
  raiz.Filhos.reserve(raiz.Filhos.size() + n.Det.Count() + 8);
  for (int k = 0; k < n.Det.Count(); ++k) Produto(raiz, n.Det[k], k + 1);
  {
    const TTotal &t = n.Total;
    No &g = Grupo(raiz, "Total");
    const TICMSTot &c = t.ICMSTot;
    No &tot = Grupo(g, "ICMSTot");
    Valor(tot, "vBC=", c.vBC);
    Valor(tot, "vICMS=", c.vICMS);
    Valor(tot, "vBCST=", c.vBCST);
    Valor(tot, "vST=", c.vST);
    Valor(tot, "vProd=", c.vProd);
    Valor(tot, "vFrete=", c.vFrete);
    Valor(tot, "vSeg=", c.vSeg);
    Valor(tot, "vDesc=", c.vDesc);
    Valor(tot, "vII=", c.vII);
    Valor(tot, "vIPI=", c.vIPI);
    Valor(tot, "vPIS=", c.vPIS);
    Valor(tot, "vCOFINS=", c.vCOFINS);
    Valor(tot, "vOutro=", c.vOutro);
    Valor(tot, "vNF=", c.vNF);
    // Service totals appear only when the service value is above zero; the ICMS totals and the
    // retained taxes on either side are unconditional.
    if (t.ISSQNtot.vServ.Raw() > 0) {
      No &iss = Grupo(g, "ISSQNtot");
      Valor(iss, "vServ=", t.ISSQNtot.vServ);
      Valor(iss, "vBC=", t.ISSQNtot.vBC);
      Valor(iss, "vISS=", t.ISSQNtot.vISS);
      Valor(iss, "vPIS=", t.ISSQNtot.vPIS);
      Valor(iss, "vCOFINS=", t.ISSQNtot.vCOFINS);
    }
    const TretTrib &r = t.retTrib;
    No &ret = Grupo(g, "retTrib");
    Valor(ret, "vRetPIS=", r.vRetPIS);
    Valor(ret, "vRetCOFINS=", r.vRetCOFINS);
    Valor(ret, "vRetCSLL=", r.vRetCSLL);
    Valor(ret, "vBCIRRF=", r.vBCIRRF);
    Valor(ret, "vIRRF=", r.vIRRF);
    Valor(ret, "vBCRetPrev=", r.vBCRetPrev);
    Valor(ret, "vRetPrev=", r.vRetPrev);
  }
  Transporte(raiz, n.Transp);
  {
    No &g = Grupo(raiz, "Cobr");
    // Fat must be completed before the first Duplicata is opened, as both are children of the same
    // node. Without instalments the group still shows Fat, possibly with zero amounts.
    No &fat = Grupo(g, "Fat");
    Texto(fat, "nFat=", n.Cobr.Fat.nFat);
    Valor(fat, "vOrig=", n.Cobr.Fat.vOrig);
    Valor(fat, "vDesc=", n.Cobr.Fat.vDesc);
    Valor(fat, "vLiq=", n.Cobr.Fat.vLiq);
    for (int k = 0; k < n.Cobr.Dup.Count(); ++k) {
      No &d = Grupo(g, "Duplicata" + Ordinal(k + 1));
      Texto(d, "nDup=", n.Cobr.Dup[k].nDup);
      Data(d, "dVenc=", n.Cobr.Dup[k].dVenc);
      Valor(d, "vDup=", n.Cobr.Dup[k].vDup);
    }
  }
  {
    const TInfAdic &a = n.InfAdic;
    No &g = Grupo(raiz, "InfAdic");
    Texto(g, "infCpl=", a.infCpl);
    Texto(g, "infAdFisco=", a.infAdFisco);
    // The three lists are numbered independently, and all of them follow the two free-text lines
    // because they push into the same node.
    for (int k = 0; k < a.obsCont.Count(); ++k) {
      No &o = Grupo(g, "obsCont" + Ordinal(k + 1));
      Texto(o, "xCampo=", a.obsCont[k].xCampo);
      Texto(o, "xTexto=", a.obsCont[k].xTexto);
    }
    for (int k = 0; k < a.obsFisco.Count(); ++k) {
      No &o = Grupo(g, "obsFisco" + Ordinal(k + 1));
      Texto(o, "xCampo=", a.obsFisco[k].xCampo);
      Texto(o, "xTexto=", a.obsFisco[k].xTexto);
    }
    for (int k = 0; k < a.procRef.Count(); ++k) {
      No &o = Grupo(g, "procRef" + Ordinal(k + 1));
      Texto(o, "nProc=", a.procRef[k].nProc);
      Texto(o, "indProc=", IndicadorProcessoParaTexto(a.procRef[k].indProc));
    }
  }
  if (!n.exporta.UFembarq.empty()) {
    No &g = Grupo(raiz, "exporta");
    Texto(g, "UFembarq=", n.exporta.UFembarq);
    Texto(g, "xLocEmbarq=", n.exporta.xLocEmbarq);
  }
  if (!n.compra.xNEmp.empty()) {
    No &g = Grupo(raiz, "compra");
    Texto(g, "xNEmp=", n.compra.xNEmp);
    Texto(g, "xPed=", n.compra.xPed);
    Texto(g, "xCont=", n.compra.xCont);
  }
  return raiz;
}

// Builds the item and its whole subtree before anything is attached to a widget, so the tree is
// not notified row by row. The caller owns the returned item until it is added to a parent or a
// tree. Recursion goes as deep as the nodes do, and chained references or seals add a level each.
// Captions are read as UTF-8, as fromStdString expects.
QTreeWidgetItem *Item(const TNoInspecao &no) {
  auto *item = new QTreeWidgetItem(QStringList{QString::fromStdString(no.Caption)});
  if (!no.Filhos.empty()) {
    QList<QTreeWidgetItem *> filhos;
    filhos.reserve(static_cast<qsizetype>(no.Filhos.size()));
    for (const TNoInspecao &f : no.Filhos) filhos.append(Item(f));
    item->addChildren(filhos);
  }
  return item;
}

}  // namespace

// Touches no widget, and the result copies its text, so both the document and the format may be
// discarded once this returns.
TNoInspecao MontarArvoreNFe(const TNFe &nfe, const TFormatoInspecao &formato) {
  return TMontador(formato).Documento(nfe);
}

// Replaces whatever the tree showed; an empty list leaves it empty. It must run on the GUI thread,
// like other widget calls.
void PreencherArvore(QTreeWidget &arvore, const std::vector<TNoInspecao> &raizes) {
  // Repainting is held back so that the emptied tree does not flash between clear and the refill.
  // An early return added in between would leave the widget frozen.
  arvore.setUpdatesEnabled(false);
  // Deletes the previous items, so item pointers kept from an earlier fill are invalid from here
  // on.
  arvore.clear();
  QList<QTreeWidgetItem *> itens;
  for (const TNoInspecao &r : raizes) itens.append(Item(r));
  // Hands the items over to the tree, which deletes them from then on; adding them in one call
  // avoids an insertion per document.
  arvore.addTopLevelItems(itens);
  // Switches updates on unconditionally, even if the caller had them off beforehand, and this also
  // schedules the repaint.
  arvore.setUpdatesEnabled(true);
}
