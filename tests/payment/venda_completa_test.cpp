// One sale end to end through the sale screen: entry, save, payment, next sale, reprint and the till's counts.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/frm_fechamento.h"
#include "app/sale_fixture.h"
#include "data/dm1.h"
#include "payment/frm_troco.h"
#include "payment/menu_printing.h"
#include "payment/sale_printing.h"
#include "payment_fixture.h"
#include "platform/program_files.h"
#include "platform/report/report_output.h"
#include "till/till_shift.h"
#include "support/loopback_printer.h"
#include "support/grid_clicks.h"

namespace {
// Stands in for the receipt printer by counting the calls, so a test can tell one receipt from
// none or two. A test installs it by address through SetImpressao and puts nullptr back before its
// own copy goes out of scope.
class TCupons : public SalePrinting {
 public:
  int cupons = 0;
  void ImprimirCupom() override { ++cupons; }
};

// The closing report's preview: its PDF beside the program is what the test reads.
class TSemPrevia : public ReportOutputService {
 public:
  // The object is the installed report service for as long as it lives. Declared as a local it
  // covers the rest of the test, and its destructor takes the pointer out again.
  TSemPrevia() { Install(this); }
  ~TSemPrevia() override { Install(nullptr); }
  void Print(const ReportDocument &, const ReportPrintOptions &) override {}
  void Preview(const ReportDocument &, const ReportPrintOptions &, const ReportPdfFilter &) override {}
};

// The "-" sends the text to standard output, and -layout keeps a label and its amount on one line,
// which the "label: amount" checks need. If pdftotext cannot start, the result is an empty string,
// so the checks for expected text fail while a check for absent text would still pass.
QString PdfTexto(const std::filesystem::path &arquivo) {
  QProcess p;
  p.start("pdftotext", {"-layout", QString::fromStdString(arquivo.string()), "-"});
  p.waitForFinished();
  return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

class VendaCompletaTest : public SaleTest {};

// Follows a cash sale paid with more than its total, to check the change, the stored payment, the
// stock and the sale that opens after it.
TEST_F(VendaCompletaTest, CashSaleFromTheCodeFieldToTheNextSale) {
  TCupons cupons;
  SetImpressao(&cupons);
  Executar("update TabFormas set Desconsiderar = '00' where FormaPGTO = 'DINHEIRO'");
  Vender("ADMIN");
  Tela().ChTroca->setChecked(true);
  Tela().CheckBox2->setChecked(true);
  // Kept now because finalising opens the next sale, after which Venda() gives another number.
  const int venda = Venda();
  Digitar("20");  // ARROZ TIPO 1 5KG, 28,90
  ASSERT_EQ(Itens().size(), 1);
  Tela().SalvarClick();
  ASSERT_TRUE(Tela().Chamadas.contains("TrocoClick"));

  TFrmTroco w(Tela());
  w.show();
  w.activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(w.LbTotalGeral->text(), "28,90");
  // The amount goes straight into the table, behind the window's back. RelerVenda must follow
  // before the sum, or the window would still work from the rows it read earlier.
  Executar("update pagamentos set Valor = 30 where NumVenda = :PAR1 and FormaPGTO = 'DINHEIRO'", {venda});
  w.RelerVenda();
  QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
  // Received minus total: 30,00 - 28,90 = 1,10.
  EXPECT_EQ(w.Edit3->text(), "1,10");
  EXPECT_EQ(w.LbVerificar->text(), "1");
  QTest::keyClick(&w, Qt::Key_F4);
  SetImpressao(nullptr);

  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(cupons.cupons, 1);
  // Linhas gives one string per row with the columns joined by "|". Amounts come without padding,
  // so the 28,90 of a label reads 28,9 here.
  EXPECT_EQ(Linhas(QString("select Status, Transmitido from Venda where Codigo = %1").arg(venda)),
            QStringList({"Faturada|Não"}));
  // The row held 30 before F4. Finalising leaves 30 - 1,10 = 28,9 in it, the value of the sale.
  EXPECT_EQ(Linhas(QString("select Valor from pagamentos where NumVenda = %1 and Valor > 0").arg(venda)),
            QStringList({"28,9"}));  // the change stays out of the cash row
  EXPECT_EQ(Linhas("select QuantFilial01 from Cad_prod where Descricao = 'ARROZ TIPO 1 5KG'"), QStringList({"29"}));
  EXPECT_GT(Venda(), venda);
  EXPECT_EQ(Linhas(QString("select Status from Venda where Codigo = %1").arg(Venda())), QStringList({"Efetuada"}));
  // The payment rows exist as soon as a sale is opened, before any item or amount. That is why the
  // tests update a row by its form of payment instead of inserting one.
  EXPECT_EQ(Linhas(QString("select count(*) from pagamentos where NumVenda = %1").arg(Venda())), QStringList({"7"}));
}

// Pays the whole sale in three instalments and checks that each becomes a receivable in the
// customer's name, with no cent lost in the division.
TEST_F(VendaCompletaTest, AnInstalmentSaleUnderTheDemoShopsCFOPWritesItsReceivables) {
  TCupons cupons;
  SetImpressao(&cupons);
  Vender("ADMIN");
  Tela().ChTroca->setChecked(true);
  const int venda = Venda();
  Executar("insert into Cli_fornec (Codigo, Nome, RazaoSocial, Tipo, Status, Credito) values (2, 'MARIA OLIVEIRA', "
           "'MARIA OLIVEIRA', 'Cliente', 'Ativo', 1000)");
  Digitar("20");  // ARROZ TIPO 1 5KG, 28,90
  Tela().SalvarClick();
  Executar("update Venda set Cliente = 'MARIA OLIVEIRA' where Codigo = :PAR1", {venda});
  // The customer was written by SQL, so the open dataset still holds the old row. Reopening it
  // makes the program see the customer before the payment window is built.
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {venda});

  TFrmTroco w(Tela());
  w.show();
  w.activateWindow();
  QApplication::processEvents();
  // The instalment count travels in the text of Parcelas: "3X SEM JUROS" has to give three
  // receivables.
  Executar("update pagamentos set Valor = 28.9, Parcelas = '3X SEM JUROS' where NumVenda = :PAR1 and "
           "FormaPGTO = 'CREDIÁRIO'",
           {venda});
  w.RelerVenda();
  QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
  ASSERT_EQ(w.LbVerificar->text(), "1");
  Ok();  // "Venda a prazo"
  // Both answers are queued before F4 because the dialogs appear while the key click is still
  // running. They are consumed in the order the program asks.
  dialogs.QueueInput(QDate::currentDate().addDays(30).toString("dd/MM/yyyy"));  // "Data Inicial"
  QTest::keyClick(&w, Qt::Key_F4);
  SetImpressao(nullptr);
  EXPECT_FALSE(w.isVisible()) << Mensagens().join("\n").toStdString();
  // 28,90 / 3 is 9,633..., so two instalments round to 9,63 and the last takes what remains: 28,90
  // - 2 x 9,63 = 9,64.
  EXPECT_EQ(Linhas(QString("select Parcelas, Valor, Cliente from ContasReceber where NumDocumento = '%1' "
                           "order by Parcelas").arg(venda)),
            (QStringList{"1|9,63|MARIA OLIVEIRA", "2|9,63|MARIA OLIVEIRA", "3|9,64|MARIA OLIVEIRA"}));
}

// Uses the menu's real printing with a loopback printer, so the same call number can be compared
// in the sale's note, on the paper and on the screen.
TEST_F(VendaCompletaTest, TheReceiptOnThePrinterCarriesTheCallNumberOfTheSalesNote) {
  TImpressoraLoopback recibo;
  // The port has to be in the file before FormActivate runs, since that is when the screen reads
  // it.
  WriteValueFile("Print1.txt", recibo.Porta());
  Vender("ADMIN");
  TImpressaoDoMenu impressao(Tela());
  SetImpressao(&impressao);
  Tela().ChTroca->setChecked(true);
  Tela().FormActivate();  // reads the printer port
  Tela().AutosenhaClick();  // as the shift opening draws it
  // The second draw brings the number to 2, so the test would notice a receipt that printed a
  // fixed first number.
  Tela().AutosenhaClick();
  const int venda = Venda();
  Digitar("20");
  Tela().SalvarClick();
  TFrmTroco w(Tela());
  w.show();
  QApplication::processEvents();
  Executar("update pagamentos set Valor = 28.90 where NumVenda = :PAR1 and FormaPGTO = 'DINHEIRO'", {venda});
  w.RelerVenda();
  QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
  // Queued in the order the questions come up during F4: the tax number first, then the two that
  // Ok(2) answers.
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok(2);                                  // the NFC-e not issued here; "Deseja imprimir a primeira ficha?"
  QTest::keyClick(&w, Qt::Key_F4);
  SetImpressao(nullptr);
  ASSERT_FALSE(w.isVisible());

  // The note joins the call number and the change in one text. Here 28,90 was paid on 28,90, so
  // the change is 0,00.
  EXPECT_EQ(Linhas(QString("select Observacao from Venda where Codigo = %1").arg(venda)),
            QStringList{" SENHA ATEND.: 2 ** Troco: 0,00"});
  std::string cupom;
  // What arrives first may be something other than the receipt, so up to three reads are tried.
  // Each read replaces the last, leaving the receipt alone in the string.
  for (int i = 0; i < 3 && cupom.find("SENHA") == std::string::npos; ++i) cupom = recibo.Recebido();
  EXPECT_NE(cupom.find("=> 2 <="), std::string::npos) << cupom;
  EXPECT_EQ(Tela().SenhaChamada(), "3") << "the next sale's number";
}

// Pays a card sale and then a cash sale with different amounts through the same window, then
// reprints both. Values left over on the screen from the later sale would show up in the earlier
// one's receipt.
TEST_F(VendaCompletaTest, AReprintCarriesTheReprintedSalesOwnReceivedAmountAndChange) {
  TImpressoraLoopback recibo;
  WriteValueFile("Print1.txt", recibo.Porta());
  // Gives the three amount lines known labels, so the checks can match them as consecutive lines.
  Executar("update Impresso set Linha11 = 'TOTAL: ', Linha12 = 'RECEBIDO: ', Linha13 = 'TROCO: '");
  Produto("PAO DE QUEIJO", "7891000100201", "71", "7.50");
  Produto("TORTA", "7891000100202", "72", "19.00");
  Vender("ADMIN");
  TImpressaoDoMenu impressao(Tela());
  SetImpressao(&impressao);
  Tela().ChTroca->setChecked(true);
  Tela().FormActivate();  // reads the printer port
  TFrmTroco w(Tela());    // one payment window for the run, as the program keeps it
  // Rings `codigo` up and pays it with `valor` of `forma`; the sale's number.
  auto pagar = [&](const QString &codigo, const QString &forma, double valor) {
    // Read before the sale is finalised, because the caller needs this number for the reprint and
    // Venda() moves on after F4.
    const int venda = Venda();
    Digitar(codigo);
    Tela().SalvarClick();
    // The window is shared between calls and F4 hides it, so each payment shows it again.
    w.show();
    QApplication::processEvents();
    Executar("update pagamentos set Valor = :PAR1 where NumVenda = :PAR2 and FormaPGTO = :PAR3",
             {valor, venda, forma});
    w.RelerVenda();
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_FALSE(w.isVisible()) << Mensagens().join("\n").toStdString();
    return venda;
  };
  auto contem = [](const std::string &r, const std::string &parte) {
    return r.find(parte) != std::string::npos;
  };
  // The next receipt on the port, past the drawer command that a cash payment sends first.
  auto cupom = [&] {
    std::string r;
    // Gives up after three reads and returns the last one as it is, so a failed check prints what
    // did arrive.
    for (int i = 0; i < 3 && !contem(r, "---SENHA"); ++i) r = recibo.Recebido();
    return r;
  };
  // Reprints `codigo`, chosen in the list of "Imprimir Comanda"; the receipt.
  auto escolher = [&](int codigo) {
    // The handler is queued before the button is clicked, because the click does not return until
    // the list dialog is done. It returns the dialog's own result, so the outcome is the one the
    // row click produced.
    QueueModal([codigo](QDialog &d) {
      d.show();
      testsupport::ClicarLinha(d.findChild<QTableWidget *>("DBGrid1"), 0, QString::number(codigo), true);
      return d.result();
    });
    // The button sits on this page, which must be in front before the button can be clicked as a
    // user would.
    Tela().PageControl2->setCurrentWidget(Tela().findChild<QWidget *>("TabOpcoes"));
    QTest::mouseClick(Tela().findChild<QWidget *>("TabOpcoes")->findChild<QPushButton *>("SpeedButton5"),
                      Qt::LeftButton);
    return cupom();
  };

  // The call number line of a receipt, empty when it has none.
  auto senha = [](const std::string &r) {
    // Returns the text from "=> " to the end of its line, for example "=> 2 <=". Without a line
    // end the length overshoots and substr stops at the end of the string.
    const size_t i = r.find("=> ");
    return i == std::string::npos ? std::string() : r.substr(i, r.find("\r\n", i) - i);
  };
  const int cartao = pagar("71", "CARTÃO DE CRÉDITO", 7.50);
  const std::string proprio = cupom();
  EXPECT_TRUE(contem(proprio, "RECEBIDO: 7,50\r\nTROCO: 0,00\r\n")) << proprio;
  EXPECT_FALSE(senha(proprio).empty()) << proprio;
  // Queued after the card sale and before the cash one, since these questions are expected for the
  // cash payment; the card sale ran with no answers prepared.
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok(2);                                  // the NFC-e not issued here; "Deseja imprimir a primeira ficha?"
  const int dinheiro = pagar("72", "DINHEIRO", 50);
  const std::string doDinheiro = cupom();
  // 50,00 received on a total of 19,00 leaves 31,00 of change.
  EXPECT_TRUE(contem(doDinheiro, "RECEBIDO: 50,00\r\nTROCO: 31,00\r\n")) << doDinheiro;

  // The older sale is reprinted while the cash sale was the last one paid, the case in which stale
  // amounts would be visible.
  const std::string reimpresso = escolher(cartao);
  EXPECT_TRUE(contem(reimpresso, "Comanda: " + std::to_string(cartao) + "\r\n")) << reimpresso;
  EXPECT_TRUE(contem(reimpresso, "TOTAL: 7,50\r\nRECEBIDO: 7,50\r\nTROCO: 0,00\r\n"))
      << "its own, from its payments";
  EXPECT_FALSE(contem(reimpresso, "50,00") || contem(reimpresso, "31,00"))
      << "none of the cash sale's amounts";
  EXPECT_EQ(senha(reimpresso), "") << "paid without an NFC-e, its number is kept nowhere: none rather than the "
                                      "screen's\n"
                                   << reimpresso;
  // Received must again be 50,00, which is the 19,00 of the sale plus the 31,00 of change; the
  // cash row by itself keeps the amount without the change.
  const std::string reimpressoDinheiro = escolher(dinheiro);
  EXPECT_TRUE(contem(reimpressoDinheiro, "TOTAL: 19,00\r\nRECEBIDO: 50,00\r\nTROCO: 31,00\r\n"))
      << "the change its note keeps";
  EXPECT_EQ(senha(reimpressoDinheiro), senha(doDinheiro)) << "the number its note keeps";
  EXPECT_FALSE(senha(doDinheiro).empty()) << doDinheiro;

  // A table whose payment window was opened and given up: nothing of it was received.
  const int mesa = Venda();
  Digitar("71");
  // Turns the current sale into an open table by SQL; the reopening that follows lets the screen
  // see its new state.
  Executar("update Venda set Status = 'Aberta', Mesa = '5' where Codigo = :PAR1", {mesa});
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {mesa});
  w.show();
  QApplication::processEvents();
  QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
  // Nothing received minus the total gives -7,50. The figure stays in the shared window, and the
  // reprint below must not pick it up.
  EXPECT_EQ(w.Edit3->text(), "-7,50");
  QTest::keyClick(&w, Qt::Key_Escape);
  ASSERT_FALSE(w.isVisible());
  const std::string daMesa = escolher(mesa);
  // The total is followed directly by the order number, which proves that the two amount lines are
  // left out rather than printed empty or as zero.
  EXPECT_TRUE(contem(daMesa, "TOTAL: 7,50\r\nComanda: " + std::to_string(mesa) + "\r\n"))
      << "no received amount and no change where the sale has none of its own\n"
      << daMesa;
  EXPECT_FALSE(contem(daMesa, "-7,50"));
  SetImpressao(nullptr);
}

