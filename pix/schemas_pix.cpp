// Received PIX and refund records.
#include "pix/schemas_pix.h"

#include "pix/schema_json.h"

using namespace pixjson;

// Reduces the text to its digits and throws with the validator's message if they are refused. Text
// with no digits returns an empty string without validation, which lets a caller clear a field.
std::string DigitosCPFValidado(const std::string &v) {
  std::string d = SoNumeros(v);
  if (!d.empty()) {
    std::string m = ValidarCPF(d);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  return d;
}

// Same contract as the CPF version, with the CNPJ validator.
std::string DigitosCNPJValidado(const std::string &v) {
  std::string d = SoNumeros(v);
  if (!d.empty()) {
    std::string m = ValidarCNPJ(d);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  return d;
}

void TVUDiPIXHorario::DoWriteToJSon(TVUDiJSON &j) const {
  // Each time carries its own bias, so the two moments need not share one offset.
  PutTimestamp(j, "solicitacao", solicitacao, solicitacao_Bias);
  PutTimestamp(j, "liquidacao", liquidacao, liquidacao_Bias);
}

void TVUDiPIXHorario::DoReadFromJSon(const TVUDiJSON &j) {
  Timestamp(j, "solicitacao", solicitacao, solicitacao_Bias);
  Timestamp(j, "liquidacao", liquidacao, liquidacao_Bias);
}

void TVUDiPIXDevolucaoSolicitada::Clear() {
  fdescricao.clear();
  natureza = TVUDiPIXNaturezaDevolucao::ndNENHUMA;
  valor = Currency();
}

bool TVUDiPIXDevolucaoSolicitada::IsEmpty() const {
  return fdescricao.empty() && natureza == TVUDiPIXNaturezaDevolucao::ndNENHUMA && valor.IsZero();
}

void TVUDiPIXDevolucaoSolicitada::DoWriteToJSon(TVUDiJSON &j) const {
  PutIfText(j, "descricao", fdescricao);
  if (natureza != TVUDiPIXNaturezaDevolucao::ndNENHUMA) j["natureza"] = NaturezaDevolucaoParaTexto(natureza);
  // Zero means unset for a refund request, so the key is left out. TVUDiPIXSaqueTroco differs:
  // there zero is a real amount and is written.
  if (!valor.IsZero()) PutAmount(j, "valor", valor);
}

void TVUDiPIXDevolucaoSolicitada::DoReadFromJSon(const TVUDiJSON &j) {
  fdescricao = Str(j, "descricao");
  natureza = TextoParaNaturezaDevolucao(Str(j, "natureza"));
  valor = Amount(j, "valor");
}

// The base call resets description, nature and amount; without it a reused record would keep them
// from the earlier refund.
void TVUDiPIXDevolucao::Clear() {
  TVUDiPIXDevolucaoSolicitada::Clear();
  fid.clear();
  fmotivo.clear();
  rtrId.clear();
  status = TVUDiPIXStatusDevolucao::stdNENHUM;
  horario.Clear();
}

bool TVUDiPIXDevolucao::IsEmpty() const {
  return TVUDiPIXDevolucaoSolicitada::IsEmpty() && fid.empty() && fmotivo.empty() && rtrId.empty() &&
         status == TVUDiPIXStatusDevolucao::stdNENHUM && horario.IsEmpty();
}

void TVUDiPIXDevolucao::id(const std::string &v) {
  std::string t = TrimPix(v);
  // The comparison uses the trimmed text, so the same id with spaces around it changes nothing and
  // is not checked again.
  if (t == fid) return;
  if (!t.empty() && IsBacen) {
    // Passes 1 where the payment txid passes 26, so the two checks are not interchangeable. A
    // refused id throws before fid changes.
    std::string m = ConferirTxId(t, 35, 1);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  fid = t;
}

void TVUDiPIXDevolucao::DoWriteToJSon(TVUDiJSON &j) const {
  // Puts the request fields in the same object, beside the id and status rather than nested under
  // a key.
  TVUDiPIXDevolucaoSolicitada::DoWriteToJSon(j);
  PutIfText(j, "id", fid);
  PutIfText(j, "motivo", fmotivo);
  PutIfText(j, "rtrId", rtrId);
  if (status != TVUDiPIXStatusDevolucao::stdNENHUM) j["status"] = StatusDevolucaoParaTexto(status);
  horario.WriteToJSon(j);
}

void TVUDiPIXDevolucao::DoReadFromJSon(const TVUDiJSON &j) {
  TVUDiPIXDevolucaoSolicitada::DoReadFromJSon(j);
  fid = Str(j, "id");
  fmotivo = Str(j, "motivo");
  rtrId = Str(j, "rtrId");
  status = TextoParaStatusDevolucao(Str(j, "status"));
  horario.ReadFromJSon(j);
}

void TVUDiPIXValor::DoWriteToJSon(TVUDiJSON &j) const { PutAmount(j, "valor", valor); }
void TVUDiPIXValor::DoReadFromJSon(const TVUDiJSON &j) { valor = ParseLenient(Str(j, "valor")); }

void TVUDiPIXSaqueTroco::Clear() {
  // A negative amount marks "not set", because zero is legitimate here. The writer relies on this
  // through its valor >= Currency() test.
  valor = Currency::FromRaw(-Currency::Scale);
  modalidadeAlteracao = false;
  modalidadeAgente = TVUDiPIXModalidadeAgente::maNENHUM;
  // Minus one means no provider. Zero cannot serve as the mark, since the writer accepts it as a
  // code.
  fprestador = -1;
}

void TVUDiPIXSaqueTroco::prestadorDoServicoDeSaque(int v) {
  // Setting the current value again returns before the check, so passing -1 to a record that has
  // no provider does not reach ConferirISPB.
  if (v == fprestador) return;
  std::string m = ConferirISPB(v);
  if (!m.empty()) throw EVUDiPixException(m);
  fprestador = v;
}

void TVUDiPIXSaqueTroco::DoWriteToJSon(TVUDiJSON &j) const {
  if (valor >= Currency()) PutAmount(j, "valor", valor);
  // Sent as the number 1 or 0 rather than a JSON boolean. The reader takes 1 as true and other
  // numbers as false.
  j["modalidadeAlteracao"] = modalidadeAlteracao ? 1 : 0;
  if (modalidadeAgente != TVUDiPIXModalidadeAgente::maNENHUM) j["modalidadeAgente"] = ModalidadeAgenteParaTexto(modalidadeAgente);
  if (fprestador >= 0) {
    char b[16];
    // Restores the leading zeros that an int cannot hold: 12345 becomes "00012345". Sixteen bytes
    // are enough for the longest non-negative 32-bit int and its terminator.
    std::snprintf(b, sizeof b, "%08d", fprestador);
    // The key comes from a field, not a literal, and the reader must use the same one.
    j[fPrestadorKey] = b;
  }
}

void TVUDiPIXSaqueTroco::DoReadFromJSon(const TVUDiJSON &j) {
  valor = ParseLenient(Str(j, "valor"));
  modalidadeAlteracao = Int(j, "modalidadeAlteracao") == 1;
  modalidadeAgente = TextoParaModalidadeAgente(Str(j, "modalidadeAgente"));
  std::string p = Str(j, fPrestadorKey.c_str());
  // Resets first, so a missing or unusable code ends as "no provider" instead of keeping an
  // earlier one.
  fprestador = -1;
  // Accepts plain digits, nine at most. The largest such number, 999999999, fits a 32-bit int, so
  // std::stoi cannot overflow; longer or mixed text leaves -1.
  if (!p.empty() && SoNumeros(p) == p && p.size() < 10) fprestador = std::stoi(p);
}

// Several members share a type, so each is told its JSON key here. The withdrawal and change parts
// also receive the same second name.
TVUDiPIXComponentesValor::TVUDiPIXComponentesValor(const std::string &name)
    : TVUDiPIXSchema(name),
      original("original"),
      saque("saque", "prestadorDeServicoDeSaque"),
      troco("troco", "prestadorDeServicoDeSaque"),
      juros("juros"),
      multa("multa"),
      abatimento("abatimento"),
      desconto("desconto") {}

void TVUDiPIXComponentesValor::Clear() {
  original.Clear();
  saque.Clear();
  troco.Clear();
  juros.Clear();
  multa.Clear();
  abatimento.Clear();
  desconto.Clear();
}

bool TVUDiPIXComponentesValor::IsEmpty() const {
  return original.IsEmpty() && saque.IsEmpty() && troco.IsEmpty() && juros.IsEmpty() && multa.IsEmpty() && abatimento.IsEmpty() &&
         desconto.IsEmpty();
}

void TVUDiPIXComponentesValor::DoWriteToJSon(TVUDiJSON &j) const {
  original.WriteToJSon(j);
  saque.WriteToJSon(j);
  troco.WriteToJSon(j);
  juros.WriteToJSon(j);
  multa.WriteToJSon(j);
  abatimento.WriteToJSon(j);
  desconto.WriteToJSon(j);
}

void TVUDiPIXComponentesValor::DoReadFromJSon(const TVUDiJSON &j) {
  // The original amount is accepted in two forms: an object holding "valor", or a plain value.
  // Both end up in original.valor. A missing key gives a null pointer and takes the plain branch.
  // The object branch passes the parent j, as the other parts do.
  const TVUDiJSON *o = Get(j, "original");
  if (o && o->is_object())
    original.ReadFromJSon(j);
  else
    original.valor = Amount(j, "original");
  saque.ReadFromJSon(j);
  troco.ReadFromJSon(j);
  juros.ReadFromJSon(j);
  multa.ReadFromJSon(j);
  abatimento.ReadFromJSon(j);
  desconto.ReadFromJSon(j);
}

void TVUDiPIX::Clear() {
  fendToEndId.clear();
  ftxid.clear();
  valor = Currency();
  componentesValor.Clear();
  fchave.clear();
  horario = 0;
  // The bias has to go back to zero with the time, because IsEmpty tests both.
  horario_Bias = 0;
  finfoPagador.clear();
  devolucoes.Clear();
}

bool TVUDiPIX::IsEmpty() const {
  return fendToEndId.empty() && ftxid.empty() && valor.IsZero() && fchave.empty() && horario == 0 && horario_Bias == 0 &&
         finfoPagador.empty() && componentesValor.IsEmpty() && devolucoes.IsEmpty();
}

void TVUDiPIX::endToEndId(const std::string &v) {
  // The id is compared and stored as given, without trimming. With IsBacen on, an empty id is also
  // checked, unless the field is already empty.
  if (v == fendToEndId) return;
  if (IsBacen) {
    std::string m = ConferirEndToEndId(v);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  fendToEndId = v;
}

void TVUDiPIX::txid(const std::string &v) {
  // Three asterisks stand for "no txid", so they clear the field instead of failing the format
  // check.
  if (v == "***") {
    ftxid.clear();
    return;
  }
  std::string t = TrimPix(v);
  if (t == ftxid) return;
  if (!t.empty() && IsBacen) {
    // Runs for non-empty ids while IsBacen is on; a message from it throws and keeps the previous
    // txid.
    std::string m = ConferirTxId(t, 35, 26);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  ftxid = t;
}

void TVUDiPIX::chave(const std::string &v) {
  // An empty key does not take this shortcut even when the field is already empty, so it goes
  // through ConferirChave like a changed one. This check does not depend on IsBacen.
  if (v == fchave && !v.empty()) return;
  std::string m = ConferirChave(v);
  if (!m.empty()) throw EVUDiPixException(m);
  fchave = v;
}

void TVUDiPIX::DoWriteToJSon(TVUDiJSON &j) const {
  // This id and infoPagador are assigned with no test, so their keys appear even when empty; txid
  // and chave go through PutIfText.
  j["endToEndId"] = fendToEndId;
  PutIfText(j, "txid", ftxid);
  PutAmount(j, "valor", valor);
  componentesValor.WriteToJSon(j);
  PutIfText(j, "chave", fchave);
  PutTimestamp(j, "horario", horario, horario_Bias);
  j["infoPagador"] = finfoPagador;
  devolucoes.WriteToJSon(j);
}

void TVUDiPIX::DoReadFromJSon(const TVUDiJSON &j) {
  // The fields are filled directly, so the setters' checks do not run and the "***" rule of txid
  // is not applied to text read here.
  fendToEndId = Str(j, "endToEndId");
  ftxid = Str(j, "txid");
  valor = Amount(j, "valor");
  fchave = Str(j, "chave");
  Timestamp(j, "horario", horario, horario_Bias);
  finfoPagador = Str(j, "infoPagador");
  devolucoes.ReadFromJSon(j);
  componentesValor.ReadFromJSon(j);
}

void TVUDiPIXParametrosConsultaPix::Clear() {
  inicio = fim = 0;
  ftxid.clear();
  txIdPresente = devolucaoPresente = false;
  fcpf.clear();
  fcnpj.clear();
  paginacao.Clear();
}

// As a search filter this passes 1 to ConferirTxId, where TVUDiPIX::txid passes 26, so the two
// setters can disagree on the same text.
void TVUDiPIXParametrosConsultaPix::txid(const std::string &v) {
  std::string t = TrimPix(v);
  if (t == ftxid) return;
  if (!t.empty() && IsBacen) {
    std::string m = ConferirTxId(t, 35, 1);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  ftxid = t;
}

// Stores bare digits. A refused number throws before the assignment, so the earlier filter
// survives, and an empty string removes it.
void TVUDiPIXParametrosConsultaPix::cpf(const std::string &v) { fcpf = DigitosCPFValidado(v); }
void TVUDiPIXParametrosConsultaPix::cnpj(const std::string &v) { fcnpj = DigitosCNPJValidado(v); }

void TVUDiPIXParametrosConsultaPix::DoWriteToJSon(TVUDiJSON &j) const {
  // Both ends of the period are written with no test for unset values, so set them before sending.
  // Periodo must be able to read back what DateTimeToPeriodo produces.
  j["inicio"] = DateTimeToPeriodo(inicio);
  j["fim"] = DateTimeToPeriodo(fim);
  PutIfText(j, "txid", ftxid);
  // The two flags are written even when false, while the text filters go through PutIfText.
  j["txIdPresente"] = txIdPresente;
  j["devolucaoPresente"] = devolucaoPresente;
  PutIfText(j, "cpf", fcpf);
  PutIfText(j, "cnpj", fcnpj);
  paginacao.WriteToJSon(j);
}

void TVUDiPIXParametrosConsultaPix::DoReadFromJSon(const TVUDiJSON &j) {
  inicio = Periodo(j, "inicio");
  fim = Periodo(j, "fim");
  ftxid = Str(j, "txid");
  txIdPresente = Bool(j, "txIdPresente");
  devolucaoPresente = Bool(j, "devolucaoPresente");
  fcpf = Str(j, "cpf");
  fcnpj = Str(j, "cnpj");
  paginacao.ReadFromJSon(j);
}
