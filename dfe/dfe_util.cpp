// Access keys: composing, drawing the numeric code, check digit, check and parts; the number checks.
#include "dfe/dfe_util.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <random>

#include <openssl/sha.h>

#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"
#include "dfe/reference_tables.h"

namespace {

// Composes, splits and checks the 44-digit access keys of fiscal documents, and validates the
// numbers and codes that surround them, largely with modulo 11 and modulo 10 check digits.
// Composing pads each field to a fixed width, so the readers can take fields back by position,
// counted from 1 and varying with the model at digits 21 and 22. The key check strips the mask,
// recomputes the check digit, then tests state, month and holder. The random generator and the
// municipality table are shared by the whole process; the other checks work on constant tables and
// their arguments.
const int kForbidden8[20] = {0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
                             77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
                             56789012, 67890123, 78901234, 89012345, 90123456, 1234567};
// Seven-digit counterpart, chosen when the caller asks for 7 digits. The entries are numbers, so
// 123456 stands for 0123456. The lookup scans exactly 20 entries of either table, so both must
// keep that length.
const int kForbidden7[20] = {0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666,
                             7777777, 8888888, 9999999, 1234567, 2345678, 3456789, 4567890,
                             5678901, 6789012, 7890123, 8901234, 9012345, 123456};

// Searched by value. The first 27 entries run in the order of kUFSiglas, but the tails differ (90
// and 91 here, "EX" there), so an index must not be carried from one table to the other.
const int kUFCodes[] = {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15, 25,
                        41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17, 90, 91};
const char *const kUFSiglas[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA",
                                 "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI", "RJ", "RN",
                                 "RS", "RO", "RR", "SC", "SP", "SE", "TO", "EX"};

// Municipalities created after the check-digit rule, whose codes do not follow it.
const int kMunicipiosExcecao[] = {2201919, 2202251, 2201988, 2611533, 3117836, 3152131, 4305871, 5203939, 5203962};

// Codes are numbers, so 132 stands for 0132. The order is not sorted, hence the linear search. A
// code listed here is accepted without looking at its check digit.
const int kPaises[] = {
    9946, 132,  7560, 175,  230,  370,  400,  418,  434,  477,  531,  590,  639,  647,  655,  698,  728,  736,
    779,  809,  9950, 817,  833,  850,  876,  884,  2291, 906,  973,  990,  981,  1015, 1058, 1082, 1112, 310,
    1155, 1198, 1279, 1457, 1414, 1490, 1511, 1546, 1376, 1538, 7889, 1589, 1600, 1635, 5118, 7412, 1651, 1694,
    1732, 1775, 8885, 1830, 1872, 1902, 1937, 1961, 1988, 1953, 1996, 2003, 2321, 7838, 2356, 2402, 6874, 2445,
    2399, 2437, 2470, 2461, 2453, 2496, 2518, 7544, 2534, 2550, 2593, 8702, 2674, 2712, 1619, 2755, 2810, 2852,
    2895, 2917, 2933, 2976, 3018, 3050, 3093, 3131, 3174, 1504, 3379, 3255, 3298, 3344, 3310, 3417, 3450, 3514,
    3557, 3573, 3611, 3654, 3727, 3697, 3751, 3794, 3832, 3867, 3913, 3999, 1508, 3964, 4030, 4111, 4200, 4235,
    4260, 4278, 4316, 4340, 4383, 4405, 4421, 4456, 4472, 4499, 4502, 4525, 4553, 4588, 4618, 4642, 4677, 3595,
    4723, 4740, 4766, 4774, 4855, 4880, 4885, 4936, 930,  4995, 4901, 5053, 4944, 4952, 4979, 4985, 5010, 5070,
    5088, 5177, 5215, 5258, 5282, 5312, 5355, 5380, 5428, 5487, 5568, 9970, 5665, 5738, 5754, 5780, 5800, 5452,
    5762, 5860, 5894, 5932, 5991, 6033, 6114, 6076, 9903, 6238, 6254, 6289, 6408, 6475, 6602, 6700, 6750, 6769,
    6858, 6781, 6777, 6904, 6912, 6971, 7102, 7153, 6955, 6980, 6998, 699,  7005, 7200, 7056, 7285, 7358, 7370,
    7315, 7447, 7480, 7501, 7595, 7600, 7641, 7676, 7706, 7722, 7765, 7803, 7919, 7820, 7951, 8001, 8109, 8052,
    8150, 8206, 8230, 8249, 8273, 8281, 8311, 8338, 8451, 8478, 5517, 8486, 8508, 8583, 8630, 8664, 8737, 8907,
    6653, 8958};

// Service-list items as inclusive ranges of item * 100 + sub-item.
const int kItensServico[][2] = {
    {101, 108},   {201, 201},   {302, 305},   {401, 423},   {501, 509},   {601, 605},   {701, 713},
    {716, 722},   {801, 802},   {901, 903},   {1001, 1010}, {1101, 1104}, {1201, 1217}, {1302, 1305},
    {1401, 1413}, {1501, 1518}, {1601, 1601}, {1701, 1706}, {1708, 1724}, {1801, 1801}, {1901, 1901},
    {2001, 2003}, {2101, 2101}, {2201, 2201}, {2301, 2301}, {2401, 2401}, {2501, 2504}, {2601, 2601},
    {2701, 2701}, {2801, 2801}, {2901, 2901}, {3001, 3001}, {3101, 3101}, {3201, 3201}, {3301, 3301},
    {3401, 3401}, {3501, 3501}, {3601, 3601}, {3701, 3701}, {3801, 3801}, {3901, 3901}, {4001, 4001}};

// Has no bounds or digit test: callers must first make sure that the position exists and holds a
// digit.
int Digit(const std::string &s, size_t pos1) { return s[pos1 - 1] - '0'; }

// Positions counted from 1; 0 when out of range or not a number.
int64_t NumberAt(const std::string &s, size_t pos1, size_t len) {
  // A result of 0 can mean a field of zeros or an unreadable field, so callers that care must
  // check length and digits first. The longest field read here has 9 digits, which still fits an
  // int after the cast.
  if (pos1 == 0 || pos1 - 1 + len > s.size()) return 0;
  int64_t v = 0;
  for (size_t i = pos1 - 1; i < pos1 - 1 + len; ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// Counts from 1 like NumberAt. A text that ends early gives a shorter or empty piece instead of an
// exception, so comparing a model taken from a short key just fails.
std::string Sub(const std::string &s, size_t pos1, size_t len) {
  if (pos1 == 0 || pos1 > s.size()) return "";
  return s.substr(pos1 - 1, len);
}

// Decimal, left-padded with zeros to `width`; a longer number keeps its leftmost digits.
std::string Fixed(int64_t value, size_t width) {
  // A negative number becomes all zeros, so no minus sign can get into a key. Cutting keeps the
  // width but loses the low digits: 1234 in width 3 gives "123".
  std::string t = std::to_string(value < 0 ? 0 : value);
  if (t.size() < width) t.insert(0, width - t.size(), '0');
  return t.substr(0, width);
}

// Modulo 11 with weights 2..9 from the right; remainder 0 or 1 gives 0.
int Modulo11(const std::string &digits) {
  // The text must hold digits alone. For "12" the sum is 2*2 + 1*3 = 7, the remainder is 7 and the
  // check digit 11 - 7 = 4.
  int sum = 0, weight = 2;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += (*it - '0') * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  const int r = sum % 11;
  return r < 2 ? 0 : 11 - r;
}

// Modulo 11 with weights 1, 2, 3, ... from the right (RECOPI).
int Modulo11Crescente(const std::string &digits) {
  // Unlike Modulo11 the weight does not return to 2 after 9; it grows to 18 or 19 for the lengths
  // used here. For "12" the sum is 2*1 + 1*2 = 4, giving 7.
  int sum = 0, weight = 1;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) sum += (*it - '0') * weight++;
  const int r = sum % 11;
  return r < 2 ? 0 : 11 - r;
}

// Zero reads the system's local clock; a given year is just cut to two digits, 2024 to 24.
// localtime_r fills a struct of the caller, so concurrent calls do not share a buffer.
int AnoAtual2(int anoAtual) {
  if (anoAtual == 0) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    anoAtual = local.tm_year + 1900;
  }
  return anoAtual % 100;
}

// Empty text is false, which lets callers go on to read digits without a separate test for
// emptiness.
bool SoDigitos(const std::string &t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Seeded once, on first use. Initialization of the static is thread-safe but drawing from it is
// not, so callers must hold a lock, as SortearCodigoNumerico does.
std::mt19937 &Gerador() {
  static std::mt19937 gen{std::random_device{}()};
  return gen;
}

}  // namespace

std::string ComporChaveAcesso(int codigoUF, const DfeDateTime &emissao, const std::string &CNPJCPF, int modelo,
                              int serie, int64_t numero, int tipoEmissao, int codigo, int prefixo) {
  // The code is settled before the key is put together, because the check digit covers it. A value
  // below -1 yields zeros without a draw, and a positive code is used as given, without the
  // forbidden-code test.
  if (codigo == -1 || codigo == 0) codigo = SortearCodigoNumerico(numero, 8);
  else if (codigo < -1) codigo = 0;
  int y, m, d, h, n, s;
  emissao.Decode(y, m, d, h, n, s);
  std::string digitos = SomenteDigitosDFe(CNPJCPF);
  // An 11-digit CPF gets three leading zeros here. That is why CNPJCPFDaChave reads a CPF from
  // position 10 although the field starts at position 7.
  if (digitos.size() < 14) digitos.insert(0, 14 - digitos.size(), '0');
  std::string chave = Fixed(codigoUF, 2) + Fixed(y % 100, 2) + Fixed(m, 2) + digitos.substr(0, 14) +
                      Fixed(modelo, 2) + Fixed(serie, 3) + Fixed(numero, 9) + Fixed(tipoEmissao, 1);
  // Both forms fill positions 36 to 43. With a prefix, its digit takes position 36 and the code
  // the seven after it, the layout CodigoNumericoDaChave expects for models 62, 66 and 99.
  chave += prefixo == -1 ? Fixed(codigo, 8) : Fixed(prefixo, 1) + Fixed(codigo, 7);
  int dv = 0;
  // The result can be ignored: the fixed widths add up to 2+4+14+2+3+9+1+8 = 43 and each field
  // holds digits alone.
  CalcularDigitoChave(chave, dv);
  return chave + std::to_string(dv);
}

// Draws until a code passes CodigoNumericoPermitido. Few values are refused, so the loop ends
// quickly. The lock covers the shared generator.
int SortearCodigoNumerico(int64_t numeroDocumento, int digitos) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  std::uniform_int_distribution<int> dist(0, 99999998);
  for (;;) {
    const int codigo = dist(Gerador());
    if (CodigoNumericoPermitido(codigo, numeroDocumento, digitos)) return codigo;
  }
}

