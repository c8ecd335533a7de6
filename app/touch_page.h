// The sale screen's page "Touch": product tiles 7 × 3, group tiles 6 × 3, the sub-group strip and the pizza sizes.
#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>
#include <functional>

class QListView;
class QPushButton;
class TListasTouch;
class TTileModel;
class TADOQuery;
class QPixmap;

class TTouchPage : public QWidget {
  Q_OBJECT

 public:
  // `tocarProduto` runs the touch entry on the tile list's current record; `pizza` opens a size ("G", "M",
  // "GG" or "1/2").
  TTouchPage(TListasTouch &listas, std::function<void()> tocarProduto, std::function<void(const QString &)> pizza,
             QWidget *parent = nullptr);
  ~TTouchPage() override;

  // Re-reads the three lists into their grids (pictures are decoded when a tile is first painted).
  void MostrarProdutos();
  void MostrarGrupos();
  void MostrarSubGrupos();

  // Touches (the row becomes its list's current record first).
  void DBCtrlGrid2Click(int linha);  // group
  void DBCtrlGrid4Click(int linha);  // sub-group
  void DBCtrlGrid3Click(int linha);  // product
  void SpeedTodosClick();

  QListView *DBCtrlGrid3 = nullptr;  // product tiles
  QListView *DBCtrlGrid2 = nullptr;  // group tiles
  QListView *DBCtrlGrid4 = nullptr;  // sub-group strip
  QPushButton *SpeedTodos = nullptr;
  QPushButton *ButG = nullptr, *ButM = nullptr, *ButP = nullptr, *ButMeia = nullptr;
  TTileModel *Produtos = nullptr;
  TTileModel *Grupos = nullptr;
  TTileModel *SubGrupos = nullptr;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Ajustar(QListView *grade, int colunas, int linhas);
  TListasTouch &listas_;
  std::function<void()> tocarProduto_;
};

// Where a tile paints its picture and its text (the name, and the price on the last line), in which font.
struct TTileLayout {
  QRect Foto;       // empty: no picture
  QRect Texto;
  int Alinhamento = 0;
  QFont Fonte;
  QString Linhas;   // the text as painted
};
// The layout of a tile of rectangle `tile` whose text is `texto` ("name\nprice", or the name alone).
TTileLayout LayoutDoTile(const QRect &tile, const QFont &fonte, const QString &texto, bool comFoto);

// The tiles of one list: text, price and a picture decoded on first use.
class TTileModel;
// Fills `model` from `ds` (the columns given; an empty price or picture column is left out).
void PreencherTiles(TTileModel &model, TADOQuery &ds, const char *texto, const char *preco, const char *foto);
// The picture of tile `linha` (decoding it when first asked).
QPixmap FotoDoTile(TTileModel &model, int linha);
int TilesDecodificados(const TTileModel &model);
