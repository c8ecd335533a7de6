// The pizza window: sizes, one to four flavours at the dearest price, the border and the missing flavours.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>

#include "app/frm_codigos.h"
#include "data/dm1.h"
#include "orders/pizza.h"
#include "orders_fixture.h"
#include "platform/program_files.h"

namespace {

// Drives the pizza window from a queued handler and judges it by the rows the sale ends up with
// and the messages shown. Each test queues the handler and the answers to expected messages first,
// because AbrirPizza runs the window to its end before returning. A whole pizza is opened by its
// size and takes one code; a divided one is opened as "1/2", takes its number of flavours from
// Qtd.txt and its size from the panel. Within one test the sale stays the same, so rows are
// deleted between cases.
class PizzaTest : public OrdersTest {
 protected:
  void SetUp() override {
    // The tests' own pizzas and border, in place of the demo's.
    Executar("delete from Cad_prod where Grupo in ('PIZZAS', 'BORDAS')");
    // A barcode is the typed code followed by the size: 12 typed in the G window finds 12G, not
    // 12M. The prices 40, 30 and 42 differ so that the dearest flavour of a mix can be recognised.
    calabresa = Sabor("CALABRESA G", "12G", "40");
    Sabor("CALABRESA M", "12M", "30");
    Sabor("MUSSARELA G", "13G", "30");
    Sabor("PORTUGUESA G", "14G", "42");
    Sabor("ATUM G", "15G", "30");
    Sabor("BORDA CATUPIRY", "", "5", "BORDAS");
  }
  // Creates the product first and then moves it to its group. The number returned is the one a
  // sold item carries as CodigoProduto.
  int Sabor(const QString &descricao, const QString &barras, const QString &preco, const QString &grupo = "PIZZAS") {
    int i = Produto(descricao, barras, "", preco);
    AlterarProduto(i, "Grupo = :PAR1", {grupo});
    return i;
  }
  // Opens the window in `tamanho` and types the codes (Enter after each), the half size first when given.
  void Pizza(const QString &tamanho, const QStringList &codigos, const QString &meia = {}, bool borda = false) {
    QueueModal([=](QDialog &d) {
      auto &p = dynamic_cast<TFrmCodigos &>(d);
      p.FormActivate();
      if (!meia.isEmpty()) {
        (meia == "M" ? p.RBM : meia == "G" ? p.RBG : p.RBGG)->setChecked(true);
        p.Button1Click();
      }
      if (borda) {
        // setChecked does not emit clicked in Qt, so the click handler is called by hand; without
        // it the border would be ticked but not acted on.
        p.CheckBox1->setChecked(true);
        p.CheckBox1Click();
      }
      for (int i = 0; i < codigos.size(); ++i) {
        QTest::keyClicks(p.Edits[size_t(i)], codigos[i]);
        // Return moves to the next edit, but in the last one it confirms the window. It is left
        // out there so that the OKBtnClick below is the single confirmation.
        if (i + 1 < codigos.size()) QTest::keyClick(p.Edits[size_t(i)], Qt::Key_Return);
      }
      p.OKBtnClick();
      // Accepted is returned even when a flavour was refused, so tests must look at the messages
      // and the rows, not at this result.
      return int(QDialog::Accepted);
    });
    Tela().AbrirPizza(tamanho);
  }
  int calabresa = 0;
};

TEST_F(PizzaTest, OneFlavourIsItsSizedProduct) {
  Vender();
  Pizza("G", {"12"});
  EXPECT_EQ(ItensCompletos(), QStringList{"CALABRESA G|1|40|40|"});
  EXPECT_EQ(Linhas("select CodigoProduto, Local, Operador from VendaDados"),
            QStringList{QString::number(calabresa) + "|P1|ADMIN"});
  Ok();
  Pizza("G", {"99"});
  EXPECT_EQ(Ultima(), "O primeiro produto não foi encontrado");
  EXPECT_EQ(ItensCompletos().size(), 1) << "nothing written for a flavour not found";
  Ok();
  // Taken as a pattern, 1%G would match 12G, 13G, 14G and 15G and add a second row.
  Pizza("G", {"1%"});
  EXPECT_EQ(ItensCompletos().size(), 1) << "a typed wildcard matches only itself";
}

TEST_F(PizzaTest, HalvesThirdsAndQuartersAtTheDearestPrice) {
  Vender();
  WriteValueFile("Qtd.txt", "2");
  Pizza("1/2", {"13", "14"}, "G");
  EXPECT_EQ(ItensCompletos(),
            (QStringList{"PIZZA - G|1|0|0|", "MUSSARELA G|0,5|42|21|(IA) 1/2", "PORTUGUESA G|0,5|42|21|(IA) 1/2"}));
  EXPECT_EQ(Linhas("select Estoque from VendaDados where Descricao = 'PIZZA - G'"), QStringList{"*"})
      << "stock passes the header by";
  Executar("delete from VendaDados");
  WriteValueFile("Qtd.txt", "3");
  Pizza("1/2", {"13", "15", "12"}, "G");
  // A third is stored as 0,3333, so each row is 0,3333 x 40 = 13,332 and the three add up to
  // 39,996. The dearest flavour is typed last, which shows that every code is looked up before any
  // row gets its price.
  EXPECT_EQ(ItensCompletos().mid(1), (QStringList{"MUSSARELA G|0,3333|40|13,332|(IA) 1/3",
                                                  "ATUM G|0,3333|40|13,332|(IA) 1/3",
                                                  "CALABRESA G|0,3333|40|13,332|(IA) 1/3"}));
  Executar("delete from VendaDados");
  // With CALABRESA G down from 40 to 30 all three flavours cost the same, and the row becomes
  // 0,3333 x 30 = 9,999.
  Executar("update Cad_prod set PrecoVendaVarR = 30 where CodBarras = '12G'");
  Pizza("1/2", {"13", "15", "12"}, "G");
  EXPECT_EQ(ItensCompletos().mid(1, 1), QStringList{"MUSSARELA G|0,3333|30|9,999|(IA) 1/3"});
  Executar("delete from VendaDados");
  WriteValueFile("Qtd.txt", "4");
  Pizza("1/2", {"12", "13", "14", "15"}, "G");
  EXPECT_EQ(Linhas("select Quant from VendaDados where ClassFiscal = '(IA) 1/4'"),
            (QStringList{"0,25", "0,25", "0,25", "0,25"}));
}

TEST_F(PizzaTest, TheBorderGoesToTheHeaderAndAMissingFlavourWritesNothing) {
  Vender();
  WriteValueFile("Qtd.txt", "2");
  Pizza("1/2", {"13", "14"}, "G", true);
  // The border's 5 is charged once, on the header, whose row is otherwise 0; the two halves stay
  // at 21 each, so this pizza comes to 47.
  EXPECT_EQ(ItensCompletos().first(), "PIZZA - G|1|5|5| - BORDA CATUPIRY");
  EXPECT_EQ(ItensCompletos().at(1), "MUSSARELA G|0,5|42|21|(IA) 1/2") << "the flavours get no border";
  Executar("delete from VendaDados");
  Ok();
  // The first flavour exists and the second does not. No header and no first half may remain, so
  // the check of all flavours has to come before the first insert.
  Pizza("1/2", {"13", "77"}, "G");
  EXPECT_TRUE(Mensagens().contains("O segundo produto não foi encontrado"));
  EXPECT_TRUE(ItensCompletos().isEmpty());
}

TEST_F(PizzaTest, TheSizePanelAndTheValueToCharge) {
  Vender();
  WriteValueFile("Qtd.txt", "2");
  QueueModal([&](QDialog &d) {
    auto &p = dynamic_cast<TFrmCodigos &>(d);
    p.FormActivate();
    EXPECT_EQ(p.QTD->text(), "2");
    EXPECT_EQ(p.Sabores(), 2);
    Ok();
    p.Button1Click();
    EXPECT_EQ(Ultima(), "Você deve escolher um tamanho");
    p.RBGG->setChecked(true);
    p.Button1Click();
    EXPECT_EQ(p.TamanhoDaBusca(), "GG");
    return int(QDialog::Rejected);
  });
  Tela().AbrirPizza("1/2");
  std::vector<TSabor> s(2);
  s[0].Achado = s[1].Achado = true;
  s[0].Preco = *Currency::ParseDot("30");
  s[1].Preco = *Currency::ParseDot("42");
  EXPECT_EQ(ValorACobrar(s), *Currency::ParseDot("42"));
  // A flavour that was not found keeps its Preco of 42 but no longer counts, so the value falls
  // back to 30.
  s[1].Achado = false;
  EXPECT_EQ(ValorACobrar(s), *Currency::ParseDot("30")) << "recomputed from what is visible now";
  EXPECT_TRUE(ItensCompletos().isEmpty()) << "cancelled";
}

TEST_F(PizzaTest, AReturnActsOnlyInTheEditItWentDownIn) {
  Vender();
  WriteValueFile("Qtd.txt", "2");
  QueueModal([&](QDialog &d) {
    auto &p = dynamic_cast<TFrmCodigos &>(d);
    p.show();
    p.activateWindow();
    p.FormActivate();
    // The size chosen with Return: its release comes up in the first code edit, which keeps the focus.
    p.RBG->setChecked(true);
    // Press and release are sent apart because the press moves the focus: the release then reaches
    // a different widget, as it does with a real keyboard.
    QTest::keyPress(p.RBG, Qt::Key_Return);
    EXPECT_EQ(p.focusWidget(), p.Edits[0]);
    QTest::keyRelease(p.Edits[0], Qt::Key_Return);
    EXPECT_EQ(p.focusWidget(), p.Edits[0]) << "the release of the size's Return moved on";
    QTest::keyClicks(p.Edits[0], "99");
    QTest::keyClick(p.Edits[0], Qt::Key_Return);
    EXPECT_EQ(p.focusWidget(), p.Edits[1]);
    QTest::keyClicks(p.Edits[1], "13");
    // The answer is queued only now, as the unknown 99 raised no message when its edit was left;
    // the lookup waits for the Return in the last edit.
    Ok();
    QTest::keyClick(p.Edits[1], Qt::Key_Return);
    // The Return that closes the box went down in the box; its release comes up in the edit.
    QTest::keyRelease(p.Edits[1], Qt::Key_Return);
    EXPECT_EQ(Mensagens().count("O primeiro produto não foi encontrado"), 1) << "the box came back";
    EXPECT_TRUE(p.isVisible()) << "the window stays open after the message";
    p.hide();
    return int(QDialog::Rejected);
  });
  Tela().AbrirPizza("1/2");
  EXPECT_TRUE(ItensCompletos().isEmpty());
}

TEST_F(PizzaTest, TheBorderGridShowsItsTitlesNamesAndPricesWhole) {
  Vender();
  WriteValueFile("Qtd.txt", "2");
  Executar("update Cad_prod set Descricao = 'BORDA CATUPIRY COM CHEDDAR CREMOSO' where Grupo = 'BORDAS'");
  QueueModal([&](QDialog &d) {
    auto &p = dynamic_cast<TFrmCodigos &>(d);
    d.show();  // at the size it opens with
    p.FormActivate();
    p.CheckBox1->setChecked(true);
    p.CheckBox1Click();
    // Pending layout and resize events must run first, or the widths measured below would be those
    // from before the grid was filled.
    QCoreApplication::processEvents();
    QTableWidget &g = *p.DBGrid1;
    const QFontMetrics titulos(g.horizontalHeader()->font()), linhas(g.font());
    const int margens = 12;  // a cell's padding and grid line
    EXPECT_GE(g.horizontalHeader()->sectionSize(1), titulos.horizontalAdvance("PrecoVendaVarR") + margens);
    EXPECT_GE(g.columnWidth(0), linhas.horizontalAdvance(g.item(0, 0)->text()) + margens) << g.item(0, 0)->text().toStdString();
    EXPECT_GE(g.columnWidth(1), linhas.horizontalAdvance(g.item(0, 1)->text()) + margens);
    EXPECT_LE(g.horizontalHeader()->length(), g.viewport()->width()) << "both columns in view";
    return int(QDialog::Rejected);
  });
  Tela().AbrirPizza("1/2");
}

}  // namespace
