// The product picker: automatic and on-demand search, group tiles, prices, the stock check and the item row.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include "app/frm_escolha_prod_venda.h"
#include "app/item_pricing.h"
#include "data/dm1.h"
#include "item_windows_fixture.h"
#include "platform/db/connection.h"
#include "platform/program_files.h"

namespace {

// Opens the product picker from the sale screen with simulated keys and clicks, then checks both
// what the picker lists and what reaches the sale. Actions are handed over before the key that
// opens the window, since they run while it is open. SetUp gives the demo catalogue two sodas and
// a raw material, and keeps their codes for later changes. A choice runs from the search text
// through Return on the grid to the quantity dialog, after which the tests read the item rows, the
// messages and the database.
class EscolhaTest : public ItemWindowsTest {
 protected:
  void SetUp() override {
    limao = Produto("SODA LIMAO", "7891000100103", "55", "5.50");
    uva = Produto("SODA UVA", "7891000100110", "56", "6.00");
    farinha = Produto("FARINHA SODA", "555", "", "3.00");
    // The name holds SODA, so a search that ignored the product type would find three rows for
    // SOD, not two.
    AlterarProduto(farinha, "TipoProduto = 'Matéria'");
    AlterarProduto(uva, "Grupo = 'BEBIDAS'");
  }
  // F6, then `acoes` in the picker.
  void F6(std::function<void(TFrmEscolhaProdVenda &)> acoes) {
    NaJanela<TFrmEscolhaProdVenda>(std::move(acoes));
    QTest::keyClick(Tela().DBEdit6, Qt::Key_F6);
  }
  // F6, the search text, Enter on the first product found and the quantity dialog answered.
  void Escolher(const QString &busca, std::function<int(QDialog &)> quantidade) {
    F6([&](TFrmEscolhaProdVenda &j) {
      QTest::keyClicks(j.Edit1, busca);
      // The answer must wait in the queue before Return is pressed, because that key on the grid
      // is what brings up the quantity dialog.
      QueueModal(quantidade);
      QTest::keyClick(j.DBGrid1, Qt::Key_Return);
    });
  }
  int limao = 0, uva = 0, farinha = 0;
};

TEST_F(EscolhaTest, SearchesFromThreeLettersGroupsAndNeverRawMaterials) {
  Vender();
  Ok();  // the refusal of "SO" below
  const int produtos = Linhas("select count(*) from Cad_prod").value(0).toInt();
  F6([&](TFrmEscolhaProdVenda &j) {
    EXPECT_EQ(j.LbOperador->text(), "ADMIN");
    EXPECT_EQ(j.Edit1->text(), "");
    const int todos = j.Listados();
    EXPECT_EQ(todos, produtos - 1) << "the demo's and two sodas; the raw material is not listed";
    QTest::keyClicks(j.Edit1, "so");
    EXPECT_EQ(j.Edit1->text(), "SO") << "letters become capitals";
    EXPECT_EQ(j.Listados(), todos) << "two letters do not search";
    QTest::keyClicks(j.Edit1, "d");
    EXPECT_EQ(j.Listados(), 2) << "three letters do; FARINHA SODA is a raw material";
    EXPECT_EQ(j.DBGrid1->model()->index(1, 0).data().toString(), "SODA UVA");

    // A group tile lists that group, ordered by description.
    QPushButton *bebidas = nullptr;
    // The tiles share one object name, so the wanted one is found by its text; without the
    // assertion below, a missing group would end in a click on a null button.
    for (auto *tile : j.findChildren<QPushButton *>("DBText11"))
      if (tile->text() == "BEBIDAS") bebidas = tile;
    ASSERT_NE(bebidas, nullptr);
    QTest::mouseClick(bebidas, Qt::LeftButton);
    EXPECT_EQ(j.Listados(), 4);
    QStringList grupo;
    for (int i = 0; i < j.Listados(); ++i) grupo << j.DBGrid1->model()->index(i, 0).data().toString();
    EXPECT_LT(grupo.indexOf("REFRIGERANTE LATA 350ML"), grupo.indexOf("SODA UVA")) << grupo.join(", ").toStdString();
    EXPECT_EQ(grupo.value(0), QString::fromUtf8("ÁGUA MINERAL 500ML")) << "the accent beside its letter, before R and S";

    // "Não buscar automaticamente": the search waits for Enter or "Buscar".
    QTest::mouseClick(j.CheckBox1, Qt::LeftButton, {}, QPoint(4, j.CheckBox1->height() / 2));
    EXPECT_EQ(ReadValueFile("BuscaAuto.qvx"), "Auto");
    j.Edit1->clear();
    // The four rows of the group tile are still listed, so an unwanted search would show as a drop
    // to two.
    QTest::keyClicks(j.Edit1, "SODA");
    EXPECT_EQ(j.Listados(), 4) << "no automatic search";
    QTest::keyClick(j.Edit1, Qt::Key_Return);
    EXPECT_EQ(j.Listados(), 2);
    EXPECT_EQ(j.focusWidget(), j.DBGrid1);
    j.Edit1->clear();
    QTest::keyClicks(j.Edit1, "SO");
    QTest::mouseClick(j.BtBusca, Qt::LeftButton);
    QTest::mouseClick(j.CheckBox1, Qt::LeftButton, {}, QPoint(4, j.CheckBox1->height() / 2));
    EXPECT_FALSE(FlagExists("BuscaAuto.qvx"));
    QTest::mouseClick(j.BtTodos, Qt::LeftButton);
    EXPECT_EQ(j.Listados(), todos);
    QTest::keyClick(j.Edit1, Qt::Key_Escape);
    EXPECT_FALSE(j.isVisible());
  });
  // Two letters typed while the search is automatic pass in silence; the one message comes from
  // pressing the button with SO in the field.
  EXPECT_EQ(Mensagens(), QStringList{"Indique pelo menos 3 letras do que deseja buscar"});
  EXPECT_FALSE(DM().CadProd.Active()) << "closing closes the product look-up";
  EXPECT_TRUE(Itens().isEmpty());
}

TEST_F(EscolhaTest, PricesQuantitiesAndTotalsOfThePickedProduct) {
  CreateFlag("MP2.txt");
  const int bala = Produto("BALA AVULSA", "", "", "0.333");
  const int ovos = Produto("OVOS UNIDADE", "", "", "1.00");
  AlterarProduto(ovos, "PrecoVendaR = 0.8, QtdPromo = 6");
  Produto("GRANOLA GRANEL", "", "", "4.00");
  Produto("BRINDE GRATIS", "", "", "0");
  (void)bala;
  // With three decimals, 3 at 0,333 is 0,999, which rounds to 1,00; dividing 1,00 by 0,333 gives
  // back 3,003, the quantity the first case expects.
  Parametros("CasasDecimaisNFE = '3'");
  Vender();
  // With granel set, the answer is an amount of money and the quantity is derived: 10 at 4,00
  // gives 2,5. A null resposta cancels the dialog. The expected rows read name, quantity, unit
  // price and total.
  struct {
    const char *nome, *busca, *resposta;
    bool granel;
    QStringList itens, mensagens;
  } casos[] = {
      {"3 at 0,333 costs 1,00; the quantity follows the total", "BALA", "3", false, {"BALA AVULSA|3,003|0,333|1"}, {}},
      {"the quantity promotion from 6", "OVOS", "6", false, {"OVOS UNIDADE|6|0,8|4,8"}, {}},
      {"below it, the retail price", "OVOS", "5", false, {"OVOS UNIDADE|5|1|5"}, {}},
      {"a bulk total of 10,00 at 4,00", "GRANOLA", "10", true, {"GRANOLA GRANEL|2,5|4|10"}, {}},
      {"a bulk total for a product at 0,00", "BRINDE", "5", true, {}, {PrecoZerado}},
      {"a cancelled quantity adds nothing", "SODA", nullptr, false, {}, {}},
  };
  for (const auto &c : casos) {
    // Every case expects at most its own row, so it must start from an empty item list; the sale's
    // total can then be compared with that one row.
    Tela().inserirClick();
    dialogs.ClearAsked();
    Ok(int(c.mensagens.size()));
    Escolher(c.busca, c.resposta ? Quantidade(c.resposta, c.granel) : CancelarQuantidade());
    EXPECT_EQ(Itens(), c.itens) << c.nome;
    EXPECT_EQ(Mensagens(), c.mensagens) << c.nome;
    if (!c.itens.isEmpty()) {
      EXPECT_EQ(Linhas("select TotalGeral from Venda where Codigo = " + QString::number(Venda())),
                QStringList{c.itens[0].section('|', 3)})
          << "recomputed: " << c.nome;
    }
  }
}

TEST_F(EscolhaTest, TheStockCountsWhatTheSaleAlreadyHasAndWhatABulkPriceBuys) {
  CreateFlag("MP2.txt");
  Parametros("SaldoNegativo = 'Não'");
  AlterarProduto(limao, "QtdEstoque = 5");
  AlterarProduto(uva, "QtdEstoque = 5, PrecoVendaVarR = 2");
  Vender();
  const QString maior = "QUANTIDADE MAIOR QUE O ESTOQUE ATUAL";
  // The cases share one sale and build on each other: 3 are taken, 3 more would make 6 of 5 and
  // are refused, 2 more make exactly 5. The itens field is the running number of rows, not what
  // the case adds.
  struct {
    const char *nome, *busca, *resposta;
    bool granel;
    const char *mensagem;
    int itens;
  } casos[] = {
      {"3 of the 5 in stock", "LIMAO", "3", false, nullptr, 1},
      {"3 more would be 6", "LIMAO", "3", false, "QUANTIDADE MAIOR QUE O ESTOQUE ATUAL", 1},
      {"2 more fit", "LIMAO", "2", false, nullptr, 2},
      {"12,00 at 2,00 buys 6 of 5", "UVA", "12", true, "QUANTIDADE MAIOR QUE O ESTOQUE ATUAL", 2},
      {"10,00 at 2,00 buys 5", "UVA", "10", true, nullptr, 3},
  };
  for (const auto &c : casos) {
    dialogs.ClearAsked();
    if (c.mensagem) Ok();
    // A value other than 1 is put in first, so the check below proves that the default quantity
    // goes back to 1 after a refusal as well as after a sale.
    Tela().QtdPadrao->setText("4");
    Escolher(c.busca, Quantidade(c.resposta, c.granel));
    EXPECT_EQ(Mensagens(), c.mensagem ? QStringList{c.mensagem} : QStringList{}) << c.nome;
    EXPECT_EQ(Itens().size(), c.itens) << c.nome;
    EXPECT_EQ(Tela().QtdPadrao->text(), "1") << c.nome;
  }
  AlterarProduto(limao, "QtdEstoque = 0");
  dialogs.ClearAsked();
  Ok();
  Escolher("LIMAO", Quantidade("1"));
  EXPECT_EQ(Mensagens(), QStringList{"PRODUTO SEM ESTOQUE"});
}

TEST_F(EscolhaTest, WithIntegersOnlyAFractionIsRefused) {
  Vender();
  Tela().CHInt->setChecked(true);
  Ok();
  Escolher("LIMAO", Quantidade("2,5"));
  EXPECT_EQ(Mensagens(), QStringList{"Você está finalizando com numeros após a virgula... o sistema está configurado "
                                     "para aceitar apenas inteiros"});
  EXPECT_TRUE(Itens().isEmpty());
  Escolher("LIMAO", Quantidade("2"));
  EXPECT_EQ(Itens(), QStringList{"SODA LIMAO|2|5,5|11"});
}

TEST_F(EscolhaTest, WhileThePickerExistsTheWheelIsAnArrowKey) {
  Vender();
  F6([&](TFrmEscolhaProdVenda &j) {
    QTest::keyClicks(j.Edit1, "SODA");
    j.DBGrid1->setFocus();
    j.activateWindow();
    QApplication::setActiveWindow(&j);
    // The rest depends on the grid having the application's focus, so the test stops here if
    // activating the window did not give it.
    ASSERT_EQ(QApplication::focusWidget(), j.DBGrid1);
    EXPECT_EQ(j.DBGrid1->currentIndex().row(), 0);
    auto roda = [&](int delta) {
      // One wheel notch is 120 units of angle, negative when turned towards the user; the event
      // goes to the viewport, where a real one would arrive.
      const QPointF p = j.DBGrid1->viewport()->rect().center();
      QWheelEvent e(p, j.DBGrid1->viewport()->mapToGlobal(p), {}, QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(j.DBGrid1->viewport(), &e);
    };
    roda(-120);
    EXPECT_EQ(j.DBGrid1->currentIndex().row(), 1) << "turned back: Down";
    roda(120);
    EXPECT_EQ(j.DBGrid1->currentIndex().row(), 0) << "turned forward: Up";
    j.reject();
  });
}

// The picker's first list is read when it is made, at the start; the catalogue changes after it (the start's
// product pull, another till): F6 shows the price the catalogue holds, the one the item is charged.
TEST_F(EscolhaTest, F6ShowsThePriceTheCatalogueHoldsWhenItOpens) {
  Vender();
  FrmEscolhaProdVendaDe(Tela());  // made at the start, before the pull
  {
    // The change goes through a connection of its own, as another till's would, so the program's
    // own datasets are not told of it.
    TADOConnection outro("outro");
    outro.SetConnectionString(Link());
    outro.Open();
    outro.Execute("update Cad_prod set PrecoVendaVarR = 5.75 where Indice = :PAR1", {limao});
  }
  F6([&](TFrmEscolhaProdVenda &j) {
    QString preco;
    for (int i = 0; i < j.Listados(); ++i)
      if (j.DBGrid1->model()->index(i, 0).data().toString() == "SODA LIMAO")
        preco = j.DBGrid1->model()->index(i, 2).data().toString();
    EXPECT_EQ(preco, "5,75") << "the list shown as F6 opens, before any search";
    QTest::keyClicks(j.Edit1, "LIMAO");
    EXPECT_EQ(j.DBGrid1->model()->index(0, 2).data().toString(), "5,75");
    QueueModal(Quantidade("1"));
    QTest::keyClick(j.DBGrid1, Qt::Key_Return);
  });
  EXPECT_EQ(Itens(), QStringList{"SODA LIMAO|1|5,75|5,75"});
}

}  // namespace
