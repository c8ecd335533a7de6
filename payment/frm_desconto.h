// TFrmDesconto: the discount window of the current sale, within the operator's limit.
#pragma once

#include <QDialog>

#include "platform/currency.h"

class QComboBox;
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
  TFrmMenu &menu_;
  Currency permitidoPct_;
  Currency permitidoValor_;
};

extern TFrmDesconto *FrmDesconto;
