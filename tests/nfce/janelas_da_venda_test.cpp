// The windows of the sale screen that look up on its shared datasets give them all back when they close: the
// sale on screen, its items, its payments, its customer (the delivery note reads it) and a product still
// waiting for its quantity; that sale is then paid through the payment screen with its own items.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "app/sale_fixture.h"
#include "data/dm1.h"
#include "nfce/importa_nfce.h"
#include "payment/frm_troco.h"
#include "payment/handover.h"
#include "payment/payment_fixture.h"
#include "support/grid_clicks.h"

namespace {

// A page's button of the sale screen clicked, that page showing.
void Clicar(TSaleMenu &m, const char *nome) {
  QTabWidget &paginas = *m.PageControl2;
  for (int i = 0; i < paginas.count(); ++i)
    if (paginas.widget(i)->findChild<QPushButton *>(nome)) paginas.setCurrentIndex(i);
  auto *botao = paginas.currentWidget()->findChild<QPushButton *>(nome);
  ASSERT_NE(botao, nullptr) << nome;
  QTest::mouseClick(botao, Qt::LeftButton);
}

// What the sale screen reads of the shared datasets: the rows' keys, the current one last.
QString Posicao(TADOQuery &ds, const char *chave) {
  if (!ds.Active()) return "fechado";
  QStringList linhas;
  const int atual = ds.RecNo();
  for (int n = 1; n <= ds.RecordCount(); ++n) {
    ds.SetRecNo(n);
    linhas << ds.FieldByName(chave).AsString();
  }
  if (atual > 0) ds.SetRecNo(atual);
  return linhas.join(",") + " @" + (atual > 0 ? ds.FieldByName(chave).AsString() : QString());
}

struct TJanela {
  const char *nome;
  // The product typed before it waits for its quantity through the window (opened from the page "Opções").
  bool produtoEmEspera;
  // Opens the window through its control and drives it until it closes.
  void (*abrir)(TSaleMenu &m, std::function<void(std::function<int(QDialog &)>)> modal);
};

// The window's name in test listings, not its bytes.
void PrintTo(const TJanela &janela, std::ostream *os) { *os << janela.nome; }

class JanelasDaVendaTest : public SaleTest, public ::testing::WithParamInterface<TJanela> {
 protected:
  ~JanelasDaVendaTest() override {
    SetNFCe(nullptr);
    SetImpressao(nullptr);
  }

  void SetUp() override {
    SetImpressao(&impressao);
    // Cash with no fiscal code: the payment ends without an NFC-e.
    Executar("update TabFormas set Desconsiderar = '00' where FormaPGTO = 'DINHEIRO'");
    Produto("REFRIGERANTE", "7891000100103", "55", "5.50");
    const int pastel = Produto("PASTEL", "7891000100110", "56", "7.00");
    for (const char *nome : {"JOSE", "MARIA"})
      Executar("insert into Cli_fornec (Nome, RazaoSocial, Tipo, Status, Endereco) values (:PAR1, :PAR1, "
               "'Cliente', 'Ativo', :PAR2)",
               {nome, QString("RUA DE ") + nome});
    jose = Linhas("select ID from Cli_fornec where Nome = 'JOSE'").value(0);
    Vender();
    TSaleMenu &m = Tela();
    LigarNFCeAoMenu(m);
    venda = Venda();
    Digitar("55");
    Digitar("56");
    // JOSE chosen as the sale's customer, as the cashier does with F11.
    QueueModal([](QDialog &d) {
      d.show();
      auto *busca = d.findChild<QLineEdit *>("Edit1");
      QTest::keyClicks(busca, "JOSE");
      QTest::keyClick(busca, Qt::Key_Return);
      return d.result();
    });
    QTest::keyClick(&m, Qt::Key_F11);
    ASSERT_EQ(Linhas("select Cliente from Venda where Codigo = " + QString::number(venda)), QStringList{"JOSE"});
    // Another till's unpaid sale with a customer, which the work list's "Abertas" lists.
    Executar("insert into Venda (Data, Cliente, Status, QuemAtende, TotalGeral) values (:PAR1, 'MARIA', "
             "'Efetuada', 'CAIXA2', 7)",
             {QDateTime::currentDateTime()});
    outra = Linhas("select max(Codigo) from Venda").value(0).toInt();
    Executar("insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal) values "
             "(:PAR1, :PAR2, 'PASTEL', 1, 7, 7)",
             {outra, pastel});
    for (int v : {venda, outra})
      Executar("insert into pagamentos (NumVenda, FormaPGTO, Valor) values (:PAR1, 'DINHEIRO', 0)", {v});
    // "Localizar" the sale on screen: its payments read.
    dialogs.QueueInput(QString::number(venda));
    Clicar(m, "SpeedButton3");
    m.PageControl2->setCurrentIndex(0);
    // The second item chosen in the list: the one F2 deletes.
    QTest::keyClick(m.DBEdit6, Qt::Key_Down);
    dialogs.ClearAsked();
  }

  // The sale screen's datasets as the sale on screen has them: the sale, its items, payments and customer.
  std::string Estado() {
    TDM1 &d = DM();
    return QStringList{QString::number(Venda()), Posicao(d.VendaDados, "CodigoItem"), Posicao(d.TabPagamentos, "ID"),
                       Posicao(d.CadCliFornec, "ID")}
        .join(" | ")
        .toStdString();
  }

