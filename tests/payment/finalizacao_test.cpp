// The finalisation: change, receivables and instalments, credit check, prepaid card, cashback, stock,
// printing decisions, NFC-e hand-over and the all-or-nothing writing of a paid sale.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include <QPushButton>
#include <QRadioButton>

#include "app/frm_codigos.h"
#include "data/dm1.h"
#include "payment/frm_desconto.h"
#include "payment/frm_troco.h"
#include "payment/handover.h"
#include "payment_fixture.h"
#include "platform/program_files.h"
#include "support/sqlite_sync_watch.h"

namespace {
// Every database of this program is opened through the watching layer.
[[maybe_unused]] const bool vigiado = (testsupport::WatchSqliteSyncs(), true);
// Today plus `dias` days, in the day/month/year text that the date box proposes and the
// receivables store. It is worked out on each call, so expected dates follow the day the test
// runs.
QString Hoje(int dias = 0) { return QDate::currentDate().addDays(dias).toString("dd/MM/yyyy"); }

// A second till on the shop's database: its own data module (its own connection) and sale screen.
struct TOutroCaixa {
  // Declared before `menu`, which is built from it: members are initialised in declaration order
  // and destroyed in reverse, so the data module exists for the sale screen's whole life.
  TDM1 dm;
  TMenuPagamento menu{dm};
  // Gives this till the same administrator and shop as an ordinary session, opens its cash
  // registers and ticks ChTroca, so that its sale screen can move stock and be paid on without
  // further set-up.
  TOutroCaixa(const QString &link, const QString &servidor) : dm(link, servidor) {
    menu.DefinirOperador("ADMIN", "ADMIN", "MATRIZ");
    dm.AbrirCaixasAbertos();
    menu.ChTroca->setChecked(true);
  }
  // The sale made the till's current one, as its sale screen leaves it before the payment.
  void Abrir(int codigo) {
    // The sale is read on this till's own connection, so what it holds is a snapshot from this
    // moment. A test calls this first and lets the other till write afterwards when it needs stale
    // data here.
    TDM1::Reopen(dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
    dm.AbrirPagamentosDaVenda(codigo);
  }
};
}  // namespace

// The plain path from F4 to the next sale. The two item lines of 57,80 and 42,20 make the total of
// 100,00, and 120,00 is paid, so 20,00 is change. The checks then go through each table the
// finalisation writes.
TEST_F(PaymentTest, CashWithChangeFinishesTheSale) {
  Menu().CheckBox2->setChecked(true);  // "Verificar estoque"
  NovaVenda("100,00", "CONSUMIDOR", {{"ARROZ TIPO 1 5KG", "2", "57,80"}, {"CAFÉ TORRADO 500G", "1", "42,20"}});
  Pagar("DINHEIRO", "120,00");
  TFrmTroco w(Menu());
  w.show();
  QTest::keyClick(&w, Qt::Key_F4);
  EXPECT_FALSE(w.isVisible());
  // The change is taken out of the cash row: 120 typed less 20 of change leaves 100, which is also
  // what the receivable and the ledger show below.
  EXPECT_EQ(Um(QString("select Valor from pagamentos where NumVenda = %1 and FormaPGTO = 'DINHEIRO'").arg(venda)), "100");
  // Four columns give five pieces because `Um` joins columns with a bar and FormaPGTO itself holds
  // one: the finalisation appended "|DINHEIRO" to the "DINHEIRO" already there.
  EXPECT_EQ(Um(QString("select Status, Status2, Transmitido, FormaPGTO from Venda where Codigo = %1").arg(venda)),
            "Faturada|Gerado|Não|DINHEIRO|DINHEIRO");
  // The order counts as well as the calls: the drawer opens before the receipt is printed.
  EXPECT_EQ(impressao.Chamadas, QStringList({"gaveta", "cupom"}));
  EXPECT_EQ(impressao.Gaveta, ComandoGaveta());
  // The paid receivable and its ledger entry, the stock, the audit line.
  EXPECT_EQ(Linhas(QString("select Valor, Status, Parcelas from ContasReceber where NumDocumento = '%1'").arg(venda)),
            QStringList({"100|Recebida em: " + Hoje() + "|0"}));
  // The ledger entry carries the balance before and after it, so the first one in an empty ledger
  // runs from 0 to 100.
  EXPECT_EQ(Linhas("select Operacao, Valor, SaldoAnterior, SaldoAtual from LancBancario"),
            QStringList({"Crédito|100|0|100"}));
  // Two units leave a stock of 30, and the column of the shop and the overall quantity must move
  // together.
  EXPECT_EQ(Um("select QuantFilial01, QtdEstoque from Cad_prod where Descricao = 'ARROZ TIPO 1 5KG'"), "28|28");
  EXPECT_EQ(Linhas("select Codigo, Tipo, Quant from LancamentosEstoques order by Codigo"),
            QStringList({"1|Saida|2", "2|Saida|1"}));
  // The star marks an item whose stock has been moved. A later stock run passes such items by, so
  // a sale's stock leaves only once.
  EXPECT_EQ(Linhas(QString("select Estoque from VendaDados where CodigoVenda = %1").arg(venda)),
            QStringList({"*", "*"}));
  EXPECT_EQ(Um("select count(*) from HistoricoSistema where Historico = 'O USUÁRIO: ADMIN INSERIU A VENDA Nº: " +
               QString::number(venda) + " PARA O CLIENTE: CONSUMIDOR'"),
            "1");
  // The next sale: open, with one zero payment row per form and a call number.
  int proxima = DM().Venda.FieldByName("Codigo").AsInteger();
  EXPECT_GT(proxima, venda);
  EXPECT_EQ(Um(QString("select Status, CFOP1, TotalGeral from Venda where Codigo = %1").arg(proxima)),
            "Efetuada|Venda de Mercadorias - DE|0");
  // Seven rows adding up to zero: the payment grid of the new sale is ready before the cashier
  // opens it.
  EXPECT_EQ(Um(QString("select count(*), sum(Valor) from pagamentos where NumVenda = %1").arg(proxima)), "7|0");
  EXPECT_EQ(Um("select count(*) from autosenha"), "1");
  EXPECT_TRUE(Menu().Chamadas.contains("MostrarTelaFundo"));
}

// The finalisation's commit syncs to disk whatever the commits before it did: the sale's items and payment
// rows, committed without a sync, are on disk with the paid sale when the drawer opens.
TEST_F(PaymentTest, ThePaidSaleIsOnDiskWithEverythingBeforeIt) {
  // With this ticked the finalisation also moves stock, so the stock movements are among the
  // writes that have to reach the disk.
  Menu().CheckBox2->setChecked(true);  // "Verificar estoque"
  // The watch is asked by file path, so links in the test folder's name are resolved first. Adding
  // "-wal" to it names SQLite's write-ahead log.
  const std::string banco = std::filesystem::canonical(dir / "pdv.db").string();
  DM().Database.SetDurableCommits(false);  // as an item's commit leaves it at worst
  NovaVenda("100,00", "CONSUMIDOR", {{"ARROZ TIPO 1 5KG", "2", "57,80"}, {"CAFÉ TORRADO 500G", "1", "42,20"}});
  Pagar("DINHEIRO", "100,00");
  // The precondition that gives the test its meaning: if nothing were waiting to be synced here, a
  // count of zero at the drawer would prove nothing about the finalisation.
  ASSERT_GT(testsupport::UnsyncedWrites(banco), 0) << "the items were synced already";
  const long syncs = testsupport::SyncState(banco + "-wal").Syncs;
  // Starts at -1 so that a drawer that never opened cannot be mistaken for the expected zero
  // unsynced writes.
  long naoGravados = -1;
  // Measured at the moment the drawer opens and not after F4 returns, because work done after it,
  // such as opening the next sale, could sync the files and hide a late one.
  impressao.AoAbrirGaveta = [&] { naoGravados = testsupport::UnsyncedWrites(banco); };
  TFrmTroco w(Menu());
  w.show();
  QTest::keyClick(&w, Qt::Key_F4);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(Um(QString("select Status from Venda where Codigo = %1").arg(venda)), "Faturada");
  EXPECT_EQ(Linhas("select Tipo, Quant from LancamentosEstoques order by Codigo"), QStringList({"Saida|2", "Saida|1"}));
  EXPECT_EQ(naoGravados, 0) << "written but not synced when the sale was finished";
  // The log's own count must have grown since before F4, so the zero above comes from a sync made
  // during the finalisation.
  EXPECT_GT(testsupport::SyncState(banco + "-wal").Syncs, syncs);
  EXPECT_TRUE(DM().Database.DurableCommits());
  // In SQLite, 2 is the FULL level of synchronous. The test switched durable commits off at the
  // start, so this shows that they are on again for the connection afterwards.
  EXPECT_EQ(Um("PRAGMA synchronous"), "2");
}

// Both refusals come before anything is written: the sale stays "Efetuada", has no receivable, and
// its window stays open for the cashier to correct the rows.
TEST_F(PaymentTest, RefusalsStopWithNothingWritten) {
  struct Caso {
    const char *nome, *forma, *valor, *parcelas, *mensagem;
  } casos[] = {
      {"payments short of the total", "DINHEIRO", "50,00", "",
       "Verifique as formas de pagamento... Estão incorretas podendo prejudicar o fechamento de caixa do sistema caso "
       "ignore essa mensagem."},
      {"a term row without instalments", "CREDIÁRIO", "100,00", "",
       "Você deve preencher as parcelas para a forma de pagamento: CREDIÁRIO"},
  };
  // An active customer with 1000 of credit, so that the term case of 100,00 is stopped by its
  // missing instalments and not by the credit check.
  Executar("insert into Cli_fornec (Nome, Status, Credito) values ('JOSÉ', 'Ativo', 1000)");
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    NovaVenda("100,00", "JOSÉ");
    Pagar(c.forma, c.valor, c.parcelas);
    TFrmTroco w(Menu());
    w.show();
    // Answers are queued before the click because the click runs the modal messages itself and
    // returns only after them.
    Ok();
    w.ConfirmaNovoClick();
    EXPECT_EQ(Mensagens().last(), c.mensagem);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(Um(QString("select Status from Venda where Codigo = %1").arg(venda)), "Efetuada");
    EXPECT_EQ(Um(QString("select count(*) from ContasReceber where NumDocumento = '%1'").arg(venda)), "0");
  }
}

