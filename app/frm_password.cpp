// The permission password dialogs and the user look-up.
#include "app/frm_password.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/modal.h"
#include "data/dm1.h"
#include "platform/db/dataset.h"
#include "platform/gui/dialog_service.h"

// Scans the user rows and returns one of three results: no row with this name and password, a
// matching row without the requested right, or a matching row that has it. Callers that only need
// a yes or no compare with Aprovado.
TAprovacao ConferirSenha(TADOQuery &usuarios, const QString &usuario, const QString &senha, TPermissao permissao) {
  // A blank name or empty password is refused before the table is touched, so a row stored with an
  // empty password can never be matched. The name is trimmed for this test but the password is
  // not: spaces count as part of it.
  if (usuario.trimmed().isEmpty() || senha.isEmpty()) return TAprovacao::NaoEncontrado;
  // Read afresh: the back office may have added or changed users since the till started.
  if (usuarios.Active())
    usuarios.Requery();
  else
    usuarios.Open();
  TAprovacao achado = TAprovacao::NaoEncontrado;
  for (usuarios.First(); !usuarios.Eof(); usuarios.Next()) {
    // Only the typed name is trimmed, and case is ignored: " ana " finds a row holding "Ana". The
    // password test below is exact, including case.
    if (usuarios.FieldByName("Usuario").AsString().compare(usuario.trimmed(), Qt::CaseInsensitive) != 0) continue;
    if (usuarios.FieldByName("Senha").AsString() != senha) continue;
    // The two rights default in opposite ways. Administrador needs the exact text "Administrador"
    // in Tipo, while the other permission holds unless ExcluirLimpar is exactly "Não", so an empty
    // value there grants it.
    bool temDireito = permissao == TPermissao::Administrador
                          ? usuarios.FieldByName("Tipo").AsString() == "Administrador"
                          : usuarios.FieldByName("ExcluirLimpar").AsString() != "Não";
    if (temDireito) return TAprovacao::Aprovado;
    // The scan goes on after a match without the right, because a later row with the same name and
    // password may still have it. If none does, this result outlives the loop and is returned in
    // place of NaoEncontrado.
    achado = TAprovacao::SemDireito;
  }
  return achado;
}

namespace {
// Digits and letters for a touch screen; they type into whichever of the two edits last had
// the focus, in small letters unless "Maiúsc." is down (passwords keep their case).
QWidget *TecladoVirtual(QWidget *parent, QLineEdit *usuario, QLineEdit *senha) {
  auto *teclado = new QWidget(parent);
  teclado->setObjectName("TecladoVirtual");
  // Keys large enough for a finger, with room for their whole caption under the till's style.
  teclado->setStyleSheet("QPushButton { padding: 2px 4px; min-width: 40px; min-height: 36px; }");
  auto *grid = new QGridLayout(teclado);
  grid->setSpacing(3);
  auto *maiusculas = new QPushButton("Maiúsc.", teclado);
  maiusculas->setObjectName("BtnMaiusculas");
  maiusculas->setCheckable(true);
  // Every key refuses the focus. Otherwise a tap would take it away from the edit being filled,
  // and alvo could no longer tell which one was meant.
  maiusculas->setFocusPolicy(Qt::NoFocus);
  // Evaluated at each tap, not once. The parent's focusWidget still names the password edit when
  // the window itself is not active; in any other case the text goes to the user edit.
  auto alvo = [=] { return senha->hasFocus() || parent->focusWidget() == senha ? senha : usuario; };
  const QString teclas = "1234567890QWERTYUIOPASDFGHJKLZXCVBNM";
  for (int i = 0; i < teclas.size(); ++i) {
    auto *b = new QPushButton(teclas.mid(i, 1), teclado);
    b->setFocusPolicy(Qt::NoFocus);
    const QString tecla = teclas.mid(i, 1);
    // The shift state is read when the key is tapped, so the captions stay in capitals while the
    // inserted letter follows the button. Lowering a digit leaves it unchanged.
    QObject::connect(b, &QPushButton::clicked, teclado,
                     [=] { alvo()->insert(maiusculas->isChecked() ? tecla : tecla.toLower()); });
    // Ten keys to a row: index 10, "Q", lands at row 1, column 0, and index 35, "M", at row 3,
    // column 5.
    grid->addWidget(b, i / 10, i % 10);
  }
  // The 36 characters end at column 5 of row 3, so this key takes columns 6 and 7 and the erase
  // key 8 and 9. Adding characters to teclas would make them overlap.
  grid->addWidget(maiusculas, 3, 6, 1, 2);
  auto *apagar = new QPushButton(QStringLiteral("←"), teclado);
  apagar->setFocusPolicy(Qt::NoFocus);
  QObject::connect(apagar, &QPushButton::clicked, teclado, [=] { alvo()->backspace(); });
  grid->addWidget(apagar, 3, 8, 1, 2);
  return teclado;
}
}  // namespace

