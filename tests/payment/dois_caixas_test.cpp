// Two tills on one sale: the hold from F7 and the payment window to the payment's commit, the administrator's
// release, a till started again, and a payment that commits only over the sale its window showed.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "app/sale_state.h"
#include "data/dm1.h"
#include "payment/frm_troco.h"
#include "payment/handover.h"
#include "payment_fixture.h"
#include "platform/program_files.h"

namespace {
class DoisCaixasTest : public PaymentTest {
 protected:
  TSegundoCaixa &Outro() {
    if (!outro) outro = std::make_unique<TSegundoCaixa>(Link(), Servidor());
    return *outro;
  }
  QString Servidor() const { return "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()); }
  QString DaVenda(const QString &colunas) {
    return Um(QString("select %1 from Venda where Codigo = %2").arg(colunas).arg(venda));
  }
  QString Dinheiro() { return DaPagamento("DINHEIRO"); }
  QString DaPagamento(const QString &forma) {
    return Um(QString("select Valor from pagamentos where NumVenda = %1 and FormaPGTO = '%2'").arg(venda).arg(forma));
  }
  QString Retentor() { return Um(QString("select Caixa from VendaEmPagamento where CodigoVenda = %1").arg(venda)); }
  // Nothing of the payment written: not received, no receivable, no audit line of it.
  void NadaDoPagamento() {
    EXPECT_EQ(DaVenda("coalesce(Transmitido, '')"), "");
    EXPECT_EQ(Um(QString("select count(*) from ContasReceber where NumDocumento = '%1'").arg(venda)), "0");
    EXPECT_EQ(Um(QString("select count(*) from HistoricoSistema where Historico like '%INSERIU A VENDA Nº: %1 %'")
                     .arg(venda)),
              "0");
  }
  // Types `valor` on the row of `forma` and leaves the cell with Enter, as the cashier does.
  void Digitar(TFrmTrocoBase &w, const QString &forma, const QString &valor) {
    QWidget *editor = DigitarValor(w, forma, valor);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
  }
  QString EsteCaixa() { return CaixaDaConexao(DM().Database).Descricao(); }
  // The amount the grid shows on the row of `forma`, once the grid is rebuilt.
  static QString NaGrade(TFrmTrocoBase &w, const QString &forma) {
    QApplication::processEvents();
    for (int i = 0; i < w.DBGrid1->rowCount(); ++i)
      if (w.DBGrid1->item(i, 1) && w.DBGrid1->item(i, 1)->text() == forma) return w.DBGrid1->item(i, 0)->text();
    return {};
  }
  QString Alterada() {
    return "A venda " + QString::number(venda) +
           " foi alterada em outro caixa: confira os itens e o total e finalize novamente.";
  }

  std::unique_ptr<TSegundoCaixa> outro;
};

// The other till's words for a refusal of F7 over this till's hold, and the administrator's question after them.
QString Aviso(int codigo, const QString &retentor) {
  return "A venda " + QString::number(codigo) + " está sendo recebida em outro caixa (" + retentor + ").";
}
}  // namespace

// B's payment window is open on the table with 10,00 typed; A's F7 is refused with the holding till named, writes
// nothing (the payment rows keep their 10,00), and B's F4 then receives the table with its 10,00.
TEST_F(DoisCaixasTest, F7OnAnotherTillWhileThePaymentWindowIsOpenWritesNothing) {
  NovaVenda("10,00");
  TFrmTroco b(Menu());
  b.show();
  Digitar(b, "DINHEIRO", "10,00");
  ASSERT_EQ(Dinheiro(), "10");

  TSegundoCaixa &a = Outro();
  a.Abrir(venda);
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja liberar a venda N?"
  a.F7();
  ASSERT_EQ(Mensagens().size(), 1);
  EXPECT_TRUE(Mensagens()[0].startsWith(Aviso(venda, EsteCaixa()))) << Mensagens()[0].toStdString();
  EXPECT_TRUE(a.menu.Chamadas.isEmpty()) << "no payment window on the other till";
  EXPECT_EQ(Dinheiro(), "10");
  EXPECT_EQ(Retentor(), CaixaDaConexao(DM().Database).Chave);

  QTest::mouseClick(b.BitBtn2, Qt::LeftButton);
  QTest::keyClick(&b, Qt::Key_F4);
  EXPECT_FALSE(b.isVisible()) << Mensagens().join("\n").toStdString();
  EXPECT_EQ(DaVenda("Status, Transmitido"), "Faturada|Não");
  EXPECT_EQ(Dinheiro(), "10");
  EXPECT_EQ(Um(QString("select count(*) from HistoricoSistema where Historico like '%INSERIU A VENDA Nº: %1 %'")
                   .arg(venda)),
            "1");
}

// A's F7 over B's hold: "Não" leaves it, "Sim" with a wrong password leaves it, the administrator's password releases
// it to A. B's F4 and typing then write nothing and say which till has the sale; once A received it, B's typing says
// so and leaves A's payment rows as they are.
TEST_F(DoisCaixasTest, AnotherTillsHoldGoesOnlyWithTheAdministratorsPassword) {
  struct Caso {
    const char *nome;
    int resposta;
    const char *senha;  // typed for ADMIN after "Sim"; null when not asked
    bool liberada;
  } casos[] = {
      {"Não leaves it", DialogResult::No, nullptr, false},
      {"a wrong password leaves it", DialogResult::Yes, "errada", false},
      {"the administrator's password releases it", DialogResult::Yes, "", true},
  };
  TSegundoCaixa &a = Outro();
  const QString caixaA = "máquina CAIXA2, pasta /pdv/caixa2";
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    dialogs.ClearAsked();
    a.menu.Chamadas.clear();
    NovaVenda("10,00");
    TFrmTroco b(Menu());
    b.show();
    Digitar(b, "DINHEIRO", "10,00");

    a.Abrir(venda);
    dialogs.QueueAnswer(c.resposta);
    if (c.senha) {
      QueueModal(Senha("ADMIN", *c.senha ? QString(c.senha) : adminSenha));
      if (!c.liberada) Ok();  // "Senha incorreta ou usuário não é administrador"
    }
    a.F7();
    ASSERT_GE(Mensagens().size(), 1);
    EXPECT_TRUE(Mensagens()[0].startsWith(Aviso(venda, EsteCaixa())));
    EXPECT_TRUE(Mensagens()[0].endsWith("Deseja liberar a venda " + QString::number(venda) + "?"));
    if (!c.liberada) {
      EXPECT_TRUE(a.menu.Chamadas.isEmpty());
      EXPECT_EQ(Retentor(), CaixaDaConexao(DM().Database).Chave);
      EXPECT_EQ(Dinheiro(), "10");
      continue;
    }
    EXPECT_EQ(a.menu.Chamadas, QStringList{"TrocoClick"}) << Mensagens().join("\n").toStdString();
    ASSERT_EQ(Dinheiro(), "0") << "A's F7 starts its payment afresh";
    // The payment window A's F7 opens, holding the sale while it is on screen.
    TFrmTroco wa(a.menu);
    wa.show();
    QApplication::processEvents();
    EXPECT_EQ(Retentor(), "c2c2c2");

    // B, whose window is still open, is refused and told who has the sale.
    dialogs.ClearAsked();
    Ok();
    QTest::mouseClick(b.BitBtn2, Qt::LeftButton);
    QTest::keyClick(&b, Qt::Key_F4);
    EXPECT_EQ(Mensagens(), QStringList{Aviso(venda, caixaA)});
    EXPECT_TRUE(b.isVisible());
    NadaDoPagamento();
    dialogs.ClearAsked();
    Ok();
    Digitar(b, "DINHEIRO", "20,00");
    EXPECT_EQ(Mensagens(), QStringList{Aviso(venda, caixaA)});
    EXPECT_EQ(Dinheiro(), "0");
    EXPECT_EQ(NaGrade(b, "DINHEIRO"), "0,00") << "the grid shows the row as it is";

    // A receives it; B's typing afterwards is told so and changes nothing of the received sale.
    PagarNaTela(wa, "DINHEIRO", "10,00");
    ASSERT_EQ(DaVenda("Transmitido"), "Não") << Mensagens().join("\n").toStdString();
    dialogs.ClearAsked();
    Ok();
    Digitar(b, "DINHEIRO", "20,00");
    EXPECT_EQ(Mensagens(), QStringList{"A venda " + QString::number(venda) + " foi recebida em outro caixa."});
    EXPECT_EQ(Dinheiro(), "10");
  }
}

