// Internals shared by the connection and the datasets of this layer (QtSql lives here, not in the public headers).
#pragma once

#include <cstdint>

#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>
#include <string>
#include <utility>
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
  QHash<QString, int> ByName;  // case-folded name -> first column of that name; built by Index()
  const TColumnInfo *Find(const QString &name) const;
  bool HasKey() const;
  void Index();
};

TColumnKind KindFromDeclaredType(const QString &declared);
TColumnKind KindFromMetaType(int metaTypeId);

struct sqlite3_stmt;

// A column of a dataset's result, as the dataset reads and writes it.
struct TResultColumn {
  QString name;
  TColumnKind kind = TColumnKind::Other;
  int size = 0;
  bool inTable = false;
  bool identity = false;
  bool kindFromRow = false;  // an expression column: its kind follows the first row's value
};

// One SQL text as the connection runs it: translated and made positional once,
// and on SQLite prepared once and reset after each use. Only the statement and
// the shape of its result are kept, never a row.
struct TStatement {
  QString text;             // translated to the dialect, with "?" placeholders
  QStringList distinct;     // parameter names, upper case, in order of first appearance
  std::vector<int> places;  // for each placeholder, its index in `distinct`
  sqlite3_stmt *stmt = nullptr;
  bool prepared = false;    // preparation tried (stmt null: the driver's path is taken)
  bool busy = false;        // being stepped: a nested use of the same text takes a fresh path

  // What a dataset learned of the result, valid while the column count holds.
  bool shapeKnown = false;
  std::uint64_t shapeId = 0;  // new whenever the columns are worked out again
  QString baseTable;
  bool baseTableKnown = false;
  std::vector<TResultColumn> columns;
  QHash<QString, int> columnIndex;       // lower-case name -> column
  QHash<QString, int> columnIndexExact;  // as the result names them -> the same column
};

// Marks a kept statement in use and resets it after, whatever happens.
class TStatementInUse {
 public:
  TStatementInUse(TStatement &statement, sqlite3_stmt *stmt);
  ~TStatementInUse();
  TStatementInUse(const TStatementInUse &) = delete;
  TStatementInUse &operator=(const TStatementInUse &) = delete;

 private:
  TStatement &statement_;
  sqlite3_stmt *stmt_;
};

struct TADOConnection::Impl {
  QString name;
  QString connectionString;
  int commandTimeout = 30;
  bool open = false;
  bool odbc = false;
  bool inTransaction = false;
  bool durableCommits = true;
  SqlDialect dialect = SqlDialect::SQLite;
  QHash<QString, TTableInfo> tables;
  QHash<QString, std::shared_ptr<TStatement>> statements;
  struct sqlite3 *sqlite = nullptr;  // the embedded file's handle, for statements kept prepared
  bool nameCollation = false;        // the handle took the name collation (OrderByName)
  // The money aggregates defined (DefineCurrencySum), given again to each new handle.
  std::vector<std::pair<std::string, Currency (*)(Currency)>> currencySums;
  QString databaseFile;              // the SQLite file while open, registered among the open databases
  QString identity;                  // which database is open (DatabaseIdentity)
  QStringList requiredTables;        // an SQLite database must hold these, or no table at all
  mutable QElapsedTimer lockWait;    // since the current wait for another connection's write lock began
  mutable bool lockWaitShown = false;  // the watcher was told of the current wait
  // Tells the watcher that the wait it was told of is over.
  void LockWaitOver() const;

  QSqlDatabase Db() const { return QSqlDatabase::database(name, false); }
  void CheckOpen() const;
  // The value as the driver takes it (money, dates and nulls differ per driver).
  QVariant ToDriver(const QVariant &value) const;
  // The text parsed (and on SQLite prepared) once; the same object for the same text.
  std::shared_ptr<TStatement> Statement(const QString &sql);
  void ForgetStatements();
  // Statements run on the kept SQLite statement, with the same values, conversions
  // and messages as the driver's path. `Prepared` is null when that path is not open
  // to the text (another driver, a text SQLite cannot take as one statement, a nested use).
  sqlite3_stmt *Prepared(TStatement &statement);
  // Binds `values` (those of the distinct names) to the kept statement.
  void Bind(TStatement &statement, sqlite3_stmt *stmt, const QVariantList &values) const;
  // Steps once: true on a row, false at the end; raises as the driver's path does.
  bool Step(sqlite3_stmt *stmt) const;
  // The value of a column of the current row, as the Qt driver gives it.
  static QVariant ColumnValue(sqlite3_stmt *stmt, int column);
  int Exec(const QString &sql, const QVariantList &values);
  QVariant Scalar(const QString &sql, const QVariantList &values);
  // Prepares (translated to the dialect, placeholders made positional), binds and runs.
  QSqlQuery Run(const QString &sql, const QVariantList &positional, bool forwardOnly = true) const;
  QSqlQuery RunNamed(const QString &sql, const QHash<QString, QVariant> &values, bool forwardOnly = true) const;
  // The key given to the row just inserted on this connection.
  QVariant LastIdentity();
  [[noreturn]] void Fail(const QString &what, const QSqlQuery &query) const;
};

// Date-times are written to SQLite as text in this one form, so that texts compare in time order.
QString SqliteDateTimeText(const QDateTime &value);
// Reads the date-time texts of SQLite ("yyyy-MM-dd hh:mm:ss.zzz", ISO with "T", date only).
QDateTime ParseDbDateTime(const QString &text);