// A payment typed on a sale that is then given up was never received: "Ver movimentos" counts the payments the
// closing counts, those of the sales paid.
TEST_F(VendaCompletaTest, TheMovementsViewCountsThePaymentsTheClosingCounts) {
  TCupons cupons;
  SetImpressao(&cupons);
  Executar("update TabFormas set Desconsiderar = '00' where FormaPGTO = 'DINHEIRO'");
  Vender("ADMIN");
  Tela().ChTroca->setChecked(true);
  TFrmTroco w(Tela());
  // Rings the rice up, hands it over with F7 and types `valor` into the cash cell, with Enter.
  auto receber = [&](const QString &valor) {
    const int venda = Venda();
    Digitar("20");  // ARROZ TIPO 1 5KG, 28,90
    ReceberComF7(venda);
    w.show();
    QWidget *editor = DigitarValor(w, "DINHEIRO", valor);
    // DigitarValor may return no editor. The guard avoids sending a key to a null widget, and the
    // missing amount then shows in the checks that follow.
    if (editor) QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    return venda;
  };
  const int paga = receber("30,00");
  QTest::keyClick(&w, Qt::Key_F4);
  ASSERT_FALSE(w.isVisible()) << Mensagens().join("\n").toStdString();
  const int desistida = receber("3,00");
  QTest::keyClick(&w, Qt::Key_Escape);
  ASSERT_FALSE(w.isVisible());
  // Esc leaves the abandoned sale as the current one, so a new sale is opened to put it behind
  // before the movements are read.
  QTest::keyClick(&Tela(), Qt::Key_F5);  // NOVA VENDA
  ASSERT_NE(Venda(), desistida);
  const QString valores = "select Valor from pagamentos where Valor <> 0 and NumVenda = ";
  ASSERT_EQ(Linhas(valores + QString::number(paga)), QStringList{"28,9"});
  ASSERT_EQ(Linhas(valores + QString::number(desistida)), QStringList{"3"}) << "the amount given up stays in its row";
  ASSERT_EQ(Linhas("select Status from Venda where Codigo = " + QString::number(desistida)), QStringList{"Efetuada"});

  // "Ver movimentos", opened by a password.
  QStringList vistos;
  // Filled inside the dialog handler and checked after it, because the window can be read only
  // while its handler runs.
  QString noCaixa;
  QueueModal(Senha("ADMIN", adminSenha));
  QueueModal([&](QDialog &d) {
    // If another dialog turns up in this place, the test records a failure and rejects it, so the
    // run continues instead of working on the wrong window.
    auto *janela = qobject_cast<TFrmFechar *>(&d);
    EXPECT_NE(janela, nullptr) << "the movements view";
    if (!janela) return int(QDialog::Rejected);
    janela->show();
    QTableWidget *grade = janela->GradePagamentos;
    for (int linha = 0; linha < grade->rowCount(); ++linha)
      vistos << grade->item(linha, 0)->text() + "|" + grade->item(linha, 1)->text();
    noCaixa = janela->LbValorCaixa->text();
    return int(QDialog::Accepted);
  });
  Tela().PageControl2->setCurrentIndex(1);
  QTest::mouseClick(Tela().ButFechar, Qt::LeftButton);
  // Counting the abandoned 3,00 as well would give 31,90.
  EXPECT_TRUE(vistos.contains("DINHEIRO|28,90")) << vistos.join(", ").toStdString();
  EXPECT_EQ(noCaixa.toStdString(), "28,90") << "the opening's 0 and the sale paid";

  // The closing over the same shift: the same forms and amounts.
  Ok(3);  // the irreversible action; the two counts
  // Accepts the period as the dialog proposes it and passes on the result that the button left.
  QueueModal([](QDialog &d) {
    auto *datas = qobject_cast<TFrmDatas *>(&d);
    EXPECT_NE(datas, nullptr) << "the period dialog";
    if (!datas) return int(QDialog::Rejected);
    datas->show();
    QTest::mouseClick(datas->Button1, Qt::LeftButton);
    const int r = datas->result();
    datas->hide();
    return r;
  });
  // The closing asks for the period before the password, so this handler is queued second.
  QueueModal(Senha("ADMIN", adminSenha));
  QTest::mouseClick(Tela().FechaCaixa, Qt::LeftButton);
  const QStringList fechamento =
      Linhas("select FormaPGTO, Sistema from FechamentoCaixa where Tipo <> 'Sangria' order by FormaPGTO");
  ASSERT_TRUE(fechamento.contains("DINHEIRO|28,9")) << fechamento.join(", ").toStdString();
  // Cliente holds the name of the payment form here, so both lists sort by form and can be
  // compared whole. Joined into one string, a difference shows both lists in full.
  EXPECT_EQ(Linhas("select Cliente, Total from tempfinanceiro order by Cliente").join(", ").toStdString(),
            fechamento.join(", ").toStdString())
      << "the movements view's rows are the closing's";
  Tela().Fechamento().hide();
  SetImpressao(nullptr);
}

