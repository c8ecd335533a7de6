// The login window and the offline-contingency warning.
#include "app/frm_login.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/audit_trail.h"
#include "app/frm_menu.h"
#include "app/modal.h"
#include "data/dm1.h"
#include "platform/gui/dialog_service.h"

// Logs an operator in and then hands the till over to the sale screen. Enter in the password field
// or the Ok button runs Confirmar: Validar leaves the shared user table on the matching row, that
// row's fields go to TFrmMenu, the window closes, and AposLogin does the follow-up work with the
// offline warning. Closings pass through done(), which turns one down while nobody is logged in
// unless encerrando_ was set first. PedirLogin is the sale screen's way in: it runs the window
// modally and reports whether an operator is set.
TFrmLogin::TFrmLogin(TFrmMenu &menu, QWidget *parent) : QDialog(parent), menu_(menu) {
  setObjectName("FrmLogin");
  setWindowTitle("Login do sistema");
  auto *layout = new QVBoxLayout(this);
  auto *titulo = new QLabel("FRENTE DE CAIXA PDV", this);
  titulo->setObjectName("Titulo");
  titulo->setAlignment(Qt::AlignCenter);
  titulo->setStyleSheet("font-size: 16pt; font-weight: bold; color: #1d4e89; padding: 6px;");
  layout->addWidget(titulo);
  layout->addWidget(new QLabel("Selecione o usuário:", this));
  DBLookupListBox1 = new QListWidget(this);
  DBLookupListBox1->setObjectName("DBLookupListBox1");
  DBLookupListBox1->setMinimumHeight(120);
  layout->addWidget(DBLookupListBox1);
  auto *form = new QGridLayout;
  form->addWidget(new QLabel("Usuário:", this), 0, 0);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  form->addWidget(Edit1, 0, 1);
  form->addWidget(new QLabel("Senha:", this), 1, 0);
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName("Edit2");
  Edit2->setEchoMode(QLineEdit::Password);
  form->addWidget(Edit2, 1, 1);
  layout->addLayout(form);
  auto *botoes = new QHBoxLayout;
  botoes->addStretch();
  BtnOk = new QPushButton("Ok", this);
  BtnOk->setObjectName("BtnOk");
  BtnCancelar = new QPushButton("Cancelar", this);
  BtnCancelar->setObjectName("BtnCancelar");
  // Enter confirms through the edits' own handlers, not through a default button as well.
  for (QPushButton *b : {BtnOk, BtnCancelar}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    botoes->addWidget(b);
  }
  layout->addLayout(botoes);
  setMinimumWidth(360);

  connect(DBLookupListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
    Edit1->setText(item->text());
    Edit2->setFocus();
  });
  // QWidget has two setFocus functions, so qOverload<>() picks the one without arguments; a plain
  // address would be ambiguous. Enter on the name moves on to the password and confirms nothing
  // yet.
  connect(Edit1, &QLineEdit::returnPressed, Edit2, qOverload<>(&QWidget::setFocus));
  connect(Edit2, &QLineEdit::returnPressed, this, &TFrmLogin::Confirmar);
  connect(BtnOk, &QPushButton::clicked, this, &TFrmLogin::Confirmar);
  connect(BtnCancelar, &QPushButton::clicked, this, &TFrmLogin::CancelarClick);
}

void TFrmLogin::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The list is refilled at each showing, so a window used for several logins shows the users as
  // they are now.
  FormActivate();
}

