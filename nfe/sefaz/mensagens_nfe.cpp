// The request writers and reply readers of the status, situation and receipt queries and the protocol composer.
#include "nfe/sefaz/mensagens_nfe.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dfe/conversion.h"
#include "dfe/dfe_text.h"
#include "dfe/xml_document.h"
#include "nfe/sefaz/fuso_uf.h"
#include "platform/time_zone.h"

namespace {

// Builds request texts, reads replies into fields, and joins a document with its protocol. The
// readers share the small helpers below, which look up children whatever their namespace prefix
// and convert the content. Reply readers catch parse errors and return false, while
// TProcDFe::GerarXML raises when a needed file is missing. TProcDFe works mostly on raw text
// rather than on nodes, so document content is carried over as it was stored.
const char *const kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

// Passing null through lets the readers below ask for fields of an optional group without testing
// it first.
TVUDiXmlNode *Filho(TVUDiXmlNode *no, const char *nome) { return no ? no->Childrens().FindAnyNs(nome) : nullptr; }
std::string Texto(TVUDiXmlNode *no, const char *nome) { return ConteudoNo(Filho(no, nome), TTipoCampoNo::tcStr).AsString(); }
int Inteiro(TVUDiXmlNode *no, const char *nome) {
  return static_cast<int>(ConteudoNo(Filho(no, nome), TTipoCampoNo::tcInt).AsInteger());
}
DfeDateTime DataHora(TVUDiXmlNode *no, const char *nome) {
  return ConteudoNo(Filho(no, nome), TTipoCampoNo::tcDatHor).AsDateTime();
}
// Same element as Ambiente, but converted to the other environment enum, since the reply classes
// differ in which one they hold. The ok flag is not reported to the caller.
TVUDiTipoAmbiente AmbienteXml(TVUDiXmlNode *no) {
  bool ok = false;
  return TextoParaTipoAmbienteXml(ok, Texto(no, "tpAmb"));
}
TpcnTipoAmbiente Ambiente(TVUDiXmlNode *no) {
  bool ok = false;
  return TextoParaTipoAmbiente(ok, Texto(no, "tpAmb"));
}
// Unlike Filho this dereferences its argument, so callers check the root before calling it.
std::string Versao(TVUDiXmlNode *no) { return ConteudoAtributo(no->Attributes().GetItem("versao")); }

// Local time as 14 digits, for example 20240131093005. Two calls within the same second give the
// same text.
std::string Agora() {
  std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &lt);
  return buf;
}

// What follows the first A up to the next B; empty without A.
std::string Entre(const std::string &texto, const std::string &a, const std::string &b) {
  const auto i = texto.find(a);
  if (i == std::string::npos) return "";
  const auto ini = i + a.size();
  const auto f = texto.find(b, ini);
  // Without the closing text the rest of the string is returned. From "<a>5</a>" with "<a>" and
  // "</a>" the result is "5".
  return texto.substr(ini, f == std::string::npos ? std::string::npos : f - ini);
}

// An element of that name with the content it has in the text (the first), or an empty one.
std::string Copia(const std::string &texto, const std::string &tag) {
  // Searches for the tag without attributes, and copies the content unparsed, so entities such as
  // &amp; stay escaped and must not be escaped again.
  return "<" + tag + ">" + Entre(texto, "<" + tag + ">", "</" + tag + ">") + "</" + tag + ">";
}