// Interest is charged once on the whole amount: 300,00 plus 2% is 306,00, and three equal parts of
// it are 102,00 each. The customer's city goes along into Praca.
TEST_F(PaymentTest, TermSaleInThreeInstalmentsWithInterest) {
  Executar("insert into IndiceParcelas (Indice, Parcelas, Juros, diasinicio) values ('30/60/90', 3, 2, 15)");
  Executar("insert into Cli_fornec (Nome, Status, Credito, Cidade) values ('JOSÉ', 'Ativo', 1000, 'MARINGÁ')");
  NovaVenda("300,00", "JOSÉ");
  Pagar("CREDIÁRIO", "300,00", "30/60/90");
  TFrmTroco w(Menu());
  w.show();
  Ok();                                           // "Venda a prazo"
  dialogs.QueueInput(Hoje(30));                  // the first due date as proposed
  w.ConfirmaNovoClick();
  // Entry 0 is the term sale notice and entry 1 the date box with its proposed value. The proposal
  // is 30 days ahead, from "30/60/90", although diasinicio says 15.
  EXPECT_EQ(dialogs.Asked()[1].value, Hoje(30));  // the days come from the index code
  EXPECT_EQ(Linhas(QString("select Valor, Parcelas, Status, Cliente, Praca from ContasReceber where NumDocumento = "
                           "'%1' order by Parcelas")
                       .arg(venda)),
            QStringList({"102|1|Aberta|JOSÉ|MARINGÁ", "102|2|Aberta|JOSÉ|MARINGÁ", "102|3|Aberta|JOSÉ|MARINGÁ"}));
  // Each instalment takes its own figure from the code, so the dates fall 30, 60 and 90 days from
  // today, in the order of the instalment numbers.
  QStringList datas = Linhas(
      QString("select DataVencimento from ContasReceber where NumDocumento = '%1' order by Parcelas").arg(venda));
  EXPECT_EQ(datas, QStringList({Hoje(30), Hoje(60), Hoje(90)}));
  EXPECT_EQ(w.LbTagPgto->text(), "1");
  EXPECT_EQ(impressao.Chamadas, QStringList({"gaveta", "cupom", "cupom"}));  // instalments print a second receipt
}

// The instalments of a sale with an NFC-e carry its number, though the issue numbered the receivables before the
// payment wrote them.
TEST_F(PaymentTest, TermInstalmentsCarryTheSalesNFCeNumber) {
  Executar("insert into IndiceParcelas (Indice, Parcelas, Juros, diasinicio) values ('30/60', 2, 0, 30)");
  Executar("insert into Cli_fornec (Nome, Status, Credito) values ('JOSÉ', 'Ativo', 1000)");
  NovaVenda("100,00", "JOSÉ");
  Pagar("CREDIÁRIO", "100,00", "30/60");
  TNFCeAutorizada nfce(DM(), 41);
  SetNFCe(&nfce);
  TFrmTroco w(Menu());
  w.show();
  w.activateWindow();
  QApplication::processEvents();
  // The queued answers are used in the order the dialogs appear: term notice, first due date, CPF
  // question, second ticket. A dialog added or moved in the finalisation needs the same change
  // here.
  Ok();                                         // "Venda a prazo"
  dialogs.QueueInput(Hoje(30));                 // "Data Inicial"
  dialogs.QueueAnswer(DialogResult::No);        // "Deseja CPF/CNPJ na nota?"
  dialogs.QueueAnswer(DialogResult::Cancel);    // "Deseja imprimir a segunda ficha?"
  QTest::keyClick(&w, Qt::Key_F9);
  // The hand-over is kept as a pointer to a local object, so it is cleared before that object goes
  // out of scope and a later test could reach it.
  SetNFCe(nullptr);
  EXPECT_EQ(Linhas(QString("select Parcelas, NumNFE from ContasReceber where NumDocumento = '%1' order by Parcelas")
                       .arg(venda)),
            QStringList({"1|41", "2|41"}))
      << Mensagens().join("\n").toStdString();
}

// The parts must add up to the total to the cent. For 100,00 in three, the first two are 33,33 and
// the last takes what is left, 100,00 less 66,66, which is 33,34. A count of 0 is treated as one
// instalment.
TEST_F(PaymentTest, InstalmentsAreSplitInCents) {
  struct Caso {
    const char *nome, *total;
    int n;
    std::vector<const char *> parcelas;
  } casos[] = {
      {"even split", "306,00", 3, {"102,00", "102,00", "102,00"}},
      {"remainder on the last", "100,00", 3, {"33,33", "33,33", "33,34"}},
      {"fewer than one is one", "50,00", 0, {"50,00"}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    auto v = DividirParcelas(*Currency::ParseBR(c.total), c.n);
    // A fatal check, since the loop below indexes the expected list by the size of the result.
    ASSERT_EQ(v.size(), c.parcelas.size());
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].FormatBR(2, false), c.parcelas[i]);
  }
}

