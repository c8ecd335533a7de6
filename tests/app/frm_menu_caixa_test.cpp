// The till shift opening from the sale screen: its questions, the shift row, the first sale and the printout.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "app/frm_menu.h"
#include "app_fixture.h"
#include "data/dm1.h"
#include "platform/exception.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/report_pdf.h"

namespace {

// The printer of the tests: each print becomes a PDF in the artifacts.
class TImpressora : public ReportOutputService {
 public:
  // Registers itself as the report service, so the screen's prints arrive here without a real
  // printer. The destructor removes the registration, or later code would call an object that no
  // longer exists.
  TImpressora() { Install(this); }
  ~TImpressora() override { Install(nullptr); }
  void Print(const ReportDocument &document, const ReportPrintOptions &options) override {
    EXPECT_FALSE(options.ShowPrintDialog);
    // Thrown before the counter and the file are touched, so a failed print leaves impressos and
    // arquivo as they were.
    if (falha) throw Exception("Impressora desligada");
    ++impressos;
    std::filesystem::create_directories(testsupport::ArtifactDir());
    arquivo = QString::fromStdString((testsupport::ArtifactDir() / "abertura_caixa.pdf").string());
    ReportPdfFilter filtro;
    filtro.FileName = arquivo;
    WriteReportPdf(document, filtro);
    // The width of the first page is kept because the document belongs to the caller and is not
    // stored here.
    largura = document.Pages().at(0).SizeMm.width();
  }
  void Preview(const ReportDocument &, const ReportPrintOptions &, const ReportPdfFilter &) override {
    ADD_FAILURE() << "no preview expected";
  }
  // Reads the text back from the last PDF written, so a print must have happened first. It needs
  // the pdftotext program on the path: if that cannot start, the result is empty and the text
  // checks fail.
  QString Texto() const {
    QProcess p;
    p.start("pdftotext", {"-layout", arquivo, "-"});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  int impressos = 0;
  bool falha = false;
  double largura = 0;
  QString arquivo;
};

// The printer is a member of the fixture, so it is installed before each test body and removed
// after it, with its counter back at zero every time.
class CaixaTest : public AppTest {
 protected:
  // Clicks "ABRIR CAIXA" answering the balance (nullptr: the box is cancelled) and the print question.
  void Abrir(const char *valor, bool imprimir) {
    if (valor)
      dialogs.QueueInput(valor);
    else
      dialogs.QueueInputCancel();
    // Both answers must be queued before the click, which blocks on the two questions. 1 prints
    // the opening and 2 skips the printout.
    dialogs.QueueAnswer(imprimir ? 1 : 2);
    Menu().Speedbutton1->click();
  }
  // An empty result gives 0 rather than an error. The table name is joined into the statement as
  // it is, so pass only fixed names.
  int Contar(const QString &tabela) { return Linhas("select count(*) from " + tabela).value(0).toInt(); }
  TImpressora impressora;
};

TEST_F(CaixaTest, OpeningWithABalanceWritesTheShiftRowAndOpensTheFirstSale) {
  Entrar("MARIA");
  TTestMenu &m = Menu();
  EXPECT_FALSE(m.CaixaEstaAbertoSemAviso());
  Abrir("150,00", true);

  ASSERT_GE(dialogs.Asked().size(), 2);
  EXPECT_EQ(dialogs.Asked()[0].caption, "Valor");
  EXPECT_EQ(dialogs.Asked()[0].text, "Digite o valor do início do movimento");
  EXPECT_EQ(dialogs.Asked()[0].value, "0,00") << "no earlier shift: the proposal is zero";
  EXPECT_EQ(dialogs.Asked()[1].text, "Deseja imprimir a abertura?");
  EXPECT_EQ(Linhas("select Valor, Status, Usuario from AberturaCaixa"), QStringList{"150|Aberto|MARIA"});
  EXPECT_TRUE(m.CaixaEstaAbertoSemAviso()) << "the shift test passes at once";

  // The coalesce turns a null status into '<nulo>', which tells a status never set from one stored
  // as an empty text.
  EXPECT_EQ(Linhas("select QuemAtende, Vendedor, Filial, FormaPGTO, Cliente, CFOP, CFOP1, FinanceiroLiberado, "
                   "ComercialLiberado, coalesce(Status, '<nulo>'), TotalGeral from Venda"),
            QStringList{"MARIA|MARIA VENDAS|LOJA 2|MULTIPLO|CONSUMIDOR|5102|Venda|Sim|Sim|<nulo>|0"});
  EXPECT_EQ(DM().Venda.State(), TDataSetState::dsEdit) << "the first sale stays in edit";
  // Counts the payment rows of the newest sale that pair with a form, hold zero and copy its
  // Desconsiderar into ECF. The coalesce on both sides is needed because null never equals null in
  // SQL.
  EXPECT_EQ(Linhas("select count(*) from pagamentos p join TabFormas f on f.FormaPGTO = p.FormaPGTO "
                   "where p.Valor = 0 and coalesce(p.ECF, '') = coalesce(f.Desconsiderar, '') and "
                   "p.NumVenda = (select max(Codigo) from Venda)"),
            QStringList{QString::number(Contar("TabFormas"))});
  // The plain count completes the join above, which would not notice extra payment rows that
  // belong to no form.
  EXPECT_EQ(Contar("pagamentos"), Contar("TabFormas")) << "one payment row per form";
  // The menu under test records these calls, so both that they happen and their order are checked.
  EXPECT_EQ(m.Chamadas, (QStringList{"AutosenhaClick", "CalcularClick"})) << "call number and recompute";
  EXPECT_EQ(m.Desc->text(), "0,00");

  EXPECT_EQ(impressora.impressos, 1);
  EXPECT_NEAR(impressora.largura, 74, 0.01);
  QString texto = impressora.Texto();
  for (const char *t : {"Abertura de caixa", "Atendente:", "MARIA", "Saldo inicial:", "150,00"})
    EXPECT_TRUE(texto.contains(t)) << t << " in\n" << texto.toStdString();
}

TEST_F(CaixaTest, ASecondOpeningWhileOneIsOpenIsRefusedAndOpensNoSale) {
  Entrar("MARIA");
  Abrir("10", false);
  // Forgets the questions and calls of the first, successful opening, so that what is compared
  // below comes from the second click alone.
  dialogs.ClearAsked();
  Menu().Chamadas.clear();
  Ok();
  Menu().Speedbutton1->click();
  EXPECT_EQ(Mensagens(), QStringList{"Você deve finalizar o movimento antes de iniciar novamente"});
  // Both counts stay at the 1 left by the first opening. The refused click adds neither a shift
  // nor a sale.
  EXPECT_EQ(Contar("AberturaCaixa"), 1);
  EXPECT_EQ(Contar("Venda"), 1);
  EXPECT_TRUE(Menu().Chamadas.isEmpty());
}

TEST_F(CaixaTest, TheProposalIsTheLastClosingsBalanceAndCancellingKeepsIt) {
  // Two closings with different balances, 80 and then 1250: the proposal has to come from the
  // later one.
  Executar("insert into AberturaCaixa (Data, Valor, Status, SaldoFinal, Usuario) values "
           "('2026-03-04 08:00:00', 100, 'Fechado', 80, 'MARIA')");
  Executar("insert into AberturaCaixa (Data, Valor, Status, SaldoFinal, Usuario) values "
           "('2026-03-05 08:00:00', 100, 'Fechado', 1250, 'MARIA')");
  Entrar("MARIA");
  // Cancelling the amount box does not cancel the opening. The proposed 1.250,00 is stored as the
  // balance of a new open shift.
  Abrir(nullptr, false);
  EXPECT_EQ(dialogs.Asked()[0].value, "1.250,00");
  EXPECT_EQ(Linhas("select Valor from AberturaCaixa where Status = 'Aberto'"), QStringList{"1250"});
  EXPECT_EQ(impressora.impressos, 0);
}

TEST_F(CaixaTest, AFailedOpeningPrintoutSaysTheShiftIsOpenAndWhyThePrintoutFailed) {
  Entrar("MARIA");
  // The shift row is written before the print is tried, so a printer error must not undo it: the
  // shift stays open with 150, and the message and the log both give the cause.
  impressora.falha = true;
  dialogs.QueueInput("150,00");
  dialogs.QueueAnswer(1);  // "Deseja imprimir a abertura?"
  Ok();
  Menu().Speedbutton1->click();
  EXPECT_EQ(Mensagens().last(), "O movimento foi aberto, mas a impressão da abertura falhou: Impressora desligada");
  EXPECT_EQ(Linhas("select Valor, Status from AberturaCaixa"), QStringList{"150|Aberto"});
  EXPECT_TRUE(Menu().CaixaEstaAbertoSemAviso());
  EXPECT_TRUE(Menu().MemoLog->toPlainText().contains("Impressora desligada"))
      << Menu().MemoLog->toPlainText().toStdString();
}

TEST_F(CaixaTest, TheOptionsShiftPanelShowsTheNewOpeningAtOnce) {
  Executar("insert into AberturaCaixa (Data, Valor, Status, SaldoFinal, Usuario) values "
           "('2026-03-05 08:00:00', 100, 'Fechado', 80, 'MARIA')");
  Entrar("MARIA");
  TTestMenu &m = Menu();
  // The panel is filled while only the closed shift exists. The values checked after the opening
  // can therefore only appear if the opening refreshes it.
  m.TabSheet5Show();
  Abrir("150,00", false);
  EXPECT_EQ(m.LbStatusCaixa->text(), "Aberto");
  EXPECT_EQ(m.LbValorAbertura->text(), "150,00");
  // The label also holds more than the date, so only its first ten characters, the length of
  // dd/MM/yyyy, are compared.
  EXPECT_EQ(m.LbDataAbertura->text().left(10), QDate::currentDate().toString("dd/MM/yyyy"));
}

TEST_F(CaixaTest, LettersForTheBalanceStoreNoShiftButStillOpenASale) {
  Entrar("MARIA");
  // No answer is queued for the print question: an invalid balance ends in the error message, so
  // that question must not come up.
  dialogs.QueueInput("cem reais");
  Ok();
  Menu().Speedbutton1->click();
  EXPECT_EQ(Mensagens().last(), "Erro ao abrir o movimento");
  EXPECT_EQ(Contar("AberturaCaixa"), 0);
  EXPECT_EQ(Contar("Venda"), 1);
  // Unlike CaixaEstaAbertoSemAviso(), this check shows a message when no shift is open, and it
  // needs an answer.
  Ok();
  EXPECT_FALSE(Menu().CaixaAberto());
}

TEST_F(CaixaTest, TheSingleTillOptionCountsEveryOperatorsOpenShift) {
  // The open shift belongs to another operator. With the single-till option on it must block
  // MARIA, and with it off she may open her own beside it.
  Executar("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 50, 'Aberto', 'GERENTE')",
           {QDateTime::currentDateTime()});
  Entrar("MARIA");
  TTestMenu &m = Menu();
  m.CXUnico->setChecked(true);
  Ok();
  m.Speedbutton1->click();
  EXPECT_EQ(Mensagens(), QStringList{"Você deve finalizar o movimento antes de iniciar novamente"});

  dialogs.ClearAsked();
  m.CXUnico->setChecked(false);
  Abrir("20", false);
  EXPECT_EQ(Linhas("select Usuario from AberturaCaixa where Status = 'Aberto' order by ID"),
            (QStringList{"GERENTE", "MARIA"})) << "off: only her own rows count";
}

TEST_F(CaixaTest, SaleActionsNeedTheCurrentShiftRowToReadAberto) {
  Entrar("ADMIN");
  TTestMenu &m = Menu();
  struct {
    const char *caso;
    const char *status;  // nullptr: no shift row
    bool permite;
  } casos[] = {
      {"no shift row", nullptr, false},
      {"a closed shift", "Fechado", false},
      {"another case is not open", "aberto", false},
      {"an open shift", "Aberto", true},
  };
  // F11 stands for the sale actions here: it either reaches BuscarClienteVendas or stops at the
  // message. The status is compared with its case, so "aberto" is refused while "Aberto" passes.
  for (const auto &c : casos) {
    Executar("delete from AberturaCaixa");
    if (c.status)
      Executar("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 0, :PAR2, 'ADMIN')",
               {QDateTime::currentDateTime(), QString(c.status)});
    // The rows were replaced directly in the table, so the dataset is opened again. Otherwise the
    // check would see the shift of the previous case.
    TDM1::Reopen(DM().TabAberturaCaixa, "Select * from AberturaCaixa");
    dialogs.ClearAsked();
    m.Chamadas.clear();
    if (!c.permite) Ok();
    QTest::keyClick(m.DBEdit6, Qt::Key_F11);
    EXPECT_EQ(Mensagens(), c.permite ? QStringList{} : QStringList{"Caixa não aberto"}) << c.caso;
    EXPECT_EQ(m.Chamadas.contains("BuscarClienteVendas"), c.permite) << c.caso;
  }
}

TEST_F(CaixaTest, NobodyLoggedInLeavesTheFirstSaleToTheNewSaleOperation) {
  // No Entrar() comes first, so there is no operator for the first sale. The opening drops its own
  // sale row and calls AbrirNovaVenda, which the menu under test only records, so Venda stays
  // empty.
  TTestMenu &m = Menu();
  Abrir("5", false);
  EXPECT_TRUE(m.Chamadas.contains("AbrirNovaVenda"));
  EXPECT_EQ(Contar("Venda"), 0) << "its own row was cancelled";
}

}  // namespace
