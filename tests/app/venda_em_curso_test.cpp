// The sale being rung up stays the sale on screen through the windows that borrow the shared sale dataset:
// the comanda reprint and the table transfer (the NFC-e work list is tried in the NFC-e tests).
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "data/dm1.h"
#include "orders_fixture.h"
#include "platform/program_files.h"
#include "platform/report/report_output.h"
#include "support/loopback_printer.h"
#include "support/grid_clicks.h"

namespace {

// Rings up a two-item sale, then opens other windows from the sale screen's pages and checks that
// the sale is still the current one. SetUp leaves its number in `venda`, the reference for later
// comparisons. Clicar turns to a page and presses a button there; a dialog or typed answer which
// that click will ask for has to be queued before it. AVendaContinuaEEPaga adds a third item and
// receives the sale, so it comes last in the tests that call it.
class VendaEmCursoTest : public OrdersTest {
 protected:
  void SetUp() override {
    // Written before FormActivate below, which reads the port from this file; afterwards the
    // receipts reach the loopback printer.
    WriteValueFile("Print1.txt", recibo.Porta());
    Produto("REFRIGERANTE", "7891000100103", "55", "5.50");
    Produto("PASTEL", "7891000100110", "56", "7.00");
    Vender();
    Tela().FormActivate();  // the receipt port read from its file
    // Taken before the first code is typed, so the two items must join this sale and not open
    // another.
    venda = Venda();
    Digitar("55");
    Digitar("56");
    ASSERT_EQ(Itens().size(), 2);
  }

  // Clicks a button of a page of the sale screen, that page showing.
  void Clicar(const char *pagina, const char *nome) {
    QTabWidget &paginas = *Tela().PageControl2;
    // A page matches by its own object name or by holding a widget of that name at any depth. The
    // loop does not stop at a match, so the last one wins; with no match the page showing stays
    // and the button is looked for there.
    for (int i = 0; i < paginas.count(); ++i)
      if (paginas.widget(i)->objectName() == pagina || paginas.widget(i)->findChild<QWidget *>(pagina))
        paginas.setCurrentIndex(i);
    auto *botao = paginas.currentWidget()->findChild<QPushButton *>(nome);
    // A failed ASSERT leaves this helper, not the test that called it, so the test's later steps
    // still run.
    ASSERT_NE(botao, nullptr) << nome;
    QTest::mouseClick(botao, Qt::LeftButton);
  }

  // Back on the sale page: the sale is there with its items, the next code joins it, and F7 hands it over.
  void AVendaContinuaEEPaga() {
    TSaleMenu &m = Tela();
    m.PageControl2->setCurrentIndex(0);
    EXPECT_EQ(Venda(), venda);
    EXPECT_EQ(m.DBGrid1->rowCount(), 2) << "its items on screen";
    Digitar("55");
    EXPECT_EQ(Venda(), venda) << "the next code joins the sale";
    ReceberComF7(venda);
    const QString codigo = QString::number(venda);
    EXPECT_EQ(Linhas("select Status, QuemAtende from Venda where Codigo = " + codigo),
              QStringList{"Efetuada|ADMIN"});
    EXPECT_EQ(Linhas("select count(*) from pagamentos where NumVenda = " + codigo), QStringList{"7"})
        << "one row per payment form, ready for the payment screen";
    // Two items from SetUp and the 55 typed above, in the order they were rung up.
    EXPECT_EQ(
        Linhas("select Descricao from VendaDados where CodigoVenda = " + codigo + " order by CodigoItem"),
        (QStringList{"REFRIGERANTE", "PASTEL", "REFRIGERANTE"}));
  }

