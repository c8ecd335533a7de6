// The customer and salesperson of a sale: search, overdue check and approval, points, delivery fee, badge, free name.
#include "app/frm_busca_cliente.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/frm_cad_cli.h"
#include "data/dm1.h"
#include "platform/db/currency_variant.h"
#include "platform/gui/scripted_dialogs.h"
#include "sale_fixture.h"

namespace {

// Puts customers and debts straight into the database, drives the modal search from the sale
// window and reads the sale back as text, with the columns of a row joined by a bar.
class ClienteTest : public SaleTest {
 protected:
  // Points default to null, not zero, so a customer without a count can be tested. The value list
  // follows the numbered parameters, where credit comes before points.
  int Cliente(const QString &nome, const QString &bairro = "CENTRO", QVariant pontos = QVariant(),
              double credito = 0) {
    Executar("insert into Cli_fornec (Nome, Fone1, Fax, Celular, Endereco, Numero, PontoReferencia, Bairro, Cidade, "
             "Observacao, Credito, Pontos, Tipo, Status) values (:PAR1, '3222-1000', '3222-1001', '99999-0000', "
             "'RUA A', '12', 'PERTO DA PRAÇA', :PAR2, 'MARINGÁ', 'OBS', :PAR3, :PAR4, 'Cliente', 'Ativo')",
             {nome, bairro, credito, pontos});
    return DM().Database.ExecuteScalar("select max(ID) from Cli_fornec").toInt();
  }
  // The due date is counted back from today, so the debt is overdue whenever the test runs. It is
  // tied to the customer by name, not by ID.
  void Atrasada(const QString &cliente, const QString &valor) {
    Executar("insert into ContasReceber (Cliente, DataVencimento, Status, Valor) values (:PAR1, :PAR2, 'Aberta', :PAR3)",
             {cliente, QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0)), valor.toDouble()});
  }
  // F11 with the customer search driven by `passos` (which get the shown dialog).
  void Buscar(std::function<void(TFrmBuscaClienteVendas &)> passos, std::function<void()> depois = {}) {
    // The search is modal and holds ReiniciaClick until it closes. Its steps, and those for the
    // windows it opens, must therefore be queued beforehand, in the order in which the windows
    // appear.
    NaBuscaDeClientes(std::move(passos));
    if (depois) depois();  // the windows the search opens in its turn
    Tela().ReiniciaClick();
  }
  static void Procurar(TFrmBuscaClienteVendas &b, const QString &texto) {
    QTest::keyClicks(b.Edit1, texto);
    QTest::keyClick(b.Edit1, Qt::Key_Return);
  }
  QString DaVenda(const QString &colunas) {
    // The column list goes into the SQL as it stands, so several columns can be asked for at once.
    // A sale without a row gives an empty string.
    QStringList l = Linhas("select " + colunas + " from Venda where Codigo = " + QString::number(Venda()));
    return l.isEmpty() ? QString() : l.first();
  }
  QStringList Taxas() {
    // Lists the items of the current sale without filtering by description, so it shows fees alone
    // just in sales that have no products.
    return Linhas("select Descricao, ValorUnit, Quant, Local, Estoque from VendaDados where CodigoVenda = " +
                  QString::number(Venda()));
  }
};

TEST_F(ClienteTest, EnterAtOnceSelectsTheConsumerAndAnEmptyPointsCountBecomesZero) {
  Vender();
  Buscar([](TFrmBuscaClienteVendas &b) {
    EXPECT_EQ(b.DBGrid1->rowCount(), 1);
    QTest::keyClick(b.Edit1, Qt::Key_Return);
  });
  EXPECT_EQ(DaVenda("Cliente, FoneCliente"), "CONSUMIDOR|");
  // The stored count was null until the selection; choosing the customer turns it into 0.
  EXPECT_EQ(Linhas("select Pontos from Cli_fornec where Nome = 'CONSUMIDOR'"), QStringList{"0"});
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
}

