// TNFeIniWriter: the groups of the INI form in the order of the layout.
#include "nfe/formats/nfe_ini_writer.h"

#include <string_view>

#include "dfe/dfe_util.h"
#include "nfe/formats/nfe_ini_texto.h"
#include "nfe/formats/nfe_ini_valores.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_exception.h"

namespace {

// Used where the kind of a reference is chosen, so a key made of blanks or line breaks counts as
// missing. The groups further down that test empty() instead take a blank string as data.
bool Vazio(const std::string &s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// A list number in its fixed digits; a list beyond them would give names that
// collide with other entries, so it is refused rather than written ambiguously.
std::string Num(int n, int digitos) {
  std::string s = std::to_string(n);
  if (static_cast<int>(s.size()) > digitos)
    throw EVUDiNFeException("NFe Inconsistente para gerar INI. Quantidade de registros excede o limite de " +
                            std::string(static_cast<size_t>(digitos), '9') + ".");
  // 7 in three digits becomes "007"; in one digit nothing is padded, and 10 has already raised
  // above. The fixed width keeps joined numbers apart: item 1, entry 12 is "001012", which no
  // other pair of three-digit numbers gives.
  return std::string(static_cast<size_t>(digitos) - s.size(), '0') + s;
}
std::string N3(int n) { return Num(n, 3); }

// Pairs the text being built with the name of the current section. Secao only changes that name;
// the calls after it write their keys there until the next Secao. A group therefore has to name
// its section before its first key, or the key lands in the previous group and may replace a value
// of the same name.
class Escrita {
 public:
  TNFeIniTexto ini;
  std::string sec;

  void Secao(std::string s) { sec = std::move(s); }
  // The section name goes along with each key. TNFeIniTexto remembers the last one used, so a run
  // of keys in one section costs a name comparison each instead of a lookup in the index.
  void S(std::string_view k, const std::string &v) { ini.WriteString(sec, k, v); }
  void I(std::string_view k, int64_t v) { ini.WriteString(sec, k, std::to_string(v)); }
  // Currency amounts go through IniValor, which keeps the four decimals exact: 10.5 is written
  // "10,5" and zero is written "0". Doubles go through D below and are not held to four decimals,
  // so the choice between the two follows the type of the field.
  void A(std::string_view k, Currency v) { ini.WriteString(sec, k, IniValor(v)); }
  void D(std::string_view k, double v) { ini.WriteString(sec, k, IniDecimal(v)); }
  void DH(std::string_view k, DfeDateTime v) { ini.WriteString(sec, k, IniDataHora(v)); }
  void Dt(std::string_view k, DfeDateTime v) { ini.WriteString(sec, k, IniData(v)); }
};

void GravarIde(Escrita &w, const TNFe &nfe) {
  // All keys but the two of the government purchase are written even when the field is empty or
  // zero, so a key that is present does not mean that the field was filled.
  const TIde &i = nfe.Ide;
  w.Secao("Identificacao");
  w.I("cUF", i.cUF);
  w.I("cNF", i.cNF);
  w.S("natOp", i.natOp);
  w.S("indPag", IndicadorPagamentoParaTexto(i.indPag));
  w.I("Modelo", i.modelo);
  w.I("Serie", i.serie);
  w.I("nNF", i.nNF);
  w.DH("dhEmi", i.dEmi);
  w.DH("dhSaiEnt", i.dSaiEnt);
  w.S("tpNF", TipoNFeParaTexto(i.tpNF));
  w.S("idDest", DestinoOperacaoParaTexto(i.idDest));
  w.I("cMunFG", i.cMunFG);
  w.S("tpAmb", TipoAmbienteParaTexto(i.tpAmb));
  w.S("tpImp", TipoImpressaoParaTexto(i.tpImp));
  // The lower-case spelling does no harm to a lookup, because keys are matched without regard to
  // case. It does show in the text.
  w.S("tpemis", TipoEmissaoParaTexto(i.tpEmis));
  w.S("finNFe", FinalidadeNFeParaTexto(i.finNFe));
  w.S("indFinal", ConsumidorFinalParaTexto(i.indFinal));
  w.S("indPres", PresencaCompradorParaTexto(i.indPres));
  w.S("indIntermed", IndIntermedParaTexto(i.indIntermed));
  w.S("procEmi", ProcessoEmissaoParaTexto(i.procEmi));
  w.S("verProc", i.verProc);
  // Goes round DH because DH leaves the time out at midnight; here the time is always written. A
  // zero dhCont therefore comes out as "30/12/1899 00:00:00".
  w.ini.WriteString(w.sec, "dhCont", IniDataHoraCompleta(i.dhCont));
  w.S("xJust", i.xJust);
  w.I("cMunFGIBS", i.cMunFGIBS);
  w.S("indMultaJuros", IndMultaJurosParaTexto(i.indMultaJuros));
  // The reduction decides for both keys: with pRedutor at zero the kind of purchase is left out as
  // well, whatever it holds.
  if (i.gCompraGov.pRedutor > 0) {
    w.S("tpCompraGov", TpCompraGovParaTexto(i.gCompraGov.tpCompraGov));
    w.D("pRedutor", i.gCompraGov.pRedutor);
  }
  w.S("tipoNotaCredito", i.tipoNotaCredito);
}

void GravarNFref(Escrita &w, const TNFe &nfe) {
  for (int n = 0; n < nfe.Ide.NFref.Count(); ++n) {
    // An entry has room for several kinds of reference but gives one section. The first key field
    // that is not blank decides, in the order of the tests: an entry with both refNFe and refCTe
    // is written as an NF-e and its refCTe is dropped. The order of the branches is therefore part
    // of the result.
    const TNFrefCollectionItem &r = nfe.Ide.NFref[n];
    const std::string sec = "NFRef" + N3(n + 1);
    if (!Vazio(r.refNFe)) {
      w.Secao(sec);
      w.S("Tipo", "NFe");
      w.S("refNFe", r.refNFe);
    } else if (!Vazio(r.refNFeSig)) {
      // Shares the "NFe" type with the branch above; only the key name, refNFeSig in place of
      // refNFe, tells the two apart.
      w.Secao(sec);
      w.S("Tipo", "NFe");
      w.S("refNFeSig", r.refNFeSig);
    } else if (!Vazio(r.RefNF.CNPJ)) {
      w.Secao(sec);
      w.S("Tipo", "NF");
      w.I("cUF", r.RefNF.cUF);
      w.S("AAMM", r.RefNF.AAMM);
      w.S("CNPJ", r.RefNF.CNPJ);
      w.I("Modelo", r.RefNF.modelo);
      w.I("Serie", r.RefNF.serie);
      w.I("nNF", r.RefNF.nNF);
    } else if (!Vazio(r.RefNFP.CNPJCPF)) {
      w.Secao(sec);
      w.S("Tipo", "NFP");
      w.I("cUF", r.RefNFP.cUF);
      w.S("AAMM", r.RefNFP.AAMM);
      // The field may hold either document, yet the key is plain "CNPJ" as in the "NF" type. The
      // type is what tells a reader which record the section describes.
      w.S("CNPJ", r.RefNFP.CNPJCPF);
      w.S("IE", r.RefNFP.IE);
      w.S("Modelo", r.RefNFP.modelo);
      w.I("Serie", r.RefNFP.serie);
      w.I("nNF", r.RefNFP.nNF);
    } else if (!Vazio(r.refCTe)) {
      w.Secao(sec);
      w.S("Tipo", "CTe");
      w.S("refCTe", r.refCTe);
    } else if (!Vazio(r.RefECF.nCOO)) {
      w.Secao(sec);
      w.S("Tipo", "ECF");
      w.S("modelo", ECFModRefParaTexto(r.RefECF.modelo));
      w.S("nECF", r.RefECF.nECF);
      w.S("nCOO", r.RefECF.nCOO);
    }
  }
}

// Writes into whichever section the caller has made current, so the emitter and the recipient keep
// their address next to their own keys. None of the names here may be reused by a caller for
// something else in the same section, since the later write would replace the earlier one.
void GravarEndereco(Escrita &w, const TEnderecoNFe &e) {
  w.S("xLgr", e.xLgr);
  w.S("nro", e.nro);
  w.S("xCpl", e.xCpl);
  w.S("xBairro", e.xBairro);
  w.I("cMun", e.cMun);
  w.S("xMun", e.xMun);
  w.S("UF", e.UF);
  w.I("CEP", e.CEP);
  w.I("cPais", e.cPais);
  w.S("xPais", e.xPais);
  w.S("Fone", e.fone);
}

void GravarEmitente(Escrita &w, const TNFe &nfe) {
  const TEmit &e = nfe.Emit;
  w.Secao("Emitente");
  w.S("CNPJCPF", e.CNPJCPF);
  w.S("xNome", e.xNome);
  w.S("xFant", e.xFant);
  w.S("IE", e.IE);
  w.S("IEST", e.IEST);
  w.S("IM", e.IM);
  w.S("CNAE", e.CNAE);
  w.S("CRT", CRTParaTexto(e.CRT));
  GravarEndereco(w, e.EnderEmit);
}

void GravarAvulsa(Escrita &w, const TNFe &nfe) {
  const TAvulsa &a = nfe.Avulsa;
  // The CNPJ stands for the whole group: without it no section is written, even if other fields
  // are filled.
  if (a.CNPJ.empty()) return;
  w.Secao("Avulsa");
  w.S("CNPJ", a.CNPJ);
  w.S("xOrgao", a.xOrgao);
  w.S("matr", a.matr);
  w.S("xAgente", a.xAgente);
  w.S("fone", a.fone);
  w.S("UF", a.UF);
  w.S("nDAR", a.nDAR);
  w.Dt("dEmi", a.dEmi);
  w.A("vDAR", a.vDAR);
  w.S("repEmi", a.repEmi);
  w.Dt("dPag", a.dPag);
}

void GravarDestinatario(Escrita &w, const TNFe &nfe) {
  const TDest &d = nfe.Dest;
  w.Secao("Destinatario");
  // The foreign id is the one key here that is left out when empty, so its presence means there is
  // a foreign buyer id. The CNPJCPF key next to it is written in either case.
  if (!d.idEstrangeiro.empty()) w.S("idEstrangeiro", d.idEstrangeiro);
  w.S("CNPJCPF", d.CNPJCPF);
  w.S("xNome", d.xNome);
  w.S("indIEDest", IndIEDestParaTexto(d.indIEDest));
  w.S("IE", d.IE);
  w.S("ISUF", d.ISUF);
  w.S("IM", d.IM);
  w.S("Email", d.Email);
  GravarEndereco(w, d.EnderDest);
}

// Serves both the pickup and the delivery place; the caller gives the section name and the layout
// of the two is the same. CNPJCPF decides whether there is a group at all. The address is spelled
// out here because GravarEndereco needs a TEnderecoNFe and would add postal code, country and
// phone keys.
void GravarLocal(Escrita &w, const TLocalNFe &l, const char *secao) {
  if (l.CNPJCPF.empty()) return;
  w.Secao(secao);
  w.S("CNPJCPF", l.CNPJCPF);
  w.S("xLgr", l.xLgr);
  w.S("nro", l.nro);
  w.S("xCpl", l.xCpl);
  w.S("xBairro", l.xBairro);
  w.I("cMun", l.cMun);
  w.S("xMun", l.xMun);
  w.S("UF", l.UF);
}

// --- Items ---------------------------------------------------------------------------------

void GravarProduto(Escrita &w, const TNFe &nfe, const TDetCollectionItem &det, const std::string &nnn) {
  // nnn is the three-digit position of the item and ends the name of each section of the item. A
  // list inside the item adds its own number, and a list inside that list adds a third, so the
  // name alone ties an entry to its parents. Sections are flat; nothing else records the nesting.
  const TProd &p = det.Prod;
  w.Secao("Produto" + nnn);
  // nItem is the number stored in the product, while the section suffix comes from the position in
  // the list. The two are independent, so neither should be derived from the other.
  w.I("nItem", p.nItem);
  w.S("cProd", p.cProd);
  w.S("cEAN", p.cEAN);
  w.S("cBarra", p.cBarra);
  w.S("xProd", p.xProd);
  w.S("NCM", p.NCM);
  w.S("CEST", p.CEST);
  w.S("indEscala", IndEscalaParaTexto(p.indEscala));
  w.S("CNPJFab", p.CNPJFab);
  w.S("cBenef", p.cBenef);
  w.S("EXTIPI", p.EXTIPI);
  w.S("CFOP", p.CFOP);
  w.S("uCom", p.uCom);
  w.A("qCom", p.qCom);
  // The unit prices are doubles, so they are written with D and can carry more than four decimals;
  // the quantities and totals around them are Currency and stop at four.
  w.D("vUnCom", p.vUnCom);
  w.A("vProd", p.vProd);
  w.S("cEANTrib", p.cEANTrib);
  w.S("cBarraTrib", p.cBarraTrib);
  w.S("uTrib", p.uTrib);
  w.A("qTrib", p.qTrib);
  w.D("vUnTrib", p.vUnTrib);
  w.A("vFrete", p.vFrete);
  w.A("vSeg", p.vSeg);
  w.A("vDesc", p.vDesc);
  w.A("vOutro", p.vOutro);
  w.S("IndTot", IndicadorTotalParaTexto(p.IndTot));
  w.S("xPed", p.xPed);
  w.S("nItemPed", p.nItemPed);
  w.S("nFCI", p.nFCI);
  w.S("nRECOPI", p.nRECOPI);
  // These four come from the item and its taxes, not from the product, but share the product's
  // section.
  w.S("infAdProd", det.infAdProd);
  w.A("pDevol", det.pDevol);
  w.A("vIPIDevol", det.vIPIDevol);
  w.A("vTotTrib", det.Imposto.vTotTrib);

  // The test for an empty code ends the loop instead of passing over the entry, so the numbers
  // written run 001, 002 and on without a gap and entries behind an empty one are not written. The
  // batch and import lists below work the same way.
  for (int j = 0; j < p.NVE.Count() && !p.NVE[j].NVE.empty(); ++j) {
    w.Secao("NVE" + nnn + N3(j + 1));
    w.S("NVE", p.NVE[j].NVE);
  }
  for (int j = 0; j < p.rastro.Count() && !p.rastro[j].nLote.empty(); ++j) {
    const TRastroCollectionItem &r = p.rastro[j];
    w.Secao("Rastro" + nnn + N3(j + 1));
    w.S("nLote", r.nLote);
    w.A("qLote", r.qLote);
    w.DH("dFab", r.dFab);
    w.DH("dVal", r.dVal);
    w.S("cAgreg", r.cAgreg);
  }
  for (int j = 0; j < p.DI.Count() && !p.DI[j].nDi.empty(); ++j) {
    const TDICollectionItem &di = p.DI[j];
    const std::string sss = N3(j + 1);
    w.Secao("DI" + nnn + sss);
    w.S("nDi", di.nDi);
    w.Dt("dDi", di.dDi);
    w.S("xLocDesemb", di.xLocDesemb);
    w.S("UFDesemb", di.UFDesemb);
    w.Dt("dDesemb", di.dDesemb);
    w.S("cExportador", di.cExportador);
    // The tests use the layout text rather than the enum value, so one conversion both decides
    // whether there is a key to write and gives its value. An empty text means no key, and vAFRMM
    // appears only next to the code "1".
    const std::string via = TipoViaTranspParaTexto(di.tpViaTransp);
    if (!via.empty()) {
      w.S("tpViaTransp", via);
      if (via == "1") w.A("vAFRMM", di.vAFRMM);
    }
    const std::string intermedio = TipoIntermedioParaTexto(di.tpIntermedio);
    if (!intermedio.empty()) {
      w.S("tpIntermedio", intermedio);
      // For the code "1" the CNPJ and state of the third party are left out; for any other code
      // both keys are written, empty or not.
      if (intermedio != "1") {
        w.S("CNPJ", di.CNPJ);
        w.S("UFTerceiro", di.UFTerceiro);
      }
    }
    for (int k = 0; k < di.adi.Count(); ++k) {
      const TAdiCollectionItem &a = di.adi[k];
      // Three numbers are joined: the third addition of the second import declaration of item 1 is
      // "LADI001002003". The loop has to stay inside that of the declarations, because sss is the
      // number of the declaration just written.
      w.Secao("LADI" + nnn + sss + N3(k + 1));
      w.I("nAdicao", a.nAdicao);
      w.I("nSeqAdi", a.nSeqAdi);
      w.S("cFabricante", a.cFabricante);
      w.A("vDescDI", a.vDescDI);
      w.S("nDraw", a.nDraw);
    }
  }
  // Every entry with data is written and numbered on, so the reader's series has no gap.
  int exportados = 0;
  for (int j = 0; j < p.detExport.Count(); ++j) {
    const TdetExportCollectionItem &e = p.detExport[j];
    if (e.nDraw.empty() && e.nRE.empty() && e.chNFe.empty()) continue;
    // The counter moves only for an entry with data. With entries 1 and 3 filled and entry 2
    // empty, item 1 gives detExport001001 and detExport001002, so the number can differ from the
    // position in the list.
    w.Secao("detExport" + nnn + N3(++exportados));
    w.S("nDraw", e.nDraw);
    w.S("nRe", e.nRE);
    w.S("chNFe", e.chNFe);
    w.A("qExport", e.qExport);
  }
  // Repeats two values already written to the product's section, this time in a group of their own
  // and only for a positive percentage.
  if (det.pDevol > Currency()) {
    w.Secao("impostoDevol" + nnn);
    w.A("pDevol", det.pDevol);
    w.A("vIPIDevol", det.vIPIDevol);
  }
  const TveicProd &v = p.veicProd;
  // The chassis number decides for the whole vehicle group.
  if (!v.chassi.empty()) {
    w.Secao("Veiculo" + nnn);
    w.S("tpOP", TipoOperacaoParaTexto(v.tpOP));
    w.S("Chassi", v.chassi);
    w.S("cCor", v.cCor);
    w.S("xCor", v.xCor);
    w.S("pot", v.pot);
    w.S("Cilin", v.Cilin);
    w.S("pesoL", v.pesoL);
    w.S("pesoB", v.pesoB);
    w.S("nSerie", v.nSerie);
    w.S("tpComb", v.tpComb);
    w.S("nMotor", v.nMotor);
    w.S("CMT", v.CMT);
    w.S("dist", v.dist);
    w.I("anoMod", v.anoMod);
    w.I("anoFab", v.anoFab);
    w.S("tpPint", v.tpPint);
    w.I("tpVeic", v.tpVeic);
    w.I("espVeic", v.espVeic);
    w.S("VIN", v.VIN);
    w.S("condVeic", CondicaoVeiculoParaTexto(v.condVeic));
    w.S("cMod", v.cMod);
    w.S("cCorDENATRAN", v.cCorDENATRAN);
    w.I("lota", v.lota);
    w.I("tpRest", v.tpRest);
  }
  for (int j = 0; j < p.med.Count(); ++j) {
    const TMedCollectionItem &m = p.med[j];
    w.Secao("Medicamento" + nnn + N3(j + 1));
    // The version is a double, so the comparison leaves a margin of one millionth: 4.00 passes
    // even if its stored value falls a hair short, and 3.10 does not. From 4.00 on a medicine
    // carries its registration code and reason for exemption; before that it carries batch,
    // quantity and dates. The price is common to both.
    if (nfe.infNFe.Versao >= 4 - 1e-6) {
      w.S("cProdANVISA", m.cProdANVISA);
      w.S("xMotivoIsencao", m.xMotivoIsencao);
    } else {
      w.S("nLote", m.nLote);
      w.A("qLote", m.qLote);
      w.Dt("dFab", m.dFab);
      w.Dt("dVal", m.dVal);
    }
    w.A("vPMC", m.vPMC);
  }
  for (int j = 0; j < p.arma.Count(); ++j) {
    const TArmaCollectionItem &a = p.arma[j];
    w.Secao("Arma" + nnn + N3(j + 1));
    w.S("tpArma", TipoArmaParaTexto(a.tpArma));
    w.S("nSerie", a.nSerie);
    w.S("nCano", a.nCano);
    w.S("descr", a.descr);
  }
  const TComb &c = p.comb;
  // Only the "Combustivel" section depends on the product code. The origin list has its own loop,
  // and the CIDE, encerrante and ICMSComb sections after it are written for each item, fuel or
  // not, so their presence does not mark an item as fuel.
  if (c.cProdANP > 0) {
    w.Secao("Combustivel" + nnn);
    w.I("cProdANP", c.cProdANP);
    w.A("pMixGN", c.pMixGN);
    w.S("descANP", c.descANP);
    w.A("pGLP", c.pGLP);
    w.A("pGNn", c.pGNn);
    w.A("pGNi", c.pGNi);
    w.A("vPart", c.vPart);
    w.S("CODIF", c.CODIF);
    w.A("qTemp", c.qTemp);
    w.S("UFCons", c.UFcons);
    w.A("pBio", c.pBio);
  }
  for (int j = 0; j < c.origComb.Count(); ++j) {
    const TorigCombCollectionItem &o = c.origComb[j];
    // The entry number has two digits here, not three: the first origin of item 1 is
    // "origComb00101", and a hundredth one raises.
    w.Secao("origComb" + nnn + Num(j + 1, 2));
    w.S("indImport", IndImportParaTexto(o.indImport));
    w.I("cUFOrig", o.cUFOrig);
    w.A("pOrig", o.pOrig);
  }
  w.Secao("CIDE" + nnn);
  w.A("qBCprod", c.CIDE.qBCProd);
  w.A("vAliqProd", c.CIDE.vAliqProd);
  w.A("vCIDE", c.CIDE.vCIDE);
  w.Secao("encerrante" + nnn);
  w.I("nBico", c.encerrante.nBico);
  w.I("nBomba", c.encerrante.nBomba);
  w.I("nTanque", c.encerrante.nTanque);
  w.A("vEncIni", c.encerrante.vEncIni);
  w.A("vEncFin", c.encerrante.vEncFin);
  w.Secao("ICMSComb" + nnn);
  w.A("vBCICMS", c.ICMS.vBCICMS);
  w.A("vICMS", c.ICMS.vICMS);
  w.A("vBCICMSST", c.ICMS.vBCICMSST);
  w.A("vICMSST", c.ICMS.vICMSST);
  // The interstate and the consumption groups each appear only when their own base is positive;
  // one can be there without the other.
  if (c.ICMSInter.vBCICMSSTDest > Currency()) {
    w.Secao("ICMSInter" + nnn);
    w.A("vBCICMSSTDest", c.ICMSInter.vBCICMSSTDest);
    w.A("vICMSSTDest", c.ICMSInter.vICMSSTDest);
  }
  if (c.ICMSCons.vBCICMSSTCons > Currency()) {
    w.Secao("ICMSCons" + nnn);
    w.A("vBCICMSSTCons", c.ICMSCons.vBCICMSSTCons);
    w.A("vICMSSTCons", c.ICMSCons.vICMSSTCons);
    w.S("UFCons", c.ICMSCons.UFcons);
  }
  for (int j = 0; j < p.CredPresumido.Count(); ++j) {
    const TCredPresumidoCollectionItem &g = p.CredPresumido[j];
    // A single digit follows the item number, as in "gCred0011" for the first credit of item 1, so
    // a tenth credit on an item raises instead of being written.
    w.Secao("gCred" + nnn + Num(j + 1, 1));
    w.S("cCredPresumido", g.cCredPresumido);
    w.D("pCredPresumido", g.pCredPresumido);
    w.D("vCredPresumido", g.vCredPresumido);
  }
}

void GravarICMS(Escrita &w, const TICMS &i, const std::string &nnn) {
  // All fields are written whatever the tax situation is, with no choice by CST as in PIS and
  // COFINS. Both CST and CSOSN are there too, so a reader has to pick the one that applies. A new
  // ICMS field needs just one line here, under a key not yet used in this section.
  w.Secao("ICMS" + nnn);
  w.S("orig", OrigemMercadoriaParaTexto(i.orig));
  w.S("CST", CSTIcmsParaTexto(i.CST));
  w.S("CSOSN", CSOSNIcmsParaTexto(i.CSOSN));
  w.S("modBC", DeterminacaoBaseIcmsParaTexto(i.modBC));
  w.A("pRedBC", i.pRedBC);
  w.S("cBenefRBC", i.cBenefRBC);
  w.A("vBC", i.vBC);
  w.A("pICMS", i.pICMS);
  w.A("vICMS", i.vICMS);
  w.A("vBCFCP", i.vBCFCP);
  w.A("pFCP", i.pFCP);
  w.A("vFCP", i.vFCP);
  w.S("modBCST", DeterminacaoBaseIcmsSTParaTexto(i.modBCST));
  w.A("pMVAST", i.pMVAST);
  w.A("pRedBCST", i.pRedBCST);
  w.A("vBCST", i.vBCST);
  w.A("pICMSST", i.pICMSST);
  w.A("vICMSST", i.vICMSST);
  w.A("vBCFCPST", i.vBCFCPST);
  w.A("pFCPST", i.pFCPST);
  w.A("vFCPST", i.vFCPST);
  w.S("UFST", i.UFST);
  w.A("pBCOp", i.pBCOp);
  w.A("vBCSTRet", i.vBCSTRet);
  w.A("pST", i.pST);
  w.A("vICMSSTRet", i.vICMSSTRet);
  w.A("vBCFCPSTRet", i.vBCFCPSTRet);
  w.A("pFCPSTRet", i.pFCPSTRet);
  w.A("vFCPSTRet", i.vFCPSTRet);
  w.S("motDesICMS", MotivoDesoneracaoICMSParaTexto(i.motDesICMS));
  w.A("pCredSN", i.pCredSN);
  w.A("vCredICMSSN", i.vCredICMSSN);
  w.A("vBCSTDest", i.vBCSTDest);
  w.A("vICMSSTDest", i.vICMSSTDest);
  w.A("vICMSDeson", i.vICMSDeson);
  w.A("vICMSOp", i.vICMSOp);
  w.A("pDif", i.pDif);
  w.A("vICMSDif", i.vICMSDif);
  w.A("pRedBCEfet", i.pRedBCEfet);
  w.A("vBCEfet", i.vBCEfet);
  w.A("pICMSEfet", i.pICMSEfet);
  w.A("vICMSEfet", i.vICMSEfet);
  w.A("vICMSSubstituto", i.vICMSSubstituto);
  w.A("vICMSSTDeson", i.vICMSSTDeson);
  w.S("motDesICMSST", MotivoDesoneracaoICMSParaTexto(i.motDesICMSST));
  w.A("pFCPDif", i.pFCPDif);
  w.A("vFCPDif", i.vFCPDif);
  w.A("vFCPEfet", i.vFCPEfet);
  w.A("adRemICMS", i.adRemICMS);
  w.A("vICMSMono", i.vICMSMono);
  w.A("adRemICMSReten", i.adRemICMSReten);
  w.A("vICMSMonoReten", i.vICMSMonoReten);
  w.A("vICMSMonoDif", i.vICMSMonoDif);
  w.A("adRemICMSRet", i.adRemICMSRet);
  w.A("vICMSMonoRet", i.vICMSMonoRet);
  w.A("qBCMono", i.qBCMono);
  w.A("qBCMonoReten", i.qBCMonoReten);
  w.A("pRedAdRem", i.pRedAdRem);
  w.S("motRedAdRem", MotRedAdRemParaTexto(i.motRedAdRem));
  w.A("qBCMonoRet", i.qBCMonoRet);
  w.A("vICMSMonoOp", i.vICMSMonoOp);
  w.S("indDeduzDeson", IndicadorExParaTexto(i.indDeduzDeson));
}

// Each tax has its own rule for when it is written. ICMS, the destination state share, PIS and
// COFINS give a section for each item; IPI needs its cEnq code; the import tax, the two
// substitution groups and ISSQN need a base above zero. A group skipped this way loses its other
// values as well.
void GravarImpostos(Escrita &w, const TImposto &imp, const std::string &nnn) {
  GravarICMS(w, imp.ICMS, nnn);
  const TICMSUFDest &u = imp.ICMSUFDest;
  w.Secao("ICMSUFDEST" + nnn);
  w.A("vBCUFDest", u.vBCUFDest);
  w.A("vBCFCPUFDest", u.vBCFCPUFDest);
  w.A("pICMSUFDest", u.pICMSUFDest);
  w.A("pICMSInter", u.pICMSInter);
  w.A("pICMSInterPart", u.pICMSInterPart);
  w.A("vICMSUFDest", u.vICMSUFDest);
  w.A("vICMSUFRemet", u.vICMSUFRemet);
  w.A("pFCPUFDest", u.pFCPUFDest);
  w.A("vFCPUFDest", u.vFCPUFDest);

  const TIPI &ipi = imp.IPI;
  if (!ipi.cEnq.empty()) {
    w.Secao("IPI" + nnn);
    w.S("CST", CstIpiParaTexto(ipi.CST));
    w.S("cEnq", ipi.cEnq);
    w.S("clEnq", ipi.clEnq);
    w.S("CNPJProd", ipi.CNPJProd);
    w.S("cSelo", ipi.cSelo);
    w.I("qSelo", ipi.qSelo);
    w.A("vBC", ipi.vBC);
    w.A("qUnid", ipi.qUnid);
    w.A("vUnid", ipi.vUnid);
    w.A("pIPI", ipi.pIPI);
    w.A("vIPI", ipi.vIPI);
  }
  if (imp.II.vBc > Currency()) {
    w.Secao("II" + nnn);
    w.A("vBc", imp.II.vBc);
    w.A("vDespAdu", imp.II.vDespAdu);
    w.A("vII", imp.II.vII);
    w.A("vIOF", imp.II.vIOF);
  }
  {
    const TPIS &p = imp.PIS;
    // The CST picks the way the tax is worked out and with it the keys: "01" and "02" take base
    // and percentage, "03" quantity and amount per unit, "99" both sets. Any other code leaves the
    // CST alone in the section. COFINS below follows the same pattern, so a change to one should
    // be weighed for the other.
    const std::string cst = CstPisParaTexto(p.CST);
    w.Secao("PIS" + nnn);
    w.S("CST", cst);
    if (cst == "01" || cst == "02") {
      w.A("vBC", p.vBC);
      w.A("pPIS", p.pPIS);
      w.A("vPIS", p.vPIS);
    } else if (cst == "03") {
      w.A("qBCProd", p.qBCProd);
      w.A("vAliqProd", p.vAliqProd);
      w.A("vPIS", p.vPIS);
    } else if (cst == "99") {
      w.A("vBC", p.vBC);
      w.A("pPIS", p.pPIS);
      w.A("qBCProd", p.qBCProd);
      w.A("vAliqProd", p.vAliqProd);
      w.A("vPIS", p.vPIS);
    }
  }
  // The substitution group has no CST to choose by, so the percentage and the quantity fields are
  // written together.
  if (imp.PISST.vBc > Currency()) {
    const TPISST &p = imp.PISST;
    w.Secao("PISST" + nnn);
    w.A("vBc", p.vBc);
    w.A("pPis", p.pPis);
    w.A("qBCProd", p.qBCProd);
    w.A("vAliqProd", p.vAliqProd);
    w.A("vPIS", p.vPIS);
    w.S("indSomaPISST", IndSomaPISSTParaTexto(p.indSomaPISST));
  }
  {
    const TCOFINS &c = imp.COFINS;
    const std::string cst = CstCofinsParaTexto(c.CST);
    w.Secao("COFINS" + nnn);
    w.S("CST", cst);
    if (cst == "01" || cst == "02") {
      w.A("vBC", c.vBC);
      w.A("pCOFINS", c.pCOFINS);
      w.A("vCOFINS", c.vCOFINS);
    } else if (cst == "03") {
      w.A("qBCProd", c.qBCProd);
      w.A("vAliqProd", c.vAliqProd);
      w.A("vCOFINS", c.vCOFINS);
    } else if (cst == "99") {
      w.A("vBC", c.vBC);
      w.A("pCOFINS", c.pCOFINS);
      w.A("qBCProd", c.qBCProd);
      w.A("vAliqProd", c.vAliqProd);
      w.A("vCOFINS", c.vCOFINS);
    }
  }
  if (imp.COFINSST.vBC > Currency()) {
    const TCOFINSST &c = imp.COFINSST;
    w.Secao("COFINSST" + nnn);
    w.A("vBC", c.vBC);
    w.A("pCOFINS", c.pCOFINS);
    w.A("qBCProd", c.qBCProd);
    w.A("vAliqProd", c.vAliqProd);
    w.A("vCOFINS", c.vCOFINS);
    w.S("indSomaCOFINSST", IndSomaCOFINSSTParaTexto(c.indSomaCOFINSST));
  }
  if (imp.ISSQN.vBC > Currency()) {
    const TISSQN &s = imp.ISSQN;
    w.Secao("ISSQN" + nnn);
    w.A("vBC", s.vBC);
    w.A("vAliq", s.vAliq);
    w.A("vISSQN", s.vISSQN);
    w.I("cMunFG", s.cMunFG);
    w.S("cListServ", s.cListServ);
    // The ISSQN codes are converted to their layout text, while the municipality and country codes
    // below are plain integers and come out without leading zeros.
    w.S("cSitTrib", ISSQNcSitTribParaTexto(s.cSitTrib));
    w.A("vDeducao", s.vDeducao);
    w.A("vOutro", s.vOutro);
    w.A("vDescIncond", s.vDescIncond);
    w.A("vDescCond", s.vDescCond);
    w.A("vISSRet", s.vISSRet);
    w.S("indISS", IndISSParaTexto(s.indISS));
    w.S("cServico", s.cServico);
    w.I("cMun", s.cMun);
    w.I("cPais", s.cPais);
    w.S("nProcesso", s.nProcesso);
    w.S("indIncentivo", IndIncentivoParaTexto(s.indIncentivo));
  }
}

// Writes the parts that the state, the municipal and the CBS groups have in common into the
// caller's current section. G may be any type with these member names; a missing one stops
// compilation. The nested groups are flattened, so CST, vBC and pAliq here belong to gDeson. A
// caller that wrote one of these names for itself beforehand would see it replaced.
template <typename G>
void GravarPartesIBS(Escrita &w, const G &g) {
  w.D("vTribOP", g.vTribOp);
  w.D("pDif", g.gDif.pDif);
  w.D("vDif", g.gDif.vDif);
  w.D("vDevTrib", g.gDevTrib.vDevTrib);
  w.D("pRedAliq", g.gRed.pRedAliq);
  w.D("pAliqEfet", g.gRed.pAliqEfet);
  w.I("CST", g.gDeson.CST);
  w.I("cClassTrib", g.gDeson.cClassTrib);
  w.D("vBC", g.gDeson.vBC);
  w.D("pAliq", g.gDeson.pAliq);
  w.D("vDeson", g.gDeson.vDeson);
}

// Used for the IBS and the CBS credit with the same keys, so the caller must make a separate
// section current before each call or the second credit would overwrite the first.
void GravarCredPres(Escrita &w, const TgIBSCBSCredPres &c) {
  w.I("cCredPres", c.cCredPres);
  w.D("pCredPres", c.pCredPres);
  w.D("vCredPres", c.vCredPres);
  w.D("vCredPresCondSus", c.vCredPresCondSus);
}

void GravarReformaItem(Escrita &w, const TIBSCBSSel &r, const std::string &nnn) {
  // Each level of the nested group becomes a flat section with the same item number, and the
  // sections are written even when the groups hold nothing.
  w.Secao("IBSCBSSel" + nnn);
  // Here the codes are numbers, so they are written without leading zeros: a code 000 comes out as
  // "0". The CST of ICMS, PIS and COFINS is text and keeps its digits.
  w.I("CST", r.CST);
  w.I("cClassTrib", r.cClassTrib);
  w.S("indPerecimento", IndPerecimentoParaTexto(r.indPerecimento));
  w.Secao("Seletivo" + nnn);
  w.I("CST", r.seletivo.CST);
  w.I("cClassTrib", r.seletivo.cClassTrib);
  const TgImpSel &s = r.seletivo.gImpSel;
  w.Secao("gImpSel" + nnn);
  w.D("vBCImpSel", s.vBCImpSel);
  w.D("pImpSel", s.pImpSel);
  w.D("pImpSelEspec", s.pImpSelEspec);
  w.S("uTrib", s.uTrib);
  w.D("qTrib", s.qTrib);
  w.D("vImpSel", s.vImpSel);
  const TgIBSCBS &g = r.gIBSCBS;
  w.Secao("gIBSCBS" + nnn);
  w.D("vBC", g.vBC);
  w.Secao("gIBSUF" + nnn);
  w.D("pIBSUF", g.gIBSUF.pIBSUF);
  w.D("vIBSUF", g.gIBSUF.vIBSUF);
  // Must follow the rate and value above while "gIBSUF" is still the current section; the
  // municipal and CBS calls below depend on the same order.
  GravarPartesIBS(w, g.gIBSUF);
  w.Secao("gIBSMun" + nnn);
  w.D("pIBSMun", g.gIBSMun.pIBSMun);
  w.D("vIBSMun", g.gIBSMun.vIBSMun);
  GravarPartesIBS(w, g.gIBSMun);
  w.Secao("gIBSCredPres" + nnn);
  GravarCredPres(w, g.gIBSCredPres);
  w.Secao("gCBS" + nnn);
  w.D("pCBS", g.gCBS.pCBS);
  w.D("vCBS", g.gCBS.vCBS);
  GravarPartesIBS(w, g.gCBS);
  w.Secao("gCBSCredPres" + nnn);
  // This credit lies inside gCBS in the model, while the IBS one lies directly in gIBSCBS. In the
  // text both are sections of the same level.
  GravarCredPres(w, g.gCBS.gCBSCredPres);
  const TgIBSCBSMono &m = r.gIBSCBSMono;
  w.Secao("gIBSCBSMono" + nnn);
  w.D("qBCMono", m.qBCMono);
  w.D("adRemIBS", m.adRemIBS);
  w.D("adRemCBS", m.adRemCBS);
  w.D("vIBSMono", m.vIBSMono);
  w.D("vCBSMono", m.vCBSMono);
  w.D("qBCMonoReten", m.qBCMonoReten);
  // The odd capitals do not matter when the key is looked up, since case is ignored; the same goes
  // for vCRedPresIBS below.
  w.D("adRemIBSREten", m.adRemIBSReten);
  w.D("vIBSMonoReten", m.vIBSMonoReten);
  w.D("pCredPresIBS", m.pCredPresIBS);
  w.D("vCRedPresIBS", m.vCredPresIBS);
  w.D("pCredPresCBS", m.pCredPresCBS);
  w.D("vCredPresCBS", m.vCredPresCBS);
  w.D("pDifIBS", m.pDifIBS);
  w.D("vIBSMonoDif", m.vIBSMonoDif);
  w.D("pDifCBS", m.pDifCBS);
  w.D("vCBSMonoDif", m.vCBSMonoDif);
  w.D("vTotIBSMono", m.vTotIBSMono);
  w.D("vTotCBSMono", m.vTotCBSMono);
}

void GravarItens(Escrita &w, const TNFe &nfe) {
  for (int n = 0; n < nfe.Det.Count(); ++n) {
    const TDetCollectionItem &det = nfe.Det[n];
    // Counts from 1, so Det[0] is "001". The suffix is made once and passed on, which keeps all
    // sections of an item under the same number. Item 1000 does not fit three digits and raises,
    // so no text at all is returned.
    const std::string nnn = N3(n + 1);
    GravarProduto(w, nfe, det, nnn);
    GravarImpostos(w, det.Imposto, nnn);
    GravarReformaItem(w, det.Imposto.IBSCBSSel, nnn);
    // The text decides, not the field name: a note with only xCampo is not written. The section
    // name differs from that of the document's own notes ("InfAdic" and "ObsFisco"), so the two
    // kinds do not meet.
    if (!det.obsCont.xTexto.empty()) {
      w.Secao("obsContItem" + nnn);
      w.S("xCampo", det.obsCont.xCampo);
      w.S("xTexto", det.obsCont.xTexto);
    }
    if (!det.obsFisco.xTexto.empty()) {
      w.Secao("obsFiscoItem" + nnn);
      w.S("xCampo", det.obsFisco.xCampo);
      w.S("xTexto", det.obsFisco.xTexto);
    }
    // Written for each item, also without a referenced document; the key is then empty.
    w.Secao("DFeReferenciado" + nnn);
    w.S("chaveAcesso", det.DFeReferenciado.chaveAcesso);
    w.I("nItem", det.DFeReferenciado.nItem);
  }
}

// --- Closing groups ------------------------------------------------------------------------

void GravarTotais(Escrita &w, const TNFe &nfe) {
  const TICMSTot &t = nfe.Total.ICMSTot;
  w.Secao("Total");
  w.A("vBC", t.vBC);
  w.A("vICMS", t.vICMS);
  w.A("vICMSDeson", t.vICMSDeson);
  w.A("vFCP", t.vFCP);
  w.A("vICMSUFDest", t.vICMSUFDest);
  w.A("vICMSUFRemet", t.vICMSUFRemet);
  w.A("vFCPUFDest", t.vFCPUFDest);
  w.A("vBCST", t.vBCST);
  w.A("vST", t.vST);
  w.A("vFCPST", t.vFCPST);
  w.A("vFCPSTRet", t.vFCPSTRet);
  w.A("qBCMono", t.qBCMono);
  w.A("vICMSMono", t.vICMSMono);
  w.A("qBCMonoReten", t.qBCMonoReten);
  w.A("vICMSMonoReten", t.vICMSMonoReten);
  w.A("qBCMonoRet", t.qBCMonoRet);
  w.A("vICMSMonoRet", t.vICMSMonoRet);
  w.A("vProd", t.vProd);
  w.A("vFrete", t.vFrete);
  w.A("vSeg", t.vSeg);
  w.A("vDesc", t.vDesc);
  w.A("vII", t.vII);
  w.A("vIPI", t.vIPI);
  w.A("vIPIDevol", t.vIPIDevol);
  w.A("vPIS", t.vPIS);
  w.A("vCOFINS", t.vCOFINS);
  w.A("vOutro", t.vOutro);
  w.A("vNF", t.vNF);
  w.A("vTotTrib", t.vTotTrib);

  const TISSQNtot &s = nfe.Total.ISSQNtot;
  // vBC, vPIS, vCOFINS, vOutro and the discount keys recur from other totals. They stay apart only
  // because the section changes first.
  w.Secao("ISSQNtot");
  w.A("vServ", s.vServ);
  w.A("vBC", s.vBC);
  w.A("vISS", s.vISS);
  w.A("vPIS", s.vPIS);
  w.A("vCOFINS", s.vCOFINS);
  // Written with DH, so a date without a time comes out as the date alone.
  w.DH("dCompet", s.dCompet);
  w.A("vDeducao", s.vDeducao);
  w.A("vOutro", s.vOutro);
  w.A("vDescIncond", s.vDescIncond);
  w.A("vDescCond", s.vDescCond);
  w.A("vISSRet", s.vISSRet);
  w.S("cRegTrib", RegTribISSQNParaTexto(s.cRegTrib));

  const TretTrib &r = nfe.Total.retTrib;
  w.Secao("retTrib");
  w.A("vRetPIS", r.vRetPIS);
  w.A("vRetCOFINS", r.vRetCOFINS);
  w.A("vRetCSLL", r.vRetCSLL);
  w.A("vBCIRRF", r.vBCIRRF);
  w.A("vIRRF", r.vIRRF);
  w.A("vBCRetPrev", r.vBCRetPrev);
  w.A("vRetPrev", r.vRetPrev);
}

void GravarFechamento(Escrita &w, const TNFe &nfe) {
  const TTransp &t = nfe.Transp;
  // The carrier, the retained tax and the vehicle are three groups in the model but share this
  // section. That is why the vehicle's state is "UFPlaca": a second "UF" would replace that of the
  // carrier. Any key added here has to be new to all three.
  w.Secao("Transportador");
  w.S("modFrete", ModalidadeFreteParaTexto(t.modFrete));
  w.S("CNPJCPF", t.Transporta.CNPJCPF);
  w.S("xNome", t.Transporta.xNome);
  w.S("IE", t.Transporta.IE);
  w.S("xEnder", t.Transporta.xEnder);
  w.S("xMun", t.Transporta.xMun);
  w.S("UF", t.Transporta.UF);
  w.A("vServ", t.retTransp.vServ);
  w.A("vBCRet", t.retTransp.vBCRet);
  w.A("pICMSRet", t.retTransp.pICMSRet);
  w.A("vICMSRet", t.retTransp.vICMSRet);
  w.S("CFOP", t.retTransp.CFOP);
  w.I("cMunFG", t.retTransp.cMunFG);
  w.S("Placa", t.veicTransp.placa);
  w.S("UFPlaca", t.veicTransp.UF);
  w.S("RNTC", t.veicTransp.RNTC);
  w.S("vagao", t.vagao);
  w.S("balsa", t.balsa);
  for (int n = 0; n < t.Reboque.Count(); ++n) {
    w.Secao("Reboque" + N3(n + 1));
    w.S("placa", t.Reboque[n].placa);
    w.S("UF", t.Reboque[n].UF);
    w.S("RNTC", t.Reboque[n].RNTC);
  }
  for (int n = 0; n < t.Vol.Count(); ++n) {
    const TVolCollectionItem &v = t.Vol[n];
    w.Secao("Volume" + N3(n + 1));
    w.I("qVol", v.qVol);
    w.S("esp", v.esp);
    w.S("marca", v.marca);
    w.S("nVol", v.nVol);
    w.A("pesoL", v.pesoL);
    w.A("pesoB", v.pesoB);
    for (int j = 0; j < v.Lacres.Count(); ++j) {
      // Joins volume and seal numbers: the third seal of the second volume is "Lacre002003". The
      // count starts again for each volume, and the seal sections follow straight after their
      // volume.
      w.Secao("Lacre" + N3(n + 1) + N3(j + 1));
      w.S("nLacre", v.Lacres[j].nLacre);
    }
  }
  // The invoice section is written even without billing data; the instalments below exist only as
  // far as the list has entries.
  w.Secao("Fatura");
  w.S("nFat", nfe.Cobr.Fat.nFat);
  w.A("vOrig", nfe.Cobr.Fat.vOrig);
  w.A("vDesc", nfe.Cobr.Fat.vDesc);
  w.A("vLiq", nfe.Cobr.Fat.vLiq);
  for (int n = 0; n < nfe.Cobr.Dup.Count(); ++n) {
    const TDupCollectionItem &d = nfe.Cobr.Dup[n];
    w.Secao("Duplicata" + N3(n + 1));
    w.S("nDup", d.nDup);
    w.Dt("dVenc", d.dVenc);
    w.A("vDup", d.vDup);
  }
  // The change goes with the last payment; without payments it has no section to go into.
  for (int n = 0; n < nfe.pag.Count(); ++n) {
    const TpagCollectionItem &p = nfe.pag[n];
    w.Secao("pag" + N3(n + 1));
    w.S("tPag", FormaPagamentoParaTexto(p.tPag));
    w.S("xPag", p.xPag);
    w.A("vPag", p.vPag);
    w.Dt("dPag", p.dPag);
    w.S("CNPJPag", p.CNPJPag);
    w.S("UFPag", p.UFPag);
    w.S("indPag", IndicadorPagamentoParaTexto(p.indPag));
    w.S("tpIntegra", TpIntegraParaTexto(p.tpIntegra));
    w.S("CNPJ", p.CNPJ);
    w.S("tBand", BandeiraCartaoParaTexto(p.tBand));
    w.S("cAut", p.cAut);
    w.S("CNPJReceb", p.CNPJReceb);
    w.S("idTermPag", p.idTermPag);
    if (n == nfe.pag.Count() - 1) w.A("vTroco", nfe.pag.vTroco);
  }
  // Written without a condition, so an operation without an intermediary has the section with both
  // keys empty.
  w.Secao("infIntermed");
  w.S("CNPJ", nfe.infIntermed.CNPJ);
  w.S("idCadIntTran", nfe.infIntermed.idCadIntTran);
  const TInfAdic &a = nfe.InfAdic;
  w.Secao("DadosAdicionais");
  w.S("infAdFisco", a.infAdFisco);
  // Line breaks in the two free texts turn into blanks when stored, so a text read back from the
  // INI has lost its paragraphs.
  w.S("infCpl", a.infCpl);
  for (int n = 0; n < a.obsCont.Count(); ++n) {
    // "InfAdic" holds the taxpayer's notes one by one; the free texts are under "DadosAdicionais".
    // The similar names are easy to mix up when adding a key.
    w.Secao("InfAdic" + N3(n + 1));
    w.S("xCampo", a.obsCont[n].xCampo);
    w.S("xTexto", a.obsCont[n].xTexto);
  }
  for (int n = 0; n < a.obsFisco.Count(); ++n) {
    w.Secao("ObsFisco" + N3(n + 1));
    w.S("xCampo", a.obsFisco[n].xCampo);
    w.S("xTexto", a.obsFisco[n].xTexto);
  }
  for (int n = 0; n < a.procRef.Count(); ++n) {
    w.Secao("procRef" + N3(n + 1));
    w.S("nProc", a.procRef[n].nProc);
    w.S("indProc", IndicadorProcessoParaTexto(a.procRef[n].indProc));
    w.S("tpAto", TpAtoParaTexto(a.procRef[n].tpAto));
  }
  const TExporta &e = nfe.exporta;
  // Either state is enough to write the group; the place names alone are not.
  if (!e.UFembarq.empty() || !e.UFSaidaPais.empty()) {
    w.Secao("Exporta");
    w.S("UFembarq", e.UFembarq);
    w.S("xLocEmbarq", e.xLocEmbarq);
    w.S("UFSaidaPais", e.UFSaidaPais);
    w.S("xLocExporta", e.xLocExporta);
    w.S("xLocDespacho", e.xLocDespacho);
  }
  // Any of the three fields makes a purchase worth keeping.
  const TCompra &c = nfe.compra;
  if (!c.xNEmp.empty() || !c.xPed.empty() || !c.xCont.empty()) {
    w.Secao("Compra");
    w.S("xNEmp", c.xNEmp);
    w.S("xPed", c.xPed);
    w.S("xCont", c.xCont);
  }
  const Tcana &cana = nfe.cana;
  // The sugar cane totals are written for each document, whatever it sells. Days and deductions
  // have sections of their own, numbered from 001.
  w.Secao("cana");
  w.S("safra", cana.safra);
  w.S("ref", cana.ref);
  // The three quantities are doubles, the amounts below are Currency, hence the change from D to
  // A.
  w.D("qTotMes", cana.qTotMes);
  w.D("qTotAnt", cana.qTotAnt);
  w.D("qTotGer", cana.qTotGer);
  w.A("vFor", cana.vFor);
  w.A("vTotDed", cana.vTotDed);
  w.A("vLiqFor", cana.vLiqFor);
  for (int n = 0; n < cana.fordia.Count(); ++n) {
    w.Secao("forDia" + N3(n + 1));
    w.I("dia", cana.fordia[n].dia);
    w.A("qtde", cana.fordia[n].qtde);
  }
  for (int n = 0; n < cana.deduc.Count(); ++n) {
    w.Secao("deduc" + N3(n + 1));
    w.S("xDed", cana.deduc[n].xDed);
    w.A("vDed", cana.deduc[n].vDed);
  }
  w.Secao("infNFeSupl");
  // The value may itself hold "=", as the query part of a link does. TNFeIniTexto::Analisar splits
  // a line at its first "=", so the rest comes back whole.
  w.S("qrCode", nfe.infNFeSupl.qrCode);
  w.S("urlChave", nfe.infNFeSupl.urlChave);
  w.Secao("infRespTec");
  w.S("CNPJ", nfe.infRespTec.CNPJ);
  w.S("xContato", nfe.infRespTec.xContato);
  w.S("email", nfe.infRespTec.email);
  w.S("fone", nfe.infRespTec.fone);
  const Tagropecuario &ag = nfe.agropecuario;
  for (int n = 0; n < ag.defensivo.Count(); ++n) {
    // Two digits here: the list ends at "defensivo99", and one entry more raises.
    w.Secao("defensivo" + Num(n + 1, 2));
    w.S("nReceituario", ag.defensivo[n].nReceituario);
    w.S("CPFRespTec", ag.defensivo[n].CPFRespTec);
  }
  // The kind of guide decides; with tpgNenhum its number and series are left out even when filled.
  if (ag.guiaTransito.tpGuia != TtpGuia::tpgNenhum) {
    w.Secao("guiaTransito");
    w.S("UFGuia", ag.guiaTransito.UFGuia);
    w.S("tpGuia", TpGuiaParaTexto(ag.guiaTransito.tpGuia));
    w.S("serieGuia", ag.guiaTransito.serieGuia);
    w.S("nGuia", ag.guiaTransito.nGuia);
  }
}

void GravarReformaTotais(Escrita &w, const TNFe &nfe) {
  // The totals have no item number, and that is all that separates "gCBS" here from "gCBS001" of
  // the first item. Like the item groups, they are written even when they are zero.
  const TIBSCBSSelTot &t = nfe.IBSCBSSelTot;
  w.Secao("IBSCSBSelTot");
  w.D("vBCIBSCBS", t.vBCIBSCBS);
  w.D("vTotNF", t.vTotNF);
  w.Secao("gSel");
  w.D("vBCSel", t.gSel.vBCSel);
  w.D("vImpSel", t.gSel.vImpSel);
  w.Secao("gIBS");
  w.D("vCresPres", t.gIBS.vCresPres);
  w.D("vCredPresCondSus", t.gIBS.vCredPresCondSus);
  w.Secao("gIBSUFTot");
  w.D("vDif", t.gIBS.gIBSUFTot.vDif);
  w.D("vDevTrib", t.gIBS.gIBSUFTot.vDevTrib);
  w.D("vDeson", t.gIBS.gIBSUFTot.vDeson);
  w.D("vIBSUF", t.gIBS.gIBSUFTot.vIBSUF);
  // The state and the municipal totals share the keys vDif, vDevTrib and vDeson, so each needs its
  // own section. The overall vIBSTot is written with the municipal ones because the model keeps it
  // there.
  w.Secao("gIBSMunTot");
  w.D("vDif", t.gIBS.gIBSMunTot.vDif);
  w.D("vDevTrib", t.gIBS.gIBSMunTot.vDevTrib);
  w.D("vDeson", t.gIBS.gIBSMunTot.vDeson);
  w.D("vIBSMun", t.gIBS.gIBSMunTot.vIBSMun);
  w.D("vIBSTot", t.gIBS.gIBSMunTot.vIBSTot);
  w.Secao("gCBS");
  w.D("vCresPres", t.gCBS.vCresPres);
  w.D("vCredPresCondSus", t.gCBS.vCredPresCondSus);
  w.D("vDif", t.gCBS.vDif);
  w.D("vDevTrib", t.gCBS.vDevTrib);
  w.D("vDeson", t.gCBS.vDeson);
  w.D("vCBS", t.gCBS.vCBS);
  w.Secao("gMono");
  w.D("vTotIBSMono", t.gMono.vTotIBSMono);
  w.D("vTotCBSMono", t.gMono.vTotCBSMono);
}

void GravarProtocolo(Escrita &w, const TNFe &nfe) {
  const TProcNFe &p = nfe.procNFe;
  // The protocol number marks an authorised document. Without it the group is left out, so a
  // status or reason held without a number does not reach the text.
  if (p.nProt.empty()) return;
  w.Secao("procNFe");
  w.S("tpAmb", TipoAmbienteParaTexto(p.tpAmb));
  w.S("verAplic", p.verAplic);
  w.S("chNFe", p.chNFe);
  w.DH("dhRecbto", p.dhRecbto);
  w.S("nProt", p.nProt);
  w.S("digVal", p.digVal);
  w.I("cStat", p.cStat);
  w.S("xMotivo", p.xMotivo);
}

}  // namespace

// Checks the access key, then lets each group add its sections to one Escrita and returns the
// finished text. Sections keep the order in which they were first written, so the order of the
// calls is the order of the text. The document is only read. An exception from any group, such as
// a list too long for its digits, leaves the caller without a partial text.
std::string TNFeIniWriter::GravarIni() {
  // Comes first so that a document with an invalid key is refused before any work is done.
  if (!ConferirChaveAcesso(NFe.infNFe.ID))
    throw EVUDiNFeException("NFe Inconsistente para gerar INI. Chave Inválida.");
  Escrita w;
  w.Secao("infNFe");
  w.S("ID", NFe.infNFe.ID);
  // A double in its shortest form: 4.00 is written "4" and 3.10 is written "3,1".
  w.D("Versao", NFe.infNFe.Versao);
  GravarIde(w, NFe);
  GravarNFref(w, NFe);
  GravarEmitente(w, NFe);
  GravarAvulsa(w, NFe);
  GravarDestinatario(w, NFe);
  GravarLocal(w, NFe.Retirada, "Retirada");
  GravarLocal(w, NFe.Entrega, "Entrega");
  GravarItens(w, NFe);
  GravarTotais(w, NFe);
  for (int n = 0; n < NFe.autXML.Count(); ++n) {
    // Two digits, so the hundredth authorised reader of the XML raises.
    w.Secao("autXML" + Num(n + 1, 2));
    w.S("CNPJCPF", NFe.autXML[n].CNPJCPF);
  }
  GravarFechamento(w, NFe);
  GravarReformaTotais(w, NFe);
  GravarProtocolo(w, NFe);
  return w.ini.Text();
}
