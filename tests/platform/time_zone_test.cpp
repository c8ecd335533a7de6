// State UTC offsets with the summer time kept until 2019, and the configured-zone clock.
#include "platform/time_zone.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

// Checks the UTC offset of Brazilian states at chosen instants, the reading of offset texts, and
// the clock in a configured zone. Utc builds each instant in UTC, so cases near a change run ahead
// of the local clock: 03:00 UTC on 19 October 2014 is midnight in SP at -03:00.
sys_seconds Utc(int y, unsigned m, unsigned d, int h, int n = 0) {
  return sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(n);
}

TEST(TimeZoneTest, StateOffsets) {
  struct Case {
    const char *behaviour;
    const char *uf;
    // Summer time ends at midnight by the summer clock, which is 02:00 UTC, not 03:00. In 2015 the
    // third Sunday of February, the 15th, fell in Carnival, so the end moved to the 22nd.
    sys_seconds utc;
    const char *offset;
  };
  const Case cases[] = {
      {"SP in summer", "SP", Utc(2015, 1, 15, 12), "-02:00"},
      {"SP in winter", "SP", Utc(2015, 7, 15, 12), "-03:00"},
      {"SP after summer time ended", "SP", Utc(2019, 12, 15, 12), "-03:00"},
      {"SP before 2008 has no rule here", "SP", Utc(2007, 12, 15, 12), "-03:00"},
      {"AM never had it", "AM", Utc(2015, 1, 15, 12), "-04:00"},
      {"MT in summer", "MT", Utc(2015, 1, 15, 12), "-03:00"},
      {"MS in winter", "MS", Utc(2015, 7, 15, 12), "-04:00"},
      {"AC", "AC", Utc(2015, 1, 15, 12), "-05:00"},
      {"PE", "PE", Utc(2015, 1, 15, 12), "-03:00"},
      {"empty UF counts as DF", "", Utc(2015, 1, 15, 12), "-02:00"},
      {"91 counts as DF", "91", Utc(2015, 1, 15, 12), "-02:00"},
      {"unknown text", "XX", Utc(2015, 1, 15, 12), "-03:00"},
      {"start: third Sunday of October, just before", "SP", Utc(2014, 10, 19, 2, 59), "-03:00"},
      {"start: third Sunday of October, midnight", "SP", Utc(2014, 10, 19, 3, 0), "-02:00"},
      {"end put off a week by Carnival", "SP", Utc(2015, 2, 20, 12), "-02:00"},
      {"end: just before midnight summer time", "SP", Utc(2015, 2, 22, 1, 59), "-02:00"},
      {"end: midnight summer time", "SP", Utc(2015, 2, 22, 2, 0), "-03:00"},
      {"end without Carnival: third Sunday", "SP", Utc(2014, 2, 17, 12), "-03:00"},
      {"2018 starts on the first Sunday of November", "SP", Utc(2018, 10, 25, 12), "-03:00"},
      {"2018 after the start", "SP", Utc(2018, 11, 10, 12), "-02:00"},
      {"BA kept it in 2011-2012 only", "BA", Utc(2011, 12, 1, 12), "-02:00"},
      {"BA not in 2012-2013", "BA", Utc(2012, 12, 1, 12), "-03:00"},
      {"TO kept it in 2012-2013 only", "TO", Utc(2012, 12, 1, 12), "-02:00"},
  };
  for (const auto &c : cases) EXPECT_EQ(FusoHorarioUF(c.uf, c.utc), c.offset) << c.behaviour;
}

TEST(TimeZoneTest, OffsetTexts) {
  int m = 0;
  EXPECT_TRUE(LerFusoHorario("-03:00", m));
  // Signed minutes: -3 times 60 is -180, and 5 times 60 plus 30 is 330.
  EXPECT_EQ(m, -180);
  EXPECT_TRUE(LerFusoHorario("+05:30", m));
  EXPECT_EQ(m, 330);
  EXPECT_FALSE(LerFusoHorario("-3:00", m));
  EXPECT_FALSE(LerFusoHorario("", m));
  // The system's own offset text must be in the form the reader accepts.
  EXPECT_TRUE(LerFusoHorario(FusoHorarioDoSistema(), m));
}

TEST(TimeZoneTest, NowInTheConfiguredZone) {
  TTimeZoneConf manual{TTimeZoneModoDeteccao::tzManual, "-03:00"};
  TTimeZoneConf utc{TTimeZoneModoDeteccao::tzManual, "+00:00"};
  const auto a = AgoraNoFuso(manual, "SP");
  const auto b = AgoraNoFuso(utc, "SP");
  // Both results are local clock readings, so they differ by the offsets, 3 hours; 5 seconds allow
  // for the time between the calls.
  EXPECT_NEAR(duration_cast<seconds>(b - a).count(), 3 * 3600, 5);
  // The offset text is empty, so the state decides: AC lies 5 hours behind UTC.
  TTimeZoneConf pcn{TTimeZoneModoDeteccao::tzPCN, ""};
  const auto ac = AgoraNoFuso(pcn, "AC");
  EXPECT_NEAR(duration_cast<seconds>(b - ac).count(), 5 * 3600, 5);
  // This test does not set the program's zone, so tzPCN is expected as its starting value.
  EXPECT_EQ(TimeZoneDoPrograma().ModoDeteccao, TTimeZoneModoDeteccao::tzPCN);
}

}  // namespace
