// Field values: conversions between text, numbers and date-times, and decimal formatting.
#include "dfe/dfe_value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the previous year. The year then starts in March and
  // the leap day falls at its end, where it does not shift the other months.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years too, so the year of the era
  // stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March becomes month 0, and the 153/5 formula gives the days before each month. 1970-01-01 is
  // day 306 of the year that began in March 1969.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil, with the same eras and March-based year; both must change together.
// The last line moves January and February back to the following calendar year.
void CivilFromDays(int64_t z, int &year, int &month, int &day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// Subtracted to turn 1970-based days into the serial, added to turn them back.
constexpr int64_t kDelphiEpoch = -25569;  // 1899-12-30 in days from 1970-01-01

// The unsigned comparison matters: where char is signed, the bytes of accented UTF-8 letters are
// negative and would be trimmed as blanks.
std::string Trim(const std::string &text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

// `out` is written only on success, so a caller's default survives a failed read. Signs and blanks
// are refused.
bool ReadInt(const std::string &text, size_t pos, size_t len, int &out) {
  if (pos + len > text.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + len; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  out = v;
  return true;
}

// Accepts a year-first date with "-" or "/", a day-first date with "/", or a time alone. Any
// failure gives an empty result, so the caller words its own error.
std::optional<DfeDateTime> ParseDateTimeText(const std::string &raw) {
  const std::string text = Trim(raw);
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0;
  size_t timePos = std::string::npos;
  if (text.size() >= 10 && (text[4] == '-' || text[4] == '/') && text[7] == text[4]) {
    if (!ReadInt(text, 0, 4, y) || !ReadInt(text, 5, 2, m) || !ReadInt(text, 8, 2, d)) return std::nullopt;
    if (text.size() > 10) timePos = 11;
  } else if (text.size() >= 10 && text[2] == '/' && text[5] == '/') {
    if (!ReadInt(text, 0, 2, d) || !ReadInt(text, 3, 2, m) || !ReadInt(text, 6, 4, y)) return std::nullopt;
    if (text.size() > 10) timePos = 11;
  } else if (text.size() >= 5 && text[2] == ':') {
    // A time alone takes the zero date 1899-12-30, so the serial is a plain fraction of a day and
    // IsZeroDate holds.
    y = 1899, m = 12, d = 30;
    timePos = 0;
  } else {
    return std::nullopt;
  }
  if (timePos != std::string::npos) {
    if (timePos > 0 && text[timePos - 1] != 'T' && text[timePos - 1] != ' ') return std::nullopt;
    if (!ReadInt(text, timePos, 2, h) || text.size() < timePos + 5 || text[timePos + 2] != ':' ||
        !ReadInt(text, timePos + 3, 2, n))
      return std::nullopt;
    // Seconds are optional and stay 0 when unreadable. What follows them is ignored:
    // "2024-05-10T08:30:15-03:00" gives 08:30:15 with no shift for the offset.
    if (text.size() >= timePos + 8 && text[timePos + 5] == ':') ReadInt(text, timePos + 6, 2, s);
  }
  try {
    // Ranges are checked here, so 31/02/2024 passes the digit tests above but ends as an empty
    // result.
    return DfeDateTime::EncodeChecked(y, m, d, h, n, s);
  } catch (const EDFeConvertError &) {
    return std::nullopt;
  }
}

// Decimal text ("-12.345") rounded to `decimals` places, halves away from zero.
// The general form, for texts too long for the stack buffer of the usual one.
std::string RoundDecimalTextLong(const std::string &text, int decimals, char decimalChar) {
  bool negative = !text.empty() && text[0] == '-';
  std::string body = negative ? text.substr(1) : text;
  size_t dot = body.find('.');
  std::string intPart = dot == std::string::npos ? body : body.substr(0, dot);
  std::string frac = dot == std::string::npos ? std::string() : body.substr(dot + 1);
  if (intPart.empty()) intPart.push_back('0');
  bool roundUp = false;
  if (static_cast<int>(frac.size()) > decimals) {
    // The first dropped digit is enough to decide, since a 5 there means at least one half.
    roundUp = frac[decimals] >= '5';
    frac.resize(decimals);
  }
  frac.append(static_cast<size_t>(decimals) - frac.size(), '0');
  std::string digits = intPart + frac;
  if (roundUp) {
    // Carries through trailing nines. "9.99" to one place keeps the digits "99", which turn to
    // "00" and then "100", giving "10.0".
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) digits.insert(digits.begin(), '1');
    else ++digits[i];
  }
  intPart = digits.substr(0, digits.size() - decimals);
  frac = digits.substr(digits.size() - decimals);
  size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? std::string(1, '0') : intPart.substr(nz);
  // A value that rounds to zero loses its sign: "-0.004" to two places gives "0.00".
  bool zero = intPart == "0" && frac.find_first_not_of('0') == std::string::npos;
  std::string out = (negative && !zero) ? "-" : "";
  out += intPart;
  if (decimals > 0) {
    out += decimalChar;
    out.append(frac);
  }
  return out;
}

// The same rounding on a stack buffer: every decimal field goes through it.
std::string RoundDecimalText(std::string_view text, int decimals, char decimalChar) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view body = negative ? text.substr(1) : text;
  const size_t dot = body.find('.');
  const std::string_view intPart = dot == std::string_view::npos ? body : body.substr(0, dot);
  const std::string_view frac = dot == std::string_view::npos ? std::string_view() : body.substr(dot + 1);
  char buf[128];
  // The margin of 4 covers the carry slot and the zero put in for a missing integer part. Longer
  // texts, such as very large doubles, take the general form, which must give the same result.
  if (decimals < 0 || intPart.size() + static_cast<size_t>(decimals) + 4 > sizeof buf)
    return RoundDecimalTextLong(std::string(text), decimals, decimalChar);
  // buf[0] is kept free for a carry out of the integer digits.
  char *const digits = buf + 1;
  size_t n = 0;
  if (intPart.empty()) digits[n++] = '0';
  for (char c : intPart) digits[n++] = c;
  const size_t intLen = n;
  size_t fl = frac.size();
  bool roundUp = false;
  if (fl > static_cast<size_t>(decimals)) {
    // Must be read before `fl` is cut to the places kept, since it looks at the first digit beyond
    // them.
    roundUp = frac[static_cast<size_t>(decimals)] >= '5';
    fl = static_cast<size_t>(decimals);
  }
  for (size_t i = 0; i < fl; ++i) digits[n++] = frac[i];
  for (size_t i = fl; i < static_cast<size_t>(decimals); ++i) digits[n++] = '0';
  char *first = digits;
  size_t intDigits = intLen;
  if (roundUp) {
    size_t i = n;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    // The whole number was nines. The extra 1 goes into the reserved slot and the integer part
    // grows by one digit, so the fraction begins where it did.
    if (i == 0) {
      *--first = '1';
      ++intDigits;
    } else {
      ++digits[i - 1];
    }
  }
  const char *fracFirst = first + intDigits;
  const char *const end = fracFirst + decimals;
  const char *intFirst = first;
  while (intFirst < fracFirst && *intFirst == '0') ++intFirst;
  // Skipping leading zeros may use up the integer part; then one "0" is written in its place, as
  // in "0.50".
  const bool intZero = intFirst == fracFirst;
  bool zero = intZero;
  for (const char *p = fracFirst; zero && p < end; ++p) zero = *p == '0';
  std::string out;
  out.reserve(static_cast<size_t>(end - first) + 3);
  if (negative && !zero) out += '-';
  if (intZero) out += '0';
  else out.append(intFirst, fracFirst);
  if (decimals > 0) {
    out += decimalChar;
    out.append(fracFirst, end);
  }
  return out;
}

// The shortest fixed text that reads back as the same number.
size_t ShortestChars(double value, char *buf, size_t size) {
  // Fixed format keeps exponents out, since the rounding code looks for plain digits and a dot.
  // The caller's buffer must hold several hundred characters for the extremes of double.
  auto res = std::to_chars(buf, buf + size, value, std::chars_format::fixed);
  return static_cast<size_t>(res.ptr - buf);
}

std::string ShortestText(double value) {
  char buf[400];
  return std::string(buf, ShortestChars(value, buf, sizeof buf));
}

// The amount with its four places ("-12.3400").
size_t CurrencyChars(Currency value, char *buf) {
  const int64_t raw = value.Raw();
  const bool negative = raw < 0;
  // Adding 1 before negating keeps the smallest 64-bit value from overflowing; the 1 is given back
  // once the number is unsigned.
  const uint64_t mag = negative ? static_cast<uint64_t>(-(raw + 1)) + 1 : static_cast<uint64_t>(raw);
  char *p = buf;
  if (negative) *p++ = '-';
  p = std::to_chars(p, buf + 32, mag / 10000).ptr;
  *p++ = '.';
  // The four places are written one by one to keep leading zeros: a raw amount of 50 gives
  // "0.0050".
  const unsigned frac = static_cast<unsigned>(mag % 10000);
  p[0] = static_cast<char>('0' + frac / 1000);
  p[1] = static_cast<char>('0' + frac / 100 % 10);
  p[2] = static_cast<char>('0' + frac / 10 % 10);
  p[3] = static_cast<char>('0' + frac % 10);
  return static_cast<size_t>(p + 4 - buf);
}

std::string CurrencyText(Currency value) {
  char buf[40];
  return std::string(buf, CurrencyChars(value, buf));
}

}  // namespace

