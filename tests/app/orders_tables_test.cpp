// Restaurant tables and comandas: registering, opening by number, the list, deleting, the token and the transfer.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "app/frm_transfere.h"
#include "app/mesas_page.h"
#include "data/dm1.h"
#include "devices/device_fixture.h"
#include "orders/tables.h"
#include "orders_fixture.h"
#include "platform/db/connection.h"
#include "platform/program_files.h"
#include "support/file_locks.h"

namespace {

// Checks restaurant tables from registering a sale to moving or deleting it, reading the outcome
// back from Venda, VendaDados, pagamentos and the movement log. Registrar turns the current sale
// into a table, while AbrirMesa opens one by its number. Both queue their inputs and answers in
// the order the screen asks for them, before the click that consumes them. OutroCaixa changes the
// same database behind the screen's back, which leaves the loaded sale or list stale for the tests
// of concurrent tills. Several tests reopen the first sale by hand so that the table acted on is
// not the current one.
class MesasTest : public OrdersTest {
 protected:
  // Imprimir sends the COZINHA group to the secondary printer and Imprimir2 sends BAR to the third
  // one. With one product in each group, a ticket shows by its content which way it was routed.
  void SetUp() override {
    WriteValueFile("Localcomanda2.txt", p2.Porta());
    WriteValueFile("Localcomanda3.txt", p3.Porta());
    Executar("delete from Grupos");
    Executar("insert into Grupos (Descricao, Imprimir, Imprimir2) values ('COZINHA', 'S', '')");
    Executar("insert into Grupos (Descricao, Imprimir, Imprimir2) values ('BAR', '', 'S')");
    ProdutoTouch("X-BURGER", "COZINHA", "", "10");
    ProdutoTouch("CHOPP", "BAR", "", "7");
  }
  // Registers the current sale: confirmation, number, customer, and the two print questions.
  void Registrar(const QString &numero, bool imprimir = false) {
    Ok();
    dialogs.QueueInput(numero);
    dialogs.QueueInput("JOAO");
    // Answer 1 prints and 2 declines. The first question is about the secondary printer and the
    // second about the third, so both must be queued even when nothing is printed.
    dialogs.QueueAnswer(imprimir ? 1 : 2);
    dialogs.QueueAnswer(imprimir ? 1 : 2);
    Tela().RegistrarMesaClick();
  }
  // Writes the row straight into the table, without the entry rules for price, grouping or stock,
  // and computes the total as quant x unit. SQL() then reads the items again, so that the screen
  // knows the new row.
  void Item(const QString &descricao, double quant, double unit) {
    Executar("insert into VendaDados (CodigoVenda, Descricao, Quant, ValorUnit, ValorTotal) values "
             "(:PAR1, :PAR2, :PAR3, :PAR4, :PAR5)",
             {Venda(), descricao, quant, unit, quant * unit});
    Tela().SQL();
  }
  // Another till of the shop writes on its own connection to the same database.
  void OutroCaixa(const QString &sql, const QVariantList &params) {
    // A second connection is what makes this a different till: the write lands in the database
    // while the datasets this screen has already loaded keep their old values.
    TADOConnection outro;
    outro.SetConnectionString(Link());
    outro.Open();
    outro.Execute(sql, params);
  }
  // Opens comanda `numero` for `cliente` by number, with one item and its payment rows.
  int AbrirMesa(const QString &numero, const QString &cliente) {
    dialogs.QueueInput(numero);
    // The second prompt is left empty; Comanda then takes the same value as the table number.
    dialogs.QueueInput("");
    dialogs.QueueInput(cliente);
    Tela().PaginaMesas->SpeedAbreMesaClick();
    const int mesa = Venda();
    Item("CHOPP", 1, 7);
    // Opening by number creates no payment rows, so one is added here. Contagens then gives
    // "1|1|1" for an untouched table, and a lost payment can be noticed.
    Executar("insert into pagamentos (NumVenda, FormaPGTO, Valor, Tipo) values (:PAR1, 'DINHEIRO', 0, 'VISTA')", {mesa});
    return mesa;
  }
  // Counts the sale's row, its items and its payments, as "1|1|1". The three subselects give one
  // line even when the sale is gone, so a deleted table reads "0|1|0" and not an empty text.
  QString Contagens(int codigo) {
    const QString c = QString::number(codigo);
    return Linhas("select (select count(*) from Venda where Codigo = " + c +
                  "), (select count(*) from VendaDados where CodigoVenda = " + c +
                  "), (select count(*) from pagamentos where NumVenda = " + c + ")")
        .value(0);
  }
  // The values come joined by "|" in the order asked. A sale that does not exist gives an empty
  // text instead of stopping the test.
  QString Coluna(const QString &colunas, int codigo) {
    return Linhas("select " + colunas + " from Venda where Codigo = " + QString::number(codigo)).value(0);
  }
  // p2 stands behind the secondary printer and p3 behind the third. Being members, they exist
  // before SetUp writes their ports to the files and live until the test is over.
  TImpressoraLoopback p2, p3;
};

TEST_F(MesasTest, RegisteringATablePrintsItsTicketsAndStartsTheNextSale) {
  Vender("MARIA");
  Tela().Comando2->setPlainText(QString::fromStdString(p2.Porta()));
  Tela().Comando3->setPlainText(QString::fromStdString(p3.Porta()));
  Item("X-BURGER", 1, 10);
  Item("CHOPP", 2, 7);
  const int mesa = Venda();
  Registrar("4", true);
  EXPECT_EQ(Coluna("Status, Mesa, Valor5, Comanda, Cliente, CFOP1, ObservacaoComercial", mesa),
            "Aberta|4|4|4|JOAO|Vendas|MESA");
  // Each ticket is taken from its own port, so an item sent to the wrong printer shows up as text
  // missing from one or present in the other.
  const std::string cozinha = p2.Recebido(), bar = p3.Recebido();
  EXPECT_NE(cozinha.find("X-BURGER"), std::string::npos) << cozinha;
  EXPECT_EQ(cozinha.find("CHOPP"), std::string::npos);
  EXPECT_NE(bar.find("CHOPP"), std::string::npos) << bar;
  EXPECT_EQ(Linhas("select count(*) from TabMovimento where movimento = 'O usuário MARIA registrou a comanda: " +
                   QString::number(mesa) + " como MESA'"),
            QStringList{"1"});

  const int nova = Venda();
  EXPECT_NE(nova, mesa);
  // coalesce tells a Status that is still null from one that holds a text. The next sale is a
  // plain "Venda" again; registering is what turned the other one into "Vendas".
  EXPECT_EQ(Coluna("coalesce(Status, '(vazio)'), CFOP1", nova), "(vazio)|Venda");
  // A sale started from the screen gets one payment row for each form in TabFormas, unlike a table
  // opened by number, which gets none.
  EXPECT_EQ(Linhas("select count(*) from pagamentos where NumVenda = " + QString::number(nova)),
            Linhas("select count(*) from TabFormas"));
}

TEST_F(MesasTest, ATakenNumberIsAskedAgainAndANumberedSaleIsNotAskedAtAll) {
  Vender();
  const int primeira = Venda();
  Registrar("4");
  const int segunda = Venda();
  // The queue follows the dialogs exactly: the confirmation, the taken number 4, its message, then
  // 7, the customer and the two print questions. One entry out of place would answer the wrong
  // dialog.
  Ok();
  dialogs.QueueInput("4");
  Ok();                       // "Essa mesa já está aberta"
  dialogs.QueueInput("7");
  dialogs.QueueInput("ANA");
  dialogs.QueueAnswer(2);
  dialogs.QueueAnswer(2);
  Tela().RegistrarMesaClick();
  EXPECT_TRUE(Mensagens().contains("Essa mesa já está aberta. Favor escolher outra"));
  EXPECT_EQ(Coluna("Mesa, Cliente", segunda), "7|ANA");

  // Registering the table 4 again: its own number, no questions but the confirmation and the prints.
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {primeira});
  // Forgets the messages of the registrations above, so that the full comparison below covers only
  // this one and would reveal an extra question.
  dialogs.ClearAsked();
  Ok();
  dialogs.QueueAnswer(2);
  dialogs.QueueAnswer(2);
  Tela().RegistrarMesaClick();
  EXPECT_EQ(Mensagens(), (QStringList{"Você deseja mesmo registrar essa venda como mesa?",
                                      "Gostaria de imprimir na impressora secundária?",
                                      "Gostaria de imprimir na impressora Terceária?"}));

