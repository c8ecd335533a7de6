// TEAN: the scale-label window — the mask from EAN.txt, the split the sale screen calls, and the settings test.
#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TVUDiInStore;

class TEAN : public QDialog {
  Q_OBJECT

 public:
  explicit TEAN(QWidget *parent = nullptr);
  ~TEAN() override;

  void FormCreate();
  // The split as the sale screen uses it: results in the read-only edits as text.
  void Button1Click();
  void VUDiInStore1GetPrecoUnitario(const QString &codigo, double &precoUnitario);

  QLineEdit *edtCodificacao, *edtCodigoEtiqueta, *edtPrefixo, *edtCodigo, *edtPeso, *edtTotal, *edtDV;
  QPushButton *Button1;
  QPlainTextEdit *Memo1;
  TVUDiInStore *VUDiInStore1;
};

// The window of the run, created at start-up (or on first use).
extern TEAN *EAN;
TEAN &EANInstancia();
