// TFrmMenu: the sale screen's controls, life cycle, key map, state and option files.
#include "app/frm_menu.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include "app/audit_trail.h"
#include "app/frm_password.h"
#include "app/modal.h"
#include "app/printer_port.h"
#include "app/venda_do_caixa.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/report/report.h"
#include "till/till_shift.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"
#include "platform/gui/wheel_guard.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

// Runs the sale screen: builds its controls and datasets, takes it through creation, first show,
// login and closing, and turns buttons, menu items and keys into operations, which run through
// Dispatch so that an exception becomes an error box. The controls also hold the state: the
// operator is the text of Label7, and options are check boxes loaded from flag files. Controls
// must exist before FormCreate fills them; FormShow runs once, queued behind the first show event,
// and asks for the login. Many datasets belong to the shared TDM1, so moving their current row
// affects other code using them.
TFrmMenu *FrmMenu = nullptr;

namespace {

// fromStdString reads the bytes as UTF-8, so accented text has to arrive in that encoding.
QString Q(const std::string &s) { return QString::fromStdString(s); }

// Returns the widget under its own type, so that creating, naming and storing it fit in one
// expression. The object name is what style sheet selectors and findChild() go by.
template <class T>
T *Named(T *widget, const char *name) {
  widget->setObjectName(name);
  return widget;
}

QString TextoDoArquivo(const char *arquivo) { return Q(ReadTextFile(arquivo)); }

// An optional one-line file: empty when missing.
QString ArquivoOpcional(const char *arquivo) {
  if (!std::filesystem::exists(ProgramFile(arquivo))) return {};
  return TextoDoArquivo(arquivo);
}

QPlainTextEdit *Memo(QWidget *parent, const char *name) {
  auto *memo = Named(new QPlainTextEdit(parent), name);
  // A child hidden explicitly stays hidden when its parent is shown; these memos serve as text
  // stores, not as something to type in.
  memo->hide();
  return memo;
}

}  // namespace

