// The state registration (IE) check of the 27 states: length, fixed prefix and check digits (rules in dfe/data/ie-rules.md).
#include <initializer_list>
#include <string>

#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"

namespace {

// Positions count from 1, as in the written rules: D("120", 2) is 2. There is no bounds check, so
// callers must test the length first.
int D(const std::string &d, size_t pos1) { return d[pos1 - 1] - '0'; }

// Weights applied from position `inicio` (1-based) onwards.
int Soma(const std::string &d, std::initializer_list<int> pesos, size_t inicio = 1) {
  int s = 0;
  // The number of weights decides how many digits are read. Five weights from position 4 read
  // positions 4 to 8, and the string must be that long.
  size_t i = inicio;
  for (int p : pesos) s += D(d, i++) * p;
  return s;
}

int Pesos9a2(const std::string &d) { return Soma(d, {9, 8, 7, 6, 5, 4, 3, 2}); }

// 11 - remainder, 10 and 11 giving 0.
int M11(int s) {
  // A sum of 102 leaves 3 and gives 8; a sum of 100 leaves 1 and gives 0.
  const int r = s % 11;
  return r < 2 ? 0 : 11 - r;
}
// 11 - remainder, 10 and 11 giving 0 and 1.
int M11Vai(int s) {
  // Differs from `M11` only for remainder 0, which gives 1 here instead of 0.
  const int v = 11 - s % 11;
  return v >= 10 ? v - 10 : v;
}
// The remainder itself, its units digit.
int R11(int s) { return s % 11 % 10; }
// Multiplying by 10 modulo 11 equals negating, so 25 gives 250 % 11 = 8, the same as 11 - 3. A
// result of 10 becomes 0.
int X10(int s) { return s * 10 % 11 % 10; }
// The outer modulo turns 10 into 0: a sum of 37 gives 3, a sum of 30 gives 0.
int M10(int s) { return (10 - s % 10) % 10; }

// Compares exactly two characters, so each prefix must have two; a shorter number just doesn't
// match.
bool Comeca(const std::string &d, std::initializer_list<const char *> prefixos) {
  for (const char *p : prefixos)
    if (d.compare(0, 2, p) == 0) return true;
  return false;
}

std::string ZerosEsquerda(const std::string &d, size_t largura) {
  return d.size() >= largura ? d : std::string(largura - d.size(), '0') + d;
}

bool Plano9(const std::string &d) { return d.size() == 9 && M11(Pesos9a2(d)) == D(d, 9); }

bool AcreOuDF(const std::string &d) {
  // The second sum includes the 12th digit, which the first test has already confirmed.
  return d.size() == 13 && M11(Soma(d, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == D(d, 12) &&
         M11(Soma(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == D(d, 13);
}

bool Amapa(const std::string &d) {
  if (d.size() != 9 || !Comeca(d, {"03"})) return false;
  const long n = std::stol(d.substr(0, 8));
  // `p` is added to the sum and `dig` replaces a result of 11, both chosen by number range. For
  // 03017001 the sum is 67, plus 9 makes 76, which leaves 10 and gives digit 1. Outside both
  // ranges the result equals that of `M11`.
  int p = 0, dig = 0;
  if (n >= 3000001 && n <= 3017000) {
    p = 5;
  } else if (n >= 3017001 && n <= 3019022) {
    p = 9;
    dig = 1;
  }
  int v = 11 - (p + Pesos9a2(d)) % 11;
  if (v == 10) v = 0;
  if (v == 11) v = dig;
  return v == D(d, 9);
}

bool Amazonas(const std::string &d) {
  if (d.size() != 9) return false;
  const int s = Pesos9a2(d);
  // A zero sum gives 11 here, which no digit can equal, so a number of all zeros is refused
  // although `M11` alone would accept it.
  return (s < 11 ? 11 - s : M11(s)) == D(d, 9);
}

bool Bahia(const std::string &d) {
  if (d.size() != 8 && d.size() != 9) return false;
  const size_t n = d.size();
  // The first digit of an 8-digit number, or the second of a 9-digit one, selects the modulus: 6,
  // 7 and 9 take modulo 11, the rest modulo 10.
  const int decisivo = D(d, n == 8 ? 1 : 2);
  const bool modulo10 = decisivo <= 5 || decisivo == 8;
  auto dv = [&](int s) { return modulo10 ? M10(s) : M11(s); };
  // The last digit is computed first and enters the sum of the one before it.
  int s2 = 0;
  // The weights run from n - 1 down to 2. For 12345663 the sum is 77, giving 3, the last digit.
  // The second sum is 98 + 3 * 2 = 104, giving 6, the digit before it.
  for (size_t i = 1; i <= n - 2; ++i) s2 += D(d, i) * static_cast<int>(n - i);
  if (dv(s2) != D(d, n)) return false;
  int s1 = 0;
  for (size_t i = 1; i <= n - 2; ++i) s1 += D(d, i) * static_cast<int>(n + 1 - i);
  s1 += D(d, n) * 2;
  return dv(s1) == D(d, n - 1);
}

bool Goias(const std::string &d) {
  if (d.size() != 9) return false;
  const int p = std::stoi(d.substr(0, 2));
  if (p != 10 && p != 11 && p != 15 && p != 19 && (p < 20 || p > 29)) return false;
  const long n = std::stol(d.substr(0, 8));
  const int r = Pesos9a2(d) % 11;
  // This single number is accepted with either 0 or 1 as its check digit.
  if (n == 11094402) return D(d, 9) == 0 || D(d, 9) == 1;
  int v = 11 - r;
  if (r == 0) v = 0;
  // Remainder 1 would give 10, which is no digit; it becomes 1 inside this number range and 0
  // outside it.
  if (r == 1) v = n >= 10103105 && n <= 10119997 ? 1 : 0;
  return v == D(d, 9);
}

bool MinasGerais(const std::string &d) {
  if (d.size() != 13) return false;
  // A zero is inserted after the third digit for the first check only, and the digits of each
  // product are added. For 0623079040081 the string is 062030790400, the sum 32 and the digit 8.
  // The second check uses the original digits: 219 leaves 10, giving 1.
  const std::string c = d.substr(0, 3) + "0" + d.substr(3, 8);
  int soma = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const int prod = (c[i] - '0') * (i % 2 == 0 ? 1 : 2);
    soma += prod / 10 + prod % 10;
  }
  const int dv1 = M10(soma);
  if (dv1 != D(d, 12)) return false;
  return M11(Soma(d, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2})) == D(d, 13);
}

bool Pernambuco(const std::string &d) {
  if (d.size() == 9)
    return M11(Soma(d, {8, 7, 6, 5, 4, 3, 2})) == D(d, 8) && M11(Pesos9a2(d)) == D(d, 9);
  return d.size() == 14 && M11Vai(Soma(d, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2})) == D(d, 14);
}

bool RioGrandeDoNorte(const std::string &d) {
  if (!Comeca(d, {"20"})) return false;
  if (d.size() == 9) return X10(Pesos9a2(d)) == D(d, 9);
  return d.size() == 10 && X10(Soma(d, {10, 9, 8, 7, 6, 5, 4, 3, 2})) == D(d, 10);
}

bool Rondonia(const std::string &d) {
  // With nine digits the first three take no part in the sum.
  if (d.size() == 9) return M11Vai(Soma(d, {6, 5, 4, 3, 2}, 4)) == D(d, 9);
  if (d.size() > 14) return false;
  // Padding lets a number written without its leading zeros pass, as zeros add nothing to the sum.
  const std::string z = ZerosEsquerda(d, 14);
  return M11Vai(Soma(z, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == D(z, 14);
}

bool SaoPaulo(const std::string &d) {
  if (d.size() == 13 && d[0] == 'P') {
    // With the P removed, the check digit is the 9th of the remaining twelve; the three after it
    // are not checked.
    const std::string r = d.substr(1);
    return R11(Soma(r, {1, 3, 4, 5, 6, 7, 8, 10})) == D(r, 9);
  }
  return d.size() == 12 && R11(Soma(d, {1, 3, 4, 5, 6, 7, 8, 10})) == D(d, 9) &&
         R11(Soma(d, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2})) == D(d, 12);
}

bool Tocantins(const std::string &d) {
  if (d.size() == 9) return Plano9(d);
  if (d.size() != 11) return false;
  const std::string tipo = d.substr(2, 2);
  if (tipo != "01" && tipo != "02" && tipo != "03" && tipo != "99") return false;
  // The type code is left out of the sum.
  return M11(Pesos9a2(d.substr(0, 2) + d.substr(4))) == D(d, 11);
}

// Length tests must stay ahead of the sums in each branch, because `D` reads without checking. An
// abbreviation not listed, or one in lower case, is refused.
bool Conferir(const std::string &uf, const std::string &d) {
  if (uf == "AC") return Comeca(d, {"01"}) && AcreOuDF(d);
  if (uf == "DF") return Comeca(d, {"07", "08"}) && AcreOuDF(d);
  if (uf == "AL") return d.size() == 9 && Comeca(d, {"24"}) && X10(Pesos9a2(d)) == D(d, 9);
  if (uf == "AP") return Amapa(d);
  if (uf == "AM") return Amazonas(d);
  if (uf == "BA") return Bahia(d);
  if (uf == "GO") return Goias(d);
  if (uf == "MA") return Comeca(d, {"12"}) && Plano9(d);
  if (uf == "MS") return Comeca(d, {"28", "50"}) && Plano9(d);
  if (uf == "PA") return Comeca(d, {"15", "75", "76", "77", "78", "79"}) && Plano9(d);
  if (uf == "CE" || uf == "ES" || uf == "PB" || uf == "PI" || uf == "SC" || uf == "SE") return Plano9(d);
  if (uf == "MT") {
    if (d.size() > 11) return false;
    const std::string z = ZerosEsquerda(d, 11);
    return M11(Soma(z, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == D(z, 11);
  }
  if (uf == "MG") return MinasGerais(d);
  if (uf == "PR")
    return d.size() == 10 && M11(Soma(d, {3, 2, 7, 6, 5, 4, 3, 2})) == D(d, 9) &&
           M11(Soma(d, {4, 3, 2, 7, 6, 5, 4, 3, 2})) == D(d, 10);
  if (uf == "PE") return Pernambuco(d);
  if (uf == "RJ") return d.size() == 8 && M11(Soma(d, {2, 7, 6, 5, 4, 3, 2})) == D(d, 8);
  if (uf == "RN") return RioGrandeDoNorte(d);
  if (uf == "RS") return d.size() == 10 && M11(Soma(d, {2, 9, 8, 7, 6, 5, 4, 3, 2})) == D(d, 10);
  if (uf == "RO") return Rondonia(d);
  // The weights rise and the remainder by 9 is the digit itself: 24006628 sums to 154, which
  // leaves 1.
  if (uf == "RR") return d.size() == 9 && Comeca(d, {"24"}) && Soma(d, {1, 2, 3, 4, 5, 6, 7, 8}) % 9 == D(d, 9);
  if (uf == "SP") return SaoPaulo(d);
  if (uf == "TO") return Tocantins(d);
  return false;
}

}  // namespace

bool ConferirInscricaoEstadual(const std::string &IE, const std::string &UF) {
  const std::string texto = TrimDFe(IE);
  if (texto == "ISENTO") return ConferirSiglaUF(UF) && UF != "EX";
  // Masks are dropped; only the rural producer of SP keeps a letter, the leading P.
  std::string d;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c >= '0' && c <= '9')
      d += c;
    else if ((c == 'P' || c == 'p') && d.empty() && UF == "SP")
      d += 'P';
    else if (c != '.' && c != '-' && c != '/' && c != ' ')
      return false;
  }
  // Text made only of mask characters arrives here empty. Fourteen is the greatest length any of
  // the rules accepts.
  if (d.empty() || d.size() > 14) return false;
  try {
    return Conferir(UF, d);
  } catch (const std::exception &) {
    return false;
  }
}
