// The payment-validator (VFP-e) requests and answers exchanged through the integrator: records, writers, readers.
#pragma once

#include <string>

#include "dfe/gerador.h"
#include "dfe/integrador.h"
#include "dfe/leitor.h"

// The validator's own fixed access key, for which the sale total is written as text with a comma.
inline constexpr const char *kChaveAcessoValidadorFixa = "6F50E52F-E9A2-6E49-E92B-67A7A2B36AD7";

// The one request in this header with both a writer and a reader: TEnviarPagamentoW and
// TEnviarPagamentoR each keep a reference to it, so the object must outlive whichever of them is
// working on it.
class TEnviarPagamento {
 public:
  void Clear();
  std::string GerarXmlComando();
  void LerXmlComando(const std::string &AXml);

  // The initialisers give a fresh object defined numbers and flags before Clear is called; a new
  // numeric field declared without one would start indeterminate.
  int Identificador = 0;
  std::string ChaveAcessoValidador;
  std::string ChaveRequisicao, Estabelecimento, SerialPOS, CNPJ;
  // Amounts are binary doubles, so a value such as 0.10 is held approximately; compare them after
  // rounding, not for exact equality.
  double IcmsBase = 0, ValorTotalVenda = 0;
  bool HabilitarMultiplosPagamentos = false, HabilitarControleAntiFraude = false;
  std::string CodigoMoeda;
  bool EmitirCupomNFCE = false;
  std::string OrigemPagamento;
};

class TStatusPagamento {
 public:
  void Clear();
  std::string GerarXmlComando();

  int Identificador = 0;
  std::string ChaveAcessoValidador;
  std::string CodigoAutorizacao, Bin, DonoCartao, DataExpiracao, InstituicaoFinanceira;
  int Parcelas = 0;
  std::string CodigoPagamento;
  double ValorPagamento = 0;
  int IDFila = 0;
  std::string Tipo;
  // An int keeps no leading zeros: the digits 0042 are held as 42, so code that shows four digits
  // has to pad the number again.
  int UltimosQuatroDigitos = 0;
};

class TVerificarStatusValidador {
 public:
  void Clear();
  std::string GerarXmlComando();

  int Identificador = 0;
  std::string ChaveAcessoValidador;
  int IDFila = 0;
  std::string CNPJ;
};

class TRespostaFiscal {
 public:
  void Clear();
  std::string GerarXmlComando();

  int Identificador = 0;
  std::string ChaveAcessoValidador;
  int IDFila = 0;
  std::string ChaveAcesso, Nsu, NumerodeAprovacao, Bandeira, Adquirente, CNPJ, ImpressaoFiscal, NumeroDocumento;
};

// Answers: setting XML reads it.
class TRespostaPagamento {
 public:
  void Clear();
  // Returns a reference into the object, which changes with the stored text and dies with the
  // object; copy it to keep an answer across the next SetXML.
  const std::string &XML() const { return FXML; }
  void SetXML(const std::string &v);

  TIntegradorResposta IntegradorResposta;
  int IDPagamento = 0;
  std::string Mensagem, StatusPagamento, Retorno;

 private:
  // Private so that outside code goes through SetXML to replace the text. The public fields can
  // still be assigned directly, and after that they no longer mirror this text.
  std::string FXML;
};

class TRespostaStatusPagamento {
 public:
  void Clear();
  const std::string &XML() const { return FXML; }
  void SetXML(const std::string &v);

  TIntegradorResposta IntegradorResposta;
  std::string Retorno;

 private:
  std::string FXML;
};

// Repeats the card and payment fields of the request TStatusPagamento and adds Retorno and the
// integrator's answer. The two lists are separate declarations, so a field added to one has to be
// added to the other by hand.
class TRespostaVerificarStatusValidador {
 public:
  void Clear();
  const std::string &XML() const { return FXML; }
  void SetXML(const std::string &v);

