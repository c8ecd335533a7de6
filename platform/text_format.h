// pt-BR dates and numbers as text, with the Delphi format patterns, independent of the process locale.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Currency;

// A local calendar date and time to the millisecond, without time zone.
struct DateTime {
  int Year = 1899;
  int Month = 12;
  int Day = 30;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;

  // The current local time.
  static DateTime Now();
  // Midnight of the current local day.
  static DateTime Today();
  static DateTime FromTimePoint(std::chrono::system_clock::time_point moment);  // to local time
  std::chrono::system_clock::time_point ToTimePoint() const;                    // from local time

  // Delphi TDateTime: days since 1899-12-30, the fraction being the time of day.
  // Negative values follow Delphi: the whole part counts the days back, the
  // fraction's magnitude is still the time.
  static DateTime FromTDateTime(double value);
  double ToTDateTime() const;

  // The zero date 1899-12-30 00:00 (Delphi's 0) is what a default DateTime holds.
  bool IsZero() const { return *this == DateTime{}; }
  // Real calendar date with a time inside the day.
  bool IsValid() const;

  DateTime Date() const { return DateTime{Year, Month, Day, 0, 0, 0, 0}; }
  DateTime AddDays(int64_t days) const;
  DateTime AddSeconds(int64_t seconds) const;
  DateTime AddMilliseconds(int64_t milliseconds) const;
  // 1 = Sunday … 7 = Saturday, as Delphi's DayOfWeek.
  int DayOfWeek() const;

  // Milliseconds since 1899-12-30 00:00 of the calendar fields (no time zone).
  int64_t ToMilliseconds() const;
  static DateTime FromMilliseconds(int64_t milliseconds);

  auto operator<=>(const DateTime &) const = default;
  bool operator==(const DateTime &) const = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Delphi FormatDateTime with pt-BR names: d dd ddd dddd ddddd (dd/mm/yyyy)
// dddddd (long date) m mm mmm mmmm yy yyyy h hh n nn s ss z zzz t (hh:nn)
// tt (hh:nn:ss) c; "m" right after an hour token means minutes; "/" and ":"
// are the pt-BR separators; text in single or double quotes is copied.
// Letters are case-insensitive.
std::string FormatDateTime(std::string_view pattern, const DateTime &value);
// "dd/mm/yyyy", followed by " hh:nn:ss" when the time is not midnight.
std::string DateTimeToStr(const DateTime &value);

// "dd/mm/yyyy" or "dd/mm/yyyy hh:nn[:ss]" (day and month may have one digit,
// the year two or four); nullopt when the text is not a real date and time.
std::optional<DateTime> ParseDateTimeBR(std::string_view text);

// The same, raising an Exception "'<text>' não é uma data e hora válida".
DateTime StrToDateTimeBR(std::string_view text);

// A number typed in the pt-BR form, as Delphi's StrToFloat reads it: blanks
// around, a sign, digits with "," as the decimal separator, an exponent; no
// thousands separator ("1.000,00" does not read). nullopt when not a number.
std::optional<double> ParseFloatBR(std::string_view text);
// The same, raising an Exception "'<text>' não é um valor de ponto flutuante válido".
double StrToFloatBR(std::string_view text);
// A 32-bit integer as Delphi's StrToInt reads it: blanks around, a sign,
// decimal digits or "$"/"0x" hexadecimal. nullopt when not an integer.
std::optional<int> ParseIntBR(std::string_view text);
// The same, raising an Exception "'<text>' não é um valor inteiro válido".
int StrToIntBR(std::string_view text);

// Delphi FormatFloat: "0" digit, "#" optional digit, the first "." the decimal
// point, any "," before it groups thousands, up to three ";" sections
// (positive;negative;zero), quoted text and any other character copied.
// Output uses "," for decimals and "." for thousands. Halves round away from
// zero on the value's 15 significant digits, as Delphi does for a double.
// An empty mask gives the general form (FloatToStr with a decimal comma).
std::string FormatFloat(std::string_view mask, double value);
// The same, exact on the four decimals of the amount.
std::string FormatFloat(std::string_view mask, const Currency &value);
// Delphi FloatToStr with the pt-BR decimal comma: up to 15 significant digits,
// no thousands separator, no trailing zeros.
std::string FloatToStrBR(double value);
