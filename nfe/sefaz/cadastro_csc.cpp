// ConsCad and admCscNFCe: the request texts and their answers.
#include "nfe/sefaz/cadastro_csc.h"

#include <cstdio>
#include <ctime>

#include "dfe/dfe_text.h"
#include "dfe/xml_document.h"
#include "dfe/xml_writer.h"

namespace {

// Writes the two requests by joining strings and reads the two answers through an XML tree. The
// readers return false for an empty XmlRetorno or an exception. They return true when the root, or
// the infCons node of the register answer, is missing, so a true result does not prove that the
// fields were filled; callers have to look at cStat.
const char *const kNS = "http://www.portalfiscal.inf.br/nfe";

// A null parent yields null, so the readers below can ask for a child without testing the parent
// first.
TVUDiXmlNode *Filho(TVUDiXmlNode *no, const char *nome) { return no ? no->Childrens().FindAnyNs(nome) : nullptr; }
std::string Texto(TVUDiXmlNode *no, const char *nome) { return ConteudoNo(Filho(no, nome), TTipoCampoNo::tcStr).AsString(); }
int Inteiro(TVUDiXmlNode *no, const char *nome) {
  return static_cast<int>(ConteudoNo(Filho(no, nome), TTipoCampoNo::tcInt).AsInteger());
}
DfeDateTime Data(TVUDiXmlNode *no, const char *nome) {
  return ConteudoNo(Filho(no, nome), TTipoCampoNo::tcDat).AsDateTime();
}
// Restores leading zeros: a 13-digit CNPJ with w 14 and ate 13 gets one zero in front. An empty
// value stays empty, so an absent CPF does not turn into a row of zeros.
std::string Preencher(std::string s, size_t w, size_t ate) {
  if (!s.empty() && s.size() < w && s.size() <= ate) s.insert(0, w - s.size(), '0');
  return s;
}

}  // namespace

std::string TConsCad::GerarXML() const {
  // The values are the caller's: escaped, so the request stays well-formed whatever they hold.
  std::string id;
  // Exactly one identifier is written, in the order IE, CNPJ, CPF. With all three empty the
  // request carries an empty CPF element.
  if (!IE.empty())
    id = "<IE>" + EscaparXmlDFe(IE) + "</IE>";
  else if (!CNPJ.empty())
    id = "<CNPJ>" + EscaparXmlDFe(CNPJ) + "</CNPJ>";
  else
    id = "<CPF>" + EscaparXmlDFe(CPF) + "</CPF>";
  return std::string("<ConsCad xmlns=\"") + kNS + "\" versao=\"" + Versao + "\"><infCons><xServ>CONS-CAD</xServ><UF>" +
         EscaparXmlDFe(UF) + "</UF>" + id + "</infCons></ConsCad>";
}

