// The schema cache and validation with the library's errors captured per call.
#include "dfe/xml_sign_schema.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace {

// What tells a changed file: its size and time of last write, read with one stat.
struct TMarcaArquivo {
  long long Segundos = -1, Nanos = -1, Tamanho = -1;
  bool operator==(const TMarcaArquivo &) const = default;
};

// A failed stat gives the -1 marks. A file that exists has a size of 0 or more, so a schema kept
// from it stops matching once the file is gone.
TMarcaArquivo Marca(const std::string &arq) {
  struct stat st {};
  if (::stat(arq.c_str(), &st) != 0) return {};
  return {static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_mtim.tv_nsec),
          static_cast<long long>(st.st_size)};
}

// A parsed schema with the mark its file had when read. It is shared: an entry replaced in or
// cleared from the cache lives on until the validation holding it ends.
struct TSchemaGuardado {
  xmlSchemaPtr Schema = nullptr;
  TMarcaArquivo Escrita;
  ~TSchemaGuardado() {
    if (Schema) xmlSchemaFree(Schema);
  }
};

// Guards gCache, and stays locked while a schema is parsed, so two threads asking for the same new
// file parse it once.
std::mutex gMutex;
std::map<std::string, std::shared_ptr<TSchemaGuardado>> gCache;

// Copies the error out, since the library owns the structure. Each call overwrites the last, so
// the final error wins.
void GuardarErro(void *user, xmlErrorPtr error) {
  auto *r = static_cast<TResultadoSchema *>(user);
  if (!error) return;
  r->TemErro = true;
  r->Codigo = error->code;
  r->Mensagem = error->message ? error->message : "";
}

// A validation error kept whole, with the element it names.
void GuardarErroDaValidacao(void *user, xmlErrorPtr error) {
  GuardarErro(user, error);
  if (!error) return;
  TErroSchema e{error->code, error->message ? error->message : "", {}};
  // Climbs from the named element to the root, putting each parent in front: an error on c under b
  // under a gives a, b, c. An error without an element node leaves the path empty.
  for (auto *n = static_cast<xmlNodePtr>(error->node); n && n->type == XML_ELEMENT_NODE; n = n->parent) {
    TNoDoErro no{reinterpret_cast<const char *>(n->name), {}};
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
      xmlChar *v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
      no.Atributos.emplace_back(reinterpret_cast<const char *>(a->name), v ? reinterpret_cast<const char *>(v) : "");
      if (v) xmlFree(v);
    }
    e.Caminho.insert(e.Caminho.begin(), std::move(no));
  }
  static_cast<TResultadoSchema *>(user)->Erros.push_back(std::move(e));
}

// One list per thread, so a validation elsewhere cannot change the errors read here.
thread_local std::vector<TErroSchema> gUltimosErros;

void IgnorarErro(void *, xmlErrorPtr) {}

std::shared_ptr<TSchemaGuardado> Carregar(const std::string &arq, TResultadoSchema &r) {
  std::error_code ec;
  std::string chave = arq;
  if (!arq.empty() && arq[0] != '/') chave = std::filesystem::absolute(arq, ec).lexically_normal().string();
  // The mark is taken before parsing: a file rewritten meanwhile keeps its old mark and is parsed
  // again on the next call.
  const TMarcaArquivo escrita = Marca(arq);
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = gCache.find(chave);
  if (it != gCache.end() && it->second->Escrita == escrita) return it->second;

  // No network, no entity substitution: the schemas only include their neighbours.
  xmlDocPtr doc = xmlReadFile(arq.c_str(), nullptr, XML_PARSE_NONET);
  if (!doc) {
    GuardarErro(&r, xmlGetLastError());
    r.Etapa = TEtapaSchema::esLeitura;
    return nullptr;
  }
  xmlSchemaParserCtxtPtr pctx = xmlSchemaNewDocParserCtxt(doc);
  if (!pctx) {
    GuardarErro(&r, xmlGetLastError());
    r.Etapa = TEtapaSchema::esContextoParser;
    xmlFreeDoc(doc);
    return nullptr;
  }
  xmlSchemaSetParserStructuredErrors(pctx, GuardarErro, &r);
  xmlSchemaPtr schema = xmlSchemaParse(pctx);
  // The parser context does not own a document handed to it, so both are freed here, whether the
  // parse succeeded or not.
  xmlSchemaFreeParserCtxt(pctx);
  xmlFreeDoc(doc);
  if (!schema) {
    r.Etapa = TEtapaSchema::esSchema;
    return nullptr;
  }
  // Warnings of a successful parse also pass through GuardarErro; the reset keeps them out of the
  // validation's result.
  r = TResultadoSchema();
  auto g = std::make_shared<TSchemaGuardado>();
  g->Schema = schema;
  g->Escrita = escrita;
  gCache[chave] = g;
  return g;
}

}  // namespace

TResultadoSchema ValidarDocumentoComSchema(_xmlDoc *doc, const std::string &arqSchema) {
  // Cleared first, so the early returns below leave no errors of an earlier document.
  gUltimosErros.clear();
  TResultadoSchema r;
  auto schema = Carregar(arqSchema, r);
  if (!schema) return r;
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema->Schema);
  if (!vctx) {
    r.Etapa = TEtapaSchema::esContextoValidacao;
    return r;
  }
  xmlSchemaSetValidStructuredErrors(vctx, GuardarErroDaValidacao, &r);
  int rc = xmlSchemaValidateDoc(vctx, doc);
  // From here on r takes no more reports, even while the context is being freed.
  xmlSchemaSetValidStructuredErrors(vctx, IgnorarErro, nullptr);
  xmlSchemaFreeValidCtxt(vctx);
  // A positive code and the -1 of an internal failure both count as esInvalido, so esInvalido can
  // come without a recorded error.
  r.Etapa = rc == 0 ? TEtapaSchema::esValido : TEtapaSchema::esInvalido;
  gUltimosErros = r.Erros;
  return r;
}

const std::vector<TErroSchema> &ErrosDaUltimaValidacao() { return gUltimosErros; }

void LimparCacheSchemas() {
  std::lock_guard<std::mutex> lock(gMutex);
  gCache.clear();
}
