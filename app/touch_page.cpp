// The touch page: three tile grids over the touch lists.
#include "app/touch_page.h"

#include <QAbstractListModel>
#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <vector>

#include "orders/touch_lists.h"
#include "platform/db/dataset.h"
#include "platform/money_text.h"
#include "platform/text_format.h"

// Draws products, groups and subgroups as tiles and turns a tap into a move of the matching
// dataset's current record. PreencherTiles copies a dataset into a TTileModel, the delegate paints
// each tile by the rectangles LayoutDoTile works out, and TTouchPage joins the grids to the lists.
// Tile row n stands for record n + 1, so a model has to be refilled whenever its dataset changes.
// After a tap the record is set first, then the lists are told, and only then are the dependent
// grids filled again.
class TTileModel : public QAbstractListModel {
 public:
  static constexpr int FotoRole = Qt::UserRole + 1;
  struct Tile {
    QString Texto;
    QByteArray Foto;
    mutable QPixmap Imagem;
    // Set at the first attempt, even when the bytes are no picture, so a bad photo is not decoded
    // again at each repaint. Mutable, like Imagem, because data() is const.
    mutable bool Lida = false;
  };
  // The box a photo is fitted to when it is decoded. Changing it does not touch photos already in
  // the cache; the delegate fits those to the tile as it paints.
  QSize TamanhoFoto{96, 72};

