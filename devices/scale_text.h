// Text and number rules the scale drivers share: trimming, the decimal separator, the decimal and status-letter rules.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

// The program's decimal separator as the scale drivers read numbers with it (the pt-BR comma by default).
char BALDecimalSeparator();
void SetBALDecimalSeparator(char separador);

// Characters with codes 0 to 32 removed from both ends.
std::string BALTrim(const std::string &s);
// 1-based position of the first occurrence of `sub` (0 when absent).
size_t BALPos(const std::string &sub, const std::string &s);
// 1-based position of the first occurrence of `sub` starting after position `depois` (0 when absent).
size_t BALPosEx(const std::string &sub, const std::string &s, size_t depois);
// 1-based position of the last occurrence of `sub` (0 when absent).
size_t BALLastPos(const std::string &sub, const std::string &s);
// `count` characters from the 1-based position `pos`: fewer when the text ends first,
// a position below 1 counts as 1, a negative count copies nothing.
std::string BALCopy(const std::string &s, long long pos, long long count);
// The character at a 1-based position, or '\0' outside the text.
char BALCharAt(const std::string &s, long long pos);
std::string BALReplaceAll(std::string s, const std::string &de, const std::string &para);
std::string BALUpper(std::string s);
std::string BALLower(std::string s);

// Every "." and every "," becomes the decimal separator.
std::string BALNormalizarSeparador(const std::string &s);
// A decimal number written with the given separator; raises an Exception when it is not one.
double BALStrToFloat(const std::string &s, char separador);
inline double BALStrToFloat(const std::string &s) { return BALStrToFloat(s, BALDecimalSeparator()); }
bool BALTryStrToFloat(const std::string &s, double &valor);
// A 32-bit integer; raises an Exception when it is not one.
int BALStrToInt(const std::string &s);
// With the separator, a decimal number; without it, an integer divided by `divisor`.
double BALRegraDecimal(const std::string &s, int divisor);

struct BALLetraStatus {
  char letra;
  double valor;
};
// The base table: "I" unstable, "N" negative, "S" overload.
extern const std::initializer_list<BALLetraStatus> kBALLetrasBase;
// The first character of the trimmed text (a space when empty) looked up in the table.
double BALRegraLetra(const std::string &s, std::initializer_list<BALLetraStatus> tabela, double senaoAchar = 0);
// The decimal rule, and on a failed conversion the status-letter rule.
double BALDecimalOuLetra(const std::string &s, int divisor, std::initializer_list<BALLetraStatus> tabela,
                         double senaoAchar = 0);

// The shortest decimal text of a reading, with the decimal separator.
std::string BALFloatToStr(double valor);
// The current time as "hh:nn:ss:zzz", the stamp inside the scale's log lines.
std::string BALHora();

constexpr char BAL_SOH = '\x01';
constexpr char BAL_STX = '\x02';
constexpr char BAL_ETX = '\x03';
constexpr char BAL_EOT = '\x04';
constexpr char BAL_ENQ = '\x05';
constexpr char BAL_ACK = '\x06';
constexpr char BAL_LF = '\x0A';
constexpr char BAL_CR = '\x0D';
constexpr char BAL_TAB = '\x09';
