// The till closing's selections and figures: the period's system totals per payment form, the withdrawals,
// the finished sales, the ranking of products sold, the shift row's closing, the demonstration text and the
// closing report; also the withdrawal's rows, the reopening's deletions and the movements view's sums.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/currency.h"
#include "platform/db/dataset.h"

class Report;
class TADOConnection;
class TDM1;

// The closing period and whom it covers: every operator with the single-till option, else the operator.
struct TPeriodoFechamento {
  QDateTime Inicio;  // the shift's opening, to the second
  QDateTime Fim;     // the closing date at the time typed (23:59:59 by default)
  QString Operador;  // the login shown on the sale screen
  bool CaixaUnico = false;
};

// The period of a shift opened at `abertura`, closed on `fechamento` at `hora` (the opening's time of day
// is kept to the second).
TPeriodoFechamento PeriodoDoCaixa(const QDateTime &abertura, const QDate &fechamento, const QTime &hora,
                                  const QString &operador, bool caixaUnico);

// The conditions on a sale's status (the column named, "Status" with its table's alias; its Transmitido is
// read beside it), each beginning with " and ". A payment was received on a sale whose payment's transaction
// is written (Transmitido set) and that is no pre-sale ("Rascunho"): the closing's system totals and the
// movements view count those, once, at the amounts received. A finished sale is one of those that is no order
// sent ("Enviada"): the closing's sales, counts and products are those.
QString PagamentoRecebido(const QString &status = QStringLiteral("v.Status"));
QString VendaFinalizada(const QString &status = QStringLiteral("v.Status"));

// --- The period dialog ---

// "Aberta" sales (tables, comandas) of the period, both ends included.
int ContarVendasAbertas(TADOConnection &db, const TPeriodoFechamento &periodo);
// The period's closing rows (every Tipo but "Sangria", both ends included, by ID) into the data module's
// FechaCaixa; nothing is changed.
void SelecionarLinhasDoFechamento(TDM1 &dm, const TPeriodoFechamento &periodo);

struct TSomaSistema {
  int Pagamentos = 0;  // payment rows of the period's sales ("Formas de pagamento selecionadas: ")
  int Vendas = 0;      // finished sales of the period ("Vendas localizadas: ")
};
// After the confirmation: every selected row's Sistema becomes the period's total of its payment form (0
// when it has none) and a "Fechame" row is added for each form without one. The payments received count,
// the end instant excluded. `passo` runs once per payment form summed.
TSomaSistema SomarSistemaDoPeriodo(TDM1 &dm, const TPeriodoFechamento &periodo,
                                   const std::function<void(int pagamentos)> &passo = {});

// --- The closing summary ---

// The four spellings of the administrator's login that close with the sales up to the period's end.
bool LoginAdministrativo(const QString &login);

struct TVendasDoPeriodo {
  int Quantidade = 0;
  Currency Total;      // TotalGeral
  Currency Descontos;  // DescontoReal
};
// The finished sales from the period's start to `fimExclusivo`.
TVendasDoPeriodo VendasFinalizadas(TADOConnection &db, const TPeriodoFechamento &periodo,
                                   const QDateTime &fimExclusivo);

// What the closing shows and prints.
struct TFigurasFechamento {
  Currency Sangrias;      // W: the withdrawals, positive
  Currency Digitado;      // the amounts typed
  Currency Vendas;        // S
  Currency Descontos;     // D
  Currency SaldoInicial;  // I: the shift row's Valor
  int QuantidadeVendas = 0;

  Currency DigitadoMaisSangrias() const { return Digitado + Sangrias; }  // T
  Currency DiferencaSemSaldo() const { return DigitadoMaisSangrias() - Vendas; }
  Currency VendasComSaldo() const { return SaldoInicial + Vendas; }
  Currency DiferencaComSaldo() const { return DigitadoMaisSangrias() - VendasComSaldo(); }
  Currency TotalCaixa() const { return Vendas - Sangrias; }
  // "Dig.: 100,00 + Sangrias: 50 = 150,00" (the withdrawals as "Total de sangrias:" shows them then).
  QString Discriminado() const;
};

// A withdrawal row of the period, for the demonstration text.
struct TSangria {
  QString Descricao;
  Currency Sistema;  // negative
};

// A row of the ranking of products sold.
struct TProdutoVendido {
  double Quant = 0;
  QString Descricao;
};

// The summary's own datasets and steps; the window keeps one for the run.
class TFechamentoCaixa {
 public:
  explicit TFechamentoCaixa(TDM1 &dm);

  TDM1 &DM() const { return dm_; }
  TPeriodoFechamento Periodo;

  // The withdrawals of the closing period (the operator's unless single-till). W comes back.
  Currency SelecionarSangrias();
  std::vector<TSangria> Sangrias();

  // The closing rows the summary shows, counts and closes: the rows FechaCaixa holds when it is shown, held
  // by their keys in a dataset of the summary's own, so that a withdrawal, the movements view or a reopening
  // selecting other rows into FechaCaixa meanwhile moves none of them.
  void TomarLinhas();
  TADOQuery &Linhas() { return linhas_; }

