// The till closing's selections, figures, ranking, demonstration text and reports; the withdrawal's rows,
// the addition, the reopening's deletions and the movements view's sums.
#include "till/fechamento.h"

#include <algorithm>

#include "data/dm1.h"
#include "data/ledger.h"
#include "platform/db/connection.h"
#include "platform/db/currency_variant.h"
#include "platform/db/name_collation.h"
#include "platform/db/sql_dialect.h"
#include "platform/report/report.h"
#include "platform/report/report_controls.h"
#include "platform/text_format.h"
#include "till/till_shift.h"

namespace {

// The rule line that separates the blocks of the demonstration text, 40 characters wide.
const QString Iguais(40, '=');

// A query text and its values, the parameters numbered as they are added. Built by chained calls, which
// run left to right, so each number matches its value.
struct TConsulta {
  // The two members must stay in step: Sql holds one :PARn marker for each entry of Valores. Text
  // added through T must not carry a :PAR marker of its own, or the numbering in V would no longer
  // match the list.
  QString Sql;
  QVariantList Valores;
  TConsulta &T(const QString &texto) {
    Sql += texto;
    return *this;
  }
  // The value goes into the list before its marker is written, so the list's size is already the
  // parameter's number. The first call writes :PAR1, the second :PAR2, whatever text comes between
  // them.
  TConsulta &V(const QVariant &valor) {
    Valores << valor;
    Sql += ":PAR" + QString::number(Valores.size());
    return *this;
  }
};

// The rows a closing counts and writes, the withdrawals apart.
const char *const LinhaDoFechamento = "Tipo <> 'Sangria'";

// The sale CFOPs whose items the ranking counts.
const char *const CfopsDeVenda =
    "'5101','5102','5103','5104','5105','5106','5109','5110','5111','5112','5113','5114','5115','5116','5117',"
    "'5118','5119','5120','5122','5123','5401','5402','5403','5404','5405','5551','6101','6102','6103','6104',"
    "'6105','6106','6109','6110','6111','6112','6113','6114','6115','6116','6117','6118','6119','6120','6122',"
    "'6123','6401','6402','6403','6404','6405','6551'";

// Used for figures shown as plain numbers, such as quantities, where the money lines use
// FormatarValor.
QString Numero(double valor) { return QString::fromStdString(FloatToStrBR(valor)); }

}  // namespace

// The argument must be a column name ending in "Status", with or without an alias, because its
// last six characters are cut off to find the prefix: "v.Status" leaves "v." and gives
// "v.Transmitido", while a bare "Status" gives "Transmitido". The text returned starts with " and
// ", so it can only follow a condition already in the where clause.
QString PagamentoRecebido(const QString &status) {
  // The payment's transaction writes Transmitido: before it a sale counts nowhere, whatever its status reads
  // (a stop after the NFC-e was built leaves "NFCE FATURADA" over the amounts typed), and after it the sale
  // counts even when its status still reads "Efetuada" or "Aberta" (a number held whose document is not
  // issued yet).
  const QString transmitido = status.left(status.size() - QStringLiteral("Status").size()) + "Transmitido";
  return " and " + transmitido + " is not null and " + transmitido + " <> '' and " + status +
         " is not null and " + status + " <> 'Rascunho'";
}

// Narrower than PagamentoRecebido by one status: a sale reading "Enviada" has its payments summed
// but is left out of the counts of sales, the totals and the ranking. A null status needs no test
// here, since PagamentoRecebido has already excluded it.
QString VendaFinalizada(const QString &status) {
  return PagamentoRecebido(status) + " and " + status + " <> 'Enviada'";
}

// The opening loses its milliseconds, so an opening at 08:00:05.730 starts the period at
// 08:00:05.000 and a sale stamped with that same whole second still falls inside. The end is built
// from the date and time given, unchanged.
TPeriodoFechamento PeriodoDoCaixa(const QDateTime &abertura, const QDate &fechamento, const QTime &hora,
                                  const QString &operador, bool caixaUnico) {
  const QTime t = abertura.time();
  TPeriodoFechamento p;
  p.Inicio = QDateTime(abertura.date(), QTime(t.hour(), t.minute(), t.second()));
  p.Fim = QDateTime(fechamento, hora);
  p.Operador = operador;
  p.CaixaUnico = caixaUnico;
  return p;
}

// Both ends of the period are included here, whereas the sums over sales stop just before the end.
// With a single till (CaixaUnico) the sales of every operator count; otherwise only those whose
// QuemAtende equals the period's operator.
int ContarVendasAbertas(TADOConnection &db, const TPeriodoFechamento &periodo) {
  TConsulta c;
  c.T("select count(*) from Venda v where v.Data >= ").V(periodo.Inicio).T(" and v.Data <= ").V(periodo.Fim);
  c.T(" and v.Status = ").V(QStringLiteral("Aberta"));
  if (!periodo.CaixaUnico) c.T(" and v.QuemAtende = ").V(periodo.Operador);
  return db.ExecuteScalar(c.Sql, c.Valores).toInt();
}

