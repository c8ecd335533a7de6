// Fixed-point money: arithmetic with explicit rounding, parsing and formatting.
#include "platform/currency.h"

#include <cmath>
#include <ostream>

#include "platform/exception.h"

// Does the rounding, parsing and printing of money held as a count of ten-thousandths. Integer
// products and quotients are worked out in 128 bits by DivRound128 and narrowed by Caber, which
// raises when int64 is too small. Results that involve a double go through RoundLongDouble
// instead, which answers nullopt and leaves the caller to pass that on or raise. Both parsers
// share ParseDigits and both formatters share Format, differing in the separators they pass.
void CurrencyForaDoLimite() { throw EForaDoLimite(); }

namespace {

[[noreturn]] void ForaDoLimite() { CurrencyForaDoLimite(); }

// Divides `num` by `den` and rounds the quotient by `mode`; by zero, past the range.
__int128 DivRound128(__int128 num, __int128 den, RoundingMode mode) {
  if (den == 0) ForaDoLimite();
  // With the divisor positive, the sign of the result rests on `num` alone, which the rounding
  // below relies on.
  if (den < 0) { num = -num; den = -den; }
  __int128 q = num / den;
  __int128 r = num % den;
  if (r == 0 || mode == RoundingMode::Truncate) return q;
  __int128 twice = (r < 0 ? -r : r) * 2;
  int sign = num < 0 ? -1 : 1;
  // Division drops the fraction towards zero, so rounding only ever moves away from it. For -25 /
  // 10, q is -2 and twice the remainder equals 10: RoundHalfUp gives -3, RoundHalfEven keeps the
  // even -2.
  bool away = twice > den || (twice == den && (mode == RoundingMode::RoundHalfUp || (q % 2) != 0));
  if (away) q += sign;
  return q;
}

// The raw value of a result, or "Valor fora do limite" when int64 cannot hold it.
int64_t Caber(__int128 v) {
  if (v > INT64_MAX || v < INT64_MIN) ForaDoLimite();
  return static_cast<int64_t>(v);
}

int64_t DivRound(__int128 num, __int128 den, RoundingMode mode) { return Caber(DivRound128(num, den, mode)); }

// Nullopt when `scaled` is not a number or its rounding would not fit in int64.
std::optional<int64_t> RoundLongDouble(long double scaled, RoundingMode mode) {
  // 2^63: every long double below it in magnitude has no fraction left to round up past it.
  constexpr long double Limite = 9223372036854775808.0L;
  // Written as a negated less-than so that NaN, which fails every comparison, leaves here too.
  if (!(std::fabs(scaled) < Limite)) return std::nullopt;
  long double whole = std::trunc(scaled);
  long double frac = scaled - whole;
  if (mode == RoundingMode::Truncate) {
    // A product like 1.15 * 100 lands a hair below the integer: keep it.
    if (std::fabs(frac) > 1.0L - 1e-9L) return static_cast<int64_t>(whole + (frac > 0 ? 1 : -1));
    return static_cast<int64_t>(whole);
  }
  long double a = std::fabs(frac);
  int sign = scaled < 0 ? -1 : 1;
  // A decimal half is rarely exact in binary: 1.00005 times 10000 is 10000.5 give or take a tiny
  // error. The tolerance still treats it as a half, so `mode` decides between 10000 and 10001.
  bool half = std::fabs(a - 0.5L) < 1e-9L;
  bool away;
  if (half)
    away = mode == RoundingMode::RoundHalfUp || std::fmod(std::fabs(whole), 2.0L) != 0;
  else
    away = a > 0.5L;
  return static_cast<int64_t>(whole) + (away ? sign : 0);
}

std::optional<Currency> ParseDigits(std::string_view text, char decimalSep, char thousandsSep) {
  size_t i = 0;
  auto skipSpaces = [&] { while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i; };
  skipSpaces();
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  skipSpaces();
  if (text.substr(i, 2) == "R$") { i += 2; skipSpaces(); }
  // The minus may also follow the currency sign, as in "R$ -5". After a first minus a second is
  // left unread, and "--5" fails.
  if (!negative && i < text.size() && text[i] == '-') { negative = true; ++i; }

  __int128 whole = 0;
  int wholeDigits = 0;
  int groupLen = -1;  // digits since the last thousands separator; -1 before any
  bool sawSep = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      whole = whole * 10 + (c - '0');
      // Checked at every digit, so a text of any length cannot overflow the 128-bit accumulator.
      if (whole > (__int128)INT64_MAX) return std::nullopt;
      ++wholeDigits;
      if (sawSep) ++groupLen;
    } else if (thousandsSep && c == thousandsSep) {
      if (wholeDigits == 0 || (sawSep && groupLen != 3)) return std::nullopt;
      sawSep = true;
      groupLen = 0;
    } else {
      break;
    }
  }
  // The last group is checked once the digits end: with "." for thousands, "12.50" is refused
  // instead of being read as 1250.
  if (sawSep && groupLen != 3) return std::nullopt;
  __int128 frac = 0;
  int fracDigits = 0;
  bool extraRound = false, extraHalf = false, extraAbove = false;
  if (i < text.size() && text[i] == decimalSep) {
    ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      int d = text[i] - '0';
      if (fracDigits < 4) {
        frac = frac * 10 + d;
        ++fracDigits;
      } else if (!extraRound) {
        // Digits past the fourth decimal only steer the rounding. A 5 is a half until a later
        // nonzero digit lifts it above: "0,00005" gives raw 0, "0,000051" gives raw 1.
        extraRound = true;
        extraHalf = d == 5;
        extraAbove = d > 5;
      } else if (extraHalf && d != 0) {
        extraHalf = false;
        extraAbove = true;
      }
    }
  }
  skipSpaces();
  // Trailing text is refused, and so is a lone separator, but "5," and ",5" both pass.
  if (i != text.size() || (wholeDigits == 0 && fracDigits == 0)) return std::nullopt;
  while (fracDigits < 4) { frac *= 10; ++fracDigits; }
  __int128 raw = whole * Currency::Scale + frac;
  // Rounds the magnitude before the sign is applied, so negative amounts mirror positive ones.
  if (extraAbove || (extraHalf && (raw % 2) != 0)) ++raw;
  if (raw > (__int128)INT64_MAX) return std::nullopt;
  return Currency::FromRaw(static_cast<int64_t>(negative ? -raw : raw));
}

