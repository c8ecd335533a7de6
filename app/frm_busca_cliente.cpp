// The customer search of the sale, the overdue receivables list and the salesperson dialog.
#include "app/frm_busca_cliente.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/frm_cad_cli.h"
#include "app/frm_menu.h"
#include "app/grade.h"
#include "app/modal.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/sql_dialect.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"
#include "platform/text_format.h"

// Finds the customer of the open sale, copies the customer's data into the sale and checks overdue
// accounts and the credit limit before accepting; it can also add a delivery fee as an item. Two
// smaller dialogs list the overdue accounts and set the salesperson with the commission. They work
// on datasets shared through the data module: CadCliFornec, CadFunc and Venda. A grid line and the
// dataset's current record are separate things, so the code brings the record to the line before
// using it, and puts Venda into edit state before writing its fields.
TFrmBuscaClienteVendas *FrmBuscaClienteVendas = nullptr;
TFrmPendentes *FrmPendentes = nullptr;

namespace {

const QStringList ColunasClientes = {"Codigo", "Nome",    "RazaoSocial", "DataNasc", "RG",     "CPF-CNPJ",
                                     "Pessoa", "CEP",     "Fone1",       "Fone2",    "Celular", "Endereco",
                                     "Cidade", "Status",  "RG-InscEst",  "UF",       "Tipo"};

// A field may be written only in these two states. The callers test this before Edit, so that
// pending changes are continued, and before Post, so that it runs only when there is something to
// store.
bool Editando(TADOQuery &q) { return q.State() == TDataSetState::dsEdit || q.State() == TDataSetState::dsInsert; }

QPushButton *Botao(const QString &texto, const char *nome, QWidget *parent) {
  auto *b = new QPushButton(texto, parent);
  b->setObjectName(nome);
  // Enter is handled by eventFilter and keyPressEvent; an auto-default button would be clicked by
  // it as well.
  b->setAutoDefault(false);
  return b;
}

QLabel *Rotulo(const char *nome, QWidget *parent) {
  auto *l = new QLabel(parent);
  l->setObjectName(nome);
  return l;
}

}  // namespace