// Leaves the rows open in dm.FechaCaixa, where SomarSistemaDoPeriodo then writes the system totals
// and TFechamentoCaixa reads the keys, so it has to run before them. A row with a null Tipo is not
// selected either, since in SQL null <> 'Sangria' is not true. The order by ID decides which of
// two rows of the same form comes first.
void SelecionarLinhasDoFechamento(TDM1 &dm, const TPeriodoFechamento &periodo) {
  TConsulta c;
  c.T("Select * from FechamentoCaixa where ").T(LinhaDoFechamento);
  c.T(" and Data >= ").V(periodo.Inicio).T(" and Data <= ").V(periodo.Fim);
  // The name is escaped so that a % or _ in it matches itself and does not bring in another
  // operator's rows.
  if (!periodo.CaixaUnico) c.T(" and Operador like ").V(EscapeLike(periodo.Operador)).T(LikeEscapeClause());
  TDM1::Reopen(dm.FechaCaixa, c.Sql + " order by ID", c.Valores);
}

// Needs dm.FechaCaixa already open on the closing's rows, for it edits whatever rows that dataset
// holds. It sums the payments by form in one query, writes each total into the row of the same
// form, appends a row for each form that had none, and finally counts the finished sales in a
// separate query.
TSomaSistema SomarSistemaDoPeriodo(TDM1 &dm, const TPeriodoFechamento &periodo,
                                   const std::function<void(int)> &passo) {
  TSomaSistema soma;
  TConsulta c;
  // Grouping by form and ordering by the lowest payment ID lists the forms in the order in which
  // they were first used in the period, and new rows are appended in that order. The end is
  // exclusive: a sale stamped exactly at Fim is not summed.
  c.T("select p.FormaPGTO as FormaPGTO, sum(p.Valor) as Total, count(*) as Linhas, min(p.ID) as Primeiro "
      "from pagamentos p inner join Venda v on p.NumVenda = v.Codigo where v.Data >= ")
      .V(periodo.Inicio)
      .T(" and v.Data < ")
      .V(periodo.Fim)
      .T(PagamentoRecebido());
  if (!periodo.CaixaUnico) c.T(" and v.QuemAtende = ").V(periodo.Operador);
  c.T(" group by p.FormaPGTO order by min(p.ID)");
  TADOQuery pagamentos(&dm.Database);
  TDM1::Reopen(pagamentos, c.Sql, c.Valores);
  std::vector<std::pair<QString, Currency>> totais;
  for (pagamentos.First(); !pagamentos.Eof(); pagamentos.Next()) {
    totais.emplace_back(pagamentos.FieldByName("FormaPGTO").AsString(), pagamentos.FieldByName("Total").AsCurrency());
    // The progress step is the number of payments behind this form and not one per form, so the
    // steps passed to the callback add up to soma.Pagamentos.
    const int linhas = pagamentos.FieldByName("Linhas").AsInteger();
    soma.Pagamentos += linhas;
    if (passo) passo(linhas);
  }

  // Zeroed and summed again row by row: the first row of each form takes its total.
  TADOQuery &fc = dm.FechaCaixa;
  // Marks the totals already handed to a row. With a total of 150,00 for "Dinheiro" and two rows
  // of that form, the first row gets 150,00 and the second gets zero, so the sum over the rows
  // stays 150,00.
  std::vector<bool> achado(totais.size(), false);
  for (fc.First(); !fc.Eof(); fc.Next()) {
    // Starts at zero, so a form with no payment in the period has its earlier system figure
    // overwritten with zero and does not keep a stale one from a previous calculation.
    Currency valor;
    const QString forma = fc.FieldByName("FormaPGTO").AsString();
    // The comparison is exact, upper and lower case included. A row whose form is spelled
    // differently gets zero, and the total goes to a new row below.
    for (size_t i = 0; i < totais.size(); ++i)
      if (!achado[i] && totais[i].first == forma) {
        achado[i] = true;
        valor = totais[i].second;
        break;
      }
    fc.Edit();
    fc.FieldByName("Sistema").SetAsCurrency(valor);
    fc.Post();
  }
  // Taken once, so the rows appended in this run share the same moment.
  const QDateTime agora = QDateTime::currentDateTime();
  for (size_t i = 0; i < totais.size(); ++i) {
    if (achado[i]) continue;
    fc.Append();
    fc.FieldByName("FormaPGTO").SetAsString(totais[i].first);
    fc.FieldByName("Sistema").SetAsCurrency(totais[i].second);
    fc.FieldByName("Operador").SetAsString(periodo.Operador);
    fc.FieldByName("Tipo").SetAsString("Fechamento");  // the 7-character column keeps "Fechame"
    fc.FieldByName("Data").SetAsDateTime(agora);
    fc.Post();
  }
  fc.First();

  // Counted from Venda alone and not from the payments, since a sale paid in two forms has two
  // payment rows but must count as one sale.
  TConsulta v;
  v.T("select count(*) from Venda v where v.Data >= ").V(periodo.Inicio).T(" and v.Data < ").V(periodo.Fim);
  v.T(VendaFinalizada());
  if (!periodo.CaixaUnico) v.T(" and v.QuemAtende = ").V(periodo.Operador);
  soma.Vendas = dm.Database.ExecuteScalar(v.Sql, v.Valores).toInt();
  return soma;
}

// Four exact spellings are accepted, among them the one that typing with Caps Lock on produces.
// Another mix of cases, such as "AdministradoR", is not recognised.
bool LoginAdministrativo(const QString &login) {
  return login == "Administrador" || login == "administrador" || login == "ADMINISTRADOR" ||
         login == "aDMINISTRADOR";
}

