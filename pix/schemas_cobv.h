// Records of the due-date charge: calendar, fine, interest, rebate, discounts, request, answer and query result.
#pragma once

#include "pix/schemas_cob.h"

// The numbers matter: they are sent and read as the JSON modality and index the description
// tables, so reordering or inserting enumerators changes both. Zero must stay the "none" value,
// because M{} stands for unset in TVUDiPIXModalidadeValorOf.
enum class TVUDiPIXValoresModalidade { pvmNenhum, pvmValorFixo, pvmPercentual };
// Order also selects the JSON layout: values up to pdmPercentual (2) use the list of dated
// discounts, and later ones use a single amount. A new enumerator must go on the right side of
// that line.
enum class TVUDiPIXDescontoModalidade { pdmNenhum, pdmValorFixo, pdmPercentual, pdmValorDiaCorrido, pdmValorDiaUtil, pdmPercentualDiaCorrido, pdmPercentualDiaUtil };
// Calendar-day kinds hold 1 to 4 and business-day kinds 5 to 8 in the same unit order, so adding 4
// moves from one to the other: pjmPercentualDiaDiasCorridos is 2 and pjmPercentualDiaDiasUteis is
// 6.
enum class TVUDiPIXJurosModalidade {
  pjmNenhum, pjmValorDiasCorridos, pjmPercentualDiaDiasCorridos, pjmPercentualMesDiasCorridos, pjmPercentualAnoDiasCorridos,
  pjmValorDiasUteis, pjmPercentualDiaDiasUteis, pjmPercentualMesDiasUteis, pjmPercentualAnoDiasUteis
};

// These give Portuguese text for display; the JSON carries the number instead. An out-of-range
// value gets the text of entry 0.
std::string ValoresModalidadeParaDescricao(TVUDiPIXValoresModalidade v);
std::string DescontoModalidadeParaDescricao(TVUDiPIXDescontoModalidade v);
std::string JurosModalidadeParaDescricao(TVUDiPIXJurosModalidade v);

// Holds the creation time, due date and days of validity after it. Zero marks a date as unset, for
// both IsEmpty and the writer.
class TVUDiPIXCalendarioCobVBase : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXCalendarioCobVBase)
 public:
  explicit TVUDiPIXCalendarioCobVBase(const std::string &name = "calendario") : TVUDiPIXSchema(name) {}
  void Clear() override { fcriacao = fdataDeVencimento = 0, criacao_Bias = validadeAposVencimento = 0; }
  // Bias and validity count too, so a record with no dates but a validity of 30 is not empty.
  bool IsEmpty() const override { return fcriacao == 0 && criacao_Bias == 0 && fdataDeVencimento == 0 && validadeAposVencimento == 0; }
  TDateTime criacao() const { return fcriacao; }
  void criacao(TDateTime v) { fcriacao = DateOf(v); }
  // Travels with fcriacao in both directions, as the second half of one JSON timestamp; changing
  // one without the other changes the moment that is written.
  int criacao_Bias = 0;
  TDateTime dataDeVencimento() const { return fdataDeVencimento; }
  // Cuts the value with DateOf, as the JSON form is a plain date.
  void dataDeVencimento(TDateTime v) { fdataDeVencimento = DateOf(v); }
  // Stays 0 by default, and 0 is still written to JSON; a negative value omits the key.
  int validadeAposVencimento = 0;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
  TDateTime fcriacao = 0, fdataDeVencimento = 0;
};

// Adds no fields. Default construction runs the base constructor with its default argument, so the
// JSON key stays "calendario".
class TVUDiPIXCalendarioCobVSolicitada : public TVUDiPIXCalendarioCobVBase {
  PIX_SCHEMA_CLASS(TVUDiPIXCalendarioCobVSolicitada)
 public:
  using TVUDiPIXCalendarioCobVBase::TVUDiPIXCalendarioCobVBase;
};

// Also adds nothing of its own; it gives TVUDiPIXCobVGerada a calendar type distinct from the one
// in the request.
class TVUDiPIXCalendarioCobVGerada : public TVUDiPIXCalendarioCobVSolicitada {
  PIX_SCHEMA_CLASS(TVUDiPIXCalendarioCobVGerada)
 public:
  using TVUDiPIXCalendarioCobVSolicitada::TVUDiPIXCalendarioCobVSolicitada;
};

