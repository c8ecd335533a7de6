// The sale this till has on screen is the only one a new sale clears: a restart gives it back, and neither the
// start, the reopening of the shift nor a second program of the folder touches another sale's items.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/frm_menu.h"
#include "app/frm_prevenda.h"
#include "app/frm_transfere.h"
#include "app/mesas_page.h"
#include "app/venda_do_caixa.h"
#include "data/demo_database.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/data_link.h"
#include "platform/program_files.h"
#include "sale_fixture.h"

namespace {

class VendaDoCaixaTest : public SaleTest {
 protected:
  void SetUp() override {
    Produto("REFRIGERANTE", "7891000100103", "55", "5.50");
    Produto("PASTEL", "7891000100110", "56", "7.00");
    Produto("CAFE", "7891000100127", "57", "3.00");
  }

  QStringList ItensDe(int venda) {
    return Linhas("select Descricao from VendaDados where CodigoVenda = " + QString::number(venda) +
                  " order by CodigoItem");
  }
  QStringList Limpezas() { return Linhas("select movimento from TabMovimento where movimento like '%limpou%'"); }

  // The program ends without a word (a power cut, kill -9) and starts again in its folder: its screen and its
  // connection go, the kernel drops its locks, and the shift it left open is found again.
  // `telaFundo`: the start's idle window shows, and the cashier leaves it with Esc.
  void Reiniciar(bool telaFundo = false, const QString &usuario = "ADMIN") {
    IniciarEm(dir.Path(), Link(), telaFundo ? SairComEsc() : nullptr, usuario);
  }
  // The idle window shown and left with Esc.
  static std::function<int(QDialog &)> SairComEsc() {
    return [](QDialog &d) {
      d.show();
      QTest::keyClick(&d, Qt::Key_Escape);
      return d.result();
    };
  }
  // The till of `pasta` started on `link` (its own Kolva.udl when empty), as its program would be: `telaFundo`
  // drives the idle window, none when null.
  void IniciarEm(const std::filesystem::path &pasta, const QString &link = {},
                 std::function<int(QDialog &)> telaFundo = nullptr, const QString &usuario = "ADMIN") {
    tela.reset();
    dm.reset();
    SetProgramDir(pasta);
    dm = std::make_unique<TDM1>(link.isEmpty() ? QStringLiteral("FILE NAME=Kolva.udl") : link,
                                "FILE NAME=" + QString::fromStdString((pasta / "Servidor.udl").string()));
    TSaleMenu &m = Tela();
    m.ComTelaFundo = bool(telaFundo);
    if (telaFundo) QueueModal(std::move(telaFundo));
    Iniciar(usuario);
    // The idle window's hand-over waits for the screen's activation.
    m.FormActivate();
    QCoreApplication::processEvents();
  }
  void Iniciar(const QString &usuario = "ADMIN") {
    TSaleMenu &m = Tela();
    ASSERT_TRUE(DM().Usuario.Locate("Usuario", usuario));
    m.DefinirOperador(usuario, DM().Usuario.FieldByName("vendedor").AsString(),
                      DM().Usuario.FieldByName("Filial").AsString());
    Ok();  // "Encontrado caixa aberto…"
    m.FormShow();
    m.show();
    m.activateWindow();
    m.CHLeitor->setChecked(true);
    dialogs.ClearAsked();
  }
  void AbrirTurno(const QString &usuario = "ADMIN") {
    Executar("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 0, 'Aberto', :PAR2)",
             {QDateTime::currentDateTime(), usuario});
  }
  // A program folder with the files a till reads at start, its data link naming `banco`.
  static void PrepararPasta(const std::filesystem::path &pasta, const std::filesystem::path &banco) {
    SetProgramDir(pasta);
    TDataLink::WriteFile(QString::fromStdString((pasta / "Kolva.udl").string()),
                         QStringLiteral("Provider=%1;Data Source=%2")
                             .arg(TADOConnection::EmbeddedProvider, QString::fromStdString(banco.string())));
    for (const char *arquivo : {"Cli.txt", "Print1.txt", "Localcomanda2.txt", "Localcomanda3.txt",
                                "Localcomanda4.txt", "Localcomanda6.txt"})
      WriteValueFile(arquivo, std::string(arquivo) == "Cli.txt" ? "CONSUMIDOR" : "LPT1");
  }
  // Every sale's items but `exceto`'s, as "sale|item", for what a till must not touch.
  QStringList ItensDosOutros(int exceto) {
    return Linhas("select CodigoVenda, Descricao from VendaDados where CodigoVenda <> " + QString::number(exceto) +
                  " order by CodigoVenda, CodigoItem");
  }
  // The screen as the cashier reads it: "CAIXA LIVRE" shown or not, the total, the item count and the grid's lines.
  QString NaTela() {
    TSaleMenu &m = Tela();
    QStringList linhas;
    for (int r = 0; r < m.DBGrid1->rowCount(); ++r)
      linhas << (m.DBGrid1->item(r, 2) ? m.DBGrid1->item(r, 2)->text() : QString());
    return QString(m.LbLivre->isVisible() ? "CAIXA LIVRE" : "-") + "|" + m.LbTotal->text() + "|" + m.Label32->text() +
           "|" + linhas.join(",");
  }

