// TNFeR.LerXml: the document frame (Id, versao, order of groups) and the header groups ide to autXML.
#include "nfe/model/nfe_reader.h"

#include <charconv>

#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/model/nfe_reader_context.h"

namespace {

// Fills a TNFe with the frame and header groups of an NF-e text. LerXml builds the tree and a
// context shared by all the readers, insists on a usable Id and versao, and stores the version in
// the context before any group is read, since several readers branch on it. The header readers
// then run, followed by LerItensNFe and LerFechamentoNFe. A header group that is absent generally
// leaves its part of the document as it was, so presets survive; LerDest and LerAutXML are the
// exceptions.
bool TemDigito(const std::string &s) { return s.find_first_of("0123456789") != std::string::npos; }

// "4.00" or "4,00"; false when the text is not a number.
bool LerVersao(std::string texto, double &versao) {
  // std::from_chars accepts only a dot as decimal separator, whatever the locale, so a comma has
  // to be replaced first.
  for (char &c : texto)
    if (c == ',') c = '.';
  if (texto.empty()) return false;
  auto res = std::from_chars(texto.data(), texto.data() + texto.size(), versao);
  // The whole text must be used up: "4.00" gives 4, while "4.00x" stops at the x and is refused.
  return res.ec == std::errc() && res.ptr == texto.data() + texto.size();
}

void LerIde(TNFeRContexto &c) {
  const int g = c.Nivel1("ide");
  if (g < 0) return;
  TIde &ide = c.NFe.Ide;
  ide.cUF = c.Int(g, "cUF");
  ide.cNF = c.Int(g, "cNF");
  // A cNF of 0 asks the writer to draw a code. A document that was read with none gets -2 instead,
  // so it isn't mistaken for a new one.
  if (ide.cNF == 0) ide.cNF = -2;
  ide.natOp = c.Str(g, "natOp");
  ide.indPag = Codigo(TextoParaIndicadorPagamento, c.Str(g, "indPag"));
  ide.modelo = c.Int(g, "mod");
  // Without a mod of its own, ide lends the one of a referenced document, which is no model of this one.
  const int mod = c.Arvore.Procurar(g, "mod", 1, true);
  // The mod found counts as the document's own only if it lies outside every NFref range. With an
  // NFref at node 20 ending at 30, a mod at 25 is borrowed and goes unchecked, while one at 12 is
  // checked.
  bool proprio = mod >= 0;
  for (int r : c.Todos(g, "NFref")) proprio = proprio && !(mod > r && mod < c.Arvore[r].Fim);
  if (proprio) ConferirModeloNFe(ide.modelo);
  ide.serie = c.Int(g, "serie");
  ide.nNF = c.Int(g, "nNF");
  // From 3.00 one tag carries date and time together; before that the exit time has its own tag.
  // Only the fields of the layout being read are assigned.
  if (c.Versao >= 3) {
    ide.dEmi = c.DatHor(g, "dhEmi");
    ide.dSaiEnt = c.DatHor(g, "dhSaiEnt");
  } else {
    ide.dEmi = c.Dat(g, "dEmi");
    ide.dSaiEnt = c.Dat(g, "dSaiEnt");
    ide.hSaiEnt = c.Hor(g, "hSaiEnt");
  }
  ide.tpNF = Codigo(TextoParaTipoNFe, c.Str(g, "tpNF"));
  if (c.Versao >= 3) ide.idDest = Codigo(TextoParaDestinoOperacao, c.Str(g, "idDest"));
  ide.cMunFG = c.Int(g, "cMunFG");
  ide.tpImp = Codigo(TextoParaTipoImpressao, c.Str(g, "tpImp"));
  ide.tpEmis = Codigo(TextoParaTipoEmissao, c.Str(g, "tpEmis"));
  ide.cDV = c.Int(g, "cDV");
  ide.tpAmb = Codigo(TextoParaTipoAmbiente, c.Str(g, "tpAmb"));
  ide.finNFe = Codigo(TextoParaFinalidadeNFe, c.Str(g, "finNFe"));
  if (c.Versao >= 3) {
    ide.indFinal = Codigo(TextoParaConsumidorFinal, c.Str(g, "indFinal"));
    ide.indPres = Codigo(TextoParaPresencaComprador, c.Str(g, "indPres"));
  }
  if (c.Versao >= 4) ide.indIntermed = Codigo(TextoParaIndIntermed, c.Str(g, "indIntermed"));
  ide.procEmi = Codigo(TextoParaProcessoEmissao, c.Str(g, "procEmi"));
  ide.verProc = c.Str(g, "verProc");
  ide.dhCont = c.DatHor(g, "dhCont");
  ide.xJust = c.Str(g, "xJust");

  // Referenced documents: one kind per NFref, so the shared tag names belong to it.
  ide.NFref.Clear();
  for (int r : c.Todos(g, "NFref")) {
    TNFrefCollectionItem &ref = *ide.NFref.New();
    ref.refNFe = c.Esp(r, "refNFe");
    ref.refNFeSig = c.Esp(r, "refNFeSig");
    // refNF and refNFP share tag names such as cUF, serie and nNF, all looked up from the NFref
    // node. Testing for the kind first keeps a producer's reference out of RefNF.
    if (!TrimDFe(c.Esp(r, "refNF")).empty()) {
      ref.RefNF.cUF = c.Int(r, "cUF");
      ref.RefNF.AAMM = c.Esp(r, "AAMM");
      ref.RefNF.CNPJ = c.Esp(r, "CNPJ");
      ref.RefNF.modelo = c.Int(r, "mod");
      ref.RefNF.serie = c.Int(r, "serie");
      ref.RefNF.nNF = c.Int(r, "nNF");
    }
    if (!TrimDFe(c.Esp(r, "refNFP")).empty()) {
      ref.RefNFP.cUF = c.Int(r, "cUF");
      ref.RefNFP.AAMM = c.Esp(r, "AAMM");
      ref.RefNFP.CNPJCPF = c.CNPJCPF(r);
      ref.RefNFP.IE = c.Esp(r, "IE");
      // Passing through an integer drops leading zeros, so "04" is stored as "4".
      ref.RefNFP.modelo = std::to_string(c.Int(r, "mod"));
      ref.RefNFP.serie = c.Int(r, "serie");
      ref.RefNFP.nNF = c.Int(r, "nNF");
    }
    ref.refCTe = c.Esp(r, "refCTe");
    ref.RefECF.modelo = Codigo(TextoParaECFModRef, c.Str(r, "mod"));
    ref.RefECF.nECF = c.Str(r, "nECF");
    ref.RefECF.nCOO = c.Str(r, "nCOO");
  }
}

void LerEndereco(TNFeRContexto &c, int g, TEnderecoNFe &e) {
  e.xLgr = c.Str(g, "xLgr");
  e.nro = c.Str(g, "nro");
  e.xCpl = c.Str(g, "xCpl");
  e.xBairro = c.Str(g, "xBairro");
  e.cMun = c.Int(g, "cMun");
  e.xMun = c.Str(g, "xMun");
  e.UF = c.Str(g, "UF");
  e.CEP = c.Int(g, "CEP");
  e.cPais = c.Int(g, "cPais");
  // The reads above replace the constructor's presets with 0 or empty text when the tags are
  // absent, so Brazil has to be put back here.
  if (e.cPais == 0) e.cPais = 1058;
  e.xPais = c.Str(g, "xPais");
  if (e.xPais.empty()) e.xPais = "BRASIL";
  e.fone = c.Str(g, "fone");
}

void LerEmit(TNFeRContexto &c) {
  const int g = c.Nivel1("emit");
  if (g < 0) return;
  TEmit &emit = c.NFe.Emit;
  emit.CNPJCPF = c.CNPJCPF(g);
  emit.xNome = c.Str(g, "xNome");
  emit.xFant = c.Str(g, "xFant");
  emit.IE = c.Str(g, "IE");
  emit.IEST = c.Str(g, "IEST");
  emit.IM = c.Str(g, "IM");
  emit.CNAE = c.Str(g, "CNAE");
  emit.CRT = Codigo(TextoParaCRT, c.Str(g, "CRT"));
  const int ender = c.Grupo(g, "enderEmit");
  // Without an address group LerEndereco isn't called, and the country presets made by the TNFe
  // constructor stay.
  if (ender >= 0) LerEndereco(c, ender, emit.EnderEmit);
}

void LerAvulsa(TNFeRContexto &c) {
  const int g = c.Nivel1("avulsa");
  if (g < 0) return;
  TAvulsa &a = c.NFe.Avulsa;
  a.CNPJ = c.Str(g, "CNPJ");
  a.xOrgao = c.Str(g, "xOrgao");
  a.matr = c.Str(g, "matr");
  a.xAgente = c.Str(g, "xAgente");
  a.fone = c.Str(g, "fone");
  a.UF = c.Str(g, "UF");
  a.nDAR = c.Str(g, "nDAR");
  a.dEmi = c.Dat(g, "dEmi");
  a.vDAR = c.Dec(g, "vDAR");
  a.repEmi = c.Str(g, "repEmi");
  a.dPag = c.Dat(g, "dPag");
}

void LerDest(TNFeRContexto &c) {
  TDest &dest = c.NFe.Dest;
  const int g = c.Nivel1("dest");
  if (g < 0) {
    // A document without a recipient is marked as non-contributor; the other recipient fields are
    // left alone.
    dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
    return;
  }
  dest.CNPJCPF = c.CNPJCPF(g);
  if (c.Versao >= 3) dest.idEstrangeiro = c.Str(g, "idEstrangeiro");
  dest.xNome = c.Str(g, "xNome");
  if (c.Versao >= 3) dest.indIEDest = Codigo(TextoParaIndIEDest, c.Str(g, "indIEDest"));
  dest.IE = c.Str(g, "IE");
  dest.ISUF = c.Str(g, "ISUF");
  if (c.Versao >= 3) dest.IM = c.Str(g, "IM");
  dest.Email = c.Str(g, "email");
  const int ender = c.Grupo(g, "enderDest");
  if (ender >= 0) LerEndereco(c, ender, dest.EnderDest);
}

// Pick-up and delivery places: no country defaults.
void LerLocal(TNFeRContexto &c, const char *tag, TLocalNFe &l) {
  const int g = c.Nivel1(tag);
  if (g < 0) return;
  l.CNPJCPF = c.CNPJCPF(g);
  l.xNome = c.Str(g, "xNome");
  l.xLgr = c.Str(g, "xLgr");
  l.nro = c.Str(g, "nro");
  l.xCpl = c.Str(g, "xCpl");
  l.xBairro = c.Str(g, "xBairro");
  l.cMun = c.Int(g, "cMun");
  l.xMun = c.Str(g, "xMun");
  l.UF = c.Str(g, "UF");
  l.CEP = c.Int(g, "CEP");
  l.cPais = c.Int(g, "cPais");
  l.xPais = c.Str(g, "xPais");
  l.fone = c.Str(g, "fone");
  l.Email = c.Str(g, "email");
  l.IE = c.Str(g, "IE");
}

void LerAutXML(TNFeRContexto &c) {
  c.NFe.autXML.Clear();
  // The list was emptied first, so reading into a used document replaces its entries, even when
  // the text has no autXML.
  for (int g : c.Todos(c.Escopo, "autXML")) c.NFe.autXML.New()->CNPJCPF = c.CNPJCPF(g);
}

}  // namespace