// Keeps references to the menu and its data module, so both must outlive this window.
TFrmBuscaClienteVendas::TFrmBuscaClienteVendas(TFrmMenu &menu, QWidget *parent)
    : QDialog(parent), menu_(menu), dm_(menu.DM()) {
  setObjectName("FrmBuscaClienteVendas");
  setWindowTitle("Busca de clientes");
  auto *l = new QVBoxLayout(this);
  auto *busca = new QHBoxLayout;
  busca->addWidget(new QLabel("Buscar (nome, telefone, celular ou CPF/CNPJ):", this));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  busca->addWidget(Edit1, 1);
  l->addLayout(busca);
  DBGrid1 = NovaGrade(ColunasClientes, this, "DBGrid1");
  l->addWidget(DBGrid1, 1);

  auto *detalhes = new QGridLayout;
  LbNome = Rotulo("LbNome", this);
  LbEndereco = Rotulo("LbEndereco", this);
  LbCidade = Rotulo("LbCidade", this);
  LbFone = Rotulo("LbFone", this);
  LbCelular = Rotulo("LbCelular", this);
  LbPontoRef = Rotulo("LbPontoRef", this);
  LbResgatar = Rotulo("LbResgatar", this);
  LbResgatar->setStyleSheet("background: yellow;");
  int i = 0;
  for (auto [cap, lb] : std::initializer_list<std::pair<const char *, QLabel *>>{
           {"Nome:", LbNome}, {"Endereço:", LbEndereco}, {"Cidade:", LbCidade}, {"Fone:", LbFone},
           {"Celular:", LbCelular}, {"Ponto ref.:", LbPontoRef}, {"Valor a resgatar:", LbResgatar}}) {
    // Two caption and value pairs share a row. The fourth pair, i = 3, goes to row 1 with its
    // caption in column 2 and its value in column 3.
    detalhes->addWidget(new QLabel(cap, this), i / 2, (i % 2) * 2);
    detalhes->addWidget(lb, i / 2, (i % 2) * 2 + 1);
    ++i;
  }
  l->addLayout(detalhes);

  auto *vend = new QHBoxLayout;
  vend->addWidget(new QLabel("Vendedor (código):", this));
  EDTBuscaVendedor = new QLineEdit(this);
  EDTBuscaVendedor->setObjectName("EDTBuscaVendedor");
  vend->addWidget(EDTBuscaVendedor);
  DBLookupVendedor = new QComboBox(this);
  DBLookupVendedor->setObjectName("DBLookupVendedor");
  vend->addWidget(DBLookupVendedor, 1);
  vend->addWidget(new QLabel("Comissão:", this));
  DBEditComissao = new QLineEdit(this);
  DBEditComissao->setObjectName("DBEditComissao");
  vend->addWidget(DBEditComissao);
  l->addLayout(vend);

  auto *botoes = new QHBoxLayout;
  SpeedButton10 = Botao("Ok", "SpeedButton10", this);
  BtnCancelar = Botao("Cancelar", "BtnCancelar", this);
  BtnAlterar = Botao("Alterar", "BtnAlterar", this);
  BtnCadastrar = Botao("Cadastrar Novo", "BtnCadastrar", this);
  BtnHistorico = Botao("Exibir histórico do cliente", "BtnHistorico", this);
  for (QPushButton *b : {SpeedButton10, BtnCancelar, BtnAlterar, BtnCadastrar, BtnHistorico}) botoes->addWidget(b);
  l->addLayout(botoes);
  resize(1000, 600);

  // Wraps a method so that its exception ends in a message and does not cross Qt's event loop. The
  // connections name this window as receiver, which is why sender() still works inside
  // VendedorEscolhido.
  auto seguro = [this](void (TFrmBuscaClienteVendas::*acao)()) {
    return [this, acao] {
      try {
        (this->*acao)();
      } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
      }
    };
  };
  connect(SpeedButton10, &QPushButton::clicked, this, seguro(&TFrmBuscaClienteVendas::SpeedButton10Click));
  connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
  connect(BtnAlterar, &QPushButton::clicked, this, seguro(&TFrmBuscaClienteVendas::AlterarClick));
  connect(BtnCadastrar, &QPushButton::clicked, this, seguro(&TFrmBuscaClienteVendas::CadastrarNovoClick));
  connect(BtnHistorico, &QPushButton::clicked, this, seguro(&TFrmBuscaClienteVendas::HistoricoClick));
  // The record must follow the grid first, because MostrarDetalhes reads the dataset and not the
  // grid.
  connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this] {
    SeguirGrade(DBGrid1, dm_.CadCliFornec);
    MostrarDetalhes();
  });
  // activated comes only from the user's choice, unlike currentIndexChanged. CarregarVendedores
  // can therefore fill the list and select a name without writing to the sale.
  connect(DBLookupVendedor, qOverload<int>(&QComboBox::activated), this,
          seguro(&TFrmBuscaClienteVendas::VendedorEscolhido));
  connect(DBEditComissao, &QLineEdit::editingFinished, this, seguro(&TFrmBuscaClienteVendas::VendedorEscolhido));
  // The filter sits on each control because a focused child receives its keys before the dialog
  // does.
  for (QWidget *w : std::initializer_list<QWidget *>{Edit1, DBGrid1, EDTBuscaVendedor, DBLookupVendedor,
                                                     DBEditComissao, SpeedButton10, BtnCancelar, BtnAlterar,
                                                     BtnCadastrar, BtnHistorico})
    w->installEventFilter(this);
  RodaComoSetas(this);
}

