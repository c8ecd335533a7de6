// Records of received PIX, their value components and refunds, and the query over received PIX.
#pragma once

#include "pix/schema_base.h"

// Models a received PIX as JSON records: the payment, its amount split into components, its
// refunds, and the query whose answer lists such payments. The records share one contract from
// TVUDiPIXSchema: Clear resets, IsEmpty tells whether there is content, and the two protected Do
// methods move fields to and from a JSON object. A nested record carries its JSON key as its name,
// so a parent passes the same object to its children and each finds its own place in it. Classes
// held in arrays use PIX_SCHEMA_ITEM, single records PIX_SCHEMA_CLASS.
class TVUDiPIXHorario : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXHorario)
 public:
  explicit TVUDiPIXHorario(const std::string &name = "horario") : TVUDiPIXSchema(name) {}
  void Clear() override { solicitacao = liquidacao = 0, solicitacao_Bias = liquidacao_Bias = 0; }
  bool IsEmpty() const override { return solicitacao == 0 && liquidacao == 0 && solicitacao_Bias == 0 && liquidacao_Bias == 0; }
  TDateTime solicitacao = 0;
  int solicitacao_Bias = 0;
  TDateTime liquidacao = 0;
  int liquidacao_Bias = 0;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

// Holds what a refund request and a finished refund have in common; TVUDiPIXDevolucao adds the
// identifiers, status and times. A field added here has to be handled in this class's Clear,
// IsEmpty and both Do methods.
class TVUDiPIXDevolucaoSolicitada : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXDevolucaoSolicitada)
 public:
  // The Clear call is qualified because a virtual call inside a constructor stops at the class
  // being built. It cannot reach an override in TVUDiPIXDevolucao, which is why that class calls
  // its own Clear again.
  explicit TVUDiPIXDevolucaoSolicitada(const std::string &name = "") : TVUDiPIXSchema(name) { TVUDiPIXDevolucaoSolicitada::Clear(); }
  void Clear() override;
  bool IsEmpty() const override;
  const std::string &descricao() const { return fdescricao; }
  // The text passes through CopyUtf8 with a limit of 140, so an overlong description is shortened
  // instead of raising.
  void descricao(const std::string &v) { fdescricao = CopyUtf8(v, 140); }
  TVUDiPIXNaturezaDevolucao natureza = TVUDiPIXNaturezaDevolucao::ndNENHUMA;
  Currency valor;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
  std::string fdescricao;
};

class TVUDiPIXDevolucao : public TVUDiPIXDevolucaoSolicitada {
  PIX_SCHEMA_ITEM(TVUDiPIXDevolucao)
 public:
  explicit TVUDiPIXDevolucao(const std::string &name = "") : TVUDiPIXDevolucaoSolicitada(name) { TVUDiPIXDevolucao::Clear(); }
  // Replaces the inherited Clear, so the fields of TVUDiPIXDevolucaoSolicitada need resetting on
  // this path too.
  void Clear() override;
  bool IsEmpty() const override;
  const std::string &id() const { return fid; }
  void id(const std::string &v);
  const std::string &motivo() const { return fmotivo; }
  void motivo(const std::string &v) { fmotivo = CopyUtf8(v, 140); }
  std::string rtrId;
  TVUDiPIXStatusDevolucao status = TVUDiPIXStatusDevolucao::stdNENHUM;
  TVUDiPIXHorario horario;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
  std::string fid, fmotivo;
};

class TVUDiPIXDevolucoes : public TVUDiPIXSchemaArrayOf<TVUDiPIXDevolucao> {
 public:
  explicit TVUDiPIXDevolucoes(const std::string &name = "devolucoes") : TVUDiPIXSchemaArrayOf(name) {}
};

// One amount wrapped as a record of its own. The name has no default because the same class serves
// several keys, such as the five plain amounts in TVUDiPIXComponentesValor.
class TVUDiPIXValor : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXValor)
 public:
  explicit TVUDiPIXValor(const std::string &name) : TVUDiPIXSchema(name) {}
  void Clear() override { valor = Currency(); }
  bool IsEmpty() const override { return valor.IsZero(); }
  Currency valor;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

// A withdrawal or change; the key of its provider field depends on its owner.
class TVUDiPIXSaqueTroco : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXSaqueTroco)
 public:
  TVUDiPIXSaqueTroco(const std::string &name, std::string prestadorKey) : TVUDiPIXSchema(name), fPrestadorKey(std::move(prestadorKey)) { Clear(); }
  void Clear() override;
  // Only the agent modality decides: a record with valor set to 50.00 but modalidadeAgente still
  // maNENHUM counts as empty.
  bool IsEmpty() const override { return modalidadeAgente == TVUDiPIXModalidadeAgente::maNENHUM; }
  Currency valor;
  bool modalidadeAlteracao = false;
  TVUDiPIXModalidadeAgente modalidadeAgente = TVUDiPIXModalidadeAgente::maNENHUM;
  int prestadorDoServicoDeSaque() const { return fprestador; }
  void prestadorDoServicoDeSaque(int v);

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
  // Set once by the constructor and kept apart from the data, since it describes where the record
  // lives and not what it holds.
  std::string fPrestadorKey;
  // Starts at -1 and not 0, so a fresh record differs from one where 0 was stored.
  int fprestador = -1;
};

