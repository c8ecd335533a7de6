// The item's total in cents at the edges of money's range, and every road that adds an item refusing one past it.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <limits>
#include <optional>

#include "app/frm_consulta_preco.h"
#include "app/frm_escolha_prod_venda.h"
#include "app/frm_grade.h"
#include "app/frm_menu.h"
#include "app/item_pricing.h"
#include "item_windows_fixture.h"

namespace {

// Takes amounts in Brazilian notation, so the table reads like the screen: "1.000,50" is a
// thousand and a half. Calling value() makes a literal that does not parse stop the test instead
// of entering it as zero.
Currency Br(const char *texto) { return Currency::ParseBR(texto).value(); }

// Money holds 922.337.203.685.477,5807 at most and -922.337.203.685.477,5808 at least: in whole cents, ±…477,58.
TEST(ItemPricingTest, TheTotalInCentsHoldsTheRangesLastCentAndRaisesPastItInsteadOfWrapping) {
  // One raw unit is 0,0001, so the ends of int64 are the ends of money. Both carry a fraction of a
  // cent (,5807 and ,5808) that has to round to ,58 and stay in range.
  const Currency maior = Currency::FromRaw(std::numeric_limits<int64_t>::max());
  const Currency menor = Currency::FromRaw(std::numeric_limits<int64_t>::min());
  // The rows with ,7925 and ,7926 sit on either side of a rounding tie. Doubled, the first gives
  // …477,5850, which goes to the even cent ,58 and fits, although the unrounded product is already
  // above the largest money, ,5807. The second gives …477,5852, which goes to ,59 and does not
  // fit. The range therefore has to be judged after rounding, on a product wider than 64 bits.
  struct Caso {
    const char *nome;
    Currency a, b;
    std::optional<Currency> total;  // nullopt: "Valor fora do limite"
  } casos[] = {
      {"the largest cent money holds", Br("922.337.203.685.477,58"), Br("1"), Br("922.337.203.685.477,58")},
      {"the largest money, to its cent", maior, Br("1"), Br("922.337.203.685.477,58")},
      {"a product on the half cent above that cent, to the even cent", Br("461.168.601.842.738,7925"), Br("2"),
       Br("922.337.203.685.477,58")},
      {"the smallest product past that half cent: the next cent is past the range", Br("461.168.601.842.738,7926"),
       Br("2"), std::nullopt},
      {"1.000.000,00 times 1.000.000.000 (once -844.674.407.370.955,16)", Br("1.000.000,00"), Br("1.000.000.000"),
       std::nullopt},
      {"the smallest cent money holds", Br("-922.337.203.685.477,58"), Br("1"), Br("-922.337.203.685.477,58")},
      {"the smallest money, to its cent", menor, Br("1"), Br("-922.337.203.685.477,58")},
      {"a negative product on the half cent below that cent", Br("-461.168.601.842.738,7925"), Br("2"),
       Br("-922.337.203.685.477,58")},
      {"a negative product past that half cent", Br("461.168.601.842.738,7926"), Br("-2"), std::nullopt},
      {"two negatives whose product is past the range", Br("-1.000.000,00"), Br("-1.000.000.000"), std::nullopt},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.total) {
      EXPECT_EQ(MultiplicarEmCentavos(c.a, c.b), *c.total);
      EXPECT_EQ(MultiplicarEmCentavos(c.b, c.a), *c.total) << "either order";
    } else {
      EXPECT_THROW(MultiplicarEmCentavos(c.a, c.b), EForaDoLimite);
      EXPECT_THROW(MultiplicarEmCentavos(c.b, c.a), EForaDoLimite);
    }
  }
}

class ItemPricingWindowsTest : public ItemWindowsTest {
 protected:
  // Columns go into the SQL as they are, so pass column names only. A sale without a row gives an
  // empty string, because value(0) tolerates an empty list.
  QString DaVenda(const QString &colunas) {
    return Linhas("select " + colunas + " from Venda where Codigo = " + QString::number(Venda())).value(0);
  }
};

