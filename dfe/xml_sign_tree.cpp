// libxml2 tree steps of the XML signers.
#include "dfe/xml_sign_tree.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstring>

#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"

namespace xmlsign {

namespace {

const xmlChar *X(const std::string &s) { return reinterpret_cast<const xmlChar *>(s.c_str()); }

}  // namespace

// Without an encoding argument, libxml2 goes by the text's own declaration or byte order mark, and
// by UTF-8 when there is neither. The caller owns the tree.
_xmlDoc *LerDocumento(const std::string &xml) {
  return xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
}

void LiberarDocumento(_xmlDoc *doc) {
  if (doc) xmlFreeDoc(doc);
}

// Cuts at the first colon: "ds:Signature" gives "Signature", and a name without a colon comes back
// whole.
std::string LocalSemPrefixo(const std::string &nome) {
  auto p = nome.find(':');
  return p == std::string::npos ? nome : nome.substr(p + 1);
}

// libxml2 keeps the prefix apart from the name, so `nome` must be the local name, in the same
// case. An empty `ns` accepts an element of whatever namespace; otherwise the URI must be equal,
// and an element without a namespace fails.
bool NoConfere(_xmlNode *node, const std::string &nome, const std::string &ns) {
  if (!node || node->type != XML_ELEMENT_NODE || !node->name) return false;
  if (nome != reinterpret_cast<const char *>(node->name)) return false;
  if (ns.empty()) return true;
  return node->ns && node->ns->href && ns == reinterpret_cast<const char *>(node->ns->href);
}

// Depth-first search in document order, the start included, so the first match wins. A name that
// is empty after trimming returns the start itself, which callers must expect; null means not
// found.
_xmlNode *BuscarElemento(_xmlNode *inicio, const std::string &nome, const std::string &ns) {
  std::string n = nome;
  n.erase(0, n.find_first_not_of(" \t"));
  n.erase(n.find_last_not_of(" \t") + 1);
  if (n.empty() || !inicio) return inicio;
  if (NoConfere(inicio, n, ns)) return inicio;
  for (xmlNodePtr c = inicio->children; c; c = c->next) {
    if (NoConfere(c, n, ns)) return c;
    if (xmlNodePtr f = BuscarElemento(c, n, ns); f && f != c) return f;
  }
  return nullptr;
}

// Looks for the signature beside infElement first, then as the last child of the root. Null means
// there is none, and the signer then inserts its template.
_xmlNode *LocalizarNoAssinatura(_xmlDoc *doc, const std::string &infElement, const std::string &nome, const std::string &ns) {
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (!root) return nullptr;
  std::string local = LocalSemPrefixo(infElement);
  if (!local.empty()) {
    xmlNodePtr info = BuscarElemento(root, local, "");
    // When infElement is the root, its parent is the document node and not an element, so the
    // search falls through to the root's last child.
    if (info && info->parent && info->parent->type == XML_ELEMENT_NODE) {
      // Read from the last sibling back to infElement: of two signatures after it, the later one
      // is returned.
      for (xmlNodePtr c = info->parent->last; c && c != info; c = c->prev)
        if (NoConfere(c, nome, ns)) return c;
      for (xmlNodePtr c = info->next; c; c = c->next)
        if (NoConfere(c, nome, ns)) return c;
    }
  }
  if (NoConfere(root->last, nome, ns)) return root->last;
  for (xmlNodePtr c = root->next; c; c = c->next)
    if (NoConfere(c, nome, ns)) return c;
  return nullptr;
}

_xmlNode *InserirTemplateAssinatura(_xmlDoc *doc, const std::string &modelo, const std::string &docElement) {
  // The wrapper gives the template a single root, so it may hold several nodes side by side. It
  // must declare the prefixes it uses, since it is parsed apart from the document.
  std::string wrapped = "<a>" + modelo + "</a>";
  xmlDocPtr tmp = xmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!tmp) throw EVUDiDFeException(AnexarErroLibXml2("Erro: Falha ao interpretar o XML \"xmlParseDoc\""));
  xmlNodePtr root = xmlDocGetRootElement(doc);
  // An empty docElement puts the template at the end of the root; a name that is not found is an
  // error and not a fallback to the root.
  xmlNodePtr alvo = docElement.empty() ? root : BuscarElemento(root, LocalSemPrefixo(docElement), "");
  if (!alvo) {
    xmlFreeDoc(tmp);
    throw EVUDiDFeException("Nenhum elemento encontrado");
  }
  xmlNodePtr primeiro = nullptr;
  for (xmlNodePtr c = xmlDocGetRootElement(tmp)->children; c; c = c->next) {
    // A deep copy made for `doc`: the temporary tree is freed below, and its nodes and strings go
    // with it.
    xmlNodePtr copia = xmlDocCopyNode(c, doc, 1);
    if (!copia) {
      xmlFreeDoc(tmp);
      throw EVUDiDFeException("Erro ao selecionar os elementos do XML.");
    }
    xmlAddChild(alvo, copia);
    if (!primeiro && copia->type == XML_ELEMENT_NODE) primeiro = copia;
  }
  xmlFreeDoc(tmp);
  return primeiro;
}

