// Tables and comandas over the data module's sale datasets.
#include "orders/tables.h"

#include <QDateTime>
#include <QTime>

#include "data/dm1.h"
#include "orders/order_screen.h"
#include "platform/db/dataset.h"
#include "platform/gui/dialog_service.h"
#include "platform/text_format.h"

namespace {

// Registers sales as tables, opens comandas by number and lists those that are open. An open table
// is a Venda row with Status "Aberta", its number kept as text in Mesa and as a number in Valor5.
// The dataset Venda holds the current sale and Venda2 the list that number searches walk, so both
// are shared state between these functions. Each path that changes the current sale first puts
// Venda on its row, then calls TomarVendaNaTela, and only then reloads the screen.
QString Hora(const QTime &t) { return t.toString("HH:mm:ss"); }
// Forty minutes after the entry time. QTime wraps at midnight, so 23:40:00 gives 00:20:00.
QString Previsao(const QTime &t) { return t.addSecs(40 * 60).toString("HH:mm:ss"); }

void Texto(TADOQuery &ds, const char *campo, const QString &valor) { ds.FieldByName(campo).SetAsString(valor); }

// One zero-valued payment row per payment form.
void CriarPagamentos(TDM1 &dm, int codigo) {
  // Rows are added without looking for existing ones, so the sale must have no payment rows yet,
  // or each form would appear twice.
  dm.AbrirPagamentosDaVenda(codigo);
  dm.AbrirFormas();
  TADOQuery &formas = dm.TabFormas;
  TADOQuery &pagamentos = dm.TabPagamentos;
  for (formas.First(); !formas.Eof(); formas.Next()) {
    pagamentos.Append();
    pagamentos.FieldByName("NumVenda").SetAsInteger(codigo);
    pagamentos.FieldByName("FormaPGTO").SetAsString(formas.FieldByName("FormaPGTO").AsString());
    // Dated at midnight: the time of day is left out on purpose of the field's value, which holds
    // the day alone.
    pagamentos.FieldByName("Data").SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    pagamentos.FieldByName("Valor").SetAsCurrency(Currency());
    pagamentos.FieldByName("Tipo").SetAsString(formas.FieldByName("Tipo").AsString());
    pagamentos.FieldByName("ECF").SetAsString(formas.FieldByName("Desconsiderar").AsString());
    pagamentos.FieldByName("QtdImpresso").SetValue(formas.FieldByName("QtdImpresso").Value());
    pagamentos.Post();
  }
}

// Zero stands for no current sale, whether the dataset is closed or empty; callers test for it.
int CodigoAtual(TDM1 &dm) {
  return dm.Venda.Active() && !dm.Venda.IsEmpty() ? dm.Venda.FieldByName("Codigo").AsInteger() : 0;
}

// The first open table whose Mesa is `numero`; its Codigo, 0 when none.
int MesaAberta(TDM1 &dm, const QString &numero) {
  // Searches only the rows already loaded in Venda2 and leaves its cursor on the match. The
  // comparison is on text, so "05" does not find table "5".
  TADOQuery &lista = dm.Venda2;
  for (lista.First(); !lista.Eof(); lista.Next())
    if (lista.FieldByName("Mesa").AsString() == numero) return lista.FieldByName("Codigo").AsInteger();
  return 0;
}

// Locates `codigo` in the sale dataset, reopening it on that row when it is not among its rows.
void TornarAtual(TDM1 &dm, int codigo) {
  TADOQuery &venda = dm.Venda;
  // Unposted changes to the sale being left are discarded before the cursor moves.
  if (EmEdicao(venda)) venda.Cancel();
  if (!venda.Active() || !venda.Locate("Codigo", codigo))
    TDM1::Reopen(venda, "Select * from Venda where Codigo =:PAR1", {codigo});
}

}  // namespace

QString NumeroDoValor5(TADOQuery &venda) {
  TField f = venda.FieldByName("Valor5");
  // Empty text means the sale has no number yet, which is what makes RegistrarMesa ask for one.
  if (f.IsNull()) return {};
  const double v = f.AsFloat();
  return QString::fromStdString(FormatFloat("0.##########", v));
}

