// The program's start: data modules first, then the sale screen and the windows of the run in their order.
#include "app/startup.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <filesystem>
#include <map>

#include "app/frm_login.h"
#include "app/frm_menu.h"
#include "app_fixture.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/data_link.h"
#include "platform/exception.h"
#include "support/test_paths.h"

namespace {

// Runs the whole start-up, TStartup::Run, on a temporary shop folder and checks both how it
// succeeds and how it refuses. The successful runs look at the windows created, the progress
// reported and the state of the sale screen afterwards. The refused runs point a data link at
// something unusable, then compare the exception's text, expect no menu and, where a file was
// named, compare its folder before and after. Run changes process-wide state such as the default
// locale, which several tests put back to C at their end.
class StartupTest : public AppTest {};

TEST_F(StartupTest, CreatesTheDataModulesThenTheWindowsInOrderAndEndsTheGaugeAt24) {
  QStringList passos;
  {
    // The inner scope ends the start-up before the last checks, which look at what its destruction
    // clears.
    TStartup startup(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
    // A TTestMenu takes the real menu's place, yet the list of created windows below still names
    // it TFrmMenu.
    startup.MenuFactory = [](TDM1 &dm) { return std::make_unique<TTestMenu>(dm); };
    startup.OnProgress = [&](const QString &status, int gauge) { passos << QString::number(gauge) + " " + status; };
    startup.Run(*qobject_cast<QApplication *>(QCoreApplication::instance()));

    // The list and the gauge count different things. The menu is third here but step 1 on the
    // gauge, TFrmPgtoCartoes is 24th here but step 21, and step 23 reports ImportaNFCE, which is
    // not in this list. That both end at 24 does not tie them together.
    EXPECT_EQ(startup.Criados(),
              (QStringList{"TDM1", "TDMEnvio", "TFrmMenu", "TfrmStatus", "TFrmEscolhaProdVenda",
                           "TFrmBuscaClienteVendas", "TFrmPendentes", "TFrmLogin", "TPasswordDlg1", "TPasswordDlg",
                           "TPass", "TPassDLG", "TFrmAviso", "TFrmImpresso", "TFrmFechamento", "TFrmComandos",
                           "TFrmAdicionais", "TFrmCardapio", "TFrmCadCli", "TFiltrarVendas", "TFrmBairro", "TFrmFormas",
                           "TFrmAdicionail", "TFrmPgtoCartoes"}));
    EXPECT_EQ(startup.GaugeFinal(), 24);
    EXPECT_TRUE(startup.EstiloAplicado());
    EXPECT_TRUE(startup.TraducaoQtCarregada()) << "qtbase_pt_BR from qt6-translations-l10n";
    EXPECT_EQ(QLocale().name(), "pt_BR");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");
    // Stops here on an empty list, on which first() and last() below may not be called.
    ASSERT_FALSE(passos.isEmpty());
    EXPECT_EQ(passos.first(), "0 Conectando ao banco de dados.............");
    EXPECT_EQ(passos.at(1), "1 Criando Menu principal do software...");
    EXPECT_EQ(passos.last(), "24 Abrindo o programa...");
    EXPECT_TRUE(passos.contains("21 Criando FrmPgtoCartoes..."));
    EXPECT_TRUE(passos.contains("23 Criando ImportaNFCE..."));
    EXPECT_EQ(FrmMenu, startup.Menu());
    ASSERT_NE(FrmLogin, nullptr);
    EXPECT_EQ(FrmLogin->parent(), startup.Menu());
    EXPECT_EQ(startup.Menu()->Operador(), "Não logado");
    // The splash is known by its object name, Apres; a window still alive without a parent would
    // be listed here.
    for (QWidget *w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "Apres") << "the splash is freed";
  }
  // Both global pointers must be null once the start-up is gone, or later code could reach a
  // destroyed window.
  EXPECT_EQ(FrmMenu, nullptr);
  EXPECT_EQ(FrmLogin, nullptr);
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel") << "removed with the start-up";
  // The default locale belongs to the whole process and was pt_BR above, so later tests would
  // otherwise inherit it.
  QLocale::setDefault(QLocale::c());
}

TEST_F(StartupTest, AShopDatabaseThatCannotBeOpenedStopsTheStartAndFreesTheSplash) {
  // The folder "nada" is never made. SQLite can create a missing database file but not its folder,
  // so the open fails.
  TStartup startup("Provider=PDV.SQLite;Data Source=" + QString::fromStdString((dir / "nada" / "x.db").string()));
  EXPECT_ANY_THROW(startup.Run(*qobject_cast<QApplication *>(QCoreApplication::instance())));
  EXPECT_EQ(startup.Menu(), nullptr);
  for (QWidget *w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "Apres");
}

TEST_F(StartupTest, ADamagedDataLinkStopsTheStartSayingWhatTheFileMustHold) {
  const std::filesystem::path udl = dir / "Kolva.udl";
  // One message serves all the cases below; it quotes the full path of the link and shows what a
  // valid line looks like.
  const std::string esperado =
      "Não foi possível ler o arquivo de conexão \"" + udl.string() +
      "\": ele deve ter uma linha como Provider=PDV.SQLite;Data Source=pdv.db (o banco deste caixa, ou o caminho "
      "completo do pdv.db de outro caixa desta máquina) ou, com o SQL Server, Provider=SQLOLEDB.1;Data Source=servidor.";
  const struct {
    const char *nome;
    // A std::string with an explicit length, because the junk holds zero bytes: as a plain C
    // string it would end at the first one and become an empty file, which is the next case.
    std::string bytes;
  } casos[] = {
      {"binary junk", std::string("\x00\x13\x9c\xfe=\x01\x02\r\n\x7f;\xff=\x00", 14)},
      {"an empty file", ""},
      {"no provider", "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\nData Source=pdv.db\r\n"},
      {"no database", "[oledb]\r\nProvider=PDV.SQLite\r\n"},
      {"a line cut short", "Provider=PDV.SQLite;Data Sou"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    // Each round overwrites the same link, so the path in the expected message stays the same.
    testsupport::WriteFile(udl, c.bytes);
    TStartup startup("FILE NAME=" + QString::fromStdString(udl.string()));
    try {
      startup.Run(*qobject_cast<QApplication *>(QCoreApplication::instance()));
      ADD_FAILURE() << "the start went on";
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message(), esperado);
    }
    EXPECT_EQ(startup.Menu(), nullptr);
  }
  // Put back whatever point the start reached before it threw.
  QLocale::setDefault(QLocale::c());
}

// Every file of `pasta` with its bytes.
std::map<std::string, std::string> Arquivos(const std::filesystem::path &pasta) {
  // Keyed by file name, so the order in which the folder is listed does not matter. Comparing two
  // of these maps catches a changed byte, a file removed and a file added.
  std::map<std::string, std::string> arquivos;
  for (const auto &entrada : std::filesystem::directory_iterator(pasta))
    arquivos[entrada.path().filename().string()] = testsupport::ReadFile(entrada.path());
  return arquivos;
}

TEST_F(StartupTest, ADataLinkNamingAFileThatIsNoDatabaseStopsTheStartAndLeavesTheFileAsItWas) {
  // Another till's database, closed, with its log and shared memory as a running till leaves them.
  const std::filesystem::path outro = dir / "outro";
  std::filesystem::create_directory(outro);
  const std::filesystem::path banco = outro / "pdv.db";
  {
    TADOConnection conexao("outro");
    conexao.SetConnectionString("Provider=PDV.SQLite;Data Source=" + QString::fromStdString(banco.string()));
    conexao.Open();
    conexao.Execute("create table Venda (Codigo integer primary key, Total integer)");
    conexao.Execute("insert into Venda (Total) values (1250)");
    // Read while the connection is open: closing the last connection folds the log into the
    // database and removes both side files. They are written back after Close to look like those
    // of a running till.
    const std::string wal = testsupport::ReadFile(banco.string() + "-wal");
    const std::string shm = testsupport::ReadFile(banco.string() + "-shm");
    // An empty copy would turn the log and shared memory cases into repeats of the empty file
    // case.
    ASSERT_FALSE(wal.empty());
    ASSERT_FALSE(shm.empty());
    conexao.Close();
    testsupport::WriteFile(banco.string() + "-wal", wal);
    testsupport::WriteFile(banco.string() + "-shm", shm);
  }
  const std::filesystem::path arquivos = dir / "arquivos";
  std::filesystem::create_directory(arquivos);
  // SQLite accepts a file of zero bytes as a new, empty database, so opening it without an error
  // is not enough to tell that it is the till's.
  testsupport::WriteFile(arquivos / "Localcomanda2.txt", "");
  testsupport::WriteFile(arquivos / "Print1.txt", "LPT1\r\n");

  const std::filesystem::path udl = dir / "Kolva.udl";
  const struct {
    const char *nome;
    std::filesystem::path arquivo;
  } casos[] = {
      {"an empty file", arquivos / "Localcomanda2.txt"},
      {"a text file", arquivos / "Print1.txt"},
      {"the log of another till's database", banco.string() + "-wal"},
      {"the shared memory of another till's database", banco.string() + "-shm"},
      {"a journal's name beside another till's database, not there yet", banco.string() + "-journal"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    // Taken before the start runs. The link itself lies one folder up, so rewriting it does not
    // disturb the comparison.
    const auto antes = Arquivos(c.arquivo.parent_path());
    TDataLink::WriteFile(QString::fromStdString(udl.string()),
                         "Provider=PDV.SQLite;Data Source=" + QString::fromStdString(c.arquivo.string()));
    TStartup startup("FILE NAME=" + QString::fromStdString(udl.string()));
    try {
      startup.Run(*qobject_cast<QApplication *>(QCoreApplication::instance()));
      ADD_FAILURE() << "the start went on";
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message(), "O arquivo \"" + c.arquivo.string() + "\" indicado em Kolva.udl não é um banco de dados do caixa.");
    }
    EXPECT_EQ(startup.Menu(), nullptr);
    // In the journal case the named file does not exist, so a start that created it would show up
    // here as an extra entry.
    EXPECT_EQ(Arquivos(c.arquivo.parent_path()), antes) << "every file as it was, none made beside it";
  }
  QLocale::setDefault(QLocale::c());
}

TEST_F(StartupTest, ADataLinkNamingAnotherProgramsDatabaseStopsTheStartAndLeavesItsBytesAsTheyWere) {
  const struct {
    const char *nome;
    const char *tabelas;
  } casos[] = {
      {"another program's tables", "create table Clientes (Id integer primary key, Nome text);"
                                   "insert into Clientes (Nome) values ('ANA')"},
      {"a sales table without the sales' items", "create table Venda (Codigo integer primary key, Total integer);"
                                                 "insert into Venda (Total) values (1250)"},
  };
  const std::filesystem::path udl = dir / "Kolva.udl";
  // Gives each case a folder of its own, alheio1 and alheio2, so the count of one file below holds
  // for both.
  int n = 0;
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    // The other program's file as it leaves it: a rollback journal, nothing beside it.
    const std::filesystem::path pasta = dir / ("alheio" + std::to_string(++n));
    std::filesystem::create_directory(pasta);
    const std::filesystem::path banco = pasta / "dados.db";
    {
      // Made with Qt's own SQLite driver rather than TADOConnection, so the file carries none of
      // the settings the program's connection may apply. The inner scope destroys db and q before
      // removeDatabase, which Qt requires for a connection to be dropped cleanly.
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "alheio");
      db.setDatabaseName(QString::fromStdString(banco.string()));
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      // The SQLite driver executes one statement per call, so the text is cut at its semicolons;
      // no value in it may contain one.
      for (const QString &comando : QString(c.tabelas).split(';')) ASSERT_TRUE(q.exec(comando)) << comando.toStdString();
    }
    QSqlDatabase::removeDatabase("alheio");
    const auto antes = Arquivos(pasta);
    ASSERT_EQ(antes.size(), 1u);

    TDataLink::WriteFile(QString::fromStdString(udl.string()),
                         "Provider=PDV.SQLite;Data Source=" + QString::fromStdString(banco.string()));
    TStartup startup("FILE NAME=" + QString::fromStdString(udl.string()));
    try {
      startup.Run(*qobject_cast<QApplication *>(QCoreApplication::instance()));
      ADD_FAILURE() << "the start went on";
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message(), "O arquivo \"" + banco.string() + "\" indicado em Kolva.udl não é um banco de dados do caixa.");
    }
    EXPECT_EQ(startup.Menu(), nullptr);
    const auto depois = Arquivos(pasta);
    // Checked apart from the bytes, so a failure tells a new side file from a changed database.
    EXPECT_EQ(depois.size(), 1u) << "no log, shared memory or journal beside it";
    // Compared inside EXPECT_TRUE, so a failure does not print the whole binary content.
    EXPECT_TRUE(depois == antes) << "the file's bytes as they were";
  }
  QLocale::setDefault(QLocale::c());
}

