// The alert windows, the idle sale window and the sale picker.
#include "app/frm_alerta.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QScrollBar>
#include <QTest>

#include "app/frm_seleciona_venda.h"
#include "app/tela_fundo.h"
#include "data/dm1.h"
#include "platform/program_files.h"
#include "sale_fixture.h"

namespace {

// Checks the windows that stand around a sale: alerts that must outlast a scanner's Enter, the
// idle window between two sales, and the list that picks a sale. The idle window's tests queue a
// handler that types into it, then call the sale screen, which shows the window and afterwards
// takes over its code. That hand-over may come later, from the event loop, so those tests wait for
// its effect before reading the sale.
class JanelasTest : public SaleTest {};

TEST_F(JanelasTest, AScannersEnterLeavesTheAlertsOpen) {
  // Declared before the alert, which is given its address, so the label is destroyed after it.
  QLabel qtd("5");
  TFrmAlerta alerta(&qtd);
  alerta.show();
  EXPECT_EQ(qtd.text(), "1") << "showing sets the default quantity back to 1";
  // Scanners commonly end a code with Enter, and in a QDialog Enter normally presses the default
  // button. The key is tried both in the field and on the button, and neither may close the alert.
  QTest::keyClick(alerta.Edit1, Qt::Key_Return);
  QTest::keyClick(alerta.Button1, Qt::Key_Return);
  EXPECT_TRUE(alerta.isVisible());
  QTest::keyClick(alerta.Edit1, Qt::Key_Escape);
  EXPECT_FALSE(alerta.isVisible());

  TFrmAlerta2 zerado;
  zerado.show();
  QTest::keyClick(zerado.Button1, Qt::Key_Return);
  EXPECT_TRUE(zerado.isVisible());
  QTest::mouseClick(zerado.Button1, Qt::LeftButton);
  EXPECT_FALSE(zerado.isVisible());
}

// Drives the idle window: types `codigo`, then presses `tecla` or clicks the logo.
std::function<int(QDialog &)> TelaFundo(const QString &codigo, int tecla) {
  // Captured by value, because the handler runs after this function has returned.
  return [=](QDialog &d) {
    auto *tela = qobject_cast<TTelaFundo *>(&d);
    EXPECT_NE(tela, nullptr);
    if (!tela) return int(QDialog::Rejected);
    tela->show();
    QTest::keyClicks(tela->EdtCodigo, codigo);
    // A tecla of 0 stands for the click on the logo.
    if (tecla)
      QTest::keyClick(tela->EdtCodigo, Qt::Key(tecla));
    else
      QTest::mouseClick(tela->ImageBrivo, Qt::LeftButton);
    return tela->result();
  };
}

TEST_F(JanelasTest, TheIdleWindowStartsTheNextSale) {
  // The mask is laid over the label read below: 2 123400123457 splits into 2, product code 1234,
  // 0, the figures 012345 and the check digit 7. The line becomes 12,345 at 10, which is 123,45.
  WriteValueFile("EAN.txt", "2CCCC0TTTTTTDV");
  Produto("REFRIGERANTE", "7891000100103", "55", "5.50");
  Produto("QUEIJO KG", "", "1234", "10.00");
  Vender();
  TSaleMenu &m = Tela();
  m.ComTelaFundo = true;
  struct {
    const char *nome, *codigo;
    int tecla;
    QStringList itens;
    const char *campo;
  } casos[] = {
      {"a code is added to the new sale", "55", Qt::Key_Return, {"REFRIGERANTE|1|5,5|5,5"}, ""},
      {"a scale label is split and added", "2123400123457", Qt::Key_Return, {"QUEIJO KG|12,345|10|123,45"}, ""},
      {"Esc only opens the sale", "55", Qt::Key_Escape, {}, ""},
      {"a click hands the code over without a look-up", "55", 0, {}, "55"},
  };
  for (const auto &c : casos) {
    // The new sale is recognised by a number different from this one.
    int anterior = Venda();
    // The idle window stands between sales: the one before was received.
    Executar("update Venda set Transmitido = 'Não' where Codigo = :PAR1", {anterior});
    QueueModal(TelaFundo(c.codigo, c.tecla));
    m.MostrarTelaFundo();
    // The hand-over runs once the sale screen is active again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Venda() != anterior; }, 3000)) << c.nome;
    QCoreApplication::processEvents();
    EXPECT_EQ(Itens(), c.itens) << c.nome;
    // After the click the code sits in the field with no item added; in the other cases the field
    // ends empty.
    EXPECT_EQ(m.DBEdit6->text(), c.campo) << c.nome;
  }
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
}

// A first start as the README tells it: log in, Ctrl+A opens the till from the idle window, codes go into its
// first sale. With the till open already, Ctrl+A there only warns and starts the next sale.
TEST_F(JanelasTest, CtrlAOnTheIdleWindowOpensTheTillAndItsFirstSale) {
  Produto("REFRIGERANTE", "7891000100103", "55", "5.50");
  TSaleMenu &m = Tela();
  m.ComTelaFundo = true;
  auto ctrlA = [](QDialog &d) {
    auto *tela = qobject_cast<TTelaFundo *>(&d);
    EXPECT_NE(tela, nullptr);
    if (!tela) return int(QDialog::Rejected);
    tela->show();
    QTest::keyClick(tela->EdtCodigo, Qt::Key_A, Qt::ControlModifier);
    return tela->result();
  };
  // The answers are queued in the order the start asks for them: login, the warning, the idle
  // window, the opening value and the question about printing. A change in that order would hand
  // an answer to the wrong question.
  QueueModal(Login("ADMIN", adminSenha));
  Ok();  // the first show's new sale: "Caixa não aberto"
  QueueModal(ctrlA);
  dialogs.QueueInput("50,00");
  dialogs.QueueAnswer(2);  // "Deseja imprimir a abertura?": Cancel
  m.FormShow();
  EXPECT_EQ(Mensagens(), (QStringList{"Caixa não aberto", "Digite o valor do início do movimento",
                                      "Deseja imprimir a abertura?"}));
  EXPECT_EQ(Linhas("select Valor, Status, Usuario from AberturaCaixa"), QStringList{"50|Aberto|ADMIN"});
  const int primeira = Venda();
  ASSERT_NE(primeira, 0);

  dialogs.ClearAsked();
  Ok();
  QueueModal(ctrlA);
  m.MostrarTelaFundo();
  EXPECT_EQ(Mensagens(), QStringList{"Você deve finalizar o movimento antes de iniciar novamente"});
  // The warning leaves the first opening as it was and adds no second one.
  EXPECT_EQ(Linhas("select count(*) from AberturaCaixa"), QStringList{"1"});
  const int segunda = Venda();
  EXPECT_NE(segunda, primeira);

  m.show();
  m.activateWindow();
  // With the reader mode on, a typed code becomes an item at once; the manual mode tested further
  // down stops at the quantity.
  m.CHLeitor->setChecked(true);
  dialogs.ClearAsked();
  Digitar("55");
  EXPECT_EQ(Itens(), QStringList{"REFRIGERANTE|1|5,5|5,5"});
  EXPECT_EQ(Venda(), segunda);
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
}

TEST_F(JanelasTest, TheIdleWindowShowsItsBuiltInPictures) {
  TTelaFundo tela;
  for (QLabel *imagem : {tela.ImageFundo, tela.ImageBrivo}) {
    EXPECT_FALSE(imagem->pixmap().isNull()) << imagem->objectName().toStdString();
    EXPECT_TRUE(imagem->text().isEmpty()) << imagem->objectName().toStdString();
  }
  EXPECT_GE(tela.ImageFundo->pixmap().width(), 640);
}

// The word of a sale given back after a cut is the longest the idle window shows: it wraps within a till's screen.
TEST_F(JanelasTest, TheIdleWindowsWordOfASaleGivenBackFitsATillsScreen) {
  TTelaFundo tela;
  tela.VendaRetomada(5, "Venda 5 retomada: tem o número de NFC-e 2 reservado e o pagamento não foi finalizado: "
                        "pressione ESC e então F7 para finalizá-la.");
  tela.show();
  QCoreApplication::processEvents();
  EXPECT_LE(tela.minimumSizeHint().width(), 1366);
  EXPECT_LE(tela.sizeHint().width(), 1366);
  EXPECT_LE(tela.Label1->width(), 1366);
  // A wrapped label can be narrow enough and still cut its last lines, so its height is checked
  // against what the text needs at that width.
  EXPECT_GE(tela.Label1->height(), tela.Label1->heightForWidth(tela.Label1->width()));
}

TEST_F(JanelasTest, InManualModeACodeTypedOnTheIdleWindowWaitsInTheQuantityField) {
  Produto("REFRIGERANTE", "7891000100103", "55", "5.50");
  Vender();
  TSaleMenu &m = Tela();
  m.ComTelaFundo = true;
  m.CHLeitor->setChecked(false);
  int ativacoes = 0;
  // Counts real activations of the sale screen and returns false, so each event still reaches it.
  struct Contador : QObject {
    int &n;
    explicit Contador(int &c) : n(c) {}
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::WindowActivate) ++n;
      return false;
    }
  } contador(ativacoes);
  m.installEventFilter(&contador);
  const int anterior = Venda();
  QueueModal(TelaFundo("55", Qt::Key_Return));
  m.MostrarTelaFundo();
  // Closing the idle window activates the sale screen for real; the code is there after it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ativacoes > 0 && !m.DBEdit7->text().isEmpty(); }, 900));
  // A little more time for late events, which could still move the focus or change the fields
  // checked below.
  QTest::qWait(50);
  m.removeEventFilter(&contador);
  EXPECT_GT(ativacoes, 0);
  EXPECT_NE(Venda(), anterior);
  EXPECT_EQ(m.DBEdit6->text(), "55");
  EXPECT_EQ(m.DBEdit7->text(), "REFRIGERANTE");
  EXPECT_EQ(m.DBEdit8->text(), "1");
  EXPECT_EQ(m.focusWidget(), m.DBEdit8) << "the quantity field has the window's focus";
  EXPECT_TRUE(Itens().isEmpty()) << "the quantity is still to be confirmed";
}