  // Cancelling the number uses the call number.
  auto *senha = new QLabel("31", &Tela());
  // The call number is picked up from the label with this object name under the sale screen. The
  // screen is its parent and owns it, so the test does not delete it.
  senha->setObjectName("DBText1");
  const int terceira = Venda();
  Ok();
  dialogs.QueueInputCancel();
  dialogs.QueueInput("BIA");
  dialogs.QueueAnswer(2);
  dialogs.QueueAnswer(2);
  Tela().RegistrarMesaClick();
  EXPECT_EQ(Coluna("Mesa", terceira), "31");
}

TEST_F(MesasTest, OpeningAComandaByNumber) {
  Vender();
  TMesasPage &pagina = *Tela().PaginaMesas;
  for (const char *numero : {"0", "-3"}) {
    dialogs.QueueInput(numero);
    Ok();
    pagina.SpeedAbreMesaClick();
    EXPECT_EQ(Ultima(), "Você deve indicar um valor maior que 0") << numero;
  }
  // The number is read as an integer, so "05" is stored as 5 in all three columns. The empty
  // customer becomes CONSUMIDOR.
  dialogs.QueueInput("05");
  dialogs.QueueInput("");
  dialogs.QueueInput("");
  pagina.SpeedAbreMesaClick();
  const int comanda = Venda();
  EXPECT_EQ(Coluna("Mesa, Valor5, Comanda, Cliente, Status", comanda), "5|5|5|CONSUMIDOR|Aberta");
  EXPECT_EQ(Linhas("select count(*) from pagamentos where NumVenda = " + QString::number(comanda)), QStringList{"0"});

  // A new sale becomes the current one and the list is read again, so that finding comanda 5 below
  // is a real change of sale.
  Tela().inserirClick();
  AbrirListaDeMesas(DM());
  dialogs.QueueInput("5");
  // These two answers are there to have no effect: an existing comanda must keep its Comanda 5 and
  // its customer, even with other values on offer.
  dialogs.QueueInput("9");
  dialogs.QueueInput("OUTRO");
  const int antes = Linhas("select count(*) from Venda").first().toInt();
  pagina.SpeedAbreMesaClick();
  EXPECT_EQ(Venda(), comanda) << "an open number finds its sale";
  EXPECT_EQ(Linhas("select count(*) from Venda").first().toInt(), antes);
  EXPECT_EQ(Coluna("Comanda, Cliente", comanda), "5|CONSUMIDOR");
}

