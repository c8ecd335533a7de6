// inutNFe: the Id, the request text, and reading back a saved request or processed voiding.
#include "nfe/sefaz/inut_nfe.h"

#include <fstream>
#include <iterator>

#include "dfe/dfe_text.h"
#include "dfe/xml_document.h"
#include "dfe/xml_writer.h"

namespace {

// Writes the inutNFe request as text and reads saved XML back into objects. GerarXML builds the Id
// from the fields, and ObterNomeArquivo later takes the file name from that Id. On reading,
// LerXMLFromString fills the request from inutNFe and then hands the same text to TRetInutNFe,
// whose result becomes RetInutNFe. Text that cannot be parsed makes the readers return false
// instead of raising.
std::string Z(long long n, size_t w) {
  std::string s = std::to_string(n);
  // Pads on the left and then keeps the first w characters: 7 with width 3 gives 007, so each part
  // of the Id has a fixed width.
  if (s.size() < w) s.insert(0, w - s.size(), '0');
  return s.substr(0, w);
}

// A null parent gives a null child, so Texto and Inteiro can be called on a group that was not
// found.
TVUDiXmlNode *Filho(TVUDiXmlNode *no, const char *nome) { return no ? no->Childrens().FindAnyNs(nome) : nullptr; }
std::string Texto(TVUDiXmlNode *no, const char *nome) { return ConteudoNo(Filho(no, nome), TTipoCampoNo::tcStr).AsString(); }
int Inteiro(TVUDiXmlNode *no, const char *nome) {
  return static_cast<int>(ConteudoNo(Filho(no, nome), TTipoCampoNo::tcInt).AsInteger());
}

}  // namespace

std::string TinutNFe::GerarXML() {
  std::string D = SomenteDigitosDFe(CNPJ);
  const std::string semZeros = D;
  // The Id has a 14-digit slot for the taxpayer. For state 51 an 11-digit CPF is filled up with
  // three zeros, while semZeros keeps the plain number for the CPF element.
  if (cUF == 51 && D.size() == 11) D = "000" + D;
  const std::string anoTexto = Z(ano, 4);
  // With 14 digits in D the Id is "ID" plus 41 digits: 2 state, 2 year, 14 taxpayer, 2 model, 3
  // series and 9 for each number.
  ID = "ID" + Z(cUF, 2) + anoTexto.substr(2, 2) + D + Z(modelo, 2) + Z(serie, 3) + Z(nNFIni, 9) + Z(nNFFin, 9);
  // Runs after anoTexto was taken. Both 2024 and 24 give "24" in the Id, so a second call on the
  // same object, with ano already shortened, builds the same Id.
  if (ano > 2000) ano -= 2000;
  const std::string doc = cUF == 51 && semZeros.size() == 11 ? "<CPF>" + semZeros + "</CPF>" : "<CNPJ>" + semZeros + "</CNPJ>";
  std::string s = "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + Versao + "\"><infInut Id=\"" + ID +
                  "\"><tpAmb>" + TipoAmbienteParaTexto(tpAmb) + "</tpAmb><xServ>INUTILIZAR</xServ><cUF>" +
                  std::to_string(cUF) + "</cUF><ano>" + std::to_string(ano) + "</ano>" + doc + "<mod>" +
                  std::to_string(modelo) + "</mod><serie>" + std::to_string(serie) + "</serie><nNFIni>" +
                  std::to_string(nNFIni) + "</nNFIni><nNFFin>" + std::to_string(nNFFin) + "</nNFFin><xJust>" +
                  EscaparXmlDFe(xJust) + "</xJust></infInut></inutNFe>";
  if (!signature.URI.empty()) {
    signature.GerarXML();
    s += signature.Gerador.ArquivoFormatoXML;
  }
  return s;
}

// Needs ID to be set, by GerarXML or by reading; its "ID" letters are dropped and the digits name
// the file.
std::string TinutNFe::ObterNomeArquivo() const { return SomenteDigitosDFe(ID) + "-ped-inu.xml"; }