TFrmMenu::TFrmMenu(TDM1 &dm, QWidget *parent) : QMainWindow(parent), dm_(dm) {
  setObjectName("FrmMenu");
  setWindowTitle("Caixa  - BRIVO");
  // A table object of its own, apart from dm_.Usuario. PedirSenha looks up the approver here, so
  // that search does not move the row OperadorPodeExcluir reads for the operator.
  Usuario = std::make_unique<TADOTable>(&dm_.Database, "Usuario");
  Usuario->SetTableName("Cad_usu");
  TabAcoes = std::make_unique<TADOQuery>(&dm_.Database, "TabAcoes");
  // TOP 0 brings the columns and no rows, so opening it loads no past movements; GravarMovimento
  // hands this dataset over for new lines.
  TabAcoes->SetSQL("Select top 0* from TabMovimento");
  FormaPGTO = std::make_unique<TADOQuery>(&dm_.Database, "FormaPGTO");
  FormaPGTO->SetSQL("Select * from TabFormas order by formapgto");
  VendaDados = std::make_unique<TADOQuery>(&dm_.Database, "VendaDados");
  VendaDados->SetSQL("Select TOP 0* from VendaDados");
  CadProd = std::make_unique<TADOQuery>(&dm_.Database, "CadProd");
  CadProd->SetSQL("Select top 50 * from Cad_prod");
  RLReport1 = CriarRelatorioAbertura();

  Database = std::make_unique<TADOConnection>("Database");
  Database->SetConnectionString(QStringLiteral("FILE NAME=C:\\Venda Balcão\\Kolva.udl"));
  Local = std::make_unique<TADOConnection>("Local");
  Local->SetConnectionString("FILE NAME=Local.udl");

  CriarControles();
  CriarPaginasPedidos();
  CriarMenu();
  CriarEntradaDeItens();
  CriarJanelasDeItens();
  CriarComandos();
  CriarBotoesImpressao();
  // Installed on the application, the filter is offered the events of all its widgets, dialogs
  // included; eventFilter narrows them down to keys pressed in this window.
  qApp->installEventFilter(this);
  try {
    // The datasets above work on dm_.Database, not on this connection, so a failure to open it is
    // shown and the screen is still built.
    Database->Open();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
  FormCreate();
}

TFrmMenu::~TFrmMenu() {
  if (FrmMenu == this) FrmMenu = nullptr;
  // The controls are destroyed after this class's part of the object: their last events must reach no filter of it.
  if (qApp) qApp->removeEventFilter(this);
  // qDeleteAll frees the objects but leaves their pointers in the container, hence the clear()
  // after it.
  qDeleteAll(Filtros);
  Filtros.clear();
}

// ---------------------------------------------------------------- controls

void TFrmMenu::CriarControles() {
  auto *central = new QWidget(this);
  central->setObjectName("PainelFundo");
  setCentralWidget(central);
  auto *raiz = new QVBoxLayout(central);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);

  // Top bar: program, operator, branch and the clock.
  auto *topo = Named(new QFrame(central), "PainelTopo");
  topo->setFixedHeight(54);
  auto *lt = new QHBoxLayout(topo);
  lt->setContentsMargins(14, 4, 14, 4);
  auto *titulo = Named(new QLabel("FRENTE DE CAIXA PDV", topo), "LbTitulo");
  lt->addWidget(titulo);
  lt->addSpacing(30);
  lt->addWidget(Named(new QLabel("Operador:", topo), "LbOperadorCap"));
  // This starting text is also the mark of "nobody logged in": Logado() compares Label7 with it
  // until DefinirOperador puts a name there.
  Label7 = Named(new QLabel(NaoLogado, topo), "Label7");
  lt->addWidget(Label7);
  lt->addSpacing(20);
  lt->addWidget(Named(new QLabel("Filial:", topo), "LbFilialCap"));
  Label16 = Named(new QLabel(NaoLogado, topo), "Label16");
  lt->addWidget(Label16);
  lt->addStretch();
  Label22 = Named(new QLabel(topo), "Label22");
  Label22->hide();
  Label42 = Named(new QLabel(topo), "Label42");
  lt->addWidget(Label42);
  raiz->addWidget(topo);

  PageControl2 = Named(new QTabWidget(central), "PageControl2");
  raiz->addWidget(PageControl2, 1);

  // ---- page 1: the sale
  auto *venda = Named(new QWidget, "TabVenda");
  PageControl2->addTab(venda, "Venda");
  auto *lv = new QHBoxLayout(venda);
  lv->setContentsMargins(8, 8, 8, 8);
  auto *esquerda = new QVBoxLayout;
  lv->addLayout(esquerda, 3);

  // The entry panel is laid out by position: the compact layout moves its controls.
  PainelCodigo = Named(new QFrame(venda), "PainelCodigo");
  PainelCodigo->setFixedHeight(214);
  Shape2 = Named(new QFrame(PainelCodigo), "Shape2");
  Shape6 = Named(new QFrame(PainelCodigo), "Shape6");
  Label30 = Named(new QLabel(PainelCodigo), "Label30");
  DBEdit6 = Named(new QLineEdit(PainelCodigo), "DBEdit6");
  Label11 = Named(new QLabel("Descrição do produto:", PainelCodigo), "Label11");
  DBEdit7 = Named(new QLineEdit(PainelCodigo), "DBEdit7");
  DBEdit7->setReadOnly(true);
  // Without focus, neither Tab nor a click takes the cursor away from the entry fields to a text
  // that cannot be edited.
  DBEdit7->setFocusPolicy(Qt::NoFocus);
  Image31 = Named(new QLabel(QStringLiteral("⌕"), PainelCodigo), "Image31");
  Image31->setAlignment(Qt::AlignCenter);
  auto *capQtd = Named(new QLabel("Quant - F4", PainelCodigo), "Label12");
  capQtd->setGeometry(8, 92, 120, 20);
  DBEdit8 = Named(new QLineEdit(PainelCodigo), "DBEdit8");
  DBEdit8->setGeometry(8, 114, 119, 36);
  // Has to come after the code, description and search controls are created, because it positions
  // them through their member pointers.
  LayoutNormal();
  esquerda->addWidget(CriarPaginasEntrada(venda));

  DBGrid1 = Named(new QTableWidget(0, 6, venda), "DBGrid1");
  DBGrid1->setHorizontalHeaderLabels({"Item", "Código", "Descrição", "Qtd.", "Unitário", "Total"});
  DBGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->setFocusPolicy(Qt::NoFocus);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  esquerda->addWidget(DBGrid1, 1);

  // Right column: picture, idle banner, totals and the main buttons.
  auto *direita = new QVBoxLayout;
  lv->addLayout(direita, 2);
  Image6 = Named(new QLabel(venda), "Image6");
  Image6->setAlignment(Qt::AlignCenter);
  Image6->setMinimumHeight(84);
  direita->addWidget(Image6);
  LbLivre = Named(new QLabel("CAIXA LIVRE", venda), "LbLivre");
  LbLivre->setAlignment(Qt::AlignCenter);
  // Hidden, the banner keeps its room: the buttons below stay where a second tap expects them.
  QSizePolicy livre = LbLivre->sizePolicy();
  livre.setRetainSizeWhenHidden(true);
  LbLivre->setSizePolicy(livre);
  direita->addWidget(LbLivre);
  auto *totais = Named(new QFrame(venda), "PainelTotais");
  auto *lg = new QGridLayout(totais);
  lg->addWidget(new QLabel("Itens:", totais), 0, 0);
  Label32 = Named(new QLabel("0", totais), "Label32");
  lg->addWidget(Label32, 0, 1, Qt::AlignRight);
  lg->addWidget(new QLabel("Subtotal:", totais), 1, 0);
  Subtotal = Named(new QLabel("0,00", totais), "Subtotal");
  lg->addWidget(Subtotal, 1, 1, Qt::AlignRight);
  lg->addWidget(new QLabel("Desconto:", totais), 2, 0);
  Desc = Named(new QLabel("0,00", totais), "Desc");
  lg->addWidget(Desc, 2, 1, Qt::AlignRight);
  auto *capTotal = Named(new QLabel("TOTAL R$", totais), "LbTotalCap");
  lg->addWidget(capTotal, 3, 0);
  LbTotal = Named(new QLabel("0,00", totais), "LbTotal");
  lg->addWidget(LbTotal, 3, 1, Qt::AlignRight);
  direita->addWidget(totais);
  // The sale's commands, two a row so that the item list keeps its height: every one reachable by touch
  // on a till without a keyboard, each running what its key runs.
  auto *comandos = new QGridLayout;
  comandos->setObjectName("GradeComandos");
  comandos->setSpacing(4);
  direita->addLayout(comandos);
  BtnReceber = Named(new QPushButton("[F7] Receber Comanda", venda), "BtnReceber");
  BtnClientes = Named(new QPushButton("[F11] Clientes...", venda), "BtnClientes");
  comandos->addWidget(BtnReceber, 0, 0, 1, 2);
  comandos->addWidget(BtnClientes, 1, 0);
  // Rows 1 and 2 take the item windows' buttons (CriarJanelasDeItens).
  struct BotaoVenda {
    QPushButton **botao;
    const char *nome, *titulo;
    void (TFrmMenu::*click)();
    int linha, coluna, colunas;
  };
  const BotaoVenda botoesVenda[] = {
      {&inserir, "inserir", "NOVA VENDA", &TFrmMenu::inserirClick, 3, 0, 1},
      {&Calcular, "Calcular", "[F9] Calcular", &TFrmMenu::CalcularClick, 3, 1, 1},
      {&OK, "OK", "[F2] Excluir Item", &TFrmMenu::OKClick, 4, 0, 1},
      {&SpeedIndicar, "SpeedIndicar", "[F10] Indicar cliente", &TFrmMenu::SpeedIndicarClick, 4, 1, 1},
      {&Autosenha, "Autosenha", "Auto Senha", &TFrmMenu::AutosenhaClick, 5, 0, 1},
      {&SpeedButton2, "SpeedButton2", "Imprimir entrega", &TFrmMenu::SpeedImpressoClick, 5, 1, 1},
      {&ButDesc, "ButDesc", "Desconto administrativo [CTRL+G]", &TFrmMenu::ButDescClick, 6, 0, 2},
  };
  for (const BotaoVenda &b : botoesVenda) {
    *b.botao = Named(new QPushButton(b.titulo, venda), b.nome);
    // The handler is copied out of the table because the table is a local that is gone by the time
    // a button is clicked. The lambda captures the copy by value.
    auto click = b.click;
    connect(*b.botao, &QPushButton::clicked, this, [this, click] {
      Dispatch(click);
      // Dispatch returns normally even when the operation failed with a standard exception, so the
      // cursor goes back to the code field in that case too.
      FocarCodigo();
    });
    // SpeedButton2 is left out here: it shares cell 5, 1 with CheckBox7 inside the small layout
    // added further down, and a widget can belong to one layout only.
    if (*b.botao != SpeedButton2) comandos->addWidget(*b.botao, b.linha, b.coluna, 1, b.colunas);
  }
  // The delivery mark shows beside its button; it follows CH1 and is changed only through the buttons.
  CheckBox7 = Named(new QCheckBox(venda), "CheckBox7");
  CheckBox7->setFocusPolicy(Qt::NoFocus);
  auto *entrega = new QHBoxLayout;
  entrega->setSpacing(4);
  entrega->addWidget(SpeedButton2, 1);
  entrega->addWidget(CheckBox7);
  comandos->addLayout(entrega, 5, 1);
  comandos->setColumnStretch(0, 1);
  comandos->setColumnStretch(1, 1);
  for (QPushButton *b :
       {BtnReceber, BtnClientes, inserir, Calcular, OK, SpeedIndicar, Autosenha, SpeedButton2, ButDesc}) {
    b->setMinimumHeight(38);
    // A focused button would take the cursor from the code field and answer the space bar, so
    // these react to clicks and taps alone.
    b->setFocusPolicy(Qt::NoFocus);
  }
  direita->addStretch();
  connect(BtnReceber, &QPushButton::clicked, this, [this] { Dispatch(&TFrmMenu::SalvarClick); });
  connect(BtnClientes, &QPushButton::clicked, this, [this] { Dispatch(&TFrmMenu::ReiniciaClick); });

  // ---- page 2: the options
  auto *opcoes = Named(new QWidget, "TabOpcoes");
  PaginaOpcoes = opcoes;
  // The options outgrow a 768-line screen: the page scrolls so every button stays reachable.
  auto *rolagem = Named(new QScrollArea, "RolagemOpcoes");
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setWidget(opcoes);
  PageControl2->addTab(rolagem, "Opções");
  auto *lo = new QGridLayout(opcoes);
  struct Caixa {
    QCheckBox **box;
    const char *name;
    const char *caption;
    void (TFrmMenu::*click)();
  };
  const Caixa caixas[] = {
      {&CHLeitor, "CHLeitor", "Usar leitor de códigos", &TFrmMenu::CHLeitorClick},
      {&CheckBox2, "CheckBox2", "Verificar estoque", &TFrmMenu::CheckBox2Click},
      {&CheckBox3, "CheckBox3", "Agrupar itens na venda", &TFrmMenu::CheckBox3Click},
      {&CheckBox4, "CheckBox4", "Truncar valor total", &TFrmMenu::CheckBox4Click},
      {&CheckBox5, "CheckBox5", "Remover foco Valor total", &TFrmMenu::CheckBox5Click},
      {&ChCalcular, "ChCalcular", "Usar Calcular Vrk", &TFrmMenu::ChCalcularClick},
      {&CHImpSeg, "CHImpSeg", "Imprimir segunda ficha", &TFrmMenu::CHImpSegClick},
      {&ChImpSempre, "ChImpSempre", "Perguntar impressão", &TFrmMenu::ChImpSempreClick},
      {&CHInt, "CHInt", "Somente Inteiros", &TFrmMenu::CHIntClick},
      {&ChRasc, "ChRasc", "Gerar Rascunho", &TFrmMenu::ChRascClick},
      {&ChSomaQtd, "ChSomaQtd", "Somar quantidades", &TFrmMenu::ChSomaQtdClick},
      {&ChTransmit, "ChTransmit", "Transmitir ao finalizar", &TFrmMenu::ChTransmitClick},
      {&ChTroca, "ChTroca", "Não pedir TROCA no final", &TFrmMenu::ChTrocaClick},
      {&CXUnico, "CXUnico", "Fechar caixa único", &TFrmMenu::CXUnicoClick},
      {&ChLetras, "ChLetras", "Permitir digitar letras no código", &TFrmMenu::ChLetrasClick},
      {&CHVend, "CHVend", "Solicitar vendedor", &TFrmMenu::CHVendClick},
      {&ChImpSec, "ChImpSec", "Buscar imp. sec.", &TFrmMenu::ChImpSecClick},
      {&CheckBox8, "CheckBox8", "Permitir a palavra \"Venda\" nos parâmetros", &TFrmMenu::CheckBox8Click},
      {&CheckBox6, "CheckBox6", "Exibir log", &TFrmMenu::CheckBox6Click},
  };
  int linha = 0;
  for (const Caixa &c : caixas) {
    *c.box = Named(new QCheckBox(c.caption, opcoes), c.name);
    // Ten boxes to a column, filled downwards. CXUnico has index 13, so it lands in row 3 of
    // column 1. Row 10 belongs to the groups below; a column can therefore take no more than ten
    // boxes.
    lo->addWidget(*c.box, linha % 10, linha / 10);
    auto click = c.click;
    // clicked is emitted by the user's action and not by setChecked(), unlike toggled. That lets
    // the option readers set the boxes from the files without running the handlers.
    connect(*c.box, &QCheckBox::clicked, this, [this, click] { Dispatch(click); });
    ++linha;
  }
  // It only shows whether CxUnico.qvx exists; the single till is set up outside the program.
  CXUnico->setEnabled(false);
  struct Par {
    QRadioButton **off, **on;
    const char *offName, *onName, *offCaption, *onCaption, *title;
    void (TFrmMenu::*offClick)(), (TFrmMenu::*onClick)();
  };
  const Par pares[] = {
      {&RadioButton2, &RadioButton3, "RadioButton2", "RadioButton3", "Senhas sequenciais", "Senhas aleatórias",
       "Senhas de chamada", &TFrmMenu::RadioButton2Click, &TFrmMenu::RadioButton3Click},
      {&RadioButton4, &RadioButton5, "RadioButton4", "RadioButton5", "Adicionais sem valor", "Adicionais com valor",
       "Adicionais", &TFrmMenu::RadioButton4Click, &TFrmMenu::RadioButton5Click},
      {&RadioButton6, &RadioButton7, "RadioButton6", "RadioButton7", "Imprimir normal", "Imprimir Expandido",
       "Impressão", &TFrmMenu::RadioButton6Click, &TFrmMenu::RadioButton7Click},
  };
  int coluna = 0;
  for (const Par &p : pares) {
    // Radio buttons exclude one another among those with the same parent, so each pair needs a
    // group box of its own; in one shared parent the three pairs would act as a single choice.
    auto *grupo = new QGroupBox(p.title, opcoes);
    auto *lgp = new QVBoxLayout(grupo);
    *p.off = Named(new QRadioButton(p.offCaption, grupo), p.offName);
    *p.on = Named(new QRadioButton(p.onCaption, grupo), p.onName);
    lgp->addWidget(*p.off);
    lgp->addWidget(*p.on);
    // The three groups take columns 0 to 2 of row 10, and column 3 is left for Speedbutton1. A
    // fourth pair would land on top of that button.
    lo->addWidget(grupo, 10, coluna++);
    auto offClick = p.offClick, onClick = p.onClick;
    connect(*p.off, &QRadioButton::clicked, this, [this, offClick] { Dispatch(offClick); });
    connect(*p.on, &QRadioButton::clicked, this, [this, onClick] { Dispatch(onClick); });
  }
  Speedbutton1 = Named(new QPushButton("ABRIR CAIXA", opcoes), "Speedbutton1");
  Speedbutton1->setMinimumHeight(44);
  Speedbutton1->setFocusPolicy(Qt::NoFocus);
  lo->addWidget(Speedbutton1, 10, 3);
  connect(Speedbutton1, &QPushButton::clicked, this, [this] { Dispatch(&TFrmMenu::Speedbutton1Click); });
  // Item entry by code: while chosen, the focus comes back to the code field after each action.
  auto *entrada = Named(new QGroupBox("Entrada", opcoes), "GrupoEntrada");
  auto *le = new QVBoxLayout(entrada);
  RadioCodigo = Named(new QRadioButton("Entrar em códigos", entrada), "RadioCodigo");
  // Has to start checked: FocarCodigo does nothing while this button is off.
  RadioCodigo->setChecked(true);
  le->addWidget(RadioCodigo);
  lo->addWidget(entrada, 11, 3, Qt::AlignTop);
  connect(RadioCodigo, &QRadioButton::clicked, this, [this] { Dispatch(&TFrmMenu::RadioCodigoClick); });
  CriarPainelCaixa(opcoes, lo);
  MemoLog = Named(new QPlainTextEdit(opcoes), "MemoLog");
  MemoLog->setReadOnly(true);
  MemoLog->hide();
  lo->addWidget(MemoLog, 11, 0, 1, 3);
  lo->setRowStretch(12, 1);
  RodaSoRola(opcoes);

  // Key captions along the bottom.
  auto *teclas = Named(new QFrame(central), "PainelTeclas");
  auto *lk = new QGridLayout(teclas);
  lk->setContentsMargins(10, 4, 10, 4);
  const char *legendas[] = {"F2 = Excluir", "F3 = Exceções", "F4 = Alterar a quantidade do item",
                            "F5 = iniciar nova venda", "F6 = Buscar produto", "F7 = Receber venda",
                            "F9 = Recalcular", "F10 = Indicar nome do cliente na comanda",
                            "F11 = Selecionar cliente cadastrado", "F12 = Abertura de gaveta"};
  int i = 0;
  for (const char *legenda : legendas) {
    // Five captions to a row. F7 is the sixth, index 5, so it opens the second row at column 0;
    // F12, index 9, closes it at column 4.
    lk->addWidget(new QLabel(legenda, teclas), i / 5, i % 5);
    ++i;
  }
  raiz->addWidget(teclas);

  // The state the other windows read, kept in hidden controls.
  LbVendedor = Named(new QLabel(NaoLogado, central), "LbVendedor");
  LbVendedor->hide();
  // Shown beside the entry fields while it applies to the item being entered.
  QtdPadrao = Named(new QLabel("1", PainelCodigo), "QtdPadrao");
  QtdPadrao->setGeometry(680, 114, 80, 36);
  QtdPadrao->setAlignment(Qt::AlignCenter);
  QtdPadrao->setStyleSheet("font-size: 14pt; font-weight: bold;");
  QtdPadrao->setToolTip("Quantidade padrão do próximo item");
  QtdPadrao->hide();
  LBVerifica = Named(new QLabel("0", central), "LBVerifica");
  LBVerifica->hide();
  DBText1 = Named(new QLabel(central), "DBText1");
  DBText1->hide();
  // DataTrabalho() reads the working date from this hidden control. FormCreate and FormActivate
  // set it to today again, so a till left running past midnight changes day when its window is
  // next activated, not at midnight itself.
  DateTimePicker1 = Named(new QDateEdit(QDate::currentDate(), central), "DateTimePicker1");
  DateTimePicker1->hide();
  MemoSerie = Memo(central, "MemoSerie");
  MemoSerie->setPlainText("1");
  Memo3 = Memo(central, "Memo3");
  // A starting value only: LerPortas replaces it at the window's activation with the port from
  // Print1.txt, or with nothing when that port is missing or refused.
  Comando = Named(new QLineEdit("LPT1", central), "Comando");
  Comando->hide();
  ComandoAbreFecha = Named(new QLineEdit(central), "ComandoAbreFecha");
  ComandoAbreFecha->hide();
  Comando2 = Memo(central, "Comando2");
  Comando3 = Memo(central, "Comando3");
  Comando4 = Memo(central, "Comando4");
  Comando6 = Memo(central, "Comando6");
  MemoPrinter = Memo(central, "MemoPrinter");
  MemoPrinter2 = Memo(central, "MemoPrinter2");
  CH1 = Named(new QCheckBox(central), "CH1");
  CH1->hide();
  // The mark on screen never says other than CH1, whichever printout clears it.
  connect(CH1, &QCheckBox::toggled, CheckBox7, &QCheckBox::setChecked);
  // The box has already flipped when clicked arrives, so it is put back to what CH1 says.
  // setChecked() emits no clicked, so the handler does not call itself.
  connect(CheckBox7, &QCheckBox::clicked, this, [this] { CheckBox7->setChecked(CH1->isChecked()); });

  Timer1 = Named(new QTimer(this), "Timer1");
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TFrmMenu::Timer1Timer);
  Timer2 = Named(new QTimer(this), "Timer2");
  Timer2->setInterval(1000);
  connect(Timer2, &QTimer::timeout, this, &TFrmMenu::Timer2Timer);
  Timer1->start();
  Timer2->start();
  // The first timeout comes a full second after start(); these direct calls fill both clocks
  // before the window appears.
  Timer1Timer();
  Timer2Timer();
  // A till's screen is 1366×768: the window opens under its title bar on it even where nothing maximises it.
  resize(1280, 736);
}

