// TFrmCheques: the cheque register — the shop's cheques listed and filtered, cheques received entered, and
// the selected ones written off.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TDM1;

class TFrmCheques : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmCheques(TDM1 &dm, QWidget *parent = nullptr);
  ~TFrmCheques() override;

  void FormActivate();        // the date pickers to now, the bank codes
  void inserirClick();
  void SalvarClick();
  void CancelarClick();
  void BaixarClick();         // "Baixar selecionados"
  void DBComboBox1Change();   // a bank code chosen: its name and its accounts
  void SpeedButton2Click();   // "Filtrar"

  QPushButton *inserir, *Salvar, *Cancelar, *Baixar, *SpeedButton2;
  QComboBox *ComboBox1;       // "Todos", "Não compensados", "Compensados"
  QCheckBox *ChPeriodo;       // "Entre o período:"
  QDateEdit *DateTimePicker1, *DateTimePicker2;
  QTabWidget *PageControl1;
  QTableWidget *DBGrid1;
  QComboBox *DBComboOperacao, *DBComboBox1, *DBComboConta;
  QLabel *LbBanco;
  QLineEdit *DBEditNumCheque, *DBEditAgencia, *DBEditValor, *DBEditEmitente, *DBEditData, *DBEditVencimento,
      *DBEditCNPJ, *DBEditNumDocumento, *DBEditHistorico;

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Editar(bool ligado);
  TDM1 &dm_;
};

// The cheque window of the run: made at its first showing and kept (closing it only hides it).
TFrmCheques *MostrarCheques(TDM1 &dm, QWidget *parent);
extern TFrmCheques *FrmCheques;
