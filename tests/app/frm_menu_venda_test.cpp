// The sale record's life cycle: new sale, recompute, save and hand-over, call numbers.
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <fstream>

#include "app/frm_menu.h"
#include "app/frm_prevenda.h"
#include "app/mesas_page.h"
#include "app/sale_state.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/currency_variant.h"
#include "platform/program_files.h"
#include "sale_fixture.h"

namespace {

class VendaTest : public SaleTest {
 protected:
  void Item(const QString &valorTotal, const QString &descricao = "ITEM") {
    Executar("insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal) values "
             "(:PAR1, '1', :PAR2, 1, :PAR3, :PAR3)",
             {Venda(), descricao, CurrencyVariant(*Currency::ParseDot(valorTotal.toStdString()))});
    Tela().SQL();
  }
  void Descontos(const QString &real, const QString &cento) {
    TADOQuery &v = DM().Venda;
    v.Edit();
    v.FieldByName("DescontoReal").SetAsCurrency(*Currency::ParseDot(real.toStdString()));
    v.FieldByName("DescontoCento").SetAsCurrency(*Currency::ParseDot(cento.toStdString()));
    v.Post();
  }
  QString DaVenda(const QString &colunas) {
    QStringList l = Linhas("select " + colunas + " from Venda where Codigo = " + QString::number(Venda()));
    return l.isEmpty() ? QString() : l.first();
  }
  // "Auto Senha" clicked; the call number the sale screen then shows.
  QString NovaSenha() {
    auto *botao = Tela().findChild<QWidget *>("TabVenda")->findChild<QPushButton *>("Autosenha");
    EXPECT_NE(botao, nullptr);
    if (botao) QTest::mouseClick(botao, Qt::LeftButton);
    return SenhaNaTela();
  }
  QString SenhaNaTela() { return Tela().findChild<QLabel *>("DBText1")->text(); }
  // The program ends without a word (a power cut) and starts again on the same database, the shift still open.
  void ReiniciarAposCorte() {
    tela.reset();
    dm.reset();
    TSaleMenu &m = Tela();
    ASSERT_TRUE(DM().Usuario.Locate("Usuario", "ADMIN"));
    m.DefinirOperador("ADMIN", DM().Usuario.FieldByName("vendedor").AsString(),
                      DM().Usuario.FieldByName("Filial").AsString());
    Ok();  // the shift found open
    m.FormShow();
    m.show();
    dialogs.ClearAsked();
  }
  // Another till of the same operator, on its own connection, draws `senha` as its own write.
  static void OutroCaixaSorteia(TADOConnection &outro, int senha) {
    const QDateTime dia(QDate::currentDate(), QTime(0, 0));
    outro.BeginTransDrawCode("autosenha", "Senha", "Data >=:PAR1 and Data <:PAR2 and Filial =:PAR3",
                             {dia, dia.addDays(1), QString("ADMIN")});
    outro.Execute("insert into autosenha (Senha, Data, Filial) values (:PAR1, :PAR2, 'ADMIN')", {senha, dia});
  }
  QStringList Senhas() { return Linhas("select Senha from autosenha where Filial = 'ADMIN' order by Senha"); }
  QString De(int venda, const QString &colunas) {
    return Linhas("select " + colunas + " from Venda where Codigo = " + QString::number(venda)).value(0);
  }
  QStringList PagamentosDe(int venda) {
    return Linhas("select FormaPGTO, Valor from pagamentos where NumVenda = " + QString::number(venda) +
                  " and Valor <> 0 order by ID");
  }
  // The sale on screen as a stop between two payment steps leaves it: 5,50 of items, 50,00 typed in cash, and
  // what the NFC-e steps wrote (`atribuicoes` on its row).
  int VendaParada(const QString &atribuicoes, const QVariantList &valores = {}) {
    const int v = Venda();
    Item("5.50", "REFRIGERANTE");
    Tela().CalcularClick();
    Executar("update pagamentos set Valor = 50 where NumVenda = :PAR1 and FormaPGTO = 'DINHEIRO'", {v});
    QVariantList todos = valores;
    todos << v;
    Executar("update Venda set " + atribuicoes + " where Codigo = :PAR9", todos);
    return v;
  }
  // Sale `v` held by the till of key `caixa` since `desde` (a payment window of that till open on it).
  void Reter(int v, const QString &caixa, const QDateTime &desde) {
    Executar("insert into VendaEmPagamento (CodigoVenda, Caixa, Maquina, Pasta, Desde) values (:PAR1, :PAR2, "
             "'CAIXA', '/pdv', :PAR3)",
             {v, caixa, desde});
  }
  QString Tudo(int v) {
    const QString c = QString::number(v);
    return (Linhas("select * from Venda where Codigo = " + c) +
            Linhas("select * from VendaDados where CodigoVenda = " + c + " order by CodigoItem") +
            Linhas("select * from pagamentos where NumVenda = " + c + " order by ID"))
        .join("\n");
  }
  // A document file beside the program, as the builder writes it.
  QString ArquivoXml(const char *nome) {
    const std::string caminho = (dir / nome).string();
    std::ofstream(caminho) << "<NFe/>";
    return QString::fromStdString(caminho);
  }
  // The program ends without a word and starts again in its folder; the idle window's prompt is read (its first
  // line: the folder has no NFC-e settings, so the offline contingency's warning follows it), then left with Esc.
  QString Reiniciar() {
    tela.reset();
    dm.reset();
    TSaleMenu &m = Tela();
    m.ComTelaFundo = true;
    QString convite;
    QueueModal([&convite](QDialog &d) {
      d.show();
      QCoreApplication::processEvents();
      if (auto *l = d.findChild<QLabel *>("Label1")) convite = l->text().section('\n', 0, 0);
      QTest::keyClick(&d, Qt::Key_Escape);
      return d.result();
    });
    EXPECT_TRUE(DM().Usuario.Locate("Usuario", "ADMIN"));
    m.DefinirOperador("ADMIN", DM().Usuario.FieldByName("vendedor").AsString(),
                      DM().Usuario.FieldByName("Filial").AsString());
    Ok();  // "Encontrado caixa aberto…"
    m.FormShow();
    m.show();
    m.activateWindow();
    m.CHLeitor->setChecked(true);
    m.FormActivate();
    QCoreApplication::processEvents();
    dialogs.ClearAsked();
    return convite;
  }
};

TEST_F(VendaTest, ANewSaleIsEfetuadaForTheConsumerWithAZeroPaymentRowPerForm) {
  Vender("MARIA");
  EXPECT_EQ(DaVenda("Status, Cliente, QuemAtende, Vendedor, Filial, TotalGeral, CFOP, CFOP1, Transmitido"),
            "Efetuada|CONSUMIDOR|MARIA|MARIA VENDAS|LOJA 2|0|5102|Venda|");
  EXPECT_EQ(Linhas("select FormaPGTO, Valor, Tipo, ECF from pagamentos where NumVenda = " + QString::number(Venda()) +
                   " order by ID"),
            (QStringList{"CARTÃO DE CRÉDITO|0|VISTA|02", "CARTÃO DE DÉBITO|0|VISTA|3", "CARTÃO PRÉ-PAGO|0|VISTA|9",
                         "CASHBACK|0|VISTA|19", "CREDIÁRIO|0|PRAZO|05", "DINHEIRO|0|VISTA|01", "PIX|0|VISTA|04"}));
  EXPECT_TRUE(Tela().LbLivre->isVisibleTo(&Tela())) << "a total of zero shows CAIXA LIVRE";
}

// "CAIXA LIVRE" comes and goes with the total; the sale's buttons stay where they are, so a second tap on
// "NOVA VENDA" is "NOVA VENDA" again.
TEST_F(VendaTest, TheSaleButtonsKeepTheirPlaceWhetherCaixaLivreShowsOrNot) {
  TEstiloDoCaixa estilo;
  Vender();
  TSaleMenu &m = Tela();
  m.resize(1366, 768);
  m.show();
  auto posicoes = [&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList p;
    for (QPushButton *b : m.findChild<QWidget *>("TabVenda")->findChildren<QPushButton *>()) {
      if (!b->isVisibleTo(&m)) continue;
      const QRect r(b->mapTo(&m, QPoint(0, 0)), b->size());
      p << QString("%1 %2,%3 %4x%5").arg(b->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    return p;
  };
  ASSERT_TRUE(m.LbLivre->isVisibleTo(&m));
  const QStringList livre = posicoes();
  ASSERT_TRUE(livre.join(" ").contains("inserir ")) << livre.join("\n").toStdString();
  Item("10.00");
  m.CalcularClick();
  ASSERT_FALSE(m.LbLivre->isVisibleTo(&m));
  EXPECT_EQ(posicoes(), livre);
}

// Items written by any road count in the cents their NFC-e declares, and so does a percentage discount.
TEST_F(VendaTest, RecomputeAppliesBothDiscountsInTheDocumentsCents) {
  Vender();
  TSaleMenu &m = Tela();
  struct {
    const char *nome;
    QStringList itens;
    const char *real, *cento;
    bool truncar;
    const char *total, *desc, *subtotal;
    QStringList linhas;  // the item list's totals
  } casos[] = {
      {"amount and percentage discounts", {"10.00", "5.00"}, "1.00", "10", false, "12,5", "1,00", "13,50",
       {"10,00", "5,00"}},
      {"each item to its cent, halves to the even cent", {"12.345", "2.125"}, "0", "0", false, "14,46", "0,00",
       "14,46", {"12,34", "2,12"}},
      {"a percentage discount to the even cent", {"15.37"}, "0", "3", false, "14,91", "0,00", "14,91", {"15,37"}},
      {"a percentage discount of an exact half cent to the even cent", {"10.50"}, "0", "5", false, "9,98", "0,00",
       "9,98", {"10,50"}},
      {"truncation takes no cent the document counts", {"15.37"}, "0", "3", true, "14,91", "0,00", "14,91",
       {"15,37"}},
  };
  for (const auto &c : casos) {
    m.inserirClick();
    for (const QString &v : c.itens) Item(v);
    Descontos(c.real, c.cento);
    m.CheckBox4->setChecked(c.truncar);
    m.CalcularClick();
    EXPECT_EQ(DaVenda("TotalGeral"), c.total) << c.nome;
    QStringList linhas;
    for (int r = 0; r < m.DBGrid1->rowCount(); ++r) linhas << m.DBGrid1->item(r, 5)->text();
    EXPECT_EQ(linhas.join(" ").toStdString(), c.linhas.join(" ").toStdString()) << c.nome;
    EXPECT_EQ(m.Desc->text(), c.desc) << c.nome;
    EXPECT_EQ(m.Subtotal->text(), c.subtotal) << c.nome;
    EXPECT_EQ(m.Label32->text(), QString::number(c.itens.size())) << c.nome;
    EXPECT_FALSE(m.LbLivre->isVisibleTo(&m)) << c.nome;
  }
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
}

TEST_F(VendaTest, SavingTurnsDiscountsIntoAmountsFillsPaymentsLogsAndHandsOver) {
  Vender();
  TSaleMenu &m = Tela();
  struct {
    const char *nome;
    const char *item, *cento, *limite, *porcento;
    const char *esperado;  // DescontoReal|DescontoCento|TotalGeral|Status
  } casos[] = {
      {"a percentage becomes an amount", "100.00", "10", "0", "0", "10|0|90|Efetuada"},
      {"to the cent the recompute took off", "15.37", "3", "0", "0", "0,46|0|14,91|Efetuada"},
      {"the settings' threshold sets the minimum discount", "100.00", "0", "50", "5", "5|0|95|Efetuada"},
      {"the threshold's minimum to the even cent", "100.10", "0", "50", "5", "5|0|95,1|Efetuada"},
      {"a sale under the threshold is left alone", "40.00", "0", "50", "5", "0|0|40|Efetuada"},
  };
  for (const auto &c : casos) {
    m.inserirClick();
    Item(c.item);
    Descontos("0", c.cento);
    Parametros(QString("ValorLimiteDesconto = %1, PorcentagemDesconto = %2").arg(c.limite, c.porcento));
    m.CalcularClick();
    m.Chamadas.clear();
    m.SalvarClick();
    EXPECT_EQ(DaVenda("DescontoReal, DescontoCento, TotalGeral, Status"), c.esperado) << c.nome;
    EXPECT_EQ(m.Chamadas, QStringList{"TrocoClick"}) << c.nome;
  }
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Linhas("select Historico from HistoricoSistema where Historico like '%SALVOU%' order by ID").mid(0, 2),
            (QStringList{"O USUÁRIO: ADMIN SALVOU A VENDA NÚM.: " + QString::number(Venda() - 4),
                         "O USUÁRIO: ADMIN SALVOU UMA VENDA"}));

  // A delivery puts the whole total on the term rows.
  m.CH1->setChecked(true);
  m.SalvarClick();
  EXPECT_EQ(Linhas("select Tipo, Valor from pagamentos where NumVenda = " + QString::number(Venda()) +
                   " and Valor <> 0"),
            QStringList{"PRAZO|40"});
}

TEST_F(VendaTest, SavingASaleWithoutItemsStampsItThenStops) {
  Vender();
  TSaleMenu &m = Tela();
  DM().Venda.Edit();
  DM().Venda.FieldByName("Cliente").SetAsString("");
  DM().Venda.Post();
  Ok();
  m.SalvarClick();
  EXPECT_EQ(Mensagens(), QStringList{"NENHUM ITEM EXISTENTE PARA FINALIZAR A COMANDA"});
  EXPECT_EQ(DaVenda("Cliente, QuemAtende"), "CONSUMIDOR|ADMIN");
  EXPECT_TRUE(m.Chamadas.isEmpty());
  EXPECT_TRUE(Linhas("select Historico from HistoricoSistema where Historico like '%SALVOU%'").isEmpty());
}

TEST_F(VendaTest, ANewSaleClearsAnUnpaidSaleButKeepsTablesAndPaidSales) {
  Vender();
  TSaleMenu &m = Tela();
  struct {
    const char *nome, *status, *transmitido;
    bool limpa;
  } casos[] = {
      {"an unpaid sale loses its items", "Efetuada", "", true},
      {"a sale without status loses its items", "", "", true},
      {"a table keeps its items", "Aberta", "", false},
      {"a paid sale that still reads Efetuada keeps its items", "Efetuada", "Não", false},
  };
  for (const auto &c : casos) {
    m.inserirClick();
    Item("7.00");
    m.CalcularClick();
    int anterior = Venda();
    TADOQuery &v = DM().Venda;
    v.Edit();
    v.FieldByName("Status").SetAsString(c.status);
    v.FieldByName("Transmitido").SetAsString(c.transmitido);
    v.Post();
    m.inserirClick();
    EXPECT_NE(Venda(), anterior) << c.nome;
    int restantes = Linhas("select * from VendaDados where CodigoVenda = " + QString::number(anterior)).size();
    EXPECT_EQ(restantes, c.limpa ? 0 : 1) << c.nome;
    QStringList mov = Linhas("select movimento from TabMovimento where movimento like '%comanda: " +
                             QString::number(anterior) + "%' order by id");
    if (c.limpa)
      EXPECT_EQ(mov, (QStringList{"O usuário ADMIN limpou os itens da comanda: " + QString::number(anterior),
                                  "O usuário ADMIN excluiu a comanda: " + QString::number(anterior) +
                                      " Valor da comanda: 7,00"}))
          << c.nome;
    else
      EXPECT_TRUE(mov.isEmpty()) << c.nome;
  }
  // Over an empty unpaid sale both lines are still written, with a value of 0,00.
  int vazia = Venda();
  m.inserirClick();
  EXPECT_EQ(Linhas("select movimento from TabMovimento where movimento like '%excluiu a comanda: " +
                   QString::number(vazia) + " %'"),
            QStringList{"O usuário ADMIN excluiu a comanda: " + QString::number(vazia) + " Valor da comanda: 0,00"});
}

// The NFC-e work list shares the sale row: after "Cancelar Nota" with its reversal the cancelled sale is current.
TEST_F(VendaTest, ASaleWhoseNFCeWasIssuedIsNotReceivedAgainAndKeepsItsPayments) {
  // The work list shares the sale dataset: after it closes, F7 would otherwise pay the issued sale again.
  Vender();
  TSaleMenu &m = Tela();
  const QDateTime emissao(QDate(2026, 12, 1), QTime(10, 0));
  for (const char *status : {"NFCE OFFLINE", "NFCE ENVIADA", "NFE ENVIADA"}) {
    Executar("insert into Venda (Data, Cliente, Status, TotalGeral, Transmitido) values (:PAR1, 'CONSUMIDOR', :PAR2, "
             "15.5, 'Não')",
             {emissao, QString(status)});
    const int emitida = Linhas("select max(Codigo) from Venda").front().toInt();
    Executar("insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal) values "
             "(:PAR1, '1', 'ITEM', 1, 15.5, 15.5)", {emitida});
    Executar("insert into pagamentos (NumVenda, FormaPGTO, Valor, Tipo) values (:PAR1, 'DINHEIRO', 15.5, 'A VISTA')",
             {emitida});
    TDM1::Reopen(DM().Venda, "select * from Venda where Codigo = :PAR1", {emitida});
    m.SQL();
    m.LBVerifica->setText("0");
    m.Chamadas.clear();
    dialogs.ClearAsked();
    Ok();
    QTest::keyClick(&m, Qt::Key_F7);
    EXPECT_EQ(Mensagens(), QStringList{"Comanda já finalizada"}) << status;
    EXPECT_TRUE(m.Chamadas.isEmpty()) << status;
    const QString codigo = QString::number(emitida);
    EXPECT_EQ(Linhas("select Valor from pagamentos where NumVenda = " + codigo), QStringList{"15,5"}) << status;
    EXPECT_EQ(Linhas("select Status from Venda where Codigo = " + codigo), QStringList{status});
    EXPECT_EQ(DM().Venda.FieldByName("Data").AsDateTime(), emissao) << status << ": the sale keeps its time";
  }
}

TEST_F(VendaTest, ACancelledNFCeSaleIsNotReceivedAgainAndTheNextCodeOpensANewSale) {
  Vender();
  TSaleMenu &m = Tela();
  Produto("REFRIGERANTE", "7891000100103", "55", "5.50");
  struct {
    const char *nome, *status;
    bool recusada;
  } casos[] = {
      {"a cancelled NFC-e", "NFCE CANCELADA", true},
      {"a sale cancelled on the till", "Cancelada", true},
      {"a rejected NFC-e is received but keeps its status", "NFCE REJEITADA", false},
  };
  for (const auto &c : casos) {
    Executar("insert into Venda (Data, Cliente, Status, TotalGeral) values (:PAR1, 'CONSUMIDOR', :PAR2, 5.5)",
             {QDateTime::currentDateTime(), QString(c.status)});
    const int anterior = Linhas("select max(Codigo) from Venda").front().toInt();
    Executar("insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal) values "
             "(:PAR1, '1', 'ITEM', 1, 5.5, 5.5)", {anterior});
    TDM1::Reopen(DM().Venda, "select * from Venda where Codigo = :PAR1", {anterior});
    m.SQL();
    m.LBVerifica->setText("0");
    m.Chamadas.clear();
    dialogs.ClearAsked();
    if (c.recusada) Ok();
    QTest::keyClick(&m, Qt::Key_F7);
    const QString pagamentos = "select count(*) from pagamentos where NumVenda = " + QString::number(anterior);
    EXPECT_EQ(Linhas("select Status from Venda where Codigo = " + QString::number(anterior)),
              QStringList{c.status}) << c.nome;
    if (!c.recusada) {
      EXPECT_EQ(m.Chamadas, QStringList{"TrocoClick"}) << c.nome;
      continue;
    }
    EXPECT_EQ(Mensagens(), QStringList{"Comanda já finalizada"}) << c.nome;
    EXPECT_TRUE(m.Chamadas.isEmpty()) << c.nome;
    EXPECT_EQ(Linhas(pagamentos), QStringList{"0"}) << c.nome << ": the reversed payments stay reversed";
    if (QString(c.status) == "Cancelada") continue;  // not a finished state of the code field

    Digitar("55");
    EXPECT_NE(Venda(), anterior) << c.nome << ": the code goes into a new sale";
    EXPECT_EQ(Itens(), QStringList{"REFRIGERANTE|1|5,5|5,5"}) << c.nome;
    EXPECT_EQ(Linhas("select Status from Venda where Codigo = " + QString::number(anterior)),
              QStringList{c.status}) << c.nome;
    EXPECT_EQ(Linhas(pagamentos), QStringList{"0"}) << c.nome;
  }
}

TEST_F(VendaTest, ClearingAnotherSalesItemsNeedsTheRight) {
  Vender("MARIA");
  TSaleMenu &m = Tela();
  Item("3.00");
  int anterior = Venda();
  for (int i = 0; i < 2; ++i) Ok();
  QueueModal(Senha("MARIA", "maria123"));
  m.inserirClick();
  EXPECT_EQ(Mensagens(), (QStringList{"Você não tem permissão. Solicite a senha de um administrador",
                                      "Senha incorreta ou usuário não tem permissão de excluir."}));
  EXPECT_EQ(Venda(), anterior) << "no new sale";
  EXPECT_EQ(Itens().size(), 1);

  dialogs.ClearAsked();
  Ok();
  QueueModal(Senha("GERENTE", "ger456"));
  m.inserirClick();
  EXPECT_NE(Venda(), anterior);
  EXPECT_TRUE(Linhas("select * from VendaDados where CodigoVenda = " + QString::number(anterior)).isEmpty());
}

TEST_F(VendaTest, SaleOperationsNeedAnOpenShift) {
  Vender();
  TSaleMenu &m = Tela();
  Executar("update AberturaCaixa set Status = 'Fechado'");
  DM().AbrirCaixasAbertos();
  int atual = Venda();
  Ok(3);
  m.inserirClick();
  m.CalcularClick();
  m.SalvarClick();
  EXPECT_EQ(Mensagens(), (QStringList{"Caixa não aberto", "Caixa não aberto", "Caixa não aberto"}));
  EXPECT_EQ(Venda(), atual);
}

TEST_F(VendaTest, CallNumbersCountPerOperatorAndDayAndRandomOnesDoNotRepeat) {
  Vender();
  TSaleMenu &m = Tela();
  auto senhas = [this](const QString &filial) {
    return Linhas("select Senha from autosenha where Filial = '" + filial + "' order by rowid");
  };
  m.AutosenhaClick();
  m.AutosenhaClick();
  EXPECT_EQ(senhas("ADMIN"), (QStringList{"1", "2"}));
  m.DefinirOperador("MARIA", "MARIA VENDAS", "LOJA 2");
  m.AutosenhaClick();
  EXPECT_EQ(senhas("MARIA"), QStringList{"1"});
  Executar("insert into autosenha (Data, Filial, Senha) values (:PAR1, 'MARIA', 50)",
           {QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0))});
  m.AutosenhaClick();
  EXPECT_EQ(senhas("MARIA").last(), "2") << "yesterday's numbers do not count";