// The end comes from fimExclusivo and periodo.Fim is not read, so the caller can widen the range
// of sales without changing the period; FimDasVendas works out such an end. A sale stamped exactly
// at that moment is left out.
TVendasDoPeriodo VendasFinalizadas(TADOConnection &db, const TPeriodoFechamento &periodo,
                                   const QDateTime &fimExclusivo) {
  TConsulta c;
  c.T("select count(*) as Quantidade, sum(v.TotalGeral) as Total, sum(v.DescontoReal) as Descontos from Venda v "
      "where v.Data >= ")
      .V(periodo.Inicio)
      .T(" and v.Data < ")
      .V(fimExclusivo)
      .T(VendaFinalizada());
  if (!periodo.CaixaUnico) c.T(" and v.QuemAtende = ").V(periodo.Operador);
  TADOQuery q(&db);
  TDM1::Reopen(q, c.Sql, c.Valores);
  TVendasDoPeriodo vendas;
  // An aggregate without group by returns one row even when no sale matches, so a period without
  // sales normally passes this test. The early return covers a result with no row at all, and
  // gives the figures as constructed.
  if (q.IsEmpty()) return vendas;
  vendas.Quantidade = q.FieldByName("Quantidade").AsInteger();
  vendas.Total = q.FieldByName("Total").AsCurrency();
  vendas.Descontos = q.FieldByName("Descontos").AsCurrency();
  return vendas;
}

QString TFigurasFechamento::Discriminado() const {
  return "Dig.: " + FormatarValor(Digitado) + " + Sangrias: " + Numero(Sangrias.ToDouble()) + " = " +
         FormatarValor(DigitadoMaisSangrias());
}

// ---------------------------------------------------------------- the summary's steps

TFechamentoCaixa::TFechamentoCaixa(TDM1 &dm)
    : dm_(dm),
      sangrias_(&dm.Database, "FechaCaixa2"),
      ranking_(&dm.Database, "RanckinkProdutos"),
      linhas_(&dm.Database, "LinhasDoResumo") {}

// Fixes the closing's rows by key in a dataset of its own. dm.FechaCaixa is shared and gets
// reopened on other selections, for instance by GravarSangria, and after that it no longer shows
// this closing's rows.
void TFechamentoCaixa::TomarLinhas() {
  TADOQuery &fc = dm_.FechaCaixa;
  QStringList ids;
  if (fc.Active() && !fc.IsEmpty()) {
    // The walk over the rows moves the shared dataset's cursor, so the current row is noted first
    // and restored afterwards.
    const int atual = fc.RecNo();
    for (fc.First(); !fc.Eof(); fc.Next()) ids << QString::number(fc.FieldByName("ID").AsLargeInt());
    fc.SetRecNo(atual);
  }
  // Keys read from the table itself: numbers, never typed text.
  TDM1::Reopen(linhas_, "Select * from FechamentoCaixa where ID in (" + (ids.isEmpty() ? "0" : ids.join(", ")) +
                            ") order by ID");
}

// Opens the period's withdrawals in sangrias_, which Sangrias() then reads, and returns their
// total as a positive amount. GravarSangria stores them negative, so rows of -30,00 and -20,00 sum
// to -50,00 and the result is 50,00.
Currency TFechamentoCaixa::SelecionarSangrias() {
  // Over the closing period rather than the working day, so a shift across midnight and the next
  // shift of the same day each count their own withdrawals.
  TConsulta c;
  c.T("Select * from FechamentoCaixa where Tipo like ").V(EscapeLike("Sangria")).T(LikeEscapeClause());
  c.T(" and Data >= ").V(Periodo.Inicio).T(" and Data <= ").V(Periodo.Fim);
  if (!Periodo.CaixaUnico) c.T(" and Operador like ").V(EscapeLike(Periodo.Operador)).T(LikeEscapeClause());
  TDM1::Reopen(sangrias_, c.Sql + " order by ID", c.Valores);
  Currency soma;
  for (sangrias_.First(); !sangrias_.Eof(); sangrias_.Next())
    soma += sangrias_.FieldByName("Sistema").AsCurrency().Round(4, RoundingMode::RoundHalfEven);
  return -soma;
}

// Gives an empty list until SelecionarSangrias has opened the dataset, so that call has to come
// first. The amounts keep the sign they are stored with, negative for a withdrawal, unlike the
// total that SelecionarSangrias returns.
std::vector<TSangria> TFechamentoCaixa::Sangrias() {
  std::vector<TSangria> lista;
  if (!sangrias_.Active()) return lista;
  for (sangrias_.First(); !sangrias_.Eof(); sangrias_.Next())
    lista.push_back({sangrias_.FieldByName("FormaPGTO").AsString(), sangrias_.FieldByName("Sistema").AsCurrency()});
  return lista;
}

// The first call takes the rows from dm.FechaCaixa, so that dataset must hold the closing's rows
// at that point. Later calls rerun the same selection by key and pick up amounts typed since.
// Returns the sum of the typed amounts, including those of rows whose difference could not be
// written.
Currency TFechamentoCaixa::CalcularDiferencas(const std::function<void()> &falhou) {
  TADOQuery &fc = linhas_;
  if (fc.Active())
    fc.Requery();
  else
    TomarLinhas();
  Currency soma;
  for (fc.First(); !fc.Eof(); fc.Next()) {
    const Currency digitado = fc.FieldByName("Digitado").AsCurrency();
    // A row with nothing typed, or zero, keeps its Diferenca as it is, so a null stays null and
    // LinhasDoFechamento can show it as blank.
    if (digitado > Currency()) {
      try {
        const Currency sistema = fc.FieldByName("Sistema").AsCurrency();
        fc.Edit();
        // Typed minus system: 120,00 typed against 150,00 gives -30,00, a shortage. On a
        // withdrawal the system figure is negative, so it is added instead: 50,00 typed against
        // -50,00 gives zero.
        fc.FieldByName("Diferenca")
            .SetAsCurrency(fc.FieldByName("Tipo").AsString() == "Sangria" ? digitado + sistema : digitado - sistema);
        fc.Post();
      } catch (const std::exception &) {
        // A failed post leaves the row in edit state. Cancelling drops the change, so the loop can
        // move on to the next row and that row alone goes without its new difference.
        if (fc.State() != TDataSetState::dsBrowse) fc.Cancel();
        if (falhou) falhou();
      }
    }
    soma += digitado;
  }
  return soma;
}

