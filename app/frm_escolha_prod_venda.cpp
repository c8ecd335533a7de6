// The product picker and the sale screen's two ways of opening it (F6, and a letter typed in the code field).
#include "app/frm_escolha_prod_venda.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <array>
#include <vector>

#include "app/frm_menu.h"
#include "app/frm_quantidade.h"
#include "app/grade.h"
#include "app/item_pricing.h"
#include "app/modal.h"
#include "app/upper_edit.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/gui/dialog_service.h"
#include "platform/money_text.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

namespace {

// Lists products from the shared look-up dm_.CadProd, then prices the chosen one, checks it
// against the stock and appends it to the sale in dm_.VendaDados. Listar runs each list query and
// copies the rows into the grid's model, so right after a listing grid row n is dataset record n +
// 1. Other code can move or reopen CadProd, so ProdutoSelecionado lines it up again before OkClick
// reads from it. Closing the window closes CadProd, and FormShow reads the last list again. The
// sale screen opens the picker modally from IncluirClick and with a plain show from
// EscolherProduto.
constexpr int Colunas = 6;
// Campos and Titulos go by the same column number, and Carregar formats column 2 as money, so a
// change of order has to be made in all three places.
const char *const Campos[Colunas] = {"Descricao", "CodBarras", "PrecoVendaVarR", "Marca", "Endereco", "observacao"};
const char *const Titulos[Colunas] = {"Descrição", "Código de barras", "Preço", "Marca", "Endereço", "Observação"};
const char *const SemMateria = "Matéria";

QString Dinheiro(Currency valor) { return QString::fromStdString(FormatMoney(valor)); }

// In both states the dataset holds a row not yet posted, which the callers post before they go on.
bool Editando(const TADOQuery &ds) {
  return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

}  // namespace

// The list's texts, copied once from the product look-up, so that a long list costs no widgets.
class TListaProdutos : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // A flat table has no children, so Qt's model rules require 0 under a valid parent.
  int rowCount(const QModelIndex &pai = {}) const override { return pai.isValid() ? 0 : int(linhas_.size()); }
  int columnCount(const QModelIndex &pai = {}) const override { return pai.isValid() ? 0 : Colunas; }
  QVariant data(const QModelIndex &i, int papel) const override {
    if (!i.isValid() || papel != Qt::DisplayRole) return {};
    return linhas_[size_t(i.row())][size_t(i.column())];
  }
  QVariant headerData(int secao, Qt::Orientation o, int papel) const override {
    if (o == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0 && secao < Colunas)
      return QString::fromUtf8(Titulos[secao]);
    return QAbstractTableModel::headerData(secao, o, papel);
  }

  void Carregar(TADOQuery &produtos) {
    // Every way out of this method has to reach endResetModel, the exception path included, or the
    // view stays in the middle of a reset.
    beginResetModel();
    linhas_.clear();
    indices_.clear();
    if (produtos.Active() && !produtos.IsEmpty()) {
      int pos[Colunas];
      // Field positions are looked up once here instead of by name for every row.
      for (int c = 0; c < Colunas; ++c) pos[c] = produtos.FieldByName(Campos[c]).Index();
      const int indice = produtos.FieldByName("Indice").Index();
      linhas_.reserve(size_t(produtos.RecordCount()));
      // Read without moving the add-on list along with every row.
      auto rolar = std::move(produtos.AfterScroll);
      // A moved-from handler is not guaranteed to be empty, so it is cleared explicitly.
      produtos.AfterScroll = nullptr;
      try {
        for (produtos.First(); !produtos.Eof(); produtos.Next()) {
          std::array<QString, Colunas> linha;
          for (int c = 0; c < Colunas; ++c) {
            TField campo = produtos.Fields(pos[c]);
            linha[size_t(c)] = c == 2 ? Dinheiro(campo.AsCurrency()) : campo.AsString();
          }
          linhas_.push_back(std::move(linha));
          indices_.push_back(produtos.Fields(indice).AsInteger());
        }
      } catch (...) {
        // The handler belongs to the shared dataset, so it goes back even when reading fails;
        // otherwise later row moves would go unnoticed.
        produtos.AfterScroll = std::move(rolar);
        endResetModel();
        throw;
      }
      produtos.AfterScroll = std::move(rolar);
      // The handler is back before this move, so the add-on list can follow the first row, which
      // is also the row Listar selects.
      produtos.First();
    }
    endResetModel();
  }