void AbrirListaDeMesas(TDM1 &dm) {
  TDM1::Reopen(dm.Venda2, "Select * from Venda where status like :PAR1 order by Data", {QStringLiteral("Aberta")});
}

void RegistrarMesa(TTelaPedidos &tela) {
  // Destination 0 because registering a table ends by putting a new sale on screen.
  if (!tela.CaixaAberto() || tela.FicaNaVendaComNota(0)) return;
  if (Ask("Você deseja mesmo registrar essa venda como mesa?", DialogFlags::OkCancel) != DialogResult::Ok) return;
  TDM1 &dm = tela.Dados();
  TADOQuery &venda = dm.Venda;
  const int codigo = CodigoAtual(dm);
  if (codigo == 0) {
    ShowWarning("Nenhuma venda aberta.");
    return;
  }
  // Kept apart from numero because it also decides later whether the customer's name is asked: a
  // sale that already had a number keeps its customer.
  const QString jaNumerada = NumeroDoValor5(venda);
  QString numero = jaNumerada;
  auto perguntar = [&] { return InputBox("Mesa", "Digite o número da mesa", tela.SenhaChamada()).trimmed(); };
  if (numero.isEmpty()) numero = perguntar();
  // The list is reopened on each pass so that tables opened meanwhile are seen. A match on the
  // sale's own code is accepted, which lets a table be registered again under its number.
  for (;;) {
    AbrirListaDeMesas(dm);
    const int dona = MesaAberta(dm, numero);
    if (dona == 0 || dona == codigo) break;
    Dialogs().MessageBox("Essa mesa já está aberta. Favor escolher outra", {}, DialogFlags::Ok | DialogFlags::IconError);
    numero = perguntar();
  }
  // A blank answer falls back to the call number on screen.
  if (numero.isEmpty()) numero = tela.SenhaChamada();
  // Valor5 is numeric: a number that is not one is refused before anything is written.
  std::optional<double> valor = ParseFloatBR(numero.toStdString());
  if (!valor) {
    ShowError("O número da mesa deve ser um número: " + numero);
    return;
  }

  const QTime agora = QTime::currentTime();
  // If the sale is already in edit, its pending changes are kept and go out with the same Post.
  if (!EmEdicao(venda)) venda.Edit();
  Texto(venda, "Status", "Aberta");
  Texto(venda, "ObservacaoComercial", "MESA");
  Texto(venda, "FinanceiroLiberado", "Sim");
  Texto(venda, "ComercialLiberado", "Sim");
  Texto(venda, "CFOP", "5102");
  Texto(venda, "HoraEntrada", Hora(agora));
  Texto(venda, "PrevisaoSaida", Previsao(agora));
  if (venda.FieldByName("Vendedor").AsString().isEmpty()) Texto(venda, "Vendedor", tela.Vendedor());
  Texto(venda, "CFOP1", "Vendas");
  if (jaNumerada.isEmpty())
    Texto(venda, "Cliente",
          InputBox("Cliente", "Digite o nome do cliente. Não cadastra nos clientes...",
                   venda.FieldByName("Cliente").AsString()));
  Texto(venda, "Mesa", numero);
  venda.FieldByName("Valor5").SetAsFloat(*valor);
  Texto(venda, "Comanda", numero);
  // Another till may have received the sale since this screen read it: it stays as that till left it.
  if (!tela.GravarVendaAguardandoPagamento(codigo, [&] { venda.Post(); })) {
    // Without this the table fields would stay pending in the dataset and a later Post could write
    // them.
    venda.Cancel();
    return;
  }

  dm.AbrirPagamentosDaVenda(codigo);
  // A sale may already have its payment rows, and a second set would repeat each form.
  if (dm.TabPagamentos.IsEmpty()) CriarPagamentos(dm, codigo);
  tela.GravarMovimento("O usuário " + tela.Operador() + " registrou a comanda: " + QString::number(codigo) +
                       " como MESA");
  // A printer that fails is reported; the table stays registered and the next sale still starts.
  auto imprimir = [&](int impressora) {
    try {
      tela.ImprimirProducao(impressora);
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
    }
  };
  if (Ask("Gostaria de imprimir na impressora secundária?", DialogFlags::OkCancel) == DialogResult::Ok) imprimir(2);
  if (Ask("Gostaria de imprimir na impressora Terceária?", DialogFlags::OkCancel) == DialogResult::Ok) imprimir(3);

  // The next customer's sale; its Status stays empty until the sale screen saves it.
  const QTime inicio = QTime::currentTime();
  // From here Venda leaves the registered table. codigo still names that table, so the new sale's
  // code has to be read again through CodigoAtual.
  dm.AbrirVendaVazia();
  venda.Append();
  Texto(venda, "QuemAtende", tela.Operador());
  venda.FieldByName("Data").SetAsDateTime(QDateTime::currentDateTime());
  Texto(venda, "HoraEntrada", Hora(inicio));
  Texto(venda, "FinanceiroLiberado", "Sim");
  Texto(venda, "ComercialLiberado", "Sim");
  Texto(venda, "CFOP", "5102");
  Texto(venda, "CFOP1", "Venda");
  Texto(venda, "PrevisaoSaida", Previsao(inicio));
  Texto(venda, "Cliente", tela.ClientePadrao().trimmed());
  Texto(venda, "Vendedor", tela.Vendedor());
  Texto(venda, "Filial", tela.Filial());
  venda.FieldByName("TotalGeral").SetAsCurrency(Currency());
  // Codigo is not filled in here, so the row is posted before CodigoAtual reads it. The Edit that
  // follows leaves the new sale in edit state, which is why other paths cancel or reuse a pending
  // edit.
  venda.Post();
  venda.Edit();
  tela.TomarVendaNaTela(CodigoAtual(dm));
  // The sale was just created, so its payment rows are added without the emptiness test used for
  // the table.
  CriarPagamentos(dm, CodigoAtual(dm));
  tela.NovaSenha();
  tela.RecarregarVenda();
  AbrirListaDeMesas(dm);
  // The totals shown are the new sale's, not the table's just registered.
  tela.Calcular();
}

