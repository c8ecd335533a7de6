// Speed of the contains-searches of the price lookup and the product picker over 1 000, 10 000 and 100 000
// products: the query, the rows read and the list filled. The growth is the ratio of the sizes in one run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "app/frm_consulta_preco.h"
#include "app/frm_escolha_prod_venda.h"
#include "app/frm_menu.h"
#include "app/modal.h"
#include "data/demo_database.h"
#include "data/dm1.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"

namespace {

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

  explicit Shop(int produtos) {
    SetProgramDir(dir.path().toStdString());
    SetDialogs(&dialogos);
    SetModalHandler([](QDialog &) { return int(QDialog::Rejected); });
    for (const char *arquivo : {"Print1.txt", "Localcomanda2.txt", "Localcomanda3.txt", "Localcomanda4.txt",
                                "Localcomanda6.txt"})
      WriteValueFile(arquivo, "LPT1");
    WriteValueFile("Cli.txt", "CONSUMIDOR");
    const QString path = dir.filePath("shop.db");
    CreateDemoDatabase(path);
    dm = std::make_unique<TDM1>(QStringLiteral("Provider=%1;Data Source=%2").arg(TADOConnection::EmbeddedProvider, path));
    TADOConnection &db = dm->Database;
    db.BeginTrans();
    db.Execute(
        "insert into Cad_prod (Descricao, CodBarras, CodAp1, PrecoVendaVarR, TipoProduto, QtdEstoque, Endereco, Marca) "
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < :PAR1) "
        "select 'PRODUTO ' || i, printf('789%010d', i), 'A' || i, i * 0.01, 'Produto', 10, '', 'MARCA' from n",
        {produtos});
    db.Execute("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 0, 'Aberto', 'ADMIN')",
               {QDateTime::currentDateTime()});
    db.CommitTrans();
    menu = std::make_unique<TFrmMenu>(*dm);
    menu->DefinirOperador("ADMIN", "ADMIN", "MATRIZ");
  }
};

std::map<int, std::unique_ptr<Shop>> &Lojas() {
  static std::map<int, std::unique_ptr<Shop>> lojas;
  return lojas;
}

// One shop per catalogue size, each in its own folder; the program folder is the last one made.
Shop &Loja(int produtos) {
  std::unique_ptr<Shop> &loja = Lojas()[produtos];
  if (!loja) loja = std::make_unique<Shop>(produtos);
  SetProgramDir(loja->dir.path().toStdString());
  return *loja;
}

// A text typed by an operator: among 100 000 products a few contain it (PRODUTO 4242, PRODUTO 42420 … 42429),
// among 10 000 one, among 1 000 none.
const char *const kTexto = "PRODUTO 4242";

void BM_ConsultaPreco(benchmark::State &state) {
  Shop &shop = Loja(static_cast<int>(state.range(0)));
  TFrmConsultaPreco janela(*shop.menu);
  int achados = 0;
  for (auto _ : state) {
    janela.DBEdit6->setText(kTexto);
    janela.Image31Click();
    achados = janela.DBGrid1->rowCount();
  }
  state.counters["rows"] = achados;
  state.SetLabel("price lookup: query, rows and grid");
}
BENCHMARK(BM_ConsultaPreco)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_EscolhaProdVenda(benchmark::State &state) {
  Shop &shop = Loja(static_cast<int>(state.range(0)));
  TFrmEscolhaProdVenda &escolha = *new TFrmEscolhaProdVenda(*shop.menu);
  int achados = 0;
  for (auto _ : state) {
    escolha.Edit1->setText(kTexto);
    escolha.Buscar();
    achados = escolha.Listados();
  }
  state.counters["rows"] = achados;
  state.SetLabel("product picker: query, rows and list");
}
BENCHMARK(BM_EscolhaProdVenda)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The shops' windows and connections go while the application and its database drivers still exist.
  Lojas().clear();
  return 0;
}
