// Assembly of the processed document nfeProc from a signed NF-e and its protocol.
#include "nfe/model/proc_nfe.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "dfe/conversion.h"

namespace {

constexpr std::string_view NameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

bool ContemMarcador(std::string_view t) {
  for (std::string_view m : {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"})
    if (t.find(m) != std::string_view::npos) return true;
  return false;
}

void Substituir(std::string &texto, std::string_view de, std::string_view para) {
  for (std::size_t p = texto.find(de); p != std::string::npos; p = texto.find(de, p + para.size()))
    texto.replace(p, de.size(), para);
}

std::string Aparado(std::string_view s) {
  std::size_t i = 0, f = s.size();
  while (i < f && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  while (f > i && static_cast<unsigned char>(s[f - 1]) <= ' ') --f;
  return std::string(s.substr(i, f - i));
}

// The text between the first `inicio` and the next `fim` after it; "" when either is missing.
std::string Entre(std::string_view texto, std::string_view inicio, std::string_view fim) {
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
  const std::string abre = "<" + std::string(tag) + ">";
  const std::string fecha = "</" + std::string(tag) + ">";
  return Elemento(tag, Entre(fonte, abre, fecha));
}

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
    std::size_t a = texto.find("<protNFe", pos);
    while (a != std::string_view::npos && a + 8 < texto.size() && texto[a + 8] != '>' &&
           texto[a + 8] != ' ')
      a = texto.find("<protNFe", a + 1);
    if (a == std::string_view::npos) return {};
    const std::size_t b = texto.find("</protNFe>", a);
    if (b == std::string_view::npos) return {};
    if (i == k) return std::string(texto.substr(a, b + 10 - a));
    pos = b + 10;
  }
}

// yyyy-mm-ddThh:nn:ss of a day count from 30/12/1899, to the nearest millisecond.
std::string FormatarDataHora(TDateTime dt) {
  const long long ms = std::llround(dt * 86400000.0);
  long long dias = ms / 86400000;
  long long resto = ms % 86400000;
  if (resto < 0) {
    resto += 86400000;
    --dias;
  }
  // Civil date from days since 1970-01-01 (30/12/1899 is 25569 days before it).
  long long z = dias - 25569 + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long ano = yoe + era * 400;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long dia = doy - (153 * mp + 2) / 5 + 1;
  const long long mes = mp < 10 ? mp + 3 : mp - 9;
  if (mes <= 2) ++ano;
  const long long seg = resto / 1000;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", ano, mes, dia,
                seg / 3600, (seg / 60) % 60, seg % 60);
  return buf;
}

}  // namespace

std::string XmlEscapado(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (char c : texto) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&#39;"; break;
      default: r += c;
    }
  }
  return r;
}

std::string FusoHorarioPadraoUF(std::string_view uf, TDateTime) {
  if (uf == "AC") return "-05:00";
  if (uf == "AM" || uf == "RR" || uf == "RO" || uf == "MT" || uf == "MS") return "-04:00";
  return "-03:00";
}

void TProcNFeGerador::wGrupo(std::string_view tag, bool identar) {
  const bool fecha = !tag.empty() && tag.front() == '/';
  if (fecha && identar) --nivel_;
  if (Opcoes.IdentarXML) {
    if (nivel_ > 0) ArquivoFormatoXML.append(static_cast<std::size_t>(nivel_ * Opcoes.TamanhoIdentacao), ' ');
    ArquivoFormatoXML.append("<").append(tag).append(">\r\n");
  } else {
    ArquivoFormatoXML.append("<").append(tag).append(">");
  }
  if (!fecha && identar) ++nivel_;
}

void TProcNFeGerador::wAlerta(std::string_view id, std::string_view tag, std::string_view descricao,
                              std::string_view alerta) {
  if (Aparado(alerta).empty()) return;
  std::string linha = ContemMarcador(Opcoes.FormatoAlerta)
                          ? Opcoes.FormatoAlerta
                          : "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  // The assembly writes its alerts before opening any group: the level path is empty.
  Substituir(linha, "%TAGNIVEL%", "");
  Substituir(linha, "%TAG%", tag);
  Substituir(linha, "%ID%", id);
  Substituir(linha, "%MSG%", alerta);
  Substituir(linha, "%DESCRICAO%", Aparado(descricao));
  ListaDeAlertas.push_back(std::move(linha));
}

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
  FusoHorario = o.FusoHorario;
}