// Fine and rebate ("multa", "abatimento"); interest has the same shape with its own modalities.
template <class M>
class TVUDiPIXModalidadeValorOf : public TVUDiPIXSchema {
 public:
  // Has no default name, because the same shape is stored under several keys and the owner has to
  // say which.
  explicit TVUDiPIXModalidadeValorOf(const std::string &name) : TVUDiPIXSchema(name) {}
  void Clear() override { modalidade = M{}, valorPerc = Currency(); }
  // Both parts must be at their defaults, so a modality with no amount still counts as filled.
  bool IsEmpty() const override { return modalidade == M{} && valorPerc.IsZero(); }
  M modalidade{};
  // Holds either money or a percentage; the modality tells which, so the two have to be read
  // together.
  Currency valorPerc;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

class TVUDiPIXModalidadeValor : public TVUDiPIXModalidadeValorOf<TVUDiPIXValoresModalidade> {
  PIX_SCHEMA_CLASS(TVUDiPIXModalidadeValor)
 public:
  using TVUDiPIXModalidadeValorOf::TVUDiPIXModalidadeValorOf;
};

class TVUDiPIXJuros : public TVUDiPIXModalidadeValorOf<TVUDiPIXJurosModalidade> {
  PIX_SCHEMA_CLASS(TVUDiPIXJuros)
 public:
  // Supplies the key name that the template leaves open, so TVUDiPIXCobVValor can hold this member
  // without naming it.
  explicit TVUDiPIXJuros(const std::string &name = "juros") : TVUDiPIXModalidadeValorOf(name) {}
};

// One step of a fixed-date discount: the last day it applies and its amount or percentage, as the
// modality of the owning TVUDiPIXDesconto says.
class TVUDiPIXDescontoDataFixa : public TVUDiPIXSchema {
  PIX_SCHEMA_ITEM(TVUDiPIXDescontoDataFixa)
 public:
  explicit TVUDiPIXDescontoDataFixa(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override { fdata = 0, valorPerc = Currency(); }
  // Either part missing makes the entry empty, because a date without a value, or a value without
  // a date, describes no discount. This is "or" where the other records use "and".
  bool IsEmpty() const override { return fdata == 0 || valorPerc.IsZero(); }
  TDateTime data() const { return fdata; }
  void data(TDateTime v) { fdata = DateOf(v); }
  Currency valorPerc;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
  TDateTime fdata = 0;
};

// List limited to three entries by its AddSchema, which throws EVUDiPixException on the fourth.
class TVUDiPIXDescontosDataFixa : public TVUDiPIXSchemaArrayOf<TVUDiPIXDescontoDataFixa> {
 public:
  explicit TVUDiPIXDescontosDataFixa(const std::string &name = "descontoDataFixa") : TVUDiPIXSchemaArrayOf(name) {}

 protected:
  int AddSchema(std::unique_ptr<TVUDiPIXSchema> item) override;
};

// Holds two alternative forms of discount: the dated list for modalities 1 and 2, and valorPerc
// for 3 to 6. Set the modality to match the field that was filled, since the writer follows the
// modality and ignores the other field.
class TVUDiPIXDesconto : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXDesconto)
 public:
  explicit TVUDiPIXDesconto(const std::string &name = "desconto") : TVUDiPIXSchema(name) {}
  // Clears both alternatives, so a reused record keeps nothing from its earlier modality.
  void Clear() override { modalidade = TVUDiPIXDescontoModalidade::pdmNenhum, valorPerc = Currency(), descontosDataFixa.Clear(); }
  bool IsEmpty() const override { return valorPerc.IsZero() && modalidade == TVUDiPIXDescontoModalidade::pdmNenhum && descontosDataFixa.IsEmpty(); }
  TVUDiPIXDescontoModalidade modalidade = TVUDiPIXDescontoModalidade::pdmNenhum;
  Currency valorPerc;
  TVUDiPIXDescontosDataFixa descontosDataFixa;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

class TVUDiPIXCobVValor : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXCobVValor)
 public:
  // The rebate and the fine share one type with no default name, so their keys are given here; the
  // discount and the interest bring their own.
  explicit TVUDiPIXCobVValor(const std::string &name = "valor") : TVUDiPIXSchema(name), abatimento("abatimento"), multa("multa") {}
  void Clear() override { original = Currency(), abatimento.Clear(), desconto.Clear(), juros.Clear(), multa.Clear(); }
  bool IsEmpty() const override { return original.IsZero() && abatimento.IsEmpty() && desconto.IsEmpty() && juros.IsEmpty() && multa.IsEmpty(); }
  Currency original;
  TVUDiPIXModalidadeValor abatimento;
  TVUDiPIXDesconto desconto;
  TVUDiPIXJuros juros;
  TVUDiPIXModalidadeValor multa;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

