// Text between UTF-8 and the 8-bit code pages of settings files, raw printouts and printers.
#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/exception.h"

namespace {

// CP1252 0x80..0x9F; the bytes it leaves undefined map to the C1 controls, as Windows does.
const char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string &out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the valid UTF-8 sequence at `i`, 0 when there is none; `cp` gets its value.
size_t Utf8Sequence(std::string_view bytes, size_t i, uint32_t &cp) {
  const auto b = static_cast<unsigned char>(bytes[i]);
  size_t extra;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    extra = 1;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3;
    cp = b & 0x07;
  } else {
    return 0;
  }
  if (i + extra >= bytes.size()) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(bytes[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return extra + 1;
}

std::string IconvName(int codePage) {
  if (codePage == CodePages::UTF8) return "UTF-8";
  if (codePage == 20127) return "ASCII";
  if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
  if (codePage == 28603 || codePage == 28605) return "ISO-8859-" + std::to_string(codePage - 28590);
  return "CP" + std::to_string(codePage);
}

class Converter {
 public:
  Converter(const std::string &to, const std::string &from, int codePage)
      : handle_(iconv_open(to.c_str(), from.c_str())) {
    if (handle_ == reinterpret_cast<iconv_t>(-1))
      throw Exception("Página de código não suportada: " + std::to_string(codePage));
  }
  ~Converter() { iconv_close(handle_); }
  Converter(const Converter &) = delete;
  Converter &operator=(const Converter &) = delete;

  // Converts all of `in`; `skip` says how many input bytes an unconvertible
  // spot takes, and each such spot becomes "?".
  template <typename Skip>
  std::string Run(std::string_view in, Skip skip) {
    std::string out;
    Run(in, skip, out);
    return out;
  }

  // The same, written onto the end of `out`: a long text converted in pieces takes no new text per piece.
  template <typename Skip>
  void Run(std::string_view in, Skip skip, std::string &out) {
    // The output goes straight into the text, with room for the whole input: a small output
    // buffer makes the library convert the same input again at every refill.
    const size_t inicio = out.size();
    size_t usado = inicio;
    size_t pos = 0;
    while (pos < in.size()) {
      if (out.size() - usado < in.size() - pos + 16)
        out.resize(usado + (in.size() - pos) + 16 + (out.size() - inicio) / 2);
      char *inPtr = const_cast<char *>(in.data() + pos);
      size_t inLeft = in.size() - pos;
      char *outPtr = out.data() + usado;
      size_t outLeft = out.size() - usado;
      const size_t result = iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft);
      const int error = errno;
      usado = static_cast<size_t>(outPtr - out.data());
      pos = in.size() - inLeft;
      if (result != static_cast<size_t>(-1)) continue;
      if (error == E2BIG) {
        out.resize(out.size() + (out.size() - inicio) + 64);
        continue;
      }
      // EILSEQ or EINVAL (a sequence cut at the end): one "?" for it.
      if (usado == out.size()) out.resize(out.size() + 16);
      out[usado++] = '?';
      pos += skip(in, pos);
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(usado);
    outFlush(out);
  }

 private:
  void outFlush(std::string &out) {
    char buffer[64];
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(handle_, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
  }
  iconv_t handle_;
};

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  const auto unit = [&](size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace

size_t EndOfAscii(std::string_view bytes, size_t from) {
  // Eight bytes at a time: a document is mostly ASCII.
  size_t i = from;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    if (w & 0x8080808080808080ULL) break;
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

bool IsValidUtf8(std::string_view bytes) {
  uint32_t cp;
  for (size_t i = EndOfAscii(bytes); i < bytes.size(); i = EndOfAscii(bytes, i)) {
    const size_t n = Utf8Sequence(bytes, i, cp);
    if (!n) return false;
    i += n;
  }
  return true;
}

std::string Utf8ToCodePage(std::string_view utf8, int codePage) {
  if (codePage == CodePages::UTF8) {
    if (IsValidUtf8(utf8)) return std::string(utf8);
    return CodePageToUtf8(utf8, CodePages::UTF8);
  }
  Converter converter(IconvName(codePage) + "//TRANSLIT", "UTF-8", codePage);
  return converter.Run(utf8, [](std::string_view in, size_t pos) {
    uint32_t cp;
    const size_t n = Utf8Sequence(in, pos, cp);
    return n ? n : size_t{1};
  });
}

std::string Utf8ToCodePageSemColchetes(std::string_view utf8, int codePage, std::string_view menor,
                                       std::string_view maior) {
  // UTF-8 keeps every character as it is: nothing can turn into a bracket.
  if (codePage == CodePages::UTF8) return Utf8ToCodePage(utf8, codePage);
  Converter converter(IconvName(codePage) + "//TRANSLIT", "UTF-8", codePage);
  const auto skip = [](std::string_view in, size_t pos) {
    uint32_t cp;
    const size_t n = Utf8Sequence(in, pos, cp);
    return n ? n : size_t{1};
  };
  std::string out;
  // A single-byte page writes no more bytes than UTF-8 reads: with the converter's margin, one allocation.
  out.reserve(utf8.size() + 64);
  for (size_t i = 0; i < utf8.size();) {
    const size_t fim = EndOfAscii(utf8, i);
    if (fim > i) {
      converter.Run(utf8.substr(i, fim - i), skip, out);
      i = fim;
      continue;
    }
    // Each other character alone, so what it became can be told from the text's own brackets.
    uint32_t cp;
    size_t n = Utf8Sequence(utf8, i, cp);
    if (!n) n = 1;
    for (char c : converter.Run(utf8.substr(i, n), skip)) {
      if (c == '<') out += menor;
      else if (c == '>') out += maior;
      else out += c;
    }
    i += n;
  }
  return out;
}

std::string CodePageToUtf8(std::string_view bytes, int codePage) {
  if (codePage == CodePages::UTF8) {
    std::string out;
    uint32_t cp;
    for (size_t i = 0; i < bytes.size();) {
      const size_t n = Utf8Sequence(bytes, i, cp);
      if (n) out.append(bytes.substr(i, n));
      else out += '?';
      i += n ? n : 1;
    }
    return out;
  }
  Converter converter("UTF-8", IconvName(codePage), codePage);
  return converter.Run(bytes, [](std::string_view, size_t) { return size_t{1}; });
}

std::string Utf8ToAnsi(std::string_view utf8) { return Utf8ToCodePage(utf8, CodePages::CP1252); }

std::string AnsiToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (unsigned char b : bytes) {
    if (b >= 0x80 && b < 0xA0) AppendUtf8(out, Cp1252High[b - 0x80]);
    else AppendUtf8(out, b);
  }
  return out;
}

std::string TextFileToUtf8(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFF\xFE") return Utf16ToUtf8(bytes.substr(2), false);
  if (bytes.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(bytes.substr(2), true);
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return AnsiToUtf8(bytes);
}

std::string StripAccents(std::string_view utf8) {
  // Latin-1 0xC0..0xFF to plain letters.
  static const char Plain[] =
      "AAAAAAACEEEEIIII"
      "DNOOOOOx0UUUUYbB"
      "aaaaaaaceeeeiiii"
      "onooooo/0uuuuyby";
  std::string out;
  out.reserve(utf8.size());
  uint32_t cp;
  for (size_t i = 0; i < utf8.size();) {
    size_t n = Utf8Sequence(utf8, i, cp);
    if (!n) {
      n = 1;
      cp = 0xFFFD;
    }
    i += n;
    if (cp >= 0xC0 && cp <= 0xFF) out += Plain[cp - 0xC0];
    else if ((cp >= 32 && cp <= 126) || cp == 8 || cp == 10 || cp == 13) out += static_cast<char>(cp);
    else out += ' ';
  }
  return out;
}
