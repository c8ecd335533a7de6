// Creating the schema in a new embedded database.
#include "data/schema.h"

#include <QString>
#include <QStringList>

#include "platform/db/connection.h"

// Builds the shop's schema in an empty SQLite file, then brings databases made earlier up to date
// one table or column at a time. The upgrade functions look before they change anything, so they
// can run at every start, on SQLite or SQL Server. Creating the whole schema and adding a column
// run in a transaction, so a failure leaves the database as it was and the next start tries again.
// The CREATE statements for single tables carry their own existence test instead.
bool EnsureShopSchema(TADOConnection &connection) {
  if (connection.Dialect() != SqlDialect::SQLite) return false;
  if (connection.ExecuteScalar("select count(*) from sqlite_master where type = 'table'").toInt() > 0) return false;
  connection.BeginTrans();
  try {
    // The split is made at every ";", so no statement of the schema may hold one inside a literal,
    // a comment or a trigger body.
    for (const QString &statement : QString::fromUtf8(ShopSchemaSqlite()).split(';', Qt::SkipEmptyParts))
      if (!statement.trimmed().isEmpty()) connection.Execute(statement);
    connection.CommitTrans();
  } catch (...) {
    connection.RollbackTrans();
    throw;
  }
  return true;
}

namespace {
// A table of a till's sales (the hold, the DANFCe owed): a row per sale, naming the till.
void EnsureTillSalesTable(TADOConnection &connection, const char *table) {
  // The name goes into the SQL as text, not as a parameter, so it must stay a literal of this file
  // such as "VendaEmPagamento".
  const QString name = QLatin1String(table);
  // Spares the statement on later starts. The existence test is repeated inside the SQL because
  // another till may create the table between this check and the CREATE.
  if (connection.TableExists(name)) return;
  // CodigoVenda is the primary key: a sale has at most one row, and a second plain insert for it
  // fails whichever till makes it.
  connection.Execute(
      connection.Dialect() == SqlDialect::SQLite
          ? QStringLiteral("CREATE TABLE IF NOT EXISTS [%1] ([CodigoVenda] INTEGER PRIMARY KEY, [Caixa] VARCHAR(64) "
                           "COLLATE NOCASE NOT NULL, [Maquina] VARCHAR(255) COLLATE NOCASE, [Pasta] VARCHAR(1000) "
                           "COLLATE NOCASE, [Desde] DATETIME)")
                .arg(name)
          : QStringLiteral("IF OBJECT_ID('dbo.%1', 'U') IS NULL CREATE TABLE [dbo].[%1] ([CodigoVenda] int NOT NULL "
                           "PRIMARY KEY, [Caixa] varchar(64) NOT NULL, [Maquina] varchar(255) NULL, [Pasta] "
                           "varchar(1000) NULL, [Desde] datetime NULL)")
                .arg(name));
}
}  // namespace

void EnsureSaleHoldTable(TADOConnection &connection) { EnsureTillSalesTable(connection, "VendaEmPagamento"); }

