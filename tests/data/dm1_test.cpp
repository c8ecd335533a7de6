// The shop data module on a new embedded database and over ODBC: schema, designed queries and scroll events.
#include "data/cobranca_pix.h"
#include "data/dm1.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <filesystem>
#include <map>
#include <memory>

#include "data/demo_database.h"
#include "data/dm_envio.h"
#include "data/schema.h"
#include "platform/db/currency_variant.h"
#include "platform/db/db_error.h"
#include "support/test_paths.h"

namespace {

// Both values reach the same kind of SQLite file, one directly and one through ODBC.
enum class TBackend { SQLite, Odbc };

// The provider in the link decides the path taken. The SQLOLEDB form works on a plain file because
// the test environment has set the ODBC driver to SQLite3.
QString LinkFor(TBackend backend, const std::filesystem::path &file) {
  QString path = QString::fromStdString(file.string());
  return backend == TBackend::SQLite ? "Provider=PDV.SQLite;Data Source=" + path
                                     : "Provider=SQLOLEDB.1;Data Source=" + path;
}

// Every test has its own folder, and each Create() within a test opens the same shop.db there.
// Destroying the module and creating it again therefore stands for a restart of the program on
// existing data.
class DM1Test : public ::testing::TestWithParam<TBackend> {
 protected:
  QString Link() const { return LinkFor(GetParam(), dir / "shop.db"); }
  std::unique_ptr<TDM1> Create() { return std::make_unique<TDM1>(Link(), "FILE NAME=" + Missing()); }
  // Names a link file that no test creates, so the server connection has nothing to open.
  QString Missing() const { return QString::fromStdString((dir / "Servidor.udl").string()); }

