// A money figure as the screens show it: as the sale counts it, half a cent to even, thousands grouped.
#include "platform/money_text.h"

#include <gtest/gtest.h>

#include "platform/currency.h"

namespace {

TEST(MoneyText, ShowsTheAmountAsTheSaleCountsIt) {
  struct Case {
    const char *name;
    int64_t raw;  // in ten-thousandths
    int decimals;
    const char *shown;
  } cases[] = {
      {"half a cent after an even cent stays", 75050, 2, "7,50"},
      {"half a cent after an odd cent goes up", 75150, 2, "7,52"},
      {"above half goes up", 75051, 2, "7,51"},
      {"negative half to even", -45050, 2, "-4,50"},
      {"thousands grouped", 12345678900, 2, "1.234.567,89"},
      {"a price's three decimals", 75055, 3, "7,506"},
      {"no decimals", 25000, 0, "2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatMoney(Currency::FromRaw(c.raw), c.decimals), c.shown);
  }
  EXPECT_EQ(FormatMoney(Currency::FromRaw(45050)), "4,50") << "two decimals unless told";
}

}  // namespace