// The customer has 1000 of credit and one open receivable of 400. A sale of 300,00 goes through
// without a question, while 350,00 raises the limit question, which only an administrator's name
// and password can settle. A blocked customer is refused with no question, whatever the amount.
TEST_F(PaymentTest, CreditLimitWithTheAdministratorsApproval) {
  Executar("insert into IndiceParcelas (Indice, Parcelas, Juros) values ('30', 1, 0)");
  Executar("insert into Cli_fornec (Nome, Status, Credito) values ('JOSÉ', 'Ativo', 1000)");
  Executar("insert into Cli_fornec (Nome, Status, Credito) values ('PEDRO', 'Bloqueado', 1000)");
  // Code 1 is the standing debt that each case starts from, and the clean-up in the loop spares
  // it.
  Executar("insert into ContasReceber (Codigo, Cliente, Valor, Status) values (1, 'JOSÉ', 400, 'Aberta')");
  struct Caso {
    const char *nome, *cliente, *valor;
    int resposta;  // to the limit question; 0: none asked
    const char *usuario, *senha, *erro;
    bool finaliza;
  } casos[] = {
      {"within the rest", "JOSÉ", "300,00", 0, "", "", "", true},
      {"over the limit, refused", "JOSÉ", "350,00", DialogResult::No, "", "", "", false},
      {"over the limit, not an administrator", "JOSÉ", "350,00", DialogResult::Yes, "GERENTE", "ger456",
       "Usuário não é administrador", false},
      {"over the limit, a wrong password", "JOSÉ", "350,00", DialogResult::Yes, "ADMIN", "errada", "Senha incorreta",
       false},
      {"over the limit, approved", "JOSÉ", "350,00", DialogResult::Yes, "ADMIN", nullptr, "", true},
      {"blocked", "PEDRO", "10,00", 0, "", "", "Esse cliente está BLOQUEADO. Créditos para esse cliente não estão liberados.",
       false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // Drops the receivables that an earlier finalised case wrote for the same customer. Left in
    // place, they would count as open debt and change the outcome of the next cases.
    Executar("delete from ContasReceber where Codigo > 1");
    NovaVenda(c.valor, c.cliente);
    Pagar("CREDIÁRIO", c.valor, "30");
    TFrmTroco w(Menu());
    w.show();
    Ok();
    dialogs.QueueInput(Hoje(30));
    if (c.resposta) dialogs.QueueAnswer(c.resposta);
    // A null password in the table stands for the fixture's administrator password. The login
    // window appears only after "Yes" to the limit question, so it is queued only then.
    if (c.resposta == DialogResult::Yes) QueueModal(Senha(c.usuario, c.senha ? QString(c.senha) : adminSenha));
    // An extra message is expected only where the case names one. Refusing the limit question ends
    // the payment quietly, which is why that case has an empty text and still does not finalise.
    if (*c.erro) Ok();
    w.ConfirmaNovoClick();
    if (*c.erro) {
      EXPECT_EQ(Mensagens().last(), c.erro);
    }
    EXPECT_EQ(Um(QString("select count(*) from ContasReceber where NumDocumento = '%1'").arg(venda)),
              c.finaliza ? "1" : "0");
    EXPECT_EQ(Um(QString("select Status from Venda where Codigo = %1").arg(venda)), c.finaliza ? "Faturada" : "Efetuada");
    impressao.Chamadas.clear();
  }
}

TEST_F(PaymentTest, PrepaidCardIsDebitedOnce) {
  Executar("insert into CartoesPDV (IDCliente, NomeCliente, NumeroCartao, Valor) values (1, 'ANA', '555', 50)");
  NovaVenda("30,00");
  // The card has to be found before the payment. The finalisation debits that card and closes
  // TabCartoesPDV, as the last check shows, so the next sale begins with no card loaded.
  ASSERT_TRUE(BuscarCartaoPrePago(DM(), "555"));
  Pagar("CARTÃO PRÉ-PAGO", "30,00");
  TFrmTroco w(Menu());
  w.show();
  w.ConfirmaNovoClick();
  // One entry of 30 and a balance of 50 less 30, which is 20: the card and its statement agree.
  // The double space after "Venda:" is part of the stored text.
  EXPECT_EQ(Linhas("select NomeCliente, FormaPGTO, Justificativa, Valor from LancamentosCreditos"),
            QStringList({"ANA|Venda|Saída - Venda:  " + QString::number(venda) + "|30"}));
  EXPECT_EQ(Um("select Valor from CartoesPDV"), "20");
  EXPECT_EQ(w.LbAbater->text(), "0,00");
  EXPECT_EQ(w.LbAncora->text(), "1");
  EXPECT_FALSE(DM().TabCartoesPDV.Active());
}

// Earning is a percentage of the sale: 5% of 200,00 adds 10 to a balance of 0. A sale paid with
// cashback takes 20 from 20 and earns nothing, even at 5%. Spending does not depend on the
// percentage, and ticking ChCash leaves the balance of 3 untouched.
TEST_F(PaymentTest, CashbackCheckedAndBookedOnTheSalesOwnCustomer) {
  struct Caso {
    const char *nome, *total, *porcento, *saldo, *cashback;
    bool segunda, semCash;
    const char *saldoFinal, *aviso, *envio;
  } casos[] = {
      {"earned", "200,00", "5", "0", "", false, false, "10", "Valor promocional adicionado com sucesso!", ""},
      {"spent all", "20,00", "5", "20", "20,00", false, false, "0", "Valor promocional retirado com sucesso!", ""},
      {"spent with no percentage", "20,00", "0", "20", "20,00", false, false, "0",
       "Valor promocional retirado com sucesso!", ""},
      {"earned on the second screen, with the message", "200,00", "5", "0", "", true, false, "10",
       "Valor promocional adicionado com sucesso!",
       "Olá *ANA*!\\n\\nFoi gerado um valor de cashback na empresa LOJA DEMONSTRAÇÃO LTDA no valor de 10,00!\\n "},
      {"not included", "200,00", "5", "3", "", true, true, "3", "", ""},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // The pattern removes both customers, "ANA" and "ANA OUTRA", so that each case inserts them
    // again in the same order and with fresh balances.
    Executar("delete from Cli_fornec where Nome like 'ANA%'");
    Executar("delete from envio");
    // Another customer row stands first in the list; the booking must not touch it.
    Executar("insert into Cli_fornec (Nome, PorcentagemPromo, ValorRestagar, Celular) values ('ANA OUTRA', 50, 7, '')");
    Executar("insert into Cli_fornec (Nome, PorcentagemPromo, ValorRestagar, Celular) values ('ANA', :PAR1, :PAR2, "
             "'44999')",
             {c.porcento, c.saldo});
    // The sale is tied to its customer by this key, since two names that begin alike are in the
    // table.
    int id = DM().Database.ExecuteScalar("select ID from Cli_fornec where Nome = 'ANA'").toInt();
    NovaVenda(c.total, "ANA");
    Executar("update Venda set CodCli = :PAR1 where Codigo = :PAR2", {id, venda});
    // The key was written straight to the database, so the sale is read again; otherwise the
    // dataset would still hold the row from before the update.
    TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {venda});
    if (*c.cashback) {
      Pagar("CASHBACK", c.cashback);
    } else {
      Pagar("DINHEIRO", c.total);
    }
    std::unique_ptr<TFrmTrocoBase> w = TelaDePagamento(c.segunda);
    w->show();
    if (c.semCash) w->ChCash->setChecked(true);
    if (*c.aviso) Ok();
    w->ConfirmaNovoClick();
    EXPECT_EQ(Um("select ValorRestagar from Cli_fornec where Nome = 'ANA'"), c.saldoFinal);
    // The neighbour's 50% and balance of 7 are chosen so that a booking on the wrong row would
    // show at once: earning there would make it 107.
    EXPECT_EQ(Um("select ValorRestagar from Cli_fornec where Nome = 'ANA OUTRA'"), "7");
    if (*c.aviso) {
      EXPECT_EQ(Mensagens().last(), c.aviso);
    }
    // Only the second screen queues a message to the customer, so the other cases expect an empty
    // result. The "\\n" in the expected text is a backslash and an n as stored, not a line break.
    EXPECT_EQ(Um("select Texto from envio").toStdString(), c.envio);
    dialogs.ClearAsked();
  }
}

