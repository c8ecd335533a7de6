// The NFC-e work list's visible part: its controls, filters and searches, tax boxes and the document actions.
#include "frm_importa_nfce_lista.h"

#include <algorithm>
#include <vector>

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/frm_menu.h"
#include "app/grade.h"
#include "app/modal.h"
#include "app/sale_state.h"
#include "data/dm1.h"
#include "data/nfce_payment.h"
#include "data/ledger.h"
#include "dfe/dfe_text.h"
#include "form_nfce.h"
#include "importa_nfce.h"
#include "nfce_regras.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "nfe/sefaz/web_services.h"
#include "payment/handover.h"
#include "platform/db/connection.h"
#include "platform/db/sql_dialect.h"
#include "platform/exception.h"
#include "platform/gui/dataset_model.h"
#include "platform/gui/dialog_service.h"
#include "platform/text_format.h"

namespace {
const char *const kSemNota = "Escolha uma nota para poder imprimir!";

QPushButton *Botao(QWidget *dono, const char *nome, const QString &texto) {
  auto *b = new QPushButton(texto, dono);
  b->setObjectName(nome);
  return b;
}
QComboBox *Combo(QWidget *dono, const char *nome, const QStringList &itens, bool editavel = true) {
  auto *c = new QComboBox(dono);
  c->setObjectName(nome);
  c->setEditable(editavel);
  c->addItems(itens);
  return c;
}
QStringList Serie(const QString &prefixo, int de, int ate) {
  QStringList l;
  for (int i = de; i <= ate; ++i) l << prefixo + QString::number(i).rightJustified(2, '0');
  return l;
}
QTableWidget *Grade(QWidget *dono, const char *nome, const QStringList &titulos) {
  auto *g = new QTableWidget(0, static_cast<int>(titulos.size()), dono);
  g->setObjectName(nome);
  g->setHorizontalHeaderLabels(titulos);
  g->verticalHeader()->hide();
  return g;
}
void Exibir(QTableWidget *g, TADOQuery &q, const QStringList &colunas, const QStringList &dinheiro) {
  const QSignalBlocker quieto(g);  // refilling the grid is no choice of the operator's
  g->setRowCount(0);
  if (!q.Active()) return;
  const int atual = q.RecNo();
  g->setRowCount(q.RecordCount());
  int linha = 0;
  for (q.First(); !q.Eof(); q.Next(), ++linha)
    for (int c = 0; c < colunas.size(); ++c) {
      auto *item = new QTableWidgetItem(TextoDaCelula(q, colunas[c], dinheiro));
      if (dinheiro.contains(colunas[c])) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      g->setItem(linha, c, item);
    }
  if (atual > 0) {
    q.SetRecNo(atual);
    g->setCurrentCell(atual - 1, 0);
    // The rows just added are laid out first, or the scroll would stop at the old, shorter range.
    g->doItemsLayout();
    g->scrollTo(g->currentIndex());
  }
}

const QStringList kColunasVenda = {"NumNFCE", "Cliente", "Data",   "TotalGeral", "FormaPGTO", "Status",
                                   "CFOP1",   "CFOP",    "Status2", "Observacao", "CodPedido"};
const QStringList kDinheiroVenda = {"TotalGeral"};
// The item grid's columns; the unit price's decimals are the program's price decimals when it is shown.
// The keys that say which row an item is take no typing: a key typed would send the next edit to another row.
std::vector<TDataSetColumn> ColunasItens() {
  std::vector<TDataSetColumn> c;
  for (const char *campo : {"CodigoProduto", "Descricao", "Quant", "ValorUnit", "ValorTotal", "SitTribut", "NCM", "MVA",
                            "CFOP", "IPI", "ClassFiscal", "Estoque", "Local", "CodigoItem", "ICMS", "CFOP1"}) {
    const QString f = campo;
    c.push_back({f, {}, f == "CodigoItem" || f == "CodigoVenda"});
  }
  c[7].Title = "MVA / IVA";
  c[3].Decimals = c[4].Decimals = 2;
  return c;
}
const int kColunaValorUnit = 3;

// The sale's items as "ITENS DA NOTA" edits them: an NCM or a CFOP the NFC-e could not carry as typed is
// refused, and the row keeps what it held.
class TItensDaNota : public TDataSetModel {
 public:
  explicit TItensDaNota(QObject *pai) : TDataSetModel(nullptr, ColunasItens(), pai) {}
  bool setData(const QModelIndex &index, const QVariant &value, int role) override {
    const QString campo = index.isValid() && index.column() < columnCount() ? Column(index.column()).Field : QString();
    if (role != Qt::EditRole || (campo != "NCM" && campo != "CFOP")) return TDataSetModel::setData(index, value, role);
    const QString texto = value.toString().trimmed();
    QString recusa;
    if (campo == "NCM" && !QRegularExpression("^[0-9]{8}$").match(texto).hasMatch())
      recusa = "O NCM deve ter 8 dígitos, somente números.";
    // The document takes an item's CFOP only as 5102 or 5405; an empty one leaves the product's or the sale's.
    else if (campo == "CFOP" && !texto.isEmpty() && CFOPDoItem(texto) != texto)
      recusa = "O CFOP do item na NFC-e deve ser 5102 ou 5405.";
    if (recusa.isEmpty()) return TDataSetModel::setData(index, texto, role);
    if (texto == data(index, Qt::EditRole).toString().trimmed()) return true;  // the editor left as it was
    ShowError(recusa);
    emit dataChanged(index, index);
    return false;
  }
};

// Sends key releases on the sale grid to the list (the operator moves through the sales with the arrows), and
// fits the columns again when the grid's visible width changes.
class TTeclasGrade : public QObject {
 public:
  TTeclasGrade(TListaNFCE &l, QObject *pai) : QObject(pai), l_(l) {}
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::KeyRelease && o == l_.DBGrid1) l_.DBGrid1KeyUp();
    if (e->type() == QEvent::Resize && o == l_.DBGrid1->viewport()) l_.AjustarColunas();
    return QObject::eventFilter(o, e);
  }

 private:
  TListaNFCE &l_;
};
}  // namespace