namespace {

// Inclusive C14N of the document subset made of `apex` and everything under it: the apex
// carries every namespace in scope, as if the subtree stood alone, with nothing copied.
int DentroDaSubarvore(void *apex, xmlNodePtr node, xmlNodePtr parent) {
  // A namespace node is an xmlNs: only its element (`parent`) has a place in the tree.
  xmlNodePtr n = node && node->type == XML_NAMESPACE_DECL ? parent : node;
  // The apex itself counts as inside. A node elsewhere climbs past the document to null and is
  // left out.
  for (; n; n = n->parent)
    if (n == apex) return 1;
  return 0;
}

}  // namespace

// Inclusive C14N 1.0 without comments. A null node or the root takes the whole document; another
// node is written as a subset, through the filter above. An empty result is treated as a failure,
// so the text returned is never empty.
std::string CanonizarNo(_xmlDoc *doc, _xmlNode *node) {
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (!root) throw EVUDiDFeException("Erro: Falha ao localizar o nó Raiz");
  xmlChar *out = nullptr;
  int n = 0;
  if (node && node != root) {
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    if (!buf) throw EVUDiDFeException("Erro ao selecionar os elementos do XML.");
    int rc = xmlC14NExecute(doc, DentroDaSubarvore, node, XML_C14N_1_0, nullptr, 0, buf);
    if (rc >= 0 && xmlOutputBufferGetSize(buf) > 0) {
      n = static_cast<int>(xmlOutputBufferGetSize(buf));
      // The content belongs to the output buffer, so it is copied before the buffer is closed.
      out = xmlStrndup(xmlOutputBufferGetContent(buf), n);
    }
    xmlOutputBufferClose(buf);
  } else {
    n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &out);
  }
  // Both branches meet here: a failed subset leaves n at 0 and `out` null, and a failed dump
  // returns a negative n.
  if (n <= 0 || !out) {
    if (out) xmlFree(out);
    throw EVUDiDFeException("Erro ao aplicar transformação C14N");
  }
  std::string texto(reinterpret_cast<char *>(out), static_cast<std::size_t>(n));
  xmlFree(out);
  return texto;
}

// Takes the first element with that local name, whatever its namespace or prefix; an empty name
// means the whole document.
std::string CanonizarElemento(_xmlDoc *doc, const std::string &nome) {
  std::string local = LocalSemPrefixo(nome);
  if (local.empty()) return CanonizarNo(doc, nullptr);
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (!root) throw EVUDiDFeException("Erro: Falha ao localizar o nó Raiz");
  xmlNodePtr node = BuscarElemento(root, local, "");
  if (!node) throw EVUDiDFeException("Erro: Falha ao localizar o nó de Assinatura");
  return CanonizarNo(doc, node);
}