void TFrmMenu::CriarMenu() {
  PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
  auto item = [this](const char *name, const QString &caption, const QKeySequence &atalho) {
    QAction *a = PopupMenu1->addAction(caption);
    a->setObjectName(name);
    a->setShortcut(atalho);
    // The window dispatches the keys itself (key preview); the menu only shows them.
    a->setShortcutContext(Qt::WidgetShortcut);
    return a;
  };
  A1 = item("A1", "Abrir Caixa", QKeySequence(Qt::CTRL | Qt::Key_A));
  F1 = item("F1", "Fechar Caixa", QKeySequence(Qt::CTRL | Qt::Key_F));
  PopupMenu1->addSeparator();
  Desconto1 = item("Desconto1", "Desconto", QKeySequence(Qt::CTRL | Qt::Key_D));
  DescontoADM1 = item("DescontoADM1", "Desconto ADM", QKeySequence(Qt::CTRL | Qt::Key_G));
  RegistrarMesa1 = item("RegistrarMesa1", "Registrar Mesa", QKeySequence(Qt::CTRL | Qt::Key_M));
  TelaCheia1 = item("TelaCheia1", "Tela cheia", QKeySequence(Qt::CTRL | Qt::Key_T));
  // Disabled and without an operation, yet FormKeyDown still takes its shortcut, so Ctrl+T does
  // not reach the field being typed in.
  TelaCheia1->setEnabled(false);
  MudarValor1 = item("MudarValor1", "Mudar Valor", QKeySequence(Qt::CTRL | Qt::Key_P));
  MudarValorUnitario1 =
      item("MudarValorUnitario1", "Mudar Valor UNITÁRIO na venda", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
  MudarValorTotal1 = item("MudarValorTotal1", "Mudar valor total (quant. automatica)",
                          QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_P));
  MudarQuantidade1 = item("MudarQuantidade1", "Mudar Quantidade", QKeySequence(Qt::ALT | Qt::Key_P));
  // Stay off until LerOpcoesDoShow finds MP.txt; FormKeyDown checks isEnabled() as well, so
  // neither the menu nor the keys run them before that.
  for (QAction *a : {MudarValor1, MudarValorUnitario1, MudarValorTotal1, MudarQuantidade1}) a->setEnabled(false);
  IndicarCliente1 = item("IndicarCliente1", "Indicar cliente", QKeySequence(Qt::Key_F10));
  OrdenarPor1 = item("OrdenarPor1", "Ordenar Por", QKeySequence(Qt::CTRL | Qt::Key_O));
  OrdenarPor1->setVisible(false);
  Adicionais1 = item("Adicionais1", "Adicionais...", QKeySequence(Qt::CTRL | Qt::Key_H));
  ConsultaPrecos1 = item("ConsultaPrecos1", "Consulta de preços", QKeySequence(Qt::CTRL | Qt::Key_E));
  HistoricoProdutos1 =
      item("HistoricoProdutos1", "Historico de produtos - cliente", QKeySequence(Qt::CTRL | Qt::Key_I));

  struct Ligacao {
    QAction *action;
    void (TFrmMenu::*operacao)();
  };
  // A menu click and trigger() from FormKeyDown both emit triggered, so the two share this one
  // list. TelaCheia1 is absent because it is disabled, and OrdenarPor1 because FormKeyDown runs
  // its operation directly.
  const Ligacao ligacoes[] = {
      {A1, &TFrmMenu::A1Click},
      {F1, &TFrmMenu::F1Click},
      {Desconto1, &TFrmMenu::DescontoClick},
      {DescontoADM1, &TFrmMenu::ButDescClick},
      {RegistrarMesa1, &TFrmMenu::RegistrarMesaClick},
      {MudarValor1, &TFrmMenu::MudarValorClick},
      {MudarValorUnitario1, &TFrmMenu::MudarValorUnitarioClick},
      {MudarValorTotal1, &TFrmMenu::MudarValorTotalClick},
      {MudarQuantidade1, &TFrmMenu::MudarQuantidadeClick},
      {IndicarCliente1, &TFrmMenu::SpeedIndicarClick},
      {Adicionais1, &TFrmMenu::AdicionaisClick},
      {ConsultaPrecos1, &TFrmMenu::ConsultaPrecosClick},
      {HistoricoProdutos1, &TFrmMenu::HistoricoProdutosClick},
  };
  for (const Ligacao &l : ligacoes) {
    auto operacao = l.operacao;
    connect(l.action, &QAction::triggered, this, [this, operacao] { Dispatch(operacao); });
  }
}