void EnsureNFCeDocumentTable(TADOConnection &connection) {
  const bool sqlite = connection.Dialect() == SqlDialect::SQLite;
  if (!connection.TableExists("DocumentoNFCe")) {
    // Here a new table gets "Enviado" at once. ChaveNFE has no unique constraint, so the table
    // itself accepts several rows with the same key.
    connection.Execute(sqlite ? QStringLiteral("CREATE TABLE IF NOT EXISTS [DocumentoNFCe] ([ID] INTEGER PRIMARY KEY "
                                               "AUTOINCREMENT, [ChaveNFE] VARCHAR(44) COLLATE NOCASE NOT NULL, [NumNFCE] "
                                               "INTEGER, [CodigoVenda] INTEGER, [XML] TEXT COLLATE NOCASE, [Data] "
                                               "DATETIME, [Enviado] VARCHAR(3) COLLATE NOCASE)")
                              : QStringLiteral("IF OBJECT_ID('dbo.DocumentoNFCe', 'U') IS NULL CREATE TABLE "
                                               "[dbo].[DocumentoNFCe] ([ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY, "
                                               "[ChaveNFE] varchar(44) NOT NULL, [NumNFCE] int NULL, [CodigoVenda] int "
                                               "NULL, [XML] varchar(max) NULL, [Data] datetime NULL, [Enviado] "
                                               "varchar(3) NULL)"));
    return;
  }
  // The mark that a kept document was sent, which its table of an older version lacks.
  const QString existe =
      sqlite ? QStringLiteral("select count(*) from pragma_table_info('DocumentoNFCe') where name = 'Enviado'")
             : QStringLiteral("select case when COL_LENGTH('dbo.DocumentoNFCe', 'Enviado') is null then 0 else 1 end");
  // The usual case ends here, without taking the write lock. Both forms of the query give 0 when
  // the column is missing and 1 when it is there.
  if (connection.ExecuteScalar(existe).toInt() > 0) return;
  // Under the write lock, so two tills starting together add it once.
  connection.BeginTransDrawCode("DocumentoNFCe", "ID");
  try {
    // Asked again under the lock: a till that waited for another one finds the column already
    // there, and a second ALTER would fail.
    if (connection.ExecuteScalar(existe).toInt() == 0)
      connection.Execute(sqlite ? QStringLiteral("ALTER TABLE [DocumentoNFCe] ADD [Enviado] VARCHAR(3) COLLATE NOCASE")
                                : QStringLiteral("ALTER TABLE [dbo].[DocumentoNFCe] ADD [Enviado] varchar(3) NULL"));
    // Reached also when there was nothing to add, since the transaction and its lock have to end
    // either way.
    connection.CommitTrans();
  } catch (...) {
    connection.RollbackTrans();
    throw;
  }
}

void EnsureDanfcePendingTable(TADOConnection &connection) { EnsureTillSalesTable(connection, "DanfcePendente"); }

// The two tables are tested apart, so a database holding just one of them still gets the other.
void EnsureNFCePaymentTables(TADOConnection &connection) {
  const bool sqlite = connection.Dialect() == SqlDialect::SQLite;
  // The rows have an ID of their own because a sale may declare several forms: DINHEIRO 50,00 and
  // CASHBACK 6,00 are two rows with the same CodigoVenda.
  if (!connection.TableExists("PagamentoDaNFCe"))
    connection.Execute(
        sqlite ? QStringLiteral("CREATE TABLE IF NOT EXISTS [PagamentoDaNFCe] ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "[CodigoVenda] INTEGER NOT NULL, [NumNFCE] INTEGER, [FormaPGTO] VARCHAR(100) COLLATE "
                                "NOCASE, [Valor] NUMERIC(19,4), [Enviado] VARCHAR(3) COLLATE NOCASE)")
               : QStringLiteral("IF OBJECT_ID('dbo.PagamentoDaNFCe', 'U') IS NULL CREATE TABLE [dbo].[PagamentoDaNFCe] "
                                "([ID] int IDENTITY(1,1) NOT NULL PRIMARY KEY, [CodigoVenda] int NOT NULL, [NumNFCE] int "
                                "NULL, [FormaPGTO] varchar(100) NULL, [Valor] decimal(19,4) NULL, [Enviado] varchar(3) "
                                "NULL)"));
  // One row per sale holds both balances, hence CodigoVenda as the key. SQLite treats
  // NUMERIC(19,4) as an affinity and does not enforce the four decimals; SQL Server does.
  if (!connection.TableExists("SaldoDaNFCe"))
    connection.Execute(
        sqlite ? QStringLiteral("CREATE TABLE IF NOT EXISTS [SaldoDaNFCe] ([CodigoVenda] INTEGER PRIMARY KEY, [Cliente] "
                                "INTEGER, [Cashback] NUMERIC(19,4), [Cartao] INTEGER, [Credito] NUMERIC(19,4))")
               : QStringLiteral("IF OBJECT_ID('dbo.SaldoDaNFCe', 'U') IS NULL CREATE TABLE [dbo].[SaldoDaNFCe] "
                                "([CodigoVenda] int NOT NULL PRIMARY KEY, [Cliente] int NULL, [Cashback] decimal(19,4) "
                                "NULL, [Cartao] int NULL, [Credito] decimal(19,4) NULL)"));
}