  // A pre-sale of yesterday with one CAFE, imported with "Importar pré-venda"; its Codigo.
  // enviada: the exit push already sent it and marked it "Sim".
  int ImportarPrevenda(const QString &cliente, bool enviada = false) {
    Executar("insert into Venda (Data, Cliente, Status, TotalGeral, QuemAtende, Transmitido) values (:PAR1, :PAR2, "
             "'Rascunho', 3, 'OUTRO', :PAR3)",
             {QDateTime::currentDateTime().addDays(-1), cliente, enviada ? QVariant("Sim") : QVariant()});
    const int prevenda = DM().Database.ExecuteScalar("select max(Codigo) from Venda").toInt();
    Executar("insert into VendaDados (CodigoVenda, Descricao, Quant, ValorUnit, ValorTotal) values (:PAR1, 'CAFE', "
             "1, 3, 3)",
             {prevenda});
    QueueModal([prevenda](QDialog &d) {
      auto &p = static_cast<TFrmPrevenda &>(d);
      p.show();
      for (int r = 0; r < p.DBGrid1->rowCount(); ++r)
        if (p.DBGrid1->item(r, 0) && p.DBGrid1->item(r, 0)->text() == QString::number(prevenda))
          p.DBGrid1->setCurrentCell(r, 0);
      QTest::mouseClick(p.Button1, Qt::LeftButton);
      const int r = p.result();
      p.hide();
      return r;
    });
    TSaleMenu &m = Tela();
    m.PageControl2->setCurrentIndex(1);
    QTest::mouseClick(m.ButPrevenda, Qt::LeftButton);
    m.PageControl2->setCurrentIndex(0);
    return prevenda;
  }

