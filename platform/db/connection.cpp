// Opening connections from data-link files, running statements, transactions and table descriptions.
#include "platform/db/connection.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QTimeZone>
#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "platform/database_files.h"
#include "platform/db/connection_private.h"
#include "platform/db/currency_sum.h"
#include "platform/db/currency_variant.h"
#include "platform/db/data_link.h"
#include "platform/db/db_error.h"
#include "platform/db/name_collation.h"
#include "platform/program_files.h"

namespace {

// Built on first use and shared by the whole process. Open() reads it while it builds the
// connection text, so a name set later changes the next Open() and leaves open connections as they
// are.
QString &OdbcDriverSetting() {
  static QString driver = QStringLiteral("ODBC Driver 18 for SQL Server");
  return driver;
}

// Matches by prefix, so a provider with a version after its name counts too: "SQLNCLI11" passes on
// "SQLNCLI".
bool IsSqlServerProvider(const QString &provider) {
  return provider.startsWith("SQLOLEDB", Qt::CaseInsensitive) || provider.startsWith("SQLNCLI", Qt::CaseInsensitive) ||
         provider.startsWith("MSOLEDBSQL", Qt::CaseInsensitive);
}

bool IsTrue(const QString &value) {
  return value.compare("True", Qt::CaseInsensitive) == 0 || value.compare("Yes", Qt::CaseInsensitive) == 0 ||
         value == "1";
}

// One watcher serves the connections of the whole process. It starts as an empty function, and
// that emptiness is what WaitForWriteLock tests to choose between its two ways of waiting.
std::function<void(bool)> &LockWaitWatcher() {
  static std::function<void(bool)> watcher;
  return watcher;
}

// SQLite's busy handler: a short sleep per turn; after a moment the watcher is told at each turn (it shows the wait,
// from inside the statement). Without a watcher the wait ends at the command time-out, as SQLite's own timer did.
int WaitForWriteLock(void *data, int turn) {
  // `data` is the Impl that Open() hands to sqlite3_busy_handler, so the Impl must outlive the
  // SQLite handle; ~TADOConnection keeps that order by calling Close() first.
  auto *impl = static_cast<TADOConnection::Impl *>(data);
  // SQLite counts the turns from 0 for each lock it meets, so turn 0 marks a new wait and restarts
  // the clock; later turns measure from there.
  if (turn == 0) impl->lockWait.start();
  const qint64 waited = impl->lockWait.elapsed();
  std::function<void(bool)> &watcher = LockWaitWatcher();
  // A watcher's own statements (its screen may read) wait without telling it again.
  static thread_local bool watching = false;
  // Returning 0 makes SQLite give up and fail the statement as busy. The time-out is in seconds
  // and the clock in milliseconds: 30 gives 30000, widened to 64 bits before the product. With a
  // watcher this limit is not applied, so the wait lasts until the lock is free.
  if (!watcher || watching) {
    if (waited >= qint64(impl->commandTimeout) * 1000) return 0;
  } else if (waited >= 250) {
    impl->lockWaitShown = true;
    watching = true;
    // The call comes from inside SQLite's C code, which an exception must not cross. Swallowing it
    // here also makes sure that `watching` is cleared again.
    try {
      watcher(true);
    } catch (...) {
    }
    watching = false;
  }
  // The first ten turns sleep 5 ms, about 50 ms in total, so a brief lock is picked up quickly;
  // after that 20 ms keeps the polling cheap. A non-zero return tells SQLite to try the lock
  // again.
  sqlite3_sleep(turn < 10 ? 5 : 20);
  return 1;
}

// An ODBC attribute value in braces when it holds separators; "}" doubles.
QString OdbcValue(const QString &value) {
  // The separators would otherwise end the value early or start a new attribute. For example a;b}c
  // becomes {a;b}}c}, and a plain name passes unchanged.
  if (value.contains(';') || value.contains('{') || value.contains('}') || value.contains('=') ||
      value.startsWith(' ') || value.endsWith(' '))
    return '{' + QString(value).replace("}", "}}") + '}';
  return value;
}

// Turns a path from a connection text or data-link file into one usable here. An empty path comes
// back empty, which lets Open() report the missing Data Source itself.
QString ResolveInProgramFolder(const QString &path) {
  // The system names its data-link files in a fixed Windows folder (C:\Venda Balcão\Kolva.udl):
  // here that folder is the program's.
  static const QRegularExpression windowsAbsolute(R"(^[A-Za-z]:[\\/])");
  if (windowsAbsolute.match(path).hasMatch()) {
    // Keeps what follows the last slash of either kind, so the drive and folders are dropped:
    // C:\Venda Balcão\Kolva.udl is looked up as Kolva.udl through ProgramFile.
    QString name = path.mid(path.lastIndexOf(QRegularExpression(R"([\\/])")) + 1);
    return QString::fromStdString(ProgramFile(name.toStdString()).string());
  }
  if (path.isEmpty() || QFileInfo(path).isAbsolute()) return path;
  // A bare name is matched without regard to case, as Windows does.
  if (!path.contains('/') && !path.contains('\\') && path != "..")
    return QString::fromStdString(ProgramFile(path.toStdString()).string());
  // What is left is a relative path with a folder in it, or "..": it is taken from the program's
  // folder, not from the process's current one.
  return QDir(TADOConnection::ProgramFolder()).filePath(path);
}

std::string Std(const QString &text) { return text.toStdString(); }

// Whether the SQLite database holds every one of `tables`, or no table at all (a new database). Read only;
// `erro` takes the driver's message when the tables cannot be read.
bool HoldsTablesOrNone(const QSqlDatabase &db, const QStringList &tables, QString &erro) {
  // A false result has two meanings, told apart by `erro`: filled when the query failed, empty
  // when the tables were read and one is missing. Open() therefore looks at `erro` before the
  // result.
  QSqlQuery consulta(db);
  if (!consulta.exec(QStringLiteral("select name from sqlite_master where type = 'table'"))) {
    erro = (consulta.lastError().driverText() + " " + consulta.lastError().databaseText()).trimmed();
    return false;
  }
  QSet<QString> nomes;
  while (consulta.next()) nomes.insert(consulta.value(0).toString().toCaseFolded());
  // A file without tables passes, as a new database must. Once there is a single table, the whole
  // required list has to be present, compared without regard to case.
  if (nomes.isEmpty()) return true;
  for (const QString &tabela : tables)
    if (!nomes.contains(tabela.toCaseFolded())) return false;
  return true;
}

}  // namespace

