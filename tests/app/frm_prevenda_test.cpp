// Pre-sales: import as the sale in progress, and the purge with its right and its audit line.
#include "app/frm_prevenda.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "data/dm1.h"
#include "sale_fixture.h"

namespace {

class PrevendaTest : public SaleTest {
 protected:
  int Rascunho(const QString &cliente, const QDateTime &data) {
    Executar("insert into Venda (Data, Cliente, Status, TotalGeral, QuemAtende) values (:PAR1, :PAR2, 'Rascunho', 12.5, "
             "'OUTRO')",
             {data, cliente});
    const int codigo = DM().Database.ExecuteScalar("select max(Codigo) from Venda").toInt();
    Executar("insert into VendaDados (CodigoVenda, Descricao, Quant, ValorUnit, ValorTotal) values (:PAR1, 'ITEM', 1, "
             "12.5, 12.5)",
             {codigo});
    return codigo;
  }
  // "Importar pré-venda" with the window driven by `passos`.
  void Abrir(std::function<void(TFrmPrevenda &)> passos) {
    QueueModal([passos](QDialog &d) {
      auto &p = static_cast<TFrmPrevenda &>(d);
      p.show();
      passos(p);
      const int r = p.result();
      p.hide();
      return r;
    });
    Tela().ButPrevendaClick();
  }
};

TEST_F(PrevendaTest, ImportMakesThePreSaleTheSaleInProgressAndKeepsItInTheList) {
  Vender("MARIA");
  const QDateTime ontem = QDateTime::currentDateTime().addDays(-1);
  Rascunho("PRIMEIRO", ontem);
  const int segundo = Rascunho("SEGUNDO", ontem);
  Abrir([](TFrmPrevenda &p) {
    ASSERT_EQ(p.DBGrid1->rowCount(), 2);
    p.DBGrid1->setCurrentCell(1, 0);
    QTest::mouseClick(p.Button1, Qt::LeftButton);
  });
  EXPECT_EQ(Venda(), segundo);
  EXPECT_EQ(Itens(), QStringList{"ITEM|1|12,5|12,5"});
  const QStringList l = Linhas("select Status, QuemAtende, Data from Venda where Codigo = " + QString::number(segundo));
  ASSERT_EQ(l.size(), 1);
  EXPECT_TRUE(l.first().startsWith("Rascunho|MARIA|" + QDate::currentDate().toString("dd/MM/yyyy")));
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
  Ok();
  Abrir([](TFrmPrevenda &p) { QTest::mouseClick(p.Button1, Qt::LeftButton); });
  EXPECT_EQ(Mensagens(), QStringList{"Você deve possuir alguma pré-venda para importar"});
  Executar("update Venda set Status = 'Rascunho' where Codigo = :PAR1", {r});

  // The operator has no right: the password of an operator without it is refused, nothing deleted.
  dialogs.QueueAnswer(DialogResult::Ok);
  Ok(2);
  Abrir([&](TFrmPrevenda &p) {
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
  EXPECT_EQ(Linhas("select count(*) from HistoricoSistema where Historico = 'O USUÁRIO: MARIA EXCLUIU TODAS AS VENDAS "
                   "EM RASCUNHO'"),
            QStringList{"1"});
}

}  // namespace
