// SQL Server to SQLite rewriting of SQL texts, placeholders and LIKE escaping.
#include "platform/db/sql_dialect.h"

#include <vector>

#include "platform/db/name_collation.h"

namespace {

// Rewrites SQL Server texts for SQLite, turns named parameters into "?" and builds small pieces of
// SQL such as quoted names and LIKE patterns. TranslateSql and ToPositional both start from
// Tokenize, walk its tokens by index and join the texts again, changing only what they recognise.
// A string literal is a single token, so a keyword or colon inside one is not taken for SQL.
// Nothing is kept between calls; OrderByName and WithoutNameCollation share one constant clause,
// so what the first adds the second can find and remove.
enum class TokKind { Word, Number, String, QuotedId, Space, Punct };

struct Token {
  TokKind Kind;
  QString Text;
};

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '@' || c == '#' || c == '$'; }

// Every character lands in exactly one token, so joining the texts gives the input back. Digits
// are tested before words: "1*" gives Number "1" and Punct "*", while "PAR1" stays one Word.
std::vector<Token> Tokenize(const QString &sql) {
  std::vector<Token> tokens;
  const int n = sql.size();
  int i = 0;
  while (i < n) {
    QChar c = sql[i];
    int start = i;
    if (c.isSpace()) {
      while (i < n && sql[i].isSpace()) ++i;
      tokens.push_back({TokKind::Space, sql.mid(start, i - start)});
    } else if (c == '\'' || c == '"' || c == '[') {
      QChar close = c == '[' ? QChar(']') : c;
      ++i;
      while (i < n) {
        if (sql[i] == close) {
          // A doubled closing mark is an escaped one and does not end the token: 'a''b' is one
          // String. A literal left open runs to the end of the text.
          if (i + 1 < n && sql[i + 1] == close) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      tokens.push_back({c == '\'' ? TokKind::String : TokKind::QuotedId, sql.mid(start, i - start)});
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
      // A line comment counts as blank, so a quote or keyword in it is not read as SQL and
      // NextSolid steps over it.
      tokens.push_back({TokKind::Space, sql.mid(start, i - start)});
    } else if (c.isDigit()) {
      while (i < n && (sql[i].isDigit() || sql[i] == '.')) ++i;
      tokens.push_back({TokKind::Number, sql.mid(start, i - start)});
    } else if (IsWordChar(c)) {
      while (i < n && IsWordChar(sql[i])) ++i;
      tokens.push_back({TokKind::Word, sql.mid(start, i - start)});
    } else {
      ++i;
      tokens.push_back({TokKind::Punct, QString(c)});
    }
  }
  return tokens;
}

bool Is(const Token &t, const char *word) {
  return t.Kind == TokKind::Word && t.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool IsPunct(const Token &t, char c) { return t.Kind == TokKind::Punct && t.Text == QChar(c); }

// Index of the next token that is not blank, from `i` on.
size_t NextSolid(const std::vector<Token> &t, size_t i) {
  while (i < t.size() && t[i].Kind == TokKind::Space) ++i;
  return i;
}

bool IsTableHint(const QString &word) {
  static const QStringList hints = {"UPDLOCK", "HOLDLOCK", "NOLOCK", "ROWLOCK", "PAGLOCK", "TABLOCK",
                                    "TABLOCKX", "READPAST", "XLOCK", "READCOMMITTED", "SERIALIZABLE"};
  return hints.contains(word, Qt::CaseInsensitive);
}

}  // namespace

namespace {
const QString kNameCollationClause = QStringLiteral(" COLLATE ") + QLatin1String(kNameCollation);
}  // namespace

QString OrderByName(const QString &column) { return column + kNameCollationClause; }

QString WithoutNameCollation(const QString &sql) {
  if (!sql.contains(kNameCollationClause)) return sql;
  return QString(sql).remove(kNameCollationClause);
}

// SQLite takes the row count at the end of a SELECT, so each TOP is noted with its parenthesis
// depth and written later: Select TOP 1* from [T] becomes Select * from "T" LIMIT 1.
QString TranslateSql(const QString &sql, SqlDialect dialect) {
  if (dialect == SqlDialect::SqlServer) return WithoutNameCollation(sql);
  std::vector<Token> t = Tokenize(sql);
  // LIMIT texts waiting for the end of their SELECT, keyed by parenthesis depth.
  std::vector<std::pair<int, QString>> pendingLimits;
  QString out;
  int depth = 0;
  // Writes the limits noted at this depth and forgets them; those of enclosing SELECTs keep
  // waiting.
  auto flushLimits = [&](int atDepth) {
    for (auto it = pendingLimits.begin(); it != pendingLimits.end();) {
      if (it->first == atDepth) {
        out += " LIMIT " + it->second;
        it = pendingLimits.erase(it);
      } else {
        ++it;
      }
    }
  };
  for (size_t i = 0; i < t.size(); ++i) {
    const Token &tok = t[i];
    if (tok.Kind == TokKind::Punct && tok.Text == "(") {
      ++depth;
      out += tok.Text;
      continue;
    }
    if (tok.Kind == TokKind::Punct && tok.Text == ")") {
      // The limit goes in before the parenthesis closes and before the depth drops, so a
      // subquery's TOP stays inside that subquery.
      flushLimits(depth);
      --depth;
      out += tok.Text;
      continue;
    }
    if (tok.Kind == TokKind::Punct && tok.Text == ";" && depth == 0) {
      flushLimits(0);
      out += tok.Text;
      continue;
    }
    if (Is(tok, "SELECT")) {
      out += tok.Text;
      size_t j = NextSolid(t, i + 1);
      if (j < t.size() && Is(t[j], "TOP")) {
        size_t k = NextSolid(t, j + 1);
        QString count;
        size_t last = k;
        if (k < t.size() && t[k].Kind == TokKind::Number) {
          count = t[k].Text;
        } else if (k < t.size() && IsPunct(t[k], '(')) {
          size_t m = NextSolid(t, k + 1);
          size_t close = NextSolid(t, m + 1);
          // Only a single token between the parentheses is taken; for a longer expression the
          // count stays empty and TOP is copied as it stands.
          if (m < t.size() && close < t.size() && IsPunct(t[close], ')')) {
            count = t[m].Text;
            last = close;
          }
        }
        if (!count.isEmpty()) {
          pendingLimits.push_back({depth, count});
          // The blanks around TOP are skipped with it, so one goes back in: "SELECT TOP (5)Nome"
          // would otherwise become "SELECTNome".
          out += ' ';
          i = last;
          continue;
        }
      }
      continue;
    }
    if (tok.Kind == TokKind::Word) {
      size_t j = NextSolid(t, i + 1);
      bool call = j < t.size() && IsPunct(t[j], '(');
      if (call && Is(tok, "GETDATE")) {
        size_t close = NextSolid(t, j + 1);
        if (close < t.size() && IsPunct(t[close], ')')) {
          out += "strftime('%Y-%m-%d %H:%M:%f','now','localtime')";
          i = close;
          continue;
        }
      }
      if (call && Is(tok, "ISNULL")) {
        out += "IFNULL";
        continue;
      }
      if (call && Is(tok, "LEN")) {
        out += "LENGTH";
        continue;
      }
      // A common table expression has a name after WITH, not a parenthesis, so it does not enter
      // here.
      if (call && Is(tok, "WITH")) {
        // Table hints: "WITH (UPDLOCK, HOLDLOCK)" has no meaning for SQLite, which locks by transaction.
        size_t k = j + 1;
        bool onlyHints = true;
        size_t close = k;
        for (; close < t.size(); ++close) {
          const Token &h = t[close];
          if (IsPunct(h, ')')) break;
          if (h.Kind == TokKind::Space || IsPunct(h, ',')) continue;
          if (!(h.Kind == TokKind::Word && IsTableHint(h.Text))) onlyHints = false;
        }
        if (onlyHints && close < t.size()) {
          i = close;
          continue;
        }
      }
      if (tok.Text.compare("N", Qt::CaseInsensitive) == 0 && i + 1 < t.size() && t[i + 1].Kind == TokKind::String)
        continue;  // N'…' literals: SQLite text is Unicode already.
    }
    if (tok.Kind == TokKind::QuotedId && tok.Text.startsWith('[')) {
      QString name = tok.Text.mid(1, tok.Text.size() - 2).replace("]]", "]");
      out += '"' + QString(name).replace("\"", "\"\"") + '"';
      continue;
    }
    out += tok.Text;
  }
  flushLimits(0);
  return out;
}

TPositionalSql ToPositional(const QString &sql) {
  TPositionalSql result;
  std::vector<Token> t = Tokenize(sql);
  for (size_t i = 0; i < t.size(); ++i) {
    // A colon after a word, a number or another colon starts no parameter. "a = :PAR1 and b =
    // :PAR1" gives "a = ? and b = ?" with PAR1 twice in Names, one name for each "?" to bind by
    // position.
    if (IsPunct(t[i], ':') && i + 1 < t.size() && t[i + 1].Kind == TokKind::Word &&
        (i == 0 || !(t[i - 1].Kind == TokKind::Word || t[i - 1].Kind == TokKind::Number || IsPunct(t[i - 1], ':')))) {
      result.Names << t[i + 1].Text;
      result.Text += '?';
      ++i;
      continue;
    }
    result.Text += t[i].Text;
  }
  return result;
}

// "50%" becomes "50\%". The backslash must stay the character LikeEscapeClause declares, or the
// added marks would be matched as text.
QString EscapeLike(const QString &text) {
  QString out;
  out.reserve(text.size() + 4);
  for (QChar c : text) {
    if (c == '\\' || c == '%' || c == '_' || c == '[') out += '\\';
    out += c;
  }
  return out;
}

QString LikeEscapeClause() { return QStringLiteral(" ESCAPE '\\'"); }

// The name a]b becomes [a]]b], which Tokenize reads as one QuotedId and TranslateSql turns into
// "a]b" for SQLite.
QString QuoteIdentifier(const QString &name) { return '[' + QString(name).replace("]", "]]") + ']'; }
