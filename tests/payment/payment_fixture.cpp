// The payment tests' shop and sale.
#include "payment_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "data/dm1.h"
#include "data/sale_total.h"
#include "payment/frm_troco.h"
#include "platform/db/currency_variant.h"

// Stands up a shop, its tills and a sale for payment tests by writing rows straight into the
// database and then reopening the data module's queries, because the screens work from those
// queries. The number in the current Venda row ties the sale to its items, payment rows and
// receivables, so Venda is reopened before the rest. A second till has a data module of its own
// and sees a sale once Abrir has loaded it there. The printing and dialog recorders install
// themselves as the process-wide service and step back out when destroyed.
void TMenuPagamento::SQL() {
  int codigo = DM().Venda.FieldByName("Codigo").AsInteger();
  DM().AbrirItensDaVenda(codigo);
  DM().AbrirPagamentosDaVenda(codigo);
}

// The total is rebuilt from the items, and both discounts are measured against that full sum. With
// items of 200,00, DescontoCento 10 and DescontoReal 5,00, desconto is 20,00 and TotalGeral
// becomes 175,00.
void TMenuPagamento::CalcularClick() {
  TADOQuery &venda = DM().Venda;
  const Currency s = SomaDosItensEmCentavos(DM().Database, venda.FieldByName("Codigo").AsInteger());
  venda.Edit();
  Currency pct = venda.FieldByName("DescontoCento").AsCurrency();
  // Multiplying before dividing keeps the division's rounding from being scaled up by the sum. A
  // half cent goes to the even neighbour: 5 percent of 2,50 is 0,125 and gives 0,12.
  const Currency desconto = s.Mul(pct, RoundingMode::RoundHalfEven)
                                .Div(Currency::FromInt(100), RoundingMode::RoundHalfEven)
                                .Round(2, RoundingMode::RoundHalfEven);
  venda.FieldByName("TotalGeral")
      .SetAsCurrency(s - venda.FieldByName("DescontoReal").AsCurrency() - desconto);
  venda.Post();
}

void TMenuPagamento::AutosenhaClick() {
  // The maximum is null while the Filial has no row, and numbering then starts at 1; after 41
  // comes 42. The query does not look at Data, so the count runs on from day to day.
  QVariant max = DM().Database.ExecuteScalar("select max(Senha) from autosenha where Filial =:PAR1", {Operador()});
  DM().Database.Execute("insert into autosenha (Data, Filial, Senha) values (:PAR1, :PAR2, :PAR3)",
                        {QDateTime(QDate::currentDate(), QTime(0, 0)), Operador(), max.isNull() ? 1 : max.toInt() + 1});
}

PaymentTest::PaymentTest() {
  SetImpressao(&impressao);
  // Cash without a fiscal code of its own, so that only the cases that want an NFC-e ask for one.
  Executar("update TabFormas set Desconsiderar = '00' where FormaPGTO = 'DINHEIRO'");
  Executar("insert into CadCFOP (Codigo, CFOP, Financeiro) values ('5102', 'Venda', 'SIM')");
  Executar("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 0, 'Aberto', 'ADMIN')",
           {QDateTime::currentDateTime()});
  menu = std::make_unique<TMenuPagamento>(DM());
  menu->DefinirOperador("ADMIN", "ADMIN", "MATRIZ");
  DM().AbrirCaixasAbertos();
  menu->ChTroca->setChecked(true);
}

// The global printing service points at the member impressao, which dies with this object, so the
// pointer is withdrawn first.
PaymentTest::~PaymentTest() { SetImpressao(nullptr); }

int PaymentTest::NovaVenda(const QString &total, const QString &cliente,
                           const QList<std::tuple<QString, QString, QString>> &itens) {
  TDM1 &dm = DM();
  dm.Database.Execute(
      "insert into Venda (Data, Cliente, Status, TotalGeral, DescontoReal, DescontoCento, CFOP, FormaPGTO, QuemAtende) "
      "values (:PAR1, :PAR2, 'Efetuada', :PAR3, 0, 0, '5102', 'DINHEIRO', 'ADMIN')",
      {QDateTime::currentDateTime(), cliente, CurrencyVariant(*Currency::ParseBR(total.toStdString()))});
  venda = dm.Database.ExecuteScalar("select max(Codigo) from Venda").toInt();
  QList<std::tuple<QString, QString, QString>> lista = itens;
  // With no items given, one line of quantity 1 carries the whole total, so the item sum agrees
  // with TotalGeral.
  if (lista.isEmpty()) lista << std::make_tuple(QString("ARROZ TIPO 1 5KG"), QString("1"), total);
  for (const auto &[descricao, quant, valor] : lista) {
    QVariant indice = dm.Database.ExecuteScalar("select Indice from Cad_prod where Descricao =:PAR1", {descricao});
    dm.Database.Execute(
        "insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal) values "
        "(:PAR1, :PAR2, :PAR3, :PAR4, :PAR5, :PAR5)",
        {venda, indice.toString(), descricao, CurrencyVariant(*Currency::ParseBR(quant.toStdString())),
         CurrencyVariant(*Currency::ParseBR(valor.toStdString()))});
  }
  // Desconsiderar is copied into ECF here, which is how the '00' the constructor gives DINHEIRO
  // reaches the cash row of a new sale.
  dm.Database.Execute(
      "insert into pagamentos (NumVenda, FormaPGTO, Data, Valor, Tipo, ECF, QtdImpresso) select :PAR1, FormaPGTO, "
      ":PAR2, 0, Tipo, Desconsiderar, QtdImpresso from TabFormas order by FormaPGTO",
      {venda, QDateTime(QDate::currentDate(), QTime(0, 0))});
  TDM1::Reopen(dm.Venda, "Select * from Venda where Codigo =:PAR1", {venda});
  dm.AbrirPagamentosDaVenda(venda);
  dm.AbrirReceberDaVenda(venda);
  return venda;
}

