// TFrmCardapio ("FrmCardapio"): the product catalogue by description, its names and "Somar" marks edited.
#pragma once

#include <QDialog>
#include <memory>

class QTableWidget;
class TADOQuery;
class TDM1;

class TFrmCardapio : public QDialog {
  Q_OBJECT

 public:
  TFrmCardapio(TDM1 &dm, QWidget *parent = nullptr);
  ~TFrmCardapio() override;
  void FormShow();
  QTableWidget *DBGrid1 = nullptr;
  std::unique_ptr<TADOQuery> Produtos;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  bool carregando_ = false;
};

extern TFrmCardapio *FrmCardapio;