  // Another till of the shop, on its own connection to the same database, with a sale of its own being rung up:
  // the newest of the day.
  int VendaDeOutroCaixa() {
    TADOConnection outro;
    outro.SetConnectionString(Link());
    outro.Open();
    outro.Execute(
        "insert into Venda (Data, QuemAtende, Status, TotalGeral, Cliente) values (:PAR1, 'ADMIN', 'Efetuada', "
        "12.50, 'CONSUMIDOR')",
        {QDateTime::currentDateTime().addSecs(60)});
    const int codigo = outro.ExecuteScalar("select max(Codigo) from Venda").toInt();
    for (const char *item : {"PASTEL", "REFRIGERANTE"})
      outro.Execute("insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal) "
                    "values (:PAR1, '1', :PAR2, 1, 6.25, 6.25)",
                    {codigo, QString(item)});
    return codigo;
  }
};

TEST_F(VendaDoCaixaTest, AfterAPowerCutTheSaleLeftIsBackOnScreenWithItsItemsAndIsReceived) {
  Vender();
  const int venda = Venda();
  for (const char *codigo : {"55", "56", "57"}) Digitar(codigo);
  ASSERT_EQ(ItensDe(venda).size(), 3);

  // The whole start, its idle window left with Esc.
  Reiniciar(true);
  EXPECT_EQ(Venda(), venda) << "the sale this till left";
  EXPECT_EQ(ItensDe(venda), (QStringList{"REFRIGERANTE", "PASTEL", "CAFE"}));
  EXPECT_EQ(Tela().DBGrid1->rowCount(), 3) << "its items on screen";
  EXPECT_EQ(Limpezas(), QStringList{});
  EXPECT_EQ(Mensagens(), QStringList{});
  Digitar("55");
  EXPECT_EQ(ItensDe(venda).size(), 4) << "the next code joins it";
  ReceberComF7(venda);

  // Cut on the payment screen: F7 gave the sale a new entry time, and the file followed it.
  Reiniciar();
  EXPECT_EQ(Venda(), venda) << "the sale saved with F7 is given back";
  EXPECT_EQ(Tela().DBGrid1->rowCount(), 4);
  ReceberComF7(venda);

  // Started again once that sale is received: a new sale, the received one untouched.
  Executar("update Venda set Transmitido = 'Não' where Codigo = :PAR1", {venda});
  Reiniciar();
  EXPECT_NE(Venda(), venda);
  EXPECT_EQ(ItensDe(venda).size(), 4);
}

TEST_F(VendaDoCaixaTest, AnotherTillsSaleKeepsItsItemsThroughThisTillsStartAndNewSales) {
  const int outra = VendaDeOutroCaixa();
  Vender();
  EXPECT_NE(Venda(), outra) << "this till's own new sale";
  EXPECT_EQ(ItensDe(outra), (QStringList{"PASTEL", "REFRIGERANTE"}));

  const int venda = Venda();
  Digitar("55");
  EXPECT_EQ(ItensDe(venda), QStringList{"REFRIGERANTE"});
  // The cashier leaves the sale for a new one: only that sale is cleared.
  QTest::keyClick(Tela().DBEdit6, Qt::Key_F5);
  EXPECT_NE(Venda(), venda);
  EXPECT_EQ(ItensDe(venda), QStringList{});
  EXPECT_EQ(Limpezas(), QStringList{"O usuário ADMIN limpou os itens da comanda: " + QString::number(venda)});
  EXPECT_EQ(ItensDe(outra), (QStringList{"PASTEL", "REFRIGERANTE"}));

  // A restart with the other till's sale the newest of the day.
  Reiniciar();
  EXPECT_EQ(ItensDe(outra), (QStringList{"PASTEL", "REFRIGERANTE"}));
  QTest::keyClick(Tela().DBEdit6, Qt::Key_F5);
  EXPECT_EQ(ItensDe(outra), (QStringList{"PASTEL", "REFRIGERANTE"}));
  EXPECT_FALSE(Limpezas().contains("O usuário ADMIN limpou os itens da comanda: " + QString::number(outra)));
}

TEST_F(VendaDoCaixaTest, ASecondProgramInTheSameFolderNeitherTakesOverNorClearsTheFirstOnesSale) {
  Vender();
  const int venda = Venda();
  Digitar("55");
  Digitar("56");
  tela.reset();
  dm.reset();
  // The first program, still running, holds the folder's sale.
  TVendaDoCaixa primeiro(IdentidadeDoCaixa(DM().Database));
  ASSERT_EQ(primeiro.Reservar(), TVendaDoCaixa::TReserva::Reservada);
  ASSERT_EQ(primeiro.Gravada(DM().Database), venda);

  TSaleMenu &m = Tela();
  ASSERT_TRUE(DM().Usuario.Locate("Usuario", "ADMIN"));
  m.DefinirOperador("ADMIN", "", "");
  Ok(2);
  m.FormShow();
  EXPECT_TRUE(Mensagens().contains(
      "O caixa desta pasta já está aberto em outro programa. Este não retoma nem limpa a venda daquele: feche "
      "um dos dois."))
      << Mensagens().join("\n").toStdString();
  EXPECT_NE(Venda(), venda);
  QTest::keyClick(m.DBEdit6, Qt::Key_F5);
  EXPECT_EQ(ItensDe(venda), (QStringList{"REFRIGERANTE", "PASTEL"}));
  EXPECT_EQ(primeiro.Gravada(DM().Database), venda) << "the first program's file is left as it was";
}

TEST_F(VendaDoCaixaTest, ReopeningTheShiftLeavesTheSaleBeingRungUpOnScreen) {
  Vender();
  const int venda = Venda();
  Digitar("55");
  Digitar("56");
  QueueModal(Senha("ADMIN", adminSenha));
  Ok();
  auto *reabrir = Tela().findChild<QPushButton *>("SpeedReabrir");
  ASSERT_NE(reabrir, nullptr);
  QTest::mouseClick(reabrir, Qt::LeftButton);
  EXPECT_EQ(Mensagens(), QStringList{"Atenção!\n\nCaixa reaberto. O fechamento anterior deve ser ignorado!"});
  EXPECT_EQ(Venda(), venda);
  EXPECT_EQ(ItensDe(venda), (QStringList{"REFRIGERANTE", "PASTEL"}));
  EXPECT_EQ(Limpezas(), QStringList{});
  ReceberComF7(venda);
  EXPECT_EQ(ItensDe(venda).size(), 2);
}

// The two ways a second till comes to stand on the first one's database with a file naming a sale there: each
// starts on a sale of its own, F5 there leaves the first till's sale as it was, and the first till started again
// gets its sale back.
TEST_F(VendaDoCaixaTest, ASecondTillOnTheFirstOnesDatabaseNeverTakesOverNorClearsItsSale) {
  struct Caso {
    const char *nome;
    // Makes the second till's folder, given the first till's sale; the second till is started there after it.
    std::function<void(const std::filesystem::path &, int)> preparar;
  };
  const Caso casos[] = {
      {"a copy of the first till's folder, its data link naming the first pdv.db",
       [this](const std::filesystem::path &copia, int) {
         for (const auto &e : std::filesystem::directory_iterator(dir.Path()))
           if (e.is_regular_file() && e.path().filename().string().rfind("pdv.db", 0) != 0)
             std::filesystem::copy_file(e.path(), copia / e.path().filename());
         ASSERT_TRUE(std::filesystem::exists(copia / "VendaEmCurso.txt"));
         PrepararPasta(copia, dir / "pdv.db");
       }},
      {"a till with a database of its own, whose sale has the same number, pointed at the first pdv.db",
       [this](const std::filesystem::path &pasta, int venda) {
         PrepararPasta(pasta, pasta / "pdv.db");
         CreateDemoDatabase(QString::fromStdString((pasta / "pdv.db").string()));
         {
           TADOConnection proprio;
           proprio.SetConnectionString("FILE NAME=Kolva.udl");
           proprio.Open();
           proprio.Execute("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 0, 'Aberto', "
                           "'ADMIN')",
                           {QDateTime::currentDateTime()});
         }
         IniciarEm(pasta);
         ASSERT_EQ(Venda(), venda) << "its own sale, with the number of the first till's";
         tela.reset();
         dm.reset();
         PrepararPasta(pasta, dir / "pdv.db");
       }},
  };
  Vender();
  const int venda = Venda();
  Digitar("55");
  Digitar("56");
  const QStringList itens{"REFRIGERANTE", "PASTEL"};
  ASSERT_EQ(ItensDe(venda), itens);
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // The first till ends (a power cut); its folder and database stay.
    tela.reset();
    dm.reset();
    testsupport::TempDir segundo;
    c.preparar(segundo.Path(), venda);
    if (HasFatalFailure()) return;
    IniciarEm(segundo.Path());
    EXPECT_NE(Venda(), venda) << "a sale of its own";
    EXPECT_EQ(Tela().DBGrid1->rowCount(), 0);
    EXPECT_EQ(Mensagens(), QStringList{});
    QTest::keyClick(Tela().DBEdit6, Qt::Key_F5);
    EXPECT_EQ(ItensDe(venda), itens) << "the first till's sale keeps its items";
    EXPECT_EQ(Limpezas().filter(": " + QString::number(venda)), QStringList{});
    tela.reset();
    dm.reset();

    // The first till, started again in its folder.
    Reiniciar();
    EXPECT_EQ(Venda(), venda) << "its sale given back";
    EXPECT_EQ(Tela().DBGrid1->rowCount(), 2);
  }
}

