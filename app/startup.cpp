// The start-up sequence and its table of windows.
#include "app/startup.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QProgressBar>
#include <QTranslator>
#include <QVBoxLayout>

#include "app/frm_adicionais.h"
#include "app/frm_busca_cliente.h"
#include "app/frm_cad_cli.h"
#include "app/frm_cardapio.h"
#include "app/frm_comandos.h"
#include "app/frm_escolha_prod_venda.h"
#include "app/frm_fechamento.h"
#include "app/frm_login.h"
#include "app/frm_menu.h"
#include "app/frm_password.h"
#include "app/frm_prevenda.h"
#include "app/light_style.h"
#include "data/dm1.h"
#include "data/dm_envio.h"
#include "platform/gui/dialog_service.h"

// Brings the program up behind a splash: language and style first, then the two data modules, then
// a table of windows worked through row by row. The sale screen is made in the first row, because
// the later makers use it as parent or argument. Each class name is recorded once its object
// exists, and the gauge value is kept in TStartup so that it outlives the splash. The globals here
// only point at objects that TStartup owns, so they are valid from Run until its destructor.
TDM1 *DM1 = nullptr;
TDMEnvio *DMEnvio = nullptr;

namespace {

// A window the start-up makes for the run and no operation shows or gives content to.
QDialog *JanelaSimples(const QString &nome, const QString &caption, QWidget *parent) {
  // The dialog belongs to its parent, so the caller may drop the returned pointer.
  auto *janela = new QDialog(parent);
  janela->setObjectName(nome);
  janela->setWindowTitle(caption);
  return janela;
}

}  // namespace

TApres::TApres(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("Apres");
  setStyleSheet("background: white;");
  auto *layout = new QVBoxLayout(this);
  auto *titulo = new QLabel("FRENTE DE CAIXA PDV", this);
  titulo->setAlignment(Qt::AlignCenter);
  titulo->setStyleSheet("font-size: 22pt; font-weight: bold; color: #1d4e89; padding: 24px;");
  layout->addWidget(titulo);
  Gauge = new QProgressBar(this);
  Gauge->setObjectName("Gauge");
  Gauge->setMaximum(100);
  Gauge->setValue(0);
  layout->addWidget(Gauge);
  Panel = new QLabel(this);
  Panel->setObjectName("Panel");
  layout->addWidget(Panel);
  resize(480, 200);
}

void TApres::Passo() { Gauge->setValue(Gauge->value() + 1); }

void TApres::Status(const QString &texto) {
  Panel->setText(texto);
  // Run builds everything without going back to the message loop, so an ordinary update would
  // leave the old text on screen.
  repaint();
}

TStartup::TStartup(QString databaseLink, QString serverLink)
    : databaseLink_(std::move(databaseLink)), serverLink_(std::move(serverLink)) {}

// The windows go first, while the data modules they were given and the global pointers are still
// in place. The translator is taken out of the application before its own object is freed, and the
// data modules fall last, as members.
TStartup::~TStartup() {
  menu_.reset();  // the windows of the run are its children
  if (tradutor_) QCoreApplication::removeTranslator(tradutor_.get());
  FrmLogin = nullptr;
  FrmMenu = nullptr;
  DMEnvio = nullptr;
  DM1 = nullptr;
}

// The maker's pointer is dropped here, so a maker must give its object an owner. The name is added
// after the call, which keeps a class whose creation threw out of Criados().
void TStartup::Criar(const QString &classe, const std::function<QObject *()> &criar) {
  // Each window has the sale screen as parent, which frees it.
  (void)criar();
  criados_ << classe;
}