// 999.999 pieces at 1.000.000.000,00, or a second piece at 500.000.000.000.000,00 grouped onto the first, is more
// than money holds: each road says "Valor fora do limite" and the sale keeps its items and its total.
TEST_F(ItemPricingWindowsTest, AnItemWhoseTotalMoneyCannotHoldIsRefusedOnEveryRoadAndWritesNothing) {
  Produto("JOIA", "7001", "", "1000000000.00", "1000000");
  Produto("IATE", "7002", "", "500000000000000.00", "1000000");
  const int camisa = Produto("CAMISA DE OURO", "7003", "", "1000000000.00", "1000000");
  // The batch-grid case sells this product, the one here that is given a lot.
  Executar("insert into lotes (IDProduto, Lote, Quant, Validade) values (:PAR1, 'P', 1000000, :PAR2)",
           {camisa, QDateTime(QDate(2027, 3, 31), QTime(0, 0))});
  Parametros("SaldoNegativo = 'Sim'");
  Vender();
  TSaleMenu &m = Tela();
  m.CHLeitor->setChecked(false);
  auto manual = [&](const QString &codigo, const QString &quantidade) {
    Digitar(codigo);
    QTest::keyClicks(m.DBEdit8, quantidade);
    QTest::keyClick(m.DBEdit8, Qt::Key_Return);
  };
  // `antes` prepares the sale before its state is recorded, and `road` makes the attempt that must
  // be refused. Both hold references to this test's locals, so they can run only inside it.
  struct Caso {
    const char *nome;
    std::function<void()> antes, road;
  } casos[] = {
      {"the code field", [] {}, [&] { manual("7001", "999999"); }},
      {"the code field, grouped onto the row already there",
       [&] {
         // The first piece must go in normally, for the refusal to come from the grouped total and
         // not from the piece itself.
         m.CheckBox3->setChecked(true);
         manual("7002", "1");
       },
       [&] { manual("7002", "1"); }},
      {"the price look-up",
       [] {},
       [&] {
         // The handler is queued before the key that opens the window, since the modal call does
         // not return until something answers it.
         NaJanela<TFrmConsultaPreco>([&](TFrmConsultaPreco &j) {
           QTest::keyClicks(j.DBEdit6, "JOIA");
           QTest::keyClick(j.DBEdit6, Qt::Key_Return);
           // The quantity dialog opens from inside this window's own handler, so its answer is
           // queued here, just before the Return that calls for it.
           QueueModal(Quantidade("999999"));
           QTest::keyClick(j.DBGrid1, Qt::Key_Return);
           // A refused item leaves the look-up open, and Escape ends it.
           QTest::keyClick(j.DBGrid1, Qt::Key_Escape);
         });
         QTest::keyClick(m.DBEdit6, Qt::Key_E, Qt::ControlModifier);
       }},
      {"the product choice",
       [] {},
       [&] {
         NaJanela<TFrmEscolhaProdVenda>([&](TFrmEscolhaProdVenda &j) {
           QTest::keyClicks(j.Edit1, "JOIA");
           QueueModal(Quantidade("999999"));
           QTest::keyClick(j.DBGrid1, Qt::Key_Return);
           QTest::mouseClick(j.Cancelar, Qt::LeftButton);
         });
         QTest::keyClick(m.DBEdit6, Qt::Key_F6);
       }},
      {"the batch grid",
       [] {},
       [&] {
         NaJanela<TFrmGrade>([&](TFrmGrade &g) {
           DigitarNaCelula(g.ST1, "999999");
           QTest::mouseClick(g.Button1, Qt::LeftButton);
         });
         Digitar("7003");
         QTest::keyClick(m.DBEdit8, Qt::Key_Return);
       }},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    m.inserirClick();
    // The grouping case turns this box on, so it is cleared before each case's own setup.
    m.CheckBox3->setChecked(false);
    c.antes();
    // Recorded after `antes`, so in the grouping case the first IATE row is part of what must
    // survive.
    const QStringList itens = Itens();
    const QString total = DaVenda("TotalGeral");
    // Messages from the setup are dropped, so the exact comparison below also catches a second
    // message from the road.
    dialogs.ClearAsked();
    Ok();
    c.road();
    EXPECT_EQ(Mensagens(), QStringList{"Valor fora do limite"});
    EXPECT_EQ(Itens(), itens);
    EXPECT_EQ(DaVenda("TotalGeral"), total);
  }
}

}  // namespace
