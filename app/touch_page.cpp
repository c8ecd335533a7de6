// The touch page: three tile grids over the touch lists.
#include "app/touch_page.h"

#include <QAbstractListModel>
#include <QBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <vector>

#include "orders/touch_lists.h"
#include "platform/db/dataset.h"
#include "platform/text_format.h"

class TTileModel : public QAbstractListModel {
 public:
  struct Tile {
    QString Texto;
    QByteArray Foto;
    mutable QPixmap Imagem;
    mutable bool Lida = false;
  };
  QSize TamanhoFoto{96, 72};

  int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(tiles_.size()); }
  QVariant data(const QModelIndex &index, int role) const override {
    if (!index.isValid() || index.row() >= int(tiles_.size())) return {};
    const Tile &t = tiles_[size_t(index.row())];
    if (role == Qt::DisplayRole) return t.Texto;
    if (role == Qt::DecorationRole && !t.Foto.isEmpty()) return Foto(index.row());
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

void PreencherTiles(TTileModel &model, TADOQuery &ds, const char *texto, const char *preco, const char *foto) {
  std::vector<TTileModel::Tile> tiles;
  if (ds.Active() && !ds.IsEmpty()) {
    const int atual = ds.RecNo();
    tiles.reserve(size_t(ds.RecordCount()));
    for (ds.First(); !ds.Eof(); ds.Next()) {
      TTileModel::Tile t;
      t.Texto = ds.FieldByName(texto).AsString();
      if (preco) t.Texto += "\n" + QString::fromStdString(FormatFloat("#,##0.00", ds.FieldByName(preco).AsCurrency()));
      if (foto) t.Foto = ds.FieldByName(foto).Value().toByteArray();
      tiles.push_back(std::move(t));
    }
    ds.SetRecNo(atual);
  }
  model.Trocar(std::move(tiles));
}

QPixmap FotoDoTile(TTileModel &model, int linha) { return model.Foto(linha); }
int TilesDecodificados(const TTileModel &model) { return model.Decodificadas(); }

namespace {

QLabel *Barra(const QString &texto, QWidget *parent) {
  auto *barra = new QLabel(texto, parent);
  barra->setStyleSheet("background:#2d5c88; color:white; font-weight:bold; padding:3px;");
  return barra;
}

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
  if (faixa) {
    v->setFlow(QListView::LeftToRight);
    v->setWrapping(false);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  return v;
}

}  // namespace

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
    barraProdutos->addWidget(b);
    connect(b, &QPushButton::clicked, this, [pizza, b] { pizza(b->text()); });
  }
  l->addLayout(barraProdutos);
  DBCtrlGrid3 = Grade("DBCtrlGrid3", this, false);
  l->addWidget(DBCtrlGrid3, 3);

  auto *barraGrupos = new QHBoxLayout;
  barraGrupos->addWidget(Barra("Grupos", this), 1);
  SpeedTodos = new QPushButton("Selecionar todos", this);
  SpeedTodos->setObjectName("SpeedTodos");
  SpeedTodos->setFocusPolicy(Qt::NoFocus);
  barraGrupos->addWidget(SpeedTodos);
  l->addLayout(barraGrupos);
  DBCtrlGrid2 = Grade("DBCtrlGrid2", this, false);
  l->addWidget(DBCtrlGrid2, 2);
  l->addWidget(Barra("SubGrupos", this));
  DBCtrlGrid4 = Grade("DBCtrlGrid4", this, true);
  DBCtrlGrid4->setFixedHeight(48);
  l->addWidget(DBCtrlGrid4);

  Produtos = new TTileModel;
  Grupos = new TTileModel;
  SubGrupos = new TTileModel;
  Grupos->TamanhoFoto = SubGrupos->TamanhoFoto = QSize(0, 0);
  DBCtrlGrid3->setModel(Produtos);
  DBCtrlGrid2->setModel(Grupos);
  DBCtrlGrid4->setModel(SubGrupos);
  for (TTileModel *m : {Produtos, Grupos, SubGrupos}) m->setParent(this);

  connect(DBCtrlGrid3, &QListView::clicked, this, [this](const QModelIndex &ix) { DBCtrlGrid3Click(ix.row()); });
  connect(DBCtrlGrid2, &QListView::clicked, this, [this](const QModelIndex &ix) { DBCtrlGrid2Click(ix.row()); });
  connect(DBCtrlGrid4, &QListView::clicked, this, [this](const QModelIndex &ix) { DBCtrlGrid4Click(ix.row()); });
  connect(SpeedTodos, &QPushButton::clicked, this, [this] { SpeedTodosClick(); });
}

TTouchPage::~TTouchPage() = default;

void TTouchPage::MostrarProdutos() { PreencherTiles(*Produtos, listas_.CadProd3, "Descricao", "PrecoVendaVarR", "Foto"); }
void TTouchPage::MostrarGrupos() { PreencherTiles(*Grupos, listas_.Grupos2, "Descricao", nullptr, nullptr); }
void TTouchPage::MostrarSubGrupos() { PreencherTiles(*SubGrupos, listas_.TabSubGrupos, "Descricao", nullptr, nullptr); }

void TTouchPage::DBCtrlGrid2Click(int linha) {
  if (!listas_.Grupos2.Active() || linha < 0 || linha >= listas_.Grupos2.RecordCount()) return;
  listas_.Grupos2.SetRecNo(linha + 1);
  listas_.GrupoTocado();
  MostrarProdutos();
  MostrarSubGrupos();
}

void TTouchPage::DBCtrlGrid4Click(int linha) {
  if (!listas_.TabSubGrupos.Active() || linha < 0 || linha >= listas_.TabSubGrupos.RecordCount()) return;
  listas_.TabSubGrupos.SetRecNo(linha + 1);
  listas_.SubGrupoTocado();
  MostrarProdutos();
}

void TTouchPage::DBCtrlGrid3Click(int linha) {
  if (!listas_.CadProd3.Active() || linha < 0 || linha >= listas_.CadProd3.RecordCount()) return;
  listas_.CadProd3.SetRecNo(linha + 1);
  DBCtrlGrid3->setCurrentIndex(Produtos->index(linha));
  tocarProduto_();
}

void TTouchPage::SpeedTodosClick() {
  listas_.SelecionarTodos();
  MostrarProdutos();
}

void TTouchPage::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  AjustarGrades();
}

void TTouchPage::AjustarGrades() {
  auto ajustar = [](QListView *v, int colunas, int linhas) {
    const int w = std::max(40, (v->viewport()->width() - 2) / colunas);
    const int h = std::max(24, (v->viewport()->height() - 2) / linhas);
    v->setGridSize(QSize(w, h));
    v->setIconSize(QSize(std::max(16, w - 12), std::max(8, h - 40)));
  };
  ajustar(DBCtrlGrid3, 7, 3);
  ajustar(DBCtrlGrid2, 6, 3);
  ajustar(DBCtrlGrid4, 8, 1);
  Produtos->TamanhoFoto = DBCtrlGrid3->iconSize();
}
