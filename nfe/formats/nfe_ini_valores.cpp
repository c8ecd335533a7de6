// Values of the NF-e INI form.
#include "nfe/formats/nfe_ini_valores.h"

#include <charconv>
#include <vector>

#include "platform/text_format.h"

namespace {

std::string_view Aparar(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The whole text must be the number: from_chars takes no leading blank or "+", and text left over,
// as in "12a", or a number beyond int makes it fail.
bool LerInteiro(std::string_view s, int &valor) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), valor);
  return ec == std::errc() && p == s.data() + s.size();
}

[[noreturn]] void DataInvalida(std::string_view texto) {
  throw EDFeConvertError("'" + std::string(texto) + "' não é uma data e hora válida");
}

}  // namespace

std::string IniDecimal(double valor) { return FloatToStrBR(valor); }
// Exact on the four decimals, as the general form of the amount's value gives it up to 15 digits.
std::string IniValor(Currency valor) {
  const int64_t raw = valor.Raw();
  // Raw counts ten-thousandths, so this bound lets through at most 15 digits, four of them
  // decimals; larger amounts take the general form. It also keeps the negation below from
  // overflowing.
  if (raw <= -1'000'000'000'000'000 || raw >= 1'000'000'000'000'000) return FloatToStrBR(valor.ToDouble());
  const uint64_t absoluto = raw < 0 ? static_cast<uint64_t>(-raw) : static_cast<uint64_t>(raw);
  std::string s = raw < 0 ? "-" : "";
  s += std::to_string(absoluto / 10000);
  uint64_t fracao = absoluto % 10000;
  if (fracao != 0) {
    char casas[5] = {static_cast<char>('0' + fracao / 1000), static_cast<char>('0' + fracao / 100 % 10),
                     static_cast<char>('0' + fracao / 10 % 10), static_cast<char>('0' + fracao % 10), 0};
    // fracao is not zero, so some digit stops the loop before it runs off the front. Raw -12345600
    // gives 1234 and 5600, the latter is cut to "56", and the result is "-1234,56".
    int n = 4;
    while (casas[n - 1] == '0') --n;
    s += ',';
    s.append(casas, static_cast<size_t>(n));
  }
  return s;
}
std::string IniDataHora(DfeDateTime valor) { return DateTimeToStr(valor.ToDateTime()); }
std::string IniData(DfeDateTime valor) { return FormatDateTime("dd/mm/yyyy", valor.ToDateTime()); }
std::string IniDataHoraCompleta(DfeDateTime valor) {
  return FormatDateTime("dd/mm/yyyy hh:nn:ss", valor.ToDateTime());
}

std::optional<double> LerDecimalIni(std::string_view texto) {
  std::string s(Aparar(texto));
  size_t separadores = 0;
  for (char &c : s)
    if (c == ',' || c == '.') {
      c = '.';
      ++separadores;
    }
  // A lone separator is taken as the decimal one: "1.234" reads as 1.234, not as a thousand and
  // more.
  while (separadores > 1) {
    s.erase(s.find('.'), 1);
    --separadores;
  }
  if (s.empty()) return std::nullopt;
  const char *inicio = s.data();
  // from_chars refuses a leading "+", so it is stepped over.
  if (*inicio == '+') ++inicio;
  double valor = 0;
  auto [p, ec] = std::from_chars(inicio, s.data() + s.size(), valor);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return valor;
}

DfeDateTime LerDataHoraIni(std::string_view texto) {
  std::string_view s = Aparar(texto);
  if (s.empty() || s == "0") return DfeDateTime{};
  if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) s.remove_suffix(1);
  if (s.size() > 6) {
    std::string_view zona = s.substr(s.size() - 6);
    // The ":" test keeps a bare date whole: the last six characters of "2024-05-10" also start
    // with "-", but the fourth of them is "-".
    if ((zona[0] == '+' || zona[0] == '-') && zona[3] == ':' && isdigit(static_cast<unsigned char>(zona[1])) &&
        isdigit(static_cast<unsigned char>(zona[2])) && isdigit(static_cast<unsigned char>(zona[4])) &&
        isdigit(static_cast<unsigned char>(zona[5])))
      s.remove_suffix(6);
  }
  s = Aparar(s);
  std::string_view data = s, hora;
  if (size_t sep = s.find_first_of(" T"); sep != std::string_view::npos) {
    data = s.substr(0, sep);
    hora = Aparar(s.substr(sep + 1));
  }
  std::vector<std::string_view> partes;
  size_t ini = 0;
  for (size_t i = 0; i <= data.size(); ++i)
    if (i == data.size() || data[i] == '/' || data[i] == '-' || data[i] == '.') {
      partes.push_back(data.substr(ini, i - ini));
      ini = i + 1;
    }
  if (partes.size() != 3) DataInvalida(texto);
  int d = 0, m = 0, a = 0;
  // "2024-05-10" takes the year from part 0 and the day from part 2, "10/05/2024" the other way
  // round. The month is in the middle in both.
  const bool anoPrimeiro = partes[0].size() == 4;
  if (!LerInteiro(partes[anoPrimeiro ? 2 : 0], d) || !LerInteiro(partes[1], m) ||
      !LerInteiro(partes[anoPrimeiro ? 0 : 2], a))
    DataInvalida(texto);
  // A year of one or two digits gets its century here: 49 becomes 2049 and 50 becomes 1950.
  if (partes[anoPrimeiro ? 0 : 2].size() <= 2) a += (a < 50) ? 2000 : 1900;
  int h = 0, n = 0, seg = 0;
  if (!hora.empty()) {
    std::vector<std::string_view> p;
    size_t i0 = 0;
    for (size_t i = 0; i <= hora.size(); ++i)
      if (i == hora.size() || hora[i] == ':') {
        p.push_back(hora.substr(i0, i - i0));
        i0 = i + 1;
      }
    // Hours and minutes are required, seconds optional; a fraction such as "10.5" fails in
    // LerInteiro and the text is refused.
    if (p.size() < 2 || p.size() > 3 || !LerInteiro(p[0], h) || !LerInteiro(p[1], n) ||
        (p.size() == 3 && !LerInteiro(p[2], seg)))
      DataInvalida(texto);
  }
  // A refusal by EncodeChecked is raised again through DataInvalida, so the message quotes the
  // text as it was received.
  try {
    return DfeDateTime::EncodeChecked(a, m, d, h, n, seg);
  } catch (const EDFeConvertError &) {
    DataInvalida(texto);
  }
}
