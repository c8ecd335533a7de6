// The table model over a dataset.
#include "platform/gui/dataset_model.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "platform/db/dataset.h"
#include "platform/db/dataset_key.h"
#include "platform/gui/dialog_service.h"
#include "platform/money_text.h"
#include "platform/text_format.h"

namespace {

// Presents a dataset to Qt views as a flat table of texts kept in memory, so painting a cell does
// not move the dataset. Reload fills three parallel lists, one entry per row: the texts, the row
// version they were read at and the row's key. data answers from them and re-reads only the row
// the dataset stands on, when its version has changed. setData goes the other way: it finds the
// row by key or position, edits and posts it, then reads it again. All of them rely on the lists
// having the same length.
bool Editing(const TADOQuery &ds) {
  return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

// Reading the rows walks the dataset: what follows its row (the items of a sale) is not reloaded on the way.
class TQuietScroll {
 public:
  // A moved-from std::function has no guaranteed content, so the handler is also set to null. The
  // destructor puts it back even when reading a row throws.
  explicit TQuietScroll(TADOQuery &ds) : ds_(ds), scroll_(std::move(ds.AfterScroll)) { ds_.AfterScroll = nullptr; }
  ~TQuietScroll() { ds_.AfterScroll = std::move(scroll_); }
  TQuietScroll(const TQuietScroll &) = delete;
  TQuietScroll &operator=(const TQuietScroll &) = delete;

 private:
  TADOQuery &ds_;
  std::function<void(TADOQuery &)> scroll_;
};

}  // namespace

TDataSetModel::TDataSetModel(TADOQuery *dataSet, std::vector<TDataSetColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), dataSet_(dataSet), columns_(std::move(columns)) {
  Reload();
}

int TDataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int TDataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

// Gives one text per column, in column order. A field the dataset lacks gives an empty text, so a
// column number stays a valid index into the row.
std::vector<QString> TDataSetModel::ReadRow() const {
  std::vector<QString> texts;
  texts.reserve(columns_.size());
  for (const TDataSetColumn &c : columns_) {
    if (!dataSet_->HasField(c.Field)) {
      texts.emplace_back();
      continue;
    }
    TField f = dataSet_->FieldByName(c.Field);
    if (c.Decimals < 0 || f.IsNull())
      texts.push_back(f.AsString());
    else
      texts.push_back(QString::fromStdString(FormatMoney(f.AsCurrency(), c.Decimals)));
  }
  return texts;
}

QVariant TDataSetModel::ReadKey() const {
  return keyFields_.isEmpty() ? QVariant() : KeyValueOf(*dataSet_, keyFields_);
}

// The dataset must already stand on this row: texts, version and key are all taken from its
// current row.
void TDataSetModel::Keep(size_t row) const {
  rows_[row] = ReadRow();
  versions_[row] = dataSet_->RowVersion();
  keys_[row] = ReadKey();
}

// Rows count from 0 and RecNo from 1, so row 0 is record 1. Position decides when there is no key
// or the row has not been read yet; otherwise the key does, which still holds after a reordering.
bool TDataSetModel::OnRow(int row) const {
  if (!dataSet_ || !dataSet_->Active() || dataSet_->RecNo() < 1) return false;
  if (keyFields_.isEmpty() || keys_[size_t(row)].isNull()) return dataSet_->RecNo() == row + 1;
  // An unposted insert has no key yet: it is the row it stands on.
  if (dataSet_->State() == TDataSetState::dsInsert) return dataSet_->RecNo() == row + 1;
  return ReadKey() == keys_[size_t(row)];
}

// Staying put when already on the row matters: a move would post an edit in progress. False means
// the position is past the end or the key is no longer found.
bool TDataSetModel::GoTo(int row) {
  if (OnRow(row)) return true;
  if (keyFields_.isEmpty() || keys_[size_t(row)].isNull()) {
    if (row >= dataSet_->RecordCount()) return false;
    dataSet_->SetRecNo(row + 1);
    return true;
  }
  return dataSet_->Locate(keyFields_, keys_[size_t(row)]);
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= int(columns_.size())) return {};
  if (role == Qt::TextAlignmentRole)
    return columns_[size_t(index.column())].Decimals >= 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const size_t row = size_t(index.row());
  // The row the dataset stands on may have been changed by code since it was read.
  if (dataSet_ && dataSet_->Active() && dataSet_->RowVersion() != versions_[row] && OnRow(index.row())) Keep(row);
  return rows_[row][size_t(index.column())];
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < int(columns_.size())) {
    const TDataSetColumn &c = columns_[size_t(section)];
    return c.Title.isEmpty() ? c.Field : c.Title;
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

// Both flags and setData ask this, so a write to a read-only column is refused even if a caller
// ignores the flags.
bool TDataSetModel::Editable(int column) const {
  return !readOnly_ && column >= 0 && column < int(columns_.size()) && !columns_[size_t(column)].ReadOnly;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (Editable(index.column())) f |= Qt::ItemIsEditable;
  return f;
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !Editable(index.column()) || !dataSet_ || !dataSet_->Active() ||
      index.row() >= int(rows_.size()))
    return false;
  const size_t row = size_t(index.row());
  const QString text = value.toString();
  // An editor left as it was opened changes nothing.
  if (text == data(index, Qt::EditRole).toString()) return true;
  bool posted = false;
  try {
    // The row the grid shows there, found by its key: another window may have reordered the dataset.
    if (!GoTo(index.row())) {
      // Gone meanwhile: nothing to write it to; the grid shows the rows again once its editor is closed.
      QMetaObject::invokeMethod(this, [this] { Reload(); }, Qt::QueuedConnection);
      return false;
    }
    dataSet_->Edit();
    dataSet_->FieldByName(columns_[size_t(index.column())].Field).SetAsString(text);
    dataSet_->Post();
    posted = true;
  } catch (const std::exception &e) {
    // Left in edit state, the refused values would be posted by the next move. The failure may
    // also come before Edit took effect, hence the test.
    if (Editing(*dataSet_)) dataSet_->Cancel();
    refused_ = true;
    ShowError(QString::fromUtf8(e.what()));
  }
  // Posting or cancelling may change other fields too, so the whole row is read again and
  // announced, after a refusal as well.
  if (OnRow(index.row())) Keep(row);
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
  return posted;
}

