// pt-BR dates and numbers as text, with the Delphi format patterns, independent of the process locale.
#include "platform/text_format.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <charconv>
#include <vector>

#include "platform/currency.h"
#include "platform/exception.h"

namespace {

// Converts dates and numbers between their values and Brazilian text. Dates pass through a count
// of milliseconds since Delphi's day zero, built on a pair of day-number functions that undo each
// other; arithmetic, weekdays and TDateTime values rest on these. Masked numbers become digit
// strings first, from a double or a Currency, and are then rounded and laid over the mask section
// chosen by sign and zero. Parsers return nullopt for bad text, and their StrTo counterparts turn
// that into an Exception.
constexpr int64_t MsPerDay = 86400000;
// Days from 1970-01-01 back to Delphi's day zero, 1899-12-30.
constexpr int64_t DelphiEpochOffset = 25569;

// Indexed by month minus one; the day names below start on Sunday and are indexed by DayOfWeek
// minus one.
const char *const LongMonthNames[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                      "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
const char *const ShortMonthNames[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                       "jul", "ago", "set", "out", "nov", "dez"};
const char *const LongDayNames[] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                    "quinta-feira", "sexta-feira",   "sábado"};
const char *const ShortDayNames[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last.
  y -= m <= 2;
  // An era is 400 years or 146097 days; the adjustment makes the division round down for negative
  // years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year, from 0. For 1970-01-01 the year is 1969 and the month index 10,
  // giving 306, and the whole sum comes to 0.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years and eras.
void CivilFromDays(int64_t z, int &year, int &month, int &day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The leap days passed so far are taken out before dividing by 365, which keeps the year of the
  // era within 0 to 399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Month index 0 to 9 is March to December, 10 and 11 are January and February, which move the
  // year on by one below.
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Integer division in C++ cuts towards zero; this rounds down, so FloorDiv(-1, 1000) is -1 and not
// 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::string Pad(int value, int width) {
  // The sign is not counted in the width: Pad(-5, 2) gives "-05".
  std::string s = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
  return value < 0 ? "-" + s : s;
}

// The detour through unsigned char is needed because tolower is undefined for negative values,
// which UTF-8 bytes can be.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Zero days for a month out of range keeps the table index valid and lets no day pass as valid.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

DateTime DateTime::Now() { return FromTimePoint(std::chrono::system_clock::now()); }

DateTime DateTime::Today() { return Now().Date(); }

DateTime DateTime::FromTimePoint(std::chrono::system_clock::time_point moment) {
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
  // Rounding down keeps the milliseconds within 0 to 999 before 1970 as well: -1 ms is second -1
  // and millisecond 999.
  const std::time_t seconds = static_cast<std::time_t>(FloorDiv(ms, 1000));
  std::tm tm{};
  // The fields are local time in the process's time zone, which ToTimePoint assumes in turn.
  localtime_r(&seconds, &tm);
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour,        tm.tm_min,     tm.tm_sec, static_cast<int>(ms - FloorDiv(ms, 1000) * 1000)};
}

std::chrono::system_clock::time_point DateTime::ToTimePoint() const {
  std::tm tm{};
  tm.tm_year = Year - 1900;
  tm.tm_mon = Month - 1;
  tm.tm_mday = Day;
  tm.tm_hour = Hour;
  tm.tm_min = Minute;
  tm.tm_sec = Second;
  // A negative flag lets mktime find out itself whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  const std::time_t seconds = mktime(&tm);
  return std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds(Millisecond);
}

DateTime DateTime::FromTDateTime(double value) {
  // NaN and infinities give a default DateTime, as they cannot be converted to an integer.
  if (!std::isfinite(value)) return DateTime{};
  double whole = std::trunc(value);
  // The fraction counts forward from midnight even in negative values: -1.25 is day -1 at 06:00,
  // so 1899-12-29 06:00.
  int64_t ms = std::llround(std::fabs(value - whole) * MsPerDay);
  int64_t day = static_cast<int64_t>(whole);
  // Rounding to milliseconds can fill the whole day: 1.9999999999 gives 86400000 ms and becomes
  // day 2 at midnight.
  if (ms >= MsPerDay) {
    ms -= MsPerDay;
    day += value < 0 ? -1 : 1;
  }
  return FromMilliseconds(day * MsPerDay + ms);
}

double DateTime::ToTDateTime() const {
  const int64_t day = DaysFromCivil(Year, Month, Day) + DelphiEpochOffset;
  const double time =
      static_cast<double>(((static_cast<int64_t>(Hour) * 60 + Minute) * 60 + Second) * 1000 + Millisecond) / MsPerDay;
  // Before day zero the time is subtracted, as the fraction adds to the magnitude there:
  // 1899-12-29 06:00 gives -1.25.
  return day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time;
}

bool DateTime::IsValid() const {
  return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= DaysInMonth(Year, Month) &&
         Hour >= 0 && Hour < 24 && Minute >= 0 && Minute < 60 && Second >= 0 && Second < 60 && Millisecond >= 0 &&
         Millisecond < 1000;
}

int64_t DateTime::ToMilliseconds() const {
  // Unlike TDateTime this scale runs evenly through day zero, which is what makes plain addition
  // correct in AddMilliseconds.
  const int64_t day = DaysFromCivil(Year, Month, Day) + DelphiEpochOffset;
  return day * MsPerDay + ((static_cast<int64_t>(Hour) * 60 + Minute) * 60 + Second) * 1000 + Millisecond;
}

DateTime DateTime::FromMilliseconds(int64_t milliseconds) {
  // Rounding down leaves a rest of 0 to MsPerDay - 1, so the time fields never turn negative for
  // dates before day zero.
  const int64_t day = FloorDiv(milliseconds, MsPerDay);
  int64_t rest = milliseconds - day * MsPerDay;
  DateTime result;
  CivilFromDays(day - DelphiEpochOffset, result.Year, result.Month, result.Day);
  result.Millisecond = static_cast<int>(rest % 1000);
  rest /= 1000;
  result.Second = static_cast<int>(rest % 60);
  rest /= 60;
  result.Minute = static_cast<int>(rest % 60);
  result.Hour = static_cast<int>(rest / 60);
  return result;
}

DateTime DateTime::AddDays(int64_t days) const { return AddMilliseconds(days * MsPerDay); }
DateTime DateTime::AddSeconds(int64_t seconds) const { return AddMilliseconds(seconds * 1000); }
DateTime DateTime::AddMilliseconds(int64_t milliseconds) const {
  return FromMilliseconds(ToMilliseconds() + milliseconds);
}

int DateTime::DayOfWeek() const {
  // 1970-01-01 was a Thursday (5 in Delphi's count).
  const int64_t days = DaysFromCivil(Year, Month, Day);
  // The second modulo brings negative remainders back into 0 to 6: day -5, 1969-12-27, gives -1,
  // then 6, and returns 7 for Saturday.
  return static_cast<int>(((days + 4) % 7 + 7) % 7) + 1;
}

// ---------------------------------------------------------------- dates

std::string FormatDateTime(std::string_view pattern, const DateTime &value) {
  std::string out;
  // The last letter seen decides whether "m" is month or minute. Separators and quoted text do not
  // change it, so "hh:mm" prints minutes and "dd/mm" prints the month.
  char lastToken = 0;
  size_t i = 0;
  // Length of the run of one letter at the current position, upper and lower case alike.
  const auto runOf = [&](char lower) {
    size_t n = 0;
    while (i + n < pattern.size() && Lower(pattern[i + n]) == lower) ++n;
    return n;
  };
  const bool hasTime = value.Hour || value.Minute || value.Second || value.Millisecond;
  while (i < pattern.size()) {
    const char raw = pattern[i];
    // Quoted text is copied without its quotes; an unclosed quote takes the rest of the pattern.
    if (raw == '"' || raw == '\'') {
      size_t end = pattern.find(raw, i + 1);
      if (end == std::string_view::npos) end = pattern.size();
      out.append(pattern.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    char token = Lower(raw);
    if (token >= 'a' && token <= 'z') {
      // The token is stored as "n", so a further "m" after the minutes is a month again.
      if (token == 'm' && lastToken == 'h') token = 'n';
      lastToken = token;
    }
    // Anything without a run of its own moves on by one byte, so UTF-8 literals are copied byte by
    // byte.
    size_t count = 1;
    switch (token) {
      case 'd':
        // For 2024-03-05 one to four letters give "5", "05", "ter" and "terça-feira"; five give
        // the short date, six or more the long one. The nested patterns have at most four in a
        // run, so the recursion ends.
        count = runOf('d');
        if (count == 1) out += std::to_string(value.Day);
        else if (count == 2) out += Pad(value.Day, 2);
        else if (count == 3) out += ShortDayNames[value.DayOfWeek() - 1];
        else if (count == 4) out += LongDayNames[value.DayOfWeek() - 1];
        else if (count == 5) out += FormatDateTime("dd/mm/yyyy", value);
        else out += FormatDateTime("dddd, d 'de' mmmm 'de' yyyy", value);
        break;
      case 'm':
        // From three letters on a name is written, and nothing at all for a month outside 1 to 12,
        // which would index beyond the tables.
        count = runOf('m');
        if (count == 1) out += std::to_string(value.Month);
        else if (count == 2) out += Pad(value.Month, 2);
        else if (value.Month >= 1 && value.Month <= 12)
          out += (count == 3 ? ShortMonthNames : LongMonthNames)[value.Month - 1];
        break;
      case 'n':
        // "m" turned into minutes counts its own letters.
        count = runOf(Lower(raw));
        out += count == 1 ? std::to_string(value.Minute) : Pad(value.Minute, 2);
        break;
      case 'y':
        count = runOf('y');
        // One or two letters give the last two digits of the year, more give four.
        out += count <= 2 ? Pad(value.Year % 100, 2) : Pad(value.Year, 4);
        break;
      case 'h':
        count = runOf('h');
        out += count == 1 ? std::to_string(value.Hour) : Pad(value.Hour, 2);
        break;
      case 's':
        count = runOf('s');
        out += count == 1 ? std::to_string(value.Second) : Pad(value.Second, 2);
        break;
      case 'z':
        count = runOf('z');
        // Two letters are padded to three digits as well, since 7 ms shown as "07" would read as
        // hundredths.
        out += count == 1 ? std::to_string(value.Millisecond) : Pad(value.Millisecond, 3);
        break;
      case 't':
        count = runOf('t');
        out += FormatDateTime(count == 1 ? "hh:nn" : "hh:nn:ss", value);
        break;
      case 'c':
        out += FormatDateTime("dd/mm/yyyy", value);
        // Exactly midnight shows the date alone; a time of just milliseconds still adds
        // "00:00:00".
        if (hasTime) out += " " + FormatDateTime("hh:nn:ss", value);
        break;
      default:
        out += raw;  // "/" and ":" are already the pt-BR separators
        break;
    }
    i += count;
  }
  return out;
}

std::string DateTimeToStr(const DateTime &value) { return FormatDateTime("c", value); }

// Accepts day/month/year, optionally followed by blanks and hour:minute with optional seconds.
// Blanks around the text are ignored and anything left over makes it fail.
std::optional<DateTime> ParseDateTimeBR(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  size_t pos = 0;
  // Reads a number and returns how many digits it had, or 0 for failure with the position
  // unchanged. A digit beyond the maximum fails too, so "123" is not read as day 12.
  const auto number = [&](size_t minDigits, size_t maxDigits, int &into) {
    size_t n = 0;
    int v = 0;
    while (pos + n < text.size() && IsDigit(text[pos + n]) && n < maxDigits) v = v * 10 + (text[pos + n++] - '0');
    if (n < minDigits || (pos + n < text.size() && IsDigit(text[pos + n]))) return size_t{0};
    pos += n;
    into = v;
    return n;
  };
  const auto expect = [&](char c) {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  };
  DateTime result;
  if (!number(1, 2, result.Day) || !expect('/') || !number(1, 2, result.Month) || !expect('/')) return std::nullopt;
  // The digit count matters here: "24" is moved into a century, "0024" is not, and three digits
  // are refused.
  const size_t yearDigits = number(2, 4, result.Year);
  if (yearDigits != 2 && yearDigits != 4) return std::nullopt;
  if (yearDigits == 2) {
    // Delphi's two-digit year window: within 50 years before the current year.
    const int pivot = DateTime::Now().Year - 50;
    // With 2024 as current year the pivot is 1974: "74" becomes 1974, while "73" gives 1973, lies
    // below it and becomes 2073.
    result.Year += pivot / 100 * 100;
    if (result.Year < pivot) result.Year += 100;
  }
  if (pos < text.size()) {
    if (!std::isspace(static_cast<unsigned char>(text[pos]))) return std::nullopt;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    if (!number(1, 2, result.Hour) || !expect(':') || !number(1, 2, result.Minute)) return std::nullopt;
    // Seconds may be missing, but a second colon demands them: "10:30" passes and "10:30:" fails.
    if (expect(':') && !number(1, 2, result.Second)) return std::nullopt;
    if (pos != text.size()) return std::nullopt;
  }
  // The digit counts alone would let 31/02 or hour 24 through.
  if (!result.IsValid()) return std::nullopt;
  return result;
}

DateTime StrToDateTimeBR(std::string_view text) {
  if (auto value = ParseDateTimeBR(text)) return *value;
  throw Exception("'" + std::string(text) + "' não é uma data e hora válida");
}

// ---------------------------------------------------------------- numbers

namespace {

// Returns a view into the caller's characters, so it must not outlive them.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

// Rewrites the text with a decimal point for from_chars, which ignores the locale. "1234,5" gives
// 1234.5, but "1.234,5" is refused because thousands points are not accepted.
std::optional<double> ParseFloatBR(std::string_view text) {
  text = TrimBlanks(text);
  std::string clean;
  size_t i = 0, digits = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    // A leading plus is accepted but not copied, since from_chars does not take one.
    if (text[i] == '-') clean += '-';
    ++i;
  }
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) clean += text[i];
  if (i < text.size() && text[i] == ',') {
    clean += '.';
    for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits) clean += text[i];
  }
  // Digits on either side of the comma are enough: ",5" and "5," are numbers, a lone comma is not.
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    clean += 'e';
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) clean += text[i++];
    size_t expDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++expDigits) clean += text[i];
    if (!expDigits) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  // Values too large or too small for a double are refused, not replaced by infinity or zero.
  if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

