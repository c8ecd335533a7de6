// Speed of the till closing over a busy day: 10 000 sales with 3 payments each. The period's system totals
// (payments per form, finished sales) should take under 500 ms; the summary's figures and the closing report
// as PDF under 300 ms.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>

#include "data/dm1.h"
#include "platform/db/currency_variant.h"
#include "platform/report/report.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_pdf.h"
#include "till/fechamento.h"

namespace {

constexpr int kVendas = 10000;

struct Loja {
  QTemporaryDir dir;
  std::unique_ptr<TDM1> dm;
  TPeriodoFechamento periodo;

  Loja() {
    static int argc = 1;
    static char name[] = "till_bench";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      new QGuiApplication(argc, argv);
    }
    dm = std::make_unique<TDM1>("Provider=PDV.SQLite;Data Source=" + dir.filePath("shop.db"));
    const QDateTime abertura(QDate::currentDate(), QTime(6, 0, 0));
    periodo = PeriodoDoCaixa(abertura, QDate::currentDate(), QTime(23, 59, 59), "op01", false);
    TADOConnection &db = dm->Database;
    db.BeginTrans();
    db.Execute("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 100, 'Aberto', 'op01')",
               {abertura});
    // One sale a few seconds apart from 06:00 on, each paid in cash, by card and by PIX.
    db.Execute(
        "insert into Venda (Data, Status, QuemAtende, TotalGeral, DescontoReal, CFOP) "
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < :PAR1) "
        "select strftime('%Y-%m-%d %H:%M:%S', :PAR2, '+' || (i * 5) || ' seconds') || '.000', "
        "case when i % 50 = 0 then 'Efetuada' else 'Faturada' end, case when i % 20 = 0 then 'MARIA' else 'op01' end, "
        "30 + (i % 7), i % 3, '5102' from n",
        {kVendas, abertura.toString("yyyy-MM-dd HH:mm:ss")});
    for (const char *forma : {"DINHEIRO", "CARTÃO DE CRÉDITO", "PIX"})
      db.Execute("insert into pagamentos (NumVenda, FormaPGTO, Valor) select Codigo, :PAR1, 10 + (Codigo % 3) from Venda",
                 {QString::fromUtf8(forma)});
    for (int i = 0; i < 20; ++i)
      db.Execute("insert into FechamentoCaixa (Data, FormaPGTO, Sistema, Operador, Tipo) values "
                 "(:PAR1, 'sangria', -10, 'op01', 'Sangria')",
                 {abertura.addSecs(600 * (i + 1))});
    db.CommitTrans();
  }
};

Loja &ALoja() {
  static Loja loja;
  return loja;
}

// The period dialog after its confirmation: the rows selected, zeroed and summed, the finished sales counted.
void BM_SistemaDoPeriodo(benchmark::State &state) {
  Loja &loja = ALoja();
  for (auto _ : state) {
    SelecionarLinhasDoFechamento(*loja.dm, loja.periodo);
    TSomaSistema soma = SomarSistemaDoPeriodo(*loja.dm, loja.periodo);
    benchmark::DoNotOptimize(soma);
  }
}
BENCHMARK(BM_SistemaDoPeriodo)->Unit(benchmark::kMillisecond);

// "Executar o fechamento" without the dialogs: withdrawals, differences, sales, the demonstration text and
// the closing report written as PDF.
void BM_FigurasEPdf(benchmark::State &state) {
  Loja &loja = ALoja();
  SelecionarLinhasDoFechamento(*loja.dm, loja.periodo);
  SomarSistemaDoPeriodo(*loja.dm, loja.periodo);
  TFechamentoCaixa fechamento(*loja.dm);
  fechamento.Periodo = loja.periodo;
  for (auto _ : state) {
    TFigurasFechamento f;
    f.Sangrias = fechamento.SelecionarSangrias();
    f.Digitado = fechamento.CalcularDiferencas();
    TVendasDoPeriodo vendas = VendasFinalizadas(loja.dm->Database, loja.periodo, fechamento.FimDasVendas());
    f.Vendas = vendas.Total;
    f.Descontos = vendas.Descontos;
    f.SaldoInicial = Currency::FromInt(100);
    const int pedidos = VendasFinalizadas(loja.dm->Database, loja.periodo, loja.periodo.Fim).Quantidade;
    TDadosRelatorioFechamento dados;
    dados.Momento = QDateTime::currentDateTime();
    dados.Atendente = "op01";
    dados.SaldoInicial = f.SaldoInicial;
    dados.Linhas = LinhasDoFechamento(loja.dm->FechaCaixa);
    dados.Demonstrativo = DemonstrativoFechamento(f, fechamento.Sangrias(), Currency(), pedidos, nullptr);
    std::unique_ptr<Report> relatorio = CriarRelatorioFechamento(dados);
    ReportDocument documento = ReportDocument::Build(*relatorio);
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    WriteReportPdf(documento, ReportPdfFilter{}, pdf);
    benchmark::DoNotOptimize(pdf.size());
  }
}
BENCHMARK(BM_FigurasEPdf)->Unit(benchmark::kMillisecond);

}  // namespace
