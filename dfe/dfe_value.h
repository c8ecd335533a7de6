// The dynamically typed field value of the tag generator and readers, and its date-time.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/currency.h"
#include "platform/exception.h"
#include "platform/text_format.h"

// A value that cannot be read in the form asked (a date in the wrong form, a
// number that is not one).
class EDFeConvertError : public Exception { public: using Exception::Exception; };

// Date and time as days since 1899-12-30 with the time as the fraction, the
// form the fiscal layouts' "zero date" is defined in.
struct DfeDateTime {
  double Serial = 0;

  static DfeDateTime Encode(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                            int millisecond = 0);
  // Throws EDFeConvertError for a date or time out of range.
  static DfeDateTime EncodeChecked(int year, int month, int day, int hour = 0, int minute = 0,
                                   int second = 0);
  void Decode(int &year, int &month, int &day, int &hour, int &minute, int &second) const;
  // The date part is 1899-12-30.
  bool IsZeroDate() const;
  // The time part is 00:00:00.
  bool IsZeroTime() const;
  bool operator==(const DfeDateTime &) const = default;

  // The platform's calendar form, and back.
  DateTime ToDateTime() const { return DateTime::FromTDateTime(Serial); }
  static DfeDateTime FromDateTime(const DateTime &moment) { return DfeDateTime{moment.ToTDateTime()}; }
};

class DfeValue {
 public:
  using Storage = std::variant<std::monostate, std::string, int64_t, double, Currency, DfeDateTime, bool>;

  DfeValue() = default;
  DfeValue(const char *text) : value_(std::string(text)) {}
  DfeValue(std::string text) : value_(std::move(text)) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  DfeValue(T number) : value_(static_cast<int64_t>(number)) {}
  DfeValue(double number) : value_(number) {}
  DfeValue(Currency money) : value_(money) {}
  DfeValue(DfeDateTime moment) : value_(moment) {}
  DfeValue(bool flag) : value_(flag) {}

  const Storage &Value() const { return value_; }
  bool IsEmpty() const { return std::holds_alternative<std::monostate>(value_); }

  // The value as text: numbers in decimal with "." and no thousands, a date-time
  // as "YYYY-MM-DD hh:nn:ss", Booleans "True"/"False".
  std::string AsString() const;
  // Integers; text read as an integer; other numbers rounded. nullopt when the
  // value holds no integer.
  std::optional<int64_t> TryInteger() const;
  std::optional<double> TryFloat() const;
  int64_t AsInteger() const { return TryInteger().value_or(0); }
  double AsFloat() const { return TryFloat().value_or(0); }
  Currency AsCurrency() const;
  // Throws EDFeConvertError when the value cannot be read as a date-time.
  DfeDateTime AsDateTime() const;
  bool AsBoolean() const;

 private:
  Storage value_;
};

// The number with exactly `decimals` places, halves away from zero, at least one
// integer digit, `decimalChar` as separator.
std::string FormatarDecimais(double value, int decimals, char decimalChar);
std::string FormatarDecimais(Currency value, int decimals, char decimalChar);
