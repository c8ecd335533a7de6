// TNFeR.LerXml after the items: totals, transport, billing, payments, closing groups, signature and protocol.
#include <cmath>

#include "dfe/leitor.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_reader_context.h"
#include "platform/text_format.h"
#include "platform/time_zone.h"

namespace {

// Reads what follows the items, from the totals to the authorisation protocol, into the document
// held by the shared context. LerFechamentoNFe calls the readers one after another; each finds its
// own group in the tree, and a negative position means that the group is absent. An absent group
// normally leaves its members unchanged, but LerAssinatura always writes and LerPag empties its
// list from layout 3.00 on. Readers of repeated groups clear the list before appending, so a
// second read doesn't double the entries. Version tests rely on the Versao that LerXml has already
// put in the context.
void LerTotal(TNFeRContexto &c) {
  const int g = c.Nivel1("total");
  if (g < 0) return;
  TTotal &total = c.NFe.Total;
  if (const int s = c.Grupo(g, "ICMSTot"); s >= 0) {
    TICMSTot &t = total.ICMSTot;
    t.vBC = c.Dec(s, "vBC");
    t.vICMS = c.Dec(s, "vICMS");
    t.vICMSDeson = c.Dec(s, "vICMSDeson");
    t.vFCPUFDest = c.Dec(s, "vFCPUFDest");
    t.vICMSUFDest = c.Dec(s, "vICMSUFDest");
    t.vICMSUFRemet = c.Dec(s, "vICMSUFRemet");
    t.vFCP = c.Dec(s, "vFCP");
    t.vBCST = c.Dec(s, "vBCST");
    t.vST = c.Dec(s, "vST");
    t.vFCPST = c.Dec(s, "vFCPST");
    t.vFCPSTRet = c.Dec(s, "vFCPSTRet");
    t.qBCMono = c.Dec(s, "qBCMono");
    t.vICMSMono = c.Dec(s, "vICMSMono");
    t.qBCMonoReten = c.Dec(s, "qBCMonoReten");
    t.vICMSMonoReten = c.Dec(s, "vICMSMonoReten");
    t.qBCMonoRet = c.Dec(s, "qBCMonoRet");
    t.vICMSMonoRet = c.Dec(s, "vICMSMonoRet");
    t.vProd = c.Dec(s, "vProd");
    t.vFrete = c.Dec(s, "vFrete");
    t.vSeg = c.Dec(s, "vSeg");
    t.vDesc = c.Dec(s, "vDesc");
    t.vII = c.Dec(s, "vII");
    t.vIPI = c.Dec(s, "vIPI");
    t.vIPIDevol = c.Dec(s, "vIPIDevol");
    t.vPIS = c.Dec(s, "vPIS");
    t.vCOFINS = c.Dec(s, "vCOFINS");
    t.vOutro = c.Dec(s, "vOutro");
    t.vNF = c.Dec(s, "vNF");
    t.vTotTrib = c.Dec(s, "vTotTrib");
  }
  // vBC, vPIS, vCOFINS and vOutro also occur in ICMSTot. Reading them from position s of this
  // group keeps the service totals apart from the goods totals.
  if (const int s = c.Grupo(g, "ISSQNtot"); s >= 0) {
    TISSQNtot &t = total.ISSQNtot;
    t.vServ = c.Dec(s, "vServ");
    t.vBC = c.Dec(s, "vBC");
    t.vISS = c.Dec(s, "vISS");
    t.vPIS = c.Dec(s, "vPIS");
    t.vCOFINS = c.Dec(s, "vCOFINS");
    if (c.Versao >= 3) {
      t.dCompet = c.Dat(s, "dCompet");
      t.vDeducao = c.Dec(s, "vDeducao");
      t.vOutro = c.Dec(s, "vOutro");
      t.vDescIncond = c.Dec(s, "vDescIncond");
      t.vDescCond = c.Dec(s, "vDescCond");
      t.vISSRet = c.Dec(s, "vISSRet");
      // Set to "none" first and converted only if there is text, so an absent regime never reaches
      // the converter and an earlier value doesn't linger.
      t.cRegTrib = TpcnRegTribISSQN::RTISSNenhum;
      const std::string regime = c.Str(s, "cRegTrib");
      if (!regime.empty()) t.cRegTrib = Codigo(TextoParaRegTribISSQN, regime);
    }
  }
  if (const int s = c.Grupo(g, "retTrib"); s >= 0) {
    TretTrib &t = total.retTrib;
    t.vRetPIS = c.Dec(s, "vRetPIS");
    t.vRetCOFINS = c.Dec(s, "vRetCOFINS");
    t.vRetCSLL = c.Dec(s, "vRetCSLL");
    t.vBCIRRF = c.Dec(s, "vBCIRRF");
    t.vIRRF = c.Dec(s, "vIRRF");
    t.vBCRetPrev = c.Dec(s, "vBCRetPrev");
    t.vRetPrev = c.Dec(s, "vRetPrev");
  }
}

void LerTransp(TNFeRContexto &c) {
  const int g = c.Nivel1("transp");
  if (g < 0) return;
  TTransp &transp = c.NFe.Transp;
  transp.modFrete = Codigo(TextoParaModalidadeFrete, c.Str(g, "modFrete"));
  transp.vagao = c.Str(g, "vagao");
  transp.balsa = c.Str(g, "balsa");
  if (const int s = c.Grupo(g, "transporta"); s >= 0) {
    TTransporta &t = transp.Transporta;
    t.CNPJCPF = c.CNPJCPF(s);
    t.xNome = c.Str(s, "xNome");
    t.IE = c.Str(s, "IE");
    t.xEnder = c.Str(s, "xEnder");
    t.xMun = c.Str(s, "xMun");
    t.UF = c.Str(s, "UF");
  }
  if (const int s = c.Grupo(g, "retTransp"); s >= 0) {
    TretTransp &t = transp.retTransp;
    t.vServ = c.Dec(s, "vServ");
    t.vBCRet = c.Dec(s, "vBCRet");
    t.pICMSRet = c.Dec(s, "pICMSRet");
    t.vICMSRet = c.Dec(s, "vICMSRet");
    t.CFOP = c.Esp(s, "CFOP");
    t.cMunFG = StrToIntBR(c.Str(s, "cMunFG"));
  }
  if (const int s = c.Grupo(g, "veicTransp"); s >= 0) {
    transp.veicTransp.placa = c.Str(s, "placa");
    transp.veicTransp.UF = c.Str(s, "UF");
    transp.veicTransp.RNTC = c.Str(s, "RNTC");
  }
  // Cleared even when no trailer follows, so that a reused document doesn't keep the old ones.
  // This happens only when the transp group itself exists.
  transp.Reboque.Clear();
  for (int r : c.Todos(g, "reboque")) {
    TReboqueCollectionItem &reb = *transp.Reboque.New();
    reb.placa = c.Str(r, "placa");
    reb.UF = c.Str(r, "UF");
    reb.RNTC = c.Str(r, "RNTC");
  }
  transp.Vol.Clear();
  for (int v : c.Todos(g, "vol")) {
    TVolCollectionItem &vol = *transp.Vol.New();
    vol.qVol = c.Int(v, "qVol");
    vol.esp = c.Str(v, "esp");
    vol.marca = c.Str(v, "marca");
    vol.nVol = c.Str(v, "nVol");
    vol.pesoL = c.Dec(v, "pesoL");
    vol.pesoB = c.Dec(v, "pesoB");
    vol.Lacres.Clear();
    // Seals are looked up below this volume's node v, not below transp, so each volume gets only
    // its own.
    for (int l : c.Todos(v, "lacres")) vol.Lacres.New()->nLacre = c.Str(l, "nLacre");
  }
}

void LerCobr(TNFeRContexto &c) {
  // Guards both parts: without cobr neither the invoice data nor the list of instalments is
  // touched, not even cleared.
  if (c.Nivel1("cobr") < 0) return;
  TCobr &cobr = c.NFe.Cobr;
  if (const int f = c.Nivel1("fat"); f >= 0) {
    cobr.Fat.nFat = c.Str(f, "nFat");
    cobr.Fat.vOrig = c.Dec(f, "vOrig");
    cobr.Fat.vDesc = c.Dec(f, "vDesc");
    cobr.Fat.vLiq = c.Dec(f, "vLiq");
  }
  cobr.Dup.Clear();
  for (int d : c.Todos(c.Escopo, "dup")) {
    TDupCollectionItem &dup = *cobr.Dup.New();
    dup.nDup = c.Str(d, "nDup");
    dup.dVenc = c.Dat(d, "dVenc");
    dup.vDup = c.Dec(d, "vDup");
  }
}

void LerPag(TNFeRContexto &c) {
  // Layouts before 3.00 leave the payment list as it was; it isn't cleared for them.
  if (c.Versao < 3) return;
  TpagCollection &pag = c.NFe.pag;
  pag.Clear();
  const char *entrada = "pag";
  // Up to 3.10 each pag is itself a payment. From 4.00 a pag wraps the detPag entries and also
  // holds the change, vTroco, which is stored on the list and not on an item. A 4.00 text with two
  // detPag thus gives two items, where searching for pag would give one.
  if (c.Versao >= 4) {
    if (const int g = c.Nivel1("pag"); g >= 0) pag.vTroco = c.Dec(g, "vTroco");
    entrada = "detPag";
  }
  for (int e : c.Todos(c.Escopo, entrada)) {
    TpagCollectionItem &p = *pag.New();
    p.indPag = Codigo(TextoParaIndicadorPagamento, c.Str(e, "indPag"));
    p.tPag = Codigo(TextoParaFormaPagamento, c.Str(e, "tPag"));
    p.xPag = c.Str(e, "xPag");
    p.vPag = c.Dec(e, "vPag");
    p.dPag = c.Dat(e, "dPag");
    p.CNPJPag = c.Str(e, "CNPJPag");
    p.UFPag = c.Str(e, "UFPag");
    // Card data is optional; without the group the new item keeps its presets for these fields.
    if (const int card = c.Grupo(e, "card"); card >= 0) {
      p.tpIntegra = Codigo(TextoParaTpIntegra, c.Str(card, "tpIntegra"));
      p.CNPJ = c.Str(card, "CNPJ");
      p.tBand = Codigo(TextoParaBandeiraCartao, c.Str(card, "tBand"));
      p.cAut = c.Str(card, "cAut");
      p.CNPJReceb = c.Str(card, "CNPJReceb");
      p.idTermPag = c.Str(card, "idTermPag");
    }
  }
}

void LerInfAdic(TNFeRContexto &c) {
  const int g = c.Nivel1("infAdic");
  if (g < 0) return;
  TInfAdic &inf = c.NFe.InfAdic;
  inf.infAdFisco = c.Str(g, "infAdFisco");
  inf.infCpl = c.Str(g, "infCpl");
  // The three lists of this group are cleared only once infAdic is known to exist, so a text
  // without it leaves them untouched.
  inf.obsCont.Clear();
  for (int o : c.Todos(g, "obsCont")) {
    TobsContCollectionItem &obs = *inf.obsCont.New();
    obs.xCampo = c.Atributo(o, "xCampo");
    obs.xTexto = c.Str(o, "xTexto");
  }
  inf.obsFisco.Clear();
  for (int o : c.Todos(g, "obsFisco")) {
    TobsFiscoCollectionItem &obs = *inf.obsFisco.New();
    obs.xCampo = c.Atributo(o, "xCampo");
    obs.xTexto = c.Str(o, "xTexto");
  }
  inf.procRef.Clear();
  for (int p : c.Todos(g, "procRef")) {
    TprocRefCollectionItem &ref = *inf.procRef.New();
    ref.nProc = c.Str(p, "nProc");
    ref.indProc = Codigo(TextoParaIndicadorProcesso, c.Str(p, "indProc"));
    ref.tpAto = Codigo(TextoParaTpAto, c.Str(p, "tpAto"));
  }
}

void LerGruposSimples(TNFeRContexto &c) {
  if (const int g = c.Nivel1("infIntermed"); g >= 0) {
    c.NFe.infIntermed.CNPJ = c.Str(g, "CNPJ");
    c.NFe.infIntermed.idCadIntTran = c.Str(g, "idCadIntTran");
  }
  LerInfAdic(c);
  if (const int g = c.Nivel1("exporta"); g >= 0) {
    TExporta &e = c.NFe.exporta;
    // Tags of older and newer layouts are read with no version test. The member is spelled
    // UFembarq, the tag UFEmbarq.
    e.UFembarq = c.Str(g, "UFEmbarq");
    e.xLocEmbarq = c.Str(g, "xLocEmbarq");
    e.UFSaidaPais = c.Str(g, "UFSaidaPais");
    e.xLocExporta = c.Str(g, "xLocExporta");
    e.xLocDespacho = c.Str(g, "xLocDespacho");
  }
  if (const int g = c.Nivel1("compra"); g >= 0) {
    c.NFe.compra.xNEmp = c.Str(g, "xNEmp");
    c.NFe.compra.xPed = c.Str(g, "xPed");
    c.NFe.compra.xCont = c.Str(g, "xCont");
  }
}

void LerCana(TNFeRContexto &c) {
  const int g = c.Nivel1("cana");
  if (g < 0) return;
  Tcana &cana = c.NFe.cana;
  cana.safra = c.Str(g, "safra");
  cana.ref = c.Str(g, "ref");
  // The quantities are read as doubles through Dbl, while the money amounts below go through Dec.
  cana.qTotMes = c.Dbl(g, "qTotMes");
  cana.qTotAnt = c.Dbl(g, "qTotAnt");
  cana.qTotGer = c.Dbl(g, "qTotGer");
  cana.vFor = c.Dec(g, "vFor");
  cana.vTotDed = c.Dec(g, "vTotDed");
  cana.vLiqFor = c.Dec(g, "vLiqFor");
  cana.fordia.Clear();
  for (int f : c.Todos(g, "forDia")) {
    TForDiaCollectionItem &dia = *cana.fordia.New();
    // The day is an attribute of forDia, not a child tag, hence the read through Atributo.
    dia.dia = StrToIntBR(c.Atributo(f, "dia"));
    dia.qtde = c.Dec(f, "qtde");
  }
  cana.deduc.Clear();
  for (int d : c.Todos(g, "deduc")) {
    TDeducCollectionItem &ded = *cana.deduc.New();
    ded.xDed = c.Str(d, "xDed");
    ded.vDed = c.Dec(d, "vDed");
  }
}

void LerInfRespTec(TNFeRContexto &c) {
  const int g = c.Nivel1("infRespTec");
  if (g < 0) return;
  TinfRespTec &r = c.NFe.infRespTec;
  r.CNPJ = c.Str(g, "CNPJ");
  r.xContato = c.Str(g, "xContato");
  r.email = c.Str(g, "email");
  r.fone = c.Str(g, "fone");
  r.idCSRT = c.Int(g, "idCSRT");
  r.hashCSRT = c.Str(g, "hashCSRT");
}

// Always read: an unsigned document clears the four values.
void LerAssinatura(TNFeRContexto &c) {
  TSignature &s = c.NFe.signature;
  s.URI = c.Atributo(c.Nivel1("Reference"), "URI=");
  // The signature values are searched from the scope and not from a group position, so no check
  // for a signature group comes first.
  s.DigestValue = c.Str(c.Escopo, "DigestValue");
  s.SignatureValue = c.Str(c.Escopo, "SignatureValue");
  s.X509Certificate = c.Str(c.Escopo, "X509Certificate");
}

std::string SemPrimeiro(std::string texto, const std::string &marca) {
  // Removes only the first occurrence and returns the text unchanged if the marker isn't found. It
  // works on its own copy, as the parameter is passed by value.
  const size_t p = texto.find(marca);
  if (p != std::string::npos) texto.erase(p, marca.size());
  return texto;
}

void LerInfNFeSupl(TNFeRContexto &c) {
  const int g = c.Nivel1("infNFeSupl");
  if (g < 0) return;
  // The inner call takes off the opening CDATA marker and the outer one the closing marker,
  // leaving the bare QR code text. A text without markers passes through unchanged.
  c.NFe.infNFeSupl.qrCode = SemPrimeiro(SemPrimeiro(c.Str(g, "qrCode"), "<![CDATA["), "]]>");
  c.NFe.infNFeSupl.urlChave = c.Str(g, "urlChave");
}

void LerAgropecuario(TNFeRContexto &c) {
  const int g = c.Nivel1("agropecuario");
  if (g < 0) return;
  Tagropecuario &agro = c.NFe.agropecuario;
  // A transit guide and the pesticide list are treated as alternatives: once a guide is found the
  // function returns, and defensivo is neither read nor cleared.
  if (const int guia = c.Grupo(g, "guiaTransito"); guia >= 0) {
    agro.guiaTransito.UFGuia = c.Str(guia, "UFGuia");
    agro.guiaTransito.tpGuia = TextoParaTpGuia(c.Str(guia, "tpGuia"));
    agro.guiaTransito.serieGuia = c.Str(guia, "serieGuia");
    // The number is stored as text but read as an integer, so "00123" becomes "123".
    agro.guiaTransito.nGuia = std::to_string(c.Int(guia, "nGuia"));
    return;
  }
  agro.defensivo.Clear();
  for (int d : c.Todos(g, "defensivo")) {
    TdefensivoCollectionItem &def = *agro.defensivo.New();
    def.nReceituario = c.Str(d, "nReceituario");
    def.CPFRespTec = c.Str(d, "CPFRespTec");
  }
}

// Minutes east of UTC that a date-time text ends with; false when it carries none.
bool FusoDoTexto(const std::string &texto, int &minutos) {
  // Nineteen characters of date and time plus six of offset make 25, and the last six, such as
  // "-03:00", give -180. The length test must come first: on a text shorter than six characters
  // size() - 6 would wrap round and substr would throw.
  return texto.size() >= 25 && LerFusoHorario(texto.substr(texto.size() - 6), minutos);
}

void LerProtNFe(TNFeRContexto &c) {
  const int g = c.Nivel1("protNFe");
  if (g < 0) return;
  TProcNFe &p = c.NFe.procNFe;
  p.tpAmb = Codigo(TextoParaTipoAmbiente, c.Str(g, "tpAmb"));
  p.verAplic = c.Str(g, "verAplic");
  p.chNFe = c.Str(g, "chNFe");
  p.dhRecbto = c.DatHor(g, "dhRecbto");
  // The authority answers in its own zone; the document's moments are read in the emission's, so that the
  // emission and the authorisation printed side by side are of one clock.
  int emissao = 0, recebimento = 0;
  // A Serial of 0 means no date and must stay 0. The shift also needs both offsets to be readable
  // and different; otherwise the time stays as read.
  if (p.dhRecbto.Serial != 0 && FusoDoTexto(c.Esp(g, "dhRecbto"), recebimento) &&
      FusoDoTexto(c.Esp(c.Nivel1("ide"), "dhEmi"), emissao) && emissao != recebimento) {
    // Receipt at 14:00 with -03:00 and emission at -04:00 give (-240 - -180) * 60 = -3600 seconds,
    // so 13:00 is stored. Rounding to whole seconds first removes the error of a day fraction held
    // in a double.
    const long long segundos = std::llround(p.dhRecbto.Serial * 86400.0) + (emissao - recebimento) * 60LL;
    p.dhRecbto.Serial = static_cast<double>(segundos) / 86400.0;
  }
  p.nProt = c.Str(g, "nProt");
  p.digVal = c.Str(g, "digVal");
  p.cStat = c.Int(g, "cStat");
  p.xMotivo = c.Str(g, "xMotivo");
  p.cMsg = c.Int(g, "cMsg");
  p.xMsg = c.Str(g, "xMsg");
}

}  // namespace

// Needs a context whose Versao is set. The readers pass no results to each other, but an exception
// in one leaves the groups after it unread.
void LerFechamentoNFe(TNFeRContexto &c) {
  LerTotal(c);
  LerTransp(c);
  LerCobr(c);
  LerPag(c);
  LerGruposSimples(c);
  LerCana(c);
  LerInfRespTec(c);
  LerAssinatura(c);
  LerInfNFeSupl(c);
  LerAgropecuario(c);
  LerProtNFe(c);
}
