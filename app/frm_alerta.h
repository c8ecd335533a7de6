// TFrmAlerta (code not found) and TFrmAlerta2 (item of zero value): alerts that a scanner's Enter cannot close.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmAlerta : public QDialog {
  Q_OBJECT

 public:
  // `qtdPadrao`, when given, is the sale screen's default quantity, set back to 1 on showing.
  explicit TFrmAlerta(QLabel *qtdPadrao = nullptr, QWidget *parent = nullptr);

  QLabel *Panel1;
  QLineEdit *Edit1;
  QPushButton *Button1;

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  QLabel *qtdPadrao_;
};

class TFrmAlerta2 : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmAlerta2(QWidget *parent = nullptr);

  QLabel *Panel1;
  QPushButton *Button1;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
};
