// PIX identifiers, enumeration texts, CRC and the ISO 8601 forms of the records.
#include "pix/pix_base.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <sys/time.h>

#include "dfe/dfe_util.h"
#include "platform/code_page.h"

namespace {

// Supplies the conversions and checks that PIX records and endpoints share. Checks that return
// text give an empty string for accepted input and the error message otherwise, and key
// classification is built on top of them. Dates are doubles counting days from 1899-12-30, with
// the time of day as the fraction; parsing and formatting go through EncodeDateTime and
// DecodeDateTime, which rest on the two civil-day functions. Apart from the per-thread random
// generator there is no changing state, so the functions can be called in any order.
template <typename E, std::size_t N>
std::string ParaTexto(E v, const std::array<const char *, N> &textos) {
  auto i = static_cast<std::size_t>(v);
  return i < N ? textos[i] : "";
}

// Ignores case and surrounding blanks. The search starts at 1 because entry 0 is the empty text of
// "none", which is also the result for unknown input.
template <typename E, std::size_t N>
E ParaValor(const std::string &t, const std::array<const char *, N> &textos) {
  std::string u = UpperPix(TrimPix(t));
  for (std::size_t i = 1; i < N; ++i)
    if (u == UpperPix(textos[i])) return static_cast<E>(i);
  return static_cast<E>(0);
}

// In these tables the position is the enumerator's numeric value, so entries must keep the order
// of the enumeration, with the empty text first.
const std::array<const char *, 5> kStatusCobranca = {"", "ATIVA", "CONCLUIDA", "REMOVIDA_PELO_USUARIO_RECEBEDOR", "REMOVIDA_PELO_PSP"};
const std::array<const char *, 4> kStatusDevolucao = {"", "EM_PROCESSAMENTO", "DEVOLVIDO", "NAO_REALIZADO"};
const std::array<const char *, 3> kNatureza = {"", "ORIGINAL", "RETIRADA"};
const std::array<const char *, 4> kAgente = {"", "AGTEC", "AGTOT", "AGPSS"};
const std::array<const char *, 3> kTipoCob = {"", "cob", "cobv"};

// The limit of 128 keeps out bytes of accented letters, whatever the locale makes of them.
bool AlfaNum(unsigned char c) { return std::isalnum(c) != 0 && c < 128; }

// Replaces only the first marker and inserts the argument as plain text, so a percent sign inside
// it has no effect.
std::string Fmt(const char *pattern, const std::string &a) {
  std::string out = pattern;
  auto p = out.find("%s");
  if (p != std::string::npos) out.replace(p, 2, a);
  return out;
}

std::string FmtD(const char *pattern, long long a) {
  std::string out = pattern;
  auto p = out.find("%d");
  if (p != std::string::npos) out.replace(p, 2, std::to_string(a));
  return out;
}

// Entry i is the remainder of byte i placed in the high half after eight shifts with polynomial
// 0x1021. For i = 1, seven shifts give 0x8000 and the eighth gives 0x1021.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i << 8);
    for (int b = 0; b < 8; ++b) c = (c & 0x8000) ? static_cast<uint16_t>((c << 1) ^ 0x1021) : static_cast<uint16_t>(c << 1);
    t[static_cast<std::size_t>(i)] = c;
  }
  return t;
}
constexpr auto kCrcTable = MakeCrcTable();

// Days from 1899-12-30 to a civil date (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d) {
  // The year is counted from March, so a leap day falls at its end and needs no special case;
  // January and February belong to the year before.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The term (153 * n + 2) / 5 is the number of days before month n counted from March: 0 for
  // March, 31 for April, 61 for May.
  const unsigned doy = (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468 + 25569;  // 25569: 1899-12-30 to 1970-01-01
}

// Inverse of DaysFromCivil; both must use the same offsets. Day 36586 becomes 730485, exactly five
// eras of 146097 days, which gives 2000-03-01.
void CivilFromDays(long long z, int &y, int &m, int &d) {
  z -= 25569;
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// Reads exactly len digits. Text that is too short or holds another character yields 0 with ok
// false, so a real zero can be told apart only by ok.
int Num(const std::string &t, std::size_t from, std::size_t len, bool &ok) {
  ok = false;
  if (from + len > t.size()) return 0;
  int v = 0;
  for (std::size_t i = from; i < from + len; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return 0;
    v = v * 10 + (t[i] - '0');
  }
  ok = true;
  return v;
}

bool DataValida(int y, int m, int d) {
  static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  // February gains a day in years divisible by 4, except centuries not divisible by 400: 2000 has
  // 29 days, 1900 has 28.
  int max = dias[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0);
  return d <= max;
}

}  // namespace

