// TFrmSelecionaVenda: the operator picks one sale of a list; the sale dataset is left on the row chosen.
#pragma once

#include <QDialog>

class QTableWidget;
class TADOQuery;

class TFrmSelecionaVenda : public QDialog {
  Q_OBJECT

 public:
  // `vendas` is the list the caller loaded; it stays on the row current when the window closes.
  explicit TFrmSelecionaVenda(TADOQuery &vendas, QWidget *parent = nullptr);

  void done(int result) override;

  QTableWidget *DBGrid1;

 private:
  TADOQuery &vendas_;
};
