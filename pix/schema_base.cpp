// The record contract (which object a record writes into, arrays) and the shared records.
#include "pix/schema_base.h"

#include "pix/schema_json.h"

using namespace pixjson;

// Carries records and arrays to and from JSON. The public AsJSON, WriteToJSon and ReadFromJSon
// find the object that belongs to a record and hand it to the virtual DoWriteToJSon and
// DoReadFromJSon, where a class maps its keys; nested records and arrays go through the same
// public pair on the parent's object. Reading clears first, so an absent key leaves its field
// empty. Setters validate or normalize, while reading stores texts as they came. The base hooks
// throw until a class overrides them.
void TVUDiPIXSchema::NaoImplementado(const char *metodo) const {
  throw EVUDiPixException(std::string("Método ") + metodo + " não implementado para Classe " + ClassName());
}

void TVUDiPIXSchema::AssignSchema(const TVUDiPIXSchema &) { NaoImplementado("AssignSchema"); }
void TVUDiPIXSchema::Clear() { NaoImplementado("Clear"); }
void TVUDiPIXSchema::DoWriteToJSon(TVUDiJSON &) const { NaoImplementado("DoWriteToJSon"); }
void TVUDiPIXSchema::DoReadFromJSon(const TVUDiJSON &) { NaoImplementado("DoReadFromJSon"); }

void TVUDiPIXSchema::WriteToJSon(TVUDiJSON &json) const {
  // An empty record leaves no trace in the parent, not even an empty object under its key.
  if (IsEmpty()) return;
  if (fpObjectName.empty()) {
    DoWriteToJSon(json);
    return;
  }
  // Two records under one key fill one object.
  TVUDiJSON &target = json[fpObjectName];
  // operator[] creates a new key as null; that, or another non-object value, is replaced before
  // the fields are written.
  if (!target.is_object()) target = TVUDiJSON::object();
  DoWriteToJSon(target);
}

void TVUDiPIXSchema::ReadFromJSon(const TVUDiJSON &json) {
  Clear();
  if (fpObjectName.empty()) {
    DoReadFromJSon(json);
    return;
  }
  const TVUDiJSON *child = Get(json, fpObjectName.c_str());
  if (child && child->is_object()) {
    DoReadFromJSon(*child);
  } else {
    // A missing or non-object child is read as {}, so the class's own reader still runs and sets
    // its fields to their defaults.
    static const TVUDiJSON vazio = TVUDiJSON::object();
    DoReadFromJSon(vazio);
  }
}

std::string TVUDiPIXSchema::AsJSON() const {
  TVUDiJSON j = TVUDiJSON::object();
  WriteToJSon(j);
  return j.dump();
}

void TVUDiPIXSchema::AsJSON(const std::string &json) {
  Clear();
  // Blank text counts as an empty object and yields a cleared record. Malformed text makes the
  // parser throw, when Clear has already emptied the record.
  TVUDiJSON j = TrimPix(json).empty() ? TVUDiJSON::object() : TVUDiJSON::parse(json);
  if (!j.is_object()) throw EVUDiPixException("JSON não é um objeto");
  ReadFromJSon(j);
}

TVUDiPIXSchema *TVUDiPIXSchemaArray::NewSchema() {
  throw EVUDiPixException("Método NewSchema não implementado para Classe " + ClassName());
}

int TVUDiPIXSchemaArray::AddSchema(std::unique_ptr<TVUDiPIXSchema> item) {
  fItems.push_back(std::move(item));
  return static_cast<int>(fItems.size()) - 1;
}

void TVUDiPIXSchemaArray::Assign(const TVUDiPIXSchemaArray &source) {
  if (this == &source) return;
  Clear();
  // In TVUDiPIXSchemaArrayOf, NewSchema creates an item of the target's type and appends it
  // through AddSchema, so a limit set there holds here too. The source's order is kept.
  for (const auto &i : source.fItems) NewSchema()->AssignSchema(*i);
}

void TVUDiPIXSchemaArray::WriteToJSon(TVUDiJSON &json) const {
  if (IsEmpty()) return;
  TVUDiJSON a = TVUDiJSON::array();
  for (const auto &i : fItems) {
    // An empty item writes nothing into o and goes out as {}, so the other items keep their
    // positions.
    TVUDiJSON o = TVUDiJSON::object();
    i->WriteToJSon(o);
    a.push_back(std::move(o));
  }
  json[fpArrayName] = std::move(a);
}

void TVUDiPIXSchemaArray::ReadFromJSon(const TVUDiJSON &json) {
  Clear();
  const TVUDiJSON *a = Get(json, fpArrayName.c_str());
  if (!a || !a->is_array()) return;
  // Items created with an empty key take e itself as their object. An element that is no object
  // still yields an item, with empty fields.
  for (const auto &e : *a) NewSchema()->ReadFromJSon(e);
}