TEST_F(MesasTest, TheOpenByNumberButtonStaysOnThePageWhenTheNumberIsRefused) {
  Vender();
  TMesasPage *pagina = Tela().PaginaMesas;
  Tela().PageControl2->setCurrentWidget(pagina);
  auto *botao = pagina->findChild<QPushButton *>("SpeedAbreMesa");
  ASSERT_NE(botao, nullptr);
  ASSERT_TRUE(botao->isVisible());
  ASSERT_TRUE(botao->isEnabled());
  EXPECT_EQ(botao->text(), "Abrir comanda/mesa por número");
  const int antes = Venda();
  const QString vendas = Linhas("select count(*) from Venda").first();
  struct {
    // An empty numero means that the prompt is cancelled, and a null mensagem that no box is
    // expected. Only then is no Ok queued, since a leftover answer would be taken by the next
    // case.
    const char *numero, *mensagem;
  } recusas[] = {
      {"abc", "'abc' não é um número inteiro válido"},
      {"0", "Você deve indicar um valor maior que 0"},
      {"", nullptr},  // the prompt cancelled
  };
  for (const auto &r : recusas) {
    dialogs.ClearAsked();
    if (*r.numero)
      dialogs.QueueInput(r.numero);
    else
      dialogs.QueueInputCancel();
    if (r.mensagem) Ok();
    QTest::mouseClick(botao, Qt::LeftButton);
    if (r.mensagem) EXPECT_EQ(Ultima(), r.mensagem);
    EXPECT_EQ(Tela().PageControl2->currentWidget(), pagina) << "the page stays after " << r.numero;
    EXPECT_EQ(Venda(), antes);
    EXPECT_EQ(Linhas("select count(*) from Venda").first(), vendas);
  }

  dialogs.QueueInput("12");
  dialogs.QueueInput("");
  dialogs.QueueInput("");
  QTest::mouseClick(botao, Qt::LeftButton);
  EXPECT_EQ(Coluna("Mesa, Status", Venda()), "12|Aberta");
  // Success is the opposite of the refusals above: the page changes only once a comanda has really
  // been opened.
  EXPECT_EQ(Tela().PageControl2->currentIndex(), 0) << "an opened comanda goes to the sale page";
}

