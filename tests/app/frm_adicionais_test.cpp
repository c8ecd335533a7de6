// Add-on items: the product's add-on list after an item (up to Qtd.txt picks), and the "ADICIONAIS" group
// attached to the current item with Ctrl+H.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "app/frm_adicionais.h"
#include "data/dm1.h"
#include "item_windows_fixture.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"

namespace {

// Sells items and works the two add-on windows, whose class names differ by one letter:
// TFrmAdicionais offers the list of the product just typed, TFrmAdicionail the products of a group
// for the current item. The fixture prepares a hamburger, code 70, with add-ons, so typing 70
// raises the offer. A window's handler and the answers to the messages are queued before the key
// that opens it. The results are read from the sale's items and tables, and one test also measures
// the colours drawn on the screen.
class AdicionaisTest : public ItemWindowsTest {
 protected:
  void SetUp() override {
    hamburguer = Produto("HAMBURGUER", "", "70", "20.00");
    // Three rows can be offered; the "Compra" row is there to be left out. QUEIJO EXTRA has
    // quantity 2, so that a line total differs from its unit price.
    struct {
      const char *tipo, *descricao, *produto;
      double quant, valor;
    } adicionais[] = {{"Venda", "BACON", "900", 1, 3.5},
                      {"Venda", "QUEIJO EXTRA", "901", 2, 2},
                      {"Venda", "OVO", "902", 1, 1.5},
                      {"Compra", "CAIXA", "903", 1, 9}};
    for (const auto &a : adicionais)
      Executar("insert into CadAtacadoDados (CodigoItem, Tipo, Descricao, CodigoProduto, Quant, ValorUnit) "
               "values (:PAR1, :PAR2, :PAR3, :PAR4, :PAR5, :PAR6)",
               {hamburguer, a.tipo, a.descricao, a.produto, a.quant, a.valor});
  }
  static void DuploClique(QTableWidget *grade, int linha) {
    // The rectangle is in the viewport's coordinates, which is why the mouse events go to the
    // viewport and not to the grid.
    const QRect celula = grade->visualRect(grade->model()->index(linha, 1));
    // As the mouse does it: a click, then the second press as a double click.
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, celula.center());
    QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, celula.center());
    QTest::mouseRelease(grade->viewport(), Qt::LeftButton, {}, celula.center());
  }
  int hamburguer = 0;
};

TEST_F(AdicionaisTest, TheAddOnsOfTheProductJustAddedArePickedUpToQtdTxt) {
  struct {
    const char *nome, *qtd;
    bool comValor;
    // With a limit of 2, the clicks 0, 1, 2, 0, 2 pick BACON and OVO, have QUEIJO EXTRA refused,
    // unpick BACON and then pick QUEIJO EXTRA, which leaves the last two on the sale.
    QList<int> cliques;  // rows double-clicked, in order (BACON, OVO, QUEIJO EXTRA)
    QStringList mensagens;
    QStringList itens;
  } casos[] = {
      {"a third pick is refused; unpicking allows another",
       "2",
       false,
       {0, 1, 2, 0, 2},
       {"Existe produtos adicionais", "Quantidade máxima de itens atingida"},
       {"HAMBURGUER|1|20|20", "OVO|1|0|0", "QUEIJO EXTRA|2|0|0"}},
      {"a leading zero never matches the count, so picks are not limited",
       "02\r\n",
       true,
       {0, 1, 2},
       {"Existe produtos adicionais"},
       {"HAMBURGUER|1|20|20", "BACON|1|3,5|3,5", "OVO|1|1,5|1,5", "QUEIJO EXTRA|2|2|4"}},
  };
  for (const auto &c : casos) {
    // Each case starts over: the sale screen is destroyed, the items and noted messages are
    // cleared, and the two files are written before the sale begins, as RadioButton5 is expected
    // to follow the flag from the start.
    tela.reset();
    Executar("delete from VendaDados");
    dialogs.ClearAsked();
    WriteValueFile("Qtd.txt", c.qtd);
    if (c.comValor) CreateFlag("AdicValor.qvx"); else DeleteFlag("AdicValor.qvx");
    Vender();
    EXPECT_EQ(Tela().RadioButton5->isChecked(), c.comValor);
    // One OK is queued for each message the case expects.
    Ok(int(c.mensagens.size()));
    QueueModal([&](QDialog &d) {
      auto *janela = qobject_cast<TFrmAdicionais *>(&d);
      EXPECT_NE(janela, nullptr);
      if (!janela) return int(QDialog::Rejected);
      janela->show();
      EXPECT_EQ(janela->QTD->text(), QString(c.qtd).trimmed()) << c.nome;
      EXPECT_EQ(janela->DBGrid1->rowCount(), 3) << "only the rows of type \"Venda\"";
      for (int linha : c.cliques) DuploClique(janela->DBGrid1, linha);
      // Read before the window is confirmed, when the picks exist on the screen but no row of the
      // table may be marked.
      EXPECT_EQ(Linhas("select count(*) from CadAtacadoDados where Selecionado = '*'"), QStringList{"0"})
          << "picks are kept in the window";
      QTest::mouseClick(janela->Button1, Qt::LeftButton);
      janela->hide();
      return janela->result();
    });
    Digitar("70");
    EXPECT_EQ(Mensagens(), c.mensagens) << c.nome;
    EXPECT_EQ(Itens(), c.itens) << c.nome;
    // Each item but the hamburger carries the "(IA)" mark: three items give two marks, four give
    // three.
    EXPECT_EQ(Linhas("select ClassFiscal from VendaDados where ClassFiscal = '(IA)'").size(), c.itens.size() - 1);
    EXPECT_EQ(Tela().Label32->text(), QString::number(c.itens.size())) << "recomputed";
  }
}

