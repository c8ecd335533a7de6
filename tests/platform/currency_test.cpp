// Money arithmetic, rounding rules, parsing and formatting.
#include "platform/currency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/exception.h"

namespace {

// Raw values count ten-thousandths, so 12345 stands for 1,2345.
Currency C(int64_t raw) { return Currency::FromRaw(raw); }

// Rounding to two decimals works in steps of 100 raw units. 12250 is 122.5 steps: half even takes
// 122 and gives 12200, half up takes 123 and gives 12300. The result keeps the four-decimal scale
// whatever the number of decimals.
TEST(Currency, RoundsHalvesAndNegativesByTheNamedRule) {
  struct Case {
    const char *name;
    int64_t raw;
    int decimals;
    RoundingMode mode;
    int64_t expected;
  } cases[] = {
      {"half even goes down to even", 12250, 2, RoundingMode::RoundHalfEven, 12200},
      {"half even goes up to even", 12350, 2, RoundingMode::RoundHalfEven, 12400},
      {"half up goes away from zero", 12250, 2, RoundingMode::RoundHalfUp, 12300},
      {"negative half up goes away from zero", -12250, 2, RoundingMode::RoundHalfUp, -12300},
      {"negative half even", -12250, 2, RoundingMode::RoundHalfEven, -12200},
      {"above half rounds up", 12251, 2, RoundingMode::RoundHalfEven, 12300},
      {"truncate drops the digits", 12299, 2, RoundingMode::Truncate, 12200},
      {"truncate negative toward zero", -12299, 2, RoundingMode::Truncate, -12200},
      {"to whole units", 25000, 0, RoundingMode::RoundHalfEven, 20000},
      {"four decimals unchanged", 12345, 4, RoundingMode::Truncate, 12345},
  };
  for (const auto &c : cases) EXPECT_EQ(C(c.raw).Round(c.decimals, c.mode).Raw(), c.expected) << c.name;
}

TEST(Currency, ArithmeticKeepsFourDecimals) {
  EXPECT_EQ((C(10000) + C(2500)).Raw(), 12500);
  EXPECT_EQ((C(10000) - C(25000)).Raw(), -15000);
  // A product with an integer needs no rescaling and no rounding: 1,2345 three times is 3,7035.
  EXPECT_EQ((C(12345) * 3).Raw(), 37035);
  // 1,2345 * 1,5 = 1,85175 -> 1,8518 (half even on the last place: 7 is odd)
  EXPECT_EQ(C(12345).Mul(C(15000)).Raw(), 18518);
  // 10,00 / 3 = 3,3333
  EXPECT_EQ(C(100000).Div(3).Raw(), 33333);
  // The divisor is also money, and its scale must cancel out: 100000 over 30000 is 3,3333 and not
  // 3. The rest is below a half, so half up changes nothing.
  EXPECT_EQ(C(100000).Div(C(30000), RoundingMode::RoundHalfUp).Raw(), 33333);
  // a weighed item: 1,005 kg at 10,00
  EXPECT_EQ(C(100000).Mul(1.005).Raw(), 100500);
  EXPECT_LT(C(-1), C(0));
  EXPECT_EQ(Currency::FromInt(7), C(70000));
}

TEST(Currency, ConvertsFromDouble) {
  // 2.675 has no exact binary form, and neither has 0.1 + 0.2, which is slightly above 0.3. The
  // conversion must still land on the four decimals that were meant.
  EXPECT_EQ(Currency::FromDouble(2.675).Raw(), 26750);
  EXPECT_EQ(Currency::FromDouble(0.1 + 0.2).Raw(), 3000);
  EXPECT_EQ(Currency::FromDouble(-1.23456).Raw(), -12346);
  // 1.23455 is 12345.5 raw units; truncating drops the half instead of rounding it.
  EXPECT_EQ(Currency::FromDouble(1.23455, RoundingMode::Truncate).Raw(), 12345);
  EXPECT_DOUBLE_EQ(C(12345).ToDouble(), 1.2345);
}

TEST(Currency, ValuesItCannotHoldAreRefusedNotWrapped) {
  // A typed quantity of "1e19" reaches FromDouble; the largest money is about 9,2e14.
  const double casos[] = {1e19, -1e19, 922337203685477.6, 1e300, std::nan(""), INFINITY};
  for (double v : casos) {
    // The Try form reports a refusal as an empty result, while FromDouble raises for the same
    // value.
    EXPECT_FALSE(Currency::TryFromDouble(v).has_value()) << v;
    try {
      Currency::FromDouble(v);
      ADD_FAILURE() << v << " was accepted";
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message(), "Valor fora do limite") << v;
    }
  }
  // The factor is a double here, so this product must be checked against the range too.
  EXPECT_THROW(C(INT64_MAX / 2).Mul(3.0), Exception);
  // The whole number just inside the limit converts exactly, to 9223372036854770000.
  EXPECT_EQ(Currency::TryFromDouble(922337203685477.0)->Raw(), 9223372036854770000);
  EXPECT_EQ(Currency::FromDouble(-9e14).Raw(), -9000000000000000000);
}

