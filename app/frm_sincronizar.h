// The central-office windows: the pull at start-up (TFrmSincronizar), the push on exit
// (TFrmSincronizarFinal) and the upload window (TFrmPrinc), with their host-and-port panel.
#pragma once

#include <QDialog>
#include <functional>

#include "till/central_link.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;
class TDM1;
class TDMEnvio;

// "Configurar porta e host": the host and port memos and "Salvar", bound to one pair of files.
class TPainelHostPorta : public QWidget {
  Q_OBJECT

 public:
  TPainelHostPorta(const char *arquivoHost, const char *arquivoPorta, QWidget *parent);
  QPlainTextEdit *MemoHost;
  QPlainTextEdit *MemoPorta;
  QPushButton *SpeedButton4;  // "Salvar"
  void Carregar();
  THostPorta Valores() const;
  // Writes the two files and hides the panel.
  void SpeedButton4Click();

 private:
  const char *arquivoHost_;
  const char *arquivoPorta_;
};

// The server link's settings beside the program: the authorities that sign the office
// server's certificate ([ServidorCentral] CABundle of the program's .ini; empty = the system's).
void ConfigurarLinkCentral(TDataSnapConnection &link);

class TFrmSincronizar : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSincronizar(TDM1 &dm, QWidget *parent = nullptr);

  QLabel *Label1, *Status;
  QProgressBar *ProgressBar1;
  QCheckBox *ChAutomatico, *CHCorrecao, *CHSKU, *CHSincEstoque, *CHValores;
  QPushButton *SpeedButton1, *SpeedButton2, *SpeedButton3;
  TPainelHostPorta *Panel1;
  QTimer *Timer1;

  void FormShow();
  void SpeedButton1Click();  // "Sim": the pull
  void SpeedButton2Click();  // "Não"
  void Timer1Timer();
  void CHValoresClick();

  // The administrator password of the settings, for "Sincronizar apenas valores"; none by default.
  static std::function<bool(const QString &)> &ConferirSenhaAdministrador();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void Opcao(QCheckBox *box, const char *arquivo);
  TDM1 &dm_;
  TDataSnapConnection link_;
};

class TFrmSincronizarFinal : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSincronizarFinal(TDM1 &dm, QWidget *parent = nullptr);

  QLabel *Label1, *Status;
  QProgressBar *ProgressBar1;
  QCheckBox *CHFiliais, *ChAutomatico;
  QPushButton *SpeedButton1, *SpeedButton2;
  QTimer *Timer1;

  void FormShow();
  void SpeedButton1Click();  // "Sim": the push
  void SpeedButton2Click();  // "Não"
  void Timer1Timer();
  // True when the window may close; asks while no push has run to a result.
  bool FormCloseQuery();

 protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void reject() override;

 private:
  bool fechando_ = false;
  TDM1 &dm_;
};

class TFrmPrinc : public QDialog {
  Q_OBJECT

 public:
  // `desligar` switches the sale screen's "Transmitir ao finalizar" off for the run.
  TFrmPrinc(TDMEnvio &dm, std::function<void()> desligar, QWidget *parent = nullptr);

  QLabel *Label1, *Status;
  QPushButton *SpeedButton1, *SpeedButton3;
  TPainelHostPorta *Panel1;

  void SpeedButton1Click();  // "Enviar agora"
  void SpeedButton3Click();  // "Configurar porta e host"

 private:
  TDMEnvio &dm_;
  std::function<void()> desligar_;
  TDataSnapConnection link_;
};
