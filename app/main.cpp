// Program start of the till: the demo database on first run, then the start-up and the sale screen.
#include <QApplication>
#include <QFileInfo>
#include <cstdio>

#include "app/frm_menu.h"
#include "app/startup.h"
#include "data/demo_database.h"
#include "data/demo_shop.h"
#include "devices/usb_dll.h"
#include "nfce/importa_nfce.h"
#include "payment/menu_printing.h"
#include "payment/pix/frm_pix.h"
#include "platform/database_files.h"
#include "platform/db/connection.h"
#include "platform/db/data_link.h"
#include "platform/exception.h"
#include "platform/gui/certificate_chooser.h"
#include "platform/gui/dialog_service.h"
#include "platform/gui/idioma.h"
#include "platform/ini_file.h"
#include "platform/print/report_printer.h"
#include "platform/program_files.h"

int main(int argc, char **argv) {
  UsarIdiomaDoCaixa();
  QApplication app(argc, argv);
  InstalarSeletorCertificadoQt();
  try {
    // First run: a Kolva.udl selecting the embedded database beside the program, and the demo shop in it.
    QString udl = QString::fromStdString(ProgramFile("Kolva.udl").string());
    if (!QFileInfo::exists(udl)) {
      TDataLink::WriteFile(udl, QStringLiteral("Provider=%1;Data Source=pdv.db").arg(TADOConnection::EmbeddedProvider));
      std::printf("PDV: criado %s (banco embutido pdv.db)\n", udl.toUtf8().constData());
    }
    TDemoDatabase demo;
    TDataLink link = TDataLink::ReadFile(udl);
    if (link.Provider.compare(TADOConnection::EmbeddedProvider, Qt::CaseInsensitive) == 0) {
      // A full path is another till's database on this machine, shared: used as it is, never made anew.
      const QString fonte = link.Value("Data Source");
      const bool absoluto = QFileInfo(fonte).isAbsolute();
      const QString arquivo = absoluto ? fonte : QString::fromStdString(ProgramFile(fonte.toStdString()).string());
      if (absoluto && !QFileInfo::exists(fonte))
        throw Exception("O banco de dados \"" + fonte.toStdString() + "\" indicado em Kolva.udl não existe.");
      // Not even the demo shop is made over a database's log or beside it as its journal.
      if (!MayOpenAsDatabase(arquivo.toStdString()))
        throw Exception("O arquivo \"" + arquivo.toStdString() + "\" indicado em Kolva.udl não é um banco de dados do caixa.");
      if (!absoluto) demo = CreateDemoDatabase(arquivo);
    }
    if (demo.Created) {
      // The demo shop's files: value files, and its homologation NFC-e settings with a demonstration certificate.
      try {
        if (PrepararPastaDemonstracao())
          std::printf("PDV: NFC-e em homologação com o certificado de demonstração %s\n", CertificadoDemonstracao);
      } catch (const std::exception &e) {
        std::fprintf(stderr, "PDV: %s\n", e.what());
      }
      std::printf("PDV: loja de demonstração criada; usuário %s, senha %s (anote: ela não será mostrada de novo)\n",
                  demo.AdminUser.toUtf8().constData(), demo.AdminPassword.toUtf8().constData());
      std::fflush(stdout);
    }
    // Printer makers' libraries (USB modes, paper cutter) are used only from the absolute paths set here.
    CarregarCaminhosBibliotecas(IniFile(ChangeProgramExt(".ini")));
    ReportPrinterService impressoras;
    ReportOutputService::Install(&impressoras);
    TStartup startup;
    startup.Run(app);
    LigarPagamentoAoMenu(*startup.Menu());
    LigarPixAoMenu(*startup.Menu());
    LigarNFCeAoMenu(*startup.Menu());
    startup.Menu()->showMaximized();
    return app.exec();
  } catch (const Exception &e) {
    std::fprintf(stderr, "PDV: %s\n", e.what());
    ShowError(QString::fromUtf8(e.what()));
    return 1;
  }
}
