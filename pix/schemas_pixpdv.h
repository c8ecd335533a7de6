// The PixPDV gateway's JSON records: QR requests and answers, payer, interest, fine, discount, summary, balance, statement.
#pragma once

#include "pix/schemas_cobv.h"

// Describes the messages exchanged with the PixPDV gateway as schema records: QR requests and
// their answers, status, refund, summary, balance, withdrawal and statement. A caller fills or
// reads the public fields, while the base class drives the protected Do methods that translate
// them to JSON. Records with the default name "data" are looked up under that key, and those with
// an empty default name are whole bodies or array elements. Payer, interest, fine and discount
// reuse the general PIX classes and replace only their JSON form. The order of this enum is tied
// to a text table used by the two conversions, so a new status must be added at the same place in
// both.
enum class TPixPDVQrStatusTipo {
  pqsNone, pqsApproved, pqsCreated, pqsRefunded, pqsRejected, pqsCanceling, pqsCanceled, pqsPartial,
  pqsExpired, pqsTimeOut, pqsOverFilled, pqsUnfinished, pqsError, pqsFatalError, pqsAuthorized, pqsCaptured
};
std::string PixPDVQrStatusTipoParaTexto(TPixPDVQrStatusTipo v);
TPixPDVQrStatusTipo TextoParaPixPDVQrStatusTipo(const std::string &t);

// Which date of a charge a period refers to. tpdtEmissao is the first value and also the fallback
// of the text conversion.
enum class TVUDiPSPPIXPDVTipoData { tpdtEmissao, tpdtRecebimento, tpdtVencimento };
std::string PixPDVTipoDataParaTexto(TVUDiPSPPIXPDVTipoData v);

// "dd/mm/yyyy" and back (0 for text that is no such date).
std::string DataBR(TDateTime d);
TDateTime LerDataBR(const std::string &t);

// The gateway's error, by default under the key "error". IsEmpty is the way to tell that no error
// was reported, so both fields must go back to their start values between uses.
class TPixPDVError : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TPixPDVError)
 public:
  explicit TPixPDVError(const std::string &name = "error") : TVUDiPIXSchema(name) {}
  void Clear() override { Code = 0, Description.clear(); }
  bool IsEmpty() const override { return Code == 0 && Description.empty(); }
  int Code = 0;
  std::string Description;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// The company data tied to a token: tax number, legal name and trade name, kept as plain text with
// no check on the digits.
class TPixPDVStatusTokenDados : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TPixPDVStatusTokenDados)
 public:
  explicit TPixPDVStatusTokenDados(const std::string &name = "data") : TVUDiPIXSchema(name) {}
  void Clear() override { Cnpj.clear(), Nome.clear(), Fantasia.clear(); }
  bool IsEmpty() const override { return Cnpj.empty() && Nome.empty() && Fantasia.empty(); }
  std::string Cnpj, Nome, Fantasia;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// Request for an immediate QR code. It has no key of its own because it forms the whole body.
