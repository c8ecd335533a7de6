// PixPDV gateway records.
#include "pix/schemas_pixpdv.h"

#include <array>
#include <cstdio>

#include "pix/schema_json.h"

using namespace pixjson;

namespace {

// Converts the PixPDV records to and from the gateway's JSON. Requests are filled by the caller
// and written by DoWriteToJSon; answers go through DoReadFromJSon, which picks fields by key.
// Small helpers at the top hold the shared rules for numbers, dates and status words, and the
// records build on them, with nested records writing themselves into the parent's object. The
// status table is indexed by the number of the TPixPDVQrStatusTipo value, so its order must match
// the enum exactly: APPROVED sits in slot 1, as pqsApproved is 1.
const std::array<const char *, 16> kQrStatus = {"",        "APPROVED", "CREATED", "REFUNDED",   "REJECTED",   "CANCELING",
                                                "CANCELED", "PARTIAL", "EXPIRED", "TIMEOUT",    "OVERFILLED", "UNFINISHED",
                                                "ERROR",   "FATAL_ERROR", "AUTHORIZED", "CAPTURED"};

// Amounts leave as JSON numbers, so 12.34 is sent as 12.34 and not as the text "12.34".
void PutNumero(TVUDiJSON &j, const char *k, Currency v) { j[k] = v.ToDouble(); }

// Empty text becomes 0, the value these records use for no date, and never reaches the ISO parser.
TDateTime DataHora(const TVUDiJSON &j, const char *k) {
  std::string s = Str(j, k);
  return s.empty() ? 0 : Iso8601ToDateTime(s);
}

}  // namespace

std::string PixPDVQrStatusTipoParaTexto(TPixPDVQrStatusTipo v) {
  auto i = static_cast<std::size_t>(v);
  // The bound check covers a number cast into the enum from elsewhere: 16 or more gives empty text
  // instead of a read past the table. A negative number turns into a huge size_t and is caught as
  // well.
  return i < kQrStatus.size() ? kQrStatus[i] : "";
}

// Matching ignores case and outer blanks, so " approved " gives pqsApproved. Unknown text falls
// back to pqsNone and does not raise, which lets an answer with a new status word still be read.
TPixPDVQrStatusTipo TextoParaPixPDVQrStatusTipo(const std::string &t) {
  std::string u = UpperPix(TrimPix(t));
  // Starts at 1 because slot 0 is the empty text of pqsNone, which the fallback below already
  // covers.
  for (std::size_t i = 1; i < kQrStatus.size(); ++i)
    if (u == kQrStatus[i]) return static_cast<TPixPDVQrStatusTipo>(i);
  return TPixPDVQrStatusTipo::pqsNone;
}

std::string PixPDVTipoDataParaTexto(TVUDiPSPPIXPDVTipoData v) {
  switch (v) {
    case TVUDiPSPPIXPDVTipoData::tpdtRecebimento: return "recebimento";
    case TVUDiPSPPIXPDVTipoData::tpdtVencimento: return "vencimento";
    // Covers tpdtEmissao and also any value outside the enum.
    default: return "emissao";
  }
}

std::string DataBR(TDateTime d) {
  int y, m, dd, hh, nn, ss, zzz;
  DecodeDateTime(d, y, m, dd, hh, nn, ss, zzz);
  // "dd/mm/yyyy" takes 10 characters and the terminator; snprintf cuts whatever would exceed the
  // 16 bytes.
  char b[16];
  std::snprintf(b, sizeof b, "%02d/%02d/%04d", dd, m, y);
  return b;
}

// Reads day, month, year in that order: "31/12/2024" gives d=31, m=12, y=2024. "2024-12-31" stops
// at the first dash with one number read and returns 0. Text after the year is ignored.
TDateTime LerDataBR(const std::string &t) {
  int d = 0, m = 0, y = 0;
  if (std::sscanf(TrimPix(t).c_str(), "%d/%d/%d", &d, &m, &y) != 3) return 0;
  try {
    return EncodeDateTime(y, m, d);
  } catch (...) {
    // Three numbers can still form no date, as in "31/02/2024"; the failed encoding is turned into
    // 0 so that callers have one value to test.
    return 0;
  }
}

