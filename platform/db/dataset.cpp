// Datasets: run-time SQL with bound parameters, rows in memory, navigation, edits written back by key.
#include "platform/db/dataset.h"
#include "platform/db/dataset_watch.h"
#include "platform/db/dataset_key.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <sqlite3.h>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/connection_private.h"
#include "platform/db/currency_variant.h"
#include "platform/db/db_error.h"

namespace {

// toStdString gives UTF-8, so the accented letters of the messages below reach the exception
// whole.
std::string Std(const QString &text) { return text.toStdString(); }

// A new number for a row each time its values may change; never repeats within the program.
uint64_t NextRowVersion() {
  // Atomic, so rows built on different threads cannot draw the same number. The first number
  // handed out is 1, which leaves 0 free for RowVersion to mean "no current row".
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

// The three vectors run parallel to Impl::fields: index i is the same column in each, and `values`
// and `modified` must keep the length of `fields`. Copying a Row copies its version too, so code
// that puts an old copy back has to draw a new number itself, as Cancel does.
struct Row {
  std::vector<QVariant> values;
  // The values as read or last posted; empty while they are still `values` (copied on the first change).
  std::vector<QVariant> original;
  // Set by an assignment even when the new value equals the old one; PostUpdate writes just the
  // flagged columns.
  std::vector<bool> modified;
  uint64_t version = NextRowVersion();
};

using FieldDef = TResultColumn;

// The Qt driver's type of a declared column type, as its record reports it.
TColumnKind KindFromSqliteDeclared(const QString &declared) {
  // Whole names are compared, except for "numeric", which may carry a precision: "numeric(12,2)"
  // gives Float. A declaration that is not listed, such as "varchar(20)", ends as Text.
  const QString t = declared.toLower();
  if (t == u"integer" || t == u"int") return TColumnKind::Integer;
  if (t == u"double" || t == u"float" || t == u"real" || t.startsWith(u"numeric")) return TColumnKind::Float;
  if (t == u"blob") return TColumnKind::Blob;
  if (t == u"boolean" || t == u"bool") return TColumnKind::Integer;
  return TColumnKind::Text;
}

// Same, for an expression column, from its value in the first row (none: unknown).
TColumnKind KindFromSqliteValue(sqlite3_stmt *stmt, int column, bool hasRow) {
  // SQLite defines a column's type only while the statement stands on a row, so without one there
  // is nothing to ask. A NULL in the first row also gives Other, through the default below.
  if (!hasRow) return TColumnKind::Other;
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return TColumnKind::Integer;
    case SQLITE_FLOAT: return TColumnKind::Float;
    case SQLITE_BLOB: return TColumnKind::Blob;
    case SQLITE_TEXT: return TColumnKind::Text;
    default: return TColumnKind::Other;
  }
}

// fromUtf16 copies the text, so the result outlives SQLite's own buffer. SQLite returns null for
// the declared type of an expression, and that becomes an empty string.
QString Utf16(const void *text) { return text ? QString::fromUtf16(static_cast<const char16_t *>(text)) : QString(); }

// The one table a "select … from T …" text reads, when it reads exactly one.
QString BaseTable(const QString &sql) {
  // The first group takes the table's name, the second a comma or join word right after it. "from
  // A, B" and "from A join B" fill the second group and yield no table; "from dbo.Clientes where"
  // leaves it empty and yields "Clientes".
  static const QRegularExpression from(
      R"(\bfrom\s+(\[[^\]]+\]|"[^"]+"|[A-Za-z_][\w.]*)\s*(,|\bjoin\b|\bcross\b|\binner\b|\bleft\b|\bright\b|\bouter\b)?)",
      QRegularExpression::CaseInsensitiveOption);
  // An empty result makes the dataset read-only, because CheckUpdatable demands a base table. Text
  // that opens with anything but "select" ends here.
  if (!sql.trimmed().startsWith("select", Qt::CaseInsensitive)) return {};
  auto match = from.match(sql);
  if (!match.hasMatch() || !match.captured(2).isEmpty()) return {};
  QString name = match.captured(1);
  // Brackets or quotes come off before the schema is cut: [Itens] becomes Itens, and dbo.Itens
  // keeps what follows its last dot.
  if (name.startsWith('[') || name.startsWith('"')) name = name.mid(1, name.size() - 2);
  int dot = name.lastIndexOf('.');
  return dot >= 0 ? name.mid(dot + 1) : name;
}

// Looks at the type held, not at the content: the text "12" is no number here. AsString uses this
// to pick a number format and Locate to pick a numeric comparison.
bool IsNumberVariant(const QVariant &v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short: return true;
    default: return IsCurrencyVariant(v);
  }
}

QString TrimDecimal(QString text) {
  // Zeros are cut only after a decimal comma: "12,5000" becomes "12,5" and "100,0000" becomes
  // "100", while a plain "100" keeps its zeros.
  if (text.contains(',')) {
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith(',')) text.chop(1);
  }
  return text;
}

// Case and outer blanks do not count, so " sim" is true. Text outside the list is false, including
// the empty text and "2".
bool TextIsTrue(const QString &text) {
  static const QStringList yes = {"Sim", "S", "True", "T", "1", "Yes", "Y", "-1"};
  return yes.contains(text.trimmed(), Qt::CaseInsensitive);
}

}  // namespace

// The whole state of a query. TField and TParameter hold just the query and an index and come back
// here for every read or write. Open fills `fields` and `rows`; SetCell changes the current row in
// memory; Post turns that row into an insert or update through PostInsert or PostUpdate, and only
// then does the state return to dsBrowse. `current` is the zero-based cursor, -1 when there are no
// rows, and must be moved along with each insertion into or removal from `rows`.
struct TADOQuery::Impl {
  // The way back to the public object, whose AfterScroll event and Post the helpers below call.
  TADOQuery *self = nullptr;
  // Not owned: the query never deletes it. While it is null, Conn() throws.
  TADOConnection *connection = nullptr;
  QString name;
  QString sql;
  QStringList paramNames;  // distinct, as written
  std::vector<QVariant> paramValues;
  // Tells a parameter never given from one given as null: NamedParams refuses the first and passes
  // on the second.
  std::vector<bool> paramSet;

  bool active = false;
  TDataSetState state = TDataSetState::dsInactive;
  std::vector<FieldDef> fields;
  std::uint64_t fieldsShape = 0;  // the statement shape `fields` was taken from; 0 when from none
  QHash<QString, int> fieldIndex;       // lower-case name -> column (the last of that name)
  QHash<QString, int> fieldIndexExact;  // the names as the result has them -> the same column
  std::vector<Row> rows;
  // Stays on the last row when Next runs off the end; only `eof` records that.
  int current = -1;
  bool eof = true;
  bool bof = true;
  // Full copy of the row taken by Edit and put back by Cancel. It has meaning only in dsEdit.
  Row backup;
  // Where the cursor stood before Append or Insert, so that Cancel can return there.
  int positionBeforeInsert = -1;
  // Empty when the result cannot be tied to one known table; the dataset can then be read but not
  // changed.
  QString baseTable;
  // Called by Post with false before the row is written and with true once it has been.
  std::function<void(TADOQuery &, bool)> postWatcher;