void TStartup::Run(QApplication &app) {
  auto splash = std::make_unique<TApres>();
  splash->show();
  splash->repaint();
  // The gauge value is copied out at each step; status hands that copy to OnProgress, and
  // GaugeFinal() still has it after the splash is gone.
  auto passo = [&] {
    splash->Passo();
    gauge_ = splash->Gauge->value();
  };
  auto status = [&](const QString &texto) {
    splash->Status(texto);
    if (OnProgress) OnProgress(texto, gauge_);
  };

  status("Conectando ao banco de dados.............");
  // The shop's language for Qt's own buttons, dialogs and number formats.
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  // Installing a translator does not hand over its ownership, so it is moved into tradutor_ to
  // live for the whole run. When loading or installing fails, the local object is simply freed,
  // tradutor_ stays null and the start goes on with Qt's own texts.
  auto tradutor = std::make_unique<QTranslator>();
  if (tradutor->load(QLocale(QLocale::Portuguese, QLocale::Brazil), "qtbase", "_",
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(tradutor.get()))
    tradutor_ = std::move(tradutor);
  estilo_ = ApplyLightStyle(app);
  // A missing style is reported but does not stop the start.
  if (!estilo_) ShowError("Estilo visual \"Light\" não encontrado.");

  dm1_ = std::make_unique<TDM1>(databaseLink_, serverLink_);
  DM1 = dm1_.get();
  criados_ << "TDM1";
  dmEnvio_ = std::make_unique<TDMEnvio>(databaseLink_, serverLink_);
  DMEnvio = dmEnvio_.get();
  criados_ << "TDMEnvio";
  passo();

  // The windows of the run, in their order. A class of a later build takes its place here;
  // rows without a maker are not in this build.
  TDM1 &dm = *dm1_;
  // Reads menu_ at the moment of the call. While the table below is being built menu_ is still
  // null, so a pointer taken here once would stay null in each maker.
  auto menu = [this] { return static_cast<QWidget *>(menu_.get()); };
  struct Janela {
    const char *status;  // shown after one gauge step; nullptr: a gauge step without a new text
    std::vector<std::pair<QString, std::function<QObject *()>>> classes;
  };
  // The makers only run in the loop further down, so they may dereference menu_ as long as the
  // TFrmMenu row stays first. A row with no classes still shows its text and takes its gauge step.
  // The makers capture locals by reference and must not be kept beyond Run.
  const std::vector<Janela> janelas = {
      {"Criando Menu principal do software...",
       {{"TFrmMenu", nullptr},
        {"TfrmStatus", [&] { return JanelaSimples("frmStatus", "Aguarde...", menu()); }}}},
      {"Criando Lançamentos bancários...", {}},
      {"Criando formulários...",
       {{"TFrmEscolhaProdVenda", [&] { return new TFrmEscolhaProdVenda(*menu_); }},
        {"TFrmBuscaClienteVendas", [&] { return FrmBuscaClienteVendas = new TFrmBuscaClienteVendas(*menu_, menu()); }},
        {"TFrmPendentes", [&] { return FrmPendentes = new TFrmPendentes(dm.Receber, menu()); }}}},
      {"Criando Login do sistema...", {{"TFrmLogin", [&] { return FrmLogin = new TFrmLogin(*menu_, menu()); }}}},
      {"Criando Passrword...",
       {{"TPasswordDlg1",
         [&] { return new TPasswordDlg1(*menu_->Usuario, true, "Senha Administrador", "Entre com a senha:", menu()); }},
        {"TPasswordDlg", [&] { return new TPasswordDlg(menu()); }},
        {"TPass", [&] { return new TPass(*menu_->Usuario, menu()); }},
        {"TPassDLG", [&] { return new TPassDLG(dm, menu()); }}}},
      {"Criando FrmAviso...",
       {{"TFrmAviso", [&] { return JanelaSimples("FrmAviso", "C U I D A D O   -   A T E N Ç Ã O", menu()); }}}},
      {"Criando FrmImpresso...", {{"TFrmImpresso", [&] { return FrmImpresso = new TFrmImpresso(dm, menu()); }}}},
      {"Criando Fechamento...",
       {{"TFrmFechamento", [&] { return static_cast<QObject *>(FrmFechamento = &menu_->Fechamento()); }}}},
      {"Criando FrmComandos...",
       {{"TFrmComandos", [&] { return FrmComandos = new TFrmComandos(menu_->Pedidos(), menu()); }}}},
      {"Criando FrmDesconto...", {}},   // TFrmDesconto
      {"Criando ambiente de mesas...", {}},  // the page "Mesas" of the sale screen
      {"Criando Adicionais...", {{"TFrmAdicionais", [&] { return new TFrmAdicionais(*menu_); }}}},
      {"Criando Cardapio...", {{"TFrmCardapio", [&] { return FrmCardapio = new TFrmCardapio(dm, menu()); }}}},
      {"Criando CadCli...", {{"TFrmCadCli", [&] { return new TFrmCadCli(*menu_, QString(), menu()); }}}},
      {"Criando FiltrarVendas...", {{"TFiltrarVendas", [&] { return new TFiltrarVendas(dm, menu()); }}}},
      {"Criando Bairro...", {{"TFrmBairro", [&] { return FrmBairro = new TFrmBairro(dm, menu()); }}}},
      {"Criando EAN...", {}},           // TEAN
      {"Criando FrmFormas...",
       {{"TFrmFormas", [&] { return JanelaSimples("FrmFormas", "Formas de Pagamento", menu()); }}}},
      {"Criando FrmTroco...", {}},      // TFrmTroco, TFrmTroco2
      {"Criando Adicional...", {{"TFrmAdicionail", [&] { return new TFrmAdicionail(*menu_); }}}},
      {"Criando FrmPgtoCartoes...",
       {{"TFrmPgtoCartoes", [&] { return JanelaSimples("FrmPgtoCartoes", "Cadastro de cartões", menu()); }}}},
      {nullptr, {}},
      {"Criando ImportaNFCE...", {}},   // TFrmImportaNFCE
      {"Criando FormNFCE...", {}},      // TFormNFCE
  };
  // The first row takes no step of its own: 24 rows give 23 steps here, plus the one after the
  // data modules, so the gauge ends at 24.
  bool primeira = true;
  for (const Janela &j : janelas) {
    // The step before the first text is the one taken after the data modules.
    if (!primeira) passo();
    primeira = false;
    if (j.status) status(j.status);
    for (const auto &[classe, criar] : j.classes) {
      if (classe == "TFrmMenu") {
        // The sale screen is kept in menu_ rather than going through Criar, since it has no parent
        // to free it. Its maker in the table is empty, and calling an empty std::function would
        // throw.
        menu_ = MenuFactory ? MenuFactory(dm) : std::make_unique<TFrmMenu>(dm);
        FrmMenu = menu_.get();
        criados_ << classe;
      } else {
        Criar(classe, criar);
      }
    }
  }
  status("Abrindo o programa...");
  splash.reset();
}
