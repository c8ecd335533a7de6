// The sale upload after payment: the texts sent to the central office and the run that sends them.
#include "till/sale_upload.h"

#include <cstdio>

#include "data/dm1.h"
#include "data/dm_envio.h"
#include "platform/db/dataset.h"

// Those whose payment's transaction wrote "Não", as the push on exit selects them, pre-sales left out.
const char *const SqlVendasParaEnviar =
    "Select * from Venda where Transmitido like '%Não%' and status not like '%CANCELADA%' and "
    "status <> 'Balcao' and status <> 'Rascunho'";

// Sends the sales still marked as not transmitted to the central office, one call per sale, and
// marks each as sent. Executar opens the central database, the local one and the link in that
// order, selects the sales and loads the items of each. TextoDaVenda then builds the message: a
// JSON header from VendaEnvioDe and VendaEnvioJson, the item count and one fragment per item. The
// window is told of progress through callbacks, which are skipped when unset.
QString DobrarAcentos(const QString &texto) {
  // The two strings pair by position and must keep the same length: "ã" at index 0 becomes "a", so
  // "João" turns into "Joao". A letter missing from the first string, such as "ç", passes
  // unchanged.
  static const QString de = QString::fromUtf8("ãõÃÁáÕÉÊêÍíÓÔóôé");
  static const QString para = "aoAAaOEEeIiOOooe";
  QString out = texto;
  for (QChar &ch : out) {
    int i = de.indexOf(ch);
    if (i >= 0) ch = para[i];
  }
  return out;
}

// Reads the row the cursor is on. The amounts travel as the text the fields give, not as numbers.
TVendaENVIO VendaEnvioDe(TADOQuery &venda, const QTime &agora) {
  auto s = [&](const char *n) { return venda.FieldByName(n).AsString(); };
  TVendaENVIO v;
  v.FData = s("data");
  // The hour sent is the caller's clock, not one read from the sale's row.
  v.FHora = agora.toString("hh:mm:ss");
  v.FCliente = DobrarAcentos(s("Cliente").trimmed()).trimmed();
  v.FIDCliente = s("codcli");
  v.FEndereco = s("endereco");
  v.FTelefone = s("fone");
  v.FCidade = s("cidade");
  v.FVendedor = s("vendedor");
  v.FDesconto = s("descontoreal");
  v.FValorTotal = s("totalgeral");
  v.FFormaPGTO = DobrarAcentos(s("formapgto")).remove('|');
  v.FParcelas = s("parcelas");
  v.FObservacao = s("observacao");
  v.FStatus = s("status");
  v.FFilial = s("Filial");
  // No column feeds this member, yet VendaEnvioJson still writes its key, with an empty value.
  v.FMesa.clear();
  v.FQuemAtende = s("quematende");
  return v;
}

namespace {

void Escape(std::string &out, const QString &value) {
  for (QChar ch : value) {
    const char16_t u = ch.unicode();
    switch (u) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 32 || u > 127) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(u));
          out += buf;
        } else {
          out += static_cast<char>(u);
        }
    }
  }
}

}  // namespace

std::string VendaEnvioJson(const TVendaENVIO &v) {
  // The array fixes both the order and the spelling of the keys. It holds pointers into v, which
  // are read before the function returns.
  const std::pair<const char *, const QString *> membros[] = {
      {"data", &v.FData},           {"hora", &v.FHora},           {"cliente", &v.FCliente},
      {"iDCliente", &v.FIDCliente}, {"endereco", &v.FEndereco},   {"telefone", &v.FTelefone},
      {"cidade", &v.FCidade},       {"vendedor", &v.FVendedor},   {"desconto", &v.FDesconto},
      {"valorTotal", &v.FValorTotal}, {"formaPGTO", &v.FFormaPGTO}, {"parcelas", &v.FParcelas},
      {"observacao", &v.FObservacao}, {"status", &v.FStatus},     {"filial", &v.FFilial},
      {"mesa", &v.FMesa},           {"quemAtende", &v.FQuemAtende}};
  std::string out = "{";
  bool first = true;
  for (const auto &[key, value] : membros) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += key;
    out += "\":\"";
    Escape(out, *value);
    out += '"';
  }
  out += '}';
  return out;
}

namespace {

// The item's columns looked up once for all the sale's rows.
struct ColunasItem {
  // The fields are found by name once and then give the values of whichever row the cursor is on,
  // so the dataset must stay open while this is in use.
  explicit ColunasItem(TADOQuery &item)
      : codigoVenda(item.FieldByName("CodigoVenda")), codigoProduto(item.FieldByName("CodigoProduto")),
        descricao(item.FieldByName("Descricao")), quant(item.FieldByName("Quant")),
        valorUnit(item.FieldByName("ValorUnit")), valorTotal(item.FieldByName("ValorTotal")),
        data(item.FieldByName("Data")) {}
  TField codigoVenda, codigoProduto, descricao, quant, valorUnit, valorTotal, data;
};

// The layout is its own and differs from VendaEnvioJson's: the item's number is written against
// the name or the value, depending on the field. Item 1 of sale 57 with product 12 begins
// {"IDVenda:""157","CodigoVenda:1"12", after a leading space.
void Fragmento(QString &out, int i, const ColunasItem &c) {
  const QString n = QString::number(i);
  out += u" {\"IDVenda:\"\"";
  out += n;
  out += c.codigoVenda.AsString();
  out += u"\",\"CodigoVenda:";
  out += n;
  out += u'"';
  out += c.codigoProduto.AsString();
  out += u"\",\"Descricao:";
  out += n;
  out += u'"';
  out += c.descricao.AsString();
  out += u"\",\"Quant:";
  out += n;
  out += u'"';
  out += c.quant.AsString();
  out += u"\",\"ValorUnit";
  out += n;
  out += u":\"";
  out += c.valorUnit.AsString();
  out += u"\",\"ValorTotal";
  out += n;
  out += u":\"";
  out += c.valorTotal.AsString();
  out += u"\",\"Data:\"";
  out += n;
  out += c.data.AsString();
  out += u"\"}";
}

}  // namespace