bool TRetConsCad::LerXML() {
  if (XmlRetorno.empty()) return false;
  try {
    TVUDiXmlDocument doc;
    doc.LoadFromXml(XmlRetorno);
    TVUDiXmlNode *r = doc.Root();
    if (!r) return true;
    versao = ConteudoAtributo(r->Attributes().GetItem("versao"));
    TVUDiXmlNode *inf = Filho(r, "infCons");
    // Without infCons only versao has been updated, and the other fields keep their former values.
    if (!inf) return true;
    CNPJ = Preencher(Texto(inf, "CNPJ"), 14, 13);
    CPF = Preencher(Texto(inf, "CPF"), 11, 10);
    verAplic = Texto(inf, "verAplic");
    cStat = Inteiro(inf, "cStat");
    xMotivo = Texto(inf, "xMotivo");
    UF = Texto(inf, "UF");
    IE = Texto(inf, "IE");
    dhCons = ConteudoNo(Filho(inf, "dhCons"), TTipoCampoNo::tcDatHor).AsDateTime();
    cUF = Inteiro(inf, "cUF");
    // Emptied first so that reading a second answer with the same object does not add to the
    // earlier records.
    InfCad.Clear();
    for (TVUDiXmlNode *c : inf->Childrens().FindAllAnyNs("infCad")) {
      TInfCadCollectionItem &i = *InfCad.New();
      i.IE = Texto(c, "IE");
      i.CNPJ = Preencher(Texto(c, "CNPJ"), 14, 13);
      i.CPF = Preencher(Texto(c, "CPF"), 11, 10);
      i.UF = Texto(c, "UF");
      i.cSit = Inteiro(c, "cSit");
      i.indCredNFe = Inteiro(c, "indCredNFe");
      i.indCredCTe = Inteiro(c, "indCredCTe");
      i.xNome = Texto(c, "xNome");
      i.xFant = Texto(c, "xFant");
      i.xRegApur = Texto(c, "xRegApur");
      i.CNAE = Inteiro(c, "CNAE");
      i.dIniAtiv = Data(c, "dIniAtiv");
      i.dUltSit = Data(c, "dUltSit");
      i.dBaixa = Data(c, "dBaixa");
      i.IEUnica = Texto(c, "IEUnica");
      i.IEAtual = Texto(c, "IEAtual");
      // The address group is optional; without it the address fields keep the defaults of the new
      // item.
      if (TVUDiXmlNode *e = Filho(c, "ender")) {
        i.xLgr = Texto(e, "xLgr");
        i.nro = Texto(e, "nro");
        i.xCpl = Texto(e, "xCpl");
        i.xBairro = Texto(e, "xBairro");
        i.cMun = Inteiro(e, "cMun");
        i.xMun = Texto(e, "xMun");
        i.CEP = Texto(e, "CEP");
      }
    }
    return true;
  } catch (...) {
    // Fields assigned before the exception keep their new values, so after a false result the
    // object may be partly filled.
    return false;
  }
}

std::string TAdmCSCNFCe::GerarXML() const {
  std::string bloco;
  // Only a revocation names an existing code, so other operations send no dadosCsc. The number is
  // padded to six digits: 7 becomes "000007".
  if (indOP == TpcnIndOperacao::ioRevogaCSC) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", idCsc);
    bloco = std::string("<dadosCsc><idCsc>") + buf + "</idCsc><codigoCsc>" + EscaparXmlDFe(codigoCsc) + "</codigoCsc></dadosCsc>";
  }
  return std::string("<admCscNFCe xmlns=\"") + kNS + "\" versao=\"" + Versao + "\"><tpAmb>" + TipoAmbienteParaTexto(tpAmb) +
         "</tpAmb><indOp>" + IndOperacaoParaTexto(indOP) + "</indOp><raizCNPJ>" + EscaparXmlDFe(raizCNPJ) + "</raizCNPJ>" + bloco +
         "</admCscNFCe>";
}

// The name is the local time down to the second plus a fixed ending, so two calls within the same
// second give the same name.
std::string TAdmCSCNFCe::ObterNomeArquivo() {
  std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &lt);
  return std::string(buf) + "-ped-csc.xml";
}

bool TRetAdmCSCNFCe::LerXml() {
  if (XmlRetorno.empty()) return false;
  try {
    TVUDiXmlDocument doc;
    doc.LoadFromXml(XmlRetorno);
    TVUDiXmlNode *r = doc.Root();
    if (!r) return true;
    bool ok = false;
    versao = ConteudoAtributo(r->Attributes().GetItem("versao"));
    tpAmb = TextoParaTipoAmbiente(ok, Texto(r, "tpAmb"));
    indOP = TextoParaIndOperacao(ok, Texto(r, "indOp"));
    cStat = Inteiro(r, "cStat");
    xMotivo = Texto(r, "xMotivo");
    // Cleared before the loop for the same reason as InfCad: a reused object must hold only the
    // codes of the latest answer.
    dadosCsc.Clear();
    for (TVUDiXmlNode *d : r->Childrens().FindAllAnyNs("dadosCsc")) {
      TRetdadosCscCollectionItem &i = *dadosCsc.New();
      i.idCsc = Inteiro(d, "idCsc");
      i.codigoCsc = Texto(d, "codigoCsc");
    }
    return true;
  } catch (...) {
    return false;
  }
}