double StrToFloatBR(std::string_view text) {
  if (auto value = ParseFloatBR(text)) return *value;
  throw Exception("'" + std::string(text) + "' não é um valor de ponto flutuante válido");
}

std::optional<int> ParseIntBR(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // The sign has been consumed already; without this test from_chars would accept a second minus,
  // as in "--5".
  if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
  // Held in 64 bits so that "-2147483648" fits before its sign is applied and larger values reach
  // the range test below.
  long long value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  // Hexadecimal spells the 32 bits, so "$FFFFFFFF" is -1 as in Delphi.
  if (base == 16 && value > 0x7FFFFFFFLL && value <= 0xFFFFFFFFLL) value -= 0x100000000LL;
  // The sign comes after the hexadecimal wrap, so "-$FFFFFFFF" is 1.
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

int StrToIntBR(std::string_view text) {
  if (auto value = ParseIntBR(text)) return *value;
  throw Exception("'" + std::string(text) + "' não é um valor inteiro válido");
}

namespace {

// A non-negative decimal number as digit strings.
struct Decimal {
  // The sign is kept apart, so rounding works on the magnitude. Both conversions leave it false
  // for zero, negative zero included.
  bool Negative = false;
  std::string Int;   // no leading zeros; empty for zero
  std::string Frac;  // exact or to 15 significant digits
};

Decimal FromDouble(double value) {
  Decimal d;
  d.Negative = std::signbit(value) && value != 0;
  if (value == 0) return d;
  char buf[64];
  // Fifteen significant digits hide binary noise: 0.1 + 0.2 becomes 3.00000000000000e-01.
  // Collecting just the digits also makes the locale's decimal sign irrelevant.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
  // "d.dddddddddddddde±XX"
  std::string digits;
  const char *p = buf;
  for (; *p && *p != 'e'; ++p)
    if (IsDigit(*p)) digits += *p;
  const int exponent = std::atoi(p + 1);
  // The exponent places the point: 1234.5 has exponent 3, so Int is "1234"; 0.0012 has exponent
  // -3, so Frac starts with two zeros and then the digits.
  if (exponent >= 0) {
    // Large numbers have more integer places than digits, so zeros fill the rest.
    if (static_cast<int>(digits.size()) <= exponent + 1) digits.append(exponent + 1 - digits.size(), '0');
    d.Int = digits.substr(0, exponent + 1);
    d.Frac = digits.substr(exponent + 1);
  } else {
    d.Frac = std::string(-exponent - 1, '0') + digits;
  }
  while (!d.Int.empty() && d.Int.front() == '0') d.Int.erase(0, 1);
  return d;
}

Decimal FromCurrency(const Currency &value) {
  Decimal d;
  const int64_t raw = value.Raw();
  d.Negative = raw < 0;
  // Negating as unsigned also works for the lowest 64-bit value, whose positive counterpart does
  // not fit the signed type.
  const uint64_t magnitude = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  d.Int = magnitude / 10000 ? std::to_string(magnitude / 10000) : "";
  d.Frac = std::to_string(magnitude % 10000);
  // The raw value counts ten-thousandths, so the remainder needs its leading zeros: raw 120012 is
  // "12" and "0012".
  d.Frac.insert(0, 4 - d.Frac.size(), '0');
  return d;
}

bool IsZero(const Decimal &d) {
  for (char c : d.Int)
    if (c != '0') return false;
  for (char c : d.Frac)
    if (c != '0') return false;
  return true;
}

// To `decimals` places, halves away from zero.
Decimal RoundTo(Decimal d, size_t decimals) {
  // Nothing to round; zeros fill up to the requested places, which Render may strip again.
  if (d.Frac.size() <= decimals) {
    d.Frac.append(decimals - d.Frac.size(), '0');
    return d;
  }
  // The first dropped digit decides alone, as the number is a magnitude.
  const bool up = d.Frac[decimals] >= '5';
  d.Frac.resize(decimals);
  if (up) {
    // Both parts are joined so that a carry can cross the point: 9.996 to two places goes from
    // "999" to "000", gains a leading 1 and splits into "10" and "00".
    std::string all = d.Int + d.Frac;
    int i = static_cast<int>(all.size()) - 1;
    for (; i >= 0; --i) {
      if (all[i] == '9') {
        all[i] = '0';
      } else {
        ++all[i];
        break;
      }
    }
    if (i < 0) all.insert(0, 1, '1');
    d.Int = all.substr(0, all.size() - decimals);
    d.Frac = all.substr(all.size() - decimals);
  }
  while (!d.Int.empty() && d.Int.front() == '0') d.Int.erase(0, 1);
  return d;
}

// One element of a mask; the text is filled for literals, the other kinds leave it empty.
struct MaskToken {
  enum Kind { Zero, Hash, Point, Literal } kind;
  std::string text;
};

// A parsed mask section. "#,##0.0#" has thousands set, intPlaces 4, minInt 1, maxDec 2 and minDec
// 1.
struct Section {
  std::vector<MaskToken> tokens;
  bool thousands = false;
  size_t intPlaces = 0, minInt = 0, maxDec = 0, minDec = 0;
  bool hasPoint = false;
};

std::vector<std::string_view> SplitSections(std::string_view mask) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  // Semicolons within quotes belong to the text. The result has at least one section, even for an
  // empty mask, which FormatDecimal relies on for its first entry.
  char quote = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(mask.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(mask.substr(start));
  return sections;
}

Section ParseSection(std::string_view text) {
  Section s;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      size_t end = text.find(c, i + 1);
      if (end == std::string_view::npos) end = text.size();
      s.tokens.push_back({MaskToken::Literal, std::string(text.substr(i + 1, end - i - 1))});
      i = end;
    } else if (c == '0' || c == '#') {
      s.tokens.push_back({c == '0' ? MaskToken::Zero : MaskToken::Hash, {}});
    } else if (c == '.') {
      // Further points in the section are dropped.
      if (!s.hasPoint) s.tokens.push_back({MaskToken::Point, {}});
      s.hasPoint = true;
    } else if (c == ',') {
      // A comma anywhere in the section turns on grouping and prints nothing where it stands.
      s.thousands = true;
    } else {
      s.tokens.push_back({MaskToken::Literal, std::string(1, c)});
    }
  }
  bool afterPoint = false, seenZero = false;
  for (const auto &t : s.tokens) {
    if (t.kind == MaskToken::Point) {
      afterPoint = true;
    } else if (t.kind == MaskToken::Zero || t.kind == MaskToken::Hash) {
      if (afterPoint) {
        ++s.maxDec;
        // The last zero placeholder sets the minimum, so a "#" before it counts as well: "0.#0"
        // demands two decimals.
        if (t.kind == MaskToken::Zero) s.minDec = s.maxDec;
      } else {
        ++s.intPlaces;
        if (t.kind == MaskToken::Zero) seenZero = true;
        // From the first zero on, each integer placeholder demands a digit: "#0#" needs two.
        if (seenZero) ++s.minInt;
      }
    }
  }
  return s;
}

