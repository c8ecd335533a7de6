// Records of the immediate charge: request, revision, answer, complete charge and the query over charges.
#pragma once

#include "pix/schemas_pix.h"

// Builds the charge records as two inheritance lines from one base that holds the key, the text
// for the payer and the extra items. One line is the request, which a revision extends by a
// status; the other is the answer, which grows from pixCopiaECola through the generated data to
// the list of payments. Nested records are members held by value, so copying a charge copies them
// too. A query result pairs its parameters with an array of complete charges.
class TVUDiPIXInfoAdicional : public TVUDiPIXSchema {
  PIX_SCHEMA_ITEM(TVUDiPIXInfoAdicional)
 public:
  explicit TVUDiPIXInfoAdicional(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override { fnome.clear(), fvalor.clear(); }
  bool IsEmpty() const override { return fnome.empty() && fvalor.empty(); }
  const std::string &nome() const { return fnome; }
  // Trimming comes before the cut, so outer spaces do not use up the limit of 50; valor is cut but
  // not trimmed.
  void nome(const std::string &v) { fnome = CopyUtf8(TrimPix(v), 50); }
  const std::string &valor() const { return fvalor; }
  void valor(const std::string &v) { fvalor = CopyUtf8(v, 200); }

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
  std::string fnome, fvalor;
};

// Overrides just the append step, which Add, Insert, New and reading pass through, so the limit
// holds for all of these.
class TVUDiPIXInfoAdicionalArray : public TVUDiPIXSchemaArrayOf<TVUDiPIXInfoAdicional> {
 public:
  explicit TVUDiPIXInfoAdicionalArray(const std::string &name = "infoAdicionais") : TVUDiPIXSchemaArrayOf(name) {}
  TVUDiPIXInfoAdicional *Find(const std::string &nome) const;

 protected:
  int AddSchema(std::unique_ptr<TVUDiPIXSchema> item) override;
};

class TVUDiPIXRetirada : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXRetirada)
 public:
  // saque and troco are of one type and share the second name; the first name tells them apart.
  explicit TVUDiPIXRetirada(const std::string &name = "retirada")
      : TVUDiPIXSchema(name), saque("saque", "prestadorDoServicoDeSaque"), troco("troco", "prestadorDoServicoDeSaque") {}
  void Clear() override { saque.Clear(), troco.Clear(); }
  bool IsEmpty() const override { return saque.IsEmpty() && troco.IsEmpty(); }
  TVUDiPIXSaqueTroco saque, troco;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

class TVUDiPIXCobValor : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXCobValor)
 public:
  explicit TVUDiPIXCobValor(const std::string &name = "valor") : TVUDiPIXSchema(name) {}
  void Clear() override { original = Currency(), modalidadeAlteracao = false, retirada.Clear(); }
  bool IsEmpty() const override { return original.IsZero() && retirada.IsEmpty(); }
  Currency original;
  bool modalidadeAlteracao = false;
  TVUDiPIXRetirada retirada;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

// Holds what requests and answers have in common. With the default empty name a charge is a whole
// document or an array element, not a keyed child.
class TVUDiPIXCobBase : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXCobBase)
 public:
  explicit TVUDiPIXCobBase(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override { fchave.clear(), fsolicitacaoPagador.clear(), infoAdicionais.Clear(); }
  bool IsEmpty() const override { return fchave.empty() && fsolicitacaoPagador.empty() && infoAdicionais.IsEmpty(); }
  const std::string &chave() const { return fchave; }
  void chave(const std::string &v);
  const std::string &solicitacaoPagador() const { return fsolicitacaoPagador; }
  // Cut with a limit of 140 and no error, whereas chave throws on a value that ConferirChave
  // rejects.
  void solicitacaoPagador(const std::string &v) { fsolicitacaoPagador = CopyUtf8(v, 140); }
  TVUDiPIXInfoAdicionalArray infoAdicionais;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
  std::string fchave, fsolicitacaoPagador;
};