std::string TVUDiPIXSchemaArray::AsJSON() const {
  TVUDiJSON j = TVUDiJSON::object();
  WriteToJSon(j);
  return j.dump();
}

void TVUDiPIXSchemaArray::AsJSON(const std::string &json) {
  Clear();
  TVUDiJSON j = TrimPix(json).empty() ? TVUDiJSON::object() : TVUDiJSON::parse(json);
  ReadFromJSon(j);
}

// Calendar.
void TVUDiPIXCalendarioCobBase::Clear() {
  criacao = apresentacao = 0;
  criacao_Bias = apresentacao_Bias = expiracao = 0;
}

bool TVUDiPIXCalendarioCobBase::IsEmpty() const {
  return criacao == 0 && criacao_Bias == 0 && apresentacao == 0 && apresentacao_Bias == 0 && expiracao == 0;
}

void TVUDiPIXCalendarioCobBase::DoWriteToJSon(TVUDiJSON &j) const {
  // Zero means not set for both timestamps and for expiracao, and such keys are left out.
  if (criacao != 0) PutTimestamp(j, "criacao", criacao, criacao_Bias);
  if (apresentacao != 0) PutTimestamp(j, "apresentacao", apresentacao, apresentacao_Bias);
  if (expiracao != 0) j["expiracao"] = expiracao;
}

void TVUDiPIXCalendarioCobBase::DoReadFromJSon(const TVUDiJSON &j) {
  Timestamp(j, "criacao", criacao, criacao_Bias);
  Timestamp(j, "apresentacao", apresentacao, apresentacao_Bias);
  expiracao = Int<int>(j, "expiracao");
}

// Debtor and receiver.
void TVUDiPIXDevedorRecebedorBase::Clear() {
  for (auto *s : {&fcnpj, &fcpf, &fnome, &fnomeFantasia, &femail, &flogradouro, &fcidade, &fcep, &fuf}) s->clear();
}

bool TVUDiPIXDevedorRecebedorBase::IsEmpty() const {
  for (auto *s : {&fcnpj, &fcpf, &fnome, &fnomeFantasia, &femail, &flogradouro, &fcidade, &fcep, &fuf})
    if (!s->empty()) return false;
  return true;
}