void TFrmBuscaClienteVendas::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  try {
    FormShow();
    FormActivate();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TFrmBuscaClienteVendas::FormShow() {
  confirmando_ = false;
  EDTBuscaVendedor->clear();
  dm_.AbrirConsumidor(false);
  TDM1::Reopen(dm_.Bairro, "Select * from Bairro order by " + OrderByName("Bairro"));
  CarregarVendedores();
  MostrarLista();
}

void TFrmBuscaClienteVendas::FormActivate() {
  Edit1->clear();
  Edit1->setFocus();
}

// Lists whatever CadFunc holds, so after EDTBuscaVendedorEnter only the salespeople it found
// appear. The loop leaves the dataset at its end; code that needs a certain record must locate it
// again.
void TFrmBuscaClienteVendas::CarregarVendedores() {
  if (!dm_.CadFunc.Active()) dm_.CadFunc.Open();
  DBLookupVendedor->clear();
  for (dm_.CadFunc.First(); !dm_.CadFunc.Eof(); dm_.CadFunc.Next())
    DBLookupVendedor->addItem(dm_.CadFunc.FieldByName("Nome").AsString());
  TADOQuery &venda = dm_.Venda;
  if (venda.Active() && !venda.IsEmpty()) {
    // A name that is not in the list gives -1 and leaves the box without a selection, so no wrong
    // salesperson is shown.
    DBLookupVendedor->setCurrentIndex(DBLookupVendedor->findText(venda.FieldByName("Vendedor").AsString()));
    DBEditComissao->setText(venda.FieldByName("ComissaoVendedor").AsString());
  }
}

void TFrmBuscaClienteVendas::MostrarLista() {
  PreencherGrade(DBGrid1, dm_.CadCliFornec, ColunasClientes);
  // Selects the first line when none is current, so that Enter has a customer to confirm.
  if (!dm_.CadCliFornec.IsEmpty() && DBGrid1->currentRow() < 0) DBGrid1->setCurrentCell(0, 0);
  MostrarDetalhes();
}

void TFrmBuscaClienteVendas::MostrarDetalhes() {
  TADOQuery &c = dm_.CadCliFornec;
  const bool tem = c.Active() && !c.IsEmpty();
  // With the list closed or empty, each label is blanked and does not keep the previous customer's
  // data.
  auto campo = [&](const char *nome) { return tem ? c.FieldByName(nome).AsString() : QString(); };
  LbNome->setText(campo("Nome"));
  LbEndereco->setText(campo("Endereco"));
  LbCidade->setText(campo("Cidade"));
  LbFone->setText(campo("Fone1"));
  LbCelular->setText(campo("Celular"));
  LbPontoRef->setText(campo("PontoReferencia"));
  LbResgatar->setText(tem ? QString::fromStdString(c.FieldByName("ValorRestagar").AsCurrency().FormatBR()) : "");
}

void TFrmBuscaClienteVendas::Edit1KeyUp() {
  const QString texto = Edit1->text();
  // One value serves all four uses of :PAR1. EscapeLike makes a typed % or _ an ordinary
  // character, so "50%" looks for that very text. An empty field gives "%%", which matches any
  // customer with a value in one of the four columns.
  TDM1::Reopen(dm_.CadCliFornec,
               "Select * from Cli_fornec where Nome like :PAR1" + LikeEscapeClause() + " or Fone1 like :PAR1" +
                   LikeEscapeClause() + " or Celular like :PAR1" + LikeEscapeClause() + " or [CPF-CNPJ] like :PAR1" +
                   LikeEscapeClause() + " order by " + OrderByName("Nome"),
               {"%" + EscapeLike(texto) + "%"});
  DBGrid1->setCurrentCell(-1, -1);
  MostrarLista();
}

// Handles Enter and Escape for all the filtered controls and returns true, so the key goes neither
// to the control nor on to keyPressEvent. Enter confirms the customer, except in the salesperson
// field, where it starts the search by code.
bool TFrmBuscaClienteVendas::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(event);
    const int tecla = k->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
      try {
        if (watched == EDTBuscaVendedor)
          EDTBuscaVendedorEnter();
        else
          SpeedButton10Click();
      } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
      }
      return true;
    }
    if (tecla == Qt::Key_Escape) {
      reject();
      return true;
    }
    if (watched == Edit1) {
      // The first arrow press only moves the focus to the grid; the next ones move the line.
      if (tecla == Qt::Key_Up || tecla == Qt::Key_Down) {
        DBGrid1->setFocus();
        return true;
      }
      const QString t = k->text();
      // A lower-case letter is replaced by a new event with its capital. That event passes through
      // this filter again, but "A" is outside a to z, so it reaches the field and does not loop.
      // Accented letters stay as typed.
      if (t.size() == 1 && t[0] >= 'a' && t[0] <= 'z') {
        QKeyEvent maiuscula(QEvent::KeyPress, k->key(), k->modifiers(), t.toUpper());
        QCoreApplication::sendEvent(Edit1, &maiuscula);
        return true;
      }
    }
  } else if (event->type() == QEvent::KeyRelease && watched == Edit1) {
    const int tecla = static_cast<QKeyEvent *>(event)->key();
    // These keys do not change the text. Searching again on their release would put the selection
    // back on the first line.
    if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter && tecla != Qt::Key_Up && tecla != Qt::Key_Down) {
      try {
        Edit1KeyUp();
      } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Catches Enter from a place the event filter does not cover; QDialog would otherwise look for a
// default button to click.
void TFrmBuscaClienteVendas::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    try {
      SpeedButton10Click();
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
    }
    return;
  }
  QDialog::keyPressEvent(event);
}

