// The sale tests' shop and drivers.
#include "sale_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/frm_busca_cliente.h"
#include "app/frm_ean.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/currency_variant.h"

// The screen goes before EAN. Left to the member's own destruction, it would go after it.
SaleTest::~SaleTest() {
  tela.reset();
  delete EAN;
}

// Built on first use, so a test can prepare the database before the screen exists. Later calls
// return the same screen.
TSaleMenu &SaleTest::Tela() {
  if (!tela) tela = std::make_unique<TSaleMenu>(DM());
  return *tela;
}

// The open shift is inserted before FormShow, which looks for it. A failed ASSERT leaves only this
// method, not the test that called it.
void SaleTest::Vender(const QString &usuario) {
  TSaleMenu &m = Tela();
  Executar("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 0, 'Aberto', :PAR2)",
           {QDateTime::currentDateTime(), usuario});
  // Locate also moves Usuario to the operator's row, which the FieldByName calls below read.
  ASSERT_TRUE(DM().Usuario.Locate("Usuario", usuario));
  m.DefinirOperador(usuario, DM().Usuario.FieldByName("vendedor").AsString(),
                    DM().Usuario.FieldByName("Filial").AsString());
  Ok();  // the shift found open at the first show
  m.FormShow();
  m.show();
  m.activateWindow();
  m.CHLeitor->setChecked(true);
  // Drops what the opening itself recorded, so a test sees only the messages and calls it causes.
  dialogs.ClearAsked();
  m.Chamadas.clear();
}

// preco and estoque need a decimal dot, as in "5.00"; the parse result is dereferenced unchecked.
// The key is read back as the highest Indice.
int SaleTest::Produto(const QString &descricao, const QString &barras, const QString &codAp1, const QString &preco,
                      const QString &estoque) {
  Executar(
      "insert into Cad_prod (Descricao, CodBarras, CodAp1, PrecoVendaVarR, QtdEstoque, TipoProduto, Endereco) "
      "values (:PAR1, :PAR2, :PAR3, :PAR4, :PAR5, 'Produto', '')",
      {descricao, barras, codAp1, CurrencyVariant(*Currency::ParseDot(preco.toStdString())),
       CurrencyVariant(*Currency::ParseDot(estoque.toStdString()))});
  return DM().Database.ExecuteScalar("select max(Indice) from Cad_prod").toInt();
}

// indice is appended last to match :PAR9, the last placeholder, so params must hold exactly the
// values that atribuicoes names, in order.
void SaleTest::AlterarProduto(int indice, const QString &atribuicoes, const QVariantList &params) {
  QVariantList todos = params;
  todos << indice;
  Executar("update Cad_prod set " + atribuicoes + " where Indice = :PAR9", todos);
}

void SaleTest::Parametros(const QString &atribuicoes) {
  Executar("update parametro set " + atribuicoes);
  // The open table still holds the old row; reopening it brings in the update.
  DM().TabParametros.Close();
  DM().TabParametros.Open();
}

void SaleTest::Digitar(const QString &codigo) {
  QTest::keyClicks(Tela().DBEdit6, codigo);
  QTest::keyClick(Tela().DBEdit6, Qt::Key_Return);
}

QStringList SaleTest::Itens() {
  return Linhas("select Descricao, Quant, ValorUnit, ValorTotal from VendaDados where CodigoVenda = " +
                QString::number(Venda()) + " order by CodigoItem");
}

// Both records are emptied before the key, so the checks cover F7 alone.
void SaleTest::ReceberComF7(int venda) {
  TSaleMenu &m = Tela();
  m.Chamadas.clear();
  dialogs.ClearAsked();
  QTest::keyClick(&m, Qt::Key_F7);
  EXPECT_EQ(Mensagens(), QStringList{}) << "not \"Comanda já finalizada\" nor any other";
  EXPECT_EQ(m.Chamadas, QStringList{"TrocoClick"});
  EXPECT_EQ(Venda(), venda) << "the payment screen gets this sale";
}

// Only queues the answer, so call it before the action that opens the alert. nome is captured by
// value because the lambda runs later.
void SaleTest::EsperarAlerta(const QString &nome) {
  QueueModal([nome](QDialog &d) {
    EXPECT_EQ(d.objectName(), nome);
    return int(QDialog::Accepted);
  });
}

// The cast is unchecked: the next modal window has to be the customer search. passos must leave
// its result in the dialog, since that becomes the modal's answer.
void SaleTest::NaBuscaDeClientes(std::function<void(TFrmBuscaClienteVendas &)> passos) {
  QueueModal([passos](QDialog &d) {
    auto &b = static_cast<TFrmBuscaClienteVendas &>(d);
    b.show();
    passos(b);
    const int r = b.result();
    b.hide();
    return r;
  });
}