  TADOConnection &Conn() const {
    if (!connection) throw EDatabaseError(Std("O conjunto de dados " + name + " não tem conexão."));
    return *connection;
  }
  void CheckActive() const {
    if (!active) throw EDatabaseError(Std("O conjunto de dados " + name + " está fechado."));
  }
  void CheckEditing() const {
    if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert)
      throw EDatabaseError(Std("O conjunto de dados " + name + " não está em modo de edição ou inserção."));
  }
  void CheckUpdatable() const {
    CheckActive();
    if (baseTable.isEmpty()) throw EDatabaseError(Std("O conjunto de dados " + name + " não pode ser alterado."));
  }
  // The handler may move, close or reopen this dataset, so callers finish setting cursor, state
  // and flags first and use nothing of the row afterwards.
  void Scrolled() {
    if (self->AfterScroll) self->AfterScroll(*self);
  }
  // Moving off a row posts its pending changes first. If that Post throws, the move does not take
  // place and the dataset stays in edit or insert mode on the same row.
  void CheckBrowseMode() {
    if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) self->Post();
  }
  // Keys are upper-cased so that ":id" and ":ID" are one parameter. OpenKept searches this hash
  // with the statement's own names, which therefore have to be in upper case as well.
  QHash<QString, QVariant> NamedParams() const {
    QHash<QString, QVariant> values;
    for (int i = 0; i < paramNames.size(); ++i) {
      if (!paramSet[i]) throw EDatabaseError(Std("Parâmetro sem valor: " + paramNames[i] + " (" + name + ")"));
      values.insert(paramNames[i].toUpper(), paramValues[i]);
    }
    return values;
  }
  // The exact spelling is tried first, which spares building a lower-case copy on repeated reads.
  // Both hashes lead to the same column, and -1 means there is no such field.
  int IndexOf(const QString &field) const {
    auto exact = fieldIndexExact.constFind(field);
    if (exact != fieldIndexExact.constEnd()) return exact.value();
    return fieldIndex.value(field.toLower(), -1);
  }
  // An open dataset with no current row reads as null in every field instead of failing; a closed
  // one throws. The reference points into `rows` and is good only until the rows or the cell
  // change.
  const QVariant &Cell(int index) const {
    static const QVariant null;
    CheckActive();
    if (current < 0 || current >= static_cast<int>(rows.size())) return null;
    return rows[current].values[index];
  }
  void SetCell(int index, const QVariant &value) {
    CheckActive();
    CheckEditing();
    Row &row = rows[current];
    // Copied before the first change only. A cell read as 5 and set to 6 and then 7 keeps 5 here,
    // and 5 is what Criteria must search for. Rows from NewRow already have this vector filled
    // with nulls, so nothing is copied for them.
    if (row.original.empty()) row.original = row.values;
    row.values[index] = value;
    row.modified[index] = true;
    row.version = NextRowVersion();
  }

  // WHERE text and values that find the row as it was read.
  QString Criteria(const Row &row, QVariantList &values, bool &byKey) {
    // Two ways to find the row: by the table's key when the result carries all of its columns,
    // otherwise by each non-blob column that belongs to the table. `values` may already hold the
    // caller's SET values; the conditions are appended after them.
    const TTableInfo &info = Conn().TableInfo(baseTable);
    std::vector<int> keyFields;
    bool allKeysPresent = info.HasKey();
    for (const TColumnInfo &c : info.Columns) {
      if (!c.Key) continue;
      int i = IndexOf(c.Name);
      if (i < 0) allKeysPresent = false;
      else keyFields.push_back(i);
    }
    // False warns the caller that several rows may fit the condition, so the statement must limit
    // itself to one.
    byKey = allKeysPresent && !keyFields.empty();
    if (!byKey) {
      // Part of a key is dropped rather than used alone, since it could fit other records too.
      // Blobs are left out of the comparison.
      keyFields.clear();
      for (int i = 0; i < static_cast<int>(fields.size()); ++i)
        if (fields[i].inTable && fields[i].kind != TColumnKind::Blob) keyFields.push_back(i);
    }
    QStringList parts;
    for (int i : keyFields) {
      // The values as read, not as edited: the database still holds the old ones, even for a key
      // column that is being changed.
      const QVariant &v = row.original.empty() ? row.values[i] : row.original[i];
      // In SQL "= null" is never true, so a null needs its own test and takes no parameter.
      if (v.isNull()) {
        parts << QuoteIdentifier(fields[i].name) + " is null";
      } else if (fields[i].kind == TColumnKind::Float) {
        // A float read back as text may not convert to the very same double: match within a hair.
        double x = IsCurrencyVariant(v) ? v.value<Currency>().ToDouble() : v.toDouble();
        // The margin grows with the number but never falls below 1e-9: for 2.5 it is 1e-9, for
        // 5,000,000 it is 5e-6.
        double eps = std::max(std::abs(x) * 1e-12, 1e-9);
        // Markers are numbered by their place in `values`: with two SET values already there, the
        // bounds are :K2 and :K3. Both names must be built before the two values are appended
        // below.
        parts << QuoteIdentifier(fields[i].name) + " between :K" + QString::number(values.size()) + " and :K" +
                     QString::number(values.size() + 1);
        values << x - eps << x + eps;
      } else {
        parts << QuoteIdentifier(fields[i].name) + " = :K" + QString::number(values.size());
        values << v;
      }
    }
    return parts.join(" and ");
  }

  // Open on the connection's kept SQLite statement: the same fields and values as the
  // driver's path, with the shape of the result worked out once per text.
  void OpenKept(TStatement &statement, sqlite3_stmt *stmt) {
    // Taken first, so a parameter without a value throws before the statement is touched.
    QHash<QString, QVariant> named = NamedParams();
    QVariantList ordered;
    ordered.reserve(statement.distinct.size());
    // The values are laid out in the order of the statement's distinct names, each once, which is
    // the order handed to Bind.
    for (const QString &n : statement.distinct) {
      auto it = named.constFind(n);
      if (it == named.constEnd()) throw EDatabaseError(Std("Parâmetro sem valor: " + n));
      ordered << it.value();
    }
    {
      // Reset before the scroll event, which may run the same text again.
      TStatementInUse use(statement, stmt);
      ReadKept(statement, stmt, ordered);
    }
    Opened();
  }

  void ReadKept(TStatement &statement, sqlite3_stmt *stmt, const QVariantList &ordered) {
    auto &conn = Conn().Private();
    conn.Bind(statement, stmt, ordered);
    // The first step comes before any look at the columns: an expression's kind can be told only
    // from a row, and SQLite may prepare the statement anew on this step if the tables have
    // changed.
    bool hasRow = conn.Step(stmt);
    const int count = sqlite3_column_count(stmt);
    // No columns means a command, not a query. It has already been executed by the step above, so
    // the exception reports the misuse and does not take the effect back.
    if (count == 0) {
      while (hasRow) hasRow = conn.Step(stmt);
      throw EDatabaseError(Std("O comando de " + name + " não retorna registros."));
    }
    // Worked out again while the table was not found last time, or when the column count differs,
    // as with "select *" after a column was added.
    if (!statement.shapeKnown || static_cast<int>(statement.columns.size()) != count) Shape(statement, stmt, hasRow);
    baseTable = statement.baseTable;
    // A look-up opened again and again on one text keeps its columns instead of copying them each time.
    if (fieldsShape == 0 || fieldsShape != statement.shapeId) {
      fields = statement.columns;
      fieldIndex = statement.columnIndex;
      fieldIndexExact = statement.columnIndexExact;
      fieldsShape = statement.shapeId;
    }
    // Repeated at each opening because the first row decides: a sum over nothing is null and gives
    // Other, the next run may give Float. It must precede the reading of values, as SQLite leaves
    // a column's type undefined once a conversion has taken place.
    for (int i = 0; i < count; ++i)
      if (fields[i].kindFromRow) fields[i].kind = KindFromSqliteValue(stmt, i, hasRow);
    rows.clear();
    // The first row is already under the statement, so each turn reads and then steps. A row has
    // to be taken in full before the step, which replaces its columns.
    while (hasRow) {
      Row row;
      row.values.reserve(count);
      for (int i = 0; i < count; ++i) row.values.push_back(TADOConnection::Impl::ColumnValue(stmt, i));
      row.modified.assign(count, false);
      rows.push_back(std::move(row));
      hasRow = conn.Step(stmt);
    }
  }

  // Fills the statement's description of its result, which later openings of the same text share.
  // The kind of each column comes from the first source that knows it: the table's description,
  // then the declared type, then the value in the first row.
  void Shape(TStatement &statement, sqlite3_stmt *stmt, bool hasRow) {
    if (!statement.baseTableKnown) {
      statement.baseTable = BaseTable(sql);
      statement.baseTableKnown = true;
    }
    QString table = statement.baseTable;
    const TTableInfo *info = nullptr;
    bool known = true;
    if (!table.isEmpty()) {
      try {
        info = &Conn().TableInfo(table);
      } catch (const EDatabaseError &) {
        // Without its description the table cannot be written back to, so this opening goes on as
        // read-only.
        table.clear();
        known = false;  // the table may be created later: worked out again next time
      }
    }
    const int count = sqlite3_column_count(stmt);
    std::vector<FieldDef> columns;
    QHash<QString, int> index;
    for (int i = 0; i < count; ++i) {
      FieldDef f;
      // Quotes are removed so that the name can match the table's column and the names callers ask
      // for.
      f.name = Utf16(sqlite3_column_name16(stmt, i)).remove(u'"');
      const TColumnInfo *column = info ? info->Find(f.name) : nullptr;
      if (column) {
        f.kind = column->Kind;
        f.size = column->Size;
        f.inTable = true;
        f.identity = column->Identity;
      } else {
        QString declared = Utf16(sqlite3_column_decltype16(stmt, i));
        // SQLite gives a declared type only to columns taken straight from a table; an expression
        // has none and is marked so that ReadKept looks at its value each time.
        if (declared.isEmpty()) {
          f.kindFromRow = true;
          f.kind = KindFromSqliteValue(stmt, i, hasRow);
        } else {
          f.kind = KindFromSqliteDeclared(declared);
        }
      }
      // insert replaces an earlier entry, so for "select a.id, b.id" the name "id" leads to column
      // 1, the last one.
      index.insert(f.name.toLower(), i);
      columns.push_back(f);
    }
    statement.baseTable = table;
    statement.baseTableKnown = known;
    statement.columns = std::move(columns);
    statement.columnIndexExact.clear();
    // The position comes from the lower-case index, so names that differ only in case, such as
    // "Id" and "ID", lead to one column whichever way they are looked up.
    for (const FieldDef &f : statement.columns) statement.columnIndexExact.insert(f.name, index.value(f.name.toLower()));
    statement.columnIndex = std::move(index);
    statement.shapeKnown = known;
    static std::atomic<std::uint64_t> formas{0};
    // Numbering starts at 1, as 0 stands for "no shape". A new number on each pass makes datasets
    // that hold the former columns copy the new ones in ReadKept.
    statement.shapeId = ++formas;
  }

  // Both `bof` and `eof` are true for an empty result; otherwise only `bof` is. The event comes
  // last, when the dataset is fully open.
  void Opened() {
    active = true;
    state = TDataSetState::dsBrowse;
    current = rows.empty() ? -1 : 0;
    bof = true;
    eof = rows.empty();
    if (!rows.empty()) Scrolled();
  }

  QVariant ReadBackIdentity(QSqlQuery &query) const {
    // A batch may yield several results. Those that are not selects or have no row are passed
    // over, and the first row found gives the value; with none the answer is a null variant.
    do {
      if (query.isSelect() && query.next()) return query.value(0);
    } while (query.nextResult());
    return {};
  }

  void PostInsert(Row &row) {
    const TTableInfo &info = Conn().TableInfo(baseTable);
    QStringList columns, marks;
    QVariantList values;
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
      // A null is left out rather than written, so the column's default in the database can apply.
      // Identity columns are filled by the database itself.
      if (!fields[i].inTable || fields[i].identity || row.values[i].isNull()) continue;
      columns << QuoteIdentifier(fields[i].name);
      // Numbered by the values kept, not by the column: if only columns 1 and 3 are written, they
      // get :V0 and :V1.
      marks << ":V" + QString::number(values.size());
      values << row.values[i];
    }
    // A column list cannot be empty in SQL, so a row with nothing filled in takes this other form.
    QString text = columns.isEmpty() ? "insert into " + QuoteIdentifier(baseTable) + " default values"
                                     : "insert into " + QuoteIdentifier(baseTable) + " (" + columns.join(", ") +
                                           ") values (" + marks.join(", ") + ")";
    auto &conn = Conn().Private();
    QVariant identity;
    if (conn.dialect == SqlDialect::SqlServer && !info.IdentityColumn.isEmpty()) {
      // The identity must be read in the same batch: SCOPE_IDENTITY() of a later batch is null.
      QSqlQuery query = conn.Run("SET NOCOUNT ON; " + text + "; select SCOPE_IDENTITY()", values);
      identity = ReadBackIdentity(query);
    } else {
      conn.Exec(text, values);
      if (!info.IdentityColumn.isEmpty()) identity = conn.LastIdentity();
    }
    if (!info.IdentityColumn.isEmpty()) {
      int i = IndexOf(info.IdentityColumn);
      // SCOPE_IDENTITY() is a numeric, not an integer, in SQL Server; converting it keeps the cell
      // the same type for both databases. If the result does not include the identity column there
      // is no cell to fill.
      if (i >= 0) row.values[i] = identity.isNull() ? identity : QVariant(identity.toLongLong());
    }
  }

  void PostUpdate(Row &row) {
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
      // Writing only the touched columns leaves alone what other users changed in the rest of the
      // record.
      if (!row.modified[i] || !fields[i].inTable || fields[i].identity) continue;
      sets << QuoteIdentifier(fields[i].name) + " = :V" + QString::number(values.size());
      values << row.values[i];
    }
    // Nothing to write: no SQL is sent, and Post ends normally.
    if (sets.isEmpty()) return;
    bool byKey = false;
    // Has to follow the SET list, because the condition's markers continue its numbering in the
    // same `values`.
    QString where = Criteria(row, values, byKey);
    auto &conn = Conn().Private();
    QString table = QuoteIdentifier(baseTable);
    QString text;
    // With the full key the condition suffices. Without it identical records could all match, so
    // the update is held to one: through rowid in SQLite, with top (1) in SQL Server.
    if (byKey)
      text = "update " + table + " set " + sets.join(", ") + " where " + where;
    else if (conn.dialect == SqlDialect::SQLite)
      text = "update " + table + " set " + sets.join(", ") + " where rowid = (select rowid from " + table +
             " where " + where + " limit 1)";
    else
      text = "update top (1) " + table + " set " + sets.join(", ") + " where " + where;
    // No record matched the values as read. The exception leaves Post before it clears anything,
    // so the edit is still pending and can be cancelled.
    if (conn.Exec(text, values) == 0)
      throw EDatabaseError(
          "Registro não localizado para gravação: ele foi alterado ou excluído por outro usuário.");
  }

  // Finds the record as PostUpdate does, with the same limit of one when there is no full key.
  // Only the database is changed here; Delete removes the row from memory after this returns.
  void DeleteRow(const Row &row) {
    QVariantList values;
    bool byKey = false;
    QString where = Criteria(row, values, byKey);
    auto &conn = Conn().Private();
    QString table = QuoteIdentifier(baseTable);
    QString text;
    if (byKey)
      text = "delete from " + table + " where " + where;
    else if (conn.dialect == SqlDialect::SQLite)
      text = "delete from " + table + " where rowid = (select rowid from " + table + " where " + where + " limit 1)";
    else
      text = "delete top (1) from " + table + " where " + where;
    if (conn.Exec(text, values) == 0)
      throw EDatabaseError("Registro não localizado para exclusão: ele foi alterado ou excluído por outro usuário.");
  }

  // A value set on a column that is not the table's (a computed one) cannot be written.
  void CheckWritable(const Row &row) const {
    // Checked before any SQL goes out, because PostInsert and PostUpdate skip such columns and the
    // value would be lost without a word.
    for (size_t i = 0; i < fields.size(); ++i)
      if (row.modified[i] && !fields[i].inTable)
        throw EDatabaseError(Std("O campo " + fields[i].name + " de " + name + " não é uma coluna da tabela " +
                                 baseTable + " e não pode ser gravado."));
  }

  // `original` is filled with nulls rather than left empty, so SetCell does not take a copy for a
  // row that was never read.
  Row NewRow() const {
    Row row;
    row.values.assign(fields.size(), QVariant());
    row.original.assign(fields.size(), QVariant());
    row.modified.assign(fields.size(), false);
    return row;
  }
};