// Writes the customer into the sale's edit buffer without posting it; storing is left to later
// steps. With `simples` the contact fields are copied and the salesperson stays; without it the
// salesperson is taken from the menu and those fields are left alone.
void TFrmBuscaClienteVendas::EscreverCliente(bool simples) {
  TADOQuery &c = dm_.CadCliFornec;
  TADOQuery &venda = dm_.Venda;
  if (!Editando(venda)) venda.Edit();
  auto copiar = [&](const char *destino, const char *origem) {
    venda.FieldByName(destino).SetAsString(c.FieldByName(origem).AsString());
  };
  copiar("Cliente", "Nome");
  venda.FieldByName("CodCli").SetValue(c.FieldByName("ID").Value());
  copiar("FoneCliente", "Fone1");
  copiar("FaxCliente", "Fax");
  // Street and number go into one field: "Rua A" and "12" become "Rua A num.: 12".
  venda.FieldByName("Endereco").SetAsString(c.FieldByName("Endereco").AsString() + " num.: " +
                                            c.FieldByName("Numero").AsString());
  copiar("PontoRef", "PontoReferencia");
  copiar("Observacao", "Observacao");
  if (simples) {
    copiar("Bairro", "Bairro");
    copiar("Fone", "Fone1");
    copiar("Celular", "Celular");
    copiar("Cidade", "Cidade");
  } else {
    venda.FieldByName("Vendedor").SetAsString(menu_.Vendedor());
  }
}

