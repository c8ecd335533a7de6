// TNFeRTXT::LerRegistro: what each record id of the TXT form fills in the document.
#include "nfe/formats/nfe_txt_reader.h"

#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_reader.h"
#include "platform/text_format.h"

namespace {

// Runs a text-to-enum converter and hands back its value alone. The ok flag is local and dropped,
// so a caller cannot tell an unknown code from a real one that equals the fallback.
template <typename Conv>
auto Cod(Conv conv, const std::string &texto) {
  bool ok = false;  // a text that is no code reads as the converter's fallback
  return conv(ok, texto);
}

// Returns a reference, not a copy, so writes land in the list's own entry. Records that continue
// an earlier one use it: the parent is whichever entry was added last, which makes the order of
// the lines part of the data.
template <typename L>
auto &Ultimo(L &lista) {
  return lista[lista.Count() - 1];  // an empty list raises the list's index error
}

}  // namespace

// Handles one line of the text per call. It cuts out the record id, points FLinhaAtual at that
// id's layout line, then runs the block for that id, which pulls its fields by tag through
// LerCampo. Nothing ties a child line to its parent except the entries earlier calls have added to
// the document, so calls must follow the order of the lines. An id that matches no block changes
// nothing in the document and raises nothing here.
void TNFeRTXT::LerRegistro(const std::string &Registro) {
  FRegistro = Registro;
  // The section mark before the id takes two bytes in UTF-8, and they are skipped without being
  // compared. For a line "§B13|3524|" the bar is at byte 5, so substr(2, 3) gives "B13"; with no
  // bar the id runs to the end. A line shorter than two bytes makes substr raise
  // std::out_of_range.
  const size_t inicio = std::string("\xC2\xA7").size();
  const size_t bar = FRegistro.find('|');
  FID = FRegistro.substr(inicio, bar == std::string::npos ? std::string::npos : bar - inicio);
  // Only ASCII letters are raised, whatever the locale, so "B20a" matches the literal "B20A"
  // below. Keys of FLinhaDoRegistro must therefore be in capitals too, or the lookup misses them.
  for (char &c : FID)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Leaves before FLinhaAtual is set, so after a line without an id that pointer still belongs to
  // the previous record, while FRegistro and FID are already the new ones.
  if (FID.empty()) return;
  auto it = FLinhaDoRegistro.find(FID);
  // An id absent from the layout gives a null line rather than stopping here; the blocks below
  // still run for it.
  FLinhaAtual = it == FLinhaDoRegistro.end() ? nullptr : it->second;

  using T = TpcnTipoCampo;
  // Short readers, one per field type, used by all the blocks below. They work on the record just
  // set in FRegistro and FLinhaAtual, so they mean nothing before the lines above have run.
  auto S = [&](const char *tag) { return LerCampo(T::tcStr, tag).AsString(); };
  auto E = [&](const char *tag) { return LerCampo(T::tcEsp, tag).AsString(); };
  // The integer is narrowed to int, so this reader suits only codes and counts that fit one.
  // Longer digit strings such as tax ids and access keys go through S or E and stay text.
  auto I = [&](const char *tag) { return static_cast<int>(LerCampo(T::tcInt, tag).AsInteger()); };
  auto D = [&](const char *tag) { return LerCampo(T::tcDe4, tag).AsFloat(); };
  // Amounts pass through a double and are then rounded to Currency, with ties going to the even
  // digit. Fields read with D directly skip this rounding.
  auto A = [&](const char *tag) { return Currency::FromDouble(D(tag), RoundingMode::RoundHalfEven); };
  auto Dt = [&](const char *tag) { return LerCampo(T::tcDat, tag).AsDateTime(); };
  auto DH = [&](const char *tag) { return LerCampo(T::tcDatHor, tag).AsDateTime(); };
  auto H = [&](const char *tag) { return LerCampo(T::tcHor, tag).AsDateTime(); };
  auto Id = [&](std::initializer_list<const char *> ids) {
    for (const char *i : ids)
      if (FID == i) return true;
    return false;
  };
  // The version must already be in the document before the first record comes, because no block
  // here sets it. The 1e-6 margin keeps a stored 3.1 or 4 from failing through floating-point
  // error. For 4.00 both v400 and v310 hold; for 3.10 only v310; for 2.00 only ate200. So v310
  // means "3.10 or later".
  const double versao = FNFe.infNFe.Versao;
  const bool v400 = versao >= 4 - 1e-6, v310 = versao >= 3.1 - 1e-6, ate200 = versao < 3 - 1e-6;
  TNFe &n = FNFe;

  // Identification and referenced documents.
  if (FID == "B") {
    TIde &i = n.Ide;
    i.cUF = I("cUF");
    i.cNF = I("cNF");
    i.natOp = S("natOp");
    // From 4.00 on the payment indicator belongs to each payment and is read by the YA01 block
    // instead.
    if (!v400) i.indPag = Cod(TextoParaIndicadorPagamento, S("indPag"));
    i.modelo = I("mod");
    // The model is checked as soon as it is stored. If the check raises, the fields read so far
    // stay in the document and the rest of the record is not read.
    ConferirModeloNFe(i.modelo);
    i.serie = I("serie");
    i.nNF = I("nNF");
    // Up to 2.00 the exit date and its time are separate fields; later layouts carry one date-time
    // under the tags dhEmi and dhSaiEnt, and hSaiEnt is left untouched.
    if (ate200) {
      i.dEmi = Dt("dEmi");
      i.dSaiEnt = Dt("dSaiEnt");
      i.hSaiEnt = H("hSaiEnt");
    } else {
      i.dEmi = DH("dhEmi");
      i.dSaiEnt = DH("dhSaiEnt");
    }
    i.tpNF = Cod(TextoParaTipoNFe, S("tpNF"));
    i.idDest = Cod(TextoParaDestinoOperacao, S("idDest"));
    i.cMunFG = I("cMunFG");
    i.tpImp = Cod(TextoParaTipoImpressao, S("tpImp"));
    i.tpEmis = Cod(TextoParaTipoEmissao, S("tpEmis"));
    i.cDV = I("cDV");
    i.tpAmb = Cod(TextoParaTipoAmbiente, S("tpAmb"));
    i.finNFe = Cod(TextoParaFinalidadeNFe, S("finNFe"));
    i.indFinal = Cod(TextoParaConsumidorFinal, S("indFinal"));
    i.indPres = Cod(TextoParaPresencaComprador, S("indPres"));
    i.procEmi = Cod(TextoParaProcessoEmissao, S("procEmi"));
    i.verProc = S("verProc");
    i.dhCont = DH("dhCont");
    i.xJust = S("xJust");
  }
  // The two ids are the names of the same record in different layouts, and one block serves both.
  // Each such line adds its own entry, so several references pile up in the order read.
  if (Id({"B13", "BA02"})) n.Ide.NFref.New()->refNFe = E("refNFe");
  if (Id({"B14", "BA03"})) {
    TRefNF &r = n.Ide.NFref.New()->RefNF;
    r.cUF = I("cUF");
    r.AAMM = E("AAMM");
    r.CNPJ = E("CNPJ");
    r.modelo = I("mod");
    r.serie = I("serie");
    r.nNF = I("nNF");
  }
  // Opens a reference that does not yet hold its CNPJ or CPF. That comes in the following
  // B20D/BA13 or B20E/BA14 line, which looks for the last entry, so no other reference may come
  // between them.
  if (Id({"B20A", "BA10"})) {
    TNFrefCollectionItem &e = *n.Ide.NFref.New();
    e.RefNFP.cUF = I("cUF");
    e.RefNFP.AAMM = E("AAMM");
    e.RefNFP.IE = S("IE");
    e.RefNFP.modelo = S("mod");
    e.RefNFP.serie = I("serie");
    e.RefNFP.nNF = I("nNF");
    if (v310) e.refCTe = E("refCTe");
  }
  // The count is tested first, so an id line with no reference before it is skipped quietly;
  // Ultimo alone would raise on the empty list.
  if (Id({"B20D", "BA13"}) && n.Ide.NFref.Count() > 0) Ultimo(n.Ide.NFref).RefNFP.CNPJCPF = E("CNPJ");
  if (Id({"B20E", "BA14"}) && n.Ide.NFref.Count() > 0) Ultimo(n.Ide.NFref).RefNFP.CNPJCPF = E("CPF");
  if (FID == "B20I") n.Ide.NFref.New()->refCTe = E("refCTe");
  if (Id({"B20J", "BA20"})) {
    TRefECF &r = n.Ide.NFref.New()->RefECF;
    r.modelo = Cod(TextoParaECFModRef, S("mod"));
    r.nECF = S("nECF");
    r.nCOO = S("nCOO");
  }

  // Issuer, issuing office, recipient, places, authorised parties.
  auto endereco = [&](TEnderecoNFe &e) {
    // Shared by issuer and recipient. It fills the address only, so names and tax ids set by other
    // records survive it.
    e.xLgr = S("xLgr");
    e.nro = S("nro");
    e.xCpl = S("xCpl");
    e.xBairro = S("xBairro");
    e.cMun = I("cMun");
    e.xMun = S("xMun");
    e.UF = S("UF");
    e.CEP = I("CEP");
    e.cPais = I("cPais");
    e.xPais = S("xPais");
    e.fone = S("fone");
    // A country code that reads as 0 is taken as Brazil, 1058, and the name is overwritten with it
    // even if the line gave one. A foreign address therefore needs its code, not just its name.
    if (e.cPais == 0) {
      e.cPais = 1058;
      e.xPais = "BRASIL";
    }
  };
  auto local = [&](TLocalNFe &l) {
    // Used for the pick-up and delivery places. Unlike endereco it supplies no default country, so
    // a missing code stays as read. The tax id and the name come from the F02 and G02 families of
    // records.
    l.xLgr = S("xLgr");
    l.nro = S("nro");
    l.xCpl = S("xCpl");
    l.xBairro = S("xBairro");
    l.cMun = I("cMun");
    l.xMun = S("xMun");
    l.UF = S("UF");
    l.CEP = I("CEP");
    l.cPais = I("cPais");
    l.xPais = S("xPais");
    l.fone = S("fone");
    l.Email = S("email");
    l.IE = S("IE");
  };
  if (FID == "C") {
    TEmit &e = n.Emit;
    e.xNome = S("xNome");
    e.xFant = S("xFant");
    e.IE = S("IE");
    e.IEST = S("IEST");
    e.IM = S("IM");
    e.CNAE = S("CNAE");
    e.CRT = Cod(TextoParaCRT, S("CRT"));
    // The issuer's id may sit in the C line itself or in a C02 or C02A line after it. The first
    // one found wins: those two lines write only while CNPJCPF is empty. They must follow C, since
    // this assignment replaces whatever was there.
    e.CNPJCPF = S("CNPJ");
    if (e.CNPJCPF.empty()) e.CNPJCPF = S("CPF");
  }
  if (FID == "C02" && n.Emit.CNPJCPF.empty()) n.Emit.CNPJCPF = S("CNPJ");
  if (FID == "C02A" && n.Emit.CNPJCPF.empty()) n.Emit.CNPJCPF = S("CPF");
  if (FID == "C05") endereco(n.Emit.EnderEmit);
  if (FID == "D") {
    TAvulsa &a = n.Avulsa;
    a.CNPJ = S("CNPJ");
    a.xOrgao = S("xOrgao");
    a.matr = S("matr");
    a.xAgente = S("xAgente");
    a.fone = S("fone");
    a.UF = S("UF");
    a.nDAR = S("nDAR");
    a.dEmi = Dt("dEmi");
    a.vDAR = A("vDAR");
    a.repEmi = S("repEmi");
    a.dPag = Dt("dPag");
  }
  if (FID == "E") {
    TDest &d = n.Dest;
    d.xNome = S("xNome");
    d.indIEDest = Cod(TextoParaIndIEDest, S("indIEDest"));
    d.IE = S("IE");
    d.ISUF = S("ISUF");
    d.IM = S("IM");
    d.Email = S("email");
  }
  // The recipient's CNPJ and CPF share one field with no test for empty, so if both lines occur
  // the later one stays.
  if (FID == "E02") n.Dest.CNPJCPF = S("CNPJ");
  if (FID == "E03") n.Dest.CNPJCPF = S("CPF");
  if (FID == "E03A") n.Dest.idEstrangeiro = S("idEstrangeiro");
  if (FID == "E05") endereco(n.Dest.EnderDest);
  if (FID == "F") local(n.Retirada);
  if (FID == "F02") n.Retirada.CNPJCPF = S("CNPJ");
  if (FID == "F02A") n.Retirada.CNPJCPF = S("CPF");
  if (FID == "F02B") n.Retirada.xNome = S("xNome");
  if (FID == "G") local(n.Entrega);
  if (FID == "G02") n.Entrega.CNPJCPF = S("CNPJ");
  if (FID == "G02A") n.Entrega.CNPJCPF = S("CPF");
  if (FID == "G02B") n.Entrega.xNome = S("xNome");
  if (FID == "GA02") n.autXML.New()->CNPJCPF = S("CNPJ");
  if (FID == "GA03") n.autXML.New()->CNPJCPF = S("CPF");

  // Items and products.
  if (FID == "H") {
    // Opens a new item, to which the following product and tax lines belong until the next H. The
    // number is the item's position in the list, not a value from the line: the third H gets nItem
    // 3.
    TDetCollectionItem &det = *n.Det.New();
    det.Prod.nItem = n.Det.Count();
    det.infAdProd = S("infAdProd");
    return;
  }
  // Ids that belong to the current item. A new branch in the chain below also needs its id here,
  // or it is never reached; and an id listed here does not get to the document-level blocks,
  // because of the return at the end.
  static const char *const kDoItem[] = {
      "I", "I05A", "I05C", "I18", "I25", "I50", "I52", "I80", "J", "JA", "K", "L", "L01", "LA", "L105", "LA07",
      "LA11", "LA1", "LB", "L109", "L114", "L117", "M", "N02", "N03", "N04", "N05", "N06", "N07", "N08", "N09",
      "N10", "N10A", "N10B", "N10C", "N10D", "N10E", "N10F", "N10G", "N10H", "NA", "O", "O07", "O08", "O10", "O11",
      "P", "Q02", "Q03", "Q04", "Q05", "Q07", "Q10", "R", "R02", "R04", "S02", "S03", "S04", "S05", "S07", "S09",
      "T", "T02", "T04", "U", "UA", "UA3", "UA03"};
  bool doItem = false;
  for (const char *i : kDoItem) doItem = doItem || FID == i;
  if (doItem) {
    // An item record that comes before the first H finds an empty list and raises here.
    TDetCollectionItem &det = Ultimo(n.Det);
    TProd &p = det.Prod;
    TImposto &imp = det.Imposto;
    if (FID == "I") {
      p.cProd = S("cProd");
      p.cEAN = S("cEAN");
      p.xProd = S("xProd");
      p.NCM = S("NCM");
      p.EXTIPI = S("EXTIPI");
      p.CFOP = E("CFOP");
      p.uCom = S("uCom");
      p.qCom = A("qCom");
      // The unit prices are kept as doubles, without the rounding to Currency that the quantities
      // and totals get.
      p.vUnCom = D("vUnCom");
      p.vProd = A("vProd");
      p.cEANTrib = S("cEANTrib");
      p.uTrib = S("uTrib");
      p.qTrib = A("qTrib");
      p.vUnTrib = D("vUnTrib");
      p.vFrete = A("vFrete");
      p.vSeg = A("vSeg");
      p.vDesc = A("vDesc");
      p.vOutro = A("vOutro");
      p.IndTot = Cod(TextoParaIndicadorTotal, S("indTot"));
      p.xPed = S("xPed");
      p.nItemPed = S("nItemPed");
      p.nFCI = S("nFCI");
      if (v400) {
        p.indEscala = Cod(TextoParaIndEscala, S("indEscala"));
        p.CNPJFab = S("CNPJFab");
        p.cBenef = S("cBenef");
      }
    } else if (FID == "I05A") {
      p.NVE.New()->NVE = S("NVE");
    } else if (FID == "I05C") {
      p.CEST = S("CEST");
    } else if (FID == "I18") {
      TDICollectionItem &di = *p.DI.New();
      di.nDi = S("nDI");
      di.dDi = Dt("dDI");
      di.xLocDesemb = S("xLocDesemb");
      di.UFDesemb = S("UFDesemb");
      di.dDesemb = Dt("dDesemb");
      di.tpViaTransp = Cod(TextoParaTipoViaTransp, S("tpViaTransp"));
      // These import fields are read from 3.10 on. cExportador, below, is read for all versions.
      if (v310) {
        di.vAFRMM = A("vAFRMM");
        di.tpIntermedio = Cod(TextoParaTipoIntermedio, S("tpIntermedio"));
        di.CNPJ = S("CNPJ");
        di.UFTerceiro = S("UFTerceiro");
      }
      di.cExportador = S("cExportador");
    } else if (FID == "I25") {
      // Goes two levels down: last item, then that item's last import declaration. An I18 line
      // must come first under the same item, otherwise the list is empty and this raises.
      TAdiCollectionItem &a = *Ultimo(p.DI).adi.New();
      a.nAdicao = I("nAdicao");
      a.nSeqAdi = I("nSeqAdic");
      a.cFabricante = S("cFabricante");
      a.vDescDI = A("vDescDI");
      a.nDraw = S("nDraw");
    } else if (FID == "I50") {
      // Starts an export entry holding just its nDraw. I52 completes that same entry and does not
      // create one, so it must come after its I50.
      p.detExport.New()->nDraw = S("nDraw");
    } else if (FID == "I52") {
      TdetExportCollectionItem &e = Ultimo(p.detExport);
      e.nRE = S("nRE");
      e.chNFe = S("chNFe");
      e.qExport = A("qExport");
    } else if (FID == "I80") {
      // Each line adds one batch to the product, so a product may carry several.
      TRastroCollectionItem &r = *p.rastro.New();
      r.nLote = S("nLote");
      r.qLote = A("qLote");
      r.dFab = Dt("dFab");
      r.dVal = Dt("dVal");
      r.cAgreg = S("cAgreg");
    } else if (FID == "J" || FID == "JA") {
      TveicProd &v = p.veicProd;
      v.tpOP = Cod(TextoParaTipoOperacao, S("tpOp"));
      v.chassi = S("chassi");
      v.cCor = S("cCor");
      v.xCor = S("xCor");
      v.pot = S("pot");
      v.Cilin = S("Cilin");
      v.pesoL = S("pesoL");
      v.pesoB = S("pesoB");
      v.nSerie = S("nSerie");
      v.tpComb = S("tpComb");
      v.nMotor = S("nMotor");
      v.CMT = S("CMT");
      v.dist = S("dist");
      v.anoMod = I("anoMod");
      v.anoFab = I("anoFab");
      v.tpPint = S("tpPint");
      v.tpVeic = I("tpVeic");
      v.espVeic = I("espVeic");
      v.VIN = S("VIN");
      v.condVeic = Cod(TextoParaCondicaoVeiculo, S("condVeic"));
      v.cMod = S("cMod");
      v.cCorDENATRAN = S("cCorDenatran");
      v.lota = I("lota");
      v.tpRest = I("tpRest");
    } else if (FID == "K") {
      TMedCollectionItem &m = *p.med.New();
      // Before 4.00 the medicine record itself carries the batch and its dates; from 4.00 it
      // carries the ANVISA code and the exemption reason, and batches come in I80 lines. vPMC is
      // common to both.
      if (v400) {
        m.cProdANVISA = S("cProdANVISA");
        m.xMotivoIsencao = S("xMotivoIsencao");
      } else {
        m.nLote = S("nLote");
        m.qLote = A("qLote");
        m.dFab = Dt("dFab");
        m.dVal = Dt("dVal");
      }
      m.vPMC = A("vPMC");
    } else if (FID == "L") {
      TArmaCollectionItem &a = *p.arma.New();
      a.tpArma = Cod(TextoParaTipoArma, S("tpArma"));
      a.nSerie = S("nSerie");
      a.nCano = S("nCano");
      a.descr = S("descr");
    } else if (FID == "L01" || FID == "LA") {
      TComb &c = p.comb;
      c.cProdANP = I("cProdANP");
      // The fuel composition changes with the version: a single pMixGN before 4.00, separate
      // shares for each gas after. The one not read keeps what the document held.
      if (v400) {
        c.descANP = S("descANP");
        c.pGLP = A("pGLP");
        c.pGNn = A("pGNn");
        c.pGNi = A("pGNi");
        c.vPart = A("vPart");
      } else {
        c.pMixGN = A("pMixGN");
      }
      c.CODIF = E("CODIF");
      c.qTemp = A("qTemp");
      c.UFcons = S("UFCons");
    } else if (FID == "L105" || FID == "LA07") {
      // A product has one fuel group, and each of its records fills a separate part of it, so the
      // L and LA lines do not overwrite one another's values.
      p.comb.CIDE.qBCProd = A("qBCProd");
      p.comb.CIDE.vAliqProd = A("vAliqProd");
      p.comb.CIDE.vCIDE = A("vCIDE");
    } else if (FID == "LA11" || FID == "LA1") {
      Tencerrante &e = p.comb.encerrante;
      e.nBico = I("nBico");
      e.nBomba = I("nBomba");
      e.nTanque = I("nTanque");
      e.vEncIni = A("vEncIni");
      e.vEncFin = A("vEncFin");
    } else if (FID == "LB") {
      p.nRECOPI = S("nRECOPI");
    } else if (FID == "L109") {
      p.comb.ICMS.vBCICMS = A("vBCICMS");
      p.comb.ICMS.vICMS = A("vICMS");
      p.comb.ICMS.vBCICMSST = A("vBCICMSST");
      p.comb.ICMS.vICMSST = A("vICMSST");
    } else if (FID == "L114") {
      p.comb.ICMSInter.vBCICMSSTDest = A("vBCICMSSTDest");
      p.comb.ICMSInter.vICMSSTDest = A("vICMSSTDest");
    } else if (FID == "L117") {
      p.comb.ICMSCons.vBCICMSSTCons = A("vBCICMSSTCons");
      p.comb.ICMSCons.vICMSSTCons = A("vICMSSTCons");
      p.comb.ICMSCons.UFcons = S("UFcons");
    } else if (FID == "M") {
      imp.vTotTrib = A("vTotTrib");
    } else if (FID.size() >= 3 && FID[0] == 'N' && (FID[1] == '0' || FID[1] == '1')) {
      // N02 … N10H: every ICMS record reads the whole list; what its line lacks reads empty.
      TICMS &c = imp.ICMS;
      // Since the whole list is assigned, a second ICMS record under the same item replaces the
      // first completely, blanks included. The test on the second character keeps NA out of this
      // branch.
      c.orig = Cod(TextoParaOrigemMercadoria, S("orig"));
      c.CST = Cod(TextoParaCSTIcms, S("CST"));
      // The CST text is the same for these groups as for the ordinary ones, so the record id
      // settles it. A line whose CST converts to cst10 ends as cstPart10 under N10A but stays
      // cst10 under N03. Other codes pass unchanged. This must run after the conversion above,
      // which would otherwise undo it.
      if (FID == "N10A") {
        if (c.CST == TpcnCSTIcms::cst10) c.CST = TpcnCSTIcms::cstPart10;
        if (c.CST == TpcnCSTIcms::cst90) c.CST = TpcnCSTIcms::cstPart90;
      } else if (FID == "N10B") {
        if (c.CST == TpcnCSTIcms::cst41) c.CST = TpcnCSTIcms::cstRep41;
        if (c.CST == TpcnCSTIcms::cst60) c.CST = TpcnCSTIcms::cstRep60;
      }
      // CST and CSOSN are both converted for every ICMS record, although a line may carry just
      // one. The other then holds its converter's fallback, so its value alone does not show that
      // the line had it.
      c.CSOSN = Cod(TextoParaCSOSNIcms, S("CSOSN"));
      c.modBC = Cod(TextoParaDeterminacaoBaseIcms, S("modBC"));
      c.pRedBC = A("pRedBC");
      c.vBC = A("vBC");
      c.pICMS = A("pICMS");
      c.vICMSOp = A("vICMSOp");
      c.pDif = A("pDif");
      c.vICMSDif = A("vICMSDif");
      c.vICMS = A("vICMS");
      c.modBCST = Cod(TextoParaDeterminacaoBaseIcmsST, S("modBCST"));
      c.pMVAST = A("pMVAST");
      c.pRedBCST = A("pRedBCST");
      c.vBCST = A("vBCST");
      c.pICMSST = A("pICMSST");
      c.vICMSST = A("vICMSST");
      c.UFST = S("UFST");
      c.pBCOp = A("pBCOp");
      c.vBCSTRet = A("vBCSTRet");
      c.vICMSSTRet = A("vICMSSTRet");
      c.motDesICMS = Cod(TextoParaMotivoDesoneracaoICMS, S("motDesICMS"));
      c.pCredSN = A("pCredSN");
      c.vCredICMSSN = A("vCredICMSSN");
      c.vBCSTDest = A("vBCSTDest");
      c.vICMSDeson = A("vICMSDeson");
      // The poverty-fund, substitute and effective-tax fields are read from 4.00 on; for older
      // versions they are not assigned at all, rather than being set to zero.
      if (v400) {
        c.pFCP = A("pFCP");
        c.vFCP = A("vFCP");
        c.vBCFCP = A("vBCFCP");
        c.vBCFCPST = A("vBCFCPST");
        c.pFCPST = A("pFCPST");
        c.vFCPST = A("vFCPST");
        c.pST = A("pST");
        c.vICMSSubstituto = A("vICMSSubstituto");
        c.vBCFCPSTRet = A("vBCFCPSTRet");
        c.pFCPSTRet = A("pFCPSTRet");
        c.vFCPSTRet = A("vFCPSTRet");
        c.pRedBCEfet = A("pRedBCEfet");
        c.vBCEfet = A("vBCEfet");
        c.pICMSEfet = A("pICMSEfet");
        c.vICMSEfet = A("vICMSEfet");
      }
    } else if (FID == "NA") {
      TICMSUFDest &u = imp.ICMSUFDest;
      u.vBCUFDest = A("vBCUFDest");
      if (v400) u.vBCFCPUFDest = A("vBCFCPUFDest");
      u.pFCPUFDest = A("pFCPUFDest");
      u.vFCPUFDest = A("vFCPUFDest");
      u.pICMSUFDest = A("pICMSUFDest");
      u.pICMSInter = A("pICMSInter");
      u.pICMSInterPart = A("pICMSInterPart");
      u.vICMSUFDest = A("vICMSUFDest");
      u.vICMSUFRemet = A("vICMSUFRemet");
    } else if (FID == "O") {
      if (!v400) imp.IPI.clEnq = S("clEnq");
      imp.IPI.CNPJProd = S("CNPJProd");
      imp.IPI.cSelo = S("cSelo");
      imp.IPI.qSelo = I("qSelo");
      imp.IPI.cEnq = S("cEnq");
    } else if (FID == "O07") {
      // Brings the CST and the tax amount; the base and rate, or the units and unit value, follow
      // in an O10 or O11 line.
      imp.IPI.CST = Cod(TextoParaCstIpi, S("CST"));
      imp.IPI.vIPI = A("vIPI");
    } else if (FID == "O08") {
      imp.IPI.CST = Cod(TextoParaCstIpi, S("CST"));
    } else if (FID == "O10" || FID == "O11") {
      if (FID == "O10") {
        imp.IPI.vBC = A("vBC");
        imp.IPI.pIPI = A("pIPI");
      } else {
        imp.IPI.qUnid = A("qUnid");
        imp.IPI.vUnid = A("vUnid");
      }
      // The amount may already have come from O07, so a zero here must not wipe it. With 15.00
      // from O07, an O10 line without vIPI leaves 15.00, while one with 20.00 replaces it.
      if (const Currency v = A("vIPI"); !v.IsZero()) imp.IPI.vIPI = v;
    } else if (FID == "P") {
      imp.II.vBc = A("vBC");
      imp.II.vDespAdu = A("vDespAdu");
      imp.II.vII = A("vII");
      imp.II.vIOF = A("vIOF");
    } else if (FID == "Q02" || FID == "Q03" || FID == "Q04" || FID == "Q05") {
      // Q02 is taxed by rate and Q03 by quantity, each complete in one line. Q04 has a CST but no
      // amount. Q05 gives CST and amount, and its base follows in Q07 or Q10.
      imp.PIS.CST = Cod(TextoParaCstPis, S("CST"));
      if (FID == "Q02") {
        imp.PIS.vBC = A("vBC");
        imp.PIS.pPIS = A("pPIS");
      } else if (FID == "Q03") {
        imp.PIS.qBCProd = A("qBCProd");
        imp.PIS.vAliqProd = A("vAliqProd");
      }
      if (FID != "Q04") imp.PIS.vPIS = A("vPIS");
    } else if (FID == "Q07") {
      // Adds base and rate without touching the CST and vPIS that Q05 has already set.
      imp.PIS.vBC = A("vBC");
      imp.PIS.pPIS = A("pPIS");
    } else if (FID == "Q10") {
      imp.PIS.qBCProd = A("qBCProd");
      imp.PIS.vAliqProd = A("vAliqProd");
    } else if (FID == "R") {
      // The amount comes in R; R02 or R04 then adds the way it was worked out, by rate or by
      // quantity. COFINSST repeats this with T, T02 and T04.
      imp.PISST.vPIS = A("vPIS");
    } else if (FID == "R02") {
      imp.PISST.vBc = A("vBC");
      imp.PISST.pPis = A("pPIS");
    } else if (FID == "R04") {
      imp.PISST.qBCProd = A("qBCProd");
      imp.PISST.vAliqProd = A("vAliqProd");
    } else if (FID == "S02" || FID == "S03" || FID == "S04" || FID == "S05") {
      // Follows the same pattern as PIS, with S07 and S09 completing S05. The one difference is
      // that S03 also reads a base value next to the quantity.
      imp.COFINS.CST = Cod(TextoParaCstCofins, S("CST"));
      if (FID == "S02") {
        imp.COFINS.vBC = A("vBC");
        imp.COFINS.pCOFINS = A("pCOFINS");
      } else if (FID == "S03") {
        imp.COFINS.vBC = A("vBC");
        imp.COFINS.qBCProd = A("qBCProd");
        imp.COFINS.vAliqProd = A("vAliqProd");
      }
      if (FID != "S04") imp.COFINS.vCOFINS = A("vCOFINS");
    } else if (FID == "S07") {
      imp.COFINS.vBC = A("vBC");
      imp.COFINS.pCOFINS = A("pCOFINS");
    } else if (FID == "S09") {
      imp.COFINS.qBCProd = A("qBCProd");
      imp.COFINS.vAliqProd = A("vAliqProd");
    } else if (FID == "T") {
      imp.COFINSST.vCOFINS = A("vCOFINS");
    } else if (FID == "T02") {
      imp.COFINSST.vBC = A("vBC");
      imp.COFINSST.pCOFINS = A("pCOFINS");
    } else if (FID == "T04") {
      imp.COFINSST.qBCProd = A("qBCProd");
      imp.COFINSST.vAliqProd = A("vAliqProd");
    } else if (FID == "U") {
      TISSQN &s = imp.ISSQN;
      s.vBC = A("vBC");
      s.vAliq = A("vAliq");
      s.vISSQN = A("vISSQN");
      s.cMunFG = I("cMunFG");
      s.cListServ = S("cListServ");
      s.vDeducao = A("vDeducao");
      s.vOutro = A("vOutro");
      s.vDescIncond = A("vDescIncond");
      s.vDescCond = A("vDescCond");
      s.vISSRet = A("vISSRet");
      s.indISS = Cod(TextoParaIndISS, S("indISS"));
      s.cServico = S("cServico");
      s.cMun = I("cMun");
      s.cPais = I("cPais");
      s.nProcesso = S("nProcesso");
      s.indIncentivo = Cod(TextoParaIndIncentivo, S("indIncentivo"));
      s.cSitTrib = Cod(TextoParaISSQNcSitTrib, S("cSitTrib"));
    } else if (FID == "UA") {
      // The returned share and its IPI are kept on the item itself, outside the Imposto group.
      det.pDevol = A("pDevol");
    } else if (FID == "UA3" || FID == "UA03") {
      det.vIPIDevol = A("vIPIDevol");
    }
    // Everything below belongs to the whole document, so item records stop here.
    return;
  }

  // Totals.
  TICMSTot &t = n.Total.ICMSTot;
  // Read in full for all versions, with no test of the version: a total the line does not have
  // reads empty.
  if (FID == "W02") {
    t.vBC = A("vBC");
    t.vICMS = A("vICMS");
    t.vICMSDeson = A("vICMSDeson");
    t.vFCP = A("vFCP");
    t.vBCST = A("vBCST");
    t.vST = A("vST");
    t.vFCPST = A("vFCPST");
    t.vFCPSTRet = A("vFCPSTRet");
    t.vProd = A("vProd");
    t.vFrete = A("vFrete");
    t.vSeg = A("vSeg");
    t.vDesc = A("vDesc");
    t.vII = A("vII");
    t.vIPI = A("vIPI");
    t.vIPIDevol = A("vIPIDevol");
    t.vPIS = A("vPIS");
    t.vCOFINS = A("vCOFINS");
    t.vOutro = A("vOutro");
    t.vNF = A("vNF");
    t.vTotTrib = A("vTotTrib");
  }
  // These three totals have records of their own. W02 does not assign them, so the lines may come
  // in either order without loss.
  if (FID == "W04C") t.vFCPUFDest = A("vFCPUFDest");
  if (FID == "W04E") t.vICMSUFDest = A("vICMSUFDest");
  if (FID == "W04G") t.vICMSUFRemet = A("vICMSUFRemet");
  if (FID == "W17") {
    TISSQNtot &s = n.Total.ISSQNtot;
    s.vServ = A("vServ");
    s.vBC = A("vBC");
    s.vISS = A("vISS");
    s.vPIS = A("vPIS");
    s.vCOFINS = A("vCOFINS");
    s.dCompet = Dt("dCompet");
    s.vDeducao = A("vDeducao");
    s.vOutro = A("vOutro");
    s.vDescIncond = A("vDescIncond");
    s.vDescCond = A("vDescCond");
    s.vISSRet = A("vISSRet");
    s.cRegTrib = Cod(TextoParaRegTribISSQN, S("cRegTrib"));
  }
  if (FID == "W23") {
    TretTrib &r = n.Total.retTrib;
    r.vRetPIS = A("vRetPIS");
    r.vRetCOFINS = A("vRetCOFINS");
    r.vRetCSLL = A("vRetCSLL");
    r.vBCIRRF = A("vBCIRRF");
    r.vIRRF = A("vIRRF");
    r.vBCRetPrev = A("vBCRetPrev");
    r.vRetPrev = A("vRetPrev");
  }

  // Transport.
  TTransp &tr = n.Transp;
  if (FID == "X") tr.modFrete = Cod(TextoParaModalidadeFrete, S("modFrete"));
  if (FID == "X03") {
    tr.Transporta.xNome = S("xNome");
    tr.Transporta.IE = S("IE");
    tr.Transporta.xEnder = S("xEnder");
    tr.Transporta.xMun = S("xMun");
    tr.Transporta.UF = S("UF");
  }
  // X03 leaves the carrier's tax id alone, so this line may come before or after it.
  if (FID == "X04") tr.Transporta.CNPJCPF = S("CNPJ");
  if (FID == "X05") tr.Transporta.CNPJCPF = S("CPF");
  if (FID == "X11") {
    tr.retTransp.vServ = A("vServ");
    tr.retTransp.vBCRet = A("vBCRet");
    tr.retTransp.pICMSRet = A("pICMSRet");
    tr.retTransp.vICMSRet = A("vICMSRet");
    tr.retTransp.CFOP = E("CFOP");
    // Read as text and converted here by StrToIntBR, so what happens to a text that is no number
    // follows that function and not LerCampo's integer type.
    tr.retTransp.cMunFG = StrToIntBR(S("cMunFG"));
  }
  if (FID == "X18") {
    // There is one towing vehicle, so a repeated X18 replaces the earlier one, while each X22 adds
    // another trailer.
    tr.veicTransp.placa = S("placa");
    tr.veicTransp.UF = S("UF");
    tr.veicTransp.RNTC = S("RNTC");
  }
  if (FID == "X22") {
    TReboqueCollectionItem &r = *tr.Reboque.New();
    r.placa = S("placa");
    r.UF = S("UF");
    r.RNTC = S("RNTC");
  }
  if (FID == "X25A") tr.vagao = S("vagao");
  if (FID == "X25B") tr.balsa = S("balsa");
  if (FID == "X26") {
    TVolCollectionItem &v = *tr.Vol.New();
    v.qVol = I("qVol");
    v.esp = S("esp");
    v.marca = S("marca");
    v.nVol = S("nVol");
    v.pesoL = A("pesoL");
    v.pesoB = A("pesoB");
  }
  // A seal belongs to the volume read last, so X33 lines must follow their X26; with no volume yet
  // this raises.
  if (FID == "X33") Ultimo(tr.Vol).Lacres.New()->nLacre = S("nLacre");

  // Billing and payment.
  if (FID == "Y02") {
    n.Cobr.Fat.nFat = S("nFat");
    n.Cobr.Fat.vOrig = A("vOrig");
    n.Cobr.Fat.vDesc = A("vDesc");
    n.Cobr.Fat.vLiq = A("vLiq");
  }
  if (FID == "Y07") {
    TDupCollectionItem &d = *n.Cobr.Dup.New();
    d.nDup = S("nDup");
    d.dVenc = Dt("dVenc");
    d.vDup = A("vDup");
  }
  if (FID == "YA01") {
    TpagCollectionItem &p = *n.pag.New();
    p.indPag = Cod(TextoParaIndicadorPagamento, S("indPag"));
    p.tPag = Cod(TextoParaFormaPagamento, S("tPag"));
    p.vPag = A("vPag");
  }
  if (FID == "YA04") {
    // Adds the card data to the payment that the last YA01 opened, and raises if there is none.
    // tpIntegra is not taken from the line: it is set from the fixed code "1".
    TpagCollectionItem &p = Ultimo(n.pag);
    p.tpIntegra = Cod(TextoParaTpIntegra, "1");
    p.CNPJ = S("CNPJ");
    p.tBand = Cod(TextoParaBandeiraCartao, S("tBand"));
    p.cAut = S("cAut");
  }
  // Before 4.00 one YA line holds both the payment and its card data. From 4.00 on the line is
  // passed over, since YA01 creates the payments and reading it too would add an extra entry.
  if (FID == "YA" && !v400) {
    TpagCollectionItem &p = *n.pag.New();
    p.tPag = Cod(TextoParaFormaPagamento, S("tPag"));
    p.vPag = A("vPag");
    p.tpIntegra = Cod(TextoParaTpIntegra, S("card"));
    p.CNPJ = S("CNPJ");
    p.tBand = Cod(TextoParaBandeiraCartao, S("tBand"));
    p.cAut = S("cAut");
  }
  // The change is a field of the payment list itself, not of one payment, so it needs no YA01
  // before it.
  if (FID == "YA09") n.pag.vTroco = A("vTroco");

  // Additional information, export, purchase, sugar cane, technical responsible.
  if (FID == "Z") {
    n.InfAdic.infAdFisco = S("infAdFisco");
    n.InfAdic.infCpl = S("infCpl");
  }
  if (FID == "Z04") {
    TobsContCollectionItem &o = *n.InfAdic.obsCont.New();
    o.xCampo = S("xCampo");
    o.xTexto = S("xTexto");
  }
  if (FID == "Z07") {
    TobsFiscoCollectionItem &o = *n.InfAdic.obsFisco.New();
    o.xCampo = S("xCampo");
    o.xTexto = S("xTexto");
  }
  if (FID == "Z10") {
    TprocRefCollectionItem &p = *n.InfAdic.procRef.New();
    p.nProc = S("nProc");
    p.indProc = Cod(TextoParaIndicadorProcesso, S("indProc"));
  }
  if (FID == "ZA") {
    n.exporta.UFembarq = S("UFembarq");
    n.exporta.xLocEmbarq = S("xLocEmbarq");
    n.exporta.UFSaidaPais = S("UFSaidaPais");
    n.exporta.xLocExporta = S("xLocExporta");
    n.exporta.xLocDespacho = S("xLocDespacho");
  }
  if (FID == "ZB") {
    n.compra.xNEmp = S("xNEmp");
    n.compra.xPed = S("xPed");
    n.compra.xCont = S("xCont");
  }
  if (FID == "ZC") {
    n.cana.safra = S("safra");
    n.cana.ref = S("ref");
    // The three cane quantities stay doubles, while the values below them are rounded to Currency.
    n.cana.qTotMes = D("qTotMes");
    n.cana.qTotAnt = D("qTotAnt");
    n.cana.qTotGer = D("qTotGer");
    n.cana.vFor = A("vFor");
    n.cana.vTotDed = A("vTotDed");
    n.cana.vLiqFor = A("vLiqFor");
  }
  if (FID == "ZC04") {
    TForDiaCollectionItem &f = *n.cana.fordia.New();
    f.dia = I("dia");
    f.qtde = A("qtde");
  }
  if (FID == "ZC10") {
    TDeducCollectionItem &d = *n.cana.deduc.New();
    d.xDed = S("xDed");
    d.vDed = A("vDed");
  }
  if (FID == "ZD01") {
    n.infRespTec.CNPJ = S("CNPJ");
    n.infRespTec.xContato = S("xContato");
    n.infRespTec.email = S("email");
    n.infRespTec.fone = S("fone");
  }
  // Writes only the two CSRT fields, so the contact data from ZD01 stays, whichever line comes
  // first.
  if (FID == "ZD07") {
    n.infRespTec.idCSRT = I("idCSRT");
    n.infRespTec.hashCSRT = S("hashCSRT");
  }
}