  // Gives 0 for a row outside the list instead of reading past the vector.
  int Indice(int linha) const { return linha >= 0 && linha < int(indices_.size()) ? indices_[size_t(linha)] : 0; }

 private:
  std::vector<std::array<QString, Colunas>> linhas_;
  std::vector<int> indices_;
};

TFrmEscolhaProdVenda::TFrmEscolhaProdVenda(TFrmMenu &menu) : QDialog(&menu), menu_(menu), dm_(menu.DM()) {
  setObjectName("FrmEscolhaProdVenda");
  setWindowTitle("Escolha de produtos");
  setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint) & ~Qt::WindowContextHelpButtonHint);
  TabGrupos = std::make_unique<TADOQuery>(&dm_.Database, "TabGrupos");
  TabGrupos->SetSQL("Select * from Grupos");

  auto *raiz = new QVBoxLayout(this);
  auto *topo = new QHBoxLayout;
  topo->addWidget(new QLabel("OPERADOR:", this));
  LbOperador = new QLabel(this);
  LbOperador->setObjectName("LbOperador");
  topo->addWidget(LbOperador);
  topo->addStretch();
  raiz->addLayout(topo);

  Grupos = new QScrollArea(this);
  Grupos->setObjectName("Grupos");
  Grupos->setWidgetResizable(true);
  auto *painel = new QWidget(Grupos);
  tiles_ = new QGridLayout(painel);
  tiles_->setSpacing(4);
  tiles_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  Grupos->setWidget(painel);
  // A row takes the tile's minimum height of 40 plus the spacing of 4, so the area is 4 * 44 + 16
  // = 192 pixels high; further groups are reached by scrolling.
  Grupos->setFixedHeight(4 * 44 + 16);  // four rows of tiles
  raiz->addWidget(Grupos);

  auto *busca = new QHBoxLayout;
  busca->addWidget(new QLabel("Produto", this));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  EditMaiusculo(Edit1);
  QFont grande = Edit1->font();
  grande.setPointSize(grande.pointSize() + 4);
  Edit1->setFont(grande);
  busca->addWidget(Edit1, 1);
  BtBusca = new QPushButton("Buscar", this);
  BtBusca->setObjectName("BtBusca");
  busca->addWidget(BtBusca);
  BtTodos = new QPushButton("Selecionar todos", this);
  BtTodos->setObjectName("BtTodos");
  busca->addWidget(BtTodos);
  raiz->addLayout(busca);
  CheckBox1 = new QCheckBox("Não buscar automaticamente", this);
  CheckBox1->setObjectName("CheckBox1");
  raiz->addWidget(CheckBox1);

  lista_ = new TListaProdutos(this);
  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->setModel(lista_);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setColumnWidth(0, 360);
  DBGrid1->setColumnWidth(1, 130);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  DBGrid1->setMinimumHeight(260);
  raiz->addWidget(DBGrid1, 1);

  auto *botoes = new QHBoxLayout;
  Image1 = new QLabel(QStringLiteral("✔"), this);
  Image1->setObjectName("Image1");
  Image1->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so eventFilter watches for the mouse release and calls
  // OkClick.
  Image1->installEventFilter(this);
  botoes->addWidget(Image1);
  Ok = new QPushButton("Ok", this);
  Ok->setObjectName("Ok");
  Cancelar = new QPushButton("Cancelar", this);
  Cancelar->setObjectName("Cancelar");
  // Buttons in a QDialog are auto-default, so Enter could press one of them; here Enter belongs to
  // the key handlers of the search field and the grid.
  for (QPushButton *b : {BtBusca, BtTodos, Ok, Cancelar}) b->setAutoDefault(false);
  botoes->addStretch();
  botoes->addWidget(Ok);
  botoes->addWidget(Cancelar);
  raiz->addLayout(botoes);
  resize(1000, 680);

  Edit1->installEventFilter(this);
  DBGrid1->installEventFilter(this);
  // Wraps an action so that an exception becomes a message instead of leaving the Qt slot.
  auto seguro = [this](auto acao) {
    return [this, acao] {
      try {
        acao();
      } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
      }
    };
  };
  connect(BtBusca, &QPushButton::clicked, this, seguro([this] { BtBuscaClick(); }));
  connect(BtTodos, &QPushButton::clicked, this, seguro([this] { BtTodosClick(); }));
  connect(Ok, &QPushButton::clicked, this, seguro([this] { OkClick(); }));
  connect(Cancelar, &QPushButton::clicked, this, [this] { reject(); });
  connect(CheckBox1, &QCheckBox::clicked, this, seguro([this] { CheckBox1Click(); }));
  // Connected after setModel, which gives the view a new selection model; a connection made
  // earlier would be to the old one.
  connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          seguro([this] {
            TADOQuery &cadProd = dm_.CadProd;
            const int linha = DBGrid1->currentIndex().row();
            // Rows count from 0 and records from 1, so row 4 goes to record 5. The bounds test
            // covers a CadProd that was closed or reopened with fewer rows than the grid shows,
            // and the last test avoids a needless move.
            if (linha >= 0 && cadProd.Active() && linha < cadProd.RecordCount() && cadProd.RecNo() != linha + 1)
              cadProd.SetRecNo(linha + 1);
          }));

  RodaComoSetas(this);
  // A failed read is reported and the window is still created. If the groups fail, the list is not
  // read either, and listagem_ stays empty until a search or a button fills it.
  try {
    CarregarGrupos();
    Listar("Select top 500 * from Cad_prod where TipoProduto <> :PAR1", {QString::fromUtf8(SemMateria)});
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

// Defined here because the header only forward-declares TADOQuery, and the unique_ptr needs the
// complete type to delete it.
TFrmEscolhaProdVenda::~TFrmEscolhaProdVenda() = default;

void TFrmEscolhaProdVenda::CarregarGrupos() {
  TabGrupos->Close();
  TabGrupos->Open();
  int n = 0;
  for (TabGrupos->First(); !TabGrupos->Eof(); TabGrupos->Next(), ++n) {
    const QString grupo = TabGrupos->FieldByName("Descricao").AsString();
    auto *tile = new QPushButton(grupo, Grupos->widget());
    tile->setObjectName("DBText11");
    tile->setAutoDefault(false);
    // Clicking a tile leaves the keyboard focus where it was, for instance in the search field.
    tile->setFocusPolicy(Qt::NoFocus);
    tile->setMinimumSize(150, 40);
    // Six tiles to a row: the eighth group has n = 7 and lands in row 1, column 1, both counted
    // from 0.
    tiles_->addWidget(tile, n / 6, n % 6);
    // The group name is captured by value, since the loop moves TabGrupos on and the click comes
    // much later.
    connect(tile, &QPushButton::clicked, this, [this, grupo] {
      try {
        DBText11Click(grupo);
      } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
      }
    });
  }
}

