// The order-command window (F3): commands into the selected item or as items of their own, the list kept.
#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/db_navigator.h"
#include "app/frm_comandos.h"
#include "data/dm1.h"
#include "orders/commands.h"
#include "orders_fixture.h"
#include "platform/program_files.h"
#include "support/grid_clicks.h"

namespace {

// Tests the command window through what it leaves in two tables: VendaDados for the sale's items
// and Comandos for the list itself. Most sale tests put a line in the sale with Item, then call
// Comandos, which queues the window's script before ComandosClick opens it. The navigator tests
// build the window directly and keep it open between steps, so they can compare the grid with the
// stored rows. SetUp replaces the command list before each test, and row numbers in the tests
// refer to that list in its sorted order.
class OrderCommandsTest : public OrdersTest {
 protected:
  // Sorted by ordenacao and then by text, the rows are 0 SEM CEBOLA, 1 BEM PASSADO, 2 A PARTE and
  // 3 EMBALAGEM. The last two share position 3 on purpose, to test the tie.
  void SetUp() override {
    Executar("delete from Comandos");
    Executar("insert into Comandos (Comando, Valor, ordenacao) values ('SEM CEBOLA', 2, 1)");
    Executar("insert into Comandos (Comando, Valor, ordenacao) values ('BEM PASSADO', 3, 2)");
    Executar("insert into Comandos (Comando, Valor, ordenacao) values ('EMBALAGEM', 3.5, 3)");
    Executar("insert into Comandos (Comando, Valor, ordenacao) values ('A PARTE', 0, 3)");
  }
  // Writes the line straight into the table, past the sale screen's own checks, which allows
  // states such as a zero price or an already printed item (`local` "*"). No product code is
  // stored.
  void Item(const QString &descricao, double quant, double unit, const QString &local = {}) {
    Executar("insert into VendaDados (CodigoVenda, Descricao, Quant, ValorUnit, ValorTotal, Local) values "
             "(:PAR1, :PAR2, :PAR3, :PAR4, :PAR5, :PAR6)",
             {Venda(), descricao, quant, unit, quant * unit, local});
    // The grid has to reload before rowCount is read, or the last row would not be the item just
    // inserted.
    Tela().SQL();
    Tela().DBGrid1->setCurrentCell(Tela().DBGrid1->rowCount() - 1, 0);  // the operator selects the new item
  }
  // F3 with the commands `linhas` selected and "Incluir no produto" as given, then OK (or Enter).
  void Comandos(const QList<int> &linhas, bool incluir, bool enter = false) {
    // Queued first, because ComandosClick opens the window and waits for its answer.
    QueueModal([=](QDialog &d) {
      auto &c = dynamic_cast<TFrmComandos &>(d);
      // FormShow sets CheckBox1 from Marca.txt, so the test's own choice has to come after it.
      c.FormShow();
      c.CheckBox1->setChecked(incluir);
      // Select without Clear adds each row to the selection, so several rows stay selected
      // together.
      for (int l : linhas)
        c.DBGrid1->selectionModel()->select(c.DBGrid1->model()->index(l, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
      if (enter)
        QTest::keyClick(c.DBGrid1, Qt::Key_Return);
      else
        c.SpeedButton2Click();
      // Read before reject(), which would overwrite the result with Rejected.
      const int r = c.result();
      if (c.isVisible()) c.reject();
      return r;
    });
    Tela().ComandosClick();
  }
  // Changes the right in the table for every user, then reopens the dataset, which would otherwise
  // keep the old value. Reopening loses the position, so ADMIN is located again.
  void Direito(const char *indicesParcelas) {
    Executar("update Cad_usu set IndicesParcelas = :PAR1", {QString(indicesParcelas)});
    DM().Usuario.Close();
    DM().Usuario.Open();
    DM().Usuario.Locate("Usuario", "ADMIN");
  }
  // The navigator's button, found on the window by its name, as the operator sees it.
  static QPushButton *Nav(TFrmComandos &c, const char *nome) {
    auto *b = c.findChild<TDBNavigator *>("DBNavigator1")->findChild<QPushButton *>(nome);
    EXPECT_TRUE(b && b->isVisible()) << nome;
    return b;
  }
  static void Clicar(TFrmComandos &c, const char *nome) {
    QPushButton *b = Nav(c, nome);
    // Qt delivers no click to a disabled button, so without this check the test would fail later,
    // at a step that looks unrelated.
    ASSERT_TRUE(b->isEnabled()) << nome;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // The cell editor the operator types in.
  static QLineEdit *Editor(TFrmComandos &c) {
    // indexWidget returns the editor open on the current cell, or null when none is open; the
    // cancel test relies on the null.
    return qobject_cast<QLineEdit *>(c.DBGrid1->indexWidget(c.DBGrid1->currentIndex()));
  }
  static void Digitar(TFrmComandos &c, const QString &texto) {
    QLineEdit *editor = Editor(c);
    ASSERT_TRUE(editor) << "a cell open for typing";
    editor->selectAll();
    QTest::keyClicks(editor, texto);
  }
  // Reads the table and not the grid, which is how the tests tell a posted change from one still
  // waiting in its cell.
  QStringList Gravados() { return Linhas("select Comando, Valor from Comandos order by ordenacao, Comando"); }
};

TEST_F(OrderCommandsTest, CommandsIncludedIntoTheItemGrowItsTotalAndQuantity) {
  Vender();
  Item("X-BURGER", 1, 10);
  // The unit price stays and the quantity absorbs the commands: 10 + 2 + 3 = 15, and 15 / 10 =
  // 1,5.
  Comandos({1, 0}, true);
  EXPECT_EQ(ItensCompletos(), QStringList{"X-BURGER|1,5|10|15| - SEM CEBOLA - BEM PASSADO"})
      << "in list order, whatever the selection order";
  EXPECT_EQ(Linhas("select TotalGeral from Venda where Codigo = " + QString::number(Venda())), QStringList{"15"});

  // The new quantity is the total divided by the unit price, so an item priced at zero has none
  // and must be refused.
  Item("BATATA", 1, 0);
  Ok();
  Comandos({0}, true);
  EXPECT_EQ(Ultima(), "Não é possível incluir comandos em um item sem valor unitário");
  EXPECT_EQ(ItensCompletos().last(), "BATATA|1|0|0|") << "untouched";

  Item("SUCO", 1, 5, "*");
  Ok();
  // Confirms with Enter instead of OK, so the refusal is checked on the keyboard path too.
  Comandos({0}, true, true);
  EXPECT_EQ(Ultima(), "Você não pode adicionar comandos em um item já impresso");
  EXPECT_EQ(ItensCompletos().last(), "SUCO|1|5|5|");
}

// A window that borrowed the sale's items may have left them on another row: the commands go to the item whose
// line the operator chose.
TEST_F(OrderCommandsTest, CommandsIncludedGoToTheItemWhoseLineIsChosen) {
  Vender();
  Item("X-BURGER", 1, 10);
  Item("SUCO", 1, 5);
  ASSERT_TRUE(testsupport::ClicarLinha(Tela().DBGrid1, 2, "X-BURGER"));
  // Moves the dataset to SUCO while the grid stays on X-BURGER. If the window followed the
  // dataset, the 2,00 would land on SUCO instead of making 12 / 10 = 1,2.
  DM().VendaDados.Last();
  Comandos({0}, true);
  EXPECT_EQ(ItensCompletos(), (QStringList{"X-BURGER|1,2|10|12| - SEM CEBOLA", "SUCO|1|5|5|"}));
}

TEST_F(OrderCommandsTest, CommandsAddedAsItemsAskTheirQuantity) {
  Vender();
  const int produto = Produto("X-BURGER", "789", "12", "10");
  // The sale has no item yet, so the command takes its product from this dataset.
  TDM1::Reopen(DM().CadProd, "Select * from Cad_prod where Indice =:PAR1", {produto});  // the product looked up
  dialogs.QueueInput("2");
  // Row 3 is EMBALAGEM at 3,50; with the quantity 2 queued above, the new item totals 7.
  Comandos({3}, false);
  EXPECT_EQ(ItensCompletos().last(), "EMBALAGEM|2|3,5|7|(IA)");
  EXPECT_EQ(Linhas("select CodigoProduto from VendaDados where Descricao = 'EMBALAGEM'"),
            QStringList{QString::number(produto)})
      << "under the product last looked up";
  EXPECT_TRUE(Mensagens().contains("Digite a quantidade desse item"));

  const int antes = ItensCompletos().size();
  Comandos({}, false);
  EXPECT_EQ(ItensCompletos().size(), antes) << "nothing selected: nothing added";

  // A sale marked as transmitted takes no more commands, so the item count must stay where it was.
  Executar("update Venda set Transmitido = 'Sim' where Codigo = :PAR1", {Venda()});
  Ok();
  Comandos({0}, false);
  EXPECT_EQ(Ultima(), "Comanda em status de transmição");
  EXPECT_EQ(ItensCompletos().size(), antes);
}

// A command added as an item of its own carries the product of the item it was added to, wherever the product
// dataset stands (here on no row, as a look-up that found nothing leaves it): the sale's NFC-e declares it.
TEST_F(OrderCommandsTest, CommandsAddedAsItemsCarryTheProductOfTheChosenItem) {
  Vender();
  const QString xsalada = Linhas("select Indice from Cad_prod where Descricao = 'X-SALADA'").value(0);
  const QString pao = Linhas("select Indice from Cad_prod where Descricao = 'PÃO DE QUEIJO'").value(0);
  // Qualified because this fixture's own Digitar, which types into a command cell, hides the
  // sale's.
  SaleTest::Digitar("10");
  SaleTest::Digitar("11");
  ASSERT_TRUE(testsupport::ClicarLinha(Tela().DBGrid1, 2, "X-SALADA"));
  // No product has the index -1, so the dataset is left empty and the product can come only from
  // the chosen item.
  TDM1::Reopen(DM().CadProd, "Select * from Cad_prod where Indice =:PAR1", {-1});
  dialogs.QueueInput("1");
  Comandos({1}, false);  // BEM PASSADO
  ASSERT_TRUE(testsupport::ClicarLinha(Tela().DBGrid1, 2, "PÃO DE QUEIJO"));
  // The second command goes in by a click on its cell instead of by selection and OK, so both ways
  // of adding are checked for the product.
  QueueModal([](QDialog &d) {
    auto &c = dynamic_cast<TFrmComandos &>(d);
    c.show();
    c.DBGrid1->setCurrentCell(0, 1);  // SEM CEBOLA
    c.DBGrid1CellClick(false);
    return int(QDialog::Accepted);
  });
  Tela().ComandosClick();
  // ClassFiscal records the way in: "(IA)" for commands selected and confirmed with OK, "(A)" for
  // the single one clicked. Each carries the code of the item chosen at the time, not of the last
  // one sold.
  EXPECT_EQ(Linhas("select Descricao, ClassFiscal, CodigoProduto from VendaDados where CodigoVenda = " +
                   QString::number(Venda()) + " order by CodigoItem"),
            (QStringList{"X-SALADA||" + xsalada, "PÃO DE QUEIJO||" + pao, "BEM PASSADO|(IA)|" + xsalada,
                         "SEM CEBOLA|(A)|" + pao}));
}

TEST_F(OrderCommandsTest, TheListIsFilteredEditedWithTheRightAndTheSingleCommand) {
  Vender();
  Item("X-BURGER", 2, 10);
  WriteValueFile("Marca.txt", "");
  // Without this right only the sort position, column 0, can be edited; the flags checked below
  // show it.
  Executar("update Cad_usu set IndicesParcelas = 'Não'");
  DM().Usuario.Close();
  DM().Usuario.Open();
  DM().Usuario.Locate("Usuario", "ADMIN");
  QueueModal([&](QDialog &d) -> int {
    auto &c = dynamic_cast<TFrmComandos &>(d);
    c.FormShow();
    EXPECT_TRUE(c.CheckBox1->isChecked()) << "Marca.txt";
    EXPECT_EQ(c.DBGrid1->rowCount(), 4);
    EXPECT_EQ(c.DBGrid1->item(3, 1)->text(), "EMBALAGEM") << "ties by text";
    EXPECT_FALSE(c.DBGrid1->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(c.DBGrid1->item(0, 0)->flags() & Qt::ItemIsEditable);
    // As an SQL wildcard this would match all four commands, so an empty list shows that it is
    // taken literally.
    QTest::keyClicks(c.Edit1, "%");
    EXPECT_EQ(c.DBGrid1->rowCount(), 0) << "a percent sign is matched as itself";
    c.Edit1->clear();
    QTest::keyClicks(c.Edit1, "pass");
    EXPECT_EQ(c.DBGrid1->rowCount(), 1);
    // The filter leaves BEM PASSADO alone on row 0. Position 9 moves it behind the two commands at
    // 3, so it is on row 3 once the whole list is back.
    c.DBGrid1->item(0, 0)->setText("9");
    c.Edit1->clear();
    // clear() sends no key event, so the handler that reloads the list is called by hand.
    c.Edit1KeyUp();
    EXPECT_EQ(c.DBGrid1->item(3, 1)->text(), "BEM PASSADO");
    c.DBGrid1->setCurrentCell(0, 1);
    // A single command included by click raises the unit price and leaves the quantity: 10 + 2 =
    // 12, times 2 is 24. Commands included through OK raise the quantity instead.
    c.DBGrid1CellClick(true);
    return int(QDialog::Accepted);
  });
  Tela().ComandosClick();
  EXPECT_EQ(ItensCompletos(), QStringList{"X-BURGER|2|12|24| - SEM CEBOLA"}) << "the single command raises the price";

  Executar("update Cad_usu set IndicesParcelas = 'Sim'");
  DM().Usuario.Close();
  DM().Usuario.Open();
  DM().Usuario.Locate("Usuario", "ADMIN");
  QueueModal([&](QDialog &d) -> int {
    auto &c = dynamic_cast<TFrmComandos &>(d);
    c.FormShow();
    // With the right granted, the text and the price can be changed, and the click below must add
    // the item with the new values.
    c.DBGrid1->item(0, 1)->setText("sem sal é ótimo");
    c.DBGrid1->item(0, 2)->setText("1,25");
    c.DBGrid1->setCurrentCell(0, 1);
    c.DBGrid1CellClick(false);
    return int(QDialog::Accepted);
  });
  Tela().ComandosClick();
  // Upper-casing reaches only the unaccented letters, so é and ó stay as typed.
  EXPECT_EQ(Linhas("select Comando, Valor from Comandos where ordenacao = 1"), QStringList{"SEM SAL é óTIMO|1,25"});
  EXPECT_EQ(ItensCompletos().last(), "SEM SAL é óTIMO|1|1,25|1,25|(A)");
}

TEST_F(OrderCommandsTest, TheNavigatorCancelsAMistypedCommandAndPostsAGoodOne) {
  Direito("Sim");
  const QStringList antes = Gravados();
  // Shown without a modal loop, so the test can look at the buttons and the table between clicks.
  TFrmComandos c(Tela().Pedidos());
  c.show();
  // On the first command: no way back, nothing to post or cancel yet.
  for (auto [nome, ligado] : std::initializer_list<std::pair<const char *, bool>>{
           {"nbFirst", false}, {"nbPrior", false}, {"nbNext", true}, {"nbLast", true}, {"nbInsert", true},
           {"nbDelete", true}, {"nbEdit", true}, {"nbPost", false}, {"nbCancel", false}, {"nbRefresh", true}})
    EXPECT_EQ(Nav(c, nome)->isEnabled(), ligado) << nome;
  EXPECT_EQ(Nav(c, "nbCancel")->toolTip(), "Cancelar alterações");

  Clicar(c, "nbLast");
  EXPECT_EQ(c.DBGrid1->currentRow(), 3);
  EXPECT_FALSE(Nav(c, "nbNext")->isEnabled());
  Clicar(c, "nbPrior");
  EXPECT_EQ(c.DBGrid1->currentRow(), 2);
  Clicar(c, "nbFirst");
  EXPECT_EQ(c.DBGrid1->currentRow(), 0);

  // A command mistyped in its cell is taken back before it is posted, editor open or text already in the cell.
  Clicar(c, "nbEdit");
  EXPECT_TRUE(Nav(c, "nbPost")->isEnabled());
  Digitar(c, "SEM CEBOLAAA");
  Clicar(c, "nbCancel");
  EXPECT_EQ(Editor(c), nullptr);
  EXPECT_EQ(c.DBGrid1->item(0, 1)->text(), "SEM CEBOLA");
  // Set on the cell without an editor, this is the second state Cancel must undo: text already in
  // the grid but not yet in the table.
  c.DBGrid1->item(0, 2)->setText("20,00");  // a price committed in its cell
  EXPECT_TRUE(Nav(c, "nbCancel")->isEnabled()) << "the row waits for a post";
  EXPECT_EQ(Gravados(), antes);
  Clicar(c, "nbCancel");
  EXPECT_EQ(c.DBGrid1->item(0, 2)->text(), "2,00");
  EXPECT_FALSE(Nav(c, "nbPost")->isEnabled());
  EXPECT_EQ(Gravados(), antes);

  // The good one is posted.
  Clicar(c, "nbEdit");
  Digitar(c, "sem cebola roxa");
  Clicar(c, "nbPost");
  EXPECT_EQ(Linhas("select Comando from Comandos where ordenacao = 1"), QStringList{"SEM CEBOLA ROXA"});
  EXPECT_FALSE(Nav(c, "nbCancel")->isEnabled());

  // A new command: cancelled it leaves nothing; an empty one is refused; typed and posted it stays.
  Clicar(c, "nbInsert");
  EXPECT_EQ(c.DBGrid1->rowCount(), 5);
  Clicar(c, "nbCancel");
  EXPECT_EQ(c.DBGrid1->rowCount(), 4);
  EXPECT_EQ(Linhas("select count(*) from Comandos"), QStringList{"4"});
  Clicar(c, "nbInsert");
  Ok();
  // The refused row stays open for typing, so the next step types into it without another Edit.
  Clicar(c, "nbPost");
  EXPECT_EQ(Ultima(), "Digite o texto do comando antes de gravá-lo.");
  Digitar(c, "sem gelo");
  Clicar(c, "nbPost");
  // Price and position were left alone, and both are stored as 0.
  EXPECT_EQ(Linhas("select Comando, Valor, ordenacao from Comandos where Comando = 'SEM GELO'"),
            QStringList{"SEM GELO|0|0"});

  // Leaving a row posts it, as the grid does; the list reloads on the same command.
  Clicar(c, "nbFirst");
  // SEM GELO has position 0, yet row 0 is still SEM CEBOLA ROXA: posting does not sort the grid
  // again, only a reload does.
  c.DBGrid1->item(0, 2)->setText("2,50");
  Clicar(c, "nbNext");
  EXPECT_EQ(Linhas("select Valor from Comandos where Comando = 'SEM CEBOLA ROXA'"), QStringList{"2,5"});
  // Inserted behind the window's back at position 0, this row shifts the others on reload. Keeping
  // the same row number would then land on another command, so the window has to find the current
  // one again.
  Executar("insert into Comandos (Comando, Valor, ordenacao) values ('GELO À PARTE', 0, 0)");
  const QString atual = c.DBGrid1->item(c.DBGrid1->currentRow(), 1)->text();
  Clicar(c, "nbRefresh");
  EXPECT_EQ(c.DBGrid1->rowCount(), 6);
  EXPECT_EQ(c.DBGrid1->item(c.DBGrid1->currentRow(), 1)->text(), atual);

  // Deleting asks for confirmation, so the answer must be waiting before the click.
  dialogs.QueueAnswer(DialogResult::Ok);
  Clicar(c, "nbDelete");
  EXPECT_EQ(Linhas("select count(*) from Comandos where Comando = '" + atual + "'"), QStringList{"0"});

  // Closed without OK, what waits for a post is dropped.
  c.DBGrid1->item(0, 1)->setText("ESQUECIDO");
  QTest::keyClick(c.DBGrid1, Qt::Key_Escape);
  EXPECT_FALSE(c.isVisible());
  EXPECT_TRUE(Linhas("select * from Comandos where Comando = 'ESQUECIDO'").isEmpty());
}

TEST_F(OrderCommandsTest, WithoutTheRightTheNavigatorNeitherAddsNorDeletesCommands) {
  Direito("Não");
  TFrmComandos c(Tela().Pedidos());
  c.show();
  EXPECT_FALSE(Nav(c, "nbInsert")->isEnabled());
  EXPECT_FALSE(Nav(c, "nbDelete")->isEnabled());
  // Edit opens the first column the operator may change: the command's text with the right, the
  // sort position without it.
  Clicar(c, "nbEdit");
  ASSERT_TRUE(Editor(c));
  EXPECT_EQ(c.DBGrid1->currentColumn(), 0) << "the sort position, the one column the operator may change";
  Digitar(c, "7");
  Clicar(c, "nbPost");
  EXPECT_EQ(Linhas("select ordenacao from Comandos where Comando = 'SEM CEBOLA'"), QStringList{"7"});
}

TEST_F(OrderCommandsTest, TheKeyboardButtonStartsOnlyAConfiguredProgram) {
  TFrmComandos janela(Tela().Pedidos());
  Ok();
  janela.SpeedTecClick();
  EXPECT_EQ(Ultima(), "Nenhum teclado virtual configurado. Indique o programa do teclado em Teclado.txt.");
  // This program exits at once and shows nothing, so the start can be tested without leaving a
  // keyboard running.
  WriteValueFile("Teclado.txt", "/bin/true");
  dialogs.ClearAsked();
  janela.SpeedTecClick();
  EXPECT_TRUE(Mensagens().isEmpty());
}

TEST_F(OrderCommandsTest, TheColumnCaptionsReadWholeInTheGridsLargeType) {
  TEstiloDoCaixa estilo;
  TFrmComandos janela(Tela().Pedidos());
  janela.show();
  QHeaderView *cabecalho = janela.DBGrid1->horizontalHeader();
  // sectionSizeHint is the width a caption needs; a narrower column would cut it short.
  for (int c = 0; c < janela.DBGrid1->columnCount(); ++c)
    EXPECT_GE(janela.DBGrid1->columnWidth(c), cabecalho->sectionSizeHint(c))
        << janela.DBGrid1->horizontalHeaderItem(c)->text().toStdString();
  // The header's length is the sum of its columns, so staying within the viewport means no
  // sideways scrolling.
  EXPECT_LE(cabecalho->length(), janela.DBGrid1->viewport()->width()) << "all three on view";
}

}  // namespace