// Does not validate its arguments; EncodeChecked does. The time is added as a positive fraction
// even to dates before the epoch, which Decode's rounding down relies on. 1900-01-01 12:00 gives
// 2.5.
DfeDateTime DfeDateTime::Encode(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kDelphiEpoch;
  const double frac = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / 86400000.0;
  return DfeDateTime{static_cast<double>(days) + frac};
}

DfeDateTime DfeDateTime::EncodeChecked(int year, int month, int day, int hour, int minute, int second) {
  // The month is tested before DaysInMonth is called with it, so the order of the conditions
  // matters.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    throw EDFeConvertError("Data ou hora inválida");
  return Encode(year, month, day, hour, minute, second);
}

void DfeDateTime::Decode(int &year, int &month, int &day, int &hour, int &minute, int &second) const {
  int64_t days = static_cast<int64_t>(std::floor(Serial));
  // Rounding to milliseconds removes the noise of the binary fraction, which could otherwise show
  // 08:29:59 for 08:30:00.
  int64_t ms = std::llround((Serial - static_cast<double>(days)) * 86400000.0);
  // Rounding can reach a full day; it then becomes midnight of the next day rather than hour 24.
  if (ms >= 86400000) {
    ++days;
    ms -= 86400000;
  }
  CivilFromDays(days + kDelphiEpoch, year, month, day);
  int64_t secs = ms / 1000;
  hour = static_cast<int>(secs / 3600);
  minute = static_cast<int>(secs / 60 % 60);
  second = static_cast<int>(secs % 60);
}