// ---- table descriptions ----

const TColumnInfo *TTableInfo::Find(const QString &name) const {
  // Until Index() has run, the columns are searched one by one; afterwards the case-folded map
  // answers. Both ways give the first column of that name, or nullptr. The pointer leads into
  // Columns, so it must not be kept across a change to them.
  if (ByName.size() == 0 && !Columns.empty()) {
    for (const TColumnInfo &c : Columns)
      if (c.Name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
  }
  auto it = ByName.constFind(name.toCaseFolded());
  return it == ByName.constEnd() ? nullptr : &Columns[it.value()];
}

// Stores positions rather than pointers, so the map still holds after TableInfo() copies the
// description into its cache. The first of two names differing in case wins, as in the linear
// search. Run it again whenever Columns changes, or Find() answers from the old positions.
void TTableInfo::Index() {
  ByName.clear();
  for (int i = 0; i < static_cast<int>(Columns.size()); ++i) {
    QString key = Columns[i].Name.toCaseFolded();
    if (!ByName.contains(key)) ByName.insert(key, i);
  }
}

bool TTableInfo::HasKey() const {
  for (const TColumnInfo &c : Columns)
    if (c.Key) return true;
  return false;
}

// Tests for substrings, and the first match wins, so the order of the lines is part of the rule.
// Lengths and prefixes do no harm: "nvarchar(60)" is Text, "SMALLINT" Integer, "DECIMAL(19,4)"
// Decimal. "BIT" has to be the whole type. TableInfo() uses it for SQLite declarations and SQL
// Server type names alike.
TColumnKind KindFromDeclaredType(const QString &declared) {
  QString t = declared.trimmed().toUpper();
  if (t.isEmpty()) return TColumnKind::Other;
  if (t.contains("DATE") || t.contains("TIME")) return TColumnKind::DateTime;
  if (t.contains("CHAR") || t.contains("TEXT") || t.contains("CLOB")) return TColumnKind::Text;
  if (t.contains("BLOB") || t.contains("BINARY") || t.contains("IMAGE")) return TColumnKind::Blob;
  if (t.contains("DEC") || t.contains("NUMERIC") || t.contains("MONEY")) return TColumnKind::Decimal;
  if (t.contains("INT") || t == "BIT") return TColumnKind::Integer;
  if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB")) return TColumnKind::Float;
  return TColumnKind::Other;
}

// Works from the type of a value rather than a declaration, so no case yields Decimal: a number
// with decimals shows up here as Float. Bool counts as Integer, in line with ToDriver, which sends
// it as 1 or 0.
TColumnKind KindFromMetaType(int id) {
  switch (id) {
    case QMetaType::QString: return TColumnKind::Text;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Bool: return TColumnKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return TColumnKind::Float;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: return TColumnKind::DateTime;
    case QMetaType::QByteArray: return TColumnKind::Blob;
    default: return TColumnKind::Other;
  }
}

// Zero-padded with the largest unit first, so comparing two of these texts as text orders them by
// time, which SQL comparisons and sorting on an SQLite column rely on.
QString SqliteDateTimeText(const QDateTime &value) { return value.toString("yyyy-MM-dd HH:mm:ss.zzz"); }

// Tries the strictest form first and loosens step by step. Empty or unreadable text gives an
// invalid QDateTime rather than an exception, so callers have to test isValid().
QDateTime ParseDbDateTime(const QString &raw) {
  QString text = raw.trimmed();
  if (text.isEmpty()) return {};
  // Position 10 is just after yyyy-MM-dd; the space that SqliteDateTimeText writes there becomes
  // the "T" of the ISO form before parsing.
  if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
  QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!value.isValid()) value = QDateTime::fromString(text, Qt::ISODate);
  if (!value.isValid()) {
    // When the time part cannot be read but the first ten characters are an ISO date, the date is
    // kept and the time becomes midnight.
    QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (date.isValid()) value = QDateTime(date, QTime(0, 0));
  }
  if (!value.isValid()) {
    // Parses `raw` again instead of `text`: a day-first value with a time also has a space at
    // position 10, which was replaced by "T" above and would no longer fit these formats.
    for (const char *format : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy"}) {
      value = QDateTime::fromString(raw.trimmed(), QString::fromLatin1(format));
      if (value.isValid()) break;
    }
  }
  return value;
}

// ---- Impl ----

void TADOConnection::Impl::CheckOpen() const {
  if (!open) throw EDatabaseError("A conexão com o banco de dados não está aberta.");
}

// Closes the notice that WaitForWriteLock opened: the watcher may hear true many times in a wait
// but false once. The flag is cleared before the call, so a statement run by the watcher on this
// connection does not announce the end a second time.
void TADOConnection::Impl::LockWaitOver() const {
  if (!lockWaitShown) return;
  lockWaitShown = false;
  if (std::function<void(bool)> &watcher = LockWaitWatcher()) try {
      watcher(false);
    } catch (...) {
    }
}

