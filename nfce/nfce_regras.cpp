// The NFC-e rules that need no window.
#include "nfce_regras.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

// Plain functions over strings, numbers and codes that hold the NFC-e rules, with no state beyond
// constant tables and regular expressions built once. One group checks and trims what a sale
// carries: documents, barcodes, CFOP, cents and freight. Another turns the sale's names and codes
// into the model's enumerations, answering nullopt for a name it does not know. The last and
// largest part rewrites schema errors in Portuguese: CamposRecusadosPeloSchema gathers them by
// element path, Ler sorts each message into a requirement, a missing field or a misplaced one, and
// the "EmPalavras" helpers name the place.
QString FiltrarDigitos(const QString &texto) {
  QString r;
  // Comparing with the ASCII range drops digits of other scripts as well as punctuation and
  // letters.
  for (QChar c : texto)
    if (c >= '0' && c <= '9') r += c;
  return r;
}

namespace {
// Each check digit: 11 - (sum mod 11), 0 when the remainder is 0 or 1.
bool DigitosConferem(const QString &d, int base, const std::vector<int> &pesos1, const std::vector<int> &pesos2) {
  // Weighs the digits from the start, one per weight, so the length of the weight list decides how
  // far it reads. The second list is one longer than the first and therefore takes in the first
  // check digit. CPF base 111444777: the sum is 162, remainder 8, digit 3; with that 3 included
  // the sum is 204, remainder 6, digit 5.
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
  // DigitosConferem indexes the string without checking its size, so the exact length has to be
  // settled first. Punctuation is already gone here, so a masked and a bare number are judged
  // alike.
  if (d.size() != 11) return false;
  return DigitosConferem(d, 9, {10, 9, 8, 7, 6, 5, 4, 3, 2}, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
}

bool CNPJValido(const QString &texto) {
  const QString d = FiltrarDigitos(texto);
  if (d.size() != 14) return false;
  // The twelve base digits come first, so the check digits sit at positions 12 and 13. The weights
  // count down to 2 and start again at 9.
  return DigitosConferem(d, 12, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
}

bool CPFouCNPJValido(const QString &texto) { return CPFValido(texto) || CNPJValido(texto); }

namespace {
QString Br(double v) { return QString::fromStdString(Currency::FromDouble(v).FormatBR(2, true)); }
}  // namespace

QString TextoTributos(double soma, double totalGeral) {
  // The finite test catches a NaN and a quotient too large for a double, which the comparison with
  // zero lets through; neither can then reach the Currency conversion in Br.
  if (totalGeral == 0 || !std::isfinite(soma * 100 / totalGeral))
    return "Val Aprox Tribut. TOTAIS R$ 0,00 0%) Fonte: IBPT; ";
  return "Tribut. TOTAIS R$ " + Br(soma) + " (" + Br(soma * 100 / totalGeral) + "%) Fonte: IBPT; ";
}

QString DestinoDoCFOP(const QString &cfop, const QString &destinoAtual) {
  // An empty CFOP gives a null character, which matches neither digit below and so ends as
  // "Interna".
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
  // Only the outer spaces are forgiven: a code with a dash or an inner space differs from its
  // filtered form and is refused, not repaired. This also guarantees that digitValue below sees
  // nothing but digits.
  if ((n != 8 && n != 12 && n != 13 && n != 14) || FiltrarDigitos(c) != c) return "SEM GTIN";
  int soma = 0;
  // The weights alternate 3 and 1 going left from the digit beside the check digit, so one loop
  // serves all four lengths. For 96385074 the sum is 21+0+15+8+9+6+27 = 86.
  for (int i = n - 2, peso = 3; i >= 0; --i, peso = 4 - peso) soma += c[i].digitValue() * peso;
  // With the sum 86 the check digit is 10 - 6 = 4. The outer remainder turns 10 into 0 when the
  // sum is already a multiple of ten.
  return (10 - soma % 10) % 10 == c[n - 1].digitValue() ? c : QString("SEM GTIN");
}

Currency Centavos(double valor) {
  // The double is first brought to Currency's own scale and then to cents, with the same rounding
  // in both steps: 0.125 becomes 0.12 and 0.375 becomes 0.38.
  return Currency::FromDouble(valor, RoundingMode::RoundHalfEven).Round(2, RoundingMode::RoundHalfEven);
}

Currency FreteDoItem(Currency frete, int itens, int indice) {
  // Protects the division: without items there is no freight to hand out.
  if (itens <= 0) return {};
  // Both steps truncate so that, for a freight of zero or more, the equal parts never add up to
  // more than the whole. 10.00 over 3 items gives 3.33 each.
  const Currency parte = frete.Div(itens, RoundingMode::Truncate).Round(2, RoundingMode::Truncate);
  if (indice < itens - 1) return parte;
  // The index counts from zero, and the last item takes what is left after the other parts: 10.00
  // - 2 × 3.33 = 3.34. Subtracting, instead of dividing again, is what makes the items add up
  // exactly to the freight.
  return frete - parte * (itens - 1);
}

namespace {
// The position of the name in the array becomes the enumerator's value, so the array has to follow
// the enumeration's order from zero, without gaps.
template <typename E, size_t N>
std::optional<E> PorNome(const QString &nome, const std::array<const char *, N> &nomes) {
  for (size_t i = 0; i < N; ++i)
    if (nome == nomes[i]) return static_cast<E>(i);
  return std::nullopt;
}
// Serves both TpcnCstPis and TpcnCstCofins by position: "pis49" is the tenth name and gives the
// value 9. Adding, removing or moving a name shifts the meaning of the ones after it.
constexpr std::array<const char *, 33> kPis = {
    "pis01", "pis02", "pis03", "pis04", "pis05", "pis06", "pis07", "pis08", "pis09", "pis49", "pis50",
    "pis51", "pis52", "pis53", "pis54", "pis55", "pis56", "pis60", "pis61", "pis62", "pis63", "pis64",
    "pis65", "pis66", "pis67", "pis70", "pis71", "pis72", "pis73", "pis74", "pis75", "pis98", "pis99"};
}  // namespace

std::optional<TpcnCstPis> CstPisDoNome(const QString &nome) {
  // Refused before the lookup although the name is in kPis; its entry there still has to stay,
  // since it keeps "pis06" and the later names at their positions.
  if (nome == "pis05") return std::nullopt;
  return PorNome<TpcnCstPis>(nome, kPis);
}

std::optional<TpcnCstCofins> CstCofinsDoNome(const QString &nome) {
  // The prefix must be tested because the next line replaces the first three letters whatever they
  // are; without it "pis07" would pass as a COFINS name.
  if (!nome.startsWith("cof") || nome == "cof05") return std::nullopt;
  // "cof07" is looked up as "pis07" and gives the value 6, so one table covers both taxes.
  return PorNome<TpcnCstCofins>("pis" + nome.mid(3), kPis);
}

std::optional<TpcnCRT> CRTDoNome(const QString &nome) {
  if (nome == "crtSimplesNacional") return TpcnCRT::crtSimplesNacional;
  if (nome == "crtSimplesExcessoReceita") return TpcnCRT::crtSimplesExcessoReceita;
  if (nome == "crtRegimeNormal") return TpcnCRT::crtRegimeNormal;
  return std::nullopt;
}

// The match is exact, accents and capitals included; a text worded differently gives nullopt.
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

// Accepts both words DestinoDoCFOP can return, so a change of wording there has to be repeated
// here.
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

// Codes are compared as text, so "4" and "04" are different forms: the first carries the form's
// own description, the second the fixed text "PIX". A code outside the list keeps the defaults,
// fpDinheiro with no description.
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
    // A present but empty text, which a caller can tell apart from the nullopt of the states not
    // listed.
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

namespace {

QString DescricaoDoGrupo(const QString &g) {
  static const std::map<QString, QString> nomes = {
      {"infNFe", "Nota"},
      {"ide", "Identificação da nota"},
      {"emit", "Emitente"},
      {"enderEmit", "Endereço do emitente"},
      {"dest", "Destinatário"},
      {"enderDest", "Endereço do destinatário"},
      {"det", "Item"},
      {"prod", "Produto"},
      {"imposto", "Impostos"},
      {"ICMS", "ICMS"},
      {"PIS", "PIS"},
      {"COFINS", "COFINS"},
      {"total", "Totais da nota"},
      {"ICMSTot", "Totais da nota"},
      {"transp", "Transporte"},
      {"pag", "Pagamento"},
      {"detPag", "Forma de pagamento"},
      {"card", "Cartão do pagamento"},
      {"infAdic", "Informações adicionais"},
      {"infRespTec", "Responsável técnico"},
      {"infNFeSupl", "QR Code"},
  };
  // The whole name is tried before the prefixes below; otherwise "ICMSTot" would be described as
  // the ICMS tax and not as the totals.
  const auto it = nomes.find(g);
  if (it != nomes.end()) return it->second;
  // The ICMS, PIS and COFINS of each tax situation (ICMSSN102, PISOutr…).
  for (const char *imposto : {"ICMS", "PIS", "COFINS"})
    if (g.startsWith(imposto)) return imposto;
  // Empty tells GrupoEmPalavras to fall back on the raw tag name.
  return {};
}

QString DescricaoDoCampo(const QString &c) {
  static const std::map<QString, QString> nomes = {
      {"UF", "sigla da UF"},        {"cMun", "código do município"}, {"xMun", "nome do município"},
      {"CEP", "CEP"},               {"xLgr", "logradouro"},          {"nro", "número"},
      {"xBairro", "bairro"},        {"xCpl", "complemento"},         {"fone", "telefone"},
      {"email", "e-mail"},          {"CNPJ", "CNPJ"},                {"CPF", "CPF"},
      {"IE", "inscrição estadual"}, {"xNome", "nome"},               {"xFant", "nome fantasia"},
      {"NCM", "código NCM"},        {"CEST", "código CEST"},         {"CFOP", "CFOP"},
      {"cProd", "código do produto"}, {"cEAN", "código de barras"},  {"cEANTrib", "código de barras tributável"},
      {"xProd", "descrição do produto"}, {"uCom", "unidade"},         {"uTrib", "unidade tributável"},
      {"qCom", "quantidade"},       {"vUnCom", "valor unitário"},    {"vProd", "valor do produto"},
      {"vPag", "valor pago"},       {"tPag", "forma de pagamento"},  {"xPag", "descrição do pagamento"},
      {"infCpl", "informações complementares"},
  };
  const auto it = nomes.find(c);
  return it != nomes.end() ? it->second : QString();
}

// The group an element sits in, in words: its name, its item's number inside an item.
QString GrupoEmPalavras(const std::vector<TNoDoErro> &caminho, size_t grupo) {
  // The index must lie inside the path. For det (nItem 2) followed by prod, with the index at
  // prod, the result is "Produto do item 2 (grupo prod)".
  const QString nome = QString::fromStdString(caminho[grupo].Nome);
  QString item;
  // Looks from the root down to the group itself, since the item number is an attribute of det and
  // not of the groups inside it.
  for (size_t i = 0; i <= grupo; ++i) {
    if (caminho[i].Nome != "det") continue;
    for (const auto &[atributo, valor] : caminho[i].Atributos)
      if (atributo == "nItem") item = QString::fromStdString(valor);
  }
  QString palavras = DescricaoDoGrupo(nome);
  // A group with no description still needs a noun before the item number, hence "Grupo do item 2
  // (grupo …)"; outside an item it is simply "Grupo" and the tag.
  if (!item.isEmpty()) palavras = (palavras.isEmpty() ? QString("Grupo") : palavras) + " do item " + item;
  return palavras.isEmpty() ? "Grupo " + nome : palavras + " (grupo " + nome + ")";
}

QString CampoEmPalavras(const QString &campo) {
  const QString d = DescricaoDoCampo(campo);
  return "campo " + campo + (d.isEmpty() ? QString() : " (" + d + ")");
}

QString Unir(const QStringList &partes, const QString &ultima = " ou ") {
  // value(0) returns an empty string for an empty list, where indexing would be out of range.
  if (partes.size() < 2) return partes.value(0);
  // The last part gets its own joiner: 8, 12 and 14 become "8, 12 ou 14".
  return partes.mid(0, partes.size() - 1).join(", ") + ultima + partes.back();
}

// The alternatives of a pattern, split at the bars outside brackets and parentheses.
QStringList Alternativas(const QString &padrao) {
  // Starts with one empty piece so that r.back() is valid from the first character on; an empty
  // pattern gives one empty alternative.
  QStringList r{QString()};
  int nivel = 0;
  bool colchete = false;
  for (int i = 0; i < padrao.size(); ++i) {
    const QChar c = padrao[i];
    // An escaped character is copied together with its backslash and skipped, so an escaped bar or
    // bracket neither splits nor opens anything.
    if (c == '\\' && i + 1 < padrao.size()) {
      r.back() += c;
      r.back() += padrao[++i];
      continue;
    }
    // Inside brackets, parentheses and bars are ordinary characters; only the closing bracket
    // matters.
    if (colchete) {
      colchete = c != ']';
    } else if (c == '[') {
      colchete = true;
    } else if (c == '(') {
      ++nivel;
    } else if (c == ')') {
      --nivel;
    } else if (c == '|' && nivel == 0) {
      // Only a bar at the outermost level splits, and the bar itself is dropped: "a|(b|c)" gives
      // "a" and "(b|c)".
      r.push_back(QString());
      continue;
    }
    r.back() += c;
  }
  return r;
}

// What a pattern asks, in words after "deve".
QString ExigenciaDoPadrao(const QString &padrao) {
  // Digits only: "[0-9]{8}", "[0-9]{1,9}" and their alternatives.
  static const QRegularExpression digitos(R"(^\[0-9\]\{(\d+)(?:,(\d+))?\}$)");
  QStringList tamanhos;
  for (const QString &a : Alternativas(padrao)) {
    const QRegularExpressionMatch m = digitos.match(a);
    // One alternative that is not a plain digit count makes the whole sentence untrue, so the
    // sizes collected so far are thrown away and the next forms are tried.
    if (!m.hasMatch()) {
      tamanhos.clear();
      break;
    }
    // "[0-9]{8}|[0-9]{12,14}" ends as "ter 8 ou de 12 a 14 dígitos, somente números".
    tamanhos << (m.captured(2).isEmpty() ? m.captured(1) : "de " + m.captured(1) + " a " + m.captured(2));
  }
  if (!tamanhos.isEmpty()) return "ter " + Unir(tamanhos) + " dígitos, somente números";
  // A decimal: up to so many whole digits and so many decimals after the point.
  static const QRegularExpression decimal(R"(\[1-9\]\{1\}\[0-9\]\{0,(\d+)\}\(\\\.\[0-9\]\{(\d+)(?:,(\d+))?\}\))");
  // The expression is not anchored, so it finds the decimal part among other alternatives, such as
  // those that allow zero.
  if (const QRegularExpressionMatch m = decimal.match(padrao); m.hasMatch()) {
    const QString casas = m.captured(3).isEmpty() ? m.captured(2) : "de " + m.captured(2) + " a " + m.captured(3);
    // One is added for the leading [1-9], which the pattern counts apart: "[1-9]{1}[0-9]{0,12}"
    // allows 13 whole digits.
    return "ser um número de até " + QString::number(m.captured(1).toInt() + 1) + " dígitos inteiros, com " + casas +
           " casas decimais após o ponto";
  }
  // A text: not empty and neither beginning nor ending with a space.
  if (padrao.contains("[!-")) return "ser preenchido, sem espaço no início ou no fim";
  // Last resort: the cashier sees the pattern itself.
  return "seguir o formato " + padrao;
}

QString NomesEsperados(const QString &lista) {
  // Expected names come with their namespace in braces; only the word after the braces is kept,
  // and a name without braces is passed over.
  static const QRegularExpression nome(R"(\{[^}]*\}(\w+))");
  QStringList nomes;
  for (auto it = nome.globalMatch(lista); it.hasNext();) nomes << it.next().captured(1);
  return Unir(nomes);
}

// One error of the library: the value it names (when it does) and what the field must hold, or a whole
// statement for the errors of a group.
struct TLeitura {
  // Nullopt means the message quoted no value; an empty string means the field itself was empty.
  // The final sentence differs between the two.
  std::optional<QString> valor;
  QString exigencia;  // after "deve"
  QString falta;      // the group lacks a field
  QString fora;       // the field is out of place: what was expected there
};

// The kinds are tried in turn and the first match wins, so one message fills at most one of
// exigencia, falta and fora. The value is read separately and may come with none of them.
TLeitura Ler(const QString &m) {
  TLeitura l;
  static const QRegularExpression valor(R"(The value '([^']*)')");
  if (const QRegularExpressionMatch v = valor.match(m); v.hasMatch()) l.valor = v.captured(1);
  static const QRegularExpression enumeracao(R"(\[facet 'enumeration'\].*\{(.*)\})");
  static const QRegularExpression padrao(R"(\[facet 'pattern'\].* pattern '(.*)'\.?$)");
  static const QRegularExpression tamanho(R"(\[facet '(length|minLength|maxLength)'\].* length of '(\d+)'\.?$)");
  static const QRegularExpression digitos(R"(\[facet '(totalDigits|fractionDigits)'\].*\('(\d+)'\))");
  static const QRegularExpression limite(
      R"(\[facet '(minInclusive|maxInclusive|minExclusive|maxExclusive)'\].*'([^']*)'\)?\.?$)");
  static const QRegularExpression ausente(R"(Missing child element\(s\)\. Expected is (?:one of )?\((.*)\))");
  static const QRegularExpression inesperado(R"(This element is not expected\.(?: Expected is (?:one of )?\((.*)\))?)");
  if (const auto e = enumeracao.match(m); e.hasMatch()) {
    QStringList valores;
    static const QRegularExpression item(R"('([^']*)')");
    for (auto it = item.globalMatch(e.captured(1)); it.hasNext();) valores << it.next().captured(1);
    // Long lists are cut to 30 values, with an ellipsis as the sign that there are more.
    if (valores.size() > 30) valores = valores.mid(0, 30) << "…";
    l.exigencia = valores.size() == 1 ? "ser " + valores[0] : "ser um destes valores: " + valores.join(", ");
  } else if (const auto p = padrao.match(m); p.hasMatch()) {
    l.exigencia = ExigenciaDoPadrao(p.captured(1));
  } else if (const auto t = tamanho.match(m); t.hasMatch()) {
    const QString n = t.captured(2);
    l.exigencia = t.captured(1) == "length"      ? "ter exatamente " + n + " caracteres"
                  : t.captured(1) == "minLength" ? "ter ao menos " + n + " caracteres"
                                                 : "ter no máximo " + n + " caracteres";
  } else if (const auto d = digitos.match(m); d.hasMatch()) {
    l.exigencia = (d.captured(1) == "totalDigits" ? "ter no máximo " + d.captured(2) + " dígitos"
                                                  : "ter no máximo " + d.captured(2) + " casas decimais");
  } else if (const auto x = limite.match(m); x.hasMatch()) {
    static const std::map<QString, QString> palavras = {{"minInclusive", "ser no mínimo "},
                                                        {"maxInclusive", "ser no máximo "},
                                                        {"minExclusive", "ser maior que "},
                                                        {"maxExclusive", "ser menor que "}};
    // at() cannot miss, because the expression captures only the four names in this map.
    l.exigencia = palavras.at(x.captured(1)) + x.captured(2);
  } else if (const auto a = ausente.match(m); a.hasMatch()) {
    l.falta = NomesEsperados(a.captured(1));
  } else if (const auto i = inesperado.match(m); i.hasMatch()) {
    // The dash stands for "out of place, nothing said about what was expected"; an empty text
    // would look like a message that was not understood.
    l.fora = i.captured(1).isEmpty() ? QString("-") : NomesEsperados(i.captured(1));
  }
  return l;
}

}  // namespace

// Works in two passes: the first merges the messages by element, the second writes the sentences,
// so several errors on one field can share a line.
QStringList CamposRecusadosPeloSchema(const std::vector<TErroSchema> &erros) {
  // The errors of one element stay together, in the document's order.
  struct TCampo {
    std::vector<TNoDoErro> caminho;
    std::optional<QString> valor;
    QStringList exigencias, faltas, foras;
    // Set when a message fits none of the known kinds, so that the field still gets a line even
    // with no requirement to show.
    bool desconhecido = false;
  };
  std::vector<TCampo> campos;
  for (const TErroSchema &e : erros) {
    // Attributes count as well as names: the nItem of det is what keeps the same field of items 1
    // and 2 apart.
    auto mesmoCaminho = [&](const TCampo &c) {
      if (c.caminho.size() != e.Caminho.size()) return false;
      for (size_t i = 0; i < c.caminho.size(); ++i)
        if (c.caminho[i].Nome != e.Caminho[i].Nome || c.caminho[i].Atributos != e.Caminho[i].Atributos) return false;
      return true;
    };
    auto it = std::find_if(campos.begin(), campos.end(), mesmoCaminho);
    // The iterator is taken from insert because growing the vector invalidates the earlier one.
    // Appending keeps the order in which the elements first appear.
    if (it == campos.end()) it = campos.insert(campos.end(), TCampo{e.Caminho, {}, {}, {}, {}, false});
    const TLeitura l = Ler(QString::fromStdString(e.Mensagem));
    // The first message that quotes a value decides it; later ones only add requirements.
    if (!it->valor) it->valor = l.valor;
    if (!l.exigencia.isEmpty() && !it->exigencias.contains(l.exigencia)) it->exigencias << l.exigencia;
    if (!l.falta.isEmpty()) it->faltas << l.falta;
    if (!l.fora.isEmpty()) it->foras << l.fora;
    if (l.exigencia.isEmpty() && l.falta.isEmpty() && l.fora.isEmpty()) it->desconhecido = true;
  }
  QStringList linhas;
  for (const TCampo &c : campos) {
    // An error with no path can only be told about the document as a whole; leaving here also
    // protects the back() and size() - 1 below.
    if (c.caminho.empty()) {
      linhas << "O documento não segue o leiaute da SEFAZ.";
      continue;
    }
    const QString nome = QString::fromStdString(c.caminho.back().Nome);
    // A missing field is reported on the group that lacks it, so the group is the last element of
    // the path; for the other kinds the last element is the field and its group is one step up.
    for (const QString &f : c.faltas) linhas << GrupoEmPalavras(c.caminho, c.caminho.size() - 1) + ": falta o campo " + f + ".";
    // A root element has no group above it, and size() - 2 would wrap round to a huge index.
    if (c.caminho.size() < 2) continue;
    const QString onde = GrupoEmPalavras(c.caminho, c.caminho.size() - 2) + ", " + CampoEmPalavras(nome);
    for (const QString &f : c.foras)
      linhas << onde + ": não cabe nesta posição" + (f == "-" ? QString() : "; o esperado aqui é " + f) + ".";
    // An element with only missing or misplaced fields has been told in full by now and needs no
    // sentence about its value.
    if (c.exigencias.isEmpty() && !c.desconhecido) continue;
    QString linha = onde + ": ";
    if (c.valor) linha += c.valor->isEmpty() ? QString("está vazio") : "contém \"" + *c.valor + "\"";
    else linha += "tem um valor que a SEFAZ não aceita";
    // Requirements are joined with " e " because they all apply at once, unlike the alternatives
    // inside one of them. An empty xNome could read: "Destinatário (grupo dest), campo xNome
    // (nome): está vazio; deve ser preenchido, sem espaço no início ou no fim."
    if (!c.exigencias.isEmpty()) linha += "; deve " + Unir(c.exigencias, " e ");
    linhas << linha + ".";
  }
  return linhas;
}