// ---- TField ----

QString TField::FieldName() const { return dataSet_->Private().fields[index_].name; }
bool TField::IsNull() const { return dataSet_->Private().Cell(index_).isNull(); }
// Comes from the column and not from a row, so it also answers on an empty dataset.
bool TField::AutoIncrement() const { return dataSet_->Private().fields[index_].identity; }

QVariant TField::Value() const {
  const QVariant &raw = dataSet_->Private().Cell(index_);
  if (raw.isNull()) return {};
  // The stored value is brought to one type per kind, whatever the driver delivered. Decimal comes
  // out as a double; AsCurrency is the way to get it as Currency.
  switch (dataSet_->Private().fields[index_].kind) {
    case TColumnKind::DateTime: return AsDateTime();
    case TColumnKind::Decimal:
    case TColumnKind::Float: return AsFloat();
    case TColumnKind::Integer: return QVariant(static_cast<qlonglong>(AsLargeInt()));
    default: return IsCurrencyVariant(raw) ? QVariant(raw.value<Currency>().ToDouble()) : raw;
  }
}

QString TField::AsString() const {
  const QVariant &raw = dataSet_->Private().Cell(index_);
  if (raw.isNull()) return {};
  TColumnKind kind = dataSet_->Private().fields[index_].kind;
  // A computed column may have no kind yet hold a number; treated as Float, it is printed with a
  // decimal comma like the others.
  if (kind == TColumnKind::Other && IsNumberVariant(raw)) kind = TColumnKind::Float;
  switch (kind) {
    case TColumnKind::DateTime: {
      QDateTime value = AsDateTime();
      if (!value.isValid()) return raw.toString();
      // Midnight is taken to mean that there is no time part, so only the date is shown.
      return value.time() == QTime(0, 0) ? value.toString("dd/MM/yyyy") : value.toString("dd/MM/yyyy HH:mm:ss");
    }
    case TColumnKind::Decimal:
      return TrimDecimal(QString::fromStdString(AsCurrency().FormatBR(4, false)));
    case TColumnKind::Float:
      if (IsCurrencyVariant(raw)) return TrimDecimal(QString::fromStdString(raw.value<Currency>().FormatBR(4, false)));
      // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 prints as "0,3".
      return QString::number(AsFloat(), 'g', 15).replace('.', ',');
    case TColumnKind::Integer: return QString::number(AsLargeInt());
    default: return raw.toString();
  }
}

