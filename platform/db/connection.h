// The connection to the shop database, opened from a data-link file: our stand-in for an ADO connection.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/db/sql_dialect.h"

class Currency;
struct TTableInfo;
struct TDataLink;

// Provider names of the data-link files: the SQL Server OLE DB providers
// ("SQLOLEDB.1", "SQLNCLI11", "MSOLEDBSQL19"…) connect through ODBC; our own
// "PDV.SQLite" opens the embedded SQLite file named by "Data Source".
class TADOConnection {
 public:
  static constexpr const char *EmbeddedProvider = "PDV.SQLite";

  explicit TADOConnection(const QString &name = {});
  ~TADOConnection();
  TADOConnection(const TADOConnection &) = delete;
  TADOConnection &operator=(const TADOConnection &) = delete;

  QString Name() const;
  // "FILE NAME=Kolva.udl" (a relative file is looked up in the program's folder)
  // or the properties themselves ("Provider=PDV.SQLite;Data Source=pdv.db").
  void SetConnectionString(const QString &text);
  QString ConnectionString() const;
  // Seconds a statement may run (the ODBC login time-out takes it too).
  void SetCommandTimeout(int seconds);
  int CommandTimeout() const;

  // Tables an SQLite database must hold to be opened (in any case of letters): one holding other tables
  // is another program's, and Open refuses it before writing anything to it. A database without any table
  // is a new one and opens. None by default.
  void SetRequiredTables(const QStringList &tables);

  void Open();
  void Close();
  bool Connected() const;
  SqlDialect Dialect() const;

  // Transactions of the callers; one level, no nesting.
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const;
  // Begins a transaction that holds the write lock and returns MAX(column) + 1
  // of `table` (1 for an empty table), so that a code drawn as max + 1 cannot be
  // drawn twice by two tills: SQLite "BEGIN IMMEDIATE"; SQL Server reads the
  // maximum WITH (UPDLOCK, HOLDLOCK). The caller inserts and commits (or rolls back).
  // `where` (with its `params`) draws among some rows only, such as one company's.
  int64_t BeginTransDrawCode(const QString &table, const QString &column, const QString &where = {},
                             const QVariantList &params = {});
  // Whether a commit returns only once it is on disk (the default). Off, an SQLite commit stays atomic and
  // survives the program's crash, but reaches the disk with the next durable commit (a power cut may lose
  // it): for rows that a later durable commit completes. Changed outside transactions only; SQL Server
  // and the ODBC path always keep their own.
  void SetDurableCommits(bool durable);
  bool DurableCommits() const;

  // Runs a statement; `params` are the values of its ":name" parameters in order
  // of first appearance (a name used twice takes one value). The number of rows changed.
  int Execute(const QString &sql, const QVariantList &params = {});
  // First column of the first row; null when there is none.
  QVariant ExecuteScalar(const QString &sql, const QVariantList &params = {});
  // Whether the database holds a table of that name.
  bool TableExists(const QString &table);
  // Gives this connection's statements the aggregate `name(column)`, the sum of `each` over the values in C++
  // (RegisterCurrencySum), kept across reopenings. Only the embedded database runs C++ inside its statements:
  // false over ODBC, where the caller writes the sum in SQL.
  bool DefineCurrencySum(const char *name, Currency (*each)(Currency));

  // ODBC driver that reaches SQL Server; "ODBC Driver 18 for SQL Server" unless set.
  // A driver whose name holds "SQLite" reaches an SQLite file over the same ODBC path.
  static void SetOdbcDriver(const QString &driverName);
  static QString OdbcDriver();
  // Folder of relative data-link files and SQLite files: ProgramDir().
  static QString ProgramFolder();
  // Watches the waits for the write lock that another connection (another till) holds: called with true at each
  // turn of a wait that has lasted a moment, and with false once the statement got through. While one is set, an
  // SQLite statement waits for the lock as long as it takes instead of failing after the command time-out, so a
  // till never drops a write because the other was writing; the watcher says so on screen meanwhile. It is called
  // from inside SQLite's busy handler, in the middle of the statement: it must not use that connection nor run a
  // message loop (a timer or a posted call there could), only show and paint.
  static void SetLockWaitWatcher(std::function<void(bool waiting)> watcher);

  // For the datasets of this layer.
  struct Impl;
  Impl &Private() const { return *impl_; }
  const TTableInfo &TableInfo(const QString &table);

 private:
  std::unique_ptr<Impl> impl_;
};

// Commits of its lifetime wait for the next durable commit (see SetDurableCommits); the durable ones come
// back at its end. Nothing changes inside a transaction, where the setting cannot change.
class TDeferredCommits {
 public:
  explicit TDeferredCommits(TADOConnection &connection);
  ~TDeferredCommits();
  TDeferredCommits(const TDeferredCommits &) = delete;
  TDeferredCommits &operator=(const TDeferredCommits &) = delete;

 private:
  TADOConnection &connection_;
  bool changed_ = false;
};

// The ODBC connection text for a SQL Server data link: Data Source, Initial
// Catalog, User ID/Password or Integrated Security=SSPI, and the encryption switches.
QString SqlServerOdbcConnectionString(const TDataLink &link, const QString &driver);
