// pt-BR date and number formatting with Delphi patterns, and the Delphi date serial.
#include "platform/text_format.h"

#include <gtest/gtest.h>

#include <functional>


#include "platform/currency.h"
#include "platform/exception.h"

namespace {

// Pins the pt-BR text layer: dates written with Delphi patterns and read back, the Delphi day
// serial, number masks for double and Currency, and number parsing with the decimal comma. Most
// tests walk a table, pass each row to one function and use the row's name to label a failure. The
// Parse functions answer bad text with an empty optional, while the StrTo forms throw an Exception
// that quotes it. Sample serves the date tests; its month, day, hour, minute and second are
// different single digits, so missing padding or swapped fields show.
const DateTime Sample{2024, 3, 5, 7, 8, 9, 45};  // a Tuesday

// The letter m depends on what precedes it: after an hour token it means minutes, so "hh:mm" gives
// 07:08, while in "dd/mm" it is the month. A quoted literal in between does not break the link, as
// "h'h'mm" giving 7h08 shows.
TEST(FormatDateTime, DelphiTokensWithPtBrNames) {
  struct Case {
    const char *name;
    const char *pattern;
    // The value varies where the pattern reacts to it: "c" leaves the time out at midnight, and a
    // default DateTime prints as 30/12/1899, day zero of the serial.
    DateTime value;
    const char *expected;
  } cases[] = {
      {"short date", "dd/mm/yyyy", Sample, "05/03/2024"},
      {"date and time", "dd/mm/yyyy hh:nn:ss", Sample, "05/03/2024 07:08:09"},
      {"log stamp", "dd/mm hh:nn:ss:zzz", Sample, "05/03 07:08:09:045"},
      {"upper-case letters work the same", "DD/MM/YYYY", Sample, "05/03/2024"},
      {"compact stamp for file names", "yyyymmddhhnnss", Sample, "20240305070809"},
      {"unpadded tokens", "d/m/yy h:n:s z", Sample, "5/3/24 7:8:9 45"},
      {"m after an hour token is minutes", "hh:mm", Sample, "07:08"},
      {"m after hour skips literals between", "h'h'mm", Sample, "7h08"},
      {"month names", "mmm mmmm", Sample, "mar março"},
      {"day names", "ddd dddd", Sample, "ter terça-feira"},
      {"short date token", "ddddd", Sample, "05/03/2024"},
      {"long date token", "dddddd", Sample, "terça-feira, 5 de março de 2024"},
      {"quoted literal kept", "\"dia\" d 'de' mmmm", Sample, "dia 5 de março"},
      {"c with time", "c", Sample, "05/03/2024 07:08:09"},
      {"c at midnight drops the time", "c", Sample.Date(), "05/03/2024"},
      {"t and tt", "t|tt", Sample, "07:08|07:08:09"},
      {"zero date", "dd/mm/yyyy", DateTime{}, "30/12/1899"},
      {"saturday long name", "dddd", DateTime{2024, 3, 9}, "sábado"},
  };
  for (const auto &c : cases) EXPECT_EQ(FormatDateTime(c.pattern, c.value), c.expected) << c.name;
}

TEST(DateTime, DelphiSerialRoundTrips) {
  struct Case {
    const char *name;
    // Whole days since 30/12/1899, with the time as a fraction of a day: 45356.75 is 5 March 2024
    // plus 0.75 of 24 hours, so 18:00. Below zero the whole part counts days back but the fraction
    // still runs forward: -1.25 is 29/12/1899 at 06:00, not 18:00 of the day before.
    double serial;
    DateTime value;
  } cases[] = {
      {"day zero", 0.0, DateTime{1899, 12, 30}},
      {"one day later", 1.0, DateTime{1899, 12, 31}},
      {"noon", 2.5, DateTime{1900, 1, 1, 12, 0, 0, 0}},
      {"modern date", 45356.0, DateTime{2024, 3, 5}},
      {"six in the evening", 45356.75, DateTime{2024, 3, 5, 18, 0, 0, 0}},
      {"before day zero counts the time forward", -1.25, DateTime{1899, 12, 29, 6, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(DateTime::FromTDateTime(c.serial), c.value) << c.name;
    // Checks the reverse direction on the same row, so the two conversions cannot drift apart
    // unnoticed.
    EXPECT_DOUBLE_EQ(c.value.ToTDateTime(), c.serial) << c.name;
  }
  // The millisecond survives the trip through the double.
  EXPECT_EQ(DateTime::FromTDateTime(Sample.ToTDateTime()), Sample);
  // A fraction that rounds to a whole day moves to the next midnight.
  EXPECT_EQ(DateTime::FromTDateTime(45356.9999999999), (DateTime{2024, 3, 6}));
}

TEST(DateTime, CalendarArithmetic) {
  // Day 5 plus 27 is 32, one past the 31 days of March; the time of day is carried along
  // unchanged.
  EXPECT_EQ(Sample.AddDays(27), (DateTime{2024, 4, 1, 7, 8, 9, 45})) << "across a month";
  EXPECT_EQ((DateTime{2024, 2, 28}).AddDays(1), (DateTime{2024, 2, 29})) << "leap day";
  EXPECT_EQ((DateTime{2023, 2, 28}).AddDays(1), (DateTime{2023, 3, 1})) << "no leap day";
  // One second has to carry through minute, hour, day, month and year.
  EXPECT_EQ((DateTime{2024, 12, 31, 23, 59, 59}).AddSeconds(1), (DateTime{2025, 1, 1})) << "new year";
  EXPECT_EQ((DateTime{2024, 1, 1}).AddSeconds(-1), (DateTime{2023, 12, 31, 23, 59, 59})) << "backwards";
  // Days are numbered as in Delphi, from Sunday as 1 to Saturday as 7.
  EXPECT_EQ(Sample.DayOfWeek(), 3) << "Tuesday is 3";
  EXPECT_EQ((DateTime{2024, 3, 3}).DayOfWeek(), 1) << "Sunday is 1";
  EXPECT_EQ((DateTime{1899, 12, 30}).DayOfWeek(), 7) << "day zero was a Saturday";
  EXPECT_LT(Sample, Sample.AddSeconds(1));
  // Date() sets the time to midnight, so it sorts before the same day at 07:08.
  EXPECT_LT(Sample.Date(), Sample);
  EXPECT_TRUE(DateTime{}.IsZero());
  // An impossible date can be built without an error; only IsValid tells it apart.
  EXPECT_FALSE((DateTime{2023, 2, 29}).IsValid());
}

TEST(DateTime, LocalTimePointRoundTrips) {
  const DateTime now = DateTime::Now();
  EXPECT_TRUE(now.IsValid());
  // Equality holds only if Now() carries nothing finer than the milliseconds that survive the
  // trip.
  EXPECT_EQ(DateTime::FromTimePoint(now.ToTimePoint()), now);
  // A fixed date with a millisecond part complements the current time. Only the return trip is
  // compared, so the expected value does not depend on the machine's zone.
  const DateTime summer{2024, 1, 15, 12, 30, 0, 250};
  EXPECT_EQ(DateTime::FromTimePoint(summer.ToTimePoint()), summer);
}

TEST(ParseDateTimeBR, AcceptsDatesAndTimesRejectsTheRest) {
  struct Case {
    const char *name;
    const char *text;
    std::optional<DateTime> expected;
  } cases[] = {
      {"date", "05/03/2024", DateTime{2024, 3, 5}},
      {"date and minutes", "05/03/2024 07:08", DateTime{2024, 3, 5, 7, 8, 0, 0}},
      {"date and seconds", "05/03/2024 07:08:09", DateTime{2024, 3, 5, 7, 8, 9, 0}},
      {"one-digit day and month", "5/3/2024", DateTime{2024, 3, 5}},
      {"surrounding blanks", "  05/03/2024  ", DateTime{2024, 3, 5}},
      {"two-digit year in this century", "05/03/24", DateTime{2024, 3, 5}},
      {"leap day", "29/02/2024", DateTime{2024, 2, 29}},
      {"no leap day", "29/02/2023", std::nullopt},
      {"month 13", "01/13/2024", std::nullopt},
      {"hour 24", "01/01/2024 24:00", std::nullopt},
      {"iso order", "2024-03-05", std::nullopt},
      {"trailing text", "05/03/2024x", std::nullopt},
      {"time without minutes", "05/03/2024 07", std::nullopt},
      {"three-digit year", "05/03/202", std::nullopt},
      {"empty", "", std::nullopt},
  };
  // The whole text must match, so "05/03/2024x" is refused rather than read up to the x. The year
  // has two or four digits, two meaning 20xx, and the day must exist in that month: 29/02 passes
  // for 2024 and fails for 2023.
  for (const auto &c : cases) EXPECT_EQ(ParseDateTimeBR(c.text), c.expected) << c.name;
}

TEST(FormatFloat, DelphiMasksWithPtBrSeparators) {
  struct Case {
    const char *name;
    // Masks use the point for decimals and the comma for grouping, and the output swaps them. Up
    // to three sections split by semicolons serve positive, negative and zero values; an empty
    // negative section falls back to the first, with a minus sign.
    const char *mask;
    // Halves are judged on the decimal value, not the binary one: the double 2.675 lies slightly
    // below the half, yet must give 2,68. The zero section is picked after rounding, so 0.001
    // under "0.00" counts as zero, and -0.001 loses its sign.
    double value;
    const char *expected;
  } cases[] = {
      {"two decimals", "0.00", 1234.5, "1234,50"},
      {"grouped", ",0.00", 1234567.891, "1.234.567,89"},
      {"grouped hash form", "#,##0.00", 1234.5, "1.234,50"},
      {"grouped small value", "#,##0.00", 5, "5,00"},
      {"three decimals", "0.000", 2.5, "2,500"},
      {"zero-padded integer", "00", 7, "07"},
      {"six-digit id", "000000", 42, "000042"},
      {"document number groups", "000,000,000", 1234, "000.001.234"},
      {"weight", "##0.000", 0.25, "0,250"},
      {"half rounds away from zero", "0.00", 2.675, "2,68"},
      {"negative half rounds away from zero", "0.00", -2.675, "-2,68"},
      {"1.005 rounds up as Delphi", "0.00", 1.005, "1,01"},
      {"carry into a new digit", ",0.00", 999.995, "1.000,00"},
      {"negative grouped", ",0.00", -1234.5, "-1.234,50"},
      {"negative rounding to zero has no sign", "0.00", -0.001, "0,00"},
      {"optional decimals dropped", "0.##", 3, "3"},
      {"optional decimals kept", "0.##", 3.1, "3,1"},
      {"no integer placeholder", ".00", 12.5, "12,50"},
      {"hash only shows nothing for zero", "#", 0, ""},
      {"currency prefix", "R$ ,0.00", 1234.56, "R$ 1.234,56"},
      {"literal minus prefix", "-,0.00", 5, "-5,00"},
      {"literal plus prefix", "+,0.00", 5, "+5,00"},
      {"minus goes before a prefix", "R$ ,0.00", -5, "-R$ 5,00"},
      {"negative section drops the sign", "0.00;(0.00)", -3, "(3,00)"},
      {"zero section", "0.00;-0.00;'zero'", 0, "zero"},
      {"zero section after rounding", "0.00;;'nada'", 0.001, "nada"},
      {"empty negative section uses the first", "0.00;", -3, "-3,00"},
      {"quoted literal with placeholder chars", "0 'kg.0'", 2, "2 kg.0"},
      {"interior literal between digits", "00-00", 1234, "12-34"},
      {"extra digits go to the first placeholder", "0-0", 12345, "1234-5"},
      {"integer mask rounds", "0", 2.5, "3"},
      {"large value keeps 15 digits", "0", 123456789012345.0, "123456789012345"},
      {"empty mask is the general form", "", 1.5, "1,5"},
      {"general form of a whole number", "", 3, "3"},
  };
  // Digits fill the placeholders from the right and the surplus stays at the first one: 12345
  // under "0-0" puts 5 last and 1234 before the dash.
  for (const auto &c : cases) EXPECT_EQ(FormatFloat(c.mask, c.value), c.expected) << c.name;
}

TEST(FormatFloat, CurrencyIsExact) {
  struct Case {
    const char *name;
    const char *mask;
    // The raw value counts ten-thousandths: 12345600 is 1234.56, and 12250 is 1.2250, an exact
    // half at two decimals that rounds to 1,23.
    int64_t raw;
    const char *expected;
  } cases[] = {
      {"two decimals", ",0.00", 12345600, "1.234,56"},
      {"half rounds away from zero", "0.00", 12250, "1,23"},
      {"negative half away from zero", "0.00", -12250, "-1,23"},
      {"four decimals", "0.0000", 12345, "1,2345"},
      {"below one", "0.00", 500, "0,05"},
      {"zero", ",0.00", 0, "0,00"},
  };
  for (const auto &c : cases) EXPECT_EQ(FormatFloat(c.mask, Currency::FromRaw(c.raw)), c.expected) << c.name;
  // The raw value stands for -922337203685477.5808, which rounds to ...478. Its magnitude does not
  // fit in int64_t, so code that simply negates it would overflow.
  EXPECT_EQ(FormatFloat("0", Currency::FromRaw(INT64_MIN)), "-922337203685478") << "most negative raw value";
}

TEST(FloatToStrBR, GeneralForm) {
  struct Case {
    const char *name;
    double value;
    const char *expected;
  } cases[] = {
      {"whole", 42, "42"},
      {"fraction", 0.1, "0,1"},
      {"negative", -2.5, "-2,5"},
      {"fifteen digits hide binary noise", 0.1 + 0.2, "0,3"},
      {"small", 0.0001, "0,0001"},
      {"tiny goes scientific", 1e-7, "1E-07"},
      {"huge goes scientific", 1.5e20, "1,5E+20"},
  };
  // Fifteen significant digits are kept, which turns 0.1 + 0.2 into 0,3. The exponent has at least
  // two digits, as in 1E-07, while 0.0001 is still written out.
  for (const auto &c : cases) EXPECT_EQ(FloatToStrBR(c.value), c.expected) << c.name;
}

}  // namespace

namespace {

TEST(ParseNumbersBR, ReadLikeDelphiWithTheDecimalComma) {
  struct FloatCase {
    const char *name;
    const char *text;
    std::optional<double> expected;
  } floats[] = {
      {"decimal comma", "1,5", 1.5},
      {"blanks around", "  -2,25 ", -2.25},
      {"plus sign", "+3", 3.0},
      {"leading comma", ",5", 0.5},
      {"exponent", "1,5E3", 1500.0},
      {"point is not the decimal separator", "1.5", std::nullopt},
      {"thousands separator is refused", "1.000,00", std::nullopt},
      {"text", "abc", std::nullopt},
      {"empty", "", std::nullopt},
      {"sign alone", "-", std::nullopt},
      {"exponent without digits", "1E", std::nullopt},
      {"two commas", "1,2,3", std::nullopt},
  };
  for (const auto &c : floats) EXPECT_EQ(ParseFloatBR(c.text), c.expected) << c.name;

  struct IntCase {
    const char *name;
    const char *text;
    // Hex text fills 32 bits and is then read as signed, so $FFFFFFFF is -1. Decimal 4294967296 is
    // 2 to the 32nd, beyond an int, and gives no value.
    std::optional<int> expected;
  } ints[] = {
      {"decimal", "9600", 9600},         {"blanks and sign", " -7 ", -7},
      {"dollar hex", "$FF", 255},        {"0x hex", "0x10", 16},
      {"hex spells 32 bits", "$FFFFFFFF", -1},
      {"too large", "4294967296", std::nullopt},
      {"decimal comma", "1,5", std::nullopt},
      {"empty", "", std::nullopt},       {"sign alone", "+", std::nullopt},
      {"hex sign inside", "$-1", std::nullopt},
  };
  for (const auto &c : ints) EXPECT_EQ(ParseIntBR(c.text), c.expected) << c.name;
}

TEST(ParseNumbersBR, RaisingFormsCarryTheText) {
  EXPECT_DOUBLE_EQ(StrToFloatBR("2,5"), 2.5);
  EXPECT_EQ(StrToIntBR("12"), 12);
  // The day comes first: 01/02 is 1 February.
  EXPECT_EQ(StrToDateTimeBR("01/02/2024"), (DateTime{2024, 2, 1}));
  struct Case {
    const char *name;
    // Wrapping the calls as void() lets functions with different result types share one table.
    std::function<void()> call;
    const char *message;
  } cases[] = {
      {"float", [] { StrToFloatBR("1.000,00"); }, "'1.000,00' não é um valor de ponto flutuante válido"},
      {"integer", [] { StrToIntBR("9600a"); }, "'9600a' não é um valor inteiro válido"},
      {"date", [] { StrToDateTimeBR("31/02/2024"); }, "'31/02/2024' não é uma data e hora válida"},
  };
  for (const auto &c : cases) {
    try {
      c.call();
      // Without this a call that returned normally would pass, since the message check sits only
      // in the catch block.
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
  }
}

}  // namespace
