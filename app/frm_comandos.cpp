// The order-command window.
#include "app/frm_comandos.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "app/db_navigator.h"
#include "data/dm1.h"
#include "orders/order_screen.h"
#include "platform/database_files.h"
#include "platform/db/dataset.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"
#include "platform/gui/file_picker.h"
#include "platform/money_text.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

// Lists the order commands in a grid that mirrors the Comandos dataset, and hands the chosen ones
// to the order screen. Grid row n stands for record n + 1, and the two are kept on the same place
// through the grid's signals. A cell typed goes into the dataset's edit buffer and waits there;
// moving to another row, inserting and OK first go through GravarPendente and stop when it
// refuses. carregando_ marks changes the code makes to the grid itself, so that they are not taken
// for the operator's.
TFrmComandos *FrmComandos = nullptr;
std::function<QString()> TFrmComandos::EscolherArquivo;

namespace {

// The values are the grid's column indexes: the header captions and the texts built in
// MostrarLinha must keep this same order.
enum Coluna { ColOrdenacao, ColComando, ColValor };

// True while the current record has a buffer not yet posted, be it a changed row or a new one.
bool Editando(const TADOQuery &q) {
  return q.State() == TDataSetState::dsEdit || q.State() == TDataSetState::dsInsert;
}

QString Dinheiro(Currency v) { return QString::fromStdString(FormatMoney(v)); }

// Letters a to z typed go upper-case; accented letters stay as typed.
QString MaiusculasAZ(QString texto) {
  // Just the 26 plain letters are shifted, by their distance from 'a': "pão" becomes "PãO".
  for (QChar &c : texto)
    if (c >= 'a' && c <= 'z') c = QChar(c.unicode() - 'a' + 'A');
  return texto;
}

}  // namespace