TPasswordDlg::TPasswordDlg(QWidget *parent) : QDialog(parent) {
  setObjectName("PasswordDlg");
  setWindowTitle("Senha");
  auto *layout = new QVBoxLayout(this);
  Label1 = new QLabel("Entre com a sua senha", this);
  Label1->setObjectName("Label1");
  Label1->setStyleSheet("font-weight: bold; font-size: 12pt;");
  layout->addWidget(Label1);
  auto *form = new QGridLayout;
  form->addWidget(new QLabel("Usuário:", this), 0, 0);
  EditUsuario = new QLineEdit(this);
  EditUsuario->setObjectName("EditUsuario");
  form->addWidget(EditUsuario, 0, 1);
  form->addWidget(new QLabel("Senha:", this), 1, 0);
  Password = new QLineEdit(this);
  Password->setObjectName("Password");
  Password->setEchoMode(QLineEdit::Password);
  form->addWidget(Password, 1, 1);
  layout->addLayout(form);
  layout->addWidget(TecladoVirtual(this, EditUsuario, Password));
  auto *botoes = new QHBoxLayout;
  botoes->addStretch();
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancelar", this);
  CancelBtn->setObjectName("CancelBtn");
  botoes->addWidget(OKBtn);
  botoes->addWidget(CancelBtn);
  layout->addLayout(botoes);
  // OK closes the dialog without checking anything. The caller has to read Usuario() and Senha()
  // and judge them itself, unlike TPasswordDlg1, which checks before it accepts.
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TPasswordDlg::keyPressEvent(QKeyEvent *event) {
  // Enter in the user edit moves on to the password. Passed to QDialog, it would press the default
  // OK button and accept the dialog before a password was typed.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == EditUsuario) {
    Password->setFocus();
    return;
  }
  QDialog::keyPressEvent(event);
}

QString TPasswordDlg::Usuario() const { return EditUsuario->text(); }
// Read this before the dialog is shown again, since showEvent empties the edit.
QString TPasswordDlg::Senha() const { return Password->text(); }

void TPasswordDlg::showEvent(QShowEvent *event) {
  // Cleared at each activation so a password never lingers in the dialog.
  Password->clear();
  // The user name from the previous showing is kept; only the password is cleared.
  EditUsuario->setFocus();
  QDialog::showEvent(event);
}

TPasswordDlg1::TPasswordDlg1(TADOQuery &usuarios, bool avisoEmergencia, const QString &caption, const QString &rotulo,
                             QWidget *parent)
    : QDialog(parent), usuarios_(usuarios), avisoEmergencia_(avisoEmergencia) {
  setWindowTitle(caption);
  auto *layout = new QGridLayout(this);
  layout->addWidget(new QLabel(rotulo, this), 0, 0, 1, 2);
  layout->addWidget(new QLabel("Usuário:", this), 1, 0);
  EditUsuario = new QLineEdit(this);
  EditUsuario->setObjectName("EditUsuario");
  layout->addWidget(EditUsuario, 1, 1);
  layout->addWidget(new QLabel("Senha:", this), 2, 0);
  Password = new QLineEdit(this);
  Password->setObjectName("Password");
  Password->setEchoMode(QLineEdit::Password);
  layout->addWidget(Password, 2, 1);
  auto *ok = new QPushButton("OK", this);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  auto *cancel = new QPushButton("Cancelar", this);
  layout->addWidget(ok, 3, 0);
  layout->addWidget(cancel, 3, 1);
  // Wired to the check rather than to accept, so the OK button yields an accepted result only
  // after the password has passed.
  connect(ok, &QPushButton::clicked, this, &TPasswordDlg1::OKBtnClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPasswordDlg1::OKBtnClick() {
  // Database errors from the look-up are shown here and leave the dialog open, because exceptions
  // must not escape a slot into Qt's event loop.
  try {
    // An unknown user and a user without the right get the same message, and the dialog stays open
    // for another try.
    if (ConferirSenha(usuarios_, EditUsuario->text(), Password->text(), TPermissao::Administrador) !=
        TAprovacao::Aprovado) {
      ShowError("Senha não cadastrada ou usuário não é administrador");
      return;
    }
    // Shown only after the password is approved and before the dialog closes.
    if (avisoEmergencia_)
      ShowWarning("Muito cuidado ao apagar registros anteriores. A senha de administração é totalmente restrita a "
                  "emergências!");
    accept();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

// Same administrator check as the base, with fixed texts and the emergency warning turned off.
TPass::TPass(TADOQuery &usuarios, QWidget *parent)
    : TPasswordDlg1(usuarios, false, "Password Dialog", "Senha Administrativa", parent) {}

TPassDLG::TPassDLG(TDM1 &dm, QWidget *parent) : QDialog(parent), dm_(dm) {
  setWindowTitle("Senha");
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Entre com a senha", this));
  Password = new QLineEdit(this);
  Password->setObjectName("Password");
  Password->setEchoMode(QLineEdit::Password);
  layout->addWidget(Password);
  auto *ok = new QPushButton("OK", this);
  ok->setDefault(true);
  auto *cancel = new QPushButton("Cancelar", this);
  auto *botoes = new QHBoxLayout;
  botoes->addWidget(ok);
  botoes->addWidget(cancel);
  layout->addLayout(botoes);
  connect(ok, &QPushButton::clicked, this, &TPassDLG::OKBtnClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Two steps in one click: the password is compared with codigo_, then a comanda number is asked
// for and looked up. A failure at either step leaves the dialog open, so accept means both
// succeeded.
void TPassDLG::OKBtnClick() {
  try {
    // An empty codigo_ refuses every entry; without that test an empty password would equal it and
    // pass.
    if (codigo_.isEmpty() || Password->text() != codigo_) {
      ShowError("Senha incorreta");
      return;
    }
    QString codigo = InputBox("Busca", "Digite o código da comanda", "");
    bool ok = false;
    // The whole trimmed text must be a number: " 12 " gives 12, while "12a" or an empty answer
    // clears ok and is reported as invalid.
    int numero = codigo.trimmed().toInt(&ok);
    if (!ok) {
      ShowError("Código de comanda inválido.");
      return;
    }
    // Active is tested first so that Locate is not called on a closed Venda; both cases give the
    // same message.
    if (!dm_.Venda.Active() || !dm_.Venda.Locate("codigo", numero)) {
      ShowError("Comanda não encontrada.");
      return;
    }
    accept();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}
