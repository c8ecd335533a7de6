// Text and number rules the scale drivers share.
#include "devices/scale_text.h"

#include <algorithm>

#include "platform/exception.h"
#include "platform/text_format.h"

namespace {
// Converts the text of scale answers into numbers and back, with string helpers that count
// positions from 1 and use 0 for not found. The separator held here is shared by the whole
// program: normalising, parsing without an explicit separator and formatting read it at each call,
// so a change affects the conversions that follow. An answer goes through the decimal rule first,
// and the letter rule turns what fails to convert into a status value.
char gSeparador = ',';
}

char BALDecimalSeparator() { return gSeparador; }
void SetBALDecimalSeparator(char separador) { gSeparador = separador; }

std::string BALTrim(const std::string &s) {
  // The casts keep bytes above 127, such as accented letters, from comparing as negative and being
  // trimmed.
  size_t i = 0, f = s.size();
  while (i < f && static_cast<unsigned char>(s[i]) <= 32) ++i;
  while (f > i && static_cast<unsigned char>(s[f - 1]) <= 32) --f;
  return s.substr(i, f - i);
}

size_t BALPos(const std::string &sub, const std::string &s) {
  if (sub.empty()) return 0;
  size_t p = s.find(sub);
  return p == std::string::npos ? 0 : p + 1;
}

size_t BALPosEx(const std::string &sub, const std::string &s, size_t depois) {
  if (sub.empty() || depois >= s.size()) return 0;
  // A 1-based position is also the 0-based index just after it, so a previous result can be passed
  // back unchanged: ";" in "a;b;c" after 2 gives 4.
  size_t p = s.find(sub, depois);
  return p == std::string::npos ? 0 : p + 1;
}

size_t BALLastPos(const std::string &sub, const std::string &s) {
  if (sub.empty()) return 0;
  size_t p = s.rfind(sub);
  return p == std::string::npos ? 0 : p + 1;
}

std::string BALCopy(const std::string &s, long long pos, long long count) {
  if (pos < 1) pos = 1;
  if (count <= 0 || pos > static_cast<long long>(s.size())) return {};
  return s.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(count));
}

char BALCharAt(const std::string &s, long long pos) {
  if (pos < 1 || pos > static_cast<long long>(s.size())) return '\0';
  return s[static_cast<size_t>(pos - 1)];
}

std::string BALReplaceAll(std::string s, const std::string &de, const std::string &para) {
  if (de.empty()) return s;
  size_t p = 0;
  while ((p = s.find(de, p)) != std::string::npos) {
    s.replace(p, de.size(), para);
    // Resuming after the inserted text keeps a replacement that contains the searched text from
    // being replaced again without end.
    p += para.size();
  }
  return s;
}

std::string BALUpper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string BALLower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string BALNormalizarSeparador(const std::string &s) {
  std::string r = s;
  for (char &c : r)
    if (c == '.' || c == ',') c = gSeparador;
  return r;
}

bool BALTryStrToFloatSep(const std::string &s, char separador, double &valor) {
  std::string t = s;
  if (separador != ',') {
    // The parser reads the comma form: the other separator must not pass for one.
    if (t.find(',') != std::string::npos) return false;
    std::replace(t.begin(), t.end(), separador, ',');
  }
  auto v = ParseFloatBR(t);
  if (!v) return false;
  valor = *v;
  return true;
}

double BALStrToFloat(const std::string &s, char separador) {
  double v = 0;
  if (!BALTryStrToFloatSep(s, separador, v)) throw Exception("'" + s + "' não é um valor de ponto flutuante válido");
  return v;
}

bool BALTryStrToFloat(const std::string &s, double &valor) { return BALTryStrToFloatSep(s, gSeparador, valor); }

int BALStrToInt(const std::string &s) { return StrToIntBR(s); }

double BALRegraDecimal(const std::string &s, int divisor) {
  if (s.find(gSeparador) != std::string::npos) return BALStrToFloat(s);
  // With a comma separator and divisor 1000, "1,250" and "1250" both give 1.25; the cast keeps the
  // division from dropping the fraction.
  return static_cast<double>(BALStrToInt(s)) / divisor;
}

const std::initializer_list<BALLetraStatus> kBALLetrasBase = {{'I', -1}, {'N', -2}, {'S', -10}};

double BALRegraLetra(const std::string &s, std::initializer_list<BALLetraStatus> tabela, double senaoAchar) {
  std::string t = BALTrim(s);
  char c = t.empty() ? ' ' : t[0];
  for (const auto &l : tabela)
    if (l.letra == c) return l.valor;
  return senaoAchar;
}

// An "I" raises in the integer conversion and comes back as -1 with the base table; a failed text
// whose first letter is not in the table gives `senaoAchar`.
double BALDecimalOuLetra(const std::string &s, int divisor, std::initializer_list<BALLetraStatus> tabela,
                         double senaoAchar) {
  try {
    return BALRegraDecimal(s, divisor);
  } catch (const std::exception &) {
    return BALRegraLetra(s, tabela, senaoAchar);
  }
}

std::string BALFloatToStr(double valor) {
  std::string t = FloatToStrBR(valor);
  if (gSeparador != ',') std::replace(t.begin(), t.end(), ',', gSeparador);
  return t;
}

std::string BALHora() { return FormatDateTime("hh:nn:ss:zzz", DateTime::Now()); }
