// UTC offsets of the Brazilian states and the summer-time rule they kept until 2019.
#include "platform/time_zone.h"

#include <cstdio>
#include <ctime>
#include <set>

namespace {

using namespace std::chrono;

sys_days NthSunday(int y, unsigned m, unsigned n) {
  return sys_days(year(y) / month(m) / Sunday[n]);
}

// The Gregorian Easter calculation in integer arithmetic, each step feeding the next. For 2015, h
// is 13, l is 1 and m is 0, so the sum 128 gives month 128 / 31 = 4 and day 128 % 31 + 1 = 5, that
// is 5 April.
sys_days EasterSunday(int y) {
  const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
  const int h = (19 * a + b - d - g + 15) % 30, i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int mon = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
  return sys_days(year(y) / month(static_cast<unsigned>(mon)) / static_cast<unsigned>(day));
}

// Local standard dates (as days) bounding the summer that started in `y`: [start, end).
bool SummerOfYear(int y, sys_days &start, sys_days &end) {
  // On false `start` and `end` are not assigned, so the caller must test the result before using
  // them.
  if (y < 2008 || y > 2018) return false;
  start = y == 2018 ? NthSunday(y, 11, 1) : NthSunday(y, 10, 3);
  end = NthSunday(y + 1, 2, 3);
  // Carnival Sunday lies 49 days before Easter. In 2015 that is 15 February, also the third
  // Sunday, so the end moves to 22 February.
  if (end == EasterSunday(y + 1) - days(49)) end += days(7);  // Carnival Sunday
  return true;
}

int StandardOffsetMinutes(const std::string &uf) {
  static const std::set<std::string> minus4 = {"AM", "RR", "RO", "MT", "MS"};
  if (uf == "AC") return -300;
  return minus4.count(uf) ? -240 : -180;
}

// `seasonYear` is the year the summer began, so 2011 for BA also covers the weeks up to February
// 2012.
bool KeepsSummerTime(const std::string &uf, int seasonYear) {
  static const std::set<std::string> states = {"RS", "SC", "PR", "SP", "RJ", "ES", "MG", "GO", "DF", "MT", "MS"};
  if (states.count(uf)) return true;
  if (uf == "BA") return seasonYear == 2011;
  if (uf == "TO") return seasonYear == 2012;
  return false;
}

std::string Normalizar(const std::string &uf) {
  if (uf.empty() || uf == "90" || uf == "91") return "DF";
  return uf;
}

std::string OffsetText(int minutes) {
  char buf[24];
  // The sign is split off first because / and % would both carry it into the text; -210 gives
  // "-03:30".
  const int mag = minutes < 0 ? -minutes : minutes;
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", minutes < 0 ? '-' : '+', mag / 60, mag % 60);
  return buf;
}

}  // namespace

TTimeZoneConf &TimeZoneDoPrograma() {
  static TTimeZoneConf conf;
  return conf;
}

bool HorarioDeVeraoUF(const std::string &ufText, sys_seconds utc) {
  const std::string uf = Normalizar(ufText);
  const auto localStd = utc + minutes(StandardOffsetMinutes(uf));
  const auto day = floor<days>(localStd);
  const int y = static_cast<int>(year_month_day(day).year());
  // A summer spans the new year: a January moment belongs to the season begun the year before, a
  // November one to that of its own year.
  for (int season : {y - 1, y}) {
    sys_days start, end;
    if (!SummerOfYear(season, start, end) || !KeepsSummerTime(uf, season)) continue;
    // Clocks go forward at 00:00 of the first day and back at 00:00 summer time of
    // the last, which is 23:00 standard time of the day before.
    if (localStd >= start && localStd < sys_seconds(end) - hours(1)) return true;
  }
  return false;
}

std::string FusoHorarioUF(const std::string &ufText, sys_seconds utc) {
  const std::string uf = Normalizar(ufText);
  return OffsetText(StandardOffsetMinutes(uf) + (HorarioDeVeraoUF(uf, utc) ? 60 : 0));
}

std::string FusoHorarioDoSistema() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return OffsetText(static_cast<int>(local.tm_gmtoff / 60));
}

bool LerFusoHorario(const std::string &text, int &minutos) {
  // The length test comes first so that the fixed indexes below exist. `minutos` is written only
  // on success.
  if (text.size() != 6 || (text[0] != '-' && text[0] != '+') || text[3] != ':') return false;
  for (int i : {1, 2, 4, 5})
    if (text[i] < '0' || text[i] > '9') return false;
  const int h = (text[1] - '0') * 10 + (text[2] - '0'), m = (text[4] - '0') * 10 + (text[5] - '0');
  if (h > 14 || m > 59) return false;
  minutos = (text[0] == '-' ? -1 : 1) * (h * 60 + m);
  return true;
}

local_seconds AgoraNoFuso(const TTimeZoneConf &conf, const std::string &uf) {
  const auto utc = floor<seconds>(system_clock::now());
  if (conf.ModoDeteccao == TTimeZoneModoDeteccao::tzSistema) {
    int offset = 0;
    LerFusoHorario(FusoHorarioDoSistema(), offset);
    return local_seconds((utc + minutes(offset)).time_since_epoch());
  }
  // Every mode but tzSistema replaces the program-wide setting with `conf` as a side effect;
  // tzSistema has already returned and leaves it alone.
  TimeZoneDoPrograma() = conf;
  const std::string text = conf.ModoDeteccao == TTimeZoneModoDeteccao::tzPCN ? FusoHorarioUF(uf, utc) : conf.TimeZoneStr;
  int offset = 0;
  // A malformed offset text counts as zero, so the result is then the UTC time.
  if (!LerFusoHorario(text, offset)) offset = 0;
  return local_seconds((utc + minutes(offset)).time_since_epoch());
}