bool AbrirComanda(TTelaPedidos &tela) {
  if (tela.FicaNaVendaComNota(0)) return false;
  const QString resposta = InputBox("COMANDAS", "Digite o número da comanda", {}).trimmed();
  if (resposta.isEmpty()) return false;
  bool ok = false;
  // The whole text has to be an integer: "12a" is refused, while "007" is read as 7.
  const int comanda = resposta.toInt(&ok);
  if (!ok) {
    ShowError("'" + resposta + "' não é um número inteiro válido");
    return false;
  }
  if (comanda <= 0) {
    ShowError("Você deve indicar um valor maior que 0");
    return false;
  }
  // Rebuilt from the integer so that "007" is searched and stored as "7", the form MesaAberta
  // compares.
  const QString numero = QString::number(comanda);
  QString entrega = InputBox("COMANDAS", "Digite o número da mesa que vai ser entregue", numero).trimmed();
  if (entrega.isEmpty()) entrega = numero;
  QString cliente = InputBox("Cliente", "Indique o nome ou identificação do cliente", "CONSUMIDOR").trimmed();
  if (cliente.isEmpty()) cliente = "CONSUMIDOR";

  TDM1 &dm = tela.Dados();
  if (!dm.Venda2.Active()) AbrirListaDeMesas(dm);
  // A comanda already open is brought back as it stands; the delivery table and customer just
  // typed are not written to it.
  if (const int existente = MesaAberta(dm, numero)) {
    TornarAtual(dm, existente);
    tela.TomarVendaNaTela(existente);
    dm.AbrirItensDaVenda(existente);
    tela.RecarregarVenda();
    return true;
  }
  TADOQuery &venda = dm.Venda;
  // Nothing has been discarded up to this point, so the refusals above leave a pending edit of the
  // current sale alone.
  if (EmEdicao(venda)) venda.Cancel();
  const QTime agora = QTime::currentTime();
  dm.AbrirVendaVazia();
  venda.Append();
  Texto(venda, "QuemAtende", tela.Operador());
  Texto(venda, "ObservacaoComercial", "MESA");
  Texto(venda, "FinanceiroLiberado", "Sim");
  Texto(venda, "ComercialLiberado", "Sim");
  Texto(venda, "CFOP", "5102");
  venda.FieldByName("Data").SetAsDateTime(QDateTime::currentDateTime());
  Texto(venda, "HoraEntrada", Hora(agora));
  Texto(venda, "Mesa", numero);
  venda.FieldByName("Valor5").SetAsInteger(comanda);
  // Mesa and Valor5 take the comanda's number, and Comanda takes the delivery table. Comanda 12
  // delivered to table 5 is stored as Mesa "12" and Comanda "5", and is found again by 12.
  Texto(venda, "Comanda", entrega);
  Texto(venda, "PrevisaoSaida", Previsao(agora));
  Texto(venda, "Cliente", cliente);
  Texto(venda, "Vendedor", tela.Vendedor());
  Texto(venda, "CFOP1", "Vendas");
  Texto(venda, "Status", "Aberta");
  Texto(venda, "Filial", tela.Filial());
  venda.FieldByName("TotalGeral").SetAsCurrency(Currency());
  // Posted before CodigoAtual reads the new row's code, then put back in edit as in RegistrarMesa.
  venda.Post();
  venda.Edit();
  tela.TomarVendaNaTela(CodigoAtual(dm));
  tela.NovaSenha();
  tela.Calcular();
  tela.MostrarDesconto("0,00");
  tela.RecarregarVenda();
  return true;
}

