// The sale screen: the first show's sequence, its key map, the approvals it asks for, its layout and value files.
#include "app/frm_menu.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <QApplication>

#include "app/frm_password.h"
#include "app_fixture.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/program_files.h"

namespace {

// Chamadas lists, in order, the operations the test window was asked to run, so most tests check
// which operation a key or button reaches and not its effect. Entrar brings the window up logged
// in; tests of the first show call FormShow themselves. Dialog answers are queued before the
// action that opens the dialog, since that action waits for them.
class MenuTest : public AppTest {};

TEST_F(MenuTest, FirstShowChecksTheShiftReadsOptionsAsksTheLoginAndOpensANewSale) {
  // Flag files are written before Menu() and FormShow so that the first show finds them. The next
  // test creates none of these three and sees no Sincronizar in its sequence.
  CreateFlag("Int.qvx");
  CreateFlag("MP.txt");
  CreateFlag("Servidor.udl");
  TTestMenu &m = Menu();
  EXPECT_EQ(m.Label7->text(), "Não logado");
  // The login window opens inside FormShow, so its answer has to be waiting beforehand.
  QueueModal(Login("ADMIN", adminSenha));
  m.FormShow();
  EXPECT_EQ(m.Chamadas, (QStringList{"CriarGrade", "AbrirNovaVenda", "Sincronizar", "MostrarTelaFundo"}));
  EXPECT_EQ(m.Operador(), "ADMIN");
  EXPECT_TRUE(m.CHInt->isChecked());
  EXPECT_FALSE(m.CHInt->isEnabled()) << "Int.qvx present: cannot be cleared from the screen";
  EXPECT_TRUE(m.MudarValor1->isEnabled());
  EXPECT_TRUE(m.FormaPGTO->Active());
  EXPECT_TRUE(m.Database->Connected()) << "the window's own connection, through Kolva.udl beside the program";
  EXPECT_TRUE(DM().Venda.Active()) << "the day's sales";
  EXPECT_TRUE(DM().Venda2.Active()) << "the day's open tables";
  EXPECT_EQ(Mensagens(), QStringList{}) << "no open shift, no warning";
  // No second login is queued. The count staying at 4 shows that showing the window again neither
  // asks for a user nor opens another sale.
  m.FormShow();
  EXPECT_EQ(m.Chamadas.size(), 4) << "the sequence runs once";
}

TEST_F(MenuTest, AShiftLeftOpenByTheOperatorShownIsLoggedAndWarned) {
  TTestMenu &m = Menu();
  Executar("insert into AberturaCaixa (Data, Valor, Status, Usuario) values ('2026-03-05 08:00:00', 50, 'Aberto', "
           "'GERENTE')");
  // The operator is set before the show: the shift check looks for a shift of the operator on
  // screen, GERENTE here, and a known operator is not asked to log in.
  m.DefinirOperador("GERENTE", "GERENTE", "LOJA 2");
  Ok();
  m.FormShow();
  EXPECT_EQ(Mensagens(), QStringList{"Encontrado caixa aberto: GERENTE - data: 05/03/2026 Informado no histórico para "
                                     "futura conferência"});
  // The history line and the message share their middle part, with 2026-03-05 08:00:00 written as
  // 05/03/2026. The history puts the operator in front, the message adds a note for the cashier
  // behind.
  EXPECT_EQ(Linhas("select Historico from HistoricoSistema"),
            QStringList{"O USUÁRIO: GERENTE abriu o programa com o Caixa já aberto. Encontrado caixa aberto: GERENTE - "
                        "data: 05/03/2026"});
  EXPECT_EQ(m.Chamadas, (QStringList{"CriarGrade", "AbrirNovaVenda", "MostrarTelaFundo"})) << "no login asked";
}

TEST_F(MenuTest, AFailedShiftCheckLogsTheAttemptAndEndsTheProgram) {
  TTestMenu &m = Menu();
  // Without its table the shift query fails, which is different from finding no open shift: that
  // case passes without a message.
  Executar("drop table AberturaCaixa");
  Ok();
  m.FormShow();
  EXPECT_EQ(Mensagens(),
            QStringList{"Não foi possível detectar a abertura do caixa. O sistema será finalizado. Acione o suporte."});
  // terminou collects the exit codes: "1" for this failure, "0" for an ordinary close.
  EXPECT_EQ(terminou, QStringList{"1"});
  EXPECT_EQ(Linhas("select Historico from HistoricoSistema"),
            QStringList{"O USUÁRIO: Não logado Efetuou uma tentativa de abertura do sistema com o Caixa inconsistente."});
  // The check comes before CriarGrade, so a failure leaves no grid, sale or login begun.
  EXPECT_TRUE(m.Chamadas.isEmpty());
}

TEST_F(MenuTest, FunctionAndControlKeysReachTheirOperations) {
  CreateFlag("MP.txt");
  Entrar("ADMIN");
  TTestMenu &m = Menu();
  // An empty esperado means the key must run nothing. The modifiers are matched exactly: P alone
  // reaches four operations, the value with Ctrl, the unit price with Ctrl+Alt, the total with
  // Shift+Ctrl and the quantity with Alt, so a test for Ctrl that ignored the others would take
  // all but the last.
  struct Caso {
    const char *nome;
    int tecla;
    Qt::KeyboardModifiers mods;
    QString esperado;
  } casos[] = {
      {"F2 deletes the item", Qt::Key_F2, {}, "OKClick"},
      {"F3 order commands", Qt::Key_F3, {}, "ComandosClick"},
      {"F5 new sale", Qt::Key_F5, {}, "inserirClick"},
      {"F6 product search", Qt::Key_F6, {}, "IncluirClick"},
      {"F7 receive", Qt::Key_F7, {}, "SalvarClick"},
      {"F9 recompute", Qt::Key_F9, {}, "CalcularClick"},
      {"F10 customer name", Qt::Key_F10, {}, "SpeedIndicarClick"},
      {"F4 quantity", Qt::Key_F4, {}, "PedirQuantidade"},
      {"Ctrl+A opens the till", Qt::Key_A, Qt::ControlModifier, "A1Click"},
      {"Ctrl+F closes the till", Qt::Key_F, Qt::ControlModifier, "F1Click"},
      {"Ctrl+D discount", Qt::Key_D, Qt::ControlModifier, "DescontoClick"},
      {"Ctrl+G administrator discount", Qt::Key_G, Qt::ControlModifier, "ButDescClick"},
      {"Ctrl+M table", Qt::Key_M, Qt::ControlModifier, "RegistrarMesaClick"},
      {"Ctrl+P change value", Qt::Key_P, Qt::ControlModifier, "MudarValorClick"},
      {"Ctrl+Alt+P unit price", Qt::Key_P, Qt::ControlModifier | Qt::AltModifier, "MudarValorUnitarioClick"},
      {"Shift+Ctrl+P total", Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, "MudarValorTotalClick"},
      {"Alt+P quantity", Qt::Key_P, Qt::AltModifier, "MudarQuantidadeClick"},
      {"Ctrl+H add-ons", Qt::Key_H, Qt::ControlModifier, "AdicionaisClick"},
      {"Ctrl+E price look-up", Qt::Key_E, Qt::ControlModifier, "ConsultaPrecosClick"},
      {"Ctrl+I product history", Qt::Key_I, Qt::ControlModifier, "HistoricoProdutosClick"},
      {"Ctrl+T full screen is disabled", Qt::Key_T, Qt::ControlModifier, ""},
      {"Ctrl+O sort answers although its item is hidden", Qt::Key_O, Qt::ControlModifier, "O1Click"},
  };
  for (const Caso &c : casos) {
    // Cleared for each key, so the comparison also fails when one key runs two operations.
    m.Chamadas.clear();
    // Keys are sent to the code field, where the cashier's focus rests, so the map has to work
    // while a text field holds the focus.
    QTest::keyClick(m.DBEdit6, Qt::Key(c.tecla), c.mods);
    EXPECT_EQ(m.Chamadas, c.esperado.isEmpty() ? QStringList{} : QStringList{c.esperado}) << c.nome;
  }
  // Checked once after the whole table; a shortcut that let its letter through, the disabled
  // Ctrl+T included, would leave text here.
  EXPECT_TRUE(m.DBEdit6->text().isEmpty()) << "no key reached the code field as text";
}

TEST_F(MenuTest, TheSaleButtonsRunWhatTheirKeysRunAndFitTheTillsScreen) {
  Executar("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 0, 'Aberto', 'ADMIN')",
           {QDateTime::currentDateTime()});
  // Queued before Entrar because the shift just inserted belongs to ADMIN, and the first show
  // warns about it.
  Ok();  // the shift found open at the first show
  Entrar("ADMIN");
  TTestMenu &m = Menu();
  // 768 less 32 for the title bar leaves 736 pixels of height for the window's contents.
  m.resize(1366, 768 - 32);  // maximised under a title bar
  // Lets the layout settle; the button rectangles measured below would otherwise be those from
  // before the resize.
  QApplication::processEvents();
  // titulo is the exact caption and chamada the one operation expected. SpeedIndicar and
  // SpeedIndicar2 sit on different pages and run the same one, which is why each button is looked
  // up inside its own page.
  struct Caso {
    const char *pagina, *nome, *titulo, *chamada;
  } casos[] = {
      {"TabVenda", "inserir", "NOVA VENDA", "inserirClick"},
      {"TabVenda", "Calcular", "[F9] Calcular", "CalcularClick"},
      {"TabVenda", "OK", "[F2] Excluir Item", "OKClick"},
      {"TabVenda", "SpeedIndicar", "[F10] Indicar cliente", "SpeedIndicarClick"},
      {"TabVenda", "ButDesc", "Desconto administrativo [CTRL+G]", "ButDescClick"},
      {"TabVenda", "Autosenha", "Auto Senha", "AutosenhaClick"},
      {"TabOpcoes", "SpeedIndicar2", "Indicar cliente", "SpeedIndicarClick"},
  };
  for (const Caso &c : casos) {
    auto *pagina = m.findChild<QWidget *>(c.pagina);
    ASSERT_NE(pagina, nullptr) << c.pagina;
    // The page has to be current first, or isVisible() would be false for every button on it.
    m.PageControl2->setCurrentIndex(QString(c.pagina) == "TabVenda" ? 0 : 1);
    auto *botao = pagina->findChild<QPushButton *>(c.nome);
    ASSERT_NE(botao, nullptr) << c.nome;
    EXPECT_EQ(botao->text(), c.titulo);
    EXPECT_TRUE(botao->isVisible() && botao->isEnabled()) << c.nome;
    if (QString(c.pagina) == "TabVenda") {
      // The button's position is turned into window coordinates, and contains() asks for the whole
      // rectangle, so a button cut off at an edge fails. The options page is left out because it
      // can scroll.
      const QRect onde(botao->mapTo(&m, QPoint(0, 0)), botao->size());
      EXPECT_TRUE(m.rect().contains(onde)) << c.nome << " inside the window";
    }
    m.Chamadas.clear();
    QTest::mouseClick(botao, Qt::LeftButton);
    EXPECT_EQ(m.Chamadas, QStringList{c.chamada}) << c.nome;
  }
  m.PageControl2->setCurrentIndex(0);
  // The last button clicked was on the options page, so returning to the sale page must hand the
  // focus back as well. focusWidget() of the window needs no active window.
  EXPECT_EQ(m.focusWidget(), m.DBEdit6) << "the code field is ready again after a button";
}

TEST_F(MenuTest, F4SetsTheDefaultQuantityOrOneWhenNotANumber) {
  Entrar("ADMIN");
  TTestMenu &m = Menu();
  // A decimal comma is a number and is kept as typed, "2,5". "abc" and an empty answer are not
  // numbers and give "1".
  struct {
    const char *digitado, *esperado;
  } casos[] = {{"2,5", "2,5"}, {"abc", "1"}, {"3", "3"}, {"", "1"}};
  for (auto c : casos) {
    // Quantidade supplies what F4 takes as the typed quantity, so it is set before the key.
    m.Quantidade = c.digitado;
    QTest::keyClick(m.DBEdit6, Qt::Key_F4);
    EXPECT_EQ(m.QtdPadrao->text(), c.esperado) << c.digitado;
  }
}

TEST_F(MenuTest, LettersTypedOnTheScreenBecomeCapitals) {
  Entrar("ADMIN");
  // Letters stay in the code only when allowed; every key released there needs an open shift.
  Menu().ChLetras->setChecked(true);
  Executar("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 0, 'Aberto', 'ADMIN')",
           {QDateTime::currentDateTime()});
  // The shift was inserted straight into the database; until the open shifts are read again the
  // screen goes on as if there were none.
  DM().AbrirCaixasAbertos();
  // keyClicks sends a press and a release per character, so each of the four passes the open shift
  // check. The digit comes through unchanged between the capitals.
  QTest::keyClicks(Menu().DBEdit6, "ab7z");
  EXPECT_EQ(Menu().DBEdit6->text(), "AB7Z");
}

TEST_F(MenuTest, F11NeedsAnOpenShiftThenChoosesTheCustomer) {
  Entrar("ADMIN");
  TTestMenu &m = Menu();
  // The first F11 is pressed with no shift open: it must stop at the message and ask for neither
  // seller nor customer.
  Ok();
  QTest::keyClick(m.DBEdit6, Qt::Key_F11);
  EXPECT_EQ(Mensagens(), QStringList{"Caixa não aberto"});
  EXPECT_TRUE(m.Chamadas.isEmpty());

  Executar("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 0, 'Aberto', 'ADMIN')",
           {QDateTime::currentDateTime()});
  DM().AbrirCaixasAbertos();
  // With CHVend ticked F11 asks for the seller first and then for the customer, the order compared
  // below.
  m.CHVend->setChecked(true);
  QTest::keyClick(m.DBEdit6, Qt::Key_F11);
  EXPECT_EQ(m.Chamadas, (QStringList{"IndicarVendedor", "BuscarClienteVendas"}));
}

TEST_F(MenuTest, CashDrawerOnlyForAnAdministratorsPassword) {
  Entrar("MARIA");
  TTestMenu &m = Menu();
  // A null senha stands for the administrator's password, adminSenha. The last case pairs it with
  // MARIA: the password exists but is not hers. mensagens tells two failures apart: a valid user
  // without the right gets a second message, a name and password that do not match get none.
  struct {
    const char *nome, *usuario, *senha;
    QStringList mensagens;
    bool imprime;
  } casos[] = {
      {"an administrator approves", "ADMIN", nullptr,
       {"A abertura da gaveta só pode ser feita por usuários administradores"}, true},
      {"a plain operator is refused", "MARIA", "maria123",
       {"A abertura da gaveta só pode ser feita por usuários administradores",
        "Senha incorreta ou usuário não é administrador"},
       false},
      {"a password no user has does nothing", "ADMIN", "nenhuma",
       {"A abertura da gaveta só pode ser feita por usuários administradores"}, false},
      {"the right password of another user does nothing", "MARIA", nullptr,
       {"A abertura da gaveta só pode ser feita por usuários administradores"}, false},
  };
  for (const auto &c : casos) {
    dialogs.ClearAsked();
    m.Chamadas.clear();
    // As many answers as messages expected, so the count follows the case: 2 for the plain
    // operator, 1 for the others.
    Ok(c.mensagens.size());
    QueueModal(Senha(c.usuario, c.senha ? QString(c.senha) : adminSenha));
    QTest::keyClick(m.DBEdit6, Qt::Key_F12);
    EXPECT_EQ(Mensagens(), c.mensagens) << c.nome;
    EXPECT_EQ(m.Chamadas.contains("ImprimirGaveta"), c.imprime) << c.nome;
    // Checking the password looks up another user; the operator's record must be current again
    // afterwards, or DM().Usuario would name the approver while the screen still says MARIA.
    EXPECT_EQ(DM().Usuario.FieldByName("Usuario").AsString(), "MARIA") << c.nome << ": the operator's record stays";
    EXPECT_EQ(m.Operador(), "MARIA");
  }
}

TEST_F(MenuTest, ClosingWithoutTheRightNeedsThePasswordOfAUserWhoHasIt) {
  Entrar("MARIA");
  TTestMenu &m = Menu();
  Ok(2);
  // A wrong password is told to the cashier here, unlike at the cash drawer, where it passes in
  // silence; hence two answers.
  QueueModal(Senha("ADMIN", "errada"));
  EXPECT_FALSE(m.FormCloseQuery());
  EXPECT_EQ(Mensagens(), (QStringList{"Você não tem permissão. Solicite a senha de um administrador",
                                      "Senha incorreta ou usuário não tem permissão de sair."}));
  // A refused close must not have ended the program, so no exit code is recorded yet.
  EXPECT_TRUE(terminou.isEmpty());

  Ok();
  // Approval depends on the right to leave, not on being the administrator: GERENTE's own password
  // is enough.
  QueueModal(Senha("GERENTE", "ger456"));
  EXPECT_TRUE(m.FormCloseQuery()) << "GERENTE holds ExcluirLimpar";
  EXPECT_EQ(terminou, QStringList{"0"});
}

TEST_F(MenuTest, AnOperatorWithTheRightClosesWithoutBeingAsked) {
  Entrar("GERENTE");
  // Nothing is queued, so a permission dialog would show up in the messages checked next.
  EXPECT_TRUE(Menu().FormCloseQuery());
  EXPECT_TRUE(Mensagens().isEmpty());
}

TEST_F(MenuTest, ANarrowWindowSwitchesToTheCompactLayoutForGood) {
  Entrar("ADMIN");
  TTestMenu &m = Menu();
  // 1000 pixels of width is narrow enough to switch. The sizes and positions below are fixed
  // values of the compact layout, not proportions of the window.
  m.resize(1000, 700);
  EXPECT_EQ(m.Label30->text(), "Cód. Produto:");
  EXPECT_EQ(m.DBEdit6->width(), 119);
  EXPECT_EQ(m.Shape2->width(), 126);
  EXPECT_EQ(m.Image31->pos(), QPoint(8, 173));
  EXPECT_EQ(m.DBEdit7->geometry().left(), 144);
  EXPECT_EQ(m.DBEdit7->width(), 170);
  // Growing to 1400 leaves the code field at 119, so a test that needs the full layout must not
  // pass through a narrow size first.
  m.resize(1400, 800);
  EXPECT_EQ(m.DBEdit6->width(), 119) << "nothing is restored when the window grows";
}

TEST_F(MenuTest, MissingValueFilesAreReportedOnceAndReadAsEmpty) {
  Entrar("ADMIN");
  TTestMenu &m = Menu();
  // A value in a file read after a missing one: it reaches Comando6 only if the reading goes on
  // past the gap.
  WriteValueFile("Localcomanda6.txt", "COM3");
  // Removed after the login, so it is the activations below that first find the files missing.
  std::filesystem::remove(ProgramFile("Print1.txt"));
  std::filesystem::remove(ProgramFile("Localcomanda3.txt"));
  // Two answers for two activations: with two files gone, a report on each activation would make
  // four messages.
  Ok(2);
  m.FormActivate();
  m.FormActivate();
  // The messages come in the order the files are read, Localcomanda3.txt before Print1.txt, not in
  // the order they were removed.
  EXPECT_EQ(Mensagens(), (QStringList{"Arquivo de configuração não encontrado: Localcomanda3.txt. O valor fica em branco.",
                                      "Arquivo de configuração não encontrado: Print1.txt. O valor fica em branco."}));
  EXPECT_EQ(m.Comando->text(), "");
  EXPECT_EQ(m.Comando6->toPlainText().trimmed(), "COM3") << "the files after a missing one are still read";
  // This file is made on the spot and does not appear among the messages above.
  EXPECT_TRUE(FlagExists("ComandoAbreFecha.txt")) << "created when missing";
}

TEST_F(MenuTest, APrinterPortThatIsNotAPortIsNotUsed) {
  Entrar("ADMIN");
  TTestMenu &m = Menu();
  // Written after the login; FormActivate reads the value files again, which is how a new port
  // takes effect without a restart.
  WriteValueFile("Print1.txt", "TCP:192.168.0.50:9100");
  m.FormActivate();
  EXPECT_EQ(m.PortaImpressora(), "TCP:192.168.0.50:9100");
  // A path to an ordinary document: used as a port it would send printing into that file. The port
  // becomes empty and does not fall back to the TCP one read before.
  WriteValueFile("Print1.txt", "/home/caixa/importante.doc");
  Ok();
  m.FormActivate();
  EXPECT_EQ(m.PortaImpressora(), "");
  // The one message belongs to the rejected path; the valid port was taken without a word.
  EXPECT_EQ(Mensagens().size(), 1);
}

// Every operation is in the program: one whose window was not handed over is a fault of the build.
TEST_F(MenuTest, AnOperationNotHandedOverIsAnInternalError) {
  Entrar("ADMIN");
  Ok();
  // Called directly with a name, which the message must quote so that support can tell which
  // operation is concerned.
  Menu().FaltaLigacao("Registrar Mesa");
  EXPECT_EQ(Mensagens(), QStringList{"Erro interno: a operação \"Registrar Mesa\" não foi ligada à tela de venda na "
                                     "montagem do programa. Acione o suporte."});
}

TEST_F(MenuTest, TheQuantityFieldsCaptionNamesItsKey) {
  // The caption is there from creation, so neither a login nor a show is needed.
  auto *legenda = Menu().findChild<QLabel *>("Label12");
  ASSERT_NE(legenda, nullptr);
  EXPECT_EQ(legenda->text(), "Quant - F4");
}

TEST_F(MenuTest, SaleScreenAfterLoginScreenshot) {
  // Selects the shop picture, checked below through figura.
  CreateFlag("Mercado.qvx");
  TEstiloDoCaixa estilo;  // for this test only: the windows measured after it are measured unstyled
  TTestMenu &m = Menu();
  QueueModal(Login("ADMIN", adminSenha));
  m.FormShow();
  m.resize(1366, 768);
  m.show();
  // grab() paints the window into an image without reading the desktop, at the size set above.
  QImage imagem = m.grab().toImage();
  // Does nothing when the folder is already there; without it the save fails on a first run.
  std::filesystem::create_directories(testsupport::ArtifactDir());
  ASSERT_TRUE(imagem.save(QString::fromStdString((testsupport::ArtifactDir() / "sale_screen.png").string())));
  EXPECT_EQ(m.Image6->property("figura").toString(), "Mercado");
  EXPECT_EQ(m.Label7->text(), "ADMIN");
  // isVisible() needs the window itself shown, which FormShow called directly does not do;
  // m.show() above does.
  EXPECT_TRUE(m.LbLivre->isVisible());
}

}  // namespace