void TFrmBuscaClienteVendas::SpeedButton10Click() {
  // Enter in the list and the default button reach here for the same key: one selection only.
  if (confirmando_) return;
  confirmando_ = true;
  // The destructor clears the flag on each way out, the early returns and exceptions included. A
  // flag left set would make Enter do nothing from then on.
  struct Liberar {
    bool &flag;
    ~Liberar() { flag = false; }
  } liberar{confirmando_};

  TADOQuery &c = dm_.CadCliFornec;
  if (!c.Active() || c.IsEmpty()) {
    const QString colar = Edit1->text();
    // With no customer found, Enter starts a new registration with the searched text, and the sale
    // is not touched.
    c.Append();
    AbrirFrmCadCli(menu_, colar, this);
    return;
  }
  // If the record cannot be brought to the selected line, nothing is done, since the data copied
  // would be another customer's.
  if (!SeguirGrade(DBGrid1, c)) return;
  const QString nome = c.FieldByName("Nome").AsString();
  // A query of its own, so that the shared datasets keep their position.
  TADOQuery atrasadas(&dm_.Database);
  // The limit is today at midnight and the comparison is strict: an account due today is not
  // overdue, one due yesterday is. Accounts are matched by the customer's name, not by a key.
  TDM1::Reopen(atrasadas,
               "Select * from ContasReceber where Cliente =:PAR1 and DataVencimento <:PAR2 and Status =:PAR3 and "
               "Valor > 0 order by DataVencimento",
               {nome, QDateTime(QDate::currentDate(), QTime(0, 0)), QStringLiteral("Aberta")});
  if (atrasadas.IsEmpty()) {
    EscreverCliente(true);
    // A customer without points starts at 0. From 10 points on the gift notice appears, so 9 gives
    // none; the notice does not stop the sale.
    if (c.FieldByName("Pontos").IsNull()) {
      c.Edit();
      c.FieldByName("Pontos").SetAsInteger(0);
      c.Post();
    } else if (c.FieldByName("Pontos").AsInteger() >= 10) {
      ShowWarning("CLIENTE ATINGIU PONTUAÇÃO PARA BRINDE");
    }
    // When TaxaDeEntrega returns false the window stays open and the customer is not accepted.
    if (menu_.CH1->isChecked() && !TaxaDeEntrega()) return;
    accept();
    return;
  }

  ShowWarning("Este cliente possui contas atrasadas a receber. Visualize as contas antes de efetuar a venda");
  // Created once and then reused. The constructor fills the grid for the first use; the call to
  // Mostrar replaces the previous customer's accounts in the later ones.
  if (!FrmPendentes) FrmPendentes = new TFrmPendentes(atrasadas, &menu_);
  FrmPendentes->Mostrar(atrasadas);
  ExecModal(*FrmPendentes);
  Currency soma;
  // Starts again from the first record, because filling the grid has moved the query's position.
  for (atrasadas.First(); !atrasadas.Eof(); atrasadas.Next()) soma += atrasadas.FieldByName("Valor").AsCurrency();
  // The limit is a float column: compared in cents, so a limit equal to the debt is within it.
  const Currency credito = Currency::FromDouble(c.FieldByName("Credito").AsFloat()).Round(2, RoundingMode::RoundHalfEven);
  // With a limit of 100,00, a debt of 100,00 passes in the operator's name, while 100,01 needs an
  // administrator's password.
  if (soma.Round(2, RoundingMode::RoundHalfEven) <= credito) {
    ShowMessage("Aprovado por " + menu_.Operador());
  } else {
    if (Ask("O total de vendas desse cliente ultrapassou o limite de crédito estabelecido. Você precisa da senha de "
            "um administrador para liberar este orçamento. Tem alguém que possa estar liberando esta senha para você?",
            DialogFlags::OkCancel, DialogFlags::IconQuestion) != DialogResult::Ok)
      return;
    QString aprovador;
    // Any result other than Aprovado counts as a refusal, and the sale is left without the
    // customer. `aprovador` receives the name shown in the approval message.
    if (menu_.PedirSenha(TPermissao::Administrador, &aprovador) != TAprovacao::Aprovado) {
      ShowError("Senha incorreta ou o usuário não é administrador");
      return;
    }
    ShowMessage("Aprovado por " + aprovador);
  }
  EscreverCliente(false);
  accept();
}

// Returns true when no fee is due or the fee has been stored, and false when the sale does not
// take it. A neighbourhood found with a value of zero or less needs no fee and asks nothing; one
// that is not found asks with "0,00" as the suggestion.
bool TFrmBuscaClienteVendas::TaxaDeEntrega() {
  TADOQuery &c = dm_.CadCliFornec;
  TADOQuery bairro(&dm_.Database);
  // The escaped name carries no wildcards of its own, so the LIKE has to match the whole name.
  TDM1::Reopen(bairro, "Select * from Bairro where Bairro like :PAR1" + LikeEscapeClause(),
               {EscapeLike(c.FieldByName("Bairro").AsString())});
  QString padrao = "0,00";
  if (!bairro.IsEmpty()) {
    const Currency valor = bairro.FieldByName("Valor").AsCurrency();
    if (valor <= Currency()) return true;
    padrao = QString::fromStdString(valor.FormatBR(2, false));
  }
  const QString digitado = InputBox("Taxa", "Digite o valor da taxa de entrega", padrao);
  std::optional<Currency> taxa = Currency::ParseBR(digitado.trimmed().toStdString());
  // Text that is not a number raises before any item is created, and the caller's handler shows
  // the message.
  if (!taxa) throw Exception("'" + digitado.toStdString() + "' não é um valor de ponto flutuante válido");
  if (!menu_.VendaAceitaItens()) return false;

  // The product only supplies a code for the item's CodigoProduto. If none is loaded, the one with
  // the highest Indice is taken; with an empty catalogue the field is left unset.
  TADOQuery &produtos = dm_.CadProd;
  if (!produtos.Active() || produtos.IsEmpty())
    TDM1::Reopen(produtos, "Select top 1* from Cad_prod order by Indice DESC");
  TADOQuery item(&dm_.Database);
  // TOP 0 returns the columns without any row, which is enough for Append and avoids reading the
  // table.
  item.SetSQL("Select TOP 0* from VendaDados");
  item.Open();
  item.Append();
  item.FieldByName("CodigoVenda").SetAsInteger(menu_.CodigoVendaAtual());
  if (!produtos.IsEmpty()) item.FieldByName("CodigoProduto").SetAsString(produtos.FieldByName("Indice").AsString());
  item.FieldByName("Descricao").SetAsString("TAXA DE ENTREGA");
  item.FieldByName("ValorUnit").SetAsCurrency(*taxa);
  item.FieldByName("Operador").SetAsString(menu_.Operador());
  item.FieldByName("Local").SetAsString("P1");
  // The quantity is 1, so the total below equals the unit value.
  item.FieldByName("Quant").SetAsCurrency(Currency::FromInt(1));
  item.FieldByName("ValorTotal").SetAsCurrency(*taxa);
  // A fee is no goods: the stock movement must not look the catalogue product up for it.
  item.FieldByName("Estoque").SetAsString("*");
  TADOQuery &venda = dm_.Venda;
  // The fee and the customer go in only over the sale still open and in no other till's hands.
  if (!menu_.GravarNaVenda([&] {
        // The item and the sale's pending customer data are posted inside the same GravarNaVenda
        // call, so its check covers both.
        item.Post();
        if (Editando(venda)) venda.Post();
      }))
    return false;
  menu_.SQL();
  menu_.CalcularClick();
  // Post ended the edit state; the sale is reopened for the fields still to be written.
  venda.Edit();
  return true;
}

