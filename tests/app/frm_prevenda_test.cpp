// Pre-sales: import as the sale in progress, and the purge with its right and its audit line.
#include "app/frm_prevenda.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/frm_sincronizar.h"
#include "data/dm1.h"
#include "data/schema.h"
#include "payment/frm_troco.h"
#include "payment/payment_fixture.h"
#include "platform/db/connection.h"
#include "platform/db/data_link.h"
#include "platform/db/dataset.h"
#include "sale_fixture.h"

namespace {

// Drives the pre-sale window from the sale screen and checks the database after each click: import
// of the selected row, purge of the list, and both again after another till has changed a row
// already listed. A pre-sale is a Venda row with Status 'Rascunho' plus its VendaDados items.
// Rascunho() plants one; Abrir() queues a script for the window, then clicks the button that opens
// it. Answers to message boxes must be queued before the click that raises them. A derived fixture
// adds the central database and another till's exit push.
class PrevendaTest : public SaleTest {
 protected:
  // Plants a pre-sale of 12,50 and returns its Codigo. QuemAtende is 'OUTRO', so a row taken over
  // by the logged user can be told from one left alone.
  int Rascunho(const QString &cliente, const QDateTime &data) {
    Executar("insert into Venda (Data, Cliente, Status, TotalGeral, QuemAtende) values (:PAR1, :PAR2, 'Rascunho', 12.5, "
             "'OUTRO')",
             {data, cliente});
    // Reads the number back as the highest Codigo, so nothing else may insert into Venda between
    // the two statements.
    const int codigo = DM().Database.ExecuteScalar("select max(Codigo) from Venda").toInt();
    // The item has a description but no CodigoProduto; a test that needs a real product must fill
    // it in, as PreVenda() does.
    Executar("insert into VendaDados (CodigoVenda, Descricao, Quant, ValorUnit, ValorTotal) values (:PAR1, 'ITEM', 1, "
             "12.5, 12.5)",
             {codigo});
    return codigo;
  }
  // "Importar pré-venda" with the window driven by `passos`.
  void Abrir(std::function<void(TFrmPrevenda &)> passos) {
    // Queued before the click, because the click opens the modal window and comes back only after
    // the script has run. `passos` is captured by value since it is called later, from inside that
    // click.
    QueueModal([passos](QDialog &d) {
      auto &p = static_cast<TFrmPrevenda &>(d);
      p.show();
      passos(p);
      // What the steps' own clicks left as the result is handed on as the outcome of the modal
      // window.
      const int r = p.result();
      p.hide();
      return r;
    });
    // The button of the options page; the sale page is shown again afterwards, as the cashier goes back to it.
    TSaleMenu &m = Tela();
    // The button must be visible to be clicked, so its page is brought to the front first.
    m.PageControl2->setCurrentIndex(1);
    auto *botao = m.findChild<QPushButton *>("ButPrevenda");
    ASSERT_TRUE(botao && botao->isVisible());
    QTest::mouseClick(botao, Qt::LeftButton);
    m.PageControl2->setCurrentIndex(0);
  }
};

TEST_F(PrevendaTest, ImportMakesThePreSaleTheSaleInProgressAndKeepsItInTheList) {
  Vender("MARIA");
  // Dated yesterday so that the import's change of Data to today can be seen.
  const QDateTime ontem = QDateTime::currentDateTime().addDays(-1);
  Rascunho("PRIMEIRO", ontem);
  const int segundo = Rascunho("SEGUNDO", ontem);
  Abrir([](TFrmPrevenda &p) {
    ASSERT_EQ(p.DBGrid1->rowCount(), 2);
    // Row 1 is the second pre-sale planted: the import has to follow the selection, not take the
    // first row.
    p.DBGrid1->setCurrentCell(1, 0);
    QTest::mouseClick(p.Button1, Qt::LeftButton);
  });
  EXPECT_EQ(Venda(), segundo);
  EXPECT_EQ(Itens(), QStringList{"ITEM|1|12,5|12,5"});
  // The import keeps the Status but replaces 'OUTRO' with MARIA and yesterday with today.
  // Comparing only the start of the line leaves the time of day out.
  const QStringList l = Linhas("select Status, QuemAtende, Data from Venda where Codigo = " + QString::number(segundo));
  ASSERT_EQ(l.size(), 1);
  EXPECT_TRUE(l.first().startsWith("Rascunho|MARIA|" + QDate::currentDate().toString("dd/MM/yyyy")));
  Digitar("20");  // the shop's rice
  EXPECT_EQ(Venda(), segundo) << "the code typed next joins the pre-sale, whatever the screen held before";
  EXPECT_EQ(Itens(), (QStringList{"ITEM|1|12,5|12,5", "ARROZ TIPO 1 5KG|1|28,9|28,9"}));
  Abrir([](TFrmPrevenda &p) {
    EXPECT_EQ(p.DBGrid1->rowCount(), 2) << "an imported pre-sale left unpaid stays in the list";
    p.reject();
  });
}

TEST_F(PrevendaTest, PurgeNeedsTheRightOrAnApprovalAndDeletesOnlyTheSaleRows) {
  Vender("MARIA");  // ExcluirLimpar "Não"
  const int r = Rascunho("UM", QDateTime::currentDateTime());
  // An empty list refuses the import.
  Executar("update Venda set Status = 'Efetuada' where Codigo = :PAR1", {r});
  // Queues the answer to the refusal message that the click below raises.
  Ok();
  Abrir([](TFrmPrevenda &p) { QTest::mouseClick(p.Button1, Qt::LeftButton); });
  EXPECT_EQ(Mensagens(), QStringList{"Você deve possuir alguma pré-venda para importar"});
  Executar("update Venda set Status = 'Rascunho' where Codigo = :PAR1", {r});

  // The operator has no right: the password of an operator without it is refused, nothing deleted.
  dialogs.QueueAnswer(DialogResult::Ok);
  // One more answer than on the approved path further down, for the message that refuses the
  // password.
  Ok(2);
  Abrir([&](TFrmPrevenda &p) {
    // The password dialog opens from inside the click on Button3, so its script is queued here,
    // once the pre-sale window's own script is already running.
    QueueModal(Senha("MARIA", "maria123"));
    QTest::mouseClick(p.Button3, Qt::LeftButton);
  });
  EXPECT_EQ(Linhas("select count(*) from Venda where Status = 'Rascunho'"), QStringList{"1"});
  EXPECT_EQ(Mensagens().last(), "Senha incorreta ou usuário não tem permissão");

  // Approved by a user who has it: the audit line, the sale rows gone, their items left.
  dialogs.QueueAnswer(DialogResult::Ok);
  Ok();
  Abrir([&](TFrmPrevenda &p) {
    QueueModal(Senha("GERENTE", "ger456"));
    QTest::mouseClick(p.Button3, Qt::LeftButton);
  });
  EXPECT_EQ(Linhas("select count(*) from Venda where Status = 'Rascunho'"), QStringList{"0"});
  EXPECT_EQ(Linhas("select count(*) from VendaDados where CodigoVenda = " + QString::number(r)), QStringList{"1"});
  // The audit line names MARIA, who is at the till, and not GERENTE, who approved.
  EXPECT_EQ(Linhas("select count(*) from HistoricoSistema where Historico = 'O USUÁRIO: MARIA EXCLUIU TODAS AS VENDAS "
                   "EM RASCUNHO'"),
            QStringList{"1"});
}

TEST_F(PrevendaTest, PurgeLeavesThePreSaleOnScreenAndTheNextCodeGoesToTheSaleOnScreen) {
  // Without a name the sale is opened by ADMIN, as the history line below shows, so the purge
  // needs no password script.
  Vender();
  const QDateTime ontem = QDateTime::currentDateTime().addDays(-1);
  const int outra = Rascunho("OUTRA", ontem);
  const int importada = Rascunho("IMPORTADA", ontem);
  Abrir([](TFrmPrevenda &p) {
    p.DBGrid1->setCurrentCell(1, 0);
    QTest::mouseClick(p.Button1, Qt::LeftButton);
  });
  ASSERT_EQ(Venda(), importada);

  dialogs.QueueAnswer(DialogResult::Ok);
  Ok();
  Abrir([](TFrmPrevenda &p) { QTest::mouseClick(p.Button3, Qt::LeftButton); });
  EXPECT_EQ(Linhas("select Codigo from Venda where Status = 'Rascunho'"), QStringList{QString::number(importada)})
      << "the other pre-sale is deleted, the one on screen stays";
  // Index 0 is the purge question and index 1 the notice about the sale kept. value() gives an
  // empty text if the notice never came, so the test fails without crashing.
  EXPECT_EQ(Mensagens().value(1), "A pré-venda " + QString::number(importada) + " está na tela e não foi excluída.");
  EXPECT_EQ(Linhas("select Historico from HistoricoSistema where Historico like '%RASCUNHO%'"),
            QStringList{"O USUÁRIO: ADMIN EXCLUIU TODAS AS VENDAS EM RASCUNHO, EXCETO A " + QString::number(importada) +
                        ", QUE ESTÁ NA TELA"})
      << "the history names the one kept";
  EXPECT_EQ(Linhas("select CodigoVenda from VendaDados where CodigoVenda in (" + QString::number(outra) + ", " +
                   QString::number(importada) + ") order by CodigoVenda"),
            QStringList({QString::number(outra), QString::number(importada)}))
      << "the deleted pre-sale's items are left as they are";

  Digitar("20");  // the shop's rice
  EXPECT_EQ(Venda(), importada) << "the pre-sale kept on screen takes the code";
  EXPECT_EQ(Itens(), (QStringList{"ITEM|1|12,5|12,5", "ARROZ TIPO 1 5KG|1|28,9|28,9"}));
  // Counted over the whole table, so a second copy written under another sale would show.
  EXPECT_EQ(Linhas("select count(*) from VendaDados where Descricao = 'ARROZ TIPO 1 5KG'"), QStringList{"1"});
}

TEST_F(PrevendaTest, ACodeTypedForASaleDeletedMeanwhileIsRefusedAndWritesNoItem) {
  Vender();
  const int importada = Rascunho("IMPORTADA", QDateTime::currentDateTime());
  // No row is selected by hand: with a single pre-sale listed, the click imports that one.
  Abrir([](TFrmPrevenda &p) { QTest::mouseClick(p.Button1, Qt::LeftButton); });
  ASSERT_EQ(Venda(), importada);
  // Another till purges its pre-sales: the sale on this screen is gone.
  Executar("delete from Venda where Codigo = :PAR1", {importada});

  Ok();
  Digitar("20");
  EXPECT_EQ(Mensagens(), QStringList{"A venda " + QString::number(importada) +
                                     " não existe mais: foi excluída. Use NOVA VENDA (F5) para continuar."});
  // Looked for by description in all sales, since an item written for the deleted sale would have
  // no Venda row to be found through.
  EXPECT_EQ(Linhas("select count(*) from VendaDados where Descricao = 'ARROZ TIPO 1 5KG'"), QStringList{"0"});
}

// What another till did to a pre-sale between this till's list and its import or purge.
TEST_F(PrevendaTest, ImportAndPurgeLeaveAPreSaleAnotherTillImportedOrReceivedAndSaySo) {
  struct Caso {
    const char *caso;
    const char *sql;  // :PAR1 the pre-sale's Codigo
    const char *mensagem;  // after "A venda N"
  };
  const Caso casos[] = {
      {"imported", "update Venda set Data = :PAR1, QuemAtende = 'JOANA' where Codigo = :PAR2", " foi alterada em outro caixa."},
      {"received", "update Venda set Status = 'Faturada', Transmitido = 'Não' where Codigo = :PAR2",
       " foi recebida em outro caixa."},
  };
  Vender();
  const int naTela = Venda();
  for (const Caso &c : casos) {
    // Both changes are tried against both buttons, four runs in all.
    for (const bool limpar : {false, true}) {
      const std::string nome = std::string(c.caso) + (limpar ? " / Limpar Pré-vendas" : " / Importar");
      // Clears what the previous run left, so each list starts with exactly the two pre-sales
      // planted below.
      Executar("delete from Venda where Status = 'Rascunho'");
      const int outra = Rascunho("OUTRA", QDateTime::currentDateTime().addDays(-1));
      const int mudou = Rascunho("MUDOU", QDateTime::currentDateTime().addDays(-1));
      // The "imported" statement takes the date as :PAR1 and the Codigo as :PAR2. The "received"
      // one takes only the Codigo, so its :PAR2 is renamed :PAR1 to match a list of one value.
      const QString sql = QString(c.sql).contains(":PAR1") ? c.sql : QString(c.sql).replace(":PAR2", ":PAR1");
      const QVariantList params = QString(c.sql).contains(":PAR1")
                                      ? QVariantList{QDateTime::currentDateTime(), mudou}
                                      : QVariantList{mudou};
      // No list has -1 rows, so steps that stop early cannot pass for a right count.
      int linhas = -1;
      // Only the purge asks first; its answer has to be queued ahead of the one for the final
      // message.
      if (limpar) dialogs.QueueAnswer(DialogResult::Ok);  // "Deseja Continuar???"
      Ok();                                              // what became of it
      Abrir([&](TFrmPrevenda &p) {
        ASSERT_EQ(p.DBGrid1->rowCount(), 2) << nome;
        p.DBGrid1->setCurrentCell(1, 0);
        // Another till of the shop, on its own connection, between this till's list and the click.
        TADOConnection outro;
        // Connected inside the steps, when the window has already read its list: the row on screen
        // is now out of date.
        outro.SetConnectionString(Link());
        outro.Open();
        outro.Execute(sql, params);
        // A snapshot of the whole row after the other till's change, so a write by this till to
        // any column is noticed.
        const QString antes = Linhas("select * from Venda where Codigo = " + QString::number(mudou)).value(0);
        QTest::mouseClick(limpar ? p.Button3 : p.Button1, Qt::LeftButton);
        EXPECT_EQ(Linhas("select * from Venda where Codigo = " + QString::number(mudou)).value(0), antes)
            << nome << ": as the other till left it";
        linhas = p.DBGrid1->rowCount();
        // Rejects only if the click left the window open, which keeps a result the click has
        // already set.
        if (p.isVisible()) p.reject();
      });
      // With no message at all, value(-1) gives an empty text and the comparison fails cleanly.
      EXPECT_EQ(Mensagens().value(Mensagens().size() - 1), "A venda " + QString::number(mudou) + c.mensagem) << nome;
      EXPECT_EQ(Venda(), naTela) << nome << ": the sale on screen stays";
      if (limpar) {
        EXPECT_EQ(Linhas("select count(*) from Venda where Codigo = " + QString::number(outra)), QStringList{"0"})
            << nome << ": the pre-sale still as listed goes";
      } else {
        // An imported pre-sale is still 'Rascunho', so the list keeps two rows; a received one is
        // 'Faturada' and drops out, leaving one. The QString comparison matches the text, where
        // bare pointers would compare addresses.
        EXPECT_EQ(linhas, QString(c.caso) == QString("imported") ? 2 : 1) << nome << ": the list read again";
        // Still 'OUTRO': the import did not fall back to the other pre-sale.
        EXPECT_EQ(Linhas("select QuemAtende from Venda where Codigo = " + QString::number(outra)), QStringList{"OUTRO"});
      }
    }
  }
}

// The office's database beside the shop's, for the exit push.
class PreVendaEnviadaTest : public PrevendaTest {
 protected:
  // Creates the central database in the test's folder and points Servidor.udl at it, which must be
  // done before Push() reads that link. The sale tests' shop database stays a separate one.
  PreVendaEnviadaTest() {
    TADOConnection central;
    central.SetConnectionString(Banco("central.db"));
    central.Open();
    EnsureShopSchema(central);
    central.Execute("create table TabEstoqueLojas (ID integer primary key autoincrement, idprod integer, "
                    "quant numeric(19,4), filial varchar(60))");
    TDataLink::WriteFile(QString::fromStdString((dir / "Servidor.udl").string()), Banco("central.db"));
    SetImpressao(&impressao);
    // Cash without a fiscal code: the payment issues no NFC-e.
    Executar("update TabFormas set Desconsiderar = '00' where FormaPGTO = 'DINHEIRO'");
    Executar("insert into CadCFOP (Codigo, CFOP, Financeiro) values ('5102', 'Venda', 'SIM')");
  }
  // Unhooks the recorder before the member is destroyed, as the printing hook holds only a pointer
  // to it.
  ~PreVendaEnviadaTest() override { SetImpressao(nullptr); }
  QString Banco(const char *arquivo) const {
    return QStringLiteral("Provider=%1;Data Source=%2")
        .arg(TADOConnection::EmbeddedProvider, QString::fromStdString((dir / arquivo).string()));
  }
  // A pre-sale of one rice (the shop's product 20) at 12,50.
  int PreVenda(const QString &cliente) {
    // Adds the product code that Rascunho() leaves out.
    const int codigo = Rascunho(cliente, QDateTime::currentDateTime().addDays(-1));
    Executar("update VendaDados set CodigoProduto = '20' where CodigoVenda = :PAR1", {codigo});
    return codigo;
  }
  // The exit push of another till of the shop, through its window's "Sim".
  void Push() {
    // A second data module on the same shop database plays the other till, with its own tables and
    // connections, and its Usuario table is placed on ADMIN.
    TDM1 outro(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
    ASSERT_TRUE(outro.Usuario.Locate("Usuario", "ADMIN"));
    TFrmSincronizarFinal janela(outro);
    janela.show();
    QTest::mouseClick(janela.SpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(janela.isVisible()) << janela.Status->text().toStdString();
  }
  // Uses a new connection for each query, so it sees what the push has committed.
  QStringList Central(const QString &sql) {
    TADOConnection central;
    central.SetConnectionString(Banco("central.db"));
    central.Open();
    return LinhasEm(central, sql);
  }
  // Gives an empty text when the sale no longer exists.
  QString DaVenda(int codigo, const QString &colunas) {
    return Linhas("select " + colunas + " from Venda where Codigo = " + QString::number(codigo)).value(0);
  }
  TImpressaoGravada impressao;
};

// The exit push sends the pre-sales as they stand and marks them "Sim": each is still a pre-sale every till takes
// ("Importar pré-venda"), purges ("Limpar Pré-vendas") and receives; once received the push sends it as such.
TEST_F(PreVendaEnviadaTest, APreSaleThePushSentIsImportedPurgedAndReceived) {
  Vender();
  const int importada = PreVenda("IMPORTADA");
  const int apagada = PreVenda("APAGADA");
  Push();
  ASSERT_EQ(Central("select Cliente, Status from Venda order by Codigo"),
            (QStringList{"IMPORTADA|Rascunho", "APAGADA|Rascunho"}));
  ASSERT_EQ(DaVenda(importada, "Transmitido") + DaVenda(apagada, "Transmitido"), "SimSim");

  // Forgets earlier boxes, so the empty list expected below speaks for the import alone.
  dialogs.ClearAsked();
  Abrir([](TFrmPrevenda &p) {
    ASSERT_EQ(p.DBGrid1->rowCount(), 2) << "both still listed";
    p.DBGrid1->setCurrentCell(0, 0);
    QTest::mouseClick(p.Button1, Qt::LeftButton);
  });
  EXPECT_EQ(Mensagens(), QStringList{});
  ASSERT_EQ(Venda(), importada);
  EXPECT_EQ(DaVenda(importada, "Status, QuemAtende"), "Rascunho|ADMIN");

  dialogs.QueueAnswer(DialogResult::Ok);  // "Deseja Continuar???"
  Ok();                                   // the one on screen stays
  Abrir([](TFrmPrevenda &p) { QTest::mouseClick(p.Button3, Qt::LeftButton); });
  EXPECT_EQ(Linhas("select Codigo from Venda where Status = 'Rascunho'"), QStringList{QString::number(importada)})
      << Mensagens().join("\n").toStdString();

  // Its payment claims it as any open sale.
  ReceberComF7(importada);
  Tela().ChTroca->setChecked(true);  // no exchange slip asked for
  TFrmTroco janela(Tela());
  PagarNaTela(janela, "DINHEIRO", "12,50");
  EXPECT_FALSE(janela.isVisible()) << Mensagens().join("\n").toStdString();
  // The payment turns Transmitido from "Sim" back to "Não", and so the next push picks the sale up
  // again.
  EXPECT_EQ(DaVenda(importada, "Status, Transmitido, TotalGeral"), "Faturada|Não|12,5");

  Push();
  // The central database gains a third row: the copy sent as a pre-sale is not updated, and
  // APAGADA stays there although the shop has purged it.
  EXPECT_EQ(Central("select Cliente, Status from Venda order by Codigo"),
            (QStringList{"IMPORTADA|Rascunho", "APAGADA|Rascunho", "IMPORTADA|Faturada"}))
      << "received, it goes again as such";
  EXPECT_EQ(DaVenda(importada, "Transmitido"), "Sim");
}

}  // namespace