TEST_F(MesasTest, TheListOpensAndDeletesTablesAndTheTokenIsAppended) {
  Vender();
  const int inicial = Venda();
  dialogs.QueueInput("12");
  dialogs.QueueInput("");
  dialogs.QueueInput("CARLA");
  Tela().PaginaMesas->SpeedAbreMesaClick();
  const int mesa = Venda();
  Item("CHOPP", 1, 7);
  // The screen goes back to the first sale before the list is shown, because showing the list
  // remembers the current sale. That is the sale a deletion returns to.
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {inicial});
  TMesasPage &pagina = *Tela().PaginaMesas;
  pagina.TabSheet7Show();
  EXPECT_EQ(pagina.Mesas.Lembrada(), QString::number(inicial));
  ASSERT_EQ(pagina.DBCtrlGrid7->rowCount(), 1);
  pagina.DBCtrlGrid7Click();
  EXPECT_EQ(Venda(), mesa);
  EXPECT_EQ(Tela().DBGrid1->rowCount(), 1);

  // The dialog is closed with Esc and gives no number, yet the note is still written, with 0 as
  // its value.
  Quantidade("");
  pagina.Button6Click();
  EXPECT_EQ(Coluna("Observacao", mesa), "->TOKEN: 0") << "Esc still appends the token";
  // 995 characters plus the 12 of "->TOKEN: 123" would make 1007; the result is cut to 1000.
  EXPECT_EQ(ComToken(QString(995, 'x'), "123").size(), 1000);

  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {inicial});
  pagina.TabSheet7Show();
  Ok();
  pagina.SpeedDeletarMesaClick();
  EXPECT_EQ(Ultima(), "Deseja excluir a mesa 12 do cliente CARLA?");
  EXPECT_EQ(Contagens(mesa), "0|1|0") << "the table's row goes; its items are left";
  EXPECT_EQ(Venda(), inicial) << "back to the sale remembered";
  // The only table is gone, so the next message is the notice that none is open. This Ok answers
  // that notice and not a question.
  Ok();
  pagina.TabSheet7Show();
  pagina.SpeedDeletarMesaClick();
  EXPECT_EQ(Ultima(), "Você não possui nenhuma mesa aberta");

  // With no sale at all the token says so, and asks no number.
  DM().AbrirVendaVazia();
  Ok();
  pagina.Button6Click();
  EXPECT_EQ(Ultima(), "Nenhuma venda aberta.");
}