  int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(tiles_.size()); }
  QVariant data(const QModelIndex &index, int role) const override {
    if (!index.isValid() || index.row() >= int(tiles_.size())) return {};
    const Tile &t = tiles_[size_t(index.row())];
    if (role == Qt::DisplayRole) return t.Texto;
    // The picture only when a tile is painted: laying out the grid never decodes one.
    if (role == FotoRole && !t.Foto.isEmpty()) return Foto(index.row());
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignHCenter | Qt::AlignTop);
    return {};
  }
  QPixmap Foto(int linha) const {
    const Tile &t = tiles_[size_t(linha)];
    if (!t.Lida) {
      t.Lida = true;
      ++decodificadas_;
      QPixmap p;
      if (p.loadFromData(t.Foto)) t.Imagem = p.scaled(TamanhoFoto, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return t.Imagem;
  }
  // The new tiles arrive undecoded, so the count starts again from zero with them. The model reset
  // also makes the view drop its current tile and its old indexes.
  void Trocar(std::vector<Tile> tiles) {
    beginResetModel();
    tiles_ = std::move(tiles);
    decodificadas_ = 0;
    endResetModel();
  }
  int Decodificadas() const { return decodificadas_; }

 private:
  std::vector<Tile> tiles_;
  mutable int decodificadas_ = 0;
};

// A null preco or foto leaves that part out of the tiles. A closed or empty dataset empties the
// grid.
void PreencherTiles(TTileModel &model, TADOQuery &ds, const char *texto, const char *preco, const char *foto) {
  std::vector<TTileModel::Tile> tiles;
  if (ds.Active() && !ds.IsEmpty()) {
    // The walk below moves the dataset's current record, which the rest of the program shares, so
    // its position is put back at the end.
    const int atual = ds.RecNo();
    tiles.reserve(size_t(ds.RecordCount()));
    for (ds.First(); !ds.Eof(); ds.Next()) {
      TTileModel::Tile t;
      t.Texto = ds.FieldByName(texto).AsString();
      // The line break is what LayoutDoTile looks for to tell the price from the name.
      if (preco) t.Texto += "\n" + QString::fromStdString(FormatMoney(ds.FieldByName(preco).AsCurrency()));
      if (foto) t.Foto = ds.FieldByName(foto).Value().toByteArray();
      tiles.push_back(std::move(t));
    }
    ds.SetRecNo(atual);
  }
  model.Trocar(std::move(tiles));
}

QPixmap FotoDoTile(TTileModel &model, int linha) { return model.Foto(linha); }
int TilesDecodificados(const TTileModel &model) { return model.Decodificadas(); }

// Settles the font, the text and the picture's place for one tile, without painting. A tile of 100
// x 80 leaves 96 x 76 inside the frame and 90 x 74 for the text.
TTileLayout LayoutDoTile(const QRect &tile, const QFont &fonte, const QString &texto, bool comFoto) {
  TTileLayout l;
  const QRect r = tile.adjusted(2, 2, -2, -2);  // inside the frame
  const QRect area = r.adjusted(3, 1, -3, -1);
  const int quebra = Qt::AlignHCenter | Qt::TextWordWrap;
  // The name and the price show whole: the font gives way first, down to three quarters of its size; past
  // that the name loses its last words. The price is never cut.
  const int corte = int(texto.lastIndexOf('\n'));
  // The price keeps its leading line break, so it can be put back behind a shortened name as it
  // is. A text without a break is all name.
  const QString preco = corte >= 0 ? texto.mid(corte) : QString();
  QStringList palavras = (corte >= 0 ? texto.left(corte) : texto).split(' ', Qt::SkipEmptyParts);
  // A font set in pixels reports a point size of -1, so it has to be measured and shrunk in
  // pixels.
  const bool emPontos = fonte.pointSizeF() > 0;
  const qreal tamanho = emPontos ? fonte.pointSizeF() : qreal(std::max(1, fonte.pixelSize()));
  QFont f = fonte;
  QString linhas = texto;
  QRect precisa;
  auto medir = [&] {
    // The height is left practically open so that the wrapped text reports all it needs. The width
    // is checked too, because a single long word does not wrap and sticks out sideways.
    precisa = QFontMetrics(f).boundingRect(QRect(0, 0, area.width(), 100000), quebra, linhas);
    return precisa.width() <= area.width() && precisa.height() <= area.height();
  };
  // A 12-point font goes down by half points to 9, its three quarters. After that words go from
  // the end: "Suco de Laranja" becomes "Suco de…" with the price still below. Each pass shrinks
  // the font or drops a word, so the loop ends.
  for (qreal t = tamanho; !medir();) {
    if (t - 0.5 >= tamanho * 0.75) {
      t -= 0.5;
      if (emPontos) f.setPointSizeF(t);
      else f.setPixelSize(int(t));
    } else if (palavras.size() > 1) {
      palavras.removeLast();
      linhas = palavras.join(' ') + QString::fromUtf8("…") + preco;
    } else {
      break;  // one word that no tile holds
    }
  }
  l.Fonte = f;
  l.Linhas = linhas;
  // Limited to the area for the case where the loop gave up on a text that is still too tall.
  const int alturaTexto = std::min(precisa.height(), area.height());
  // The picture takes what the text leaves, when that is worth showing.
  if (comFoto) {
    // In the 100 x 80 tile a text 30 high leaves a picture box of 88 x 38. A text 62 high would
    // leave only 6, so the picture is dropped and the text gets the whole area.
    const QRect foto = r.adjusted(4, 4, -4, -(alturaTexto + 4));
    if (foto.height() > 8) l.Foto = foto;
  }
  if (!l.Foto.isEmpty()) {
    // bottom() is the last row inside the rectangle, hence the + 1: with the area ending at row 76
    // and a text 30 high, the box covers rows 47 to 76.
    l.Texto = QRect(area.left(), area.bottom() - alturaTexto + 1, area.width(), alturaTexto);
    l.Alinhamento = quebra | Qt::AlignBottom;
  } else {
    l.Texto = area;
    l.Alinhamento = quebra | Qt::AlignVCenter;
  }
  return l;
}

namespace {

// A tile: its picture proportional at the top, the name, and the price centred below; the current one highlighted.
class TTileDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override {
    auto *v = qobject_cast<QListView *>(parent());
    // Four pixels less than the grid cell leave a gap between tiles. The fixed size serves until
    // Ajustar has set a grid.
    return v && v->gridSize().isValid() ? v->gridSize() - QSize(4, 4) : QSize(96, 64);
  }
  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    p->save();
    const QRect r = option.rect.adjusted(2, 2, -2, -2);
    const bool atual = option.state & QStyle::State_Selected;
    p->fillRect(r, atual ? QColor(255, 214, 102) : QColor(240, 244, 250));
    p->setPen(QColor(150, 160, 175));
    // A one-pixel pen draws the right and bottom edges just outside the given rectangle, so it is
    // made one smaller to stay on the fill.
    p->drawRect(r.adjusted(0, 0, -1, -1));
    // Asking for this role is what decodes the photo. A tile without photo bytes gives an invalid
    // value, and the layout then leaves no room for a picture.
    const QVariant foto = index.data(TTileModel::FotoRole);
    const TTileLayout l = LayoutDoTile(option.rect, option.font, index.data(Qt::DisplayRole).toString(), foto.isValid());
    if (!l.Foto.isEmpty()) {
      // The cached photo was fitted to the box set by Ajustar, while the text has taken part of
      // the tile since, so it is fitted again, by the fast method as this runs at each paint.
      const QPixmap pix = foto.value<QPixmap>().scaled(l.Foto.size(), Qt::KeepAspectRatio, Qt::FastTransformation);
      p->drawPixmap(l.Foto.x() + (l.Foto.width() - pix.width()) / 2, l.Foto.y(), pix);
    }
    p->setPen(Qt::black);
    p->setFont(l.Fonte);
    p->drawText(l.Texto, l.Alinhamento, l.Linhas);
    p->restore();
  }
};

