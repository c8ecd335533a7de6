// TFormTrocasProdutos: goods brought back, recorded as exchanges of the current sale and credited as its discount.
#pragma once

#include <QDialog>
#include <functional>

#include "platform/currency.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDM1;
class TFrmMenu;

class TFormTrocasProdutos : public QDialog {
  Q_OBJECT
 public:
  explicit TFormTrocasProdutos(TFrmMenu &menu, QWidget *parent = nullptr);

  void Carregar();           // the exchanges of the current sale
  void CodigoEnter();
  void CodigoKeyUp();        // the product by barcode, else by Indice
  void CodigoExit();
  void QuantExit();
  void UnitExit();
  void OKClick();            // "Incluir"
  void Button1Click();       // "Excluir"
  void Button3Click();       // "Importar produtos da venda"

  QLineEdit *EdtCodigo, *EdtDescricao, *EdtQuant, *EdtUnit, *EdtTotal;
  QComboBox *CBMotivo;
  QTableWidget *DBGrid1;
  QPushButton *OK, *Button1, *Button3;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // Records one exchange from the boxes; false (with the message shown) when an amount is not a number.
  bool Registrar();
  // Adds `valor` to sale `codigo`'s DescontoReal in the statement, and reads the sale's row again.
  void MudarDesconto(int codigo, Currency valor);
  Currency Valor(QLineEdit *box) const;
  // Shows `total`, "Quant." times `unitario`, in "Valor Total". A total that cannot be worked out (money cannot hold
  // it, a figure is no number) leaves the box empty, puts the focus back on `digitado` and says why, once for
  // those figures.
  void MostrarTotal(QLineEdit *digitado, const QString &unitario, const std::function<Currency()> &total);
  TFrmMenu &menu_;
  TDM1 &dm_;
  bool achou_ = false;
  QLineEdit *deixado_ = nullptr;  // the last of "Quant." and "Valor Unit." left
  QString recusado_;              // the figures whose total was last refused
};
