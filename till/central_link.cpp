// The central-server link: settings files, REST calls of the DataSnap server class and the by-name row copies.
#include "till/central_link.h"

#include <QByteArray>
#include <QDateTime>
#include <QUrl>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/db/currency_variant.h"
#include "platform/db/dataset.h"
#include "platform/gui/dialog_service.h"
#include "platform/http_client.h"
#include "platform/program_files.h"

using nlohmann::json;

namespace {

// Carries data between the till and the central server: it keeps the address in two files, calls
// server methods over HTTP with JSON, and copies rows into datasets. Open only checks the address
// and builds the base URL; Executar and LerProvedor then pass through Url, Exchange and ResultOf,
// which raise EServidorCentral with a kind the caller can branch on. LerProdutosCentral gives the
// received rows their column types. The copy functions all end in Copiar, which fills a row the
// caller has already put in edit or insert state and must post itself. A settings file that is
// missing or unreadable counts as empty text.
QString FileText(std::string_view name) {
  try {
    return FlagExists(name) ? QString::fromUtf8(ReadTextFile(name)).trimmed() : QString();
  } catch (const std::exception &) {
    return {};
  }
}

// The method's name travels quoted, so the server reads no verb prefix into it.
std::string Quoted(const QString &nome) { return "%22" + QUrl::toPercentEncoding(nome).toStdString() + "%22"; }

json ToJson(const QVariant &value) {
  // Null is tested before the type, because a null variant can still carry one and would otherwise
  // go out as 0 or an empty string.
  if (value.isNull() || !value.isValid()) return nullptr;
  switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::Double: return value.toDouble();
    default: break;
  }
  // Money leaves as a JSON number by way of a double. Types not handled by now, dates among them,
  // go as their text.
  if (IsCurrencyVariant(value)) return value.value<Currency>().ToDouble();
  return value.toString().toStdString();
}

QVariant FromJson(const json &value) {
  if (value.is_null()) return {};
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_boolean()) return value.get<bool>();
  // Integers are tested before numbers in general, since is_number is true for both and 7 would
  // otherwise come back as a double. Arrays and objects fall through and are kept as JSON text.
  if (value.is_number_integer()) return QVariant::fromValue<qlonglong>(value.get<long long>());
  if (value.is_number()) return value.get<double>();
  return QString::fromStdString(value.dump());
}

std::string Excerpt(const std::string &text) { return text.size() > 200 ? text.substr(0, 200) + "..." : text; }

}  // namespace

THostPorta LerHostPorta(std::string_view arquivoHost, std::string_view arquivoPorta) {
  THostPorta valores;
  valores.Host = FileText(arquivoHost);
  // Without a port file the default of THostPorta stands. A file that exists but is empty replaces
  // it with empty text, which Open refuses.
  if (FlagExists(arquivoPorta)) valores.Porta = FileText(arquivoPorta);
  return valores;
}

void GravarHostPorta(std::string_view arquivoHost, std::string_view arquivoPorta, const THostPorta &valores) {
  WriteValueFile(arquivoHost, valores.Host.toStdString());
  WriteValueFile(arquivoPorta, valores.Porta.toStdString());
}

TDataSnapConnection::TDataSnapConnection()
    : Params{"CommunicationProtocol=tcp/ip", "DatasnapContext=datasnap/", "Filters={}"} {}

// Being connected means the address was accepted, not that a server answered. A refused address
// throws before base_ and connected_ change, though its port and host lines are already in Params.
void TDataSnapConnection::Open(const THostPorta &destino) {
  const QString porta = destino.Porta.trimmed();
  const QString host = destino.Host.trimmed();
  Params << "Port=" + porta << "HostName=" + host;
  if (host.isEmpty()) throw Exception("O endereço do servidor central não foi informado (Configurar porta e host).");
  bool ok = false;
  int numero = porta.toInt(&ok);
  if (!ok || numero < 1 || numero > 65535) throw Exception(("Porta do servidor central inválida: " + porta).toStdString());
  QString base = host;
  if (!base.startsWith("http://", Qt::CaseInsensitive) && !base.startsWith("https://", Qt::CaseInsensitive))
    base = "https://" + host + ":" + porta;
  while (base.endsWith('/')) base.chop(1);
  base_ = base.toStdString();
  connected_ = true;
}

void TDataSnapConnection::Close() {
  connected_ = false;
  base_.clear();
}

std::string TDataSnapConnection::Url(const QString &nome) const {
  QString contexto = "datasnap/";
  for (const QString &p : Params)
    if (p.startsWith("DatasnapContext=")) contexto = p.mid(16);
  return base_ + "/" + contexto.toStdString() + "rest/TServerMethods1/" + Quoted(nome) + "/";
}