// The body of a charge request. calendario, devedor, loc and valor write under their own keys and
// disappear when empty, so the JSON holds only the parts that were filled.
class TVUDiPIXCobSolicitada : public TVUDiPIXCobBase {
  PIX_SCHEMA_CLASS(TVUDiPIXCobSolicitada)
 public:
  explicit TVUDiPIXCobSolicitada(const std::string &name = "") : TVUDiPIXCobBase(name) {}
  void Clear() override;
  bool IsEmpty() const override;
  TVUDiPIXCalendarioCobSolicitada calendario;
  TVUDiPIXDevedor devedor;
  TVUDiPIXLocationCobSolicitada loc;
  TVUDiPIXCobValor valor;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

// Adds a status to the request's fields. Since IsEmpty counts it, a revision that sets nothing but
// the status is still written.
class TVUDiPIXCobRevisada : public TVUDiPIXCobSolicitada {
  PIX_SCHEMA_CLASS(TVUDiPIXCobRevisada)
 public:
  using TVUDiPIXCobSolicitada::TVUDiPIXCobSolicitada;
  void Clear() override { TVUDiPIXCobSolicitada::Clear(), status = TVUDiPIXStatusCobranca::stcNENHUM; }
  bool IsEmpty() const override { return TVUDiPIXCobSolicitada::IsEmpty() && status == TVUDiPIXStatusCobranca::stcNENHUM; }
  TVUDiPIXStatusCobranca status = TVUDiPIXStatusCobranca::stcNENHUM;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

class TVUDiPIXCobBaseCopiaCola : public TVUDiPIXCobBase {
  PIX_SCHEMA_CLASS(TVUDiPIXCobBaseCopiaCola)
 public:
  using TVUDiPIXCobBase::TVUDiPIXCobBase;
  void Clear() override { TVUDiPIXCobBase::Clear(), pixCopiaECola.clear(); }
  bool IsEmpty() const override { return TVUDiPIXCobBase::IsEmpty() && pixCopiaECola.empty(); }
  std::string pixCopiaECola;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

// Holds its own calendario, devedor, loc and valor, because it derives from
// TVUDiPIXCobBaseCopiaCola and not from the request. Assign therefore does not accept a
// TVUDiPIXCobSolicitada; the parts have to be copied one by one.
class TVUDiPIXCobGerada : public TVUDiPIXCobBaseCopiaCola {
  PIX_SCHEMA_CLASS(TVUDiPIXCobGerada)
 public:
  explicit TVUDiPIXCobGerada(const std::string &name = "") : TVUDiPIXCobBaseCopiaCola(name) {}
  void Clear() override;
  bool IsEmpty() const override;
  TVUDiPIXCalendarioCobGerada calendario;
  TVUDiPIXDevedor devedor;
  TVUDiPIXLocationCompleta loc;
  TVUDiPIXCobValor valor;
  const std::string &txId() const { return ftxId; }
  // Follows this record's own IsBacen; loc has a separate flag for its txid.
  void txId(const std::string &v);
  int revisao() const { return frevisao; }
  // Negative revisions become 0, the value that stands for none and is not written.
  void revisao(int v) { frevisao = v < 0 ? 0 : v; }
  std::string location;
  TVUDiPIXStatusCobranca status = TVUDiPIXStatusCobranca::stcNENHUM;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
  std::string ftxId;
  int frevisao = 0;
};

// Declared with PIX_SCHEMA_ITEM because TVUDiPIXCobCompletaArray stores it: the array's Assign
// calls AssignSchema on each item, and the base version of that throws.
class TVUDiPIXCobCompleta : public TVUDiPIXCobGerada {
  PIX_SCHEMA_ITEM(TVUDiPIXCobCompleta)
 public:
  explicit TVUDiPIXCobCompleta(const std::string &name = "") : TVUDiPIXCobGerada(name) {}
  void Clear() override { TVUDiPIXCobGerada::Clear(), pix.Clear(); }
  bool IsEmpty() const override { return TVUDiPIXCobGerada::IsEmpty() && pix.IsEmpty(); }
  TVUDiPIXArray pix;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

class TVUDiPIXCobCompletaArray : public TVUDiPIXSchemaArrayOf<TVUDiPIXCobCompleta> {
 public:
  explicit TVUDiPIXCobCompletaArray(const std::string &name = "cobs") : TVUDiPIXSchemaArrayOf(name) {}
};

class TVUDiPIXParametrosConsultaCob : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXParametrosConsultaCob)
 public:
  explicit TVUDiPIXParametrosConsultaCob(const std::string &name = "parametros") : TVUDiPIXSchema(name) {}
  void Clear() override;
  bool IsEmpty() const override { return inicio == 0 && fim == 0 && fcpf.empty() && fcnpj.empty() && status.empty() && paginacao.IsEmpty(); }
  TDateTime inicio = 0, fim = 0;
  const std::string &cpf() const { return fcpf; }
  // Stores what DigitosCPFValidado returns. cpf and cnpj do not exclude each other, so a caller
  // switching from one to the other has to reset the first.
  void cpf(const std::string &v) { fcpf = DigitosCPFValidado(v); }
  const std::string &cnpj() const { return fcnpj; }
  void cnpj(const std::string &v) { fcnpj = DigitosCNPJValidado(v); }
  bool locationPresente = false;
  // Free text here, while the charge records hold the TVUDiPIXStatusCobranca enum.
  std::string status;
  TVUDiPIXPaginacao paginacao;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
  std::string fcpf, fcnpj;
};

class TVUDiPIXCobsConsultadas : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXCobsConsultadas)
 public:
  explicit TVUDiPIXCobsConsultadas(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override { parametros.Clear(), cobs.Clear(); }
  bool IsEmpty() const override { return parametros.IsEmpty() && cobs.IsEmpty(); }
  TVUDiPIXParametrosConsultaCob parametros;
  TVUDiPIXCobCompletaArray cobs;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override {
    // Both calls get the same json, since each part adds its own key; an empty part adds none.
    parametros.WriteToJSon(json);
    cobs.WriteToJSon(json);
  }
  void DoReadFromJSon(const TVUDiJSON &json) override {
    // Each part clears itself before reading, so an answer without cobs leaves no charges from an
    // earlier read.
    parametros.ReadFromJSon(json);
    cobs.ReadFromJSon(json);
  }
};