TListaNFCE::TListaNFCE(TFrmImportaNFCE &lista, TDM1 &dm, TFrmMenu &menu)
    : QWidget(&lista), lista_(lista), dm_(dm), menu_(menu) {
  setObjectName("ListaNFCE");
  auto *raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);

  // Filter bar.
  auto *filtro = new QHBoxLayout;
  filtro->addWidget(new QLabel("Selecionar todas as vendas no período:", this));
  DateTimePicker1 = new QDateEdit(QDate::currentDate(), this);
  DateTimePicker1->setObjectName("DateTimePicker1");
  DateTimePicker1->setDisplayFormat("dd/MM/yyyy");
  DateTimePicker2 = new QDateEdit(QDate::currentDate(), this);
  DateTimePicker2->setObjectName("DateTimePicker2");
  DateTimePicker2->setDisplayFormat("dd/MM/yyyy");
  Label41 = Botao(this, "Label41", "Executar");
  Label41->setFlat(true);
  filtro->addWidget(DateTimePicker1);
  filtro->addWidget(new QLabel("À", this));
  filtro->addWidget(DateTimePicker2);
  filtro->addWidget(Label41);
  auto *estados = new QButtonGroup(this);
  auto radio = [&](QRadioButton *&r, const char *nome, const QString &texto) {
    r = new QRadioButton(texto, this);
    r->setObjectName(nome);
    estados->addButton(r);
    filtro->addWidget(r);
  };
  radio(Aberta, "Aberta", "Abertas");
  radio(Gerada, "Gerada", "Geradas");
  radio(Rejeitada, "Rejeitada", "Rejeitadas");
  radio(Enviada, "Enviada", "Aprovada");
  radio(Canceladas, "Canceladas", "Canceladas");
  Aberta->setChecked(true);
  Button3 = Botao(this, "Button3", "Desfazer filtro");
  Button4 = Botao(this, "Button4", "Busca por Núm. NFE");
  Button5 = Botao(this, "Button5", "Busca por Cliente");
  filtro->addStretch();
  // The searches on a second row, so that the window fits a till's screen.
  auto *buscas = new QHBoxLayout;
  buscas->addWidget(Button3);
  buscas->addWidget(Button4);
  buscas->addWidget(Button5);
  buscas->addStretch();
  raiz->addLayout(filtro);
  raiz->addLayout(buscas);

  // Grids.
  raiz->addWidget(new QLabel("NOTAS FATURADAS - Clique para selecionar a venda p/ gerar NFE", this));
  DBGrid1 = Grade(this, "DBGrid1",
                  {"Núm. NFC-e", "Cliente", "Data", "TotalGeral", "FormaPGTO", "Status", "CFOP1", "CFOP", "Status2",
                   "Observacao", "CodPedido"});
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  auto *teclas = new TTeclasGrade(*this, this);
  DBGrid1->installEventFilter(teclas);
  DBGrid1->viewport()->installEventFilter(teclas);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  QAction *ajuste = PopupMenu1->addAction("Ajuste");
  ajuste->setObjectName("A1");
  // The grids take the height the window has; the tax tab and the actions below keep theirs.
  DBGrid1->setMinimumHeight(170);
  raiz->addWidget(DBGrid1, 3);
  raiz->addWidget(new QLabel("ITENS DA NOTA", this));
  itens_ = new TItensDaNota(this);
  DBGrid2 = new QTableView(this);
  DBGrid2->setObjectName("DBGrid2");
  DBGrid2->setModel(itens_);
  DBGrid2->verticalHeader()->hide();
  DBGrid2->setMinimumHeight(110);
  raiz->addWidget(DBGrid2, 2);

  // Tax tab.
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  auto *impostos = new QWidget(PageControl1);
  auto *f = new QFormLayout(impostos);
  f->addRow(new QLabel("IMPOSTOS / TRIBUTAÇÃO:", impostos));
  CB1 = Combo(impostos, "CB1", {}, false);
  DBComboBox1 = Combo(impostos, "DBComboBox1", {});
  auto *cfop = new QHBoxLayout;
  cfop->addWidget(CB1);
  cfop->addWidget(DBComboBox1, 1);
  f->addRow("C.F.O.P.:", cfop);
  QStringList csosn = {"csosn101", "csosn102", "csosn103", "csosn201", "csosn202", "csosn203",
                       "csosn300", "csosn400", "csosn500", "csosn900", "csosnVazio"};
  f->addRow("ORIGEM:", lista_.Origem);
  DBComboBox2 = Combo(impostos, "DBComboBox2", csosn);
  f->addRow("C.S.O.S.N:", DBComboBox2);
  DBComboBox3 = Combo(impostos, "DBComboBox3", {"crtRegimeNormal", "crtSimplesNacional"});
  f->addRow("C.R.T.:", DBComboBox3);
  DBComboBox4 = Combo(impostos, "DBComboBox4", Serie("pis", 1, 99));
  f->addRow("PIS:", DBComboBox4);
  DBComboBox5 = Combo(impostos, "DBComboBox5", Serie("cof", 1, 99));
  f->addRow("COFINS:", DBComboBox5);
  DBComboBox6 = Combo(impostos, "DBComboBox6", Serie("ipi", 0, 99));
  f->addRow("IPI:", DBComboBox6);
  DBEdit3 = new QLineEdit(impostos);
  DBEdit3->setObjectName("DBEdit3");
  f->addRow("IBPT:", DBEdit3);
  f->addRow("Dados Adicionais:", lista_.Memo1);
  DBComboBox9 = Combo(impostos, "DBComboBox9", {"Exterior", "Interestadual", "Interna"});
  f->addRow("Dest. Operação:", DBComboBox9);
  DBComboBox8 = Combo(impostos, "DBComboBox8", {"A PRAZO", "A VISTA"});
  f->addRow("TAG pagamento:", DBComboBox8);
  f->addRow(new QLabel("A nota mostrará o pagamento à vista ou a prazo,\nou as parcelas do cliente.", impostos));
  DBComboBox10 = Combo(impostos, "DBComboBox10",
                       {"Não se aplica", "NFC-e com entrega a domicílio", "Operação não presencial, outros",
                        "Operação pela internet", "Operação por teleatendimento", "Operação presencial"});
  f->addRow("Venda presencial:", DBComboBox10);
  ButtCliente = Botao(impostos, "ButtCliente", "Clientes");
  ButProdutos = Botao(impostos, "ButProdutos", "Produtos");
  SpeedButton1 = Botao(impostos, "SpeedButton1", "NFE - Utilitário");
  auto *cadastros = new QHBoxLayout;
  for (QPushButton *b : {ButtCliente, ButProdutos, SpeedButton1}) cadastros->addWidget(b);
  f->addRow(cadastros);
  // The tax fields scroll inside their tab: the actions beside them stay on screen.
  auto *rolagem = new QScrollArea(PageControl1);
  rolagem->setObjectName("RolagemImpostos");
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setWidget(impostos);
  PageControl1->addTab(rolagem, "Impostos");

  // Actions, with the run part's own buttons among them.
  lista_.btnGerarNFE->setText("Gerar NFe");
  lista_.BtnAssinar->setText("Assinar XML");
  lista_.btnCriarEnviar->setText("Enviar Nota para a Receita");
  lista_.btnImprimir->setText("Visualizar/Imprimir - NFE");
  Button8 = Botao(this, "Button8", "Chave de acesso");
  Salvar = Botao(this, "Salvar", "Salvar");
  Salvar->setEnabled(false);
  btnConsultar = Botao(this, "btnConsultar", "Consultar");
  btnEnviarEmail = Botao(this, "btnEnviarEmail", "Enviar NFe Email");
  Button2 = Botao(this, "Button2", "Cancelar Nota");
  Button9 = Botao(this, "Button9", "Gerar TXT");
  ButProt = Botao(this, "ButProt", "Adicionar protocolo NFCE");
  auto *acoes = new QGridLayout;
  const QList<QWidget *> botoes = {lista_.btnGerarNFE, lista_.btnValidarXML, lista_.BtnAssinar, lista_.btnCriarEnviar,
                                   lista_.btnImprimir, Button8, Salvar, btnConsultar, btnEnviarEmail, Button2, Button9,
                                   ButProt, lista_.CheckBox3};
  for (int i = 0; i < botoes.size(); ++i) acoes->addWidget(botoes[i], i / 3, i % 3);
  auto *baixo = new QHBoxLayout;
  PageControl1->setFixedHeight(200);
  baixo->addWidget(PageControl1, 1);
  baixo->addLayout(acoes, 1);
  raiz->addLayout(baixo);
  raiz->addWidget(lista_.Lblocal);

  auto ligar = [this](QPushButton *b, void (TListaNFCE::*acao)()) {
    connect(b, &QPushButton::clicked, this, [this, acao] { Executar(acao); });
  };
  // The run's own buttons act first; then the list shows what they changed.
  for (QPushButton *b : {lista_.btnValidarXML, lista_.BtnAssinar, lista_.btnCriarEnviar, lista_.btnImprimir})
    connect(b, &QPushButton::clicked, this, [this] {
      try {
        Atualizar();
      } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
      }
    });
  ligar(lista_.btnGerarNFE, &TListaNFCE::GerarNFeClick);
  ligar(Label41, &TListaNFCE::Label41Click);
  ligar(Button3, &TListaNFCE::Button3Click);
  ligar(Button4, &TListaNFCE::Button4Click);
  ligar(Button5, &TListaNFCE::Button5Click);
  ligar(Salvar, &TListaNFCE::SalvarClick);
  ligar(btnConsultar, &TListaNFCE::btnConsultarClick);
  ligar(btnEnviarEmail, &TListaNFCE::btnEnviarEmailClick);
  ligar(Button2, &TListaNFCE::Button2Click);
  ligar(Button8, &TListaNFCE::Button8Click);
  ligar(Button9, &TListaNFCE::Button9Click);
  ligar(ButProt, &TListaNFCE::ButProtClick);
  ligar(ButtCliente, &TListaNFCE::ButtClienteClick);
  ligar(ButProdutos, &TListaNFCE::ButProdutosClick);
  ligar(SpeedButton1, &TListaNFCE::SpeedButton1Click);
  connect(ajuste, &QAction::triggered, this, [this] { Executar(&TListaNFCE::A1Click); });
  connect(DBGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });
  connect(DBGrid1, &QTableWidget::cellClicked, this, [this](int linha, int) {
    try {
      DBGrid1CellClick(linha);
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
    }
    Atualizar();
  });
  // Any way the highlight moves (arrows, a drag, a click) moves the sale the items, label and actions belong to.
  connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int linha, int, int anterior, int) {
    if (linha == anterior) return;
    try {
      EscolherLinha(linha);
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
    }
  });
  connect(CB1, &QComboBox::currentTextChanged, this, [this] {
    if (!carregando_) Executar(&TListaNFCE::CB1Change);
  });
  connect(lista_.Origem, &QComboBox::currentTextChanged, this, [this] {
    if (!carregando_) Salvar->setEnabled(true);
  });
  Campo(DBComboBox1, "CFOP1");
  Campo(DBComboBox2, "CSOSN");
  Campo(DBComboBox3, "CRN");
  Campo(DBComboBox4, "PISCST");
  Campo(DBComboBox5, "COFINSCST");
  Campo(DBComboBox6, "IPICST");
  Campo(DBComboBox8, "TagPgto");
  Campo(DBComboBox9, "DestinoOperacao");
  Campo(DBComboBox10, "VendaPresencial");
  connect(DBEdit3, &QLineEdit::textEdited, this, [this](const QString &t) {
    if (carregando_ || !dm_.Venda.Active() || dm_.Venda.IsEmpty()) return;
    dm_.Venda.Edit();
    dm_.Venda.FieldByName("NFE").SetAsString(t);
    Salvar->setEnabled(true);
  });
  connect(lista_.Memo1, &QPlainTextEdit::textChanged, this, [this] {
    if (carregando_ || !dm_.Venda.Active() || dm_.Venda.IsEmpty()) return;
    dm_.Venda.Edit();
    dm_.Venda.FieldByName("Observacao").SetAsString(lista_.Memo1->toPlainText());
    Salvar->setEnabled(true);
  });
}