// A pre-sale kept for later ("Gerar Rascunho") is no sale received, even with an amount typed before F4: neither the
// movements view nor the closing's totals, counts and products count it.
TEST_F(VendaCompletaTest, APreSaleLeftUnpaidCountsNowhereASaleReceivedCounts) {
  TCupons cupons;
  SetImpressao(&cupons);
  // Must be in place before the closing runs at the end of the test, when the report is previewed
  // and its PDF written.
  TSemPrevia previa;
  Executar("update TabFormas set Desconsiderar = '00' where FormaPGTO = 'DINHEIRO'");
  Vender("ADMIN");
  Tela().ChTroca->setChecked(true);
  TFrmTroco w(Tela());
  // Takes the sale right through F4, with either outcome: a pre-sale while the draft option is on,
  // a paid sale while it is off.
  auto receber = [&](const QString &codigo, const QString &valor) {
    const int venda = Venda();
    Digitar(codigo);
    ReceberComF7(venda);
    w.show();
    QWidget *editor = DigitarValor(w, "DINHEIRO", valor);
    if (editor) QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_FALSE(w.isVisible()) << Mensagens().join("\n").toStdString();
    return venda;
  };
  // The click toggles the box, so the caller states the state it expects afterwards. A failed
  // ASSERT leaves this lambda and not the test, and it needs the lambda to return void.
  auto gerarRascunho = [&](bool marcado) {
    Tela().PageControl2->setCurrentIndex(1);
    QTest::mouseClick(Tela().ChRasc, Qt::LeftButton);
    ASSERT_EQ(Tela().ChRasc->isChecked(), marcado);
    // The option is also kept as a flag file, which has to follow the box in both directions.
    ASSERT_EQ(FlagExists("Rascunho.qvx"), marcado);
    Tela().PageControl2->setCurrentIndex(0);
  };

  gerarRascunho(true);
  Ok();  // "Pré-venda gerada com sucesso!"
  const int rascunho = receber("21", "17,90");  // CAFÉ TORRADO 500G
  EXPECT_EQ(Mensagens().last(), "Pré-venda gerada com sucesso!");
  ASSERT_EQ(Linhas("select Status from Venda where Codigo = " + QString::number(rascunho)), QStringList{"Rascunho"});
  ASSERT_EQ(Linhas("select Valor from pagamentos where Valor <> 0 and NumVenda = " + QString::number(rascunho)),
            QStringList{"17,9"})
      << "the amount typed stays in its row";
  // Switched off before the second sale, or that one would become a pre-sale too.
  gerarRascunho(false);
  const int paga = receber("20", "30,00");  // ARROZ TIPO 1 5KG, 28,90
  ASSERT_EQ(Linhas("select Status from Venda where Codigo = " + QString::number(paga)), QStringList{"Faturada"});

  QString noCaixa;
  QueueModal(Senha("ADMIN", adminSenha));
  QueueModal([&](QDialog &d) {
    auto *janela = qobject_cast<TFrmFechar *>(&d);
    EXPECT_NE(janela, nullptr) << "the movements view";
    if (!janela) return int(QDialog::Rejected);
    janela->show();
    noCaixa = janela->LbValorCaixa->text();
    return int(QDialog::Accepted);
  });
  Tela().PageControl2->setCurrentIndex(1);
  QTest::mouseClick(Tela().ButFechar, Qt::LeftButton);
  // With the 17,90 of the pre-sale included this would read 46,80.
  EXPECT_EQ(noCaixa.toStdString(), "28,90") << "the opening's 0 and the sale paid";
  EXPECT_EQ(Linhas("select Cliente, Total from tempfinanceiro where Total <> 0"), QStringList{"DINHEIRO|28,9"});

  // Clears the messages of the earlier steps, so the count checked below can come only from the
  // closing.
  dialogs.ClearAsked();
  Ok(3);  // the irreversible action; the two counts
  QueueModal([](QDialog &d) {
    auto *datas = qobject_cast<TFrmDatas *>(&d);
    EXPECT_NE(datas, nullptr) << "the period dialog";
    if (!datas) return int(QDialog::Rejected);
    datas->show();
    QTest::mouseClick(datas->Button1, Qt::LeftButton);
    const int r = datas->result();
    datas->hide();
    return r;
  });
  QueueModal(Senha("ADMIN", adminSenha));
  QTest::mouseClick(Tela().FechaCaixa, Qt::LeftButton);
  // Two sales were rung up in this shift, and one of them was received.
  EXPECT_TRUE(Mensagens().contains("Vendas localizadas: 1")) << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Linhas("select FormaPGTO, Sistema from FechamentoCaixa where Sistema <> 0"), QStringList{"DINHEIRO|28,9"});

  // The cashier counts the 28,90 received and runs the closing, ranking and products asked for.
  TFrmFechamento &resumo = Tela().Fechamento();
  ASSERT_TRUE(resumo.isVisible());
  QTableView *grade = resumo.DBGrid1;
  // Stays -1 when no row matches, and the ASSERT below then stops the test before an invalid index
  // is edited.
  int dinheiro = -1;
  for (int linha = 0; linha < grade->model()->rowCount(); ++linha)
    if (grade->model()->index(linha, 0).data().toString() == "DINHEIRO") dinheiro = linha;
  ASSERT_GE(dinheiro, 0);
  const QModelIndex celula = grade->model()->index(dinheiro, 1);
  grade->setCurrentIndex(celula);
  grade->edit(celula);
  QLineEdit *editor = nullptr;
  // The cell editor is created inside the viewport when editing starts. Hidden line edits may be
  // there as well, so the visible one is taken.
  for (QLineEdit *e : grade->viewport()->findChildren<QLineEdit *>())
    if (e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr);
  // Selecting the content first makes the typed amount replace the old value instead of joining
  // it.
  editor->selectAll();
  QTest::keyClicks(editor, "28,90");
  QTest::keyClick(editor, Qt::Key_Return);
  dialogs.ClearAsked();
  // The answers follow the order of the questions during the closing, with the typed input between
  // the two numbered answers.
  Ok();                    // "Vendas detectadas: 1"
  dialogs.QueueAnswer(1);  // "Deseja buscar os produtos na comanda de fechamento?"
  dialogs.QueueInput("0");
  dialogs.QueueAnswer(1);  // "Deseja imprimir os produtos vendidos no dia?"
  QTest::mouseClick(resumo.Label14, Qt::LeftButton);
  // value(0) gives an empty string when nothing was asked, so the check fails cleanly instead of
  // reading past the list.
  EXPECT_EQ(Mensagens().value(0), "Vendas detectadas: 1");
  auto figura = [&](const char *nome) { return resumo.findChild<QLabel *>(nome)->text(); };
  EXPECT_EQ(figura("Sistema"), "28,90");
  // Counted minus recorded: 28,90 - 28,90 = 0,00.
  EXPECT_EQ(figura("Diferenca"), "0,00");
  // The file name is built from the day and the operator, so both must match those the closing ran
  // under.
  const QString pdf =
      PdfTexto(dir / "Fechamentos" / ArquivoFechamentoPdf(QDate::currentDate(), "ADMIN").toStdString());
  for (const char *t : {"Total DE VENDAS: R$28,90", "Total diferença sem saldo: R$0,00", "Quantidade pedidos: 1",
                        "ARROZ TIPO 1 5KG"})
    EXPECT_TRUE(pdf.contains(QString::fromUtf8(t))) << t << " in\n" << pdf.toStdString();
  // The coffee was sold in the pre-sale alone, so its name in the report would mean that the
  // pre-sale's products were counted.
  EXPECT_FALSE(pdf.contains(QString::fromUtf8("CAFÉ"))) << pdf.toStdString();
  SetImpressao(nullptr);
}
