// The sale-screen tests' shop and drivers.
#include "app_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/frm_login.h"
#include "app/frm_password.h"
#include "app/light_style.h"
#include "app/modal.h"
#include "data/demo_database.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/data_link.h"
#include "platform/program_files.h"

// Builds the shop on disk first, then installs the process-wide handlers, then adds the operators.
// The handlers capture `this`, so the destructor has to remove them.
AppTest::AppTest() {
  SetProgramDir(dir.Path());
  TDemoDatabase demo = CreateDemoDatabase(QString::fromStdString((dir / "pdv.db").string()));
  adminSenha = demo.AdminPassword;
  TDataLink::WriteFile(QString::fromStdString((dir / "Kolva.udl").string()),
                       QStringLiteral("Provider=%1;Data Source=pdv.db").arg(TADOConnection::EmbeddedProvider));
  // The name is turned into a std::string because == on two char pointers would compare addresses,
  // not text.
  for (const char *arquivo : {"Cli.txt", "Print1.txt", "Localcomanda2.txt", "Localcomanda3.txt", "Localcomanda4.txt",
                              "Localcomanda6.txt"})
    WriteValueFile(arquivo, std::string(arquivo) == "Cli.txt" ? "CONSUMIDOR" : "LPT1");
  dialogs.SetOnUnscripted([](const QString &why) { ADD_FAILURE() << why.toStdString(); });
  SetModalHandler([this](QDialog &dialog) {
    // A window nobody queued a driver for fails the test, and is answered as rejected so that the
    // code that opened it can go on.
    if (modais.empty()) {
      ADD_FAILURE() << "unexpected modal window " << dialog.objectName().toStdString();
      return int(QDialog::Rejected);
    }
    // The driver leaves the queue before it runs, so a second modal window opened from inside it
    // takes the next driver and not the same one again.
    auto driver = std::move(modais.front());
    modais.pop_front();
    return driver(dialog);
  });
  SetTerminateHandler([this](int code) { terminou << QString::number(code); });
  // `dm` is still empty here, so both inserts go through a short-lived connection of Executar.
  // MARIA's `vendedor` differs from her login name, which lets a test tell the two apart.
  Executar(
      "insert into Cad_usu (Usuario, Senha, Tipo, vendedor, Filial, ExcluirLimpar) values "
      "('MARIA', 'maria123', 'Operador', 'MARIA VENDAS', 'LOJA 2', 'Não')");
  Executar(
      "insert into Cad_usu (Usuario, Senha, Tipo, vendedor, Filial, ExcluirLimpar) values "
      "('GERENTE', 'ger456', 'Operador', 'GERENTE', 'LOJA 2', 'Sim')");
}

AppTest::~AppTest() {
  // The screen was built on the data module, so it goes first. Both go while the handlers and the
  // program folder are still in place.
  menu.reset();
  dm.reset();
  SetModalHandler(nullptr);
  SetTerminateHandler(nullptr);
  SetProgramDir({});
  // Leftovers count as failures too: a test that queued a driver or an answer must also have made
  // the program ask for it.
  EXPECT_TRUE(modais.empty()) << "modal windows expected but not shown";
  EXPECT_EQ(dialogs.Pending(), 0) << "answers queued but not asked for";
}

QString AppTest::Link() const {
  return QStringLiteral("Provider=%1;Data Source=%2")
      .arg(TADOConnection::EmbeddedProvider, QString::fromStdString((dir / "pdv.db").string()));
}