// An administrator's sales stop at the period's own end. For other logins the end moves by one
// whole day, so 10/03 at 18:00 becomes 11/03 at 18:00.
QDateTime TFechamentoCaixa::FimDasVendas() const {
  return LoginAdministrativo(Periodo.Operador) ? Periodo.Fim : Periodo.Fim.addDays(1);
}

// Empties the ranking dataset, sums the items of the period's finished sales by query and merges
// the groups into one row per description. A failure in the first two steps is reported through
// the callback: after a failed deletion the work goes on, after a failed query it stops.
void TFechamentoCaixa::MontarRanking(const std::function<void(const QString &)> &falhou) {
  // The flag is shared with ProdutosVendidos, and whichever runs first opens the dataset. Running
  // the select again would bring back one row at most, so it must not be repeated over a ranking
  // just built.
  if (!rankingAberto_) {
    TDM1::Reopen(ranking_, "Select top 1* from RankingProd ORDER BY quant DESC");
    rankingAberto_ = true;
  } else if (!ranking_.Active()) {
    ranking_.Open();
  }
  try {
    // After each deletion another row becomes the current one, so the loop goes back to the first
    // until none is left.
    while (!ranking_.IsEmpty()) {
      ranking_.First();
      ranking_.Delete();
    }
  } catch (const std::exception &) {
    if (falhou) falhou("Deletar do ranckink produtos falhou.");
  }

  TConsulta c;
  // Quantity and value are part of the grouping, so one product can come back in several groups.
  // Two lines of 1 and one line of 3 give groups of 2 and 3; the loop below appends the 3 and then
  // raises it to 5.
  c.T("select d.Descricao as Descricao, d.Quant as Quant, d.ValorTotal as ValorTotal, sum(d.Quant) as QtdTot from "
      "VendaDados d inner join Venda v on d.CodigoVenda = v.Codigo where v.CFOP in (")
      .T(CfopsDeVenda)
      .T(") and v.Data >= ")
      .V(Periodo.Inicio)
      .T(" and v.Data <= ")
      .V(Periodo.Fim)
      .T(VendaFinalizada());
  if (!Periodo.CaixaUnico) c.T(" and v.QuemAtende = ").V(Periodo.Operador);
  // Equal quantities in the order a Brazilian reads the names, as the other lists of products.
  c.T(" group by d.Descricao, d.Quant, d.ValorTotal order by sum(d.Quant) DESC, " + OrderByName("d.Descricao"));
  TADOQuery itens(&dm_.Database);
  try {
    TDM1::Reopen(itens, c.Sql, c.Valores);
  } catch (const std::exception &) {
    if (falhou) falhou("Busca da soma e agrupamento dos produtos falhou.");
    return;
  }
  for (itens.First(); !itens.Eof(); itens.Next()) {
    try {
      const QString descricao = itens.FieldByName("Descricao").AsString();
      const double qtd = itens.FieldByName("QtdTot").AsFloat();
      // The description is the only key: items described alike are merged into one row, whatever
      // their product code.
      if (ranking_.Locate("Descricao", descricao)) {
        ranking_.Edit();
        ranking_.FieldByName("Quant").SetAsFloat(ranking_.FieldByName("Quant").AsFloat() + qtd);
      } else {
        ranking_.Append();
        ranking_.FieldByName("Descricao").SetAsString(descricao);
        ranking_.FieldByName("Quant").SetAsFloat(qtd);
        ranking_.FieldByName("Valor").SetAsCurrency(
            itens.FieldByName("ValorTotal").AsCurrency().Round(4, RoundingMode::RoundHalfEven));
      }
      ranking_.Post();
    } catch (const std::exception &) {
      // Leaves the edit or append state, so the next item can be located and written. The item
      // that failed is skipped without a report.
      if (ranking_.State() != TDataSetState::dsBrowse) ranking_.Cancel();
    }
  }
}

// Reads the list that MontarRanking left in the dataset and sorts a copy, so the dataset keeps its
// own order.
std::vector<TProdutoVendido> TFechamentoCaixa::ProdutosVendidos() {
  std::vector<TProdutoVendido> lista;
  if (!rankingAberto_) {
    TDM1::Reopen(ranking_, "Select top 1* from RankingProd ORDER BY quant DESC");
    rankingAberto_ = true;
  }
  for (ranking_.First(); !ranking_.Eof(); ranking_.Next())
    lista.push_back({ranking_.FieldByName("Quant").AsFloat(), ranking_.FieldByName("Descricao").AsString()});
  // Ordered once summed: a product sold in several lines of different quantities reaches its total only here.
  std::stable_sort(lista.begin(), lista.end(), [](const TProdutoVendido &a, const TProdutoVendido &b) {
    // Larger quantities come first and only an equal quantity falls through to the name. The sort
    // is stable, so entries equal in both keep the dataset's order.
    if (a.Quant != b.Quant) return a.Quant > b.Quant;
    return CompareNames(a.Descricao.toStdString(), b.Descricao.toStdString()) < 0;
  });
  return lista;
}

