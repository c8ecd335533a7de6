// The shop database's schema: the tables and columns the till reads and writes.
#pragma once

class TADOConnection;

// The whole schema in SQLite's dialect (statements separated by ";").
const char *ShopSchemaSqlite();

// Gives an SQLite database without tables the whole schema (a new file on its
// first open); a database that has tables is left as it is. True when created.
bool EnsureShopSchema(TADOConnection &connection);

// Creates "VendaEmPagamento", the sales held by a till from F7 to their payment's commit, in a database made
// before it existed (SQLite or SQL Server); no existing table changes.
void EnsureSaleHoldTable(TADOConnection &connection);

// Creates "DocumentoNFCe", each NFC-e document the tills built (by its key, number and sale), in a database made
// before it existed (SQLite or SQL Server); no existing table changes.
void EnsureNFCeDocumentTable(TADOConnection &connection);

// Creates "DanfcePendente", the DANFCe a payment committed and has not printed yet, in a database made before it
// existed (SQLite or SQL Server); no existing table changes.
void EnsureDanfcePendingTable(TADOConnection &connection);

// Creates "PagamentoDaNFCe", the payment rows each sale's NFC-e was built from (and whether it was sent), and
// "SaldoDaNFCe", the cashback and prepaid credit a sale's NFC-e claim spent, in a database made before they existed
// (SQLite or SQL Server); no existing table changes.
void EnsureNFCePaymentTables(TADOConnection &connection);

// Creates "CobrancaPix", the PIX charge live at a PSP for each unpaid sale, in a database made before it existed
// (SQLite or SQL Server); no existing table changes.
void EnsurePixChargeTable(TADOConnection &connection);

// Gives "Trocas" its column "Estoque" ("*" once the exchange is back in stock) in a database made before it
// existed (SQLite or SQL Server); the exchanges of sales already received are marked.
void EnsureExchangeStockMark(TADOConnection &connection);