  // Random numbers: with every number from 0 to 998 but 517 already called today, 517 is drawn.
  CreateFlag("Sequencial.qvx");
  m.DefinirOperador("GERENTE", "GERENTE", "LOJA 2");
  for (int s = 0; s < 999; ++s)
    if (s != 517)
      Executar("insert into autosenha (Data, Filial, Senha) values (:PAR1, 'GERENTE', :PAR2)",
               {QDateTime(QDate::currentDate(), QTime(0, 0)), s});
  m.AutosenhaClick();
  EXPECT_EQ(m.DBAutoSenha->FieldByName("Senha").AsInteger(), 517);
}

TEST_F(VendaTest, AutoSenhaDrawsACallNumberByHand) {
  Vender("MARIA");
  TSaleMenu &m = Tela();
  auto *botao = m.findChild<QWidget *>("TabVenda")->findChild<QPushButton *>("Autosenha");
  ASSERT_NE(botao, nullptr);
  ASSERT_TRUE(botao->isVisible() && botao->isEnabled());
  QTest::mouseClick(botao, Qt::LeftButton);
  QTest::mouseClick(botao, Qt::LeftButton);
  EXPECT_EQ(Linhas("select Senha from autosenha where Filial = 'MARIA' order by rowid"), (QStringList{"1", "2"}));
  EXPECT_EQ(m.SenhaChamada(), "2") << "the number drawn is the sale's";
  EXPECT_TRUE(Mensagens().isEmpty());
}

