// TFrmBalanca: the scale window "Receber Peso": settings in ConfigurarBalanca.ini, activation, reading, monitoring.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;
class TVUDiBAL;

class TFrmBalanca : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmBalanca(QWidget *parent = nullptr);
  ~TFrmBalanca() override;

  // The settings file, opened by its bare name in the program's folder.
  static QString ArquivoConfiguracao();
  // Each character of the answer as itself or as "#" and its code, every item followed by a blank.
  static QString RespostaLegivel(const std::string &resposta);

  void LerConfiguracao();
  void GravarConfiguracao();
  void btnConectarClick();
  void btnDesconectarClick();
  void btnLerPesoClick();
  void VUDiBAL1LePeso(double peso, const std::string &resposta);
  void Button1Click();
  void Button2Click();
  void chbMonitorarClick();
  void SbArqLogClick();

  QPushButton *btnConectar;
  QPushButton *btnDesconectar;
  QPushButton *btnLerPeso;
  QLabel *sttPeso;
  QLabel *sttResposta;
  QPlainTextEdit *Memo1;
  QCheckBox *chbMonitorar;
  QCheckBox *CheckBox1;
  QPushButton *Button1;
  QWidget *Panel1;
  QComboBox *cmbBalanca;
  QComboBox *cmbPortaSerial;
  QComboBox *cmbBaudRate;
  QComboBox *cmbDataBits;
  QComboBox *cmbParity;
  QComboBox *cmbStopBits;
  QComboBox *cmbHandShaking;
  QLineEdit *edtTimeOut;
  QLineEdit *edLog;
  QToolButton *SbArqLog;
  QPushButton *Button2;
  std::unique_ptr<TVUDiBAL> VUDiBAL1;

  void done(int r) override;

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void FormCreate();
  void FormShow();
  void FormClose();
  void Conectar();
  // The log file as the scale writes it and the viewer shows it: a bare name is taken in the program's folder.
  std::string CaminhoLog() const;

  QTimer *fTimer;
};

// The window of the current reading, created by the quantity dialog at each use.
extern TFrmBalanca *FrmBalanca;