void TFrmLogin::FormActivate() {
  try {
    DBLookupListBox1->clear();
    TADOTable &usuarios = menu_.DM().Usuario;
    if (!usuarios.Active()) usuarios.Open();
    for (usuarios.First(); !usuarios.Eof(); usuarios.Next())
      DBLookupListBox1->addItem(usuarios.FieldByName("Usuario").AsString());
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
  Edit1->setFocus();
}

bool TFrmLogin::Validar() {
  if (Edit1->text().trimmed().isEmpty()) {
    ShowError("Digite o nome do usuário e a senha.");
    return false;
  }
  // The cursor may stand anywhere, for instance past the end after FormActivate filled the list,
  // so the search starts from First(). Returning from inside the loop leaves it on the matched
  // row, which Confirmar reads next; nothing may move the table in between.
  TADOTable &usuarios = menu_.DM().Usuario;
  if (!usuarios.Active()) usuarios.Open();
  // Names may repeat in the back office's table; the row whose password matches is the operator.
  for (usuarios.First(); !usuarios.Eof(); usuarios.Next()) {
    if (usuarios.FieldByName("Usuario").AsString().compare(Edit1->text().trimmed(), Qt::CaseInsensitive) == 0 &&
        usuarios.FieldByName("Senha").AsString() == Edit2->text())
      return true;
  }
  ShowError("Usuário ou senha inválidos. ");
  return false;
}

bool TFrmLogin::Confirmar() {
  try {
    if (!Validar()) return false;
    TADOTable &usuarios = menu_.DM().Usuario;
    menu_.DefinirOperador(usuarios.FieldByName("Usuario").AsString(), usuarios.FieldByName("vendedor").AsString(),
                          usuarios.FieldByName("Filial").AsString());
    Edit2->clear();
    // Closed before the banners that follow the login, so that nothing is typed into a window left behind them.
    encerrando_ = true;
    // accept() comes back through done() and only hides the window. Under ExecModal the object
    // lives on until this handler returns, so AposLogin can still run as its member.
    accept();
    AposLogin();
    return true;
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return false;
  }
}

void TFrmLogin::AposLogin() {
  TDM1 &dm = menu_.DM();
  menu_.GravarHistorico(HistLogin(menu_.Vendedor()));
  dm.AbrirCaixasAbertos();
  // The sale a restart gives back is on screen before the notice covers it.
  menu_.PrimeiraVendaDaEntrada();
  dm.AbrirVendasOffline();
  if (dm.VendaOFF.IsEmpty()) {
    dm.VendaOFF.Close();
  } else {
    // The sale screen is the parent because the login window is already closed at this point.
    TFrmAdvertencia aviso(dm.VendaOFF.RecordCount(), &menu_);
    ExecModal(aviso);
  }
  menu_.FocarCodigo();
}

void TFrmLogin::CancelarClick() {
  // Without the flag, done() would answer reject() with another login attempt while nobody is
  // logged in.
  encerrando_ = true;
  reject();
  TerminateProgram(0);
}

void TFrmLogin::done(int result) {
  // Closing the window without a valid login is refused: the till is not used without one.
  if (!encerrando_ && !menu_.Logado()) {
    Confirmar();  // closes the window itself when the login is valid
    return;
  }
  // The flag serves one closing only; left set, it would let a later showing of the same window
  // close without a login.
  encerrando_ = false;
  QDialog::done(result);
}

void TFrmLogin::keyPressEvent(QKeyEvent *event) {
  // QDialog's own Escape handling would just reject; here the key also ends the program, like the
  // Cancelar button.
  if (event->key() == Qt::Key_Escape) {
    encerrando_ = true;
    reject();
    TerminateProgram(0);
    return;
  }
  QDialog::keyPressEvent(event);
}

TFrmAdvertencia::TFrmAdvertencia(int quantidade, QWidget *parent) : QDialog(parent) {
  setObjectName("FrmAdvertencia");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setStyleSheet("QDialog { background: #b71c1c; } QLabel { color: white; font-weight: bold; }");
  auto *layout = new QVBoxLayout(this);
  auto *topo = new QHBoxLayout;
  auto *atencao = new QLabel("ATENÇÃO: EXISTEM NOTAS EM CONTINGÊNCIA OFFLINE", this);
  atencao->setStyleSheet("font-size: 14pt;");
  topo->addWidget(atencao);
  auto *fechar = new QPushButton("X", this);
  fechar->setObjectName("BtnFechar");
  topo->addWidget(fechar);
  layout->addLayout(topo);
  layout->addWidget(new QLabel("NOTAS FISCAIS EM CONTINGÊNCIA OFFLINE", this));
  auto *linha = new QHBoxLayout;
  linha->addWidget(new QLabel("Quantidade de notas:", this));
  Label2 = new QLabel(QString::number(quantidade), this);
  Label2->setObjectName("Label2");
  linha->addWidget(Label2);
  linha->addStretch();
  layout->addLayout(linha);
  layout->addWidget(new QLabel("FAVOR ABRIR O BRIVO PARA A DEVIDA TRANSMISSÃO", this));
  connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
}

TFrmLogin *FrmLogin = nullptr;

bool TFrmMenu::PedirLogin() {
  // Owns a window made just for this call and destroys it on return; the one in FrmLogin is
  // borrowed and stays alive.
  std::unique_ptr<TFrmLogin> proprio;
  TFrmLogin *login = FrmLogin;
  if (!login) {
    proprio = std::make_unique<TFrmLogin>(*this, this);
    login = proprio.get();
  }
  login->Edit1->clear();
  login->Edit2->clear();
  ExecModal(*login);
  // The operator label decides, not the dialog's result, so an error in the steps after a valid
  // login still counts as logged in.
  return Logado();
}