void TFrmBuscaClienteVendas::AlterarClick() {
  TADOQuery &c = dm_.CadCliFornec;
  if (!c.Active() || c.IsEmpty()) {
    ShowWarning("Para cadastrar um cliente novo você deve clicar em Cadastrar Novo ou pressionar Enter.");
    return;
  }
  if (!SeguirGrade(DBGrid1, c)) return;
  // The generic customer is closed to changes here. The attempt is recorded before the message
  // appears, so ending the program at the message does not prevent the record, as the text itself
  // says.
  if (c.FieldByName("Nome").AsString() == "CONSUMIDOR") {
    menu_.GravarHistorico("O USUÁRIO: " + menu_.Operador() + " FEZ UMA TENTATIVA DE ALTERAR O CLIENTE CONSUMIDOR");
    ShowError("Você não deve alterar o cadastro do CONSUMIDOR. Um registro de informações será cadastrado no LOG que "
              "o seu usuário tentou alterar o cliente CONSUMIDOR.\nATENÇÃO! NÃO ADIANTA FINALIZAR DE FORMA FORÇADA O "
              "SISTEMA... O LOG JÁ FOI GRAVADO...");
    return;
  }
  AbrirFrmCadCli(menu_, Edit1->text(), this);
}

void TFrmBuscaClienteVendas::CadastrarNovoClick() {
  TADOQuery &c = dm_.CadCliFornec;
  if (!c.Active()) dm_.AbrirConsumidor(false);
  // Append leaves a new record pending in the shared dataset, and the defaults below are set in it
  // before the registration window opens.
  c.Append();
  c.FieldByName("Tipo").SetAsString("Cliente");
  c.FieldByName("Pessoa").SetAsString("Física");
  c.FieldByName("Status").SetAsString("Ativo");
  c.FieldByName("DataCadastro").SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
  // The new customer takes over the open sale's salesperson; without a sale the field stays unset.
  if (dm_.Venda.Active() && !dm_.Venda.IsEmpty())
    c.FieldByName("QuemAtende").SetAsString(dm_.Venda.FieldByName("Vendedor").AsString());
  AbrirFrmCadCli(menu_, Edit1->text(), this);
}

void TFrmBuscaClienteVendas::HistoricoClick() { AbrirFiltrarVendas(menu_, this); }

// Dropping the current cell makes MostrarLista select the first line again, and the focus goes to
// the grid so that Enter confirms from there.
void TFrmBuscaClienteVendas::ClienteSalvo() {
  DBGrid1->setCurrentCell(-1, -1);
  MostrarLista();
  DBGrid1->setFocus();
}

