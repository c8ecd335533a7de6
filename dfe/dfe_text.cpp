// Text helpers of the fiscal layer. Texts are UTF-8; a stray byte that is not UTF-8
// is read as a Windows-1252 character, the set the older documents were written in.
#include "dfe/dfe_text.h"

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Indexed by byte minus 0x80. The five bytes to which Windows-1252 gives no character (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) hold their own value, so each byte from 0x80 to 0x9F decodes to something and
// ParaCp1252DFe can turn it back. DecodeOne, InAnsiSet and ParaCp1252DFe all read this table, so
// an edit here changes all three.
const char32_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                  0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// One character at `i` (which moves past it): UTF-8, or else the byte as Windows-1252.
char32_t DecodeOne(const unsigned char *p, size_t n, size_t &i) {
  unsigned char c = p[i];
  if (c < 0x80) {
    ++i;
    return c;
  }
  // The lead byte gives the length. 0xC0, 0xC1 and bytes above 0xF4 cannot start valid UTF-8, and
  // 0x80 to 0xBF are continuation bytes, so they all get 0 and fall to the Windows-1252 reading.
  int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  // The length test must come before the loop, which would otherwise read past the end when the
  // text stops in the middle of a character.
  bool ok = len > 0 && i + len <= n;
  for (int k = 1; ok && k < len; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) ok = false;
    else cp = (cp << 6) | (p[i + k] & 0x3F);
  }
  // Refuses overlong forms, surrogates and values above 0x10FFFF. For example E0 80 80 has
  // well-formed continuation bytes but gives 0, which is below 0x800.
  if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
    ok = false;
  if (ok) {
    i += len;
    return cp;
  }
  // Only one byte is consumed on failure, so the bytes after it get their own chance to start a
  // character. A lone 0xE7 before "a" becomes U+00E7 and the "a" is still read normally.
  ++i;
  return c < 0xA0 ? kCp1252High[c - 0x80] : c;
}

std::vector<char32_t> Decode(const std::string &text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) out.push_back(DecodeOne(p, n, i));
  return out;
}

// Expects a code point no higher than 0x10FFFF and not a surrogate; DecodeOne and
// DecodificarReferenciasDFe check this before calling. U+00E7 becomes C3 A7: 0xC0 | 3, then 0x80 |
// 0x27.
void AppendUtf8(std::string &out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    const char b[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(b, 2);
  } else if (cp < 0x10000) {
    const char b[3] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                       static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(b, 3);
  } else {
    const char b[4] = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                       static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(b, 4);
  }
}

std::string Encode(const std::vector<char32_t> &cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t cp : cps) AppendUtf8(out, cp);
  return out;
}

char32_t BaseLetter(char32_t cp) {
  // Latin-1 from U+00C0; 0 means "no base letter".
  static const char kMap[] = "AAAAAA\0CEEEEIIIIDNOOOOOx0UUUUYbBaaaaaa\0ceeeeiiiionooooo/0uuuuyby";
  // The map has one entry for each of the 64 characters, so its length must not change. The AE
  // ligatures hold 0, which callers see as a control character and turn into a blank. A digit
  // placed right after a \0 in the literal would be taken into the escape and shift the rest.
  if (cp >= 0xC0 && cp <= 0xFF) return static_cast<unsigned char>(kMap[cp - 0xC0]);
  return cp;
}

// Values from 0x80 to 0x9F pass only if the table lists them: U+0081 does, U+0085 does not,
// because byte 0x85 stands for U+2026.
bool InAnsiSet(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return true;
  for (char32_t c : kCp1252High)
    if (c == cp) return true;
  return false;
}

struct NamedReference {
  const char *name;
  char32_t cp;
};