// Two tills of one operator draw at the same moment: the other till's draw is being written when this one's
// starts; each customer gets a number of their own.
TEST_F(VendaTest, TwoTillsDrawingAtOnceNeverGiveOneCallNumberTwice) {
  Vender();
  EXPECT_EQ(NovaSenha(), "1");
  TADOConnection outro("outro");
  outro.SetConnectionString(Link());
  outro.Open();
  OutroCaixaSorteia(outro, 2);
  TADOConnection::SetLockWaitWatcher([&](bool esperando) {
    if (esperando && outro.InTransaction()) outro.CommitTrans();
  });
  const QString senha = NovaSenha();
  TADOConnection::SetLockWaitWatcher(nullptr);
  EXPECT_FALSE(outro.InTransaction()) << "this till waited for the other's write";
  EXPECT_EQ(senha, "3");
  EXPECT_EQ(Senhas(), (QStringList{"1", "2", "3"}));
  EXPECT_TRUE(Mensagens().isEmpty());
}

// A till started after another till of the operator has drawn, and a restart after a power cut that stopped a
// sale holding its number: the screen shows no number until the till draws one, and that one is new.
TEST_F(VendaTest, AStartShowsNoCallNumberUntilItsOwnDraw) {
  TADOConnection outro("outro");
  outro.SetConnectionString(Link());
  outro.Open();
  for (int senha : {1, 2}) {
    OutroCaixaSorteia(outro, senha);
    outro.CommitTrans();
  }
  Vender();
  EXPECT_EQ(SenhaNaTela(), "") << "the other till's customer holds 2";
  EXPECT_EQ(NovaSenha(), "3");

  // The payment wrote the number into the sale's note, and the power went during the send.
  Executar("update Venda set Observacao = ' SENHA ATEND.: 3 ** Troco: 0,00', Status = 'NFCE FATURADA' "
           "where Codigo = :PAR1",
           {Venda()});
  ReiniciarAposCorte();
  EXPECT_EQ(SenhaNaTela(), "") << "3 is the stopped sale's";
  EXPECT_EQ(NovaSenha(), "4");
  EXPECT_EQ(Senhas(), (QStringList{"1", "2", "3", "4"}));
}