// What another till did to the table between this till's list and its action, and what this till is told.
struct MudancaNoOutroCaixa {
  const char *caso;
  const char *sql;  // :PAR1 the table's Codigo
  const char *mensagem;  // after "A venda N"
};
// Three outcomes that must be told apart: a sale received with its document, a sale still open
// that only gained a NumNFCE, and a cancelled one. The second keeps Status 'Aberta', so looking at
// the status alone would miss it.
const MudancaNoOutroCaixa kMudancas[] = {
    {"received with its NFC-e authorised",
     "update Venda set Status = 'NFCE ENVIADA', NumNFCE = 31, Transmitido = 'Não', "
     "ChaveNFE = '35240112345678000190650010000000311000000310' where Codigo = :PAR1",
     " foi recebida em outro caixa."},
    {"numbered by its F7, no document yet", "update Venda set NumNFCE = 32 where Codigo = :PAR1",
     " foi alterada em outro caixa."},
    {"cancelled", "update Venda set Status = 'Cancelada' where Codigo = :PAR1", " foi cancelada em outro caixa."},
};

TEST_F(MesasTest, ExcluirMesaOverATableAnotherTillChangedDeletesNothingAndSaysWhatBecameOfIt) {
  Vender();
  const int inicial = Venda();
  int numero = 12;
  for (const MudancaNoOutroCaixa &m : kMudancas) {
    const QString n = QString::number(numero++);
    const int mesa = AbrirMesa(n, "CARLA");
    // The table must not be the sale on screen, so that the last checks can tell that the refused
    // deletion left the current sale alone.
    TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {inicial});
    Tela().PageControl2->setCurrentWidget(Tela().PaginaMesas);
    TMesasPage &pagina = *Tela().PaginaMesas;
    ASSERT_EQ(pagina.DBCtrlGrid7->rowCount(), 1) << m.caso;
    // The whole row is compared, not chosen columns: antes and depois must differ to prove that
    // the other till's write arrived, and afterwards the row must still equal depois.
    const QString antes = Linhas("select * from Venda where Codigo = " + QString::number(mesa)).value(0);
    OutroCaixa(m.sql, {mesa});
    const QString depois = Linhas("select * from Venda where Codigo = " + QString::number(mesa)).value(0);
    ASSERT_NE(antes, depois);

    Ok(2);  // the question, then what became of it
    auto *excluir = pagina.findChild<QPushButton *>("SpeedDeletarMesa");
    ASSERT_TRUE(excluir && excluir->isVisible());
    QTest::mouseClick(excluir, Qt::LeftButton);
    EXPECT_EQ(Mensagens().mid(Mensagens().size() - 2),
              (QStringList{"Deseja excluir a mesa " + n + " do cliente CARLA?",
                           "A venda " + QString::number(mesa) + m.mensagem}))
        << m.caso;
    EXPECT_EQ(Contagens(mesa), "1|1|1") << m.caso << ": the row, its items and its payments kept";
    EXPECT_EQ(Linhas("select * from Venda where Codigo = " + QString::number(mesa)).value(0), depois)
        << m.caso << ": as the other till left it";
    // The expected count depends on the case: the numbered table is still open and stays listed,
    // while the received and the cancelled ones drop out.
    EXPECT_EQ(pagina.DBCtrlGrid7->rowCount(), Linhas("select count(*) from Venda where Status = 'Aberta'").value(0).toInt())
        << m.caso << ": the list read again";
    EXPECT_EQ(Venda(), inicial) << m.caso;
    EXPECT_EQ(Tela().PageControl2->currentWidget(), &pagina) << m.caso;
    // Closes this case's table, so that the next one again finds exactly one row in the list.
    Executar("update Venda set Status = 'Fechada' where Codigo = :PAR1", {mesa});
    // Leaving the page matters: Qt signals a page change only when the page really changes, and
    // the next case needs the list to be shown anew.
    Tela().PageControl2->setCurrentIndex(0);
  }
}

