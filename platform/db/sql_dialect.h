// The SQL dialects the datasets speak, and the translation of the system's SQL Server texts to SQLite.
#pragma once

#include <QString>
#include <QStringList>

enum class SqlDialect { SqlServer, SQLite };

// The system's SQL texts are written for SQL Server: "Select TOP 1* from …",
// GETDATE(), ISNULL, [brackets], table hints. For SQLite they are rewritten
// here; string literals are never touched. SQL Server texts pass unchanged,
// but for the name collation of OrderByName, which they do not need.
QString TranslateSql(const QString &sql, SqlDialect dialect);

// An ORDER BY term that sorts a text column as a Brazilian reads it ("ABACAXI, ÁGUA, BOLO"): the shop's
// SQL Server does so under its own Portuguese collation and gets the bare column; SQLite, which compares
// bytes, gets the name collation its connections register. Only for orderings: comparisons by equality
// and LIKE keep their own rules.
QString OrderByName(const QString &column);
// The text with the collation of OrderByName taken out (for a connection that has no such collation).
QString WithoutNameCollation(const QString &sql);

// ":PAR1"-style parameters replaced by "?" (outside literals), with the name
// of each placeholder in order of appearance (a name may repeat).
struct TPositionalSql {
  QString Text;
  QStringList Names;
};
TPositionalSql ToPositional(const QString &sql);

// Exact look-ups done with LIKE: the value with %, _, [ and the escape
// character escaped, to be compared with `column LIKE :PAR1` + LikeEscapeClause().
QString EscapeLike(const QString &text);
QString LikeEscapeClause();

// Identifier quoting used by the generated statements ([name], which SQL Server
// and SQLite both accept).
QString QuoteIdentifier(const QString &name);
