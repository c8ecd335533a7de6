// The order-command window (F3): commands into the selected item or as items of their own, the list kept.
#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "app/frm_comandos.h"
#include "data/dm1.h"
#include "orders/commands.h"
#include "orders_fixture.h"
#include "platform/program_files.h"

namespace {

class OrderCommandsTest : public OrdersTest {
 protected:
  void SetUp() override {
    Executar("delete from Comandos");
    Executar("insert into Comandos (Comando, Valor, ordenacao) values ('SEM CEBOLA', 2, 1)");
    Executar("insert into Comandos (Comando, Valor, ordenacao) values ('BEM PASSADO', 3, 2)");
    Executar("insert into Comandos (Comando, Valor, ordenacao) values ('EMBALAGEM', 3.5, 3)");
    Executar("insert into Comandos (Comando, Valor, ordenacao) values ('A PARTE', 0, 3)");
  }
  void Item(const QString &descricao, double quant, double unit, const QString &local = {}) {
    Executar("insert into VendaDados (CodigoVenda, Descricao, Quant, ValorUnit, ValorTotal, Local) values "
             "(:PAR1, :PAR2, :PAR3, :PAR4, :PAR5, :PAR6)",
             {Venda(), descricao, quant, unit, quant * unit, local});
    Tela().SQL();
    Tela().DBGrid1->setCurrentCell(Tela().DBGrid1->rowCount() - 1, 0);  // the operator selects the new item
  }
  // F3 with the commands `linhas` selected and "Incluir no produto" as given, then OK (or Enter).
  void Comandos(const QList<int> &linhas, bool incluir, bool enter = false) {
    QueueModal([=](QDialog &d) {
      auto &c = dynamic_cast<TFrmComandos &>(d);
      c.FormShow();
      c.CheckBox1->setChecked(incluir);
      for (int l : linhas)
        c.DBGrid1->selectionModel()->select(c.DBGrid1->model()->index(l, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
      if (enter)
        QTest::keyClick(c.DBGrid1, Qt::Key_Return);
      else
        c.SpeedButton2Click();
      const int r = c.result();
      if (c.isVisible()) c.reject();
      return r;
    });
    Tela().ComandosClick();
  }
};

TEST_F(OrderCommandsTest, CommandsIncludedIntoTheItemGrowItsTotalAndQuantity) {
  Vender();
  Item("X-BURGER", 1, 10);
  Comandos({1, 0}, true);
  EXPECT_EQ(ItensCompletos(), QStringList{"X-BURGER|1,5|10|15| - SEM CEBOLA - BEM PASSADO"})
      << "in list order, whatever the selection order";
  EXPECT_EQ(Linhas("select TotalGeral from Venda where Codigo = " + QString::number(Venda())), QStringList{"15"});

  Item("BATATA", 1, 0);
  Ok();
  Comandos({0}, true);
  EXPECT_EQ(Ultima(), "Não é possível incluir comandos em um item sem valor unitário");
  EXPECT_EQ(ItensCompletos().last(), "BATATA|1|0|0|") << "untouched";

  Item("SUCO", 1, 5, "*");
  Ok();
  Comandos({0}, true, true);
  EXPECT_EQ(Ultima(), "Você não pode adicionar comandos em um item já impresso");
  EXPECT_EQ(ItensCompletos().last(), "SUCO|1|5|5|");
}

TEST_F(OrderCommandsTest, CommandsAddedAsItemsAskTheirQuantity) {
  Vender();
  const int produto = Produto("X-BURGER", "789", "12", "10");
  TDM1::Reopen(DM().CadProd, "Select * from Cad_prod where Indice =:PAR1", {produto});  // the product looked up
  dialogs.QueueInput("2");
  Comandos({3}, false);
  EXPECT_EQ(ItensCompletos().last(), "EMBALAGEM|2|3,5|7|(IA)");
  EXPECT_EQ(Linhas("select CodigoProduto from VendaDados where Descricao = 'EMBALAGEM'"),
            QStringList{QString::number(produto)})
      << "under the product last looked up";
  EXPECT_TRUE(Mensagens().contains("Digite a quantidade desse item"));

  const int antes = ItensCompletos().size();
  Comandos({}, false);
  EXPECT_EQ(ItensCompletos().size(), antes) << "nothing selected: nothing added";

  Executar("update Venda set Transmitido = 'Sim' where Codigo = :PAR1", {Venda()});
  Ok();
  Comandos({0}, false);
  EXPECT_EQ(Ultima(), "Comanda em status de transmição");
  EXPECT_EQ(ItensCompletos().size(), antes);
}

TEST_F(OrderCommandsTest, TheListIsFilteredEditedWithTheRightAndTheSingleCommand) {
  Vender();
  Item("X-BURGER", 2, 10);
  WriteValueFile("Marca.txt", "");
  Executar("update Cad_usu set IndicesParcelas = 'Não'");
  DM().Usuario.Close();
  DM().Usuario.Open();
  DM().Usuario.Locate("Usuario", "ADMIN");
  QueueModal([&](QDialog &d) -> int {
    auto &c = dynamic_cast<TFrmComandos &>(d);
    c.FormShow();
    EXPECT_TRUE(c.CheckBox1->isChecked()) << "Marca.txt";
    EXPECT_EQ(c.DBGrid1->rowCount(), 4);
    EXPECT_EQ(c.DBGrid1->item(3, 1)->text(), "EMBALAGEM") << "ties by text";
    EXPECT_FALSE(c.DBGrid1->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(c.DBGrid1->item(0, 0)->flags() & Qt::ItemIsEditable);
    QTest::keyClicks(c.Edit1, "%");
    EXPECT_EQ(c.DBGrid1->rowCount(), 0) << "a percent sign is matched as itself";
    c.Edit1->clear();
    QTest::keyClicks(c.Edit1, "pass");
    EXPECT_EQ(c.DBGrid1->rowCount(), 1);
    c.DBGrid1->item(0, 0)->setText("9");
    c.Edit1->clear();
    c.Edit1KeyUp();
    EXPECT_EQ(c.DBGrid1->item(3, 1)->text(), "BEM PASSADO");
    c.DBGrid1->setCurrentCell(0, 1);
    c.DBGrid1CellClick(true);
    return int(QDialog::Accepted);
  });
  Tela().ComandosClick();
  EXPECT_EQ(ItensCompletos(), QStringList{"X-BURGER|2|12|24| - SEM CEBOLA"}) << "the single command raises the price";

  Executar("update Cad_usu set IndicesParcelas = 'Sim'");
  DM().Usuario.Close();
  DM().Usuario.Open();
  DM().Usuario.Locate("Usuario", "ADMIN");
  QueueModal([&](QDialog &d) -> int {
    auto &c = dynamic_cast<TFrmComandos &>(d);
    c.FormShow();
    c.DBGrid1->item(0, 1)->setText("sem sal é ótimo");
    c.DBGrid1->item(0, 2)->setText("1,25");
    c.DBGrid1->setCurrentCell(0, 1);
    c.DBGrid1CellClick(false);
    return int(QDialog::Accepted);
  });
  Tela().ComandosClick();
  EXPECT_EQ(Linhas("select Comando, Valor from Comandos where ordenacao = 1"), QStringList{"SEM SAL é óTIMO|1,25"});
  EXPECT_EQ(ItensCompletos().last(), "SEM SAL é óTIMO|1|1,25|1,25|(A)");
}

TEST_F(OrderCommandsTest, TheKeyboardButtonStartsOnlyAConfiguredProgram) {
  TFrmComandos janela(Tela().Pedidos());
  Ok();
  janela.SpeedTecClick();
  EXPECT_EQ(Ultima(), "Nenhum teclado virtual configurado. Indique o programa do teclado em Teclado.txt.");
  WriteValueFile("Teclado.txt", "/bin/true");
  dialogs.ClearAsked();
  janela.SpeedTecClick();
  EXPECT_TRUE(Mensagens().isEmpty());
}

TEST_F(OrderCommandsTest, TheColumnCaptionsReadWholeInTheGridsLargeType) {
  TEstiloDoCaixa estilo;
  TFrmComandos janela(Tela().Pedidos());
  janela.show();
  QHeaderView *cabecalho = janela.DBGrid1->horizontalHeader();
  for (int c = 0; c < janela.DBGrid1->columnCount(); ++c)
    EXPECT_GE(janela.DBGrid1->columnWidth(c), cabecalho->sectionSizeHint(c))
        << janela.DBGrid1->horizontalHeaderItem(c)->text().toStdString();
  EXPECT_LE(cabecalho->length(), janela.DBGrid1->viewport()->width()) << "all three on view";
}

}  // namespace
