// Exchanges: the credit on the sale's discount, removal, amounts with thousands, import of the sale's items,
// and the returned goods and their materials back in stock.
#include "app/frm_trocas.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "data/dm1.h"
#include "platform/db/currency_variant.h"
#include "platform/gui/scripted_dialogs.h"
#include "sale_fixture.h"

namespace {

// The boxes as a real modal box shows them: it takes the active window's focus while it is open and gives it back as
// it closes, the answers and the questions those of the scripted service. A box that comes back on its own focus
// change would be shown for ever: past the fifth, the boxes take the focus no more, so the test ends and counts them.
class TCaixaQueTomaOFoco : public DialogService {
 public:
  explicit TCaixaQueTomaOFoco(ScriptedDialogs &respostas) : respostas_(respostas) { SetDialogs(this); }
  ~TCaixaQueTomaOFoco() override { SetDialogs(&respostas_); }
  int MessageBox(const QString &text, const QString &caption, int flags) override {
    QWidget *janela = QApplication::activeWindow();
    if (!janela || ++abertas_ > 5) return respostas_.MessageBox(text, caption, flags);
    QWidget caixa;
    auto *ok = new QPushButton("OK", &caixa);
    caixa.show();
    QApplication::setActiveWindow(&caixa);
    ok->setFocus();
    const int r = respostas_.MessageBox(text, caption, flags);
    caixa.hide();
    QApplication::setActiveWindow(janela);
    return r;
  }
  bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password) override {
    return respostas_.InputQuery(caption, prompt, value, password);
  }

 private:
  ScriptedDialogs &respostas_;
  int abertas_ = 0;
};

class TrocasTest : public SaleTest {
 protected:
  // Shown and active, so focus changes reach the boxes as the operator's would.
  static void Mostrar(QWidget &w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  }
  QString DaVenda(const QString &colunas) {
    QStringList l = Linhas("select " + colunas + " from Venda where Codigo = " + QString::number(Venda()));
    return l.isEmpty() ? QString() : l.first();
  }
  // Types the code, leaves it, and records the exchange with this quantity and unit price.
  void Trocar(TFormTrocasProdutos &w, const QString &codigo, const QString &quant, const QString &unit) {
    w.EdtCodigo->setFocus();
    QTest::keyClicks(w.EdtCodigo, codigo);
    QTest::keyClick(w.EdtCodigo, Qt::Key_Return);  // found: on to the reason
    w.CBMotivo->setCurrentText("Produto com defeito");
    w.EdtQuant->setFocus();
    w.EdtQuant->setText(quant);
    w.EdtUnit->setFocus();
    w.EdtUnit->setText(unit);
    w.EdtTotal->setFocus();  // entering the total computes it
    QTest::keyClick(w.EdtTotal, Qt::Key_Return);
  }
};

TEST_F(TrocasTest, TwoExchangesRaiseTheDiscountAndRemovingTheFirstLowersIt) {
  Vender();
  const int arroz = Produto("ARROZ", "7891", "", "10.00");
  Produto("FEIJÃO", "7892", "", "5.50");
  DM().Venda.Edit();
  DM().Venda.FieldByName("Cliente").SetAsString("MARIA");
  DM().Venda.Post();
  TFormTrocasProdutos w(Tela());
  Mostrar(w);
  Trocar(w, QString::number(arroz), "1", "10,00");
  EXPECT_EQ(w.EdtDescricao->text(), "");  // the boxes were emptied for the next one
  Trocar(w, "7892", "1", "5,50");
  EXPECT_EQ(Linhas("select Produto, Cliente, Qtd, Unit, Valor, NumVenda from Trocas order by ID"),
            (QStringList{"ARROZ|MARIA Produto com defeito|1|10|10|" + QString::number(Venda()),
                         "FEIJÃO|MARIA Produto com defeito|1|5,5|5,5|" + QString::number(Venda())}));
  EXPECT_EQ(DaVenda("DescontoReal"), "15,5");
  EXPECT_EQ(Tela().Desc->text(), "15,50");
  EXPECT_EQ(w.DBGrid1->rowCount(), 2);
  w.DBGrid1->setCurrentCell(0, 0);
  QTest::mouseClick(w.Button1, Qt::LeftButton);
  EXPECT_EQ(DaVenda("DescontoReal"), "5,5");
  EXPECT_EQ(Linhas("select Produto from Trocas"), QStringList{"FEIJÃO"});
}