void TFrmEscolhaProdVenda::Listar(const QString &sql, const QVariantList &params) {
  // Stored before the query runs, so a query that fails is tried again at the next showing.
  // FormShow passes these same members back in, and assigning them to themselves leaves them
  // unchanged.
  listagem_ = sql;
  parametros_ = params;
  TDM1::Reopen(dm_.CadProd, sql, params);
  lista_->Carregar(dm_.CadProd);
  if (lista_->rowCount() > 0) {
    // Carregar has already put CadProd on its first record, so the row-change handler is kept out
    // of this selection.
    QSignalBlocker bloqueio(DBGrid1->selectionModel());
    DBGrid1->setCurrentIndex(lista_->index(0, 0));
  }
}

int TFrmEscolhaProdVenda::Listados() const { return lista_->rowCount(); }

void TFrmEscolhaProdVenda::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, such as restoring a minimised window;
  // they must not clear the search text or read the list again.
  if (!event->spontaneous()) FormShow();
}

bool TFrmEscolhaProdVenda::event(QEvent *event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(event);
}

void TFrmEscolhaProdVenda::FormShow() {
  // setChecked does not emit clicked, so showing the saved setting does not run CheckBox1Click and
  // write the flag again.
  CheckBox1->setChecked(FlagExists("BuscaAuto.qvx"));
  Edit1->clear();
  Edit1->setFocus();
  // The list was read when it was last listed (the first one at the start, before the product pull): read again,
  // it shows the prices the item will be charged.
  if (!listagem_.isEmpty()) {
    try {
      Listar(listagem_, parametros_);
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
    }
  }
  FormActivate();
}

void TFrmEscolhaProdVenda::FormActivate() { LbOperador->setText(menu_.Operador()); }

void TFrmEscolhaProdVenda::CheckBox1Click() {
  // The flag's presence means that automatic search is off, and FormShow reads it the same way.
  if (CheckBox1->isChecked())
    CreateFlag("BuscaAuto.qvx", "Auto");
  else
    DeleteFlag("BuscaAuto.qvx");
}

