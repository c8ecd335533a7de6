// The order-command window.
#include "app/frm_comandos.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "data/dm1.h"
#include "orders/order_screen.h"
#include "platform/db/dataset.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

TFrmComandos *FrmComandos = nullptr;

namespace {

enum Coluna { ColOrdenacao, ColComando, ColValor };

QString Dinheiro(Currency v) { return QString::fromStdString(FormatFloat("#,##0.00", v)); }

// Letters a to z typed go upper-case; accented letters stay as typed.
QString MaiusculasAZ(QString texto) {
  for (QChar &c : texto)
    if (c >= 'a' && c <= 'z') c = QChar(c.unicode() - 'a' + 'A');
  return texto;
}

}  // namespace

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
  DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  DBGrid1->setToolTip("PRESSIONE ENTER OU DE DOIS CLIQUES PARA ADICIONAR EM OBSERVAÇÕES");
  QFont fonte("Tahoma");
  fonte.setPixelSize(15);
  fonte.setBold(true);
  DBGrid1->setFont(fonte);
  // The captions read whole in the grid's large bold type.
  DBGrid1->horizontalHeader()->ensurePolished();
  for (int c : {ColOrdenacao, ColComando, ColValor})
    DBGrid1->setColumnWidth(c, std::max(DBGrid1->columnWidth(c), DBGrid1->horizontalHeader()->sectionSizeHint(c)));
  DBGrid1->installEventFilter(this);
  l->addWidget(DBGrid1, 1);

  auto *nav = new QHBoxLayout;
  Button = new QPushButton("<<", this);
  SPButton = new QPushButton(">>", this);
  Novo = new QPushButton("Novo", this);
  Apagar = new QPushButton("Excluir", this);
  SpeedButton1 = new QPushButton("Carregar imagem", this);
  SpeedTec = new QPushButton("Abrir teclado", this);
  for (QPushButton *b : {Button, SPButton, Novo, Apagar, SpeedButton1, SpeedTec}) {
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

  connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit1KeyUp(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(Button, &QPushButton::clicked, this, [this] { ButtonClick(); });
  connect(SPButton, &QPushButton::clicked, this, [this] { SPButtonClick(); });
  connect(Novo, &QPushButton::clicked, this, [this] { Inserir(); });
  connect(Apagar, &QPushButton::clicked, this, [this] { Excluir(); });
  connect(SpeedTec, &QPushButton::clicked, this, [this] { SpeedTecClick(); });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] {
    const QString arquivo =
        QFileDialog::getOpenFileName(this, "Carregar imagem", {}, "Imagens (*.jpg *.jpeg *.png *.bmp);;Todos (*)");
    if (!arquivo.isEmpty()) SpeedButton1Click(arquivo);
  });
  connect(DBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
    if (!carregando_) Gravar(item->row(), item->column());
  });
  connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int linha) {
    if (!carregando_ && linha >= 0 && linha < Comandos->RecordCount()) {
      Comandos->SetRecNo(linha + 1);
      MostrarFoto();
    }
  });
}

TFrmComandos::~TFrmComandos() {
  if (FrmComandos == this) FrmComandos = nullptr;
}

void TFrmComandos::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrmComandos::FormShow() {
  if (FlagExists("Marca.txt")) CheckBox1->setChecked(true);
  TADOTable &usuario = tela_.Dados().Usuario;
  podeEditar_ = usuario.Active() && !usuario.IsEmpty() && usuario.FieldByName("IndicesParcelas").AsString() == "Sim";
  Carregar({});
  DBGrid1->setFocus();
}

void TFrmComandos::Edit1KeyUp() { Carregar(Edit1->text()); }

void TFrmComandos::Carregar(const QString &filtro) {
  TDM1::Reopen(*Comandos, SqlComandos(), {ParametroFiltro(filtro)});
  carregando_ = true;
  DBGrid1->clearSelection();
  DBGrid1->setRowCount(Comandos->RecordCount());
  int linha = 0;
  for (Comandos->First(); !Comandos->Eof(); Comandos->Next(), ++linha) MostrarLinha(linha);
  Comandos->First();
  carregando_ = false;
  if (DBGrid1->rowCount() > 0) DBGrid1->setCurrentCell(0, ColComando, QItemSelectionModel::NoUpdate);
  MostrarFoto();
}