void TFrmBuscaClienteVendas::EDTBuscaVendedorEnter() {
  TADOQuery &func = dm_.CadFunc;
  // No wildcards are added, so the code must match in full: "12" does not find "123". If several
  // match, the first by name is used.
  TDM1::Reopen(func, "Select * from Cad_func where codigobarras like :PAR1" + LikeEscapeClause() + " order by " + OrderByName("Nome"),
               {EscapeLike(EDTBuscaVendedor->text().trimmed())});
  if (func.IsEmpty()) {
    ShowInformation("Vendedor não encontrado. Utilize o localizar para encontrar o vendedor.");
    return;
  }
  TADOQuery &venda = dm_.Venda;
  if (!venda.Active() || venda.IsEmpty()) {
    ShowWarning("Nenhuma venda aberta.");
    return;
  }
  // Only over the sale still open and in no other till's hands: the sale screen's check came before this window.
  if (!menu_.GravarNaVenda([&] {
        if (!Editando(venda)) venda.Edit();
        venda.FieldByName("Vendedor").SetAsString(func.FieldByName("Nome").AsString());
        venda.Post();
      }))
    return;
  // The write above ended with a Post, so the sale goes back into edit state before the list is
  // loaded again.
  venda.Edit();
  CarregarVendedores();
}

// Serves both the list and the commission field and uses sender() to tell them apart. The changes
// stay in the sale's edit buffer; nothing is posted here.
void TFrmBuscaClienteVendas::VendedorEscolhido() {
  TADOQuery &venda = dm_.Venda;
  if (!venda.Active() || venda.IsEmpty()) return;
  if (!Editando(venda)) venda.Edit();
  const QString nome = DBLookupVendedor->currentText();
  if (sender() == DBLookupVendedor && !nome.isEmpty()) {
    venda.FieldByName("Vendedor").SetAsString(nome);
    if (dm_.CadFunc.Locate("Nome", nome)) {
      const Currency comissao = dm_.CadFunc.FieldByName("Comissao").AsCurrency();
      // A negative commission is stored as zero. The field then shows the value read back from the
      // sale, not the one in the salesperson's record.
      venda.FieldByName("ComissaoVendedor").SetAsCurrency(comissao > Currency() ? comissao : Currency());
      DBEditComissao->setText(venda.FieldByName("ComissaoVendedor").AsString());
    }
  } else if (sender() == DBEditComissao) {
    std::optional<Currency> v = Currency::ParseBR(DBEditComissao->text().trimmed().toStdString());
    // Text that is not a number is ignored, and the sale keeps its previous commission.
    if (v) venda.FieldByName("ComissaoVendedor").SetAsCurrency(*v);
  }
}

// ---------------------------------------------------------------- overdue receivables

TFrmPendentes::TFrmPendentes(TADOQuery &contas, QWidget *parent) : QDialog(parent) {
  setObjectName("FrmPendentes");
  setWindowTitle("Contas a Receber pendentes");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto *l = new QVBoxLayout(this);
  DBGrid1 = NovaGrade({"Descricao", "Cliente", "DataVencimento", "Valor", "Status"}, this, "DBGrid1");
  l->addWidget(DBGrid1);
  resize(700, 360);
  Mostrar(contas);
}

void TFrmPendentes::Mostrar(TADOQuery &contas) {
  PreencherGrade(DBGrid1, contas, {"Descricao", "Cliente", "DataVencimento", "Valor", "Status"}, {"Valor"});
}

// ---------------------------------------------------------------- salesperson