TEST_F(MesasTest, RegisteringASaleAnotherTillReceivedSinceLeavesItAsThatTillLeftIt) {
  Vender("MARIA");
  const int venda = Venda();
  Item("X-BURGER", 1, 10);
  // The sale is billed after this screen loaded it and before the registration, so the copy in
  // memory still looks open and only a fresh look at the database can tell.
  OutroCaixa("update Venda set Status = 'Faturada', Transmitido = 'Não' where Codigo = :PAR1", {venda});
  Ok();
  dialogs.QueueInput("12");
  dialogs.QueueInput("JOAO");
  Ok();  // what became of it
  auto *registrar = Tela().findChild<QAction *>("RegistrarMesa1");
  ASSERT_TRUE(registrar);
  registrar->trigger();
  EXPECT_EQ(Ultima(), "A venda " + QString::number(venda) + " foi recebida em outro caixa.");
  // Mesa and Valor5 stay empty and the customer stays CONSUMIDOR although 12 and JOAO were typed:
  // the refusal comes before any column is written.
  EXPECT_EQ(Coluna("Status, Transmitido, Mesa, Valor5, Cliente", venda), "Faturada|Não|||CONSUMIDOR");
  EXPECT_EQ(Venda(), venda) << "no next sale opened";
  EXPECT_TRUE(Linhas("select movimento from TabMovimento where movimento like '%como MESA%'").isEmpty());
}

TEST_F(MesasTest, MovingATableAnotherTillChangedMovesNothing) {
  Vender("MARIA");
  struct Caso {
    const char *caso;
    const char *sql;  // :PAR1 table 4's Codigo
    // Empty in the first case, because its message contains the number of a sale that does not
    // exist yet; the loop builds it once table 4 is open.
    QString mensagem;
    int gradeDepois;  // the window's list after the refusal
  };
  const Caso casos[] = {
      {"table 4 received", "update Venda set Status = 'Faturada', Transmitido = 'Não' where Codigo = :PAR1", {}, 1},
      {"table 9 opened",
       "insert into Venda (Status, Mesa, Comanda, Valor5, Observacao) values ('Aberta', '9', '9', 9, :PAR1)",
       "Você não pode transferir mesa inteira para mesa já existente", 2},
  };
  for (const Caso &c : casos) {
    // The first case leaves a billed table and the second an extra open one. Both kinds are
    // removed and the list read again, so that each case starts with just tables 4 and 7.
    Executar("delete from Venda where Status in ('Aberta', 'Faturada')");
    AbrirListaDeMesas(DM());
    const int quatro = AbrirMesa("4", "");
    AbrirMesa("7", "");
    const QString mensagem = c.mensagem.isEmpty() ? "A venda " + QString::number(quatro) + " foi recebida em outro caixa."
                                                  : c.mensagem;
    // Stays at -1 if the window never opens, which matches neither expected count.
    int grade = -1;
    QueueModal([&](QDialog &d) {
      auto &t = dynamic_cast<TFrmtransfere &>(d);
      t.show();
      // A list entry starts with the table number and a line break. Including the break keeps 4
      // from also matching 40.
      for (int i = 0; i < t.Grade->count(); ++i)
        if (t.Grade->item(i)->text().startsWith("4\n")) t.Grade->setCurrentRow(i);
      // The other till writes when the list is already filled and the table chosen, just before
      // the button. An earlier write would be seen by the list and would not test the second look.
      OutroCaixa(c.sql, {quatro});
      t.SP1->setValue(9);
      Ok();
      QTest::mouseClick(t.Button1, Qt::LeftButton);
      EXPECT_TRUE(t.isVisible()) << c.caso << ": the window stays";
      grade = t.Grade->count();
      t.reject();
      return t.result();
    });
    Tela().PaginaMesas->SpeedtransferClick();
    EXPECT_EQ(Ultima(), mensagem) << c.caso;
    EXPECT_EQ(Coluna("Mesa, Comanda, Valor5", quatro), "4|4|4") << c.caso;
    EXPECT_EQ(grade, c.gradeDepois) << c.caso;
    EXPECT_TRUE(Linhas("select movimento from TabMovimento where movimento like '%transferiu%'").isEmpty()) << c.caso;
  }
}