TEST_F(TrocasTest, AmountsShownWithThousandsAreReadBackAndABarcodeWinsOverAnIndice) {
  Vender();
  const int tv = Produto("TELEVISOR", "", "", "1000.00");
  Produto("CABO", QString::number(tv), "", "20.00");  // a barcode equal to the television's Indice
  TFormTrocasProdutos w(Tela());
  Mostrar(w);
  w.EdtCodigo->setFocus();
  QTest::keyClicks(w.EdtCodigo, QString::number(tv));
  w.EdtQuant->setFocus();
  EXPECT_EQ(w.EdtDescricao->text(), "CABO");
  const int so = Produto("SOFÁ", "", "", "1000.00");
  w.EdtCodigo->setFocus();
  QTest::keyClicks(w.EdtCodigo, QString::number(so));
  w.EdtQuant->setFocus();
  EXPECT_EQ(w.EdtUnit->text(), "1.000,00");
  w.EdtUnit->setFocus();
  w.EdtTotal->setFocus();
  EXPECT_EQ(w.EdtTotal->text(), "1.000,00");
  QTest::mouseClick(w.OK, Qt::LeftButton);
  EXPECT_EQ(Linhas("select Produto, Unit, Valor from Trocas"), QStringList{"SOFÁ|1000|1000"});
  EXPECT_EQ(DaVenda("DescontoReal"), "1000");
}

TEST_F(TrocasTest, ImportingTheSaleRecordsEveryItemWithoutRecomputingAndAsksForAReasonFirst) {
  Vender();
  Produto("A", "1001", "", "2.00");
  Produto("B", "1002", "", "3.00");
  Produto("C", "1003", "", "1500.00");
  for (const char *c : {"1001", "1002", "1003"}) Digitar(c);
  ASSERT_EQ(Itens().size(), 3);
  const QString total = DaVenda("TotalGeral");
  TFormTrocasProdutos w(Tela());
  Mostrar(w);
  dialogs.QueueAnswer(DialogResult::Ok);
  Ok();
  QTest::mouseClick(w.Button3, Qt::LeftButton);
  EXPECT_EQ(Mensagens().last(), "Escolha o motivo para a troca antes de importar os produtos");
  EXPECT_TRUE(Linhas("select * from Trocas").isEmpty());
  w.CBMotivo->setCurrentText("Outros problemas");
  dialogs.QueueAnswer(DialogResult::Ok);
  QTest::mouseClick(w.Button3, Qt::LeftButton);
  EXPECT_EQ(Linhas("select Produto, Qtd, Valor from Trocas order by ID"),
            (QStringList{"A|1|2", "B|1|3", "C|1|1500"}));
  EXPECT_EQ(DaVenda("DescontoReal, TotalGeral"), "1505|" + total);
  EXPECT_EQ(Tela().Desc->text(), "1505,00");
}