void TFrmEscolhaProdVenda::Buscar() {
  // A contains-match: the operator's own wildcards keep working. On SQLite the match runs over the narrow
  // description index rather than the whole rows, and only the products found are read, still in the
  // table's order; "|| ''" spares the planning again for every new text (a pattern that starts with "%"
  // never uses an index).
  const bool sqlite = dm_.Database.Dialect() == SqlDialect::SQLite;
  // The typed text is wrapped in wildcards, so "CAFE" is searched as "%CAFE%". It is bound as a
  // parameter, so quotes in it cannot break the statement. No minimum length is applied here;
  // BtBuscaClick and Edit1KeyUp each test for 3 letters first.
  Listar(sqlite ? "Select * from Cad_prod where TipoProduto <> :PAR1 and Indice in "
                  "(select Indice from Cad_prod where Descricao like :PAR2 || '') order by Indice"
                : "Select * from Cad_prod where TipoProduto <> :PAR1 and Descricao like :PAR2",
         {QString::fromUtf8(SemMateria), "%" + Edit1->text() + "%"});
}

void TFrmEscolhaProdVenda::BtBuscaClick() {
  if (Edit1->text().size() < 3) {
    ShowWarning("Indique pelo menos 3 letras do que deseja buscar");
    return;
  }
  Buscar();
}

void TFrmEscolhaProdVenda::BtTodosClick() {
  Listar("Select * from Cad_prod where TipoProduto <> :PAR1", {QString::fromUtf8(SemMateria)});
}

void TFrmEscolhaProdVenda::DBText11Click(const QString &grupo) {
  // Products are matched to the group by its description text, as shown on the tile, not by a
  // numeric key.
  Listar("Select * from Cad_prod where TipoProduto <> :PAR1 and Grupo = :PAR2 order by " + OrderByName("Descricao"),
         {QString::fromUtf8(SemMateria), grupo});
}

bool TFrmEscolhaProdVenda::eventFilter(QObject *watched, QEvent *event) {
  try {
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
      OkClick();
      return true;
    }
    // A true result consumes the key before the field sees it; false lets it be typed as usual.
    if (watched == Edit1 && event->type() == QEvent::KeyPress) return Edit1KeyDown(static_cast<QKeyEvent *>(event));
    // The release is not consumed, so the field still receives it through the base class.
    if (watched == Edit1 && event->type() == QEvent::KeyRelease) Edit1KeyUp(static_cast<QKeyEvent *>(event));
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) return DBGrid1KeyDown(static_cast<QKeyEvent *>(event));
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

bool TFrmEscolhaProdVenda::Edit1KeyDown(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // With automatic search off, Enter searches and moves to the grid, where a second Enter
      // takes the product. With it on, the list already follows the typing, so Enter takes the
      // selected row at once.
      if (CheckBox1->isChecked()) {
        BtBuscaClick();
        DBGrid1->setFocus();
      } else {
        OkClick();
      }
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
      // The key is used up by the change of focus, so the selected row does not move until the
      // next arrow press.
      DBGrid1->setFocus();
      return true;
    default:
      return false;
  }
}

void TFrmEscolhaProdVenda::Edit1KeyUp(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Escape:
      return;  // these keys act when they go down
    default:
      break;
  }
  // Works on the release because the text then includes the typed letter. A release arriving after
  // the window has closed must not search, as that would reopen the CadProd that done closed. Text
  // under 3 letters is passed over without the warning BtBuscaClick gives.
  if (!isVisible() || CheckBox1->isChecked() || Edit1->text().size() < 3) return;
  Buscar();
}

bool TFrmEscolhaProdVenda::DBGrid1KeyDown(QKeyEvent *event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  OkClick();
  return true;
}

bool TFrmEscolhaProdVenda::ProdutoSelecionado() {
  TADOQuery &cadProd = dm_.CadProd;
  if (lista_->rowCount() == 0) return false;
  // With no current row the index is -1, which becomes the first row.
  const int linha = std::max(DBGrid1->currentIndex().row(), 0);
  const int indice = lista_->Indice(linha);
  // Tries the cheapest way first: the current record, then a search in the open dataset, then a
  // query for this one product. After that query CadProd holds at most one row while the grid
  // keeps its full list, so the product is matched by Indice and never by row number.
  if (cadProd.Active() && !cadProd.IsEmpty() && cadProd.FieldByName("Indice").AsInteger() == indice) return true;
  if (cadProd.Active() && cadProd.Locate("Indice", indice)) return true;
  TDM1::Reopen(cadProd, "Select * from Cad_prod where Indice = :PAR1", {indice});
  return !cadProd.IsEmpty();
}