// A data-aware box of the tax tab: what the operator picks or types goes into the sale's column.
void TListaNFCE::Campo(QComboBox *box, const char *coluna) {
  const QString nome = coluna;
  connect(box, &QComboBox::currentTextChanged, this, [this, nome](const QString &t) {
    if (carregando_ || !dm_.Venda.Active() || dm_.Venda.IsEmpty()) return;
    dm_.Venda.Edit();
    dm_.Venda.FieldByName(nome).SetAsString(t);
    Salvar->setEnabled(true);
  });
}

void TListaNFCE::Executar(void (TListaNFCE::*acao)()) {
  try {
    (this->*acao)();
  } catch (const EEmissaoRecusada &) {
    // Already said.
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
  Atualizar();
}

void TListaNFCE::Mostrar() {
  QWidget *pai = lista_.parentWidget();
  const Qt::WindowFlags flags = lista_.windowFlags();
  QDialog janela(pai);
  janela.setObjectName("FrmImportaNFCEJanela");
  janela.setWindowTitle("GERAR NFC-E (MOD. 65)");
  // The window opens at a till screen's size, under its title bar.
  QSize tamanho(1280, 720);
  if (QScreen *tela = pai ? pai->screen() : QGuiApplication::primaryScreen())
    tamanho = tamanho.boundedTo(tela->availableGeometry().size() - QSize(0, 32));
  janela.resize(tamanho);
  auto *l = new QVBoxLayout(&janela);
  lista_.setParent(&janela, Qt::Widget);
  l->addWidget(&lista_);
  lista_.show();
  FormShow();
  FormActivate();
  ExecModal(janela);
  l->removeWidget(&lista_);
  lista_.hide();
  lista_.setParent(pai, flags);
}

void TListaNFCE::FormShow() {
  TADOQuery &par = dm_.TabParametros;
  // Read afresh: another window or till may have changed the row since it was opened.
  if (par.Active())
    par.Requery();
  else
    par.Open();
  if (!par.IsEmpty()) dm_.GravarParametro("MontarNFE", "Não");
  const QDate hoje = QDate::currentDate();
  TDM1::Reopen(dm_.Venda,
               "Select * from Venda where data >=:PAR1 and data <:PAR2 and status <>:PAR3 and cliente <> '' "
               "order by Data, codigo",
               {hoje, hoje.addDays(1), QString("Efetuada")});
  lista_.NovaFormNFCE();
  Atualizar();
}

void TListaNFCE::FormActivate() {
  carregando_ = true;
  CB1->clear();
  TADOQuery cfop(&dm_.Database);
  TDM1::Reopen(cfop, "Select Codigo from CadCFOP order by Codigo");
  for (cfop.First(); !cfop.Eof(); cfop.Next()) CB1->addItem(cfop.FieldByName("Codigo").AsString());
  CB1->setCurrentIndex(-1);
  carregando_ = false;
  DateTimePicker1->setDate(QDate::currentDate());
  DateTimePicker2->setDate(QDate::currentDate());
  Button3Click();
  Atualizar();
}

void TListaNFCE::Abrir(const QString &sql, const QVariantList &params, bool ultimo) {
  TDM1::Reopen(dm_.Venda, sql, params);
  if (ultimo && !dm_.Venda.IsEmpty()) dm_.Venda.Last();
  CarregarItens();
}

QString TListaNFCE::DoCaixaAFinalizar() {
  QStringList codigos;
  for (int codigo : VendasRetidasPeloCaixa(dm_.Database))
    if (SoFaltaPagamento(LerLinhaVenda(dm_.Database, codigo))) codigos << QString::number(codigo);
  return codigos.isEmpty() ? QString() : " or Codigo in (" + codigos.join(", ") + ")";
}

// A sale without a number has NumNFCE empty or 0; one received on a number whose document is not issued is
// listed too, with its number, for "Gerar NFe" to issue it under that number. Among the open ones, this till's
// sales with a number or a document whose payment is not written come too, whatever their date, for the cashier
// to finish them.
void TListaNFCE::Label41Click() {
  const QVariantList periodo = {DateTimePicker1->date(), DateTimePicker2->date().addDays(1)};
  const QString condicao = "(coalesce(numnfce, 0) < 1 or " + CondicaoRecebidaSemDocumento() +
                           ") and cliente <> '' and data >=:PAR1 and data <:PAR2";
  const QString base = "Select * from Venda where " + condicao;
  auto estado = [&](const QString &a, const QString &b) {
    Abrir(base + " and (status like :PAR3 or status like :PAR4) order by Data",
          {periodo[0], periodo[1], "%" + a + "%", "%" + b + "%"}, false);
  };
  if (Aberta->isChecked())
    Abrir("Select * from Venda where (" + condicao + ")" + DoCaixaAFinalizar() + " order by Data", periodo, false);
  else if (Gerada->isChecked())
    estado("NFCE FATURADA", "NFE FATURADA");
  else if (Rejeitada->isChecked())
    estado("NFCE REJEITADA", "NFE REJEITADA");
  else if (Canceladas->isChecked())
    estado("NFCE CANCELADA", "NFE CANCELADA");
  else
    Abrir("Select * from Venda where numnfce > 0 and data >=:PAR1 and data <:PAR2 and status like :PAR3 "
          "order by numnfce, Data",
          {periodo[0], periodo[1], QString("%NFCE ENVIADA%")}, false);
  if (dm_.Venda.IsEmpty()) dm_.VendaDados.Close();  // the item grid shows nothing
}

void TListaNFCE::Button3Click() {
  const QVariantList periodo = {DateTimePicker1->date(), DateTimePicker2->date().addDays(1)};
  const QString base = "Select * from Venda where data >=:PAR1 and data <:PAR2";
  auto estado = [&](const QString &s, bool comCliente) {
    Abrir(base + (comCliente ? " and cliente <> ''" : "") + " and status like :PAR3 order by Data",
          {periodo[0], periodo[1], "%" + s + "%"}, true);
  };
  if (Aberta->isChecked())
    Abrir("Select * from Venda where (data >=:PAR1 and data <:PAR2 and cliente <> '')" + DoCaixaAFinalizar() +
              " order by Data",
          periodo, true);
  else if (Gerada->isChecked())
    estado("NFCE FATURADA", true);
  else if (Rejeitada->isChecked())
    estado("NFCE REJEITADA", true);
  else if (Canceladas->isChecked())
    estado("NFCE CANCELADA", true);
  else
    estado("NFCE ENVIADA", false);
}

void TListaNFCE::Button4Click() {
  Button3Click();
  const QString texto = InputBox("Busca", "Digite o número da Nota a buscar", "").trimmed();
  bool ok = false;
  const int numero = texto.toInt(&ok);
  if (!ok || !dm_.Venda.Locate("numnfce", numero)) {
    ShowWarning("Nota não encontrada");
    return;
  }
  CarregarItens();
  // The arrows go on from the sale found.
  DBGrid1->setFocus();
}

void TListaNFCE::Button5Click() {
  const QString t = InputBox("Busca", "Digite o nome ou parte do nome do cliente", "");
  // The typed text is a bound parameter, its LIKE wildcards escaped: a quote or a % finds itself.
  const QString contem = "%" + EscapeLike(t) + "%";
  const QString base = "Select * from Venda where cliente like :PAR1" + LikeEscapeClause();
  auto estado = [&](const QString &s) {
    Abrir(base + " and status like :PAR2 order by Data", {contem, "%" + s + "%"}, true);
  };
  if (Gerada->isChecked())
    estado("NFCE FATURADA");
  else if (Rejeitada->isChecked())
    estado("NFCE REJEITADA");
  else if (Canceladas->isChecked())
    estado("NFCE CANCELADA");
  else if (Enviada->isChecked())
    Abrir(base + " and status like :PAR2 and data >=:PAR3 and data <:PAR4 order by Data",
          {contem, QString("%NFCE ENVIADA%"), DateTimePicker1->date(), DateTimePicker2->date().addDays(1)}, true);
  else
    Abrir(base + " order by Data", {contem}, true);
  if (!dm_.Venda.IsEmpty()) DBGrid1->setFocus();
}

void TListaNFCE::DBGrid1CellClick(int linha) {
  TADOQuery &venda = dm_.Venda;
  if (!venda.Active() || linha < 0 || linha >= venda.RecordCount()) return;
  venda.SetRecNo(linha + 1);
  lista_.DBGrid1CellClick();
}

void TListaNFCE::DBGrid1KeyUp() { EscolherLinha(DBGrid1->currentRow()); }

void TListaNFCE::EscolherLinha(int linha) {
  TADOQuery &venda = dm_.Venda;
  if (!venda.Active() || linha < 0 || linha >= venda.RecordCount()) return;
  if (venda.RecNo() != linha + 1) venda.SetRecNo(linha + 1);
  CarregarItens();
  const QString cliente = venda.FieldByName("Cliente").AsString();
  if (dm_.CadCliFornec.Active()) dm_.CadCliFornec.Locate("RazaoSocial", cliente);
  AtualizarVenda();
}

void TListaNFCE::AjustarBotoes() {
  TADOQuery &v = dm_.Venda;
  const bool venda = v.Active() && !v.IsEmpty() && v.RecNo() > 0;
  auto ler = [&](const char *c) { return venda ? v.FieldByName(c).AsString().trimmed() : QString(); };
  const QString status = ler("Status");
  const int codigo = venda ? v.FieldByName("Codigo").AsInteger() : 0;
  const bool autorizada = status.contains("ENVIADA");
  const bool cancelada = status.contains("CANCELADA");
  const bool documento = lista_.Lblocal->text() != TFrmImportaNFCE::SemArquivo;
  // Validate, sign and send are enabled one after another on one sale: another sale starts the chain again.
  if (codigo != vendaDosPassos_) {
    vendaDosPassos_ = codigo;
    lista_.btnValidarXML->setEnabled(true);
    lista_.BtnAssinar->setEnabled(false);
    lista_.btnCriarEnviar->setEnabled(false);
  }
  // An authorised or cancelled sale has nothing left to validate, sign or send.
  const bool aEnviar = documento && !autorizada && !cancelada;
  for (QPushButton *b : {lista_.btnValidarXML, lista_.BtnAssinar, lista_.btnCriarEnviar})
    b->setEnabled(aEnviar && b->isEnabled());
  // "Gerar NFe" acts on the one sale the grid holds, whatever its status but an authorised one (a numbered sale
  // is told there that it already has its NFC-e).
  lista_.btnGerarNFE->setEnabled(venda && v.RecordCount() == 1 && status != "NFCE ENVIADA");
  for (QPushButton *b : {lista_.btnImprimir, btnConsultar, btnEnviarEmail, Button9, ButProt}) b->setEnabled(documento);
  Button8->setEnabled(venda && (!ler("LocalXML").isEmpty() || documento));
  Button2->setEnabled(documento && autorizada && !cancelada);
  // "Salvar" posts an edit of the sale: with none pending it has nothing to do.
  const auto estado = v.Active() ? v.State() : TDataSetState::dsBrowse;
  Salvar->setEnabled(venda && Salvar->isEnabled() &&
                     (estado == TDataSetState::dsEdit || estado == TDataSetState::dsInsert));
}

void TListaNFCE::A1Click() {
  TADOQuery &venda = dm_.Venda;
  if (!venda.Active() || venda.IsEmpty()) return;
  // A received sale is marked issued only when its document was: it holds a key or a document file. One on a
  // number never issued stays "Faturada", listed for "Gerar NFe" to issue it.
  std::vector<TEstadoLido> marcar;
  for (; !venda.Eof(); venda.Next()) {
    const TEstadoLido l = EstadoLido();
    const bool emitida = !l.ChaveNFE.trimmed().isEmpty() || !l.LocalXML2.trimmed().isEmpty();
    if (l.NumNFCE > 0 && l.Status == "Faturada" && emitida) marcar.push_back(l);
  }
  // Each write names the state the list read: a sale another till changed since is left as it is, and said.
  TADOConnection &db = dm_.Database;
  QStringList mudaram;
  for (const TEstadoLido &l : marcar) {
    QVariantList params = {l.Codigo};
    if (db.Execute("update Venda set Status = 'NFCE ENVIADA' where Codigo =:PAR1" + CondicaoDoLido(l, params),
                   params) == 0)
      mudaram << MudouDesdeALista(l);
  }
  if (!marcar.empty()) venda.Refresh();
  if (!mudaram.isEmpty()) ShowWarning(mudaram.join("\n"));
  ShowMessage("Concluido");
}

void TListaNFCE::GerarNFeClick() {
  // The run issues the sale the grid holds: one another till changed since the list read it is read again.
  if (dm_.Venda.Active() && !dm_.Venda.IsEmpty() && !AindaComoLida(EstadoLido())) return;
  lista_.ExecutarNaLista(&TFrmImportaNFCE::btnGerarNFEClick);
}

void TListaNFCE::CB1Change() {
  TADOQuery &venda = dm_.Venda;
  if (!venda.Active() || venda.IsEmpty()) return;
  const QString codigo = CB1->currentText();
  TADOQuery cfop(&dm_.Database);
  TDM1::Reopen(cfop, "Select * from CadCFOP where Codigo =:PAR1", {codigo});
  venda.Edit();
  venda.FieldByName("CFOP").SetAsString(codigo);
  if (!cfop.IsEmpty()) venda.FieldByName("CFOP1").SetAsString(cfop.FieldByName("CFOP").AsString());
  venda.FieldByName("DestinoOperacao")
      .SetAsString(codigo.startsWith('2') || codigo.startsWith('6') ? "Interestadual" : "Interna");
  venda.Post();
}

void TListaNFCE::SalvarClick() {
  const auto st = dm_.Venda.State();
  if (st == TDataSetState::dsEdit || st == TDataSetState::dsInsert) dm_.Venda.Post();
  Salvar->setEnabled(false);
}

bool TListaNFCE::SemDocumento() {
  if (lista_.Lblocal->text() != TFrmImportaNFCE::SemArquivo) return false;
  ShowError(kSemNota);
  return true;
}

void TListaNFCE::btnConsultarClick() {
  lista_.DocumentoDaVenda();
  if (SemDocumento()) return;
  if (Ask("Você realmente deseja CONSULTAR essa nota?", DialogFlags::OkCancel) != DialogResult::Ok) return;
  // Read once the question is answered: nothing is consulted over what another till recorded meanwhile.
  const TEstadoLido lido = EstadoLido();
  if (!AindaComoLida(lido)) return;
  // Sent under its number, its answer never recorded (a stop between the send and the record): the
  // authority's answer is recorded on the sale rather than only shown. A sale whose payment is not written gets
  // its one DANFCe from the payment.
  if (lista_.RetomarEnviada(!AguardaPagamento(SituacaoDaVenda(lido.Linha())))) {
    ShowMessage("Protocolo da Receita: " +
                QString::fromStdString(lista_.FormNFCE().VUDiNFe1().WebServices().Consulta().Protocolo));
    return;
  }
  lista_.FormNFCE().btnConsultarClick();
}

bool TListaNFCE::EnviarEmailMAPI(QWidget *, const QList<QPair<QString, QString>> &valores) {
  // The desktop's mail client gets the message through xdg-email (address, subject, body, attachments).
  QString para, assunto, corpo;
  QMap<QString, QString> anexos;
  for (const auto &[nome, valor] : valores) {
    if (nome == "to") para = valor;
    else if (nome == "subject") assunto = valor;
    else if (nome == "body") corpo = valor;
    else anexos[nome] = valor;
  }
  QStringList args;
  if (!assunto.isEmpty()) args << "--subject" << assunto;
  if (!corpo.isEmpty()) args << "--body" << corpo;
  for (int i = 0; anexos.contains("attachment" + QString::number(i)); ++i)
    args << "--attach" << QFileInfo(anexos["attachment" + QString::number(i)]).absoluteFilePath();
  if (!para.isEmpty()) args << para;
  QProcess p;
  p.start("xdg-email", args);
  const bool ok = p.waitForStarted(5000) && p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
                  p.exitCode() == 0;
  if (!ok) Dialogs().MessageBox("Error while trying to send email", "Error", DialogFlags::Ok | DialogFlags::IconError);
  return ok;
}

void TListaNFCE::btnEnviarEmailClick() {
  lista_.DocumentoDaVenda();
  if (SemDocumento()) return;
  if (Ask("Você deseja utilizar o editor de e-mail´s padrão do Windows para o envio? Obs.: Caso diga NÃO o BRIVO "
          "enviará para você.",
          DialogFlags::YesNo) == DialogResult::Yes) {
    const QString padrao = dm_.CadCliFornec.Active() && !dm_.CadCliFornec.IsEmpty()
                               ? dm_.CadCliFornec.FieldByName("Email").AsString()
                               : QString();
    const QString para = InputBox("E-mail", "Digite o e-mail para quem deseja enviar", padrao);
    TFormNFCE &tela = lista_.FormNFCE();
    EnviarEmailMAPI(window(), {{"to", para},
                               {"subject", tela.edtEmailAssunto->text()},
                               {"body", tela.mmEmailMsg->toPlainText()},
                               {"attachment0", lista_.Lblocal->text()}});
    return;
  }
  try {
    lista_.FormNFCE().btnEnviarEmailClick();
  } catch (const std::exception &) {
    ShowError("Problemas ao enviar E-mail");
    return;
  }
  ShowInformation("E-mail enviado");
}

void TListaNFCE::Button2Click() {
  TADOQuery &venda = dm_.Venda;
  if (!venda.Active() || venda.IsEmpty()) {
    ShowError("Escolha na lista a venda cuja NFC-e deve ser cancelada.");
    return;
  }
  // What the sale records of its NFC-e, taken before anything is sent (the status window lets clicks through),
  // and found still so in the database.
  const TEstadoLido lido = EstadoLido();
  if (!AindaComoLida(lido)) return;
  lista_.DocumentoDaVenda();
  const int codigo = lido.Codigo;
  const QString chave = lido.ChaveNFE.trimmed();
  const int numero = lido.NumNFCE;
  const QString arquivo = lido.LocalXML2.trimmed();
  auto conferir = [&](const NotaFiscal &nota) {
    const QString doc = QString::fromStdString(SomenteDigitosDFe(nota.NFe().infNFe.ID));
    bool confere;
    QString daVenda;
    if (!chave.isEmpty()) {
      confere = doc == chave && (numero < 1 || nota.NFe().Ide.nNF == numero);
      daVenda = "chave " + chave;
    } else if (numero >= 1) {
      confere = nota.NFe().Ide.nNF == numero;
      daVenda = "NFC-e nº " + QString::number(numero);
    } else {
      confere = !arquivo.isEmpty() &&
                QFileInfo(QString::fromStdString(nota.NomeArq())).absoluteFilePath() == QFileInfo(arquivo).absoluteFilePath();
      daVenda = arquivo.isEmpty() ? QString("nenhuma NFC-e registrada") : "arquivo " + arquivo;
    }
    if (!confere)
      throw Exception(("A NFC-e carregada (nº " + QString::number(nota.NFe().Ide.nNF) + ", chave " + doc +
                       ") não é a da venda " + QString::number(codigo) + " escolhida na lista (" + daVenda +
                       "). Nada foi enviado à SEFAZ.")
                          .toStdString());
  };
  // Read again as the event goes: the reason box gives another till time to change the sale.
  auto antesDoEnvio = [&] {
    if (!AindaComoLida(lido)) throw ENFCeRecusaMostrada("A venda mudou em outro caixa.");
  };
  try {
    lista_.FormNFCE().BtnCancelarEventoClick(conferir, antesDoEnvio);
  } catch (const ENFCeRecusaMostrada &) {
    return;  // said already (the fiscal screen's box, a sale changed meanwhile), or the operator backed out
  } catch (const std::exception &e) {
    // An authority out of reach, a document that cannot be read or is another sale's: said here, nothing cancelled.
    ShowError(QString::fromUtf8(e.what()));
    return;
  }
  // The sale marked is the one whose document the authority cancelled, wherever the list stands now.
  if (!venda.Active() || !venda.Locate("Codigo", codigo))
    TDM1::Reopen(venda, "Select * from Venda where Codigo =:PAR1", {codigo});
  lista_.DocumentoDaVenda();
  CancelarEEstornar(lido);
}

TLinhaVenda TListaNFCE::TEstadoLido::Linha() const {
  TLinhaVenda l;
  l.Existe = true;
  l.Codigo = Codigo;
  l.Status = Status;
  l.NumNFCE = NumNFCE;
  l.ChaveNFE = ChaveNFE.trimmed();
  l.Transmitido = Transmitido.trimmed();
  l.LocalXML2 = LocalXML2.trimmed();
  return l;
}

TListaNFCE::TEstadoLido TListaNFCE::EstadoLido() {
  TADOQuery &v = dm_.Venda;
  TEstadoLido l;
  l.Codigo = v.FieldByName("Codigo").AsInteger();
  l.Status = v.FieldByName("Status").AsString();
  l.NumNFCE = v.FieldByName("NumNFCE").AsInteger();
  l.ChaveNFE = v.FieldByName("ChaveNFE").AsString();
  l.ProtocoloNFE = v.FieldByName("ProtocoloNFE").AsString();
  l.LocalXML2 = v.FieldByName("LocalXML2").AsString();
  l.Transmitido = v.FieldByName("Transmitido").AsString();
  return l;
}

QString TListaNFCE::CondicaoDoLido(const TEstadoLido &l, QVariantList &params) {
  // An empty column compares as '' (a null text would be bound as null, equal to nothing).
  auto texto = [](const QString &t) { return t.isEmpty() ? QString("") : t; };
  params << texto(l.Status) << l.NumNFCE << texto(l.ChaveNFE) << texto(l.ProtocoloNFE) << texto(l.LocalXML2);
  // The payment written or not, as read: the office push turning "Não" into "Sim" changes nothing the list acts on.
  const QString pagamento = l.Transmitido.trimmed().isEmpty() ? "(Transmitido is null or Transmitido = '')"
                                                              : "Transmitido is not null and Transmitido <> ''";
  return " and coalesce(Status, '') =:PAR2 and coalesce(NumNFCE, 0) =:PAR3 and coalesce(ChaveNFE, '') =:PAR4 and "
         "coalesce(ProtocoloNFE, '') =:PAR5 and coalesce(LocalXML2, '') =:PAR6 and " +
         pagamento + CondicaoNaoRetidaPorOutro(dm_.Database);
}

QString TListaNFCE::MudouDesdeALista(const TEstadoLido &lido) {
  TADOConnection &db = dm_.Database;
  if (const std::optional<TCaixaDaVenda> retentor = RetidaPorOutroCaixa(db, lido.Codigo))
    return VendaRetidaEmOutroCaixa(lido.Codigo, *retentor);
  const TSituacaoVenda antes = SituacaoDaVenda(lido.Linha());
  const TSituacaoVenda agora = LerSituacaoDaVenda(db, lido.Codigo);
  const bool saiu = agora == TSituacaoVenda::svInexistente || agora == TSituacaoVenda::svCancelada ||
                    (AguardaPagamento(antes) && !AguardaPagamento(agora));
  // Otherwise its document's record changed: "A venda N foi alterada em outro caixa."
  return VendaMudouEmOutroCaixa(lido.Codigo, agora != antes && saiu ? agora : TSituacaoVenda::svDocumentada);
}

bool TListaNFCE::AindaComoLida(const TEstadoLido &lido) {
  QVariantList params = {lido.Codigo};
  if (dm_.Database.ExecuteScalar("select count(*) from Venda where Codigo =:PAR1" + CondicaoDoLido(lido, params),
                                 params)
          .toInt() > 0)
    return true;
  ShowError(MudouDesdeALista(lido));
  // The list shows the sale as it is now; an edit the operator has not saved stays on screen.
  if (dm_.Venda.Active() && dm_.Venda.State() == TDataSetState::dsBrowse) dm_.Venda.Refresh();
  return false;
}

bool TListaNFCE::Permitido(const QString &coluna) {
  TADOQuery usu(&dm_.Database);
  TDM1::Reopen(usu, "Select * from Cad_usu where Usuario =:PAR1", {menu_.Operador()});
  return !usu.IsEmpty() && usu.FieldByName(coluna).AsString() == "Sim";
}

void TListaNFCE::Historico(const QString &linha) { menu_.GravarHistorico(linha); }

void TListaNFCE::CancelarEEstornar() {
  if (dm_.Venda.Active() && !dm_.Venda.IsEmpty()) CancelarEEstornar(EstadoLido());
}

void TListaNFCE::CancelarEEstornar(const TEstadoLido &lido) {
  TADOQuery &venda = dm_.Venda;
  if (!venda.Active() || venda.IsEmpty()) return;
  const int codigo = lido.Codigo;
  const QString cod = QString::number(codigo);
  // The mark names the state the list read: a sale another till cancelled or changed meanwhile is not
  // marked, nor reversed a second time.
  try {
    if (venda.State() == TDataSetState::dsEdit || venda.State() == TDataSetState::dsInsert) venda.Post();
    QVariantList params = {codigo};
    TADOConnection &db = dm_.Database;
    // A sale never paid spends no balance: what its number's claim took goes back in the commit that ends it.
    const bool semPagamento = AguardaPagamento(SituacaoDaVenda(lido.Linha()));
    db.BeginTrans();
    try {
      if (db.Execute("update Venda set Status = 'NFCE CANCELADA' where Codigo =:PAR1" + CondicaoDoLido(lido, params),
                     params) == 0) {
        db.RollbackTrans();
        ShowError(MudouDesdeALista(lido));
        return;
      }
      if (semPagamento)
        if (const QString devolvidos = DevolverSaldosDoDocumentoNaTransacao(db, codigo); !devolvidos.isEmpty())
          Historico("O USUÁRIO: " + menu_.Operador() + " CANCELOU A NFCE Nº " + QString::number(lido.NumNFCE) +
                    " DA VENDA Nº " + cod + ", QUE NÃO FOI PAGA, E DEVOLVEU O SALDO GASTO: " + devolvidos);
      db.CommitTrans();
    } catch (...) {
      if (db.InTransaction()) db.RollbackTrans();
      throw;
    }
    venda.Refresh();
    if (!venda.Locate("Codigo", codigo)) TDM1::Reopen(venda, "Select * from Venda where Codigo =:PAR1", {codigo});
  } catch (const std::exception &) {
    return;
  }
  if (Ask("Você deseja efetuar a operação de estorno dessa venda?", DialogFlags::OkCancel) == DialogResult::Ok) {
    if (!Permitido("Estorno")) {
      ShowError("Você não tem permissão para efetuar a operação de estorno!");
      return;
    }
    const bool financeiro =
        Ask("Deseja excluir o financeiro gerado por essa venda?", DialogFlags::OkCancel) == DialogResult::Ok;
    const QString operador = menu_.Operador();
    const QString status3 = venda.FieldByName("Status3").AsString();
    const QString cliente = venda.FieldByName("Cliente").AsString();
    const Currency desconto = venda.FieldByName("DescontoReal").AsCurrency();
    TADOConnection &db = dm_.Database;
    int excluidas = -1;
    // The reversal is one transaction: a failure anywhere leaves the sale's effects as they were.
    db.BeginTransDrawCode("LancBancario", "Codigo");
    try {
      Historico("O USUÁRIO: " + operador + " EFETUOU A AÇÃO DE ESTORNO NA VENDA: " + cod);
      db.Execute("delete from pagamentos where numvenda =:PAR1", {codigo});
      if (financeiro) {
        TADOQuery par(&db);
        TDM1::Reopen(par, "Select * from parametro");
        const QString banco = par.IsEmpty() ? QString() : par.FieldByName("BancoPreferencia").AsString();
        const QString conta = par.IsEmpty() ? QString() : par.FieldByName("ContaPreferencia").AsString();
        // The sale's receivables are those of its document number, whatever their description: a paid-now row's
        // names its payment form after the sale.
        TADOQuery rec(&db);
        TDM1::Reopen(rec, "Select * from ContasReceber where NumDocumento =:PAR1", {cod});
        for (rec.First(); !rec.Eof(); rec.Next()) {
          if (rec.FieldByName("Status").AsString() == "Aberta") continue;
          LancarBancario(db, {.Operacao = QStringLiteral("Débito"),
                              .Especie = rec.FieldByName("FormaPgto").AsString(),
                              .Banco = banco,
                              .Conta = conta,
                              .ContaDoSaldo = conta,
                              .Historico = "ESTORNO VENDA NÚM.: " + rec.FieldByName("NumDocumento").AsString() + " - " +
                                           rec.FieldByName("Cliente").AsString(),
                              .Valor = Currency::FromDouble(rec.FieldByName("Valor").AsFloat())});
        }
        excluidas = db.Execute("delete from ContasReceber where NumDocumento =:PAR1", {cod});
      }
      if (status3 == "NCNB") {
        TADOQuery cli(&db);
        TDM1::Reopen(cli, "Select * from Cli_fornec where Nome =:PAR1", {cliente});
        if (!cli.IsEmpty()) {
          cli.Edit();
          cli.FieldByName("CreditoPromocao").SetAsCurrency(cli.FieldByName("CreditoPromocao").AsCurrency() + desconto);
          cli.Post();
        }
        Historico("O USUÁRIO: " + operador + " ESTORNOU OS PROCESSOS DA VENDA: " + cod +
                  " ATRAVÉS DO CANCELAMENTO DA NFE");
      }
      db.CommitTrans();
    } catch (const std::exception &e) {
      db.RollbackTrans();
      if (dm_.Historico.Active()) dm_.Historico.Requery();
      ShowError("O estorno da venda " + cod + " não foi feito: " + QString::fromUtf8(e.what()));
      return;
    }
    if (excluidas == 0) ShowMessage("Nenhuma Conta a Receber da venda " + cod + " foi encontrada.");
    if (excluidas == 1) ShowMessage("1 Conta a Receber excluida.");
    if (excluidas > 1) ShowMessage(QString::number(excluidas) + " Contas a Receber excluidas.");
    if (status3 == "NCNB")
      ShowWarning("Estorno de processos concluido. A venda não pode ser excluida porque tem uma NFE anexada.");
  }
  try {
    lista_.FormNFCE().btnConsultarClick();
  } catch (const std::exception &) {
  }
}

void TListaNFCE::Button8Click() { lista_.FormNFCE().ButImpostosClick(); }

void TListaNFCE::Button9Click() {
  lista_.DocumentoDaVenda();
  TFormNFCE &tela = lista_.FormNFCE();
  // The list is not emptied first: every document loaded so far goes into the file.
  tela.VUDiNFe1().NotasFiscais().LoadFromFile(lista_.Lblocal->text().toStdString(), false);
  tela.btnGerarTXTClick();
}

void TListaNFCE::ButProtClick() {
  lista_.DocumentoDaVenda();
  lista_.FormNFCE().ButProtClick();
}

void TListaNFCE::ButtClienteClick() {
  PararPassos();
  if (!Permitido("ClienteFornec")) {
    ShowMessage("Acesso negado");
    return;
  }
  const QString cliente = dm_.Venda.Active() && !dm_.Venda.IsEmpty() ? dm_.Venda.FieldByName("Cliente").AsString() : "";
  TDM1::Reopen(dm_.CadCliFornec, "Select * from Cli_fornec where RazaoSocial =:PAR1 or Nome =:PAR2",
               {cliente, cliente});
}

void TListaNFCE::ButProdutosClick() {
  PararPassos();
  if (!Permitido("Produtos")) ShowMessage("Acesso negado. ");
}

void TListaNFCE::SpeedButton1Click() {
  PararPassos();
  if (!Permitido("NFE")) {
    ShowMessage("Acesso negado");
    return;
  }
  ExecModal(lista_.NovaFormNFCE());
}

void TListaNFCE::PararPassos() {
  for (QPushButton *b : {lista_.btnValidarXML, lista_.BtnAssinar, lista_.btnCriarEnviar}) b->setEnabled(false);
}

void TListaNFCE::CarregarItens() {
  if (dm_.Venda.Active() && !dm_.Venda.IsEmpty()) dm_.AbrirItensDaVenda(dm_.Venda.FieldByName("Codigo").AsInteger());
}

void TListaNFCE::CarregarCampos() {
  carregando_ = true;
  TADOQuery &v = dm_.Venda;
  const bool tem = v.Active() && !v.IsEmpty();
  auto ler = [&](const char *c) { return tem ? v.FieldByName(c).AsString() : QString(); };
  const std::pair<QComboBox *, const char *> campos[] = {
      {CB1, "CFOP"},         {DBComboBox1, "CFOP1"},    {DBComboBox2, "CSOSN"},           {DBComboBox3, "CRN"},
      {DBComboBox4, "PISCST"}, {DBComboBox5, "COFINSCST"}, {DBComboBox6, "IPICST"},        {DBComboBox8, "TagPgto"},
      {DBComboBox9, "DestinoOperacao"}, {DBComboBox10, "VendaPresencial"}};
  for (const auto &[box, coluna] : campos) {
    const QString t = ler(coluna);
    const int i = box->findText(t);
    if (box->isEditable())
      box->setEditText(t);
    else
      box->setCurrentIndex(i);
    if (i >= 0) box->setCurrentIndex(i);
  }
  DBEdit3->setText(ler("NFE"));
  lista_.Memo1->setPlainText(ler("Observacao"));
  carregando_ = false;
}

void TListaNFCE::Atualizar() {
  Exibir(DBGrid1, dm_.Venda, kColunasVenda, kDinheiroVenda);
  AjustarColunas();
  AtualizarVenda();
}

void TListaNFCE::AjustarColunas() {
  if (ajustando_) return;
  ajustando_ = true;
  DBGrid1->resizeColumnsToContents();
  // The CFOP's description and the notes are free text of any length: each reads whole up to a fifth of the
  // grid (beyond it, whole in the tax tab), no narrower than its title. Width left over goes to the description,
  // then the notes take the rest, so none of the grid stays empty; with none over, the grid scrolls sideways.
  const QHeaderView *titulos = DBGrid1->horizontalHeader();
  const int cfop = static_cast<int>(kColunasVenda.indexOf("CFOP1"));
  const int notas = static_cast<int>(kColunasVenda.indexOf("Observacao"));
  const int textoCfop = DBGrid1->columnWidth(cfop), textoNotas = DBGrid1->columnWidth(notas);
  const int grade = DBGrid1->viewport()->width();
  const int teto = grade / 5;
  int larguraCfop = std::max(titulos->sectionSizeHint(cfop), std::min(textoCfop, teto));
  int larguraNotas = std::max(titulos->sectionSizeHint(notas), std::min(textoNotas, teto));
  const int sobra = grade - (titulos->length() - textoCfop - textoNotas) - larguraCfop - larguraNotas;
  if (sobra > 0) {
    const int maisCfop = std::min(sobra, std::max(0, textoCfop - larguraCfop));
    larguraCfop += maisCfop;
    larguraNotas += sobra - maisCfop;
  }
  DBGrid1->setColumnWidth(cfop, larguraCfop);
  DBGrid1->setColumnWidth(notas, larguraNotas);
  ajustando_ = false;
}

void TListaNFCE::AtualizarVenda() {
  const bool tem = dm_.Venda.Active() && !dm_.Venda.IsEmpty();
  itens_->Column(kColunaValorUnit).Decimals = std::max(2, CasasDecimaisPreco);
  itens_->SetDataSet(tem && dm_.VendaDados.Active() ? &dm_.VendaDados : nullptr);
  const int item = dm_.VendaDados.Active() ? dm_.VendaDados.RecNo() : 0;
  if (itens_->rowCount() > 0 && item > 0) DBGrid2->setCurrentIndex(itens_->index(item - 1, 0));
  CarregarCampos();
  lista_.DocumentoDaVenda();
  AjustarBotoes();
}