// A code equal to the document's own number is refused along with the table entries. Any `digitos`
// other than 7 selects the eight-digit table.
bool CodigoNumericoPermitido(int64_t codigo, int64_t numeroDocumento, int digitos) {
  if (codigo == numeroDocumento) return false;
  const int *row = digitos == 7 ? kForbidden7 : kForbidden8;
  return std::find(row, row + 20, codigo) == row + 20;
}

// The weights, written from the left, are the same 2 to 9 cycle from the right that Modulo11 uses;
// 43 positions make it start at 4.
bool CalcularDigitoChave(const std::string &chave43, int &digito) {
  static const char kPesos[] = "4329876543298765432987654329876543298765432";
  const std::string d = SomenteDigitosDFe(chave43);
  // The second comparison refuses a masked text even when it holds 43 digits. On false `digito` is
  // left untouched.
  if (d.size() != 43 || d.size() != chave43.size()) return false;
  int sum = 0;
  for (size_t i = 0; i < 43; ++i) sum += (d[i] - '0') * (kPesos[i] - '0');
  const int r = sum % 11;
  digito = r < 2 ? 0 : 11 - r;
  return true;
}

// The mask is stripped once at the start, because CalcularDigitoChave and CNPJCPFDaChave both
// depend on unmasked positions. The length test must come before digit 44 is read.
bool ConferirChaveAcesso(const std::string &chave) {
  const std::string d = SomenteDigitosDFe(chave);
  if (d.size() != 44) return false;
  int dv = 0;
  if (!CalcularDigitoChave(d.substr(0, 43), dv) || dv != Digit(d, 44)) return false;
  if (!ConferirCodigoUF(static_cast<int>(NumberAt(d, 1, 2))) || !ConferirAnoMes(Sub(d, 3, 4))) return false;
  // The length of the returned text tells which rule applies: 11 characters for a CPF, otherwise
  // the CNPJ rule, which also refuses a wrong length.
  const std::string doc = CNPJCPFDaChave(d);
  return doc.size() == 11 ? ConferirCPF(doc) : ConferirCNPJ(doc);
}

