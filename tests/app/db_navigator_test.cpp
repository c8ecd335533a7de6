// The navigator's buttons: names, hints, which may act in each state of the list, and what a click reports.
#include "app/db_navigator.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Exercises the ten-button navigator on its own, with no data set behind it: one test feeds it
// list states, the other clicks it. Both walk the buttons by index and cast 0 to 9 to
// TNavigateBtn, so this table has to follow the order of that enumeration; its entries double as
// the object names given to findChild.
const char *const Nomes[] = {"nbFirst", "nbPrior", "nbNext", "nbLast",   "nbInsert",
                             "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh"};

TEST(DBNavigatorTest, EachStateOfTheListEnablesTheButtonsThatCanAct) {
  struct Caso {
    const char *nome;
    int linha, linhas;
    bool editando, podeIncluir;
    const char *ligados;  // one mark per button, in order: 1 enabled
  } casos[] = {
      {"browsing the first row of three", 0, 3, false, true, "0011111001"},
      {"browsing the middle row", 1, 3, false, true, "1111111001"},
      {"browsing the last row", 2, 3, false, true, "1100111001"},
      {"editing a row: post and cancel, no edit", 1, 3, true, true, "1111110111"},
      {"an empty list: insert and reload only", -1, 0, false, true, "0000100001"},
      {"without the right to add or delete", 0, 1, false, false, "0000001001"},
  };
  TDBNavigator nav;
  for (const Caso &c : casos) {
    // The same navigator serves all the cases, so each call must replace the whole state left by
    // the one before. Row 0 of 3 gives "0011111001": nbFirst and nbPrior off, nbPost and nbCancel
    // off.
    nav.Atualizar(c.linha, c.linhas, c.editando, c.podeIncluir);
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(nav.Botao(static_cast<TNavigateBtn>(i))->isEnabled(), c.ligados[i] == '1') << c.nome << ": " << Nomes[i];
  }
}

TEST(DBNavigatorTest, EveryButtonIsFoundByItsNameHintedInPortugueseAndReportsItsClick) {
  TDBNavigator nav;
  nav.show();
  std::vector<TNavigateBtn> clicados;
  nav.OnClick = [&](TNavigateBtn b) { clicados.push_back(b); };
  for (int i = 0; i < 10; ++i) {
    auto *b = nav.findChild<QPushButton *>(Nomes[i]);
    ASSERT_TRUE(b) << Nomes[i];
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(b->toolTip().isEmpty()) << Nomes[i];
    EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << "the focus stays with the row being edited";
    QTest::mouseClick(b, Qt::LeftButton);
    // Exactly one report per click; stopping here also keeps back() off an empty vector.
    ASSERT_EQ(clicados.size(), size_t(i + 1));
    EXPECT_EQ(clicados.back(), static_cast<TNavigateBtn>(i)) << Nomes[i];
  }
  EXPECT_EQ(nav.Botao(TNavigateBtn::nbPost)->toolTip(), "Gravar alterações");
}

}  // namespace
