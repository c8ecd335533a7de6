// The shop database's schema: the tables and columns the till reads and writes.
#pragma once

class TADOConnection;

// The whole schema in SQLite's dialect (statements separated by ";").
const char *ShopSchemaSqlite();

// Gives an SQLite database without tables the whole schema (a new file on its
// first open); a database that has tables is left as it is. True when created.
bool EnsureShopSchema(TADOConnection &connection);