const NamedReference kNamed[] = {
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},    {"cent", 0xA2},    {"pound", 0xA3},   {"yen", 0xA5},     {"euro", 0x20AC},
    {"copy", 0xA9},    {"reg", 0xAE},     {"Agrave", 0xC0},  {"Aacute", 0xC1},  {"Acirc", 0xC2},
    {"Atilde", 0xC3},  {"Auml", 0xC4},    {"Aring", 0xC5},   {"AElig", 0xC6},   {"Ccedil", 0xC7},
    {"Egrave", 0xC8},  {"Eacute", 0xC9},  {"Ecirc", 0xCA},   {"Euml", 0xCB},    {"Igrave", 0xCC},
    {"Iacute", 0xCD},  {"Icirc", 0xCE},   {"Iuml", 0xCF},    {"Ntilde", 0xD1},  {"Ograve", 0xD2},
    {"Oacute", 0xD3},  {"Ocirc", 0xD4},   {"Otilde", 0xD5},  {"Ouml", 0xD6},    {"Ugrave", 0xD9},
    {"Uacute", 0xDA},  {"Ucirc", 0xDB},   {"Uuml", 0xDC},    {"agrave", 0xE0},  {"aacute", 0xE1},
    {"acirc", 0xE2},   {"atilde", 0xE3},  {"auml", 0xE4},    {"aring", 0xE5},   {"aelig", 0xE6},
    {"ccedil", 0xE7},  {"egrave", 0xE8},  {"eacute", 0xE9},  {"ecirc", 0xEA},   {"euml", 0xEB},
    {"igrave", 0xEC},  {"iacute", 0xED},  {"icirc", 0xEE},   {"iuml", 0xEF},    {"ntilde", 0xF1},
    {"ograve", 0xF2},  {"oacute", 0xF3},  {"ocirc", 0xF4},   {"otilde", 0xF5},  {"ouml", 0xF6},
    {"ugrave", 0xF9},  {"uacute", 0xFA},  {"ucirc", 0xFB},   {"uuml", 0xFC},
};

}  // namespace

std::string CodePointUtf8DFe(char32_t cp) {
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

std::string RetirarAcentosDFe(const std::string &text) {
  std::vector<char32_t> cps = Decode(text);
  for (char32_t &cp : cps) {
    cp = BaseLetter(cp);
    // Leaves printable ASCII plus CR, LF and backspace. Everything else turns into one blank per
    // character, including tabs, the no-break space and letters outside Latin-1.
    if ((cp < 32 || cp > 126) && cp != '\r' && cp != '\n' && cp != '\b') cp = ' ';
  }
  return Encode(cps);
}

// Limits the repertoire, not the encoding: the result is still UTF-8, with "?" for each character
// Windows-1252 lacks. ParaCp1252DFe is the one that produces single bytes.
std::string ConjuntoAnsiDFe(const std::string &text) {
  std::vector<char32_t> cps = Decode(text);
  for (char32_t &cp : cps)
    if (!InAnsiSet(cp)) cp = '?';
  return Encode(cps);
}

std::string ParaCp1252DFe(const std::string &text) {
  std::string out;
  for (char32_t cp : Decode(text)) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    // Characters outside the set keep this "?". The euro sign is found at index 0 and becomes byte
    // 0x80.
    char byte = '?';
    for (int i = 0; i < 32; ++i)
      if (kCp1252High[i] == cp) byte = static_cast<char>(0x80 + i);
    out += byte;
  }
  return out;
}

