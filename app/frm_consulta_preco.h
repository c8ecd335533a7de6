// TFrmConsultaPreco: the price lookup: products by part of their barcode or description, put into the sale.
#pragma once

#include <QDialog>
#include <QList>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QTableWidget;
class TDM1;
class TFrmMenu;

class TFrmConsultaPreco : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmConsultaPreco(TFrmMenu &menu);

  // Enter in the search field, or the picture: the products whose barcode or description contain the text.
  void Image31Click();
  // The rows the data module's product look-up holds, listed in the grid (from the code field's look-up).
  void ListarAchados();
  bool DBEdit6KeyDown(QKeyEvent *event);
  bool DBGrid1KeyDown(QKeyEvent *event);
  // Enter in the grid: the grid's product into the current sale.
  void Lancar();
  bool FormKeyDown(QKeyEvent *event);

  QLabel *Label30;
  QLineEdit *DBEdit6;
  QLabel *Image31;
  QLabel *Label28;
  QLabel *DBText1;  // Descricao
  QLabel *DBText2;  // PrecoVendaVarR
  QLabel *DBText3;  // QtdEstoque
  QTableWidget *DBGrid1;

  void done(int r) override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void MostrarGrade(int altura);
  void EsconderGrade(int altura);
  void Centralizar(int altura);
  void PreencherGrade();
  void MostrarProduto();
  // The data module's product look-up on the grid's row (it may have been moved by the sale screen).
  bool ProdutoDaGrade();

  TFrmMenu &menu_;
  TDM1 &dm_;
  QList<int> indices_;
};