namespace {

// One exchange; the body of a 200 answer. Anything else raises with what the server said.
std::string Exchange(const TDataSnapConnection &connection, const std::string &method, const std::string &url,
                     const std::string &body) {
  if (!connection.Connected()) throw EServidorCentral(TFalhaServidor::fsSemConexao, "Servidor central não conectado.");
  THttpClient http;
  http.Protocol = "1.1";
  http.TimeOut = connection.TimeOut;
  http.ConnectTimeOut = connection.TimeOut;
  http.CABundle = connection.CABundle;
  http.Headers.push_back("Accept: application/json");
  // The GET of LerProvedor passes an empty body, so it sends neither a document nor a content
  // type.
  if (!body.empty()) {
    http.Document = body;
    http.MimeType = "application/json";
  }
  // False means there was no HTTP answer to read; the Connected flag then tells a server that was
  // never reached from one that went silent.
  if (!http.HttpMethod(method, url))
    throw EServidorCentral(http.Connected ? TFalhaServidor::fsSemResposta : TFalhaServidor::fsSemConexao,
                           "Servidor central sem resposta: " + (http.SocketErrorText.empty() ? std::string("sem conexão")
                                                                                             : http.SocketErrorText));
  // 404 is singled out before the other codes so the caller can tell an unpublished method from a
  // refused call. The rfind always succeeds because both callers build the address with Url.
  if (http.ResultCode == 404)
    throw EServidorCentral(TFalhaServidor::fsNaoPublicado, "O servidor central não publica " + url.substr(url.rfind("/TServerMethods1/")));
  if (http.ResultCode != 200) {
    // The raw excerpt is the fallback, replaced only when the body is a JSON object with a text
    // "error". A body that does not parse is ignored here, so the HTTP code still gets reported.
    std::string erro = Excerpt(http.Response);
    try {
      json answer = json::parse(http.Response);
      if (answer.is_object() && answer.contains("error") && answer["error"].is_string()) erro = answer["error"];
    } catch (const std::exception &) {
    }
    throw EServidorCentral(TFalhaServidor::fsRecusado,
                           "O servidor central recusou a chamada (HTTP " + std::to_string(http.ResultCode) + "): " + erro);
  }
  return http.Response;
}

json ResultOf(const std::string &body) {
  json answer;
  try {
    answer = json::parse(body);
  } catch (const std::exception &) {
    throw EServidorCentral(TFalhaServidor::fsRecusado, "Resposta do servidor central ilegível: " + Excerpt(body));
  }
  // A 200 answer alone is not enough: without a "result" array it is reported as a refusal, and
  // callers can index the value without checking its type.
  if (!answer.is_object() || !answer.contains("result") || !answer["result"].is_array())
    throw EServidorCentral(TFalhaServidor::fsRecusado, "Resposta do servidor central sem resultado: " + Excerpt(body));
  return answer["result"];
}

}  // namespace

std::vector<QVariant> TDataSnapConnection::Executar(const QString &metodo, const std::vector<QVariant> &parametros) {
  json body = {{"_parameters", json::array()}};
  // Parameters are matched by position, so a null one is sent as null rather than left out, which
  // would shift those after it. A call without parameters sends an empty array.
  for (const QVariant &p : parametros) body["_parameters"].push_back(ToJson(p));
  json result = ResultOf(Exchange(*this, "POST", Url(metodo), body.dump()));
  std::vector<QVariant> values;
  for (const json &v : result) values.push_back(FromJson(v));
  return values;
}

std::string TDataSnapConnection::LerProvedor(const QString &provedor) {
  json result = ResultOf(Exchange(*this, "GET", Url(provedor), {}));
  // The rows are the first element of the result, itself an array: {"result":[[{...},{...}]]}
  // yields "[{...},{...}]". A provider with no rows sends an empty inner array, which passes.
  if (result.empty() || !result[0].is_array())
    throw EServidorCentral(TFalhaServidor::fsRecusado, "O provedor " + provedor.toStdString() + " não enviou linhas.");
  return result[0].dump();
}

TServerMethods1Client::TServerMethods1Client(TDataSnapConnection &connection, bool AInstanceOwner)
    : connection_(connection), instanceOwner_(AInstanceOwner) {}

// comando indexes preparados_ and must be 0, 1 or 2. The mark is set before the call, so a call
// that raises still counts as prepared. Only the first result value is returned; none, or a null
// one, gives empty text.
QString TServerMethods1Client::Chamar(int comando, const QString &metodo, const std::vector<QVariant> &parametros) {
  preparados_[comando] = true;
  std::vector<QVariant> result = connection_.Executar(metodo, parametros);
  return result.empty() ? QString() : result.front().toString();
}

QString TServerMethods1Client::ReverseString(const QString &Value) { return Chamar(2, "ReverseString", {Value}); }