// Leaving the payment window, whichever way, gives its hold back: no hold is left, and the other till's F7 then takes
// the sale for its own payment window.
TEST_F(DoisCaixasTest, LeavingThePaymentWindowAnyWayGivesTheSaleBack) {
  struct Caso {
    const char *nome;
    std::function<void(TFrmTroco &)> sair;
  } casos[] = {
      {"Esc", [](TFrmTroco &w) { QTest::keyClick(&w, Qt::Key_Escape); }},
      {"the window's close", [](TFrmTroco &w) { w.close(); }},
      {"pre-sale mode's F4",
       [this](TFrmTroco &w) {
         WriteValueFile("Rascunho.qvx", "");
         Ok();  // "Pré-venda gerada com sucesso!"
         QTest::keyClick(&w, Qt::Key_F4);
         std::filesystem::remove(ProgramFile("Rascunho.qvx"));
       }},
  };
  TSegundoCaixa &a = Outro();
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    dialogs.ClearAsked();
    a.menu.Chamadas.clear();
    NovaVenda("10,00");
    TFrmTroco b(Menu());
    b.show();
    Digitar(b, "DINHEIRO", "10,00");
    ASSERT_EQ(Retentor(), CaixaDaConexao(DM().Database).Chave);
    c.sair(b);
    EXPECT_FALSE(b.isVisible());
    EXPECT_EQ(Retentor(), "");

    a.Abrir(venda);
    a.F7();
    EXPECT_EQ(a.menu.Chamadas, QStringList{"TrocoClick"}) << Mensagens().join("\n").toStdString();
    EXPECT_EQ(Um("select count(*) from VendaEmPagamento"), "0");
  }
}

