// The permission password dialog TPasswordDlg, the look-up behind every approval, and the start-up password dialogs.
#pragma once

#include <QDialog>
#include <QString>

#include "app/frm_menu.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TADOQuery;

// Looks a user up by name and password on `usuarios` (a cursor on Cad_usu, moved by the look-up).
// The password is compared exactly as the back office stores it.
TAprovacao ConferirSenha(TADOQuery &usuarios, const QString &usuario, const QString &senha, TPermissao permissao);

// "Senha": asks the approving user and the password; the caller does the look-up.
class TPasswordDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TPasswordDlg(QWidget *parent = nullptr);
  QString Usuario() const;
  QString Senha() const;

  QLabel *Label1 = nullptr;        // "Entre com a sua senha"
  QLineEdit *EditUsuario = nullptr;
  QLineEdit *Password = nullptr;   // typed as "*"
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

 protected:
  void showEvent(QShowEvent *event) override;
  // Enter on the user moves to the password instead of closing the dialog.
  void keyPressEvent(QKeyEvent *event) override;
};

// The administrator dialogs created at start-up: "Senha Administrador" (TPasswordDlg1) and
// "Password Dialog" (TPass). Their OK looks the user up and wants an administrator.
class TPasswordDlg1 : public QDialog {
  Q_OBJECT
 public:
  TPasswordDlg1(TADOQuery &usuarios, bool avisoEmergencia, const QString &caption, const QString &rotulo,
                QWidget *parent = nullptr);
  void OKBtnClick();

  QLineEdit *EditUsuario = nullptr;
  QLineEdit *Password = nullptr;

 private:
  TADOQuery &usuarios_;
  bool avisoEmergencia_;
};

class TPass : public TPasswordDlg1 {
  Q_OBJECT
 public:
  TPass(TADOQuery &usuarios, QWidget *parent = nullptr);
};

// "Senha" of the comanda access: the typed text against the till's comanda access code.
class TPassDLG : public QDialog {
  Q_OBJECT
 public:
  explicit TPassDLG(TDM1 &dm, QWidget *parent = nullptr);
  // The till's comanda access code; empty (the default) refuses every text.
  void SetCodigoAcesso(const QString &codigo) { codigo_ = codigo; }
  void OKBtnClick();

  QLineEdit *Password = nullptr;

 private:
  TDM1 &dm_;
  QString codigo_;
};