TFrmIndicaVend::TFrmIndicaVend(TFrmMenu &menu, QWidget *parent) : QDialog(parent), menu_(menu), dm_(menu.DM()) {
  setObjectName("FrmIndicaVend");
  setWindowTitle("Indicação de vendedor");
  setWindowFlag(Qt::FramelessWindowHint);
  auto *l = new QVBoxLayout(this);
  l->addWidget(new QLabel("Vendedor atual:", this));
  EdtAtual = new QLineEdit(this);
  EdtAtual->setObjectName("EdtAtual");
  EdtAtual->setReadOnly(true);
  l->addWidget(EdtAtual);
  DBGrid1 = NovaGrade({"Nome", "Comissao"}, this, "DBGrid1");
  l->addWidget(DBGrid1, 1);
  l->addWidget(new QLabel("Comissão:", this));
  DBEditComissao = new QLineEdit(this);
  DBEditComissao->setObjectName("DBEditComissao");
  l->addWidget(DBEditComissao);
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  l->addWidget(Button1);
  resize(420, 420);

  TDM1::Reopen(dm_.CadFunc, "Select * from Cad_func order by " + OrderByName("nome"));
  PreencherGrade(DBGrid1, dm_.CadFunc, {"Nome", "Comissao"});
  // The selection is cleared before the signals are connected, so opening the dialog does not
  // write a salesperson into the sale.
  DBGrid1->setCurrentCell(-1, -1);
  TADOQuery &venda = dm_.Venda;
  if (venda.Active() && !venda.IsEmpty()) {
    EdtAtual->setText(venda.FieldByName("Vendedor").AsString());
    DBEditComissao->setText(venda.FieldByName("ComissaoVendedor").AsString());
  }
  // Clicking the line that is already current emits no currentCellChanged, so the click needs a
  // connection of its own.
  connect(DBGrid1, &QTableWidget::cellClicked, this, [this](int linha, int) { Escolher(linha); });
  connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int linha) {
    if (linha >= 0) Escolher(linha);
  });
  connect(Button1, &QPushButton::clicked, this, [this] {
    try {
      Button1Click();
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
    }
  });
}

void TFrmIndicaVend::Escolher(int linha) {
  TADOQuery &venda = dm_.Venda;
  if (linha < 0 || linha >= DBGrid1->rowCount() || !venda.Active() || venda.IsEmpty()) return;
  // The salesperson the line shows, by key: the shared list may have been read again in another order.
  if (!IrParaLinha(DBGrid1, dm_.CadFunc, linha)) return;
  if (DBGrid1->currentRow() != linha) {
    // Moving the current cell would emit currentCellChanged and call Escolher again for the same
    // line.
    const QSignalBlocker bloqueio(DBGrid1);
    DBGrid1->setCurrentCell(linha, 0);
  }
  if (!Editando(venda)) venda.Edit();
  venda.FieldByName("Vendedor").SetAsString(dm_.CadFunc.FieldByName("Nome").AsString());
  const Currency comissao = dm_.CadFunc.FieldByName("Comissao").AsCurrency();
  // As in the customer search, a negative commission becomes zero.
  venda.FieldByName("ComissaoVendedor").SetAsCurrency(comissao > Currency() ? comissao : Currency());
  DBEditComissao->setText(venda.FieldByName("ComissaoVendedor").AsString());
}

void TFrmIndicaVend::Button1Click() {
  TADOQuery &venda = dm_.Venda;
  if (DBGrid1->currentRow() < 0) {
    // With no line selected, Ok returns to the dialog to choose one; any other answer goes on
    // without a salesperson being chosen.
    if (Ask("Quer indicar um vendedor para finalizar a venda?", DialogFlags::OkCancel, DialogFlags::IconWarning) ==
        DialogResult::Ok)
      return;
  }
  if (venda.Active() && !venda.IsEmpty()) {
    // A line is selected but the sale has no commission yet: choosing the line again fills in both
    // the name and the commission.
    if (venda.FieldByName("ComissaoVendedor").IsNull() && DBGrid1->currentRow() >= 0) {
      Escolher(DBGrid1->currentRow());
    }
    // Stores the pending changes and reopens the sale for editing, the state in which the other
    // methods here also leave it.
    if (Editando(venda)) venda.Post();
    venda.Edit();
  }
  accept();
}

// The global pointer is cleared only if it names this window, so the destruction of an older one
// does not lose a newer one.
TFrmBuscaClienteVendas::~TFrmBuscaClienteVendas() {
  if (FrmBuscaClienteVendas == this) FrmBuscaClienteVendas = nullptr;
}

TFrmPendentes::~TFrmPendentes() {
  // Once this is null, SpeedButton10Click creates the list anew and does not use a destroyed
  // window.
  if (FrmPendentes == this) FrmPendentes = nullptr;
}