// A stop after the NFC-e steps, before the payment's transaction: the start gives the sale back with a word
// saying what is left, the sale takes no item, and F7 opens the payment window over the payments typed
// before, the sale's time and total as its document holds them.
TEST_F(VendaTest, TheStartGivesBackASaleStoppedBetweenItsDocumentAndItsPaymentAndF7FinishesIt) {
  Produto("PASTEL", "7891000100110", "56", "7.00");
  Vender();
  struct {
    const char *nome, *status, *chave, *arquivo;
    int numero;
    const char *resta;
  } casos[] = {
      {"authorised, the payment not written", "NFCE ENVIADA", "35261212345678000195650010000000341000000340",
       "nfce-34.xml", 34, "a NFC-e nº 34 foi emitida e o pagamento não foi finalizado"},
      {"numbered with its document file, its answer never recorded", "NFCE FATURADA", "", "nfce-35.xml", 35,
       "tem o número de NFC-e 35 reservado e o pagamento não foi finalizado"},
  };
  for (const auto &c : casos) {
    const int v =
        VendaParada("Status = :PAR1, NumNFCE = :PAR2, ChaveNFE = :PAR3, LocalXML2 = :PAR4",
                    {QString(c.status), c.numero, QString(c.chave), ArquivoXml(c.arquivo)});
    const QString antes = De(v, "Status, NumNFCE, ChaveNFE, TotalGeral, Data, QuemAtende, Transmitido");
    const QString convite = Reiniciar();
    TSaleMenu &m = Tela();
    const QString venda = "Venda " + QString::number(v) + " retomada: " + c.resta;
    EXPECT_EQ(Venda(), v) << c.nome;
    EXPECT_EQ(convite, venda + ": pressione ESC e então F7 para finalizá-la.") << c.nome;
    EXPECT_TRUE(m.MemoLog->toPlainText().contains(venda + ": pressione F7 para finalizá-la."))
        << c.nome << "\n"
        << m.MemoLog->toPlainText().toStdString();
    EXPECT_EQ(Itens(), QStringList{"REFRIGERANTE|1|5,5|5,5"}) << c.nome;
    EXPECT_EQ(Mensagens(), QStringList{}) << c.nome;

    Ok();
    Digitar("56");
    EXPECT_EQ(Mensagens(), QStringList{"A venda " + QString::number(v) + " tem a NFC-e nº " +
                                       QString::number(c.numero) +
                                       ": seus itens não podem ser alterados. Pressione F7 para finalizá-la."})
        << c.nome;
    EXPECT_EQ(Venda(), v) << c.nome;
    EXPECT_EQ(Itens(), QStringList{"REFRIGERANTE|1|5,5|5,5"}) << c.nome;

    dialogs.ClearAsked();
    m.Chamadas.clear();
    QTest::keyClick(&m, Qt::Key_F7);
    EXPECT_EQ(Mensagens(), QStringList{}) << c.nome;
    EXPECT_EQ(m.Chamadas, QStringList{"TrocoClick"}) << c.nome;
    EXPECT_EQ(Venda(), v) << c.nome;
    EXPECT_EQ(PagamentosDe(v), QStringList{"DINHEIRO|50"}) << c.nome << ": the payments typed before";
    EXPECT_EQ(De(v, "Status, NumNFCE, ChaveNFE, TotalGeral, Data, QuemAtende, Transmitido"), antes) << c.nome;
    // The next case on a sale of its own (F5 leaves this one as it is).
    m.AbrirNovaVenda();
  }
}