QString FragmentoItem(int i, TADOQuery &item) {
  QString out;
  Fragmento(out, i, ColunasItem(item));
  return out;
}

QString TextoDaVenda(TADOQuery &venda, TADOQuery &itens, const QTime &agora) {
  // An empty text tells Executar that there is nothing to send for this sale.
  if (itens.IsEmpty()) return {};
  QString texto = QString::fromStdString(VendaEnvioJson(VendaEnvioDe(venda, agora))) + "\r\n";
  texto += "QtdTot: " + QString::number(itens.RecordCount());
  // Room for about 160 characters per item, 480 for three, spares repeated growth while appending.
  // It is a hint only; longer items still fit.
  texto.reserve(texto.size() + itens.RecordCount() * 160);
  const ColunasItem colunas(itens);
  int i = 0;
  // Numbering starts at 1 and follows the order of the rows. No separator is added after the
  // count, as each fragment brings its own leading space.
  for (itens.First(); !itens.Eof(); itens.Next()) Fragmento(texto, ++i, colunas);
  return texto;
}

TEnvioVendas::TEnvioVendas(TDMEnvio &dm, TDataSnapConnection &link, THostPorta destino)
    : dm_(dm), link_(link), destino_(std::move(destino)) {}

void TEnvioVendas::SetStatus(const QString &texto) {
  if (Status) Status(texto);
}

void TEnvioVendas::SetBotao(const QString &texto, bool enabled) {
  if (Botao) Botao(texto, enabled);
}

void TEnvioVendas::Executar() {
  SetBotao("Aguarde...", false);
  // Used where a database or the link cannot be opened. A failed selection of sales, or a call
  // that fails for another reason, does not go through it.
  auto desligar = [&] {
    if (DesligarTransmissao) DesligarTransmissao();
  };
  try {
    if (!dm_.ADOServidor.Connected()) dm_.ADOServidor.Open();
  } catch (const std::exception &e) {
    SetStatus("Falha ao conectar ao servidor. Erro: " + QString::fromUtf8(e.what()));
    SetBotao("Enviar agora", true);
    desligar();
    return;
  }
  try {
    if (!dm_.Database.Connected()) dm_.Database.Open();
  } catch (const std::exception &e) {
    SetStatus("Falha ao conectar a base local. Erro: " + QString::fromUtf8(e.what()));
    SetBotao("Enviar Agora", true);
    desligar();
    return;
  }
  // Shared by the two places where a missing link shows: opening it, and the first call when that
  // one is refused.
  auto offline = [&] {
    SetStatus("Servidor OFFLINE");
    desligar();
    SetBotao("Enviar agora", true);
  };
  try {
    if (!link_.Connected()) link_.Open(destino_);
    if (EsconderPainel) EsconderPainel();
    SetStatus("Conectado REST");
  } catch (const std::exception &) {
    offline();
    return;
  }
  try {
    TDM1::Reopen(dm_.Venda, SqlVendasParaEnviar);
  } catch (const std::exception &e) {
    SetStatus("Falha ao obter os dados do computador local. Erro: " + QString::fromUtf8(e.what()));
    SetBotao("Enviar agora", true);
    return;
  }
  // The REST door opens its connection with the first call: until one call has reached the server, a
  // connection it refuses is the link that cannot be opened. Any other failure is the call's own: the
  // sale waits for the next upload and the option stays as it was.
  bool ligado = false;
  for (dm_.Venda.First(); !dm_.Venda.Eof(); dm_.Venda.Next()) {
    const int codigo = dm_.Venda.FieldByName("codigo").AsInteger();
    TDM1::Reopen(dm_.VendaDados, "Select * from VendaDados where codigovenda = :PAR1", {codigo});
    // The clock is read for each sale, so sales of one run can carry different hours.
    const QString texto = TextoDaVenda(dm_.Venda, dm_.VendaDados, Relogio());
    // A sale without items is passed over unmarked, so the next run selects it again.
    if (texto.isEmpty()) continue;
    try {
      TServerMethods1Client cliente(link_);
      cliente.ReverseString(texto);
    } catch (const EServidorCentral &e) {
      if (!ligado && e.Tipo == TFalhaServidor::fsSemConexao) {
        offline();
        return;
      }
      // The run stops at the first failed call. Sales already sent keep their mark; this one and
      // those after it wait for the next run.
      SetStatus(QString::fromUtf8(e.what()));
      SetBotao("Enviar agora", true);
      return;
    }
    ligado = true;
    SetStatus(QString::number(codigo) + " " + dm_.Venda.FieldByName("cliente").AsString() + " enviada com sucesso");
    // Marked only once the call has returned, so a sale whose call failed still holds "Não" and is
    // found by the next selection.
    dm_.Venda.Edit();
    dm_.Venda.FieldByName("Transmitido").SetAsString("Sim");
    dm_.Venda.Post();
  }
  SetBotao("Enviar agora", true);
}