namespace {

// Output callback for xmlSaveToIO. Returning n tells libxml2 that the whole block was taken.
int AnexarAoTexto(void *texto, const char *bytes, int n) {
  static_cast<std::string *>(texto)->append(bytes, static_cast<std::size_t>(n));
  return n;
}

}  // namespace

std::string SalvarDocumento(_xmlDoc *doc, std::size_t previsto) {
  // Written straight into the text, not into a growing buffer copied at the end.
  std::string out;
  out.reserve(previsto);
  xmlSaveCtxtPtr ctx = xmlSaveToIO(AnexarAoTexto, nullptr, &out, "UTF-8", XML_SAVE_NO_EMPTY);
  if (!ctx) return out;
  xmlSaveDoc(ctx, doc);
  // The library buffers its output, so the text is complete only after xmlSaveClose flushes it
  // into `out`.
  xmlSaveClose(ctx);
  return out;
}

// Writes the node and what is under it, without an XML declaration. Namespaces declared on its
// ancestors are not repeated, so the result may not parse alone if it uses their prefixes.
std::string SalvarNo(_xmlDoc *doc, _xmlNode *node) {
  xmlBufferPtr buf = xmlBufferCreate();
  xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_EMPTY | XML_SAVE_NO_DECL);
  (void)doc;
  xmlSaveTree(ctx, node);
  xmlSaveClose(ctx);
  std::string out(reinterpret_cast<const char *>(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return out;
}

// xmlNodeSetContent reads its argument as markup text with entity references. Escaping first keeps
// the text literal: "a&b" goes in as "a&amp;b" and is "a&b" again in the tree.
void DefinirConteudo(_xmlNode *node, const std::string &texto) {
  xmlChar *esc = xmlEncodeSpecialChars(node->doc, X(texto));
  xmlNodeSetContent(node, esc);
  xmlFree(esc);
}

// Joins the text of the node and its descendants; the library's copy is freed here, and null
// becomes an empty string.
std::string ConteudoDe(_xmlNode *node) {
  xmlChar *c = xmlNodeGetContent(node);
  std::string out = c ? reinterpret_cast<const char *>(c) : "";
  if (c) xmlFree(c);
  return out;
}

// Returns the text unchanged when the library has no error on record. The message comes as libxml2
// words it, usually with a line feed at its end.
std::string AnexarErroLibXml2(const std::string &texto) {
  xmlErrorPtr e = xmlGetLastError();
  if (!e) return texto;
  std::string out = texto + " --> " + std::to_string(e->code);
  if (e->message) out += std::string(" - ") + e->message;
  return out;
}

std::string SemQuebras(const std::string &xml) {
  // Most texts hold no line break: two fast scans spare the character-by-character pass.
  if (!std::memchr(xml.data(), '\n', xml.size()) && !std::memchr(xml.data(), '\r', xml.size())) return xml;
  std::string out = xml;
  out.erase(std::remove_if(out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }), out.end());
  return out;
}

namespace {

// Where the reading of a text stands: enough of the markup to know whether a position is inside a start tag.
struct TLeituraMarcacao {
  // Conteudo is between tags, Abertura just after "<", Nome in a start tag's name, Etiqueta in the
  // rest of that tag, Atributo inside a quoted value, and Fim in an end tag. The state outlives a
  // call to Ler, so a stretch may stop halfway through a tag.
  enum class Estado { Conteudo, Abertura, Nome, Etiqueta, Atributo, Fim, Comentario, CData, Instrucao };
  Estado estado = Estado::Conteudo;
  // Offsets into the text given to Ler, end excluded; they hold the name of the last start tag
  // read.
  size_t nomeInicio = 0, nomeFim = 0;
  // The quote that opened the current value. The other kind of quote, like "/" or ">", is plain
  // data until this one returns.
  char aspa = 0;
  bool barra = false;    // the start tag's last character read was "/"
  bool incerto = false;  // a declaration, or a mark cut by the end of the stretch