class TPixPDVQrDinamico : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TPixPDVQrDinamico)
 public:
  explicit TPixPDVQrDinamico(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override { Valor = Currency(), Minutos = 0, Mensagem.clear(), Imagem = false; }
  bool IsEmpty() const override { return Valor.IsZero() && Minutos == 0 && Mensagem.empty() && !Imagem; }
  Currency Valor;
  // Lifetime in minutes; 0 means not set and is left out of the request.
  int Minutos = 0;
  std::string Mensagem;
  bool Imagem = false;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// Payer in the gateway's terms. It inherits names, document and address from the general debtor
// class and adds the two fields that class lacks.
class TPixPDVPagador : public TVUDiPIXDevedorRecebedorBase {
  PIX_SCHEMA_CLASS(TPixPDVPagador)
 public:
  explicit TPixPDVPagador(const std::string &name = "pagador") : TVUDiPIXDevedorRecebedorBase(name) {}
  // The base Clear is called by name because this override hides it; without the call the
  // inherited name, document and address would survive a reset.
  void Clear() override { TVUDiPIXDevedorRecebedorBase::Clear(), Bairro.clear(), Telefone.clear(); }
  // Both levels must be empty: a payer with only a Telefone still counts as filled.
  bool IsEmpty() const override { return TVUDiPIXDevedorRecebedorBase::IsEmpty() && Bairro.empty() && Telefone.empty(); }
  std::string Bairro, Telefone;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// Adds no fields to TVUDiPIXJuros; only the JSON differs, with the keys "tipo" and "valor". Clear
// and IsEmpty stay those of the base.
class TPixPDVJuros : public TVUDiPIXJuros {
  PIX_SCHEMA_CLASS(TPixPDVJuros)
 public:
  explicit TPixPDVJuros(const std::string &name = "juros") : TVUDiPIXJuros(name) {}

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// The fine, built on the general modality-and-value pair in the same way as TPixPDVJuros.
class TPixPDVMulta : public TVUDiPIXModalidadeValor {
  PIX_SCHEMA_CLASS(TPixPDVMulta)
 public:
  explicit TPixPDVMulta(const std::string &name = "multa") : TVUDiPIXModalidadeValor(name) {}

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// The discount keeps the base's list of fixed-date entries, but this JSON form carries a single
// date, taken from or put into entry 0.
class TPixPDVDesconto : public TVUDiPIXDesconto {
  PIX_SCHEMA_CLASS(TPixPDVDesconto)
 public:
  explicit TPixPDVDesconto(const std::string &name = "desconto") : TVUDiPIXDesconto(name) {}

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// Request for a charge with a due date. Interest, fine and discount are nested records that write
// nothing while their modality is none, so a plain charge needs no setup for them.
class TPixPDVQrCobranca : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TPixPDVQrCobranca)
 public:
  explicit TPixPDVQrCobranca(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override;
  bool IsEmpty() const override;
  std::string Documento;
  // Sent only when above 0.
  int Expira = 0;
  bool Imagem = false;
  std::string Mensagem;
  Currency Valor;
  // 0 means no due date, and the key is then left out.
  TDateTime Vencimento = 0;
  TPixPDVPagador Pagador;
  TPixPDVJuros Juros;
  TPixPDVMulta Multa;
  TPixPDVDesconto Desconto;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// Answer to a QR request, the same for immediate and due-date codes: the id for later queries, the
// code as text and as base64, and a link.
class TPixPDVQrGerado : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TPixPDVQrGerado)
 public:
  explicit TPixPDVQrGerado(const std::string &name = "data") : TVUDiPIXSchema(name) {}
  void Clear() override { QrCodeId.clear(), QrCode.clear(), QrCodeBase64.clear(), Url.clear(); }
  bool IsEmpty() const override { return QrCodeId.empty() && QrCode.empty() && QrCodeBase64.empty() && Url.empty(); }
  std::string QrCodeId, QrCode, QrCodeBase64, Url;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// Who paid, when and how much. It appears inside both the status answer and the summary entries,
// so a change here affects the two.
class TPixPDVQrStatusSender : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TPixPDVQrStatusSender)
 public:
  explicit TPixPDVQrStatusSender(const std::string &name = "sender") : TVUDiPIXSchema(name) {}
  void Clear() override { Nome.clear(), Cpf_Cnpj.clear(), Data = 0, Valor = Currency(); }
  bool IsEmpty() const override { return Nome.empty() && Cpf_Cnpj.empty() && Data == 0 && Valor.IsZero(); }
  // One field for either document, as the gateway sends it; unlike the payer record it is not
  // split into CPF and CNPJ.
  std::string Nome, Cpf_Cnpj;
  TDateTime Data = 0;
  Currency Valor;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// State of one QR code. An unknown status word is read as pqsNone, so IsEmpty can be true only if
// the identifiers and the sender are missing as well.
class TPixPDVQrStatus : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TPixPDVQrStatus)
 public:
  explicit TPixPDVQrStatus(const std::string &name = "data") : TVUDiPIXSchema(name) {}
  void Clear() override { Status = TPixPDVQrStatusTipo::pqsNone, EndToEndId.clear(), IdentificadorId.clear(), Sender.Clear(); }
  bool IsEmpty() const override { return Status == TPixPDVQrStatusTipo::pqsNone && EndToEndId.empty() && IdentificadorId.empty() && Sender.IsEmpty(); }
  TPixPDVQrStatusTipo Status = TPixPDVQrStatusTipo::pqsNone;
  std::string EndToEndId, IdentificadorId;
  TPixPDVQrStatusSender Sender;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// Answer to a refund, reduced to its id.
class TPixPDVQrRefund : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TPixPDVQrRefund)
 public:
  explicit TPixPDVQrRefund(const std::string &name = "data") : TVUDiPIXSchema(name) {}
  void Clear() override { QrRefundId.clear(); }
  bool IsEmpty() const override { return QrRefundId.empty(); }
  std::string QrRefundId;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// One line of the transaction summary. Which of its fields mean something depends on Status:
// Expirou belongs to an expired entry, the texts and Sender to an approved one.
class TPixPDVQrResumoItem : public TVUDiPIXSchema {
  PIX_SCHEMA_ITEM(TPixPDVQrResumoItem)
 public:
  explicit TPixPDVQrResumoItem(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override;
  // Looks at the three fields common to any status and leaves out the status-dependent ones, which
  // are not written without a matching Status.
  bool IsEmpty() const override { return Status == TPixPDVQrStatusTipo::pqsNone && TransacaoId.empty() && TransacaoTipo.empty(); }
  TPixPDVQrStatusTipo Status = TPixPDVQrStatusTipo::pqsNone;
  std::string TransacaoId, TransacaoTipo;
  TDateTime Expirou = 0;
  std::string Mensagem, EndToEndId, IdentificadorId;
  TPixPDVQrStatusSender Sender;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

class TPixPDVQrResumoItemArray : public TVUDiPIXSchemaArrayOf<TPixPDVQrResumoItem> {
 public:
  explicit TPixPDVQrResumoItemArray(const std::string &name = "resumo") : TVUDiPIXSchemaArrayOf(name) {}
};

// Wraps the list so that it sits one level down: "data" holds an object whose "resumo" key holds
// the entries.
class TPixPDVQrResumo : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TPixPDVQrResumo)
 public:
  explicit TPixPDVQrResumo(const std::string &name = "data") : TVUDiPIXSchema(name) {}
  void Clear() override { Itens.Clear(); }
  bool IsEmpty() const override { return Itens.IsEmpty(); }
  TPixPDVQrResumoItemArray Itens;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override { Itens.WriteToJSon(j); }
  void DoReadFromJSon(const TVUDiJSON &j) override { Itens.ReadFromJSon(j); }
};

// Account balance in three amounts. It is the one record here that leaves IsEmpty to its base
// class, so an all-zero balance is not singled out by a test of its own.
class TPixPDVSaldo : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TPixPDVSaldo)
 public:
  explicit TPixPDVSaldo(const std::string &name = "data") : TVUDiPIXSchema(name) {}
  void Clear() override { Total = Disponivel = Bloqueado = Currency(); }
  Currency Total, Disponivel, Bloqueado;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// Answer to a withdrawal, with the account that received the money. The fields are plain texts,