void TPixPDVError::DoWriteToJSon(TVUDiJSON &j) const {
  // Only a positive code is sent; 0 stands for no code.
  if (Code > 0) j["code"] = Code;
  PutIfText(j, "description", Description);
}

void TPixPDVError::DoReadFromJSon(const TVUDiJSON &j) {
  Code = Int<int>(j, "code");
  Description = Str(j, "description");
}

void TPixPDVStatusTokenDados::DoWriteToJSon(TVUDiJSON &j) const {
  // The three keys are written even when their texts are empty, unlike the optional fields
  // elsewhere that go through PutIfText.
  j["cnpj"] = Cnpj;
  j["nome"] = Nome;
  j["fantasia"] = Fantasia;
}

void TPixPDVStatusTokenDados::DoReadFromJSon(const TVUDiJSON &j) {
  Cnpj = Str(j, "cnpj");
  Nome = Str(j, "nome");
  Fantasia = Str(j, "fantasia");
}

void TPixPDVQrDinamico::DoWriteToJSon(TVUDiJSON &j) const {
  // The amount is sent even when zero, while a zero Minutos and a false Imagem are left out.
  PutNumero(j, "valor", Valor);
  if (Minutos > 0) j["minutos"] = Minutos;
  PutIfText(j, "mensagem", Mensagem);
  if (Imagem) j["imagem"] = true;
}

void TPixPDVQrDinamico::DoReadFromJSon(const TVUDiJSON &j) {
  Valor = Amount(j, "valor");
  Minutos = Int<int>(j, "minutos");
  Mensagem = Str(j, "mensagem");
  Imagem = Bool(j, "imagem");
}

void TPixPDVPagador::DoWriteToJSon(TVUDiJSON &j) const {
  PutIfText(j, "nome", fnome);
  PutIfText(j, "fantasia", fnomeFantasia);
  // The gateway has one key for both documents. The CNPJ wins when both are filled, and the CPF is
  // used only if there is no CNPJ.
  PutIfText(j, "cpf_cnpj", !fcnpj.empty() ? fcnpj : fcpf);
  PutIfText(j, "endereco", flogradouro);
  PutIfText(j, "bairro", Bairro);
  PutIfText(j, "cidade", fcidade);
  PutIfText(j, "estado", fuf);
  PutIfText(j, "cep", fcep);
  PutIfText(j, "email", femail);
  PutIfText(j, "telefone", Telefone);
}

void TPixPDVPagador::DoReadFromJSon(const TVUDiJSON &j) {
  nome(Str(j, "nome"));
  nomeFantasia(Str(j, "fantasia"));
  std::string doc = SoNumeros(Str(j, "cpf_cnpj"));
  // Undoes the merge made on writing by length: a CPF has 11 digits and a CNPJ 14, so 14 digits go
  // to cnpj. 11 or fewer, including none, go to cpf.
  if (doc.size() > 11)
    cnpj(doc);
  else
    cpf(doc);
  logradouro(Str(j, "endereco"));
  Bairro = Str(j, "bairro");
  cidade(Str(j, "cidade"));
  uf(Str(j, "estado"));
  cep(Str(j, "cep"));
  email(Str(j, "email"));
  Telefone = Str(j, "telefone");
}

void TPixPDVJuros::DoWriteToJSon(TVUDiJSON &j) const {
  // With no modality, neither key is written, so the amount is not sent without a type that gives
  // it meaning.
  if (modalidade == TVUDiPIXJurosModalidade::pjmNenhum) return;
  j["tipo"] = static_cast<int>(modalidade);
  PutNumero(j, "valor", valorPerc);
}

