// The batch grid: pieces typed per batch, the total handed to the sale screen, one item row per filled line.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/frm_grade.h"
#include "data/dm1.h"
#include "item_windows_fixture.h"

namespace {

// Tests the batch window that opens when a product with rows in lotes is typed on the sale screen.
// Each test queues a handler for the window first and then types code 300, because the typing
// opens the window and the handler runs inside that call. The handler fills the grid and leaves
// the window. The test then compares the sale rows, written as description, quantity, price and
// total, and in some tests the messages shown.
class GradeTest : public ItemWindowsTest {
 protected:
  void SetUp() override {
    camisa = Produto("CAMISA", "", "300", "10.00");
    // Inserted as P, M, G but listed by name, so the first grid line is G, the second M and the
    // third P. Expected rows throughout depend on that order.
    for (const char *lote : {"P", "M", "G"})
      Executar("insert into lotes (IDProduto, Lote, Quant, Validade) values (:PAR1, :PAR2, 10, :PAR3)",
               {camisa, lote, QDateTime(QDate(2027, 3, 31), QTime(0, 0))});
  }
  // The batch window, typed line by line from its first line (an empty text leaves a line empty), then OK.
  static std::function<int(QDialog &)> Grade(QStringList quantidades, QStringList *lotes = nullptr) {
    // Captures by copy, so the quantities outlive the call to Grade; lotes is copied only as a
    // pointer, and its list must still exist when the window opens.
    return [=](QDialog &d) {
      auto *g = qobject_cast<TFrmGrade *>(&d);
      // EXPECT plus an explicit return, since the ASSERT macros cannot be used in a lambda that
      // returns a value.
      EXPECT_NE(g, nullptr) << "the batch window was expected";
      if (!g) return int(QDialog::Rejected);
      g->show();
      // Reads four lines although SetUp makes three batches: the last one has no item and gives an
      // empty text, which proves the list ends there.
      if (lotes)
        for (int i = 0; i < 4; ++i)
          *lotes << (g->ST1->item(i, 0) ? g->ST1->item(i, 0)->text() + " " + g->ST1->item(i, 2)->text() : "");
      for (const QString &q : quantidades) {
        if (q.isEmpty())
          QTest::keyClick(g->ST1, Qt::Key_Return);  // Enter goes down a line
        else
          DigitarNaCelula(g->ST1, q);
      }
      QTest::mouseClick(g->Button1, Qt::LeftButton);
      const int r = g->result();
      g->hide();
      return r;
    };
  }
  int camisa = 0;
};

TEST_F(GradeTest, PiecesPerBatchBecomeOneRowEachWithTheBatchInTheDescription) {
  Vender();
  TSaleMenu &m = Tela();
  // With this box unchecked the entry stops at the quantity field until Enter; the tests that
  // leave it alone find their rows right after Digitar.
  m.CHLeitor->setChecked(false);
  QStringList lotes;
  QueueModal(Grade({"3", "", "2"}, &lotes));
  Digitar("300");
  EXPECT_EQ(lotes, (QStringList{"G 31/03/2027", "M 31/03/2027", "P 31/03/2027", ""})) << "by batch name";
  EXPECT_EQ(m.DBEdit8->text(), "5") << "the quantity field takes the total";
  EXPECT_EQ(m.focusWidget(), m.DBEdit8);
  // The window becomes active again once the batch window is gone: the entry waits on.
  QApplication::setActiveWindow(&m);
  m.FormActivate();
  EXPECT_EQ(m.DBEdit6->text(), "300");
  EXPECT_EQ(m.DBEdit8->text(), "5");
  QTest::keyClick(m.DBEdit8, Qt::Key_Return);
  EXPECT_EQ(Itens(), (QStringList{"CAMISA G|3|10|30", "CAMISA P|2|10|20"})) << "the empty line M adds nothing";
  EXPECT_EQ(Linhas("select Lote, Operador from VendaDados order by CodigoItem"), (QStringList{"G|ADMIN", "P|ADMIN"}));
  EXPECT_EQ(Linhas("select TotalGeral from Venda where Codigo = " + QString::number(Venda())), QStringList{"50"});
  // The lines are cleared after the add.
  auto *grade = m.findChild<TFrmGrade *>("FrmGrade");
  ASSERT_NE(grade, nullptr);
  EXPECT_TRUE(grade->LinhasPreenchidas().isEmpty());
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
}

TEST_F(GradeTest, TheQuantityPromotionCountsThePiecesOfAllBatches) {
  // Neither line reaches 5 alone. 3 + 2 = 5 gives price 8 to both, so 3 x 8 = 24 and 2 x 8 = 16; 3
  // + 1 = 4 keeps price 10.
  AlterarProduto(camisa, "QtdPromo = 5, PrecoVendaR = 8");
  Vender();
  struct {
    const char *nome;
    QStringList quantidades, itens;
  } casos[] = {
      {"3 + 2 reach the promotion", {"3", "2"}, {"CAMISA G|3|8|24", "CAMISA M|2|8|16"}},
      {"3 + 1 do not", {"3", "1"}, {"CAMISA G|3|10|30", "CAMISA M|1|10|10"}},
  };
  for (const auto &c : casos) {
    // Run before each case so that Itens() holds just that case's rows.
    Tela().inserirClick();
    QueueModal(Grade(c.quantidades));
    Digitar("300");
    EXPECT_EQ(Itens(), c.itens) << c.nome;
  }
}

TEST_F(GradeTest, ATotalOver999999IsRefusedAtOkAndAtClosing) {
  Vender();
  QueueModal(Grade({"999999"}));
  Digitar("300");
  EXPECT_EQ(Itens(), QStringList{"CAMISA G|999999|10|9999990"}) << "999999 is accepted";

  Tela().inserirClick();
  const QString recusa = "Quantidade maior que 999.999, você deve indicar quantidade menor que esse valor";
  QueueModal([&](QDialog &d) {
    auto &g = static_cast<TFrmGrade &>(d);
    g.show();
    DigitarNaCelula(g.ST1, "1000000");
    // Calcular shows the sum even above the limit; the refusal comes only when the window is about
    // to close.
    QTest::mouseClick(g.Calcular, Qt::LeftButton);
    EXPECT_EQ(g.Label2->text(), "1000000");
    QTest::mouseClick(g.Button1, Qt::LeftButton);
    EXPECT_TRUE(g.isVisible()) << "refused at OK";
    QTest::keyClick(g.ST1, Qt::Key_Escape);
    EXPECT_TRUE(g.isVisible()) << "refused at closing";
    // Typing moves the current cell down, so go back to the first line to replace 1000000 rather
    // than add 4 to it.
    g.ST1->setCurrentCell(0, TFrmGrade::ColQtd);
    DigitarNaCelula(g.ST1, "4");
    QTest::mouseClick(g.Button1, Qt::LeftButton);
    EXPECT_FALSE(g.isVisible());
    return g.result();
  });
  // One answer for each of the three messages expected below. They must be queued before Digitar,
  // as the two refusals appear while the window's handler is still running.
  Ok(3);
  Digitar("300");
  EXPECT_EQ(Mensagens(), (QStringList{"Atenção! Quantidade maior que o permitido", recusa, recusa}));
  EXPECT_EQ(Itens(), QStringList{"CAMISA G|4|10|40"});
}

TEST_F(GradeTest, NoPiecesDiscardsTheWindowAndTheProductGoesInWithoutABatch) {
  Vender();
  // OK with nothing typed: the product is sold as one piece, with no batch in its description or
  // in Lote.
  QueueModal(Grade({}));
  Digitar("300");
  EXPECT_EQ(Itens(), QStringList{"CAMISA|1|10|10"});
  EXPECT_EQ(Coluna("Lote"), "");
  EXPECT_EQ(Tela().findChild<TFrmGrade *>("FrmGrade"), nullptr) << "made again at the next need";

  // A quantity that is not a number stops the sum with its error; the window stays.
  QueueModal([&](QDialog &d) {
    auto &g = static_cast<TFrmGrade &>(d);
    g.show();
    DigitarNaCelula(g.ST1, "2X");
    QTest::mouseClick(g.Button1, Qt::LeftButton);
    EXPECT_TRUE(g.isVisible());
    g.ST1->setCurrentCell(0, TFrmGrade::ColQtd);
    DigitarNaCelula(g.ST1, "2");
    QTest::mouseClick(g.Button1, Qt::LeftButton);
    return g.result();
  });
  Ok();
  Digitar("300");
  EXPECT_EQ(Mensagens().size(), 1);
  const QStringList itens = Itens();
  ASSERT_FALSE(itens.isEmpty());
  // The row sold without a batch is still in the sale, so only the last one belongs to this entry.
  EXPECT_EQ(itens.last(), "CAMISA G|2|10|20");
}

TEST_F(GradeTest, TheHeaderTheBatchesAndTheirValidityShowWhole) {
  TEstiloDoCaixa estilo;  // the grid's type as the cashier reads it
  // A long name to strain the width of the batch column; it also fills the fourth grid line.
  Executar("insert into lotes (IDProduto, Lote, Quant, Validade) values (:PAR1, 'EXTRA GRANDE', 10, :PAR2)",
           {camisa, QDateTime(QDate(2027, 6, 30), QTime(0, 0))});
  Vender();
  int vistas = 0;
  QueueModal([&](QDialog &d) {
    auto &g = static_cast<TFrmGrade &>(d);
    g.show();
    QTableWidget &grade = *g.ST1;
    QHeaderView &cabecalho = *grade.horizontalHeader();
    const int linhaDaGrade = grade.showGrid() ? 1 : 0;  // painted off the cell's width
    int larguras = 0;
    for (int coluna = 0; coluna < grade.columnCount(); ++coluna) {
      const int largura = grade.columnWidth(coluna);
      larguras += largura;
      EXPECT_GE(largura, cabecalho.sectionSizeHint(coluna))
          << "header " << grade.horizontalHeaderItem(coluna)->text().toStdString();
      for (int linha = 0; linha < 4; ++linha)
        if (QTableWidgetItem *item = grade.item(linha, coluna)) {
          // Counts the cells measured, so that a grid without items cannot pass unnoticed: 4 names
          // + 4 validities = 8, the quantity cells having no item until typed in.
          ++vistas;
          EXPECT_GE(largura, grade.sizeHintForIndex(grade.model()->index(linha, coluna)).width() + linhaDaGrade)
              << item->text().toStdString();
        }
    }
    EXPECT_GE(grade.viewport()->width(), larguras) << "every column in view, none behind a scroll bar";
    g.Limpar();
    return int(QDialog::Rejected);
  });
  Digitar("300");
  EXPECT_EQ(vistas, 8) << "four batches, each with its validity";
}

}  // namespace