  // Stores a finished sale through the data set and returns the code, which can be read only after
  // Post because the database assigns it. The date is fixed to the day that the tests later ask
  // for when they list sales or tables.
  int NewSale(TDM1 &dm, const QString &cliente) {
    dm.AbrirVendaVazia();
    dm.Venda.Append();
    dm.Venda.FieldByName("Cliente").SetAsString(cliente);
    dm.Venda.FieldByName("Status").SetAsString("Efetuada");
    dm.Venda.FieldByName("Data").SetAsDateTime(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
    dm.Venda.FieldByName("TotalGeral").SetAsCurrency(Currency());
    dm.Venda.Post();
    return dm.Venda.FieldByName("Codigo").AsInteger();
  }
  // Goes straight to the database, so the open item list does not change until something reloads
  // it. The third parameter is used twice, as unit price and total, which agree because the
  // quantity is 1.
  void AddItem(TDM1 &dm, int venda, const QString &descricao, Currency total) {
    dm.Database.Execute("insert into VendaDados (CodigoVenda, Descricao, Quant, ValorUnit, ValorTotal) values "
                        "(:PAR1, :PAR2, 1, :PAR3, :PAR3)",
                        {venda, descricao, CurrencyVariant(total)});
  }

  testsupport::TempDir dir;
};

TEST_P(DM1Test, NewDatabaseGetsTheWholeSchemaAndTheModuleOpens) {
  auto dm = Create();
  // The checks don't stop at the first failure, so one run names every table that is absent.
  for (const char *table : {"Venda", "VendaDados", "pagamentos", "cartoesvenda", "autosenha", "Cad_prod", "Grupos",
                            "SubGrupo", "CadAtacadoDados", "lotes", "LancamentosEstoques", "HistoricoEstoques",
                            "Cad_usu", "Cli_fornec", "TabFormas", "ContasReceber", "LancBancario", "AberturaCaixa",
                            "FechamentoCaixa", "HistoricoSistema", "TabMovimento", "parametro", "NFCEletr",
                            "Impresso", "envio", "VendaDadosNFE", "ContasReceberNFE", "RankingProd"})
    EXPECT_TRUE(dm->Database.TableExists(table)) << table;
  EXPECT_TRUE(dm->CadProd.Active());
  EXPECT_TRUE(dm->Historico.IsEmpty());
  // Sales are not loaded at creation, unlike the products; one of the opening methods has to be
  // called first.
  EXPECT_FALSE(dm->Venda.Active());
  EXPECT_FALSE(dm->ADOServidor.Connected());
  EXPECT_TRUE(dm->Usuario.HasField("ExcluirLimpar"));
  // The customer list must hang on the shop's own connection and not on the server's, which is
  // closed here.
  EXPECT_TRUE(dm->CadCliFornec.Connection() == &dm->Database);
}

// No step reloads the items by hand: moving in the sales must do it through the scroll event. ANA
// has two items and BIA one, so the count tells which sale is loaded.
TEST_P(DM1Test, ScrollingTheSaleReloadsItsItems) {
  auto dm = Create();
  int a = NewSale(*dm, "ANA");
  int b = NewSale(*dm, "BIA");
  AddItem(*dm, a, "ITEM A1", Currency::FromInt(5));
  AddItem(*dm, a, "ITEM A2", Currency::FromInt(7));
  AddItem(*dm, b, "ITEM B1", Currency::FromInt(9));

  dm->AbrirVendasDoDia(QDate(2026, 12, 15));
  ASSERT_EQ(dm->Venda.RecordCount(), 2);
  ASSERT_TRUE(dm->Venda.Locate("Codigo", a));
  EXPECT_EQ(dm->VendaDados.RecordCount(), 2);
  dm->Venda.Next();
  EXPECT_EQ(dm->VendaDados.RecordCount(), 1);
  EXPECT_EQ(dm->VendaDados.FieldByName("Descricao").AsString(), "ITEM B1");
  EXPECT_EQ(dm->VendaDados.FieldByName("ValorTotal").AsCurrency(), Currency::FromInt(9));
  // A new sale row has no items yet: the list empties.
  dm->Venda.Append();
  EXPECT_TRUE(dm->VendaDados.IsEmpty());
  // Cancelling drops the new row and returns to BIA's sale, and her single item must come back
  // with it.
  dm->Venda.Cancel();
  EXPECT_EQ(dm->VendaDados.RecordCount(), 1);
}

// The open tables use a second pair of data sets, sale and items, apart from the pair used for the
// day's sales.
TEST_P(DM1Test, OpenTablesListScrollsItsOwnItems) {
  auto dm = Create();
  int mesa = NewSale(*dm, "MESA 4");
  // New sales are stored as "Efetuada", so the status has to change before the sale can be listed
  // as an open table.
  dm->Venda.Edit();
  dm->Venda.FieldByName("Status").SetAsString("Aberta");
  dm->Venda.Post();
  AddItem(*dm, mesa, "CHOPP", Currency::FromInt(12));
  dm->AbrirMesasAbertas(QDate(2026, 12, 15));
  ASSERT_EQ(dm->Venda2.RecordCount(), 1);
  EXPECT_EQ(dm->VendaDados2.FieldByName("Descricao").AsString(), "CHOPP");
}

TEST_P(DM1Test, ScrollingTheTillShiftReloadsTheAddOnsOfTheCurrentProduct) {
  auto dm = Create();
  dm->Database.Execute("insert into Cad_prod (Descricao, CodBarras) values ('X-BURGER', '100')");
  int indice = dm->Database.ExecuteScalar("select Indice from Cad_prod").toInt();
  // Only the first two rows may show up: the third belongs to the product but has another type,
  // and the fourth is of type 'Venda' but hangs on a different product.
  dm->Database.Execute(
      "insert into CadAtacadoDados (CodigoItem, Tipo, Descricao, ValorUnit) values (:PAR1, 'Venda', 'BACON', 3), "
      "(:PAR1, 'Venda', 'OVO', 2), (:PAR1, 'Matéria', 'PÃO', 0), (:PAR2, 'Venda', 'OUTRO', 1)",
      {indice, indice + 1});
  dm->Database.Execute("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 100, 'Aberto', 'ANA')",
                       {QDateTime::currentDateTime()});
  // Opening the product query lands on its row, and that alone loads the add-ons.
  TDM1::Reopen(dm->CadProd, "Select * from Cad_prod where CodBarras = :PAR1", {"100"});
  ASSERT_EQ(dm->AtacDados.RecordCount(), 2);
  EXPECT_EQ(dm->AtacDados.FieldByName("Descricao").AsString(), "BACON");

  // Closed first, so the two rows counted afterwards can come only from the reload made by the
  // shift's scroll.
  dm->AtacDados.Close();
  dm->AbrirCaixasAbertos("ANA");
  EXPECT_EQ(dm->TabAberturaCaixa.FieldByName("Status").AsString(), "Aberto");
  EXPECT_EQ(dm->AtacDados.RecordCount(), 2) << "the shift's scroll reloads CadProd's add-ons";
  dm->AbrirCaixasAbertos("BIA");
  EXPECT_TRUE(dm->TabAberturaCaixa.IsEmpty());
  // A login with quotes, wildcards and a comment is only a value.
  for (const char *usuario : {"O'NEIL -- %", "%", "ANA' or '1'='1"}) {
    dm->AbrirCaixasAbertos(usuario);
    EXPECT_TRUE(dm->TabAberturaCaixa.IsEmpty()) << usuario;
  }
  // Without a login the list isn't narrowed to one user, so ANA's shift is found again.
  dm->AbrirCaixasAbertos();
  EXPECT_EQ(dm->TabAberturaCaixa.RecordCount(), 1);
}

// Asks SQLite how it would run each look-up. A plan that names an index means a search; a full
// scan of the products would fail the test.
TEST(ShopSchema, ProductLookUpsUseTheirIndexes) {
  testsupport::TempDir dir;
  TDM1 dm(LinkFor(TBackend::SQLite, dir / "shop.db"));
  for (const char *column : {"CodBarras", "CodAp1"}) {
    QString plan;
    TADOQuery q(&dm.Database, "Plano");
    // A column name can't be a bound parameter, so it is put into the text from the fixed list
    // above, while the value stays a parameter.
    q.SetSQL(QString("EXPLAIN QUERY PLAN Select * from Cad_prod where %1 = :PAR1").arg(column));
    q.Parameters(0).SetValue("789");
    q.Open();
    // The readable description of a plan step is in the last column; the steps are gathered so
    // that a failure prints the whole plan.
    for (; !q.Eof(); q.Next()) plan += q.Fields(q.FieldCount() - 1).AsString() + "\n";
    EXPECT_TRUE(plan.contains("USING INDEX")) << column << ": " << plan.toStdString();
  }
}

// The exact search finds only 'CONSUMIDOR'. The wider one finds all three, since it ignores case
// and accepts text after the name.
TEST_P(DM1Test, DefaultCustomerLookUpMatchesTheNameExactlyOrContained) {
  auto dm = Create();
  dm->Database.Execute("insert into Cli_fornec (Nome) values ('CONSUMIDOR'), ('consumidor final'), ('CONSUMIDORX')");
  dm->AbrirConsumidor(false);
  EXPECT_EQ(dm->CadCliFornec.RecordCount(), 1);
  dm->AbrirConsumidor(true);
  EXPECT_EQ(dm->CadCliFornec.RecordCount(), 3);
}

// "Fechamento" has ten characters and is stored as "Fechame" instead of making the Post fail.
TEST_P(DM1Test, ClosingRowTypeIsCutToItsSevenCharacters) {
  auto dm = Create();
  dm->FechaCaixa.Append();
  dm->FechaCaixa.FieldByName("Tipo").SetAsString("Fechamento");
  dm->FechaCaixa.FieldByName("Sistema").SetAsCurrency(Currency::FromRaw(-1234567));
  dm->FechaCaixa.Post();
  EXPECT_EQ(dm->Database.ExecuteScalar("select Tipo from FechamentoCaixa").toString(), "Fecham" + QString("e"));
  // Reads the row again from the database, so the comparison covers the stored amount and not the
  // value still in the edit buffer. It is negative and uses the low digits, which a rounding on
  // the way would change.
  dm->FechaCaixa.Requery();
  EXPECT_EQ(dm->FechaCaixa.FieldByName("Sistema").AsCurrency(), Currency::FromRaw(-1234567));
}

// The line holds an apostrophe, a comment mark, a percent sign and accented letters, and must be
// stored exactly as written. The ID comes from the database on Post.
TEST_P(DM1Test, AuditLineIsAppendedOnTheEmptyTrail) {
  auto dm = Create();
  QString line = QString::fromUtf8("O USUÁRIO: D'ÁVILA -- 100% SALVOU A VENDA NÚM.: 1");
  dm->Historico.Append();
  dm->Historico.FieldByName("Data").SetAsDateTime(QDateTime::currentDateTime());
  dm->Historico.FieldByName("Historico").SetAsString(line);
  dm->Historico.Post();
  EXPECT_GT(dm->Historico.FieldByName("ID").AsInteger(), 0);
  EXPECT_EQ(dm->Database.ExecuteScalar("select Historico from HistoricoSistema").toString(), line);
}

// "REF. VENDA 7" is also the beginning of "REF. VENDA 70", so a search by prefix would return
// both. The value 10 confirms that the right row was found.
TEST_P(DM1Test, ReceivablesOfASaleAreFoundByTheirDescription) {
  auto dm = Create();
  dm->Database.Execute("insert into ContasReceber (Descricao, Valor, Status) values ('REF. VENDA 7', 10, 'Aberta'), "
                       "('REF. VENDA 70', 20, 'Aberta')");
  dm->AbrirReceberDaVenda(7);
  ASSERT_EQ(dm->Receber.RecordCount(), 1);
  EXPECT_EQ(dm->Receber.FieldByName("Valor").AsFloat(), 10.0);
}

// The first module builds the schema and is closed before another connection drops the table.
// Unlike the tables tested further down, this one isn't made again on an existing database, so
// opening the module throws.
TEST_P(DM1Test, MissingTableOfADataSetOpenedAtCreationStopsTheStart) {
  Create().reset();
  {
    TADOConnection db("Drop");
    db.SetConnectionString(Link());
    db.Open();
    db.Execute("drop table Impresso");
  }
  EXPECT_THROW(Create(), EDatabaseError);
}

// A database made before exchanges carried their stock mark gets it when the module opens: the exchanges of
// sales already received count as back in stock, those of a sale still open (a pre-sale the push sent among them)
// come back with its payment.
TEST_P(DM1Test, AnOlderDatabaseGetsTheExchangesMarkWithTheReceivedSalesMarked) {
  Create().reset();
  {
    TADOConnection db("Antigo");
    db.SetConnectionString(Link());
    db.Open();
    // Removing the column puts the table back into its older shape.
    db.Execute("alter table Trocas drop column Estoque");
    // One sale for each case: received, still open, and a draft that was already transmitted. Only
    // the first may have its exchange marked, so the transmitted flag alone is not enough.
    db.Execute(
        "insert into Venda (Codigo, Status, Transmitido) values (1, 'Faturada', 'Não'), (2, 'Aberta', null), "
        "(3, 'Rascunho', 'Sim')");
    db.Execute("insert into Trocas (NumVenda, Produto, Qtd) values (1, 'ARROZ', 1), (2, 'ARROZ', 1), (3, 'ARROZ', 1)");
  }
  auto dm = Create();
  // An unmarked exchange holds null, and joining null to text gives null, which group_concat
  // leaves out. The coalesce turns it into "-" so that all three sales appear in the result.
  EXPECT_EQ(dm->Database
                .ExecuteScalar("select group_concat(NumVenda || ':' || coalesce(Estoque, '-')) from "
                               "(select * from Trocas order by NumVenda)")
                .toString(),
            "1:*,2:-,3:-");
  // The module is closed before the next opening, which must accept that the column now exists.
  dm.reset();
  Create().reset();  // once there, left as it is
}

// The documents every till of the shop reads: a new database has their table, one made before it existed gets it
// when the module opens, and once there it is left as it is.
TEST_P(DM1Test, TheNFCeDocumentsTableIsMadeWhereMissingAndKeptWhereThere) {
  // The temporary module lives only to the end of this statement, so its connection is closed
  // before the table is dropped below.
  EXPECT_TRUE(Create()->Database.TableExists("DocumentoNFCe"));
  {
    TADOConnection db("Antigo");
    db.SetConnectionString(Link());
    db.Open();
    db.Execute("drop table DocumentoNFCe");
  }
  {
    auto dm = Create();
    ASSERT_TRUE(dm->Database.TableExists("DocumentoNFCe"));
    // Stored without a sent mark; the block then ends and closes the module, so the next opening
    // reads the row from the file.
    dm->Database.Execute("insert into DocumentoNFCe (ChaveNFE, NumNFCE, CodigoVenda, XML) values ('3526', 7, 1, '<NFe/>')");
  }
  EXPECT_EQ(Create()->Database.ExecuteScalar("select XML from DocumentoNFCe where ChaveNFE = '3526'").toString(),
            "<NFe/>");
  // Made by a version that did not mark which were sent: the mark is added, the documents stay.
  {
    TADOConnection db("Antigo");
    db.SetConnectionString(Link());
    db.Open();
    db.Execute("alter table DocumentoNFCe drop column Enviado");
  }
  // The document written earlier survives, and its new mark is null, shown as "-", so it does not
  // count as sent.
  EXPECT_EQ(Create()
                ->Database
                .ExecuteScalar("select XML || '|' || coalesce(Enviado, '-') from DocumentoNFCe where ChaveNFE = '3526'")
                .toString(),
            "<NFe/>|-");
}

// A database made before payments recorded the DANFCe they owe gets that table when the module opens, so a payment
// there can commit; opened again, its rows stay.
TEST_P(DM1Test, AnOlderDatabaseGetsTheTableOfTheDanfcePaymentsOwe) {
  Create().reset();
  {
    TADOConnection db("Antigo");
    db.SetConnectionString(Link());
    db.Open();
    db.Execute("drop table DanfcePendente");
  }
  auto dm = Create();
  dm->Database.Execute("insert into DanfcePendente (CodigoVenda, Caixa, Desde) values (7, 'aaaa', :PAR1)",
                       {QDateTime::currentDateTime()});
  // The old module has to go first: assigning directly would build the new one while the old still
  // held the database.
  dm.reset();
  dm = Create();
  EXPECT_EQ(dm->Database.ExecuteScalar("select count(*) from DanfcePendente where CodigoVenda = 7").toInt(), 1);
}

// The PIX charges live for unpaid sales: a new database has their table, one made before it existed gets it when the
// module opens, and a charge recorded there stays across a restart; a sale takes one charge only.
TEST_P(DM1Test, TheTableOfLivePixChargesIsMadeWhereMissingAndKeepsOneChargePerSale) {
  EXPECT_TRUE(Create()->Database.TableExists("CobrancaPix"));
  {
    TADOConnection db("Antigo");
    db.SetConnectionString(Link());
    db.Open();
    db.Execute("drop table CobrancaPix");
  }
  {
    auto dm = Create();
    ASSERT_TRUE(dm->Database.TableExists("CobrancaPix"));
    // The same record is registered twice with only the TxID changed, so the sale's code is what
    // makes the second one a duplicate. The refusal comes back as false, not as an exception.
    TCobrancaPixGravada c;
    c.Venda = 7;
    c.PSP = 7;
    c.TxID = "tx1";
    c.Valor = *Currency::ParseBR("5,50");
    EXPECT_TRUE(RegistrarCobrancaPix(dm->Database, c));
    c.TxID = "tx2";
    EXPECT_FALSE(RegistrarCobrancaPix(dm->Database, c)) << "a second live charge for the same sale";
  }
  auto dm = Create();
  // Read after a restart, the charge is still the first one with its amount, so the refused
  // attempt overwrote nothing.
  const std::optional<TCobrancaPixGravada> c = CobrancaPixDaVenda(dm->Database, 7);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->TxID, "tx1");
  EXPECT_EQ(c->Valor, *Currency::ParseBR("5,50"));
  EXPECT_FALSE(c->Paga);
  // Marking as paid keeps the charge on record; only ending it removes it from the sale's look-up.
  // Both calls name the sale and the TxID.
  MarcarCobrancaPixPaga(dm->Database, 7, "tx1");
  EXPECT_TRUE(CobrancaPixDaVenda(dm->Database, 7)->Paga);
  EncerrarCobrancaPix(dm->Database, 7, "tx1");
  EXPECT_FALSE(CobrancaPixDaVenda(dm->Database, 7));
}

TEST_P(DM1Test, AnotherProgramsDatabaseIsRefusedWithItsBytesAsTheyWere) {
  const std::filesystem::path banco = dir / "shop.db";
  {
    // The other program's file in a rollback journal, as SQLite makes it by default.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "alheio");
    db.setDatabaseName(QString::fromStdString(banco.string()));
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("create table Clientes (Id integer primary key, Nome text)"));
    ASSERT_TRUE(q.exec("insert into Clientes (Nome) values ('ANA')"));
  }
  // The query and the database handle are out of scope by now, as Qt needs before a connection can
  // be removed.
  QSqlDatabase::removeDatabase("alheio");
  // Maps each file name in the folder to its content, so a journal left beside the database would
  // show up as well as a changed byte.
  const auto arquivos = [&] {
    std::map<std::string, std::string> todos;
    for (const auto &entrada : std::filesystem::directory_iterator(dir.Path()))
      todos[entrada.path().filename().string()] = testsupport::ReadFile(entrada.path());
    return todos;
  };
  const auto antes = arquivos();
  // Makes sure the other program's connection left a single file, or the later count would prove
  // nothing.
  ASSERT_EQ(antes.size(), 1u);
  try {
    Create();
    // Records the failure without leaving the test, so the files are still compared afterwards.
    ADD_FAILURE() << "the module opened";
  } catch (const EDatabaseError &e) {
    EXPECT_EQ(std::string(e.what()), "O arquivo \"" + banco.string() + "\" não é um banco de dados do caixa.");
  }
  const auto depois = arquivos();
  EXPECT_EQ(depois.size(), 1u) << "nothing beside it";
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole binary content.
  EXPECT_TRUE(depois == antes) << "the file's bytes as they were";
}

