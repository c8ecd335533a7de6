// The sale this till has on screen is the only one a new sale clears: a restart gives it back, and neither the
// start, the reopening of the shift nor a second program of the folder touches another sale's items.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTest>

#include "app/frm_menu.h"
#include "app/venda_do_caixa.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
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
  void Reiniciar(bool telaFundo = false) {
    tela.reset();
    dm.reset();
    TSaleMenu &m = Tela();
    m.ComTelaFundo = telaFundo;
    if (telaFundo)
      QueueModal([](QDialog &d) {
        d.show();
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
      });
    Iniciar();
    // The idle window's hand-over waits for the screen's activation.
    m.FormActivate();
    QCoreApplication::processEvents();
  }
  void Iniciar() {
    TSaleMenu &m = Tela();
    ASSERT_TRUE(DM().Usuario.Locate("Usuario", "ADMIN"));
    m.DefinirOperador("ADMIN", DM().Usuario.FieldByName("vendedor").AsString(),
                      DM().Usuario.FieldByName("Filial").AsString());
    Ok();  // "Encontrado caixa aberto…"
    m.FormShow();
    m.show();
    m.activateWindow();
    m.CHLeitor->setChecked(true);
    dialogs.ClearAsked();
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
  TVendaDoCaixa primeiro;
  ASSERT_TRUE(primeiro.Reservar());
  ASSERT_EQ(primeiro.Gravada(), venda);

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
  EXPECT_EQ(primeiro.Gravada(), venda) << "the first program's file is left as it was";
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

}  // namespace