void TFrmEscolhaProdVenda::Recusar(const QString &texto) {
  // A refusal raised here also puts the sale screen's default quantity back to 1; the plain
  // ShowError refusals in OkClick leave it alone.
  menu_.QtdPadrao->setText("1");
  ShowError(texto);
}

void TFrmEscolhaProdVenda::OkClick() {
  TADOQuery &cadProd = dm_.CadProd;
  if (!ProdutoSelecionado()) {
    ShowError("Nenhum item para lançar");
    return;
  }
  const TQuantidadeResultado resposta = menu_.PerguntarQuantidadeNova(this);
  if (resposta.Cancelado) return;
  // The quantity question ran in between, so the shared look-up is lined up with the grid again
  // before price and stock are read from it.
  if (!ProdutoSelecionado()) {
    ShowError("Nenhum item para lançar");
    return;
  }
  // Relies on an answer that was not cancelled carrying a value.
  const Currency digitado = Currency::FromDouble(*resposta.Valor, RoundingMode::RoundHalfEven);
  const bool granel = resposta.Granel;
  const bool inteiros = menu_.CHInt->isChecked();
  // Truncating must leave the figure unchanged: 2.5 becomes 2 and is refused. In the value mode
  // the test applies to the amount of money typed.
  if (inteiros && digitado != digitado.Round(0, RoundingMode::Truncate)) {
    ShowError("Você está finalizando com numeros após a virgula... o sistema está configurado para aceitar apenas inteiros");
    return;
  }
  TADOQuery &parametros = dm_.TabParametros;
  if (!parametros.Active()) parametros.Open();
  // Needed before the stock check, which in the value mode divides the amount by this price.
  const Currency unitario = PrecoPorQuantidade(cadProd, CasasDoPreco(parametros), digitado);
  const QString indice = cadProd.FieldByName("Indice").AsString();
  // Stock limits the sale only while this parameter says "Não"; with another value the whole block
  // is skipped.
  if (Parametro(parametros, "SaldoNegativo") == "Não") {
    const Currency estoque = cadProd.FieldByName("QtdEstoque").AsCurrency();
    if (estoque <= Currency()) {
      Recusar("PRODUTO SEM ESTOQUE");
      return;
    }
    // In the value mode the pieces the amount buys are what leaves the shelf.
    if (granel && unitario.IsZero()) {
      Recusar(PrecoZerado);
      return;
    }
    // An amount of 10.00 at a unit price of 4.00 asks for 2.5 pieces; outside the value mode the
    // typed figure is already the quantity.
    const Currency pedido = granel ? digitado.Div(unitario, RoundingMode::RoundHalfEven) : digitado;
    if (pedido > estoque) {
      Recusar("QUANTIDADE MAIOR QUE O ESTOQUE ATUAL");
      return;
    }
    // A query of its own, so the position and any open edit of VendaDados are not disturbed.
    TADOQuery naVenda(&dm_.Database, "naVenda");
    TDM1::Reopen(naVenda,
                 "Select Quant from VendaDados where codigovenda =:PAR1 and codigoproduto =:PAR2 order by CodigoItem",
                 {menu_.CodigoVendaAtual(), indice});
    if (!naVenda.IsEmpty() && estoque < pedido + naVenda.FieldByName("Quant").AsCurrency()) {
      Recusar("QUANTIDADE MAIOR QUE O ESTOQUE ATUAL");
      return;
    }
  }
  if (digitado <= Currency()) {
    ShowError("A quantidade não pode ser menor ou igual a zero");
    return;
  }
  if (!menu_.VendaAceitaItens()) return;
  // Tested again because the earlier test runs only when stock is checked, and the division below
  // needs a price other than zero.
  if (granel && unitario.IsZero()) {
    ShowError(PrecoZerado);
    return;
  }

  Currency quant, total;
  if (granel) {
    // In the value mode the typed amount is the total and the quantity follows from it: 9.00 at
    // 4.00 gives 2.25. With whole numbers required the quantity becomes 2, while the total stays
    // 9.00.
    total = digitado;
    quant = total.Div(unitario, RoundingMode::RoundHalfEven);
    if (inteiros) quant = quant.Round(0, RoundingMode::RoundHalfEven);
  } else {
    quant = inteiros ? digitado.Round(0, RoundingMode::RoundHalfEven) : digitado;
    total = MultiplicarEmCentavos(unitario, quant);
    // The quantity is worked out again from the total in cents, so that the two agree on the item
    // row: 1.5 at 4.00 gives 6.00 and returns to 1.5. A zero price gives a zero total, which skips
    // the division and keeps the typed quantity.
    if (total > Currency()) quant = total.Div(unitario, RoundingMode::RoundHalfEven);
  }
  TADOQuery &itens = dm_.VendaDados;
  const int venda = menu_.CodigoVendaAtual();
  if (!itens.Active()) dm_.AbrirItensDaVenda(venda);
  // The check above was a read: the item goes in only over the sale still open and in no other till's hands.
  if (!menu_.GravarNaVenda(venda, [&] {
        // Posts a pending edit first, so the new row starts from a dataset with nothing left open.
        // When GravarNaVenda returns false, the picker stays open and the steps below do not run.
        if (Editando(itens)) itens.Post();
        itens.Append();
        itens.FieldByName("CodigoVenda").SetAsInteger(venda);
        itens.FieldByName("CodigoProduto").SetAsString(indice);
        itens.FieldByName("ValorUnit").SetAsCurrency(unitario);
        itens.FieldByName("Descricao").SetAsString(cadProd.FieldByName("Descricao").AsString());
        itens.FieldByName("Local").SetAsString(cadProd.FieldByName("Endereco").AsString());
        itens.FieldByName("Quant").SetAsCurrency(quant);
        itens.FieldByName("ValorTotal").SetAsCurrency(total);
        itens.Post();
      }))
    return;
  dm_.AbrirAdicionais();
  // Closes CadProd as well, so nothing after this may read cadProd. The picker is out of the way
  // before the add-ons are offered, and the recalculation comes last.
  done(QDialog::Accepted);
  menu_.OferecerAdicionais();
  menu_.CalcularClick();
}