TEST_F(StartupTest, ANewcomerLogsInOpensTheTillAndLandsOnTheCodeField) {
  // The real sale screen: whatever its later operations say is answered with the box's Cancel.
  dialogs.SetOnUnscripted([](const QString &) {});
  // No MenuFactory is set, so Run builds the real TFrmMenu that the rest of the test drives.
  TStartup startup(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  startup.Run(*qobject_cast<QApplication *>(QCoreApplication::instance()));
  TFrmMenu &menu = *startup.Menu();
  menu.show();
  // Queued before FormShow because modal windows block: the answers are taken in this order, first
  // the login, then the idle window.
  QueueModal(Login("ADMIN", adminSenha));
  QueueModal([](QDialog &) { return int(QDialog::Rejected); });  // the idle sale window, left as it opened
  menu.FormShow();
  ASSERT_EQ(menu.Operador(), "ADMIN");

  // Ctrl+A opens the shift. Its question about the opening balance has no scripted answer, so it
  // is cancelled and the row is stored with the proposed 0.
  QTest::keyClick(menu.DBEdit6, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Linhas("select Valor, Status, Usuario from AberturaCaixa"), QStringList{"0|Aberto|ADMIN"})
      << "a cancelled balance opens with the proposal";
  EXPECT_TRUE(menu.CaixaEstaAbertoSemAviso());
  EXPECT_EQ(Linhas("select QuemAtende, FormaPGTO from Venda"), QStringList{"ADMIN|MULTIPLO"});
  // Checked before typing, because keyClicks sends its keys straight to the widget it is given and
  // would fill the field even without the focus.
  EXPECT_EQ(menu.focusWidget(), menu.DBEdit6);
  QTest::keyClicks(menu.DBEdit6, "789");
  EXPECT_EQ(menu.DBEdit6->text(), "789");
}

}  // namespace