std::string Format(int64_t raw, int decimals, char decimalSep, char thousandsSep) {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  int64_t unit = 1;
  for (int k = decimals; k < 4; ++k) unit *= 10;
  int64_t rounded = DivRound(raw, unit, RoundingMode::RoundHalfEven);  // in units of 10^-decimals
  // The sign is taken after rounding, so -0.001 at two decimals prints as "0,00" without a minus.
  bool negative = rounded < 0;
  // Negated as unsigned because the magnitude of INT64_MIN does not fit in int64.
  unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(rounded)
                                    : static_cast<unsigned long long>(rounded);
  unsigned long long pow = 1;
  for (int k = 0; k < decimals; ++k) pow *= 10;
  std::string whole = std::to_string(mag / pow);
  std::string out;
  for (size_t k = 0; k < whole.size(); ++k) {
    if (thousandsSep && k > 0 && (whole.size() - k) % 3 == 0) out += thousandsSep;
    out += whole[k];
  }
  if (decimals > 0) {
    std::string frac = std::to_string(mag % pow);
    out += decimalSep;
    // Restores the leading zeros lost as a number: 1.05 leaves 5 here, written "05".
    out += std::string(decimals - frac.size(), '0') + frac;
  }
  return negative ? "-" + out : out;
}

}  // namespace

std::optional<Currency> Currency::TryFromDouble(double value, RoundingMode mode) {
  std::optional<int64_t> raw = RoundLongDouble(static_cast<long double>(value) * Scale, mode);
  if (!raw) return std::nullopt;
  return Currency(*raw);
}

Currency Currency::FromDouble(double value, RoundingMode mode) {
  if (std::optional<Currency> c = TryFromDouble(value, mode)) return *c;
  ForaDoLimite();
}

Currency Currency::Mul(Currency o, RoundingMode mode) const {
  // The product carries the scale twice, so one is divided out: 1.5 by 2.25 is 15000 * 22500 /
  // 10000 = 33750, or 3.375.
  return Currency(DivRound((__int128)raw_ * o.raw_, Scale, mode));
}

Currency Currency::Mul(double factor, RoundingMode mode) const {
  // The factor has no scale, so the product is already a raw value.
  std::optional<int64_t> raw = RoundLongDouble(static_cast<long double>(raw_) * factor, mode);
  if (!raw) ForaDoLimite();
  return Currency(*raw);
}

Currency Currency::Div(Currency o, RoundingMode mode) const {
  // Dividing raw by raw cancels the scale, hence the multiplication first: 1 / 3 is 10000 * 10000
  // / 30000, rounded to 3333.
  return Currency(DivRound((__int128)raw_ * Scale, o.raw_, mode));
}

Currency Currency::Div(int64_t n, RoundingMode mode) const { return Currency(DivRound(raw_, n, mode)); }

Currency Currency::Round(int decimals, RoundingMode mode) const {
  if (decimals >= 4) return *this;
  if (decimals < 0) decimals = 0;
  int64_t unit = 1;
  for (int k = decimals; k < 4; ++k) unit *= 10;
  // Multiplied back in 128 bits and only then narrowed, since rounding up near the limit can pass
  // int64. Raw 12345 at two decimals becomes 123, then 12300.
  return Currency(Caber(DivRound128(raw_, unit, mode) * unit));
}

std::optional<Currency> Currency::ParseBR(std::string_view text) { return ParseDigits(text, ',', '.'); }

// The zero turns grouping off, so "1,234.50" is refused.
std::optional<Currency> Currency::ParseDot(std::string_view text) { return ParseDigits(text, '.', 0); }

std::string Currency::FormatBR(int decimals, bool thousands) const {
  return Format(raw_, decimals, ',', thousands ? '.' : 0);
}

std::string Currency::FormatDot(int decimals) const { return Format(raw_, decimals, '.', 0); }

// Four decimals show the whole raw value, with nothing rounded away.
void PrintTo(const Currency &value, std::ostream *os) { *os << value.FormatBR(4, false); }

std::ostream &operator<<(std::ostream &os, const Currency &value) { return os << value.FormatBR(4, false); }