// F5 over a sale holding an NFC-e number or a document file leaves it whole and says why: the authority may
// hold that document.
TEST_F(VendaTest, ANewSaleLeavesASaleHoldingANumberOrADocumentAsItIs) {
  Vender();
  TSaleMenu &m = Tela();
  struct {
    const char *nome, *status;
    int numero;
    const char *arquivo;
  } casos[] = {
      {"a number claimed, the builder stopped", "Efetuada", 7, ""},
      {"a document file sent, its record failed", "NFCE FATURADA", 8, "nfce-8.xml"},
  };
  for (const auto &c : casos) {
    const int v = VendaParada("Status = :PAR1, NumNFCE = :PAR2, LocalXML2 = :PAR3",
                              {QString(c.status), c.numero, *c.arquivo ? ArquivoXml(c.arquivo) : QString()});
    const QString antes = De(v, "Status, NumNFCE, LocalXML2, TotalGeral, Transmitido");
    dialogs.ClearAsked();
    Ok();
    QTest::keyClick(m.DBEdit6, Qt::Key_F5);
    EXPECT_EQ(Mensagens(),
              QStringList{"A venda " + QString::number(v) + " tem a NFC-e nº " + QString::number(c.numero) +
                          ": seus itens não podem ser excluídos. Pressione F7 para finalizá-la."})
        << c.nome;
    EXPECT_EQ(Venda(), v) << c.nome;
    EXPECT_EQ(Itens(), QStringList{"REFRIGERANTE|1|5,5|5,5"}) << c.nome;
    EXPECT_EQ(De(v, "Status, NumNFCE, LocalXML2, TotalGeral, Transmitido"), antes) << c.nome;
    EXPECT_EQ(PagamentosDe(v), QStringList{"DINHEIRO|50"}) << c.nome;
    EXPECT_TRUE(Linhas("select movimento from TabMovimento where movimento like '%comanda: " +
                       QString::number(v) + "%'")
                    .isEmpty())
        << c.nome;
    m.AbrirNovaVenda();
  }
}