TEST_F(ClienteTest, TheDemoCustomersAndProductsCarryTheirRegisterCodes) {
  Vender();
  Buscar([](TFrmBuscaClienteVendas &b) {
    ASSERT_EQ(b.DBGrid1->rowCount(), 1);
    // QTableWidget returns null for a cell that was not filled, so the pointer is checked before
    // its text is read.
    ASSERT_NE(b.DBGrid1->item(0, 0), nullptr);
    EXPECT_EQ(b.DBGrid1->item(0, 0)->text(), "1") << "CONSUMIDOR's code";
    QTest::keyClick(b.Edit1, Qt::Key_Return);
  });
  // Both queries count the rows that break the rule, so 0 is the passing result.
  EXPECT_EQ(Linhas("select count(*) from Cli_fornec where Codigo is null"), QStringList{"0"});
  EXPECT_EQ(Linhas("select count(*) from Cad_prod where Codigo is null or Codigo <> CodAp1"), QStringList{"0"});
}

TEST_F(ClienteTest, APlainSelectionCopiesContactAndAddressAndAnnouncesTheGiftAtTenPoints) {
  Vender();
  // Ten points is the threshold for the gift and nine lies just below it, so the two customers
  // cover both sides.
  Cliente("JOÃO DA SILVA", "CENTRO", 10);
  Cliente("ANA DEZ", "CENTRO", 9);
  struct {
    const char *busca;
    bool brinde;
  } casos[] = {{"silva", true}, {"99999", false}};
  for (const auto &c : casos) {
    dialogs.ClearAsked();
    // An answer is queued just where the gift message is expected.
    if (c.brinde) Ok();
    Buscar([&](TFrmBuscaClienteVendas &b) {
      // The list is already filtered while typing, before Enter. "silva" matches part of a name,
      // "99999" the mobile number that both customers share.
      QTest::keyClicks(b.Edit1, c.busca);
      ASSERT_GE(b.DBGrid1->rowCount(), 1);
      EXPECT_EQ(b.Edit1->text(), QString(c.busca).toUpper()) << "letters become capitals";
      if (!c.brinde) b.DBGrid1->setCurrentCell(0, 0);  // the list by name: ANA DEZ first
      QTest::keyClick(b.Edit1, Qt::Key_Return);
    });
    EXPECT_EQ(Mensagens().contains("CLIENTE ATINGIU PONTUAÇÃO PARA BRINDE"), c.brinde) << c.busca;
  }
  // The second selection has replaced the first customer's data completely. Street and number are
  // joined in one field, and the main phone goes to both FoneCliente and Fone.
  EXPECT_EQ(DaVenda("Cliente, FoneCliente, FaxCliente, Endereco, PontoRef, Bairro, Fone, Celular, Cidade, Observacao"),
            "ANA DEZ|3222-1000|3222-1001|RUA A num.: 12|PERTO DA PRAÇA|CENTRO|3222-1000|99999-0000|MARINGÁ|OBS");
}

TEST_F(ClienteTest, TheSearchListsTheNamesAsABrazilianReadsThem) {
  Vender();
  // The six share one phone number, so a search by phone returns them together. Sorted by bytes,
  // ÁGUA would come after X-SALADA and PÃO after PUDIM.
  for (const char *nome : {"PUDIM", "X-SALADA", "ÁGUA", "BOLO", "PÃO", "ABACAXI"}) Cliente(QString::fromUtf8(nome));
  Buscar([&](TFrmBuscaClienteVendas &b) {
    QTest::keyClicks(b.Edit1, "3222-1000");
    QStringList nomes;
    for (int linha = 0; linha < b.DBGrid1->rowCount(); ++linha) nomes << b.DBGrid1->item(linha, 1)->text();
    EXPECT_EQ(nomes, QString::fromUtf8("ABACAXI,ÁGUA,BOLO,PÃO,PUDIM,X-SALADA").split(','));
    b.reject();
  });
}