bool TinutNFe::LerXML(const std::string &CaminhoArquivo) {
  std::ifstream in(CaminhoArquivo, std::ios::binary);
  if (!in) return false;
  return LerXMLFromString(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// Returns false for empty or unparseable text. A document without a root returns true and leaves
// the fields as they were.
bool TRetInutNFe::LerXml() {
  if (XmlRetorno.empty()) return false;
  try {
    TVUDiXmlDocument doc;
    doc.LoadFromXml(XmlRetorno);
    TVUDiXmlNode *r = doc.Root();
    if (!r) return true;
    versao = ConteudoAtributo(r->Attributes().GetItem("versao"));
    TVUDiXmlNode *ret = Filho(r, "retInutNFe");
    // Accepts retInutNFe inside a processed wrapper, or a root that holds infInut directly. The
    // version above is read from the root in both cases.
    TVUDiXmlNode *inf = Filho(ret ? ret : r, "infInut");
    bool ok = false;
    Id = inf ? ConteudoAtributo(inf->Attributes().GetItem("Id")) : "";
    tpAmb = TextoParaTipoAmbiente(ok, Texto(inf, "tpAmb"));
    verAplic = Texto(inf, "verAplic");
    cStat = Inteiro(inf, "cStat");
    xMotivo = Texto(inf, "xMotivo");
    cUF = Inteiro(inf, "cUF");
    ano = Inteiro(inf, "ano");
    CNPJ = Texto(inf, "CNPJ");
    if (CNPJ.empty()) CNPJ = Texto(inf, "CPF");
    Modelo = Inteiro(inf, "mod");
    Serie = Inteiro(inf, "serie");
    nNFIni = Inteiro(inf, "nNFIni");
    nNFFin = Inteiro(inf, "nNFFin");
    dhRecbto = ConteudoNo(Filho(inf, "dhRecbto"), TTipoCampoNo::tcDatHor).AsDateTime();
    nProt = Texto(inf, "nProt");
    xJust = Texto(inf, "xJust");
    return true;
  } catch (...) {
    return false;
  }
}

bool TinutNFe::LerXMLFromString(const std::string &AXML) {
  try {
    TVUDiXmlDocument doc;
    doc.LoadFromXml(AXML);
    TVUDiXmlNode *r = doc.Root();
    if (!r) return true;
    XML = AXML;
    TVUDiXmlNode *no = r;
    // Compared in lower case, so ProcInutNFe and procInutNFe are both taken as the wrapper. Versao
    // is read in this case alone; for a bare request it keeps its value.
    if (MinusculasAsciiDFe(r->LocalName()) == "procinutnfe") {
      Versao = ConteudoAtributo(r->Attributes().GetItem("versao"));
      no = Filho(r, "inutNFe");
    }
    if (no) {
      bool ok = false;
      TVUDiXmlNode *inf = Filho(no, "infInut");
      if (inf) ID = ConteudoAtributo(inf->Attributes().GetItem("Id"));
      tpAmb = TextoParaTipoAmbiente(ok, Texto(inf, "tpAmb"));
      cUF = Inteiro(inf, "cUF");
      ano = Inteiro(inf, "ano");
      CNPJ = Texto(inf, "CNPJ");
      if (CNPJ.empty()) CNPJ = Texto(inf, "CPF");
      modelo = Inteiro(inf, "mod");
      serie = Inteiro(inf, "serie");
      nNFIni = Inteiro(inf, "nNFIni");
      nNFFin = Inteiro(inf, "nNFFin");
      xJust = Texto(inf, "xJust");
      if (TVUDiXmlNode *sig = no->Childrens().Find("Signature")) LerNoSignature(sig, signature);
    }
    TRetInutNFe ret;
    ret.XmlRetorno = AXML;
    if (ret.LerXml()) {
      // ID is still empty when the request part gave none, as with a wrapper that holds just the
      // reply; the reply's Id and environment then stand in.
      if (ID.empty()) {
        ID = ret.Id;
        tpAmb = ret.tpAmb;
      }
      // The whole reply object is replaced, but its earlier versao is put back and the raw text is
      // dropped.
      const std::string versaoAntiga = RetInutNFe.versao;
      RetInutNFe = ret;
      RetInutNFe.versao = versaoAntiga;
      RetInutNFe.XmlRetorno.clear();
      if (RetInutNFe.xJust.empty()) RetInutNFe.xJust = xJust;
    }
    return true;
  } catch (...) {
    return false;
  }
}
