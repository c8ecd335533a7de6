// The Brazilian name order: one table from each character of the basic plane to its base letter without case.
#include "platform/db/name_collation.h"

#include <QChar>
#include <QString>
#include <memory>
#include <sqlite3.h>

namespace {

// "Á" → "a", "ç" → "c", "Ñ" → "n"; characters without a canonical decomposition keep their case-folded self.
// Built once, at the first name compared.
const char16_t *FoldTable() {
  static const std::unique_ptr<char16_t[]> table = [] {
    auto t = std::make_unique<char16_t[]>(0x10000);
    for (char32_t u = 0; u < 0x10000; ++u) {
      QChar c(static_cast<char16_t>(u));
      if (c.isSurrogate()) {
        t[u] = static_cast<char16_t>(u);
        continue;
      }
      while (c.decompositionTag() == QChar::Canonical) {
        const QString d = c.decomposition();
        if (d.isEmpty() || d[0] == c) break;
        c = d[0];
      }
      t[u] = c.toCaseFolded().unicode();
    }
    return t;
  }();
  return table.get();
}

// The next code point of UTF-8 text; a byte that starts no valid sequence stands for itself.
char32_t Next(std::string_view s, std::size_t &i) {
  const unsigned char b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (extra == 0 || i + extra > s.size()) return b;
  char32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    const unsigned char c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return b;
    cp = (cp << 6) | (c & 0x3F);
  }
  i += extra;
  return cp;
}

int CompareUtf8(void *, int n1, const void *s1, int n2, const void *s2) {
  return CompareNames({static_cast<const char *>(s1), static_cast<std::size_t>(n1)},
                      {static_cast<const char *>(s2), static_cast<std::size_t>(n2)});
}

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
  const char16_t *fold = FoldTable();
  std::size_t i = 0, j = 0;
  int tie = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t ca = Next(a, i), cb = Next(b, j);
    if (ca == cb) continue;
    const char32_t fa = ca < 0x10000 ? fold[ca] : ca, fb = cb < 0x10000 ? fold[cb] : cb;
    if (fa != fb) return fa < fb ? -1 : 1;
    if (tie == 0) tie = ca < cb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return tie;
}

bool RegisterNameCollation(sqlite3 *db) {
  return db && sqlite3_create_collation_v2(db, kNameCollation, SQLITE_UTF8, nullptr, CompareUtf8, nullptr) == SQLITE_OK;
}
