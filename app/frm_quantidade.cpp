// The quantity dialog of the sale screen.
#include "app/frm_quantidade.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

#include "app/frm_balanca.h"
#include "app/modal.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

// Asks the operator for one number, typed or read from the scale, and returns it as a
// TQuantidadeResultado. Perguntar runs the dialog modally; OK, F4 and the scale button pass the
// text through VerificarResposta, and the way the dialog closes sets fCancelado, which Resultado
// then reads with the text. fCancelado starts true, so a dialog that never reached an accepted
// answer counts as cancelled. The text of Label1 is state too: SoInteirosAqui reads it to tell a
// unit price from a quantity.
TFrmQuantidade::TFrmQuantidade(const TQuantidadeEntrada &entrada, QWidget *parent)
    : QDialog(parent), fEntrada(entrada) {
  setObjectName("FrmQuantidade");
  setWindowTitle("Quantidade");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  Label1 = new QLabel(fEntrada.PedirPreco ? QString::fromUtf8("Preço") : QString("Quantidade"), this);
  Label1->setObjectName("Label1");
  Edit1 = new QLineEdit("1", this);
  Edit1->setObjectName("Edit1");
  QFont grande = Edit1->font();
  grande.setPointSize(grande.pointSize() * 2);
  Edit1->setFont(grande);
  // The filter sees each key before the line edit does, so F4 works and a comma can be refused
  // while the focus is in Edit1.
  Edit1->installEventFilter(this);
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  Button3 = new QPushButton("Cancelar", this);
  Button3->setObjectName("Button3");
  // Without auto-default, this button and the scale button do not take Enter away from OK when
  // they have the focus.
  Button3->setAutoDefault(false);
  Button2 = new QPushButton(QString::fromUtf8("[F4] Ler Balança"), this);
  Button2->setObjectName("Button2");
  Button2->setAutoDefault(false);
  CheckBox1 = new QCheckBox("Receber direto", this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(true);
  CheckBox2 = new QCheckBox(QString::fromUtf8("Indicar preço (granel)"), this);
  CheckBox2->setObjectName("CheckBox2");
  CheckBox2->setEnabled(false);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  QAction *lerBalanca = PopupMenu1->addAction(QString::fromUtf8("Ler Balança"));
  lerBalanca->setObjectName("LerBalanca1");
  lerBalanca->setShortcut(Qt::Key_F4);
  // F4 itself is taken by FormKeyDown; the shortcut is shown in the menu.
  lerBalanca->setShortcutContext(Qt::WidgetShortcut);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &p) { PopupMenu1->popup(mapToGlobal(p)); });

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Edit1);
  auto *botoes = new QHBoxLayout;
  botoes->addWidget(Button1);
  botoes->addWidget(Button3);
  layout->addLayout(botoes);
  layout->addWidget(Button2);
  layout->addWidget(CheckBox1);
  layout->addWidget(CheckBox2);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(lerBalanca, &QAction::triggered, this, [this] { Button2Click(); });
  connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
}

TFrmQuantidade::~TFrmQuantidade() = default;

// The answer is read while the dialog object still exists, since Resultado takes it from the
// widgets.
TQuantidadeResultado TFrmQuantidade::Perguntar(const TQuantidadeEntrada &entrada, QWidget *parent) {
  TFrmQuantidade dialogo(entrada, parent);
  ExecModal(dialogo);
  return dialogo.Resultado();
}

TQuantidadeResultado TFrmQuantidade::Resultado() const {
  TQuantidadeResultado r;
  r.Cancelado = fCancelado;
  r.Granel = CheckBox2->isChecked();
  r.Texto = Edit1->text();
  if (!fCancelado) r.Valor = ParseFloatBR(Edit1->text().toStdString());
  // Text that does not parse becomes a cancel, so a caller that has checked Cancelado can read
  // Valor.
  if (!r.Valor) r.Cancelado = true;
  return r;
}

void TFrmQuantidade::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimized
  // window; skipping them keeps the focus and selection as the operator left them.
  if (!event->spontaneous()) FormShow();
}

void TFrmQuantidade::FormShow() {
  if (FlagExists("MP2.txt")) CheckBox2->setEnabled(true);
  Edit1->setFocus();
  Edit1->selectAll();
}

// The "Preço" caption given by PedirPreco lifts the integer-only rule, so a unit price may have
// cents.
bool TFrmQuantidade::SoInteirosAqui() const {
  return fEntrada.SoInteiros && Label1->text() != QString::fromUtf8("Preço");
}

