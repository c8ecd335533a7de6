// The VFP-e messages: command documents for the integrator and the readers of their answers.
#include "dfe/vfpe.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/code_page.h"
#include "platform/exception.h"

namespace {

using K = TpcnTipoCampo;

// Opens a command and leaves the Parametros group open, so each writer calls this first, then adds
// its parameters, then calls Finalizar. The outputs and alerts are emptied beforehand because
// Finalizar judges the document by its alerts, and leftovers from an earlier run would count
// against this one.
void Iniciar(TGerador &g, int identificador, const std::string &metodo, const std::string &chave) {
  g.ArquivoFormatoXML.clear();
  g.ArquivoFormatoTXT.clear();
  g.ListaDeAlertas.clear();
  g.LayoutArquivoTXT.clear();
  GerarMetodo(g, identificador, "VFP-e", metodo, false);
  // The validator key goes in as a constructor argument, ahead of the Parametros group and not as
  // one of its entries.
  GerarConstructor(g, "chaveAcessoValidador", chave);
  g.wGrupo("Parametros");
}

// Closes what Iniciar opened, innermost group first. The result is true only if no parameter
// raised an alert; the document is completed either way.
bool Finalizar(TGerador &g) {
  g.wGrupo("/Parametros");
  FinalizarMetodo(g, false);
  return g.ListaDeAlertas.empty();
}

// The flags travel as the lower-case words true and false in string parameters.
std::string BoolStr(bool b) { return b ? "true" : "false"; }

// The shortest decimal form with a comma, no thousands separator.
std::string DecimalVirgula(double v) {
  // Tries 0 to 15 decimal places and stops at the first text that reads back as the same double.
  // For 12.5, "12" reads back as 12 and fails, then "12.5" matches and becomes "12,5"; 10 stops at
  // once as "10". If nothing matches, the form with 15 places is kept.
  char buf[64];
  for (int casas = 0; casas <= 15; ++casas) {
    std::snprintf(buf, sizeof buf, "%.*f", casas, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  std::string s = buf;
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

std::string Minusculas(std::string s) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which
  // accented bytes would give where plain char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string Texto(TLeitor &l, const char *tag) { return l.rCampo(K::tcStr, tag).AsString(); }
int Inteiro(TLeitor &l, const char *tag) { return static_cast<int>(l.rCampo(K::tcInt, tag).AsInteger()); }
// A field without a usable number becomes 0, so the caller cannot tell it from a real zero.
double Decimal(TLeitor &l, const char *tag) { return l.rCampo(K::tcDe2, tag).TryFloat().value_or(0); }

// Works with any writer that has a Gerador and a GerarXml, so the four request types share one
// path from fields to command text.
template <typename W>
std::string Comando(W &w) {
  // Has to be set before GerarXml, which builds the text.
  w.Gerador.Opcoes.IdentarXML = false;
  // The sends do not look at the writer's result: alerts do not stop a command.
  w.GerarXml();
  // The writer's text is converted from UTF-8 to ANSI here, so callers hold ANSI bytes and must
  // not convert them again.
  return Utf8ToAnsi(w.Gerador.ArquivoFormatoXML);
}

// A status or fiscal answer that is plain text goes whole into the result.
bool TextoSimples(const std::string &xml) {
  // The text is plain when neither word occurs in it, in whatever letter case. "Recebido" is
  // plain, "<Integrador>" is not, and an empty answer counts as plain.
  std::string m = Minusculas(xml);
  return m.find("retorno") == std::string::npos && m.find("integrador") == std::string::npos;
}

}  // namespace

// --- writers ---

bool TEnviarPagamentoW::GerarXml() {
  TEnviarPagamento &p = FEnviarPagamento;
  Iniciar(Gerador, p.Identificador, "EnviarPagamento", p.ChaveAcessoValidador);
  GerarParametro(Gerador, "ChaveRequisicao", p.ChaveRequisicao, K::tcStr);
  GerarParametro(Gerador, "Estabelecimento", p.Estabelecimento, K::tcStr);
  GerarParametro(Gerador, "SerialPos", p.SerialPOS, K::tcStr);
  GerarParametro(Gerador, "Cnpj", p.CNPJ, K::tcStr);
  GerarParametro(Gerador, "IcmsBase", p.IcmsBase, K::tcDe2);
  // With the fixed validator key the total goes as text with a comma, so 12.5 is written "12,5".
  // With other keys it goes through the generator's own decimal format.
  if (p.ChaveAcessoValidador == ChaveValidadorFixa)
    GerarParametro(Gerador, "ValorTotalVenda", DecimalVirgula(p.ValorTotalVenda), K::tcStr);
  else
    GerarParametro(Gerador, "ValorTotalVenda", p.ValorTotalVenda, K::tcDe2);
  GerarParametro(Gerador, "HabilitarMultiplosPagamentos", BoolStr(p.HabilitarMultiplosPagamentos), K::tcStr);
  GerarParametro(Gerador, "HabilitarControleAntiFraude", BoolStr(p.HabilitarControleAntiFraude), K::tcStr);
  GerarParametro(Gerador, "CodigoMoeda", p.CodigoMoeda, K::tcStr);
  GerarParametro(Gerador, "EmitirCupomNFCE", BoolStr(p.EmitirCupomNFCE), K::tcStr);
  GerarParametro(Gerador, "OrigemPagamento", p.OrigemPagamento, K::tcStr);
  return Finalizar(Gerador);
}

bool TStatusPagamentoW::GerarXml() {
  TStatusPagamento &p = FStatusPagamento;
  // The method name differs from the class name, and EnviarStatusPagamento passes the same text to
  // the integrator. Change both together.
  Iniciar(Gerador, p.Identificador, "EnviarStatusPagamento", p.ChaveAcessoValidador);
  GerarParametro(Gerador, "CodigoAutorizacao", p.CodigoAutorizacao, K::tcStr);
  GerarParametro(Gerador, "Bin", p.Bin, K::tcStr);
  GerarParametro(Gerador, "DonoCartao", p.DonoCartao, K::tcStr);
  GerarParametro(Gerador, "DataExpiracao", p.DataExpiracao, K::tcStr);
  GerarParametro(Gerador, "InstituicaoFinanceira", p.InstituicaoFinanceira, K::tcStr);
  GerarParametro(Gerador, "Parcelas", p.Parcelas, K::tcInt);
  GerarParametro(Gerador, "CodigoPagamento", p.CodigoPagamento, K::tcStr);
  GerarParametro(Gerador, "ValorPagamento", p.ValorPagamento, K::tcDe2);
  GerarParametro(Gerador, "idFila", p.IDFila, K::tcInt);
  GerarParametro(Gerador, "Tipo", p.Tipo, K::tcStr);
  GerarParametro(Gerador, "UltimosQuatroDigitos", p.UltimosQuatroDigitos, K::tcInt);
  return Finalizar(Gerador);
}

bool TVerificarStatusValidadorW::GerarXml() {
  TVerificarStatusValidador &p = FVerificar;
  Iniciar(Gerador, p.Identificador, "VerificarStatusValidador", p.ChaveAcessoValidador);
  GerarParametro(Gerador, "idFila", p.IDFila, K::tcInt);
  // The spelling varies by command: cnpj here, Cnpj in the payment and CNPJ in the fiscal answer.
  // Each is part of the text sent, so do not unify them.
  GerarParametro(Gerador, "cnpj", p.CNPJ, K::tcStr);
  return Finalizar(Gerador);
}

bool TRespostaFiscalW::GerarXml() {
  TRespostaFiscal &p = FRespostaFiscal;
  Iniciar(Gerador, p.Identificador, "RespostaFiscal", p.ChaveAcessoValidador);
  GerarParametro(Gerador, "idFila", p.IDFila, K::tcInt);
  GerarParametro(Gerador, "ChaveAcesso", p.ChaveAcesso, K::tcStr);
  GerarParametro(Gerador, "Nsu", p.Nsu, K::tcStr);
  GerarParametro(Gerador, "NumerodeAprovacao", p.NumerodeAprovacao, K::tcStr);
  GerarParametro(Gerador, "Bandeira", p.Bandeira, K::tcStr);
  GerarParametro(Gerador, "Adquirente", p.Adquirente, K::tcStr);
  GerarParametro(Gerador, "CNPJ", p.CNPJ, K::tcStr);
  GerarParametro(Gerador, "ImpressaoFiscal", p.ImpressaoFiscal, K::tcStr);
  GerarParametro(Gerador, "NumeroDocumento", p.NumeroDocumento, K::tcStr);
  return Finalizar(Gerador);
}

// --- requests ---

void TEnviarPagamento::Clear() { *this = TEnviarPagamento(); }
// Assigning a new object puts every field back to its declared default, so a field added to a
// request later needs no change here.
void TStatusPagamento::Clear() { *this = TStatusPagamento(); }
void TVerificarStatusValidador::Clear() { *this = TVerificarStatusValidador(); }
void TRespostaFiscal::Clear() { *this = TRespostaFiscal(); }

// The writer works on this request by reference and lives only for the call, so the command shows
// the fields as they are now, including the current Identificador.
std::string TEnviarPagamento::GerarXmlComando() {
  TEnviarPagamentoW w(*this);
  return Comando(w);
}

std::string TStatusPagamento::GerarXmlComando() {
  TStatusPagamentoW w(*this);
  return Comando(w);
}

std::string TVerificarStatusValidador::GerarXmlComando() {
  TVerificarStatusValidadorW w(*this);
  return Comando(w);
}

std::string TRespostaFiscal::GerarXmlComando() {
  TRespostaFiscalW w(*this);
  return Comando(w);
}

// Goes the other way from GerarXmlComando, replacing this request's fields with those read from a
// command. It throws if the identifier is not a whole number.
void TEnviarPagamento::LerXmlComando(const std::string &AXml) {
  TEnviarPagamentoR r(*this);
  r.Leitor.Arquivo = AXml;
  r.LerXml();
}

// --- readers ---

bool TEnviarPagamentoR::LerXml() {
  TEnviarPagamento &p = FEnviarPagamento;
  // Clearing first matters because only some of the fields are read below. Those not read, such as
  // CodigoMoeda and OrigemPagamento, end with their defaults and not with values from earlier use.
  p.Clear();
  Leitor.Grupo = Leitor.Arquivo;
  const std::string identificador = Texto(Leitor, "identificador");
  try {
    std::size_t usados = 0;
    p.Identificador = std::stoi(identificador, &usados);
    // std::stoi stops at the first character that is not a digit, so "12a" would pass as 12. Here
    // 2 characters were used out of 3, and the text is rejected. Empty and out-of-range texts make
    // stoi throw by itself, and the handler below turns all three cases into one message.
    if (usados != identificador.size()) throw std::invalid_argument(identificador);
  } catch (const std::logic_error &) {
    throw Exception("'" + identificador + "' não é um valor inteiro válido");
  }
  p.ChaveAcessoValidador = Texto(Leitor, "chaveAcessoValidador");
  p.ChaveRequisicao = Texto(Leitor, "chaveRequisicao");
  p.Estabelecimento = Texto(Leitor, "Estabelecimento");
  p.CNPJ = Texto(Leitor, "CNPJ");
  p.SerialPOS = Texto(Leitor, "SerialPOS");
  p.IcmsBase = Decimal(Leitor, "IcmsBase");
  p.ValorTotalVenda = Decimal(Leitor, "ValorTotalVenda");
  return true;
}

bool TRespostaPagamentoR::LerXml() {
  TRespostaPagamento &r = FResposta;
  r.IDPagamento = 0;
  r.Mensagem.clear();
  r.StatusPagamento.clear();
  r.Retorno.clear();
  r.IntegradorResposta.Clear();
  // The whole answer becomes the current group before the first field is read.
  Leitor.Grupo = Leitor.Arquivo;
  r.IDPagamento = Inteiro(Leitor, "IDPagamento");
  r.Mensagem = Texto(Leitor, "Mensagem");
  r.StatusPagamento = Texto(Leitor, "StatusPagamento");
  r.Retorno = Texto(Leitor, "retorno");
  // The integrator's own part is read from the same full text, separately from the payment fields
  // above.
  r.IntegradorResposta.LerResposta(Leitor.Arquivo);
  return true;
}

bool TRespostaStatusPagamentoR::LerXml() {
  TRespostaStatusPagamento &r = FResposta;
  r.Retorno.clear();
  r.IntegradorResposta.Clear();
  Leitor.Grupo = Leitor.Arquivo;
  // A plain answer is kept whole, and IntegradorResposta stays empty as cleared above. Looking for
  // tags in such text would lose the message.
  if (TextoSimples(Leitor.Arquivo)) {
    r.Retorno = Leitor.Arquivo;
    return true;
  }
  r.Retorno = Texto(Leitor, "retorno");
  r.IntegradorResposta.LerResposta(Leitor.Arquivo);
  return true;
}

bool TRetornoRespostaFiscalR::LerXml() {
  TRetornoRespostaFiscal &r = FResposta;
  r.IdRespostaFiscal.clear();
  r.IntegradorResposta.Clear();
  Leitor.Grupo = Leitor.Arquivo;
  // The same choice as in the status reader, but the text lands in IdRespostaFiscal: a bare "1234"
  // becomes the identifier itself, while an XML answer supplies it in its retorno tag.
  if (TextoSimples(Leitor.Arquivo)) {
    r.IdRespostaFiscal = Leitor.Arquivo;
    return true;
  }
  r.IdRespostaFiscal = Texto(Leitor, "retorno");
  r.IntegradorResposta.LerResposta(Leitor.Arquivo);
  return true;
}

bool TRespostaVerificarStatusValidadorR::LerXml() {
  TRespostaVerificarStatusValidador &r = FResposta;
  // Clear leaves FXML alone, which this call relies on: SetXML has already stored the text there.
  r.Clear();
  Leitor.Grupo = Leitor.Arquivo;
  r.CodigoAutorizacao = Texto(Leitor, "CodigoAutorizacao");
  r.Bin = Texto(Leitor, "Bin");
  r.DonoCartao = Texto(Leitor, "DonoCartao");
  r.DataExpiracao = Texto(Leitor, "DataExpiracao");
  r.InstituicaoFinanceira = Texto(Leitor, "InstituicaoFinanceira");
  r.Parcelas = Inteiro(Leitor, "Parcelas");
  r.UltimosQuatroDigitos = Inteiro(Leitor, "UltimosQuatroDigitos");
  r.CodigoPagamento = Texto(Leitor, "CodigoPagamento");
  r.ValorPagamento = Decimal(Leitor, "ValorPagamento");
  r.IDFila = Inteiro(Leitor, "idFila");
  r.Tipo = Texto(Leitor, "Tipo");
  r.Retorno = Texto(Leitor, "retorno");
  r.IntegradorResposta.LerResposta(Leitor.Arquivo);
  return true;
}

// --- answers ---

void TRespostaPagamento::Clear() {
  IntegradorResposta.Clear();
  IDPagamento = 0;
  Mensagem.clear();
  StatusPagamento.clear();
  Retorno.clear();
}

// Keeps the raw text and fills the fields from it at once, so after a normal return both describe
// the same answer. The reader writes straight into this object through its reference.
void TRespostaPagamento::SetXML(const std::string &v) {
  FXML = v;
  TRespostaPagamentoR r(*this);
  r.Leitor.Arquivo = v;
  r.LerXml();
}

void TRespostaStatusPagamento::Clear() {
  IntegradorResposta.Clear();
  Retorno.clear();
}

void TRespostaStatusPagamento::SetXML(const std::string &v) {
  FXML = v;
  TRespostaStatusPagamentoR r(*this);
  r.Leitor.Arquivo = v;
  r.LerXml();
}

// Resets the parsed fields one by one and not by assigning a new object, since that would also
// wipe the FXML that SetXML stores just before the reader calls this. A new field has to be added
// here by hand.
void TRespostaVerificarStatusValidador::Clear() {
  IntegradorResposta.Clear();
  CodigoAutorizacao.clear();
  Bin.clear();
  DonoCartao.clear();
  DataExpiracao.clear();
  InstituicaoFinanceira.clear();
  Parcelas = UltimosQuatroDigitos = IDFila = 0;
  CodigoPagamento.clear();
  ValorPagamento = 0;
  Tipo.clear();
  Retorno.clear();
}

void TRespostaVerificarStatusValidador::SetXML(const std::string &v) {
  FXML = v;
  TRespostaVerificarStatusValidadorR r(*this);
  r.Leitor.Arquivo = v;
  r.LerXml();
}

void TRetornoRespostaFiscal::Clear() {
  IntegradorResposta.Clear();
  IdRespostaFiscal.clear();
}

void TRetornoRespostaFiscal::SetXML(const std::string &v) {
  FXML = v;
  TRetornoRespostaFiscalR r(*this);
  r.Leitor.Arquivo = v;
  r.LerXml();
}

// --- the four sends on the integrator ---

namespace {

// The common path of the four sends: number the request, build its command, log it, send it and
// parse the answer. Req must offer Identificador and GerarXmlComando, and Resp must offer SetXML.
template <typename Resp, typename Req>
Resp *EnviarVFPe(TVUDiIntegrador &integrador, Req &req, const std::string &metodo) {
  // Held by unique_ptr so that the answer is freed if building, sending or parsing throws.
  auto resposta = std::make_unique<Resp>();
  // Must come before the command is built, because the number is written into it and the same
  // number goes to EnviaComando. The caller's request is changed by this.
  req.Identificador = integrador.GerarNumeroSessao();
  std::string comando = req.GerarXmlComando();
  // Logged before the send, so the command is on record even if the send fails. The masking wraps
  // the whole text because the command contains the validator key.
  integrador.DoLog(MascararChaveValidador(metodo + "( " + comando + " )"));
  integrador.ComandoIntegrador().EnviaComando(req.Identificador, metodo, comando);
  resposta->SetXML(integrador.ComandoIntegrador().Resposta);
  // Ownership passes to the caller, who has to delete the answer. This holds for the four public
  // methods below.
  return resposta.release();
}

}  // namespace

TRespostaPagamento *TVUDiIntegrador::EnviarPagamento(TEnviarPagamento &Pagamento) {
  return EnviarVFPe<TRespostaPagamento>(*this, Pagamento, "EnviarPagamento");
}

TRespostaStatusPagamento *TVUDiIntegrador::EnviarStatusPagamento(TStatusPagamento &StatusPagamento) {
  // The request gets a new session number here, so one object can be sent again, but its previous
  // Identificador is lost.
  return EnviarVFPe<TRespostaStatusPagamento>(*this, StatusPagamento, "EnviarStatusPagamento");
}

TRespostaVerificarStatusValidador *TVUDiIntegrador::VerificarStatusValidador(TVerificarStatusValidador &A) {
  return EnviarVFPe<TRespostaVerificarStatusValidador>(*this, A, "VerificarStatusValidador");
}

// The request and answer types have similar names: TRespostaFiscal is what is sent, and
// TRetornoRespostaFiscal is what comes back.
TRetornoRespostaFiscal *TVUDiIntegrador::RespostaFiscal(TRespostaFiscal &A) {
  return EnviarVFPe<TRetornoRespostaFiscal>(*this, A, "RespostaFiscal");
}
