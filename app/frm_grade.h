// TFrmGrade: the batch grid "Grade de lotes": the pieces of a product taken from each of its batches.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <utility>

#include "platform/currency.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class QTableWidget;
class TADOQuery;

class TFrmGrade : public QDialog {
  Q_OBJECT

 public:
  // Lines of the grid below its header line.
  static constexpr int Linhas = 9999;
  static constexpr int ColLote = 0, ColQtd = 1, ColValidade = 2;

  explicit TFrmGrade(QWidget *parent = nullptr);

  // Every line cleared, then one line per batch of `lotes` from the first: batch, empty quantity, validity.
  void Preencher(TADOQuery &lotes);
  void FormShow();
  bool ST1KeyDown(QKeyEvent *event);
  // "Recalcular peças": the sum of every filled quantity into Label2; false (after the error box) when a
  // cell is not a quantity.
  bool CalcularClick();
  void Button1Click();
  // False, after the message, while the total is above 999999.
  bool FormCloseQuery();

  // The sum handed back ("0" until summed).
  QString Total() const;
  Currency TotalPecas() const;
  // Every line with a quantity: (batch, quantity).
  QList<std::pair<QString, Currency>> LinhasPreenchidas() const;
  // Empties the batch and quantity of every line.
  void Limpar();

  QTableWidget *ST1;
  QLabel *Label1;
  QLabel *Label2;
  QPushButton *Calcular;
  QPushButton *Button1;

  void reject() override;

 protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // The sum of the filled lines; false (after the error box) when a cell is not a positive quantity.
  bool Somar(Currency &total);
  QString Celula(int linha, int coluna) const;
  // Column widths for the header and the first `linhas` lines, and the grid wide enough for them.
  void AjustarColunas(int linhas = 0);
  void Descer();
};
