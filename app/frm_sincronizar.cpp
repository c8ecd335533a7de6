// The central-office windows of the sale screen: pull at start, push on exit, upload after payment.
#include "app/frm_sincronizar.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "data/dm1.h"
#include "data/dm_envio.h"
#include "platform/gui/dialog_service.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "till/admin_password.h"
#include "till/exit_push.h"
#include "till/product_pull.h"
#include "till/sale_upload.h"

namespace {

// Runs the exchanges with the central office from three windows: a product pull, a push on exit
// and an upload of sales. Each window builds a worker object inside its click handler, gives it
// callbacks that update its own widgets, and calls Executar, which holds up the event loop until
// it returns. Most options are kept as flag files, and host and port are edited in
// TPainelHostPorta. The first two windows also start a timer in their constructors that presses
// "Sim" by itself when Automatico.txt exists.
QPushButton *Botao(const char *nome, const QString &texto, QWidget *parent) {
  auto *b = new QPushButton(texto, parent);
  b->setObjectName(nome);
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then start a
  // transfer.
  b->setAutoDefault(false);
  return b;
}

QCheckBox *Caixa(const char *nome, const QString &texto, QWidget *parent) {
  auto *c = new QCheckBox(texto, parent);
  c->setObjectName(nome);
  return c;
}

QLabel *Rotulo(const char *nome, const QString &texto, QWidget *parent) {
  auto *l = new QLabel(texto, parent);
  l->setObjectName(nome);
  return l;
}

// Lets labels and bars repaint while a transfer occupies the event loop. Clicks and keys are held
// back until normal processing resumes, so the operator cannot press a button in the middle of a
// run.
void Pintar() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void AvancarBarra(QProgressBar *bar) {
  // The bar shows activity, not the share done: after 98 comes 99, and the next step goes back to
  // 0.
  bar->setValue(bar->value() + 1 >= 100 ? 0 : bar->value() + 1);
  Pintar();
}

// Flag boxes: ticking saves the file, clearing deletes it.
void SalvarOpcao(QCheckBox *box, const char *arquivo) {
  try {
    if (box->isChecked())
      CreateFlag(arquivo);
    else
      DeleteFlag(arquivo);
  } catch (const std::exception &e) {
    // The error is shown here because an exception must not escape from a Qt slot.
    ShowError(QString::fromUtf8(e.what()));
  }
}

}  // namespace

TPainelHostPorta::TPainelHostPorta(const char *arquivoHost, const char *arquivoPorta, QWidget *parent)
    : QWidget(parent), arquivoHost_(arquivoHost), arquivoPorta_(arquivoPorta) {
  setObjectName("Panel1");
  MemoHost = new QPlainTextEdit(this);
  MemoHost->setObjectName("MemoHost");
  MemoPorta = new QPlainTextEdit(this);
  MemoPorta->setObjectName("MemoPorta");
  for (QPlainTextEdit *m : {MemoHost, MemoPorta}) m->setFixedHeight(28);
  SpeedButton4 = Botao("SpeedButton4", "Salvar", this);
  auto *layout = new QHBoxLayout(this);
  layout->addWidget(new QLabel("Host:", this));
  layout->addWidget(MemoHost, 3);
  layout->addWidget(new QLabel("Porta:", this));
  layout->addWidget(MemoPorta, 1);
  layout->addWidget(SpeedButton4);
  connect(SpeedButton4, &QPushButton::clicked, this, [this] { SpeedButton4Click(); });
  hide();
}

// Until the owner calls this, both memos are empty and Valores returns an empty host and port.
void TPainelHostPorta::Carregar() {
  THostPorta v = LerHostPorta(arquivoHost_, arquivoPorta_);
  MemoHost->setPlainText(v.Host);
  MemoPorta->setPlainText(v.Porta);
}

// Reads the memos and not the files, so an edited host takes effect in the next transfer even
// before "Salvar". Trimming drops stray spaces and line breaks, which a multi-line memo accepts.
THostPorta TPainelHostPorta::Valores() const {
  THostPorta v;
  v.Host = MemoHost->toPlainText().trimmed();
  v.Porta = MemoPorta->toPlainText().trimmed();
  return v;
}

void TPainelHostPorta::SpeedButton4Click() {
  try {
    GravarHostPorta(arquivoHost_, arquivoPorta_, Valores());
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    // The panel stays open with the typed values, so the operator can try again.
    return;
  }
  hide();
}

