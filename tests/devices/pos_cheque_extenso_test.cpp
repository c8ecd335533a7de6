// Amounts in Portuguese words, as a cheque carries them.
#include "devices/pos_cheque_extenso.h"

#include <gtest/gtest.h>

// Checks the wording of amounts through a table of values and expected texts, chosen for singular
// and plural, zero, amounts of centavos alone, the "de" after round millions and billions, and
// where "e" joins the groups.
TEST(PosChequeExtensoTest, AmountInWords) {
  struct {
    double valor;
    const char *extenso;
  } casos[] = {{123.45, "cento e vinte e três reais e quarenta e cinco centavos"},
               {1, "um real"},
               {0.01, "um centavo"},
               {0, "zero reais"},
               {100, "cem reais"},
               {101, "cento e um reais"},
               {1000, "mil reais"},
               {1100, "mil e cem reais"},
               {1234.5, "mil duzentos e trinta e quatro reais e cinquenta centavos"},
               {21.21, "vinte e um reais e vinte e um centavos"},
               {1500000, "um milhão e quinhentos mil reais"},
               {2000000, "dois milhões de reais"},
               {3000000000.99, "três bilhões de reais e noventa e nove centavos"},
               {17019.1, "dezessete mil e dezenove reais e dez centavos"}};
  // EXPECT lets the remaining cases run after a mismatch, and the printed value tells which one
  // failed.
  for (const auto &c : casos) EXPECT_EQ(ValorPorExtenso(c.valor), c.extenso) << c.valor;
}