void TPixPDVJuros::DoReadFromJSon(const TVUDiJSON &j) {
  modalidade = static_cast<TVUDiPIXJurosModalidade>(Int<int>(j, "tipo"));
  valorPerc = Amount(j, "valor");
}

void TPixPDVMulta::DoWriteToJSon(TVUDiJSON &j) const {
  if (modalidade == TVUDiPIXValoresModalidade::pvmNenhum) return;
  // The number of the enum value is itself the wire format, so renumbering
  // TVUDiPIXValoresModalidade would change what the gateway receives.
  j["tipo"] = static_cast<int>(modalidade);
  PutNumero(j, "valor", valorPerc);
}

void TPixPDVMulta::DoReadFromJSon(const TVUDiJSON &j) {
  modalidade = static_cast<TVUDiPIXValoresModalidade>(Int<int>(j, "tipo"));
  valorPerc = Amount(j, "valor");
}

void TPixPDVDesconto::DoWriteToJSon(TVUDiJSON &j) const {
  int m = static_cast<int>(modalidade);
  if (m == 0) return;
  j["tipo"] = m;
  PutNumero(j, "valor", valorPerc);
  // Only modalities 1 and 2 depend on a date. The gateway's format has room for one, so just the
  // first fixed-date entry is sent and further entries stay local. The Count test keeps an empty
  // list from being indexed.
  if ((m == 1 || m == 2) && descontosDataFixa.Count() > 0) j["data"] = DataBR(descontosDataFixa[0].data());
}

void TPixPDVDesconto::DoReadFromJSon(const TVUDiJSON &j) {
  int m = Int<int>(j, "tipo");
  modalidade = static_cast<TVUDiPIXDescontoModalidade>(m);
  valorPerc = Amount(j, "valor");
  if (m == 1 || m == 2) {
    // The date goes to the first fixed-date entry, made when there is none yet.
    if (descontosDataFixa.Count() == 0) descontosDataFixa.New();
    // Absent or malformed text ends up as 0 here, because LerDataBR does not raise on it.
    descontosDataFixa[0].data(LerDataBR(Str(j, "data")));
  }
}

// Resets the four nested records too; a field added to this class belongs here and in IsEmpty.
void TPixPDVQrCobranca::Clear() {
  Documento.clear();
  Expira = 0;
  Imagem = false;
  Mensagem.clear();
  Valor = Currency();
  Vencimento = 0;
  Pagador.Clear();
  Juros.Clear();
  Multa.Clear();
  Desconto.Clear();
}

bool TPixPDVQrCobranca::IsEmpty() const {
  return Documento.empty() && Expira == 0 && !Imagem && Mensagem.empty() && Valor.IsZero() && Vencimento == 0 && Pagador.IsEmpty() &&
         Juros.IsEmpty() && Multa.IsEmpty() && Desconto.IsEmpty();
}

void TPixPDVQrCobranca::DoWriteToJSon(TVUDiJSON &j) const {
  PutIfText(j, "documento", Documento);
  if (Expira > 0) j["expira"] = Expira;
  if (Imagem) j["imagem"] = true;
  PutIfText(j, "mensagem", Mensagem);
  if (Valor > Currency()) PutNumero(j, "valor", Valor);
  if (Vencimento > 0) j["vencimento"] = DataBR(Vencimento);
  // The payer is written into a scratch object first, because the "pagador" key must be present
  // even when the payer has nothing to write. In that case the lookup finds no key and an empty
  // object is sent.
  TVUDiJSON pagador = TVUDiJSON::object();
  Pagador.WriteToJSon(pagador);
  j["pagador"] = pagador.contains("pagador") ? pagador["pagador"] : TVUDiJSON::object();
  Juros.WriteToJSon(j);
  Multa.WriteToJSon(j);
  Desconto.WriteToJSon(j);
}