TEST_F(VendaDoCaixaTest, AFileWithTheNumberAloneGivesNoSaleBack) {
  Vender();
  const int venda = Venda();
  Digitar("55");
  tela.reset();
  dm.reset();
  testsupport::WriteFile(dir / "VendaEmCurso.txt", std::to_string(venda) + "\n");
  Reiniciar();
  EXPECT_NE(Venda(), venda) << "whose number it was cannot be told";
  QTest::keyClick(Tela().DBEdit6, Qt::Key_F5);
  EXPECT_EQ(ItensDe(venda), QStringList{"REFRIGERANTE"});
}

// Each road that puts a sale on the screen makes it the till's: a restart gives it back with its items, and F5
// there touches no other sale.
TEST_F(VendaDoCaixaTest, EveryRoadThatPutsASaleOnScreenMakesItTheOneARestartGivesBack) {
  struct Caso {
    const char *nome;
    // Puts a sale on screen with items; the sale a restart must give back.
    std::function<int()> levar;
  };
  auto comanda = [this](const char *numero) {
    dialogs.QueueInput(numero);
    dialogs.QueueInput("");
    dialogs.QueueInput("");
    TSaleMenu &m = Tela();
    m.PageControl2->setCurrentWidget(m.PaginaMesas);
    QTest::mouseClick(m.PaginaMesas->SpeedAbreMesa, Qt::LeftButton);
  };
  const Caso casos[] = {
      {"a comanda opened by its number",
       [this, comanda] {
         comanda("5");
         Digitar("55");
         return Venda();
       }},
      {"an open comanda found by its number",
       [this, comanda] {
         comanda("6");
         const int aberta = Venda();
         Digitar("56");
         QTest::keyClick(Tela().DBEdit6, Qt::Key_F5);
         EXPECT_NE(Venda(), aberta);
         comanda("6");
         return Venda();
       }},
      {"a table opened from the list",
       [this, comanda] {
         comanda("8");
         const int mesa = Venda();
         Digitar("57");
         QTest::keyClick(Tela().DBEdit6, Qt::Key_F5);
         TSaleMenu &m = Tela();
         m.PageControl2->setCurrentIndex(0);
         m.PageControl2->setCurrentWidget(m.PaginaMesas);
         QTableWidget *lista = m.PaginaMesas->DBCtrlGrid7;
         for (int r = 0; r < lista->rowCount(); ++r)
           if (lista->item(r, 0)->text() == "8") lista->setCurrentCell(r, 0);
         QTest::mouseClick(m.PaginaMesas->SpeedAbrir, Qt::LeftButton);
         EXPECT_EQ(Venda(), mesa);
         return mesa;
       }},
      {"a table transferred: the sale on screen stays",
       [this, comanda] {
         comanda("9");
         Digitar("55");
         QTest::keyClick(Tela().DBEdit6, Qt::Key_F5);
         Digitar("56");
         const int naTela = Venda();
         QueueModal([](QDialog &d) {
           auto &j = dynamic_cast<TFrmtransfere &>(d);
           j.show();
           for (int i = 0; i < j.Grade->count(); ++i)
             if (j.Grade->item(i)->text().startsWith("9\n")) j.Grade->setCurrentRow(i);
           j.SP1->setValue(19);
           QTest::mouseClick(j.Button1, Qt::LeftButton);
           const int r = j.result();
           j.hide();
           return r;
         });
         TSaleMenu &m = Tela();
         m.PageControl2->setCurrentWidget(m.PaginaMesas);
         QTest::mouseClick(m.PaginaMesas->Speedtransfer, Qt::LeftButton);
         EXPECT_EQ(Linhas("select count(*) from Venda where Mesa = '19'"), QStringList{"1"});
         return naTela;
       }},
      {"the exchanges window: the sale on screen stays",
       [this] {
         Digitar("57");
         const int naTela = Venda();
         QueueModal([](QDialog &d) {
           d.show();
           QTest::keyClick(&d, Qt::Key_Escape);
           return d.result();
         });
         TSaleMenu &m = Tela();
         m.PageControl2->setCurrentIndex(1);
         QTest::mouseClick(m.ButTrocas, Qt::LeftButton);
         return naTela;
       }},
  };
  Vender();
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    const int esperada = c.levar();
    Tela().PageControl2->setCurrentIndex(0);
    const int itens = ItensDe(esperada).size();
    ASSERT_GT(itens, 0);
    const QStringList outros = ItensDosOutros(esperada);
    Reiniciar();
    EXPECT_EQ(Venda(), esperada);
    EXPECT_EQ(Tela().DBGrid1->rowCount(), itens);
    QTest::keyClick(Tela().DBEdit6, Qt::Key_F5);
    EXPECT_EQ(ItensDosOutros(esperada), outros);
    EXPECT_EQ(Mensagens(), QStringList{});
  }
}