  // The summary's rows read again (a reopening may have deleted some); each whose Digitado is over 0 gets
  // Diferenca = Digitado − Sistema (Digitado + Sistema for a withdrawal row); `falhou` is told of a row that
  // could not be written. The sum of Digitado comes back.
  Currency CalcularDiferencas(const std::function<void()> &falhou = {});

  // The sales the summary counts: up to the period's end for an administrative login, else up to one day
  // after it.
  QDateTime FimDasVendas() const;

  // The ranking: the rows the ranking dataset holds are deleted, then the period's sold items (sale CFOPs
  // only) are added by description. `falhou` gets the message of a step that failed.
  void MontarRanking(const std::function<void(const QString &)> &falhou = {});
  // The ranking's rows, the highest total quantity first, equal totals as a Brazilian reads the names.
  std::vector<TProdutoVendido> ProdutosVendidos();

  // The shift row (current row of TabAberturaCaixa) closed: now, "Fechado", the final balance.
  void FecharCaixa(const Currency &saldoFinal);

 private:
  TDM1 &dm_;
  TADOQuery sangrias_;
  TADOQuery ranking_;
  TADOQuery linhas_;
  bool rankingAberto_ = false;
};

// The demonstration text of the closing report; `produtos` empty when they are not to be listed.
QStringList DemonstrativoFechamento(const TFigurasFechamento &f, const std::vector<TSangria> &sangrias,
                                    const Currency &lastro, int pedidos, const std::vector<TProdutoVendido> *produtos);

// The closing report: 74 × 400 mm; a header (title, date, attendant, initial balance, final balance and
// the column titles), one detail per closing row and the demonstration text in the summary band.
struct TLinhaFechamento {
  QString FormaPGTO;
  Currency Sistema, Digitado;
  QString Diferenca;  // empty when the row has none
};
struct TDadosRelatorioFechamento {
  QDateTime Momento;
  QString Atendente;
  Currency SaldoInicial;
  Currency Lastro;
  std::vector<TLinhaFechamento> Linhas;
  QStringList Demonstrativo;
};
std::unique_ptr<Report> CriarRelatorioFechamento(const TDadosRelatorioFechamento &dados);
// The closing rows of FechaCaixa, in their order.
std::vector<TLinhaFechamento> LinhasDoFechamento(TADOQuery &fechaCaixa);

// --- The withdrawal and the addition ---

// The withdrawal printout RLSangria: 74 × 400 mm, one band with the title, date, user, document number
// (RLLabel8), amount (RLLabel2) and the description memo (RLMemo1).
std::unique_ptr<Report> CriarRelatorioSangria();
void PreencherRelatorioSangria(Report &report, const QDateTime &momento, const QString &usuario, int documento,
                               const QString &valor, const QString &historico);

struct TSangriaLancada {
  QString Operador;
  QDate DataTrabalho;
  QString Descricao;
  Currency Valor;  // positive
  QString Banco;   // the current user's Caixa
  QString Conta;   // the current user's Conta
};
// The movement row (Tipo "Sangria", Sistema negative) through FechaCaixa, then the bank-account debit with
// its code drawn under the write lock and the balance of the user's account.
void GravarSangria(TDM1 &dm, const TSangriaLancada &sangria);

// The addition to the shift row's Valor, in one statement so that no other till's change is lost.
void IncluirValorNoCaixa(TDM1 &dm, const Currency &valor);

// --- The reopening ---

// Deletes the operator's closing rows of the working day (every FechamentoCaixa row but the withdrawals,
// which stay); the number deleted.
int ApagarFechamentoDoDia(TDM1 &dm, const QString &operador, const QDate &dataTrabalho);
// The operator's shift closed on the working day opened again (its closing discarded), unless a shift of the
// operator is open already; true when one was.
bool ReabrirTurnoDoDia(TDM1 &dm, const QString &operador, const QDate &dataTrabalho);

// --- The movements view ---

struct TMovimentoCaixa {
  Currency Sangrias;         // negative
  Currency Pagamentos;       // the payments' total
  Currency ValorNoCaixa;     // opening Valor + payments + withdrawals
};
// The withdrawals from the opening day to today (FechaCaixa), the payments of the salesperson's sales over
// the same days into tempfinanceiro (emptied first), one row per payment form. Only the payments the closing
// counts: a sale left "Efetuada" (given up, or cut off by a power failure) or kept as a pre-sale received
// nothing.
TMovimentoCaixa MovimentosDoCaixa(TDM1 &dm, const QDate &diaAbertura, const QString &operador,
                                  const QString &vendedor, const Currency &valorAbertura);
// Every FechamentoCaixa row of the working day into FechaCaixa (the view's lower grid).
void SelecionarMovimentosDoDia(TDM1 &dm, const QDate &dataTrabalho);
