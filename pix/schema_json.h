// Helpers of the record sources: reading keys leniently and writing amounts and timestamps in the API's forms.
#pragma once

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "pix/schema_base.h"

namespace pixjson {

// Reads and writes single JSON keys for the records. The key readers go through Get, directly or
// by way of Str; it treats an absent key, a null and a non-object parent alike, so they fall back
// to empty text, zero or false. Int adds an error of its own for numbers outside the field's type.
// Among the writers, PutIfText skips an empty value, while the others write whatever they are
// given. The pointer from Get refers into j and must not outlive it.
template <typename J = TVUDiJSON>
const J *Get(const J &j, const char *key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return nullptr;
  return &*it;
}

// Numbers and booleans become text, so a value sent as 123 reads as "123"; objects and arrays give
// empty text.
inline std::string Str(const TVUDiJSON &j, const char *key) {
  const TVUDiJSON *v = Get(j, key);
  if (!v) return {};
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number_integer()) return std::to_string(v->get<long long>());
  if (v->is_number()) return v->dump();
  if (v->is_boolean()) return v->get<bool>() ? "true" : "false";
  return {};
}

// An integer key read for a field of type T; a number beyond T (or no finite number) fails the record.
template <typename T = long long, typename J = TVUDiJSON>
T Int(const J &j, const char *key) {
  static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
  const J *v = Get(j, key);
  if (!v) return 0;
  long double n = 0;
  // Unsigned is tested first, because is_number_integer is also true for unsigned values and a
  // large one would not fit long long.
  if (v->is_number_unsigned()) {
    n = static_cast<long double>(v->template get<unsigned long long>());
  } else if (v->is_number_integer()) {
    n = static_cast<long double>(v->template get<long long>());
  } else if (v->is_number_float()) {
    n = std::trunc(static_cast<long double>(v->template get<double>()));
  } else if (v->is_string()) {
    try {
      n = static_cast<long double>(std::stoll(v->template get<std::string>()));
    } catch (const std::out_of_range &) {
      // Infinity fails the range test below, so digits beyond long long raise the same error as an
      // oversized number, while text without a leading number returns 0.
      n = std::numeric_limits<long double>::infinity();
    } catch (...) {
      return 0;
    }
  } else {
    return 0;
  }
  // The negated form also rejects NaN, for which both comparisons are false. With T = int,
  // 3000000000 exceeds 2147483647 and throws, while -2.7 was already truncated to -2 and passes.
  if (!(n >= static_cast<long double>(std::numeric_limits<T>::min()) &&
        n <= static_cast<long double>(std::numeric_limits<T>::max())))
    throw EVUDiPixForaDoLimite(std::string("Valor fora do limite: ") + key);
  return static_cast<T>(n);
}

inline bool Bool(const TVUDiJSON &j, const char *key) {
  const TVUDiJSON *v = Get(j, key);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  // Floats need their own branch: 0.5 converted to long long would be 0 and read as false.
  if (v->is_number_float()) return v->get<double>() != 0;
  if (v->is_number()) return v->get<long long>() != 0;
  return false;
}

// Every separator but the last is dropped; the last is the decimal point; unreadable text is 0.
inline Currency ParseLenient(const std::string &text) {
  std::string t = TrimPix(text);
  std::size_t last = t.find_last_of(".,");
  std::string clean;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '.' || t[i] == ',') {
      // In "1.234,56" the comma is last, which gives "1234.56". A lone separator is the decimal
      // point too, so "1.234" stays 1.234.
      if (i == last) clean += '.';
    } else {
      clean += t[i];
    }
  }
  auto v = Currency::ParseDot(clean);
  return v ? *v : Currency();
}

inline Currency Amount(const TVUDiJSON &j, const char *key) {
  const TVUDiJSON *v = Get(j, key);
  if (!v) return Currency();
  if (v->is_number()) return Currency::FromDouble(v->get<double>());
  if (v->is_string()) return ParseLenient(v->get<std::string>());
  return Currency();
}

inline void PutAmount(TVUDiJSON &j, const char *key, Currency v) { j[key] = ValorPIXParaTexto(v); }

inline void PutTimestamp(TVUDiJSON &j, const char *key, TDateTime dt, int bias) { j[key] = DateTimeToIso8601(dt, bias); }

// Read only when the key holds a non-empty text; else 0 with bias 0.
inline void Timestamp(const TVUDiJSON &j, const char *key, TDateTime &dt, int &bias) {
  std::string s = Str(j, key);
  dt = 0;
  bias = 0;
  if (!s.empty()) dt = Iso8601ToDateTime(s, bias);
}

inline TDateTime Periodo(const TVUDiJSON &j, const char *key) {
  std::string s = Str(j, key);
  return s.empty() ? 0 : Iso8601ToDateTime(s);
}

inline TDateTime Data(const TVUDiJSON &j, const char *key) {
  std::string s = Str(j, key);
  return s.empty() ? 0 : Iso8601ToDate(s);
}

inline void PutIfText(TVUDiJSON &j, const char *key, const std::string &v) {
  if (!v.empty()) j[key] = v;
}

}  // namespace pixjson