// The refusal also resets the cashback row to 0, so the amount has to be typed again, and the
// customer keeps the 20. The row is found by its ECF code 19 and not by its name.
TEST_F(PaymentTest, CashbackAboveTheBalanceIsRefused) {
  Executar("insert into Cli_fornec (Nome, PorcentagemPromo, ValorRestagar) values ('ANA', 5, 20)");
  NovaVenda("25,00", "ANA");
  Pagar("CASHBACK", "25,00");
  TFrmTroco2 w(Menu());
  w.show();
  Ok();
  w.ConfirmaNovoClick();
  EXPECT_EQ(Mensagens().last(), "Valor maior que o saldo do cliente. Pagamento: 25,00 / Saldo: 20,00");
  EXPECT_EQ(Um(QString("select Valor from pagamentos where NumVenda = %1 and ECF = '19'").arg(venda)), "0");
  EXPECT_EQ(Um("select ValorRestagar from Cli_fornec where Nome = 'ANA'"), "20");
}

// Two tills booking the same customer's cashback, the second screen showing the balance before the first booked:
// the credit and the debit both count, and the debit's message tells the balance the row then holds.
TEST_F(PaymentTest, TwoTillsBookingTheSameCustomersCashbackBothCount) {
  Executar("insert into Cli_fornec (Nome, PorcentagemPromo, ValorRestagar, Celular) values ('ANA', 5, 20, '44999')");
  // Each `NovaVenda` makes the new sale the current one, so the payment is entered on it right
  // after, and the returned number is kept to come back to it later.
  const int primeira = NovaVenda("200,00", "ANA");  // earns 10,00
  Pagar("DINHEIRO", "200,00");
  const int segunda = NovaVenda("5,00", "ANA");  // spends 5,00
  Pagar("CASHBACK", "5,00");
  TOutroCaixa outro(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  outro.Abrir(segunda);
  // Opened while the balance is still 20. Booked from that figure, the debit would leave 15 and
  // lose the credit of 10 made below.
  TFrmTroco2 gasta(outro.menu);
  gasta.show();

  // The second sale is still the current one in this data module, so the first has to be made
  // current again before its own payment window is built.
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {primeira});
  DM().AbrirPagamentosDaVenda(primeira);
  TFrmTroco2 ganha(Menu());
  ganha.show();
  Ok();
  ganha.ConfirmaNovoClick();
  // 20 plus 5% of 200,00 gives 30. The other till then takes its 5,00 from this 30, not from the
  // 20 its window read, and arrives at 25.
  ASSERT_EQ(Um("select ValorRestagar from Cli_fornec where Nome = 'ANA'"), "30");
  Ok();
  gasta.ConfirmaNovoClick();
  EXPECT_EQ(Mensagens().last(), "Valor promocional retirado com sucesso!");
  EXPECT_EQ(Um("select ValorRestagar from Cli_fornec where Nome = 'ANA'"), "25");
  // Both bookings queue a message, so the filter picks out the one about the amount spent.
  EXPECT_EQ(Um("select Texto from envio where Texto like '%resgatado%'").toStdString(),
            "Olá *ANA*!\\n\\n Foi resgatado o valor de 5,00 em seu cashback na empresa LOJA DEMONSTRAÇÃO LTDA\\n O "
            "valor remanescente é de 25,00!\\n ");
}

