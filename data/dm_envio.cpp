// The upload data module's connections and designed queries.
#include "data/dm_envio.h"

TDMEnvio::TDMEnvio(const QString &databaseLink, const QString &serverLink) {
  Database.SetConnectionString(databaseLink);
  ADOServidor.SetConnectionString(serverLink);
  ADOServidor.SetCommandTimeout(15);
  Venda.SetSQL("Select TOP 0* from Venda");
  VendaDados.SetSQL("Select top 1* from VendaDados");
}