// Runs every DM1Test case once per backend, with the backend's name at the end of the test name.
INSTANTIATE_TEST_SUITE_P(Backends, DM1Test, ::testing::Values(TBackend::SQLite, TBackend::Odbc),
                         [](const auto &info) { return info.param == TBackend::SQLite ? "SQLite" : "Odbc"; });

TEST(TDMEnvio, ConnectsOnlyWhenUsed) {
  testsupport::TempDir dir;
  QString link = LinkFor(TBackend::SQLite, dir / "shop.db");
  // Creates the schema in the file first, because the sending module opens its sales table from
  // that same file.
  TDM1 dm(link);
  TDMEnvio envio(link, "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  EXPECT_FALSE(envio.Database.Connected());
  EXPECT_EQ(envio.ADOServidor.CommandTimeout(), 15);
  // Opening a data set is enough to open its connection; no separate call is made.
  envio.Venda.Open();
  EXPECT_TRUE(envio.Database.Connected());
  EXPECT_TRUE(envio.Venda.HasField("Transmitido"));
  EXPECT_THROW(envio.ADOServidor.Open(), EDatabaseError) << "no Servidor.udl";
}

// The first call creates the file and hands back the password. The second finds the file there and
// must report that nothing was created.
TEST(CreateDemoDatabase, CreatesTheDemoShopOnceWithARandomAdministratorPassword) {
  testsupport::TempDir dir;
  QString path = QString::fromStdString((dir / "pdv.db").string());
  TDemoDatabase demo = CreateDemoDatabase(path);
  ASSERT_TRUE(demo.Created);
  EXPECT_GE(demo.AdminPassword.size(), 8);
  EXPECT_FALSE(CreateDemoDatabase(path).Created) << "an existing file is left alone";

  TDM1 dm(LinkFor(TBackend::SQLite, dir / "pdv.db"));
  EXPECT_TRUE(dm.TabFormas.Locate("FormaPGTO", "DINHEIRO"));
  // Gathers the codes of all payment forms first, so each expected one can be looked for whatever
  // the order of the rows.
  QStringList codes;
  for (dm.TabFormas.First(); !dm.TabFormas.Eof(); dm.TabFormas.Next())
    codes << dm.TabFormas.FieldByName("Desconsiderar").AsString();
  for (const char *code : {"02", "3", "04", "9", "19"}) EXPECT_TRUE(codes.contains(code)) << code;
  ASSERT_TRUE(dm.Usuario.Locate("Tipo", "Administrador"));
  EXPECT_EQ(dm.Usuario.FieldByName("Senha").AsString(), demo.AdminPassword);
  // The exact search must find one row, so the demo data holds the default customer once.
  dm.AbrirConsumidor(false);
  EXPECT_EQ(dm.CadCliFornec.RecordCount(), 1);
  EXPECT_GT(dm.CadProd.RecordCount(), 0);
  EXPECT_GT(dm.CadProd.FieldByName("PrecoVendaVarR").AsCurrency(), Currency());

  // A second folder is needed because an existing file is never created anew; two new shops must
  // not share a password.
  testsupport::TempDir other;
  EXPECT_NE(CreateDemoDatabase(QString::fromStdString((other / "pdv.db").string())).AdminPassword,
            demo.AdminPassword);
}

}  // namespace