// popup() returns at once, unlike exec(); the chosen item arrives later through its triggered
// signal.
void TFrmMenu::contextMenuEvent(QContextMenuEvent *event) { PopupMenu1->popup(event->globalPos()); }

void TFrmMenu::LayoutNormal() {
  Label30->setText("Código do Produto:");
  Label30->setGeometry(8, 6, 250, 22);
  Shape2->setGeometry(8, 30, 266, 48);
  DBEdit6->setGeometry(12, 34, 258, 40);
  Label11->setGeometry(284, 6, 300, 22);
  Shape6->setGeometry(284, 30, 420, 48);
  DBEdit7->setGeometry(292, 34, 404, 40);
  Image31->setGeometry(714, 30, 48, 48);
}

void TFrmMenu::LayoutCompacto() {
  // Moves the search mark from the right end, x = 714, to below the quantity field, which ends at
  // y = 150. The code field shrinks from 258 to 119 pixels, so the description frame can start at
  // 136 instead of 284 and end at 316 instead of 704.
  Image31->move(8, 173);
  Label30->setText("Cód. Produto:");
  DBEdit6->resize(119, DBEdit6->height());
  Shape2->resize(126, Shape2->height());
  Shape6->setGeometry(136, Shape6->y(), 180, Shape6->height());
  Label11->move(136, Label11->y());
  DBEdit7->setGeometry(144, DBEdit7->y(), 170, DBEdit7->height());
  compacto_ = true;
}

