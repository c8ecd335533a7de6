// The two alerts of item entry.
#include "app/frm_alerta.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shows two alert boxes that an Enter key can't close, so the Enter a barcode scanner sends after
// a code does not dismiss an alert nobody has read. Both swallow it in two places: in an event
// filter on their child controls, and in keyPressEvent when the dialog itself gets the key. A
// click on OK accepts, Esc rejects.
bool EhEnter(QEvent *event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  // The cast is valid only because the event type was checked first. Key_Enter is the one on the
  // numeric keypad, Key_Return the main one.
  int k = static_cast<QKeyEvent *>(event)->key();
  return k == Qt::Key_Return || k == Qt::Key_Enter;
}

QLabel *Painel(QWidget *parent, const QString &texto, const char *fundo) {
  auto *p = new QLabel(texto, parent);
  p->setObjectName("Panel1");
  p->setAlignment(Qt::AlignCenter);
  p->setWordWrap(true);
  p->setStyleSheet(QStringLiteral("color: yellow; background: %1; font-size: 28px; font-weight: bold; padding: 24px;")
                       .arg(fundo));
  return p;
}

QPushButton *BotaoOk(QDialog *dialog) {
  auto *b = new QPushButton("OK", dialog);
  b->setObjectName("Button1");
  // With both off, QDialog does not press OK by itself on Enter.
  b->setAutoDefault(false);
  b->setDefault(false);
  b->setMinimumHeight(44);
  QObject::connect(b, &QPushButton::clicked, dialog, &QDialog::accept);
  return b;
}
}  // namespace

TFrmAlerta::TFrmAlerta(QLabel *qtdPadrao, QWidget *parent) : QDialog(parent), qtdPadrao_(qtdPadrao) {
  setObjectName("FrmAlerta");
  setWindowTitle("Alerta");
  auto *l = new QVBoxLayout(this);
  Panel1 = Painel(this, "CÓDIGO NÃO LOCALIZADO", "palette(highlight)");
  l->addWidget(Panel1);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  l->addWidget(Edit1);
  Button1 = BotaoOk(this);
  l->addWidget(Button1);
  Edit1->installEventFilter(this);
  Button1->installEventFilter(this);
  Edit1->setFocus();
}

void TFrmAlerta::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Each showing puts the label passed by the caller back to "1"; a null pointer skips this. The
  // label is not owned and has to outlive this window.
  if (qtdPadrao_) qtdPadrao_->setText("1");
  Edit1->setFocus();
}

bool TFrmAlerta::eventFilter(QObject *watched, QEvent *event) {
  // The Enter a scanner sends after the code leaves the alert open.
  if (EhEnter(event)) return true;
  if (watched == Edit1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
    reject();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFrmAlerta::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

TFrmAlerta2::TFrmAlerta2(QWidget *parent) : QDialog(parent) {
  setObjectName("FrmAlerta2");
  setWindowTitle("Alerta");
  auto *l = new QVBoxLayout(this);
  Panel1 = Painel(this, "ATENÇÃO! O VALOR DO PRODUTO ESTÁ ZERADO (0,00) VERIFIQUE", "black");
  l->addWidget(Panel1);
  Button1 = BotaoOk(this);
  l->addWidget(Button1);
  // The button is the only control here that takes the focus, so the filter on it is enough.
  Button1->installEventFilter(this);
}

bool TFrmAlerta2::eventFilter(QObject *watched, QEvent *event) {
  if (EhEnter(event)) return true;
  return QDialog::eventFilter(watched, event);
}

void TFrmAlerta2::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);  // Esc closes
}