  TImpressoraLoopback recibo;
  int venda = 0;
};

TEST_F(VendaEmCursoTest, AReprintOfAnotherSaleLeavesTheSaleBeingRungUp) {
  Executar(
      "insert into Venda (Data, Cliente, Status, TotalGeral, QuemAtende) values (:PAR1, 'JOAO', 'Faturada', "
      "9, "
      "'ADMIN')",
      {QDateTime::currentDateTime()});
  const QString outra = Linhas("select max(Codigo) from Venda").value(0);
  // Queued ahead of the click, because the list opens inside it. The number is captured by value.
  QueueModal([outra](QDialog &d) {
    d.show();
    testsupport::ClicarLinha(d.findChild<QTableWidget *>("DBGrid1"), 0, outra, true);
    EXPECT_FALSE(d.isVisible()) << "the double click chose the other sale";
    return d.result();
  });
  Clicar("TabOpcoes", "SpeedButton5");
  // The line end closes the number: a search for comanda 12 would otherwise also be met by 123.
  EXPECT_NE(recibo.Recebido().find("Comanda: " + outra.toStdString() + "\r\n"), std::string::npos)
      << "the other sale reprinted";
  AVendaContinuaEEPaga();
}

TEST_F(VendaEmCursoTest, AnExchangeNoteOfTheSaleBeingRungUpLeavesItWithItsItems) {
  // The note's preview, closed at once.
  struct TPreviewFechado : ReportOutputService {
    // Print and Preview share one counter, so the 1 expected below means a single output by either
    // way.
    void Print(const ReportDocument &, const ReportPrintOptions &) override { ++Vistos; }
    void Preview(const ReportDocument &, const ReportPrintOptions &, const ReportPdfFilter &) override { ++Vistos; }
    int Vistos = 0;
  } preview;
  ReportOutputService::Install(&preview);
  dialogs.QueueInput(QString::number(venda));
  Clicar("TabOpcoes", "SpeedTroca");
  // The installed service is a local object, so it is taken out before the test's scope ends.
  ReportOutputService::Install(nullptr);
  EXPECT_EQ(preview.Vistos, 1) << "the note of the sale on screen";
  AVendaContinuaEEPaga();
}

TEST_F(VendaEmCursoTest, PrintingAnotherOrTheSameComandaKeepsEverySalesItemsAndTheSaleBeingRungUp) {
  // Beside the sale on screen: another till's sale in progress, a table saved for later and a paid sale.
  auto outra = [this](const char *cliente, const char *status, const char *item) {
    Executar("insert into Venda (Data, Cliente, Status, TotalGeral) values (:PAR1, :PAR2, :PAR3, 4)",
             {QDateTime::currentDateTime(), cliente, status});
    // The row just inserted is expected to hold the highest number.
    const int codigo = Linhas("select max(Codigo) from Venda").value(0).toInt();
    Executar(
        "insert into VendaDados (CodigoVenda, Descricao, Quant, ValorUnit, ValorTotal) values (:PAR1, :PAR2, "
        "1, 4, 4)",
        {codigo, item});
    Executar("insert into pagamentos (NumVenda, FormaPGTO, Valor) values (:PAR1, 'DINHEIRO', 4)", {codigo});
    return codigo;
  };
  const int emAndamento = outra("ANA", "Efetuada", "BOLO");
  const int mesa = outra("MESA 3", "Aberta", "SUCO");
  const int paga = outra("PAGA", "Faturada", "CAFE");
  // Builds the handler for the reprint list. With 0 no row matches, the dialog stays open and Esc
  // closes it.
  auto escolher = [](int codigo) {
    return [codigo](QDialog &d) {
      d.show();
      testsupport::ClicarLinha(d.findChild<QTableWidget *>("DBGrid1"), 0, QString::number(codigo), true);
      if (d.isVisible()) QTest::keyClick(&d, Qt::Key_Escape);  // none chosen
      return d.result();
    };
  };
  struct TPreviewFechado : ReportOutputService {
    void Print(const ReportDocument &, const ReportPrintOptions &) override { ++Vistos; }
    void Preview(const ReportDocument &, const ReportPrintOptions &, const ReportPdfFilter &) override {
      ++Vistos;
    }
    int Vistos = 0;
  } preview;
  ReportOutputService::Install(&preview);
  struct Caso {
    const char *nome;
    const char *botao;
    int comanda;  // typed, or chosen in the list; 0: Esc on the list
    bool imprime;
  } casos[] = {
      {"exchange note of the sale on screen", "SpeedTroca", venda, true},
      {"exchange note of another till's sale in progress", "SpeedTroca", emAndamento, true},
      {"exchange note of a saved table", "SpeedTroca", mesa, true},
      {"exchange note of a paid sale", "SpeedTroca", paga, true},
      {"exchange note of an unknown comanda", "SpeedTroca", paga + 100, false},
      {"reprint of a saved table", "SpeedButton5", mesa, true},
      {"reprint of a paid sale", "SpeedButton5", paga, true},
      {"reprint given up", "SpeedButton5", 0, false},
  };
  const QString retrato =
      "select 'V', Codigo, Cliente, Status, TotalGeral from Venda union all select 'I', CodigoVenda, "
      "Descricao, Quant, ValorTotal from VendaDados union all select 'P', NumVenda, FormaPGTO, Valor, 0 "
      "from pagamentos order by 1, 2, 3";
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // Taken afresh for each case, since the F7 closing the previous one may have written payment
    // rows.
    const QStringList antes = Linhas(retrato);
    // The counter runs on through the cases, so each compares the difference.
    const int vistos = preview.Vistos;
    if (QString(c.botao) == "SpeedTroca") {
      dialogs.QueueInput(QString::number(c.comanda));
      // The message is answered in advance for the unknown number alone.
      if (!c.imprime) Ok();  // "Comanda não encontrada"
    } else {
      QueueModal(escolher(c.comanda));
    }
    Clicar("TabOpcoes", c.botao);
    if (QString(c.botao) == "SpeedTroca") {
      EXPECT_EQ(preview.Vistos - vistos, c.imprime ? 1 : 0);
    } else if (c.imprime) {
      EXPECT_NE(recibo.Recebido().find("Comanda: " + std::to_string(c.comanda) + "\r\n"), std::string::npos);
    }
    EXPECT_EQ(Linhas(retrato), antes) << "no sale, item or payment changed, none added";

    TSaleMenu &m = Tela();
    // The test does not turn the page back after the click; the screen has to do it.
    EXPECT_EQ(m.PageControl2->currentIndex(), 0);
    EXPECT_EQ(Venda(), venda) << "the sale on screen is current again";
    EXPECT_EQ(m.DBGrid1->rowCount(), 2);
    // Comes after the comparison with the snapshot, which its writes would upset.
    ReceberComF7(venda);
  }
  ReportOutputService::Install(nullptr);
  Digitar("55");
  EXPECT_EQ(Venda(), venda);
  // The eight cases added nothing: 2 items from SetUp plus this one.
  EXPECT_EQ(Itens().size(), 3) << "the next code joins the sale on screen";
}

TEST_F(VendaEmCursoTest, ATableTransferGivenUpLeavesTheSaleBeingRungUp) {
  auto esc = [](QDialog &d) {
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    return d.result();
  };
  // Each click opens its own dialog, so the handler is queued once per click.
  QueueModal(esc);
  Clicar("TabSheet7", "Speedtransfer");
  // The token of a quantity dialog closed with Esc is 0, on the sale the screen shows.
  QueueModal(esc);
  Clicar("TabSheet7", "Button6");
  // Only the end of the note is compared, so text before the token does not matter.
  EXPECT_TRUE(Linhas("select Observacao from Venda where Codigo = " + QString::number(venda))
                  .value(0)
                  .endsWith("->TOKEN: 0"));
  AVendaContinuaEEPaga();
}

}  // namespace
