// Program start of the till.
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "data/demo_database.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/data_link.h"
#include "platform/exception.h"
#include "platform/program_files.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  try {
    // First run: a Kolva.udl selecting the embedded database beside the program, and the demo shop in it.
    QString udl = QString::fromStdString(ProgramFile("Kolva.udl").string());
    if (!QFileInfo::exists(udl)) {
      TDataLink::WriteFile(udl, QStringLiteral("Provider=%1;Data Source=pdv.db").arg(TADOConnection::EmbeddedProvider));
      std::printf("PDV: criado %s (banco embutido pdv.db)\n", udl.toUtf8().constData());
    }
    TDemoDatabase demo;
    TDataLink link = TDataLink::ReadFile(udl);
    if (link.Provider.compare(TADOConnection::EmbeddedProvider, Qt::CaseInsensitive) == 0)
      demo = CreateDemoDatabase(QString::fromStdString(ProgramFile(link.Value("Data Source").toStdString()).string()));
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
