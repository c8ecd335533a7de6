// TFrmCodigos ("Códigos"): the pizza window — a size, one to four flavour codes, an optional border.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "app/key_origin.h"

#include "orders/pizza.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QWidget;
class TADOQuery;
class TTelaPedidos;

class TFrmCodigos : public QDialog {
  Q_OBJECT

 public:
  TFrmCodigos(TTelaPedidos &tela, QWidget *parent = nullptr);
  ~TFrmCodigos() override;

  void FormActivate();
  // A key released in code edit `linha` (0 to 3): the look-up, and Enter moves on or runs the OK action.
  void EditKeyUp(int linha, int tecla);
  // The OK action; true when the pizza was written.
  bool OKBtnClick();
  void CheckBox1Click();
  void Button1Click();  // the size panel's OK
  QString TamanhoDaBusca() const;
  int Sabores() const;  // the visible flavour lines

  QLabel *LabTamanho = nullptr;
  QLabel *LABTamanho2 = nullptr;
  QLabel *QTD = nullptr;
  QLabel *LBVal = nullptr;
  QLabel *Borda = nullptr;  // hidden: "1" once the border was added
  std::array<QLineEdit *, 4> Edits{};
  std::array<QLabel *, 4> Descricoes{};
  std::array<QLabel *, 4> Precos{};
  std::array<QWidget *, 4> Linhas{};
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *Button1 = nullptr;
  QCheckBox *CheckBox1 = nullptr;
  QTableWidget *DBGrid1 = nullptr;
  QWidget *Panel1 = nullptr;
  QRadioButton *RBM = nullptr, *RBG = nullptr, *RBGG = nullptr;
  QPlainTextEdit *Memo = nullptr;
  std::unique_ptr<TADOQuery> Bordas;

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  std::array<TSabor, 4> sabores_{};
  std::array<TTeclasDescidas, 4> teclas_;  // per code edit
  TTelaPedidos &tela_;
};