TEST(Currency, RoundingNearTheLimitRefusesWhatNoLongerFits) {
  const Currency maior = C(INT64_MAX);  // 922337203685477,5807
  // One above the smallest raw value, which makes it the exact negative of the largest.
  const Currency menor = C(INT64_MIN + 1);
  // The largest value ends in 477,5807. To whole units it would become 478 and to one decimal
  // 477,6, both past the limit. Two decimals give 477,58, which fits. Truncation moves toward zero
  // and so cannot leave the range. An empty expected value means the call must raise.
  struct Case {
    const char *name;
    Currency value;
    int decimals;
    RoundingMode mode;
    std::optional<int64_t> expected;
  } cases[] = {
      {"whole units up past the limit", maior, 0, RoundingMode::RoundHalfEven, std::nullopt},
      {"one decimal up past the limit", maior, 1, RoundingMode::RoundHalfUp, std::nullopt},
      {"negative past the limit", menor, 0, RoundingMode::RoundHalfUp, std::nullopt},
      {"truncating stays inside", maior, 0, RoundingMode::Truncate, 9223372036854770000},
      {"two decimals still fit", maior, 2, RoundingMode::RoundHalfEven, 9223372036854775800},
      {"negative truncated", menor, 1, RoundingMode::Truncate, -9223372036854775000},
  };
  for (const auto &c : cases) {
    if (c.expected) {
      EXPECT_EQ(c.value.Round(c.decimals, c.mode).Raw(), *c.expected) << c.name;
      continue;
    }
    try {
      c.value.Round(c.decimals, c.mode);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message(), "Valor fora do limite") << c.name;
    }
  }
}

// Every operation at the edges of the range: what still fits is exact, one step past raises instead of wrapping.
TEST(Currency, OperationsAtTheEdgesOfTheRangeRaiseInsteadOfWrapping) {
  const Currency maior = C(INT64_MAX), menor = C(INT64_MIN);
  const Currency um = Currency::FromInt(1), dois = Currency::FromInt(2), meio = C(5000), minimo = C(1);
  // Products and quotients are scaled by 10000 on the way, so an intermediate can pass 64 bits
  // although the result fits: INT64_MAX / 2 times 2,0000 is that raw value times 20000, yet the
  // answer is INT64_MAX - 1, one short because the halving dropped the odd unit. The smallest
  // value cannot change sign, since its positive would be one past the largest.
  struct Case {
    const char *name;
    // Held as a function so that the operation runs inside the try below and not while the table
    // is built. The closures refer to the constants above, which live until the test ends.
    std::function<Currency()> op;
    // Division by zero, by money or by integer, shares this message with overflow.
    std::optional<int64_t> expected;  // nullopt: "Valor fora do limite"
  } cases[] = {
      {"Mul by one keeps the largest", [&] { return maior.Mul(um); }, INT64_MAX},
      {"Mul by a half halves the largest", [&] { return maior.Mul(meio, RoundingMode::Truncate); }, INT64_MAX / 2},
      {"Mul by two past the largest", [&] { return maior.Mul(dois); }, std::nullopt},
      {"Mul of the smallest by minus one", [&] { return menor.Mul(C(-10000)); }, std::nullopt},
      {"Mul of 1.000.000.000 by 1.000.000", [&] { return Currency::FromInt(1000000000).Mul(Currency::FromInt(1000000)); },
       std::nullopt},
      {"Mul of two large halves rounding back inside", [&] { return C(INT64_MAX / 2).Mul(dois); }, INT64_MAX - 1},
      {"Div by one keeps the largest", [&] { return maior.Div(um); }, INT64_MAX},
      {"Div by a half past the largest", [&] { return maior.Div(meio); }, std::nullopt},
      {"Div by the smallest step past the largest", [&] { return Currency::FromInt(1000000000000).Div(minimo); }, std::nullopt},
      {"Div of the smallest by minus one", [&] { return menor.Div(C(-10000)); }, std::nullopt},
      {"Div by zero", [&] { return um.Div(Currency()); }, std::nullopt},
      {"Div by integer minus one of the smallest", [&] { return menor.Div(int64_t{-1}); }, std::nullopt},
      {"Div by integer zero", [&] { return um.Div(int64_t{0}); }, std::nullopt},
      {"+ up to the largest", [&] { return C(INT64_MAX - 1) + minimo; }, INT64_MAX},
      {"+ past the largest", [&] { return maior + minimo; }, std::nullopt},
      {"- down to the smallest", [&] { return C(INT64_MIN + 1) - minimo; }, INT64_MIN},
      {"- past the smallest", [&] { return menor - minimo; }, std::nullopt},
      {"+= past the largest", [&] { Currency v = maior; v += minimo; return v; }, std::nullopt},
      {"-= past the smallest", [&] { Currency v = menor; v -= minimo; return v; }, std::nullopt},
      {"unary - of the largest", [&] { return -maior; }, -INT64_MAX},
      {"unary - of the smallest", [&] { return -menor; }, std::nullopt},
      {"* by an integer past the largest", [&] { return C(INT64_MAX / 3 + 1) * 3; }, std::nullopt},
      {"FromInt past the largest", [&] { return Currency::FromInt(INT64_MAX / 10000 + 1); }, std::nullopt},
  };
  for (const auto &c : cases) {
    if (c.expected) {
      EXPECT_EQ(c.op().Raw(), *c.expected) << c.name;
      continue;
    }
    try {
      // Kept in a variable so that a wrongly accepted result can be shown in the failure text.
      const Currency v = c.op();
      ADD_FAILURE() << c.name << " gave " << v;
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message(), "Valor fora do limite") << c.name;
    }
  }
}