// Tables and pre-sales are shared: one another till received after this till read it is left as that till
// wrote it, and this till's F7 moves on to a sale of its own.
TEST_F(VendaTest, F7OverATableOrAPreSaleAnotherTillReceivedWritesNothing) {
  Vender();
  TSaleMenu &m = Tela();
  TADOConnection outro;
  outro.SetConnectionString(Link());
  outro.Open();
  const QDateTime aberta(QDate::currentDate(), QTime(8, 0));
  for (const char *status : {"Aberta", "Rascunho"}) {
    Executar(
        "insert into Venda (Data, Cliente, Status, Mesa, TotalGeral, QuemAtende) values (:PAR1, "
        "'CONSUMIDOR', "
        ":PAR2, '5', 12.5, 'OUTRO')",
        {aberta, QString(status)});
    const int v = Linhas("select max(Codigo) from Venda").front().toInt();
    Executar(
        "insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal) values "
        "(:PAR1, '1', 'PASTEL', 1, 12.5, 12.5)",
        {v});
    Executar(
        "insert into pagamentos (NumVenda, FormaPGTO, Valor, Tipo) values (:PAR1, 'DINHEIRO', 0, 'VISTA')",
        {v});
    TDM1::Reopen(DM().Venda, "select * from Venda where Codigo = :PAR1", {v});
    m.SQL();
    m.LBVerifica->setText("0");

    // The other till receives it meanwhile.
    outro.Execute("update pagamentos set Valor = 20 where NumVenda = :PAR1", {v});
    outro.Execute(
        "update Venda set Status = 'Faturada', Transmitido = 'Não', Mesa = '', QuemAtende = 'MARIA' where "
        "Codigo = :PAR1",
        {v});
    const QString recebida = De(v, "Status, Transmitido, Mesa, QuemAtende, Data, TotalGeral");

    m.Chamadas.clear();
    dialogs.ClearAsked();
    Ok();
    QTest::keyClick(&m, Qt::Key_F7);
    EXPECT_EQ(Mensagens(), QStringList{"A venda " + QString::number(v) + " foi recebida em outro caixa."})
        << status;
    EXPECT_TRUE(m.Chamadas.isEmpty()) << status << ": the payment window is not opened";
    EXPECT_EQ(De(v, "Status, Transmitido, Mesa, QuemAtende, Data, TotalGeral"), recebida) << status;
    EXPECT_EQ(PagamentosDe(v), QStringList{"DINHEIRO|20"}) << status;
    EXPECT_NE(Venda(), v) << status;
    EXPECT_EQ(DaVenda("Status, QuemAtende, Transmitido"), "Efetuada|ADMIN|")
        << status << ": a sale of its own";
  }
}