bool DfeDateTime::IsZeroDate() const {
  int y, m, d, h, n, s;
  Decode(y, m, d, h, n, s);
  return y == 1899 && m == 12 && d == 30;
}

// Milliseconds are dropped by Decode, so a time under one second after midnight counts as zero.
bool DfeDateTime::IsZeroTime() const {
  int y, m, d, h, n, s;
  Decode(y, m, d, h, n, s);
  return h == 0 && n == 0 && s == 0;
}

std::string DfeValue::AsString() const {
  struct Visitor {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(const std::string &s) const { return s; }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return ShortestText(v); }
    std::string operator()(Currency v) const {
      std::string t = CurrencyText(v);
      while (t.back() == '0') t.pop_back();
      if (t.back() == '.') t.pop_back();
      return t;
    }
    std::string operator()(DfeDateTime v) const {
      int y, m, d, h, n, s;
      v.Decode(y, m, d, h, n, s);
      char buf[40];
      // The time is written even at midnight. ParseDateTimeText reads this form back.
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
      return buf;
    }
    std::string operator()(bool v) const { return v ? "True" : "False"; }
  };
  return std::visit(Visitor{}, value_);
}

std::optional<int64_t> DfeValue::TryInteger() const {
  if (auto *i = std::get_if<int64_t>(&value_)) return *i;
  if (auto *d = std::get_if<double>(&value_)) {
    // The bound lies just below the 64-bit limit, because llround has no defined value outside its
    // range.
    if (!std::isfinite(*d) || std::fabs(*d) > 9.2e18) return std::nullopt;
    return std::llround(*d);
  }
  if (auto *c = std::get_if<Currency>(&value_)) {
    // Half up on the raw value: rounding the money itself could leave its range.
    const int64_t q = c->Raw() / Currency::Scale, r = c->Raw() % Currency::Scale;
    // The remainder takes the sign of the amount, so halves move away from zero on both sides.
    // With a scale of 10000, raw -15000 gives -1 and remainder -5000, hence -2.
    return q + (2 * r >= Currency::Scale ? 1 : 2 * r <= -Currency::Scale ? -1 : 0);
  }
  // True is -1 here and in TryFloat, and AsBoolean accepts "-1" as true text.
  if (auto *b = std::get_if<bool>(&value_)) return *b ? -1 : 0;
  if (auto *s = std::get_if<std::string>(&value_)) {
    const std::string t = Trim(*s);
    int64_t v = 0;
    const char *first = t.data(), *last = t.data() + t.size();
    // from_chars takes a leading minus but not a plus, so the plus is skipped first.
    if (first != last && *first == '+') ++first;
    auto res = std::from_chars(first, last, v);
    // The whole text must be used up: "12abc" and "3.0" give no integer.
    if (t.empty() || res.ec != std::errc() || res.ptr != last) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

std::optional<double> DfeValue::TryFloat() const {
  if (auto *i = std::get_if<int64_t>(&value_)) return static_cast<double>(*i);
  if (auto *d = std::get_if<double>(&value_)) return *d;
  if (auto *c = std::get_if<Currency>(&value_)) return c->ToDouble();
  // A date-time counts as its serial here, while TryInteger gives nothing for one.
  if (auto *t = std::get_if<DfeDateTime>(&value_)) return t->Serial;
  if (auto *b = std::get_if<bool>(&value_)) return *b ? -1.0 : 0.0;
  if (auto *s = std::get_if<std::string>(&value_)) {
    const std::string t = Trim(*s);
    double v = 0;
    // from_chars expects a dot whatever the locale, and a text with anything left over is refused.
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

Currency DfeValue::AsCurrency() const {
  if (auto *c = std::get_if<Currency>(&value_)) return *c;
  // Text is parsed straight into the amount first, which keeps it from passing through a binary
  // double. Text that does not parse this way goes on to the conversion below.
  if (auto *s = std::get_if<std::string>(&value_)) {
    if (auto c = Currency::ParseDot(Trim(*s))) return *c;
  }
  if (std::optional<Currency> c = Currency::TryFromDouble(AsFloat(), RoundingMode::RoundHalfUp)) return *c;
  throw EDFeConvertError("Valor fora do limite");
}

DfeDateTime DfeValue::AsDateTime() const {
  if (auto *t = std::get_if<DfeDateTime>(&value_)) return *t;
  if (auto *s = std::get_if<std::string>(&value_)) {
    if (auto parsed = ParseDateTimeText(*s)) return *parsed;
    throw EDFeConvertError("'" + *s + "' não é uma data e hora válida");
  }
  // Refused before the numeric path, where a boolean would count as -1 or 0 and turn into a date
  // near 1899-12-30.
  if (std::holds_alternative<std::monostate>(value_) || std::holds_alternative<bool>(value_))
    throw EDFeConvertError("Valor não pode ser convertido em data e hora");
  return DfeDateTime{AsFloat()};
}

bool DfeValue::AsBoolean() const {
  if (auto *b = std::get_if<bool>(&value_)) return *b;
  if (auto *s = std::get_if<std::string>(&value_)) {
    std::string t = Trim(*s);
    for (auto &c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Other text is false without an error, even a number such as "2", whereas a numeric 2 is
    // true.
    return t == "true" || t == "1" || t == "-1";
  }
  return AsFloat() != 0;
}

std::string FormatarDecimais(double value, int decimals, char decimalChar) {
  // Infinity and NaN have no digits to round, so they are printed as zero.
  if (!std::isfinite(value)) value = 0;
  char buf[400];
  // Rounding works on the shortest decimal text, not on the binary value: 1.005 to two places
  // gives 1.01, although the stored double lies slightly below 1.005.
  const std::string_view text(buf, ShortestChars(value, buf, sizeof buf));
  return RoundDecimalText(text, decimals, decimalChar);
}

std::string FormatarDecimais(Currency value, int decimals, char decimalChar) {
  char buf[40];
  // The amount's own digits are rounded, with no detour through double, so large amounts keep
  // their exact places.
  return RoundDecimalText(std::string_view(buf, CurrencyChars(value, buf)), decimals, decimalChar);
}