// What makes a row cashback is the code 19 that its form carries, so a form with another name
// counts too. Two rows of 10,00 are weighed as 20,00: against a balance of 15 each would pass
// alone, but together they are refused.
TEST_F(PaymentTest, TwoCashbackRowsAreBothDebitedAndCheckedTogether) {
  Executar("insert into TabFormas (FormaPGTO, Tipo, Desconsiderar, QtdImpresso) values ('CASHBACK LOJA', 'VISTA', "
           "'19', 1)");
  struct Caso {
    const char *nome, *saldo, *saldoFinal, *mensagem;
  } casos[] = {
      {"both rows are debited", "20", "0", "Valor promocional retirado com sucesso!"},
      {"their sum above the balance is refused", "15", "15",
       "Valor maior que o saldo do cliente. Pagamento: 20,00 / Saldo: 15,00"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    dialogs.ClearAsked();
    Executar("delete from Cli_fornec where Nome = 'ANA'");
    Executar("insert into Cli_fornec (Nome, PorcentagemPromo, ValorRestagar) values ('ANA', 0, :PAR1)", {c.saldo});
    NovaVenda("20,00", "ANA");
    Pagar("CASHBACK", "10,00");
    Pagar("CASHBACK LOJA", "10,00");
    TFrmTroco2 w(Menu());
    w.show();
    Ok();
    w.ConfirmaNovoClick();
    EXPECT_EQ(Mensagens().last(), c.mensagem);
    EXPECT_EQ(Um("select ValorRestagar from Cli_fornec where Nome = 'ANA'"), c.saldoFinal);
  }
}

// 70,00 in cash and 40,00 on term pay 110,00 on a sale of 100,00, so a finished sale lowers the
// cash row to 60. The first try fails and must leave that row, and everything else, as typed; the
// second must then write each thing exactly once.
TEST_F(PaymentTest, AFailureHalfwayLeavesNothingOfTheSaleAndItCanBePaidAgain) {
  Menu().CheckBox2->setChecked(true);
  Executar("insert into Cli_fornec (Nome, Status, Credito) values ('JOSÉ', 'Ativo', 1000)");
  Executar("insert into IndiceParcelas (Indice, Parcelas, Juros) values ('30', 2, 0)");
  NovaVenda("100,00", "JOSÉ");
  Pagar("DINHEIRO", "70,00");
  Pagar("CREDIÁRIO", "40,00", "30");
  // Makes the database itself refuse the audit line of the sale, so the failure comes from inside
  // the writing and not from one of the checks before it.
  Executar(
      "CREATE TRIGGER falha BEFORE INSERT ON HistoricoSistema WHEN NEW.Historico LIKE '%INSERIU A VENDA%' "
      "BEGIN SELECT RAISE(ABORT, 'falha forçada'); END");
  TFrmTroco w(Menu());
  w.show();
  // Queues the dialogs in the order they come: term notice, first due date and, when the trigger
  // is in place, the failure message. The same steps serve both tries on the same window.
  auto tentar = [&](bool falha) {
    Ok();  // "Venda a prazo"
    dialogs.QueueInput(Hoje(30));
    if (falha) Ok();
    w.ConfirmaNovoClick();
  };
  tentar(true);
  EXPECT_TRUE(Mensagens().last().startsWith("Não foi possível finalizar a venda: "));
  EXPECT_TRUE(w.isVisible());
  // None of the tables the finalisation fills may keep a row, or the second try would double it.
  for (const char *tabela : {"ContasReceber", "LancBancario", "LancamentosEstoques", "HistoricoEstoques"})
    EXPECT_EQ(Um(QString("select count(*) from %1").arg(tabela)), "0") << tabela;
  // Still 70, so the change is worked out afresh on the next try. A row left at 60 would make the
  // payments come to exactly 100,00 and hide that change was due.
  EXPECT_EQ(Um(QString("select Valor from pagamentos where NumVenda = %1 and FormaPGTO = 'DINHEIRO'").arg(venda)), "70");
  EXPECT_EQ(Um(QString("select Status, FormaPGTO from Venda where Codigo = %1").arg(venda)), "Efetuada|DINHEIRO");
  EXPECT_EQ(Um("select QuantFilial01 from Cad_prod where Descricao = 'ARROZ TIPO 1 5KG'"), "30");
  // The mark of moved stock has to go back together with the stock. An item left starred would be
  // passed by when the sale is paid again, and its unit would stay on the books.
  EXPECT_EQ(Linhas(QString("select Estoque from VendaDados where CodigoVenda = %1").arg(venda)), QStringList({""}));

  Executar("DROP TRIGGER falha");
  w.show();
  tentar(false);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(Um(QString("select Status from Venda where Codigo = %1").arg(venda)), "Faturada");
  // By code, the two instalments of 20 come first and the paid cash part follows with instalment
  // number 0. Together they make the sale's 100.
  EXPECT_EQ(Linhas(QString("select Valor, Parcelas from ContasReceber where NumDocumento = '%1' order by Codigo").arg(venda)),
            QStringList({"20|1", "20|2", "60|0"}));
  EXPECT_EQ(Um(QString("select Valor from pagamentos where NumVenda = %1 and FormaPGTO = 'DINHEIRO'").arg(venda)), "60");
  EXPECT_EQ(Um("select count(*) from LancamentosEstoques"), "1");
}

// The options are read from the sale screen at the moment of finishing. A delivery replaces the
// receipt by its own form, cancelling the question leaves only the drawer, and three copies with
// the second ticket make six receipts, with no drawer on the second screen.
TEST_F(PaymentTest, PrintingDecisions) {
  Executar("update Grupos set Imprimir2 = 'Sim' where Descricao = 'MERCEARIA'");
  struct Caso {
    const char *nome;
    bool segunda, entrega, perguntar, secundaria, segundaFicha;
    const char *qtdImp;
    QStringList esperadas;
  } casos[] = {
      {"first screen, no NFC-e", false, false, false, false, false, "", {"gaveta", "cupom"}},
      {"first screen, delivery", false, true, false, false, false, "", {"gaveta", "entrega"}},
      {"first screen, asked and cancelled", false, false, true, false, false, "", {"gaveta"}},
      {"production printers", false, false, false, true, false, "", {"gaveta", "cupom", "comanda2", "comanda3", "comanda4", "comanda3"}},
      {"second screen, three copies and the second ticket", true, false, false, false, true, "3",
       {"cupom", "cupom", "cupom", "cupom", "cupom", "cupom"}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // The recorded calls pile up over the whole test, so they are emptied before each case.
    impressao.Chamadas.clear();
    // All four options are set in each case, including the ones that are off, because the same
    // sale screen serves the whole table and would carry a tick into the next case.
    Menu().CH1->setChecked(c.entrega);
    Menu().ChImpSempre->setChecked(c.perguntar);
    Menu().ChImpSec->setChecked(c.secundaria);
    Menu().CHImpSeg->setChecked(c.segundaFicha);
    NovaVenda("28,90");
    Pagar("DINHEIRO", "28,90");
    std::unique_ptr<TFrmTrocoBase> w = TelaDePagamento(c.segunda);
    w->show();
    if (*c.qtdImp) w->LbQtdImp->setText(c.qtdImp);
    if (c.perguntar) dialogs.QueueAnswer(DialogResult::Cancel);
    w->ConfirmaNovoClick();
    EXPECT_EQ(impressao.Chamadas, c.esperadas);
  }
}

// Letter case is ignored in finding the product, but the wildcards of SQL's LIKE are plain
// characters. As patterns, "ARROZ%" and "ARROZ_TIPO 1 5KG" would both match the rice and send
// tickets for it; here they match nothing, and only the drawer and the receipt remain.
TEST_F(PaymentTest, ProductionTicketsFindTheItemsProductByItsLiteralDescription) {
  Executar("update Grupos set Imprimir2 = 'Sim' where Descricao = 'MERCEARIA'");
  Menu().ChImpSec->setChecked(true);
  struct Caso {
    const char *nome, *descricao;
    QStringList esperadas;
  } casos[] = {
      {"the same description in other letters", "arroz tipo 1 5kg",
       {"gaveta", "cupom", "comanda2", "comanda3", "comanda4", "comanda3"}},
      {"a wildcard in the description is a character", "ARROZ%", {"gaveta", "cupom"}},
      {"an underscore too", "ARROZ_TIPO 1 5KG", {"gaveta", "cupom"}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    impressao.Chamadas.clear();
    NovaVenda("28,90");
    Executar("update VendaDados set Descricao = :PAR1 where CodigoVenda = :PAR2", {c.descricao, venda});
    // The description was changed directly in the database, so the items are loaded again for the
    // finalisation to see the new text.
    DM().AbrirItensDaVenda(venda);
    Pagar("DINHEIRO", "28,90");
    TFrmTroco w(Menu());
    w.show();
    w.ConfirmaNovoClick();
    EXPECT_EQ(impressao.Chamadas, c.esperadas);
  }
}

namespace {
// A hand-over whose preparation fails by throwing. It counts its calls, which lets the test tell
// how often the finalisation tried and that it never went on to issue.
class TNFCeFalha : public NFCeHandOver {
 public:
  int preparos = 0, recriados = 0, emitidos = 0;
  bool falhaPreparo = true;
  void Preparar() override {
    ++preparos;
    if (falhaPreparo) throw std::runtime_error("sem certificado");
  }
  void RecriarConfiguracao() override { ++recriados; }
  void Emitir() override { ++emitidos; }
};
}  // namespace

// Two ways of ending without a document: no hand-over connected, and one whose preparation keeps
// failing. In both the sale is still finished as an ordinary one.
TEST_F(PaymentTest, NFCeHandOver) {
  NovaVenda("50,00");
  Pagar("CARTÃO DE CRÉDITO", "50,00");
  {
    TFrmTroco w(Menu());
    w.show();
    w.CheckEmissao->setChecked(true);
    dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
    Ok(2);                                   // not handed over; "Deseja imprimir a primeira ficha?"
    w.ConfirmaNovoClick();
    // A fatal check, because the next line reads entry 1. Questions are recorded among the
    // messages too, so entry 0 is the CPF question.
    ASSERT_GE(Mensagens().size(), 2);
    EXPECT_TRUE(Mensagens()[1].startsWith("Erro interno: a emissão da NFC-e não foi ligada")) << Mensagens()[1].toStdString();
    // No document came of it: the sale is an ordinary one again, and its receipt is printed.
    EXPECT_EQ(Um(QString("select Status, Status2 from Venda where Codigo = %1").arg(venda)), "Faturada|Gerado");
    EXPECT_TRUE(Um(QString("select Observacao from Venda where Codigo = %1").arg(venda)).startsWith(" SENHA ATEND.: "));
  }
  TNFCeFalha nfce;
  SetNFCe(&nfce);
  NovaVenda("50,00");
  Pagar("CARTÃO DE CRÉDITO", "50,00");
  TFrmTroco w(Menu());
  w.show();
  w.CheckEmissao->setChecked(true);
  // The customer number given after "Yes" must survive the failed document; the last check finds
  // it in FaxCliente.
  dialogs.QueueAnswer(DialogResult::Yes);
  dialogs.QueueInput("12345678909");
  Ok(2);
  w.ConfirmaNovoClick();
  SetNFCe(nullptr);
  // Three attempts, each followed by rebuilding the configuration, and then the finalisation gives
  // up. `Emitir` stays at 0 because nothing is issued without a successful preparation.
  EXPECT_EQ(nfce.preparos, 3);
  EXPECT_EQ(nfce.recriados, 3);
  EXPECT_EQ(nfce.emitidos, 0);
  EXPECT_TRUE(Mensagens().contains("A NFC-e não foi preparada: sem certificado\rA venda será finalizada sem o documento "
                                   "fiscal."));
  EXPECT_EQ(Um(QString("select Status, FaxCliente, Status2 from Venda where Codigo = %1").arg(venda)),
            "Faturada|12345678909|Gerado");
}

TEST_F(PaymentTest, PreSaleIsKeptForLater) {
  // The presence of the file is what turns on pre-sale mode; it is written empty here. With it,
  // the same confirmation keeps the sale as "Rascunho" in place of receiving it.
  WriteValueFile("Rascunho.qvx", "");
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  TFrmTroco w(Menu());
  w.show();
  Ok();
  w.ConfirmaNovoClick();
  EXPECT_EQ(Mensagens().last(), "Pré-venda gerada com sucesso!");
  EXPECT_EQ(Um(QString("select Status from Venda where Codigo = %1").arg(venda)), "Rascunho");
  EXPECT_TRUE(impressao.Chamadas.isEmpty());
  // The kept sale no longer counts as open, so the single "Efetuada" is the next sale opened after
  // it.
  EXPECT_EQ(Um("select count(*) from Venda where Status = 'Efetuada'"), "1");
}

// The limit of 10% on 200,00 is 20,00 and covers both boxes together. 10% alone reaches exactly 20
// and is given; 5% is 10,00, and with 15,00 more it makes 25,00 and is refused.
TEST_F(PaymentTest, DiscountWithinTheOperatorsLimit) {
  Executar("update Cad_usu set DescontoPermitido = 10 where Usuario = 'ADMIN'");
  struct Caso {
    const char *nome, *porcento, *valor;
    bool aviso;
    const char *descontoFinal;
  } casos[] = {
      {"an amount over the limit", "0", "25,00", true, "0"},
      {"a percentage within the limit", "10", "0,00", false, "20"},
      {"amount and percentage passing it together", "5", "15,00", true, "0"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    NovaVenda("200,00");
    TFrmDesconto d(Menu());
    d.show();
    d.DBEdit1->setText(c.porcento);
    d.DBEdit2->setText(c.valor);
    d.OKBtnClick();
    EXPECT_EQ(d.Label3->isVisible(), c.aviso);
    // A refusal leaves the window open with its warning, so it is cancelled. The stored discount
    // must then be 0.
    if (c.aviso) {
      d.CancelBtnClick();
    }
    EXPECT_EQ(Um(QString("select DescontoReal from Venda where Codigo = %1").arg(venda)), c.descontoFinal);
    if (!c.aviso) {
      EXPECT_EQ(Um(QString("select TotalGeral from Venda where Codigo = %1").arg(venda)), "180");
      EXPECT_EQ(Um("select count(*) from HistoricoSistema where Historico like '%concedeu um desconto de: \"20,00\"%'"),
                "1");
    }
  }
}

// "Desconto permitido (R$)" is money: the largest amount, to the cent, that the window accepts; typed as shown it
// is given, a cent more is refused.
TEST_F(PaymentTest, ThePermittedDiscountReadsAsMoneyAndIsWhatTheWindowAccepts) {
  struct Caso {
    const char *nome, *limite, *total, *permitido, *digitado, *gravado, *centavoAMais;
  } casos[] = {
      {"a half cent of limit", "5", "5,50", "0,27", "0,27", "0,27", "0,28"},
      {"a whole limit", "10", "200,00", "20,00", "20,00", "20", "20,01"},
      {"thousands grouped", "10", "12345,60", "1.234,56", "1234,56", "1234,56", "1234,57"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    Executar("update Cad_usu set DescontoPermitido = :PAR1 where Usuario = 'ADMIN'", {QString(c.limite)});
    NovaVenda(c.total);
    TFrmDesconto d(Menu());
    d.show();
    EXPECT_EQ(d.Label6->text(), c.permitido);
    // The percentage is cleared so that the amount alone is weighed against the limit.
    d.DBEdit1->setText("0");
    d.DBEdit2->setText(c.centavoAMais);
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(d.Label3->isVisible()) << "a cent over what is shown";
    QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
    // The same window is opened again after the cancel, so the warning of the refused try must not
    // linger into the accepted one.
    d.show();
    d.DBEdit1->setText("0");
    d.DBEdit2->setText(c.digitado);
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    EXPECT_FALSE(d.Label3->isVisible()) << "what is shown is given";
    EXPECT_EQ(Um(QString("select DescontoReal from Venda where Codigo = %1").arg(venda)), c.gravado);
  }
}

// The window object is reused between openings. Its focus was left on the OK button, so without
// being set again on opening it would still be there the second time, and the digits would not
// reach the percentage box.
TEST_F(PaymentTest, EachOpeningOfTheDiscountWindowTypesIntoItsFirstField) {
  Executar("update Cad_usu set DescontoPermitido = 10 where Usuario = 'ADMIN'");
  NovaVenda("200,00");
  TFrmDesconto d(Menu());
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_EQ(QApplication::focusWidget(), d.DBEdit1);
    // The proposed text has to be selected, so that the first digit replaces it; the 5 typed below
    // would otherwise be added to it.
    EXPECT_EQ(d.DBEdit1->selectedText(), d.DBEdit1->text());
    QTest::keyClicks(QApplication::focusWidget(), "5");
    EXPECT_EQ(d.DBEdit1->text(), "5");
    d.OKBtn->setFocus();  // where Enter in the amount leaves it
    QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
  }
}

TEST_F(PaymentTest, TheDiscountKeypadTypesIntoTheBoxInUseAndTheFiguresSayWhatTheyAre) {
  Executar("update Cad_usu set DescontoPermitido = 10 where Usuario = 'ADMIN'");
  NovaVenda("200,00");
  TFrmDesconto d(Menu());
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  QStringList faltam;
  // Finds the keys by object name and gathers the missing ones, so a single failure lists them
  // all. Positions are compared in the window's coordinates, since keys and boxes may have
  // different parents.
  auto teclar = [&](std::initializer_list<const char *> nomes) {
    for (const char *nome : nomes) {
      auto *tecla = d.findChild<QPushButton *>(nome);
      if (!tecla) {
        faltam << nome;
        continue;
      }
      EXPECT_GT(tecla->mapTo(&d, QPoint()).y(), d.DBEdit2->mapTo(&d, QPoint()).y()) << nome << " under the boxes";
      QTest::mouseClick(tecla, Qt::LeftButton);
    }
  };
  // 1 replaces the selected text, 5 makes it "15", and the erase key takes the last digit away,
  // leaving "1".
  teclar({"Tecla1", "Tecla5", "TeclaApagar"});
  EXPECT_EQ(d.DBEdit1->text(), "1") << "the first key replaces the proposed text";
  EXPECT_EQ(QApplication::focusWidget(), d.DBEdit1) << "the keys leave the focus in the box";
  // Erases the "1", so the percentage box is empty. The result at the end shows that an empty
  // percentage adds nothing to the 20,00.
  teclar({"TeclaApagar"});
  QTest::keyClick(d.DBEdit1, Qt::Key_Tab);
  teclar({"Tecla2", "Tecla0", "TeclaVirgula", "Tecla0", "Tecla0"});
  EXPECT_EQ(d.DBEdit2->text(), "20,00");
  // These digits are pressed only to prove that the keys exist; the amount they spoil is set back
  // to 20,00 below.
  teclar({"Tecla3", "Tecla4", "Tecla6", "Tecla7", "Tecla8", "Tecla9"});
  EXPECT_TRUE(faltam.isEmpty()) << "keys missing: " << faltam.join(", ").toStdString();
  d.DBEdit2->setText("20,00");

  // The figures the window shows carry their captions.
  for (QLabel *figura : {d.Label4, d.Label5, d.Label6}) {
    if (!figura->isVisible()) continue;
    QString legenda;
    // A caption is recognised by the label's buddy link to its figure, not by its place or text,
    // so a new figure needs that link as well. Hidden figures are skipped.
    for (QLabel *l : d.findChildren<QLabel *>())
      if (l->buddy() == figura && l->isVisible()) legenda = l->text();
    EXPECT_FALSE(legenda.isEmpty()) << figura->objectName().toStdString() << " (" << figura->text().toStdString()
                                    << ") shows bare";
  }

  QTest::mouseClick(d.OKBtn, Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(Um(QString("select DescontoReal, TotalGeral from Venda where Codigo = %1").arg(venda)), "20|180");
}

// Figures money cannot hold, typed in the window: refused with "Valor fora do limite", the window stays for them
// to be typed again, and nothing is written. The last pair once wrapped into a negative discount within the limit.
TEST_F(PaymentTest, ADiscountMoneyCannotHoldIsRefusedAndWritesNothing) {
  Executar("update Cad_usu set DescontoPermitido = 10 where Usuario = 'ADMIN'");
  struct Caso {
    const char *nome, *porcento, *valor;
  } casos[] = {
      {"an amount whose percentage money cannot hold", "0", "100000000000000,00"},
      {"a percentage whose share money cannot hold", "900000000000000", "0,00"},
      {"an amount and a percentage whose sum money cannot hold", "100010,0004", "922337203485477,58"},
  };
  // In the last case 100010,0004% of 200,00 is 200020,0008. Added to the amount it makes
  // 922337203685497,5808, more than the 922337203685477,5807 that a signed 64-bit count of
  // ten-thousandths can hold, although each of the two fits alone.
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    NovaVenda("200,00");
    TFrmDesconto d(Menu());
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // Typed key by key, so the figures pass through whatever the boxes let a cashier enter.
    QTest::keyClicks(d.DBEdit1, c.porcento);  // over the proposed text, selected
    d.DBEdit2->setFocus();
    d.DBEdit2->selectAll();
    QTest::keyClicks(d.DBEdit2, c.valor);
    dialogs.ClearAsked();
    Ok();
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    EXPECT_EQ(Mensagens(), QStringList{"Valor fora do limite"});
    EXPECT_TRUE(d.isVisible());
    // A discount that has not been given yet may be null or zero, and both read as 0 here.
    EXPECT_EQ(Um(QString("select coalesce(DescontoReal, 0), TotalGeral from Venda where Codigo = %1").arg(venda)),
              "0|200");
    EXPECT_EQ(Um("select count(*) from HistoricoSistema where Historico like '%concedeu um desconto%'"), "0");
    QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
  }
}

// One rice goes out and two coffees come back from an exchange. Running it twice must change
// nothing more. The second half makes the operator's stock column an unusable one and expects an
// exception with no movement added.
TEST_F(PaymentTest, StockMovesItemsAndExchangesOnce) {
  NovaVenda("28,90");
  Executar("insert into Trocas (NumVenda, Produto, Qtd) values (:PAR1, 'CAFÉ TORRADO 500G', 2)", {venda});
  Executar("insert into Trocas (NumVenda, Produto, Qtd) values (:PAR1, '%', 1)", {venda});  // matches no product
  Menu().EstoqueClick();
  Menu().EstoqueClick();
  EXPECT_EQ(Um("select QuantFilial01 from Cad_prod where Descricao = 'ARROZ TIPO 1 5KG'"), "29");
  EXPECT_EQ(Um("select QuantFilial01 from Cad_prod where Descricao = 'CAFÉ TORRADO 500G'"), "27");
  // The exchange is booked before the item, so the entry has code 1 and the exit code 2.
  EXPECT_EQ(Linhas("select Codigo, Tipo from LancamentosEstoques order by Codigo"),
            QStringList({"1|Entrada", "2|Saida"}));
  EXPECT_EQ(Um("select count(*) from HistoricoEstoques"), "2");

  // `Descricao` is a real column of the product table, but not one that holds stock. The
  // operator's setting names the column to be moved, so it is checked before it is used.
  Executar("update Cad_usu set Estoque = 'Descricao' where Usuario = 'ADMIN'");
  // The operator's row was read earlier, and the changed column counts only after it is read
  // again.
  DM().Usuario.Requery();
  NovaVenda("28,90");
  try {
    Menu().EstoqueClick();
    ADD_FAILURE() << "an unknown stock column was accepted";
  } catch (const std::exception &e) {
    EXPECT_NE(std::string(e.what()).find("não é válida"), std::string::npos);
  }
  EXPECT_EQ(Um("select count(*) from LancamentosEstoques"), "2");
}

// A half-and-half pizza writes a header that stock passes by; the exchange beside it still comes back, once.
TEST_F(PaymentTest, AnExchangeBesideAPizzaComesBackOnce) {
  Menu().CheckBox2->setChecked(true);  // "Verificar estoque"
  NovaVenda("28,90");
  WriteValueFile("Qtd.txt", "2");
  // Plays the cashier in the flavour window: size G, then codes 40 and 41 for the two halves, as
  // Qtd.txt asks for two. It is queued before `AbrirPizza`, which opens the window modally.
  QueueModal([](QDialog &d) {
    auto &p = dynamic_cast<TFrmCodigos &>(d);
    p.show();
    QApplication::processEvents();  // the size panel laid out
    p.RBG->setChecked(true);
    QTest::mouseClick(p.Button1, Qt::LeftButton);
    QTest::keyClicks(p.Edits[0], "40");
    QTest::keyClick(p.Edits[0], Qt::Key_Return);
    QTest::keyClicks(p.Edits[1], "41");
    QTest::mouseClick(p.OKBtn, Qt::LeftButton);
    return p.result();
  });
  Menu().AbrirPizza("1/2");
  // The header is already starred while the flavour lines are blank. The exchange must therefore
  // be handled on its own and cannot rely on what the items' marks say.
  ASSERT_EQ(
      Linhas(QString("select Descricao, Estoque from VendaDados where CodigoVenda = %1 and Descricao like "
                     "'PIZZA%%' order by CodigoItem")
                 .arg(venda)),
      (QStringList{"PIZZA - G|*", "PIZZA CALABRESA G|", "PIZZA MUSSARELA G|"}));
  Executar("insert into Trocas (NumVenda, Produto, Qtd, Unit, Valor) values (:PAR1, :PAR2, 1, 3, 3)",
           {venda, "ÁGUA MINERAL 500ML"});
  // The pizza raised the total above the 28,90 of the first item, so the amount to pay is read
  // back from the sale.
  Pagar("DINHEIRO", Um(QString("select TotalGeral from Venda where Codigo = %1").arg(venda)));
  TFrmTroco w(Menu());
  w.show();
  QTest::keyClick(&w, Qt::Key_F4);
  ASSERT_FALSE(w.isVisible()) << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Um("select QuantFilial01 from Cad_prod where Descricao = 'ÁGUA MINERAL 500ML'"), "201");
  EXPECT_EQ(Linhas("select Justificativa, Quant from LancamentosEstoques where Tipo = 'Entrada'"),
            QStringList{"TROCA DE PRODUTO: \"ÁGUA MINERAL 500ML\"|1"});
  Menu().EstoqueClick();  // the sale's stock moved again, as its invoicing does
  EXPECT_EQ(Um("select QuantFilial01 from Cad_prod where Descricao = 'ÁGUA MINERAL 500ML'"), "201");
  EXPECT_EQ(Um("select count(*) from LancamentosEstoques where Tipo = 'Entrada'"), "1");
}

// Two tills selling the same product from the same batch, the second having read the stock before the first
// moved it: each sale takes its unit from the row as the database holds it, and the history tells each step.
TEST_F(PaymentTest, TwoTillsSellingTheSameProductBothTakeTheirUnit) {
  Executar("update Cad_prod set QuantFilial01 = 100, QtdEstoque = 100 where Descricao = 'ARROZ TIPO 1 5KG'");
  const QString indice = Um("select Indice from Cad_prod where Descricao = 'ARROZ TIPO 1 5KG'");
  Executar("insert into lotes (IDProduto, Lote, Quant) values (:PAR1, 'L1', 100)", {indice});
  const int primeira = NovaVenda("28,90");
  const int segunda = NovaVenda("28,90");
  Executar("update VendaDados set Lote = 'L1' where CodigoVenda in (:PAR1, :PAR2)", {primeira, segunda});
  TOutroCaixa outro(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  outro.Abrir(segunda);
  // The second till's sale screen read the product when its item was rung.
  TDM1::Reopen(outro.dm.CadProd, "Select * from Cad_prod where Indice =:PAR1", {indice});
  // Proves that the second till really holds the old figure of 100 before the first till moves the
  // stock; without that the test would not exercise a stale read.
  ASSERT_EQ(outro.dm.CadProd.FieldByName("QtdEstoque").AsCurrency(), Currency::FromInt(100));

  // The second sale was created last and is the current one here, so the first is made current
  // before its stock is moved.
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {primeira});
  Menu().EstoqueClick();
  outro.menu.EstoqueClick();
  // 100 less one unit from each till. A quantity worked out from the second till's old 100 would
  // leave 99 and lose a sale, in the product as in its batch.
  EXPECT_EQ(Um("select QuantFilial01, QtdEstoque from Cad_prod where Indice = " + indice), "98|98");
  EXPECT_EQ(Um("select Quant from lotes where Lote = 'L1'"), "98");
  EXPECT_EQ(Linhas("select EstAnterior, Quant, EstAtual from HistoricoEstoques order by rowid"),
            QStringList({"100|1|99", "99|1|98"}));
  EXPECT_EQ(Linhas("select Tipo, Quant, Estoque from LancamentosEstoques order by Codigo"),
            QStringList({"Saida|1|QuantFilial01", "Saida|1|QuantFilial01"}));
}

// A stock error has to undo the payment as a whole: no receivable, no printing, the sale still
// open and the window still on screen. It is run on both payment screens, which must agree.
TEST_F(PaymentTest, ARefusedStockMovementStopsTheFinalisationOnBothScreens) {
  Menu().CheckBox2->setChecked(true);  // "Verificar estoque"
  Executar("update Cad_usu set Estoque = 'Descricao' where Usuario = 'ADMIN'");
  DM().Usuario.Requery();
  for (bool segunda : {false, true}) {
    SCOPED_TRACE(segunda ? "TFrmTroco2" : "TFrmTroco");
    dialogs.ClearAsked();
    impressao.Chamadas.clear();
    NovaVenda("28,90");
    Pagar("DINHEIRO", "28,90");
    std::unique_ptr<TFrmTrocoBase> w = TelaDePagamento(segunda);
    w->show();
    Ok();
    w->ConfirmaNovoClick();
    ASSERT_EQ(Mensagens().size(), 1);
    EXPECT_TRUE(Mensagens()[0].startsWith("Não foi possível finalizar a venda: Erro ao executar o estoque: "))
        << Mensagens()[0].toStdString();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(impressao.Chamadas.isEmpty());
    EXPECT_EQ(Um(QString("select Status from Venda where Codigo = %1").arg(venda)), "Efetuada");
    EXPECT_EQ(Um(QString("select count(*) from ContasReceber where NumDocumento = '%1'").arg(venda)), "0");
  }
}

TEST_F(PaymentTest, SecondScreenRebuildsTheFormsCutToTheColumn) {
  NovaVenda("28,90");
  Pagar("CARTÃO DE CRÉDITO", "10,00");
  Pagar("CARTÃO DE DÉBITO", "10,00");
  Pagar("DINHEIRO", "8,90");
  TFrmTroco2 w(Menu());
  w.show();
  w.ConfirmaNovoClick();
  // FormaPGTO is rebuilt with a bar before each form and cut at 25 characters, so "|CARTÃO DE
  // CRÉDITO|CARTÃO DE DÉBITO|DINHEIRO" ends in the middle of the second one. ADMIN is already the
  // next column.
  EXPECT_EQ(Um(QString("select FormaPGTO, QuemAtende, Status from Venda where Codigo = %1").arg(venda)).toStdString(),
            "|CARTÃO DE CRÉDITO|CARTÃO|ADMIN|Faturada");
  EXPECT_EQ(impressao.Chamadas, QStringList({"cupom"}));  // no drawer from the second screen
  EXPECT_TRUE(Menu().Chamadas.isEmpty() || !Menu().Chamadas.contains("inserirClick"));
}

TEST_F(PaymentTest, RunWindowsAreChosenByTrocoTxt) {
  // Both windows are created while Troco.txt does not exist. Writing the file later still changes
  // which one opens, so the choice is made on each call and not at creation.
  CriarJanelasDePagamento(Menu());
  NovaVenda("10,00");
  QString aberta;
  QueueModal([&](QDialog &d) {
    aberta = d.objectName();
    return int(QDialog::Rejected);
  });
  MostrarTelaDePagamento();
  EXPECT_EQ(aberta, "FrmTroco");
  WriteValueFile("Troco.txt", "");
  QueueModal([&](QDialog &d) {
    aberta = d.objectName();
    return int(QDialog::Rejected);
  });
  MostrarTelaDePagamento();
  EXPECT_EQ(aberta, "FrmTroco2");
}

// The administrator's release lifts the operator's 10% to the whole total, but not beyond it:
// 200,01 is refused on a sale of 200,00, and 200,00 itself is given and brings the total to 0.
TEST_F(PaymentTest, AdministratorsDiscountUpToTheWholeTotal) {
  Executar("update Cad_usu set DescontoPermitido = 10 where Usuario = 'ADMIN'");
  NovaVenda("200,00");
  TFrmDesconto d(Menu());
  d.show();
  d.LiberarAdministrador();
  EXPECT_EQ(d.Label5->text(), "100");
  EXPECT_EQ(d.Label6->text(), "200,00");
  d.DBEdit2->setText("200,01");
  d.OKBtnClick();
  EXPECT_TRUE(d.Label3->isVisible());
  // Leaving with Esc also clears the warning and sets the percentage back to 0, so the next
  // opening does not begin with the refused attempt.
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_FALSE(d.Label3->isVisible());
  EXPECT_EQ(d.DBEdit1->text(), "0");
  EXPECT_EQ(Um(QString("select DescontoReal from Venda where Codigo = %1").arg(venda)), "0");

  d.show();
  d.LiberarAdministrador();
  d.DBEdit2->setText("200,00");
  d.OKBtnClick();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(Um(QString("select DescontoReal, TotalGeral from Venda where Codigo = %1").arg(venda)), "200|0");
}

// A sale that another till received, cancelled or deleted since this payment window opened: F4 writes nothing of
// this payment over it and says what became of it.
TEST_F(PaymentTest, SaleChangedOnAnotherTillIsNotPaidAgain) {
  struct Caso {
    const char *nome;
    const char *outroCaixa;  // what the other till wrote
    const char *mensagem;
  } casos[] = {
      {"received", "update Venda set Transmitido = 'Não', Status = 'Faturada' where Codigo = :PAR1",
       "A venda %1 foi recebida em outro caixa."},
      {"cancelled", "update Venda set Status = 'Cancelada' where Codigo = :PAR1", "A venda %1 foi cancelada em outro caixa."},
      {"deleted", "delete from Venda where Codigo = :PAR1", "A venda %1 foi excluída em outro caixa."},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    NovaVenda("100,00");
    Pagar("DINHEIRO", "120,00");
    TFrmTroco w(Menu());
    w.show();
    // Written straight to the database behind the open window, whose own copy still shows an open
    // sale. The finalisation can find out only by reading the row again.
    Executar(c.outroCaixa, {venda});
    dialogs.ClearAsked();
    Ok(1);  // the message
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_EQ(Mensagens(), QStringList{QString(c.mensagem).arg(venda)});
    EXPECT_TRUE(w.isVisible());
    // Still 120: not even the change has been taken out of the cash row, so the refusal came
    // before the first write, or that write was undone.
    EXPECT_EQ(Um(QString("select Valor from pagamentos where NumVenda = %1 and FormaPGTO = 'DINHEIRO'").arg(venda)),
              "120");
    EXPECT_EQ(Um(QString("select count(*) from ContasReceber where NumDocumento = '%1'").arg(venda)), "0");
    EXPECT_EQ(Um(QString("select count(*) from HistoricoSistema where Historico like '%INSERIU A VENDA Nº: %1 %'")
                     .arg(venda)),
              "0");
    EXPECT_TRUE(impressao.Chamadas.isEmpty());
    w.close();
  }
}