void TFrmComandos::MostrarLinha(int linha) {
  const QString textos[] = {Comandos->FieldByName("ordenacao").AsString(), Comandos->FieldByName("Comando").AsString(),
                            Dinheiro(Comandos->FieldByName("Valor").AsCurrency())};
  for (int c = 0; c < 3; ++c) {
    auto *item = new QTableWidgetItem(textos[c]);
    if (c != ColOrdenacao && !podeEditar_) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    DBGrid1->setItem(linha, c, item);
  }
}

void TFrmComandos::Gravar(int linha, int coluna) {
  if (linha < 0 || linha >= Comandos->RecordCount()) return;
  Comandos->SetRecNo(linha + 1);
  QTableWidgetItem *item = DBGrid1->item(linha, coluna);
  const QString texto = item->text().trimmed();
  Comandos->Edit();
  try {
    switch (coluna) {
      case ColOrdenacao:
        Comandos->FieldByName("ordenacao").SetAsInteger(texto.isEmpty() ? 0 : StrToIntBR(texto.toStdString()));
        break;
      case ColComando:
        Comandos->FieldByName("Comando").SetAsString(MaiusculasAZ(item->text()));
        break;
      case ColValor: {
        std::optional<Currency> v = Currency::ParseBR(texto.toStdString());
        if (!v) throw std::runtime_error("'" + texto.toStdString() + "' não é um valor válido");
        Comandos->FieldByName("Valor").SetAsCurrency(*v);
        break;
      }
    }
    Comandos->Post();
  } catch (const std::exception &e) {
    Comandos->Cancel();
    ShowError(QString::fromUtf8(e.what()));
  }
  carregando_ = true;
  MostrarLinha(linha);
  carregando_ = false;
}

void TFrmComandos::Inserir() {
  Comandos->Append();
  Comandos->FieldByName("Comando").SetAsString("NOVO COMANDO");
  Comandos->FieldByName("Valor").SetAsCurrency(Currency());
  Comandos->FieldByName("ordenacao").SetAsInteger(0);
  Comandos->Post();
  Carregar(Edit1->text());
}

void TFrmComandos::Excluir() {
  if (Comandos->IsEmpty()) return;
  if (Ask("Excluir o comando " + Comandos->FieldByName("Comando").AsString() + "?", DialogFlags::OkCancel) !=
      DialogResult::Ok)
    return;
  Comandos->Delete();
  Carregar(Edit1->text());
}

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
  if (isVisible()) accept();
}

void TFrmComandos::SpeedButton2Click() {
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
  const int linha = DBGrid1->currentRow();
  if (linha < 0 || linha >= Comandos->RecordCount()) return;
  Comandos->SetRecNo(linha + 1);
  ComandoUnico(tela_, {Comandos->FieldByName("Comando").AsString(), Comandos->FieldByName("Valor").AsCurrency()},
               incluir);
  Fechar();
}

void TFrmComandos::SpeedButton1Click(const QString &arquivo) {
  if (Comandos->IsEmpty()) return;
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) {
    ShowError("Não foi possível abrir o arquivo " + arquivo);
    return;
  }
  Comandos->Edit();
  Comandos->FieldByName("Foto").SetValue(f.readAll());
  Comandos->Post();
  MostrarFoto();
}

void TFrmComandos::MostrarFoto() {
  QPixmap p;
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
  if (!QProcess::startDetached(programa, {})) ShowError("Não foi possível abrir o teclado: " + programa);
}

void TFrmComandos::ButtonClick() {
  const int linha = DBGrid1->currentRow();
  if (linha > 0) DBGrid1->setCurrentCell(linha - 1, DBGrid1->currentColumn(), QItemSelectionModel::NoUpdate);
}

void TFrmComandos::SPButtonClick() {
  const int linha = DBGrid1->currentRow();
  if (linha + 1 < DBGrid1->rowCount())
    DBGrid1->setCurrentCell(linha + 1, DBGrid1->currentColumn(), QItemSelectionModel::NoUpdate);
}

bool TFrmComandos::eventFilter(QObject *watched, QEvent *event) {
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

void TFrmComandos::keyReleaseEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyReleaseEvent(event);
}
