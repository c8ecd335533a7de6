// The pre-sale window and the receipt header window of the sale screen's options.
#include "app/frm_prevenda.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/frm_menu.h"
#include "app/grade.h"
#include "app/sale_state.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/sql_dialect.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"

TFrmImpresso *FrmImpresso = nullptr;

namespace {
const QStringList Colunas = {"Codigo", "Cliente", "Data", "TotalGeral", "Vendedor", "Observacao"};

// The condition naming the list's current pre-sale as the list showed it: still "Rascunho", nothing of its payment
// written, no NFC-e number, and not imported by another till since (an import writes its operator and its time,
// read back to the second whatever form the column keeps it in). Its values are appended to `params`.
QString ComoListada(TADOConnection &db, TADOQuery &lista, QVariantList &params) {
  QString condicao = " and Status = 'Rascunho'" + CondicaoAguardaPagamento(db) + CondicaoSemNumeroNemDocumento() +
                     " and coalesce(QuemAtende, '') =:QUEM";
  params << lista.FieldByName("QuemAtende").AsString();
  TField data = lista.FieldByName("Data");
  if (data.IsNull()) return condicao + " and Data is null";
  const QDateTime lida = data.AsDateTime();
  params << lida.addSecs(-1) << lida.addSecs(1);
  return condicao + " and Data >=:DE and Data <=:ATE";
}

template <class F>
void Seguro(F &&f) {
  try {
    f();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}
}  // namespace

TFrmPrevenda::TFrmPrevenda(TFrmMenu &menu, QWidget *parent)
    : QDialog(parent), menu_(menu), lista_(new TADOQuery(&menu.DM().Database, "ADOPrevenda")) {
  setObjectName("FrmPrevenda");
  setWindowTitle("Importar pré-venda");
  auto *l = new QVBoxLayout(this);
  DBGrid1 = NovaGrade(Colunas, this, "DBGrid1");
  l->addWidget(DBGrid1, 1);
  auto *b = new QHBoxLayout;
  Button1 = new QPushButton("Importar ", this);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("Cancelar", this);
  Button2->setObjectName("Button2");
  Button3 = new QPushButton("Limpar Pré-vendas", this);
  Button3->setObjectName("Button3");
  for (QPushButton *p : {Button1, Button2, Button3}) {
    p->setAutoDefault(false);
    b->addWidget(p);
  }
  l->addLayout(b);
  resize(800, 420);
  connect(Button1, &QPushButton::clicked, this, [this] { Seguro([this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button3, &QPushButton::clicked, this, [this] { Seguro([this] { Button3Click(); }); });
  Carregar();
}

TFrmPrevenda::~TFrmPrevenda() { delete lista_; }

void TFrmPrevenda::Carregar() {
  TDM1::Reopen(*lista_, "Select * from Venda where Status like :PAR1" + LikeEscapeClause(), {EscapeLike("Rascunho")});
  PreencherGrade(DBGrid1, *lista_, Colunas, {"TotalGeral"});
  if (!lista_->IsEmpty() && DBGrid1->currentRow() < 0) DBGrid1->setCurrentCell(0, 0);
}

void TFrmPrevenda::Button1Click() {
  if (lista_->IsEmpty()) {
    ShowWarning("Você deve possuir alguma pré-venda para importar");
    return;
  }
  SeguirGrade(DBGrid1, *lista_);
  TDM1 &dm = menu_.DM();
  const int codigo = lista_->FieldByName("Codigo").AsInteger();
  if (menu_.FicaNaVendaComNota(codigo)) {
    reject();
    return;
  }
  QVariantList params = {QDateTime::currentDateTime(), menu_.Operador(), codigo};
  const QString condicao = ComoListada(dm.Database, *lista_, params);
  if (dm.Database.Execute("update Venda set Data =:PAR1, QuemAtende =:PAR2 where Codigo =:PAR3" + condicao, params) ==
      0) {
    // Another till imported, received or deleted it: the screen keeps its sale and the list shows them as they are.
    ShowError(RecusaDaVenda(dm.Database, codigo));
    Carregar();
    return;
  }
  TDM1::Reopen(dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
  menu_.TomarVendaNaTela(codigo);
  menu_.SQL();
  menu_.CalcularClick();
  // Made the sale in progress again: the next code joins it, though a pre-sale's status would open a new sale.
  menu_.LBVerifica->setText("1");
  accept();
}

void TFrmPrevenda::Button3Click() {
  if (Ask("*************** A T E N Ç Ã O ***************\n\nEssa ação excluirá TODAS AS VENDAS EM RASCUNHO.\n\n"
          "Deseja Continuar???",
          DialogFlags::OkCancel, DialogFlags::IconWarning) != DialogResult::Ok)
    return;
  // Deleting every pre-sale is a deletion like any other: the right, or an approval.
  if (!menu_.PermissaoConcedida(TPermissao::ExcluirLimpar, "Senha incorreta ou usuário não tem permissão"))
    return;
  // The pre-sale imported as the sale on screen is that sale now: deleting it would leave the screen on a
  // sale that no longer exists. The history says so.
  const int naTela = menu_.CodigoVendaAtual();
  bool manteve = false;
  for (lista_->First(); !lista_->Eof() && !manteve; lista_->Next())
    manteve = naTela != 0 && lista_->FieldByName("Codigo").AsInteger() == naTela;
  QString historico = "O USUÁRIO: " + menu_.Operador() + " EXCLUIU TODAS AS VENDAS EM RASCUNHO";
  if (manteve) historico += ", EXCETO A " + QString::number(naTela) + ", QUE ESTÁ NA TELA";
  menu_.GravarHistorico(historico);
  // Each pre-sale goes only as the list showed it: one another till imported or received since stays.
  TADOConnection &db = menu_.DM().Database;
  QStringList mudaram;
  for (lista_->First(); !lista_->Eof(); lista_->Next()) {
    const int codigo = lista_->FieldByName("Codigo").AsInteger();
    if (codigo == naTela) continue;
    QVariantList params = {codigo};
    const QString condicao = ComoListada(db, *lista_, params);
    if (db.Execute("delete from Venda where Codigo =:PAR1" + condicao, params) == 0)
      mudaram << RecusaDaVenda(db, codigo);
  }
  if (manteve) ShowInformation("A pré-venda " + QString::number(naTela) + " está na tela e não foi excluída.");
  if (!mudaram.isEmpty()) ShowWarning(mudaram.join("\n"));
  accept();
}

// ---------------------------------------------------------------- receipt header

TFrmImpresso::TFrmImpresso(TDM1 &dm, QWidget *parent) : QDialog(parent), dm_(dm) {
  setObjectName("FrmImpresso");
  setWindowTitle("Configurar Impresso");
  auto *l = new QVBoxLayout(this);
  auto *f = new QFormLayout;
  for (int i = 0; i < 17; ++i) {
    Linha[i] = new QLineEdit(this);
    Linha[i]->setObjectName(QString("DBEdit%1").arg(i + 1));
    Linha[i]->setMaxLength(40);
    f->addRow(QString("Linha%1").arg(i + 1, 2, 10, QChar('0')), Linha[i]);
  }
  l->addLayout(f);
  auto *b = new QHBoxLayout;
  BtnGravar = new QPushButton("Gravar", this);
  BtnGravar->setObjectName("BtnGravar");
  BtnCancelar = new QPushButton("Cancelar", this);
  BtnCancelar->setObjectName("BtnCancelar");
  b->addWidget(BtnGravar);
  b->addWidget(BtnCancelar);
  l->addLayout(b);
  connect(BtnGravar, &QPushButton::clicked, this, [this] { Seguro([this] { Gravar(); }); });
  connect(BtnCancelar, &QPushButton::clicked, this, [this] { Seguro([this] { Cancelar(); }); });
}

void TFrmImpresso::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  Seguro([this] { Ler(); });
}

void TFrmImpresso::Ler() {
  TADOQuery &imp = dm_.Impresso;
  if (!imp.Active()) imp.Open();
  for (int i = 0; i < 17; ++i)
    Linha[i]->setText(imp.IsEmpty() ? QString() : imp.FieldByName(QString("Linha%1").arg(i + 1)).AsString());
}

void TFrmImpresso::Gravar() {
  TADOQuery &imp = dm_.Impresso;
  if (!imp.Active()) imp.Open();
  imp.Edit();
  for (int i = 0; i < 17; ++i) imp.FieldByName(QString("Linha%1").arg(i + 1)).SetAsString(Linha[i]->text());
  imp.Post();
}

void TFrmImpresso::Cancelar() { Ler(); }

TFrmImpresso::~TFrmImpresso() {
  if (FrmImpresso == this) FrmImpresso = nullptr;
}