TEST_F(MesasTest, MovingAWholeTable) {
  Vender("MARIA");
  for (const char *n : {"4", "7"}) {
    dialogs.QueueInput(n);
    dialogs.QueueInput("");
    dialogs.QueueInput("");
    Tela().PaginaMesas->SpeedAbreMesaClick();
  }
  // Runs one transfer through the window and closes it in either case. A refusal is recognised by
  // the window still being open or not accepted; the target number must then be red, and reject()
  // ends the window.
  auto transferir = [&](const QString &origem, int destino) {
    QueueModal([=](QDialog &d) {
      auto &t = dynamic_cast<TFrmtransfere &>(d);
      t.FormActivate();
      for (int i = 0; i < t.Grade->count(); ++i)
        if (t.Grade->item(i)->text().startsWith(origem + "\n")) t.Grade->setCurrentRow(i);
      t.SP1->setValue(destino);
      t.Button1Click();
      const int r = t.result();
      if (t.isVisible() || r != QDialog::Accepted) {
        EXPECT_EQ(t.SP1->styleSheet(), "color: red;");
        t.reject();
      }
      return t.result();
    });
    Tela().PaginaMesas->SpeedtransferClick();
  };
  // 7 is taken by another table and 4 is the table itself; moving to its own number is refused
  // like any other taken number.
  for (int destino : {7, 4}) {
    Ok();
    transferir("4", destino);
    EXPECT_EQ(Ultima(), "Você não pode transferir mesa inteira para mesa já existente") << destino;
  }
  EXPECT_EQ(Linhas("select Mesa from Venda where Status = 'Aberta' order by Valor5"), (QStringList{"4", "7"}));
  transferir("4", 9);
  // The move changes Mesa, Comanda and Valor5 together, so that the number, the comanda and the
  // sort key agree. Table 7 is untouched.
  EXPECT_EQ(Linhas("select Mesa, Comanda, Valor5 from Venda where Status = 'Aberta' order by Valor5"),
            (QStringList{"7|7|7", "9|9|9"}));
  EXPECT_EQ(Linhas("select movimento from TabMovimento where movimento like '%transferiu%'"),
            QStringList{"MARIA transferiu a mesa 4 para a mesa: 9"});
  EXPECT_EQ(DM().Venda.FieldByName("Mesa").AsString(), "7") << "the sale on screen before the window is back";
}

TEST_F(MesasTest, EnterTypesTheTargetAndTransfers) {
  Vender("MARIA");
  dialogs.QueueInput("4");
  dialogs.QueueInput("");
  dialogs.QueueInput("");
  Tela().PaginaMesas->SpeedAbreMesaClick();
  QueueModal([](QDialog &d) {
    auto &t = dynamic_cast<TFrmtransfere &>(d);
    t.show();
    t.activateWindow();
    t.SP1->setFocus();
    // Selecting the text first makes the typed 12 replace the number shown in the box instead of
    // being added to its digits.
    t.SP1->selectAll();
    QTest::keyClicks(t.SP1, "12");
    QTest::keyClick(t.SP1, Qt::Key_Return);
    EXPECT_EQ(t.focusWidget(), t.Button1) << "Enter in the number moves to the button";
    QTest::keyClick(t.Button1, Qt::Key_Return);
    EXPECT_FALSE(t.isVisible()) << "Enter on the button transfers and closes";
    const int r = t.result();
    t.hide();
    return r;
  });
  Tela().PaginaMesas->SpeedtransferClick();
  EXPECT_EQ(Linhas("select Mesa, Comanda, Valor5 from Venda where Status = 'Aberta'"), QStringList{"12|12|12"});
}

