// Creating the schema in a new embedded database.
#include "data/schema.h"

#include <QString>
#include <QStringList>

#include "platform/db/connection.h"

bool EnsureShopSchema(TADOConnection &connection) {
  if (connection.Dialect() != SqlDialect::SQLite) return false;
  if (connection.ExecuteScalar("select count(*) from sqlite_master where type = 'table'").toInt() > 0) return false;
  connection.BeginTrans();
  try {
    for (const QString &statement : QString::fromUtf8(ShopSchemaSqlite()).split(';', Qt::SkipEmptyParts))
      if (!statement.trimmed().isEmpty()) connection.Execute(statement);
    connection.CommitTrans();
  } catch (...) {
    connection.RollbackTrans();
    throw;
  }
  return true;
}
