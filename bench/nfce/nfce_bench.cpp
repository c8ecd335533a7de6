// The hand-over of a paid 10-item sale: preparation, build, validation, signing, synchronous send to the SEFAZ
// stand-in, the authorised document stored on the sale and the DANFCe sent to an ESC/POS network printer.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <memory>

#include "app/frm_menu.h"
#include "app/modal.h"
#include "data/demo_database.h"
#include "data/dm1.h"
#include "nfce/importa_nfce.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"
#include "support/loopback_printer.h"
#include "support/sefaz_server.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"

namespace {

// Times the path from a paid sale to an authorised and printed NFC-e by calling the form's own
// handlers, with the server, printer and dialogs replaced by local ones. Shop prepares the program
// folder, settings, database and forms once. Each iteration adds a new sale with the clock
// stopped, then calls the grid click and the generate click in that order. The data module's Venda
// dataset links the steps: the new sale is opened there, and its status is read there at the end.
class TSemDialogos : public DialogService {
 public:
  int MessageBox(const QString &texto, const QString &, int) override {
    std::fprintf(stderr, "%s\n", texto.toUtf8().constData());
    return DialogResult::Ok;
  }
  // Returns false, as if the user had cancelled, and leaves the value untouched.
  bool InputQuery(const QString &, const QString &, QString &, bool) override { return false; }
};

// Members are destroyed in reverse order, so the forms go before the data module they were given,
// and the servers and the folder outlast them all. Keep this order when adding members.
struct Shop {
  QTemporaryDir dir;
  TSemDialogos dialogos;
  SefazServer servidor{testsupport::SchemasDir()};
  TImpressoraLoopback impressora;
  std::unique_ptr<TDM1> dm;
  std::unique_ptr<TFrmMenu> menu;
  std::unique_ptr<TFrmImportaNFCE> lista;

  Shop() {
    SetProgramDir(dir.path().toStdString());
    SetDialogs(&dialogos);
    // Modal dialogs are answered as rejected without being shown, so the run cannot stop to wait
    // for a user.
    SetModalHandler([](QDialog &) { return int(QDialog::Rejected); });
    WriteValueFile("Cli.txt", "CONSUMIDOR");
    {
      // The inner block closes the file, and so flushes it, before later code can read it. Binary
      // mode keeps the line ends exactly as written.
      std::ofstream f(ProgramDir() / "VUDiNFeServicos.ini", std::ios::binary);
      for (const std::string &l : servidor.Tabela()) f << l << "\r\n";
    }
    {
      std::ofstream f(ChangeProgramExt("NFCE.ini"), std::ios::binary);
      // The printer's port and the certificate paths are known only at run time, so the settings
      // are written here; the printer is a member and already exists when this body runs.
      f << "[Certificado]\r\nSSLLib=1\r\nCryptLib=1\r\nHttpLib=3\r\nXmlSignLib=1\r\nCaminho=" << Certs().CurrentPfx.string()
        << "\r\nSenha=" << Certs().Senha << "\r\n[Geral]\r\nModeloDF=1\r\nVersaoDF=3\r\nIdToken=000001\r\n"
        << "Token=0123456789ABCDEF0123456789ABCDEF\r\nOffline=0\r\nPathSalvar=" << dir.filePath("Docs").toStdString()
        << "\r\nPathSchemas=" << testsupport::SchemasDir().string() << "/\r\n[WebService]\r\nUF=SP\r\nAmbiente=1\r\n"
        << "CABundle=" << Certs().CaPem.string() << "\r\nFormatoImpresso=Direta\r\nPortaImpresso=" << impressora.Porta()
        << "\r\n[Emitente]\r\nCNPJ=12345678000195\r\nIE=111111111119\r\n"
        << "RazaoSocial=LOJA\r\nFantasia=LOJA\r\nCEP=01001000\r\nLogradouro=RUA A\r\nNumero=1\r\nBairro=CENTRO\r\n"
        << "CodCidade=3550308\r\nCidade=SAO PAULO\r\nUF=SP\r\n";
    }
    const QString path = dir.filePath("shop.db");
    CreateDemoDatabase(path);
    dm = std::make_unique<TDM1>(QStringLiteral("Provider=%1;Data Source=%2").arg(TADOConnection::EmbeddedProvider, path));
    // With no where clause this renames every row, so the name matches the customer of the sales
    // below.
    dm->Database.Execute("update Cli_fornec set RazaoSocial = 'CONSUMIDOR'");
    dm->Database.Execute("insert into CadCFOP (Codigo, CFOP, Estoque) values ('5102', 'Venda', 'Saida')");
    dm->Database.Execute("insert into NCM (CODIGO_NCM, Indice) values ('21069090', 10)");
    menu = std::make_unique<TFrmMenu>(*dm);
    menu->DefinirOperador("ADMIN", "ADMIN", "MATRIZ");
    lista = std::make_unique<TFrmImportaNFCE>(*dm, *menu);
    lista->NovaFormNFCE();
  }

  // A paid sale of ten items, the data module's current sale.
  void NovaVenda() {
    TADOConnection &db = dm->Database;
    db.Execute("insert into Venda (Data, Cliente, Status, Status2, TotalGeral, DescontoReal, DescontoCento, CFOP, "
               "CFOP1, FormaPGTO) values (:PAR1, 'CONSUMIDOR', 'Faturada', 'Venda Externa', 55, 0, 0, '5102', "
               "'VENDA', 'DINHEIRO')",
               {QDateTime::currentDateTime()});
    // Takes the highest code as that of the row just inserted, which holds as long as codes grow
    // and nothing else adds sales.
    const int venda = db.ExecuteScalar("select max(Codigo) from Venda").toInt();
    // Eight lines here and two below make ten: 10 x 5.5 = 55, the TotalGeral above, and the
    // payment of 60 leaves 5 in change. Cad_prod must hold at least eight products, or the lines
    // no longer add up to the total.
    db.Execute("insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal) "
               "select :PAR1, Indice, Descricao, 1, 5.5, 5.5 from Cad_prod limit 8",
               {venda});
    db.Execute("insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal) "
               "select :PAR1, Indice, Descricao, 1, 5.5, 5.5 from Cad_prod limit 2",
               {venda});
    db.Execute("insert into pagamentos (NumVenda, FormaPGTO, Valor) values (:PAR1, 'DINHEIRO', 60)", {venda});
    TDM1::Reopen(dm->Venda, "Select * from Venda where Codigo =:PAR1", {venda});
  }
};

void BM_VendaPagaParaNFCeAutorizada(benchmark::State &state) {
  // Static, because the library may call this function several times while it looks for an
  // iteration count; the costly set-up then happens once.
  static Shop shop;
  for (auto _ : state) {
    state.PauseTiming();
    shop.NovaVenda();
    state.ResumeTiming();
    shop.lista->DBGrid1CellClick();
    shop.lista->btnGerarNFEClick();
    state.PauseTiming();
    if (shop.impressora.Recebido().empty()) {
      state.SkipWithError(("no DANFCe bytes reached the printer; sale " + shop.dm->Venda.FieldByName("Status").AsString()).toStdString().c_str());
      break;
    }
    state.ResumeTiming();
  }
  if (shop.dm->Venda.FieldByName("Status").AsString() != "NFCE ENVIADA")
    state.SkipWithError("the sale was not authorised");
  state.SetLabel("paid 10-item sale to stored authorised NFC-e and DANFCe bytes");
}
BENCHMARK(BM_VendaPagaParaNFCeAutorizada)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