void TFrmQuantidade::keyPressEvent(QKeyEvent *event) {
  if (!FormKeyDown(event)) QDialog::keyPressEvent(event);
}

bool TFrmQuantidade::FormKeyDown(QKeyEvent *event) {
  // Modifiers must be absent, so Alt+F4 is not taken for a scale reading.
  if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) {
    Button2Click();
    return true;
  }
  return false;
}

bool TFrmQuantidade::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Edit1 && event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent *>(event)))
    return true;
  if (watched == Edit1 && event->type() == QEvent::KeyPress) {
    // This catches the comma as it is typed; pasted text and scale weights do not pass here and
    // are left to VerificarResposta.
    if (static_cast<QKeyEvent *>(event)->text() == "," && SoInteirosAqui()) {
      ShowError("Você deve indicar apenas numeros inteiros");
      Edit1->setText("1");
      Edit1->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// The checks run in order: a number, above zero, then whole where SoInteiros applies. There a
// value of 2.5 differs from its floor of 2 and gives Excluido, while 2 gives Fechar.
TFrmQuantidade::Verificacao TFrmQuantidade::VerificarResposta() {
  const auto valor = ParseFloatBR(Edit1->text().toStdString());
  if (!valor) {
    ShowError(QString::fromUtf8("'%1' não é um valor numérico válido").arg(Edit1->text()));
    Edit1->setFocus();
    return Verificacao::Invalido;
  }
  if (*valor <= 0) {
    ShowMessage(QString::fromUtf8("A quantidade não pode ser menor ou igual a zero"));
    // Button1Click treats Corrigido as an accepted answer, so a 0 confirmed with OK closes the
    // dialog with 1.
    Edit1->setText("1");
    return Verificacao::Corrigido;
  }
  if (SoInteirosAqui() && *valor != std::floor(*valor)) {
    // The callback is empty when the caller has no item to delete, and calling an empty
    // std::function throws.
    if (fEntrada.ExcluirItemAtual) fEntrada.ExcluirItemAtual();
    ShowError(QString::fromUtf8(
        "Efetue o lançamento do item novamente. O sistema excluiu por motivo de tentativa de alteração forçada"));
    return Verificacao::Excluido;
  }
  return Verificacao::Fechar;
}

void TFrmQuantidade::Button1Click() {
  switch (VerificarResposta()) {
    case Verificacao::Invalido: return;  // the operator corrects the text
    case Verificacao::Excluido:
      // The item is gone: nothing is applied.
      fCancelado = true;
      QDialog::done(QDialog::Rejected);
      return;
    case Verificacao::Corrigido:
    case Verificacao::Fechar:
      fCancelado = false;
      QDialog::done(QDialog::Accepted);
      return;
  }
}

void TFrmQuantidade::Button2Click() {
  FrmBalanca = new TFrmBalanca(this);
  QString peso;
  if (CheckBox1->isChecked()) {
    FrmBalanca->show();
    FrmBalanca->btnLerPesoClick();
  } else {
    FrmBalanca->exec();
  }
  if (FrmBalanca) {
    // The weight is copied before the window is deleted, and the global is then cleared so that it
    // does not point at a deleted window.
    peso = FrmBalanca->sttPeso->text();
    if (FrmBalanca->isVisible()) FrmBalanca->close();
    delete FrmBalanca;
    FrmBalanca = nullptr;
  }
  if (!peso.isEmpty()) {
    Edit1->setText(peso);
    // Fechar alone closes here: a weight of zero has been reset to "1", which the operator still
    // has to confirm with OK.
    if (VerificarResposta() == Verificacao::Fechar) {
      fCancelado = false;
      QDialog::done(QDialog::Accepted);
      return;
    }
  }
  // The scale window is gone: the keyboard comes back to the quantity.
  activateWindow();
  Edit1->setFocus();
}

void TFrmQuantidade::Button3Click() {
  Edit1->setText("0");
  fCancelado = true;
  QDialog::done(QDialog::Rejected);
}

// Esc and the window's close button arrive here, so they count as Cancelar. Button3Click must end
// with done, because calling reject there would recurse.
void TFrmQuantidade::reject() { Button3Click(); }

void TFrmQuantidade::CheckBox2Click() {
  if (CheckBox2->isChecked()) {
    Label1->setText(QString::fromUtf8("Preço total"));
    Edit1->setText(QString::fromStdString(FloatToStrBR(fEntrada.PrecoVendaVarR)));
  } else {
    Label1->setText("Quantidade");
    Edit1->setText("1");
  }
}
