// TDMEnvio: the data module of the sale upload, with its own connections to the shop and the central server.
#pragma once

#include <QString>

#include "platform/db/connection.h"
#include "platform/db/dataset.h"

class TDMEnvio {
 public:
  // Neither connection opens here: each connects when a dataset on it first opens.
  explicit TDMEnvio(const QString &databaseLink = "FILE NAME=Kolva.udl",
                    const QString &serverLink = "FILE NAME=Servidor.udl");

  TADOConnection Database{"EnvioDatabase"};
  TADOConnection ADOServidor{"EnvioServidor"};
  TADOQuery Venda{&Database, "Venda"};
  TADOQuery VendaDados{&Database, "VendaDados"};
};