int UFDaChave(const std::string &chave) { return static_cast<int>(NumberAt(SomenteDigitosDFe(chave), 1, 2)); }

// Reads the text as it stands, without stripping a mask, so the key must be passed as bare digits.
std::string ModeloDaChave(const std::string &chave) { return Sub(chave, 21, 2); }

// In model 59 the nine digits from position 23 are returned; in other models the three digits of
// the series.
int SerieDaChave(const std::string &chave) {
  const std::string d = SomenteDigitosDFe(chave);
  return static_cast<int>(Sub(d, 21, 2) == "59" ? NumberAt(d, 23, 9) : NumberAt(d, 23, 3));
}

// The code ends at position 43, just before the check digit, and its width depends on the model:
// six digits from 38, seven from 37 or eight from 36.
int CodigoNumericoDaChave(const std::string &chave) {
  const std::string d = SomenteDigitosDFe(chave);
  const std::string modelo = Sub(d, 21, 2);
  if (modelo == "59") return static_cast<int>(NumberAt(d, 38, 6));
  if (modelo == "62" || modelo == "66" || modelo == "99") return static_cast<int>(NumberAt(d, 37, 7));
  return static_cast<int>(NumberAt(d, 36, 8));
}

// Model 59 reports 0 without reading position 35.
int TipoEmissaoDaChave(const std::string &chave) {
  const std::string d = SomenteDigitosDFe(chave);
  return Sub(d, 21, 2) == "59" ? 0 : static_cast<int>(NumberAt(d, 35, 1));
}