// Expects a number already rounded to the section's maxDec and walks the mask tokens, filling in
// digits. The sign is the caller's decision and goes before everything, literals included.
std::string Render(const Section &s, const Decimal &d, bool minus) {
  std::string intStr = d.Int;
  // Zero has no integer digits, so "0" shows it as "0" while "#" shows nothing.
  if (intStr.size() < s.minInt) intStr.insert(0, s.minInt - intStr.size(), '0');
  std::string frac = d.Frac;
  while (frac.size() > s.minDec && frac.back() == '0') frac.pop_back();

  std::string out = minus ? "-" : "";
  const size_t len = intStr.size();
  const auto emitDigit = [&](size_t p) {
    // A point goes before a digit when the digits left, itself included, are a multiple of three:
    // 1234567 becomes 1.234.567.
    if (s.thousands && p > 0 && (len - p) % 3 == 0) out += '.';
    out += intStr[p];
  };
  const auto emitAllInt = [&] {
    for (size_t p = 0; p < len; ++p) emitDigit(p);
  };
  size_t intIndex = 0, fracIndex = 0;
  // With no integer placeholder and no integer digits nothing precedes the point: ".00" shows 0.5
  // as ",50".
  bool intDone = s.intPlaces == 0 && len == 0;
  for (const auto &t : s.tokens) {
    switch (t.kind) {
      case MaskToken::Literal:
        out += t.text;
        break;
      case MaskToken::Point:
        if (!intDone) {  // no integer placeholder: the digits go before the point
          emitAllInt();
          intDone = true;
        }
        // The comma appears just when decimals remain after stripping, so "0.##" shows 5 as "5".
        if (!frac.empty()) out += ',';
        break;
      case MaskToken::Zero:
      case MaskToken::Hash:
        if (intIndex < s.intPlaces) {
          // Digits align right on the placeholders; the first takes the surplus.
          const int64_t position = static_cast<int64_t>(len) - static_cast<int64_t>(s.intPlaces) +
                                   static_cast<int64_t>(intIndex);
          // For 12345 in "00-00" the first placeholder prints "12", the next "3", then come the
          // dash and "45". With too few digits the position is negative and the placeholder prints
          // nothing.
          if (intIndex == 0) {
            for (int64_t p = 0; p <= position; ++p) emitDigit(static_cast<size_t>(p));
          } else if (position >= 0) {
            emitDigit(static_cast<size_t>(position));
          }
          if (++intIndex == s.intPlaces) intDone = true;
        } else {
          // Placeholders beyond the remaining decimals print nothing.
          if (fracIndex < frac.size()) out += frac[fracIndex];
          ++fracIndex;
        }
        break;
    }
  }
  return out;
}

