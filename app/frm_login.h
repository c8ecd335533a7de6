// TFrmLogin, the login window of the sale screen, and TFrmAdvertencia, the offline-contingency warning shown after it.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TFrmMenu;

class TFrmLogin : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmLogin(TFrmMenu &menu, QWidget *parent = nullptr);

  // Fills the name list from the users (run at each activation).
  void FormActivate();
  // Confirms the typed name and password; true once the operator is set.
  bool Confirmar();
  void CancelarClick();

  QListWidget *DBLookupListBox1 = nullptr;  // "Selecione o usuário:"
  QLineEdit *Edit1 = nullptr;               // login name
  QLineEdit *Edit2 = nullptr;               // password, typed as "*"
  QPushButton *BtnOk = nullptr;
  QPushButton *BtnCancelar = nullptr;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  // Checks the name and password; on success positions TDM1.Usuario on the user.
  bool Validar();
  void AposLogin();

  TFrmMenu &menu_;
  bool encerrando_ = false;
};

class TFrmAdvertencia : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmAdvertencia(int quantidade, QWidget *parent = nullptr);
  QLabel *Label2 = nullptr;  // the number of documents waiting
};

// The login window of the run (made at start-up); the sale screen makes its own when there is none.
extern TFrmLogin *FrmLogin;
