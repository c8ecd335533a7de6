// Changes to the current item (Alt+P, Ctrl+Alt+P, Ctrl+Shift+P, "Acrescentar valor"), the discount buttons, and
// the lock of a paid sale on every road of the item windows.
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "app/frm_adicionais.h"
#include "app/frm_consulta_preco.h"
#include "app/frm_escolha_prod_venda.h"
#include "app/frm_quantidade.h"
#include "app/item_pricing.h"
#include "data/dm1.h"
#include "item_windows_fixture.h"
#include "platform/program_files.h"
#include "support/grid_clicks.h"

namespace {

// Tests that type 40 and 41 start with one bread at 2,50 and one milk at 10,00. Itens() lists each
// line as name, quantity, unit price and total, so "LEITE|1|10|10" is one milk for 10.
class AlteracoesTest : public ItemWindowsTest {
 protected:
  void SetUp() override {
    // Written before any test opens the sale screen. Without this flag the three change actions
    // are disabled, as the test that deletes it shows.
    CreateFlag("MP.txt");
    pao = Produto("PAO FRANCES", "", "40", "2.50");
    leite = Produto("LEITE", "", "41", "10.00");
  }
  // The price dialog answered with `texto`; `antes` sees the sale before.
  std::function<int(QDialog &)> Preco(const QString &texto, std::function<void()> antes = {}) {
    // The returned handler runs long after Preco() has ended, so it captures by copy. Quantity and
    // price share the TFrmQuantidade window, and only the text of Label1 tells which of the two is
    // being asked.
    auto responder = Quantidade(texto);
    return [=](QDialog &d) {
      auto *q = qobject_cast<TFrmQuantidade *>(&d);
      EXPECT_TRUE(q && q->Label1->text() == "Preço") << "the price is asked";
      // Runs while the price is still unanswered, which lets a test look at the sale between the
      // two steps of one command.
      if (antes) antes();
      return responder(d);
    };
  }
  // With the reader box unchecked a typed code waits for its quantity, so the quantity is typed in
  // DBEdit8 and confirmed there. Item("41", "4") adds four milks in one line.
  void Item(const QString &codigo, const QString &quantidade) {
    Tela().CHLeitor->setChecked(false);
    Digitar(codigo);
    QTest::keyClicks(Tela().DBEdit8, quantidade);
    QTest::keyClick(Tela().DBEdit8, Qt::Key_Return);
  }
  int pao = 0, leite = 0;
};

TEST_F(AlteracoesTest, AltPChangesTheQuantityOfTheChosenItemThenAsksItsPrice) {
  Vender();
  Digitar("40");
  Digitar("41");
  ASSERT_TRUE(testsupport::ClicarLinha(Tela().DBGrid1, 2, "PAO FRANCES"));  // the bread, chosen in the list
  // A single Alt+P opens two dialogs one after the other, so both answers are queued in that order
  // before the key is pressed.
  QueueModal(Quantidade("3"));
  QueueModal(Preco("2,00", [&] {
    EXPECT_EQ(Itens(), (QStringList{"PAO FRANCES|3|2,5|7,5", "LEITE|1|10|10"})) << "posted before the price";
    const QModelIndexList linhas = Tela().DBGrid1->selectionModel()->selectedRows();
    EXPECT_EQ(linhas.size(), 1);
    EXPECT_TRUE(!linhas.isEmpty() && linhas[0].siblingAtColumn(2).data().toString() == "PAO FRANCES")
        << "the bread's line stays highlighted";
  }));
  QTest::keyClick(Tela().DBEdit6, Qt::Key_P, Qt::AltModifier);
  // The bread goes from 3 x 2,50 = 7,50 to 3 x 2,00 = 6,00. With the milk at 10,00 the sale's
  // stored total must become 16.
  EXPECT_EQ(Itens(), (QStringList{"PAO FRANCES|3|2|6", "LEITE|1|10|10"}));
  EXPECT_EQ(Linhas("select TotalGeral from Venda where Codigo = " + QString::number(Venda())), QStringList{"16"});
  EXPECT_EQ(Tela().EdtValorDif->text(), "0,00");

  // Ctrl+Alt+P: the unit price only; a cancelled dialog changes nothing.
  ASSERT_TRUE(testsupport::ClicarLinha(Tela().DBGrid1, 2, "LEITE"));
  QueueModal(Preco("12,50"));
  QTest::keyClick(Tela().DBEdit6, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
  // The second press is cancelled, so the milk has to keep the 12,50 set by the first one.
  QueueModal(CancelarQuantidade());
  QTest::keyClick(Tela().DBEdit6, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(Itens(), (QStringList{"PAO FRANCES|3|2|6", "LEITE|1|12,5|12,5"}));
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
}

// A window that borrows the sale's items (a printout, a list) may leave them on another row: what F2 deletes and
// what Alt+P or Ctrl+Alt+P change is the item whose line the cashier chose in the list.
TEST_F(AlteracoesTest, AnItemDeletedOrChangedIsTheOneItsLineShowsWhereverTheItemsStand) {
  // The answers in respostas decide which dialogs a case queues: none means a plain confirmation,
  // and otherwise the last one is the price and any before it is the quantity.
  struct {
    const char *nome;
    Qt::Key tecla;
    Qt::KeyboardModifiers modificadores;
    QStringList respostas;  // the quantity, then the price
    QStringList itens;
  } casos[] = {
      {"F2 deletes it", Qt::Key_F2, {}, {}, {"LEITE|1|10|10"}},
      {"Alt+P changes its quantity and price", Qt::Key_P, Qt::AltModifier, {"3", "2,00"},
       {"PAO FRANCES|3|2|6", "LEITE|1|10|10"}},
      {"Ctrl+Alt+P changes its price", Qt::Key_P, Qt::ControlModifier | Qt::AltModifier, {"2,00"},
       {"PAO FRANCES|1|2|2", "LEITE|1|10|10"}},
  };
  for (const auto &c : casos) {
    // Dropping the screen and the item rows gives each case a new sale, so an earlier case cannot
    // leave a changed line or selection behind.
    tela.reset();
    Executar("delete from VendaDados");
    Vender();
    Digitar("40");
    Digitar("41");
    ASSERT_TRUE(testsupport::ClicarLinha(Tela().DBGrid1, 2, "PAO FRANCES")) << c.nome;
    // The dataset now stands on the milk while the list still highlights the bread. A command that
    // trusted the dataset's position would change or delete the milk.
    DM().VendaDados.Last();  // where a borrower of the items left them
    dialogs.ClearAsked();
    if (c.respostas.empty()) dialogs.QueueAnswer(DialogResult::Ok);
    // For {"3", "2,00"} index 0 is queued as a quantity and index 1 as the price. For {"2,00"}
    // index 0 is already the last one, so it is queued as the price.
    for (int i = 0; i < c.respostas.size(); ++i)
      QueueModal(i + 1 < c.respostas.size() ? Quantidade(c.respostas[i]) : Preco(c.respostas[i]));
    QTest::keyClick(Tela().DBEdit6, c.tecla, c.modificadores);
    EXPECT_EQ(Itens(), c.itens) << c.nome;
  }
}

TEST_F(AlteracoesTest, CtrlShiftPSetsTheTotalAndDerivesTheUnitPrice) {
  Vender();
  Item("41", "4");
  // The amount given is the line's total: 20 over a quantity of 4 gives a unit price of 5.
  QueueModal(Preco("20"));
  QTest::keyClick(Tela().DBEdit6, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Itens(), QStringList{"LEITE|4|5|20"}) << "the quantity stays";

  // An item of quantity 0 has no unit price to derive.
  Executar("update VendaDados set Quant = 0 where CodigoVenda = :PAR1", {Venda()});
  // The quantity was set to 0 directly in the table, so the screen reloads its items. Otherwise it
  // could still be working with the old quantity of 4.
  Tela().SQL();
  QueueModal(Preco("20"));
  // The dialog is still answered, but dividing 20 by 0 is refused with a message and the line
  // keeps its price of 5 and its total of 20.
  Ok();
  QTest::keyClick(Tela().DBEdit6, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Mensagens(), QStringList{"Não é possível calcular o valor unitário: a quantidade do item é zero."});
  EXPECT_EQ(Itens(), QStringList{"LEITE|0|5|20"});
}

TEST_F(AlteracoesTest, AcrescentarValorBuysMoreAtTheSameUnitPrice) {
  Produto("BRINDE", "", "42", "0");
  Vender();
  Digitar("41");
  // The amount is turned into quantity at the current unit price: 5 / 10 = 0,5, which raises the
  // line from 1 to 1,5 and its total to 15.
  dialogs.QueueInput("5");
  QTest::mouseClick(Tela().ButValor, Qt::LeftButton);
  EXPECT_EQ(Itens(), QStringList{"LEITE|1,5|10|15"});
  ASSERT_FALSE(Mensagens().isEmpty());
  EXPECT_EQ(dialogs.Asked().last().caption, "Valor");
  EXPECT_EQ(dialogs.Asked().last().text, "Digite o valor que deseja acrescentar");
  EXPECT_EQ(dialogs.Asked().last().value, "0");

  // A product at 0,00 cannot turn an amount into a quantity; a text that is no amount changes nothing.
  EsperarAlerta("FrmAlerta2");
  Digitar("42");
  dialogs.ClearAsked();
  dialogs.QueueInput("5");
  Ok();
  QTest::mouseClick(Tela().ButValor, Qt::LeftButton);
  // Goes back to the milk, which has a price. On the zero-priced gift the price refusal could hide
  // the one for text that is not a number.
  DM().VendaDados.First();
  dialogs.QueueInput("cinco");
  Ok();
  QTest::mouseClick(Tela().ButValor, Qt::LeftButton);
  // Each attempt leaves two entries, the prompt and then its refusal, because the amount is typed
  // before it can be judged.
  EXPECT_EQ(Mensagens(), (QStringList{"Digite o valor que deseja acrescentar", PrecoZerado,
                                      "Digite o valor que deseja acrescentar", "'cinco' não é um valor numérico válido"}));
  EXPECT_EQ(Itens(), (QStringList{"LEITE|1,5|10|15", "BRINDE|1|0|0"}));
  EXPECT_EQ(Tela().EdtValorDif->text(), "0,00");
}

TEST_F(AlteracoesTest, IntegersOnlyRefuseAnAddedAmountAndAForcedFraction) {
  Vender();
  Digitar("40");
  Digitar("41");
  Tela().CHInt->setChecked(true);
  // Only a message is answered and no amount is queued: with integers only, the refusal has to
  // come before the amount is asked for.
  Ok();
  QTest::mouseClick(Tela().ButValor, Qt::LeftButton);
  EXPECT_EQ(Mensagens(), QStringList{"O sistema está configurado para não aceitar quantidades quebradas. Verifique com "
                                     "o Administrador da Empresa a possibilidade de desmarcar o aceitar somente inteiros!"});
  // A fraction that reaches the dialog (a scale or a paste) is the forced alteration: the item goes.
  dialogs.ClearAsked();
  Ok();
  QueueModal([](QDialog &d) {
    auto &q = static_cast<TFrmQuantidade &>(d);
    q.show();
    // setText() bypasses the keyboard and any input validator, so the fraction reaches the confirm
    // button even though integers only is on.
    q.Edit1->setText("2,5");
    QTest::mouseClick(q.Button1, Qt::LeftButton);
    return q.result();
  });
  QTest::keyClick(Tela().DBEdit6, Qt::Key_P, Qt::AltModifier);
  EXPECT_EQ(Mensagens(), QStringList{"Efetue o lançamento do item novamente. O sistema excluiu por motivo de "
                                     "tentativa de alteração forçada"});
  // The milk, typed last and therefore the current item, is the one removed. The bread stays
  // untouched.
  EXPECT_EQ(Itens(), QStringList{"PAO FRANCES|1|2,5|2,5"});
}

TEST_F(AlteracoesTest, WithoutMpTxtTheChangesAreOffAndTheDiscountButtonsOpenTheOperatorsDiscount) {
  // Deleted before the sale screen is opened, since SetUp() created it for every test.
  DeleteFlag("MP.txt");
  Vender();
  Digitar("41");
  for (QAction *a : {Tela().MudarQuantidade1, Tela().MudarValorUnitario1, Tela().MudarValorTotal1})
    EXPECT_FALSE(a->isEnabled());
  // No dialog is queued for these keys, so the item must stay as it was with nothing asked.
  QTest::keyClick(Tela().DBEdit6, Qt::Key_P, Qt::AltModifier);
  QTest::keyClick(Tela().DBEdit6, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Itens(), QStringList{"LEITE|1|10|10"});

  QList<bool> descontos;
  // The hook takes the place of the discount window and records its argument. Both buttons must
  // pass false, the operator's discount rather than the administrator's.
  Tela().AbrirDesconto = [&](bool administrador) { descontos << administrador; };
  QTest::mouseClick(Tela().SpeedButton15, Qt::LeftButton);
  QTest::mouseClick(Tela().SpeedButton7, Qt::LeftButton);
  EXPECT_EQ(descontos, (QList<bool>{false, false}));
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
}

TEST_F(AlteracoesTest, APaidSaleRefusesEveryRoad) {
  const int catupiry = Produto("CATUPIRY", "", "", "4.00");
  // Puts the product in the add-ons group, so that the add-ons window opened further down has a
  // row to pick.
  AlterarProduto(catupiry, "Grupo = 'ADICIONAIS'");
  // The batch row makes the bread a product sold in batches, so typing code 40 at the end opens
  // the batch window instead of adding the item directly.
  Executar("insert into lotes (IDProduto, Lote, Quant) values (:PAR1, 'L1', 5)", {pao});
  Vender();
  Digitar("41");
  Executar("update Venda set Transmitido = 'Não' where Codigo = :PAR1", {Venda()});
  const QString travada = "Comanda em status de transmição";
  dialogs.ClearAsked();
  // One answer for each refusal: Alt+P, the added amount, the price lookup, the picker, the
  // add-ons and the batch. A road that let the item through would leave the messages short of six.
  Ok(6);
  // Item changes: refused before any dialog.
  QTest::keyClick(Tela().DBEdit6, Qt::Key_P, Qt::AltModifier);
  QTest::mouseClick(Tela().ButValor, Qt::LeftButton);
  // The price lookup.
  QueueModal([&](QDialog &d) {
    auto &j = static_cast<TFrmConsultaPreco &>(d);
    j.show();
    QTest::keyClicks(j.DBEdit6, "E");
    QTest::keyClick(j.DBEdit6, Qt::Key_Return);
    // Queued from inside the lookup's handler, because the quantity is asked while the lookup is
    // still open. The refusal can only come after that quantity is given.
    QueueModal(Quantidade("1"));
    QTest::keyClick(j.DBGrid1, Qt::Key_Return);
    // The lookup is closed by hand, as the refused item gives it no result of its own to return.
    j.reject();
    return j.result();
  });
  QTest::keyClick(Tela().DBEdit6, Qt::Key_E, Qt::ControlModifier);
  // The picker.
  QueueModal([&](QDialog &d) {
    auto &j = static_cast<TFrmEscolhaProdVenda &>(d);
    j.show();
    QueueModal(Quantidade("1"));
    QTest::keyClick(j.DBGrid1, Qt::Key_Return);
    j.reject();
    return j.result();
  });
  QTest::keyClick(Tela().DBEdit6, Qt::Key_F6);
  // The add-ons of the item.
  QueueModal([&](QDialog &d) {
    auto &j = static_cast<TFrmAdicionail &>(d);
    j.show();
    // Calls the double-click handler for row 0 directly to choose the add-on, then Button1 tries
    // to add it to the locked sale.
    j.DBGrid1DblClick(0);
    QTest::mouseClick(j.Button1, Qt::LeftButton);
    j.reject();
    return j.result();
  });
  QTest::keyClick(Tela().DBEdit6, Qt::Key_H, Qt::ControlModifier);
  // A product in batches.
  QueueModal([](QDialog &d) {
    d.show();
    return int(QDialog::Accepted);
  });
  Tela().LBVerifica->setText("1");
  Digitar("40");
  // The first five roads share one text. The batch road is refused with a different one, which
  // keeps it distinguishable at the end of the list.
  EXPECT_EQ(Mensagens(), (QStringList{travada, travada, travada, travada, travada,
                                      "Você não pode mais alterar essa venda."}));
  EXPECT_EQ(Itens(), QStringList{"LEITE|1|10|10"});
}

}  // namespace