TEST_F(ClienteTest, OverdueDebtWithinTheCreditIsApprovedAndOneCentMoreNeedsAnAdministrator) {
  Vender();
  // The two debts add up to 60 + 40 = 100, exactly the credit, which must still pass without an
  // administrator.
  Cliente("CLIENTE LIMITE", "CENTRO", 0, 100.0);
  Atrasada("CLIENTE LIMITE", "60.00");
  Atrasada("CLIENTE LIMITE", "40.00");
  auto escolher = [&](bool comPendentes, std::function<void()> depois = {}) {
    Buscar([](TFrmBuscaClienteVendas &b) { Procurar(b, "LIMITE"); },
           [&, comPendentes, depois] {
             if (comPendentes) QueueModal([](QDialog &d) {
                 EXPECT_EQ(d.objectName(), "FrmPendentes");
                 EXPECT_GE(static_cast<TFrmPendentes &>(d).DBGrid1->rowCount(), 2);
                 return int(QDialog::Accepted);
               });
             if (depois) depois();
           });
  };
  Ok(2);  // the overdue warning, "Aprovado por"
  escolher(true);
  EXPECT_EQ(Mensagens(), (QStringList{"Este cliente possui contas atrasadas a receber. Visualize as contas antes de "
                                      "efetuar a venda",
                                      "Aprovado por ADMIN"}));
  // The approved sale gets the customer's name, but the district stays empty: an overdue
  // customer's address is not copied.
  EXPECT_EQ(DaVenda("Cliente, Vendedor, Bairro"), "CLIENTE LIMITE|ADMIN|");

  // One cent over the limit: Cancel leaves nothing written; an operator's password is refused; an administrator's approves.
  Tela().inserirClick();
  // Raises the debt to 100,01 against a credit of 100, the smallest excess possible in cents.
  Atrasada("CLIENTE LIMITE", "0.01");
  Ok();
  dialogs.QueueAnswer(DialogResult::Cancel);
  // Forgets the texts asked so far, so the credit question is at position 1 below. The answers
  // queued just before stay in the queue.
  dialogs.ClearAsked();
  escolher(true);
  EXPECT_TRUE(Mensagens().at(1).startsWith("O total de vendas desse cliente ultrapassou o limite de crédito"));
  EXPECT_EQ(DaVenda("Cliente"), "CONSUMIDOR");

  // Three answers in the order of the boxes: the overdue warning, the question about the credit
  // limit, and the message that refuses the password.
  Ok();
  dialogs.QueueAnswer(DialogResult::Ok);
  Ok();
  dialogs.ClearAsked();
  // The password window comes after the list of overdue accounts, so its steps are queued behind
  // that one.
  escolher(true, [&] { QueueModal(Senha("MARIA", "maria123")); });
  EXPECT_EQ(Mensagens().last(), "Senha incorreta ou o usuário não é administrador");
  EXPECT_EQ(DaVenda("Cliente"), "CONSUMIDOR");

  // The same three answers as before, but the last one now closes the approval message.
  Ok();
  dialogs.QueueAnswer(DialogResult::Ok);
  Ok();
  dialogs.ClearAsked();
  escolher(true, [&] { QueueModal(Senha("ADMIN", adminSenha)); });
  EXPECT_EQ(Mensagens().last(), "Aprovado por ADMIN");
  EXPECT_EQ(DaVenda("Cliente"), "CLIENTE LIMITE");
}