// Ctrl+M: the table registered and the next customer's sale on screen; that sale is the one a restart gives back,
// and F5 there asks the operator without the right and clears it alone.
TEST_F(VendaDoCaixaTest, TheSaleAfterRegisteringATableIsGivenBackAndClearedByF5) {
  Vender("MARIA");
  const int mesa = Venda();
  Digitar("55");
  Ok();                           // "Você deseja mesmo registrar essa venda como mesa?"
  dialogs.QueueInput("4");        // the table
  dialogs.QueueInput("JOAO");     // the customer
  dialogs.QueueAnswer(2);         // no secondary printer
  dialogs.QueueAnswer(2);         // nor the third
  QTest::keyClick(Tela().DBEdit6, Qt::Key_M, Qt::ControlModifier);
  const int proxima = Venda();
  ASSERT_NE(proxima, mesa);
  Digitar("56");
  ASSERT_EQ(ItensDe(proxima), QStringList{"PASTEL"});

  Reiniciar(false, "MARIA");
  EXPECT_EQ(Venda(), proxima) << "the sale the cashier was ringing";
  EXPECT_EQ(Tela().DBGrid1->rowCount(), 1);
  Ok();  // "Você não tem permissão. Solicite a senha de um administrador"
  QueueModal(Senha("ADMIN", adminSenha));
  QTest::keyClick(Tela().DBEdit6, Qt::Key_F5);
  EXPECT_EQ(Mensagens(), QStringList{"Você não tem permissão. Solicite a senha de um administrador"});
  EXPECT_EQ(ItensDe(proxima), QStringList{});
  EXPECT_EQ(ItensDe(mesa), QStringList{"REFRIGERANTE"}) << "the table keeps its items";
  EXPECT_NE(Venda(), proxima);
}

