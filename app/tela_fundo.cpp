// The idle sale window.
#include "app/tela_fundo.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>
#include <filesystem>

#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"

// Shows a full-screen prompt with a code field and ends as soon as the user does something that
// should lead on to a sale. An event filter on the field and on the prompt and pictures turns keys
// and clicks into a TSaida value, which Sair stores before closing the dialog. The caller then
// reads Saida() and, for a typed or scanned code, Codigo().
TTelaFundo::TTelaFundo(QWidget *parent) : QDialog(parent) {
  setObjectName("TelaFundo");
  setWindowTitle("Venda");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowState(Qt::WindowMaximized);
  auto *l = new QVBoxLayout(this);
  Label2 = new QLabel("0", this);
  Label2->setObjectName("Label2");
  l->addWidget(Label2, 0, Qt::AlignLeft);
  Label1 = new QLabel("Passe o leitor, digite o código ou pressione ESC para iniciar uma venda", this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  // The word of a sale given back says what is left to do: long, it wraps within the screen.
  Label1->setWordWrap(true);
  Label1->setStyleSheet("font-weight: bold; font-size: 22px;");
  l->addWidget(Label1);
  ImageFundo = new QLabel(this);
  ImageFundo->setObjectName("ImageFundo");
  ImageFundo->setAlignment(Qt::AlignCenter);
  ImageFundo->setMinimumSize(200, 200);
  ImageFundo->setPixmap(QPixmap(":/tela_fundo/fundo.png"));
  l->addWidget(ImageFundo, 1);
  ImageBrivo = new QLabel(this);
  ImageBrivo->setObjectName("ImageBrivo");
  ImageBrivo->setPixmap(QPixmap(":/tela_fundo/brivo.png"));
  ImageBrivo->setAlignment(Qt::AlignCenter);
  ImageBrivo->setCursor(Qt::PointingHandCursor);
  l->addWidget(ImageBrivo);
  EdtCodigo = new QLineEdit(this);
  EdtCodigo->setObjectName("EdtCodigo");
  EdtCodigo->setAlignment(Qt::AlignCenter);
  EdtCodigo->setStyleSheet("background: yellow; font-size: 24px;");
  l->addWidget(EdtCodigo);
  for (QObject *o : {static_cast<QObject *>(EdtCodigo), static_cast<QObject *>(Label1),
                     static_cast<QObject *>(ImageFundo), static_cast<QObject *>(ImageBrivo)})
    o->installEventFilter(this);
  // A scanner that types like a keyboard needs the focus here for its digits and Enter to reach
  // the field.
  EdtCodigo->setFocus();
}

QString TTelaFundo::Codigo() const { return EdtCodigo->text(); }

// A given pendencia replaces the whole prompt, and the sale number is then not shown.
void TTelaFundo::VendaRetomada(int codigo, const QString &pendencia) {
  if (!pendencia.isEmpty()) {
    Label1->setText(pendencia);
    return;
  }
  Label1->setText("Venda " + QString::number(codigo) +
                  " retomada: passe o leitor, digite o código ou pressione ESC para continuá-la");
}

void TTelaFundo::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

// Without Fundo.jpg, or with one that cannot be read, the built-in picture stays. The figure is
// fitted to the label's size at the time of showing, keeping its proportions.
void TTelaFundo::FormShow() {
  if (!FlagExists("Fundo.jpg")) return;
  QPixmap figura(QString::fromStdString(ProgramFile("Fundo.jpg").string()));
  if (figura.isNull()) {
    ShowError("Fundo.jpg não é uma imagem válida.");
    return;
  }
  ImageFundo->setPixmap(figura.scaled(ImageFundo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TTelaFundo::ImageFundoClick() { Sair(TSaida::Clique); }

void TTelaFundo::ImageFundoMouseEnter() {
  Label2->setText(QString::number(ImageFundo->width()) + " X " + QString::number(ImageFundo->height()));
}

// The reason is stored before accept(), because accept() ends the dialog and the caller reads
// Saida() right after.
void TTelaFundo::Sair(TSaida saida) {
  saida_ = saida;
  accept();
}

bool TTelaFundo::eventFilter(QObject *watched, QEvent *event) {
  if (watched == EdtCodigo && event->type() == QEvent::KeyPress) {
    int k = static_cast<QKeyEvent *>(event)->key();
    // An empty field leaves this way too, so the caller must expect an empty Codigo().
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      Sair(TSaida::Codigo);
      return true;
    }
    // Caught here because QDialog's own handling of Esc would reject the dialog without recording
    // a reason.
    if (k == Qt::Key_Escape) {
      Sair(TSaida::Esc);
      return true;
    }
    // The till may still be closed (a first start): its key works here as on the sale screen.
    const Qt::KeyboardModifiers mods =
        static_cast<QKeyEvent *>(event)->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // Returning true also keeps the line edit from taking Ctrl+A as "select all".
    if (k == Qt::Key_A && mods == Qt::ControlModifier) {
      Sair(TSaida::AbrirCaixa);
      return true;
    }
  }
  if (watched != EdtCodigo && event->type() == QEvent::MouseButtonRelease) {
    ImageFundoClick();
    return true;
  }
  if (watched == ImageFundo && event->type() == QEvent::Enter) ImageFundoMouseEnter();
  return QDialog::eventFilter(watched, event);
}