  QString jose;
  int venda = 0, outra = 0;
  TImpressaoGravada impressao;
};

TEST_P(JanelasDaVendaTest, GivesBackTheSaleItsItemsPaymentsCustomerAndTheProductWaiting) {
  const TJanela &janela = GetParam();
  TSaleMenu &m = Tela();
  const std::string antes = Estado();
  ASSERT_TRUE(QString::fromStdString(antes).contains(" @2 |") && QString::fromStdString(antes).endsWith("@" + jose))
      << antes;
  if (janela.produtoEmEspera) {
    m.CHLeitor->setChecked(false);
    Digitar("55");  // REFRIGERANTE, its quantity still to be typed
    ASSERT_EQ(m.DBEdit7->text(), "REFRIGERANTE");
  }
  janela.abrir(m, [this](std::function<int(QDialog &)> d) { QueueModal(std::move(d)); });
  EXPECT_EQ(modais.size(), 0u) << "the window was shown";

  m.PageControl2->setCurrentIndex(0);
  EXPECT_EQ(Estado(), antes);
  EXPECT_EQ(m.DBGrid1->rowCount(), 2) << "its items on screen";
  if (janela.produtoEmEspera) {
    m.DBEdit8->setFocus();
    m.DBEdit8->selectAll();
    QTest::keyClicks(m.DBEdit8, "2");
    QTest::keyClick(m.DBEdit8, Qt::Key_Return);
    EXPECT_EQ(Itens().value(2).toStdString(), "REFRIGERANTE|2|5,5|11") << "the product typed before the window";
  }
  EXPECT_EQ(Linhas("select count(*) from VendaDados where CodigoVenda = " + QString::number(outra)),
            QStringList{"1"});

  // F7 hands the sale to the payment screen, where the cashier types the cash and finishes.
  ReceberComF7(venda);
  const QString codigo = QString::number(venda);
  m.ChTroca->setChecked(true);  // no exchange slip asked for
  TFrmTroco pagamento(m);
  PagarNaTela(pagamento, "DINHEIRO", janela.produtoEmEspera ? "23,50" : "12,50");
  EXPECT_FALSE(pagamento.isVisible()) << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Linhas("select Status, Transmitido, Cliente from Venda where Codigo = " + codigo),
            QStringList{"Faturada|Não|JOSE"});
  EXPECT_EQ(Linhas("select FormaPGTO, Valor from pagamentos where Valor > 0 and NumVenda = " + codigo),
            QStringList{janela.produtoEmEspera ? "DINHEIRO|23,5" : "DINHEIRO|12,5"});
  QStringList itens = {"REFRIGERANTE|1", "PASTEL|1"};
  if (janela.produtoEmEspera) itens << "REFRIGERANTE|2";
  EXPECT_EQ(Linhas("select Descricao, Quant from VendaDados where CodigoVenda = " + codigo + " order by CodigoItem"),
            itens);
  EXPECT_EQ(Linhas("select Status from Venda where Codigo = " + QString::number(outra)), QStringList{"Efetuada"})
      << "the other till's sale is not paid";
  EXPECT_EQ(Linhas("select count(*) from VendaDados where CodigoVenda = " + QString::number(outra)),
            QStringList{"1"});
  EXPECT_GT(Venda(), venda) << "the next sale opened";
}

const TJanela kJanelas[] = {
    // The NFC-e work list: "Abertas" lists another till's unpaid sale; a click prepares it (its items, its
    // customer and its products), "Clientes" reopens the customers, and an empty filter closes the items.
    {"ImportNFCE", true,
     [](TSaleMenu &m, std::function<void(std::function<int(QDialog &)>)> modal) {
       modal([](QDialog &d) {
         d.show();
         QTest::mouseClick(d.findChild<QPushButton *>("Label41"), Qt::LeftButton);
         EXPECT_TRUE(testsupport::ClicarLinha(d.findChild<QTableWidget *>("DBGrid1"), 1, "MARIA"))
             << "the other till's sale listed";
         QTest::mouseClick(d.findChild<QPushButton *>("ButtCliente"), Qt::LeftButton);
         QTest::mouseClick(d.findChild<QRadioButton *>("Canceladas"), Qt::LeftButton);
         QTest::mouseClick(d.findChild<QPushButton *>("Label41"), Qt::LeftButton);
         QTest::keyClick(&d, Qt::Key_Escape);
         return d.result();
       });
       Clicar(m, "But");
     }},
    // The customer search given up after a search.
    {"BuscaDeClientes", false,
     [](TSaleMenu &m, std::function<void(std::function<int(QDialog &)>)> modal) {
       modal([](QDialog &d) {
         d.show();
         auto *busca = d.findChild<QLineEdit *>("Edit1");
         QTest::keyClicks(busca, "MAR");
         QTest::keyClick(busca, Qt::Key_Escape);
         return d.result();
       });
       m.PageControl2->setCurrentIndex(0);
       QTest::keyClick(&m, Qt::Key_F11);
     }},
    // The exchanges: a product's code typed, then the window closed.
    {"Trocas", true,
     [](TSaleMenu &m, std::function<void(std::function<int(QDialog &)>)> modal) {
       modal([](QDialog &d) {
         d.show();
         auto *codigo = d.findChild<QLineEdit *>("EdtCodigo");
         QTest::keyClicks(codigo, "56");
         QTest::keyClick(codigo, Qt::Key_Escape);
         return d.result();
       });
       Clicar(m, "ButTrocas");
     }},
};

INSTANTIATE_TEST_SUITE_P(Janelas, JanelasDaVendaTest, ::testing::ValuesIn(kJanelas),
                         [](const ::testing::TestParamInfo<TJanela> &i) { return std::string(i.param.nome); });

}  // namespace
