// TFrmSelecionarCertificado: the table of the store's certificates; Enter or double click picks the current row.
#include "platform/gui/certificate_chooser.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Shows the certificates handed to it as rows of a read-only table and gives back the index of the
// one picked. The constructor builds the widgets and fills the table in the order of linhas,
// without sorting, so a table row number is also an index into that list.
// InstalarSeletorCertificadoQt registers a function that runs the window modally and then asks
// Escolhido for the answer, which depends on the dialog's result and so has to be read after exec.
TFrmSelecionarCertificado::TFrmSelecionarCertificado(const std::string &titulo, const std::string &texto,
                                                     const std::vector<TLinhaSeletor> &linhas, QWidget *parent)
    : QDialog(parent) {
  setObjectName("FrmSelecionarCertificado");
  setWindowTitle(QString::fromStdString(titulo));
  LblTexto = new QLabel(QString::fromStdString(texto), this);
  LblTexto->setObjectName("LblTexto");
  TabelaCertificados = new QTableWidget(static_cast<int>(linhas.size()), 3, this);
  TabelaCertificados->setObjectName("TabelaCertificados");
  // Issued-by, purpose and location are left out, as in the system's chooser.
  TabelaCertificados->setHorizontalHeaderLabels({"Emitido para", "Número de série", "Validade"});
  TabelaCertificados->setSelectionBehavior(QAbstractItemView::SelectRows);
  TabelaCertificados->setSelectionMode(QAbstractItemView::SingleSelection);
  TabelaCertificados->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TabelaCertificados->horizontalHeader()->setStretchLastSection(true);
  for (int i = 0; i < static_cast<int>(linhas.size()); ++i) {
    const auto &l = linhas[static_cast<std::size_t>(i)];
    auto *emitido = new QTableWidgetItem(QString::fromStdString(l.EmitidoPara));
    emitido->setToolTip(QString::fromStdString(l.Emissor));
    TabelaCertificados->setItem(i, 0, emitido);
    TabelaCertificados->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(l.NumeroSerie)));
    TabelaCertificados->setItem(i, 2, new QTableWidgetItem(QString::fromStdString(l.Validade)));
  }
  // Starting on the first row gives OK a current row to return. With no rows OK is disabled below
  // and there is no cell to double click, so the window can only be cancelled.
  if (!linhas.empty()) TabelaCertificados->selectRow(0);
  BtnOK = new QPushButton("OK", this);
  BtnOK->setObjectName("BtnOK");
  BtnOK->setDefault(true);
  BtnOK->setEnabled(!linhas.empty());
  BtnCancelar = new QPushButton("Cancelar", this);
  BtnCancelar->setObjectName("BtnCancelar");
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
  connect(TabelaCertificados, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
  auto *botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(BtnOK);
  botoes->addWidget(BtnCancelar);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(LblTexto);
  layout->addWidget(TabelaCertificados);
  layout->addLayout(botoes);
  resize(560, 300);
}

int TFrmSelecionarCertificado::Escolhido() const {
  // The table keeps a current row even when the window is cancelled or closed, so the result is
  // checked first.
  if (result() != QDialog::Accepted) return -1;
  return TabelaCertificados->currentRow();
}

void InstalarSeletorCertificadoQt() {
  DefinirSeletorCertificado([](const std::string &titulo, const std::string &texto, const std::vector<TLinhaSeletor> &linhas) {
    // With no active window the parent is null and the dialog stands alone. It lives on the stack
    // and owns its widgets, which go when the function returns.
    TFrmSelecionarCertificado frm(titulo, texto, linhas, QApplication::activeWindow());
    frm.exec();
    return frm.Escolhido();
  });
}
