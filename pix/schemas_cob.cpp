// Immediate charge records.
#include "pix/schemas_cob.h"

#include "pix/schema_json.h"

using namespace pixjson;

// Maps charges and their query parameters to and from JSON. A derived charge class calls its
// parent's DoWriteToJSon and DoReadFromJSon on the same object and handles its own keys besides;
// nested records and arrays find their own key inside that object. Clear and IsEmpty follow the
// same chain, so a new field belongs in all four methods, or stale data may remain and a filled
// record may count as empty. Setters check their input, while reading fills the fields directly.
void TVUDiPIXInfoAdicional::DoWriteToJSon(TVUDiJSON &j) const {
  j["nome"] = fnome;
  j["valor"] = fvalor;
}

void TVUDiPIXInfoAdicional::DoReadFromJSon(const TVUDiJSON &j) {
  fnome = Str(j, "nome");
  fvalor = Str(j, "valor");
}

int TVUDiPIXInfoAdicionalArray::AddSchema(std::unique_ptr<TVUDiPIXSchema> item) {
  // The fiftieth item passes, as the size is then 49, and the next one throws. Reading and Assign
  // append through here as well, so a longer list fails there too.
  if (fItems.size() >= 50) throw EVUDiPixException("Limite de infoAdicionais atingido (50)");
  return TVUDiPIXSchemaArrayOf::AddSchema(std::move(item));
}

TVUDiPIXInfoAdicional *TVUDiPIXInfoAdicionalArray::Find(const std::string &nome) const {
  // Names are compared in lower case and the first match wins. The pointer refers to an item the
  // array owns and is valid until that item is deleted or the array is cleared or read again.
  std::string n = LowerPix(nome);
  for (int i = 0; i < Count(); ++i)
    if (LowerPix(Items(i).nome()) == n) return &Items(i);
  return nullptr;
}

void TVUDiPIXRetirada::DoWriteToJSon(TVUDiJSON &j) const {
  // Just one of the two is written, and saque wins when both are filled. Reading, in contrast,
  // takes both.
  if (!saque.IsEmpty())
    saque.WriteToJSon(j);
  else
    troco.WriteToJSon(j);
}

void TVUDiPIXRetirada::DoReadFromJSon(const TVUDiJSON &j) {
  saque.ReadFromJSon(j);
  troco.ReadFromJSon(j);
}

void TVUDiPIXCobValor::DoWriteToJSon(TVUDiJSON &j) const {
  // Written even at zero, as happens when only retirada is filled.
  PutAmount(j, "original", original);
  // The flag goes out as 1 or not at all; reading takes any other integer as false.
  if (modalidadeAlteracao) j["modalidadeAlteracao"] = 1;
  retirada.WriteToJSon(j);
}

void TVUDiPIXCobValor::DoReadFromJSon(const TVUDiJSON &j) {
  original = Amount(j, "original");
  modalidadeAlteracao = Int(j, "modalidadeAlteracao") == 1;
  retirada.ReadFromJSon(j);
}

void TVUDiPIXCobBase::chave(const std::string &v) {
  // An unchanged key skips the check, but an empty one reaches ConferirChave even when the field
  // is already empty. A rejected key leaves fchave as it was.
  if (v == fchave && !v.empty()) return;
  std::string m = ConferirChave(v);
  if (!m.empty()) throw EVUDiPixException(m);
  fchave = v;
}

void TVUDiPIXCobBase::DoWriteToJSon(TVUDiJSON &j) const {
  PutIfText(j, "chave", fchave);
  PutIfText(j, "solicitacaoPagador", fsolicitacaoPagador);
  infoAdicionais.WriteToJSon(j);
}

void TVUDiPIXCobBase::DoReadFromJSon(const TVUDiJSON &j) {
  fchave = Str(j, "chave");
  fsolicitacaoPagador = Str(j, "solicitacaoPagador");
  infoAdicionais.ReadFromJSon(j);
}

void TVUDiPIXCobSolicitada::Clear() {
  TVUDiPIXCobBase::Clear();
  calendario.Clear();
  devedor.Clear();
  loc.Clear();
  valor.Clear();
}

bool TVUDiPIXCobSolicitada::IsEmpty() const {
  return TVUDiPIXCobBase::IsEmpty() && calendario.IsEmpty() && devedor.IsEmpty() && loc.IsEmpty() && valor.IsEmpty();
}

void TVUDiPIXCobSolicitada::DoWriteToJSon(TVUDiJSON &j) const {
  calendario.WriteToJSon(j);
  devedor.WriteToJSon(j);
  loc.WriteToJSon(j);
  valor.WriteToJSon(j);
  // ordered_json keeps insertion order, so chave and the other base keys follow the nested objects
  // here.
  TVUDiPIXCobBase::DoWriteToJSon(j);
}

void TVUDiPIXCobSolicitada::DoReadFromJSon(const TVUDiJSON &j) {
  TVUDiPIXCobBase::DoReadFromJSon(j);
  calendario.ReadFromJSon(j);
  devedor.ReadFromJSon(j);
  loc.ReadFromJSon(j);
  valor.ReadFromJSon(j);
}

