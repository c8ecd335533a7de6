// The certificate chooser window of the store: one row per certificate, OK/Cancel.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "platform/certificate_store.h"

class QLabel;
class QPushButton;
class QTableWidget;

class TFrmSelecionarCertificado : public QDialog {
 public:
  TFrmSelecionarCertificado(const std::string &titulo, const std::string &texto, const std::vector<TLinhaSeletor> &linhas,
                            QWidget *parent = nullptr);
  // The chosen row once accepted; -1 otherwise.
  int Escolhido() const;

  QLabel *LblTexto;
  QTableWidget *TabelaCertificados;
  QPushButton *BtnOK;
  QPushButton *BtnCancelar;
};

// Makes the Qt window the store's chooser (the program calls it at start).
void InstalarSeletorCertificadoQt();
