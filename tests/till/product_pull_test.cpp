// The pull at start-up: groups from the central database, products from dspProduto, and its failure log.
#include "till/product_pull.h"

#include <QDate>

#include "central_fixture.h"
#include "data/dm1.h"
#include "platform/db/data_link.h"
#include "platform/db/dataset.h"
#include "platform/program_files.h"

namespace {

// Each test prepares the central groups or the JSON catalogue that the test server hands out, runs
// the pull and reads the result back from the shop database. Puxar makes the connection, hands it
// to the pull and runs it with the chosen options, so the catalogue must be set before it is
// called. The correction of tax codes is tested directly on an open record. The failure tests read
// the result code and LogSinc.txt, where each failed run leaves a line.
class ProductPull : public CentralTest {
 protected:
  // The link is declared before the pull that receives it, so it is destroyed after it. Both are
  // new at each call; only the status lines add up.
  TFimPull Puxar(TOpcoesPull opcoes = {}) {
    TDataSnapConnection link;
    link.CABundle = "";
    TPullProdutos pull(DM(), link, {QString::fromStdString(server.Host()), QString::number(server.Port())});
    pull.Status = [this](const QString &s) { status << s; };
    Ligar(link);
    return pull.Executar(opcoes);
  }
  QStringList status;
};

// One central product as the provider serves it: the shop's REFRIGERANTE with other values.
std::string Refri(const std::string &extra) {
  // The object is left open so that more fields can be spliced in before the closing brace. The
  // extra text must therefore be empty or begin with a comma.
  return R"({"Descricao":"REFRIGERANTE LATA 350ML","CodBarras":"7890000000017","PrecoVendaVarR":5.5,"NCM":"21069090",)"
         R"("CFOP":"5102","CSOSN":"csosn102")" +
         extra + "}";
}

TEST_F(ProductPull, GroupsAreAddedAndVanishedOnesDeleted) {
  // BEBIDAS is already in the shop and PADARIA is new. Any other shop group is missing here and
  // has to disappear, which the exact list below checks.
  ExecCentral("insert into Grupos (Descricao) values ('BEBIDAS'), ('PADARIA')");
  ASSERT_EQ(Puxar(), TFimPull::fpConcluido);
  EXPECT_EQ(Loja("select Descricao from Grupos order by Descricao"), QStringList({"BEBIDAS", "PADARIA"}));
  EXPECT_TRUE(status.contains("PADARIA registrado com sucesso"));
  EXPECT_TRUE(status.contains("BEBIDAS registrado com sucesso")) << "also for a group that already existed";
  EXPECT_TRUE(status.contains("Verificando os grupos excluidos..."));
}

TEST_F(ProductPull, ProductsAreAddedUpdatedOrLeftAsTheyDiffer) {
  // The served products carry none of these columns. Emptying them in the shop leaves the value
  // each case is about as the difference, and not a field that was never sent.
  ExecLoja("update Cad_prod set CFOPLocal = '', CFOPLocalST = '', CFOPInterestadual = '', CFOPInterestadualST = '', "
           "CSOSNST = '', Fornec1 = '', Fornecedor = '', PrecoCustoR = 0");
  // Four products for four outcomes. The provider's answer is a list within the result list, hence
  // the double brackets.
  server.Catalogue = "{\"result\":[[" +
                     // differs only in the promotion price: left alone
                     Refri(R"(,"PrecoPromo":4,"Grupo":"BEBIDAS")") + "," +
                     // differs only in the description (matched by barcode): left alone
                     R"({"Descricao":"AGUA 500","CodBarras":"7890000000024","PrecoVendaVarR":3,"NCM":"21069090","CFOP":"5102","CSOSN":"csosn102","Grupo":"BEBIDAS"},)" +
                     // a new price: updated, description included
                     R"({"Descricao":"CAFE 500G","CodBarras":"7890000000055","PrecoVendaVarR":19.9,"NCM":"21069090","CFOP":"5102","CSOSN":"csosn102","Grupo":"MERCEARIA"},)" +
                     // unknown: inserted, empty barcode matching nothing
                     R"({"Descricao":"BOLO","CodBarras":"","PrecoVendaVarR":7,"SKU":"B-1","QtdEstoque":50,"QuantCD":9,"Grupo":"LANCHES"})" +
                     "]]}";
  ASSERT_EQ(Puxar(), TFimPull::fpConcluido);
  // The price of 4 was served, yet the column stays empty: a new promotion price alone does not
  // trigger an update.
  EXPECT_EQ(Loja("select PrecoPromo from Cad_prod where Descricao = 'REFRIGERANTE LATA 350ML'"), QStringList{""});
  EXPECT_EQ(Loja("select count(*) from Cad_prod where Descricao = 'AGUA 500'"), QStringList{"0"});
  // The row is found by its barcode, so once the price differs the new description is taken over
  // with it.
  EXPECT_EQ(Loja("select Descricao, PrecoVendaVarR from Cad_prod where CodBarras = '7890000000055'"),
            QStringList{"CAFE 500G|19,9"});
  // Updating the price also stamps this column with today's date.
  EXPECT_EQ(Loja("select DataPCusto from Cad_prod where CodBarras = '7890000000055'"),
            QStringList{QDate::currentDate().toString("dd/MM/yyyy")});
  // The served stock of 50 and 9 is not taken over: a new product starts at zero in the shop.
  // TipoProduto and Status were not served and are filled in on insertion.
  EXPECT_EQ(Loja("select TipoProduto, Status, QtdEstoque, QuantCD, SKU, PrecoVendaVarR from Cad_prod where Descricao = 'BOLO'"),
            QStringList{"Venda|Ativo|0|0|B-1|7"});
  EXPECT_TRUE(status.contains("BOLO cadastrado com sucesso"));
  EXPECT_TRUE(status.contains("CAFE 500G ajustado com sucesso"));
}

TEST_F(ProductPull, SkuMatchingTakesTheSkuLiterallyAndSkipsAnEmptyOne) {
  // Read as a LIKE pattern, the served A_1 would also match this A%1, since '_' stands for any one
  // character.
  ExecLoja("update Cad_prod set SKU = 'A%1' where Descricao = 'X-SALADA'");
  server.Catalogue =
      R"({"result":[[{"Descricao":"X-SALADA GRANDE","SKU":"A_1","PrecoVendaVarR":25},{"Descricao":"SEM SKU","SKU":"","PrecoVendaVarR":1}]]})";
  TOpcoesPull sku;
  // Switches the match from barcode to SKU. The key then decides differently on an empty value:
  // BOLO was inserted with an empty barcode, while a product with an empty SKU is passed over.
  sku.PeloSKU = true;
  ASSERT_EQ(Puxar(sku), TFimPull::fpConcluido);
  EXPECT_EQ(Loja("select count(*) from Cad_prod where SKU = 'A_1'"), QStringList{"1"}) << "'_' is no wildcard";
  EXPECT_EQ(Loja("select count(*) from Cad_prod where Descricao = 'SEM SKU'"), QStringList{"0"});
}

TEST_F(ProductPull, CfopAndCsosnCorrectionTable) {
  // Each row gives the two codes put into the record and then the seven fields expected
  // afterwards, joined with '|'. The first code decides: 5405 with 5102 brings the local code to
  // 5405 and csosn500, while 5102 with 5405 goes the other way. An "x" means the field was not
  // touched, as when both codes are already 5102 or both 5405.
  struct {
    const char *cfop, *local;
    const char *esperado;
  } casos[] = {
      {"5101", "5101", "5102|5102|5102|6102|6102|csosn102|csosn102"},
      {"5102", "5405", "5102|5102|5102|6102|6102|csosn102|csosn102"},
      {"5405", "5102", "5405|5405|5405|6403|6403|csosn500|csosn500"},
      {"5405", "5405", "5405|5405|x|x|x|x|x"},
      {"5102", "5102", "5102|5102|x|x|x|x|x"},
  };
  for (const auto &c : casos) {
    TADOQuery p(&DM().Database);
    TDM1::Reopen(p, "Select * from Cad_prod where Descricao = 'X-SALADA'");
    // The record must be in edit mode before its fields can be set.
    p.Edit();
    p.FieldByName("cfop").SetAsString(c.cfop);
    p.FieldByName("cfoplocal").SetAsString(c.local);
    // A value the correction would not write itself, so a field left alone can be told from one
    // rewritten.
    for (const char *n : {"cfoplocalst", "cfopinterestadual", "cfopinterestadualst", "csosn", "csosnst"})
      p.FieldByName(n).SetAsString("x");
    CorrigirCfopCsosn(p);
    QStringList v;
    // The order of these names must match the order in the expected texts.
    for (const char *n : {"cfop", "cfoplocal", "cfoplocalst", "cfopinterestadual", "cfopinterestadualst", "csosn", "csosnst"})
      v << p.FieldByName(n).AsString();
    // Throws the edit away, so the shop row is unchanged and the next case starts from the same
    // record.
    p.Cancel();
    EXPECT_EQ(v.join('|'), c.esperado) << c.cfop << " " << c.local;
  }
}

TEST_F(ProductPull, FailuresAreLoggedAndTheShopCatalogueStays) {
  // A line from before, to show that failures are appended and the log is not started afresh.
  testsupport::WriteFile(dir / "LogSinc.txt", "linha anterior\r\n");
  // The office server does not answer: the product step fails after the groups.
  TDataSnapConnection link;
  // Port 1 on the local machine stands for a server that does not answer.
  TPullProdutos pull(DM(), link, {"127.0.0.1", "1"});
  pull.Status = [this](const QString &s) { status << s; };
  ASSERT_EQ(pull.Executar({}), TFimPull::fpFalhou);
  // The central database is gone.
  TDataLink::WriteFile(QString::fromStdString((dir / "Servidor2.udl").string()), "Provider=SQLOLEDB.1;Data Source=nenhum");
  // Same shop database, but a central link that leads nowhere, kept in a link file of its own.
  TDM1 semServidor("FILE NAME=" + QString::fromStdString((dir / "Kolva.udl").string()),
                   "FILE NAME=" + QString::fromStdString((dir / "Servidor2.udl").string()));
  // No Status handler is set here, so the status lines checked at the end come from the first run,
  // and a pull must also work without one.
  TPullProdutos pull2(semServidor, link, {"127.0.0.1", "1"});
  ASSERT_EQ(pull2.Executar({}), TFimPull::fpFalhou);
  // Every line ends in CR LF, so splitting leaves an empty last piece, which is skipped. Three
  // lines remain: the old one and one for each failed run, in the order they ran.
  QStringList linhas = QString::fromStdString(testsupport::ReadFile(dir / "LogSinc.txt")).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(linhas.size(), 3);
  EXPECT_EQ(linhas[0], "linha anterior");
  const QString hoje = QDate::currentDate().toString("dd/MM/yyyy");
  EXPECT_TRUE(linhas[1].startsWith(QString::fromUtf8("Servidor não conectado. Data: ") + hoje + " - ")) << linhas[1].toStdString();
  EXPECT_TRUE(linhas[2].startsWith("Falha ao conectar ao servidor. Data: " + hoje + " - ")) << linhas[2].toStdString();
  EXPECT_TRUE(status.contains("Abrindo banco de dados na base..."));
  EXPECT_TRUE(status.contains("Verificando... X-SALADA"));
}

TEST_F(ProductPull, AnIntegerBeyondItsColumnIsLoggedWithTheProductAndNotStored) {
  // This is 2^64 - 1, while a signed 64-bit column ends at 2^63 - 1. Converted without a check it
  // would wrap round to -1.
  server.Catalogue = R"({"result":[[{"Codigo":18446744073709551615,"Descricao":"ARROZ 5KG","PrecoVendaVarR":20}]]})";
  ASSERT_EQ(Puxar(), TFimPull::fpFalhou);
  EXPECT_EQ(Loja("select count(*) from Cad_prod where Descricao = 'ARROZ 5KG'"), QStringList{"0"});
  const QString log = QString::fromStdString(testsupport::ReadFile(dir / "LogSinc.txt"));
  // The log must name the product, the column and the value as served, so the record can be found
  // at the office.
  EXPECT_TRUE(log.contains("ARROZ 5KG") && log.contains("Codigo") && log.contains("18446744073709551615"))
      << log.toStdString();
}

}  // namespace