// A till killed while holding a sale is started again in its folder: its F7 and its payment window take the sale back,
// while another till is refused at both.
TEST_F(DoisCaixasTest, ATillStartedAgainTakesBackItsHoldAndAnotherTillIsRefused) {
  NovaVenda("10,00");
  {
    TSegundoCaixa antes(Link(), Servidor(), std::nullopt);  // this till, before it was killed
    // Killed with its payment window on the sale: the hold the window took is all that is left of it.
    ASSERT_TRUE(ReterVenda(antes.dm.Database, venda));
  }
  ASSERT_EQ(Retentor(), CaixaDaConexao(DM().Database).Chave);

  TSegundoCaixa &outroCaixa = Outro();
  outroCaixa.Abrir(venda);
  dialogs.QueueAnswer(DialogResult::No);
  outroCaixa.F7();
  EXPECT_TRUE(outroCaixa.menu.Chamadas.isEmpty());
  Ok();
  TFrmTroco recusada(outroCaixa.menu);
  recusada.show();
  QApplication::processEvents();
  EXPECT_FALSE(recusada.isVisible());
  EXPECT_EQ(Mensagens().last(), Aviso(venda, EsteCaixa()));

  dialogs.ClearAsked();
  TSegundoCaixa depois(Link(), Servidor(), std::nullopt);  // started again
  EXPECT_EQ(VendasRetidasPeloCaixa(depois.dm.Database), QList<int>{venda});
  depois.Abrir(venda);
  depois.F7();
  EXPECT_EQ(depois.menu.Chamadas, QStringList{"TrocoClick"});
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {venda});
  DM().AbrirPagamentosDaVenda(venda);
  TFrmTroco w(Menu());
  PagarNaTela(w, "DINHEIRO", "10,00");
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
  EXPECT_EQ(DaVenda("Transmitido"), "Não");
  EXPECT_EQ(Dinheiro(), "10");
  EXPECT_EQ(Retentor(), "");
}

