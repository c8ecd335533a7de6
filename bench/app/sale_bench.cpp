// Speed of one item entered at the sale screen: code to posted row and recomputed total, on 100 000 products.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

#include "app/frm_menu.h"
#include "app/modal.h"
#include "data/demo_database.h"
#include "data/dm1.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"

namespace {

constexpr int kProducts = 100000;
constexpr int kItemsPerSale = 50;

// Every box is answered with OK: the run has nobody to read it.
class TSemDialogos : public DialogService {
 public:
  int MessageBox(const QString &, const QString &, int) override { return DialogResult::Ok; }
  bool InputQuery(const QString &, const QString &, QString &, bool) override { return false; }
};

struct Shop {
  QTemporaryDir dir;
  TSemDialogos dialogos;
  std::unique_ptr<TDM1> dm;
  std::unique_ptr<TFrmMenu> menu;

  Shop() {
    SetProgramDir(dir.path().toStdString());
    SetDialogs(&dialogos);
    SetModalHandler([](QDialog &) { return int(QDialog::Rejected); });
    for (const char *arquivo : {"Print1.txt", "Localcomanda2.txt", "Localcomanda3.txt", "Localcomanda4.txt",
                                "Localcomanda6.txt"})
      WriteValueFile(arquivo, "LPT1");
    WriteValueFile("Cli.txt", "CONSUMIDOR");
    CreateFlag("CHLeitor.txt");  // scanner mode: Enter adds the item at once
    const QString path = dir.filePath("shop.db");
    CreateDemoDatabase(path);
    dm = std::make_unique<TDM1>(QStringLiteral("Provider=%1;Data Source=%2").arg(TADOConnection::EmbeddedProvider, path));
    TADOConnection &db = dm->Database;
    db.BeginTrans();
    db.Execute(
        "insert into Cad_prod (Descricao, CodBarras, CodAp1, PrecoVendaVarR, TipoProduto, QtdEstoque, Endereco) "
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < :PAR1) "
        "select 'PRODUTO ' || i, printf('789%010d', i), 'A' || i, i * 0.01, 'Produto', 10, '' from n",
        {kProducts});
    db.Execute("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 0, 'Aberto', 'ADMIN')",
               {QDateTime::currentDateTime()});
    db.CommitTrans();
    menu = std::make_unique<TFrmMenu>(*dm);
    dm->Usuario.Locate("Usuario", "ADMIN");
    menu->DefinirOperador("ADMIN", "ADMIN", "MATRIZ");
    menu->FormShow();
  }

  void Enter() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(menu->DBEdit6, &press);
    QCoreApplication::sendEvent(menu->DBEdit6, &release);
  }
};

Shop &TheShop() {
  static Shop shop;
  return shop;
}

void BM_ItemEntry(benchmark::State &state) {
  Shop &shop = TheShop();
  int n = 0;
  for (auto _ : state) {
    if (n % kItemsPerSale == 0) {
      state.PauseTiming();
      shop.menu->inserirClick();
      state.ResumeTiming();
    }
    ++n;
    shop.menu->DBEdit6->setText(QString::asprintf("789%010d", 1 + (n * 7919) % kProducts));
    shop.Enter();
  }
  state.SetLabel("code to posted row and recomputed total");
}
BENCHMARK(BM_ItemEntry)->Unit(benchmark::kMillisecond);

// The n-th item of a sale: the sale holds n - 1 items when the code is entered; the item is taken
// out again (untimed) so that every round enters the n-th.
void BM_ItemEntryAt(benchmark::State &state) {
  Shop &shop = TheShop();
  const int antes = static_cast<int>(state.range(0)) - 1;
  shop.menu->inserirClick();
  int n = 0;
  auto entrar = [&] {
    ++n;
    shop.menu->DBEdit6->setText(QString::asprintf("789%010d", 1 + (n * 7919) % kProducts));
    shop.Enter();
  };
  for (int i = 0; i < antes; ++i) entrar();
  if (shop.dm->VendaDados.RecordCount() != antes) state.SkipWithError("sale not filled");
  for (auto _ : state) {
    entrar();
    state.PauseTiming();
    TADOQuery &itens = shop.dm->VendaDados;
    if (itens.RecordCount() != antes + 1) state.SkipWithError("item not entered");
    itens.Last();
    itens.Delete();
    shop.menu->CalcularClick();
    state.ResumeTiming();
  }
  state.SetLabel("item " + std::to_string(antes + 1) + " of a sale");
}
// Item entry stays flat when the 200th costs at most 1.2 times the first.
BENCHMARK(BM_ItemEntryAt)->Arg(1)->Arg(10)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