// F5 asks its permission first and reads the sale's state again in the statement that deletes: a sale another till
// received, or took into its payment, while the password was being typed keeps its items, and the cashier is told.
TEST_F(VendaTest, F5AfterItsPermissionDialogDeletesNothingOfASaleChangedMeanwhile) {
  Produto("REFRIGERANTE", "7891000100103", "55", "5.50");
  Vender("MARIA");
  struct {
    const char *nome, *outroCaixa, *aviso;
  } casos[] = {
      {"received", "update Venda set Status = 'Faturada', Transmitido = 'Não' where Codigo = :PAR1",
       " foi recebida em outro caixa."},
      {"in the other till's payment",
       "insert into VendaEmPagamento (CodigoVenda, Caixa, Maquina, Pasta, Desde) values (:PAR1, 'ffff', 'CAIXA2', "
       "'/pdv/caixa2', CURRENT_TIMESTAMP)",
       " está sendo recebida em outro caixa (máquina CAIXA2, pasta /pdv/caixa2)."},
  };
  for (const auto &c : casos) {
    Digitar("55");
    const int v = Venda();
    ASSERT_EQ(Itens(), QStringList{"REFRIGERANTE|1|5,5|5,5"}) << c.nome;
    QueueModal([&, senha = Senha("GERENTE", "ger456")](QDialog &d) {
      Executar(c.outroCaixa, {v});
      return senha(d);
    });
    dialogs.ClearAsked();
    Ok(2);  // "Você não tem permissão…", and why nothing was deleted
    QTest::keyClick(Tela().DBEdit6, Qt::Key_F5);
    EXPECT_EQ(Mensagens(), (QStringList{"Você não tem permissão. Solicite a senha de um administrador",
                                        "A venda " + QString::number(v) + c.aviso}))
        << c.nome;
    EXPECT_EQ(Linhas("select count(*) from VendaDados where CodigoVenda = " + QString::number(v)), QStringList{"1"})
        << c.nome;
    EXPECT_TRUE(Linhas("select movimento from TabMovimento where movimento like '%comanda: " + QString::number(v) +
                       "%'")
                    .isEmpty())
        << c.nome << ": a deletion that did not happen is not logged";
    EXPECT_NE(Venda(), v) << c.nome << ": a sale of its own";
  }
}

// A sale holding its NFC-e number or document keeps the total, the note and the customer its document holds:
// every road of the sale screen that would change them says so in F5's words and writes nothing.
TEST_F(VendaTest, NoRoadChangesWhatTheNFCeOfASaleHolds) {
  Vender();
  TSaleMenu &m = Tela();
  m.AbrirDesconto = [](bool) { ADD_FAILURE() << "the discount window opened"; };
  const int v = VendaParada("Status = 'NFCE ENVIADA', NumNFCE = 34, ChaveNFE = :PAR1, LocalXML2 = :PAR2",
                            {QString("35261212345678000195650010000000341000000340"), ArquivoXml("nfce-34.xml")});
  // An amount of discount written after the document, as an older till left it: the recompute would take it off.
  Executar("update Venda set DescontoReal = 1 where Codigo = :PAR1", {v});
  TDM1::Reopen(DM().Venda, "select * from Venda where Codigo = :PAR1", {v});
  const QString antes = Tudo(v);
  const QString venda = "A venda " + QString::number(v) + " tem a NFC-e nº 34: ";
  struct {
    const char *nome;
    std::function<void()> estrada;
    const char *recusa;
  } casos[] = {
      {"Ctrl+D", [&] { QTest::keyClick(m.DBEdit6, Qt::Key_D, Qt::ControlModifier); }, "seu total não pode ser alterado"},
      {"Acrescentar valor", [&] { QTest::mouseClick(m.ButValor, Qt::LeftButton); },
       "seus itens não podem ser alterados"},
      {"F9", [&] { QTest::keyClick(&m, Qt::Key_F9); }, "seu total não pode ser alterado"},
      {"F1", [&] { QTest::keyClick(&m, Qt::Key_F1); }, "sua observação não pode ser alterada"},
      {"F10", [&] { QTest::keyClick(&m, Qt::Key_F10); }, "seu cliente não pode ser alterado"},
      {"F11", [&] { QTest::keyClick(&m, Qt::Key_F11); }, "seu cliente não pode ser alterado"},
  };
  for (const auto &c : casos) {
    dialogs.ClearAsked();
    Ok();
    c.estrada();
    EXPECT_EQ(Mensagens(), QStringList{venda + c.recusa + ". Pressione F7 para finalizá-la."}) << c.nome;
    EXPECT_EQ(Tudo(v), antes) << c.nome;
    EXPECT_EQ(Venda(), v) << c.nome;
    EXPECT_EQ(m.LbTotal->text(), "5,50") << c.nome;
  }
}