// Another till that writes over the held sale without naming the hold (a till of an older version, or by hand): the
// window's F4 writes nothing, says the sale was changed, and shows it as it is now.
TEST_F(DoisCaixasTest, ThePaymentCommitsOnlyOverTheSaleItsWindowShowed) {
  struct Caso {
    const char *nome;
    const char *sql;
    const char *total;  // shown once the window reads the sale again
    const char *dinheiro;
  } casos[] = {
      {"an item rung",
       "insert into VendaDados (CodigoVenda, Descricao, Quant, ValorUnit, ValorTotal) values (:PAR1, 'CAFÉ', 1, 28.9, "
       "28.9); update Venda set TotalGeral = 34.4 where Codigo = :PAR1",
       "34,40", "5,50"},
      {"a discount", "update Venda set DescontoReal = 1, TotalGeral = 4.5 where Codigo = :PAR1", "4,50", "5,50"},
      {"the payment rows zeroed", "update pagamentos set Valor = 0 where NumVenda = :PAR1", "5,50", "0,00"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    dialogs.ClearAsked();
    NovaVenda("5,50");
    TFrmTroco w(Menu());
    w.show();
    Digitar(w, "DINHEIRO", "5,50");
    for (const QString &sql : QString(c.sql).split("; ")) Executar(sql, {venda});
    Ok();
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_EQ(Mensagens(), QStringList{Alterada()});
    EXPECT_TRUE(w.isVisible());
    NadaDoPagamento();
    EXPECT_EQ(w.LbTotalGeral->text(), c.total);
    EXPECT_EQ(NaGrade(w, "DINHEIRO"), c.dinheiro);
    w.close();
  }
}

// The same while the NFC-e is on its way: the document is the issue's, and the payment of the changed sale waits,
// the sale still in this till's hands.
TEST_F(DoisCaixasTest, AnItemRungWhileTheNFCeIsSentIsNotPaidShort) {
  NovaVenda("5,50");
  TNFCeAutorizada nfce(DM());
  nfce.AoEmitir = [&] {
    Executar("insert into VendaDados (CodigoVenda, Descricao, Quant, ValorUnit, ValorTotal) values (:PAR1, 'CAFÉ', 1, "
             "28.9, 28.9)",
             {venda});
    Executar("update Venda set TotalGeral = 34.4 where Codigo = :PAR1", {venda});
  };
  SetNFCe(&nfce);
  TFrmTroco w(Menu());
  w.show();
  Digitar(w, "DINHEIRO", "5,50");
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok();
  QTest::keyClick(&w, Qt::Key_F9);
  SetNFCe(nullptr);
  EXPECT_EQ(Mensagens().last(), Alterada());
  NadaDoPagamento();
  EXPECT_EQ(DaVenda("Status, NumNFCE"), "NFCE ENVIADA|7");
  EXPECT_EQ(w.LbTotalGeral->text(), "34,40");
  EXPECT_TRUE(w.isVisible());
  w.close();
  EXPECT_EQ(Retentor(), CaixaDaConexao(DM().Database).Chave) << "its document keeps it this till's to finish";
}

// A table deleted on another till while the CPF question is on screen: the cashier is told so.
TEST_F(DoisCaixasTest, ATableDeletedWhileTheCPFQuestionIsOnScreenIsToldAsSuch) {
  NovaVenda("5,50");
  TNFCeAutorizada nfce(DM());
  SetNFCe(&nfce);
  TFrmTroco w(Menu());
  w.show();
  Digitar(w, "DINHEIRO", "5,50");
  TAoPerguntar aoPerguntar("Deseja CPF/CNPJ na nota?",
                           [&] { Executar("delete from Venda where Codigo = :PAR1", {venda}); });
  dialogs.QueueAnswer(DialogResult::No);
  Ok();
  QTest::keyClick(&w, Qt::Key_F9);
  SetNFCe(nullptr);
  ASSERT_TRUE(aoPerguntar.Feito());
  EXPECT_EQ(Mensagens().last(), "A venda " + QString::number(venda) + " foi excluída em outro caixa.");
  EXPECT_EQ(nfce.Emitidos, 0);
  EXPECT_EQ(Um(QString("select count(*) from ContasReceber where NumDocumento = '%1'").arg(venda)), "0");
}

// Two tills spending one balance: A spends 15 of the 20 while B's CPF question is on screen; B's 15 is then refused
// with the balance the row holds now, which B's window shows too. The customer's cashback and a prepaid card alike.
TEST_F(DoisCaixasTest, TwoTillsSpendingOneBalanceSpendItOnce) {
  Executar("insert into Cli_fornec (Nome, PorcentagemPromo, ValorRestagar) values ('ANA', 0, 20)");
  Executar("insert into CartoesPDV (IDCliente, NomeCliente, NumeroCartao, Valor) values (1, 'ANA', '555', 20)");
  struct Caso {
    const char *nome, *forma, *saldo, *mensagem, *rotulo;
    QLabel *TFrmTrocoBase::*mostra;
    int avisosDeA;  // A's messages after its payment
  } casos[] = {
      {"cashback", "CASHBACK", "select ValorRestagar from Cli_fornec where Nome = 'ANA'",
       "Valor maior que o saldo do cliente. Pagamento: 15,00 / Saldo: 5,00", "Valor em cash do cliente: 5,00",
       &TFrmTrocoBase::LbCash, 1},
      {"prepaid card", "CARTÃO PRÉ-PAGO", "select Valor from CartoesPDV",
       "Valor maior que o crédito remanescente. Pagamento: 15,00 / Crédito: 5,00", "Valor Crédito: 5,00",
       &TFrmTrocoBase::LbCredito, 0},
  };
  TSegundoCaixa &a = Outro();
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    dialogs.ClearAsked();
    Executar("update Cli_fornec set ValorRestagar = 20 where Nome = 'ANA'");
    Executar("update CartoesPDV set Valor = 20");
    const int daB = NovaVenda("15,00", "ANA");
    Pagar(c.forma, "15,00");
    const int daA = NovaVenda("15,00", "ANA");
    Pagar(c.forma, "15,00");
    TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {daB});
    DM().AbrirPagamentosDaVenda(daB);
    ASSERT_TRUE(BuscarCartaoPrePago(DM(), "555"));
    a.Abrir(daA);
    ASSERT_TRUE(BuscarCartaoPrePago(a.dm, "555"));
    TNFCeAutorizada nfce(DM());
    SetNFCe(&nfce);

    TFrmTroco b(Menu());
    b.show();
    b.activateWindow();
    QApplication::processEvents();
    TAoPerguntar aoPerguntar("Deseja CPF/CNPJ na nota?", [&] {
      TFrmTroco wa(a.menu);
      wa.show();
      QTest::keyClick(&wa, Qt::Key_F4);
    });
    dialogs.QueueAnswer(DialogResult::No);  // B's "Deseja CPF/CNPJ na nota?"
    Ok(c.avisosDeA + 1);                    // A's messages, then B's refusal
    QTest::keyClick(&b, Qt::Key_F9);
    SetNFCe(nullptr);
    ASSERT_TRUE(aoPerguntar.Feito());
    EXPECT_EQ(Um(QString("select Transmitido from Venda where Codigo = %1").arg(daA)), "Não");
    EXPECT_EQ(Mensagens().last(), c.mensagem);
    EXPECT_EQ(Um(c.saldo), "5");
    venda = daB;
    NadaDoPagamento();
    EXPECT_EQ((b.*c.mostra)->text(), c.rotulo);
    EXPECT_TRUE(b.isVisible());
    b.close();
  }
}