// Takes the last digit whatever the length, so it does not prove the key complete. Empty input
// gives 0, which is also a valid check digit.
int DigitoDaChave(const std::string &chave) {
  const std::string d = SomenteDigitosDFe(chave);
  return d.empty() ? 0 : d.back() - '0';
}

// The holder's field looks the same for both documents, so the kind is inferred from other fields.
// Models 55 and 65 use series 910 to 969, or, with emission type 3, the digit at position 30.
// Model 57 uses emission type 3, and model 58 series 920 to 969.
std::string CNPJCPFDaChave(const std::string &chave) {
  const std::string modelo = ModeloDaChave(chave);
  bool cpf = false;
  if (modelo == "55" || modelo == "65") {
    if (NumberAt(chave, 35, 1) == 3) {
      cpf = NumberAt(chave, 30, 1) == 2;
    } else {
      const int64_t serie = NumberAt(chave, 23, 3);
      cpf = serie >= 910 && serie <= 969;
    }
  } else if (modelo == "57") {
    cpf = NumberAt(chave, 35, 1) == 3;
  } else if (modelo == "58") {
    const int64_t serie = NumberAt(chave, 23, 3);
    cpf = serie >= 920 && serie <= 969;
  }
  const std::string d = modelo == "55" || modelo == "57" || modelo == "58" || modelo == "65" ? chave : SomenteDigitosDFe(chave);
  // The 14-digit field starts at position 7; a CPF sits behind its three padding zeros, so 7 + 3 =
  // 10.
  return cpf ? Sub(d, 10, 11) : Sub(d, 7, 14);
}

// The length is not checked. A full key gives 11 groups of four with 10 blanks, 54 characters.
std::string AgruparChaveAcesso(const std::string &chave) {
  const std::string d = SomenteDigitosDFe(chave);
  std::string out;
  for (size_t i = 0; i < d.size(); i += 4) {
    if (i) out += ' ';
    out += d.substr(i, 4);
  }
  return out;
}

// "1234" is padded to "000001234" and becomes "000.001.234". Text beyond nine characters is cut at
// the right, and the characters are not checked to be digits.
std::string FormatarNumeroDFe(const std::string &numero) {
  std::string t = TrimDFe(numero);
  if (t.size() < 9) t.insert(0, 9 - t.size(), '0');
  t = t.substr(0, 9);
  return t.substr(0, 3) + "." + t.substr(3, 3) + "." + t.substr(6, 3);
}

bool ConferirNumeroRE(const std::string &numero, int anoAtual) {
  // Empty and twelve zeros pass before the year window, which zeros would otherwise fail in most
  // years.
  if (numero.empty() || numero == "000000000000") return true;
  if (numero.size() != 12 || !SoDigitos(numero)) return false;
  const int ano = static_cast<int>(NumberAt(numero, 1, 2));
  const int atual = AnoAtual2(anoAtual);
  // Two-digit years are compared: with 2024 as the current year, 23 to 25 pass.
  if (ano < atual - 1 || ano > atual + 1) return false;
  const int64_t seq = NumberAt(numero, 10, 3);
  return seq >= 1 && seq <= 999;
}

