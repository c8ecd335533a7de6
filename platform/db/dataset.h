// Datasets over the shop database: our stand-in for ADO queries and tables, with their rows kept in memory.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/currency.h"

class TADOConnection;
class TADOQuery;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

// A column of the current row, by name; a light handle, valid while its dataset
// keeps the same columns.
class TField {
 public:
  TField(TADOQuery *dataSet, int index) : dataSet_(dataSet), index_(index) {}

  QString FieldName() const;
  int Index() const { return index_; }
  // An identity column of the table, which the database numbers itself.
  bool AutoIncrement() const;
  bool IsNull() const;
  // Dates as QDateTime, decimals and floats as double, integers as qlonglong, texts as QString.
  QVariant Value() const;
  // Texts as stored; numbers in Brazilian form ("12,5"); dates "dd/MM/yyyy hh:mm:ss"
  // ("dd/MM/yyyy" at midnight); empty for null.
  QString AsString() const;
  int AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  // Money exactly: decimals are read without passing through binary floating point where the driver allows.
  Currency AsCurrency() const;
  QDateTime AsDateTime() const;
  bool AsBoolean() const;

  // Setting needs the dataset in edit or insert state. A text longer than the
  // column is cut to its width; a text set on a number or date column is read
  // in Brazilian form ("1.234,56", "15/12/2026 10:00").
  void SetValue(const QVariant &value);
  void SetAsString(const QString &value);
  void SetAsInteger(int64_t value);
  void SetAsFloat(double value);
  void SetAsCurrency(Currency value);
  void SetAsDateTime(const QDateTime &value);
  void SetAsBoolean(bool value);
  void Clear();

 private:
  TADOQuery *dataSet_;
  int index_;
};

// A parameter ":PARn" of the SQL text; its value is always bound, never pasted.
class TParameter {
 public:
  TParameter(TADOQuery *dataSet, int index) : dataSet_(dataSet), index_(index) {}
  QString Name() const;
  QVariant Value() const;
  void SetValue(const QVariant &value);
  void SetAsCurrency(Currency value);

 private:
  TADOQuery *dataSet_;
  int index_;
};

class TADOQuery {
 public:
  explicit TADOQuery(TADOConnection *connection = nullptr, const QString &name = {});
  virtual ~TADOQuery();
  TADOQuery(const TADOQuery &) = delete;
  TADOQuery &operator=(const TADOQuery &) = delete;

  QString Name() const;
  void SetConnection(TADOConnection *connection);
  TADOConnection *Connection() const;

  // The SQL text (in the SQL Server dialect of the system's texts); setting it
  // closes nothing, clears the parameter values and takes the ":name" parameters in order.
  void SetSQL(const QString &sql);
  QString SQL() const;
  int ParamCount() const;
  TParameter Parameters(int index);
  TParameter ParamByName(const QString &name);

  void Open();
  void Close();
  bool Active() const;
  // Runs the text again, on the first row.
  void Requery();
  // Runs the text again and comes back to the same row (by key when the table has one).
  void Refresh();
  // Runs a text that returns no rows; the number of rows changed.
  int ExecSQL();

  void First();
  void Next();
  void Prior();
  void Last();
  bool Eof() const;
  bool Bof() const;
  bool IsEmpty() const;
  int RecordCount() const;
  int RecNo() const;  // 1 for the first row; 0 when empty
  // A number that changes whenever the current row's values may have changed (read, set,
  // posted, cancelled) and is never given to another row; 0 with no current row.
  uint64_t RowVersion() const;
  void SetRecNo(int recNo);

  int FieldCount() const;
  TField Fields(int index);
  TField FieldByName(const QString &name);  // raises when the dataset has no such column
  bool HasField(const QString &name) const;
  QStringList FieldNames() const;

  TDataSetState State() const;
  void Append();
  void Insert();
  // In browse state, makes the current row editable; on an empty dataset inserts.
  void Edit();
  // Writes the row by its key (or all its original values when the table has
  // no key); an identity column is read back after an insert.
  void Post();
  void Cancel();
  void Delete();

  // Moves to the first row whose fields (names separated by ";") match the
  // values (one value, or a QVariantList for several fields).
  bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = 0);

  // After the current row changes: open on a non-empty result, moves, inserts,
  // cancels of an insert and deletes.
  std::function<void(TADOQuery &)> AfterScroll;

  struct Impl;
  Impl &Private() const { return *impl_; }

 protected:
  std::unique_ptr<Impl> impl_;
};

// A dataset over a whole table ("Select * from [table]").
class TADOTable : public TADOQuery {
 public:
  explicit TADOTable(TADOConnection *connection = nullptr, const QString &name = {}) : TADOQuery(connection, name) {}
  void SetTableName(const QString &table);
  QString TableName() const { return tableName_; }

 private:
  QString tableName_;
};