// Takes the CABundle setting from the program's .ini file. A failed read is not reported: the link
// goes on with CABundle cleared.
void ConfigurarLinkCentral(TDataSnapConnection &link) {
  try {
    IniFile ini(ChangeProgramExt(".ini"));
    link.CABundle = ini.ReadString("ServidorCentral", "CABundle");
  } catch (const std::exception &) {
    link.CABundle.clear();
  }
}

// ---- TFrmSincronizar ----

std::function<bool(const QString &)> &TFrmSincronizar::ConferirSenhaAdministrador() {
  // The administrator password of the settings (no default: nothing matches until one is set).
  static std::function<bool(const QString &)> conferir = [](const QString &senha) {
    return SenhaAdministrador::Confere(senha);
  };
  // Returning a reference lets a caller replace the check for the whole program; CHValoresClick
  // fetches it anew at each use.
  return conferir;
}

TFrmSincronizar::TFrmSincronizar(TDM1 &dm, QWidget *parent) : QDialog(parent), dm_(dm) {
  setObjectName("FrmSincronizar");
  setWindowTitle("Sincronizar");
  Label1 = Rotulo("Label1", "Deseja sincronizar os produtos do sistema?", this);
  Status = Rotulo("Status", " ", this);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ChAutomatico = Caixa("ChAutomatico", QString::fromUtf8("Automático"), this);
  CHCorrecao = Caixa("CHCorrecao", QString::fromUtf8("Forçar correção CFOP  X CSOSN"), this);
  CHSKU = Caixa("CHSKU", "Sincronizar pelo SKU", this);
  CHSincEstoque = Caixa("CHSincEstoque", "Sincronizar estoque da central", this);
  CHValores = Caixa("CHValores", "Sincronizar apenas valores", this);
  SpeedButton1 = Botao("SpeedButton1", "Sim", this);
  SpeedButton2 = Botao("SpeedButton2", QString::fromUtf8("Não"), this);
  SpeedButton3 = Botao("SpeedButton3", "Configurar porta e host", this);
  Panel1 = new TPainelHostPorta("Host.txt", "Porta.txt", this);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  auto *botoes = new QHBoxLayout;
  botoes->addWidget(SpeedButton1);
  botoes->addWidget(SpeedButton2);
  layout->addLayout(botoes);
  for (QCheckBox *c : {ChAutomatico, CHCorrecao, CHSKU, CHSincEstoque, CHValores}) layout->addWidget(c);
  layout->addWidget(ProgressBar1);
  layout->addWidget(Status);
  layout->addWidget(SpeedButton3);
  layout->addWidget(Panel1);
  resize(460, 300);

  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(SpeedButton3, &QPushButton::clicked, this, [this] { Panel1->show(); });
  connect(ChAutomatico, &QCheckBox::clicked, this, [this] { Opcao(ChAutomatico, "Automatico.txt"); });
  connect(CHCorrecao, &QCheckBox::clicked, this, [this] { Opcao(CHCorrecao, "CHCorrecao.txt"); });
  connect(CHSKU, &QCheckBox::clicked, this, [this] { Opcao(CHSKU, "CHSKU.txt"); });
  connect(CHSincEstoque, &QCheckBox::clicked, this, [this] { Opcao(CHSincEstoque, "CHSincEstoque.txt"); });
  connect(CHValores, &QCheckBox::clicked, this, [this] { CHValoresClick(); });

  ConfigurarLinkCentral(link_);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setSingleShot(true);
  Timer1->setInterval(2000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // The two seconds count from construction, not from the first show, and leave the operator time
  // to answer before an automatic pull.
  Timer1->start();
}

void TFrmSincronizar::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrmSincronizar::FormShow() {
  Panel1->Carregar();
  // setChecked does not emit clicked, so filling the boxes here does not run their click handlers.
  ChAutomatico->setChecked(FlagExists("Automatico.txt"));
  CHCorrecao->setChecked(FlagExists("CHCorrecao.txt"));
  CHSKU->setChecked(FlagExists("CHSKU.txt"));
  // The stock box starts clear even when its own file exists, and is shown only where SOS.txt is
  // present.
  CHSincEstoque->setChecked(false);
  CHSincEstoque->setVisible(FlagExists("SOS.txt"));
  CHValores->setChecked(true);
  CHValores->setEnabled(false);
  // Ticked boxes save their files again, as a click would.
  if (ChAutomatico->isChecked()) SalvarOpcao(ChAutomatico, "Automatico.txt");
  if (CHCorrecao->isChecked()) SalvarOpcao(CHCorrecao, "CHCorrecao.txt");
}

void TFrmSincronizar::Opcao(QCheckBox *box, const char *arquivo) { SalvarOpcao(box, arquivo); }

// Ticking is free, but clearing the box needs the administrator password; a refusal puts the tick
// back.
void TFrmSincronizar::CHValoresClick() {
  if (CHValores->isChecked()) {
    SalvarOpcao(CHValores, "SincValores.txt");
    return;
  }
  ShowWarning("Você não tem permissão. Solicite a senha de um administrador");
  QString senha;
  // A cancelled prompt drops whatever was typed and still goes through the password check.
  if (!Dialogs().InputQuery("Senha", "Senha do administrador:", senha, true)) senha.clear();
  if (!ConferirSenhaAdministrador()(senha)) {
    ShowError("Senha incorreta");
    CHValores->setChecked(true);
  }
}

void TFrmSincronizar::Timer1Timer() {
  Timer1->stop();
  // The file is tested when the timer fires, so ticking or clearing "Automático" within the first
  // two seconds still counts.
  if (FlagExists("Automatico.txt")) SpeedButton1Click();
}

void TFrmSincronizar::SpeedButton1Click() {
  SpeedButton1->setText("Aguarde");
  SpeedButton1->setEnabled(false);
  TOpcoesPull opcoes;
  opcoes.PeloSKU = CHSKU->isChecked();
  opcoes.Correcao = CHCorrecao->isChecked();
  // The worker takes the host and port as they stand in the panel now, saved or not.
  TPullProdutos pull(dm_, link_, Panel1->Valores());
  pull.Status = [this](const QString &texto) {
    Status->setText(texto);
    Pintar();
  };
  pull.Avancar = [this] { AvancarBarra(ProgressBar1); };
  pull.ZerarProgresso = [this] { ProgressBar1->setValue(0); };
  try {
    pull.Executar(opcoes);
  } catch (const std::exception &e) {
    // The window stays, "Sim" disabled; "Não" closes it.
    ShowError(QString::fromUtf8(e.what()));
    return;
  }
  Timer1->stop();
  accept();
}

void TFrmSincronizar::SpeedButton2Click() {
  // Stopped before closing, so that an automatic pull cannot start after the operator has
  // declined.
  Timer1->stop();
  reject();
}

// ---- TFrmSincronizarFinal ----

TFrmSincronizarFinal::TFrmSincronizarFinal(TDM1 &dm, QWidget *parent) : QDialog(parent), dm_(dm) {
  setObjectName("FrmSincronizarFinal");
  setWindowTitle("Sincronizar");
  Label1 = Rotulo("Label1", "Deseja sincronizar as vendas com o servidor?", this);
  Status = Rotulo("Status", " ", this);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  CHFiliais = Caixa("CHFiliais", "Estoque apenas das filiais", this);
  ChAutomatico = Caixa("ChAutomatico", QString::fromUtf8("Automático"), this);
  SpeedButton1 = Botao("SpeedButton1", "Sim", this);
  SpeedButton2 = Botao("SpeedButton2", QString::fromUtf8("Não"), this);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  auto *botoes = new QHBoxLayout;
  botoes->addWidget(SpeedButton1);
  botoes->addWidget(SpeedButton2);
  layout->addLayout(botoes);
  layout->addWidget(CHFiliais);
  layout->addWidget(ChAutomatico);
  layout->addWidget(ProgressBar1);
  layout->addWidget(Status);
  resize(420, 220);
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(CHFiliais, &QCheckBox::clicked, this, [this] { SalvarOpcao(CHFiliais, "CHFiliais.txt"); });
  // This is the same Automatico.txt the start-up window uses, so a change here also switches the
  // automatic pull on or off.
  connect(ChAutomatico, &QCheckBox::clicked, this, [this] { SalvarOpcao(ChAutomatico, "Automatico.txt"); });
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setSingleShot(true);
  Timer1->setInterval(2000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
}

void TFrmSincronizarFinal::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrmSincronizarFinal::FormShow() {
  CHFiliais->setChecked(FlagExists("CHFiliais.txt"));
  ChAutomatico->setChecked(FlagExists("Automatico.txt"));
}

void TFrmSincronizarFinal::Timer1Timer() {
  Timer1->stop();
  if (FlagExists("Automatico.txt")) SpeedButton1Click();
}

void TFrmSincronizarFinal::SpeedButton1Click() {
  SpeedButton1->setText("Aguarde");
  SpeedButton1->setEnabled(false);
  TEnvioFinal push(dm_);
  push.ApenasFiliais = CHFiliais->isChecked();
  push.Status = [this](const QString &texto) {
    Status->setText(texto);
    Pintar();
  };
  push.Avancar = [this] { AvancarBarra(ProgressBar1); };
  try {
    push.Executar();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    // Unlike the pull window, a failed push gives the button back, so the operator can try again
    // without reopening the window.
    SpeedButton1->setText("Sim");
    SpeedButton1->setEnabled(true);
    return;
  }
  // Marks the close as settled, so the closing handlers do not ask about a push that has just been
  // done.
  fechando_ = true;
  accept();
}

void TFrmSincronizarFinal::SpeedButton2Click() {
  Timer1->stop();
  reject();
}

// Asks about the push when none has been started. Status holds a single space until the push
// writes to it, so other text there means a run has begun. Both answers let the window close; Ok
// runs the push first.
bool TFrmSincronizarFinal::FormCloseQuery() {
  if (fechando_ || Status->text() != " ") return true;
  if (Ask("Você deve indicar o sincronismo. Deseja fazer agora?", DialogFlags::OkCancel, DialogFlags::IconWarning) ==
      DialogResult::Ok) {
    SpeedButton1Click();
  }
  return true;
}

// "Não" and Esc both end here, so either of them brings up the question.
void TFrmSincronizarFinal::reject() {
  if (!FormCloseQuery()) return;
  fechando_ = true;
  QDialog::reject();
}

void TFrmSincronizarFinal::closeEvent(QCloseEvent *event) {
  if (!fechando_ && !FormCloseQuery()) {
    event->ignore();
    return;
  }
  // Set before the base handler, which calls reject: FormCloseQuery then returns at once and the
  // question is not asked twice.
  fechando_ = true;
  QDialog::closeEvent(event);
}

// ---- TFrmPrinc ----

TFrmPrinc::TFrmPrinc(TDMEnvio &dm, std::function<void()> desligar, QWidget *parent)
    : QDialog(parent), dm_(dm), desligar_(std::move(desligar)) {
  setObjectName("FrmPrinc");
  setWindowTitle("Sincronizar");
  Label1 = Rotulo("Label1", "Data Link - Rest Brivo", this);
  Status = Rotulo("Status", " ", this);
  SpeedButton1 = Botao("SpeedButton1", "Enviar agora", this);
  SpeedButton3 = Botao("SpeedButton3", "Configurar porta e host", this);
  // The upload keeps its host and port in its own .qvx files, apart from the .txt pair of the pull
  // window, so each is configured separately.
  Panel1 = new TPainelHostPorta("Host.qvx", "Porta.qvx", this);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(SpeedButton1);
  layout->addWidget(Status);
  layout->addWidget(SpeedButton3);
  layout->addWidget(Panel1);
  resize(420, 211);
  connect(SpeedButton1, &QPushButton::clicked, this, [this] {
    // SpeedButton1Click itself lets exceptions through, so code calling it directly has to handle
    // them; for a click they are shown here.
    try {
      SpeedButton1Click();
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
    }
  });
  connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
  ConfigurarLinkCentral(link_);
  // Loaded at construction and not on show, so SpeedButton1Click has its host and port even if the
  // window was never displayed.
  Panel1->Carregar();  // FormCreate
}

void TFrmPrinc::SpeedButton3Click() {
  if (Panel1->isVisible()) {
    Panel1->hide();
    resize(width(), 211);
  } else {
    // The height grows from the constructor's 211 to 280 to make room for the panel, and the other
    // branch takes it back.
    resize(width(), 280);
    Panel1->show();
  }
}

void TFrmPrinc::SpeedButton1Click() {
  TEnvioVendas envio(dm_, link_, Panel1->Valores());
  envio.Status = [this](const QString &texto) {
    Status->setText(texto);
    Pintar();
  };
  // The worker decides the button's caption and when it can be pressed. repaint draws the change
  // at once, without waiting for the event loop.
  envio.Botao = [this](const QString &texto, bool enabled) {
    SpeedButton1->setText(texto);
    SpeedButton1->setEnabled(enabled);
    SpeedButton1->repaint();
  };
  // desligar_ is handed on as the window's creator supplied it; this class never calls it itself.
  envio.DesligarTransmissao = desligar_;
  envio.EsconderPainel = [this] { Panel1->hide(); };
  envio.Executar();
}