int64_t TField::AsLargeInt() const {
  const QVariant &raw = dataSet_->Private().Cell(index_);
  if (raw.isNull()) return 0;
  // Rounded to whole units first, so the division by Scale has no fraction left to cut off.
  if (IsCurrencyVariant(raw)) return raw.value<Currency>().Round(0, RoundingMode::RoundHalfUp).Raw() / Currency::Scale;
  if (raw.metaType().id() == QMetaType::QString) {
    bool ok = false;
    QString text = raw.toString().trimmed();
    // The integer reading goes first because a double cannot hold every integer above 2^53. "12.6"
    // fails here and goes through the double below, giving 13; "abc" fails both and throws.
    qlonglong value = text.toLongLong(&ok);
    if (ok) return value;
    double d = text.toDouble(&ok);
    if (ok) return std::llround(d);
    throw EDatabaseError(Std("'" + text + "' não é um valor inteiro válido (campo " + FieldName() + ")."));
  }
  if (raw.metaType().id() == QMetaType::Double || raw.metaType().id() == QMetaType::Float)
    return std::llround(raw.toDouble());
  return raw.toLongLong();
}

// Narrowed to int: numbers beyond 2147483647 need AsLargeInt.
int TField::AsInteger() const { return static_cast<int>(AsLargeInt()); }