  // Reads s[p, fim): the characters there are known to be the same in both texts.
  void Ler(std::string_view s, size_t p, size_t fim) {
    // Moves p past the mark and returns true. If the mark is not in the stretch, consumes the rest
    // and leaves the state as it is.
    auto ate = [&](std::string_view marca) {
      const size_t q = s.substr(0, fim).find(marca, p);
      if (q == std::string_view::npos) {
        p = fim;
        return false;
      }
      p = q + marca.size();
      return true;
    };
    while (p < fim && !incerto) {
      switch (estado) {
        case Estado::Conteudo:
          if (ate("<")) estado = Estado::Abertura;
          break;
        case Estado::Abertura: {
          const std::string_view resto = s.substr(p, fim - p);
          if (resto[0] == '/') {
            estado = Estado::Fim;
            ++p;
          } else if (resto[0] == '?') {
            estado = Estado::Instrucao;
            ++p;
          } else if (resto[0] == '!') {
            if (resto.substr(0, 3) == "!--") {
              estado = Estado::Comentario;
              p += 3;
            } else if (resto.substr(0, 8) == "![CDATA[") {
              estado = Estado::CData;
              p += 8;
            } else {
              // Also reached by "!-" or "![CD" at the end of a stretch, where the kind of markup
              // cannot be told yet.
              incerto = true;
            }
          } else if (resto[0] == '>') {
            incerto = true;
          } else {
            estado = Estado::Nome;
            nomeInicio = p;
          }
          break;
        }
        case Estado::Nome:
          while (p < fim && s[p] != ' ' && s[p] != '>' && s[p] != '/' && s[p] != '\t' && s[p] != '\r' && s[p] != '\n') ++p;
          nomeFim = p;
          // A stretch that ends with the name stays in Nome, with nomeFim at its end. That is the
          // usual case for an empty element without attributes, where the texts part right after
          // the name.
          if (p < fim) estado = Estado::Etiqueta;
          barra = false;
          break;
        case Estado::Etiqueta: {
          // Attribute names and blanks are skipped to the next quote, bar or end of the tag.
          const size_t q = s.substr(0, fim).find_first_of("\"'/>", p);
          if (q == std::string_view::npos) {
            barra = false;
            p = fim;
            break;
          }
          p = q;
          const char c = s[p++];
          barra = c == '/';
          if (c == '"' || c == '\'') {
            aspa = c;
            estado = Estado::Atributo;
          } else if (c == '>') {
            estado = Estado::Conteudo;
          }
          break;
        }
        case Estado::Atributo:
          if (ate(std::string_view(&aspa, 1))) estado = Estado::Etiqueta;
          break;
        case Estado::Fim:
          if (ate(">")) estado = Estado::Conteudo;
          break;
        case Estado::Comentario:
          if (ate("-->")) estado = Estado::Conteudo;
          break;
        case Estado::CData:
          if (ate("]]>")) estado = Estado::Conteudo;
          break;
        case Estado::Instrucao:
          if (ate("?>")) estado = Estado::Conteudo;
          break;
      }
    }
  }
};

// Whether, past its declaration, the well-formed text holds no comment, CDATA section, instruction or
// declaration: its every "<" then opens a tag.
bool SoEtiquetas(std::string_view s) {
  constexpr size_t npos = std::string_view::npos;
  size_t desde = 0;
  if (s.substr(0, 2) == "<?") {
    desde = ProcurarTextoDFe(s, "?>");
    // The declaration must hold no other "<". `desde` stays on its "?>", so the searches below
    // start past its own "<?" and do not count it.
    if (desde == npos || s.substr(1, desde).find('<') != npos) return false;
  }
  return ProcurarTextoDFe(s, "<!", desde) == npos && ProcurarTextoDFe(s, "<?", desde) == npos;
}

}  // namespace