void TFrmEscolhaProdVenda::done(int r) {
  // Ok, Cancelar and Escape all end here, so the shared look-up is closed whichever way the dialog
  // finishes. The grid keeps its copied texts until FormShow lists again.
  dm_.CadProd.Close();
  QDialog::done(r);
}

// ---------------------------------------------------------------- the sale screen's side

TFrmEscolhaProdVenda &FrmEscolhaProdVendaDe(TFrmMenu &menu) {
  // Found by object name among the menu's direct children, so the constructor's setObjectName and
  // its parent are both needed to avoid a second picker. The menu owns the window and deletes it.
  auto *janela = menu.findChild<TFrmEscolhaProdVenda *>("FrmEscolhaProdVenda", Qt::FindDirectChildrenOnly);
  return janela ? *janela : *new TFrmEscolhaProdVenda(menu);
}

void TFrmMenu::IncluirClick() {
  if (!Logado()) {
    ShowInformation("Esta venda não está ativa no processo. O sistema irá abrir uma nova venda para você.");
    // Only the new sale is opened; the picker needs another call.
    AbrirNovaVenda();
    return;
  }
  QtdPadrao->setText("1");
  if (!CaixaAberto()) return;
  TADOQuery &itens = dm_.VendaDados;
  const bool comItens = itens.Active() && !itens.IsEmpty();
  if (comItens) CalcularClick();
  // Remembers that a row was posted, so the recalculation below runs even if VendaDados is closed
  // or empty after SQL().
  bool postou = false;
  if (Editando(itens)) {
    itens.Post();
    postou = true;
  }
  SQL();
  if (postou || (itens.Active() && !itens.IsEmpty())) CalcularClick();
  // Blocks until the picker closes, so the focus returns to the code field only afterwards.
  ExecModal(FrmEscolhaProdVendaDe(*this));
  FocarCodigo();
}

void TFrmMenu::EscolherProduto(const QString &texto) {
  TFrmEscolhaProdVenda &escolha = FrmEscolhaProdVendaDe(*this);
  escolha.show();
  escolha.raise();
  escolha.activateWindow();
  // Set after show(), because FormShow clears the field. Setting the text starts no search by
  // itself; that waits for a key release in Edit1KeyUp.
  escolha.Edit1->setText(texto);
  escolha.Edit1->setCursorPosition(int(texto.size()));
  escolha.Edit1->setFocus();
}