std::string StatusCobrancaParaTexto(TVUDiPIXStatusCobranca v) { return ParaTexto(v, kStatusCobranca); }
TVUDiPIXStatusCobranca TextoParaStatusCobranca(const std::string &t) { return ParaValor<TVUDiPIXStatusCobranca>(t, kStatusCobranca); }
std::string StatusDevolucaoParaTexto(TVUDiPIXStatusDevolucao v) { return ParaTexto(v, kStatusDevolucao); }
TVUDiPIXStatusDevolucao TextoParaStatusDevolucao(const std::string &t) { return ParaValor<TVUDiPIXStatusDevolucao>(t, kStatusDevolucao); }
std::string NaturezaDevolucaoParaTexto(TVUDiPIXNaturezaDevolucao v) { return ParaTexto(v, kNatureza); }
TVUDiPIXNaturezaDevolucao TextoParaNaturezaDevolucao(const std::string &t) { return ParaValor<TVUDiPIXNaturezaDevolucao>(t, kNatureza); }
std::string ModalidadeAgenteParaTexto(TVUDiPIXModalidadeAgente v) { return ParaTexto(v, kAgente); }
TVUDiPIXModalidadeAgente TextoParaModalidadeAgente(const std::string &t) { return ParaValor<TVUDiPIXModalidadeAgente>(t, kAgente); }
std::string TipoCobrancaParaTexto(TVUDiPIXTipoCobranca v) { return ParaTexto(v, kTipoCob); }
TVUDiPIXTipoCobranca TextoParaTipoCobranca(const std::string &t) { return ParaValor<TVUDiPIXTipoCobranca>(t, kTipoCob); }