TEST_F(AdicionaisTest, IgnoringOrEscAddsNothing) {
  WriteValueFile("Qtd.txt", "3");
  Vender();
  for (bool esc : {false, true}) {
    // Each round begins a new sale, so the single hamburger expected below is not joined by the
    // one of the round before.
    Tela().inserirClick();
    Ok();
    QueueModal([&](QDialog &d) {
      auto &janela = static_cast<TFrmAdicionais &>(d);
      janela.show();
      DuploClique(janela.DBGrid1, 0);
      // Proves there was a pick to throw away; otherwise an empty result would say nothing about
      // ignoring it.
      EXPECT_EQ(janela.QTD2->text(), "1");
      if (esc) {
        QTest::keyPress(janela.DBGrid1, Qt::Key_Escape);
        EXPECT_TRUE(janela.isVisible()) << "Esc acts when it comes up";
        QTest::keyRelease(janela.DBGrid1, Qt::Key_Escape);
      } else {
        QTest::mouseClick(janela.Button2, Qt::LeftButton);
      }
      EXPECT_FALSE(janela.isVisible());
      return janela.result();
    });
    Digitar("70");
    EXPECT_EQ(Itens(), QStringList{"HAMBURGUER|1|20|20"}) << (esc ? "Esc" : "IGNORAR");
  }
}