void TPixPDVQrCobranca::DoReadFromJSon(const TVUDiJSON &j) {
  Documento = Str(j, "documento");
  Expira = Int<int>(j, "expira");
  Imagem = Bool(j, "imagem");
  Mensagem = Str(j, "mensagem");
  Valor = Amount(j, "valor");
  Vencimento = Data(j, "vencimento");
  Pagador.ReadFromJSon(j);
  Juros.ReadFromJSon(j);
  Multa.ReadFromJSon(j);
  Desconto.ReadFromJSon(j);
}

void TPixPDVQrGerado::DoWriteToJSon(TVUDiJSON &j) const {
  PutIfText(j, "qrcodeId", QrCodeId);
  PutIfText(j, "qrcode", QrCode);
  PutIfText(j, "qrcodeBase64", QrCodeBase64);
  PutIfText(j, "url", Url);
}

void TPixPDVQrGerado::DoReadFromJSon(const TVUDiJSON &j) {
  QrCodeId = Str(j, "qrcodeId");
  QrCode = Str(j, "qrcode");
  QrCodeBase64 = Str(j, "qrcodeBase64");
  Url = Str(j, "url");
}

void TPixPDVQrStatusSender::DoWriteToJSon(TVUDiJSON &j) const {
  PutIfText(j, "nome", Nome);
  PutIfText(j, "cpf_cnpj", Cpf_Cnpj);
  if (Data > 0) j["data"] = DataBR(Data);
  if (Valor > Currency()) PutNumero(j, "valor", Valor);
}

void TPixPDVQrStatusSender::DoReadFromJSon(const TVUDiJSON &j) {
  Nome = Str(j, "nome");
  Cpf_Cnpj = Str(j, "cpf_cnpj");
  Data = DataHora(j, "data");
  Valor = Amount(j, "valor");
}

void TPixPDVQrStatus::DoWriteToJSon(TVUDiJSON &j) const {
  // pqsNone has no word on the wire, so the key is left out instead of being sent as empty text.
  if (Status != TPixPDVQrStatusTipo::pqsNone) j["status"] = PixPDVQrStatusTipoParaTexto(Status);
  PutIfText(j, "endToEndId", EndToEndId);
  PutIfText(j, "identificadorId", IdentificadorId);
  Sender.WriteToJSon(j);
}

void TPixPDVQrStatus::DoReadFromJSon(const TVUDiJSON &j) {
  Status = TextoParaPixPDVQrStatusTipo(Str(j, "status"));
  EndToEndId = Str(j, "endToEndId");
  IdentificadorId = Str(j, "identificadorId");
  Sender.ReadFromJSon(j);
}

void TPixPDVQrRefund::DoWriteToJSon(TVUDiJSON &j) const { j["refundId"] = QrRefundId; }

void TPixPDVQrRefund::DoReadFromJSon(const TVUDiJSON &j) { QrRefundId = Str(j, "refundId"); }

void TPixPDVQrResumoItem::Clear() {
  Status = TPixPDVQrStatusTipo::pqsNone;
  TransacaoId.clear();
  TransacaoTipo.clear();
  Expirou = 0;
  Mensagem.clear();
  EndToEndId.clear();
  IdentificadorId.clear();
  Sender.Clear();
}

// The fields sent depend on the status: the first three keys go out in any case, "expirou" only
// for an expired entry, and message, identifiers and sender only for an approved one.
void TPixPDVQrResumoItem::DoWriteToJSon(TVUDiJSON &j) const {
  j["status"] = PixPDVQrStatusTipoParaTexto(Status);
  j["transacaoId"] = TransacaoId;
  j["transacaoTipo"] = TransacaoTipo;
  if (Status == TPixPDVQrStatusTipo::pqsExpired) j["expirou"] = DateTimeToIso8601(Expirou, -1) + "Z";
  if (Status == TPixPDVQrStatusTipo::pqsApproved) {
    j["mensagem"] = Mensagem;
    j["endToEndId"] = EndToEndId;
    j["identificadorId"] = IdentificadorId;
    Sender.WriteToJSon(j);
  }
}

