// The till closing from the sale screen: the period dialog, the summary's figures, report and raw printout,
// withdrawals and additions, the unlock, the reopening and the movements view.
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableWidget>
#include <QTableView>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

#include "app/frm_fechamento.h"
#include "app/frm_password.h"
#include "app_fixture.h"
#include "data/dm1.h"
#include "platform/code_page.h"
#include "platform/db/currency_variant.h"
#include "platform/exception.h"
#include "platform/program_files.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/report_pdf.h"
#include "till/admin_password.h"
#include "till/till_shift.h"
#include "support/loopback_printer.h"

namespace {

// Runs the till closing from the sale screen and checks the summary's figures, the stored rows,
// the report text and the raw bytes sent to a printer. Tests insert shifts and sales straight into
// the database, queue the answers to the dialogs, and then click the button that raises them.
// Fechar selects a period into closing rows and shows the summary, Digitar fills in counted
// amounts, and ExecutarFechamento settles the shift, each working on the rows left by the step
// before. Reports are caught by an installed output service, turned into PDF and read back as
// text.
QString PdfTexto(const QString &arquivo) {
  QProcess p;
  // The -layout option keeps columns on their line, so a label and its amount can be matched
  // together, and the final dash sends the text to standard output.
  p.start("pdftotext", {"-layout", arquivo, "-"});
  p.waitForFinished();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Prints and previews of the tests: each becomes a PDF whose text is kept.
class TSaidaRelatorios : public ReportOutputService {
 public:
  // The object registers itself as the output service and its destructor clears the registration,
  // so the program is not left with a pointer to a destroyed object after the test.
  explicit TSaidaRelatorios(std::filesystem::path pasta) : pasta_(std::move(pasta)) { Install(this); }
  ~TSaidaRelatorios() override { Install(nullptr); }
  void Print(const ReportDocument &documento, const ReportPrintOptions &opcoes) override {
    EXPECT_FALSE(opcoes.ShowPrintDialog);
    // Thrown before the document is kept, so a failed print leaves Impressos as it was.
    if (!Falha.isEmpty()) throw Exception(Falha.toStdString());
    Impressos << Texto(documento);
  }
  void Preview(const ReportDocument &documento, const ReportPrintOptions &, const ReportPdfFilter &) override {
    Previas << Texto(documento);
  }
  QStringList Impressos, Previas;
  QString Falha;  // when set, printing fails with it, as with no printer installed

 private:
  // Renders through the real PDF writer and reads the file back. The counter gives each output its
  // own file name, so a later one does not overwrite an earlier one.
  QString Texto(const ReportDocument &documento) {
    ReportPdfFilter filtro;
    filtro.FileName = QString::fromStdString((pasta_ / ("saida" + std::to_string(n_++) + ".pdf")).string());
    WriteReportPdf(documento, filtro);
    return PdfTexto(filtro.FileName);
  }
  std::filesystem::path pasta_;
  int n_ = 0;
};

QDateTime Hoje(int h, int m, int s) { return QDateTime(QDate::currentDate(), QTime(h, m, s)); }
// Drops the milliseconds, because the period dialog takes the time as HH:mm:ss; an instant with a
// fraction could fall on the wrong side of a typed limit.
QDateTime Segundos(const QDateTime &t) {
  return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}

// One payment of a sale. Valor is text in Brazilian notation, such as 55,50, and must be an amount
// that ParseBR accepts.
struct TPagamento {
  QString Forma;
  const char *Valor;
};

// Holds the steps the tests share: rows written directly with SQL, dialogs answered from queues,
// and the summary operated through its widgets. The output service is a member, so it is in place
// before the first user is added and lasts for the whole test.
class FechamentoTest : public AppTest {
 protected:
  // Of the three users added, only JOAO has a till and a bank account, which the withdrawal test
  // needs for its bank entry.
  FechamentoTest() : saida(dir.Path()) {
    Usuario("op01", "op01pw", "Operador", "Sim");
    Usuario("JOAO", "joao1", "Operador", "Sim", "CAIXA 1", "CC1");
    Usuario("ADMINISTRADOR", "adm2", "Administrador", "Sim");
  }

  void Usuario(const QString &login, const QString &senha, const QString &tipo, const QString &excluir,
               const QString &caixa = {}, const QString &conta = {}) {
    // The login fills both Usuario and vendedor, so a sale's salesperson and the shift's operator
    // compare as the same name.
    Executar("insert into Cad_usu (Usuario, Senha, Tipo, vendedor, Filial, ExcluirLimpar, Caixa, Conta) values "
             "(:PAR1, :PAR2, :PAR3, :PAR1, 'LOJA 2', :PAR4, :PAR5, :PAR6)",
             {login, senha, tipo, excluir, caixa, conta});
  }
  void Caixa(const QString &login, const QDateTime &abertura, const char *valor) {
    // The row is written by SQL and not through the program's datasets, which is why several tests
    // reopen TabAberturaCaixa before they use the shift.
    Executar("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, :PAR2, 'Aberto', :PAR3)",
             {abertura, CurrencyVariant(*Currency::ParseBR(valor)), login});
  }
  // A sale as the till leaves it: received ones (a status other than "Efetuada", "Aberta", "Rascunho" or
  // "Enviada") with the "Não" the payment's transaction writes, unless `transmitido` says otherwise.
  int Venda(const QString &login, const QDateTime &data, const QString &status, const char *total,
            const std::vector<TPagamento> &pagamentos, const char *desconto = "0",
            std::optional<QVariant> transmitido = std::nullopt) {
    // There are three cases for transmitido: left out, the mark follows the status; an empty
    // QVariant forces null on a sale that looks received; a text forces that text on one that does
    // not.
    const bool recebida =
        status != "Efetuada" && status != "Aberta" && status != "Rascunho" && status != "Enviada";
    Executar(
        "insert into Venda (Data, Status, QuemAtende, Vendedor, TotalGeral, DescontoReal, CFOP, Transmitido) "
        "values (:PAR1, :PAR2, :PAR3, :PAR3, :PAR4, :PAR5, '5102', :PAR6)",
        {data, status, login, CurrencyVariant(*Currency::ParseBR(total)),
         CurrencyVariant(*Currency::ParseBR(desconto)),
         transmitido ? *transmitido : (recebida ? QVariant(QStringLiteral("Não")) : QVariant())});
    // Takes the highest code as the new sale's, which holds as long as nothing else inserts sales
    // in between.
    const int codigo = Linhas("select max(Codigo) from Venda").value(0).toInt();
    for (const TPagamento &p : pagamentos)
      Executar("insert into pagamentos (NumVenda, FormaPGTO, Valor) values (:PAR1, :PAR2, :PAR3)",
               {codigo, p.Forma, CurrencyVariant(*Currency::ParseBR(p.Valor))});
    return codigo;
  }
  void Item(int venda, const QString &descricao, double quant, const char *total) {
    Executar("insert into VendaDados (CodigoVenda, Descricao, Quant, ValorTotal) values (:PAR1, :PAR2, :PAR3, :PAR4)",
             {venda, descricao, quant, CurrencyVariant(*Currency::ParseBR(total))});
  }
  // A withdrawal lives in the same table as the closing rows, marked by its Tipo: the description
  // sits in FormaPGTO and the amount is stored negated, so 20 becomes -20.
  void Sangria(const QString &login, const QDateTime &data, const QString &descricao, const char *valor) {
    Executar("insert into FechamentoCaixa (Data, FormaPGTO, Sistema, Operador, Tipo) values "
             "(:PAR1, :PAR2, :PAR3, :PAR4, 'Sangria')",
             {data, descricao, CurrencyVariant(-*Currency::ParseBR(valor)), login});
  }

  // "FECHAR CAIXA" with the period dialog driven: the end typed when given, then OK and the password.
  void PedirFechamento(const QString &usuario, const QString &senha, const QDateTime &fim = {}) {
    // Both dialogs are queued before the click, the period first and the password after it,
    // because the click does not return until they are answered. The values are captured by copy,
    // as the lambda runs later.
    QueueModal([=](QDialog &d) {
      auto *datas = qobject_cast<TFrmDatas *>(&d);
      EXPECT_NE(datas, nullptr) << "the period dialog was expected";
      if (!datas) return int(QDialog::Rejected);
      datas->show();
      EXPECT_EQ(datas->windowTitle(), "Datas");
      if (fim.isValid()) {
        datas->DateTimePicker2->setDate(fim.date());
        datas->MaskEdit2->setText(fim.time().toString("HH:mm:ss"));
      }
      QTest::mouseClick(datas->Button1, Qt::LeftButton);
      int r = datas->result();
      datas->hide();
      return r;
    });
    QueueModal(Senha(usuario, senha));
    QTest::mouseClick(Menu().FechaCaixa, Qt::LeftButton);
  }
  // A confirmed closing period: OK to the question and the two counts.
  void Fechar(const QString &usuario, const QString &senha, const QDateTime &fim = {}) {
    // The three answers cover the question and the two counts; a warning that comes earlier, such
    // as the one about open sales, needs its own Ok() queued before this call.
    Ok(3);
    PedirFechamento(usuario, senha, fim);
  }

  TFrmFechamento &Resumo() { return Menu().Fechamento(); }
  // Types a counted amount into the summary's grid with keys.
  void Digitar(int linha, const QString &texto) {
    // Column 1 holds the counted amount. Return commits the edit, and linha counts the rows the
    // summary shows, not the rows of the closing table.
    QTableView *grade = Resumo().DBGrid1;
    const QModelIndex celula = grade->model()->index(linha, 1);
    grade->setCurrentIndex(celula);
    grade->edit(celula);
    QLineEdit *editor = nullptr;  // closed editors linger until deleted: the open one is the visible one
    for (QLineEdit *e : grade->viewport()->findChildren<QLineEdit *>())
      if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
  }
  // Logs in and shows the page "Opções", where the shift's buttons are.
  void EntrarOpcoes(const QString &login) {
    Entrar(login);
    Menu().PageControl2->setCurrentIndex(1);
  }
  // "Executar o fechamento" by an administrator's word: no ranking, the final balance, no products listed.
  void ExecutarFechamento(const char *lastro) {
    // The order is fixed by the questions: 2 declines the ranking, the text answers the final
    // balance, 2 declines the product list. A message or a password that comes before them must be
    // queued by the caller.
    dialogs.QueueAnswer(2);
    dialogs.QueueInput(lastro);
    dialogs.QueueAnswer(2);
    QTest::mouseClick(Resumo().Label14, Qt::LeftButton);
  }
  QString Figura(const char *nome) { return Resumo().findChild<QLabel *>(nome)->text(); }
  // Asks the program's own naming function for the path, so the tests follow its rule for logins
  // that cannot be used in a file name as they are.
  QString ArquivoPdf(const QString &login) {
    return QString::fromStdString(
        (dir / "Fechamentos" / ArquivoFechamentoPdf(QDate::currentDate(), login).toStdString()).string());
  }

  TSaidaRelatorios saida;
};

TEST_F(FechamentoTest, TheSummaryShowsThePeriodsFiguresAndTheNextOpeningProposesTheBalance) {
  EntrarOpcoes("op01");
  // The opening instant is included and the one before it is not: the sale of 999 at 14:30:09
  // stays out, the 140 at 14:30:10 counts. The 500, the open sale and MARIA's 1000 stay out by
  // status or operator.
  Caixa("op01", Hoje(14, 30, 10), "100");
  Venda("op01", Hoje(14, 30, 9), "Faturada", "999", {{"DINHEIRO", "999"}});
  const int primeira = Venda("op01", Hoje(14, 30, 10), "Faturada", "140", {{"DINHEIRO", "100"}, {"CARTÃO DE CRÉDITO", "40"}});
  Venda("op01", Hoje(20, 0, 0), "Cupom Gerado", "55,50", {{"DINHEIRO", "55,50"}}, "2");
  Venda("op01", Hoje(23, 59, 59), "Faturada", "7", {{"DINHEIRO", "7"}});
  Venda("op01", Hoje(15, 0, 0), "Efetuada", "500", {{"DINHEIRO", "500"}});
  Venda("op01", Hoje(15, 0, 0), "Aberta", "0", {{"DINHEIRO", "0"}});
  Venda("MARIA", Hoje(15, 0, 0), "Faturada", "1000", {{"DINHEIRO", "1000"}});
  Sangria("op01", Hoje(15, 0, 0), "troco", "20");
  Sangria("op01", Hoje(16, 0, 0), "banco", "30");
  Sangria("MARIA", Hoje(16, 0, 0), "outra", "99");
  // The file has to exist beforehand for its removal at the end of the closing to prove anything.
  WriteValueFile("Abertura.txt", "x");

  Ok();  // the open sales warning
  Fechar("op01", "op01pw");
  EXPECT_EQ(Mensagens().first().left(20), "A T E N Ç Ã O ! EXIS");
  // The open table's zero row no longer counts: its payment is not written.
  EXPECT_TRUE(Mensagens().contains("Formas de pagamento selecionadas: 3"))
      << Mensagens().join("\n").toStdString();
  EXPECT_TRUE(Mensagens().contains("Vendas localizadas: 2"));
  // Cash is 100 + 55,50 = 155,50 and the card 40; the 7,00 at 23:59:59 falls on the period's end
  // and is left out of these rows.
  EXPECT_EQ(Linhas("select FormaPGTO, Sistema, Tipo, Operador from FechamentoCaixa where Tipo <> 'Sangria' order by ID"),
            (QStringList{"DINHEIRO|155,5|Fechame|op01", "CARTÃO DE CRÉDITO|40|Fechame|op01"}));
  EXPECT_EQ(QString::fromStdString(ReadValueFile("Fechamento.txt")), QDate::currentDate().toString("dd/MM/yyyy"));
  EXPECT_TRUE(FlagExists(MarcadorFechamentoDoDia(QDate::currentDate(), "op01").toStdString()));
  EXPECT_EQ(Linhas("select Observacao from Venda where Codigo = " + QString::number(primeira)),
            QStringList{" op01 fechou o caixa"});
  EXPECT_EQ(Linhas("select Historico from HistoricoSistema where Historico like '%FECHAMENTO'"),
            QStringList{"O USUÁRIO: op01 EXECUTOU A OPERAÇÃO DE FECHAMENTO"});
  ASSERT_TRUE(Resumo().isVisible());
  EXPECT_EQ(Resumo().windowTitle(), "FECHAMENTO DO CAIXA");
  EXPECT_TRUE(Resumo().DBGrid1->isColumnHidden(2)) << "the system column starts hidden";
  ASSERT_EQ(Resumo().DBGrid1->model()->rowCount(), 2);

  Digitar(0, "150,00");
  Digitar(1, "40");
  dialogs.ClearAsked();
  // The queue follows the password loop: the count, a wrong password, its message, then the
  // administrator's password, which lets the closing go on to the figures.
  Ok();                                 // "Vendas detectadas: 3"
  QueueModal(Senha("op01", "errada"));  // "Senha incorreta", asked again
  Ok();
  QueueModal(Senha("ADMIN", adminSenha));
  ExecutarFechamento("80,00");

  EXPECT_EQ(Mensagens().mid(0, 2), (QStringList{"Vendas detectadas: 3", "Senha incorreta"}));
  EXPECT_EQ(Linhas("select FormaPGTO, Digitado, Diferenca from FechamentoCaixa where Tipo <> 'Sangria' order by ID"),
            (QStringList{"DINHEIRO|150|-5,5", "CARTÃO DE CRÉDITO|40|0"}));
  // For this cashier's shift the system total also counts the 7,00: 140 + 55,50 + 7 = 202,50. With
  // the 100 opening that is 302,50. Counted 190 plus 50 withdrawn is 240, so the differences are
  // 240 - 202,50 = 37,50 and 240 - 302,50 = -62,50, and the final total is 202,50 - 50 = 152,50.
  struct {
    const char *label, *valor;
  } figuras[] = {
      {"LbSangria", "50,00"},     {"Digitado", "240,00"},       {"Sistema", "202,50"},  {"Saldo", "302,50"},
      {"Diferenca", "37,50"},     {"Diferenca2", "-62,50"},     {"LbDesc", "2,00"},     {"LbTotalFinal", "152,50"},
      {"LbDescr", "Dig.: 190,00 + Sangrias: 50 = 240,00"},
  };
  for (const auto &f : figuras) EXPECT_EQ(Figura(f.label), f.valor) << f.label;
  EXPECT_EQ(Linhas("select Status, SaldoFinal from AberturaCaixa"), QStringList{"Fechado|80"});
  EXPECT_FALSE(FlagExists("Abertura.txt"));
  EXPECT_FALSE(Resumo().isVisible());

  ASSERT_EQ(saida.Previas.size(), 1);
  const QString pdf = PdfTexto(ArquivoPdf("op01"));
  for (const char *t : {"Fechamento de caixa", "Atendente:", "ADMIN", "Saldo inicial:", "100,00", "Lastro:", "80,00",
                        "DINHEIRO", "155,50", "150,00", "Diferença", "-5,50", "Total SANGRIAS: R$50,00", "* troco -20,00",
                        "* banco -30,00", "Total digitado + Sangrias: R$240,00", "Lastro final para o prox. dia: R$80,00",
                        "Quantidade pedidos: 2"})
    EXPECT_TRUE(pdf.contains(QString::fromUtf8(t))) << t << " in\n" << pdf.toStdString();
  EXPECT_FALSE(pdf.contains("outra"));

  dialogs.ClearAsked();
  // Cancelling the amount does not cancel the opening: the proposal stands, so the new shift is
  // stored with 80.
  dialogs.QueueInputCancel();
  dialogs.QueueAnswer(2);
  Menu().Speedbutton1->click();
  EXPECT_EQ(dialogs.Asked().value(0).value, "80,00") << "the next opening proposes the balance typed";
  EXPECT_EQ(Linhas("select Valor from AberturaCaixa where Status = 'Aberto'"), QStringList{"80"});
}

TEST_F(FechamentoTest, AnAdministrativeLoginCountsTheSalesUpToThePeriodsEndAndNeedsNoPassword) {
  EntrarOpcoes("ADMINISTRADOR");
  Caixa("ADMINISTRADOR", Hoje(0, 0, 1), "0");
  // The period ends at 23:59:59 and that instant is excluded, so the 30 counts and the 7 does not.
  Venda("ADMINISTRADOR", Hoje(10, 0, 0), "Faturada", "30", {{"DINHEIRO", "30"}});
  Venda("ADMINISTRADOR", Hoje(23, 59, 59), "Faturada", "7", {{"DINHEIRO", "7"}});
  Fechar("ADMINISTRADOR", "adm2");
  dialogs.ClearAsked();
  // No password is queued: for an administrative login this message takes its place.
  Ok();  // "Fechamento administrativo"
  ExecutarFechamento("0");
  EXPECT_EQ(Mensagens().value(0), "Fechamento administrativo");
  EXPECT_EQ(Figura("Sistema"), "30,00") << "the end instant is not counted";
  EXPECT_EQ(Linhas("select Status from AberturaCaixa"), QStringList{"Fechado"});
}

// A counted amount is in its closing row as soon as it is typed, and the grid shows it as stored; a refused one
// leaves the row as it was and stops the closing; the payment form and the system column take no typing.
TEST_F(FechamentoTest, ACountedAmountIsStoredAsItIsTyped) {
  EntrarOpcoes("op01");
  Caixa("op01", Hoje(0, 0, 1), "10");
  Venda("op01", Hoje(0, 0, 2), "Faturada", "30", {{"DINHEIRO", "30"}});
  Fechar("op01", "op01pw");
  QTableView *grade = Resumo().DBGrid1;
  // celula reads what the grid shows and guardado what the database holds, so a refused text that
  // changed only one of the two would still be noticed.
  auto celula = [&](int coluna) { return grade->model()->index(0, coluna).data().toString(); };
  auto guardado = [&] { return Linhas("select Digitado from FechamentoCaixa where FormaPGTO = 'DINHEIRO'"); };

  Digitar(0, "1234,5");
  QCoreApplication::processEvents();
  EXPECT_EQ(guardado(), QStringList{"1234,5"});
  EXPECT_EQ(celula(1), "1.234,50");

  Ok();  // why the text is refused
  Digitar(0, "trinta");
  QCoreApplication::processEvents();
  EXPECT_EQ(guardado(), QStringList{"1234,5"});
  EXPECT_EQ(celula(1), "1.234,50");
  ASSERT_FALSE(Mensagens().isEmpty());
  EXPECT_TRUE(Mensagens().back().contains("trinta")) << Mensagens().back().toStdString();
  // The number of dialogs so far is the yardstick: the click must add none, neither a message nor
  // a password request.
  const int perguntas = int(dialogs.Asked().size());
  QTest::mouseClick(Resumo().Label14, Qt::LeftButton);
  EXPECT_EQ(int(dialogs.Asked().size()), perguntas) << "the closing stops at the refused amount";
  EXPECT_EQ(Linhas("select Status from AberturaCaixa"), QStringList{"Aberto"});

  for (int coluna : {0, 2}) {
    const QString antes = celula(coluna);
    // Neither F2 nor typing may open an editor on these columns, and the cell must read the same
    // afterwards.
    grade->setCurrentIndex(grade->model()->index(0, coluna));
    QTest::keyClick(grade, Qt::Key_F2);
    QTest::keyClicks(grade, "9");
    EXPECT_EQ(grade->indexWidget(grade->currentIndex()), nullptr) << coluna;
    EXPECT_EQ(celula(coluna), antes) << coluna;
  }
}

// The summary stays open beside the sale screen, where a withdrawal and the movements view select other rows
// into the closing dataset: each amount counted still goes onto its own payment form's row, and the closing
// computes over the summary's rows only.
TEST_F(FechamentoTest, EachCountedAmountLandsOnItsFormsRowWhateverIsDoneBesideTheSummary) {
  EntrarOpcoes("op01");
  Caixa("op01", Hoje(0, 0, 1), "0");
  // With this older row the summary's first line is not the first row of the day in the table, so
  // an amount placed by its position in the table would hit the wrong one.
  Sangria("op01", Hoje(0, 0, 2), "troco", "5");  // made before the closing: its row comes first of the day's
  Venda("op01", Hoje(0, 0, 3), "Faturada", "160", {{"DINHEIRO", "100"}, {"CARTÃO", "40"}, {"PIX", "20"}});
  Fechar("op01", "op01pw");
  QAbstractItemModel *grade = Resumo().DBGrid1->model();
  auto formas = [grade] {
    QStringList f;
    for (int linha = 0; linha < grade->rowCount(); ++linha) f << grade->index(linha, 0).data().toString();
    return f;
  };
  ASSERT_EQ(formas(), (QStringList{"DINHEIRO", "CARTÃO", "PIX"}));

  Digitar(0, "100");
  // The description is asked first and the amount second. The withdrawal falls between two counted
  // amounts, so the closing dataset has been used for other rows when the next amount is typed.
  dialogs.QueueInput("banco");
  dialogs.QueueInput("30");
  Ok();  // "Sangria registrada"
  QTest::mouseClick(Menu().SpeedSangria, Qt::LeftButton);
  EXPECT_EQ(Mensagens().last(), "Sangria registrada");
  Digitar(1, "40");
  // The first modal is the password for the movements view, the second the view itself, closed
  // with its own button.
  QueueModal(Senha("op01", "op01pw"));
  QueueModal([](QDialog &d) {
    d.show();
    auto *fechar = d.findChild<QPushButton *>("BtnFechar");
    EXPECT_NE(fechar, nullptr) << "the movements view";
    if (fechar) QTest::mouseClick(fechar, Qt::LeftButton);
    return d.result();
  });
  QTest::mouseClick(Menu().ButFechar, Qt::LeftButton);
  EXPECT_EQ(formas(), (QStringList{"DINHEIRO", "CARTÃO", "PIX"})) << "the summary still shows its own forms";
  Digitar(2, "25");

  dialogs.ClearAsked();
  Ok();  // "Vendas detectadas: 1"
  QueueModal(Senha("ADMIN", adminSenha));
  ExecutarFechamento("0");
  // 25 counted for 20 expected leaves 5. The withdrawals keep their null counts, which shows that
  // the closing wrote to the summary's rows alone.
  EXPECT_EQ(Linhas("select FormaPGTO, Digitado, Diferenca from FechamentoCaixa order by ID"),
            (QStringList{"troco||", "DINHEIRO|100|0", "CARTÃO|40|0", "PIX|25|5", "banco||"}));
  EXPECT_EQ(Figura("LbSangria"), "35,00");
  // 100 + 40 + 25 counted and 35 withdrawn make 200, which is 40 above the 160 sold.
  EXPECT_EQ(Figura("Digitado"), "200,00") << "the three counted amounts and the two withdrawals";
  EXPECT_EQ(Figura("Diferenca"), "40,00");
  EXPECT_EQ(Linhas("select Status from AberturaCaixa"), QStringList{"Fechado"});
}

TEST_F(FechamentoTest, ACashiersOwnPasswordClosesWithoutFiguresAndCancellingKeepsTheShiftOpen) {
  EntrarOpcoes("op01");
  Caixa("op01", Hoje(0, 0, 1), "10");
  Venda("op01", Hoje(0, 0, 2), "Faturada", "30", {{"DINHEIRO", "30"}});
  Fechar("op01", "op01pw");
  Digitar(0, "30");

  dialogs.ClearAsked();
  Ok();  // "Vendas detectadas: 1"
  // Dismissing the password box ends the attempt and leaves the summary open, so it can be run
  // again below.
  QueueModal([](QDialog &) { return int(QDialog::Rejected); });
  QTest::mouseClick(Resumo().Label14, Qt::LeftButton);
  EXPECT_EQ(Linhas("select Status from AberturaCaixa"), QStringList{"Aberto"}) << "cancelling leaves the loop";
  EXPECT_TRUE(Resumo().isVisible());

  Ok();
  QueueModal(Senha("op01", "op01pw"));
  // Only the final balance is asked on this path; the ranking and product questions of a full
  // closing do not come, so nothing is queued for them.
  dialogs.QueueInput("12,5");
  QTest::mouseClick(Resumo().Label14, Qt::LeftButton);
  EXPECT_EQ(Linhas("select Status, SaldoFinal from AberturaCaixa"), QStringList{"Fechado|12,5"});
  EXPECT_EQ(Figura("Sistema"), "0,00") << "no figure for a cashier";
  EXPECT_TRUE(saida.Previas.isEmpty());
  EXPECT_FALSE(QFile::exists(ArquivoPdf("op01")));

  // With PermiteFechar.txt a cashier closes in full without a password.
  CreateFlag("PermiteFechar.txt");
  // The second shift starts a second ahead of the clock, later than the first one's closing, and
  // the end is typed as the last second of the day so that the period reaches past that start.
  Caixa("op01", QDateTime::currentDateTime().addSecs(1), "0");
  Fechar("op01", "op01pw", Hoje(23, 59, 59));
  ExecutarFechamento("0");
  EXPECT_EQ(Linhas("select count(*) from AberturaCaixa where Status = 'Fechado'"), QStringList{"2"});
  EXPECT_EQ(saida.Previas.size(), 1);
}

TEST_F(FechamentoTest, CancellingTheConfirmationKeepsAnEarlierClosingAndASecondOneSumsTheSameRows) {
  EntrarOpcoes("op01");
  Caixa("op01", Hoje(0, 0, 1), "0");
  Venda("op01", Hoje(0, 0, 2), "Faturada", "30", {{"DINHEIRO", "30"}});
  Fechar("op01", "op01pw");
  // Hiding the summary leaves the closing rows written and the shift open, the state a second
  // attempt starts from.
  Resumo().hide();
  const QStringList antes = Linhas("select ID, FormaPGTO, Sistema from FechamentoCaixa");
  DeleteFlag("Fechamento.txt");

  dialogs.ClearAsked();
  // 2 answers no to the confirmation, and the Ok() after it is for the message that the process
  // was cancelled. The flag file removed above would be back if the closing had gone on.
  dialogs.QueueAnswer(2);
  Ok();
  PedirFechamento("op01", "op01pw");
  EXPECT_EQ(Mensagens().last(), "Processo cancelado");
  EXPECT_EQ(Linhas("select ID, FormaPGTO, Sistema from FechamentoCaixa"), antes) << "nothing zeroed";
  EXPECT_FALSE(FlagExists("Fechamento.txt"));
  EXPECT_FALSE(Resumo().isVisible());

  // A password of another user stops before anything is selected.
  Ok();
  PedirFechamento("JOAO", "joao1");
  EXPECT_EQ(Mensagens().last(), "Você deve indicar a senha do usuário da abertura do caixa");

  // The new sum is 30 + 5 = 35 in a single row: adding to the old figure would give 65, and a
  // fresh row would show as two.
  Venda("op01", Hoje(0, 0, 3), "Faturada", "5", {{"DINHEIRO", "5"}});
  Fechar("op01", "op01pw");
  EXPECT_EQ(Linhas("select FormaPGTO, Sistema from FechamentoCaixa"), QStringList{"DINHEIRO|35"})
      << "the same row is zeroed and summed again";
}

TEST_F(FechamentoTest, AShiftAcrossMidnightAndTheNextShiftEachCountTheirOwnWithdrawals) {
  // Times hang on the current instant, not on the calendar day: an opening 26 hours back has to
  // cross midnight whenever the test runs.
  const QDateTime t0 = Segundos(QDateTime::currentDateTime());
  EntrarOpcoes("op01");
  Caixa("op01", t0.addSecs(-26 * 3600), "0");
  Sangria("op01", t0.addSecs(-25 * 3600), "ontem", "10");
  Sangria("op01", t0.addSecs(-60), "hoje", "15");
  Venda("op01", t0.addSecs(-25 * 3600 + 60), "Faturada", "30", {{"DINHEIRO", "30"}});
  Venda("op01", t0.addSecs(-120), "Faturada", "20", {{"DINHEIRO", "20"}});
  // An end one second ago still takes in the withdrawal at -60 s and the sale at -120 s: 30 + 20 =
  // 50 sold and 10 + 15 = 25 withdrawn.
  Fechar("op01", "op01pw", t0.addSecs(-1));
  Digitar(0, "50");
  Ok();
  QueueModal(Senha("ADMIN", adminSenha));
  ExecutarFechamento("5");
  EXPECT_EQ(Figura("LbSangria"), "25,00") << "both withdrawals of the shift, across midnight";
  EXPECT_EQ(Figura("Sistema"), "50,00");

  // The clock is read again and moved one second on, so the second shift starts after the first
  // closing and shares no instant with it.
  const QDateTime t1 = Segundos(QDateTime::currentDateTime()).addSecs(1);
  Caixa("op01", t1, "5");
  Sangria("op01", t1.addSecs(2), "segundo", "4");
  Venda("op01", t1.addSecs(1), "Faturada", "12", {{"DINHEIRO", "12"}});
  Fechar("op01", "op01pw", t1.addSecs(30));
  Digitar(0, "12");
  Ok();
  QueueModal(Senha("ADMIN", adminSenha));
  ExecutarFechamento("0");
  EXPECT_EQ(Figura("LbSangria"), "4,00") << "only the second shift's withdrawal";
  EXPECT_EQ(Figura("Sistema"), "12,00");
  // Two cash rows remain: the second closing wrote its own and did not zero the first shift's.
  EXPECT_EQ(Linhas("select FormaPGTO, Sistema, Digitado from FechamentoCaixa where Tipo <> 'Sangria' order by ID"),
            (QStringList{"DINHEIRO|50|50", "DINHEIRO|12|12"}));
}

TEST_F(FechamentoTest, TheRawPrintoutReachesTheReceiptPortByteForByte) {
  EntrarOpcoes("ADMINISTRADOR");
  Caixa("ADMINISTRADOR", Hoje(0, 0, 1), "10");
  const int v = Venda("ADMINISTRADOR", Hoje(0, 0, 2), "Faturada", "30", {{"DINHEIRO", "30"}});
  Item(v, "X-SALADA", 2, "20");
  Item(v, "SUCO", 1, "10");
  Sangria("ADMINISTRADOR", Hoje(0, 0, 3), "troco", "5");
  // The log line names the operator and carries the day's date, and it turns up in the printout
  // under the users' actions.
  Executar("insert into TabMovimento (movimento, data) values ('O usuário ADMINISTRADOR incluiu a sangria', :PAR1)",
           {Hoje(0, 0, 3)});
  Fechar("ADMINISTRADOR", "adm2");
  Digitar(0, "28");
  Ok();                     // "Fechamento administrativo"
  // The ranking is accepted here, and its rows are checked at the end of the test.
  dialogs.QueueAnswer(1);   // the ranking
  dialogs.QueueInput("7");
  dialogs.QueueAnswer(2);
  QTest::mouseClick(Resumo().Label14, Qt::LeftButton);
  ASSERT_EQ(Figura("LbTotalFinal"), "25,00");

  TImpressoraLoopback impressora;
  // The loopback printer's address goes into the field that holds the receipt port, so the
  // program's bytes end up there and can be read back.
  Menu().Comando->setText(QString::fromStdString(impressora.Porta()));
  // Both questions are accepted; the expected text below has the products sold and the users'
  // actions.
  dialogs.QueueAnswer(1);
  dialogs.QueueAnswer(1);
  QTest::mouseClick(Resumo().Imprimir, Qt::LeftButton);
  const std::string recebido = impressora.Recebido();

  const QString hoje = QDate::currentDate().toString("dd/MM/yyyy");
  const QString iguais(40, '=');
  // The totals come from sales of 30, an opening of 10, 28 counted and 5 withdrawn: counted with
  // withdrawals 33, difference 33 - 30 = 3 without the opening and 33 - 40 = -7 with it, and 30 -
  // 5 = 25 left. The payment form's own line compares only 28 with 30, hence -2.
  QStringList linhas{"LOJA DEMONSTRAÇÃO", "RUA EXEMPLO, 100", "CENTRO", iguais, "Movimento de caixa",
                     "Data de emissão: " + hoje, "Operador: ADMINISTRADOR", iguais, "Forma pgto.:",
                     "Sistema     Digitado  Diferenca", "DINHEIRO", "   R$30,00    R$28,00      R$-2,00",
                     " " + QString(34, '-'), "", "", "Total DE VENDAS: R$30,00",
                     "Total DE VENDAS com saldo inicial: R$40,00", "Total digitado: R$33,00",
                     "Total diferenca sem inicio: R$3,00", "Total diferenca com inicio: R$-7,00",
                     "Total SANGRIAS: R$5,00", "Total do caixa (VENDA - SANGRIA): R$25,00", iguais,
                     "Quantidade pedidos: 1", "", iguais, "Produtos vendidos: ", "Quant.   Descricao ",
                     "2    X-SALADA", "1    SUCO", iguais, "Acoes dos usuarios:", "Data de emissao: " + hoje,
                     "Operador: ADMINISTRADOR", iguais, "Acao: O usuário ADMINISTRADOR incluiu a sangria",
                     "Data: " + hoje, iguais};
  for (int i = 0; i < 10; ++i) linhas << "";
  std::string esperado;
  // The comparison is on bytes, so the expected text is converted to the ANSI code page too and
  // gets CR LF line ends.
  for (const QString &l : linhas) esperado += Utf8ToAnsi(l.toStdString()) + "\r\n";
  EXPECT_EQ(recebido, esperado);
  // In that code page the letter is the single byte E3, where UTF-8 would send two; the escape
  // stops at the o, which is not a hexadecimal digit.
  EXPECT_NE(recebido.find("emiss\xe3o"), std::string::npos) << "in the printer's code page";
  EXPECT_EQ(Linhas("select Descricao, Quant, Valor from RankingProd order by Quant desc"),
            (QStringList{"X-SALADA|2|20", "SUCO|1|10"}));
}

// The products sold are listed by quantity, and names of equal quantity as a Brazilian reads them: accents beside
// their letters, as the other lists of products.
TEST_F(FechamentoTest, TheReportListsProductsOfEqualQuantityInPortugueseOrder) {
  EntrarOpcoes("ADMINISTRADOR");
  Caixa("ADMINISTRADOR", Hoje(0, 0, 1), "0");
  const int v = Venda("ADMINISTRADOR", Hoje(0, 0, 2), "Faturada", "40", {{"DINHEIRO", "40"}});
  // These five have quantity 1, so the name alone decides their order. Compared by character code,
  // ÁGUA would come after X-SALADA and PÃO after PUDIM. BOLO goes first with 3.
  for (const char *nome : {"PUDIM", "X-SALADA", "PÃO", "ÁGUA", "SUCO"}) Item(v, QString::fromUtf8(nome), 1, "5");
  Item(v, "BOLO", 3, "15");
  Fechar("ADMINISTRADOR", "adm2");
  Ok();                    // "Fechamento administrativo"
  dialogs.QueueAnswer(1);  // "Deseja buscar os produtos na comanda de fechamento?"
  dialogs.QueueInput("0");
  dialogs.QueueAnswer(1);  // "Deseja imprimir os produtos vendidos no dia?"
  QTest::mouseClick(Resumo().Label14, Qt::LeftButton);
  ASSERT_EQ(saida.Previas.size(), 1);
  const QString relatorio = saida.Previas[0];
  int antes = relatorio.indexOf("Produtos vendidos:");
  ASSERT_GE(antes, 0) << relatorio.toStdString();
  for (const char *nome : {"BOLO", "ÁGUA", "PÃO", "PUDIM", "SUCO", "X-SALADA"}) {
    const int onde = relatorio.indexOf(QString::fromUtf8(nome));
    EXPECT_GT(onde, antes) << nome << " out of place in\n" << relatorio.toStdString();
    // The position moves forward with each name found, so every name must come after the one
    // before it; the maximum keeps a misplaced name from pulling the mark back.
    antes = std::max(antes, onde);
  }
}

// A product sold in several lines is placed by its total: the lines are summed first, then ordered.
TEST_F(FechamentoTest, TheReportListsAProductSoldInSeveralLinesByItsTotal) {
  EntrarOpcoes("ADMINISTRADOR");
  Caixa("ADMINISTRADOR", Hoje(0, 0, 1), "0");
  const int v = Venda("ADMINISTRADOR", Hoje(0, 0, 2), "Faturada", "90", {{"DINHEIRO", "90"}});
  // PUDIM adds up to 1 + 1 + 1 + 1 + 2 = 6 and passes BOLO with 5, though no single line of it
  // exceeds 2. ABACAXI reaches 2 + 1 = 3 and ties with ÁGUA, where the alphabet puts it first.
  struct {
    const char *descricao;
    double quant;
    const char *total;
  } linhas[] = {
      {"BOLO", 5, "25"},    {"PUDIM", 1, "5"},   {"PUDIM", 1, "5"},   {"PUDIM", 1, "5"}, {"PUDIM", 1, "5"},
      {"PUDIM", 2, "10"},   {"ÁGUA", 3, "9"},    {"ABACAXI", 2, "8"}, {"ABACAXI", 1, "4"}, {"SUCO", 1, "4"},
  };
  for (const auto &l : linhas) Item(v, QString::fromUtf8(l.descricao), l.quant, l.total);
  Fechar("ADMINISTRADOR", "adm2");
  Ok();                    // "Fechamento administrativo"
  dialogs.QueueAnswer(1);  // "Deseja buscar os produtos na comanda de fechamento?"
  dialogs.QueueInput("0");
  dialogs.QueueAnswer(1);  // "Deseja imprimir os produtos vendidos no dia?"
  QTest::mouseClick(Resumo().Label14, Qt::LeftButton);
  const QString pdf = PdfTexto(ArquivoPdf("ADMINISTRADOR"));
  const int lista = pdf.indexOf("Produtos vendidos:");
  ASSERT_GE(lista, 0) << pdf.toStdString();
  QStringList vendidos;
  // Matches lines made of a whole number and one word and nothing else, which picks the product
  // list out of the report; it works because the names here have no spaces.
  const QRegularExpression linha(QStringLiteral("^\\s*(\\d+)\\s+(\\S+)\\s*$"), QRegularExpression::MultilineOption);
  for (auto m = linha.globalMatch(pdf.mid(lista)); m.hasNext();) {
    const auto achado = m.next();
    vendidos << achado.captured(1) + " " + achado.captured(2);
  }
  EXPECT_EQ(vendidos, (QStringList{"6 PUDIM", "5 BOLO", "3 ABACAXI", "3 ÁGUA", "1 SUCO"})) << pdf.toStdString();
}

TEST_F(FechamentoTest, TheRawPrintoutIsOutOfSightAndAStrayReturnPrintsNothing) {
  EntrarOpcoes("op01");
  Caixa("op01", Hoje(0, 0, 1), "0");
  Venda("op01", Hoje(0, 0, 2), "Faturada", "30", {{"DINHEIRO", "30"}});
  TImpressoraLoopback impressora;
  Menu().Comando->setText(QString::fromStdString(impressora.Porta()));
  // Two rounds, since the summary is hidden and opened again: what holds at the first showing must
  // still hold at the second.
  for (int abertura = 1; abertura <= 2; ++abertura) {
    Fechar("op01", "op01pw");
    ASSERT_TRUE(Resumo().isVisible()) << abertura;
    auto *imprimir = Resumo().findChild<QPushButton *>("Imprimir");
    ASSERT_NE(imprimir, nullptr);
    EXPECT_FALSE(imprimir->isVisible()) << "opening " << abertura;
    auto *executar = Resumo().findChild<QPushButton *>("Label14");
    ASSERT_NE(executar, nullptr);
    EXPECT_TRUE(executar->isVisible());
    EXPECT_TRUE(executar->isEnabled());
    dialogs.ClearAsked();
    // Return wherever the keyboard is, and on each button the cashier could have tabbed to.
    QWidget *foco = QApplication::focusWidget();
    // The key goes to the focused widget only if that lies inside the summary; otherwise the
    // window itself gets it.
    QTest::keyClick(foco && Resumo().isAncestorOf(foco) ? foco : static_cast<QWidget *>(&Resumo()), Qt::Key_Return);
    for (QPushButton *b : {imprimir, executar}) {
      b->setFocus();
      // Return must do nothing on either button: the hidden one would print, and the visible one
      // would start the closing, which needs a click.
      QTest::keyClick(b, Qt::Key_Return);
    }
    EXPECT_TRUE(impressora.Nada()) << "nothing printed at opening " << abertura;
    EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join(" / ").toStdString();
    EXPECT_EQ(Linhas("select Status from AberturaCaixa"), QStringList{"Aberto"}) << "the closing has not run";
    Resumo().hide();
  }
}

TEST_F(FechamentoTest, ALoginWithASlashNamesItsFilesInsideTheProgramsFolder) {
  // A slash would split the path: taken as it is, the login would turn the PDF's name into a
  // folder ending in (ana and a file called b).pdf. The underscore keeps it one name.
  Usuario("ana/b", "ana1", "Administrador", "Sim");
  EntrarOpcoes("ana/b");
  Caixa("ana/b", Hoje(0, 0, 1), "0");
  Fechar("ana/b", "ana1");
  EXPECT_TRUE(FlagExists((DataPorExtenso(QDate::currentDate()) + "ana_bfe.txt").toStdString()));
  ExecutarFechamento("0");
  EXPECT_TRUE(QFile::exists(ArquivoPdf("ana/b")));
  EXPECT_TRUE(ArquivoPdf("ana/b").endsWith("(ana_b).pdf"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Fechamentos" / ("Fechamento" + QDate::currentDate().toString("dd").toStdString() + "(ana")));
}

TEST_F(FechamentoTest, AWithdrawalWritesItsMovementRowBankEntryLogLineAndPrintout) {
  // The account starts with 1000, so the entry can show 1000 before and 850 after. The seeded code
  // 7 makes the new entry's code 8.
  Executar("insert into Conta (Conta, SaldoPrevisto) values ('CC1', 1000)");
  Executar("insert into LancBancario (Codigo, Data, Valor) values (7, '2026-01-01', 1)");
  EntrarOpcoes("JOAO");
  Caixa("JOAO", Hoje(0, 0, 1), "0");
  TDM1::Reopen(DM().TabAberturaCaixa, "Select * from AberturaCaixa");
  dialogs.QueueInput("troco");
  dialogs.QueueInput("150,00");
  Ok();
  QTest::mouseClick(Menu().SpeedSangria, Qt::LeftButton);
  EXPECT_EQ(Mensagens().last(), "Sangria registrada");
  EXPECT_EQ(Linhas("select FormaPGTO, Sistema, Tipo, Operador from FechamentoCaixa"),
            QStringList{"troco|-150|Sangria|JOAO"});
  EXPECT_EQ(Linhas("select Codigo, Operacao, Especie, Banco, Conta, Historico, Valor, SaldoAnterior, SaldoAtual "
                   "from LancBancario where Codigo > 7"),
            QStringList{"8|Débito|Dinheiro|CAIXA 1|CC1|Sangria - troco|150|1000|850"});
  EXPECT_EQ(Linhas("select movimento from TabMovimento"),
            QStringList{"O usuário JOAO incluiu a sangria: \"troco\" no valor: 150,00"});
  // One preview and one print for the withdrawal; the counts are taken again at the end to show
  // that refused ones add none.
  ASSERT_EQ(saida.Previas.size(), 1);
  EXPECT_EQ(saida.Impressos.size(), 1);
  for (const char *t : {"Sangria / Retiradas", "Atendente:", "JOAO", "Doc. nº:", "150,00", "Histórico:", "troco"})
    EXPECT_TRUE(saida.Impressos[0].contains(QString::fromUtf8(t))) << t;

  // Nothing withdrawn, less than nothing, or letters: refused, and nothing is stored or printed.
  struct Recusa {
    const char *valor;  // nullptr: both boxes cancelled, which leaves the proposed 0,00
    const char *mensagem;
  } recusas[] = {
      {nullptr, "O valor da sangria deve ser maior que zero."},
      {"0", "O valor da sangria deve ser maior que zero."},
      {"-5,00", "O valor da sangria deve ser maior que zero."},
      {"dez", "'dez' não é um valor de ponto flutuante válido"},
  };
  for (const Recusa &r : recusas) {
    SCOPED_TRACE(r.valor ? r.valor : "cancelled");
    dialogs.ClearAsked();
    if (r.valor) {
      dialogs.QueueInput("x");
      dialogs.QueueInput(r.valor);
    } else {
      // Cancelling leaves each box's proposal standing, which for the amount is 0,00, so the
      // refusal is the same as for a typed zero.
      dialogs.QueueInputCancel();
      dialogs.QueueInputCancel();
    }
    Ok();
    QTest::mouseClick(Menu().SpeedSangria, Qt::LeftButton);
    EXPECT_EQ(Mensagens().last(), QString::fromUtf8(r.mensagem));
    // No answer may be left over: that would mean a box or message the case counts on was not
    // shown.
    EXPECT_EQ(dialogs.Pending(), 0);
  }
  EXPECT_EQ(Linhas("select FormaPGTO, Sistema from FechamentoCaixa order by ID"), QStringList{"troco|-150"});
  EXPECT_EQ(Linhas("select count(*) from LancBancario"), QStringList{"2"});
  EXPECT_EQ(Linhas("select count(*) from TabMovimento"), QStringList{"1"});
  EXPECT_EQ(saida.Previas.size(), 1);
  EXPECT_EQ(saida.Impressos.size(), 1);
}

TEST_F(FechamentoTest, AWithdrawalWhosePrintingFailsSaysWhyAndThatItWasRecorded) {
  EntrarOpcoes("JOAO");
  Caixa("JOAO", Hoje(0, 0, 1), "0");
  TDM1::Reopen(DM().TabAberturaCaixa, "Select * from AberturaCaixa");
  // The printing fails, but the row is stored all the same, so two messages come: why the printing
  // failed, then that the withdrawal was recorded.
  saida.Falha = "Nenhuma impressora instalada";
  dialogs.QueueInput("troco");
  dialogs.QueueInput("20,00");
  Ok(2);
  QTest::mouseClick(Menu().SpeedSangria, Qt::LeftButton);
  ASSERT_GE(dialogs.Asked().size(), 2);
  EXPECT_EQ(dialogs.Asked()[1].value, "0,00") << "the amount's proposal";
  // The first two entries are the input boxes, description and amount; the messages start at the
  // third.
  EXPECT_EQ(Mensagens().mid(2), (QStringList{"A impressão da sangria falhou: Nenhuma impressora instalada",
                                             "Sangria registrada"}));
  EXPECT_EQ(Linhas("select FormaPGTO, Sistema, Tipo from FechamentoCaixa"), QStringList{"troco|-20|Sangria"});
  EXPECT_TRUE(Menu().MemoLog->toPlainText().contains("Nenhuma impressora instalada"));
}

TEST_F(FechamentoTest, WithdrawalsAndAdditionsAskTheRightOfSomeoneWhoHasIt) {
  EntrarOpcoes("MARIA");
  Caixa("MARIA", Hoje(0, 0, 1), "100");
  TDM1::Reopen(DM().TabAberturaCaixa, "Select * from AberturaCaixa");
  // Two messages: the notice that an administrator's password is needed, and the refusal of
  // MARIA's own password, which lacks the right.
  Ok(2);
  QueueModal(Senha("MARIA", "maria123"));
  QTest::mouseClick(Menu().SpeedSangria, Qt::LeftButton);
  EXPECT_EQ(Mensagens(), (QStringList{"Você não tem permissão. Solicite a senha de um administrador",
                                      "Senha incorreta ou usuário não tem permissão de sangria."}));

  // A user with the right lends it for the addition; the sum is kept in the shift row.
  dialogs.ClearAsked();
  Ok();
  QueueModal(Senha("GERENTE", "ger456"));
  // 50 on top of 100 gives the 150 stored in the shift; the answer 1 accepts the printout of the
  // new opening value.
  dialogs.QueueInput("50");
  dialogs.QueueAnswer(1);
  QTest::mouseClick(Menu().SpeedValores, Qt::LeftButton);
  EXPECT_EQ(Linhas("select Valor from AberturaCaixa"), QStringList{"150"});
  ASSERT_EQ(saida.Previas.size(), 1);
  EXPECT_TRUE(saida.Previas[0].contains("Novo valor de abertura"));
  EXPECT_TRUE(saida.Previas[0].contains("150,00"));
  EXPECT_EQ(Menu().LbValorAbertura->text(), "150,00");
  EXPECT_TRUE(Linhas("select * from TabMovimento").isEmpty()) << "the addition is not logged";

  // Nothing to add, or less than nothing, is refused; the shift keeps its balance.
  for (const char *valor : {"0,00", "-10"}) {
    SCOPED_TRACE(valor);
    // The first Ok() is for the missing permission and the second for the refusal of the amount;
    // GERENTE's right gets past the first, not the second.
    Ok();
    QueueModal(Senha("GERENTE", "ger456"));
    dialogs.QueueInput(valor);
    Ok();
    QTest::mouseClick(Menu().SpeedValores, Qt::LeftButton);
    EXPECT_EQ(Mensagens().last(), "O valor da inclusão deve ser maior que zero.");
    EXPECT_EQ(dialogs.Pending(), 0);
  }
  EXPECT_EQ(Linhas("select Valor from AberturaCaixa"), QStringList{"150"});
  EXPECT_EQ(saida.Previas.size(), 1) << "no reprint offered";
}

TEST_F(FechamentoTest, OnlyAnAdministratorsPasswordUnlocksAndAnyOtherTextLocksAgain) {
  EntrarOpcoes("MARIA");
  Caixa("MARIA", Hoje(0, 0, 1), "0");
  TDM1::Reopen(DM().TabAberturaCaixa, "Select * from AberturaCaixa");
  // The cases run in turn on one session: unlock, lock, unlock, lock. usuarioAtual is the user
  // expected in DM().Usuario, which falls back to MARIA, the login, whenever a text is refused.
  struct {
    const char *caso;
    QString senha;
    const char *mensagem;
    const char *usuarioAtual;
  } casos[] = {
      {"an administrator unlocks", adminSenha, "Processo liberado. Para travar basta digitar uma senha incorreta.",
       "ADMIN"},
      {"a cashier's password locks again", "ger456", "Senha incorreta ou usuário não administrador", "MARIA"},
      {"the administrator again", "adm2", "Processo liberado. Para travar basta digitar uma senha incorreta.",
       "ADMINISTRADOR"},
      {"a password of nobody locks", "nada", "Senha incorreta ou usuário não administrador", "MARIA"},
  };
  for (const auto &c : casos) {
    dialogs.ClearAsked();
    Menu().Edit1->setText(c.senha);
    Ok();
    QTest::mouseClick(Menu().Button5, Qt::LeftButton);
    EXPECT_EQ(Mensagens(), QStringList{c.mensagem}) << c.caso;
    EXPECT_EQ(DM().Usuario.FieldByName("Usuario").AsString(), c.usuarioAtual) << c.caso;
    EXPECT_TRUE(Menu().Edit1->text().isEmpty());
  }

  // Unlocked, the withdrawal asks no password of MARIA; locked, it does.
  Menu().Edit1->setText(adminSenha);
  Ok();
  QTest::mouseClick(Menu().Button5, Qt::LeftButton);
  dialogs.ClearAsked();
  // No password is queued, only the two inputs and the confirmation, and the total of three
  // entries below shows that none was asked.
  dialogs.QueueInput("troco");
  dialogs.QueueInput("1");
  Ok();
  QTest::mouseClick(Menu().SpeedSangria, Qt::LeftButton);
  EXPECT_EQ(Mensagens().last(), "Sangria registrada");
  EXPECT_EQ(Mensagens().size(), 3);
  // Setting the operator anew must clear the lent right even though the login is the same.
  Menu().DefinirOperador("MARIA", "MARIA VENDAS", "LOJA 2");
  EXPECT_TRUE(Menu().UsuarioLiberado.isEmpty()) << "a new login locks";
}

TEST_F(FechamentoTest, TheReopeningDeletesOnlyTheOperatorsClosingRowsOfTheDayAndLogsFiveLines) {
  EntrarOpcoes("JOAO");
  // Of these five rows only JOAO's closing row of today may go. His two withdrawals differ by
  // type, MARIA's row by operator and the last one by day, so each guards one condition of the
  // delete.
  Executar("insert into FechamentoCaixa (Data, FormaPGTO, Sistema, Operador, Tipo) values "
           "(:PAR1, 'DINHEIRO', 10, 'JOAO', 'Fechame'), (:PAR1, 'a', -1, 'JOAO', 'Sangria'), "
           "(:PAR1, 'b', -2, 'JOAO', 'Sangria'), (:PAR1, 'DINHEIRO', 5, 'MARIA', 'Fechame'), "
           "(:PAR2, 'DINHEIRO', 7, 'JOAO', 'Fechame')",
           {Hoje(9, 0, 0), QDateTime::currentDateTime().addDays(-1)});
  const std::string marcador = MarcadorFechamentoDoDia(QDate::currentDate(), "JOAO").toStdString();
  CreateFlag(marcador);

  // GERENTE may lend the right for withdrawals, but reopening needs an administrator, so the five
  // rows are still there.
  QueueModal(Senha("GERENTE", "ger456"));
  Ok();
  QTest::mouseClick(Menu().SpeedReabrir, Qt::LeftButton);
  EXPECT_EQ(Mensagens(), QStringList{"Somente usuários administradores podem reabrir caixa"});
  EXPECT_EQ(Linhas("select count(*) from FechamentoCaixa"), QStringList{"5"});

  dialogs.ClearAsked();
  QueueModal(Senha("ADMIN", adminSenha));
  Ok();
  QTest::mouseClick(Menu().SpeedReabrir, Qt::LeftButton);
  EXPECT_EQ(Mensagens(), QStringList{"Atenção!\n\nCaixa reaberto. O fechamento anterior deve ser ignorado!"});
  EXPECT_EQ(Linhas("select Operador, Sistema from FechamentoCaixa order by ID"),
            (QStringList{"JOAO|-1", "JOAO|-2", "MARIA|5", "JOAO|7"}))
      << "the withdrawals stay";
  EXPECT_FALSE(FlagExists(marcador));
  const QString estrelas(34, '*');
  EXPECT_EQ(Linhas("select movimento from TabMovimento order by id"),
            (QStringList{estrelas, estrelas,
                         "IMPORTANTE: O usuário JOAO REABRIU O CAIXA DO DIA: " +
                             QDate::currentDate().toString("dd/MM/yyyy"),
                         estrelas, estrelas}));
  EXPECT_TRUE(Menu().Chamadas.contains("AbrirNovaVenda"));
}

// The money withdrawn left the till whatever becomes of the closing: after a reopening the movements view and
// the next closing still count it, and so after a second reopening and a new shift the same day.
TEST_F(FechamentoTest, AReopeningKeepsTheWithdrawalsForTheMovementsViewAndTheNextClosing) {
  EntrarOpcoes("op01");
  Caixa("op01", Hoje(0, 0, 1), "100");
  TDM1::Reopen(DM().TabAberturaCaixa, "Select * from AberturaCaixa");
  const int venda = Venda("op01", Hoje(0, 0, 2), "Faturada", "200", {{"DINHEIRO", "200"}});
  for (const char *valor : {"20,00", "5,00"}) {
    dialogs.QueueInput(QString("retirada ") + valor);
    dialogs.QueueInput(valor);
    Ok();  // "Sangria registrada"
    QTest::mouseClick(Menu().SpeedSangria, Qt::LeftButton);
    ASSERT_EQ(Mensagens().last(), "Sangria registrada");
  }
  const QString sangrias = "select FormaPGTO, Sistema from FechamentoCaixa where Tipo = 'Sangria' order by ID";
  const QStringList retiradas{"retirada 20,00|-20", "retirada 5,00|-5"};
  auto reabrir = [&] {
    dialogs.ClearAsked();
    QueueModal(Senha("ADMIN", adminSenha));
    Ok();
    QTest::mouseClick(Menu().SpeedReabrir, Qt::LeftButton);
    EXPECT_EQ(Mensagens(), QStringList{"Atenção!\n\nCaixa reaberto. O fechamento anterior deve ser ignorado!"});
    EXPECT_EQ(Linhas(sangrias), retiradas);
    EXPECT_EQ(Linhas("select count(*) from FechamentoCaixa where Tipo <> 'Sangria'"), QStringList{"0"})
        << "the closing's own rows go";
  };
  // "Ver movimentos" over the sale's salesperson.
  auto verMovimentos = [&](const char *noCaixa) {
    TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo = :PAR1", {venda});
    QueueModal(Senha("op01", "op01pw"));
    QueueModal([&](QDialog &d) {
      auto *janela = qobject_cast<TFrmFechar *>(&d);
      EXPECT_NE(janela, nullptr);
      if (!janela) return int(QDialog::Rejected);
      janela->show();
      EXPECT_EQ(janela->LbSangrias->text(), "-25,00");
      // The cash expected is the opening plus the payments less the withdrawals: 100 + 200 - 25 =
      // 275.
      EXPECT_EQ(janela->LbValorCaixa->text(), noCaixa);
      EXPECT_EQ(janela->GradeSangrias->rowCount(), 2);
      return int(QDialog::Accepted);
    });
    QTest::mouseClick(Menu().ButFechar, Qt::LeftButton);
  };

  // The period closed, its summary left without running: the cashier sees a mistake and calls the manager.
  Fechar("op01", "op01pw");
  ASSERT_EQ(Linhas("select FormaPGTO, Sistema from FechamentoCaixa where Tipo <> 'Sangria'"),
            QStringList{"DINHEIRO|200"});
  Resumo().hide();
  reabrir();
  verMovimentos("275,00");

  // The next closing expects the 175,00 the drawer holds beside the opening's 100,00.
  auto fecharComOQueOCaixaTem = [&] {
    Fechar("op01", "op01pw");
    // 200 sold less 25 withdrawn leaves 175 in the drawer; the closing adds the 25 back to reach
    // 200, so the difference is 0.
    Digitar(0, "175");
    dialogs.ClearAsked();
    Ok();  // "Vendas detectadas: 1"
    QueueModal(Senha("ADMIN", adminSenha));
    ExecutarFechamento("100");
    EXPECT_EQ(Figura("LbSangria"), "25,00");
    EXPECT_EQ(Figura("Diferenca"), "0,00");
  };
  fecharComOQueOCaixaTem();
  EXPECT_EQ(Figura("Digitado"), "200,00");
  EXPECT_EQ(Figura("LbTotalFinal"), "175,00");
  const QString pdf = PdfTexto(ArquivoPdf("op01"));
  for (const char *t : {"Total SANGRIAS: R$25,00", "* retirada 20,00 -20,00", "* retirada 5,00 -5,00",
                        "Total diferença sem saldo: R$0,00"})
    EXPECT_TRUE(pdf.contains(QString::fromUtf8(t))) << t << " in\n" << pdf.toStdString();

  // Reopened after the full closing: the shift itself is open again, and its next closing counts the sale and
  // both withdrawals once more.
  ASSERT_EQ(Linhas("select Status from AberturaCaixa"), QStringList{"Fechado"});
  reabrir();
  // Reopening must also clear the closing date and the final balance, or the row would be open and
  // closed at once.
  EXPECT_EQ(Linhas("select Status, DataFechamento is null, SaldoFinal is null from AberturaCaixa"),
            QStringList{"Aberto|1|1"});
  EXPECT_EQ(Menu().LbStatusCaixa->text(), "Aberto");
  EXPECT_FALSE(Mensagens().contains("Caixa não aberto"));
  verMovimentos("275,00");
  fecharComOQueOCaixaTem();
  EXPECT_EQ(Linhas("select Status from AberturaCaixa"), QStringList{"Fechado"});

  // A second shift opened after a closing is the one that counts: a reopening then leaves the closed one shut.
  dialogs.QueueInput("0");
  dialogs.QueueAnswer(2);  // no opening printout
  QTest::mouseClick(Menu().Speedbutton1, Qt::LeftButton);
  ASSERT_EQ(Linhas("select count(*) from AberturaCaixa where Status = 'Aberto'"), QStringList{"1"});
  reabrir();
  EXPECT_EQ(Linhas("select Status from AberturaCaixa order by ID"), (QStringList{"Fechado", "Aberto"}));
  // The new shift opens with 0, and the sale and both withdrawals of the day still count, hence 0
  // + 200 - 25 = 175.
  verMovimentos("175,00");
}

TEST_F(FechamentoTest, TheMovementsViewShowsTheShiftsPaymentsAndWithdrawalsToAnyUser) {
  EntrarOpcoes("MARIA");
  Ok();
  QTest::mouseClick(Menu().ButFechar, Qt::LeftButton);
  EXPECT_EQ(Mensagens(), QStringList{"Seu caixa está fechado. Você deve estar com ele aberto para ver o movimento."});

  Caixa("MARIA", Hoje(0, 0, 1), "100");
  TDM1::Reopen(DM().TabAberturaCaixa, "Select * from AberturaCaixa");
  Venda("MARIA", Hoje(0, 0, 2), "Faturada", "30", {{"DINHEIRO", "20"}, {"PIX", "10"}});
  Venda("MARIA", Hoje(0, 0, 3), "Faturada", "5", {{"DINHEIRO", "5"}});
  Venda("GERENTE", Hoje(0, 0, 3), "Faturada", "9", {{"DINHEIRO", "9"}});
  Sangria("MARIA", Hoje(0, 0, 4), "troco", "15");
  // Plays the leftover of an earlier viewing; the view must empty the table before writing its own
  // totals, or this row would show up in the last check.
  Executar("insert into tempfinanceiro (Cliente, Total) values ('velho', 1)");
  TDM1::Reopen(DM().Venda, "Select * from Venda where Vendedor = 'MARIA'");

  QueueModal(Senha("GERENTE", "ger456"));
  QueueModal([&](QDialog &d) {
    auto *janela = qobject_cast<TFrmFechar *>(&d);
    EXPECT_NE(janela, nullptr);
    if (!janela) return int(QDialog::Rejected);
    janela->show();
    EXPECT_EQ(janela->LbSangrias->text(), "-15,00");
    // 100 + 20 + 10 + 5 - 15 = 120; GERENTE's 9 stays out. The two cash payments merge into one
    // row of 25, so the payments grid has two rows.
    EXPECT_EQ(janela->LbValorCaixa->text(), "120,00");
    EXPECT_EQ(janela->GradePagamentos->rowCount(), 2);
    EXPECT_EQ(janela->GradeSangrias->rowCount(), 1);
    return int(QDialog::Accepted);
  });
  QTest::mouseClick(Menu().ButFechar, Qt::LeftButton);
  EXPECT_EQ(Linhas("select Cliente, Total from tempfinanceiro order by ID"), (QStringList{"DINHEIRO|25", "PIX|10"}));
}

// A sale counts once its payment's transaction is written: one stopped after its NFC-e was built, over the
// 50,00 typed for 5,50, counts nowhere; one received on a number whose document is not issued yet, still
// "Efetuada", counts at the amount received.
TEST_F(FechamentoTest, TheClosingAndTheMovementsViewCountOnlySalesWhosePaymentIsWritten) {
  EntrarOpcoes("MARIA");
  Caixa("MARIA", Hoje(0, 0, 1), "100");
  TDM1::Reopen(DM().TabAberturaCaixa, "Select * from AberturaCaixa");
  // The mark in Transmitido decides, not the status: the first sale looks received but has none,
  // the second is still Efetuada and has it. Only the second counts, so the till shows 100 + 5,50
  // = 105,50.
  const int parada =
      Venda("MARIA", Hoje(0, 0, 2), "NFCE FATURADA", "5,50", {{"DINHEIRO", "50"}}, "0", QVariant());
  const int semDocumento =
      Venda("MARIA", Hoje(0, 0, 3), "Efetuada", "5,50", {{"DINHEIRO", "5,50"}}, "0", QStringLiteral("Não"));
  // Both get a document number, so having one cannot be what tells them apart.
  Executar("update Venda set NumNFCE = 34 where Codigo = :PAR1", {parada});
  Executar("update Venda set NumNFCE = 35 where Codigo = :PAR1", {semDocumento});
  TDM1::Reopen(DM().Venda, "Select * from Venda where Vendedor = 'MARIA'");

  QueueModal(Senha("GERENTE", "ger456"));
  QueueModal([&](QDialog &d) {
    auto *janela = qobject_cast<TFrmFechar *>(&d);
    EXPECT_NE(janela, nullptr);
    if (!janela) return int(QDialog::Rejected);
    janela->show();
    EXPECT_EQ(janela->LbValorCaixa->text(), "105,50");
    EXPECT_EQ(janela->GradePagamentos->rowCount(), 1);
    return int(QDialog::Accepted);
  });
  QTest::mouseClick(Menu().ButFechar, Qt::LeftButton);
  EXPECT_EQ(Linhas("select Cliente, Total from tempfinanceiro order by ID"), QStringList{"DINHEIRO|5,5"});

  dialogs.ClearAsked();
  Fechar("MARIA", "maria123");
  EXPECT_TRUE(Mensagens().contains("Vendas localizadas: 1")) << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Linhas("select FormaPGTO, Sistema from FechamentoCaixa where Tipo <> 'Sangria' order by ID"),
            QStringList{"DINHEIRO|5,5"});
}

TEST_F(FechamentoTest, TheDialogsSingleTillBoxLastsForThisRunOnly) {
  EntrarOpcoes("ADMIN");
  Caixa("ADMIN", Hoje(0, 0, 1), "0");
  struct {
    const char *caso;
    bool arquivo;  // CxUnico.qvx before
  } casos[] = {{"stored off", false}, {"stored on", true}};
  for (const auto &c : casos) {
    if (c.arquivo)
      CreateFlag("CxUnico.qvx");
    else
      DeleteFlag("CxUnico.qvx");
    Menu().CXUnico->setChecked(c.arquivo);
    QueueModal([&](QDialog &d) {
      auto *datas = qobject_cast<TFrmDatas *>(&d);
      EXPECT_NE(datas, nullptr);
      if (!datas) return int(QDialog::Rejected);
      datas->show();
      EXPECT_EQ(datas->CXUnico->isChecked(), c.arquivo) << c.caso;
      // Two presses take the box away from its start and back, and the file must keep its first
      // state after each one, while the menu's box follows.
      for (int i = 0; i < 2; ++i) {
        QTest::keyClick(datas->CXUnico, Qt::Key_Space);
        EXPECT_EQ(Menu().CXUnico->isChecked(), datas->CXUnico->isChecked()) << c.caso;
        EXPECT_EQ(FlagExists("CxUnico.qvx"), c.arquivo) << c.caso << " after click " << i;
      }
      datas->hide();
      // Rejecting ends the request here, so no password or confirmation needs to be queued.
      return int(QDialog::Rejected);
    });
    QTest::mouseClick(Menu().FechaCaixa, Qt::LeftButton);
  }
}

TEST_F(FechamentoTest, TheSystemColumnShowsOnlyForTheAdministratorPasswordOfTheSettings) {
  EntrarOpcoes("ADMINISTRADOR");
  Caixa("ADMINISTRADOR", Hoje(0, 0, 1), "0");
  Venda("ADMINISTRADOR", Hoje(0, 0, 2), "Faturada", "3", {{"DINHEIRO", "3"}});
  Fechar("ADMINISTRADOR", "adm2");
  QCheckBox *box = Resumo().CheckBox1;

  // With no password set yet, the text typed is refused with a message that says so, and the
  // column stays hidden.
  dialogs.QueueInput("qualquer");
  Ok();
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_TRUE(Mensagens().last().startsWith("A senha de administrador ainda não foi definida"));
  EXPECT_TRUE(Resumo().DBGrid1->isColumnHidden(2));

  // Set under an administrator's approval.
  Ok();
  QueueModal(Senha("ADMIN", adminSenha));
  // The new password is typed twice, the second time to confirm it.
  dialogs.QueueInput("chave-forte");
  dialogs.QueueInput("chave-forte");
  Ok();
  QTest::mouseClick(Menu().ButSenhaAdm, Qt::LeftButton);
  EXPECT_TRUE(SenhaAdministrador::Definida());

  QTest::keyClick(box, Qt::Key_Space);  // cleared: nothing asked
  // A refused attempt leaves the box ticked, so each retry needs one press to clear it and another
  // to ask again.
  dialogs.QueueInput("errada");
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_TRUE(Resumo().DBGrid1->isColumnHidden(2));
  QTest::keyClick(box, Qt::Key_Space);
  dialogs.QueueInput("chave-forte");
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_FALSE(Resumo().DBGrid1->isColumnHidden(2));
  EXPECT_TRUE(dialogs.Asked().last().password);
}

}  // namespace