bool ConferirNumeroDrawback(const std::string &numero, int anoAtual) {
  std::string d = SomenteDigitosDFe(numero);
  // An 11-character number loses its first two digits, so both lengths go on as a two-digit year,
  // six digits and the check digit.
  if (d.size() == 11) d = d.substr(2);
  if (d.size() != 9) return false;
  const int ano = static_cast<int>(NumberAt(d, 1, 2));
  const int atual = AnoAtual2(anoAtual);
  if (ano < atual - 2 || ano > atual + 2) return false;
  return Modulo11(d.substr(0, 8)) == Digit(d, 9);
}

bool ConferirNumeroRECOPI(const std::string &numero) {
  const std::string d = SomenteDigitosDFe(numero);
  if (d.size() != 20) return false;
  // The second check digit covers the first one too, so the two sums run over 18 and 19 digits.
  return Modulo11Crescente(d.substr(0, 18)) == Digit(d, 19) && Modulo11Crescente(d.substr(0, 19)) == Digit(d, 20);
}

// Two ASCII letters in either case followed by four digits, such as "AB1234". No mask or blank is
// stripped.
bool ConferirCodigoNVE(const std::string &codigo) {
  if (codigo.size() != 6) return false;
  for (int i = 0; i < 2; ++i)
    if (!((codigo[i] >= 'A' && codigo[i] <= 'Z') || (codigo[i] >= 'a' && codigo[i] <= 'z'))) return false;
  return SoDigitos(codigo.substr(2));
}

// The year may be anything from 00 to 99; the month decides, so "2413" fails.
bool ConferirAnoMes(const std::string &anoMes) {
  if (anoMes.size() != 4 || !SoDigitos(anoMes)) return false;
  const int64_t mes = NumberAt(anoMes, 3, 2);
  return mes >= 1 && mes <= 12;
}

bool ConferirCodigoUF(int codigo) {
  return std::find(std::begin(kUFCodes), std::end(kUFCodes), codigo) != std::end(kUFCodes);
}

// The match is exact, so lower case fails. "EX" passes although it has no entry of its own in the
// numeric state table.
bool ConferirSiglaUF(const std::string &sigla) {
  for (const char *s : kUFSiglas)
    if (sigla == s) return true;
  return false;
}

bool ConferirCodigoMunicipio(int codigo) {
  if (codigo == 9999999) return true;
  for (int excecao : kMunicipiosExcecao)
    if (codigo / 10 == excecao / 10) return std::find(std::begin(kMunicipiosExcecao), std::end(kMunicipiosExcecao),
                                                      codigo) != std::end(kMunicipiosExcecao);
  const std::string t = std::to_string(codigo);
  if (t.size() != 7 || !ConferirCodigoUF(static_cast<int>(NumberAt(t, 1, 2))) || t.substr(2, 4) == "0000")
    return false;
  static const int kPesos[7] = {1, 2, 1, 2, 1, 2, 0};
  int total = 0;
  for (int i = 0; i < 7; ++i) {
    // Products of two digits count as the sum of their digits, and weight 0 leaves the check digit
    // out. For 3550308 the terms are 3, 1, 5, 0, 3 and 0, total 12, so the check digit is 10 - 2 =
    // 8.
    const int p = (t[i] - '0') * kPesos[i];
    total += p < 10 ? p : p / 10 + p % 10;
  }
  const int r = total % 10;
  return (r == 0 ? 0 : 10 - r) == Digit(t, 7);
}

// The item comes as one number, so 7.16 is 716. The gaps between ranges are refusals: 715 falls
// between {701, 713} and {716, 722}.
bool ConferirItemListaServico(int item) {
  for (const auto &range : kItensServico)
    if (item >= range[0] && item <= range[1]) return true;
  return false;
}

bool ConferirModeloNFReferenciada(int modelo, double versao) {
  return versao >= 4.0 ? (modelo == 1 || modelo == 2) : modelo == 1;
}

bool ConferirSoDigitos(const std::string &texto) { return SoDigitos(texto); }

