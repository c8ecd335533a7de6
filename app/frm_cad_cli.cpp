// The customer record window, the district list and the customer's sales history.
#include "app/frm_cad_cli.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/db_navigator.h"
#include "app/frm_busca_cliente.h"
#include "app/frm_menu.h"
#include "app/grade.h"
#include "app/upper_edit.h"
#include "app/venda_em_curso.h"
#include "data/dm1.h"
#include "platform/cep_lookup.h"
#include "platform/database_files.h"
#include "platform/db/connection.h"
#include "platform/db/sql_dialect.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"
#include "platform/gui/file_picker.h"
#include "platform/money_text.h"
#include "platform/text_format.h"

// Edits one customer record in a dataset of its own, maintains the district list with its fees,
// and lists the sales found under a customer name. The record takes its row from the shared
// customer dataset when it opens, moves columns to widgets in Ler and back in Gravar, and after a
// save has the shared dataset read again for the search or the sale. The district window posts
// cell by cell to the shared district dataset and, on closing, hands its current district to the
// record. The global pointers name the latest window of their kind; a window clears its pointer
// only while it still points at itself.
TFrmCadCli *FrmCadCli = nullptr;
TFrmBairro *FrmBairro = nullptr;
TFiltrarVendas *FiltrarVendas = nullptr;

// When set, this supplies the photo's path in place of the file picker. An empty result counts as
// nothing chosen, and FotoClick leaves the record as it was.
std::function<QString()> TFrmCadCli::EscolherArquivo;