// Works on the current row of TabAberturaCaixa, which must already be the shift being closed. The
// three fields written here are the ones ReabrirTurnoDoDia sets back.
void TFechamentoCaixa::FecharCaixa(const Currency &saldoFinal) {
  TADOQuery &caixa = dm_.TabAberturaCaixa;
  try {
    caixa.Edit();
    caixa.FieldByName("DataFechamento").SetAsDateTime(QDateTime::currentDateTime());
    caixa.FieldByName("Status").SetAsString("Fechado");
    caixa.FieldByName("SaldoFinal").SetAsCurrency(saldoFinal);
    caixa.Post();
  } catch (...) {
    // If Edit fails because the dataset is closed, there is nothing to cancel, hence the test for
    // dsInactive. The exception goes on to the caller, who must not take the shift as closed.
    if (caixa.State() != TDataSetState::dsBrowse && caixa.State() != TDataSetState::dsInactive) caixa.Cancel();
    throw;
  }
}

// ---------------------------------------------------------------- demonstration text and report

QStringList DemonstrativoFechamento(const TFigurasFechamento &f, const std::vector<TSangria> &sangrias,
                                    const Currency &lastro, int pedidos,
                                    const std::vector<TProdutoVendido> *produtos) {
  QStringList t;
  t << Iguais << QString();
  t << "Total DE VENDAS: R$" + FormatarValor(f.Vendas);
  t << "Total DE VENDAS com saldo inicial: R$" + FormatarValor(f.VendasComSaldo());
  t << "Total DE DESCONTOS INFORMADOS: R$" + FormatarValor(f.Descontos);
  t << "Total digitado + Sangrias: R$" + FormatarValor(f.DigitadoMaisSangrias());
  t << "Total digitado discriminado: " + f.Discriminado();
  t << "Total SANGRIAS: R$" + FormatarValor(f.Sangrias);
  // The heading and its list are written only when there are withdrawals; the total above them
  // appears in any case, even when it is zero.
  if (!sangrias.empty()) {
    t << " *Sangrias";
    for (const TSangria &s : sangrias) t << "   * " + s.Descricao + " " + FormatarValor(s.Sistema);
  }
  t << "Total diferença sem saldo: R$" + FormatarValor(f.DiferencaSemSaldo());
  t << "Total diferença com saldo: R$" + FormatarValor(f.DiferencaComSaldo());
  t << "Lastro final para o prox. dia: R$" + FormatarValor(lastro);
  t << Iguais << "Quantidade pedidos: " + QString::number(pedidos) << QString() << Iguais;
  // A null pointer means the products were not asked for and leaves the whole section out, while
  // an empty list still prints the two heading lines.
  if (produtos) {
    t << "Produtos vendidos: " << "Quant.   Descricao ";
    for (const TProdutoVendido &p : *produtos) t << Numero(p.Quant) + "    " + p.Descricao;
  }
  return t;
}

// Copies the rows into plain values, so the report no longer depends on the dataset, then returns
// the cursor to the first row. A closed dataset gives an empty list.
std::vector<TLinhaFechamento> LinhasDoFechamento(TADOQuery &fc) {
  std::vector<TLinhaFechamento> linhas;
  if (!fc.Active()) return linhas;
  for (fc.First(); !fc.Eof(); fc.Next()) {
    // Null means that no difference was worked out for the row. It becomes an empty text, so the
    // report does not show it as a difference of zero.
    TField diferenca = fc.FieldByName("Diferenca");
    linhas.push_back({fc.FieldByName("FormaPGTO").AsString(), fc.FieldByName("Sistema").AsCurrency(),
                      fc.FieldByName("Digitado").AsCurrency(),
                      diferenca.IsNull() ? QString() : FormatarValor(diferenca.AsCurrency())});
  }
  fc.First();
  return linhas;
}

namespace {

// The height follows from the font size: 9 points give 22 units, which is the step between the
// lines of the closing's top band (34, 56, 78, 100). The label is returned so that the caller can
// set its alignment.
ReportLabel &Rotulo(ReportContainer &banda, const QString &nome, const QString &texto, double esquerda, double topo,
                    double largura, double pontos, bool negrito, const QString &fonte = QStringLiteral("Arial")) {
  auto &label = banda.Add<ReportLabel>(nome);
  label.Text = texto;
  label.Font = ReportFont(fonte, pontos, negrito);
  label.SetBounds(esquerda, topo, largura, pontos * 2 + 4);
  return label;
}

// Page set-up shared by both receipts: a narrow strip 74 mm wide, printed without a dialog or a
// progress window. Only the left margin differs between them.
void Bobina(Report &r, const QString &titulo, double margemEsquerda) {
  r.PageWidthMm = 74;
  r.PageHeightMm = 400;
  r.MarginLeftMm = margemEsquerda;
  r.MarginTopMm = 3;
  r.MarginRightMm = 1;
  r.MarginBottomMm = 0;
  r.Print.ShowPrintDialog = false;
  r.Print.ShowProgress = false;
  r.Print.JobTitle = titulo;
}

}  // namespace