// Builds the window over the order screen's own database. No commands are read here, the list
// comes when the window is shown. The order screen is kept by reference, so it must outlive the
// window.
TFrmComandos::TFrmComandos(TTelaPedidos &tela, QWidget *parent) : QDialog(parent), tela_(tela) {
  setObjectName("FrmComandos");
  setWindowTitle("Comandos a inserir");
  resize(619, 688);
  setStyleSheet("QDialog { background: white; }");
  Comandos = std::make_unique<TADOQuery>(&tela.Dados().Database, "Comandos");

  auto *l = new QVBoxLayout(this);
  auto *busca = new QHBoxLayout;
  busca->addWidget(new QLabel("Buscar:", this));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  busca->addWidget(Edit1, 1);
  l->addLayout(busca);

  DBGrid1 = new QTableWidget(0, 3, this);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->setHorizontalHeaderLabels({"Ordenacao", "Comando", "Valor"});
  DBGrid1->setColumnWidth(ColOrdenacao, 58);
  DBGrid1->setColumnWidth(ColComando, 247);
  DBGrid1->setColumnWidth(ColValor, 114);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several commands can be picked at once, so the selected rows and the current cell are separate
  // things here. That is why the code moves the current cell with NoUpdate: a plain setCurrentCell
  // would change the selection.
  DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  DBGrid1->setToolTip("PRESSIONE ENTER OU DE DOIS CLIQUES PARA ADICIONAR EM OBSERVAÇÕES");
  QFont fonte("Tahoma");
  fonte.setPixelSize(15);
  fonte.setBold(true);
  DBGrid1->setFont(fonte);
  // The captions read whole in the grid's large bold type.
  DBGrid1->horizontalHeader()->ensurePolished();
  // The widths set above act as minimums: a column grows when its caption needs more, as with 58
  // pixels for a caption that asks for 80.
  for (int c : {ColOrdenacao, ColComando, ColValor})
    DBGrid1->setColumnWidth(c, std::max(DBGrid1->columnWidth(c), DBGrid1->horizontalHeader()->sectionSizeHint(c)));
  // The grid has the focus most of the time and would handle Enter, Space and the arrows by
  // itself; the filter sees them first.
  DBGrid1->installEventFilter(this);
  l->addWidget(DBGrid1, 1);

  DBNavigator1 = new TDBNavigator(this);
  DBNavigator1->setObjectName("DBNavigator1");
  DBNavigator1->OnClick = [this](TNavigateBtn botao) { DBNavigator1Click(botao); };
  l->addWidget(DBNavigator1);

  auto *nav = new QHBoxLayout;
  Button = new QPushButton("<<", this);
  SPButton = new QPushButton(">>", this);
  SpeedButton1 = new QPushButton("Carregar imagem", this);
  SpeedTec = new QPushButton("Abrir teclado", this);
  for (QPushButton *b : {Button, SPButton, SpeedButton1, SpeedTec}) {
    // In a QDialog, Enter presses an auto-default button. Turning that off keeps Enter in the
    // search box from setting off one of these.
    b->setAutoDefault(false);
    nav->addWidget(b);
  }
  Button->setObjectName("Button");
  SPButton->setObjectName("SPButton");
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedTec->setObjectName("SpeedTec");
  l->addLayout(nav);

  auto *baixo = new QHBoxLayout;
  DBImage1 = new QLabel(this);
  DBImage1->setObjectName("DBImage1");
  DBImage1->setFixedSize(160, 120);
  DBImage1->setAlignment(Qt::AlignCenter);
  DBImage1->setFrameShape(QFrame::Box);
  baixo->addWidget(DBImage1);
  auto *direita = new QVBoxLayout;
  CheckBox1 = new QCheckBox("Incluir no produto", this);
  CheckBox1->setObjectName("CheckBox1");
  direita->addWidget(CheckBox1);
  SpeedButton2 = new QPushButton("OK", this);
  SpeedButton2->setObjectName("SpeedButton2");
  SpeedButton2->setAutoDefault(false);
  SpeedButton2->setMinimumHeight(48);
  direita->addWidget(SpeedButton2);
  baixo->addLayout(direita, 1);
  l->addLayout(baixo);

  // textEdited fires for the operator's typing and not for setText, so filling the box from code
  // does not reload the list.
  connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit1KeyUp(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(Button, &QPushButton::clicked, this, [this] { ButtonClick(); });
  connect(SPButton, &QPushButton::clicked, this, [this] { SPButtonClick(); });
  connect(SpeedTec, &QPushButton::clicked, this, [this] { SpeedTecClick(); });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] {
    const QString arquivo =
        EscolherArquivo ? EscolherArquivo()
                        : FilePicker::OpenFileName(this, "Carregar imagem", {},
                                                   "Imagens (*.jpg *.jpeg *.png *.bmp);;Todos (*)", "imagem do comando");
    if (!arquivo.isEmpty()) SpeedButton1Click(arquivo);
  });
  // The signal also fires when MostrarLinha puts items in the grid. Without the carregando_ test,
  // drawing a row would put its record into edit.
  connect(DBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
    if (!carregando_) CelulaEditada(item->row(), item->column());
  });
  connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int linha) {
    if (!carregando_) SeguirLinha(linha);
  });
}

TFrmComandos::~TFrmComandos() {
  // The global is cleared when it points at this window, and left alone when another window has
  // taken its place.
  if (FrmComandos == this) FrmComandos = nullptr;
}

void TFrmComandos::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrmComandos::FormShow() {
  // The flag file can tick the box but its absence does not untick it, so the box then stays as it
  // was.
  if (FlagExists("Marca.txt")) CheckBox1->setChecked(true);
  TADOTable &usuario = tela_.Dados().Usuario;
  // The right to change commands comes from this field of the user table. A closed or empty table
  // gives no right. It must be known before Carregar, since MostrarLinha uses it to decide which
  // cells can be edited.
  podeEditar_ = usuario.Active() && !usuario.IsEmpty() && usuario.FieldByName("IndicesParcelas").AsString() == "Sim";
  Carregar({});
  DBGrid1->setFocus();
}

void TFrmComandos::Edit1KeyUp() { Carregar(Edit1->text()); }

// Pending changes are settled before Reopen replaces the records under them. When GravarPendente
// refuses the row it is given up, so the reload goes ahead either way.
void TFrmComandos::Carregar(const QString &filtro, const QVariant &id) {
  // What was typed in a row is kept, as the list's own reload keeps it.
  if (!GravarPendente()) Cancelar();
  TDM1::Reopen(*Comandos, SqlComandos(), {ParametroFiltro(filtro)});
  if (!id.isNull()) Comandos->Locate("ID", id);
  MostrarTudo();
}