TEST(Currency, ParsesBrazilianAndDotTexts) {
  // In the Brazilian form a dot only separates thousands, so "10.50" and "12.34,56" are refused
  // for their short groups, while the dot form reads "10.50" as 105000 and takes no thousands
  // separator. Digits past the fourth are rounded half even on all of them: 0,12345 is a tie and
  // goes to 1234, but 0,123451 is above the half and goes to 1235.
  struct Case {
    const char *text;
    bool br;
    std::optional<int64_t> raw;
  } cases[] = {
      {"1.234,56", true, 12345600},
      {"1234,56", true, 12345600},
      {"-1.234.567,8", true, -12345678000},
      {"R$ 10,00", true, 100000},
      {"0,12345", true, 1234},   // half even: 4 is even
      {"0,12355", true, 1236},
      {"0,123451", true, 1235},
      {",5", true, 5000},
      {"12.34,56", true, std::nullopt},
      {"10.50", true, std::nullopt},
      {"abc", true, std::nullopt},
      {"", true, std::nullopt},
      {"10.50", false, 105000},
      {"-0.01", false, -100},
      {"1,000.00", false, std::nullopt},
  };
  for (const auto &c : cases) {
    auto value = c.br ? Currency::ParseBR(c.text) : Currency::ParseDot(c.text);
    // Stops the test when only one side has a value, because the comparison below reads both.
    ASSERT_EQ(value.has_value(), c.raw.has_value()) << c.text;
    if (value) {
      EXPECT_EQ(value->Raw(), *c.raw) << c.text;
    }
  }
}

TEST(Currency, Formats) {
  EXPECT_EQ(C(12345600).FormatBR(), "1.234,56");
  // The second argument turns off the dots between thousands; the first is the number of decimals,
  // two when left out.
  EXPECT_EQ(C(12345600).FormatBR(2, false), "1234,56");
  EXPECT_EQ(C(-12345678000).FormatBR(), "-1.234.567,80");
  EXPECT_EQ(C(105000).FormatDot(), "10.50");
  EXPECT_EQ(C(125).FormatDot(2), "0.01");  // half even of 0,0125
  EXPECT_EQ(C(-50).FormatBR(2), "0,00");  // -0,005 rounds to even zero, unsigned
  // 0,5 and 1,5 are both ties, and half even sends them to 0 and 2. With no decimals the comma is
  // left out as well.
  EXPECT_EQ(C(5000).FormatBR(0), "0");
  EXPECT_EQ(C(15000).FormatBR(0), "2");
  EXPECT_EQ(C(12345).FormatBR(4), "1,2345");
}

}  // namespace