void TMesas::TabSheet7Show() {
  TDM1 &dm = tela_.Dados();
  const int codigo = CodigoAtual(dm);
  // Empty text records that no sale was current.
  lembrada_ = codigo ? QString::number(codigo) : QString();
  AbrirListaDeMesas(dm);
}

void TMesas::DBCtrlGrid7Click() {
  TDM1 &dm = tela_.Dados();
  TADOQuery &lista = dm.Venda2;
  if (!lista.Active() || lista.IsEmpty()) return;
  const int codigo = lista.FieldByName("Codigo").AsInteger();
  // Asked before anything is cancelled or reopened, so a refusal leaves the current sale and its
  // pending edit untouched.
  if (tela_.FicaNaVendaComNota(codigo)) return;
  if (EmEdicao(dm.Venda)) dm.Venda.Cancel();
  TDM1::Reopen(dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
  dm.Venda.Locate("Codigo", codigo);
  tela_.TomarVendaNaTela(codigo);
  tela_.RecarregarVenda();
  tela_.Calcular();
}

// The cut falls at the end of the joined text. After 990 characters of observation the marker
// takes 9, which leaves one for the token.
QString ComToken(const QString &observacao, const QString &token) { return (observacao + "->TOKEN: " + token).left(1000); }

void TMesas::Button6Click() {
  TDM1 &dm = tela_.Dados();
  TADOQuery &venda = dm.Venda;
  if (!venda.Active() || venda.IsEmpty()) {
    ShowWarning("Nenhuma venda aberta.");
    return;
  }
  const QString quantidade = tela_.PedirQuantidade(true);
  // Other pending changes to the sale are kept and posted together with the observation.
  if (!EmEdicao(venda)) venda.Edit();
  Texto(venda, "Observacao", ComToken(venda.FieldByName("Observacao").AsString(), quantidade));
  // Only over the sale still open and in no other till's hands.
  if (!tela_.GravarVendaAguardandoPagamento(venda.FieldByName("Codigo").AsInteger(), [&] { venda.Post(); }) &&
      EmEdicao(venda))
    venda.Cancel();
}

void AbrirMesasTransferiveis(TDM1 &dm) {
  const QString sql = "Select * from Venda where Transmitido is null and (status =:PAR3 or status =:PAR4) order by valor5";
  const QVariantList params = {QStringLiteral("Aberta"), QStringLiteral("Enviada")};
  if (EmEdicao(dm.Venda)) dm.Venda.Cancel();
  // Venda itself is reopened on the whole list, so its current row is no longer the sale that was
  // on screen. DBCtrlGrid7Click reopens it on a single sale.
  TDM1::Reopen(dm.Venda, sql, params);
  TDM1::Reopen(dm.Venda2, sql, params);
}