class TVUDiPIXComponentesValor : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXComponentesValor)
 public:
  // The seven members have no default constructor, so the constructor must give each one its JSON
  // name, and saque and troco their provider key as well. A new component needs an entry there
  // too.
  explicit TVUDiPIXComponentesValor(const std::string &name = "componentesValor");
  void Clear() override;
  bool IsEmpty() const override;
  TVUDiPIXValor original;
  TVUDiPIXSaqueTroco saque, troco;
  TVUDiPIXValor juros, multa, abatimento, desconto;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

// One received payment. It owns its components and refunds by value, so copying or clearing a
// payment takes them along.
class TVUDiPIX : public TVUDiPIXSchema {
  PIX_SCHEMA_ITEM(TVUDiPIX)
 public:
  explicit TVUDiPIX(const std::string &name = "") : TVUDiPIXSchema(name) { Clear(); }
  void Clear() override;
  bool IsEmpty() const override;
  const std::string &endToEndId() const { return fendToEndId; }
  // Defined out of line, like the setters of txid and chave, while infoPagador only shortens its
  // text in place.
  void endToEndId(const std::string &v);
  const std::string &txid() const { return ftxid; }
  void txid(const std::string &v);
  Currency valor;
  TVUDiPIXComponentesValor componentesValor;
  const std::string &chave() const { return fchave; }
  void chave(const std::string &v);
  TDateTime horario = 0;
  // Kept beside horario because a TDateTime carries no time zone; the pair has to be set and
  // cleared together.
  int horario_Bias = 0;
  const std::string &infoPagador() const { return finfoPagador; }
  void infoPagador(const std::string &v) { finfoPagador = CopyUtf8(v, 140); }
  TVUDiPIXDevolucoes devolucoes;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
  std::string fendToEndId, ftxid, fchave, finfoPagador;
};

class TVUDiPIXArray : public TVUDiPIXSchemaArrayOf<TVUDiPIX> {
 public:
  explicit TVUDiPIXArray(const std::string &name = "pix") : TVUDiPIXSchemaArrayOf(name) {}
};

// The filter and paging of a query over received payments. The period is held in inicio and fim,
// where 0 means not set.
class TVUDiPIXParametrosConsultaPix : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXParametrosConsultaPix)
 public:
  explicit TVUDiPIXParametrosConsultaPix(const std::string &name = "parametros") : TVUDiPIXSchema(name) { Clear(); }
  void Clear() override;
  // Empty when nothing but the two flags is set, so an empty query answer stays "{}".
  bool IsEmpty() const override { return inicio == 0 && fim == 0 && ftxid.empty() && fcpf.empty() && fcnpj.empty() && paginacao.IsEmpty(); }
  TDateTime inicio = 0, fim = 0;
  const std::string &txid() const { return ftxid; }
  void txid(const std::string &v);
  // These two flags do not take part in IsEmpty: a query with only txIdPresente set to true still
  // reads as empty.
  bool txIdPresente = false, devolucaoPresente = false;
  const std::string &cpf() const { return fcpf; }
  void cpf(const std::string &v);
  const std::string &cnpj() const { return fcnpj; }
  void cnpj(const std::string &v);
  TVUDiPIXPaginacao paginacao;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
  std::string ftxid, fcpf, fcnpj;
};

// The answer to a query: the parameters together with the payments found. It has no fields of its
// own and leaves all the work to its two members.
class TVUDiPIXConsultados : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXConsultados)
 public:
  explicit TVUDiPIXConsultados(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override { parametros.Clear(), pix.Clear(); }
  bool IsEmpty() const override { return parametros.IsEmpty() && pix.IsEmpty(); }
  TVUDiPIXParametrosConsultaPix parametros;
  TVUDiPIXArray pix;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override {
    // Both members write into the same object and stay apart by their names, "parametros" and
    // "pix" by default. Giving them equal names would make them collide.
    parametros.WriteToJSon(json);
    pix.WriteToJSon(json);
  }
  void DoReadFromJSon(const TVUDiJSON &json) override {
    parametros.ReadFromJSon(json);
    pix.ReadFromJSon(json);
  }
};

// Checks shared by the records' setters.
std::string DigitosCPFValidado(const std::string &v);   // digits; raises on an invalid CPF
std::string DigitosCNPJValidado(const std::string &v);  // digits; raises on an invalid CNPJ