bool TProcNFe::GerarXML() {
  Gerador.ListaDeAlertas.clear();
  if (XML_NFe.empty() && XML_prot.empty()) MontarPelosArquivos();

  // A processed document needs both parts; without one nothing is built.
  if (Gerador.ListaDeAlertas.empty()) {
    if (XML_NFe.empty()) Gerador.wAlerta("XR04", "NFE", "NFE", "Nenhum valor informado");
    if (XML_prot.empty()) Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", "Nenhum valor informado");
  }

  std::string elementoNFe;
  if (Gerador.ListaDeAlertas.empty()) {
    const std::size_t a = XML_NFe.find("<NFe xmlns");
    const std::size_t b = a == std::string::npos ? a : XML_NFe.find("</NFe>", a);
    if (b == std::string::npos)
      Gerador.wAlerta("XR04", "NFE", "NFE", "Conteúdo inválido");
    else
      elementoNFe = XML_NFe.substr(a, b + 6 - a);
  }

  if (!Gerador.ListaDeAlertas.empty()) return false;

  Gerador.ArquivoFormatoXML.clear();
  Gerador.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", false);
  Gerador.wGrupo("nfeProc versao=\"" + XmlEscapado(Versao) + "\" xmlns=\"" + std::string(NameSpaceNFe) + "\"",
                 true);
  Gerador.wTexto(elementoNFe);
  Gerador.wTexto(XML_prot);
  Gerador.wGrupo("/nfeProc", true);
  return true;
}

void TProcNFe::MontarPelosArquivos() {
  std::string nfe;
  std::string prot;
  bool dosCampos = false;

  if (!LerArquivo(PathNFe, nfe)) Gerador.wAlerta("XR04", "NFE", "NFE", "Arquivo não encontrado");
  chNFe = Entre(nfe, "Id=\"NFe", "\"");
  if (Aparado(chNFe).empty()) Gerador.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", "Nenhum valor informado");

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
        const std::string chave = Aparado(Entre(elemento, "<chNFe>", "</chNFe>"));
        const std::string protocolo = Aparado(Entre(elemento, "<nProt>", "</nProt>"));
        if (!chNFe.empty() && chave == chNFe && !protocolo.empty()) {
          nProt = protocolo;
          prot = elemento;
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
      const std::string situacao = Aparado(Entre(r, "<cStat>", "</cStat>"));
      const bool cancelada = situacao == "101" || situacao == "151" || situacao == "155";
      const std::string parte = cancelada ? Entre(r, "<infCanc", "</infCanc>") : Entre(r, "<infProt", "</infProt>");
      const std::string n = Entre(parte, "<nProt>", "</nProt>");
      prot = "<protNFe versao=\"" + XmlEscapado(Versao) + "\"><infProt Id=\"ID" + n + "\">" +
             CopiarElemento(r, "tpAmb") + CopiarElemento(r, "verAplic") + CopiarElemento(r, "chNFe") +
             CopiarElemento(parte, "dhRecbto") + CopiarElemento(parte, "nProt") +
             CopiarElemento(r, "digVal") + CopiarElemento(r, "cStat") + CopiarElemento(r, "xMotivo") +
             CopiarElemento(r, "cMsg") + CopiarElemento(r, "xMsg") + "</infProt></protNFe>";
    }
  }

  if (dosCampos) {
    std::string uf = verAplic.substr(0, 2);
    if (uf == "SV") {
      int codigo = 0;
      if (chNFe.size() >= 2 && std::isdigit(static_cast<unsigned char>(chNFe[0])) &&
          std::isdigit(static_cast<unsigned char>(chNFe[1])))
        codigo = (chNFe[0] - '0') * 10 + (chNFe[1] - '0');
      uf = CodigoIBGEParaSiglaUF(codigo);
    }
    const std::string id = nProt.find("ID") != std::string::npos ? nProt : "ID" + nProt;
    std::string recebimento = FormatarDataHora(dhRecbto);
    if (Versao >= "3.10") recebimento += (FusoHorario ? FusoHorario : FusoHorarioPadraoUF)(uf, dhRecbto);
    // The values go into text content, so they are escaped like every other field.
    prot = "<protNFe versao=\"" + XmlEscapado(Versao) + "\"><infProt Id=\"" + XmlEscapado(id) + "\">" +
           Elemento("tpAmb", TipoAmbienteParaTexto(tpAmb)) + Elemento("verAplic", XmlEscapado(verAplic)) +
           Elemento("chNFe", XmlEscapado(chNFe)) + Elemento("dhRecbto", recebimento) +
           Elemento("nProt", XmlEscapado(nProt)) + Elemento("digVal", XmlEscapado(digVal)) +
           Elemento("cStat", std::to_string(cStat)) + Elemento("xMotivo", XmlEscapado(xMotivo)) +
           Elemento("cMsg", std::to_string(cMsg)) + Elemento("xMsg", XmlEscapado(xMsg)) +
           "</infProt></protNFe>";
  }

  XML_NFe = nfe;
  XML_prot = prot;
}