// Going byte by byte is enough, since the bytes of multibyte UTF-8 characters are all 0x80 or
// above. Existing references are not recognised, so "&amp;" comes out as "&amp;amp;".
std::string EscaparXmlDFe(const std::string &text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Only the blank 0x20 is collapsed; a tab or line break ends the run, so blanks on both sides of a
// break leave one on each side.
std::string ReduzirEspacosDFe(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

std::string TrocarQuebrasDeLinhaDFe(const std::string &text, const std::string &quebraLinha) {
  if (TrimDFe(text).empty()) return text;
  // CRLF has to go first, or its CR and LF would count as two breaks. With "|" as the break,
  // "a\r\nb\rc" becomes "a|b|c".
  std::string out = TrocarTextoDFe(TrocarTextoDFe(text, "\r\n", "\n"), "\r", "\n");
  if (quebraLinha != "\n") out = TrocarTextoDFe(out, "\n", quebraLinha);
  return out;
}

namespace {

// Printable ASCII that every step of the content filter leaves as it is.
struct TabelaSimples {
  // Only a shortcut: a character marked false takes the slower path in AnexarTextoFiltradoDFe with
  // the same result. The blank stays false because collapsing has to see it.
  bool simples[256] = {};
  TabelaSimples() {
    for (int c = 0x21; c < 0x7F; ++c) simples[c] = c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
  }
};
const TabelaSimples kSimples;

}  // namespace

void AnexarTextoFiltradoDFe(std::string &out, std::string_view text, bool retirarAcentos, bool retirarEspacos,
                            std::string_view quebraLinha) {
  // Text already in out before this point is left alone; blank removal and trimming work only from
  // here on. Neither view may point into out, whose buffer can move as it grows.
  const size_t start = out.size();
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const size_t n = text.size();
  bool blank = true;        // nothing above a blank seen yet (a blank text loses its line breaks too)
  bool lastSpace = false;   // the character before is a blank, for collapsing runs
  bool pendingCR = false;   // a CR waits to see whether LF follows
  for (size_t i = 0; i < n;) {
    if (kSimples.simples[p[i]]) {
      size_t j = i + 1;
      while (j < n && kSimples.simples[p[j]]) ++j;
      if (pendingCR) {
        out.append(quebraLinha);
        pendingCR = false;
      }
      // A whole run is copied at once. A waiting CR has to be written before it, to keep the order
      // of the text.
      out.append(text.data() + i, j - i);
      blank = false;
      lastSpace = false;
      i = j;
      continue;
    }
    char32_t cp = DecodeOne(p, n, i);
    if (retirarAcentos) {
      cp = BaseLetter(cp);
      if ((cp < 32 || cp > 126) && cp != '\r' && cp != '\n' && cp != '\b') cp = ' ';
    }
    // Must follow the accent step, which may already have turned the character into ASCII, and
    // precede the break handling and escaping, which act on the final character.
    if (!InAnsiSet(cp)) cp = '?';
    if (cp == '\r') {
      // A second CR proves that the first stood alone, so the first is written now and the new one
      // waits in its place.
      if (pendingCR) out.append(quebraLinha);
      pendingCR = true;
      lastSpace = false;
      continue;
    }
    if (cp == '\n') {
      // Drops the waiting CR without writing it, so a CRLF pair gives a single break.
      pendingCR = false;
      out.append(quebraLinha);
      lastSpace = false;
      continue;
    }
    if (pendingCR) {
      out.append(quebraLinha);
      pendingCR = false;
    }
    if (cp == ' ') {
      if (retirarEspacos && lastSpace) continue;
      lastSpace = true;
      out += ' ';
      continue;
    }
    lastSpace = false;
    if (cp > ' ') blank = false;
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: AppendUtf8(out, cp);
    }
  }
  if (pendingCR) out.append(quebraLinha);
  // Needed besides the trim below: a visible break text such as "|" would survive trimming, so a
  // text of only blanks and line breaks is removed as a whole.
  if (blank) {
    out.resize(start);
    return;
  }
  while (out.size() > start && static_cast<unsigned char>(out.back()) <= ' ') out.pop_back();
  size_t lead = start;
  while (lead < out.size() && static_cast<unsigned char>(out[lead]) <= ' ') ++lead;
  if (lead > start) out.erase(start, lead - start);
}

std::string TrimDFe(const std::string &text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

std::string DecodificarReferenciasDFe(const std::string &text) {
  if (text.find('&') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    size_t semi = text.find(';', i + 1);
    // Allows at most 11 characters between "&" and ";". Anything longer is taken as a plain
    // ampersand in running text.
    if (semi == std::string::npos || semi - i > 12) {
      out += text[i++];
      continue;
    }
    const std::string name = text.substr(i + 1, semi - i - 1);
    bool done = false;
    if (name.size() > 1 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits = name.substr(hex ? 2 : 1);
      uint32_t cp = 0;
      bool ok = !digits.empty();
      for (char c : digits) {
        int v = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        // The range is tested before multiplying, so the value cannot overflow 32 bits however
        // many digits follow.
        if (v < 0 || cp > 0x10FFFF) { ok = false; break; }
        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(v);
      }
      if (ok && cp > 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
        out += CodePointUtf8DFe(cp);
        done = true;
      }
    } else {
      for (const auto &ref : kNamed)
        if (name == ref.name) {
          out += CodePointUtf8DFe(ref.cp);
          done = true;
          break;
        }
    }
    if (done) {
      // Decoded output is not scanned again, so "&amp;lt;" gives "&lt;" and not "<".
      i = semi + 1;
    } else {
      // Only the "&" is copied, and scanning resumes right after it, so a reference hidden in the
      // failed name is still found: "&a&lt;" gives "&a<".
      out += text[i++];
    }
  }
  return out;
}

std::string SomenteDigitosDFe(const std::string &text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

// Bytes outside a to z pass unchanged, so accented letters keep their case and UTF-8 sequences
// stay intact.
std::string MaiusculasAsciiDFe(std::string text) {
  for (char &c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string MinusculasAsciiDFe(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

namespace {

char Minuscula(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool LetraAscii(char c) { return Minuscula(c) >= 'a' && Minuscula(c) <= 'z'; }

bool IguaisEm(const char *a, const char *b, size_t n, bool semCaixa) {
  if (!semCaixa) return std::memcmp(a, b, n) == 0;
  for (size_t i = 0; i < n; ++i)
    if (Minuscula(a[i]) != Minuscula(b[i])) return false;
  return true;
}

#if defined(__SSE2__)
// The places of a 16-place step where the pattern's first and last characters both stand. A letter matched
// in either case is compared with its 0x20 bit set, which folds only its own upper case onto it.
class TCandidatos {
 public:
  // The pattern must not be empty. Folding is limited to letters because setting 0x20 on other
  // characters would merge different ones, such as "[" with "{".
  TCandidatos(std::string_view padrao, bool semCaixa)
      : k_(padrao.size()),
        dobraPrimeiro_(semCaixa && LetraAscii(padrao.front())),
        dobraUltimo_(semCaixa && LetraAscii(padrao.back())),
        bit_(_mm_set1_epi8(0x20)),
        primeiro_(_mm_set1_epi8(dobraPrimeiro_ ? Minuscula(padrao.front()) : padrao.front())),
        ultimo_(_mm_set1_epi8(dobraUltimo_ ? Minuscula(padrao.back()) : padrao.back())) {}

  // Bit j for place `i + j`; the text holds at least `i + 15 + k` characters.
  unsigned Em(const char *t, size_t i) const {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
    // Loads the characters where the pattern would end for the same 16 places, so testing both
    // ends discards most places before the full comparison.
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i + k_ - 1));
    if (dobraPrimeiro_) a = _mm_or_si128(a, bit_);
    if (dobraUltimo_) b = _mm_or_si128(b, bit_);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, primeiro_), _mm_cmpeq_epi8(b, ultimo_))));
  }

 private:
  size_t k_;
  bool dobraPrimeiro_, dobraUltimo_;
  __m128i bit_, primeiro_, ultimo_;
};
#endif

}  // namespace

bool IguaisSemCaixaDFe(std::string_view a, std::string_view b) {
  return a.size() == b.size() && IguaisEm(a.data(), b.data(), a.size(), true);
}

size_t ProcurarTextoDFe(std::string_view texto, std::string_view padrao, size_t desde, bool semCaixa) {
  constexpr size_t npos = std::string_view::npos;
  const size_t k = padrao.size();
  // The first test guards the subtraction in the second, which would wrap around if desde lay
  // beyond the end.
  if (desde > texto.size() || k > texto.size() - desde) return npos;
  if (k == 0) return desde;
  const char *t = texto.data(), *p = padrao.data();
  const size_t ultimo = texto.size() - k;  // the last place the pattern can start
  size_t i = desde;
#if defined(__SSE2__)
  const TCandidatos candidatos(padrao, semCaixa);
  for (; i + 15 <= ultimo; i += 16)
    for (unsigned m = candidatos.Em(t, i); m; m &= m - 1) {
      // The lowest set bit is the earliest place, and the loop clears bits upwards, so the first
      // full match is the leftmost one.
      const size_t c = i + static_cast<size_t>(__builtin_ctz(m));
      if (IguaisEm(t + c + 1, p + 1, k - 1, semCaixa)) return c;
    }
  // The places left, in one step ending at the last place, those already tried masked off.
  if (i <= ultimo && ultimo >= 15) {
    // With 40 characters and a pattern of 3, ultimo is 37 and the steps stop at i = 32. This step
    // then covers 22 to 37 and the mask drops the low 10 bits. The shift stays between 1 and 15,
    // and places before desde are masked off too.
    const size_t j = ultimo - 15;
    for (unsigned m = candidatos.Em(t, j) & ~((1u << (i - j)) - 1); m; m &= m - 1) {
      const size_t c = j + static_cast<size_t>(__builtin_ctz(m));
      if (IguaisEm(t + c + 1, p + 1, k - 1, semCaixa)) return c;
    }
    return npos;
  }
#endif
  // The places left (a short text, the end of a long one) are tried on their first character first.
  const char primeiro = semCaixa ? Minuscula(p[0]) : p[0];
  for (; i <= ultimo; ++i)
    if ((semCaixa ? Minuscula(t[i]) : t[i]) == primeiro && IguaisEm(t + i + 1, p + 1, k - 1, semCaixa)) return i;
  return npos;
}

size_t ProcurarUltimoDFe(std::string_view texto, std::string_view padrao, bool semCaixa) {
  constexpr size_t npos = std::string_view::npos;
  const size_t k = padrao.size();
  if (k > texto.size()) return npos;
  if (k == 0) return texto.size();
  const char *t = texto.data(), *p = padrao.data();
  size_t fim = texto.size() - k + 1;  // the places left to try are those before it
#if defined(__SSE2__)
  const TCandidatos candidatos(padrao, semCaixa);
  // Records that at least 16 places exist, which the closing step needs in order to load from
  // place 0 without passing the end of the text.
  const bool passos = fim >= 16;
  for (; fim >= 16; fim -= 16)
    for (unsigned m = candidatos.Em(t, fim - 16); m; m &= ~(1u << (31 - __builtin_clz(m)))) {
      // Takes the highest set bit first, so the first full match is the rightmost one.
      const size_t c = fim - 16 + static_cast<size_t>(31 - __builtin_clz(m));
      if (IguaisEm(t + c + 1, p + 1, k - 1, semCaixa)) return c;
    }
  // The places left, in one step from the first place, those already tried masked off.
  if (passos && fim > 0) {
    // With 40 characters and a pattern of 3, fim goes 38, 22, 6; the mask then keeps bits 0 to 5,
    // the places not yet tried.
    for (unsigned m = candidatos.Em(t, 0) & ((1u << fim) - 1); m; m &= ~(1u << (31 - __builtin_clz(m)))) {
      const size_t c = static_cast<size_t>(31 - __builtin_clz(m));
      if (IguaisEm(t + c + 1, p + 1, k - 1, semCaixa)) return c;
    }
    return npos;
  }
#endif
  const char primeiro = semCaixa ? Minuscula(p[0]) : p[0];
  while (fim-- > 0)
    if ((semCaixa ? Minuscula(t[fim]) : t[fim]) == primeiro && IguaisEm(t + fim + 1, p + 1, k - 1, semCaixa))
      return fim;
  return npos;
}

std::string TrocarTextoDFe(const std::string &text, const std::string &from, const std::string &to) {
  // An empty search text would match without moving pos forward, and the loop would not end.
  if (from.empty()) return text;
  std::string out;
  size_t pos = 0;
  // The search resumes after the match in the source, so inserted text is not searched again. This
  // lets TrocarQuebrasDeLinhaDFe replace "\n" with a break that itself contains "\n".
  for (size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size())
    out.append(text, pos, hit - pos).append(to);
  out.append(text, pos, std::string::npos);
  return out;
}
