// Field values: the date-time's calendar conversions and the value's readings.
#include "dfe/dfe_value.h"

#include <gtest/gtest.h>

namespace {

// Checks how DfeDateTime and DfeValue convert between calendar fields, text, money and numbers,
// with EDFeConvertError for an impossible date or money beyond the range.
TEST(DfeDateTimeTest, MatchesThePlatformCalendarForm) {
  const DfeDateTime moment = DfeDateTime::Encode(2024, 2, 29, 23, 59, 58);
  const DateTime calendar = moment.ToDateTime();
  EXPECT_EQ(calendar, (DateTime{2024, 2, 29, 23, 59, 58, 0}));
  EXPECT_EQ(DfeDateTime::FromDateTime(calendar), moment);
  EXPECT_TRUE(DfeDateTime{}.ToDateTime().IsZero());
  EXPECT_TRUE(DfeDateTime{}.IsZeroDate());
  EXPECT_FALSE(moment.IsZeroTime());
}

TEST(DfeValueTest, Readings) {
  EXPECT_EQ(DfeValue(" 42 ").TryInteger(), 42);
  EXPECT_FALSE(DfeValue("4x").TryInteger().has_value());
  // Currency keeps ten-thousandths, so raw 105000 is 10.5000 and the text drops the trailing
  // zeros.
  EXPECT_EQ(DfeValue(Currency::FromRaw(105000)).AsString(), "10.5");
  EXPECT_EQ(DfeValue(2.5).AsString(), "2.5");
  EXPECT_EQ(DfeValue("05/03/2024 14:07").AsDateTime(), DfeDateTime::Encode(2024, 3, 5, 14, 7));
  EXPECT_THROW(DfeValue("31/02/2024").AsDateTime(), EDFeConvertError);
  EXPECT_TRUE(DfeValue("TRUE").AsBoolean());
  EXPECT_EQ(FormatarDecimais(-0.004, 2, ','), "0,00") << "no minus on a zero";
  EXPECT_EQ(FormatarDecimais(999.995, 2, '.'), "1000.00");
  // Raw -125 is -0.0125; two decimals still leave a digit other than zero, so here the minus
  // stays.
  EXPECT_EQ(FormatarDecimais(Currency::FromRaw(-125), 2, '.'), "-0.01");
}

TEST(DfeValueTest, MoneyOutsideTheRangeIsRefused) {
  EXPECT_EQ(DfeValue("1e3").AsCurrency(), Currency::FromInt(1000));
  EXPECT_THROW(DfeValue("1e19").AsCurrency(), EDFeConvertError);
  EXPECT_THROW(DfeValue(1e19).AsCurrency(), EDFeConvertError);
  // INT64_MAX raw is 922337203685477.5807, which rounds up to the next integer.
  EXPECT_EQ(DfeValue(Currency::FromRaw(INT64_MAX)).TryInteger(), 922337203685478);
  // Raw -25000 is -2.5 and gives -3, so halves round away from zero.
  EXPECT_EQ(DfeValue(Currency::FromRaw(-25000)).TryInteger(), -3);
}

}  // namespace
