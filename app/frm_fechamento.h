// The till closing's windows: the period dialog TFrmDatas, the closing summary TFrmFechamento and the
// movements view TFrmFechar.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "till/fechamento.h"

class QCalendarWidget;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTableWidget;
class TDataSetModel;
class TFrmMenu;

// The user whose login and password were typed in the password dialog, looked up on the sale screen's own
// user table (which leaves the current user alone).
struct TUsuarioDigitado {
  bool Cancelado = false;  // the dialog was cancelled
  bool SenhaVazia = false;
  bool Achado = false;
  QString Usuario;
  QString Tipo;
};
TUsuarioDigitado PedirUsuarioESenha(TFrmMenu &menu);

// "FECHAMENTO DO CAIXA": the counted amounts per payment form, the closing, its report and printout.
// Made once for the run; not modal.
class TFrmFechamento : public QDialog {
  Q_OBJECT
 public:
  TFrmFechamento(TFrmMenu &menu, QWidget *parent = nullptr);
  ~TFrmFechamento() override;

  // The period the summary reads: set by the latest period dialog or movements view.
  TPeriodoFechamento Periodo;
  // Shows the window over the closing rows FechaCaixa holds now, which it keeps as its own (FormShow).
  void Mostrar();
  void FormShow();
  void CheckBox1Click();
  void Label14Click();    // "Executar o fechamento"
  void ButPrintClick();   // the closing report: PDF in Fechamentos and the preview
  void ImprimirClick();   // the raw printout on the receipt printer's port

  QCalendarWidget *MonthCalendar1 = nullptr;
  QTableView *DBGrid1 = nullptr;  // FormaPGTO, Digitado (typed), Sistema (hidden until revealed)
  QCheckBox *CheckBox1 = nullptr;
  QLabel *Digitado = nullptr;       // "Total Digitado + Sangrias:"
  QLabel *LbDescr = nullptr;
  QLabel *Sistema = nullptr;        // "Total Vendas:"
  QLabel *Saldo = nullptr;          // "Total Vendas com saldo inicial:"
  QLabel *Diferenca = nullptr;      // "Total Diferença sem saldo inicial:"
  QLabel *Diferenca2 = nullptr;     // "Total Diferença com saldo inicial:"
  QLabel *LbSangria = nullptr;      // "Total de sangrias:"
  QLabel *LbDesc = nullptr;         // "Total dos descontos:"
  QLabel *LbTotalFinal = nullptr;   // "Total Caixa:"
  QPushButton *Label14 = nullptr;   // "Executar o fechamento"
  QPushButton *Imprimir = nullptr;  // the raw printout; never shown

  TFechamentoCaixa &Fechamento() { return *fechamento_; }

 private:
  // An amount still being typed goes into its closing row; false when a typed amount was refused (the message
  // said why, the cell shows what the row holds).
  bool GravarDigitados();
  void PreencherGrade();
  // Asks the final balance and closes the shift row; `falha` is the message when that fails.
  bool FecharCaixa(const QString &falha);
  void Concluir();

  TFrmMenu &menu_;
  TDataSetModel *digitados_ = nullptr;
  std::unique_ptr<TFechamentoCaixa> fechamento_;
  TFigurasFechamento figuras_;
  QString atendente_;
  bool revelado_ = false;
};

// "Datas": the closing period, the opener's password, the marker files and the system totals.
class TFrmDatas : public QDialog {
  Q_OBJECT
 public:
  TFrmDatas(TFrmMenu &menu, QWidget *parent = nullptr);

  void FormShow();
  void FormActivate();
  void CXUnicoClick();
  void Button1Click();

  QDateEdit *DateTimePicker1 = nullptr;  // opening date (disabled)
  QLineEdit *MaskEdit1 = nullptr;        // opening time (disabled)
  QDateEdit *DateTimePicker2 = nullptr;  // closing date
  QLineEdit *MaskEdit2 = nullptr;        // closing time, "23:59:59"
  QCheckBox *CXUnico = nullptr;
  QPushButton *Button1 = nullptr;
  QProgressBar *Gauge1 = nullptr;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  TFrmMenu &menu_;
  bool opcaoGuardada_ = false;  // CxUnico.qvx when the dialog opened
};

// "FrmFechar": the payments and withdrawals of the running shift, nothing closed.
class TFrmFechar : public QDialog {
  Q_OBJECT
 public:
  TFrmFechar(TFrmMenu &menu, const TMovimentoCaixa &movimento, QWidget *parent = nullptr);
  void FormActivate();

  QLabel *LbDataAbertura = nullptr;
  QLabel *LbValorAbertura = nullptr;
  QTableWidget *GradePagamentos = nullptr;  // tempfinanceiro
  QTableWidget *GradeSangrias = nullptr;    // FechaCaixa
  QLabel *LbSangrias = nullptr;             // "Sangrias:"
  QLabel *LbValorCaixa = nullptr;           // "Valor no caixa:"

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  TFrmMenu &menu_;
};

// The closing summary of the run (set by the start-up; the sale screen makes one when there is none).
extern TFrmFechamento *FrmFechamento;
