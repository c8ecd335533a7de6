// The schema cache and validation with the library's last error captured per call.
#include "dfe/xml_sign_schema.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct TSchemaGuardado {
  xmlSchemaPtr Schema = nullptr;
  std::filesystem::file_time_type Escrita;
  std::uintmax_t Tamanho = 0;
  ~TSchemaGuardado() {
    if (Schema) xmlSchemaFree(Schema);
  }
};

std::mutex gMutex;
std::map<std::string, std::shared_ptr<TSchemaGuardado>> gCache;

void GuardarErro(void *user, xmlErrorPtr error) {
  auto *r = static_cast<TResultadoSchema *>(user);
  if (!error) return;
  r->TemErro = true;
  r->Codigo = error->code;
  r->Mensagem = error->message ? error->message : "";
}

void IgnorarErro(void *, xmlErrorPtr) {}

std::shared_ptr<TSchemaGuardado> Carregar(const std::string &arq, TResultadoSchema &r) {
  std::error_code ec;
  std::string chave = std::filesystem::absolute(arq, ec).lexically_normal().string();
  auto escrita = std::filesystem::last_write_time(arq, ec);
  auto tamanho = std::filesystem::file_size(arq, ec);
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = gCache.find(chave);
  if (it != gCache.end() && it->second->Escrita == escrita && it->second->Tamanho == tamanho) return it->second;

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
  xmlSchemaFreeParserCtxt(pctx);
  xmlFreeDoc(doc);
  if (!schema) {
    r.Etapa = TEtapaSchema::esSchema;
    return nullptr;
  }
  r = TResultadoSchema();
  auto g = std::make_shared<TSchemaGuardado>();
  g->Schema = schema;
  g->Escrita = escrita;
  g->Tamanho = tamanho;
  gCache[chave] = g;
  return g;
}

}  // namespace

TResultadoSchema ValidarDocumentoComSchema(_xmlDoc *doc, const std::string &arqSchema) {
  TResultadoSchema r;
  auto schema = Carregar(arqSchema, r);
  if (!schema) return r;
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema->Schema);
  if (!vctx) {
    r.Etapa = TEtapaSchema::esContextoValidacao;
    return r;
  }
  xmlSchemaSetValidStructuredErrors(vctx, GuardarErro, &r);
  int rc = xmlSchemaValidateDoc(vctx, doc);
  xmlSchemaSetValidStructuredErrors(vctx, IgnorarErro, nullptr);
  xmlSchemaFreeValidCtxt(vctx);
  r.Etapa = rc == 0 ? TEtapaSchema::esValido : TEtapaSchema::esInvalido;
  return r;
}

void LimparCacheSchemas() {
  std::lock_guard<std::mutex> lock(gMutex);
  gCache.clear();
}