int ConferirCodigoPais(int codigo) {
  // Widening to 64 bits first keeps the negation of the smallest int from overflowing. The sign is
  // dropped and the last four digits are kept, padded with zeros so that the weights meet the
  // right digits.
  std::string t = std::to_string(codigo < 0 ? -static_cast<int64_t>(codigo) : codigo);
  if (t.size() > 4) t = t.substr(t.size() - 4);
  t.insert(0, 4 - t.size(), '0');
  const int code = std::stoi(t);
  if (std::find(std::begin(kPaises), std::end(kPaises), code) != std::end(kPaises)) return 1;
  // Reached by unlisted codes. For 1236 the sum is 4 + 6 + 6 = 16, the remainder 5 and the check
  // digit 6, so the result is 0; 1237 gives -1.
  const int s = 4 * Digit(t, 1) + 3 * Digit(t, 2) + 2 * Digit(t, 3);
  const int r = s % 11;
  const int dv = r < 2 ? 0 : 11 - r;
  return dv == Digit(t, 4) ? 0 : -1;
}

bool ConferirSUFRAMA(const std::string &inscricao) {
  const std::string d = SomenteDigitosDFe(inscricao);
  if (d.size() < 9) return false;
  int s = 0;
  // The weights run from 9 down to 2 over the first eight digits, and the ninth is the check
  // digit.
  for (int i = 1; i <= 8; ++i) s += Digit(d, i) * (10 - i);
  const int r = s % 11;
  return (r < 2 ? 0 : 11 - r) == Digit(d, 9);
}

namespace {
// Zeros or one digit repeated pass the check digits but are no one's number: the authority rejects them.
bool UmDigitoRepetido(const std::string &numero) {
  // Reads the first character, so the text must not be empty; both callers test the length before
  // calling.
  return numero.find_first_not_of(numero.front()) == std::string::npos;
}
}  // namespace

bool ConferirCNPJ(const std::string &cnpj) {
  if (cnpj.size() != 14 || !SoDigitos(cnpj) || UmDigitoRepetido(cnpj)) return false;
  // The second check digit is computed over 13 digits, the first check digit included.
  return Modulo11(cnpj.substr(0, 12)) == Digit(cnpj, 13) && Modulo11(cnpj.substr(0, 13)) == Digit(cnpj, 14);
}

bool ConferirCPF(const std::string &cpf) {
  if (cpf.size() != 11 || !SoDigitos(cpf) || UmDigitoRepetido(cpf)) return false;
  // The weights run from len + 1 down to 2, past the 9 where Modulo11 starts over, hence the
  // separate sum. For 123456789 the first sum is 210, remainder 1, digit 0; the second is 255,
  // remainder 2, digit 9.
  auto dv = [&](size_t len) {
    int sum = 0;
    for (size_t i = 0; i < len; ++i) sum += (cpf[i] - '0') * static_cast<int>(len + 1 - i);
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
  };
  return dv(9) == Digit(cpf, 10) && dv(10) == Digit(cpf, 11);
}

// More than 11 digits means CNPJ. Texts of 12 or 13 digits, or fewer than 11, still fail, because
// each rule demands its exact length.
bool ConferirCNPJouCPF(const std::string &documento) {
  const std::string d = SomenteDigitosDFe(documento);
  return d.size() > 11 ? ConferirCNPJ(d) : ConferirCPF(d);
}

bool ConferirGTIN(const std::string &gtin) {
  const std::string d = TrimDFe(gtin);
  if (!SoDigitos(d) || (d.size() != 8 && d.size() != 12 && d.size() != 13 && d.size() != 14)) return false;
  int sum = 0, weight = 3;
  // Starts just left of the check digit with weight 3, so one loop serves all four lengths. For
  // 12345670 the sum is 60 and the outer modulo turns 10 into 0.
  for (size_t i = d.size() - 1; i-- > 0;) {
    sum += (d[i] - '0') * weight;
    weight = weight == 3 ? 1 : 3;
  }
  return (10 - sum % 10) % 10 == d.back() - '0';
}