// Only digits are kept, so a punctuated number equal to the stored one returns early. Input
// without digits clears the field. A message from ValidarCNPJ is thrown before fcnpj changes, so
// the old value survives a rejected one.
void TVUDiPIXDevedorRecebedorBase::cnpj(const std::string &v) {
  std::string d = SoNumeros(v);
  if (d == fcnpj) return;
  if (!d.empty()) {
    std::string m = ValidarCNPJ(d);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  fcnpj = d;
}

// Takes the same steps as cnpj, with ValidarCPF. Setting one does not clear the other, so both can
// end up in the JSON.
void TVUDiPIXDevedorRecebedorBase::cpf(const std::string &v) {
  std::string d = SoNumeros(v);
  if (d == fcpf) return;
  if (!d.empty()) {
    std::string m = ValidarCPF(d);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  fcpf = d;
}

void TVUDiPIXDevedorRecebedorBase::email(const std::string &v) {
  std::string t = TrimPix(v);
  if (t == femail) return;
  if (!t.empty()) {
    std::string m = ValidarEmail(t);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  femail = t;
}

void TVUDiPIXDevedorRecebedorBase::cep(const std::string &v) {
  std::string d = SoNumeros(v);
  if (!d.empty()) {
    // Short numbers are padded on the left and long ones cut on the right: 1234567 becomes
    // 01234567, and 123456789 becomes 12345678.
    if (d.size() < 8) d.insert(0, 8 - d.size(), '0');
    d = d.substr(0, 8);
  }
  fcep = d;
}

void TVUDiPIXDevedorRecebedorBase::uf(const std::string &v) {
  // Trimming and upper-casing come before the comparison and the check, so " sp " is stored as
  // "SP".
  std::string t = UpperPix(TrimPix(v));
  if (t == fuf) return;
  if (!t.empty()) {
    std::string m = ValidarUF(t);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  fuf = t;
}

void TVUDiPIXDevedorRecebedorBase::DoWriteToJSon(TVUDiJSON &j) const {
  PutIfText(j, "cnpj", fcnpj);
  PutIfText(j, "cpf", fcpf);
  PutIfText(j, "nome", fnome);
  PutIfText(j, "nomeFantasia", fnomeFantasia);
  PutIfText(j, "email", femail);
  PutIfText(j, "logradouro", flogradouro);
  PutIfText(j, "cidade", fcidade);
  PutIfText(j, "cep", fcep);
  PutIfText(j, "uf", fuf);
}

void TVUDiPIXDevedorRecebedorBase::DoReadFromJSon(const TVUDiJSON &j) {
  // The fields are set directly, not through the setters, so an answer holding a number the
  // validators would reject can still be read.
  fcnpj = Str(j, "cnpj");
  fcpf = Str(j, "cpf");
  fnome = Str(j, "nome");
  fnomeFantasia = Str(j, "nomeFantasia");
  femail = Str(j, "email");
  flogradouro = Str(j, "logradouro");
  fcidade = Str(j, "cidade");
  fcep = Str(j, "cep");
  fuf = Str(j, "uf");
}

// Location.
void TVUDiPIXLocationBase::Clear() {
  id = 0;
  tipoCob = TVUDiPIXTipoCobranca::tcoNenhuma;
  ftxId.clear();
  location.clear();
  criacao = 0;
  criacao_Bias = 0;
}

bool TVUDiPIXLocationBase::IsEmpty() const {
  return id == 0 && tipoCob == TVUDiPIXTipoCobranca::tcoNenhuma && ftxId.empty() && location.empty() && criacao == 0 && criacao_Bias == 0;
}

void TVUDiPIXLocationBase::txId(const std::string &v) {
  std::string t = TrimPix(v);
  if (t == ftxId) return;
  // The text is checked only while IsBacen is set; otherwise whatever remains after trimming is
  // stored. An empty value clears the field in both cases.
  if (!t.empty() && IsBacen) {
    std::string m = ConferirTxId(t, 35, 26);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  ftxId = t;
}

void TVUDiPIXLocationBase::DoWriteToJSon(TVUDiJSON &j) const {
  if (id != 0) j["id"] = id;
  if (tipoCob != TVUDiPIXTipoCobranca::tcoNenhuma) j["tipoCob"] = TipoCobrancaParaTexto(tipoCob);
  if (criacao > 0) PutTimestamp(j, "criacao", criacao, criacao_Bias);
  PutIfText(j, "txid", ftxId);
  PutIfText(j, "location", location);
}

void TVUDiPIXLocationBase::DoReadFromJSon(const TVUDiJSON &j) {
  id = Int(j, "id");
  tipoCob = TextoParaTipoCobranca(Str(j, "tipoCob"));
  Timestamp(j, "criacao", criacao, criacao_Bias);
  ftxId = Str(j, "txid");
  location = Str(j, "location");
}

// Problem answer.
void TVUDiPIXViolacao::DoWriteToJSon(TVUDiJSON &j) const {
  PutIfText(j, "razao", razao);
  PutIfText(j, "propriedade", propriedade);
  PutIfText(j, "valor", valor);
}

void TVUDiPIXViolacao::DoReadFromJSon(const TVUDiJSON &j) {
  razao = Str(j, "razao");
  propriedade = Str(j, "propriedade");
  valor = Str(j, "valor");
}

void TVUDiPIXProblema::Clear() {
  type_uri.clear();
  title.clear();
  status = 0;
  detail.clear();
  correlationId.clear();
  violacoes.Clear();
}

bool TVUDiPIXProblema::IsEmpty() const {
  return type_uri.empty() && title.empty() && status == 0 && detail.empty() && correlationId.empty() && violacoes.IsEmpty();
}

void TVUDiPIXProblema::DoWriteToJSon(TVUDiJSON &j) const {
  // type, title and status are written even when empty or zero, once some field makes the record
  // non-empty; the remaining fields appear only when filled.
  j["type"] = type_uri;
  j["title"] = title;
  j["status"] = status;
  PutIfText(j, "detail", detail);
  PutIfText(j, "correlationId", correlationId);
  violacoes.WriteToJSon(j);
}

void TVUDiPIXProblema::DoReadFromJSon(const TVUDiJSON &j) {
  type_uri = Str(j, "type");
  title = Str(j, "title");
  status = Int<int>(j, "status");
  detail = Str(j, "detail");
  correlationId = Str(j, "correlationId");
  violacoes.ReadFromJSon(j);
}

void TVUDiPIXPaginacao::DoWriteToJSon(TVUDiJSON &j) const {
  // Zero counters are written too: as soon as one of them is non-zero, all four go out.
  j["itensPorPagina"] = itensPorPagina;
  j["paginaAtual"] = paginaAtual;
  j["quantidadeDePaginas"] = quantidadeDePaginas;
  j["quantidadeTotalDeItens"] = quantidadeTotalDeItens;
}

void TVUDiPIXPaginacao::DoReadFromJSon(const TVUDiJSON &j) {
  itensPorPagina = Int<int>(j, "itensPorPagina");
  paginaAtual = Int<int>(j, "paginaAtual");
  quantidadeDePaginas = Int<int>(j, "quantidadeDePaginas");
  quantidadeTotalDeItens = Int<int>(j, "quantidadeTotalDeItens");
}
