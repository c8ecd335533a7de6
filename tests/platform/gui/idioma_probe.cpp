// A program started as the till starts, in the language it sets: it shows a file picker on a folder and prints,
// one per line, the picker's modification date of the file "nota.txt", what a spin box writes for 1,5 and what the
// C library reads of "2.5".
#include <QApplication>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>

#include "platform/gui/file_picker.h"
#include "platform/gui/idioma.h"

int main(int argc, char **argv) {
  UsarIdiomaDoCaixa();
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString pasta = QString::fromLocal8Bit(argv[1]);
  FilePicker picker(nullptr, "Selecione", pasta, {});
  picker.show();
  auto *modelo = picker.findChild<QFileSystemModel *>();
  auto *lista = picker.findChild<QTreeView *>("treeView");
  if (!modelo || !lista) return 3;
  QString data;
  QElapsedTimer relogio;
  relogio.start();
  while (data.isEmpty() && relogio.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QModelIndex raiz = lista->rootIndex();
    for (int r = 0; r < lista->model()->rowCount(raiz); ++r)
      if (lista->model()->index(r, 0, raiz).data().toString() == "nota.txt")
        data = lista->model()->index(r, 3, raiz).data().toString();
  }
  QDoubleSpinBox spin;
  spin.setValue(1.5);
  std::printf("%s\n%s\n%g\n", data.toUtf8().constData(), spin.text().toUtf8().constData(),
              std::strtod("2.5", nullptr));
  return 0;
}