// Pushed or not, a pre-sale was received by nobody.
TEST_F(VendaDoCaixaTest, APreSaleImportedIsGivenBackAfterAPowerCut) {
  Vender();
  for (const bool enviada : {false, true}) {
    SCOPED_TRACE(enviada ? "sent by the exit push" : "never sent");
    const int prevenda = ImportarPrevenda(enviada ? "BIA" : "ANA", enviada);
    ASSERT_EQ(Venda(), prevenda);

    Reiniciar();
    EXPECT_EQ(Venda(), prevenda);
    EXPECT_EQ(NaTela(), "-|3,00|1|CAFE");
  }
}

// A pre-sale given back takes the code typed next, as it did once imported: on the sale screen, and in the idle
// window whose words say so.
TEST_F(VendaDoCaixaTest, APreSaleGivenBackAfterARestartTakesTheNextCode) {
  struct Caso {
    const char *nome;
    bool telaFundo;
  };
  const Caso casos[] = {{"the code typed on the sale screen", false}, {"the code typed in the idle window", true}};
  // Scanner mode from the start: the idle window hands its code over before the screen is shown.
  WriteValueFile("CHLeitor.txt", "");
  Vender();
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    const int prevenda = ImportarPrevenda(c.nome);
    ASSERT_EQ(Venda(), prevenda);
    QString convite;
    IniciarEm(dir.Path(), Link(), c.telaFundo ? std::function<int(QDialog &)>([&convite](QDialog &d) {
      d.show();
      // The prompt's first line: a folder without NFC-e settings adds the offline contingency's warning below.
      if (auto *l = d.findChild<QLabel *>("Label1")) convite = l->text().section('\n', 0, 0);
      auto *codigo = d.findChild<QLineEdit *>("EdtCodigo");
      QTest::keyClicks(codigo, "55");
      QTest::keyClick(codigo, Qt::Key_Return);
      return d.result();
    })
                                              : nullptr);
    if (!c.telaFundo) Digitar("55");
    if (c.telaFundo) {
      EXPECT_EQ(convite, "Venda " + QString::number(prevenda) +
                             " retomada: passe o leitor, digite o código ou pressione ESC para continuá-la");
    }
    EXPECT_EQ(Venda(), prevenda) << "no new sale";
    EXPECT_EQ(ItensDe(prevenda), (QStringList{"CAFE", "REFRIGERANTE"}));
    EXPECT_EQ(NaTela(), "-|8,50|2|CAFE,REFRIGERANTE");
    EXPECT_EQ(Mensagens(), QStringList{});
  }
}

