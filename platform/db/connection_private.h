// Internals shared by the connection and the datasets of this layer (QtSql lives here, not in the public headers).
#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <vector>

#include "platform/db/connection.h"

// What a column holds, from its declared type: it steers conversions.
enum class TColumnKind { Text, Integer, Float, Decimal, DateTime, Blob, Other };

struct TColumnInfo {
  QString Name;
  TColumnKind Kind = TColumnKind::Other;
  int Size = 0;  // characters of a text column; 0 when unknown or unlimited
  bool Identity = false;
  bool Key = false;
};

struct TTableInfo {
  QString Table;
  std::vector<TColumnInfo> Columns;
  QString IdentityColumn;
  const TColumnInfo *Find(const QString &name) const;
  bool HasKey() const;
};

TColumnKind KindFromDeclaredType(const QString &declared);
TColumnKind KindFromMetaType(int metaTypeId);

struct TADOConnection::Impl {
  QString name;
  QString connectionString;
  int commandTimeout = 30;
  bool open = false;
  bool odbc = false;
  bool inTransaction = false;
  SqlDialect dialect = SqlDialect::SQLite;
  QHash<QString, TTableInfo> tables;

  QSqlDatabase Db() const { return QSqlDatabase::database(name, false); }
  void CheckOpen() const;
  // The value as the driver takes it (money, dates and nulls differ per driver).
  QVariant ToDriver(const QVariant &value) const;
  // Prepares (translated to the dialect, placeholders made positional), binds and runs.
  QSqlQuery Run(const QString &sql, const QVariantList &positional, bool forwardOnly = true) const;
  QSqlQuery RunNamed(const QString &sql, const QHash<QString, QVariant> &values, bool forwardOnly = true) const;
  // The key given to the row just inserted on this connection.
  QVariant LastIdentity() const;
  [[noreturn]] void Fail(const QString &what, const QSqlQuery &query) const;
};

// Date-times are written to SQLite as text in this one form, so that texts compare in time order.
QString SqliteDateTimeText(const QDateTime &value);
// Reads the date-time texts of SQLite ("yyyy-MM-dd hh:mm:ss.zzz", ISO with "T", date only).
QDateTime ParseDbDateTime(const QString &text);
