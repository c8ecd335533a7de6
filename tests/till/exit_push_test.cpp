// The push on exit: sales, items, payments and stock written into the central database, one transaction a sale.
#include "till/exit_push.h"

#include <QDateTime>
#include <thread>
#include <utility>

#include "central_fixture.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

namespace {

// Each test seeds rows in a shop database and a central one, runs the push and compares the rows
// of both as texts joined with '|'. The constructor gives the office one product and one lot, so
// the stock figures expected later are worked out from those numbers. A run reports through its
// result, the lines gathered in status and the Transmitido flag of each shop sale, which decides
// what a later push picks up. Several tests push twice to show that a sale sent is not sent again
// and that one left behind still can be.
class ExitPush : public CentralTest {
 protected:
  // The branch column and QuantCD add up to the total, 10 + 5 = 15, so a sale of 3 must lower both
  // the branch figure and the total. The lot refers to product 1, which relies on this product
  // being the first row inserted.
  ExitPush() {
    // The office's product: 10 in this till's column (the administrator's QuantFilial01).
    ExecCentral("insert into Cad_prod (Descricao, QuantFilial01, QuantCD, QtdEstoque) values ('ARROZ TIPO 1 5KG', 10, 5, 15)");
    ExecCentral("insert into lotes (IDProduto, Lote, Quant) values (1, 'L1', 8)");
  }
  // Every call builds a new TEnvioFinal, so one push carries nothing over to the next. The options
  // must be set before Executar runs. Status lines are appended, so a test that compares the whole
  // list clears it first.
  TFimPush Push(bool filiais = false) {
    TEnvioFinal push(DM());
    push.ApenasFiliais = filiais;
    push.Status = [this](const QString &s) { status << s; };
    return push.Executar();
  }
  QStringList status;
};

TEST_F(ExitPush, WritesTheSaleItsItemsPaymentsAndStock) {
  // The total matches the items: 3 x 28.9 + 22 = 108.7.
  const int venda = VendaLocal("Faturada", QString::fromUtf8("Não"),
                               {{"ARROZ TIPO 1 5KG", 3, 28.9}, {"X-SALADA", 1, 22}}, 108.7);
  // Naming the lot on the item ties the sale to the office's lot, which must then fall along with
  // the product's stock.
  ExecLoja("update VendaDados set Lote = 'L1' where CodigoVenda = :PAR1 and Descricao = 'ARROZ TIPO 1 5KG'", {venda});
  // The mark is set by hand on this row only. It must arrive as it stands, while the same product
  // in the pre-sale arrives without one.
  ExecLoja("update VendaDados set Estoque = '*' where CodigoVenda = :PAR1 and Descricao = 'X-SALADA'", {venda});
  // A pre-sale as the payment window leaves it: "Rascunho", nothing written in Transmitido.
  const int rascunho = VendaLocal("Rascunho", QVariant(), {{"X-SALADA", 1, 22}});
  // Its flag says "Não" like that of the sale to be sent, so the status alone has to keep it back.
  const int cancelada = VendaLocal("NFCE CANCELADA", QString::fromUtf8("Não"), {{"X-SALADA", 1, 22}});
  // Stopped after its NFC-e was built, before its payment's transaction: not the office's until finished.
  const int parada = VendaLocal("NFCE FATURADA", QVariant(), {{"X-SALADA", 1, 22}});
  // Pre-sales whose payment has begun: a number claimed, another till's hold.
  const int numerada = VendaLocal("Rascunho", QVariant(), {{"X-SALADA", 1, 22}});
  ExecLoja("update Venda set NumNFCE = 7 where Codigo = :PAR1", {numerada});
  const int retida = VendaLocal("Rascunho", QVariant(), {{"X-SALADA", 1, 22}});
  ExecLoja(
      "insert into VendaEmPagamento (CodigoVenda, Caixa, Maquina, Pasta, Desde) values (:PAR1, 'c2', "
      "'CAIXA2', '/pdv/caixa2', :PAR2)",
      {retida, QDateTime::currentDateTime()});
  // An ASSERT, because the table checks below mean nothing if the run did not finish.
  ASSERT_EQ(Push(), TFimPush::fpConcluido);

  // The central codes are expected as the literals 1 and 2, while the shop's codes stay in
  // variables. Items and payments are checked against the central ones.
  QStringList vendas = Central("select Codigo, Status from Venda order by Codigo");
  ASSERT_EQ(vendas, QStringList({"1|Faturada", "2|Rascunho"}));
  EXPECT_EQ(Central("select CodigoVenda, Descricao, Estoque from VendaDados order by CodigoItem"),
            QStringList({"1|ARROZ TIPO 1 5KG|*", "1|X-SALADA|*", "2|X-SALADA|"}))
      << "a product the office does not have moves no stock";
  EXPECT_EQ(Central("select NumVenda, FormaPGTO, Valor from pagamentos order by ID"),
            QStringList({"1|DINHEIRO|108,7", "2|DINHEIRO|10"}))
      << "payments of value 0 stay behind";
  // 10 - 3 = 7 in the branch column and 15 - 3 = 12 in the total.
  EXPECT_EQ(Central("select QuantFilial01, QtdEstoque from Cad_prod"), QStringList{"7|12"});
  EXPECT_EQ(Central("select Tipo, EstAnterior, Quant, EstAtual, Produto from HistoricoEstoques"),
            QStringList{"Saida|15|3|7|ARROZ TIPO 1 5KG"});
  EXPECT_EQ(Central("select Codigo, Estoque, Tipo, Quant, Justificativa, Usuario from LancamentosEstoques"),
            QStringList{QString::fromUtf8("1|QuantFilial01|Saida|3|VENDA EFETUADA NÚMERO: \"1\"|Remoto")});
  // The lot falls by the same quantity: 8 - 3 = 5.
  EXPECT_EQ(Central("select Quant from lotes"), QStringList{"5"});
  EXPECT_EQ(Central("select quant, filial from TabEstoqueLojas"), QStringList{"30|MATRIZ"})
      << "the branch row takes the shop's own stock";
  EXPECT_EQ(Loja("select Codigo, Transmitido from Venda where Codigo in (:PAR1, :PAR2, :PAR3) order by Codigo",
                 {venda, rascunho, cancelada}),
            QStringList({QString("%1|Sim").arg(venda), QString("%1|Sim").arg(rascunho),
                         QString::fromUtf8("%1|Não").arg(cancelada)}));
  EXPECT_TRUE(status.contains(QString("Venda: %1 registrado com sucesso").arg(venda)));
  // A null flag reads back as an empty text. The three sales stay unmarked, so a later push can
  // still take them once they are finished.
  EXPECT_EQ(
      Loja("select Transmitido from Venda where Codigo in (:PAR1, :PAR2, :PAR3)", {parada, numerada, retida}),
      (QStringList{"", "", ""}));

  // The two sales sent are now flagged and the other four are not eligible, so the second run has
  // nothing to do and says only that.
  status.clear();
  ASSERT_EQ(Push(), TFimPush::fpNadaEncontrado);
  EXPECT_EQ(status, QStringList{"Nada encontrado"});
}

// Another till takes a pre-sale up while the push writes it: nothing of it reaches the office, and it stays
// the shop's until a later push sends it as it stands then.
TEST_F(ExitPush, APreSaleAnotherTillTakesUpMeanwhileStaysBehind) {
  const int rascunho = VendaLocal("Rascunho", QVariant(), {{"ARROZ TIPO 1 5KG", 3, 28.9}});
  // A connection of its own to the same shop file, so its update counts as another till's write
  // and not as part of the push's own work.
  TADOConnection outro("caixa2");
  outro.SetConnectionString(
      QStringLiteral("Provider=%1;Data Source=%2")
          .arg(TADOConnection::EmbeddedProvider, QString::fromStdString((dir / "pdv.db").string())));
  outro.Open();
  // Built here and not through Push, because the Status handler has to act in the middle of the
  // run.
  TEnvioFinal push(DM());
  bool importada = false;
  // The handler runs inside Executar, once an item has been written and before the sale is
  // finished. std::exchange is reached only when the prefix matches and lets the update through
  // once, at the first such message.
  push.Status = [&](const QString &s) {
    status << s;
    // The pre-sale imported on the other till, as its list does it.
    if (s.startsWith("Produto incluido na venda: ") && !std::exchange(importada, true))
      outro.Execute("update Venda set QuemAtende = 'MARIA', Data = :PAR1 where Codigo = :PAR2",
                    {QDateTime::currentDateTime(), rascunho});
  };
  // A sale given up does not fail the run. It is told in a status line only.
  ASSERT_EQ(push.Executar(), TFimPush::fpConcluido);
  EXPECT_TRUE(status.contains(
      QString("Venda: %1 não enviada: A venda %1 foi alterada em outro caixa.").arg(rascunho)))
      << status.join("\n").toStdString();
  // Three counts in one text: no sale, no item and the branch stock still at 10, so the item
  // already written was taken back.
  EXPECT_EQ(
      Central("select (select count(*) from Venda) || '|' || (select count(*) from VendaDados) || '|' || "
              "(select QuantFilial01 from Cad_prod)"),
      QStringList{"0|0|10"});
  EXPECT_EQ(Loja("select Transmitido, QuemAtende from Venda where Codigo = :PAR1", {rascunho}),
            QStringList{"|MARIA"});

  status.clear();
  ASSERT_EQ(Push(), TFimPush::fpConcluido);
  // The later push sends the row as the other till left it, with the new attendant.
  EXPECT_EQ(Central("select QuemAtende from Venda"), QStringList{"MARIA"});
  EXPECT_EQ(Loja("select Transmitido from Venda where Codigo = :PAR1", {rascunho}), QStringList{"Sim"});
}

TEST_F(ExitPush, BranchStockOnlyReportsTheShopStock) {
  VendaLocal("Faturada", QString::fromUtf8("Não"), {{"ARROZ TIPO 1 5KG", 3, 28.9}});
  // The row already exists with a figure that differs from the shop's, so the test shows it
  // replaced and not added to: 30, not 129.
  ExecCentral("insert into TabEstoqueLojas (idprod, quant, filial) values (1, 99, 'MATRIZ')");
  ASSERT_EQ(Push(true), TFimPush::fpConcluido);
  // In this mode the sale of 3 leaves the branch column at 10 and writes no stock entry.
  EXPECT_EQ(Central("select QuantFilial01 from Cad_prod"), QStringList{"10"});
  EXPECT_EQ(Central("select quant from TabEstoqueLojas"), QStringList{"30"});
  EXPECT_EQ(Central("select count(*) from LancamentosEstoques"), QStringList{"0"});
}

TEST_F(ExitPush, AFailureInsideASaleLeavesNothingAndTheRetryDuplicatesNothing) {
  const int venda = VendaLocal("Faturada", QString::fromUtf8("Não"), {{"ARROZ TIPO 1 5KG", 3, 28.9}});
  // In SQLite raise(abort) undoes only the failing insert and leaves the transaction open. The
  // zeros expected below therefore depend on the push rolling the whole sale back.
  ExecCentral("create trigger recusa before insert on pagamentos begin select raise(abort, 'pagamento recusado'); end");
  ASSERT_EQ(Push(), TFimPush::fpConcluido);
  EXPECT_EQ(Central("select (select count(*) from Venda) || '|' || (select count(*) from VendaDados) || '|' || "
                    "(select count(*) from LancamentosEstoques) || '|' || (select QuantFilial01 from Cad_prod)"),
            QStringList{"0|0|0|10"});
  // The flag is still "Não", which is what lets the next push pick the sale up.
  EXPECT_EQ(Loja("select Transmitido from Venda where Codigo = :PAR1", {venda}),
            QStringList{QString::fromUtf8("Não")});
  ExecCentral("drop trigger recusa");
  ASSERT_EQ(Push(), TFimPush::fpConcluido);
  EXPECT_EQ(Central("select count(*) from Venda"), QStringList{"1"});
  // One movement only, 10 - 3 = 7. Had the failed attempt left its movement behind, this would
  // read 4.
  EXPECT_EQ(Central("select QuantFilial01 from Cad_prod"), QStringList{"7"});
}

// One item whose product code cannot be read as a number holds back its whole sale, so the office
// never gets a sale with items left out. The run itself still ends as completed.
TEST_F(ExitPush, AProductCodeThatIsNoNumberFailsItsSale) {
  const int venda = VendaLocal("Faturada", QString::fromUtf8("Não"), {{"ARROZ TIPO 1 5KG", 3, 28.9}});
  ExecLoja("update VendaDados set CodigoProduto = 'A1' where CodigoVenda = :PAR1", {venda});
  ASSERT_EQ(Push(), TFimPush::fpConcluido);
  EXPECT_EQ(Central("select count(*) from Venda"), QStringList{"0"});
  EXPECT_EQ(Loja("select Transmitido from Venda where Codigo = :PAR1", {venda}),
            QStringList{QString::fromUtf8("Não")});
}

// Both tills hold the same five sales of one unit and push in parallel, so the office must end
// with ten entries and ten units less.
TEST_F(ExitPush, TwoTillsPushingAtOnceDrawDistinctEntryCodes) {
  // A second till: its own shop file, the same central database.
  const QString outraLoja = QString::fromStdString((dir / "loja2.db").string());
  ASSERT_TRUE(std::filesystem::copy_file(dir / "pdv.db", dir / "loja2.db"));
  for (int i = 0; i < 5; ++i)
    VendaLocal("Faturada", QString::fromUtf8("Não"), {{"ARROZ TIPO 1 5KG", 1, 28.9}});
  // The fixture's data module is dropped before its file is copied, and from here on the test
  // reads the central database only.
  dm.reset();
  // copy_file without options refuses an existing target, so the earlier copy, made before the
  // five sales, has to go first.
  std::filesystem::remove(dir / "loja2.db");
  std::filesystem::copy_file(dir / "pdv.db", dir / "loja2.db");
  // Each thread opens its own data module, so no connection is shared between threads. Only the
  // shop file differs; both read the same link file for the central database.
  auto pushar = [&](const QString &loja) {
    TDM1 till(QStringLiteral("Provider=%1;Data Source=%2").arg(TADOConnection::EmbeddedProvider, loja),
              "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
    // Puts the user dataset on the administrator, whose stock column is QuantFilial01.
    till.Usuario.Locate("Tipo", "Administrador");
    TEnvioFinal(till).Executar();
  };
  std::thread a(pushar, QString::fromStdString((dir / "pdv.db").string()));
  std::thread b(pushar, outraLoja);
  // Both threads must have ended before the central tables are read.
  a.join();
  b.join();
  // Ten rows, ten distinct codes, from 1 to 10: no code drawn twice and none skipped.
  EXPECT_EQ(Central("select count(*), count(distinct Codigo), min(Codigo), max(Codigo) from LancamentosEstoques"),
            QStringList{"10|10|1|10"});
  // 10 - 2 x 5 x 1 = 0. If one till overwrote the other's update, some stock would be left.
  EXPECT_EQ(Central("select QuantFilial01 from Cad_prod"), QStringList{"0"});
}

}  // namespace