// A shop restores last night's copy over the database: its sale counter goes back, and the other till's first
// sale gets the very number this till's file names. This till's start leaves that sale alone.
TEST_F(VendaDoCaixaTest, ADatabaseRestoredFromACopyTakenBeforeTheSaleNeverHandsThisTillAnotherTillsSale) {
  AbrirTurno();
  // Last night's copy, the shift open and no sale yet; the last connection's close folds SQLite's log into the file.
  dm.reset();
  const std::filesystem::path banco = dir / "pdv.db";
  for (const char *resto : {"-wal", "-shm", "-journal"})
    ASSERT_FALSE(std::filesystem::exists(banco.string() + resto)) << resto;
  testsupport::TempDir copia;
  std::filesystem::copy_file(banco, copia / "pdv.db");

  Reiniciar();
  const int venda = Venda();
  ASSERT_GT(venda, 0);
  Digitar("55");
  Digitar("56");
  ASSERT_EQ(ItensDe(venda), (QStringList{"REFRIGERANTE", "PASTEL"}));
  // A power cut, and the copy restored over the database.
  tela.reset();
  dm.reset();
  for (const char *resto : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(banco.string() + resto);
  std::filesystem::copy_file(copia / "pdv.db", banco);

  // The other till, on its own connection, rings first: its sale gets this till's number.
  int outra = 0;
  {
    TADOConnection outro;
    outro.SetConnectionString(Link());
    outro.Open();
    const QDateTime agora = QDateTime::currentDateTime();
    outro.Execute("insert into Venda (Data, HoraEntrada, QuemAtende, Status, TotalGeral, Cliente) values (:PAR1, "
                  ":PAR2, 'ADMIN', 'Efetuada', 3, 'CONSUMIDOR')",
                  {agora, agora.toString("HH:mm:ss")});
    outra = outro.ExecuteScalar("select max(Codigo) from Venda").toInt();
    outro.Execute("insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal) "
                  "values (:PAR1, '1', 'CAFE', 1, 3, 3)",
                  {outra});
  }
  ASSERT_EQ(outra, venda) << "the counter went back with the copy";
  const QStringList daOutra = Linhas("select * from Venda where Codigo = " + QString::number(outra));

  Reiniciar();
  EXPECT_NE(Venda(), outra) << "a sale of its own";
  EXPECT_EQ(NaTela(), "CAIXA LIVRE|0,00|0|");
  EXPECT_EQ(Mensagens(), QStringList{});
  QTest::keyClick(Tela().DBEdit6, Qt::Key_F5);
  EXPECT_EQ(ItensDe(outra), QStringList{"CAFE"}) << "the other till's sale keeps its items";
  EXPECT_EQ(Linhas("select * from Venda where Codigo = " + QString::number(outra)), daOutra);
  EXPECT_EQ(Limpezas().filter(": " + QString::number(outra)), QStringList{});
}

// The first paint after a restart: the program started as it is, its login asked and, with a document left in
// offline contingency, its notice shown; under the notice and the idle window the sale given back is on screen with
// its items and total, and the idle window says it continues.
TEST_F(VendaDoCaixaTest, TheFirstScreenAfterARestartShowsTheSaleGivenBack) {
  Vender();
  const int venda = Venda();
  Digitar("55");
  Digitar("56");
  Executar("insert into Venda (Data, Status, TotalGeral) values (:PAR1, 'NFCE OFFLINE', 4)",
           {QDateTime::currentDateTime().addDays(-1)});
  tela.reset();
  dm.reset();

  QString sobAviso, sobTelaFundo, convite;
  QueueModal(Login("ADMIN", adminSenha));
  QueueModal([&](QDialog &d) {
    EXPECT_EQ(d.objectName(), "FrmAdvertencia");
    d.show();
    QCoreApplication::processEvents();
    sobAviso = NaTela();
    if (auto *x = d.findChild<QPushButton *>("BtnFechar")) QTest::mouseClick(x, Qt::LeftButton);
    return d.result();
  });
  QueueModal([&](QDialog &d) {
    d.show();
    QCoreApplication::processEvents();
    sobTelaFundo = NaTela();
    // The prompt's first line: a folder without NFC-e settings adds the offline contingency's warning below.
    if (auto *l = d.findChild<QLabel *>("Label1")) convite = l->text().section('\n', 0, 0);
    QTest::keyClick(&d, Qt::Key_Escape);
    return d.result();
  });
  TSaleMenu &m = Tela();
  m.ComTelaFundo = true;
  m.CHLeitor->setChecked(true);
  m.show();
  m.FormShow();
  m.FormActivate();
  QCoreApplication::processEvents();
  const QString esperado = "-|12,50|2|REFRIGERANTE,PASTEL";
  EXPECT_EQ(sobAviso, esperado);
  EXPECT_EQ(sobTelaFundo, esperado);
  EXPECT_EQ(convite, "Venda " + QString::number(venda) +
                         " retomada: passe o leitor, digite o código ou pressione ESC para continuá-la");
  EXPECT_EQ(NaTela(), esperado);
  EXPECT_EQ(Venda(), venda);
  EXPECT_EQ(Mensagens(), QStringList{});
}

TEST_F(VendaDoCaixaTest, AFolderWhereTheSaleFileCannotBeWrittenSaysWhyAndClearsNoOtherSale) {
  const int outra = VendaDeOutroCaixa();
  std::filesystem::create_directory(dir / "VendaEmCurso.txt");
  AbrirTurno();
  TSaleMenu &m = Tela();
  ASSERT_TRUE(DM().Usuario.Locate("Usuario", "ADMIN"));
  m.DefinirOperador("ADMIN", "", "");
  Ok(2);
  m.FormShow();
  m.show();
  m.CHLeitor->setChecked(true);
  EXPECT_EQ(Mensagens().filter("VendaEmCurso"),
            QStringList{"Não foi possível gravar o arquivo \"VendaEmCurso.txt\" na pasta do programa (" +
                        QString::fromStdString(dir.Path().string()) +
                        "): existe uma pasta com esse nome no lugar do arquivo. A venda em curso não será retomada "
                        "após um reinício."});
  EXPECT_EQ(Mensagens().filter("outro programa"), QStringList{});
  const int venda = Venda();
  EXPECT_NE(venda, outra);
  Digitar("55");
  QTest::keyClick(m.DBEdit6, Qt::Key_F5);
  EXPECT_EQ(ItensDe(venda), QStringList{}) << "its own sale is cleared";
  EXPECT_EQ(ItensDe(outra), (QStringList{"PASTEL", "REFRIGERANTE"}));
}

}  // namespace