// The buttons on a bar keep to the bar's height, which the tiles need more.
constexpr const char *BotaoDeBarra = "padding: 1px 12px;";

QLabel *Barra(const QString &texto, QWidget *parent) {
  auto *barra = new QLabel(texto, parent);
  barra->setStyleSheet("background:#2d5c88; color:white; font-weight:bold; padding:3px;");
  return barra;
}

// With faixa the tiles form a single row that scrolls sideways; otherwise they wrap into rows. The
// grid takes no focus, so a tap leaves the keyboard where it was.
QListView *Grade(const char *nome, QWidget *parent, bool faixa) {
  auto *v = new QListView(parent);
  v->setObjectName(nome);
  v->setViewMode(QListView::IconMode);
  v->setMovement(QListView::Static);
  v->setResizeMode(QListView::Adjust);
  v->setUniformItemSizes(true);
  v->setWordWrap(true);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  v->setFocusPolicy(Qt::NoFocus);
  v->setItemDelegate(new TTileDelegate(v));
  if (faixa) {
    v->setFlow(QListView::LeftToRight);
    v->setWrapping(false);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  return v;
}

}  // namespace

// The lists are held by reference and must outlive the page. tocarProduto is kept for product
// taps, while pizza lives on only as a copy in each size button's handler.
TTouchPage::TTouchPage(TListasTouch &listas, std::function<void()> tocarProduto,
                       std::function<void(const QString &)> pizza, QWidget *parent)
    : QWidget(parent), listas_(listas), tocarProduto_(std::move(tocarProduto)) {
  setObjectName("TabTouch");
  auto *l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);

  auto *barraProdutos = new QHBoxLayout;
  barraProdutos->addWidget(Barra("Produtos", this), 1);
  ButG = new QPushButton("G", this);
  ButM = new QPushButton("M", this);
  ButP = new QPushButton("GG", this);
  ButMeia = new QPushButton("1/2", this);
  const char *nomes[] = {"ButG", "ButM", "ButP", "ButMeia"};
  int i = 0;
  for (QPushButton *b : {ButG, ButM, ButP, ButMeia}) {
    b->setObjectName(nomes[i++]);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip("Pizza");
    b->setStyleSheet(BotaoDeBarra);
    barraProdutos->addWidget(b);
    // The caption itself is the argument: ButP sends "GG" and ButMeia "1/2". Changing a caption
    // changes what the callback receives.
    connect(b, &QPushButton::clicked, this, [pizza, b] { pizza(b->text()); });
  }
  l->addLayout(barraProdutos);
  DBCtrlGrid3 = Grade("DBCtrlGrid3", this, false);
  // The product tiles take most of the page: three rows that hold a name of three lines and its price.
  l->addWidget(DBCtrlGrid3, 5);

  auto *barraGrupos = new QHBoxLayout;
  barraGrupos->addWidget(Barra("Grupos", this), 1);
  SpeedTodos = new QPushButton("Selecionar todos", this);
  SpeedTodos->setObjectName("SpeedTodos");
  SpeedTodos->setFocusPolicy(Qt::NoFocus);
  SpeedTodos->setStyleSheet(BotaoDeBarra);
  barraGrupos->addWidget(SpeedTodos);
  l->addLayout(barraGrupos);
  DBCtrlGrid2 = Grade("DBCtrlGrid2", this, false);
  l->addWidget(DBCtrlGrid2, 2);
  l->addWidget(Barra("SubGrupos", this));
  DBCtrlGrid4 = Grade("DBCtrlGrid4", this, true);
  DBCtrlGrid4->setFixedHeight(34);  // one line of names
  l->addWidget(DBCtrlGrid4);

  Produtos = new TTileModel;
  Grupos = new TTileModel;
  SubGrupos = new TTileModel;
  Grupos->TamanhoFoto = SubGrupos->TamanhoFoto = QSize(0, 0);
  DBCtrlGrid3->setModel(Produtos);
  DBCtrlGrid2->setModel(Grupos);
  DBCtrlGrid4->setModel(SubGrupos);
  // setModel does not take ownership, so the page becomes the parent that frees the models.
  for (TTileModel *m : {Produtos, Grupos, SubGrupos}) m->setParent(this);

  // The filter sits on the viewports because the tile size follows their size, not that of the
  // whole view with its scroll bars.
  for (QListView *v : {DBCtrlGrid3, DBCtrlGrid2, DBCtrlGrid4}) v->viewport()->installEventFilter(this);
  connect(DBCtrlGrid3, &QListView::clicked, this, [this](const QModelIndex &ix) { DBCtrlGrid3Click(ix.row()); });
  connect(DBCtrlGrid2, &QListView::clicked, this, [this](const QModelIndex &ix) { DBCtrlGrid2Click(ix.row()); });
  connect(DBCtrlGrid4, &QListView::clicked, this, [this](const QModelIndex &ix) { DBCtrlGrid4Click(ix.row()); });
  connect(SpeedTodos, &QPushButton::clicked, this, [this] { SpeedTodosClick(); });
}