void TFrmComandos::MostrarTudo() {
  // Record numbers start at 1, so 0 stands here for no current record and the drawing below is
  // skipped.
  const int atual = Comandos->Active() ? Comandos->RecNo() : 0;
  carregando_ = true;
  DBGrid1->clearSelection();
  DBGrid1->setRowCount(Comandos->Active() ? Comandos->RecordCount() : 0);
  if (Editando(*Comandos)) {
    // Moving would post the row being inserted (it stands last, the rows before it keep their places).
    MostrarLinha(atual - 1);
  } else if (atual > 0) {
    int linha = 0;
    for (Comandos->First(); !Comandos->Eof(); Comandos->Next(), ++linha) MostrarLinha(linha);
    // Drawing walked the dataset to its end, so the cursor goes back to the record it was on.
    Comandos->SetRecNo(atual);
  }
  if (atual > 0)
    DBGrid1->setCurrentCell(atual - 1, DBGrid1->currentColumn() >= 0 ? DBGrid1->currentColumn() : int(ColComando),
                            QItemSelectionModel::NoUpdate);
  carregando_ = false;
  MostrarFoto();
  AtualizarNavegador();
}

// Draws whatever record the dataset is on; `linha` just says where in the grid. The caller must
// have placed the cursor on the matching record first.
void TFrmComandos::MostrarLinha(int linha) {
  const QString textos[] = {Comandos->FieldByName("ordenacao").AsString(), Comandos->FieldByName("Comando").AsString(),
                            Dinheiro(Comandos->FieldByName("Valor").AsCurrency())};
  // The earlier value is restored rather than set to false, because MostrarTudo calls this in a
  // loop with the guard already up and needs it to stay up.
  const bool antes = carregando_;
  carregando_ = true;
  for (int c = 0; c < 3; ++c) {
    auto *item = new QTableWidgetItem(textos[c]);
    // Without the right to edit, the text and the value are read-only while the ordering number
    // can still be changed.
    if (c != ColOrdenacao && !podeEditar_) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    DBGrid1->setItem(linha, c, item);
  }
  carregando_ = antes;
}

// Brings the dataset to the row the grid has moved to. Nothing happens when it is there already:
// grid row 2 with record 3 current returns at once, which also ends the signal caused by setting
// the cell from code.
void TFrmComandos::SeguirLinha(int linha) {
  if (linha < 0 || linha >= Comandos->RecordCount() || linha + 1 == Comandos->RecNo()) return;
  // Leaving a row posts what was typed in it; a row that cannot be posted keeps the grid on it.
  const int antes = Comandos->RecNo();
  if (!GravarPendente()) {
    carregando_ = true;
    // The grid has already moved by now, so it is put back on the old row. The guard stops this
    // move from calling SeguirLinha again.
    DBGrid1->setCurrentCell(antes - 1, DBGrid1->currentColumn(), QItemSelectionModel::NoUpdate);
    carregando_ = false;
    return;
  }
  Comandos->SetRecNo(linha + 1);
  MostrarFoto();
  AtualizarNavegador();
}

void TFrmComandos::CelulaEditada(int linha, int coluna) {
  if (linha < 0 || linha >= Comandos->RecordCount()) return;
  // An edit can arrive for a row that is not the dataset's current one. The pending record is
  // posted before the cursor moves, so the new text goes to its own record.
  if (linha + 1 != Comandos->RecNo()) {
    if (!GravarPendente()) return MostrarTudo();
    Comandos->SetRecNo(linha + 1);
  }
  QTableWidgetItem *item = DBGrid1->item(linha, coluna);
  const QString texto = item->text().trimmed();
  try {
    Comandos->Edit();
    switch (coluna) {
      case ColOrdenacao:
        // A cleared cell counts as 0, which spares the number parser a blank text.
        Comandos->FieldByName("ordenacao").SetAsInteger(texto.isEmpty() ? 0 : StrToIntBR(texto.toStdString()));
        break;
      case ColComando:
        // Takes the cell's own text, not the trimmed copy used for the two number columns, so
        // spaces at the ends are kept.
        Comandos->FieldByName("Comando").SetAsString(MaiusculasAZ(item->text()));
        break;
      case ColValor: {
        std::optional<Currency> v = Currency::ParseBR(texto.toStdString());
        if (!v) throw std::runtime_error("'" + texto.toStdString() + "' não é um valor válido");
        Comandos->FieldByName("Valor").SetAsCurrency(*v);
        break;
      }
    }
  } catch (const std::exception &e) {
    // The cell shows again what the row holds; the row's other changes still wait.
    ShowError(QString::fromUtf8(e.what()));
  }
  // Runs after success as well as after an error: the cell then shows the stored form, such as
  // upper-case letters or formatted money, instead of what was typed.
  MostrarLinha(linha);
  AtualizarNavegador();
}