// Strips control characters as well as spaces. The unsigned comparison keeps UTF-8 bytes from
// counting as negative and being cut.
std::string TrimPix(const std::string &s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string UpperPix(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string LowerPix(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string SoNumeros(const std::string &texto) {
  std::string r;
  for (char c : texto)
    if (c >= '0' && c <= '9') r += c;
  return r;
}

// Counts the bytes that start a character, skipping continuation bytes of the form 10xxxxxx: "ção"
// has 5 bytes and length 3.
std::size_t LengthUtf8(const std::string &s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Cuts just before the start byte of character n + 1, so no character is split. For "ação" and n =
// 2 the cut is at byte 3, giving "aç"; shorter text comes back whole.
std::string CopyUtf8(const std::string &s, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == n) return s.substr(0, i);
      ++count;
    }
  }
  return s;
}

std::string ValidarCPF(const std::string &digitos) { return ConferirCPF(digitos) ? "" : "CPF inválido: " + digitos; }
std::string ValidarCNPJ(const std::string &digitos) { return ConferirCNPJ(digitos) ? "" : "CNPJ inválido: " + digitos; }

// Accepts a list separated by semicolon, comma or bar, and reports the first part that fails.
std::string ValidarEmail(const std::string &email) {
  auto um = [](const std::string &e) {
    auto at = e.find('@');
    if (e.empty() || at == std::string::npos || at == 0 || e.find('@', at + 1) != std::string::npos) return false;
    std::string dominio = e.substr(at + 1);
    auto ponto = dominio.find('.');
    // The missing-dot test comes first and also catches an empty domain, so back() is never called
    // on an empty string.
    if (ponto == std::string::npos || ponto == 0 || dominio.back() == '.' || dominio.find("..") != std::string::npos) return false;
    for (unsigned char c : e)
      if (c <= ' ' || c >= 127 || std::string("()<>[]:;,\\\"").find(static_cast<char>(c)) != std::string::npos) return false;
    return true;
  };
  std::string parte;
  // Running to i equal to the size closes the last part without a separator. Empty text or a
  // trailing separator therefore yields an empty part, which is invalid.
  for (std::size_t i = 0; i <= email.size(); ++i) {
    if (i == email.size() || email[i] == ';' || email[i] == ',' || email[i] == '|') {
      std::string p = TrimPix(parte);
      if (!um(p)) return "E-mail inválido: " + p;
      parte.clear();
    } else {
      parte += email[i];
    }
  }
  return "";
}

std::string ValidarUF(const std::string &uf) { return ConferirSiglaUF(uf) ? "" : "UF inválida: " + uf; }

// The tests run from the most specific form to the loosest, and text that fits none gives
// tchNenhuma.
TVUDiPIXTipoChave IdentificarTipoChave(const std::string &chave) {
  std::string k = TrimPix(chave);
  if (k.empty()) return TVUDiPIXTipoChave::tchNenhuma;
  // Text of digits alone can only be a CPF or a CNPJ; with a wrong length or check digit it is not
  // tried as another kind.
  if (SoNumeros(k) == k) {
    if (k.size() == 11 && ConferirCPF(k)) return TVUDiPIXTipoChave::tchCPF;
    if (k.size() == 14 && ConferirCNPJ(k)) return TVUDiPIXTipoChave::tchCNPJ;
    return TVUDiPIXTipoChave::tchNenhuma;
  }
  // Fourteen characters here are "+55" and eleven digits. The plus sign sets this apart from a
  // CNPJ, which also has fourteen.
  if (k.size() == 14 && k.rfind("+55", 0) == 0 && SoNumeros(k.substr(3)) == k.substr(3)) return TVUDiPIXTipoChave::tchCelular;
  if (k.find('@') != std::string::npos) return ValidarEmail(k).empty() ? TVUDiPIXTipoChave::tchEmail : TVUDiPIXTipoChave::tchNenhuma;
  return EhChaveAleatoria(k) ? TVUDiPIXTipoChave::tchAleatoria : TVUDiPIXTipoChave::tchNenhuma;
}

// An empty key counts as invalid too, since IdentificarTipoChave gives tchNenhuma for it.
std::string ConferirChave(const std::string &chave) {
  return IdentificarTipoChave(chave) == TVUDiPIXTipoChave::tchNenhuma ? Fmt("Chave Inválida: %s", chave) : "";
}

// Tests the layout only: 36 characters with hyphens at 8, 13, 18 and 23. The size test comes first
// so that those positions exist.
bool EhChaveAleatoria(const std::string &chave) {
  std::string k = TrimPix(chave);
  if (k.size() != 36 || k[8] != '-' || k[13] != '-' || k[18] != '-' || k[23] != '-') return false;
  for (char c : k)
    if (c != '-' && !AlfaNum(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string GerarGUID() {
  // One generator per thread, seeded on that thread's first call, so no lock is needed.
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  uint64_t a = gen(), b = gen();
  a = (a & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;  // version 4
  b = (b & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;  // variant 1
  char buf[40];
  // The text takes 38 characters with braces and hyphens, plus the terminator, which fits the 40
  // bytes.
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(a >> 32), static_cast<unsigned>((a >> 16) & 0xFFFF),
                static_cast<unsigned>(a & 0xFFFF), static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
  return buf;
}

// Dropping braces and hyphens leaves 32 hexadecimal digits, which satisfy the character test of
// ConferirTxId.
std::string GerarTxIdAleatorio() {
  std::string g = GerarGUID(), r;
  for (char c : g)
    if (c != '{' && c != '}' && c != '-') r += c;
  return r;
}

// Takes a key without hyphens. Positions rise and already count the hyphens inserted before them,
// so 32 characters become the 36 that EhChaveAleatoria expects.
std::string ChaveAleatoriaComHifens(const std::string &chave) {
  std::string r = chave;
  for (std::size_t pos : {8u, 13u, 18u, 23u})
    if (pos <= r.size()) r.insert(pos, "-");
  return r;
}

// Length is measured in characters, not bytes, so an accented letter counts once and is then
// refused by the character test. With a minimum of 0, empty text passes.
std::string ConferirTxId(const std::string &txId, int tamanhoMaximo, int tamanhoMinimo) {
  std::string t = TrimPix(txId);
  int n = static_cast<int>(LengthUtf8(t));
  if (n < tamanhoMinimo) return FmtD("Chave TxId inferior a %d Caracteres", tamanhoMinimo);
  if (n > tamanhoMaximo) return FmtD("Chave TxId excede %d Caracteres", tamanhoMaximo);
  for (char c : t)
    if (!AlfaNum(static_cast<unsigned char>(c))) return "Caracteres inválidos no TxId";
  return "";
}

std::string ConferirISPB(int64_t ispb) { return ispb < 100000000 ? "" : "Código ISPB fora da Faixa, 0-99999999"; }

// Empty text is accepted, so a caller that requires the identifier must test for it separately.
std::string ConferirEndToEndId(const std::string &e2eid) {
  std::string t = TrimPix(e2eid);
  if (t.empty()) return "";
  bool ok = t.size() == 32;
  for (char c : t) ok = ok && AlfaNum(static_cast<unsigned char>(c));
  return ok ? "" : "EndToEndIdentification deve ser 32 caracteres alfanuméricos";
}

// Going through Currency gives both overloads the same formatting.
std::string ValorPIXParaTexto(double valor) { return Currency::FromDouble(valor).FormatDot(2); }
std::string ValorPIXParaTexto(Currency valor) { return valor.FormatDot(2); }

std::string CRC16CCITTHex(std::string_view texto) {
  bool ascii = true;
  for (unsigned char c : texto)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  // Text with any byte above 0x7F is converted first, so its checksum covers the converted bytes
  // and differs from one taken over the UTF-8 form.
  if (!ascii) return CRC16CCITTHexDosBytes(Utf8ToAnsi(texto));
  return CRC16CCITTHexDosBytes(texto);
}

// Starts from 0xFFFF and takes the high bits first, with no final inversion: "123456789" gives
// 29B1 and empty text gives FFFF.
std::string CRC16CCITTHexDosBytes(std::string_view texto) {
  uint16_t crc = 0xFFFF;
  for (unsigned char c : texto) crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ c) & 0xFF]);
  static const char *hex = "0123456789ABCDEF";
  std::string r(4, '0');
  // Fills from the last digit backwards, so leading zeros remain and the result always has four
  // digits.
  for (int i = 3; i >= 0; --i) {
    r[static_cast<std::size_t>(i)] = hex[crc & 0xF];
    crc >>= 4;
  }
  return r;
}

// Throws on any field out of range, including hour 24 and second 60, instead of carrying into the
// next unit.
TDateTime EncodeDateTime(int y, int m, int d, int hh, int nn, int ss, int zzz) {
  if (!DataValida(y, m, d) || hh < 0 || hh > 23 || nn < 0 || nn > 59 || ss < 0 || ss > 59 || zzz < 0 || zzz > 999)
    throw Exception("Data ou hora inválida");
  double dias = static_cast<double>(DaysFromCivil(y, m, d));
  double frac = (hh * 3600000.0 + nn * 60000.0 + ss * 1000.0 + zzz) / 86400000.0;
  // Before 1899-12-30 the fraction still counts forward within the day, so it is subtracted: 06:00
  // on day -1 is -1.25.
  return dias >= 0 ? dias + frac : dias - frac;
}

void DecodeDateTime(TDateTime dt, int &y, int &m, int &d, int &hh, int &nn, int &ss, int &zzz) {
  // Rounds the whole value to milliseconds before splitting, so a time just short of midnight
  // carries into the next day instead of giving hour 24. For -1.25 this yields 1 day and 21600000
  // ms, and the sign is put back on the day alone.
  long long ms = std::llround(std::fabs(dt) * 86400000.0);
  long long days = ms / 86400000;
  long long rest = ms % 86400000;
  CivilFromDays(dt < 0 ? -days : days, y, m, d);
  hh = static_cast<int>(rest / 3600000);
  nn = static_cast<int>(rest / 60000 % 60);
  ss = static_cast<int>(rest / 1000 % 60);
  zzz = static_cast<int>(rest % 1000);
}

// Truncation toward zero matches the negative encoding: -1.25 becomes -1, the same day, where
// rounding down would give -2.
TDateTime DateOf(TDateTime dt) { return std::trunc(dt); }

TDateTime NowLocal() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm tm{};
  time_t t = tv.tv_sec;
  localtime_r(&t, &tm);
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(tv.tv_usec / 1000));
}

// Minutes to add to local time to reach UTC, so it is positive west of Greenwich: an offset of
// -10800 seconds gives 180.
int LocalBiasMinutes() {
  time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return static_cast<int>(-tm.tm_gmtoff / 60);
}

// The bias only selects the suffix; the clock fields are not shifted. 0 writes Z, and -1 is
// reserved for no suffix.
std::string DateTimeToIso8601(TDateTime dt, int bias) {
  int y, m, d, hh, nn, ss, zzz;
  DecodeDateTime(dt, y, m, d, hh, nn, ss, zzz);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, m, d, hh, nn, ss, zzz);
  std::string r = buf;
  if (bias == 0) {
    r += "Z";
  } else if (bias != -1) {
    // The sign is the reverse of the bias: 180 is written as -03:00 and -90 as +01:30.
    int a = bias < 0 ? -bias : bias;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", bias > 0 ? '-' : '+', a / 60, a % 60);
    r += buf;
  }
  return r;
}

