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

 protected:
  // The close button chooses the highlighted sale, as a double click does; only Esc gives the choice up.
  void closeEvent(QCloseEvent *event) override;

 private:
  TADOQuery &vendas_;
};