// A road that would put another sale on screen while this till's sale holds its NFC-e and awaits its payment
// stays on it and says how to finish it: the sale on screen and the file a restart reads keep naming it.
TEST_F(VendaTest, NoRoadLeavesASaleHoldingItsNFCeOffScreen) {
  Vender();
  TSaleMenu &m = Tela();
  Executar("insert into Venda (Data, Cliente, Status, Mesa, Valor5, Comanda, TotalGeral, QuemAtende) values "
           "(CURRENT_TIMESTAMP, 'JOAO', 'Aberta', '8', 8, '8', 7, 'OUTRO')");
  Executar("insert into Venda (Data, Cliente, Status, TotalGeral, QuemAtende) values (CURRENT_TIMESTAMP, 'ANA', "
           "'Rascunho', 7, 'OUTRO')");
  const int v = VendaParada("NumNFCE = 7");
  Reter(v, CaixaDaConexao(DM().Database).Chave, QDateTime::currentDateTime());  // as the payment that numbered it
  auto prevenda = [&] {
    QueueModal([](QDialog &d) {
      auto &p = static_cast<TFrmPrevenda &>(d);
      p.show();
      p.DBGrid1->setCurrentCell(0, 0);
      QTest::mouseClick(p.Button1, Qt::LeftButton);
      return p.result();
    });
    m.PageControl2->setCurrentIndex(1);
    QTest::mouseClick(m.ButPrevenda, Qt::LeftButton);
    m.PageControl2->setCurrentIndex(0);
  };
  struct {
    const char *nome;
    std::function<void()> estrada;
  } casos[] = {
      {"a table opened from the list",
       [&] {
         m.PageControl2->setCurrentWidget(m.PaginaMesas);
         m.PaginaMesas->DBCtrlGrid7->setCurrentCell(0, 0);
         QTest::mouseClick(m.PaginaMesas->SpeedAbrir, Qt::LeftButton);
       }},
      {"a comanda opened by its number",
       [&] {
         m.PageControl2->setCurrentWidget(m.PaginaMesas);
         QTest::mouseClick(m.PaginaMesas->SpeedAbreMesa, Qt::LeftButton);
       }},
      {"a pre-sale imported", prevenda},
      {"Ctrl+M", [&] { QTest::keyClick(m.DBEdit6, Qt::Key_M, Qt::ControlModifier); }},
  };
  for (const auto &c : casos) {
    dialogs.ClearAsked();
    Ok();
    c.estrada();
    m.PageControl2->setCurrentIndex(0);
    EXPECT_EQ(Mensagens(), QStringList{"A venda " + QString::number(v) + " tem a NFC-e nº 7: pressione F7 para "
                                       "finalizá-la."})
        << c.nome;
    EXPECT_EQ(Venda(), v) << c.nome;
    EXPECT_EQ(m.VendaNaTela(), v) << c.nome;
  }
  EXPECT_EQ(Linhas("select count(*) from Venda where Status = 'Aberta' or Status = 'Rascunho'"), QStringList{"2"});
}

// A start gives back, besides the sale its file names, every sale this till holds with an NFC-e number or document
// and no payment: the first on screen, the others named. Another till's hold is left to it.
TEST_F(VendaTest, TheStartGivesBackEverySaleThisTillHoldsWithItsNFCe) {
  Vender();
  TSaleMenu &m = Tela();
  const QString eu = CaixaDaConexao(DM().Database).Chave;
  const QDateTime t0 = QDateTime::currentDateTime().addSecs(-600);
  const int primeira = VendaParada("NumNFCE = 34");
  Reter(primeira, eu, t0);
  m.AbrirNovaVenda();
  const int segunda = VendaParada("Status = 'NFCE ENVIADA', NumNFCE = 35, ChaveNFE = :PAR1",
                                  {QString("35261212345678000195650010000000351000000350")});
  Reter(segunda, eu, t0.addSecs(60));
  m.AbrirNovaVenda();
  Executar("insert into Venda (Data, Cliente, Status, TotalGeral, NumNFCE) values (CURRENT_TIMESTAMP, 'ANA', "
           "'Efetuada', 7, 36)");
  const int doOutro = Linhas("select max(Codigo) from Venda").front().toInt();
  Reter(doOutro, "ffff", t0);
  m.AbrirNovaVenda();  // the file names an empty sale

  const QString convite = Reiniciar();
  EXPECT_EQ(Venda(), primeira);
  EXPECT_TRUE(convite.startsWith("Venda " + QString::number(primeira) + " retomada: tem o número de NFC-e 34 reservado"))
      << convite.toStdString();
  const QString log = Tela().MemoLog->toPlainText();
  EXPECT_TRUE(log.contains("Venda " + QString::number(segunda) + " também espera o pagamento de sua NFC-e nº 35: "
                           "finalize a venda " + QString::number(primeira) + " e ela voltará à tela."))
      << log.toStdString();
  EXPECT_FALSE(log.contains("Venda " + QString::number(doOutro))) << log.toStdString();
  EXPECT_EQ(Linhas("select CodigoVenda, Caixa = '" + eu + "' from VendaEmPagamento order by CodigoVenda"),
            (QStringList{QString::number(primeira) + "|1", QString::number(segunda) + "|1",
                         QString::number(doOutro) + "|0"}));
  EXPECT_EQ(Itens(), QStringList{"REFRIGERANTE|1|5,5|5,5"});
}

}  // namespace