double TField::AsFloat() const {
  const QVariant &raw = dataSet_->Private().Cell(index_);
  if (raw.isNull()) return 0;
  if (IsCurrencyVariant(raw)) return raw.value<Currency>().ToDouble();
  if (raw.metaType().id() == QMetaType::QString) {
    bool ok = false;
    // The dot form is tried before the Brazilian one, so the text "1.234" reads as a little over
    // one. "1.234,5" is not a number in this form and goes on to ParseBR.
    double value = raw.toString().trimmed().toDouble(&ok);
    if (ok) return value;
    auto br = Currency::ParseBR(raw.toString().toStdString());
    if (br) return br->ToDouble();
    throw EDatabaseError(Std("'" + raw.toString() + "' não é um número válido (campo " + FieldName() + ")."));
  }
  return raw.toDouble();
}

Currency TField::AsCurrency() const {
  const QVariant &raw = dataSet_->Private().Cell(index_);
  if (raw.isNull()) return Currency();
  if (IsCurrencyVariant(raw)) return raw.value<Currency>();
  switch (raw.metaType().id()) {
    case QMetaType::QString: {
      std::string text = raw.toString().trimmed().toStdString();
      // Same order as in AsFloat: the dot form first, then the comma form.
      if (auto dot = Currency::ParseDot(text)) return *dot;
      if (auto br = Currency::ParseBR(text)) return *br;
      // Exponent forms ("1e-05") as some drivers print small floats.
      bool ok = false;
      double value = raw.toString().toDouble(&ok);
      if (ok) return Currency::FromDouble(value, RoundingMode::RoundHalfEven);
      throw EDatabaseError(Std("'" + raw.toString() + "' não é um valor válido (campo " + FieldName() + ")."));
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    // Integers go straight to Currency without passing through a double, which could not hold the
    // largest ones exactly.
    case QMetaType::Short: return Currency::FromInt(raw.toLongLong());
    default: return Currency::FromDouble(raw.toDouble(), RoundingMode::RoundHalfEven);
  }
}

QDateTime TField::AsDateTime() const {
  const QVariant &raw = dataSet_->Private().Cell(index_);
  if (raw.isNull()) return {};
  switch (raw.metaType().id()) {
    case QMetaType::QDateTime: return raw.toDateTime();
    // A plain date becomes midnight of that day, which AsString then prints without a time.
    case QMetaType::QDate: return QDateTime(raw.toDate(), QTime(0, 0));
    case QMetaType::QString: {
      QDateTime value = ParseDbDateTime(raw.toString());
      if (!value.isValid())
        throw EDatabaseError(Std("'" + raw.toString() + "' não é uma data válida (campo " + FieldName() + ")."));
      return value;
    }
    default: return raw.toDateTime();
  }
}

// Texts and numbers follow different rules: the number 2 is true, while the text "2" is not in
// TextIsTrue's list and is false.
bool TField::AsBoolean() const {
  const QVariant &raw = dataSet_->Private().Cell(index_);
  if (raw.isNull()) return false;
  if (raw.metaType().id() == QMetaType::QString) return TextIsTrue(raw.toString());
  if (IsCurrencyVariant(raw)) return !raw.value<Currency>().IsZero();
  return raw.toDouble() != 0;
}

void TField::SetValue(const QVariant &value) {
  auto &d = dataSet_->Private();
  // Text is parsed according to the column's kind, as if typed; other values are stored as they
  // come, without a check against the kind.
  if (value.metaType().id() == QMetaType::QString && !value.isNull()) {
    SetAsString(value.toString());
    return;
  }
  d.SetCell(index_, value);
}

void TField::SetAsString(const QString &value) {
  auto &d = dataSet_->Private();
  const FieldDef &f = d.fields[index_];
  QString text = value;
  // Blank text clears numbers and dates to null, but in the other kinds it is stored as an empty
  // text. Text that cannot be parsed throws before SetCell, so the cell keeps its former value.
  switch (f.kind) {
    case TColumnKind::Integer: {
      if (text.trimmed().isEmpty()) return d.SetCell(index_, QVariant());
      bool ok = false;
      qlonglong number = text.trimmed().toLongLong(&ok);
      if (!ok) throw EDatabaseError(Std("'" + text + "' não é um valor inteiro válido (campo " + f.name + ")."));
      return d.SetCell(index_, number);
    }
    case TColumnKind::Decimal:
    case TColumnKind::Float: {
      if (text.trimmed().isEmpty()) return d.SetCell(index_, QVariant());
      auto number = Currency::ParseBR(text.trimmed().toStdString());
      if (!number) throw EDatabaseError(Std("'" + text + "' não é um número válido (campo " + f.name + ")."));
      if (f.kind == TColumnKind::Decimal) return d.SetCell(index_, CurrencyVariant(*number));
      bool ok = false;
      // ParseBR above has accepted the text; a Float is then read again directly, so it is not
      // limited to the decimals Currency keeps. "1.234,5" loses its thousands dot and becomes
      // "1234.5".
      double exact = QString(text.trimmed()).remove('.').replace(',', '.').toDouble(&ok);
      return d.SetCell(index_, ok ? exact : number->ToDouble());
    }
    case TColumnKind::DateTime: {
      if (text.trimmed().isEmpty()) return d.SetCell(index_, QVariant());
      QDateTime date = ParseDbDateTime(text);
      if (!date.isValid()) throw EDatabaseError(Std("'" + text + "' não é uma data válida (campo " + f.name + ")."));
      return d.SetCell(index_, date);
    }
    default:
      // Text that is too long is cut to the column's size without an error; a size of 0 means no
      // limit is known.
      if (f.size > 0 && text.size() > f.size) text.truncate(f.size);
      return d.SetCell(index_, text);
  }
}

// The typed setters store their own type whatever the column's kind; the As... readers convert by
// the type they find.
void TField::SetAsInteger(int64_t value) { dataSet_->Private().SetCell(index_, static_cast<qlonglong>(value)); }
void TField::SetAsFloat(double value) { dataSet_->Private().SetCell(index_, value); }
void TField::SetAsCurrency(Currency value) { dataSet_->Private().SetCell(index_, CurrencyVariant(value)); }
void TField::SetAsDateTime(const QDateTime &value) {
  // An invalid date stands for "no date" and is stored as null.
  dataSet_->Private().SetCell(index_, value.isValid() ? QVariant(value) : QVariant());
}
// What is written here reads back through AsBoolean: "Sim" is in TextIsTrue's list and "Não" is
// not.
void TField::SetAsBoolean(bool value) {
  // Yes/no texts hold "Sim" and "Não"; numbers 1 and 0.
  if (dataSet_->Private().fields[index_].kind == TColumnKind::Text)
    dataSet_->Private().SetCell(index_, value ? QStringLiteral("Sim") : QStringLiteral("Não"));
  else
    dataSet_->Private().SetCell(index_, value ? 1 : 0);
}
// Counts as a change, so an update writes the null; an insert leaves the column out.
void TField::Clear() { dataSet_->Private().SetCell(index_, QVariant()); }

// ---- TParameter ----

QString TParameter::Name() const { return dataSet_->Private().paramNames[index_]; }
QVariant TParameter::Value() const { return dataSet_->Private().paramValues[index_]; }
// Setting null also counts as giving a value. The object holds only an index, so after SetSQL with
// another text it may stand for a different parameter.
void TParameter::SetValue(const QVariant &value) {
  dataSet_->Private().paramValues[index_] = value;
  dataSet_->Private().paramSet[index_] = true;
}
void TParameter::SetAsCurrency(Currency value) { SetValue(CurrencyVariant(value)); }

// ---- TADOQuery ----

TADOQuery::TADOQuery(TADOConnection *connection, const QString &name) : impl_(std::make_unique<Impl>()) {
  // Stays right only while the query remains at this address.
  impl_->self = this;
  impl_->connection = connection;
  impl_->name = name;
}

// Defined here because unique_ptr needs the complete Impl to destroy it. Changes not yet posted
// are lost with the object.
TADOQuery::~TADOQuery() = default;

QString TADOQuery::Name() const { return impl_->name; }
void TADOQuery::SetConnection(TADOConnection *connection) { impl_->connection = connection; }
TADOConnection *TADOQuery::Connection() const { return impl_->connection; }

void TADOQuery::SetSQL(const QString &sql) {
  // The same text again (a look-up reopened with new values) has the same parameters.
  if (sql == impl_->sql && !sql.isEmpty()) {
    // Old values are forgotten even though the names stay, so each parameter must be given again
    // before the next Open or ExecSQL.
    impl_->paramValues.assign(impl_->paramNames.size(), QVariant());
    impl_->paramSet.assign(impl_->paramNames.size(), false);
    return;
  }
  // An open dataset keeps its rows; the new text takes effect at the next opening or execution.
  impl_->sql = sql;
  impl_->paramNames.clear();
  for (const QString &n : ToPositional(sql).Names) {
    bool seen = false;
    // A parameter used twice, as ":id" and ":ID", appears once, under its first spelling.
    for (const QString &p : impl_->paramNames) seen = seen || p.compare(n, Qt::CaseInsensitive) == 0;
    if (!seen) impl_->paramNames << n;
  }
  impl_->paramValues.assign(impl_->paramNames.size(), QVariant());
  impl_->paramSet.assign(impl_->paramNames.size(), false);
}

QString TADOQuery::SQL() const { return impl_->sql; }
int TADOQuery::ParamCount() const { return impl_->paramNames.size(); }

TParameter TADOQuery::Parameters(int index) {
  if (index < 0 || index >= impl_->paramNames.size())
    throw EDatabaseError(Std("Parâmetro " + QString::number(index) + " não existe em " + impl_->name + "."));
  return TParameter(this, index);
}

TParameter TADOQuery::ParamByName(const QString &name) {
  for (int i = 0; i < impl_->paramNames.size(); ++i)
    if (impl_->paramNames[i].compare(name, Qt::CaseInsensitive) == 0) return TParameter(this, i);
  throw EDatabaseError(Std("Parâmetro não encontrado: " + name + " (" + impl_->name + ")."));
}

void TADOQuery::Open() {
  // Opening an open dataset runs nothing; Requery is the call that fetches again.
  if (impl_->active) return;
  Impl &d = *impl_;
  TADOConnection &conn = d.Conn();
  // As ADO does, a dataset opened on a closed connection connects it.
  if (!conn.Connected()) conn.Open();
  // This shared pointer keeps the statement alive until OpenKept returns, even if the connection
  // lets go of it in the meantime, for example during the scroll event.
  std::shared_ptr<TStatement> statement = conn.Private().Statement(d.sql);
  // With a prepared SQLite statement the rows are read straight from it. A null sends the same
  // text through the Qt driver, and the rest of this method builds the same state from that
  // result.
  if (sqlite3_stmt *stmt = conn.Private().Prepared(*statement)) return d.OpenKept(*statement, stmt);
  QSqlQuery query = conn.Private().RunNamed(d.sql, d.NamedParams());
  if (!query.isSelect()) throw EDatabaseError(Std("O comando de " + d.name + " não retorna registros."));
  d.baseTable = BaseTable(d.sql);
  const TTableInfo *info = nullptr;
  if (!d.baseTable.isEmpty()) {
    try {
      info = &conn.TableInfo(d.baseTable);
    } catch (const EDatabaseError &) {
      // A table that cannot be described does not stop the opening; it only makes the result
      // read-only.
      d.baseTable.clear();
    }
  }
  QSqlRecord record = query.record();
  d.fields.clear();
  d.fieldIndex.clear();
  d.fieldIndexExact.clear();
  // These columns belong to no kept statement. Without the 0, a later ReadKept could take them for
  // the statement's own and skip the copy.
  d.fieldsShape = 0;
  for (int i = 0; i < record.count(); ++i) {
    FieldDef f;
    f.name = record.fieldName(i);
    const TColumnInfo *column = info ? info->Find(f.name) : nullptr;
    if (column) {
      f.kind = column->Kind;
      f.size = column->Size;
      f.inTable = true;
      f.identity = column->Identity;
    } else {
      f.kind = KindFromMetaType(record.field(i).metaType().id());
    }
    d.fieldIndex.insert(f.name.toLower(), i);
    d.fields.push_back(f);
  }
  for (const FieldDef &f : d.fields) d.fieldIndexExact.insert(f.name, d.fieldIndex.value(f.name.toLower()));
  d.rows.clear();
  const int count = static_cast<int>(d.fields.size());
  while (query.next()) {
    Row row;
    row.values.reserve(count);
    for (int i = 0; i < count; ++i) row.values.push_back(query.value(i));
    row.modified.assign(count, false);
    d.rows.push_back(std::move(row));
  }
  d.active = true;
  d.state = TDataSetState::dsBrowse;
  d.current = d.rows.empty() ? -1 : 0;
  d.bof = true;
  d.eof = d.rows.empty();
  if (!d.rows.empty()) d.Scrolled();
}

// Pending changes are dropped, not posted; callers that want them saved go through CheckBrowseMode
// first, as Requery does. The columns, SQL and parameter values stay, so the dataset can be opened
// again as it is.
void TADOQuery::Close() {
  Impl &d = *impl_;
  if (!d.active) return;
  if (d.state == TDataSetState::dsInsert) {
    d.rows.erase(d.rows.begin() + d.current);
  }
  d.rows.clear();
  d.current = -1;
  d.active = false;
  d.state = TDataSetState::dsInactive;
  d.eof = d.bof = true;
}

bool TADOQuery::Active() const { return impl_->active; }

void TADOQuery::Requery() {
  impl_->CheckBrowseMode();
  Close();
  Open();
}

void TADOQuery::Refresh() {
  Impl &d = *impl_;
  d.CheckActive();
  d.CheckBrowseMode();
  // Read after the pending edit is posted. It is the fallback if the record cannot be found by its
  // key.
  int recNo = RecNo();
  QVariantList key;
  QStringList keyNames;
  if (!d.baseTable.isEmpty() && d.current >= 0) {
    for (const TColumnInfo &c : d.Conn().TableInfo(d.baseTable).Columns) {
      int i = d.IndexOf(c.Name);
      if (c.Key && i >= 0) {
        keyNames << c.Name;
        key << d.rows[d.current].values[i];
      }
    }
  }
  // Set aside so that the jump to the first row inside Open is not reported; the handler then
  // hears only of the final position. It must be put back on failure too, or the dataset would
  // stay without its event.
  auto scroll = std::move(AfterScroll);
  AfterScroll = nullptr;
  try {
    Close();
    Open();
  } catch (...) {
    AfterScroll = std::move(scroll);
    throw;
  }
  AfterScroll = std::move(scroll);
  // A single key goes in bare, since Locate wraps it itself; several go in as a list.
  if (!keyNames.isEmpty() && Locate(keyNames.join(';'), key.size() == 1 ? key[0] : QVariant(key))) return;
  // The record is gone or has no key: stay near the old place. From row 10 with 7 rows left this
  // gives 7, and a former 0 gives 1.
  if (!d.rows.empty()) SetRecNo(std::min<int>(std::max(recNo, 1), static_cast<int>(d.rows.size())));
}

// Returns the driver's count of affected rows, which Qt gives as -1 when unknown. Rows already in
// memory are not touched, so an open dataset needs a Requery to see the effect.
int TADOQuery::ExecSQL() {
  Impl &d = *impl_;
  if (!d.Conn().Connected()) d.Conn().Open();
  QSqlQuery query = d.Conn().Private().RunNamed(d.sql, d.NamedParams());
  return query.numRowsAffected();
}

void TADOQuery::First() {
  Impl &d = *impl_;
  d.CheckActive();
  d.CheckBrowseMode();
  d.current = d.rows.empty() ? -1 : 0;
  d.bof = true;
  d.eof = d.rows.empty();
  if (!d.rows.empty()) d.Scrolled();
}

void TADOQuery::Next() {
  Impl &d = *impl_;
  d.CheckActive();
  d.CheckBrowseMode();
  // On the last row the cursor stays put and only `eof` changes, without an event. A loop of
  // "while not Eof, Next" over three rows thus visits each one and ends on the third call.
  if (d.current + 1 < static_cast<int>(d.rows.size())) {
    ++d.current;
    d.bof = d.eof = false;
    d.Scrolled();
  } else {
    d.eof = true;
  }
}

void TADOQuery::Prior() {
  Impl &d = *impl_;
  d.CheckActive();
  d.CheckBrowseMode();
  if (d.current > 0) {
    --d.current;
    d.bof = d.eof = false;
    d.Scrolled();
  } else {
    // As in Next, the cursor stays on the first row and no event is raised.
    d.bof = true;
  }
}

void TADOQuery::Last() {
  Impl &d = *impl_;
  d.CheckActive();
  d.CheckBrowseMode();
  d.current = static_cast<int>(d.rows.size()) - 1;
  // True at once, while the cursor stands on a real row, so a forward loop started after Last does
  // not run.
  d.eof = true;
  d.bof = d.rows.empty();
  if (!d.rows.empty()) d.Scrolled();
}

bool TADOQuery::Eof() const { return impl_->eof; }
bool TADOQuery::Bof() const { return impl_->bof; }
bool TADOQuery::IsEmpty() const { return impl_->rows.empty(); }
int TADOQuery::RecordCount() const { return static_cast<int>(impl_->rows.size()); }
// Counts from 1; 0 means there is no current row.
int TADOQuery::RecNo() const { return impl_->current + 1; }
uint64_t TADOQuery::RowVersion() const {
  const Impl &d = *impl_;
  // 0 is never a row's own version, so it marks a closed dataset or one without a current row.
  return d.active && d.current >= 0 && d.current < static_cast<int>(d.rows.size()) ? d.rows[d.current].version : 0;
}

void TADOQuery::SetRecNo(int recNo) {
  Impl &d = *impl_;
  d.CheckActive();
  d.CheckBrowseMode();
  // A number out of range is ignored without an error, though a pending edit has by then been
  // posted.
  if (recNo < 1 || recNo > static_cast<int>(d.rows.size())) return;
  d.current = recNo - 1;
  d.bof = d.eof = false;
  d.Scrolled();
}

int TADOQuery::FieldCount() const { return static_cast<int>(impl_->fields.size()); }

TField TADOQuery::Fields(int index) {
  if (index < 0 || index >= FieldCount())
    throw EDatabaseError(Std("Campo " + QString::number(index) + " não existe em " + impl_->name + "."));
  return TField(this, index);
}

// The TField returned holds an index, not a value: it follows the cursor from row to row, but must
// be fetched again once the dataset is opened with other columns.
TField TADOQuery::FieldByName(const QString &name) {
  int i = impl_->IndexOf(name);
  if (i < 0) throw EDatabaseError(Std("Campo '" + name + "' não encontrado em " + impl_->name + "."));
  return TField(this, i);
}

bool TADOQuery::HasField(const QString &name) const { return impl_->IndexOf(name) >= 0; }

QStringList TADOQuery::FieldNames() const {
  QStringList names;
  for (const FieldDef &f : impl_->fields) names << f.name;
  return names;
}

QString KeyFieldsOf(const TADOQuery &dataSet) {
  const TADOQuery::Impl &d = dataSet.Private();
  if (!d.active || d.baseTable.isEmpty()) return {};
  const TTableInfo &info = d.Conn().TableInfo(d.baseTable);
  if (!info.HasKey()) return {};
  QStringList names;
  for (const TColumnInfo &c : info.Columns) {
    if (!c.Key) continue;
    const int i = d.IndexOf(c.Name);
    // One missing key column voids the whole answer, since the remaining ones might fit several
    // records.
    if (i < 0) return {};
    names << d.fields[size_t(i)].name;
  }
  return names.join(';');
}

QVariant KeyValueOf(TADOQuery &dataSet, const QString &keyFields) {
  const QStringList names = keyFields.split(';');
  // One field gives a bare value, several give a list, which is the form Locate expects for the
  // same key fields.
  if (names.size() == 1) return dataSet.FieldByName(names.front()).Value();
  QVariantList values;
  for (const QString &n : names) values << dataSet.FieldByName(n).Value();
  return values;
}

TDataSetState TADOQuery::State() const { return impl_->state; }

void TADOQuery::Append() {
  Impl &d = *impl_;
  d.CheckUpdatable();
  d.CheckBrowseMode();
  // Taken after CheckBrowseMode, so that a pending insert is finished before its place is
  // remembered.
  d.positionBeforeInsert = d.current;
  d.rows.push_back(d.NewRow());
  d.current = static_cast<int>(d.rows.size()) - 1;
  d.state = TDataSetState::dsInsert;
  d.bof = d.eof = false;
  d.Scrolled();
}

void TADOQuery::Insert() {
  Impl &d = *impl_;
  d.CheckUpdatable();
  d.CheckBrowseMode();
  d.positionBeforeInsert = d.current;
  // The new row takes the current one's place and pushes it down; in an empty dataset it becomes
  // row 0.
  int at = d.current < 0 ? 0 : d.current;
  d.rows.insert(d.rows.begin() + at, d.NewRow());
  d.current = at;
  d.state = TDataSetState::dsInsert;
  d.bof = d.eof = false;
  d.Scrolled();
}

void TADOQuery::Edit() {
  Impl &d = *impl_;
  d.CheckUpdatable();
  if (d.state == TDataSetState::dsEdit || d.state == TDataSetState::dsInsert) return;
  // With no row to edit, a new one is started instead, so the state after Edit may be dsInsert.
  if (d.rows.empty()) return Insert();
  d.backup = d.rows[d.current];
  d.state = TDataSetState::dsEdit;
}

void TADOQuery::Post() {
  Impl &d = *impl_;
  d.CheckActive();
  d.CheckEditing();
  // Runs before the reference to the row is taken, so the watcher may still change fields. If it
  // throws, nothing is written and the dataset stays in edit mode.
  if (d.postWatcher) d.postWatcher(*this, false);
  Row &row = d.rows[d.current];
  d.CheckWritable(row);
  if (d.state == TDataSetState::dsInsert)
    d.PostInsert(row);
  else
    d.PostUpdate(row);
  // What the database now holds is what later edits are matched against.
  row.original.clear();
  row.version = NextRowVersion();  // an identity read back changed a value
  row.modified.assign(row.values.size(), false);
  // Reached only when the database accepted the row; a failure above leaves the former state. The
  // second watcher call therefore sees a dataset already in browse mode.
  d.state = TDataSetState::dsBrowse;
  if (d.postWatcher) d.postWatcher(*this, true);
}

// Holds one watcher: a new one replaces the last, and an empty function removes it.
void SetPostWatcher(TADOQuery &dataset, std::function<void(TADOQuery &, bool)> watcher) {
  dataset.Private().postWatcher = std::move(watcher);
}

void TADOQuery::Cancel() {
  Impl &d = *impl_;
  if (d.state == TDataSetState::dsInsert) {
    d.rows.erase(d.rows.begin() + d.current);
    d.state = TDataSetState::dsBrowse;
    int size = static_cast<int>(d.rows.size());
    // Back to where the cursor was: an insert begun on index 2 of five rows returns to index 2.
    d.current = size == 0 ? -1 : std::clamp(d.positionBeforeInsert, 0, size - 1);
    d.eof = d.bof = size == 0;
    if (size > 0) d.Scrolled();
  } else if (d.state == TDataSetState::dsEdit) {
    d.rows[d.current] = d.backup;
    // The backup carries the version from before the edit. A new one makes readers that took the
    // edited values under a later number read again.
    d.rows[d.current].version = NextRowVersion();
    d.state = TDataSetState::dsBrowse;
  }
}

void TADOQuery::Delete() {
  Impl &d = *impl_;
  d.CheckUpdatable();
  // A row not yet posted does not exist in the database, so dropping it from memory is enough.
  if (d.state == TDataSetState::dsInsert) return Cancel();
  if (d.rows.empty()) throw EDatabaseError(Std("Não há registro para excluir em " + d.name + "."));
  if (d.state == TDataSetState::dsEdit) Cancel();
  // The database goes first: if it refuses, the exception leaves the row in memory and the cursor
  // on it.
  d.DeleteRow(d.rows[d.current]);
  d.rows.erase(d.rows.begin() + d.current);
  int size = static_cast<int>(d.rows.size());
  // The next row moves up into the cursor's place. After the last row is removed the cursor falls
  // back to the new last one, or to -1 when none is left.
  if (d.current >= size) d.current = size - 1;
  d.eof = size == 0;
  d.bof = size == 0;
  if (size > 0) d.Scrolled();
}

bool TADOQuery::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) {
  Impl &d = *impl_;
  d.CheckActive();
  d.CheckBrowseMode();
  QStringList names = keyFields.split(';', Qt::SkipEmptyParts);
  // Several fields need a list with one value each, in the same order; a different count throws
  // below.
  QVariantList values = names.size() == 1 ? QVariantList{keyValues} : keyValues.toList();
  if (values.size() != names.size())
    throw EDatabaseError(Std("Locate em " + d.name + ": número de valores diferente do número de campos."));
  std::vector<int> indexes;
  // Unknown names throw here, before the search begins.
  for (const QString &n : names) indexes.push_back(FieldByName(n.trimmed()).Index());
  Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  // The search starts at the first row, not at the cursor, and stops at the first match.
  for (int r = 0; r < static_cast<int>(d.rows.size()); ++r) {
    bool match = true;
    for (size_t k = 0; k < indexes.size() && match; ++k) {
      const QVariant &cell = d.rows[r].values[indexes[k]];
      const QVariant &want = values[k];
      if (cell.isNull() || want.isNull()) {
        // Unlike in SQL, null equals null here, and a null never matches an empty text.
        match = cell.isNull() && want.isNull();
      } else if (want.metaType().id() == QMetaType::QDateTime || want.metaType().id() == QMetaType::QDate) {
        // SQLite has no date type and may deliver dates as text, which has to be parsed before it
        // is compared.
        QDateTime c = cell.metaType().id() == QMetaType::QString ? ParseDbDateTime(cell.toString()) : cell.toDateTime();
        QDateTime w = want.metaType().id() == QMetaType::QDate ? QDateTime(want.toDate(), QTime(0, 0)) : want.toDateTime();
        match = c == w;
      } else if (IsNumberVariant(want)) {
        double w = IsCurrencyVariant(want) ? want.value<Currency>().ToDouble() : want.toDouble();
        double c = IsCurrencyVariant(cell) ? cell.value<Currency>().ToDouble() : cell.toString().toDouble(&match);
        // A cell that already holds a number is taken directly, without the way through text.
        if (!IsCurrencyVariant(cell) && IsNumberVariant(cell)) c = cell.toDouble(), match = true;
        match = match && c == w;
      } else {
        // Both sides are compared as text, so a cell with the number 5 is found by "5". With
        // loPartialKey the cell needs only to begin with the value: "Mar" finds "Maria".
        QString c = cell.toString(), w = want.toString();
        match = (options & loPartialKey) ? c.startsWith(w, cs) : c.compare(w, cs) == 0;
      }
    }
    if (match) {
      d.current = r;
      d.bof = d.eof = false;
      d.Scrolled();
      return true;
    }
  }
  // Nothing found: the cursor stays where it was and no event is raised.
  return false;
}

void TADOTable::SetTableName(const QString &table) {
  tableName_ = table;
  // Only the text is set; Open must follow. As the text reads a single table, BaseTable can find
  // its name again, which is what allows the rows to be edited.
  SetSQL("select * from " + QuoteIdentifier(table));
}