// ---------------------------------------------------------------- life cycle

void TFrmMenu::FormCreate() {
  // One try covers all the steps, so the first failure skips those after it. The message is shown
  // and the window stays, with the values CriarControles gave to whatever was not reached.
  try {
    CHLeitor->setChecked(FlagExists("CHLeitor.txt"));
    // Without the file the series stays at the "1" set in CriarControles. SerieNFCe() trims the
    // text, so a line break at the end of the file does not count.
    if (FlagExists("Serie.txt")) MemoSerie->setPlainText(TextoDoArquivo("Serie.txt"));
    TDM1::Reopen(*TabAcoes, "Select top 0* from TabMovimento");
    Usuario->Open();
    DateTimePicker1->setDate(QDate::currentDate());
    Memo3->setPlainText(LerArquivoValor("Cli.txt"));
    LerOpcoesDaCriacao();
    QString nome;
    if (!dm_.TabParametros.Active()) dm_.TabParametros.Open();
    if (!dm_.TabParametros.IsEmpty()) nome = dm_.TabParametros.FieldByName("NomePrograma").AsString();
    if (!nome.isEmpty()) setWindowTitle("Caixa PDV " + nome);
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

// For these options the existence of the file is the value; its contents are not read. In a pair
// of radio buttons the file selects the second choice and its absence the first.
void TFrmMenu::LerOpcoesDaCriacao() {
  (FlagExists("Expandido.qvx") ? RadioButton7 : RadioButton6)->setChecked(true);
  CheckBox3->setChecked(FlagExists("Agrupar.qvx"));
  (FlagExists("Sequencial.qvx") ? RadioButton3 : RadioButton2)->setChecked(true);
  CheckBox2->setChecked(FlagExists("Estoque.qvx"));
  CheckBox4->setChecked(FlagExists("trunc.qvx"));
  (FlagExists("AdicValor.qvx") ? RadioButton5 : RadioButton4)->setChecked(true);
}

void TFrmMenu::LerOpcoesDoShow() {
  CheckBox8->setChecked(FlagExists("Vd.txt"));
  // While Int.qvx exists the option is fixed: the box is checked and disabled, so it cannot be
  // turned off from the screen. The other options here follow their file both ways.
  if (FlagExists("Int.qvx")) {
    CHInt->setChecked(true);
    CHInt->setEnabled(false);
  }
  ChTransmit->setChecked(FlagExists("ChTransmit.qvx"));
  ChTroca->setChecked(FlagExists("ChTroca.qvx"));
  ChRasc->setChecked(FlagExists("Rascunho.qvx"));
  ChCalcular->setChecked(FlagExists("ChCalcular.qvx"));
  CXUnico->setChecked(FlagExists("CxUnico.qvx"));
  CHVend->setChecked(FlagExists("chVend.txt"));
  ChImpSec->setChecked(FlagExists("chImpSec.txt"));
  MostrarFigura();
  bool mp = FlagExists("MP.txt");
  for (QAction *a : {MudarValor1, MudarValorUnitario1, MudarValorTotal1, MudarQuantidade1}) a->setEnabled(mp);

  // Missing printer files give an empty text silently, in contrast to LerArquivoValor, which warns
  // about a missing file.
  MemoPrinter->setPlainText(ArquivoOpcional("Impressora.txt"));
  ChSomaQtd->setChecked(FlagExists("SomaQtd.qvx"));
  CHImpSeg->setChecked(FlagExists("CHImpSeg.qvx"));
  ChImpSempre->setChecked(FlagExists("CHImpSempre.qvx"));
  MemoPrinter2->setPlainText(ArquivoOpcional("Impressora2.txt"));
  bool leitor = FlagExists("CHLeitor.txt");
  CHLeitor->setChecked(leitor);
  // With the reader option on, the quantity field cannot be typed in. LerOpcoesDoShow runs once in
  // FormShow, so a flag file changed by hand counts from the next start.
  DBEdit8->setReadOnly(leitor);
  ChLetras->setChecked(FlagExists("CHLetras.txt"));
  CheckBox3->setChecked(FlagExists("Agrupar.qvx"));
  CheckBox5->setChecked(FlagExists("RemovFoco.qvx"));
}

void TFrmMenu::MostrarFigura() {
  struct Figura {
    const char *arquivo, *nome, *texto;
  };
  // When several are present the last one wins.
  const Figura figuras[] = {{"Pet.qvx", "Pet", "PET SHOP"},        {"Tec.qvx", "Tec", "TECNOLOGIA"},
                            {"Logo.qvx", "Logo", nullptr},         {"Carne.qvx", "Carne", "AÇOUGUE"},
                            {"Mercado.qvx", "Mercado", "MERCADO"}, {"Peixe.qvx", "Peixe", "PEIXARIA"}};
  QString escolhida = "Padrao";
  Image6->setText("FRENTE DE CAIXA");
  for (const Figura &f : figuras) {
    if (!FlagExists(f.arquivo)) continue;
    // A null text marks the entry drawn from an image file rather than from words.
    if (!f.texto) {
      QPixmap logo(QString::fromStdString(ProgramFile("Logo.jpg").string()));
      if (logo.isNull()) continue;  // no Logo.jpg: the designed picture stays
      Image6->setPixmap(logo.scaled(QSize(360, 140), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
      // A QLabel holds either a text or a picture, so this replaces a logo set earlier. With
      // Logo.qvx and Mercado.qvx both present, the logo is loaded first and "MERCADO" is what
      // stays.
      Image6->setText(f.texto);
    }
    escolhida = f.nome;
  }
  Image6->setProperty("figura", escolhida);
}

void TFrmMenu::FormShow() {
  if (shown_) return;
  // Set before any work because the steps below open message boxes, which process events. A second
  // queued call then returns at the test above instead of starting the sequence again.
  shown_ = true;
  try {
    FormaPGTO->Open();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }

  // A till shift left open by the operator shown; the program cannot go on when the check fails.
  try {
    dm_.AbrirCaixasAbertos(Label7->text());
  } catch (const std::exception &) {
    // The history line is written through the data module whose check has just failed, so it may
    // well fail too. That second error is dropped so that the message and the termination below
    // still happen.
    try {
      GravarHistorico(HistCaixaInconsistente(Label7->text()));
    } catch (const std::exception &) {
    }
    ShowError("Não foi possível detectar a abertura do caixa. O sistema será finalizado. Acione o suporte.");
    TerminateProgram(1);
    // Keeps the remaining steps from running should TerminateProgram hand control back.
    return;
  }
  try {
    TADOQuery &caixa = dm_.TabAberturaCaixa;
    if (!caixa.IsEmpty()) {
      QString usuario = caixa.FieldByName("Usuario").AsString();
      QString data = caixa.FieldByName("Data").AsDateTime().toString("dd/MM/yyyy");
      GravarHistorico(HistCaixaJaAberto(Label7->text(), usuario, data));
      ShowWarning("Encontrado caixa aberto: " + usuario + " - data: " + data +
                  " Informado no histórico para futura conferência");
    }

    LerOpcoesDoShow();
    if (!dm_.Historico.Active()) dm_.Historico.Open();
    try {
      if (!TabAcoes->Active()) TabAcoes->Open();
    } catch (const std::exception &) {
      // The second audit trail is not needed to sell.
    }
    if (!dm_.VendaDados.Active()) dm_.VendaDados.Open();
    // The sales and tables shown are those of DataTrabalho(), so the date control must already
    // hold today's date; FormCreate and FormActivate set it.
    dm_.AbrirVendasDoDia(DataTrabalho());
    dm_.AbrirMesasAbertas(DataTrabalho());
    dm_.Venda.Last();
    if (!dm_.Comando.Active()) dm_.Comando.Open();
    dm_.Comando.First();
    FocarCodigo();
    FormResize();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }

  ReservarVendaDoCaixa();
  // Must be set before PedirLogin: a successful login calls PrimeiraVendaDaEntrada from AposLogin,
  // before PedirLogin returns, and the call further down then finds the flag cleared. When someone
  // is already logged in, that later call does the work.
  primeiraVendaPendente_ = true;
  // Without an operator the start ends here: no call password, no resumed sale, no synchronisation
  // and no background screen.
  if (!Logado() && !PedirLogin()) return;
  Dispatch(&TFrmMenu::MostrarSenha);
  PrimeiraVendaDaEntrada();
  if (FlagExists("Servidor.udl")) Dispatch(&TFrmMenu::Sincronizar);
  Dispatch(&TFrmMenu::MostrarTelaFundo);
}

void TFrmMenu::PrimeiraVendaDaEntrada() {
  if (!primeiraVendaPendente_) return;
  // Cleared before the work, so a call arriving while these operations run, or after one of them
  // failed, does not repeat them.
  primeiraVendaPendente_ = false;
  Dispatch(&TFrmMenu::CriarGrade);
  // Today's last sale, where the shared dataset now stands, may be another till's: the start clears nothing.
  Dispatch(&TFrmMenu::RetomarVendaDoCaixa);
}

void TFrmMenu::FormActivate() {
  // Runs at each activation of the window, which includes the return from a modal box, so whatever
  // is done here has to bear being repeated many times in a run.
  try {
    LerPortas();
    DateTimePicker1->setDate(QDate::currentDate());
    // A product waiting for its quantity (after the batch window, say) keeps its entry.
    if (DBEdit6->text().isEmpty() || focusWidget() != DBEdit8) FocarCodigo();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
  // After the whole activation, its focus events included.
  if (entregaPendente_) QMetaObject::invokeMethod(this, [this] { EntregarTelaFundo(); }, Qt::QueuedConnection);
}

void TFrmMenu::LerPortas() {
  Comando2->setPlainText(LerArquivoValor("Localcomanda2.txt"));
  Comando3->setPlainText(LerArquivoValor("Localcomanda3.txt"));
  Comando4->setPlainText(LerArquivoValor("Localcomanda4.txt"));
  Comando6->setPlainText(LerArquivoValor("Localcomanda6.txt"));
  // Created empty when missing, so the read below finds a file and this setting needs no
  // missing-file warning.
  if (!FlagExists("ComandoAbreFecha.txt")) CreateFlag("ComandoAbreFecha.txt", "");
  ComandoAbreFecha->setText(TextoDoArquivo("ComandoAbreFecha.txt").trimmed());
  QString porta = LerArquivoValor("Print1.txt").trimmed();
  if (!porta.isEmpty() && !PortaImpressoraAceita(porta)) {
    // The key differs from plain "Print1.txt", which LerArquivoValor uses for a missing file, so
    // each of the two problems can be reported once. The refused port is cleared at each reading,
    // whether or not the warning is shown again.
    if (!faltando_.contains("Print1.txt#porta")) {
      faltando_ << "Print1.txt#porta";
      ShowWarning("A porta da impressora em Print1.txt (" + porta +
                  ") não é uma porta aceita; configure a impressora novamente.");
    }
    porta.clear();
  }
  Comando->setText(porta);
}

QString TFrmMenu::LerArquivoValor(const char *arquivo) {
  if (std::filesystem::exists(ProgramFile(arquivo))) return TextoDoArquivo(arquivo);
  if (!faltando_.contains(arquivo)) {
    // Noted before the box opens. Closing the box activates the window again and FormActivate
    // rereads the ports; without the note the same warning would come back each time.
    faltando_ << arquivo;
    ShowWarning(QStringLiteral("Arquivo de configuração não encontrado: %1. O valor fica em branco.").arg(arquivo));
  }
  return {};
}

void TFrmMenu::FormResize() {
  // One way only: once the width falls below 1100, at 1024 for instance, the compact layout stays
  // even if the window is widened later. The flag also spares the repositioning at further
  // resizes.
  if (width() < 1100 && !compacto_) LayoutCompacto();
}

bool TFrmMenu::FormCloseQuery() {
  try {
    // Goes through Dispatch so that a failed synchronisation does not stop the closing. It runs
    // before the permission check, hence also when the closing is then refused, and again at the
    // next attempt.
    if (FlagExists("Servidor.udl")) Dispatch(&TFrmMenu::SincronizarFinal);
    // Leaving needs no password while nobody is logged in, or when the operator has the right to
    // delete; anyone else needs an approver who has it.
    if (!Logado() || OperadorPodeExcluir()) return true;
    ShowWarning("Você não tem permissão. Solicite a senha de um administrador");
    if (PedirSenha(TPermissao::ExcluirLimpar) == TAprovacao::Aprovado) {
      TerminateProgram(0);
      return true;
    }
    ShowError("Senha incorreta ou usuário não tem permissão de sair.");
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
  return false;
}

void TFrmMenu::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  // Queued because FormShow opens message boxes and the login window, whose event loops should not
  // start while this show event is still being handled.
  if (!shown_) QMetaObject::invokeMethod(this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TFrmMenu::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TFrmMenu::closeEvent(QCloseEvent *event) {
  if (FormCloseQuery())
    event->accept();
  else
    event->ignore();
}

bool TFrmMenu::event(QEvent *event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QMainWindow::event(event);
}

// ---------------------------------------------------------------- state

QString TFrmMenu::Operador() const { return Label7->text(); }
QString TFrmMenu::Vendedor() const { return LbVendedor->text(); }
QString TFrmMenu::Filial() const { return Label16->text(); }
bool TFrmMenu::Logado() const { return Label7->text() != NaoLogado; }
QDate TFrmMenu::DataTrabalho() const { return DateTimePicker1->date(); }
QString TFrmMenu::QuantidadePadrao() const { return QtdPadrao->text(); }
QString TFrmMenu::SerieNFCe() const { return MemoSerie->toPlainText().trimmed(); }
QString TFrmMenu::PortaImpressora() const { return Comando->text(); }
bool TFrmMenu::EntrarEmCodigos() const { return RadioCodigo->isChecked(); }

void TFrmMenu::DefinirOperador(const QString &usuario, const QString &vendedor, const QString &filial) {
  UsuarioLiberado.clear();  // a new login locks the page again
  // From this line on Logado() answers true. Audit lines and permission checks take the operator's
  // name from this label, so the three labels have to be changed together.
  Label7->setText(usuario);
  LbVendedor->setText(vendedor);
  Label16->setText(filial);
}

void TFrmMenu::DefinirQtdPadrao(const QString &digitado) {
  std::optional<double> valor = ParseFloatBR(digitado.trimmed().toStdString());
  // Text that gives no number falls back to 1, so the label does not keep unreadable input. A
  // number is written back through FloatToStrBR, so what is stored is the formatted value and not
  // the typed text.
  QtdPadrao->setText(valor ? Q(FloatToStrBR(*valor)) : QStringLiteral("1"));
}

void TFrmMenu::FocarCodigo() {
  // Callers need not know the state of the screen: the call does nothing when another page is in
  // front, when entry by code is off or when the field is disabled.
  if (RadioCodigo->isChecked() && PageControl2->currentIndex() == 0 && DBEdit6->isEnabled()) DBEdit6->setFocus();
}

void TFrmMenu::Timer1Timer() { Label22->setText(QTime::currentTime().toString("HH:mm:ss")); }

void TFrmMenu::Timer2Timer() {
  // Label42 is the visible clock with date and time; the hidden Label22 carries the time alone.
  Label42->setText(QDate::currentDate().toString("dd/MM/yyyy") + " " + QTime::currentTime().toString("HH:mm:ss"));
}

// ---------------------------------------------------------------- permissions and audit

bool TFrmMenu::OperadorPodeExcluir() {
  if (!Logado()) return false;
  TADOTable &usuario = dm_.Usuario;
  if (!usuario.Active()) usuario.Open();
  if (usuario.IsEmpty()) return false;
  // The shared table may have been left on another row, by a refill of the login list for
  // instance, so the operator is located again when the names differ. When they already match, the
  // row is kept: names can repeat, and a search by name alone could land on a namesake with
  // different rights.
  if (usuario.FieldByName("Usuario").AsString().compare(Label7->text(), Qt::CaseInsensitive) != 0 &&
      !usuario.Locate("Usuario", Label7->text(), loCaseInsensitive))
    return false;
  // Only the exact text "Não" withholds the right; any other value, a blank one included, grants
  // it.
  return usuario.FieldByName("ExcluirLimpar").AsString() != "Não";
}

TAprovacao TFrmMenu::PedirSenha(TPermissao permissao, QString *aprovador) {
  // Created again before each use so nothing typed before is kept.
  TPasswordDlg dialogo(this);
  // Cancelling gives the same answer as an unknown user, so callers cannot tell the two apart. In
  // both cases aprovador is left untouched.
  if (ExecModal(dialogo) != QDialog::Accepted) return TAprovacao::NaoEncontrado;
  TAprovacao r = ConferirSenha(*Usuario, dialogo.Usuario(), dialogo.Senha(), permissao);
  // Relies on ConferirSenha leaving this table on the approver's row; the name comes from there,
  // in the spelling of the table rather than as typed.
  if (r == TAprovacao::Aprovado && aprovador) *aprovador = Usuario->FieldByName("Usuario").AsString();
  return r;
}

bool TFrmMenu::PermissaoConcedida(TPermissao permissao, const QString &erro) {
  // Only this permission looks at the operator's own rights first; the others go straight to the
  // password box. The error text is shown after a cancelled box as well, since anything but
  // Aprovado counts as refused.
  if (permissao == TPermissao::ExcluirLimpar) {
    if (OperadorPodeExcluir()) return true;
    ShowWarning("Você não tem permissão. Solicite a senha de um administrador");
  }
  if (PedirSenha(permissao) == TAprovacao::Aprovado) return true;
  ShowError(erro);
  return false;
}

void TFrmMenu::GravarHistorico(const QString &linha) { InserirHistorico(dm_.Historico, linha); }

void TFrmMenu::GravarMovimento(const QString &linha) { InserirMovimento(*TabAcoes, linha, Label7->text()); }

// ---------------------------------------------------------------- operations of this screen

bool TFrmMenu::CaixaAberto() { return TestarCaixaAberto(dm_); }
bool TFrmMenu::CaixaEstaAbertoSemAviso() const { return CaixaEstaAberto(dm_.TabAberturaCaixa); }

void TFrmMenu::ReiniciaClick() {
  if (!CaixaAberto()) return;
  DBEdit6->setEnabled(true);
  TADOQuery &venda = dm_.Venda;
  // The customer goes into the NFC-e: a sale holding its number or document keeps the one it was issued for.
  const int codigo = CodigoVendaAtual();
  // The test needs a current sale, so with code 0 it is skipped and a customer can still be
  // chosen.
  if (codigo != 0 && !PodeAlterarVenda(codigo, "seu cliente não pode ser alterado")) return;
  // Puts the sale into edit mode before the seller and customer steps, so that they find a row
  // they can write to. The state is tested again afterwards because those steps may have changed
  // it.
  if (venda.Active() && !venda.IsEmpty()) venda.Edit();
  if (CHVend->isChecked()) IndicarVendedor();
  BuscarClienteVendas();
  if (venda.State() == TDataSetState::dsEdit || venda.State() == TDataSetState::dsInsert) {
    // The choice of a customer may leave another sale current. If it began on sale 120 and 120 is
    // still current, the row is saved through GravarNaVenda under that code; if 121 is current
    // now, or there was no sale at first, it is posted directly.
    if (codigo == 0 || CodigoVendaAtual() != codigo)
      venda.Post();
    else if (!GravarNaVenda(codigo, [&] { venda.Post(); }))
      return;
    // Post() ends edit mode, so it is entered again and the sale is left open for further changes.
    venda.Edit();
  }
  FocarCodigo();
}

void TFrmMenu::AbrirGavetaClick() {
  ShowWarning("A abertura da gaveta só pode ser feita por usuários administradores");
  // An administrator's password is asked for whoever is logged in. NaoEncontrado is silent because
  // it also stands for a cancelled box, while a known user without the right gets an error.
  switch (PedirSenha(TPermissao::Administrador)) {
    case TAprovacao::Aprovado:
      ImprimirGaveta();
      break;
    case TAprovacao::SemDireito:
      ShowError("Senha incorreta ou usuário não é administrador");
      break;
    case TAprovacao::NaoEncontrado:
      break;
  }
}

void TFrmMenu::QuantidadeClick() {
  bool ok = false;
  QString digitado = PedirQuantidade(ok);
  // Cancelling leaves the default quantity as it was; only a confirmed text is passed on.
  if (ok) DefinirQtdPadrao(digitado);
}

namespace {
bool VendaCorrente(TADOQuery &venda) {
  if (venda.Active() && !venda.IsEmpty()) return true;
  ShowWarning("Nenhuma venda aberta.");
  return false;
}
}  // namespace

void TFrmMenu::ObservacaoDaVenda() {
  TADOQuery &venda = dm_.Venda;
  if (!VendaCorrente(venda)) return;
  // The note goes into the NFC-e: a sale holding its number or document keeps the note it was issued with.
  const int codigo = CodigoVendaAtual();
  // Checked before the box opens, so nobody types a note for a sale that can no longer take one.
  if (!PodeAlterarVenda(codigo, "sua observação não pode ser alterada")) return;
  QString obs = InputBox("Obs.", "Digite a observação para a venda", venda.FieldByName("Observacao").AsString());
  // An empty answer changes nothing, so an existing note can be replaced here but not erased.
  if (obs.isEmpty()) return;
  // The code taken before the box opened is passed along, which ties the writing to the sale the
  // note was typed for and not to whichever is current afterwards.
  GravarNaVenda(codigo, [&] {
    venda.Edit();
    venda.FieldByName("Observacao").SetAsString(obs);
    venda.Post();
  });
}

void TFrmMenu::ObservacaoDoItem() {
  TADOQuery &parametros = dm_.TabParametros;
  if (!parametros.Active()) parametros.Open();
  // "Não" in F8Balcao turns the key off without a message. An empty parameter table, or any other
  // value, leaves it on.
  if (!parametros.IsEmpty() && parametros.FieldByName("F8Balcao").AsString() == "Não") return;
  TADOQuery &itens = dm_.VendaDados;
  if (!itens.Active() || itens.IsEmpty()) {
    ShowWarning("Nenhum item na venda.");
    return;
  }
  if (!VendaAceitaItens()) return;
  QString obs = InputBox("Obs.", "Digite a observação para o produto", "");
  if (obs.isEmpty() || !NoItemDaLista()) return;
  GravarNaVenda([&] {
    itens.Edit();
    // The note is added behind what the field holds, so earlier ones are kept: "X" becomes "X (E)
    // SEM SAL", and a second note gives "X (E) SEM SAL (E) GELADO".
    itens.FieldByName("ClassFiscal").SetAsString(itens.FieldByName("ClassFiscal").AsString() + " (E) " + obs);
    itens.Post();
  });
}

// ---------------------------------------------------------------- keys

void TFrmMenu::Dispatch(void (TFrmMenu::*operacao)()) {
  // Exceptions must not escape into Qt's event loop, so the handlers of buttons, menu items and
  // keys come through here. The failure ends in a message and a normal return; code after a
  // Dispatch call therefore cannot assume that the operation succeeded.
  try {
    (this->*operacao)();
  } catch (const std::exception &e) {
    try {
      ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
      // The dialog service itself failed (a test's unscripted box): nothing more to show.
    }
  }
}

bool TFrmMenu::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  auto *widget = qobject_cast<QWidget *>(watched);
  // Dialogs and the login window are windows of their own, so their keys pass through untouched:
  // nothing is capitalised there and the function keys start no sale operation.
  if (!widget || widget->window() != this) return false;
  auto *key = static_cast<QKeyEvent *>(event);
  // Function keys act on release, and a key held down produces repeated releases. Passing those
  // over makes a held F5 start one sale instead of a series.
  if (key->isAutoRepeat() && event->type() == QEvent::KeyRelease) return false;
  if (event->type() == QEvent::KeyPress) {
    Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // Letters typed become capitals.
    const QString texto = key->text();
    // Only unaccented a to z are changed, and not together with Ctrl or Alt: "b" becomes "B",
    // while "ç" goes through as typed.
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && texto.size() == 1 && texto[0] >= 'a' && texto[0] <= 'z') {
      QKeyEvent maiuscula(QEvent::KeyPress, key->key(), key->modifiers(), texto.toUpper(), key->isAutoRepeat(),
                          key->count());
      // The new event passes through this same filter, but "B" fails the range test above, so it
      // goes on to FormKeyDown and is not sent a third time. The original is then swallowed,
      // otherwise the letter would be entered twice.
      QCoreApplication::sendEvent(watched, &maiuscula);
      return true;
    }
    return FormKeyDown(key);
  }
  return FormKeyUp(key);
}

bool TFrmMenu::FormKeyDown(QKeyEvent *event) {
  // With Alt or Ctrl the key is let through, so Alt+F4 still closes the window; Shift+F4 counts as
  // F4.
  if (event->key() == Qt::Key_F4 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    Dispatch(&TFrmMenu::QuantidadeClick);
    return true;
  }
  Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  if (mods & (Qt::ControlModifier | Qt::AltModifier)) {
    // Shift is part of the comparison, so Ctrl+P finds MudarValor1 and Ctrl+Shift+P finds
    // MudarValorTotal1. F10 has no Ctrl or Alt, so it does not get here, and FormKeyUp handles it
    // although the menu shows it.
    QKeySequence tecla(QKeyCombination(mods, Qt::Key(event->key())));
    for (QAction *a : PopupMenu1->actions()) {
      if (a->shortcut() == tecla) {
        // "Ordenar Por" is a hidden item that still answers its key.
        if (a == OrdenarPor1)
          Dispatch(&TFrmMenu::O1Click);
        else if (a->isEnabled() && a->isVisible())
          a->trigger();
        // A matching key is consumed even when its item is disabled, so the field with the focus
        // does not see it: Ctrl+A opens the till instead of selecting the text.
        return true;
      }
    }
  }
  return false;
}

bool TFrmMenu::FormKeyUp(QKeyEvent *event) {
  // Combinations with Ctrl or Alt were dealt with on key down; without this test the release of F4
  // in Alt+F4 would be swallowed below, and Ctrl+F5 would start a new sale.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  switch (event->key()) {
    case Qt::Key_F1: Dispatch(&TFrmMenu::ObservacaoDaVenda); return true;
    case Qt::Key_F2:
      Dispatch(&TFrmMenu::OKClick);
      FocarCodigo();
      return true;
    case Qt::Key_F3: Dispatch(&TFrmMenu::ComandosClick); return true;
    case Qt::Key_F4: return true;  // handled on key down
    case Qt::Key_F5: Dispatch(&TFrmMenu::inserirClick); return true;
    case Qt::Key_F6: Dispatch(&TFrmMenu::IncluirClick); return true;
    case Qt::Key_F7: Dispatch(&TFrmMenu::SalvarClick); return true;
    case Qt::Key_F8: Dispatch(&TFrmMenu::ObservacaoDoItem); return true;
    case Qt::Key_F9: Dispatch(&TFrmMenu::CalcularClick); return true;
    case Qt::Key_F10: Dispatch(&TFrmMenu::SpeedIndicarClick); return true;
    case Qt::Key_F11: Dispatch(&TFrmMenu::ReiniciaClick); return true;
    case Qt::Key_F12: Dispatch(&TFrmMenu::AbrirGavetaClick); return true;
    // Other keys are reported as not handled, so their release reaches the widget as usual.
    default: return false;
  }
}