// A fee typed with a third decimal, beside an item priced so, reads on the sale grid in the cents the sale counts:
// each line's unit price and total are what the subtotal adds up.
TEST_F(ClienteTest, AFeeOfAThirdDecimalReadsOnTheGridInTheCentsOfTheTotal) {
  Vender();
  // Price and fee both lie halfway between two cents and read as the lower one: 0,125 as 0,12 and
  // 12,345 as 12,34. The total must be their sum, 12,46; adding the unrounded values would give
  // 12,47.
  Produto("BALA", "", "91", "0.125");
  Digitar("91");
  Tela().CH1->setChecked(true);
  Cliente("DO CENTRO", "CENTRO");
  dialogs.QueueInput("12,345");
  Buscar([](TFrmBuscaClienteVendas &b) { Procurar(b, "DO CENTRO"); });
  QTableWidget *grade = Tela().findChild<QTableWidget *>("DBGrid1");
  // Checked first because the cells of both rows are read below.
  ASSERT_EQ(grade->rowCount(), 2) << Itens().join(" ").toStdString();
  QStringList linhas;
  for (int linha = 0; linha < grade->rowCount(); ++linha)
    linhas << grade->item(linha, 2)->text() + "|" + grade->item(linha, 4)->text() + "|" + grade->item(linha, 5)->text();
  EXPECT_EQ(linhas.join(" ").toStdString(), "BALA|0,12|0,12 TAXA DE ENTREGA|12,34|12,34");
  EXPECT_EQ(Tela().findChild<QLabel *>("LbTotal")->text(), "12,46");
}

TEST_F(ClienteTest, DeliveryFeeFromTheDistrictAskedOnceAndOnlyForAPlainSelection) {
  Vender();
  Tela().CH1->setChecked(true);
  // A district listed with a fee of 0 is a different case from one that is not listed, such as
  // JARDIM NOVO: the first asks nothing, the second asks for the fee.
  Executar("insert into Bairro (Bairro, Valor) values ('ZONA 7', 0)");
  Cliente("SEM BAIRRO", "JARDIM NOVO");
  Cliente("ZONA ZERO", "ZONA 7");
  Cliente("DO CENTRO", "CENTRO");
  Cliente("DEVEDOR", "CENTRO", 0, 1000.0);
  Atrasada("DEVEDOR", "10.00");

  // District not in the table: the prompt proposes "0,00" and Enter in the list gives exactly one fee row.
  dialogs.QueueInput("0,00");
  Buscar([](TFrmBuscaClienteVendas &b) {
    QTest::keyClicks(b.Edit1, "SEM BAIRRO");
    // Enter is pressed in the list instead of the search box. If both the list and the dialog
    // handled the key, a second fee row would appear.
    b.DBGrid1->setFocus();
    QTest::keyClick(b.DBGrid1, Qt::Key_Return);
  });
  ASSERT_FALSE(dialogs.Asked().isEmpty());
  EXPECT_EQ(dialogs.Asked().last().caption, "Taxa");
  EXPECT_EQ(dialogs.Asked().last().value, "0,00");
  // A fee of zero confirmed in the prompt is still written as an item, unlike the district fee of
  // zero below.
  EXPECT_EQ(Taxas(), QStringList{"TAXA DE ENTREGA|0|1|P1|*"});

  // A district fee of 0: no prompt, no item.
  Tela().inserirClick();
  dialogs.ClearAsked();
  Buscar([](TFrmBuscaClienteVendas &b) { Procurar(b, "ZONA ZERO"); });
  EXPECT_TRUE(Mensagens().isEmpty());
  EXPECT_TRUE(Taxas().isEmpty());

  // The district's fee proposed; the sale total follows.
  dialogs.QueueInput("7,50");
  Buscar([](TFrmBuscaClienteVendas &b) { Procurar(b, "DO CENTRO"); });
  // The district's 5,00 is just the proposal; the 7,50 typed over it is what reaches the item and
  // the total.
  EXPECT_EQ(dialogs.Asked().last().value, "5,00");
  EXPECT_EQ(Taxas(), QStringList{"TAXA DE ENTREGA|7,5|1|P1|*"});
  EXPECT_EQ(DaVenda("TotalGeral, Cliente"), "7,5|DO CENTRO");

  // Overdue customer: approved, but no fee and no points step.
  Tela().inserirClick();
  // The debt of 10 is within the credit of 1000, so two boxes are enough. No fee is queued, since
  // the prompt must not appear.
  Ok(2);
  Buscar([](TFrmBuscaClienteVendas &b) { Procurar(b, "DEVEDOR"); },
         [&] { QueueModal([](QDialog &) { return int(QDialog::Accepted); }); });
  EXPECT_TRUE(Taxas().isEmpty());
  EXPECT_EQ(DaVenda("Cliente"), "DEVEDOR");

  // A fee that is no number: the message, no item, the dialog stays open.
  Tela().inserirClick();
  dialogs.QueueInput("abc");
  Ok();
  bool aberta = false;
  Buscar([&](TFrmBuscaClienteVendas &b) {
    Procurar(b, "DO CENTRO");
    // Read inside the steps, while the search is still running; after Buscar returns the dialog
    // can no longer be asked.
    aberta = b.isVisible();
  });
  EXPECT_TRUE(aberta);
  EXPECT_TRUE(Taxas().isEmpty());
}