// Builds the report from values alone: a title band with the shift's data and column headings, a
// detail band repeated for each payment form, and a summary band with the demonstration text.
std::unique_ptr<Report> CriarRelatorioFechamento(const TDadosRelatorioFechamento &dados) {
  auto r = std::make_unique<Report>(QStringLiteral("RLFechamento"));
  Bobina(*r, QStringLiteral("Fechamento de caixa"), 2.5);
  const double largura = r->ContentWidth();
  const double meio = largura / 2;

  ReportBand &topo = r->AddBand(BandKind::Title, QStringLiteral("RLBandTopo"), 180);
  Rotulo(topo, "RLLabelTitulo", "Fechamento de caixa", 0, 2, largura, 12, true).Alignment = Qt::AlignHCenter;
  Rotulo(topo, "RLLabelDataCap", "Data:", 0, 34, 70, 9, true);
  Rotulo(topo, "RLLabelData", dados.Momento.toString("dd/MM/yyyy HH:mm:ss"), 70, 34, largura - 70, 9, false);
  Rotulo(topo, "RLLabelAtendenteCap", "Atendente:", 0, 56, 70, 9, true);
  Rotulo(topo, "RLLabelAtendente", dados.Atendente, 70, 56, largura - 70, 9, false);
  Rotulo(topo, "RLLabelSaldoCap", "Saldo inicial:", 0, 78, meio, 9, true);
  Rotulo(topo, "RLLabelSaldo", FormatarValor(dados.SaldoInicial), meio, 78, meio, 9, false).Alignment =
      Qt::AlignRight;
  Rotulo(topo, "RLLabelLastroCap", "Lastro:", 0, 100, meio, 9, true);
  Rotulo(topo, "RLLabelLastro", FormatarValor(dados.Lastro), meio, 100, meio, 9, false).Alignment = Qt::AlignRight;
  const double coluna = largura / 3;
  Rotulo(topo, "RLLabelFormaCap", "Forma PGTO.:", 0, 140, coluna, 8, true);
  Rotulo(topo, "RLLabelSistemaCap", "Sistema", coluna, 140, coluna, 8, true).Alignment = Qt::AlignRight;
  Rotulo(topo, "RLLabelDigitadoCap", "Digitado", 2 * coluna, 140, coluna, 8, true).Alignment = Qt::AlignRight;
  auto &linha = topo.Add<ReportShape>(QStringLiteral("RLDrawLinha"));
  linha.SetBounds(0, 166, largura, 4);

  // The callbacks run after this function has returned, when dados may be gone. They therefore
  // share ownership of a copy of the rows and of the current index.
  auto linhas = std::make_shared<const std::vector<TLinhaFechamento>>(dados.Linhas);
  auto atual = std::make_shared<int>(0);
  r->RecordCount = int(linhas->size());
  // Notes which record is being printed; the detail band's BeforePrint reads the same index to
  // fill its labels.
  r->OnRecord = [atual](int registro) { *atual = registro; };
  ReportBand &detalhe = r->AddBand(BandKind::Detail, QStringLiteral("RLBandDetalhe"), 40);
  const QString estreita = QStringLiteral("Arial Narrow");
  Rotulo(detalhe, "RLDBTextForma", {}, 0, 2, coluna + 20, 8, false, estreita);
  // The form's column is 20 units wider than a third and this one 20 narrower, so its right edge
  // stays at two thirds of the width, under the "Sistema" heading.
  Rotulo(detalhe, "RLDBTextSistema", {}, coluna + 20, 2, coluna - 20, 8, false, estreita).Alignment = Qt::AlignRight;
  Rotulo(detalhe, "RLDBTextDigitado", {}, 2 * coluna, 2, coluna, 8, false, estreita).Alignment = Qt::AlignRight;
  Rotulo(detalhe, "RLLabelDiferencaCap", "Diferença", 0, 20, coluna, 8, false, estreita);
  Rotulo(detalhe, "RLDBTextDiferenca", {}, 2 * coluna, 20, coluna, 8, false, estreita).Alignment = Qt::AlignRight;
  detalhe.BeforePrint = [linhas, atual](ReportBand &b, const ReportState &) {
    // An index outside the list, as when there are no rows at all, returns false before a row is
    // read.
    if (*atual < 0 || *atual >= int(linhas->size())) return false;
    const TLinhaFechamento &l = (*linhas)[*atual];
    b.Find<ReportLabel>("RLDBTextForma")->Text = l.FormaPGTO;
    b.Find<ReportLabel>("RLDBTextSistema")->Text = FormatarValor(l.Sistema);
    b.Find<ReportLabel>("RLDBTextDigitado")->Text = FormatarValor(l.Digitado);
    b.Find<ReportLabel>("RLDBTextDiferenca")->Text = l.Diferenca;
    return true;
  };

  ReportBand &resumo = r->AddBand(BandKind::Summary, QStringLiteral("RLBandResumo"), 40);
  Rotulo(resumo, "RLLabelDemonstrativo", "Demonstrativo:", 0, 4, largura, 9, true);
  auto &memo = resumo.Add<ReportMemo>(QStringLiteral("MemoResultado"));
  memo.Text = dados.Demonstrativo.join('\n');
  memo.Font = ReportFont(QStringLiteral("Arial"), 8, false);
  memo.SetBounds(0, 26, largura, 14);
  return r;
}