std::unique_ptr<TFrmTrocoBase> PaymentTest::TelaDePagamento(bool segunda) {
  if (segunda) return std::make_unique<TFrmTroco2>(Menu());
  return std::make_unique<TFrmTroco>(Menu());
}

void PaymentTest::Pagar(const QString &forma, const QString &valor, const QString &parcelas) {
  Executar("update pagamentos set Valor = :PAR1, Parcelas = :PAR2 where NumVenda = :PAR3 and FormaPGTO = :PAR4",
           {CurrencyVariant(*Currency::ParseBR(valor.toStdString())), parcelas, venda, forma});
  DM().AbrirPagamentosDaVenda(venda);
}

QWidget *DigitarValor(TFrmTrocoBase &tela, const QString &forma, const QString &texto) {
  QTableWidget *grade = tela.DBGrid1;
  tela.activateWindow();
  QApplication::processEvents();  // the window's activation settles before the cell is typed
  int linha = -1;
  for (int i = 0; i < grade->rowCount() && linha < 0; ++i)
    if (grade->item(i, 1) && grade->item(i, 1)->text() == forma) linha = i;
  EXPECT_GE(linha, 0) << forma.toStdString();
  if (linha < 0 || texto.isEmpty()) return nullptr;
  grade->setFocus();
  grade->setCurrentCell(linha, 0);
  QTest::keyClicks(grade, texto.left(1));
  // The editor exists only once the first key has opened it, so it is looked up here and not
  // earlier. For "12,50" the grid gets "1" and the editor "2,50".
  QWidget *editor = grade->indexWidget(grade->currentIndex());
  EXPECT_NE(editor, nullptr) << "the first key opens the cell's editor";
  if (editor) QTest::keyClicks(editor, texto.mid(1));
  return editor;
}

void PagarNaTela(TFrmTrocoBase &tela, const QString &forma, const QString &valor) {
  tela.show();
  QWidget *editor = DigitarValor(tela, forma, valor);
  ASSERT_NE(editor, nullptr) << "the amount cell of " << forma.toStdString() << " takes typing";
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the editor commits once the key is done
  QTest::mouseClick(tela.BitBtn2, Qt::LeftButton);
  QTest::keyClick(&tela, Qt::Key_F4);
}

TSegundoCaixa::TSegundoCaixa(const QString &link, const QString &servidor, std::optional<TCaixaDaVenda> c)
    : dm(link, servidor), caixa(std::move(c)) {
  if (caixa) DefinirCaixaDaConexao(dm.Database, *caixa);
  menu.DefinirOperador("ADMIN", "ADMIN", "MATRIZ");
  dm.AbrirCaixasAbertos();
  menu.ChTroca->setChecked(true);
}

TSegundoCaixa::~TSegundoCaixa() {
  // The body of a destructor runs before the members go, so the connection is still there to be
  // forgotten.
  if (caixa) EsquecerCaixaDaConexao(dm.Database);
}

void TSegundoCaixa::Abrir(int codigo) {
  TDM1::Reopen(dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
  menu.SQL();
}

void TSegundoCaixa::F7() { QTest::keyClick(&menu, Qt::Key_F7); }

// The service in place is remembered before this one replaces it; the other way round, the
// questions would be passed on to this object without end.
TAoPerguntar::TAoPerguntar(QString texto, std::function<void()> passo)
    : texto_(std::move(texto)), passo_(std::move(passo)), respostas_(&Dialogs()) {
  SetDialogs(this);
}

TAoPerguntar::~TAoPerguntar() {
  if (&Dialogs() == this) SetDialogs(respostas_);
}

void TAoPerguntar::Olhar(const QString &texto) {
  if (feito_ || texto != texto_) return;
  // Marked before the step runs, because the step may itself raise the same question and would
  // otherwise start again.
  feito_ = true;
  passo_();
}

int TAoPerguntar::MessageBox(const QString &text, const QString &caption, int flags) {
  const int r = respostas_->MessageBox(text, caption, flags);
  Olhar(text);
  return r;
}

bool TAoPerguntar::InputQuery(const QString &caption, const QString &prompt, QString &value, bool password) {
  const bool r = respostas_->InputQuery(caption, prompt, value, password);
  Olhar(prompt);
  return r;
}

void TNFCeAutorizada::Emitir() {
  if (AoEmitir) AoEmitir();
  const int codigo = dm_.Venda.FieldByName("Codigo").AsInteger();
  dm_.Database.Execute("update Venda set NumNFCE =:PAR1, ChaveNFE =:PAR2, Status = 'NFCE ENVIADA' where Codigo =:PAR3",
                       {Numero, QString(44, '3'), codigo});
  ++Emitidos;
  TDM1::Reopen(dm_.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
}
