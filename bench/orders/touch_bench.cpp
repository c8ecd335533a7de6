// Speed of the touch page: a group of 2 000 products with pictures touched until its first tile screen is painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

#include "app/touch_page.h"
#include "data/demo_database.h"
#include "data/dm1.h"
#include "orders/touch_lists.h"
#include "platform/program_files.h"

namespace {

// Measures the time from touching a product group to having its first tiles painted, using a
// throwaway database and an offscreen window. Shop fills the database with one group and its
// products, opens the lists and shows the page; the benchmark then repeats the touch, the layout
// and the painting on that same page. The application object must exist before the shop is built,
// which is why main creates it before running the benchmarks.
constexpr int kProducts = 2000;

// A photo-sized picture, different enough per product that nothing is shared by chance.
QByteArray Foto(int i) {
  QImage img(320, 240, QImage::Format_RGB32);
  // The hue steps by 37 and wraps at 360, so product 10 gets 370 % 360 = 10. Hues repeat after 360
  // products; the number drawn on top keeps those pictures apart.
  img.fill(QColor::fromHsv((i * 37) % 360, 180, 220));
  QPainter p(&img);
  p.drawText(img.rect(), Qt::AlignCenter, QString::number(i));
  // The painter must let go of the image before it is saved.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "JPG", 85);
  return bytes;
}

struct Shop {
  QTemporaryDir dir;
  std::unique_ptr<TDM1> dm;
  std::unique_ptr<TListasTouch> listas;
  std::unique_ptr<TTouchPage> pagina;

  Shop() {
    SetProgramDir(dir.path().toStdString());
    const QString path = dir.filePath("shop.db");
    CreateDemoDatabase(path);
    dm = std::make_unique<TDM1>(QStringLiteral("Provider=%1;Data Source=%2").arg(TADOConnection::EmbeddedProvider, path));
    TADOConnection &db = dm->Database;
    // One transaction spans the whole fill, so the 2000 inserts don't each pay for a commit.
    db.BeginTrans();
    db.Execute("delete from Grupos");
    db.Execute("insert into Grupos (Descricao) values ('PIZZAS')");
    for (int i = 1; i <= kProducts; ++i)
      db.Execute("insert into Cad_prod (Descricao, Grupo, PrecoVendaVarR, TipoProduto, Foto) values "
                 "(:PAR1, 'PIZZAS', :PAR2, 'Produto', :PAR3)",
                 {QString("PIZZA %1").arg(i, 4, 10, QChar('0')), i * 0.5, Foto(i)});
    db.CommitTrans();
    listas = std::make_unique<TListasTouch>(&db, &db);
    listas->AbrirGrupos();
    pagina = std::make_unique<TTouchPage>(*listas, [] {}, [](const QString &) {});
    pagina->resize(1024, 640);
    pagina->show();
    pagina->MostrarGrupos();
    // Handles the events pending after show, so that work doesn't fall into the first timed pass.
    QCoreApplication::processEvents();
  }
};

void BM_FirstTileScreen(benchmark::State &state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the costly fill then happens once.
  static Shop shop;
  QImage tela(shop.pagina->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    shop.pagina->DBCtrlGrid2Click(0);
    // The first screen as the operator sees it: painting decodes the visible pictures only.
    shop.pagina->DBCtrlGrid3->doItemsLayout();
    shop.pagina->DBCtrlGrid3->viewport()->render(&tela);
  }
  state.counters["decoded"] = TilesDecodificados(*shop.pagina->Produtos);
  state.SetLabel("group touched to first 7 x 3 tiles painted, 2 000 products with pictures");
}
BENCHMARK(BM_FirstTileScreen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  // Has to be set before QApplication is constructed, since the platform plugin is chosen there.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