// Walks both texts in step, i in `salvo` and j in `texto`. For an empty x inside a, the common
// stretch is 5 characters, up to the name x. Then i skips the 5 of "></x>" and reaches 10, j skips
// the 2 of "/>" and reaches 7, and the 4 characters of a's end tag match on both sides: the answer
// is true.
bool MesmoDocumento(std::string_view salvo, std::string_view texto) {
  using Estado = TLeituraMarcacao::Estado;
  const bool soEtiquetas = SoEtiquetas(salvo);
  TLeituraMarcacao leitura;
  size_t i = 0, j = 0;
  for (;;) {
    const size_t comum = std::min(salvo.size() - i, texto.size() - j);
    // Blocks compared at once up to the first one that differs.
    size_t k = 0;
    while (k + 64 <= comum && std::memcmp(salvo.data() + i + k, texto.data() + j + k, 64) == 0) k += 64;
    while (k < comum && salvo[i + k] == texto[j + k]) ++k;
    // One text has run out without a difference; they match only if the other ends there too.
    if (k == comum) return salvo.size() - i == texto.size() - j;
    if (soEtiquetas) {
      // With nothing but tags, the last "<" before the difference settles the state, so reading
      // restarts there and not at i. At position 0 there is no character before, and the
      // subtraction would wrap around.
      const size_t etiqueta = i + k == 0 ? std::string_view::npos : salvo.rfind('<', i + k - 1);
      if (etiqueta == std::string_view::npos) return false;
      leitura = TLeituraMarcacao{};
      leitura.Ler(salvo, etiqueta, i + k);
    } else {
      // Comments, CDATA sections or instructions may hold a "<" that opens no tag, so the state
      // has to be followed through the whole stretch.
      leitura.Ler(salvo, i, i + k);
    }
    i += k;
    j += k;
    // The only difference allowed: an empty element closed at once in the text, by its end tag in the other.
    if (leitura.incerto || leitura.barra || (leitura.estado != Estado::Nome && leitura.estado != Estado::Etiqueta))
      return false;
    const std::string_view nome = salvo.substr(leitura.nomeInicio, leitura.nomeFim - leitura.nomeInicio);
    // The final ">" is compared as well, so that the name x is not taken for the start of an end
    // tag xy.
    if (nome.empty() || texto.substr(j, 2) != "/>" || salvo.substr(i, 3) != "></" ||
        salvo.substr(i + 3, nome.size()) != nome || salvo.substr(i + 3 + nome.size(), 1) != ">")
      return false;
    // Three characters for "></", the name, and one for the last ">".
    i += 4 + nome.size();
    j += 2;
    // Both texts now stand just after the element, so the next stretch begins in content.
    leitura.estado = Estado::Conteudo;
  }
}

// Resets the pointer, so a second call or the destructor frees nothing twice.
void TArvoreAssinada::Liberar() {
  if (FDoc) xmlFreeDoc(FDoc);
  FDoc = nullptr;
  FTexto.clear();
}

// Ownership of `doc` passes here. The tree kept before is freed first, so `doc` must not be that
// same tree. `texto` must have its empty elements as start and end tags, since MesmoDocumento gets
// it as the saved side.
void TArvoreAssinada::Guardar(_xmlDoc *doc, std::string texto) {
  Liberar();
  FDoc = doc;
  FTexto = std::move(texto);
}

// When `lido` stays null the result belongs to this object, and is valid until the next Liberar or
// Guardar.
_xmlDoc *TArvoreAssinada::ParaOuLido(const std::string &texto, _xmlDoc *&lido) const {
  lido = nullptr;
  if (FDoc && MesmoDocumento(FTexto, texto)) return FDoc;
  lido = LerDocumento(texto);
  return lido;
}

// xmlFreeNode does not detach the node, so without the unlink its parent and siblings would still
// point to freed memory.
void UnlinkAndFree(_xmlNode *node) {
  if (!node) return;
  xmlUnlinkNode(node);
  xmlFreeNode(node);
}

}  // namespace xmlsign