// 1.000.000.000 at 1.000.000,00 is more than money holds. The box says so once, however the focus comes and goes
// around it (a real box takes the window's focus and gives it back as it closes); the window stays usable: the total
// empty, the focus on the figure typed, entering "Valor Total" saying nothing more, "Incluir" refused with the same
// words, Esc closing it; nothing written.
TEST_F(TrocasTest, AFigureMoneyCannotHoldIsSaidOnceAndTheWindowStaysUsable) {
  Produto("ANEL", "7898", "", "10.00");
  Produto("JOIA", "7899", "", "1000000.00");
  Vender();
  const QString antes = DaVenda("coalesce(DescontoReal, 0), TotalGeral");
  struct Caso {
    const char *nome, *codigo;
    bool digitaUnit;  // the unit typed over the product's price
    Qt::Key saida;    // the key that leaves the last box typed
    const char *digitado;
  } casos[] = {
      {"Tab out of \"Valor Unit.\" typed", "7898", true, Qt::Key_Tab, "EdtUnit"},
      {"Enter in \"Valor Unit.\" typed", "7898", true, Qt::Key_Return, "EdtUnit"},
      {"Tab out of \"Quant.\" at the product's price", "7899", false, Qt::Key_Tab, "EdtQuant"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    TFormTrocasProdutos w(Tela());
    Mostrar(w);
    TCaixaQueTomaOFoco caixas(dialogs);
    w.EdtCodigo->setFocus();
    QTest::keyClicks(w.EdtCodigo, c.codigo);
    QTest::keyClick(w.EdtCodigo, Qt::Key_Return);
    w.CBMotivo->setCurrentText("Produto com defeito");
    QTest::keyClick(w.CBMotivo, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), w.EdtQuant);
    w.EdtQuant->selectAll();
    QTest::keyClicks(w.EdtQuant, "1.000.000.000");
    dialogs.ClearAsked();
    Ok();
    if (c.digitaUnit) {
      QTest::keyClick(w.EdtQuant, Qt::Key_Return);
      w.EdtUnit->selectAll();
      QTest::keyClicks(w.EdtUnit, "1.000.000");
      QTest::keyClick(w.EdtUnit, c.saida);
    } else {
      QTest::keyClick(w.EdtQuant, c.saida);
    }
    EXPECT_EQ(Mensagens(), QStringList{"Valor fora do limite"});
    EXPECT_EQ(w.EdtTotal->text(), "");
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), c.digitado);

    dialogs.ClearAsked();
    QTest::mouseClick(w.EdtTotal, Qt::LeftButton);  // entering "Valor Total"
    EXPECT_EQ(QApplication::focusWidget(), w.EdtTotal);
    EXPECT_EQ(Mensagens(), QStringList{});
    EXPECT_EQ(w.EdtTotal->text(), "");

    Ok();
    QTest::mouseClick(w.OK, Qt::LeftButton);  // "Incluir"
    EXPECT_EQ(Mensagens(), QStringList{"Valor fora do limite"});
    EXPECT_TRUE(Linhas("select * from Trocas").isEmpty());
    EXPECT_EQ(DaVenda("coalesce(DescontoReal, 0), TotalGeral"), antes);
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
  }
}

TEST_F(TrocasTest, ReturnedGoodsAndTheirMaterialsComeBackByTheQuantityReturned) {
  Vender();
  const int lanche = Produto("LANCHE", "", "", "10.00", "0");
  const int pao = Produto("PÃO", "", "", "1.00", "0");
  Executar("update Cad_prod set QuantFilial01 = QtdEstoque");
  Executar("insert into CadAtacadoDados (CodigoItem, Descricao, Quant, Tipo) values (:PAR1, 'PÃO', 2, 'Matéria')",
           {lanche});
  Executar("insert into Trocas (NumVenda, Produto, Qtd, Unit, Valor) values (:PAR1, 'LANCHE', 3, 10, 30)", {Venda()});
  Tela().EstoqueClick();
  EXPECT_EQ(Linhas("select Indice, QuantFilial01, QtdEstoque from Cad_prod where Indice in (" + QString::number(lanche) +
                   "," + QString::number(pao) + ") order by Indice"),
            (QStringList{QString::number(lanche) + "|3|3", QString::number(pao) + "|6|6"}));
}

TEST_F(TrocasTest, ALongDescriptionShowsWholeFromItsFirstLetter) {
  TEstiloDoCaixa estilo;
  Vender();
  const QString descricao = "REFRIGERANTE TOLERANTE LATA 350ML";
  Produto(descricao, "7893", "", "4.50");
  TFormTrocasProdutos w(Tela());
  Mostrar(w);
  w.EdtCodigo->setFocus();
  QTest::keyClicks(w.EdtCodigo, "7893");
  w.EdtQuant->setFocus();
  ASSERT_EQ(w.EdtDescricao->text(), descricao);
  EXPECT_EQ(w.EdtDescricao->cursorPosition(), 0);
  const int margens = w.EdtDescricao->sizeHint().width() - w.EdtDescricao->fontMetrics().horizontalAdvance(QString(17, 'x'));
  EXPECT_GE(w.EdtDescricao->width() - margens, w.EdtDescricao->fontMetrics().horizontalAdvance(descricao));
}

}  // namespace
