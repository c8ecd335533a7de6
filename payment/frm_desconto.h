// TFrmDesconto: the discount window of the current sale, within the operator's limit.
#pragma once

#include <QDialog>

#include "platform/currency.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TFrmMenu;

class TFrmDesconto : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmDesconto(TFrmMenu &menu, QWidget *parent = nullptr);

  void FormShow();
  // The administrator's discount: up to the whole total.
  void LiberarAdministrador();
  void OKBtnClick();
  void CancelBtnClick();
  void DBEdit1Exit();  // percentage box
  void DBEdit2Exit();  // amount box

  QLineEdit *DBEdit1 = nullptr;  // "Desconto em %" (DescontoCento)
  QLineEdit *DBEdit2 = nullptr;  // "Desconto em R$" (DescontoReal)
  QComboBox *ComboMotivo = nullptr;
  QLabel *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *LbAdm = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

 protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Aviso();
  // The on-screen keypad under the boxes: digits, the comma and a backspace, typed into the box in use.
  QGridLayout *CriarTeclado();
  TFrmMenu &menu_;
  Currency permitidoPct_;
  Currency permitidoValor_;
  QLineEdit *caixaDoTeclado_ = nullptr;  // the box the keypad types into: the last one of the two in use
};

extern TFrmDesconto *FrmDesconto;