// Returns the clock time as written, with the zone only reported in bias. Date parts must be
// readable or it throws, and fields are read by position, without checking the separators between
// them.
TDateTime Iso8601ToDateTime(const std::string &text, int &bias) {
  std::string t = TrimPix(text);
  bool ok;
  int y = Num(t, 0, 4, ok);
  if (!ok) throw Exception("'" + text + "' não é uma data válida");
  int m = Num(t, 5, 2, ok);
  if (!ok) throw Exception("'" + text + "' não é uma data válida");
  int d = Num(t, 8, 2, ok);
  if (!ok) throw Exception("'" + text + "' não é uma data válida");
  // The ok result is not tested for the time, so text with a date alone gives midnight.
  int hh = Num(t, 11, 2, ok);
  int nn = Num(t, 14, 2, ok);
  int ss = Num(t, 17, 2, ok);
  int zzz = 0, digits = 0;
  for (std::size_t i = 20; i < 23 && i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, ++digits) zzz = zzz * 10 + (t[i] - '0');
  // Scales a short fraction to milliseconds: ".5" reads as 5 with one digit and becomes 500.
  // Digits after the third are not read.
  while (digits > 0 && digits < 3) {
    zzz *= 10;
    ++digits;
  }
  // Stays -1 when no zone is recognised, the same marker DateTimeToIso8601 takes for no suffix.
  bias = -1;
  if (!t.empty() && (t.back() == 'Z' || t.back() == 'z')) {
    bias = 0;
  } else if (t.size() >= 6) {
    std::string z = t.substr(t.size() - 6);
    bool okH, okM;
    int zh = Num(z, 1, 2, okH), zm = Num(z, 4, 2, okM);
    // The colon test keeps the end of a bare date from passing as a zone: "2024-01-15" ends in
    // "-01-15". A real "-03:00" gives 180.
    if ((z[0] == '+' || z[0] == '-') && z[3] == ':' && okH && okM) bias = (zh * 60 + zm) * (z[0] == '+' ? -1 : 1);
  }
  return EncodeDateTime(y, m, d, hh, nn, ss, zzz);
}

TDateTime Iso8601ToDateTime(const std::string &text) {
  int bias;
  return Iso8601ToDateTime(text, bias);
}

std::string DateToIso8601(TDateTime dt) {
  int y, m, d, hh, nn, ss, zzz;
  DecodeDateTime(dt, y, m, d, hh, nn, ss, zzz);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

TDateTime Iso8601ToDate(const std::string &text) { return DateOf(Iso8601ToDateTime(text)); }

// Zero stands for an unset date and gives empty text.
std::string DateTimeToPeriodo(TDateTime dt) {
  if (dt == 0) return "";
  return DateTimeToIso8601(dt, -1) + "Z";
}

std::string FormatarDataHora(TDateTime dt) {
  int y, m, d, hh, nn, ss, zzz;
  DecodeDateTime(dt, y, m, d, hh, nn, ss, zzz);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d, m, y, hh, nn, ss);
  return buf;
}

// Log form with a two-digit year and milliseconds, so 2024 is written as 24.
std::string FormatarDataHoraLog(TDateTime dt) {
  int y, m, d, hh, nn, ss, zzz;
  DecodeDateTime(dt, y, m, d, hh, nn, ss, zzz);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d:%03d", d, m, y % 100, hh, nn, ss, zzz);
  return buf;
}
