// Program start of the till.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "data/demo_database.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/data_link.h"
#include "platform/exception.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QDir folder(TADOConnection::ProgramFolder());
  try {
    // First run: a Kolva.udl selecting the embedded database beside the program, and the demo shop in it.
    if (!QFileInfo::exists(folder.filePath("Kolva.udl"))) {
      TDataLink::WriteFile(folder.filePath("Kolva.udl"),
                           QStringLiteral("Provider=%1;Data Source=pdv.db").arg(TADOConnection::EmbeddedProvider));
      std::printf("PDV: criado %s (banco embutido pdv.db)\n", folder.filePath("Kolva.udl").toUtf8().constData());
    }
    TDemoDatabase demo;
    if (TDataLink::ReadFile(folder.filePath("Kolva.udl")).Provider.compare(TADOConnection::EmbeddedProvider,
                                                                           Qt::CaseInsensitive) == 0)
      demo = CreateDemoDatabase(folder.filePath("pdv.db"));
    if (demo.Created)
      std::printf("PDV: loja de demonstração criada; usuário %s, senha %s (anote: ela não será mostrada de novo)\n",
                  demo.AdminUser.toUtf8().constData(), demo.AdminPassword.toUtf8().constData());
    TDM1 dm;
    std::printf("PDV: banco de dados aberto (%d formas de pagamento, %d produtos na primeira página)\n",
                dm.TabFormas.RecordCount(), dm.CadProd.RecordCount());
  } catch (const Exception &e) {
    std::fprintf(stderr, "PDV: %s\n", e.what());
    return 1;
  }
  return 0;
}
