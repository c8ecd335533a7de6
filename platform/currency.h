// Money as a fixed-point number: int64 holding the value times 10 000.
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "platform/exception.h"

// Every rounding of money names its rule where it is done.
enum class RoundingMode { RoundHalfEven, RoundHalfUp, Truncate };

// Raised by every operation whose result money cannot hold, so a window can tell it from its other failures.
class EForaDoLimite : public Exception {
 public:
  EForaDoLimite() : Exception("Valor fora do limite") {}
};
[[noreturn]] void CurrencyForaDoLimite();

class Currency {
 public:
  static constexpr int64_t Scale = 10000;

  constexpr Currency() = default;
  static constexpr Currency FromRaw(int64_t raw) { return Currency(raw); }
  static constexpr Currency FromInt(int64_t units) { return Currency(1) * units * Scale; }
  // Nearest value with four decimals; halves of the last place follow `mode`.
  // A value Currency cannot hold (or not a number) raises "Valor fora do limite".
  static Currency FromDouble(double value, RoundingMode mode = RoundingMode::RoundHalfEven);
  // The same, nullopt where FromDouble raises.
  static std::optional<Currency> TryFromDouble(double value, RoundingMode mode = RoundingMode::RoundHalfEven);

  constexpr int64_t Raw() const { return raw_; }
  double ToDouble() const { return static_cast<double>(raw_) / Scale; }
  constexpr bool IsZero() const { return raw_ == 0; }

  // Past the range of int64 raw values each of these raises instead of wrapping.
  constexpr Currency operator-() const { return Currency() - *this; }
  constexpr Currency operator+(Currency o) const {
    int64_t r = 0;
    if (__builtin_add_overflow(raw_, o.raw_, &r)) CurrencyForaDoLimite();
    return Currency(r);
  }
  constexpr Currency operator-(Currency o) const {
    int64_t r = 0;
    if (__builtin_sub_overflow(raw_, o.raw_, &r)) CurrencyForaDoLimite();
    return Currency(r);
  }
  Currency &operator+=(Currency o) { return *this = *this + o; }
  Currency &operator-=(Currency o) { return *this = *this - o; }
  constexpr Currency operator*(int64_t n) const {
    int64_t r = 0;
    if (__builtin_mul_overflow(raw_, n, &r)) CurrencyForaDoLimite();
    return Currency(r);
  }

  // Products and quotients keep four decimals, rounded by `mode`; a quotient by zero is past the range too.
  Currency Mul(Currency o, RoundingMode mode = RoundingMode::RoundHalfEven) const;
  Currency Mul(double factor, RoundingMode mode = RoundingMode::RoundHalfEven) const;
  Currency Div(Currency o, RoundingMode mode = RoundingMode::RoundHalfEven) const;
  Currency Div(int64_t n, RoundingMode mode = RoundingMode::RoundHalfEven) const;

  // To `decimals` places (0 to 4); "Valor fora do limite" when the rounded value
  // no longer fits.
  Currency Round(int decimals, RoundingMode mode) const;

  constexpr auto operator<=>(const Currency &) const = default;

  // "1.234,56" and "1234,56" (comma decimal, "." thousands optional), also a
  // leading "-" or "R$"; nullopt when the text is not a number. More than four
  // decimals round half-even.
  static std::optional<Currency> ParseBR(std::string_view text);
  // "10.50" as in JSON and XML: point decimal, no thousands separator.
  static std::optional<Currency> ParseDot(std::string_view text);

  // Comma decimal; "." between thousands when `thousands`. Rounds half-even to
  // `decimals` before formatting.
  std::string FormatBR(int decimals = 2, bool thousands = true) const;
  // Point decimal without thousands ("10.50").
  std::string FormatDot(int decimals = 2) const;

 private:
  constexpr explicit Currency(int64_t raw) : raw_(raw) {}
  int64_t raw_ = 0;
};

void PrintTo(const Currency &value, std::ostream *os);
std::ostream &operator<<(std::ostream &os, const Currency &value);