void ConferirModeloNFe(int modelo) {
  if (modelo != 0 && modelo != 55 && modelo != 65) throw EVUDiNFeException("Modelo inválido: " + std::to_string(modelo));
}

bool TNFeR::LerXml() {
  // The tree holds views into the text; both stay untouched for this call.
  const std::string &texto = Leitor.Arquivo;
  const TNFeRArvore arvore(texto);
  TNFeRContexto c(arvore, Leitor, *NFe);
  // The quote style is decided once for the whole text and must be set before the first Atributo
  // call: double quotes if versao=" occurs anywhere, otherwise single.
  c.Aspas = texto.find("versao=\"") != std::string::npos ? '"' : '\'';

  const int infNFe = c.Nivel1("infNFe");
  NFe->infNFe.ID = c.Atributo(infNFe, "Id=");
  // Looks for a digit rather than for mere presence, so an Id of just "NFe" counts as missing.
  if (!TemDigito(NFe->infNFe.ID)) throw EVUDiDFeException("Não encontrei o atributo: Id");
  double versao = 0;
  if (!LerVersao(c.Atributo(infNFe, "versao="), versao))
    throw EVUDiDFeException("Não encontrei o atributo: versao");
  NFe->infNFe.Versao = versao;
  // Must precede the group readers: with the version unset they would take the wrong layout's
  // branches.
  c.Versao = versao;

  LerIde(c);
  LerEmit(c);
  LerAvulsa(c);
  LerDest(c);
  LerLocal(c, "retirada", NFe->Retirada);
  LerLocal(c, "entrega", NFe->Entrega);
  LerAutXML(c);
  LerItensNFe(c);
  LerFechamentoNFe(c);
  return true;
}