// Gives a value the form the driver in use stores and compares correctly. Both paths pass through
// here, Bind() for SQLite's own interface and Run() for Qt's, so a parameter means the same
// whichever one runs the statement.
QVariant TADOConnection::Impl::ToDriver(const QVariant &value) const {
  if (!value.isValid() || value.isNull()) {
    // Nulls keep a type, a double for currency and text for the rest, so the driver is told what
    // kind of parameter it receives even without a value.
    if (IsCurrencyVariant(value)) return QVariant(QMetaType::fromType<double>());
    return QVariant(QMetaType::fromType<QString>());
  }
  if (IsCurrencyVariant(value)) {
    Currency c = value.value<Currency>();
    // ODBC: the exact decimal text, which SQL Server converts to decimal(19,4) without loss.
    if (odbc) return QString::fromStdString(c.FormatDot(4));
    return c.ToDouble();
  }
  switch (value.metaType().id()) {
    case QMetaType::QDateTime:
      if (odbc) return value;
      return SqliteDateTimeText(value.toDateTime());
    case QMetaType::QDate:
      // A date is sent as midnight of that day. For SQLite this gives it the same length and shape
      // as a stored date-time; a bare date would sort before midnight of its own day, being a
      // prefix of it.
      if (odbc) return QDateTime(value.toDate(), QTime(0, 0));
      return SqliteDateTimeText(QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::Bool:
      return value.toBool() ? 1 : 0;
    default:
      return value;
  }
}

// Does not return. The database's own message is preferred, and Qt's general text stands in when
// the database gave none.
void TADOConnection::Impl::Fail(const QString &what, const QSqlQuery &query) const {
  QSqlError error = query.lastError();
  QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
  throw EDatabaseError(Std(what + ": " + detail.trimmed()));
}

// The cache key is the caller's text before translation. The translated form depends on the
// dialect and on nameCollation, which are not in the key; that is why Open() empties the cache
// before it settles them for a new connection.
std::shared_ptr<TStatement> TADOConnection::Impl::Statement(const QString &sql) {
  auto it = statements.constFind(sql);
  if (it != statements.constEnd()) return it.value();
  // Texts built at run time (generated updates, table descriptions) would pile up: past a bound,
  // the statements nobody is using are let go.
  constexpr int kMaxStatements = 256;
  if (statements.size() >= kMaxStatements) {
    for (auto s = statements.begin(); s != statements.end();) {
      // A use count of 1 means that the map is the sole holder. Statements held by a running
      // Exec(), Scalar() or Run() are kept, so the map can grow past the bound while they last.
      // The native statement is finalized here by hand before its entry goes.
      if (s.value().use_count() == 1 && !s.value()->busy) {
        if (s.value()->stmt) sqlite3_finalize(s.value()->stmt);
        s = statements.erase(s);
      } else {
        ++s;
      }
    }
  }
  auto statement = std::make_shared<TStatement>();
  QString translated = TranslateSql(sql, dialect);
  // An SQLite file reached through ODBC has no name collation: its names sort by bytes.
  if (dialect == SqlDialect::SQLite && !nameCollation) translated = WithoutNameCollation(translated);
  TPositionalSql parsed = ToPositional(translated);
  statement->text = parsed.Text;
  // Records which value goes to which placeholder. With the names P, Q, p, `distinct` becomes P, Q
  // and `places` becomes 0, 1, 0: the caller passes two values and three placeholders are filled.
  for (const QString &n : parsed.Names) {
    QString upper = n.toUpper();
    int at = statement->distinct.indexOf(upper);
    if (at < 0) {
      at = statement->distinct.size();
      statement->distinct << upper;
    }
    statement->places.push_back(at);
  }
  statements.insert(sql, statement);
  return statement;
}

// Clears `stmt` as well as finalizing it, because a caller may still hold the shared TStatement
// after the map lets go, and would otherwise keep a pointer to a freed statement.
void TADOConnection::Impl::ForgetStatements() {
  for (const auto &statement : statements)
    if (statement->stmt) {
      sqlite3_finalize(statement->stmt);
      statement->stmt = nullptr;
    }
  statements.clear();
}

// Returns nullptr to mean "take the driver's path", not failure: Exec() and Scalar() then go
// through Run(). This happens without a native handle, as over ODBC, and when the same text is
// already running further up the call stack, since stepping one statement twice at once would
// disturb the outer loop.
sqlite3_stmt *TADOConnection::Impl::Prepared(TStatement &statement) {
  if (!sqlite || statement.busy) return nullptr;
  if (!statement.prepared) {
    const char16_t *tail = nullptr;
    sqlite3_stmt *stmt = nullptr;
    // The length is in bytes, hence the product with the size of a UTF-16 unit. On return `tail`
    // points just past the first statement compiled.
    int rc = sqlite3_prepare16_v3(sqlite, statement.text.utf16(), int(statement.text.size() * sizeof(QChar)),
                                  SQLITE_PREPARE_PERSISTENT, &stmt, reinterpret_cast<const void **>(&tail));
    // Anything unusual keeps the driver's path, whose messages the callers know: an error (tried
    // again next time: the table may not exist yet), a second statement, placeholders of another form.
    if (rc != SQLITE_OK || !stmt) {
      sqlite3_finalize(stmt);
      return nullptr;
    }
    // Set before the checks below, so a text they turn down is remembered with a null `stmt` and
    // is not compiled again at each use. The error case above returns earlier and leaves it unset,
    // which is what allows the retry.
    statement.prepared = true;
    // Whatever follows the first statement must be blank. For "select 1; select 2" the rest is "
    // select 2", so the text goes to the driver instead of silently running its first half.
    bool single = QStringView(tail, reinterpret_cast<const char16_t *>(statement.text.utf16()) + statement.text.size() - tail).trimmed().isEmpty();
    if (!single || sqlite3_bind_parameter_count(stmt) != static_cast<int>(statement.places.size())) {
      sqlite3_finalize(stmt);
      return nullptr;
    }
    statement.stmt = stmt;
  }
  return statement.stmt;
}

// Fills the placeholders in order; SQLite numbers them from 1, hence i + 1. Values beyond the
// distinct names are ignored, while too few raise an error before anything is bound.
void TADOConnection::Impl::Bind(TStatement &statement, sqlite3_stmt *stmt, const QVariantList &values) const {
  if (statement.distinct.size() > values.size())
    throw EDatabaseError(Std("Parâmetro sem valor: " + statement.distinct[values.size()]));
  for (int i = 0; i < static_cast<int>(statement.places.size()); ++i) {
    // The Qt driver's rules: nulls (a null text, an invalid date) as NULL, int and bool as int,
    // double, 64-bit integers, and everything else as its text.
    const QVariant value = ToDriver(values[statement.places[i]]);
    int rc = SQLITE_OK;
    bool isNull = value.isNull();
    // QVariant::isNull() does not look inside the value: a variant holding a null QString or an
    // invalid date is not null itself. The contents are therefore checked by type. An empty but
    // non-null text stays an empty text and does not become NULL.
    if (!isNull) switch (value.metaType().id()) {
        case QMetaType::QString: isNull = static_cast<const QString *>(value.constData())->isNull(); break;
        case QMetaType::QByteArray: isNull = static_cast<const QByteArray *>(value.constData())->isNull(); break;
        case QMetaType::QDateTime: isNull = !value.toDateTime().isValid(); break;
        case QMetaType::QDate: isNull = !value.toDate().isValid(); break;
        case QMetaType::QTime: isNull = !value.toTime().isValid(); break;
        default: break;
      }
    if (isNull) {
      rc = sqlite3_bind_null(stmt, i + 1);
    } else {
      switch (value.metaType().id()) {
        case QMetaType::QByteArray: {
          const QByteArray *bytes = static_cast<const QByteArray *>(value.constData());
          // SQLITE_TRANSIENT makes SQLite take its own copy. It is needed because `value` is local
          // to this turn of the loop and is gone before the statement is stepped; the texts below
          // are in the same position.
          rc = sqlite3_bind_blob(stmt, i + 1, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
          break;
        }
        case QMetaType::Int:
        case QMetaType::Bool: rc = sqlite3_bind_int(stmt, i + 1, value.toInt()); break;
        case QMetaType::Double: rc = sqlite3_bind_double(stmt, i + 1, value.toDouble()); break;
        case QMetaType::UInt:
        // An unsigned int goes through 64 bits because its upper half does not fit a signed int:
        // 3000000000 would otherwise turn negative.
        case QMetaType::LongLong: rc = sqlite3_bind_int64(stmt, i + 1, value.toLongLong()); break;
        case QMetaType::QDateTime: {
          const QString text = value.toDateTime().toString(Qt::ISODateWithMs);
          rc = sqlite3_bind_text16(stmt, i + 1, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
          break;
        }
        case QMetaType::QTime: {
          const QString text = value.toTime().toString(u"hh:mm:ss.zzz");
          rc = sqlite3_bind_text16(stmt, i + 1, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
          break;
        }
        case QMetaType::QString: {
          const QString *text = static_cast<const QString *>(value.constData());
          // A short ASCII text (a code, most names) goes in as the same bytes in UTF-8, the file's own
          // encoding, which SQLite then need not convert at every comparison.
          char ascii[128];
          // The size is tested before the loop writes, so a text over 128 characters never touches
          // the buffer. The copy stops at the first character outside ASCII: "Pão" stops at its
          // second and is bound as UTF-16, the partial copy being ignored.
          const qsizetype size = text->size();
          bool simples = size <= qsizetype(sizeof ascii);
          for (qsizetype k = 0; k < size && simples; ++k) {
            const char16_t c = text->at(k).unicode();
            simples = c < 0x80;
            ascii[k] = static_cast<char>(c);
          }
          if (simples)
            rc = sqlite3_bind_text(stmt, i + 1, ascii, int(size), SQLITE_TRANSIENT);
          else
            rc = sqlite3_bind_text16(stmt, i + 1, text->utf16(), int(size * sizeof(QChar)), SQLITE_TRANSIENT);
          break;
        }
        default: {
          const QString text = value.toString();
          rc = sqlite3_bind_text16(stmt, i + 1, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
          break;
        }
      }
    }
    if (rc != SQLITE_OK)
      throw EDatabaseError(Std("Erro no banco de dados: " + QString::fromUtf8(sqlite3_errmsg(sqlite)).trimmed()));
  }
}

// True means a row is ready to read, false that the statement has finished. The end of a lock wait
// is announced before the result is examined, so a notice on the screen closes after a failure
// too. The message is copied before the reset, as later calls on the handle may replace it.
bool TADOConnection::Impl::Step(sqlite3_stmt *stmt) const {
  int rc = sqlite3_step(stmt);
  LockWaitOver();
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  QString detail = QString::fromUtf16(static_cast<const char16_t *>(sqlite3_errmsg16(sqlite)));
  sqlite3_reset(stmt);
  throw EDatabaseError(Std("Erro no banco de dados: " + detail.trimmed()));
}

// Goes by the type stored in this row, not by the column's declaration, so one column can give
// different variant types from row to row. The results are copies: SQLite's pointers stop being
// valid at the next step or reset.
QVariant TADOConnection::Impl::ColumnValue(sqlite3_stmt *stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_BLOB:
      return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i));
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    default: {
      // Plain ASCII text reads the same either way, without SQLite's UTF-16 copy.
      const unsigned char *bytes = sqlite3_column_text(stmt, i);
      // Asked after sqlite3_column_text, so the count is that of the UTF-8 form. Asking for UTF-16
      // below converts the value and ends the life of `bytes`, which is not read again from there
      // on.
      const int size = sqlite3_column_bytes(stmt, i);
      bool ascii = true;
      for (int k = 0; k < size && ascii; ++k) ascii = bytes[k] < 0x80;
      if (ascii) return QString::fromLatin1(reinterpret_cast<const char *>(bytes), size);
      const void *text = sqlite3_column_text16(stmt, i);
      return QString(static_cast<const QChar *>(text), sqlite3_column_bytes16(stmt, i) / int(sizeof(QChar)));
    }
  }
}

// Marks the statement as running for as long as the object lives. Meanwhile Prepared() refuses to
// hand it out again and Statement() does not evict it.
TStatementInUse::TStatementInUse(TStatement &statement, sqlite3_stmt *stmt) : statement_(statement), stmt_(stmt) {
  statement_.busy = true;
}

// The reset runs when Bind() or Step() throws as well, and it ends the read the statement holds on
// the database after a half-read result. Old bindings may stay, because the next Bind() writes
// each placeholder again.
TStatementInUse::~TStatementInUse() {
  sqlite3_reset(stmt_);
  statement_.busy = false;
}

int TADOConnection::Impl::Exec(const QString &sql, const QVariantList &values) {
  CheckOpen();
  std::shared_ptr<TStatement> statement = Statement(sql);
  sqlite3_stmt *stmt = Prepared(*statement);
  if (!stmt) return Run(sql, values).numRowsAffected();
  TStatementInUse use(*statement, stmt);
  Bind(*statement, stmt, values);
  while (Step(stmt)) {
  }
  return sqlite3_changes(sqlite);
}

// Gives the first column of the first row; further rows are left unread, and the guard's reset
// abandons them. No row gives an invalid QVariant and a database NULL a typed null one; isNull()
// is true for both.
QVariant TADOConnection::Impl::Scalar(const QString &sql, const QVariantList &values) {
  CheckOpen();
  std::shared_ptr<TStatement> statement = Statement(sql);
  sqlite3_stmt *stmt = Prepared(*statement);
  if (!stmt) {
    QSqlQuery query = Run(sql, values);
    return query.next() ? query.value(0) : QVariant();
  }
  TStatementInUse use(*statement, stmt);
  Bind(*statement, stmt, values);
  if (!Step(stmt) || sqlite3_column_count(stmt) == 0) return QVariant();
  return ColumnValue(stmt, 0);
}

// The path through Qt's driver, used for results with many rows and as the fallback of Exec() and
// Scalar(). It is const to its callers, yet may add to the statement cache, hence the cast below.
QSqlQuery TADOConnection::Impl::Run(const QString &sql, const QVariantList &values, bool forwardOnly) const {
  CheckOpen();
  // `values` are those of the distinct names in order of first appearance; a
  // name written twice takes the same value at both places.
  std::shared_ptr<TStatement> parsed = const_cast<Impl *>(this)->Statement(sql);
  if (parsed->distinct.size() > values.size())
    throw EDatabaseError(Std("Parâmetro sem valor: " + parsed->distinct[values.size()]));
  QSqlQuery query(Db());
  query.setForwardOnly(forwardOnly);
  // Over ODBC, HighPrecision asks for exact numerics as text, so a decimal amount does not lose
  // digits by passing through a double. The SQLite driver is asked for doubles.
  query.setNumericalPrecisionPolicy(odbc ? QSql::HighPrecision : QSql::LowPrecisionDouble);
  if (!query.prepare(parsed->text)) Fail("Erro no comando SQL", query);
  for (int i = 0; i < static_cast<int>(parsed->places.size()); ++i)
    query.bindValue(i, ToDriver(values[parsed->places[i]]));
  const bool ran = query.exec();
  LockWaitOver();
  if (!ran) Fail("Erro no banco de dados", query);
  return query;
}

// Puts named values in the order Run() expects, first appearance first. The keys of `values` must
// be in upper case, since the look-up folds the name and not the key. The order is taken from the
// untranslated text, so it rests on TranslateSql() leaving the names in sequence.
QSqlQuery TADOConnection::Impl::RunNamed(const QString &sql, const QHash<QString, QVariant> &values,
                                         bool forwardOnly) const {
  QStringList distinct;
  for (const QString &n : ToPositional(sql).Names)
    if (!distinct.contains(n, Qt::CaseInsensitive)) distinct << n;
  QVariantList ordered;
  for (const QString &n : distinct) {
    auto it = values.find(n.toUpper());
    if (it == values.end()) throw EDatabaseError(Std("Parâmetro sem valor: " + n));
    ordered << it.value();
  }
  return Run(sql, ordered, forwardOnly);
}

QVariant TADOConnection::Impl::LastIdentity() {
  // The dialect decides, not the driver, so an SQLite file reached through ODBC is also asked for
  // last_insert_rowid(). Ask on the connection that inserted, before another insert replaces the
  // value.
  return Scalar(dialect == SqlDialect::SQLite ? "select last_insert_rowid()" : "select SCOPE_IDENTITY()", {});
}

// Rewrites the data-link property names as ODBC attributes. With SSPI the login is the system
// user's, and no user or password is written.
QString SqlServerOdbcConnectionString(const TDataLink &link, const QString &driver) {
  QString text = "DRIVER={" + driver + "};SERVER=" + OdbcValue(link.Value("Data Source")) + ";";
  if (link.Has("Initial Catalog")) text += "DATABASE=" + OdbcValue(link.Value("Initial Catalog")) + ";";
  if (link.Value("Integrated Security").compare("SSPI", Qt::CaseInsensitive) == 0)
    text += "Trusted_Connection=yes;";
  else
    text += "UID=" + OdbcValue(link.Value("User ID")) + ";PWD=" + OdbcValue(link.Value("Password")) + ";";
  // Written when the link mentions encryption at all; otherwise the attribute is left out and the
  // driver's own default applies.
  if (link.Has("Use Encryption for Data"))
    text += QString("Encrypt=") + (IsTrue(link.Value("Use Encryption for Data")) ? "yes;" : "no;");
  if (IsTrue(link.Value("Trust Server Certificate"))) text += "TrustServerCertificate=yes;";
  if (link.Has("Application Name")) text += "APP=" + OdbcValue(link.Value("Application Name")) + ";";
  return text;
}

// ---- TADOConnection ----

TADOConnection::TADOConnection(const QString &name) : impl_(std::make_unique<Impl>()) {
  // Qt keeps connections in one registry for the process, by name. The counter keeps two objects
  // with the same label apart, as in pdv-db-1 and pdv-db-2.
  static QAtomicInt counter;
  impl_->name = QStringLiteral("pdv-%1-%2").arg(name.isEmpty() ? QStringLiteral("db") : name).arg(++counter);
}

TADOConnection::~TADOConnection() {
  Close();
  if (QSqlDatabase::contains(impl_->name)) QSqlDatabase::removeDatabase(impl_->name);
}

QString TADOConnection::Name() const { return impl_->name; }
void TADOConnection::SetConnectionString(const QString &text) { impl_->connectionString = text; }
QString TADOConnection::ConnectionString() const { return impl_->connectionString; }
// In seconds. WaitForWriteLock reads it at each turn, so a change reaches an open SQLite
// connection at once, while the driver options built from it in Open() wait for the next opening.
void TADOConnection::SetCommandTimeout(int seconds) { impl_->commandTimeout = seconds; }
int TADOConnection::CommandTimeout() const { return impl_->commandTimeout; }
void TADOConnection::SetRequiredTables(const QStringList &tables) { impl_->requiredTables = tables; }
bool TADOConnection::Connected() const { return impl_->open; }
SqlDialect TADOConnection::Dialect() const { return impl_->dialect; }
bool TADOConnection::InTransaction() const { return impl_->inTransaction; }

void TADOConnection::SetOdbcDriver(const QString &driverName) { OdbcDriverSetting() = driverName; }
QString TADOConnection::OdbcDriver() { return OdbcDriverSetting(); }
void TADOConnection::SetLockWaitWatcher(std::function<void(bool)> watcher) { LockWaitWatcher() = std::move(watcher); }
QString TADOConnection::ProgramFolder() { return QString::fromStdString(ProgramDir().string()); }

// `open` is set near the end, so an exception on the way leaves the object closed and Open() can
// be called again. The checks that refuse a file come before anything here that would write to it.
void TADOConnection::Open() {
  if (impl_->open) return;
  TDataLink link = TDataLink::Parse(impl_->connectionString);
  QString linkFile;  // the data-link file the link was read from, named when its database is refused
  // A text that names a provider is used as it stands; one with just a File Name is a reference,
  // and the real properties are read from that file.
  if (link.Provider.isEmpty() && link.Has("File Name")) {
    linkFile = ResolveInProgramFolder(link.Value("File Name"));
    link = TDataLink::ReadFile(linkFile);
  }
  // An attempt that failed after adding its connection may have left the name registered, and it
  // has to be free before it is added again.
  if (QSqlDatabase::contains(impl_->name)) QSqlDatabase::removeDatabase(impl_->name);

  QSqlDatabase db;
  QString sqliteFile;
  if (link.Provider.compare(EmbeddedProvider, Qt::CaseInsensitive) == 0) {
    QString file = ResolveInProgramFolder(link.Value("Data Source"));
    if (file.isEmpty()) throw EDatabaseError("O arquivo de conexão não indica o arquivo do banco (Data Source).");
    sqliteFile = file;
    db = QSqlDatabase::addDatabase("QSQLITE", impl_->name);
    db.setDatabaseName(file);
    // In milliseconds, so 30 seconds is written as 30000. It covers the reads made before the busy
    // handler replaces it further down.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(impl_->commandTimeout * 1000));
    impl_->odbc = false;
    impl_->dialect = SqlDialect::SQLite;
  } else if (IsSqlServerProvider(link.Provider)) {
    QString driver = OdbcDriver();
    QString text = "DRIVER={" + driver + "};";
    // With an SQLite ODBC driver the Data Source is a file, although the provider names SQL
    // Server. `odbc` and the SQLite dialect then hold together: the SQL is SQLite's, but there is
    // no native handle and statements go through Run().
    if (driver.contains("SQLite", Qt::CaseInsensitive)) {
      sqliteFile = ResolveInProgramFolder(link.Value("Data Source"));
      text += "Database=" + OdbcValue(sqliteFile) +
              QStringLiteral(";Timeout=%1;").arg(impl_->commandTimeout * 1000);
      impl_->dialect = SqlDialect::SQLite;
    } else {
      text = SqlServerOdbcConnectionString(link, driver);
      impl_->dialect = SqlDialect::SqlServer;
    }
    db = QSqlDatabase::addDatabase("QODBC", impl_->name);
    db.setDatabaseName(text);
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(impl_->commandTimeout));
    impl_->odbc = true;
  } else {
    throw EDatabaseError(Std("Provedor de banco de dados não suportado: " + link.Provider));
  }
  // Ends in an exception, so nothing after a call to it runs. `db` is emptied first because Qt
  // expects no QSqlDatabase copies to be left when a connection is removed.
  const auto recusar = [&] {
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(impl_->name);
    const QString onde = linkFile.isEmpty() ? QString() : " indicado em " + QFileInfo(linkFile).fileName();
    throw EDatabaseError(Std("O arquivo \"" + sqliteFile + "\"" + onde + " não é um banco de dados do caixa."));
  };
  // SQLite would take any other file (an empty one, a printer's file, a database's log) for a new database and
  // write one over it: such a file is left as it is and the open refused, naming it.
  if (!sqliteFile.isEmpty() && sqliteFile != ":memory:" && !MayOpenAsDatabase(sqliteFile.toStdString())) recusar();
  if (!db.open()) {
    // The driver's message only: the connection text carries the password.
    QString detail = db.lastError().driverText() + " " + db.lastError().databaseText();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(impl_->name);
    throw EDatabaseError(Std("Não foi possível conectar ao banco de dados: " + detail.trimmed()));
  }
  // Another program's database is refused as it is: opening it has only read it so far, and the switch to
  // the write-ahead log below would rewrite its header.
  if (impl_->dialect == SqlDialect::SQLite && !impl_->requiredTables.isEmpty()) {
    QString erro;
    const bool doCaixa = HoldsTablesOrNone(db, impl_->requiredTables, erro);
    if (!erro.isEmpty()) {
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(impl_->name);
      throw EDatabaseError(Std("Não foi possível conectar ao banco de dados: " + erro));
    }
    if (!doCaixa) recusar();
  }
  impl_->ForgetStatements();
  impl_->sqlite = nullptr;
  impl_->nameCollation = false;
  if (!impl_->odbc) {
    // The driver returns its handle inside a QVariant, and the type name is checked before the
    // cast. If it does not match, `sqlite` stays null and statements take the driver's path.
    QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
      impl_->sqlite = *static_cast<sqlite3 *const *>(handle.constData());
    impl_->nameCollation = RegisterNameCollation(impl_->sqlite);
    // SQLite functions belong to one handle, so the sums remembered by DefineCurrencySum() are
    // registered again at each opening.
    for (const auto &[nome, regra] : impl_->currencySums) RegisterCurrencySum(impl_->sqlite, nome.c_str(), regra);
    // In place of the driver's plain time-out: the wait can be shown and outlast it (SetLockWaitWatcher).
    if (impl_->sqlite) sqlite3_busy_handler(impl_->sqlite, WaitForWriteLock, impl_.get());
    // Write-ahead log: one sync per commit instead of the rollback journal's several, and the
    // till's other connections keep reading while a sale is written; FULL keeps every commit durable.
    QSqlQuery pragma(db);
    // The journal mode is kept in the file itself, but the synchronous level and cache size below
    // belong to this connection and have to be set at each opening.
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    // The catalogue's pages stay in memory (up to 64 MiB): with SQLite's 2 MiB a search over 100 000 products
    // read every page from the file again, and a barcode look-up two or three.
    pragma.exec(QStringLiteral("PRAGMA cache_size=-65536"));
  }
  impl_->identity.clear();
  if (!sqliteFile.isEmpty() && sqliteFile != ":memory:") {
    // Kept so that Close() unregisters exactly the name registered here; the registry counts
    // connections per file and needs the two calls to pair up.
    impl_->databaseFile = sqliteFile;
    RegisterOpenDatabase(sqliteFile.toStdString());
    std::error_code erro;
    // Resolves links and relative parts, so two connections that reach one file by different names
    // get the same identity. If that fails, the name as given is used.
    const std::filesystem::path canonico = std::filesystem::weakly_canonical(sqliteFile.toStdString(), erro);
    impl_->identity = QString::fromStdString(erro ? sqliteFile.toStdString() : canonico.string());
  } else if (impl_->dialect == SqlDialect::SqlServer) {
    impl_->identity = "SQL Server: " + link.Value("Data Source").trimmed().toLower() + ";" +
                      link.Value("Initial Catalog").trimmed().toLower();
  }
  impl_->open = true;
  impl_->inTransaction = false;
  impl_->durableCommits = true;
  impl_->tables.clear();
}

// Does nothing when already closed, so the destructor can call it freely. A failed rollback is
// ignored: the connection is about to end, and uncommitted work ends with it.
void TADOConnection::Close() {
  if (!impl_->open) return;
  if (impl_->inTransaction) {
    try {
      RollbackTrans();
    } catch (const EDatabaseError &) {
    }
  }
  // The kept statements go first: SQLite will not close a file with statements still prepared.
  impl_->ForgetStatements();
  impl_->sqlite = nullptr;
  {
    // This copy lives in its own block so that it is gone before removeDatabase() runs.
    QSqlDatabase db = impl_->Db();
    db.close();
  }
  QSqlDatabase::removeDatabase(impl_->name);
  impl_->open = false;
  // Comes after the close, so the file stays refused to other uses for as long as SQLite has it
  // open.
  if (!impl_->databaseFile.isEmpty()) UnregisterOpenDatabase(impl_->databaseFile.toStdString());
  impl_->databaseFile.clear();
  impl_->identity.clear();
}

void TADOConnection::BeginTrans() {
  impl_->CheckOpen();
  if (impl_->inTransaction) throw EDatabaseError("Já existe uma transação em andamento nesta conexão.");
  if (impl_->dialect == SqlDialect::SQLite) {
    // A plain BEGIN takes no lock yet; SQLite takes it at the first read or write.
    // BeginTransDrawCode() needs it sooner and starts its transaction differently.
    impl_->Exec("BEGIN", {});
  } else {
    QSqlDatabase db = impl_->Db();
    if (!db.transaction()) throw EDatabaseError(Std("Não foi possível iniciar a transação: " + db.lastError().text()));
  }
  impl_->inTransaction = true;
}

void TADOConnection::CommitTrans() {
  impl_->CheckOpen();
  if (!impl_->inTransaction) throw EDatabaseError("Não há transação em andamento nesta conexão.");
  if (impl_->dialect == SqlDialect::SQLite) {
    impl_->Exec("COMMIT", {});
  } else {
    QSqlDatabase db = impl_->Db();
    if (!db.commit()) throw EDatabaseError(Std("Não foi possível confirmar a transação: " + db.lastError().text()));
  }
  // Reached after a successful commit. If the commit throws, the transaction still counts as open,
  // and the caller can try again or roll back.
  impl_->inTransaction = false;
}

void TADOConnection::RollbackTrans() {
  impl_->CheckOpen();
  if (!impl_->inTransaction) throw EDatabaseError("Não há transação em andamento nesta conexão.");
  // Cleared before the rollback runs: some errors make SQLite undo the transaction by itself, and
  // a ROLLBACK that then fails must not leave the connection looking busy for good.
  impl_->inTransaction = false;
  if (impl_->dialect == SqlDialect::SQLite) {
    impl_->Exec("ROLLBACK", {});
  } else {
    QSqlDatabase db = impl_->Db();
    if (!db.rollback()) throw EDatabaseError(Std("Não foi possível desfazer a transação: " + db.lastError().text()));
  }
}

// Starts a transaction and returns the next free code in it. On success the transaction stays
// open: the caller inserts the row and commits, and until then no other connection can draw the
// same number. `where` is pasted in as SQL, so values belong in `params`.
int64_t TADOConnection::BeginTransDrawCode(const QString &table, const QString &column, const QString &where,
                                           const QVariantList &params) {
  impl_->CheckOpen();
  if (impl_->inTransaction) throw EDatabaseError("Já existe uma transação em andamento nesta conexão.");
  QString sql = "select MAX(" + QuoteIdentifier(column) + ") from " + QuoteIdentifier(table);
  if (impl_->dialect == SqlDialect::SQLite) {
    // IMMEDIATE takes the write lock before the maximum is read. With a plain BEGIN two
    // connections could both read 41 and both go on to use 42.
    impl_->Exec("BEGIN IMMEDIATE", {});
    impl_->inTransaction = true;
  } else {
    BeginTrans();
    // The SQL Server counterpart: the rows read are locked for update and the range is held until
    // the transaction ends. The hint belongs right after the table name, so it is added before the
    // condition.
    sql += " WITH (UPDLOCK, HOLDLOCK)";
  }
  if (!where.isEmpty()) sql += " where " + where;
  try {
    QVariant max = impl_->Scalar(sql, params);
    // MAX over no rows is NULL, so the first code is 1; with a highest code of 41 the result is
    // 42.
    return max.isNull() ? 1 : max.toLongLong() + 1;
  } catch (...) {
    RollbackTrans();
    throw;
  }
}

void TADOConnection::SetDurableCommits(bool durable) {
  impl_->CheckOpen();
  // Elsewhere the request is quietly ignored and DurableCommits() goes on answering true, so
  // callers need not ask which database they have.
  if (impl_->odbc || impl_->dialect != SqlDialect::SQLite) return;
  // SQLite does not accept a change of this setting inside a transaction, so the caller is told
  // here.
  if (impl_->inTransaction) throw EDatabaseError("Não é possível mudar a gravação em disco durante uma transação.");
  // In write-ahead mode NORMAL syncs at checkpoints only; the next FULL commit syncs the log, and with it
  // every commit written before.
  impl_->Exec(durable ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=NORMAL"), {});
  impl_->durableCommits = durable;
}

bool TADOConnection::DurableCommits() const { return impl_->durableCommits; }

// Lets a run of small commits inside a scope skip the sync at each one. A power failure may then
// lose the latest of them, so it suits work that can be repeated. On a closed connection or inside
// a transaction the scope does nothing.
TDeferredCommits::TDeferredCommits(TADOConnection &connection) : connection_(connection) {
  if (!connection_.Connected() || connection_.InTransaction()) return;
  if (connection_.DurableCommits()) connection_.SetDurableCommits(false);
  changed_ = true;  // also when an earlier scope could not bring the setting back
}

// Errors are swallowed because a destructor may run while another exception is already under way,
// and a second one would end the program.
TDeferredCommits::~TDeferredCommits() {
  if (!changed_) return;
  try {
    // A transaction left open by a failure is its owner's to end; the setting comes back with the next scope.
    if (connection_.Connected() && !connection_.InTransaction()) connection_.SetDurableCommits(true);
  } catch (const EDatabaseError &) {
  }
}

int TADOConnection::Execute(const QString &sql, const QVariantList &params) { return impl_->Exec(sql, params); }

QVariant TADOConnection::ExecuteScalar(const QString &sql, const QVariantList &params) {
  return impl_->Scalar(sql, params);
}

bool TADOConnection::TableExists(const QString &table) {
  impl_->CheckOpen();
  if (impl_->dialect == SqlDialect::SQLite)
    return ExecuteScalar("select count(*) from sqlite_master where type = 'table' and name = :PAR1 collate nocase",
                         {table})
               .toInt() > 0;
  // OBJECT_ID gives NULL for an unknown name, and 'U' limits it to user tables, so a view does not
  // count, just as in the SQLite query.
  return !ExecuteScalar("select OBJECT_ID(:PAR1, 'U')", {table}).isNull();
}

// The rule is remembered even with no connection open, and Open() registers it then. Repeating the
// same name and function adds nothing to the list.
bool TADOConnection::DefineCurrencySum(const char *name, Currency (*each)(Currency)) {
  for (const auto &[nome, regra] : impl_->currencySums)
    if (nome == name && regra == each) return impl_->sqlite != nullptr;
  impl_->currencySums.emplace_back(name, each);
  return RegisterCurrencySum(impl_->sqlite, name, each);
}

// Descriptions are cached under the lower-case name until the next Open(), so a table altered
// meanwhile keeps its old description. The reference leads into that cache and must not be held
// across a reopening.
const TTableInfo &TADOConnection::TableInfo(const QString &table) {
  impl_->CheckOpen();
  QString key = table.toLower();
  auto it = impl_->tables.find(key);
  if (it != impl_->tables.end()) return it.value();
  TTableInfo info;
  info.Table = table;
  if (impl_->dialect == SqlDialect::SQLite) {
    QSqlQuery query = impl_->Run("PRAGMA table_info('" + QString(table).replace("'", "''") + "')", {});
    int keyCount = 0;
    while (query.next()) {
      TColumnInfo c;
      c.Name = query.value(1).toString();
      QString declared = query.value(2).toString();
      c.Kind = KindFromDeclaredType(declared);
      // For "VARCHAR(60)" the brackets are at 7 and 10, so two characters are taken from 8 and
      // Size becomes 60. A comma, if there is one, ends the number earlier.
      int open = declared.indexOf('('), comma = declared.indexOf(',', open), close = declared.indexOf(')', open);
      if (c.Kind == TColumnKind::Text && open > 0 && close > open)
        c.Size = declared.mid(open + 1, (comma > 0 ? comma : close) - open - 1).trimmed().toInt();
      c.Key = query.value(5).toInt() > 0;
      if (c.Key) {
        ++keyCount;
        // SQLite numbers rows by itself for a sole key declared exactly INTEGER; "INT" does not
        // count. The check on `keyCount` below withdraws the mark when the key has several
        // columns.
        if (declared.compare("INTEGER", Qt::CaseInsensitive) == 0) c.Identity = true;
      }
      info.Columns.push_back(c);
    }
    if (keyCount != 1)
      for (TColumnInfo &c : info.Columns) c.Identity = false;
  } else {
    QSqlQuery query = impl_->Run(
        "select c.name, t.name, c.max_length, c.is_identity, "
        "case when exists (select 1 from sys.index_columns ic join sys.indexes i on i.object_id = ic.object_id "
        "and i.index_id = ic.index_id where i.is_primary_key = 1 and ic.object_id = c.object_id "
        "and ic.column_id = c.column_id) then 1 else 0 end "
        "from sys.columns c join sys.types t on t.user_type_id = c.user_type_id "
        "where c.object_id = OBJECT_ID(:PAR1) order by c.column_id",
        {table});
    while (query.next()) {
      TColumnInfo c;
      c.Name = query.value(0).toString();
      QString type = query.value(1).toString();
      c.Kind = KindFromDeclaredType(type);
      // SQL Server gives the length in bytes. The types starting with "n" use two per character,
      // so nvarchar(60) reports 120 and Size becomes 60. A "max" column reports -1 and leaves Size
      // as it was.
      int length = query.value(2).toInt();
      if (c.Kind == TColumnKind::Text && length > 0)
        c.Size = type.startsWith('n', Qt::CaseInsensitive) ? length / 2 : length;
      c.Identity = query.value(3).toInt() != 0;
      c.Key = query.value(4).toInt() != 0;
      info.Columns.push_back(c);
    }
  }
  // Neither query fails for an unknown table; it just returns no rows. Throwing here also keeps
  // the empty description out of the cache, so a table created later is found.
  if (info.Columns.empty()) throw EDatabaseError(Std("Tabela não encontrada no banco de dados: " + table));
  for (const TColumnInfo &c : info.Columns)
    if (c.Identity) info.IdentityColumn = c.Name;
  info.Index();
  // Older back-office tables carry an identity column without declaring a primary key: it is the key.
  if (!info.HasKey() && !info.IdentityColumn.isEmpty())
    for (TColumnInfo &c : info.Columns) c.Key = c.Identity;
  return impl_->tables.insert(key, info).value();
}