TTouchPage::~TTouchPage() = default;

void TTouchPage::MostrarProdutos() { PreencherTiles(*Produtos, listas_.CadProd3, "Descricao", "PrecoVendaVarR", "Foto"); }
void TTouchPage::MostrarGrupos() { PreencherTiles(*Grupos, listas_.Grupos2, "Descricao", nullptr, nullptr); }
void TTouchPage::MostrarSubGrupos() { PreencherTiles(*SubGrupos, listas_.TabSubGrupos, "Descricao", nullptr, nullptr); }

// Choosing a group refills both the products and the subgroups. A row outside the dataset is
// ignored, as the list may have been closed or shortened since its tiles were filled; row 0 is
// record 1.
void TTouchPage::DBCtrlGrid2Click(int linha) {
  if (!listas_.Grupos2.Active() || linha < 0 || linha >= listas_.Grupos2.RecordCount()) return;
  listas_.Grupos2.SetRecNo(linha + 1);
  listas_.GrupoTocado();
  MostrarProdutos();
  MostrarSubGrupos();
}

// Only the products are filled again here; the subgroup tiles stay as they are.
void TTouchPage::DBCtrlGrid4Click(int linha) {
  if (!listas_.TabSubGrupos.Active() || linha < 0 || linha >= listas_.TabSubGrupos.RecordCount()) return;
  listas_.TabSubGrupos.SetRecNo(linha + 1);
  listas_.SubGrupoTocado();
  MostrarProdutos();
}

void TTouchPage::DBCtrlGrid3Click(int linha) {
  if (!listas_.CadProd3.Active() || linha < 0 || linha >= listas_.CadProd3.RecordCount()) return;
  listas_.CadProd3.SetRecNo(linha + 1);
  // Marks the tile from code as well, so a direct call highlights it just as a tap does. The
  // callback comes last and finds the dataset already on the chosen product.
  DBCtrlGrid3->setCurrentIndex(Produtos->index(linha));
  tocarProduto_();
}

void TTouchPage::SpeedTodosClick() {
  listas_.SelecionarTodos();
  MostrarProdutos();
}

bool TTouchPage::eventFilter(QObject *watched, QEvent *event) {
  // Each grid keeps its columns and rows whatever the size its viewport gets.
  if (event->type() == QEvent::Resize) {
    if (watched == DBCtrlGrid3->viewport()) Ajustar(DBCtrlGrid3, 7, 3);
    else if (watched == DBCtrlGrid2->viewport()) Ajustar(DBCtrlGrid2, 6, 3);
    else if (watched == DBCtrlGrid4->viewport()) Ajustar(DBCtrlGrid4, 8, 1);
  }
  return QWidget::eventFilter(watched, event);
}

// Divides the viewport into equal cells, never under 40 x 24. With 716 x 242, a bar of 14 to
// reserve and 7 columns by 3 rows, a cell is (716 - 14 - 2) / 7 = 100 wide and (242 - 2) / 3 = 80
// high.
void TTouchPage::Ajustar(QListView *v, int colunas, int linhas) {
  // A wrapping grid lays its tiles out short of a vertical scroll bar's width, shown or not.
  const int barra = v->isWrapping() && v->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                            !v->verticalScrollBar()->isVisible()
                        ? v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v->verticalScrollBar())
                        : 0;
  const int w = std::max(40, (v->viewport()->width() - barra - 2) / colunas);
  const int h = std::max(24, (v->viewport()->height() - 2) / linhas);
  v->setGridSize(QSize(w, h));
  // Only the products have photos. The full cell is larger than any picture box inside it, so a
  // photo decoded from now on is shrunk, not enlarged, when painted at this size.
  if (v == DBCtrlGrid3) Produtos->TamanhoFoto = QSize(w, h);
}