QString TServerMethods1Client::EchoString(const QString &Value, const QString &QTD) {
  return Chamar(1, "EchoString", {Value, QTD});
}

void TServerMethods1Client::Timer1Timer(const QString &senderJson) {
  (void)instanceOwner_;  // the JSON text is ours to keep either way
  // Empty text goes as a null parameter, not as an empty string.
  Chamar(0, "Timer1Timer", {senderJson.isEmpty() ? QVariant() : QVariant(senderJson)});
}

int TServerMethods1Client::ComandosPreparados() const {
  return int(preparados_[0]) + int(preparados_[1]) + int(preparados_[2]);
}

// The first name that matches without regard to case wins. A missing column and a null value look
// the same to the caller.
QVariant TRegistro::Valor(const QString &nome) const {
  for (const auto &[campo, valor] : Campos)
    if (campo.compare(nome, Qt::CaseInsensitive) == 0) return valor;
  return {};
}

QString TRegistro::Texto(const QString &nome) const {
  QVariant v = Valor(nome);
  if (v.isNull()) return {};
  if (IsCurrencyVariant(v)) return QString::fromStdString(v.value<Currency>().FormatDot(4));
  return v.toString();
}

// The order matters: LerProdutosCentral fills each record in it, and a positional copy pairs
// columns by it. A kind that Typed does not test for is treated as text.
const std::vector<std::pair<QString, QString>> &ColunasDspProduto() {
  static const std::vector<std::pair<QString, QString>> colunas = {
      {"Codigo", "integer"},         {"Descricao", "text"},         {"QtdEstoque", "currency"},
      {"CodBarras", "text"},         {"PrecoVendaVarR", "currency"}, {"QuantCD", "currency"},
      {"UN", "text"},                {"Foto", "blob"},              {"Link", "text"},
      {"Indice", "autoinc"},         {"Marca", "text"},             {"PrecoCustoR", "currency"},
      {"NCM", "text"},               {"Status", "text"},            {"CFOP", "text"},
      {"CSOSN", "text"},             {"CFOPLocal", "text"},         {"CFOPInterestadual", "text"},
      {"CFOPLocalST", "text"},       {"CFOPInterestadualST", "text"}, {"CSOSNST", "text"},
      {"PrecoPromo", "currency"},    {"HoraInicio", "text"},        {"HoraFim", "text"},
      {"DataFimPromo", "text"},      {"SKU", "text"},               {"TipoMedicamento", "text"},
      {"cProdAnvisa", "text"},       {"xMotivoIsencao", "text"},    {"nLote", "text"},
      {"qLote", "text"},             {"dFab", "text"},              {"dVal", "text"},
      {"vPMC", "text"},              {"Fornec1", "text"},           {"Fornecedor", "text"},
      {"Grupo", "text"}};
  return colunas;
}

namespace {

// The product is named in the message, so the log tells the office which row to mend.
QVariant Typed(const QString &kind, const json &value, const QString &coluna, const QString &produto) {
  if (value.is_null()) return {};
  auto falha = [&](const char *motivo) {
    return Exception((motivo + coluna + " do produto \"" + produto + "\" do servidor central: " +
                      QString::fromStdString(Excerpt(value.dump())))
                         .toStdString());
  };
  auto bad = [&]() { return falha("Valor inválido na coluna "); };
  if (kind == "currency") {
    // The exact decimal as written: a number's own text, or a string with "." or ",".
    std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    // The dot form is tried first, so text that both forms could read is taken as the dot form.
    auto parsed = Currency::ParseDot(text);
    if (!parsed) parsed = Currency::ParseBR(text);
    if (!parsed) throw bad();
    return CurrencyVariant(*parsed);
  }
  if (kind == "integer" || kind == "autoinc") {
    // Integer columns are 32-bit, as the shop's and the office's own; a larger number is refused, never wrapped.
    constexpr qlonglong minimo = std::numeric_limits<qint32>::min(), maximo = std::numeric_limits<qint32>::max();
    bool ok = false;
    qlonglong n = 0;
    // Unsigned values need their own test before the conversion: 18446744073709551615 would turn
    // into -1 as a qlonglong and pass the range check below.
    if (value.is_number_unsigned()) {
      if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(maximo)) throw falha("Valor fora do limite na coluna ");
      n = value.get<qlonglong>();
      ok = true;
    } else if (value.is_number_integer()) {
      n = value.get<qlonglong>();
      ok = true;
    } else if (value.is_string()) {
      // Text that is empty or not a whole number leaves ok false, as do fractions and booleans,
      // which no branch accepts.
      n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
    }
    if (!ok) throw bad();
    if (n < minimo || n > maximo) throw falha("Valor fora do limite na coluna ");
    return n;
  }
  if (kind == "blob") {
    if (!value.is_string()) throw bad();
    return QByteArray::fromBase64(QByteArray::fromStdString(value.get<std::string>()));
  }
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  // Text columns accept bare numbers and booleans in their JSON spelling, so 5102 becomes "5102".
  // Arrays and objects are refused.
  if (value.is_number() || value.is_boolean()) return QString::fromStdString(value.dump());
  throw bad();
}

}  // namespace