// Creates the receipt with placeholders; PreencherRelatorioSangria fills them in by looking the
// controls up by name. The names of the band, the labels and the memo must therefore stay the same
// in both functions.
std::unique_ptr<Report> CriarRelatorioSangria() {
  auto r = std::make_unique<Report>(QStringLiteral("RLSangria"));
  Bobina(*r, QStringLiteral("Sangria / Retiradas"), 1);
  // The paper's 74 mm less the margins of 1 mm on each side.
  const double largura = MmToUnits(72);
  ReportBand &banda = r->AddBand(BandKind::Title, QStringLiteral("RLBand2"), 160);
  Rotulo(banda, "RLLabel1", "Sangria / Retiradas", 0, 4, largura, 12, true).Alignment = Qt::AlignHCenter;
  Rotulo(banda, "RLLabel3", "Data:", 0, 36, 70, 9, true);
  Rotulo(banda, "RLLabelData", {}, 70, 36, largura - 70, 9, false);
  Rotulo(banda, "RLLabel4", "Atendente:", 0, 58, 70, 9, true);
  Rotulo(banda, "RLLabelUsuario", {}, 70, 58, largura - 70, 9, false);
  Rotulo(banda, "RLLabel5", "Doc. nº:", 0, 80, 70, 9, true);
  Rotulo(banda, "RLLabel8", "0", 70, 80, largura - 70, 9, false);
  Rotulo(banda, "RLLabel6", "Valor:", 0, 102, 70, 9, true);
  Rotulo(banda, "RLLabel2", "0,00", 70, 102, largura - 70, 10, true);
  Rotulo(banda, "RLLabel7", "Histórico:", 0, 124, largura, 9, true);
  auto &memo = banda.Add<ReportMemo>(QStringLiteral("RLMemo1"));
  memo.Font = ReportFont(QStringLiteral("Arial"), 9, false);
  memo.SetBounds(0, 144, largura, 16);
  return r;
}

// Overwrites all five variable texts, so the same report can be filled again for another
// withdrawal. A report without the band RLBand2 is left untouched.
void PreencherRelatorioSangria(Report &report, const QDateTime &momento, const QString &usuario, int documento,
                               const QString &valor, const QString &historico) {
  ReportBand *banda = report.FindBand(QStringLiteral("RLBand2"));
  if (!banda) return;
  banda->Find<ReportLabel>("RLLabelData")->Text = momento.toString("dd/MM/yyyy HH:mm:ss");
  banda->Find<ReportLabel>("RLLabelUsuario")->Text = usuario;
  banda->Find<ReportLabel>("RLLabel8")->Text = QString::number(documento);
  banda->Find<ReportLabel>("RLLabel2")->Text = valor;
  banda->Find<ReportMemo>("RLMemo1")->Text = historico;
}

// ---------------------------------------------------------------- withdrawal, addition, reopening

void GravarSangria(TDM1 &dm, const TSangriaLancada &s) {
  // Reopens the shared dataset on the operator's rows of the working day in order to append to it,
  // and leaves it on that selection. Callers that still need the closing's rows must select them
  // again.
  TADOQuery &fc = dm.FechaCaixa;
  TDM1::Reopen(fc, "Select * from FechamentoCaixa where Data >=:PAR1 and Data <:PAR2 and Operador =:PAR3",
               {s.DataTrabalho, s.DataTrabalho.addDays(1), s.Operador});
  fc.Append();
  fc.FieldByName("FormaPGTO").SetAsString(s.Descricao);
  // Stored negative, so that adding it to the payments lowers the cash in the till.
  // MovimentosDoCaixa relies on this sign, and SelecionarSangrias turns it around to show a
  // positive total.
  fc.FieldByName("Sistema").SetAsCurrency(-s.Valor);
  fc.FieldByName("Operador").SetAsString(s.Operador);
  fc.FieldByName("Tipo").SetAsString("Sangria");
  fc.FieldByName("Data").SetAsDateTime(QDateTime::currentDateTime());
  fc.Post();

  TADOConnection &db = dm.Database;
  // The transaction covers the bank entry; the till row above has already been posted when it
  // begins. The bank entry takes the amount as positive, with "Débito" giving its direction.
  db.BeginTransDrawCode("LancBancario", "Codigo");
  try {
    LancarBancario(db, {.Operacao = QStringLiteral("Débito"),
                        .Especie = QStringLiteral("Dinheiro"),
                        .Banco = s.Banco,
                        .Conta = s.Conta,
                        .ContaDoSaldo = s.Conta,
                        .Historico = "Sangria - " + s.Descricao,
                        .Valor = s.Valor});
    db.CommitTrans();
  } catch (...) {
    db.RollbackTrans();
    throw;
  }
}

// The sum is made in the database and not on the dataset's copy, so an addition made meanwhile
// from elsewhere is kept. A null Valor counts as zero: adding 50,00 gives 50,00, where a plain sum
// would stay null. TabAberturaCaixa must be on the shift's row, and is refreshed to show the new
// value.
void IncluirValorNoCaixa(TDM1 &dm, const Currency &valor) {
  TADOQuery &caixa = dm.TabAberturaCaixa;
  dm.Database.Execute("update AberturaCaixa set Valor = coalesce(Valor, 0) + :PAR1 where ID = :PAR2",
                      {CurrencyVariant(valor), qlonglong(caixa.FieldByName("ID").AsLargeInt())});
  caixa.Refresh();
}

