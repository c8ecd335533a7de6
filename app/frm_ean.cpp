// The scale-label window.
#include "app/frm_ean.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "app/scale_label.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

// Splits a 13-digit scale label into prefix, code, weight, total and check digits, and shows them
// as text. The constructor builds the widgets and then has FormCreate replace the designed mask
// with the one in EAN.txt. Button1Click passes the mask and the label to VUDiInStore1 and copies
// its results into the read-only fields, where callers read them. One instance is shared through
// the global pointer.
TEAN *EAN = nullptr;

TEAN &EANInstancia() {
  // Created without a parent, so no Qt object owns or deletes it.
  if (!EAN) EAN = new TEAN;
  return *EAN;
}

TEAN::TEAN(QWidget *parent) : QDialog(parent) {
  setObjectName("EAN");
  setWindowTitle("Desmembramento EAN13 - BALANÇAS");
  auto *raiz = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  raiz->addLayout(form);
  auto edit = [this](const char *nome, const QString &texto, bool soLeitura) {
    auto *e = new QLineEdit(texto, this);
    e->setObjectName(nome);
    e->setReadOnly(soLeitura);
    return e;
  };
  edtCodificacao = edit("edtCodificacao", "2CCCC0TTTTTTDV", false);
  edtCodigoEtiqueta = edit("edtCodigoEtiqueta", "2123400123457", false);
  form->addRow("Estrutura da Codificação EAN13 da Balança de Trabalho", edtCodificacao);
  form->addRow("Código na Etiqueta Impresso pela Balança", edtCodigoEtiqueta);
  Button1 = new QPushButton("Desmembrar", this);
  Button1->setObjectName("Button1");
  raiz->addWidget(Button1);
  auto *resultados = new QFormLayout;
  raiz->addLayout(resultados);
  edtPrefixo = edit("edtPrefixo", "", true);
  edtCodigo = edit("edtCodigo", "", true);
  edtPeso = edit("edtPeso", "", true);
  edtTotal = edit("edtTotal", "", true);
  edtDV = edit("edtDV", "", true);
  resultados->addRow("Prefixo :", edtPrefixo);
  resultados->addRow("Código :", edtCodigo);
  resultados->addRow("Peso :", edtPeso);
  resultados->addRow("Total :", edtTotal);
  resultados->addRow("DV :", edtDV);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->hide();
  VUDiInStore1 = new TVUDiInStore(this);
  VUDiInStore1->setObjectName("VUDiInStore1");
  VUDiInStore1->OnGetPrecoUnitario = [this](const QString &codigo, double &preco) {
    VUDiInStore1GetPrecoUnitario(codigo, preco);
  };
  connect(Button1, &QPushButton::clicked, this, [this] {
    // Exceptions are turned into a message here, because Qt does not support them leaving a slot.
    try {
      Button1Click();
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
    }
  });
  // Comes last because it writes to Memo1 and edtCodificacao, which must exist by then.
  FormCreate();
}

TEAN::~TEAN() {
  // A second TEAN being destroyed must not clear the pointer to the shared one.
  if (EAN == this) EAN = nullptr;
}

void TEAN::FormCreate() {
  try {
    Memo1->setPlainText(QString::fromStdString(ReadTextFile("EAN.txt")));
    QString mascara = Memo1->toPlainText().trimmed();
    // Trimming keeps a trailing line break out of the mask, and a blank file leaves the designed
    // mask in place.
    if (!mascara.isEmpty()) edtCodificacao->setText(mascara);
  } catch (const std::exception &e) {
    // Without EAN.txt the designed mask stays.
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TEAN::Button1Click() {
  // The mask goes in first, because Prefixo() is compared with the label before the label is
  // split.
  VUDiInStore1->SetCodificacao(edtCodificacao->text());
  const QString etiqueta = edtCodigoEtiqueta->text();
  // A label of another length, or with another prefix, ends the call silently and leaves the
  // result fields as they were.
  if (etiqueta.size() != 13) return;
  if (!etiqueta.startsWith(VUDiInStore1->Prefixo())) return;
  VUDiInStore1->Desmembrar(etiqueta);
  edtPrefixo->setText(VUDiInStore1->Prefixo());
  edtCodigo->setText(VUDiInStore1->Codigo());
  edtPeso->setText(QString::fromStdString(FloatToStrBR(VUDiInStore1->Peso())));
  edtTotal->setText(QString::fromStdString(FloatToStrBR(VUDiInStore1->Total())));
  edtDV->setText(VUDiInStore1->DV());
}

void TEAN::VUDiInStore1GetPrecoUnitario(const QString &, double &precoUnitario) { precoUnitario = 10.0; }
