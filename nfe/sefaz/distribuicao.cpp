// distDFeInt and retDistDFeInt: the query by NSU, key or last NSU; docZip unpacked (Base64, gzip) and summarised.
#include "nfe/sefaz/distribuicao.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cctype>
#include <ctime>
#include <fstream>
#include <iterator>

#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "dfe/xml_document.h"
#include "dfe/xml_writer.h"
#include "platform/exception.h"

namespace {

// Builds the request that fetches fiscal documents addressed to a taxpayer, and reads the reply
// into a list of summaries. GerarXML writes exactly one query: by specific NSU, by key, or from
// the last NSU received. LerXml reads the reply header, then takes each docZip through Base64
// decoding, decompression and a second XML parse. What is filled in depends on the element found
// there: a summary, an event summary, a full processed document or a processed event. The small
// node readers share one convention: a missing parent is passed along as null, so nested lookups
// need no test at each step.
std::string Z15(const std::string &t) {
  const std::string d = TrimDFe(t);
  long long n = 0;
  // The limit of 18 digits keeps stoll within a long long. Empty or non-numeric text leaves n at
  // zero, which becomes fifteen zeros.
  bool numero = !d.empty() && d.size() <= 18;
  for (char c : d) numero = numero && std::isdigit(static_cast<unsigned char>(c));
  if (numero) n = std::stoll(d);
  std::string s = std::to_string(n);
  // Pads on the left: 123 becomes 000000000000123. Longer numbers are not cut.
  if (s.size() < 15) s.insert(0, 15 - s.size(), '0');
  return s;
}

std::string DecodificarBase64(const std::string &texto) {
  std::string limpo;
  // Line breaks and other characters outside the alphabet are dropped first, because the decoder
  // expects unbroken groups of four.
  for (char c : texto)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=') limpo += c;
  if (limpo.empty()) return "";
  // Decoding yields three bytes for every four characters, so a buffer as long as the input is
  // large enough.
  std::string out(limpo.size(), '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                reinterpret_cast<const unsigned char *>(limpo.data()), static_cast<int>(limpo.size()));
  if (n < 0) throw Exception("Conteúdo Base64 inválido no docZip");
  // EVP_DecodeBlock counts padding as decoded zero bytes, so they are trimmed here. TWE= decodes
  // to three bytes with one pad character, leaving the two bytes of Ma.
  size_t pad = 0;
  while (pad < 2 && limpo.size() > pad && limpo[limpo.size() - 1 - pad] == '=') ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

// No authorised NF-e comes near this once unpacked (SEFAZ takes no message above 500 KB); a docZip
// inflating beyond it is refused before it can take the till's memory and minutes.
constexpr size_t kLimiteDocumento = 4u << 20;

// False when the document would pass kLimiteDocumento; a damaged gzip raises.
bool Gunzip(const std::string &dados, std::string &out) {
  z_stream z{};
  // 15 is the largest window, and adding 32 makes zlib detect a gzip or zlib header by itself.
  if (inflateInit2(&z, 15 + 32) != Z_OK) throw Exception("Falha ao descompactar o docZip");
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  out.clear();
  char buf[16384];
  int rc;
  // Output is gathered 16 KB at a time and the size is tested after each piece, so the text passes
  // the limit by at most one buffer before the loop stops. Truncated input ends the loop too,
  // since inflate then stops returning Z_OK.
  do {
    z.next_out = reinterpret_cast<Bytef *>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  } while (rc == Z_OK && out.size() <= kLimiteDocumento);
  inflateEnd(&z);
  // Size is tested before the return code: an oversized document usually stops with rc still Z_OK
  // and would otherwise be reported as damaged.
  if (out.size() > kLimiteDocumento) {
    out.clear();
    return false;
  }
  if (rc != Z_STREAM_END) throw Exception("Falha ao descompactar o docZip");
  return true;
}

// Null in, null out. This is what allows chains such as Filho(Filho(inf, "total"), "ICMSTot") when
// a level is absent.
TVUDiXmlNode *Filho(TVUDiXmlNode *no, const std::string &nome) { return no ? no->Childrens().FindAnyNs(nome) : nullptr; }
std::string Texto(TVUDiXmlNode *no, const std::string &nome) {
  return ConteudoNo(Filho(no, nome), TTipoCampoNo::tcStr).AsString();
}
std::string Decodificado(TVUDiXmlNode *no, const std::string &nome) { return Texto(no, nome); }
int Inteiro(TVUDiXmlNode *no, const std::string &nome) {
  return static_cast<int>(ConteudoNo(Filho(no, nome), TTipoCampoNo::tcInt).AsInteger());
}
DfeDateTime DataHora(TVUDiXmlNode *no, const std::string &nome) {
  return ConteudoNo(Filho(no, nome), TTipoCampoNo::tcDatHor).AsDateTime();
}
// An issuer is identified by CNPJ or by CPF; the second is read only when the first is empty.
std::string Documento(TVUDiXmlNode *no) {
  std::string d = Texto(no, "CNPJ");
  return d.empty() ? Texto(no, "CPF") : d;
}
std::string ComDeclaracao(const std::string &x) {
  return x.rfind("<?xml", 0) == 0 ? x : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + x;
}
// Accepts the root itself as the match before looking among its children, so a document is found
// whether or not it sits inside a wrapper.
TVUDiXmlNode *Procurar(TVUDiXmlNode *raiz, const std::string &nome) {
  if (!raiz) return nullptr;
  if (raiz->LocalName() == nome) return raiz;
  return raiz->Childrens().FindAnyNs(nome);
}

}  // namespace

TDistDFeInt::TDistDFeInt(std::string Versao, std::string NameSpace, std::string TagGrupo, std::string TagConsChDFe,
                         std::string TagchDFe, bool GerarcUFAutor)
    : FVersao(std::move(Versao)), FNameSpace(std::move(NameSpace)), FTagGrupo(std::move(TagGrupo)),
      FTagConsChDFe(std::move(TagConsChDFe)), FTagchDFe(std::move(TagchDFe)), FGerarcUFAutor(GerarcUFAutor) {}

bool TDistDFeInt::GerarXML() {
  // Both the text and the alerts are emptied, so the object can generate again and the result
  // reflects this run only.
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.clear();
  if (!FTagGrupo.empty()) Gerador.wGrupo(FTagGrupo);
  // FNameSpace is inserted as it stands between the tag name and versao, so it must hold the whole
  // xmlns attribute and not just the address.
  Gerador.wGrupo("distDFeInt " + FNameSpace + " versao=\"" + FVersao + "\"");
  Gerador.wCampo(TpcnTipoCampo::tcStr, "A03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb), "Identificação do Ambiente");
  if (FGerarcUFAutor) Gerador.wCampo(TpcnTipoCampo::tcInt, "A04", "cUFAutor", 2, 2, 0, cUFAutor, "Sigla da UF");
  Gerador.wCampoCNPJCPF("A05", "A06", CNPJCPF, true, true);
  // The order sets the priority: a filled NSU wins over a key, and ultNSU is used only when both
  // are empty. An empty ultNSU is sent as fifteen zeros.
  if (!NSU.empty()) {
    Gerador.wGrupo("consNSU");
    Gerador.wCampo(TpcnTipoCampo::tcStr, "A10", "NSU", 1, 15, 1, Z15(NSU), "NSU específico");
    Gerador.wGrupo("/consNSU");
  } else if (!Chave.empty()) {
    Gerador.wGrupo(FTagConsChDFe);
    Gerador.wCampo(TpcnTipoCampo::tcStr, "A12", FTagchDFe, 44, 44, 1, Chave, "Chave do DFe");
    // An invalid key is still written, but the alert makes GerarXML return false, so the caller
    // must check the result before sending.
    if (!ConferirChaveAcesso(Chave)) Gerador.wAlerta("A12", FTagchDFe, "", "Chave do DFe inválida");
    Gerador.wGrupo("/" + FTagConsChDFe);
  } else {
    Gerador.wGrupo("distNSU");
    Gerador.wCampo(TpcnTipoCampo::tcStr, "A08", "ultNSU", 1, 15, 1, Z15(ultNSU), "Último NSU recebido pela Empresa");
    Gerador.wGrupo("/distNSU");
  }
  Gerador.wGrupo("/distDFeInt");
  if (!FTagGrupo.empty()) Gerador.wGrupo("/" + FTagGrupo);
  return Gerador.ListaDeAlertas.empty();
}

std::string TDistDFeInt::ObterNomeArquivo() {
  std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  char buf[32];
  // Local time to the second, giving names such as 20240131235959-con-dist-dfe.xml.
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &lt);
  return std::string(buf) + "-con-dist-dfe.xml";
}

bool TRetDistDFeInt::LerXMLFromFile(const std::string &CaminhoArquivo) {
  std::ifstream in(CaminhoArquivo, std::ios::binary);
  if (!in) return false;
  Leitor.Arquivo.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return LerXml();
}

bool TRetDistDFeInt::LerXml() {
  // The reply is kept as received, even when the parse below fails.
  XML = Leitor.Arquivo;
  TVUDiXmlDocument doc;
  try {
    doc.LoadFromXml(Leitor.Arquivo);
  } catch (...) {
    // Malformed reply XML gives false, as does a missing retDistDFeInt. Errors inside a docZip are
    // different: damaged Base64 or gzip raises out of this method.
    return false;
  }
  TVUDiXmlNode *r = Procurar(doc.Root(), "retDistDFeInt");
  if (!r) return false;
  bool ok = false;
  versao = ConteudoAtributo(r->Attributes().GetItem("versao"));
  tpAmb = TextoParaTipoAmbiente(ok, Texto(r, "tpAmb"));
  verAplic = Texto(r, "verAplic");
  cStat = Inteiro(r, "cStat");
  xMotivo = Texto(r, "xMotivo");
  dhResp = DataHora(r, "dhResp");
  ultNSU = Texto(r, "ultNSU");
  maxNSU = Texto(r, "maxNSU");
  TVUDiXmlNode *lote = Filho(r, "loteDistDFeInt");
  // Without the batch element, the docZip items are looked for directly under the reply.
  if (!lote) lote = r;
  // The key's tag follows the document type: with FtpDFe equal to CTe it is chCTe.
  const std::string ch = "ch" + FtpDFe;
  for (TVUDiXmlNode *z : lote->Childrens().FindAllAnyNs("docZip")) {
    TdocZipCollectionItem &item = *docZip.New();
    item.NSU = ConteudoAtributo(z->Attributes().GetItem("NSU"));
    item.schema = TextoParaSchemaDFe(ConteudoAtributo(z->Attributes().GetItem("schema")));
    item.InfZip = z->Content();
    std::string D;
    // An oversized document keeps its item, with NSU, schema and the reason in Erro, and reading
    // goes on with the next one. The caller should look at Erro before using the summaries, which
    // stay unfilled.
    if (!Gunzip(DecodificarBase64(item.InfZip), D)) {
      item.Erro = "Documento do NSU " + item.NSU + " recusado: excede " + std::to_string(kLimiteDocumento >> 20) +
                  " MB descompactado";
      continue;
    }
    TVUDiXmlDocument d;
    d.LoadFromXml(D);
    TVUDiXmlNode *raiz = d.Root();
    // The blocks from here on test the same root one after another. Each that matches replaces
    // item.XML with its own element.
    if (TVUDiXmlNode *res = Procurar(raiz, "res" + FtpDFe)) {
      item.XML = ComDeclaracao(res->OuterXml());
      TresDFe &s = item.resDFe;
      s.chDFe = Texto(res, ch);
      s.CNPJCPF = Documento(res);
      s.xNome = Decodificado(res, "xNome");
      s.IE = Texto(res, "IE");
      s.dhEmi = DataHora(res, "dhEmi");
      s.tpNF = TextoParaTipoNFe(ok, Texto(res, "tpNF"));
      s.vNF = ConteudoNo(Filho(res, "vNF"), TTipoCampoNo::tcDe2).AsCurrency();
      s.digVal = Texto(res, "digVal");
      s.dhRecbto = DataHora(res, "dhRecbto");
      s.nProt = Texto(res, "nProt");
      const std::string sit = Texto(res, "cSitNFe");
      // Codes 2, 3 and 4 are mapped one by one; anything else, including a missing element, reads
      // as authorised.
      s.cSitDFe = sit == "2" ? TSituacaoDFe::snDenegado : sit == "3" ? TSituacaoDFe::snCancelado
                              : sit == "4" ? TSituacaoDFe::snEncerrado : TSituacaoDFe::snAutorizado;
    }
    if (TVUDiXmlNode *res = Procurar(raiz, "resEvento")) {
      item.XML = ComDeclaracao(res->OuterXml());
      TresEvento &s = item.resEvento;
      s.cOrgao = Inteiro(res, "cOrgao");
      s.CNPJCPF = Documento(res);
      s.chDFe = Texto(res, ch);
      s.dhEvento = DataHora(res, "dhEvento");
      s.tpEvento = TextoParaTpEventoDFe(ok, Texto(res, "tpEvento"), FtpDFe);
      s.nSeqEvento = static_cast<int8_t>(Inteiro(res, "nSeqEvento"));
      s.xEvento = Decodificado(res, "xEvento");
      s.dhRecbto = DataHora(res, "dhRecbto");
      s.nProt = Texto(res, "nProt");
    }
    std::string minusc = MinusculasAsciiDFe(FtpDFe);
    TVUDiXmlNode *proc = nullptr;
    // For NFe the names tried are nfeProc, nfeOSProc, nfeSimpProc and GTVeProc. The first one
    // found is kept.
    for (const std::string &nome : {minusc + "Proc", minusc + "OSProc", minusc + "SimpProc", std::string("GTVeProc")})
      if (!proc) proc = Procurar(raiz, nome);
    if (proc) {
      item.XML = ComDeclaracao(proc->OuterXml());
      const std::string texto = proc->OuterXml();
      const auto id = texto.find("Id=\"" + FtpDFe);
      // The key is cut from the Id attribute of the raw text. For NFe the offset is 4 for Id and
      // its opening quote plus 3 for the prefix, so the 44 characters after them are taken.
      if (id != std::string::npos) item.resDFe.chDFe = texto.substr(id + 4 + FtpDFe.size(), 44);
      TVUDiXmlNode *dfe = Filho(proc, FtpDFe);
      // The CTe element is spelled infCte, with a small t, so it cannot be composed from the type
      // as the others are.
      TVUDiXmlNode *inf = Filho(dfe, FtpDFe == "CTe" ? "infCte" : "inf" + FtpDFe);
      TVUDiXmlNode *emit = Filho(inf, "emit");
      item.resDFe.CNPJCPF = Documento(emit);
      item.resDFe.xNome = Decodificado(emit, "xNome");
      item.resDFe.IE = Texto(emit, "IE");
      TVUDiXmlNode *ide = Filho(inf, "ide");
      item.resDFe.dhEmi = DataHora(ide, "dhEmi");
      // When dhEmi gives no date, the date-only dEmi is read instead.
      if (item.resDFe.dhEmi.Serial == 0) item.resDFe.dhEmi = ConteudoNo(Filho(ide, "dEmi"), TTipoCampoNo::tcDat).AsDateTime();
      item.resDFe.tpNF = TextoParaTipoNFe(ok, Texto(ide, "tpNF"));
      TVUDiXmlNode *tot = Filho(Filho(inf, "total"), "ICMSTot");
      // The value is looked for under ICMSTot, or directly under total when that group is absent.
      item.resDFe.vNF = ConteudoNo(Filho(tot ? tot : Filho(inf, "total"), "vNF"), TTipoCampoNo::tcDe2).AsCurrency();
      TVUDiXmlNode *prot = Filho(Filho(proc, "prot" + FtpDFe), "infProt");
      item.resDFe.digVal = Texto(prot, "digVal");
      item.resDFe.dhRecbto = DataHora(prot, "dhRecbto");
      item.resDFe.nProt = Texto(prot, "nProt");
      // The situation comes from the protocol's status code. A code not listed leaves the item's
      // initial situation unchanged.
      switch (Inteiro(prot, "cStat")) {
        case 100: item.resDFe.cSitDFe = TSituacaoDFe::snAutorizado; break;
        case 101: item.resDFe.cSitDFe = TSituacaoDFe::snCancelado; break;
        case 110: item.resDFe.cSitDFe = TSituacaoDFe::snDenegado; break;
        case 132: item.resDFe.cSitDFe = TSituacaoDFe::snEncerrado; break;
        default: break;
      }
    }
    if (TVUDiXmlNode *pe = Procurar(raiz, "procEvento" + FtpDFe)) {
      item.XML = ComDeclaracao(pe->OuterXml());
      TprocEvento &p = item.procEvento;
      TVUDiXmlNode *inf = Filho(Filho(pe, "evento"), "infEvento");
      // inf is dereferenced directly here, hence the test; the reads below go through Filho, which
      // accepts null.
      p.Id = inf ? ConteudoAtributo(inf->Attributes().GetItem("Id")) : "";
      p.cOrgao = Inteiro(inf, "cOrgao");
      p.tpAmb = TextoParaTipoAmbiente(ok, Texto(inf, "tpAmb"));
      p.CNPJ = Documento(inf);
      p.chDFe = Texto(inf, ch);
      p.dhEvento = DataHora(inf, "dhEvento");
      p.tpEvento = TextoParaTpEventoDFe(ok, Texto(inf, "tpEvento"), FtpDFe);
      p.nSeqEvento = Inteiro(inf, "nSeqEvento");
      p.verEvento = Texto(inf, "verEvento");
      if (TVUDiXmlNode *det = Filho(inf, "detEvento")) {
        p.detEvento.versao = ConteudoAtributo(det->Attributes().GetItem("versao"));
        p.detEvento.nProt = Texto(det, "nProt");
        p.detEvento.xJust = Decodificado(det, "xJust");
        p.detEvento.xCorrecao = Decodificado(det, "xCorrecao");
        p.detEvento.descEvento = Decodificado(det, "descEvento");
        p.detEvento.tpAutor = Inteiro(det, "tpAutor");
        p.detEvento.verAplic = Texto(det, "verAplic");
      }
      TVUDiXmlNode *ret = Filho(pe, "retEvento");
      // The event's answer may be named with or without the type suffix, so the plain name is
      // tried first. If neither exists, the lookup below gives null and RetinfEvento is left as it
      // was.
      if (!ret) ret = Filho(pe, "retEvento" + FtpDFe);
      if (TVUDiXmlNode *ri = Filho(ret, "infEvento")) {
        TprocEvento_RetInfEvento &r2 = p.RetinfEvento;
        r2.Id = ConteudoAtributo(ri->Attributes().GetItem("Id"));
        r2.tpAmb = TextoParaTipoAmbiente(ok, Texto(ri, "tpAmb"));
        r2.verAplic = Texto(ri, "verAplic");
        r2.cOrgao = Inteiro(ri, "cOrgao");
        r2.cStat = Inteiro(ri, "cStat");
        r2.xMotivo = Decodificado(ri, "xMotivo");
        r2.chDFe = Texto(ri, ch);
        r2.tpEvento = TextoParaTpEventoDFe(ok, Texto(ri, "tpEvento"), FtpDFe);
        r2.xEvento = Decodificado(ri, "xEvento");
        r2.nSeqEvento = Inteiro(ri, "nSeqEvento");
        r2.CNPJDest = Texto(ri, "CNPJDest");
        r2.dhRegEvento = DataHora(ri, "dhRegEvento");
        r2.nProt = Texto(ri, "nProt");
      }
    }
  }
  return true;
}