std::string FormatDecimal(std::string_view mask, const Decimal &value) {
  const auto texts = SplitSections(mask);
  // An absent or empty section falls back to the first one.
  const auto usable = [&](size_t i) { return i < texts.size() && !texts[i].empty(); };
  size_t index = 0;
  // The sections are for positive, negative and zero values. With "0.00;(0.00);-" the value -1.5
  // gives "(1,50)"; the second section gets no minus, so its own text must mark the sign.
  if (value.Negative && usable(1)) index = 1;
  else if (IsZero(value) && usable(2)) index = 2;
  Section section = ParseSection(texts[index]);
  Decimal rounded = RoundTo(value, section.maxDec);
  // Rounding may yield zero only now: -0.001 under that mask moves to the third section and prints
  // "-". The original value is rounded anew because the places may differ.
  if (IsZero(rounded) && index != 2 && usable(2)) {
    index = 2;
    section = ParseSection(texts[2]);
    rounded = RoundTo(value, section.maxDec);
  }
  // A value that rounds to zero shows no sign.
  const bool minus = index == 0 && value.Negative && !IsZero(rounded);
  return Render(section, rounded, minus);
}

}  // namespace

std::string FloatToStrBR(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Catches negative zero too, which would otherwise go through the digits below.
  if (value == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
  std::string digits;
  const char *p = buf;
  for (; *p && *p != 'e'; ++p)
    if (IsDigit(*p)) digits += *p;
  const int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = value < 0 ? "-" : "";
  // Exponents from -5 to 14 are written out, others in scientific form: 0.00001 gives "0,00001",
  // 0.000001 gives "1E-06" and 1.5e20 gives "1,5E+20".
  if (exponent >= 15 || exponent < -5) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "," + digits.substr(1);
    out += exponent < 0 ? "E-" : "E+";
    out += Pad(exponent < 0 ? -exponent : exponent, 2);
    return out;
  }
  if (exponent >= 0) {
    // Trailing zeros were stripped above, so integer places need them back: 1200 is "12" with
    // exponent 3.
    if (static_cast<int>(digits.size()) <= exponent + 1) digits.append(exponent + 1 - digits.size(), '0');
    out += digits.substr(0, exponent + 1);
    if (digits.size() > static_cast<size_t>(exponent + 1)) out += "," + digits.substr(exponent + 1);
  } else {
    out += "0," + std::string(-exponent - 1, '0') + digits;
  }
  return out;
}

std::string FormatFloat(std::string_view mask, double value) {
  // NaN and infinities have no digits to lay over a mask, so they must leave before FromDouble.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (mask.empty()) return FloatToStrBR(value);
  return FormatDecimal(mask, FromDouble(value));
}

std::string FormatFloat(std::string_view mask, const Currency &value) {
  // The empty mask goes through double and shows at most 15 significant digits; any other mask
  // formats the exact four-decimal amount.
  if (mask.empty()) return FloatToStrBR(value.ToDouble());
  return FormatDecimal(mask, FromCurrency(value));
}