TEST_F(ClienteTest, SalespersonByBadgeAndAnUnknownBadgeLeavesTheSalespersonAsItWas) {
  Vender();
  Executar("insert into Cad_func (Nome, Comissao, codigobarras) values ('PEDRO VENDEDOR', 3, '777')");
  // Answers the message about the unknown badge.
  Ok();
  Buscar([](TFrmBuscaClienteVendas &b) {
    QTest::keyClicks(b.EDTBuscaVendedor, "999");
    QTest::keyClick(b.EDTBuscaVendedor, Qt::Key_Return);
    EXPECT_TRUE(b.isVisible()) << "Enter in the badge box does not confirm";
    b.reject();
  });
  EXPECT_EQ(Mensagens(), QStringList{"Vendedor não encontrado. Utilize o localizar para encontrar o vendedor."});
  EXPECT_EQ(DaVenda("Vendedor"), "ADMIN");
  Buscar([](TFrmBuscaClienteVendas &b) {
    QTest::keyClicks(b.EDTBuscaVendedor, "777");
    QTest::keyClick(b.EDTBuscaVendedor, Qt::Key_Return);
    b.reject();
  });
  // The salesperson is changed although the search was closed with reject: the badge writes to the
  // sale at once, not on confirmation.
  EXPECT_EQ(DaVenda("Vendedor"), "PEDRO VENDEDOR");
}

TEST_F(ClienteTest, ChangingTheConsumerIsRefusedAndLogged) {
  Vender();
  Ok();
  Buscar([](TFrmBuscaClienteVendas &b) {
    // Nothing was typed, so the button acts on CONSUMIDOR, the row the search opens with.
    QTest::mouseClick(b.BtnAlterar, Qt::LeftButton);
    b.reject();
  });
  ASSERT_EQ(Mensagens().size(), 1);
  EXPECT_TRUE(Mensagens().first().startsWith("Você não deve alterar o cadastro do CONSUMIDOR."));
  // A count of exactly one shows that the refused attempt was logged, and logged once.
  EXPECT_EQ(Linhas("select count(*) from HistoricoSistema where Historico = 'O USUÁRIO: ADMIN FEZ UMA TENTATIVA DE "
                   "ALTERAR O CLIENTE CONSUMIDOR'"),
            QStringList{"1"});
}

TEST_F(ClienteTest, FreeNameIsWrittenWithoutTouchingTheCustomersAndCancelStoresAnEmptyName) {
  Vender();
  dialogs.QueueInput("MESA DO FUNDO");
  QTest::keyClick(Tela().DBEdit6, Qt::Key_F10);
  EXPECT_EQ(DaVenda("Cliente"), "MESA DO FUNDO");
  // The table still holds its single customer, so the free name was written to the sale alone.
  EXPECT_EQ(Linhas("select count(*) from Cli_fornec"), QStringList{"1"});
  dialogs.QueueInputCancel();
  Tela().SpeedIndicarClick();
  EXPECT_EQ(DaVenda("Cliente"), "");
  // The register is closed directly in the database, so the open registers must be loaded again
  // before the window can notice it.
  Executar("update AberturaCaixa set Status = 'Fechado'");
  DM().AbrirCaixasAbertos();
  Ok();
  dialogs.ClearAsked();
  // No name is queued this time: the closed register has to be reported before the prompt.
  Tela().SpeedIndicarClick();
  EXPECT_EQ(Mensagens(), QStringList{"Caixa não aberto"});
}

