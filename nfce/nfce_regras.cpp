// The NFC-e rules that need no window.
#include "nfce_regras.h"

#include <array>
#include <cmath>

QString FiltrarDigitos(const QString &texto) {
  QString r;
  for (QChar c : texto)
    if (c >= '0' && c <= '9') r += c;
  return r;
}

namespace {
// Each check digit: 11 - (sum mod 11), 0 when the remainder is 0 or 1.
bool DigitosConferem(const QString &d, int base, const std::vector<int> &pesos1, const std::vector<int> &pesos2) {
  auto digito = [&](const std::vector<int> &pesos) {
    int soma = 0;
    for (size_t i = 0; i < pesos.size(); ++i) soma += d[static_cast<int>(i)].digitValue() * pesos[i];
    int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
  };
  return digito(pesos1) == d[base].digitValue() && digito(pesos2) == d[base + 1].digitValue();
}
}  // namespace

bool CPFValido(const QString &texto) {
  const QString d = FiltrarDigitos(texto);
  if (d.size() != 11) return false;
  return DigitosConferem(d, 9, {10, 9, 8, 7, 6, 5, 4, 3, 2}, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
}

bool CNPJValido(const QString &texto) {
  const QString d = FiltrarDigitos(texto);
  if (d.size() != 14) return false;
  return DigitosConferem(d, 12, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
}

bool CPFouCNPJValido(const QString &texto) { return CPFValido(texto) || CNPJValido(texto); }

namespace {
QString Br(double v) { return QString::fromStdString(Currency::FromDouble(v).FormatBR(2, true)); }
}  // namespace

QString TextoTributos(double soma, double totalGeral) {
  if (totalGeral == 0 || !std::isfinite(soma * 100 / totalGeral))
    return "Val Aprox Tribut. TOTAIS R$ 0,00 0%) Fonte: IBPT; ";
  return "Tribut. TOTAIS R$ " + Br(soma) + " (" + Br(soma * 100 / totalGeral) + "%) Fonte: IBPT; ";
}

QString DestinoDoCFOP(const QString &cfop, const QString &destinoAtual) {
  const QChar c = cfop.isEmpty() ? QChar() : cfop[0];
  if (c == '2') return "Interestadual";
  if (c == '6') return destinoAtual.isEmpty() ? "Interestadual" : "Interna";
  return "Interna";
}

QString CortarDescricaoCFOP(const QString &descricao) { return descricao.size() > 60 ? descricao.left(59) : descricao; }

QString CFOPDoItem(const QString &cfop) { return cfop == "5102" || cfop == "5405" ? cfop : QString("5102"); }

QString GTINOuSemGTIN(const QString &codigo) {
  const QString c = codigo.trimmed();
  const int n = c.size();
  if ((n != 8 && n != 12 && n != 13 && n != 14) || FiltrarDigitos(c) != c) return "SEM GTIN";
  int soma = 0;
  for (int i = n - 2, peso = 3; i >= 0; --i, peso = 4 - peso) soma += c[i].digitValue() * peso;
  return (10 - soma % 10) % 10 == c[n - 1].digitValue() ? c : QString("SEM GTIN");
}

Currency Centavos(double valor) {
  return Currency::FromDouble(valor, RoundingMode::RoundHalfEven).Round(2, RoundingMode::RoundHalfEven);
}

Currency FreteDoItem(Currency frete, int itens, int indice) {
  if (itens <= 0) return {};
  const Currency parte = frete.Div(itens, RoundingMode::Truncate).Round(2, RoundingMode::Truncate);
  if (indice < itens - 1) return parte;
  return frete - parte * (itens - 1);
}

namespace {
template <typename E, size_t N>
std::optional<E> PorNome(const QString &nome, const std::array<const char *, N> &nomes) {
  for (size_t i = 0; i < N; ++i)
    if (nome == nomes[i]) return static_cast<E>(i);
  return std::nullopt;
}
constexpr std::array<const char *, 33> kPis = {
    "pis01", "pis02", "pis03", "pis04", "pis05", "pis06", "pis07", "pis08", "pis09", "pis49", "pis50",
    "pis51", "pis52", "pis53", "pis54", "pis55", "pis56", "pis60", "pis61", "pis62", "pis63", "pis64",
    "pis65", "pis66", "pis67", "pis70", "pis71", "pis72", "pis73", "pis74", "pis75", "pis98", "pis99"};
}  // namespace

std::optional<TpcnCstPis> CstPisDoNome(const QString &nome) {
  if (nome == "pis05") return std::nullopt;
  return PorNome<TpcnCstPis>(nome, kPis);
}

std::optional<TpcnCstCofins> CstCofinsDoNome(const QString &nome) {
  if (!nome.startsWith("cof") || nome == "cof05") return std::nullopt;
  return PorNome<TpcnCstCofins>("pis" + nome.mid(3), kPis);
}

std::optional<TpcnCRT> CRTDoNome(const QString &nome) {
  if (nome == "crtSimplesNacional") return TpcnCRT::crtSimplesNacional;
  if (nome == "crtSimplesExcessoReceita") return TpcnCRT::crtSimplesExcessoReceita;
  if (nome == "crtRegimeNormal") return TpcnCRT::crtRegimeNormal;
  return std::nullopt;
}

std::optional<TpcnPresencaComprador> PresencaDoTexto(const QString &t) {
  using P = TpcnPresencaComprador;
  if (t == "Não se aplica") return P::pcNao;
  if (t == "Operação presencial") return P::pcPresencial;
  if (t == "Operação pela internet") return P::pcInternet;
  if (t == "Operação por teleatendimento") return P::pcTeleatendimento;
  if (t == "NFC-e com entrega a domicílio") return P::pcEntregaDomicilio;
  if (t == "Operação não presencial, outros") return P::pcOutros;
  return std::nullopt;
}

std::optional<TpcnDestinoOperacao> DestinoDoTexto(const QString &t) {
  if (t == "Interna") return TpcnDestinoOperacao::doInterna;
  if (t == "Interestadual") return TpcnDestinoOperacao::doInterestadual;
  if (t == "Exterior") return TpcnDestinoOperacao::doExterior;
  return std::nullopt;
}

std::optional<TpcnOrigemMercadoria> OrigemDoNome(const QString &n) {
  if (n == "oeNacional") return TpcnOrigemMercadoria::oeNacional;
  if (n == "oeEstrangeiraAdquiridaBrasil") return TpcnOrigemMercadoria::oeEstrangeiraAdquiridaBrasil;
  if (n == "oeEstrangeiraImportacaoDireta") return TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta;
  return std::nullopt;
}

PagamentoFiscal PagamentoDoCodigo(const QString &codigo, const QString &formaPgto) {
  PagamentoFiscal p;
  if (codigo == "5") return p;
  if (codigo == "02" || codigo == "7") {
    p.tPag = TpcnFormaPagamento::fpCartaoCredito;
    p.naoIntegrado = true;
  } else if (codigo == "3" || codigo == "8") {
    p.tPag = TpcnFormaPagamento::fpCartaoDebito;
    p.naoIntegrado = true;
  } else if (codigo == "4") {
    p.tPag = TpcnFormaPagamento::fpOutro;
    p.xPag = formaPgto;
  } else if (codigo == "04") {
    p.tPag = TpcnFormaPagamento::fpOutro;
    p.xPag = "PIX";
  }
  return p;
}

std::optional<QString> TextoDoStatus(TStatusVUDiNFe s) {
  using S = TStatusVUDiNFe;
  switch (s) {
    case S::stIdle: return QString();
    case S::stNFeStatusServico: return QString("Verificando Status do servico...");
    case S::stNFeRecepcao: return QString("Enviando dados da NFe...");
    case S::stNFeRetRecepcao: return QString("Recebendo dados da NFe...");
    case S::stNFeConsulta: return QString("Consultando NFe...");
    case S::stNFeCancelamento: return QString("Enviando cancelamento de NFe...");
    case S::stNFeInutilizacao: return QString("Enviando pedido de Inutilização...");
    case S::stNFeRecibo: return QString("Consultando Recibo de Lote...");
    case S::stNFeCadastro: return QString("Consultando Cadastro...");
    case S::stNFeEmail: return QString("Enviando Email...");
    case S::stNFeCCe: return QString("Enviando Carta de Correção...");
    case S::stNFeEvento: return QString("Enviando Evento...");
    default: return std::nullopt;
  }
}