TEST_F(AdicionaisTest, CtrlHAttachesAddOnsOfTheGroupToTheCurrentItem) {
  const int catupiry = Produto("CATUPIRY", "", "", "4.00");
  const int cheddar = Produto("CHEDDAR", "", "", "3.00");
  // A code of ten times the product's number keeps the two apart, so mixing them up would show.
  for (int p : {catupiry, cheddar}) AlterarProduto(p, "Grupo = 'ADICIONAIS', Codigo = :PAR1", {p * 10});
  Produto("PIZZA", "", "80", "30.00");
  Vender();
  Digitar("80");
  Ok();
  // The window is never shown or accepted, and a fresh QDialog's result is Rejected, so the offer
  // is declined.
  QueueModal([](QDialog &d) { return static_cast<TFrmAdicionais &>(d).result(); });  // the hamburger's offer
  Digitar("70");
  // The hamburger was typed last; the move makes the add-ons go to another item than the latest.
  DM().VendaDados.First();  // the pizza is the current item
  QueueModal([&](QDialog &d) {
    auto *janela = qobject_cast<TFrmAdicionail *>(&d);
    EXPECT_NE(janela, nullptr);
    if (!janela) return int(QDialog::Rejected);
    janela->show();
    EXPECT_EQ(janela->DBGrid1->rowCount(), 2);
    EXPECT_EQ(janela->DBGrid1->item(0, 2)->text(), "CATUPIRY");
    DuploClique(janela->DBGrid1, 0);
    EXPECT_EQ(janela->DBGrid1->item(0, 4)->text(), "1");
    // Cima2 adds and Cima4 takes away. From 1 the clicks give 2, 3, 2, 1, 1, 2; without the floor
    // at 1 they would end at 1.
    for (QPushButton *b : {janela->Cima2, janela->Cima2, janela->Cima4, janela->Cima4, janela->Cima4, janela->Cima2})
      QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(janela->DBGrid1->item(0, 4)->text(), "2") << "\"-\" never goes below 1";
    DuploClique(janela->DBGrid1, 1);
    QTest::mouseClick(janela->Button1, Qt::LeftButton);
    janela->hide();
    return janela->result();
  });
  QTest::keyClick(Tela().DBEdit6, Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(Itens(), (QStringList{"PIZZA|1|30|30", "HAMBURGUER|1|20|20", "CATUPIRY|2|4|8", "CHEDDAR|1|3|3"}));
  // The item that receives the add-ons lists their names, the hamburger stays blank, and each
  // add-on has its own marked line.
  EXPECT_EQ(Linhas("select ClassFiscal from VendaDados order by CodigoItem"),
            (QStringList{" | Adic. CATUPIRY | Adic. CHEDDAR", "", "(IA)", "(IA)"}));
  // 30 + 20 + 8 + 3 = 61, with CATUPIRY counted twice at 4.
  EXPECT_EQ(Linhas("select TotalGeral from Venda where Codigo = " + QString::number(Venda())), QStringList{"61"});
  // The picking must leave no mark in the product table, where it would turn up in a later sale.
  EXPECT_EQ(Linhas("select count(*) from Cad_prod where Aplicativo4 <> '' or Aplicativo5 <> ''"), QStringList{"0"});

  // "Cancelar - Ignorar" attaches nothing.
  QueueModal([&](QDialog &d) {
    auto &janela = static_cast<TFrmAdicionail &>(d);
    janela.show();
    EXPECT_EQ(janela.DBGrid1->item(0, 0)->text(), "") << "nothing is left picked";
    DuploClique(janela.DBGrid1, 0);
    QTest::mouseClick(janela.Button2, Qt::LeftButton);
    return janela.result();
  });
  QTest::keyClick(Tela().DBEdit6, Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(Itens().size(), 4);
  // The one message is the hamburger's offer from earlier; neither use of Ctrl+H may add another.
  EXPECT_TRUE(Mensagens().size() == 1) << Mensagens().join("\n").toStdString();
}

}  // namespace

namespace {

// The contrast of a box's text on its ground, as drawn: the ground is its commonest colour, the ink the one
// farthest from it in lightness.
double ContrasteDoTexto(QWidget &caixa, QWidget &texto) {
  // The label's corner is mapped into the box and the box itself is grabbed, so the picture
  // includes the ground painted behind a transparent label.
  const QImage imagem = caixa.grab(QRect(texto.mapTo(&caixa, QPoint()), texto.size())).toImage();
  // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by how
  // bright it looks.
  auto luz = [](QRgb c) {
    auto canal = [](int v) {
      const double x = v / 255.0;
      return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * canal(qRed(c)) + 0.7152 * canal(qGreen(c)) + 0.0722 * canal(qBlue(c));
  };
  QHash<QRgb, int> vezes;
  for (int y = 0; y < imagem.height(); ++y)
    for (int x = 0; x < imagem.width(); ++x) ++vezes[imagem.pixel(x, y)];
  QRgb fundo = 0;
  // A colour not in the table counts as 0, so the first entry replaces the starting value even if
  // that colour is never drawn.
  for (auto i = vezes.cbegin(); i != vezes.cend(); ++i)
    if (i.value() > vezes.value(fundo)) fundo = i.key();
  double maior = 1;
  for (auto i = vezes.cbegin(); i != vezes.cend(); ++i) {
    // The 0.05 keeps black from dividing by zero and bounds the ratio: white on black gives 1.05 /
    // 0.05 = 21, and equal colours give 1.
    const double a = luz(fundo) + 0.05, b = luz(i.key()) + 0.05;
    maior = std::max(maior, std::max(a, b) / std::min(a, b));
  }
  return maior;
}

// The add-ons window is dark with white captions; a box it opens keeps readable text.
TEST_F(AdicionaisTest, AnErrorBoxOverTheAddOnsOfAReceivedSaleIsReadable) {
  TEstiloDoCaixa estilo;
  const int catupiry = Produto("CATUPIRY", "", "", "4.00");
  AlterarProduto(catupiry, "Grupo = 'ADICIONAIS'");
  Produto("SUCO", "", "71", "6.00");
  Vender();
  Digitar("71");
  // This status makes the OK further down fail with a message, which is the box to be measured.
  Executar("update Venda set Transmitido = 'Não' where Codigo = :PAR1", {Venda()});
  QString texto;
  // Both start at 0, so a caption or box that is never found fails the final checks.
  double contraste = 0, legenda = 0;
  QueueModal([&](QDialog &d) {
    auto &janela = static_cast<TFrmAdicionail &>(d);
    janela.show();
    janela.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&janela));
    for (QLabel *l : janela.findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
      if (l->text() == "SELECIONE OS ITENS DESEJADOS E CLIQUE EM OK") legenda = ContrasteDoTexto(janela, *l);
    DuploClique(janela.DBGrid1, 0);
    SetDialogs(nullptr);  // the boxes the program shows
    auto *espera = new QTimer(&janela);
    // The click on Button1 does not return while the box is open, so the timer is started first
    // and fires inside the box's own event loop. It looks every 10 ms, measures the box once, and
    // accepts it to let the click finish.
    QObject::connect(espera, &QTimer::timeout, [&, espera] {
      auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!caixa) return;
      espera->stop();
      texto = caixa->text();
      if (auto *rotulo = caixa->findChild<QLabel *>("qt_msgbox_label"))
        contraste = ContrasteDoTexto(*caixa, *rotulo);
      caixa->accept();
    });
    espera->start(10);
    QTest::mouseClick(janela.Button1, Qt::LeftButton);
    SetDialogs(&dialogs);
    janela.reject();
    return janela.result();
  });
  QTest::keyClick(Tela().DBEdit6, Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(texto, "Comanda em status de transmição");
  // 4.5 to 1 is the least contrast WCAG level AA accepts for text of normal size.
  EXPECT_GE(contraste, 4.5) << "the box's text stands out from its ground";
  EXPECT_GE(legenda, 4.5) << "and so does the window's own caption";
}

TEST_F(AdicionaisTest, WithoutQtdTxtTheFileErrorShowsAndNothingCanBePicked) {
  Vender();
  // One OK each for the offer, the file error and the refused pick. The limit stays at 0, which
  // the count of picks equals from the start, so the first double click is already refused.
  Ok(3);
  QueueModal([&](QDialog &d) {
    auto &janela = static_cast<TFrmAdicionais &>(d);
    janela.show();
    EXPECT_EQ(janela.QTD->text(), "0");
    DuploClique(janela.DBGrid1, 0);
    EXPECT_EQ(janela.QTD2->text(), "0");
    QTest::mouseClick(janela.Button1, Qt::LeftButton);
    return janela.result();
  });
  Digitar("70");
  ASSERT_EQ(Mensagens().size(), 3);
  EXPECT_TRUE(Mensagens()[1].startsWith("Não foi possível abrir o arquivo")) << Mensagens()[1].toStdString();
  EXPECT_EQ(Mensagens()[2], "Quantidade máxima de itens atingida");
  EXPECT_EQ(Itens(), QStringList{"HAMBURGUER|1|20|20"});
}

}  // namespace