void TPixPDVQrResumoItem::DoReadFromJSon(const TVUDiJSON &j) {
  // Must be read first, since the branches below choose their fields by it. For other statuses
  // those members are left as they were.
  Status = TextoParaPixPDVQrStatusTipo(Str(j, "status"));
  TransacaoId = Str(j, "transacaoId");
  TransacaoTipo = Str(j, "transacaoTipo");
  if (Status == TPixPDVQrStatusTipo::pqsExpired) Expirou = DataHora(j, "expirou");
  if (Status == TPixPDVQrStatusTipo::pqsApproved) {
    Mensagem = Str(j, "mensagem");
    EndToEndId = Str(j, "endToEndId");
    IdentificadorId = Str(j, "identificadorId");
    Sender.ReadFromJSon(j);
  }
}

void TPixPDVSaldo::DoWriteToJSon(TVUDiJSON &j) const {
  PutNumero(j, "total", Total);
  PutNumero(j, "disponivel", Disponivel);
  PutNumero(j, "bloqueado", Bloqueado);
}

void TPixPDVSaldo::DoReadFromJSon(const TVUDiJSON &j) {
  Total = Amount(j, "total");
  Disponivel = Amount(j, "disponivel");
  Bloqueado = Amount(j, "bloqueado");
}

void TPixPDVRetirada::Clear() {
  // The loop goes over the addresses of the members, so clear acts on the fields themselves and
  // not on copies. The same list stands in IsEmpty and both must be kept in step.
  for (auto *s : {&TransacaoId, &EndToEndId, &PspId, &PspNome, &Agencia, &Conta, &ContaNome, &ContaTipo}) s->clear();
}

bool TPixPDVRetirada::IsEmpty() const {
  for (auto *s : {&TransacaoId, &EndToEndId, &PspId, &PspNome, &Agencia, &Conta, &ContaNome, &ContaTipo})
    if (!s->empty()) return false;
  return true;
}

void TPixPDVRetirada::DoWriteToJSon(TVUDiJSON &j) const {
  j["transacaoId"] = TransacaoId;
  j["endToEndId"] = EndToEndId;
  j["pspId"] = PspId;
  j["pspNome"] = PspNome;
  j["agencia"] = Agencia;
  j["conta"] = Conta;
  j["contaNome"] = ContaNome;
  j["contaTipo"] = ContaTipo;
}

void TPixPDVRetirada::DoReadFromJSon(const TVUDiJSON &j) {
  TransacaoId = Str(j, "transacaoId");
  EndToEndId = Str(j, "endToEndId");
  PspId = Str(j, "pspId");
  PspNome = Str(j, "pspNome");
  Agencia = Str(j, "agencia");
  Conta = Str(j, "conta");
  ContaNome = Str(j, "contaNome");
  ContaTipo = Str(j, "contaTipo");
}

void TPixPDVExtratoItem::DoWriteToJSon(TVUDiJSON &j) const {
  // Writes its six keys unconditionally, so a blank entry still shows the full shape of a
  // statement line.
  j["transacaoId"] = TransacaoId;
  j["transacaoTipo"] = TransacaoTipo;
  j["descricao"] = Descricao;
  j["data"] = DataBR(Data);
  j["valor"] = Valor.FormatBR(2, true);
  j["tipo"] = Tipo;
}

void TPixPDVExtratoItem::DoReadFromJSon(const TVUDiJSON &j) {
  TransacaoId = Str(j, "transacaoId");
  TransacaoTipo = Str(j, "transacaoTipo");
  Descricao = Str(j, "descricao");
  Data = DataHora(j, "data");
  Valor = Amount(j, "valor");
  Tipo = Str(j, "tipo");
}
