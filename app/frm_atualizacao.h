// The program update: the progress window TFrmBarraProgresso and the download, check and swap of the program file.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QTimer;

// "Aguarde... Processando informações...": a frameless black panel with the update's status line.
class TFrmBarraProgresso : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmBarraProgresso(QWidget *parent = nullptr);
  void Status(const QString &texto);
  void Timer1Timer();  // closes the window once the status begins with "Abrindo"
  QLabel *Label1;      // the status line
  QTimer *Timer1;

 protected:
  void closeEvent(QCloseEvent *event) override;
};

// Downloads the new program file and its signature, checks the signature against the pinned key and swaps
// the files (the old program kept as its "OLD" backup). Raises with the reason on any failure, leaving the
// program file and its backup as they were.
void AtualizarPrograma();
