// The price lookup: contains-search by barcode or description, the grid, quantity or bulk price into the sale.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "app/frm_consulta_preco.h"
#include "app/item_pricing.h"
#include "data/dm1.h"
#include "item_windows_fixture.h"
#include "platform/program_files.h"

namespace {

// Registers two sodas and two raw materials before each test, so "SODA" and "FARINHA" both find
// two products and open the grid. The order of registration is the order in which the tests expect
// them listed.
class ConsultaPrecoTest : public ItemWindowsTest {
 protected:
  void SetUp() override {
    cola = Produto("SODA LIMAO", "7891000100103", "55", "5.50");
    uva = Produto("SODA UVA", "7891000100110", "56", "6.00");
    trigo = Produto("FARINHA TRIGO", "555", "", "3.00");
    milho = Produto("FARINHA MILHO", "556", "", "2.00");
    AlterarProduto(trigo, "TipoProduto = 'Matéria'");
    AlterarProduto(milho, "TipoProduto = 'Matéria'");
  }
  // Ctrl+E, then `acoes` in the window.
  void CtrlE(std::function<void(TFrmConsultaPreco &)> acoes) {
    // The steps are set up before the key is pressed, since they must run while the window is open
    // and the key press returns only after it closes.
    NaJanela<TFrmConsultaPreco>(std::move(acoes));
    QTest::keyClick(Tela().DBEdit6, Qt::Key_E, Qt::ControlModifier);
  }
  static void Buscar(TFrmConsultaPreco &j, const QString &texto) {
    QTest::keyClicks(j.DBEdit6, texto);
    QTest::keyClick(j.DBEdit6, Qt::Key_Return);
  }
  int cola = 0, uva = 0, trigo = 0, milho = 0;
};

TEST_F(ConsultaPrecoTest, ASearchFindsByDescriptionOrBarcodeFragmentRawMaterialsIncluded) {
  // Its description and its barcode both contain "1000100", so a search that joined two separate
  // results would list it twice.
  Produto("CABO 1000100", "7891000100999", "", "1.00");
  Vender();
  struct {
    const char *nome, *texto;
    int linhas, altura;
    bool grade, naoLocalizado;
    const char *descricao;
  } casos[] = {
      {"part of the description", "soda", 2, 649, true, false, "SODA LIMAO"},
      {"a barcode fragment", "0100110", 1, 343, false, false, "SODA UVA"},
      {"raw materials are listed", "FARINHA", 2, 649, true, false, "FARINHA TRIGO"},
      {"nothing", "XYZ", 0, 315, false, true, ""},
      {"in a barcode and a description: listed once, in register order", "1000100", 3, 649, true, false, "SODA LIMAO"},
  };
  for (const auto &c : casos) {
    CtrlE([&](TFrmConsultaPreco &j) {
      EXPECT_EQ(j.height(), 315) << "the window opens without its grid";
      Buscar(j, c.texto);
      EXPECT_EQ(j.DBGrid1->rowCount(), c.linhas) << c.nome;
      EXPECT_EQ(j.height(), c.altura) << c.nome;
      EXPECT_EQ(j.DBGrid1->isVisible(), c.grade) << c.nome;
      EXPECT_EQ(j.Label28->isVisible(), c.naoLocalizado) << c.nome;
      EXPECT_EQ(j.DBText1->text(), c.descricao) << c.nome;
      EXPECT_TRUE(j.DBEdit6->text().isEmpty()) << c.nome;
      QTest::keyClick(j.DBEdit6, Qt::Key_Escape);
      EXPECT_FALSE(j.isVisible()) << c.nome;
    });
    EXPECT_FALSE(DM().CadProd.Active()) << "closing closes the product look-up";
  }
  EXPECT_TRUE(Itens().isEmpty());
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
}

TEST_F(ConsultaPrecoTest, EnterInTheGridAddsByQuantityOrByBulkPrice) {
  CreateFlag("MP2.txt");
  // The flour was registered at 3.00, and the items below are expected at 4, so this column
  // supplies its price in the sale.
  AlterarProduto(trigo, "PrecoVendaVarR = 4");
  Vender();
  struct {
    const char *nome, *texto, *resposta;
    bool granel;
    // A bulk answer is an amount of money: 10,00 at 4,00 each gives 2,5 units. A plain answer is a
    // quantity: 3 at 4,00 gives 12.
    const char *item;
  } casos[] = {
      {"a raw material by quantity", "FARINHA", "3", false, "FARINHA TRIGO|3|4|12"},
      {"a bulk total of 10,00 at 4,00", "FARINHA", "10,00", true, "FARINHA TRIGO|2,5|4|10"},
      {"the second row, by quantity", "SODA", "2", false, "SODA UVA|2|6|12"},
  };
  for (const auto &c : casos) {
    // Run at the start of each round, so Itens() holds the row of that round alone.
    Tela().inserirClick();
    CtrlE([&](TFrmConsultaPreco &j) {
      Buscar(j, c.texto);
      if (QString(c.texto) == "SODA") QTest::keyClick(j.DBGrid1, Qt::Key_Down);
      // Return asks for the quantity in a modal window, so the answer must be waiting before the
      // key is pressed.
      QueueModal(Quantidade(c.resposta, c.granel));
      QTest::keyClick(j.DBGrid1, Qt::Key_Return);
      EXPECT_FALSE(j.isVisible()) << c.nome;
    });
    EXPECT_EQ(Itens(), QStringList{c.item}) << c.nome;
    // The fourth part of the item row is its total. With a single item, the sale's total must
    // equal it.
    EXPECT_EQ(Linhas("select TotalGeral from Venda where Codigo = " + QString::number(Venda())),
              QStringList{Itens().value(0).section('|', 3)})
        << "recomputed: " << c.nome;
    EXPECT_EQ(Coluna("Operador"), "") << "no operator on these rows";
  }
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
}

TEST_F(ConsultaPrecoTest, RefusalsLeaveTheSaleAsItWas) {
  CreateFlag("MP2.txt");
  // Two products at zero are needed because a single hit does not show the grid, and the test
  // presses Return in the grid.
  const int brinde = Produto("BRINDE CANETA", "", "", "0");
  const int brinde2 = Produto("BRINDE CHAVEIRO", "", "", "0");
  (void)brinde;
  (void)brinde2;
  Vender();
  struct {
    const char *nome, *texto;
    std::function<int(QDialog &)> quantidade;
    const char *mensagem;
  } casos[] = {
      {"a bulk price for a product at 0,00", "BRINDE", Quantidade("5", true), PrecoZerado},
      {"a cancelled quantity", "SODA", CancelarQuantidade(), nullptr},
  };
  for (const auto &c : casos) {
    dialogs.ClearAsked();
    if (c.mensagem) Ok();
    CtrlE([&](TFrmConsultaPreco &j) {
      Buscar(j, c.texto);
      QueueModal(c.quantidade);
      QTest::keyClick(j.DBGrid1, Qt::Key_Return);
      // After a refusal the window stays open for another choice, unlike after a sale, so it is
      // closed here with Escape.
      EXPECT_TRUE(j.isVisible()) << c.nome;
      QTest::keyClick(j.DBGrid1, Qt::Key_Escape);
    });
    EXPECT_EQ(Mensagens(), c.mensagem ? QStringList{c.mensagem} : QStringList{}) << c.nome;
    EXPECT_TRUE(Itens().isEmpty()) << c.nome;
  }

  // Stock enforced and none on the shelf.
  Parametros("SaldoNegativo = 'Não'");
  AlterarProduto(cola, "QtdEstoque = 0");
  dialogs.ClearAsked();
  Ok(2);
  CtrlE([&](TFrmConsultaPreco &j) {
    Buscar(j, "SODA");
    QTest::keyClick(j.DBGrid1, Qt::Key_Return);
    // A search without hits leaves an empty grid, and Return there must bring up the second
    // message.
    Buscar(j, "NADA");
    QTest::keyClick(j.DBGrid1, Qt::Key_Return);
    QTest::keyClick(j.DBGrid1, Qt::Key_Escape);
  });
  EXPECT_EQ(Mensagens(), (QStringList{"PRODUTO SEM ESTOQUE", "Nenhum item para lançar"}));
  EXPECT_TRUE(Itens().isEmpty());
}

TEST_F(ConsultaPrecoTest, ACodeOfTwoProductsOpensTheLookupWithoutBlocking) {
  // Gives the second soda the code the first already has, so "55" no longer names one product.
  AlterarProduto(uva, "CodAp1 = '55'");
  Vender();
  Digitar("55");
  EXPECT_TRUE(Itens().isEmpty()) << "nothing is added by itself";
  EXPECT_TRUE(Tela().DBEdit6->text().isEmpty());
  auto *janela = Tela().findChild<TFrmConsultaPreco *>("FrmConsultaPreco");
  ASSERT_NE(janela, nullptr);
  EXPECT_TRUE(janela->isVisible());
  // Opened this way the window does not block, so the test can go on working with it directly,
  // without steps prepared in advance.
  EXPECT_FALSE(janela->isModal());
  EXPECT_EQ(janela->height(), 568);
  ASSERT_EQ(janela->DBGrid1->rowCount(), 2);
  EXPECT_EQ(janela->DBGrid1->item(1, 0)->text(), "SODA UVA");
  QTest::keyClick(janela->DBGrid1, Qt::Key_Down);
  QueueModal(Quantidade("1"));
  QTest::keyClick(janela->DBGrid1, Qt::Key_Return);
  EXPECT_EQ(Itens(), QStringList{"SODA UVA|1|6|6"});
  QTest::qWait(0);
  // Delivers the deferred delete by hand, since no event loop would do it here, before looking for
  // the window again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Tela().findChild<TFrmConsultaPreco *>("FrmConsultaPreco"), nullptr) << "released when it closes";
}

// The look-up stays open while the sale screen reads another code: the price and stock shown for a line chosen
// afterwards are that line's product's.
TEST_F(ConsultaPrecoTest, ALineChosenAfterTheSaleReadAnotherCodeShowsItsOwnProduct) {
  AlterarProduto(uva, "CodAp1 = '55'");
  Vender();
  Digitar("55");
  auto *janela = Tela().findChild<TFrmConsultaPreco *>("FrmConsultaPreco");
  ASSERT_NE(janela, nullptr);
  ASSERT_EQ(janela->DBGrid1->item(1, 0)->text(), "SODA UVA");
  EXPECT_EQ(janela->DBText1->text(), "SODA LIMAO");
  // This barcode belongs to the lemon soda alone, so it is sold at once and the sale screen's own
  // product look-up moves to it while the window stays open.
  Digitar("7891000100103");
  ASSERT_EQ(Itens(), QStringList{"SODA LIMAO|1|5,5|5,5"});
  QTest::keyClick(janela->DBGrid1, Qt::Key_Down);
  EXPECT_EQ(janela->DBText1->text(), "SODA UVA");
  // 6,00 is the grape soda's price; 5,50 would mean the window still followed the product the sale
  // had just read.
  EXPECT_EQ(janela->DBText2->text(), "6,00");
}

}  // namespace