void TVUDiPIXCobRevisada::DoWriteToJSon(TVUDiJSON &j) const {
  TVUDiPIXCobSolicitada::DoWriteToJSon(j);
  // stcNENHUM stands for no status, and the key is then left out.
  if (status != TVUDiPIXStatusCobranca::stcNENHUM) j["status"] = StatusCobrancaParaTexto(status);
}

void TVUDiPIXCobRevisada::DoReadFromJSon(const TVUDiJSON &j) {
  TVUDiPIXCobSolicitada::DoReadFromJSon(j);
  status = TextoParaStatusCobranca(Str(j, "status"));
}

void TVUDiPIXCobBaseCopiaCola::DoWriteToJSon(TVUDiJSON &j) const {
  TVUDiPIXCobBase::DoWriteToJSon(j);
  PutIfText(j, "pixCopiaECola", pixCopiaECola);
}

void TVUDiPIXCobBaseCopiaCola::DoReadFromJSon(const TVUDiJSON &j) {
  TVUDiPIXCobBase::DoReadFromJSon(j);
  pixCopiaECola = Str(j, "pixCopiaECola");
}

void TVUDiPIXCobGerada::Clear() {
  TVUDiPIXCobBaseCopiaCola::Clear();
  calendario.Clear();
  devedor.Clear();
  loc.Clear();
  valor.Clear();
  ftxId.clear();
  frevisao = 0;
  location.clear();
  status = TVUDiPIXStatusCobranca::stcNENHUM;
}

bool TVUDiPIXCobGerada::IsEmpty() const {
  return TVUDiPIXCobBaseCopiaCola::IsEmpty() && calendario.IsEmpty() && devedor.IsEmpty() && loc.IsEmpty() && valor.IsEmpty() &&
         ftxId.empty() && frevisao == 0 && location.empty() && status == TVUDiPIXStatusCobranca::stcNENHUM;
}

void TVUDiPIXCobGerada::txId(const std::string &v) {
  std::string t = TrimPix(v);
  if (t == ftxId) return;
  // The check depends on IsBacen, so the flag has to be set before the txid; the text is trimmed
  // in either case.
  if (!t.empty() && IsBacen) {
    std::string m = ConferirTxId(t, 35, 26);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  ftxId = t;
}

void TVUDiPIXCobGerada::DoWriteToJSon(TVUDiJSON &j) const {
  TVUDiPIXCobBaseCopiaCola::DoWriteToJSon(j);
  calendario.WriteToJSon(j);
  devedor.WriteToJSon(j);
  loc.WriteToJSon(j);
  valor.WriteToJSon(j);
  PutIfText(j, "txid", ftxId);
  // A revision of 0 is left out and still reads back as 0, since Int gives 0 for an absent key.
  if (frevisao != 0) j["revisao"] = frevisao;
  PutIfText(j, "location", location);
  if (status != TVUDiPIXStatusCobranca::stcNENHUM) j["status"] = StatusCobrancaParaTexto(status);
}

void TVUDiPIXCobGerada::DoReadFromJSon(const TVUDiJSON &j) {
  TVUDiPIXCobBaseCopiaCola::DoReadFromJSon(j);
  calendario.ReadFromJSon(j);
  devedor.ReadFromJSon(j);
  loc.ReadFromJSon(j);
  valor.ReadFromJSon(j);
  ftxId = Str(j, "txid");
  frevisao = Int<int>(j, "revisao");
  location = Str(j, "location");
  status = TextoParaStatusCobranca(Str(j, "status"));
}

void TVUDiPIXCobCompleta::DoWriteToJSon(TVUDiJSON &j) const {
  TVUDiPIXCobGerada::DoWriteToJSon(j);
  pix.WriteToJSon(j);
}

void TVUDiPIXCobCompleta::DoReadFromJSon(const TVUDiJSON &j) {
  TVUDiPIXCobGerada::DoReadFromJSon(j);
  pix.ReadFromJSon(j);
}

void TVUDiPIXParametrosConsultaCob::Clear() {
  inicio = fim = 0;
  fcpf.clear();
  fcnpj.clear();
  locationPresente = false;
  status.clear();
  paginacao.Clear();
}

void TVUDiPIXParametrosConsultaCob::DoWriteToJSon(TVUDiJSON &j) const {
  j["inicio"] = DateTimeToPeriodo(inicio);
  j["fim"] = DateTimeToPeriodo(fim);
  PutIfText(j, "cpf", fcpf);
  PutIfText(j, "cnpj", fcnpj);
  j["locationPresente"] = locationPresente;
  j["status"] = status;
  paginacao.WriteToJSon(j);
}

void TVUDiPIXParametrosConsultaCob::DoReadFromJSon(const TVUDiJSON &j) {
  // A missing or empty limit reads as 0, the same value Clear sets.
  inicio = Periodo(j, "inicio");
  fim = Periodo(j, "fim");
  fcpf = Str(j, "cpf");
  fcnpj = Str(j, "cnpj");
  locationPresente = Bool(j, "locationPresente");
  status = Str(j, "status");
  paginacao.ReadFromJSon(j);
}