  TIntegradorResposta IntegradorResposta;
  std::string CodigoAutorizacao, Bin, DonoCartao, DataExpiracao, InstituicaoFinanceira;
  int Parcelas = 0, UltimosQuatroDigitos = 0;
  std::string CodigoPagamento;
  double ValorPagamento = 0;
  int IDFila = 0;
  std::string Tipo, Retorno;

 private:
  std::string FXML;
};

class TRetornoRespostaFiscal {
 public:
  void Clear();
  const std::string &XML() const { return FXML; }
  void SetXML(const std::string &v);

  TIntegradorResposta IntegradorResposta;
  std::string IdRespostaFiscal;

 private:
  std::string FXML;
};

// Writers: each on its request (not owned); GerarXml fills Gerador.ArquivoFormatoXML, true without alerts.
class TEnviarPagamentoW {
 public:
  explicit TEnviarPagamentoW(TEnviarPagamento &AEnviarPagamento) : FEnviarPagamento(AEnviarPagamento) {}
  bool GerarXml();
  // Held by value, so the produced XML lives inside the writer: copy Gerador.ArquivoFormatoXML
  // before the writer goes out of scope.
  TGerador Gerador;
  // The validator key for which the total goes as text (a setting, with the validator's own default).
  std::string ChaveValidadorFixa = kChaveAcessoValidadorFixa;

 private:
  // A reference member is bound once in the constructor and cannot be pointed at another request
  // later; use a new writer for another object.
  TEnviarPagamento &FEnviarPagamento;
};

class TStatusPagamentoW {
 public:
  explicit TStatusPagamentoW(TStatusPagamento &AStatusPagamento) : FStatusPagamento(AStatusPagamento) {}
  bool GerarXml();
  TGerador Gerador;

 private:
  TStatusPagamento &FStatusPagamento;
};

class TVerificarStatusValidadorW {
 public:
  explicit TVerificarStatusValidadorW(TVerificarStatusValidador &A) : FVerificar(A) {}
  bool GerarXml();
  TGerador Gerador;

 private:
  TVerificarStatusValidador &FVerificar;
};

class TRespostaFiscalW {
 public:
  explicit TRespostaFiscalW(TRespostaFiscal &A) : FRespostaFiscal(A) {}
  bool GerarXml();
  TGerador Gerador;

 private:
  TRespostaFiscal &FRespostaFiscal;
};

// Readers: the caller fills Leitor.Arquivo, then LerXml.
class TEnviarPagamentoR {
 public:
  explicit TEnviarPagamentoR(TEnviarPagamento &A) : FEnviarPagamento(A) {}
  bool LerXml();
  TLeitor Leitor;

 private:
  TEnviarPagamento &FEnviarPagamento;
};

class TRespostaPagamentoR {
 public:
  // Takes a non-const reference, so a temporary answer is refused at compile time and what is read
  // lands in the caller's own object.
  explicit TRespostaPagamentoR(TRespostaPagamento &A) : FResposta(A) {}
  bool LerXml();
  TLeitor Leitor;

 private:
  TRespostaPagamento &FResposta;
};

class TRespostaStatusPagamentoR {
 public:
  explicit TRespostaStatusPagamentoR(TRespostaStatusPagamento &A) : FResposta(A) {}
  bool LerXml();
  TLeitor Leitor;

 private:
  TRespostaStatusPagamento &FResposta;
};

class TRespostaVerificarStatusValidadorR {
 public:
  explicit TRespostaVerificarStatusValidadorR(TRespostaVerificarStatusValidador &A) : FResposta(A) {}
  bool LerXml();
  TLeitor Leitor;

 private:
  TRespostaVerificarStatusValidador &FResposta;
};

class TRetornoRespostaFiscalR {
 public:
  explicit TRetornoRespostaFiscalR(TRetornoRespostaFiscal &A) : FResposta(A) {}
  bool LerXml();
  TLeitor Leitor;

 private:
  TRetornoRespostaFiscal &FResposta;
};