namespace {

// Decides which editor the constructor builds. Lista and ListaLivre both become editable combo
// boxes; they differ in that the table gives Lista its entries, while the ListaLivre entries are
// read from the districts. SoLeitura is shown but Gravar skips it.
enum class Tipo { Texto, Lista, ListaLivre, Memo, SoLeitura };

// Ties one column of the customer table to its label and editor. The column name serves as dataset
// field, as key in campos_ and as the widget's object name after "DB", so it has to match the
// database spelling exactly, odd ones such as "ValorRestagar" included.
struct Definicao {
  const char *coluna, *caption;
  Tipo tipo;
  // Entries of a combo box; empty for the other editors and for Bairro, which LerBairros fills at
  // run time.
  QStringList itens;
};

const QStringList UFs = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                         "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

const QStringList Modalidades = {
    "Atletismo", "Automobilismo", "Badminton", "Basquete", "Basquete 3×3", "Beachtennis", "Beisebol", "Biribol",
    "BMX", "Bobsled", "Bocha", "Bodyboard", "Boliche", "Boxe", "Canoagem", "Capoeira", "Cheerleading",
    "Ciclismo de Estrada", "Ciclismo de Pista", "Corrida de Rua", "Cross Country", "Crossfit", "Curling", "Dama",
    "Dança Esportiva", "Escalada Esportiva", "Esgrima", "E-Sports", "Fisiculturismo", "Futebol",
    "Futebol Americano", "Futebol de Areia", "Futevôlei", "Futsal", "Ginástica Artística", "Ginástica Ritmica",
    "Goalball", "Golfe", "Handebol", "Highline", "Hipismo", "Hóquei", "Hóquei de Grama", "Jiu-Jitsu",
    "Jogo de Malha", "Judô", "Karatê", "Kickboxing", "Kitesurfe", "Kung Fu", "Levantamento de Peso", "Luge", "MMA",
    "Motociclismo", "Mountain Biking", "Muay Thai", "Nado Artístico", "Natação", "Parapente", "Patinação",
    "Patinação Artística no Gelo", "Patinação de Velocidade no Gelo", "Polo Aquático", "Rafting", "Remo", "Rugby",
    "Saltos Ornamentais", "Skate", "Skeleton", "Ski Esportivo", "Slackline", "Snowboard Esportivo", "Softball",
    "Squash", "Stand Up Paddle", "Surfe", "Taekwondo", "Tiro com Arco", "Tiro Esportivo", "Triathlon", "Tênis",
    "Tênis de Mesa", "Vela", "Voo Livre", "Voleibol", "Voleibol de Praia", "Windsurf", "Wingsuit", "Wrestling",
    "Xadrez"};

// The order here is the layout: entry n goes to grid row n / 2, on the left when n is even and on
// the right when odd. Fone1 is entry 4 (left) and Celular entry 5 (right), and their paste buttons
// are placed in fixed columns for those sides, so moving an entry by one place puts a button
// beside the wrong field.
const std::vector<Definicao> &Definicoes() {
  static const std::vector<Definicao> d = {
      {"Nome", "NOME", Tipo::Texto, {}},
      {"RazaoSocial", "RAZÃO SOC.:", Tipo::Texto, {}},
      {"Endereco", "ENDEREÇO:", Tipo::Texto, {}},
      {"Numero", "Nº:", Tipo::Texto, {}},
      {"Fone1", "TELEFONE", Tipo::Texto, {}},
      {"Celular", "CELULAR", Tipo::Texto, {}},
      {"Bairro", "BAIRRO:", Tipo::ListaLivre, {}},
      {"Cidade", "CIDADE", Tipo::Texto, {}},
      {"CodCidade", "Código:", Tipo::Texto, {}},
      {"UF", "UF:", Tipo::Lista, UFs},
      {"NomeTratamento", "Contato", Tipo::Texto, {}},
      {"DataNasc", "Data Nasc.:", Tipo::Texto, {}},
      {"Email", "E-mail:", Tipo::Texto, {}},
      {"RG-InscEst", "Insc. Est.:", Tipo::Texto, {}},
      {"CPF-CNPJ", "CPF / CNPJ:", Tipo::Texto, {}},
      {"IsentoIE", "Isento I. E.:", Tipo::Lista, {"Sim", "Não"}},
      {"Classificacao", "Sexo:", Tipo::Lista, {"M", "F"}},
      {"FaixaEtaria", "Faixa etária:", Tipo::Lista,
       {"0 a 15 anos", "16 a 20 anos", "21 a 25 anos", "26 a 30 anos", "31 a 35 anos", "36 a 40 anos",
        "40 a 50 anos", "50 a 60 anos", "Mais de 60 anos"}},
      {"Modalidade", "Modalidade:", Tipo::Lista, Modalidades},
      {"Objetivo", "Objetivo:", Tipo::Texto, {}},
      {"Estrategia", "Considerações estratégicas / tags:", Tipo::Memo, {}},
      {"PontoReferencia", "Ponto ref.:", Tipo::Texto, {}},
      {"Observacao", "Obs.:", Tipo::Texto, {}},
      {"PorcentagemPromo", "% promocional:", Tipo::Texto, {}},
      {"InteressePromocoes", "Interesse promoção:", Tipo::Lista, {"Sim", "Não"}},
      {"ValorRestagar", "Valor a Resgatar:", Tipo::SoLeitura, {}},
  };
  return d;
}

// True while the dataset holds a row with unposted changes or a new row. The callers use it to
// avoid a second Edit and to know whether there is something to cancel.
bool Editando(TADOQuery &q) { return q.State() == TDataSetState::dsEdit || q.State() == TDataSetState::dsInsert; }

// Auto-default is switched off because a QDialog would otherwise press such a button on Enter,
// which this window uses to move between fields.
QPushButton *Botao(const QString &texto, const char *nome, QWidget *parent) {
  auto *b = new QPushButton(texto, parent);
  b->setObjectName(nome);
  b->setAutoDefault(false);
  return b;
}

// Runs the body of an event handler and shows the message of a std::exception instead of letting
// it leave the slot, since Qt's event loop does not support exceptions passing through it. The
// window stays open, so the user can correct the input and try again.
template <class F>
void Seguro(F &&f) {
  try {
    f();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

// Reduces a typed phone number to its digits for the message queue: "(11) 5555-0100" becomes
// "1155550100". A comma is kept too; spaces, signs and letters are dropped.
QString SoDigitosEVirgula(const QString &texto) {
  QString r;
  for (QChar c : texto)
    if ((c >= '0' && c <= '9') || c == ',') r += c;
  return r;
}

}  // namespace

// ---------------------------------------------------------------- record window

TFrmCadCli::TFrmCadCli(TFrmMenu &menu, const QString &colar, QWidget *parent)
    : QDialog(parent), menu_(menu), dm_(menu.DM()) {
  setObjectName("FrmCadCli");
  setWindowTitle("FrmCadCli");
  auto *raiz = new QVBoxLayout(this);
  auto *cep = new QHBoxLayout;
  cep->addWidget(new QLabel("Busca por CEP:", this));
  EdtCEP = new QLineEdit(this);
  EdtCEP->setObjectName("EdtCEP");
  cep->addWidget(EdtCEP);
  BtnBuscar = Botao("Buscar", "BtnBuscar", this);
  cep->addWidget(BtnBuscar);
  LbColar = new QLabel(colar, this);
  LbColar->setObjectName("LbColar");
  cep->addWidget(LbColar, 1);
  raiz->addLayout(cep);

  auto *grade = new QGridLayout;
  int linha = 0;
  // Builds label and editor for the entries of the table in order; linha counts them and gives the
  // position in the grid.
  for (const Definicao &d : Definicoes()) {
    QWidget *editor = nullptr;
    switch (d.tipo) {
      case Tipo::Texto:
      case Tipo::SoLeitura: {
        auto *e = new QLineEdit(this);
        e->setReadOnly(d.tipo == Tipo::SoLeitura);
        editor = e;
        break;
      }
      case Tipo::Lista:
      case Tipo::ListaLivre: {
        auto *c = new QComboBox(this);
        // Editable, so a stored text that is not among the entries can still be shown and saved
        // unchanged.
        c->setEditable(true);
        c->addItems(d.itens);
        editor = c;
        break;
      }
      case Tipo::Memo:
        editor = new QPlainTextEdit(this);
        editor->setMaximumHeight(60);
        break;
    }
    editor->setObjectName(QString("DB") + d.coluna);
    campos_.insert(d.coluna, editor);
    // Two entries share a grid row, with three columns for each half: label, editor, button. Entry
    // 5 lands in row 2, label in column 3, editor in column 4, which leaves column 5 for its
    // button.
    grade->addWidget(new QLabel(d.caption, this), linha / 2, (linha % 2) * 3);
    grade->addWidget(editor, linha / 2, (linha % 2) * 3 + 1);
    if (QString(d.coluna) == "Fone1") grade->addWidget(ColarFone = Botao("Colar", "ColarFone", this), linha / 2, 2);
    if (QString(d.coluna) == "Celular")
      grade->addWidget(ColarCelular = Botao("Colar", "ColarCelular", this), linha / 2, 5);
    if (QString(d.coluna) == "Nome") grade->addWidget(ColarNome = Botao("Colar", "ColarNome", this), linha / 2, 2);
    if (QString(d.coluna) == "Bairro")
      grade->addWidget(BtnBairros = Botao(". . .", "BtnBairros", this), linha / 2, (linha % 2) * 3 + 2);
    ++linha;
  }
  raiz->addLayout(grade);
  auto *baixo = new QHBoxLayout;
  Foto = new QLabel(this);
  Foto->setObjectName("Foto");
  Foto->setFixedSize(120, 120);
  // The picture is stretched to the fixed 120 by 120 box, whatever its proportions.
  Foto->setScaledContents(true);
  Foto->setFrameShape(QFrame::Box);
  baixo->addWidget(Foto);
  BtnFoto = Botao("Carreg. imagem (.jpg .bmp)", "BtnFoto", this);
  baixo->addWidget(BtnFoto);
  baixo->addStretch();
  SpeedButton1 = Botao("OK Alterar/Cadastrar", "SpeedButton1", this);
  baixo->addWidget(SpeedButton1);
  raiz->addLayout(baixo);
  resize(900, 640);

  connect(SpeedButton1, &QPushButton::clicked, this, [this] { Seguro([this] { SpeedButton1Click(); }); });
  connect(BtnBuscar, &QPushButton::clicked, this, [this] { Seguro([this] { BuscarClick(); }); });
  connect(BtnFoto, &QPushButton::clicked, this, [this] { Seguro([this] { FotoClick(); }); });
  connect(BtnBairros, &QPushButton::clicked, this, [this] {
    Seguro([this] {
      // Made at the first use and then kept: the same window serves later records, and the
      // record's destructor gives it back to the menu window.
      if (!FrmBairro) FrmBairro = new TFrmBairro(dm_, &menu_);
      // In front of the record: the record opens from the modal customer search, and a window of another
      // owner would take no input beside it.
      if (FrmBairro->parentWidget() != this) FrmBairro->setParent(this, FrmBairro->windowFlags());
      // Changing the parent hides a window, so show has to come after setParent.
      FrmBairro->show();
      FrmBairro->raise();
      FrmBairro->activateWindow();
    });
  });
  connect(ColarFone, &QPushButton::clicked, this, [this] { Colar(Campo("Fone1")); });
  connect(ColarCelular, &QPushButton::clicked, this, [this] { Colar(Campo("Celular")); });
  connect(ColarNome, &QPushButton::clicked, this, [this] { Colar(Campo("Nome")); });
  // Installed once the widgets above exist, so that eventFilter sees the keys typed in them, the
  // inner line edits of the combo boxes included. A widget added later would have to install the
  // filter itself.
  for (QWidget *w : findChildren<QWidget *>()) w->installEventFilter(this);
  // A click on an entry of a list picks it, also one that comes at once after the click that opened the list
  // (the list ignores a release that soon, taking it for the end of the opening click).
  for (QComboBox *lista : findChildren<QComboBox *>()) {
    connect(lista->view(), &QAbstractItemView::clicked, lista, [lista](const QModelIndex &indice) {
      // A list already hidden has had its click handled by the combo box itself, and there is
      // nothing left to pick.
      if (!lista->view()->isVisible()) return;
      lista->setCurrentIndex(indice.row());
      lista->setEditText(lista->itemText(indice.row()));
      lista->hidePopup();
    });
  }

  // AbrirRegistro has to run before Ler, because it creates the dataset that Ler reads. The
  // districts come first so their list is ready when the record's own district is written into the
  // box.
  LerBairros();
  AbrirRegistro();
  Ler();
  EdtCEP->setFocus();
}

// Gives the window a dataset of its own, so editing does not disturb the shared one. There are
// three outcomes: a new row filled from a pending insert, the current customer read again by its
// ID, or, with the shared dataset closed or on no row, a dataset left closed, which
// SpeedButton1Click refuses to save.
void TFrmCadCli::AbrirRegistro() {
  TADOQuery &compartilhado = dm_.CadCliFornec;
  cliente_ = std::make_unique<TADOQuery>(&dm_.Database, "CadCli");
  if (!compartilhado.Active()) return;
  if (compartilhado.State() == TDataSetState::dsInsert) {
    // A new customer: what the opener filled in goes to the record's own new row, and the shared dataset is
    // left where it stood, for the search's list and the sale.
    QVariantMap valores;
    for (const QString &coluna : compartilhado.FieldNames()) {
      // Nulls need no copy, and the auto-increment key is left for the database to assign when the
      // new row is posted.
      TField f = compartilhado.FieldByName(coluna);
      if (!f.IsNull() && !f.AutoIncrement()) valores.insert(coluna, f.Value());
    }
    // Cancel discards the pending row, so its values have to be collected before this point.
    compartilhado.Cancel();
    // Opens the table's columns without a row, which is enough for Append to start the new
    // customer.
    TDM1::Reopen(*cliente_, "Select TOP 0* from Cli_fornec");
    cliente_->Append();
    for (auto v = valores.cbegin(); v != valores.cend(); ++v) cliente_->FieldByName(v.key()).SetValue(v.value());
    return;
  }
  // Without a current row there is no ID to read; the window then opens with empty fields.
  if (compartilhado.IsEmpty() || compartilhado.RecNo() <= 0) return;
  TDM1::Reopen(*cliente_, "Select * from Cli_fornec where ID =:PAR1", {compartilhado.FieldByName("ID").Value()});
}

// Refills the district box from the shared dataset. It runs when the record opens and again when
// the district window closes, so it has to preserve both the text in the box and the row on which
// the shared dataset stands.
void TFrmCadCli::LerBairros() {
  auto *bairro = static_cast<QComboBox *>(Campo("Bairro"));
  const QString texto = bairro->currentText();
  TADOQuery &bairros = dm_.Bairro;
  if (!bairros.Active()) bairros.Open();
  // The loop below leaves the shared dataset at its end; this remembers the row to go back to.
  // With no current row there is nothing to restore.
  const int atual = bairros.RecNo();
  QStringList nomes;
  for (bairros.First(); !bairros.Eof(); bairros.Next()) nomes << bairros.FieldByName("Bairro").AsString();
  if (atual > 0) bairros.SetRecNo(atual);
  bairro->clear();
  bairro->addItems(nomes);
  // Clearing the box also cleared its text. An editable combo box accepts a text that is not in
  // its list, so a customer keeps a district that has been removed.
  bairro->setCurrentText(texto);
}

// Copies the row into the widgets. A closed or empty dataset leaves them blank, but a row being
// inserted is read, because it may carry values from the opener.
void TFrmCadCli::Ler() {
  TADOQuery &c = *cliente_;
  if (!c.Active() || (c.IsEmpty() && c.State() != TDataSetState::dsInsert)) return;
  for (const Definicao &d : Definicoes()) {
    QString texto;
    if (c.HasField(d.coluna)) {
      TField f = c.FieldByName(d.coluna);
      // Written in the same dd/MM/yyyy form that Gravar parses, so an untouched date survives a
      // save.
      if (QString(d.coluna) == "DataNasc")
        texto = f.IsNull() ? QString() : f.AsDateTime().toString("dd/MM/yyyy");
      else
        texto = f.AsString();
    }
    DefinirTexto(d.coluna, texto);
  }
  EdtCEP->setText(c.FieldByName("CEP").AsString());
  // The file's bytes are kept as they are stored. The preview changes only when they decode as an
  // image.
  foto_ = c.FieldByName("Foto").Value().toByteArray();
  QPixmap p;
  if (!foto_.isEmpty() && p.loadFromData(foto_)) Foto->setPixmap(p);
}

// Reads the editor of a column whatever its class; a column with none of these three editors gives
// an empty text.
QString TFrmCadCli::Texto(const QString &coluna) const {
  QWidget *w = Campo(coluna);
  if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
  if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentText();
  if (auto *m = qobject_cast<QPlainTextEdit *>(w)) return m->toPlainText();
  return {};
}

void TFrmCadCli::DefinirTexto(const QString &coluna, const QString &texto) {
  QWidget *w = Campo(coluna);
  if (auto *e = qobject_cast<QLineEdit *>(w)) e->setText(texto);
  if (auto *c = qobject_cast<QComboBox *>(w)) c->setCurrentText(texto);
  if (auto *m = qobject_cast<QPlainTextEdit *>(w)) m->setPlainText(texto);
}

// Copies the widgets into the row without posting it; the dataset must already be in edit or
// insert state. An invalid date or percentage throws halfway through, which leaves the row
// unposted and still being edited, so the user can correct the field and save again.
void TFrmCadCli::Gravar() {
  TADOQuery &c = *cliente_;
  for (const Definicao &d : Definicoes()) {
    if (d.tipo == Tipo::SoLeitura) continue;
    const QString texto = Texto(d.coluna).trimmed();
    TField f = c.FieldByName(d.coluna);
    if (QString(d.coluna) == "DataNasc") {
      // An empty date becomes null in the database, not a text or a zero date.
      if (texto.isEmpty()) {
        f.Clear();
        continue;
      }
      // Day first: "05/03/1990" is 5 March, stored at midnight. "31/02/1990" has the right form
      // but is no real day, so it is refused.
      QDate data = QDate::fromString(texto, "dd/MM/yyyy");
      if (!data.isValid()) throw Exception("'" + texto.toStdString() + "' não é uma data válida");
      f.SetValue(QDateTime(data, QTime(0, 0)));
    } else if (QString(d.coluna) == "PorcentagemPromo") {
      if (texto.isEmpty()) {
        f.Clear();
        continue;
      }
      std::optional<Currency> v = Currency::ParseBR(texto.toStdString());
      if (!v) throw Exception("'" + texto.toStdString() + "' não é um valor de ponto flutuante válido");
      f.SetAsCurrency(*v);
    } else {
      f.SetAsString(texto);
    }
  }
  // The photo is written only after a new one was loaded, so an ordinary save does not send the
  // stored picture again.
  if (fotoAlterada_) c.FieldByName("Foto").SetValue(foto_);
}

// Saves the record in steps. A new customer is posted first and a welcome message queued; then new
// and existing customers alike get the remaining columns and a post, and last the ID is copied to
// Codigo. Afterwards the shared dataset is refreshed and the window closes. An exception on the
// way leaves the window open.
void TFrmCadCli::SpeedButton1Click() {
  TADOQuery &c = *cliente_;
  if (!c.Active()) throw Exception("Não é possível gravar: o cadastro do cliente não está em edição.");
  if (!Editando(c)) c.Edit();
  Gravar();
  // Posting comes before the message, so a customer the database refuses gets no welcome. An
  // existing customer is in edit state here and skips the block.
  if (c.State() == TDataSetState::dsInsert) {
    c.Post();
    if (!dm_.Empresa.Active()) dm_.Empresa.Open();
    // Without a company row the name is empty and the message goes out without it, instead of
    // stopping the save.
    const QString empresa = dm_.Empresa.IsEmpty() ? QString() : dm_.Empresa.FieldByName("Nome").AsString();
    // The "\n" stay the two characters backslash and n: the program that sends the queue reads them so.
    dm_.Database.Execute(
        "insert into envio (Numero, Titulo, Texto) values (:PAR1, :PAR2, :PAR3)",
        {SoDigitosEVirgula(c.FieldByName("Celular").AsString()), empresa.left(50),
         QString("Olá *" + c.FieldByName("Nome").AsString() + "*!\\n Seu cadastro foi efetuado com sucesso na " +
                 empresa + "!\\n Agora é só aproveitar os benefícios de ser nosso cliente!\\n Obrigado pela "
                           "preferência.")
             .left(2000)});
    // Back to edit state, because the assignments below serve both the new and the existing
    // customer and need an open row.
    c.Edit();
  }
  c.FieldByName("Status").SetAsString("Ativo");
  // A company name of its own is kept; only an empty one takes the name.
  if (c.FieldByName("RazaoSocial").AsString().trimmed().isEmpty())
    c.FieldByName("RazaoSocial").SetAsString(c.FieldByName("Nome").AsString());
  if (c.FieldByName("Pessoa").AsString().trimmed().isEmpty()) c.FieldByName("Pessoa").SetAsString("Física");
  // CEP has its own box above the grid and no entry in the table, so Gravar does not write it.
  c.FieldByName("CEP").SetAsString(EdtCEP->text().trimmed());
  c.FieldByName("ConsumidorFinal").SetAsString("Sim");
  c.Post();
  // Read after the post, when a new row has received its key from the database.
  const QVariant id = c.FieldByName("ID").Value();
  c.Edit();
  c.FieldByName("Codigo").SetValue(id);
  c.Post();
  // The search's list shows the saved customer. With no search open, the shared dataset holds the sale's
  // customer: it stays on it, read again.
  TADOQuery &compartilhado = dm_.CadCliFornec;
  // Decided before this window closes; the answer selects how the shared dataset is refreshed and
  // whether the search is told of the save at the end.
  const bool buscando = FrmBuscaClienteVendas && FrmBuscaClienteVendas->isVisible();
  if (buscando)
    TDM1::Reopen(compartilhado, "Select * from Cli_fornec where ID =:PAR1", {id});
  else
    TPosicaoGuardada(compartilhado, "ID").Devolver();
  // Tells closeEvent to accept without asking about cancelling.
  fechando_ = true;
  close();
  if (FrmCadCli == this) FrmCadCli = nullptr;
  // Deletion waits for the event loop, since the button or key event that started the save is
  // still running inside this object.
  deleteLater();
  if (buscando) FrmBuscaClienteVendas->ClienteSalvo();
}

// Fills the address fields from the postal code typed in EdtCEP. They change in the widgets alone;
// the row receives them in Gravar. When nothing is found the fields keep what they had.
void TFrmCadCli::BuscarClick() {
  std::vector<TEnderecoCEP> enderecos = ConsultarCEP(EdtCEP->text().trimmed().toStdString());
  if (enderecos.empty()) {
    ShowInformation("Nenhum Endereço encontrado");
    return;
  }
  TADOQuery &c = *cliente_;
  // Puts the row in edit state, so closing the window now asks before the filled address is lost.
  if (!Editando(c)) c.Edit();
  for (const TEnderecoCEP &e : enderecos) {
    // Trimming removes the joining space when the street type is empty: "" and "Brasil" give
    // "Brasil", while "Rua" and "Brasil" give "Rua Brasil".
    DefinirTexto("Endereco", QString::fromStdString(e.TipoLogradouro + " " + e.Logradouro).trimmed());
    DefinirTexto("Bairro", QString::fromStdString(e.Bairro));
    DefinirTexto("UF", QString::fromStdString(e.UF));
    DefinirTexto("Cidade", QString::fromStdString(e.Municipio));
    DefinirTexto("CodCidade", QString::fromStdString(e.IBGE));
  }
  Campo("Nome")->setFocus();
}

void TFrmCadCli::FotoClick() {
  // Over the record itself, which has it back when it closes, whichever window the window system made the
  // active one when the record was shown over the customer search.
  const QString arquivo = EscolherArquivo
                              ? EscolherArquivo()
                              : FilePicker::OpenFileName(this, "Localizar Fotografia\\", QString(),
                                                         "Selecione a Imagem (*.*)", "fotografia do cliente");
  if (!arquivo.isEmpty()) CarregarFoto(arquivo);
}

// Takes a photo from a file into memory; the row gets it in Gravar. The checks come before
// anything is changed, so a refused file leaves the previous photo and the dataset's state alone.
void TFrmCadCli::CarregarFoto(const QString &arquivo) {
  // Whatever named it: closing a descriptor of a database file drops the database's locks.
  RefuseDatabaseFile(arquivo.toStdString(), "fotografia do cliente");
  // The limit is 70 * 1024 = 71680 bytes; a file of exactly that size still passes.
  if (QFileInfo(arquivo).size() > 70 * 1024) {
    ShowError("Você deve escolher uma imagem menor que 70kb.");
    return;
  }
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) throw Exception("Não foi possível abrir o arquivo " + arquivo.toStdString());
  QByteArray dados = f.readAll();
  QImage imagem;
  // Decoding is the test that the file is an image. What gets stored are the original bytes, not a
  // new encoding of the picture.
  if (!imagem.loadFromData(dados)) throw Exception("O arquivo " + arquivo.toStdString() + " não é uma imagem.");
  // Replaces whatever the user had on the clipboard.
  QApplication::clipboard()->setImage(imagem);
  TADOQuery &c = *cliente_;
  if (!Editando(c)) c.Edit();
  foto_ = dados;
  // Without this mark Gravar would leave the stored photo as it was.
  fotoAlterada_ = true;
  Foto->setPixmap(QPixmap::fromImage(imagem));
}

// Replaces the whole field with the text shown in LbColar, which came from the opener; with an
// empty label the field stays as it is. Editors other than line edits are ignored.
void TFrmCadCli::Colar(QWidget *campo) {
  if (LbColar->text().isEmpty()) return;
  if (auto *e = qobject_cast<QLineEdit *>(campo)) e->setText(LbColar->text());
}

// Changes the box alone; the row gets the district when the record is saved.
void TFrmCadCli::DefinirBairro(const QString &bairro) { DefinirTexto("Bairro", bairro); }

// Handles keys before the focused widget does, in this order: letters turned into capitals, Escape
// to the cancel question, and Enter to move on, save or look up the postal code. Other keys go
// through untouched.
bool TFrmCadCli::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto *k = static_cast<QKeyEvent *>(event);
  // Accented letters too: a name is stored as "MARIA CONCEIÇÃO", not half in capitals.
  if (const QString capital = MaiusculaDaTecla(*k); !capital.isEmpty()) {
    // The resent key passes through this same filter again, so MaiusculaDaTecla has to give an
    // empty text for a letter that is already a capital; otherwise the two would call each other
    // without end.
    QKeyEvent maiuscula(QEvent::KeyPress, k->key(), k->modifiers(), capital);
    QCoreApplication::sendEvent(watched, &maiuscula);
    return true;
  }
  // Sent straight to the window, so that Escape asks the cancel question whichever field has the
  // focus.
  if (k->key() == Qt::Key_Escape) {
    keyPressEvent(k);
    return true;
  }
  if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return QDialog::eventFilter(watched, event);
  auto alvo = [&](const char *coluna) { return static_cast<QObject *>(Campo(coluna)); };
  // The route of Enter: from Nome or RazaoSocial to Endereco, Fone1, Celular, Bairro,
  // PontoReferencia, Observacao and Cidade, where the next Enter saves. Fields outside the route
  // are reached by mouse or Tab.
  static const std::vector<std::pair<const char *, const char *>> proximos = {
      {"Nome", "Endereco"},      {"RazaoSocial", "Endereco"},     {"Endereco", "Fone1"},
      {"Fone1", "Celular"},      {"Celular", "Bairro"},           {"Bairro", "PontoReferencia"},
      {"PontoReferencia", "Observacao"}, {"Observacao", "Cidade"}};
  for (const auto &[de, para] : proximos) {
    // The key of a combo box can arrive at its inner line edit, a child of the box, so the parent
    // is compared as well. Bairro depends on this.
    if (watched == alvo(de) || (Campo(de) && watched->parent() == Campo(de))) {
      Campo(para)->setFocus();
      return true;
    }
  }
  for (const char *salva : {"Cidade", "Numero", "NomeTratamento"}) {
    if (watched == alvo(salva)) {
      Seguro([this] { SpeedButton1Click(); });
      return true;
    }
  }
  if (watched == EdtCEP) {
    Seguro([this] { BuscarClick(); });
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Drops the unposted changes and closes without a question; the caller has already asked. A new
// customer leaves no row, since it had not been posted.
void TFrmCadCli::Cancelar() {
  TADOQuery &c = *cliente_;
  if (Editando(c)) c.Cancel();
  fechando_ = true;
  close();
  if (FrmCadCli == this) FrmCadCli = nullptr;
  deleteLater();
}

// QDialog would close on Escape through reject, past the question in closeEvent, so Escape is
// answered here.
void TFrmCadCli::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    if (Ask("Você confirma o CANCELAMENTO do cadastro?", DialogFlags::OkCancel, DialogFlags::IconWarning) ==
        DialogResult::Ok)
      Cancelar();
    return;
  }
  // Swallowed, because QDialog takes Enter as a press of its default button.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

// Handles closing from the window frame as well as the close calls of this class. With fechando_
// set or no row being edited it closes at once; otherwise the user must agree to lose the changes,
// and a refusal keeps the window open.
void TFrmCadCli::closeEvent(QCloseEvent *event) {
  if (fechando_ || !Editando(*cliente_)) {
    event->accept();
    return;
  }
  if (Ask("Você deseja cancelar o cadastro?", DialogFlags::YesNo, DialogFlags::IconWarning) != DialogResult::Yes) {
    event->ignore();
    return;
  }
  cliente_->Cancel();
  event->accept();
  if (FrmCadCli == this) FrmCadCli = nullptr;
  deleteLater();
}

namespace {
// A window opened from another comes in front of it with the keyboard: a child of the
// opener, also when the opener is a modal dialog that would block any other window.
void MostrarNaFrente(QWidget *janela) {
  janela->show();
  janela->raise();
  janela->activateWindow();
}
}  // namespace

// Opens a record window and makes it the current one. It reads the shared customer dataset while
// being constructed, so the caller must place that dataset on the customer, or start an insert,
// beforehand.
TFrmCadCli *AbrirFrmCadCli(TFrmMenu &menu, const QString &colar, QWidget *dono) {
  FrmCadCli = new TFrmCadCli(menu, colar, dono ? dono : &menu);
  // The save and cancel paths schedule the deletion themselves, after work that follows close.
  FrmCadCli->setAttribute(Qt::WA_DeleteOnClose, false);
  MostrarNaFrente(FrmCadCli);
  return FrmCadCli;
}

// ---------------------------------------------------------------- districts

TFrmBairro::TFrmBairro(TDM1 &dm, QWidget *parent) : QDialog(parent), dm_(dm) {
  setObjectName("FrmBairro");
  setWindowTitle("Bairros");
  auto *l = new QVBoxLayout(this);
  auto *nav = new QHBoxLayout;
  BtnInserir = Botao("Inserir", "BtnInserir", this);
  BtnExcluir = Botao("Excluir", "BtnExcluir", this);
  BtnEditar = Botao("Editar", "BtnEditar", this);
  for (QPushButton *b : {BtnInserir, BtnExcluir, BtnEditar}) {
    // The focus stays in the grid, where the keyboard types.
    b->setFocusPolicy(Qt::NoFocus);
    nav->addWidget(b);
  }
  nav->addStretch();
  l->addLayout(nav);
  DBGrid1 = new QTableWidget(0, 2, this);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->setHorizontalHeaderLabels({"Bairro", "Valor"});
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  l->addWidget(DBGrid1, 1);
  TouchKeyboard1 = CriarTeclado();
  l->addWidget(TouchKeyboard1);
  resize(640, 640);
  connect(BtnInserir, &QPushButton::clicked, this, [this] { Seguro([this] { InserirClick(); }); });
  connect(BtnExcluir, &QPushButton::clicked, this, [this] { Seguro([this] { ExcluirClick(); }); });
  connect(BtnEditar, &QPushButton::clicked, this, [this] { EditarClick(); });
  // Fires for changes made by code as well as by typing, hence the carregando_ test. A typed cell
  // is posted to the shared dataset at once; there is no separate save.
  connect(DBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
    if (carregando_) return;
    Seguro([&] {
      TADOQuery &b = dm_.Bairro;
      if (!b.Active()) return;
      // The district the line shows, by its key: the customer search reorders the shared list meanwhile.
      // One gone meanwhile takes no typing; the list is shown again once the grid is done with the cell.
      if (!IrParaLinha(DBGrid1, b, item->row())) {
        QMetaObject::invokeMethod(this, [this] { Seguro([this] { Carregar(); }); }, Qt::QueuedConnection);
        return;
      }
      b.Edit();
      if (item->column() == 0) {
        // Stored trimmed and in capitals: " centro " becomes "CENTRO".
        b.FieldByName("Bairro").SetAsString(item->text().trimmed().toUpper());
      } else {
        std::optional<Currency> v = Currency::ParseBR(item->text().trimmed().toStdString());
        if (!v) {
          // The edit is cancelled before the error is raised, so the shared dataset is not left in
          // edit state for its other users.
          b.Cancel();
          throw Exception("'" + item->text().toStdString() + "' não é um valor de ponto flutuante válido");
        }
        b.FieldByName("Valor").SetAsCurrency(*v);
      }
      b.Post();
      // The cell shows what was posted: the name in capitals, the fee with its two decimals, whole.
      carregando_ = true;
      // Setting the text fires itemChanged again; carregando_ keeps that from posting a second
      // time.
      item->setText(TextoDaCelula(b, item->column() == 0 ? "Bairro" : "Valor", {"Valor"}));
      DBGrid1->resizeColumnToContents(1);
      carregando_ = false;
    });
  });
  // Enter that posts a name goes on to its fee, so the next keys type the fee and not over the name.
  connect(DBGrid1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
          [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
            // Qt gives this hint when Enter ends the editing. Tab and Escape give other hints and
            // keep their usual effect.
            if (hint == QAbstractItemDelegate::SubmitModelCache) IrParaValor();
          });
}