void TDataSetModel::SetDataSet(TADOQuery *dataSet) {
  dataSet_ = dataSet;
  Reload();
}

void TDataSetModel::Reload() {
  beginResetModel();
  refused_ = false;
  rows_.clear();
  versions_.clear();
  keys_.clear();
  keyFields_.clear();
  if (dataSet_ && dataSet_->Active()) {
    TADOQuery &ds = *dataSet_;
    keyFields_ = KeyFieldsOf(ds);
    const int count = ds.RecordCount();
    // The lists get their full length before any row is read. While a row is being edited the
    // others stay blank, with version 0 and a null key, and are found by position.
    rows_.assign(size_t(count), std::vector<QString>(columns_.size()));
    versions_.assign(size_t(count), 0);
    keys_.assign(size_t(count), QVariant());
    const int current = ds.RecNo();
    if (Editing(ds)) {
      // Moving would post the row being typed: only that one is read.
      if (current > 0) Keep(size_t(current - 1));
    } else if (count > 0) {
      TQuietScroll quiet(ds);
      int row = 0;
      for (ds.First(); !ds.Eof(); ds.Next(), ++row) Keep(size_t(row));
      // The walk ends past the last row, so the former one is restored while the scroll handler is
      // still off. RecNo may have been 0, hence at least 1.
      ds.SetRecNo(std::max(current, 1));
    }
  }
  endResetModel();
}

// Reading the mark clears it, so one refusal is reported once; Reload clears it too.
bool TDataSetModel::TakeRefused() { return std::exchange(refused_, false); }

void TDataSetModel::SetReadOnly(bool readOnly) {
  if (readOnly_ == readOnly) return;
  readOnly_ = readOnly;
  // An empty table has no cells to name as the changed range, so nothing is announced.
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}