TDM1 &AppTest::DM() {
  // Created on the first call, so rows a test inserts with Executar before that are already in the
  // database when the module is made.
  if (!dm) dm = std::make_unique<TDM1>(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  return *dm;
}

TTestMenu &AppTest::Menu() {
  if (!menu) menu = std::make_unique<TTestMenu>(DM());
  return *menu;
}

void AppTest::Entrar(const QString &usuario) {
  TTestMenu &m = Menu();
  // Locate also moves the table to the operator's row, which the FieldByName calls below read. A
  // failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_TRUE(DM().Usuario.Locate("Usuario", usuario));
  m.DefinirOperador(usuario, DM().Usuario.FieldByName("vendedor").AsString(),
                    DM().Usuario.FieldByName("Filial").AsString());
  m.FormShow();
  m.show();
  // Drops the calls recorded during the first show, so that a test sees only those it causes
  // itself.
  m.Chamadas.clear();
}

void AppTest::QueueModal(std::function<int(QDialog &)> driver) { modais.push_back(std::move(driver)); }

std::function<int(QDialog &)> AppTest::Login(const QString &usuario, const QString &senha) {
  // The texts are captured by copy because the driver runs later, when the caller's strings may be
  // gone.
  return [=](QDialog &dialog) {
    auto *login = qobject_cast<TFrmLogin *>(&dialog);
    EXPECT_NE(login, nullptr) << "the login window was expected";
    if (!login) return int(QDialog::Rejected);
    // The window is shown without exec(), which would block here; the key events are delivered
    // directly and the outcome is read from result().
    login->show();
    QTest::keyClicks(login->Edit1, usuario);
    QTest::keyClick(login->Edit1, Qt::Key_Return);
    QTest::keyClicks(login->Edit2, senha);
    QTest::keyClick(login->Edit2, Qt::Key_Return);
    int r = login->result();
    login->hide();
    return r;
  };
}

std::function<int(QDialog &)> AppTest::Senha(const QString &usuario, const QString &senha) {
  return [=](QDialog &dialog) {
    auto *dlg = qobject_cast<TPasswordDlg *>(&dialog);
    EXPECT_NE(dlg, nullptr) << "the password dialog was expected";
    if (!dlg) return int(QDialog::Rejected);
    dlg->show();
    EXPECT_EQ(dlg->Password->echoMode(), QLineEdit::Password);
    QTest::keyClicks(dlg->EditUsuario, usuario);
    QTest::keyClick(dlg->EditUsuario, Qt::Key_Return);  // moves on, does not close
    EXPECT_TRUE(dlg->isVisible());
    QTest::keyClicks(dlg->Password, senha);
    QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    // Read after the click on OK; the dialog is hidden afterwards in case it was not accepted and
    // is still open.
    int r = dlg->result();
    dlg->hide();
    return r;
  };
}

QStringList AppTest::Linhas(const QString &sql) { return LinhasEm(DM().Database, sql); }

// A query without rows gives an empty list. Values are not escaped, so a "|" inside a field looks
// like a column break.
QStringList LinhasEm(TADOConnection &db, const QString &sql) {
  TADOQuery q(&db);
  q.SetSQL(sql);
  q.Open();
  QStringList linhas;
  for (q.First(); !q.Eof(); q.Next()) {
    QStringList campos;
    for (int i = 0; i < q.FieldCount(); ++i) campos << q.Fields(i).AsString();
    linhas << campos.join('|');
  }
  return linhas;
}

void AppTest::Executar(const QString &sql, const QVariantList &params) {
  // Tests `dm` instead of calling DM(), which would create the data module as a side effect of
  // preparing data.
  if (dm) {
    dm->Database.Execute(sql, params);
    return;
  }
  TADOConnection c;
  c.SetConnectionString(Link());
  c.Open();
  c.Execute(sql, params);
}

// The initialisers save the application's style sheet and palette before the body changes them, so
// the destructor can put both back for the next test.
TEstiloDoCaixa::TEstiloDoCaixa() : folha_(qApp->styleSheet()), paleta_(qApp->palette()) {
  EXPECT_TRUE(ApplyLightStyle(*qApp));
}

TEstiloDoCaixa::~TEstiloDoCaixa() {
  qApp->setStyleSheet(folha_);
  qApp->setPalette(paleta_);
}
