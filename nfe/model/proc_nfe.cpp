// Assembly of the processed document nfeProc from a signed NF-e and its protocol.
#include "nfe/model/proc_nfe.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include "dfe/conversion.h"
#include "dfe/dfe_text.h"
#include "platform/time_zone.h"

namespace {

// Assembles the processed document by slicing and joining text, without an XML parser. GerarXML
// works from XML_NFe and XML_prot; only when both are empty does it call MontarPelosArquivos,
// which fills them from the files named in the path properties or from the protocol properties.
// Problems go into Gerador.ListaDeAlertas, and that list is also the gate: output is written only
// while it is empty. The two texts stay in the object after a call, so they must be emptied before
// it can build from other files.
constexpr std::string_view NameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

// The text between the first `inicio` and the next `fim` after it; "" when either is missing.
std::string Entre(std::string_view texto, std::string_view inicio, std::string_view fim) {
  // For "<a>5</a>" with "<a>" and "</a>", a is 0 and b is 4, so one character is taken from
  // position 3: "5". An element that is present but empty also gives "", so callers cannot tell it
  // from a missing one.
  const std::size_t a = texto.find(inicio);
  if (a == std::string_view::npos) return {};
  const std::size_t b = texto.find(fim, a + inicio.size());
  if (b == std::string_view::npos) return {};
  return std::string(texto.substr(a + inicio.size(), b - a - inicio.size()));
}

std::string Elemento(std::string_view tag, std::string_view valor) {
  std::string r;
  r.append("<").append(tag).append(">").append(valor).append("</").append(tag).append(">");
  return r;
}

// An element copied from a source text (written empty when the source lacks it).
std::string CopiarElemento(std::string_view fonte, std::string_view tag) {
  // The opening tag is matched with its ">", so an element carrying attributes is not found. The
  // value is already XML text and is copied without escaping; escaping it again would turn "&amp;"
  // into "&amp;amp;".
  const std::string abre = "<" + std::string(tag) + ">";
  const std::string fecha = "</" + std::string(tag) + ">";
  return Elemento(tag, Entre(fonte, abre, fecha));
}

// On failure conteudo is left untouched, so the callers' empty strings stay empty. An empty file
// still counts as read.
bool LerArquivo(const std::string &caminho, std::string &conteudo) {
  if (caminho.empty()) return false;
  std::ifstream f(caminho, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  conteudo = s.str();
  return true;
}

// The k-th (0-based) protNFe element of a reply, tags included; "" when there is none.
std::string ElementoProtNFe(std::string_view texto, int k) {
  std::size_t pos = 0;
  for (int i = 0;; ++i) {
    // "<protNFe" is 8 characters long, and the one after it must be ">" or a space; otherwise the
    // match is the start of a longer tag name and the search moves on.
    std::size_t a = texto.find("<protNFe", pos);
    while (a != std::string_view::npos && a + 8 < texto.size() && texto[a + 8] != '>' &&
           texto[a + 8] != ' ')
      a = texto.find("<protNFe", a + 1);
    if (a == std::string_view::npos) return {};
    const std::size_t b = texto.find("</protNFe>", a);
    if (b == std::string_view::npos) return {};
    // The 10 is the length of "</protNFe>", which keeps the closing tag in the result.
    if (i == k) return std::string(texto.substr(a, b + 10 - a));
    pos = b + 10;
  }
}

// yyyy-mm-ddThh:nn:ss, to the nearest second as the date-time service decodes it.
std::string FormatarDataHora(const DfeDateTime &dt) {
  int ano, mes, dia, hora, minuto, segundo;
  dt.Decode(ano, mes, dia, hora, minuto, segundo);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", ano, mes, dia, hora, minuto, segundo);
  return buf;
}

// The UTC offset of the state at a local moment, by the program's time-zone setting.
std::string FusoDoRecebimento(const std::string &uf, const DfeDateTime &local) {
  const TTimeZoneConf &conf = TimeZoneDoPrograma();
  switch (conf.ModoDeteccao) {
    case TTimeZoneModoDeteccao::tzManual: return conf.TimeZoneStr;
    case TTimeZoneModoDeteccao::tzSistema: return FusoHorarioDoSistema();
    case TTimeZoneModoDeteccao::tzPCN: break;
  }
  // Serial counts days, and 25569 is the day number of 1970-01-01. A Serial of 25570.5 gives 1.5
  // days, or 129600 seconds, which is noon on 2 January 1970.
  const auto segundos = static_cast<long long>(std::llround((local.Serial - 25569.0) * 86400.0));
  const std::chrono::sys_seconds comoUtc{std::chrono::seconds(segundos)};
  int minutos = 0;
  // The offset depends on the UTC moment, but only the local one is known. The first lookup treats
  // local time as UTC to get a near offset, and the second uses the corrected moment. With -180
  // minutes, 12:00 local becomes 15:00 UTC.
  LerFusoHorario(FusoHorarioUF(uf, comoUtc), minutos);
  return FusoHorarioUF(uf, comoUtc - std::chrono::minutes(minutos));
}

}  // namespace

TProcNFe::TProcNFe() {
  // The wrapper tags take no part in the alerts' level path, so a reused object's alerts stay clean.
  Gerador.FIgnorarTagNivel = "|?xml version|nfeProc versao|";
}

// Delegating to the default constructor gives the copy's generator its ignored-tag setting, which
// Assign does not carry over.
TProcNFe::TProcNFe(const TProcNFe &origem) : TProcNFe() { Assign(origem); }

// The list is kept by hand: a property added to the class must be added here too, or copies and
// assignments silently drop it.
void TProcNFe::Assign(const TProcNFe &o) {
  PathNFe = o.PathNFe;
  PathRetConsReciNFe = o.PathRetConsReciNFe;
  PathRetConsSitNFe = o.PathRetConsSitNFe;
  tpAmb = o.tpAmb;
  verAplic = o.verAplic;
  chNFe = o.chNFe;
  dhRecbto = o.dhRecbto;
  nProt = o.nProt;
  digVal = o.digVal;
  cStat = o.cStat;
  xMotivo = o.xMotivo;
  Versao = o.Versao;
  cMsg = o.cMsg;
  xMsg = o.xMsg;
  XML_NFe = o.XML_NFe;
  XML_prot = o.XML_prot;
}

bool TProcNFe::GerarXML() {
  Gerador.ListaDeAlertas.clear();
  // With just one of the texts set, no file is read, and the missing one is reported as an alert
  // below.
  if (XML_NFe.empty() && XML_prot.empty()) MontarPelosArquivos();

  // A processed document needs both parts; without one nothing is built.
  if (Gerador.ListaDeAlertas.empty()) {
    if (XML_NFe.empty()) Gerador.wAlerta("XR04", "NFE", "NFE", "Nenhum valor informado");
    if (XML_prot.empty()) Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", "Nenhum valor informado");
  }

  std::string elementoNFe;
  if (Gerador.ListaDeAlertas.empty()) {
    const std::size_t a = XML_NFe.find("<NFe xmlns");
    // b becomes npos when either tag is missing, so one test covers both cases. Starting at "<NFe
    // xmlns" drops whatever precedes the element, such as an XML declaration, which may not appear
    // inside nfeProc.
    const std::size_t b = a == std::string::npos ? a : XML_NFe.find("</NFe>", a);
    if (b == std::string::npos)
      Gerador.wAlerta("XR04", "NFE", "NFE", "Conteúdo inválido");
    else
      elementoNFe = XML_NFe.substr(a, b + 6 - a);
  }

  // Leaving here keeps the earlier content of ArquivoFormatoXML, so callers must check the result
  // before using it.
  if (!Gerador.ListaDeAlertas.empty()) return false;

  Gerador.ArquivoFormatoXML.clear();
  Gerador.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
  Gerador.wGrupo("nfeProc versao=\"" + EscaparXmlDFe(Versao) + "\" xmlns=\"" + std::string(NameSpaceNFe) + "\"",
                 "", true);
  // The element is handed over exactly as sliced, because a change to signed content would
  // invalidate its signature.
  Gerador.wTexto(elementoNFe);
  Gerador.wTexto(XML_prot);
  Gerador.wGrupo("/nfeProc", "", true);
  return true;
}

// Takes the protocol from one of three sources: a receipt reply, a status reply or the object's
// own properties. With both reply paths set no source applies, prot stays empty and GerarXML
// reports the missing protocol.
void TProcNFe::MontarPelosArquivos() {
  std::string nfe;
  std::string prot;
  bool dosCampos = false;

  if (!LerArquivo(PathNFe, nfe)) Gerador.wAlerta("XR04", "NFE", "NFE", "Arquivo não encontrado");
  // The key always comes from the file and replaces a chNFe set by the caller; it becomes empty
  // when the file could not be read.
  chNFe = Entre(nfe, "Id=\"NFe", "\"");
  if (TrimDFe(chNFe).empty()) Gerador.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", "Nenhum valor informado");

  if (PathRetConsReciNFe.empty() && PathRetConsSitNFe.empty()) {
    if (!chNFe.empty() || !nProt.empty())
      dosCampos = true;
    else
      Gerador.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", "Arquivo não encontrado");
  }

  if (!PathRetConsReciNFe.empty() && PathRetConsSitNFe.empty() && !dosCampos) {
    std::string recibo;
    if (!LerArquivo(PathRetConsReciNFe, recibo)) {
      Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", "Arquivo não encontrado");
    } else {
      for (int k = 0;; ++k) {
        const std::string elemento = ElementoProtNFe(recibo, k);
        if (elemento.empty()) break;
        // Only this document's own protocol counts: an nProt set before the call
        // must not attach another document's protNFe.
        const std::string chave = TrimDFe(Entre(elemento, "<chNFe>", "</chNFe>"));
        const std::string protocolo = TrimDFe(Entre(elemento, "<nProt>", "</nProt>"));
        if (!chNFe.empty() && chave == chNFe && !protocolo.empty()) {
          nProt = protocolo;
          prot = elemento;
          // Each element skipped before the match left an alert. A match needs a key read from the
          // NF-e file, so only those alerts can be in the list here, and they would otherwise
          // block the output.
          Gerador.ListaDeAlertas.clear();
          break;
        }
        Gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", "Nenhum valor informado");
      }
    }
  }

  if (!PathRetConsSitNFe.empty() && PathRetConsReciNFe.empty() && !dosCampos) {
    std::string r;
    if (!LerArquivo(PathRetConsSitNFe, r)) {
      Gerador.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", "Arquivo não encontrado");
    } else {
      const std::string situacao = TrimDFe(Entre(r, "<cStat>", "</cStat>"));
      const bool cancelada = situacao == "101" || situacao == "151" || situacao == "155";
      // These three status codes take the date and protocol number from infCanc instead of
      // infProt. The remaining values are the first occurrence in the whole reply.
      const std::string parte = cancelada ? Entre(r, "<infCanc", "</infCanc>") : Entre(r, "<infProt", "</infProt>");
      const std::string n = Entre(parte, "<nProt>", "</nProt>");
      prot = "<protNFe versao=\"" + EscaparXmlDFe(Versao) + "\"><infProt Id=\"ID" + n + "\">" +
             CopiarElemento(r, "tpAmb") + CopiarElemento(r, "verAplic") + CopiarElemento(r, "chNFe") +
             CopiarElemento(parte, "dhRecbto") + CopiarElemento(parte, "nProt") +
             CopiarElemento(r, "digVal") + CopiarElemento(r, "cStat") + CopiarElemento(r, "xMotivo") +
             CopiarElemento(r, "cMsg") + CopiarElemento(r, "xMsg") + "</infProt></protNFe>";
    }
  }

  if (dosCampos) {
    // The first two letters of verAplic serve as the state. When they are "SV" the state comes
    // from the key instead: one starting with "35" gives 3 * 10 + 5 = 35, which is SP.
    std::string uf = verAplic.substr(0, 2);
    if (uf == "SV") {
      int codigo = 0;
      if (chNFe.size() >= 2 && std::isdigit(static_cast<unsigned char>(chNFe[0])) &&
          std::isdigit(static_cast<unsigned char>(chNFe[1])))
        codigo = (chNFe[0] - '0') * 10 + (chNFe[1] - '0');
      uf = CodigoIBGEParaSiglaUF(codigo);
    }
    // The prefix is added only when nProt does not already contain it, so "135" becomes "ID135"
    // and "ID135" stays as it is.
    const std::string id = nProt.find("ID") != std::string::npos ? nProt : "ID" + nProt;
    std::string recebimento = FormatarDataHora(dhRecbto);
    // The versions are compared as text: "2.00" sorts before "3.10" and gets no UTC offset, while
    // "4.00" gets one.
    if (Versao >= "3.10") recebimento += FusoDoRecebimento(uf, dhRecbto);
    // The values go into text content, so they are escaped like every other field.
    prot = "<protNFe versao=\"" + EscaparXmlDFe(Versao) + "\"><infProt Id=\"" + EscaparXmlDFe(id) + "\">" +
           Elemento("tpAmb", TipoAmbienteParaTexto(tpAmb)) + Elemento("verAplic", EscaparXmlDFe(verAplic)) +
           Elemento("chNFe", EscaparXmlDFe(chNFe)) + Elemento("dhRecbto", recebimento) +
           Elemento("nProt", EscaparXmlDFe(nProt)) + Elemento("digVal", EscaparXmlDFe(digVal)) +
           Elemento("cStat", std::to_string(cStat)) + Elemento("xMotivo", EscaparXmlDFe(xMotivo)) +
           Elemento("cMsg", std::to_string(cMsg)) + Elemento("xMsg", EscaparXmlDFe(xMsg)) +
           "</infProt></protNFe>";
  }

  XML_NFe = nfe;
  XML_prot = prot;
}
