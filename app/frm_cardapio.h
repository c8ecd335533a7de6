// TFrmCardapio ("FrmCardapio"): the product catalogue by description, its names and "Somar" marks edited.
#pragma once

#include <QDialog>
#include <memory>

class QTableView;
class TADOQuery;
class TDataSetModel;
class TDM1;

class TFrmCardapio : public QDialog {
  Q_OBJECT

 public:
  TFrmCardapio(TDM1 &dm, QWidget *parent = nullptr);
  ~TFrmCardapio() override;
  void FormShow();
  QTableView *DBGrid1 = nullptr;
  std::unique_ptr<TADOQuery> Produtos;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  TDataSetModel *grade_ = nullptr;
};

extern TFrmCardapio *FrmCardapio;