// Moves from the name to the fee of the same line. On the fee column it does nothing, so a
// repeated call after the move is harmless.
void TFrmBairro::IrParaValor() {
  if (DBGrid1->currentColumn() == 0 && DBGrid1->currentRow() >= 0)
    DBGrid1->setCurrentCell(DBGrid1->currentRow(), 1);
}

// The window is hidden and reused, so the list is read again at each show to pick up changes made
// meanwhile.
void TFrmBairro::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  Seguro([this] { Carregar(); });
}

// Fills the grid from the shared dataset. carregando_ covers the whole fill, or each cell written
// would be taken as typing and posted back.
void TFrmBairro::Carregar() {
  carregando_ = true;
  if (!dm_.Bairro.Active()) dm_.Bairro.Open();
  PreencherGrade(DBGrid1, dm_.Bairro, {"Bairro", "Valor"}, {"Valor"});
  // The names take the room the fees leave (the fill sized both columns to their contents).
  DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
  DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  carregando_ = false;
}

// Posts an empty district with a zero fee at once, then reloads and selects the name in the last
// line, ready for typing.
void TFrmBairro::InserirClick() {
  TADOQuery &b = dm_.Bairro;
  b.Append();
  b.FieldByName("Bairro").SetAsString("");
  b.FieldByName("Valor").SetAsCurrency(Currency());
  b.Post();
  Carregar();
  DBGrid1->setCurrentCell(DBGrid1->rowCount() - 1, 0);
}