// Deletes the operator's rows dated from midnight of the working day up to, but not including, the
// next midnight, and returns how many went. Zero means there was no closing to discard.
int ApagarFechamentoDoDia(TDM1 &dm, const QString &operador, const QDate &dataTrabalho) {
  TADOQuery &fc = dm.FechaCaixa;
  // The closing's own rows only: the withdrawals left the till whatever becomes of the closing, and the next
  // closing and the movements view still count them.
  TDM1::Reopen(fc,
               QString("Select * from FechamentoCaixa where Data >=:PAR1 and Data <:PAR2 and Operador =:PAR3 and ") +
                   LinhaDoFechamento,
               {dataTrabalho, dataTrabalho.addDays(1), operador});
  int apagadas = 0;
  while (!fc.IsEmpty()) {
    fc.First();
    fc.Delete();
    ++apagadas;
  }
  return apagadas;
}

bool ReabrirTurnoDoDia(TDM1 &dm, const QString &operador, const QDate &dataTrabalho) {
  TADOConnection &db = dm.Database;
  // A shift of the operator's still open (a new opening after the closing) is the one that counts.
  if (db.ExecuteScalar("select count(*) from AberturaCaixa where Status = 'Aberto' and Usuario = :PAR1", {operador})
          .toInt() > 0)
    return false;
  // The day is compared with the moment of closing, not of opening. If several shifts were closed
  // that day, the highest ID picks the latest one opened.
  const QVariant id = db.ExecuteScalar(
      "select max(ID) from AberturaCaixa where Status = 'Fechado' and Usuario = :PAR1 and DataFechamento >= :PAR2 "
      "and DataFechamento < :PAR3",
      {operador, dataTrabalho, dataTrabalho.addDays(1)});
  // max over no rows gives null, which means the operator closed no shift on that day.
  if (id.isNull()) return false;
  // By its key: the shift whose closing was discarded takes sales again, and its next closing counts it whole.
  db.Execute("update AberturaCaixa set Status = 'Aberto', DataFechamento = NULL, SaldoFinal = NULL where ID = :PAR1",
             {id.toLongLong()});
  // Only the table has changed; a dataset already open on the shift has to be refreshed by the
  // caller.
  return true;
}

// ---------------------------------------------------------------- movements view

TMovimentoCaixa MovimentosDoCaixa(TDM1 &dm, const QDate &diaAbertura, const QString &operador,
                                  const QString &vendedor, const Currency &valorAbertura) {
  TMovimentoCaixa m;
  // An exclusive end at tomorrow's midnight takes in the whole of today, so the range runs from
  // the opening day through today even when the shift crossed midnight.
  const QDate amanha = QDate::currentDate().addDays(1);
  TADOQuery &fc = dm.FechaCaixa;
  TDM1::Reopen(fc,
               "Select * from FechamentoCaixa where Tipo like :PAR1" + LikeEscapeClause() + " and Operador like :PAR2" +
                   LikeEscapeClause() + " and Data >=:PAR3 and Data <:PAR4",
               {EscapeLike("Sangria"), EscapeLike(operador), diaAbertura, amanha});
  // Kept with its negative sign, unlike the total from SelecionarSangrias, because it is added as
  // it stands to the cash value below.
  for (fc.First(); !fc.Eof(); fc.Next()) m.Sangrias += fc.FieldByName("Sistema").AsCurrency();

  TADOQuery pagamentos(&dm.Database);
  TDM1::Reopen(pagamentos,
               "select distinct p.FormaPGTO as FormaPGTO, p.Valor as Valor, p.NumVenda as NumVenda, v.Data as Data, "
               "v.Vendedor as Vendedor, v.Codigo as Codigo from pagamentos p inner join Venda v on p.NumVenda = "
               "v.Codigo where v.Data >=:PAR1 and v.Data <:PAR2 and v.Vendedor like :PAR3" +
                   LikeEscapeClause() + PagamentoRecebido(),
               {diaAbertura, amanha, EscapeLike(vendedor)});
  // A list and not a map, so the forms stay in the order in which the query first returned them.
  // Forms are compared exactly, case included.
  std::vector<std::pair<QString, Currency>> formas;
  for (pagamentos.First(); !pagamentos.Eof(); pagamentos.Next()) {
    const QString forma = pagamentos.FieldByName("FormaPGTO").AsString();
    const Currency valor = pagamentos.FieldByName("Valor").AsCurrency();
    m.Pagamentos += valor;
    auto it = std::find_if(formas.begin(), formas.end(), [&](const auto &f) { return f.first == forma; });
    if (it == formas.end())
      formas.emplace_back(forma, valor);
    else
      it->second += valor;
  }
  // The table is emptied first, so the view shows only the totals of this run. dm.TempValores is
  // left open on them, at the first row.
  dm.Database.Execute("delete from tempfinanceiro");
  TADOQuery &temp = dm.TempValores;
  TDM1::Reopen(temp, "Select * from tempfinanceiro");
  for (const auto &[forma, total] : formas) {
    temp.Append();
    temp.FieldByName("Cliente").SetAsString(forma);
    temp.FieldByName("Total").SetAsCurrency(total);
    temp.Post();
  }
  temp.First();
  // An opening of 100,00, payments of 500,00 and withdrawals of -80,00 give 520,00 in the till.
  m.ValorNoCaixa = valorAbertura + m.Pagamentos + m.Sangrias;
  return m;
}

// Takes the day's rows of all operators and types, withdrawals included, unlike
// SelecionarLinhasDoFechamento. It replaces whatever selection dm.FechaCaixa held before.
void SelecionarMovimentosDoDia(TDM1 &dm, const QDate &dataTrabalho) {
  TDM1::Reopen(dm.FechaCaixa, "Select * from FechamentoCaixa where Data >=:PAR1 and Data <:PAR2 order by ID",
               {dataTrabalho, dataTrabalho.addDays(1)});
}