void EnsurePixChargeTable(TADOConnection &connection) {
  if (connection.TableExists("CobrancaPix")) return;
  // With CodigoVenda as the key a sale has one charge at a time: a new charge has to replace the
  // row, not join it. TxID is the one other column that may not be null on both databases.
  connection.Execute(connection.Dialect() == SqlDialect::SQLite
                         ? QStringLiteral("CREATE TABLE IF NOT EXISTS [CobrancaPix] ([CodigoVenda] INTEGER PRIMARY KEY, "
                                          "[PSP] INTEGER, [TxID] VARCHAR(100) COLLATE NOCASE NOT NULL, [Valor] "
                                          "NUMERIC(19,4), [QRCode] TEXT COLLATE NOCASE, [Criacao] DATETIME, [Situacao] "
                                          "VARCHAR(10) COLLATE NOCASE)")
                         : QStringLiteral("IF OBJECT_ID('dbo.CobrancaPix', 'U') IS NULL CREATE TABLE [dbo].[CobrancaPix] "
                                          "([CodigoVenda] int NOT NULL PRIMARY KEY, [PSP] int NULL, [TxID] varchar(100) "
                                          "NOT NULL, [Valor] decimal(19,4) NULL, [QRCode] varchar(max) NULL, [Criacao] "
                                          "datetime NULL, [Situacao] varchar(10) NULL)"));
}

void EnsureExchangeStockMark(TADOConnection &connection) {
  const bool sqlite = connection.Dialect() == SqlDialect::SQLite;
  const QString existe =
      sqlite ? QStringLiteral("select count(*) from pragma_table_info('Trocas') where name = 'Estoque'")
             : QStringLiteral("select case when COL_LENGTH('dbo.Trocas', 'Estoque') is null then 0 else 1 end");
  // The order matters: the column query runs only when "Trocas" exists. Leaving once the column is
  // there also keeps the update below from running again, which would mark exchanges made since
  // then as already back in stock.
  if (!connection.TableExists("Trocas") || connection.ExecuteScalar(existe).toInt() > 0) return;
  // Under the write lock, so two tills starting together add it once.
  connection.BeginTransDrawCode("Trocas", "ID");
  try {
    if (connection.ExecuteScalar(existe).toInt() == 0) {
      // The new column is null in every row, which means not yet back in stock. The update goes as
      // a separate statement because SQL Server compiles a batch whole and would reject a column
      // that the same batch adds.
      connection.Execute(sqlite
                             ? QStringLiteral("ALTER TABLE [Trocas] ADD [Estoque] VARCHAR(1) COLLATE NOCASE")
                             : QStringLiteral("ALTER TABLE [dbo].[Trocas] ADD [Estoque] varchar(1) NULL"));
      // The exchanges of sales received before the mark existed were taken back then, if ever: none comes
      // back twice. A pre-sale the push sent carries "Sim" unpaid: its exchanges come back with its payment.
      connection.Execute(
          "update Trocas set Estoque = '*' where NumVenda in (select Codigo from Venda where "
          "Transmitido is not null and Transmitido <> '' and coalesce(Status, '') <> 'Rascunho')");
    }
    // Column and marks are committed together. If the column stayed without its marks, the next
    // start would find it, leave early and never mark the old exchanges.
    connection.CommitTrans();
  } catch (...) {
    connection.RollbackTrans();
    throw;
  }
}