void TFrmBairro::ExcluirClick() {
  // Closed with false, where done passes true to keep the typed text: the line is about to go.
  FecharEditorDaGrade(DBGrid1, false);
  // Places the shared dataset on the line selected in the grid. When that fails the list is only
  // reloaded; deleting then would hit whichever row the dataset happened to stand on.
  if (!SeguirGrade(DBGrid1, dm_.Bairro)) {
    Carregar();
    return;
  }
  if (dm_.Bairro.IsEmpty()) return;
  if (Ask("Excluir o bairro " + dm_.Bairro.FieldByName("Bairro").AsString() + "?", DialogFlags::OkCancel,
          DialogFlags::IconWarning) != DialogResult::Ok)
    return;
  dm_.Bairro.Delete();
  Carregar();
}

// Opens the current cell for typing, as a key or a double click would; with no current cell it
// does nothing.
void TFrmBairro::EditarClick() {
  QTableWidgetItem *item = DBGrid1->currentItem();
  if (!item) return;
  DBGrid1->setFocus();
  DBGrid1->editItem(item);
}

// Builds the on-screen keyboard from a table of keys with row, column and width. The keys act on
// the grid's cell editor through Teclar, TeclaApagar and TeclaEnter, so they depend on the focus
// staying in the grid.
QWidget *TFrmBairro::CriarTeclado() {
  struct Tecla {
    QString nome, texto;
    int linha, coluna, largura;
  };
  std::vector<Tecla> teclas;
  // Digits and letters are named after what they type ("Tecla7", "TeclaQ").
  const char *linhas[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  // The column is the letter's place in its row. Row 2 ends with L in column 8 and row 3 with M in
  // column 6, which is why the extra keys below start at columns 9 and 7.
  for (int r = 0; r < 4; ++r)
    for (int i = 0; linhas[r][i]; ++i) {
      const QString texto(QChar(linhas[r][i]));
      teclas.push_back({"Tecla" + texto, texto, r, i, 1});
    }
  // The bottom row spans the full width of eleven columns: the space bar takes 0 to 7 and Enter 8
  // to 10, under the erase key in column 10.
  const Tecla outras[] = {
      {"TeclaApagar", "Apagar", 0, 10, 1},   {"TeclaCedilha", "Ç", 2, 9, 1},       {"TeclaVirgula", ",", 3, 7, 1},
      {"TeclaPonto", ".", 3, 8, 1},          {"TeclaHifen", "-", 3, 9, 1},         {"TeclaAAgudo", "Á", 4, 0, 1},
      {"TeclaEAgudo", "É", 4, 1, 1},         {"TeclaIAgudo", "Í", 4, 2, 1},        {"TeclaOAgudo", "Ó", 4, 3, 1},
      {"TeclaUAgudo", "Ú", 4, 4, 1},         {"TeclaACircunflexo", "Â", 4, 5, 1},  {"TeclaECircunflexo", "Ê", 4, 6, 1},
      {"TeclaOCircunflexo", "Ô", 4, 7, 1},   {"TeclaATil", "Ã", 4, 8, 1},          {"TeclaOTil", "Õ", 4, 9, 1},
      {"TeclaEspaco", "Espaço", 5, 0, 8},    {"TeclaEnter", "Enter", 5, 8, 3},
  };
  teclas.insert(teclas.end(), std::begin(outras), std::end(outras));

  auto *teclado = new QWidget(this);
  teclado->setObjectName("TouchKeyboard1");
  auto *grade = new QGridLayout(teclado);
  grade->setContentsMargins(0, 0, 0, 0);
  grade->setSpacing(2);
  for (const Tecla &t : teclas) {
    auto *b = new QPushButton(t.texto, teclado);
    b->setObjectName(t.nome);
    // A key leaves the focus where the typing goes.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->setMinimumSize(44, 40);
    grade->addWidget(b, t.linha, t.coluna, 1, t.largura);
    if (t.nome == "TeclaApagar")
      connect(b, &QPushButton::clicked, this, [this] { TeclaApagar(); });
    else if (t.nome == "TeclaEnter")
      connect(b, &QPushButton::clicked, this, [this] { TeclaEnter(); });
    else
      connect(b, &QPushButton::clicked, this, [this, texto = t.nome == "TeclaEspaco" ? QString(" ") : t.texto] { Teclar(texto); });
  }
  return teclado;
}

// Returns the editor in use or opens one on the current cell, falling back to the first cell when
// none is current. An empty grid gives null, which the callers test.
QLineEdit *TFrmBairro::AbrirCelula() {
  // Reusing the open editor lets the following keys add to the text; opening it anew would select
  // the text, and the next key would replace it.
  if (QLineEdit *editor = EditorDaGrade(DBGrid1)) return editor;
  QTableWidgetItem *item = DBGrid1->currentItem();
  if (!item && DBGrid1->rowCount() > 0) {
    DBGrid1->setCurrentCell(0, 0);
    item = DBGrid1->currentItem();
  }
  if (!item) return nullptr;
  DBGrid1->setFocus();
  DBGrid1->editItem(item);
  // Opened as the grid opens a cell for a key: the cell's text selected, so the first key replaces it.
  return EditorDaGrade(DBGrid1);
}

// Insert replaces a selection: on a closed cell holding "VILA", the keys C and E leave "CE", the
// first replacing the old name and the second following it.
void TFrmBairro::Teclar(const QString &texto) {
  if (QLineEdit *editor = AbrirCelula()) editor->insert(texto);
}

// On a cell just opened the whole text is selected, so the first press empties it; later presses
// remove one character.
void TFrmBairro::TeclaApagar() {
  if (QLineEdit *editor = AbrirCelula()) editor->backspace();
}

void TFrmBairro::TeclaEnter() {
  // Asked before the editor is closed, since afterwards the answer would be no. Enter without an
  // open editor does not move the selection.
  const bool editando = EditorDaGrade(DBGrid1) != nullptr;
  FecharEditorDaGrade(DBGrid1, true);
  if (editando) IrParaValor();
}

// QDialog passes through here when it is accepted, rejected or closed from its frame, so the
// district reaches the record in those cases alike.
void TFrmBairro::done(int result) {
  // What was typed in a cell is kept as the window closes.
  FecharEditorDaGrade(DBGrid1, true);
  // Read after the editor has closed, so the cell already holds the name as posted, in capitals.
  const int linha = DBGrid1->currentRow();
  if (FrmCadCli) {
    // The districts added or removed here are offered by the record at once.
    FrmCadCli->LerBairros();
    // Comes after LerBairros, which puts the record's old district back in the box. With no line
    // selected that old district stays.
    if (linha >= 0 && DBGrid1->item(linha, 0)) FrmCadCli->DefinirBairro(DBGrid1->item(linha, 0)->text());
  }
  QDialog::done(result);
}

// ---------------------------------------------------------------- sales history

TFiltrarVendas::TFiltrarVendas(TDM1 &dm, QWidget *parent) : QDialog(parent), dm_(dm) {
  setObjectName("FiltrarVendas");
  setWindowTitle("Relatorio de vendas detalhado");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto *l = new QVBoxLayout(this);
  auto *topo = new QHBoxLayout;
  DBLookupCliente = new QComboBox(this);
  DBLookupCliente->setObjectName("DBLookupCliente");
  DBLookupCliente->setEditable(true);
  topo->addWidget(DBLookupCliente, 1);
  Listar = new QPushButton("Listar", this);
  Listar->setObjectName("Listar");
  Listar->setDefault(true);
  topo->addWidget(Listar);
  l->addLayout(topo);
  DBGrid1 = NovaGrade({"CodigoVenda", "Data", "Descricao", "Quant", "ValorUnit", "ValorTotal"}, this, "DBGrid1");
  l->addWidget(DBGrid1, 1);
  auto *rodape = new QHBoxLayout;
  rodape->addStretch();
  rodape->addWidget(new QLabel("Total Geral:", this));
  LbTotal = new QLabel("0,00", this);
  LbTotal->setObjectName("LbTotal");
  rodape->addWidget(LbTotal);
  l->addLayout(rodape);
  resize(800, 500);
  TADOQuery &c = dm_.CadCliFornec;
  if (c.Active()) {
    // The names are collected by walking the shared customer dataset, so its row is remembered and
    // restored. That row also gives the name first shown in the box.
    const int atual = c.RecNo();
    QStringList nomes;
    for (c.First(); !c.Eof(); c.Next()) nomes << c.FieldByName("Nome").AsString();
    // Sorted for the box alone; the dataset keeps its own order.
    nomes.sort();
    DBLookupCliente->addItems(nomes);
    if (atual > 0) {
      c.SetRecNo(atual);
      DBLookupCliente->setCurrentText(c.FieldByName("Nome").AsString());
    }
  }
  connect(Listar, &QPushButton::clicked, this, [this] { Seguro([this] { ListarClick(); }); });
}

// Lists the items of the sales whose customer name contains the typed text and shows the sum of
// those sales. Both queries share one filter, so list and total cover the same customers.
void TFiltrarVendas::ListarClick() {
  // EscapeLike keeps a typed % or _ from acting as a wildcard. The match is on part of the name,
  // so "ANA" also finds "MARIANA", and an empty box gives "%%", which matches each sale that has a
  // customer name.
  const QString filtro = "%" + EscapeLike(DBLookupCliente->currentText().trimmed()) + "%";
  TADOQuery itens(&dm_.Database);
  TDM1::Reopen(itens,
               "Select VendaDados.CodigoVenda, VendaDados.Data, VendaDados.Descricao, VendaDados.Quant, "
               "VendaDados.ValorUnit, VendaDados.ValorTotal from VendaDados inner join Venda on VendaDados.CodigoVenda "
               "= Venda.Codigo where Venda.Cliente like :PAR1" +
                   LikeEscapeClause() + " order by VendaDados.CodigoVenda, VendaDados.CodigoItem",
               {filtro});
  itens.Last();
  PreencherGrade(DBGrid1, itens, {"CodigoVenda", "Data", "Descricao", "Quant", "ValorUnit", "ValorTotal"},
                 {"ValorUnit", "ValorTotal"});
  TADOQuery total(&dm_.Database);
  // Summed from the sales and not from the joined items: a sale of 30,00 with two items would
  // appear twice in the join and count as 60,00.
  TDM1::Reopen(total, "Select sum(TotalGeral) as Total from Venda where Cliente like :PAR1" + LikeEscapeClause(),
               {filtro});
  const Currency soma = total.FieldByName("Total").AsCurrency();
  LbTotal->setText(QString::fromStdString(FormatMoney(soma)));
  // In front of this window, which stays on top of the others.
  DialogOwner dono(this);
  ShowInformation("Processo concluido com sucesso");
}

// Opens the history and lists at once for the preselected customer. The listing is called directly
// here, not through Seguro, so an exception from it reaches the caller.
TFiltrarVendas *AbrirFiltrarVendas(TFrmMenu &menu, QWidget *dono) {
  FiltrarVendas = new TFiltrarVendas(menu.DM(), dono ? dono : &menu);
  // Closing deletes the window, and its destructor then clears the global pointer.
  FiltrarVendas->setAttribute(Qt::WA_DeleteOnClose);
  MostrarNaFrente(FiltrarVendas);
  FiltrarVendas->ListarClick();
  return FiltrarVendas;
}

// The district window has to be moved out first: as a child of this record it would be destroyed
// along with it, while it is meant to serve later records too.
TFrmCadCli::~TFrmCadCli() {
  if (FrmCadCli == this) FrmCadCli = nullptr;
  // The district list outlives the record: back to the sale screen.
  if (FrmBairro && FrmBairro->parentWidget() == this) {
    // Hidden before it changes parent, so it does not stay open without the record it was choosing
    // a district for.
    FrmBairro->hide();
    FrmBairro->setParent(&menu_, FrmBairro->windowFlags());
  }
}

TFrmBairro::~TFrmBairro() {
  if (FrmBairro == this) FrmBairro = nullptr;
}

// When a second history window was opened meanwhile, the pointer names that one and is left alone.
TFiltrarVendas::~TFiltrarVendas() {
  if (FiltrarVendas == this) FiltrarVendas = nullptr;
}