TEST_F(ClienteTest, TheSalespersonDialogSetsTheCommissionAndAsksWhenNoneIsChosen) {
  Vender();
  Executar("insert into Cad_func (Nome, Comissao, codigobarras) values ('PEDRO VENDEDOR', 3, '777')");
  // A negative commission covers the lower limit: it reaches the sale as 0, while PEDRO's 3 is
  // copied unchanged.
  Executar("insert into Cad_func (Nome, Comissao, codigobarras) values ('ZECA', -1, '778')");
  TFrmIndicaVend d(Tela());
  d.show();
  dialogs.QueueAnswer(DialogResult::Ok);  // "Quer indicar um vendedor…?": OK keeps it open
  QTest::mouseClick(d.Button1, Qt::LeftButton);
  EXPECT_EQ(Mensagens(), QStringList{"Quer indicar um vendedor para finalizar a venda?"});
  d.Escolher(1);
  QTest::mouseClick(d.Button1, Qt::LeftButton);
  EXPECT_EQ(DaVenda("Vendedor, ComissaoVendedor"), "ZECA|0");
  // A second dialog on the same sale must replace both the salesperson and the commission already
  // stored.
  TFrmIndicaVend e(Tela());
  e.show();
  e.Escolher(0);
  QTest::mouseClick(e.Button1, Qt::LeftButton);
  EXPECT_EQ(DaVenda("Vendedor, ComissaoVendedor"), "PEDRO VENDEDOR|3");
}

// Records the window the boxes would open in front of.
class TDonoDasCaixas : public ScriptedDialogs {
 public:
  QList<QWidget *> Donos;
  int MessageBox(const QString &text, const QString &caption, int flags) override {
    // The owner is noted before the scripted answer is given, one entry for each box in the order
    // they are asked.
    Donos << DialogOwner::Current();
    return ScriptedDialogs::MessageBox(text, caption, flags);
  }
};

TEST_F(ClienteTest, TheWindowsOpenedFromTheSearchComeInFrontOfItWithTheKeyboard) {
  Vender();
  Buscar([](TFrmBuscaClienteVendas &b) {
    b.activateWindow();
    // Lets the activation take effect before the click, so that the focus checks below start from
    // the search window.
    QApplication::processEvents();
    QTest::mouseClick(b.BtnCadastrar, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(FrmCadCli);
    EXPECT_EQ(FrmCadCli->parentWidget(), &b) << "the record opens from the search, which is modal";
    EXPECT_EQ(QApplication::activeWindow(), FrmCadCli);
    EXPECT_TRUE(FrmCadCli->isAncestorOf(QApplication::focusWidget()));
    // Removed before the next window is opened, so the history is tested with the search in front
    // again.
    delete FrmCadCli;

    // From here the boxes go to this object and not to the fixture's dialogs, so the answer has to
    // be queued on it.
    TDonoDasCaixas caixas;
    caixas.QueueAnswer(DialogResult::Ok);  // "Processo concluido com sucesso"
    QTest::mouseClick(b.BtnHistorico, Qt::LeftButton);
    ASSERT_TRUE(FiltrarVendas);
    EXPECT_EQ(FiltrarVendas->parentWidget(), &b);
    EXPECT_EQ(caixas.AskedTexts(), QStringList{"Processo concluido com sucesso"});
    EXPECT_EQ(caixas.Donos, QList<QWidget *>{FiltrarVendas}) << "the box in front of the history, on top";
    // Deleted while its parent, the search, still exists, and before the search is closed.
    delete FiltrarVendas;
    b.reject();
  });
}

}  // namespace