// It is all or nothing: one unreadable row raises and no partial list is returned.
std::vector<TRegistro> LerProdutosCentral(TDataSnapConnection &connection) {
  json rows = json::parse(connection.LerProvedor("dspProduto"));
  std::vector<TRegistro> produtos;
  produtos.reserve(rows.size());
  for (const json &row : rows) {
    if (!row.is_object()) throw Exception("Linha de produto ilegível do servidor central.");
    TRegistro registro;
    // The description is fetched ahead of the columns only so that errors from Typed can name the
    // product; it stays empty when missing or not text.
    auto descricao = row.find("Descricao");
    const QString produto = descricao != row.end() && descricao->is_string()
                                ? QString::fromStdString(descricao->get<std::string>())
                                : QString();
    for (const auto &[nome, tipo] : ColunasDspProduto()) {
      auto it = row.find(nome.toStdString());
      // A column the server did not send is still added, as null, so every record has the same
      // columns in the same positions. Columns outside the table are dropped.
      registro.Campos.emplace_back(nome, it == row.end() ? QVariant() : Typed(tipo, *it, nome, produto));
    }
    // A missing, null or empty description all read as empty text, so this one test covers the
    // three.
    if (registro.Texto("Descricao").isEmpty()) throw Exception("Produto do servidor central sem descrição.");
    produtos.push_back(std::move(registro));
  }
  return produtos;
}

namespace {

// This only warns; the copy goes on afterwards and meets the dataset's own refusal.
void AvisarSeNaoEdita(TADOQuery &destino) {
  if (destino.State() != TDataSetState::dsEdit && destino.State() != TDataSetState::dsInsert)
    ShowMessage("Não está em modo de edição");
}

void Transferir(const QVariant &valor, TField destino) {
  // Null empties the target field instead of being skipped, so an old value cannot survive the
  // copy.
  if (valor.isNull() || !valor.isValid())
    destino.Clear();
  else
    destino.SetValue(valor);
}

// The source's columns as names and values of its current row.
std::vector<std::pair<QString, QVariant>> Linha(TADOQuery &origem) {
  std::vector<std::pair<QString, QVariant>> linha;
  for (int i = 0; i < origem.FieldCount(); ++i) {
    TField f = origem.Fields(i);
    linha.emplace_back(f.FieldName(), f.IsNull() ? QVariant() : f.Value());
  }
  return linha;
}

void Copiar(const std::vector<std::pair<QString, QVariant>> &linha, TADOQuery &destino, bool porNome,
            const QVariant *codigoVenda) {
  AvisarSeNaoEdita(destino);
  auto recebe = [&](TField alvo, const QVariant &valor) {
    // Identity columns are passed over before anything else, the sale key included.
    if (alvo.AutoIncrement()) return;
    const QString nome = alvo.FieldName();
    // The name tested is the target's, so the sale key is also replaced in a positional copy. A
    // null codigoVenda pointer means a plain copy, while a pointer to a null variant clears the
    // column.
    if (codigoVenda && (nome == "CodigoVenda" || nome == "NumVenda"))
      Transferir(*codigoVenda, alvo);
    else
      Transferir(valor, alvo);
  };
  if (porNome) {
    // Source columns unknown to the target are skipped, and target columns the source lacks keep
    // what they hold.
    for (const auto &[nome, valor] : linha)
      if (destino.HasField(nome)) recebe(destino.FieldByName(nome), valor);
    return;
  }
  // Surplus columns on either side are ignored. A skipped identity column still uses up its
  // position: if the target's first column is one, the source's first value is dropped and the
  // second still goes to the second.
  const int n = std::min<int>(static_cast<int>(linha.size()), destino.FieldCount());
  for (int i = 0; i < n; ++i) recebe(destino.Fields(i), linha[i].second);
}

}  // namespace

void CopiarCampos(TADOQuery &origem, TADOQuery &destino, bool porNome) { Copiar(Linha(origem), destino, porNome, nullptr); }

void CopiarCampos(const TRegistro &origem, TADOQuery &destino, bool porNome) {
  Copiar(origem.Campos, destino, porNome, nullptr);
}

// The push sends the sale's items through here, with the code the central database gave the sale
// row, which must therefore be posted first.
void CopiarCamposExcetoVenda(TADOQuery &origem, TADOQuery &destino, const QVariant &codigoVendaCentral, bool porNome) {
  Copiar(Linha(origem), destino, porNome, &codigoVendaCentral);
}