// Raises when the file cannot be opened. Binary mode keeps the bytes and line ends as they are.
std::string LerArquivo(const std::string &caminho) {
  std::ifstream in(caminho, std::ios::binary);
  if (!in) throw Exception("Arquivo não encontrado");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// ---- consStatServ ----

TConsStatServ::TConsStatServ(std::string Versao, std::string NameSpace, std::string TagGrupo, bool GerarcUF)
    : FVersao(std::move(Versao)), FNameSpace(std::move(NameSpace)), FTagGrupo(std::move(TagGrupo)), FGerarcUF(GerarcUF) {}

std::string TConsStatServ::GerarXML() const {
  // FNameSpace is inserted as a complete attribute, xmlns= included, and FTagGrupo extends the
  // element name; the closing tag must use the same suffix.
  std::string s = "<consStatServ" + FTagGrupo + " " + FNameSpace + " versao=\"" + FVersao + "\">";
  s += "<tpAmb>" + TipoAmbienteParaTexto(tpAmb) + "</tpAmb>";
  if (FGerarcUF) s += "<cUF>" + std::to_string(cUF) + "</cUF>";
  s += "<xServ>STATUS</xServ>";
  return s + "</consStatServ" + FTagGrupo + ">";
}

std::string TConsStatServ::ObterNomeArquivo() { return Agora() + "-ped-sta.xml"; }

// Returns true when the text could be parsed, even if fields are missing; the outcome of the query
// itself is in cStat.
bool TRetConsStatServ::LerXml() {
  if (XmlRetorno.empty()) return false;
  try {
    TVUDiXmlDocument doc;
    doc.LoadFromXml(XmlRetorno);
    if (TVUDiXmlNode *r = doc.Root()) {
      versao = Versao(r);
      tpAmb = AmbienteXml(r);
      verAplic = Texto(r, "verAplic");
      cStat = Inteiro(r, "cStat");
      xMotivo = Texto(r, "xMotivo");
      cUF = Inteiro(r, "cUF");
      dhRecbto = DataHora(r, "dhRecbto");
      tMed = Inteiro(r, "tMed");
      dhRetorno = DataHora(r, "dhRetorno");
      xObs = Texto(r, "xObs");
    }
    return true;
  } catch (...) {
    return false;
  }
}

// ---- consSitNFe and consReciNFe ----

std::string TConsSitNFe::GerarXML() const {
  return std::string("<consSitNFe xmlns=\"") + kNameSpaceNFe + "\" versao=\"" + Versao + "\"><tpAmb>" +
         TipoAmbienteParaTexto(tpAmb) + "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + chNFe + "</chNFe></consSitNFe>";
}

// Punctuation or a prefix in the key is dropped from the name, although GerarXML writes chNFe
// exactly as it was set.
std::string TConsSitNFe::ObterNomeArquivo() const { return SomenteDigitosDFe(chNFe) + "-ped-sit.xml"; }

TConsReciDFe::TConsReciDFe(std::string Versao, std::string TagGrupo, std::string NameSpace)
    : FVersao(std::move(Versao)), FTagGrupo(std::move(TagGrupo)), FNameSpace(std::move(NameSpace)) {}

bool TConsReciDFe::GerarXML() {
  // Output and alerts of an earlier call are emptied, so the object can be used again and the
  // return value speaks for this call alone.
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.clear();
  Gerador.wGrupo("consReci" + FTagGrupo + " " + FNameSpace + " versao=\"" + FVersao + "\"");
  Gerador.wCampo(TpcnTipoCampo::tcStr, "BP03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb),
                 "Identificação do Ambiente");
  Gerador.wCampo(TpcnTipoCampo::tcEsp, "BP04", "nRec", 15, 15, 1, nRec, "Numero do recibo");
  Gerador.wGrupo("/consReci" + FTagGrupo);
  // The text stays in Gerador.ArquivoFormatoXML; the return value is true when no alert was
  // recorded, and the alerts can be read from the same object.
  return Gerador.ListaDeAlertas.empty();
}

std::string TConsReciDFe::ObterNomeArquivo() const { return SomenteDigitosDFe(nRec) + "-ped-rec.xml"; }

// ---- TProcDFe and TretEnvDFe ----

TProcDFe::TProcDFe(std::string AVersao, std::string AtagDFe, std::string AtagGrupo, std::string ANameSpace)
    : FVersao(std::move(AVersao)), FtagDFe(std::move(AtagDFe)), FtagGrupo(std::move(AtagGrupo)),
      FNameSpace(std::move(ANameSpace)) {}

// Copies the data, paths and stored texts. The version, tags and namespace given to the
// constructor are left alone, so the target keeps composing with its own.
void TProcDFe::Assign(const TProcDFe &s) {
  PathDFe = s.PathDFe;
  PathRetConsReciDFe = s.PathRetConsReciDFe;
  PathRetConsSitDFe = s.PathRetConsSitDFe;
  Id = s.Id;
  tpAmb = s.tpAmb;
  verAplic = s.verAplic;
  chDFe = s.chDFe;
  dhRecbto = s.dhRecbto;
  nProt = s.nProt;
  digVal = s.digVal;
  cStat = s.cStat;
  xMotivo = s.xMotivo;
  cMsg = s.cMsg;
  xMsg = s.xMsg;
  XML_DFe = s.XML_DFe;
  XML_prot = s.XML_prot;
}

std::string TProcDFe::GerarXML() {
  // Files and fields are consulted when both texts are empty. Since they are stored at the end, a
  // later call reuses them and ignores changed fields or paths; clear both to compose afresh.
  if (XML_DFe.empty() && XML_prot.empty()) {
    nProt = SomenteDigitosDFe(nProt);
    if (!std::filesystem::exists(PathDFe)) throw Exception("Arquivo não encontrado");
    const std::string documento = LerArquivo(PathDFe);
    // The key is what follows the tag inside the Id attribute: for tag NFe, Id="NFe3524..." gives
    // 3524... This replaces any chDFe set before, and the protocol search below compares against
    // it.
    chDFe = Entre(documento, "Id=\"" + FtagDFe, "\"");
    if (TrimDFe(chDFe).empty()) throw Exception("Numero da chave da DFe:Nenhum valor informado");
    std::string protocolo;
    const std::string prot = "prot" + FtagDFe, ch = "ch" + FtagDFe;
    auto infProt = [&](const std::string &id, const std::string &corpo) {
      return "<" + prot + " versao=\"" + FVersao + "\"><infProt Id=\"ID" + id + "\">" + corpo + "</infProt></" + prot + ">";
    };
    // The protocol has three sources: the receipt reply, the situation reply, or the fields of
    // this object when neither path is set. With both paths set no branch runs, the protocol stays
    // empty and so does the result.
    if (!PathRetConsReciDFe.empty() && PathRetConsSitDFe.empty()) {
      if (!std::filesystem::exists(PathRetConsReciDFe)) throw Exception("Arquivo não encontrado");
      try {
        TVUDiXmlDocument doc;
        doc.LoadFromXml(LerArquivo(PathRetConsReciDFe));
        for (TVUDiXmlNode *p : doc.Root()->Childrens().FindAllAnyNs(prot)) {
          // Fields are looked for in infProt, or directly in the protocol element when that group
          // is absent.
          TVUDiXmlNode *inf = Filho(p, "infProt");
          // A receipt reply may carry protocols of several documents, so those of other keys are
          // passed over. The search ends at the first match.
          if (Texto(inf ? inf : p, ch.c_str()) != chDFe) continue;
          nProt = Texto(inf ? inf : p, "nProt");
          // A match without a protocol number leaves protocolo empty, which makes the method
          // return an empty text.
          if (!TrimDFe(nProt).empty()) protocolo = p->OuterXml();
          break;
        }
      } catch (...) {
        // A reply that cannot be read or parsed counts as having no protocol; the missing file was
        // already raised before the try.
        protocolo.clear();
      }
    } else if (!PathRetConsSitDFe.empty() && PathRetConsReciDFe.empty()) {
      if (!std::filesystem::exists(PathRetConsSitDFe)) throw Exception("Arquivo não encontrado");
      const std::string F = LerArquivo(PathRetConsSitDFe);
      // The first cStat in the text decides. For 101, 151 and 155 the date and number come from
      // the cancellation group, otherwise from infProt. The opening text has no ">" so that an Id
      // attribute is accepted.
      const std::string S = TrimDFe(Entre(F, "<cStat>", "</cStat>"));
      const std::string P = (S == "101" || S == "151" || S == "155") ? Entre(F, "<infCanc", "</infCanc>")
                                                                      : Entre(F, "<infProt", "</infProt>");
      const std::string N = Entre(P, "<nProt>", "</nProt>");
      // The protocol is rebuilt rather than copied. Date and number come from the chosen group P,
      // the rest from the first occurrence in the whole reply; a tag that is not found becomes an
      // empty element.
      protocolo = infProt(N, Copia(F, "tpAmb") + Copia(F, "verAplic") + Copia(F, ch) + Copia(P, "dhRecbto") +
                                 Copia(P, "nProt") + Copia(F, "digVal") + Copia(F, "cStat") + Copia(F, "xMotivo") +
                                 Copia(F, "cMsg") + Copia(F, "xMsg"));
    } else if (PathRetConsReciDFe.empty() && PathRetConsSitDFe.empty()) {
      // The state is needed for the offset of dhRecbto. The first two letters of verAplic name it,
      // so "SP..." gives 35.
      std::string uf = verAplic.substr(0, 2);
      int cUF = 0;
      if (uf == "SV") {
        // "SV" is not a state, so the code comes from the first two digits of the key: a key
        // starting with 43 gives 43.
        cUF = chDFe.size() >= 2 ? std::atoi(chDFe.substr(0, 2).c_str()) : 0;
      } else {
        // The loop inverts the code-to-letters function over the range of state codes. Without a
        // match cUF stays 0.
        for (int c = 11; c <= 53; ++c)
          if (CodigoIBGEParaSiglaUF(c) == uf) cUF = c;
      }
      auto e = [](const std::string &s) { return EscaparXmlDFe(s); };
      // Texts are escaped here because they come from fields, unlike the branch above, which
      // copies text already in XML form. Any environment other than production is written as 2.
      protocolo = infProt(nProt, "<tpAmb>" + std::string(tpAmb == TVUDiTipoAmbiente::taProducao ? "1" : "2") +
                                     "</tpAmb><verAplic>" + e(verAplic) + "</verAplic><" + ch + ">" + e(chDFe) + "</" + ch +
                                     "><dhRecbto>" + DataHoraComFusoUF(TimeZoneDoPrograma(), cUF, dhRecbto) +
                                     "</dhRecbto><nProt>" + e(nProt) + "</nProt><digVal>" + e(digVal) + "</digVal><cStat>" +
                                     std::to_string(cStat) + "</cStat><xMotivo>" + e(xMotivo) + "</xMotivo><cMsg>" +
                                     std::to_string(cMsg) + "</cMsg><xMsg>" + e(xMsg) + "</xMsg>");
    }
    // Reached when nothing was raised, so a missing file leaves both stored texts empty.
    XML_DFe = documento;
    XML_prot = protocolo;
  }
  if (XML_DFe.empty() || XML_prot.empty()) return "";
  // The document is cut from "<NFe xmlns" to "</NFe>" (for tag NFe), which drops a declaration or
  // an outer wrapper. Entre excludes its markers, so both are added again. Copying raw text avoids
  // reformatting the signed content.
  const std::string inicio = "<" + FtagDFe + " xmlns";
  return "<" + FtagGrupo + " " + FNameSpace + " versao=\"" + FVersao + "\">" + inicio +
         Entre(XML_DFe, inicio, "</" + FtagDFe + ">") + "</" + FtagDFe + ">" + XML_prot + "</" + FtagGrupo + ">";
}

bool TretEnvDFe::LerXml() {
  if (XmlRetorno.empty()) return false;
  try {
    TVUDiXmlDocument doc;
    doc.LoadFromXml(XmlRetorno);
    if (TVUDiXmlNode *r = doc.Root()) {
      versao = Versao(r);
      tpAmb = AmbienteXml(r);
      cUF = Inteiro(r, "cUF");
      verAplic = Texto(r, "verAplic");
      cStat = Inteiro(r, "cStat");
      xMotivo = Texto(r, "xMotivo");
      // The receipt group is optional; without it infRec keeps its earlier values.
      if (TVUDiXmlNode *rec = Filho(r, "infRec")) {
        infRec.nRec = Texto(rec, "nRec");
        infRec.dhRecbto = DataHora(rec, "dhRecbto");
        infRec.tMed = Inteiro(rec, "tMed");
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

// ---- retConsSitNFe ----

TRetConsSitNFe::TRetConsSitNFe(const std::string &Versao)
    : protNFe(Versao, "NFe", "nfeProc", std::string("xmlns=\"") + kNameSpaceNFe + "\"") {}

bool TRetConsSitNFe::LerXml() {
  if (XmlRetorno.empty()) return false;
  try {
    TVUDiXmlDocument doc;
    doc.LoadFromXml(XmlRetorno);
    TVUDiXmlNode *r = doc.Root();
    // A document without a root is a failure here, while the status and batch readers return true
    // for it.
    if (!r) return false;
    versao = Versao(r);
    verAplic = Texto(r, "verAplic");
    tpAmb = Ambiente(r);
    cUF = Inteiro(r, "cUF");
    nRec = Texto(r, "nRec");
    cStat = Inteiro(r, "cStat");
    xMotivo = Texto(r, "xMotivo");
    dhRecbto = DataHora(r, "dhRecbto");
    chNfe = Texto(r, "chNFe");
    const int c = cStat;
    // The protocol is read for these statuses alone; for others protNFe and XMLprotNFe keep what
    // they had.
    if (c == 100 || c == 101 || c == 104 || c == 150 || c == 151 || c == 155) {
      if (TVUDiXmlNode *p = Filho(r, "protNFe")) {
        XMLprotNFe = p->OuterXml();
        if (TVUDiXmlNode *inf = Filho(p, "infProt")) {
          protNFe.tpAmb = AmbienteXml(inf);
          protNFe.verAplic = Texto(inf, "verAplic");
          protNFe.chDFe = Texto(inf, "chNFe");
          protNFe.dhRecbto = DataHora(inf, "dhRecbto");
          protNFe.nProt = Texto(inf, "nProt");
          protNFe.digVal = Texto(inf, "digVal");
          protNFe.cStat = Inteiro(inf, "cStat");
          protNFe.xMotivo = Texto(inf, "xMotivo");
          protNFe.cMsg = Inteiro(inf, "cMsg");
          protNFe.xMsg = Texto(inf, "xMsg");
        }
      }
    }
    // Reset before the test, so cStat 0 tells the caller that this reply brought no cancellation
    // data, even if the object was used before.
    retCancNFe.cStat = 0;
    if (c == 101 || c == 151 || c == 155) {
      if (TVUDiXmlNode *inf = Filho(r, "infCanc")) {
        retCancNFe.tpAmb = Ambiente(inf);
        retCancNFe.verAplic = Texto(inf, "verAplic");
        retCancNFe.cStat = Inteiro(inf, "cStat");
        retCancNFe.xMotivo = Texto(inf, "xMotivo");
        retCancNFe.cUF = Inteiro(inf, "cUF");
        retCancNFe.chNFE = Texto(inf, "chNFe");
        retCancNFe.dhRecbto = DataHora(inf, "dhRecbto");
        retCancNFe.nProt = Texto(inf, "nProt");
      }
    }
    // A new list replaces the earlier one, so events of a previous reply do not pile up; pointers
    // into the old list become invalid.
    procEventoNFe = std::make_unique<TRetEventoNFeCollection>();
    for (TVUDiXmlNode *ev : r->Childrens().FindAllAnyNs("procEventoNFe")) {
      TRetEventoNFe &e = procEventoNFe->New()->RetEventoNFe;
      // Each event gets its own XML and parses it separately. The result is not checked, so an
      // unreadable event does not fail the whole reply.
      e.XmlRetorno = ev->OuterXml();
      e.XML = e.XmlRetorno;
      e.LerXml();
    }
    return true;
  } catch (...) {
    return false;
  }
}

// ---- retConsReciNFe ----

bool TRetConsReciDFe::LerXML() {
  try {
    TVUDiXmlDocument doc;
    doc.LoadFromXml(Leitor.Arquivo);
    TVUDiXmlNode *r = doc.Root();
    // The reply may be the root itself or a direct child of it. With tag NFe the name sought is
    // retConsReciNFe; if neither matches, the method returns false.
    if (r && r->LocalName() != "retConsReci" + FTag) r = r->Childrens().FindAnyNs("retConsReci" + FTag);
    if (!r) return false;
    versao = Versao(r);
    tpAmb = Ambiente(r);
    verAplic = Texto(r, "verAplic");
    nRec = Texto(r, "nRec");
    cStat = Inteiro(r, "cStat");
    xMotivo = Texto(r, "xMotivo");
    cUF = Inteiro(r, "cUF");
    cMsg = Inteiro(r, "cMsg");
    xMsg = Texto(r, "xMsg");
    // Protocols are collected for status 104 alone; with another status the method still returns
    // true and cStat tells why none were read.
    if (cStat == 104) {
      for (TVUDiXmlNode *p : r->Childrens().FindAllAnyNs("prot" + FTag)) {
        TProtDFeCollectionItem &i = *ProtDFe.New();
        // Stored before infProt is looked up, so the item keeps its raw protocol even when that
        // group is missing.
        i.XMLprotDFe = p->OuterXml();
        if (TVUDiXmlNode *inf = Filho(p, "infProt")) {
          i.Id = ConteudoAtributo(inf->Attributes().GetItem("Id"));
          i.tpAmb = Ambiente(inf);
          i.verAplic = Texto(inf, "verAplic");
          // The key's element name depends on the tag, for example chNFe for NFe.
          i.chDFe = ConteudoNo(inf->Childrens().FindAnyNs("ch" + FTag), TTipoCampoNo::tcStr).AsString();
          i.dhRecbto = DataHora(inf, "dhRecbto");
          i.nProt = Texto(inf, "nProt");
          i.digVal = Texto(inf, "digVal");
          i.cStat = Inteiro(inf, "cStat");
          i.xMotivo = Texto(inf, "xMotivo");
          i.cMSg = Inteiro(inf, "cMsg");
          i.xMsg = Texto(inf, "xMsg");
        }
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}