namespace {

// These tests write sales and items with SQL and then open the same datasets the screen uses,
// because F1 and F8 act on the current sale and the current item.
class NotesTest : public AppTest {};

TEST_F(NotesTest, F1NotesTheSaleAndF8TheItemUnlessTheSettingsSayNo) {
  Entrar("ADMIN");
  TTestMenu &m = Menu();
  Executar("insert into Venda (Data, Status, Cliente, Observacao) values (:PAR1, 'Efetuada', 'CONSUMIDOR', 'ANTES')",
           {QDateTime::currentDateTime()});
  // Reads today's sales, which is why the row was dated with the current time. Last() then makes
  // the inserted sale the current one, the one F1 writes to.
  DM().AbrirVendasDoDia(QDate::currentDate());
  DM().Venda.Last();
  const int codigo = DM().Venda.FieldByName("Codigo").AsInteger();
  Executar("insert into VendaDados (CodigoVenda, Descricao, ClassFiscal) values (:PAR1, 'X-BURGUER', 'LANCHE')",
           {codigo});
  // Opens the sale's items so that F8 has a current item to note.
  DM().AbrirItensDaVenda(codigo);

  dialogs.QueueInput("SEM CEBOLA");
  QTest::keyClick(m.DBEdit6, Qt::Key_F1);
  // Stops the test here if nothing was asked, since the next line reads the first entry.
  ASSERT_EQ(dialogs.Asked().size(), 1);
  EXPECT_EQ(dialogs.Asked()[0].value, "ANTES") << "prefilled with the sale's note";
  EXPECT_EQ(Linhas("select Observacao from Venda"), QStringList{"SEM CEBOLA"});

  dialogs.QueueInput("BEM PASSADO");
  QTest::keyClick(m.DBEdit6, Qt::Key_F8);
  // F8 adds to the field where F1 replaces it: "LANCHE" becomes "LANCHE (E) BEM PASSADO", while
  // "ANTES" gave way entirely to "SEM CEBOLA".
  EXPECT_EQ(Linhas("select ClassFiscal from VendaDados"), QStringList{"LANCHE (E) BEM PASSADO"});

  Executar("update parametro set F8Balcao = 'Não'");
  // The setting was changed behind the open dataset; without reading it again F8 would still
  // follow the old value.
  DM().TabParametros.Requery();
  dialogs.ClearAsked();
  QTest::keyClick(m.DBEdit6, Qt::Key_F8);
  EXPECT_TRUE(Mensagens().isEmpty()) << "F8Balcao \"Não\": F8 does nothing";
}

TEST_F(NotesTest, F8LeavesTheItemsOfALockedSaleAlone) {
  Entrar("ADMIN");
  TTestMenu &m = Menu();
  // Status Faturada with Transmitido "Não" is what locks the sale; the item below is otherwise
  // like the one F8 could note in the test before.
  Executar("insert into Venda (Data, Status, Cliente, Transmitido) values (:PAR1, 'Faturada', 'CONSUMIDOR', 'Não')",
           {QDateTime::currentDateTime()});
  DM().AbrirVendasDoDia(QDate::currentDate());
  DM().Venda.Last();
  const int codigo = DM().Venda.FieldByName("Codigo").AsInteger();
  Executar("insert into VendaDados (CodigoVenda, Descricao, ClassFiscal) values (:PAR1, 'X-BURGUER', 'LANCHE')",
           {codigo});
  DM().AbrirItensDaVenda(codigo);
  // One answer for the refusal and no input queued, since F8 must stop before asking for a note.
  Ok();
  QTest::keyClick(m.DBEdit6, Qt::Key_F8);
  EXPECT_EQ(Mensagens(), QStringList{"Comanda em status de transmição"}) << "no note is asked for";
  EXPECT_EQ(Linhas("select ClassFiscal from VendaDados"), QStringList{"LANCHE"});
}

}  // namespace