// True means that nothing is left waiting, whether there was nothing to post or the post went
// through. Callers take false as a stop, with the message already shown.
bool TFrmComandos::GravarPendente() {
  // The open cell editor is closed first, because its text reaches the dataset through
  // CelulaEditada. Testing the state before that could miss a change still being typed.
  FecharEditor(true);
  if (!Comandos->Active() || !Editando(*Comandos)) return true;
  if (Comandos->FieldByName("Comando").AsString().trimmed().isEmpty()) {
    ShowError("Digite o texto do comando antes de gravá-lo.");
    // Back in the text's cell, to type it.
    const int linha = Comandos->RecNo() - 1;
    // The text cell is opened only for a user who may edit it; for others it is read-only.
    if (podeEditar_ && DBGrid1->item(linha, ColComando)) {
      DBGrid1->setCurrentCell(linha, ColComando, QItemSelectionModel::NoUpdate);
      DBGrid1->editItem(DBGrid1->item(linha, ColComando));
    }
    return false;
  }
  try {
    Comandos->Post();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

void TFrmComandos::FecharEditor(bool confirmar) { FecharEditorDaGrade(DBGrid1, confirmar); }

void TFrmComandos::AtualizarNavegador() {
  const bool ativo = Comandos->Active();
  // The navigator counts from 0: record 1 is passed as 0, and a closed dataset as position -1 of 0
  // rows.
  DBNavigator1->Atualizar(ativo ? Comandos->RecNo() - 1 : -1, ativo ? Comandos->RecordCount() : 0,
                          ativo && Editando(*Comandos), podeEditar_);
}

// The four moves touch only the grid's current cell; its signal then runs SeguirLinha, which posts
// the row and moves the dataset. The other buttons act on the dataset through their own methods.
void TFrmComandos::DBNavigator1Click(TNavigateBtn botao) {
  const int linha = Comandos->RecNo() - 1;
  auto irPara = [this](int l) {
    // Steps past either end are dropped: Prior on the first row asks for -1 and nothing moves.
    if (l >= 0 && l < DBGrid1->rowCount())
      DBGrid1->setCurrentCell(l, std::max(0, DBGrid1->currentColumn()), QItemSelectionModel::NoUpdate);
  };
  switch (botao) {
    case TNavigateBtn::nbFirst: irPara(0); break;
    case TNavigateBtn::nbPrior: irPara(linha - 1); break;
    case TNavigateBtn::nbNext: irPara(linha + 1); break;
    case TNavigateBtn::nbLast: irPara(DBGrid1->rowCount() - 1); break;
    case TNavigateBtn::nbInsert: Inserir(); break;
    case TNavigateBtn::nbDelete: Excluir(); break;
    case TNavigateBtn::nbEdit: Editar(); break;
    case TNavigateBtn::nbPost: Gravar(); break;
    case TNavigateBtn::nbCancel: Cancelar(); break;
    case TNavigateBtn::nbRefresh: Atualizar(); break;
  }
}

void TFrmComandos::Inserir() {
  if (!podeEditar_ || !GravarPendente()) return;
  Comandos->Append();
  Comandos->FieldByName("Comando").SetAsString("");
  Comandos->FieldByName("Valor").SetAsCurrency(Currency());
  Comandos->FieldByName("ordenacao").SetAsInteger(0);
  // The new row must be drawn before the lines below, since the editor needs an item that does not
  // exist until MostrarTudo has made it.
  MostrarTudo();
  const int linha = Comandos->RecNo() - 1;
  DBGrid1->setCurrentCell(linha, ColComando, QItemSelectionModel::NoUpdate);
  DBGrid1->setFocus();
  DBGrid1->editItem(DBGrid1->item(linha, ColComando));
}

void TFrmComandos::Excluir() {
  // Text still in the cell editor is thrown away, not posted, as the row is about to go.
  FecharEditor(false);
  if (!Comandos->Active() || Comandos->IsEmpty()) return;
  // A row not yet posted is only given up.
  if (Comandos->State() == TDataSetState::dsInsert) return Cancelar();
  // Changes waiting on a stored row are dropped before the question, so the text asked about is
  // the stored one. They stay dropped when the answer is no.
  if (Comandos->State() == TDataSetState::dsEdit) Cancelar();
  if (!podeEditar_) return;
  if (Ask("Excluir o comando " + Comandos->FieldByName("Comando").AsString() + "?", DialogFlags::OkCancel) !=
      DialogResult::Ok)
    return;
  Comandos->Delete();
  MostrarTudo();
}

void TFrmComandos::Editar() {
  if (!Comandos->Active() || Comandos->IsEmpty()) return;
  const int linha = Comandos->RecNo() - 1;
  int coluna = std::max(0, DBGrid1->currentColumn());
  // A read-only cell cannot open an editor, so the edit goes to the ordering column, which
  // MostrarLinha leaves editable for everyone.
  if (!(DBGrid1->item(linha, coluna)->flags() & Qt::ItemIsEditable)) coluna = ColOrdenacao;
  Comandos->Edit();
  DBGrid1->setCurrentCell(linha, coluna, QItemSelectionModel::NoUpdate);
  DBGrid1->setFocus();
  DBGrid1->editItem(DBGrid1->item(linha, coluna));
  AtualizarNavegador();
}

void TFrmComandos::Gravar() {
  if (!GravarPendente()) return;
  if (Comandos->Active() && !Comandos->IsEmpty()) MostrarLinha(Comandos->RecNo() - 1);
  AtualizarNavegador();
}

void TFrmComandos::Cancelar() {
  FecharEditor(false);
  if (!Comandos->Active()) return;
  // Read before Cancel, which ends the insert state. A cancelled new row leaves the grid one row
  // too long and needs a full redraw; a cancelled change needs its own row alone.
  const bool inserindo = Comandos->State() == TDataSetState::dsInsert;
  Comandos->Cancel();
  if (inserindo)
    MostrarTudo();
  else if (!Comandos->IsEmpty())
    MostrarLinha(Comandos->RecNo() - 1);
  AtualizarNavegador();
}

void TFrmComandos::Atualizar() {
  QVariant id;
  // The key is taken before the reload so that Carregar can find the same command again. A row
  // still being inserted passes no key, and the list then opens on its first command.
  if (Comandos->Active() && !Comandos->IsEmpty() && Comandos->State() != TDataSetState::dsInsert)
    id = Comandos->FieldByName("ID").Value();
  Carregar(Edit1->text(), id);
}

// Walks the grid from top to bottom, so the order in which rows were clicked does not matter. Each
// selected row moves the dataset's cursor, so changes must be posted before the call.
std::vector<TComando> TFrmComandos::Selecionados() const {
  std::vector<TComando> escolhidos;
  for (int linha = 0; linha < DBGrid1->rowCount(); ++linha) {
    if (!DBGrid1->selectionModel()->isRowSelected(linha, {})) continue;
    Comandos->SetRecNo(linha + 1);
    escolhidos.push_back({Comandos->FieldByName("Comando").AsString(), Comandos->FieldByName("Valor").AsCurrency()});
  }
  return escolhidos;
}

void TFrmComandos::Fechar() {
  // Enter in the grid can get here twice, through the OK action and then directly; the test keeps
  // accept from running on a window already closed.
  if (isVisible()) accept();
}

// With the box ticked the commands go into the selected item; otherwise they become items of their
// own, with a quantity asked through the callback and 1 offered.
void TFrmComandos::SpeedButton2Click() {
  if (!GravarPendente()) return;
  const std::vector<TComando> escolhidos = Selecionados();
  if (CheckBox1->isChecked()) {
    if (!IncluirNoItem(tela_, escolhidos)) return;  // refused: the window stays open
  } else {
    AdicionarComoItens(tela_, escolhidos, [](const TComando &) {
      return InputBox("Pessoas", "Digite a quantidade desse item", "1");
    });
  }
  Fechar();
}

void TFrmComandos::DBGrid1CellClick(bool incluir) {
  if (!GravarPendente()) return;
  const int linha = DBGrid1->currentRow();
  if (linha < 0 || linha >= Comandos->RecordCount()) return;
  // Places the dataset on the cursor's row, whatever rows are selected, as the two fields below
  // are read from the current record.
  Comandos->SetRecNo(linha + 1);
  ComandoUnico(tela_, {Comandos->FieldByName("Comando").AsString(), Comandos->FieldByName("Valor").AsCurrency()},
               incluir);
  Fechar();
}

void TFrmComandos::SpeedButton1Click(const QString &arquivo) {
  if (Comandos->IsEmpty()) return;
  // Whatever named it: closing a descriptor of a database file drops the database's locks.
  try {
    RefuseDatabaseFile(arquivo.toStdString(), "imagem do comando");
  } catch (const Exception &e) {
    ShowError(QString::fromStdString(e.Message()));
    return;
  }
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) {
    ShowError("Não foi possível abrir o arquivo " + arquivo);
    return;
  }
  // The picture is written at once, unlike a typed cell, which waits for a post.
  Comandos->Edit();
  Comandos->FieldByName("Foto").SetValue(f.readAll());
  Comandos->Post();
  MostrarFoto();
}

void TFrmComandos::MostrarFoto() {
  QPixmap p;
  // A missing or unreadable picture makes loadFromData fail, and the label is cleared. A good one
  // is fitted inside the 160 by 120 box with its proportions kept: 800 by 800 becomes 120 by 120.
  if (Comandos->Active() && !Comandos->IsEmpty() && p.loadFromData(Comandos->FieldByName("Foto").Value().toByteArray()))
    DBImage1->setPixmap(p.scaled(DBImage1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  else
    DBImage1->clear();
}

void TFrmComandos::SpeedTecClick() {
  // The on-screen keyboard is a program named in Teclado.txt, started as it stands with no arguments.
  const QString programa = FlagExists("Teclado.txt") ? QString::fromStdString(ReadValueFile("Teclado.txt")).trimmed() : QString();
  if (programa.isEmpty()) {
    ShowInformation("Nenhum teclado virtual configurado. Indique o programa do teclado em Teclado.txt.");
    return;
  }
  // Started detached, the keyboard is a process of its own and does not end with this program.
  if (!QProcess::startDetached(programa, {})) ShowError("Não foi possível abrir o teclado: " + programa);
}

void TFrmComandos::ButtonClick() {
  const int linha = DBGrid1->currentRow();
  if (linha > 0) DBGrid1->setCurrentCell(linha - 1, DBGrid1->currentColumn(), QItemSelectionModel::NoUpdate);
}

void TFrmComandos::SPButtonClick() {
  const int linha = DBGrid1->currentRow();
  // With no current row the index is -1, so the step leads to row 0 if the grid has any rows.
  if (linha + 1 < DBGrid1->rowCount())
    DBGrid1->setCurrentCell(linha + 1, DBGrid1->currentColumn(), QItemSelectionModel::NoUpdate);
}

bool TFrmComandos::eventFilter(QObject *watched, QEvent *event) {
  // While the current cell is being edited the keys are left alone, so Enter and Space keep their
  // usual meaning there.
  if (watched == DBGrid1 && event->type() == QEvent::KeyPress && !DBGrid1->isPersistentEditorOpen(DBGrid1->currentItem())) {
    auto *k = static_cast<QKeyEvent *>(event);
    switch (k->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // The OK action, then recompute and close, also after a refusal.
        SpeedButton2Click();
        tela_.Calcular();
        Fechar();
        return true;
      // Flips the current row alone and leaves the others as they are. Since the arrows below move
      // without touching the selection, several commands can be picked from the keyboard.
      case Qt::Key_Space: {
        const int linha = DBGrid1->currentRow();
        if (linha >= 0) {
          const bool marcada = DBGrid1->selectionModel()->isRowSelected(linha, {});
          DBGrid1->selectionModel()->select(DBGrid1->model()->index(linha, 0),
                                            (marcada ? QItemSelectionModel::Deselect : QItemSelectionModel::Select) |
                                                QItemSelectionModel::Rows);
        }
        return true;
      }
      case Qt::Key_Up: ButtonClick(); return true;
      case Qt::Key_Down: SPButtonClick(); return true;
      default: break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Both accept and reject end here, so this is the one place that needs to drop unposted changes.
void TFrmComandos::done(int result) {
  // Closed without OK: what was typed and not posted goes with the window.
  if (result != QDialog::Accepted) Cancelar();
  QDialog::done(result);
}

void TFrmComandos::keyReleaseEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyReleaseEvent(event);
}