// Pre-sale mode's F9 over a sale another till received with its NFC-e meanwhile: it stays received, and the window
// says so instead of keeping it for later.
TEST_F(DoisCaixasTest, PreSaleModeKeepsNoSaleAnotherTillReceived) {
  WriteValueFile("Rascunho.qvx", "");
  NovaVenda("10,00");
  TFrmTroco w(Menu());
  w.show();
  Digitar(w, "DINHEIRO", "10,00");
  Executar("update Venda set Status = 'NFCE ENVIADA', NumNFCE = 1, Transmitido = 'Não' where Codigo = :PAR1", {venda});
  dialogs.ClearAsked();
  Ok();
  QTest::keyClick(&w, Qt::Key_F4);
  EXPECT_EQ(Mensagens(), QStringList{"A venda " + QString::number(venda) + " foi recebida em outro caixa."});
  EXPECT_EQ(DaVenda("Status"), "NFCE ENVIADA");
  EXPECT_EQ(Um("select count(*) from Venda"), "1") << "no next sale opened";
  EXPECT_TRUE(w.isVisible());
  w.close();
}

// The balance spent on another till after the window opened: the check's refusal and the window both show the
// balance the row holds now.
TEST_F(DoisCaixasTest, ACashbackRefusalShowsTheBalanceAsItIsNow) {
  Executar("insert into Cli_fornec (Nome, PorcentagemPromo, ValorRestagar) values ('ANA', 0, 31.48)");
  NovaVenda("15,00", "ANA");
  Pagar("CASHBACK", "15,00");
  TFrmTroco2 w(Menu());
  w.show();
  ASSERT_EQ(w.LbCash->text(), "Valor em cash do cliente: 31,48");
  Executar("update Cli_fornec set ValorRestagar = 10.33 where Nome = 'ANA'");
  dialogs.ClearAsked();
  Ok();
  QTest::keyClick(&w, Qt::Key_F4);
  EXPECT_EQ(Mensagens(), QStringList{"Valor maior que o saldo do cliente. Pagamento: 15,00 / Saldo: 10,33"});
  EXPECT_EQ(w.LbCash->text(), "Valor em cash do cliente: 10,33");
  NadaDoPagamento();
  w.close();
}