TEST_F(JanelasTest, ThePickerLeavesTheSalesOnTheChosenRowHoweverItCloses) {
  Vender();
  // Together with the sale already begun this makes at least three, so the second row, the one
  // chosen, is not the last.
  Tela().inserirClick();
  Tela().inserirClick();
  TADOQuery &vendas = DM().Venda;
  DM().AbrirVendasDoDia(QDate::currentDate());
  ASSERT_GE(vendas.RecordCount(), 3);
  struct {
    const char *nome;
    bool duploClique;
  } casos[] = {{"a double click", true}, {"the close button", false}};
  for (const auto &c : casos) {
    // Starts each case away from the row to be chosen, so a picker that left the query alone would
    // fail.
    vendas.Last();
    TFrmSelecionaVenda picker(vendas);
    picker.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(picker.DBGrid1->rowCount(), vendas.RecordCount());
    EXPECT_EQ(picker.DBGrid1->horizontalScrollBar()->maximum(), 0) << "every column in view";
    picker.DBGrid1->setCurrentCell(1, 0);
    if (c.duploClique) {
      QRect r = picker.DBGrid1->visualItemRect(picker.DBGrid1->item(1, 0));
      QTest::mouseClick(picker.DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
      QTest::mouseDClick(picker.DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
    } else {
      picker.close();
    }
    EXPECT_FALSE(picker.isVisible()) << c.nome;
    // The grid counts rows from 0 and RecNo from 1, so row 1 of the grid is record 2.
    EXPECT_EQ(vendas.RecNo(), 2) << c.nome;
  }
}

}  // namespace