// Looks at the prefix alone; the check digit is the business of ConferirGTIN. The text is brought
// to 13 digits, except for eight-digit numbers, so prefixes of all lengths start at the first
// character.
bool ConferirPrefixoGTIN(const std::string &gtin) {
  std::string d = TrimDFe(gtin);
  if (!SoDigitos(d)) return false;
  int quantidade = 0;
  const TFaixaPrefixoGS1 *faixas = FaixasPrefixoGS1(quantidade);
  size_t maisLonga = 7;
  if (d.size() == 8) {
    // A GTIN-8 carries a 3-digit prefix of its own; those beginning with 0 or 2 are restricted-circulation numbers.
    if (d[0] == '0' || d[0] == '2') return false;
    maisLonga = 4;
  } else if (d.size() == 12) {
    d = "0" + d;
  } else if (d.size() == 14) {
    d = d.substr(1);  // the packaging indicator
  } else if (d.size() != 13) {
    return false;
  }
  for (int i = 0; i < quantidade; ++i) {
    const TFaixaPrefixoGS1 &f = faixas[i];
    if (static_cast<size_t>(f.Digitos) > maisLonga) continue;
    const int prefixo = std::stoi(d.substr(0, f.Digitos));
    // The first range that contains the prefix decides, valid or not, so the order of overlapping
    // ranges matters. A prefix in no range is refused.
    if (prefixo >= f.De && prefixo <= f.Ate) return f.Valido;
  }
  return false;
}

// One table serves all callers and lives until the program ends. The folder is set again on each
// call, so callers with different folders affect the same object.
MunicipalityTable &ObterCadastroIBGE(const std::string &pasta) {
  static MunicipalityTable tabela;
  tabela.SetFolder(pasta);
  return tabela;
}

void MunicipioPorCodigo(int codigo, std::string &uf, std::string &nome, const std::string &pasta, bool levantarErro) {
  uf.clear();
  nome.clear();
  // Tests the state part first (3550308 / 100000 = 35), so an impossible code does not touch the
  // table.
  if (!ConferirCodigoUF(codigo / 100000)) return;
  try {
    const auto achados = ObterCadastroIBGE(pasta).BuscarPorCodigo(codigo);
    if (!achados.empty()) {
      uf = achados.front().UF;
      nome = achados.front().Nome;
    }
  } catch (const std::exception &e) {
    if (levantarErro) throw EVUDiDFeException(e.what());
  }
}

int CodigoPorMunicipio(const std::string &nome, const std::string &uf, const std::string &pasta) {
  try {
    const auto achados = ObterCadastroIBGE(pasta).BuscarPorNome(nome, uf);
    // 0 stands for both "not found" and a table failure. When several entries match, the first is
    // taken.
    return achados.empty() ? 0 : achados.front().Codigo;
  } catch (const std::exception &) {
    return 0;
  }
}

std::string CalcularHashSHA1Base64(const std::string &a, const std::string &b) {
  // The texts are joined with no separator, so "ab" with "c" and "a" with "bc" give the same hash.
  // The conversion must precede hashing, since the digest depends on the bytes.
  const std::string bytes = ParaCp1252DFe(a + b);
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), digest);
  static const char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < SHA_DIGEST_LENGTH; i += 3) {
    // Packs three bytes into 24 bits, with zeros for those past the end. The 20 bytes make six
    // full groups and one of two bytes, which ends in a single "=".
    const unsigned v = digest[i] << 16 | (i + 1 < SHA_DIGEST_LENGTH ? digest[i + 1] << 8 : 0) |
                       (i + 2 < SHA_DIGEST_LENGTH ? digest[i + 2] : 0);
    out += kAlfabeto[v >> 18 & 63];
    out += kAlfabeto[v >> 12 & 63];
    out += i + 1 < SHA_DIGEST_LENGTH ? kAlfabeto[v >> 6 & 63] : '=';
    out += i + 2 < SHA_DIGEST_LENGTH ? kAlfabeto[v & 63] : '=';
  }
  return out;
}

DfeDateTime AgoraNoFusoConfigurado(const TTimeZoneConf &conf, const std::string &uf) {
  using namespace std::chrono;
  const local_seconds agora = AgoraNoFuso(conf, uf);
  // Floor, not truncation, so the time of day stays non-negative even before 1970. The zone was
  // applied already; from here on it is plain calendar arithmetic.
  const auto dia = floor<days>(agora);
  const year_month_day ymd{sys_days(dia.time_since_epoch())};
  const hh_mm_ss<seconds> hora{agora - dia};
  return DfeDateTime::Encode(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                             static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(hora.hours().count()),
                             static_cast<int>(hora.minutes().count()), static_cast<int>(hora.seconds().count()));
}