// Body of a charge request. It has no txid, revision or status field; those appear in
// TVUDiPIXCobVGerada, and TVUDiPIXCobVRevisada adds the status.
class TVUDiPIXCobVSolicitada : public TVUDiPIXCobBaseCopiaCola {
  PIX_SCHEMA_CLASS(TVUDiPIXCobVSolicitada)
 public:
  explicit TVUDiPIXCobVSolicitada(const std::string &name = "") : TVUDiPIXCobBaseCopiaCola(name) {}
  void Clear() override { TVUDiPIXCobBaseCopiaCola::Clear(), calendario.Clear(), devedor.Clear(), loc.Clear(), valor.Clear(); }
  bool IsEmpty() const override {
    return TVUDiPIXCobBaseCopiaCola::IsEmpty() && calendario.IsEmpty() && devedor.IsEmpty() && loc.IsEmpty() && valor.IsEmpty();
  }
  TVUDiPIXCalendarioCobVSolicitada calendario;
  TVUDiPIXDadosDevedor devedor;
  TVUDiPIXLocationCobSolicitada loc;
  TVUDiPIXCobVValor valor;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

// A request body plus a status, for changing an existing charge. Left at stcNENHUM, the status is
// not sent.
class TVUDiPIXCobVRevisada : public TVUDiPIXCobVSolicitada {
  PIX_SCHEMA_CLASS(TVUDiPIXCobVRevisada)
 public:
  using TVUDiPIXCobVSolicitada::TVUDiPIXCobVSolicitada;
  void Clear() override { TVUDiPIXCobVSolicitada::Clear(), status = TVUDiPIXStatusCobranca::stcNENHUM; }
  bool IsEmpty() const override { return TVUDiPIXCobVSolicitada::IsEmpty() && status == TVUDiPIXStatusCobranca::stcNENHUM; }
  TVUDiPIXStatusCobranca status = TVUDiPIXStatusCobranca::stcNENHUM;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

// The charge as answered. It derives from the common base rather than from the request, because
// its calendar and location have other types and it adds the receiver.
class TVUDiPIXCobVGerada : public TVUDiPIXCobBaseCopiaCola {
  PIX_SCHEMA_CLASS(TVUDiPIXCobVGerada)
 public:
  explicit TVUDiPIXCobVGerada(const std::string &name = "") : TVUDiPIXCobBaseCopiaCola(name) {}
  void Clear() override;
  bool IsEmpty() const override;
  TVUDiPIXCalendarioCobVGerada calendario;
  TVUDiPIXDadosDevedor devedor;
  TVUDiPIXDadosRecebedor recebedor;
  TVUDiPIXLocationCompleta loc;
  TVUDiPIXCobVValor valor;
  const std::string &txId() const { return ftxId; }
  // Trims, then checks the format when IsBacen is on, and throws before storing if the check gives
  // a message.
  void txId(const std::string &v);
  int revisao() const { return frevisao; }
  // Negative revisions are raised to zero, so -3 is stored as 0, the value that IsEmpty treats as
  // unset.
  void revisao(int v) { frevisao = v < 0 ? 0 : v; }
  TVUDiPIXStatusCobranca status = TVUDiPIXStatusCobranca::stcNENHUM;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
  std::string ftxId;
  int frevisao = 0;
};

// Adds the payments received to the answered charge. It is the element type of
// TVUDiPIXCobVCompletaArray.
class TVUDiPIXCobVCompleta : public TVUDiPIXCobVGerada {
  PIX_SCHEMA_ITEM(TVUDiPIXCobVCompleta)
 public:
  explicit TVUDiPIXCobVCompleta(const std::string &name = "") : TVUDiPIXCobVGerada(name) {}
  void Clear() override { TVUDiPIXCobVGerada::Clear(), pix.Clear(); }
  bool IsEmpty() const override { return TVUDiPIXCobVGerada::IsEmpty() && pix.IsEmpty(); }
  TVUDiPIXArray pix;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override;
  void DoReadFromJSon(const TVUDiJSON &json) override;
};

class TVUDiPIXCobVCompletaArray : public TVUDiPIXSchemaArrayOf<TVUDiPIXCobVCompleta> {
 public:
  explicit TVUDiPIXCobVCompletaArray(const std::string &name = "cobs") : TVUDiPIXSchemaArrayOf(name) {}
};

// Result of a charge query: the query parameters and the list of charges found. Both are written
// to and read from the same JSON object, the list under "cobs".
class TVUDiPIXCobsVConsultadas : public TVUDiPIXSchema {
  PIX_SCHEMA_CLASS(TVUDiPIXCobsVConsultadas)
 public:
  explicit TVUDiPIXCobsVConsultadas(const std::string &name = "") : TVUDiPIXSchema(name) {}
  void Clear() override { parametros.Clear(), cobs.Clear(); }
  bool IsEmpty() const override { return parametros.IsEmpty() && cobs.IsEmpty(); }
  TVUDiPIXParametrosConsultaCob parametros;
  TVUDiPIXCobVCompletaArray cobs;

 protected:
  void DoWriteToJSon(TVUDiJSON &json) const override {
    parametros.WriteToJSon(json);
    cobs.WriteToJSon(json);
  }
  void DoReadFromJSon(const TVUDiJSON &json) override {
    parametros.ReadFromJSon(json);
    cobs.ReadFromJSon(json);
  }
};