// which keeps leading zeros of branch and account numbers such as "0012".
class TPixPDVRetirada : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TPixPDVRetirada)
 public:
  explicit TPixPDVRetirada(const std::string &name = "data") : TVUDiPIXSchema(name) {}
  void Clear() override;
  bool IsEmpty() const override;
  std::string TransacaoId, EndToEndId, PspId, PspNome, Agencia, Conta, ContaNome, ContaTipo;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

// One statement line. Tipo and TransacaoTipo are kept as received, with no enum behind them, so a
// new word from the gateway passes through unchanged.
class TPixPDVExtratoItem : public TVUDiPIXSchema {
  PIX_SCHEMA_ITEM(TPixPDVExtratoItem)
 public:
  explicit TPixPDVExtratoItem(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override { TransacaoId.clear(), TransacaoTipo.clear(), Descricao.clear(), Data = 0, Valor = Currency(), Tipo.clear(); }
  bool IsEmpty() const override { return TransacaoId.empty() && TransacaoTipo.empty() && Descricao.empty() && Data == 0 && Valor.IsZero() && Tipo.empty(); }
  std::string TransacaoId, TransacaoTipo, Descricao;
  TDateTime Data = 0;
  Currency Valor;
  std::string Tipo;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override;
  void DoReadFromJSon(const TVUDiJSON &j) override;
};

class TPixPDVExtratoItemArray : public TVUDiPIXSchemaArrayOf<TPixPDVExtratoItem> {
 public:
  explicit TPixPDVExtratoItemArray(const std::string &name = "extrato") : TVUDiPIXSchemaArrayOf(name) {}
};

// Statement answer, nested like the summary: the entries sit under "extrato" inside "data".
class TPixPDVExtrato : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TPixPDVExtrato)
 public:
  explicit TPixPDVExtrato(const std::string &name = "data") : TVUDiPIXSchema(name) {}
  void Clear() override { Itens.Clear(); }
  bool IsEmpty() const override { return Itens.IsEmpty(); }
  TPixPDVExtratoItemArray Itens;

 protected:
  void DoWriteToJSon(TVUDiJSON &j) const override { Itens.WriteToJSon(j); }
  void DoReadFromJSon(const TVUDiJSON &j) override { Itens.ReadFromJSon(j); }
};