TEST_F(MesasTest, AProductionPortNamingTheDatabaseIsRefusedAndTheDatabaseKeepsItsLocks) {
  const std::filesystem::path banco = dir / "pdv.db";
  const std::string caminho = banco.string();
  Vender("MARIA");
  // Counts the locks on the database and its shared memory. POSIX record locks are dropped as soon
  // as the process closes any descriptor of the file, so merely opening and closing it as a
  // printer port would lower this count.
  const auto travas = [&] { return testsupport::LocksHeld(banco) + testsupport::LocksHeld(dir / "pdv.db-shm"); };
  const int antes = travas();
  // With no lock held at the start, the later comparison would pass as 0 = 0 and prove nothing.
  ASSERT_GT(antes, 0);
  // The device files of LPT1 and COM1 linked to the database's files.
  devtest::DeviceRootScope portas;
  portas.Link("lp0", caminho);
  portas.Link("ttyS0", caminho + "-shm");
  struct {
    const char *nome;
    // porta is what the shop configures and arquivo the path the message must name. Prefixes such
    // as FILE: and USB: are removed, while a device is named by its own link and not by the
    // database file behind it.
    std::string porta, arquivo;
  } casos[] = {
      {"the database by its path", caminho, caminho},
      {"a file port", "FILE:" + caminho, caminho},
      {"its write-ahead log", caminho + "-wal", caminho + "-wal"},
      {"a USB port naming the database", "USB:" + caminho, caminho},
      {"a USB port naming its write-ahead log", "USB:" + caminho + "-wal", caminho + "-wal"},
      {"a USB port naming its shared memory", "USB:" + caminho + "-shm", caminho + "-shm"},
      {"a serial port by the database's path", "\\\\.\\" + caminho, caminho},
      {"a parallel port whose device is the database", "LPT1", (portas / "lp0").string()},
      {"a serial port whose device is its shared memory", "COM1", (portas / "ttyS0").string()},
  };
  int numero = 4;
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    // In write-ahead mode the sale's writes go to the log, and the database file keeps its bytes.
    const std::string bytes = testsupport::BytesOf(banco);
    WriteValueFile("Localcomanda2.txt", c.porta);
    QEvent ativa(QEvent::WindowActivate);  // the sale screen reads the printers' ports when it comes to the front
    QApplication::sendEvent(&Tela(), &ativa);
    // Makes sure the screen has really taken this port; otherwise the case would run with the
    // previous one and still look right.
    ASSERT_EQ(Tela().Comando2->toPlainText().trimmed().toStdString(), c.porta);
    Item("X-BURGER", 1, 10);
    const int mesa = Venda();
    dialogs.ClearAsked();
    // Ctrl+M: the table, its number and customer, printed on the secondary printer only.
    Ok();
    dialogs.QueueInput(QString::number(numero++));
    dialogs.QueueInput("JOAO");
    // Yes to the secondary printer, whose port is the refused one. After the message the third
    // printer is still asked about, so a refusal does not end the registration.
    dialogs.QueueAnswer(1);
    Ok();  // the refusal
    dialogs.QueueAnswer(2);
    QTest::keyClick(Tela().DBEdit6, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(Mensagens().contains(QString::fromStdString(
        "O arquivo \"" + c.arquivo + "\" é do banco de dados e não pode ser usado como porta.")))
        << Mensagens().join("\n").toStdString();
    EXPECT_EQ(travas(), antes);
    ASSERT_TRUE(std::filesystem::exists(banco));
    EXPECT_EQ(testsupport::BytesOf(banco), bytes);
    // The log and the shared memory change with the sale's own writes and cannot be compared byte
    // by byte, so they are searched for the ticket's text instead.
    for (const char *arquivo : {"pdv.db-wal", "pdv.db-shm"})
      EXPECT_EQ(testsupport::BytesOf(dir / arquivo).find("COMANDA"), std::string::npos) << arquivo;
    EXPECT_EQ(Coluna("Mesa", mesa), QString::number(numero - 1)) << "the table stays registered";
    // An item that was printed is marked with '*' in Local. None may be marked here, or the
    // kitchen would miss an order that counts as sent.
    EXPECT_EQ(Linhas("select count(*) from VendaDados where CodigoVenda = " + QString::number(mesa) +
                     " and Local = '*'"),
              QStringList{"0"})
        << "nothing was printed";
  }
}

}  // namespace
