// TDataSetModel: a table model over a dataset, so that a grid shows what the rows hold and posts what is typed.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <utility>
#include <vector>

class TADOQuery;

struct TDataSetColumn {
  TDataSetColumn(QString field, QString title = {}, bool readOnly = false, int decimals = -1)
      : Field(std::move(field)), Title(std::move(title)), ReadOnly(readOnly), Decimals(decimals) {}
  QString Field;  // the dataset's column
  QString Title;  // the header; the field's name when empty
  bool ReadOnly = false;
  // Money and decimals shown with this many decimals as the sale counts them (FormatMoney), right-aligned; below 0,
  // the field's own text.
  int Decimals = -1;
};

class TDataSetModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  TDataSetModel(TADOQuery *dataSet, std::vector<TDataSetColumn> columns, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // A cell takes typing unless its column or the whole model is read-only.
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  // The text goes into the row's field as typed (numbers and dates in Brazilian form) and is posted; the cell
  // then shows what the row holds. A text the field refuses is reported and the row is left as it was.
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

  // Another dataset (nullptr: none, the grid empty), its rows read.
  void SetDataSet(TADOQuery *dataSet);
  TADOQuery *DataSet() const { return dataSet_; }
  // The rows read again (after the dataset was reopened or changed elsewhere); the dataset stays on its row.
  void Reload();
  void SetReadOnly(bool readOnly);
  // Whether an edit was refused since the last call (or the last reload): what was typed is not in the row.
  bool TakeRefused();
  TDataSetColumn &Column(int index) { return columns_[size_t(index)]; }

 private:
  // The texts of the dataset's current row.
  std::vector<QString> ReadRow() const;
  // The key of the dataset's current row (null when the dataset has no key), as Locate takes it.
  QVariant ReadKey() const;
  // The current row read into `row` of the grid.
  void Keep(size_t row) const;
  // Whether the dataset stands on the row the grid shows at `row`: by its key, wherever another window has moved
  // or reordered the dataset since; by position when the dataset has no key.
  bool OnRow(int row) const;
  // Puts the dataset on the row the grid shows at `row`; false when that row is no longer in it.
  bool GoTo(int row);
  bool Editable(int column) const;

  TADOQuery *dataSet_;
  std::vector<TDataSetColumn> columns_;
  bool readOnly_ = false;
  bool refused_ = false;
  // What each row held when it was last read, and the row's version then: the current row is read again
  // when the dataset has changed it since.
  mutable std::vector<std::vector<QString>> rows_;
  mutable std::vector<uint64_t> versions_;
  // Each row's key when it was read, and the key columns ("" without a key).
  mutable std::vector<QVariant> keys_;
  QString keyFields_;
};
