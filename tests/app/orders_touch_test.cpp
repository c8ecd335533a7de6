// Touch entry: the price rules by table, the touch page's lists, and products entered by touching their tiles.
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "app/frm_quantidade.h"
#include "app/touch_page.h"
#include "data/dm1.h"
#include "orders/touch_entry.h"
#include "orders/touch_lists.h"
#include "orders_fixture.h"
#include "platform/db/connection.h"
#include "platform/db/currency_variant.h"
#include "platform/program_files.h"
#include "till/till_shift.h"

namespace {

// Tests touch entry from its price rules up to the painted tiles. The rules are called directly
// with a filled TPrecosProduto and a fixed moment, and compared as exact currency values built
// from literals with a decimal point. The page tests create groups and products before Vender()
// and the lists, touch a tile by its name and read the sale's items back. Quantities and expected
// messages are queued before each touch, because the dialogs run inside it. The last tests measure
// the layout at the till's screen size.
Currency C(const char *s) { return *Currency::ParseDot(s); }

// The promotion price of 8 holds up to and including its last day, and from 11:00:00 to 14:00:00
// with both ends included; otherwise the retail price of 10 applies. The day and hour are passed
// in, so the result does not depend on the clock.
TEST(TouchPrices, ThePromotionRuleAtTheEndsOfItsDayAndWindow) {
  const QDate hoje(2026, 12, 16);
  TPrecosProduto p;
  p.Varejo = C("10");
  p.Promocao = C("8");
  p.DataFimPromo = "16/12/2026";
  p.HoraInicio = "11:00:00";
  p.HoraFim = "14:00:00";
  struct {
    const char *caso;
    QDate dia;
    QTime hora;
    // An empty text keeps the valid value of p, so each case changes only what it is about.
    QString fim, inicio, termino, preco;
    const char *esperado;
  } casos[] = {
      {"inside the window on its last day", hoje, {12, 0}, "", "", "", "", "8"},
      {"exactly at the start", hoje, {11, 0}, "", "", "", "", "8"},
      {"exactly at the end", hoje, {14, 0}, "", "", "", "", "8"},
      {"one second after the end", hoje, {14, 0, 1}, "", "", "", "", "10"},
      {"the day after its last day", hoje.addDays(1), {12, 0}, "", "", "", "", "10"},
      {"a window from 22:00 to 06:00 never applies", hoje, {23, 0}, "", "22:00:00", "06:00:00", "", "10"},
      {"no end date", hoje, {12, 0}, " ", "", "", "", "10"},
      {"no promotion price", hoje, {12, 0}, "", "", "", "0", "10"},
  };
  for (const auto &c : casos) {
    TPrecosProduto q = p;
    // The case without an end date passes a single space: it is not empty, so it replaces the base
    // date, and trimming then turns it into an empty date.
    if (!c.fim.isEmpty()) q.DataFimPromo = c.fim.trimmed();
    if (!c.inicio.isEmpty()) q.HoraInicio = c.inicio;
    if (!c.termino.isEmpty()) q.HoraFim = c.termino;
    if (!c.preco.isEmpty()) q.Promocao = C(c.preco.toUtf8().constData());
    // For the window from 22:00 to 06:00 the same comparison is made within one day: 23:00 is
    // after the start but also after 06:00, so the price stays 10.
    EXPECT_EQ(PrecoPromocional(q, QDateTime(c.dia, c.hora)), C(c.esperado)) << c.caso;
  }
  TPrecosProduto ruim = p;
  ruim.HoraFim = "meio-dia";
  EXPECT_ANY_THROW(PrecoPromocional(ruim, QDateTime(hoje, QTime(12, 0)))) << "an unreadable hour stops the entry";
}

// No promotion is filled in, so only the retail price, the quantity price and the rounding decide.
// 2.375 is chosen because it lies exactly between two cents and shows whether a rule rounds.
TEST(TouchPrices, TheMembersPriceByTheirOwnRules) {
  TPrecosProduto p;
  p.Varejo = C("2.375");
  p.PrecoQtd = C("2");
  p.QtdPromo = C("3");
  const QDateTime agora(QDate(2026, 12, 16), QTime(12, 0));
  // Takes the member's rule with or without grouping and applies it with two decimals. An unknown
  // name fails the expectation and yields an empty value, so the remaining checks still run.
  auto preco = [&](const char *membro, bool agrupar, const char *q = "1") {
    const TMembroTouch *m = MembroTouch(membro);
    EXPECT_NE(m, nullptr) << membro;
    return m ? PrecoDaRegra(agrupar ? m->ComAgrupar : m->SemAgrupar, p, C(q), 2, agora) : Currency();
  };
  EXPECT_EQ(preco("DBCtrlGrid3Click", false), C("2.375")) << "the tile entry does not round";
  EXPECT_EQ(preco("Panel19Click", false), C("2.38")) << "rounded, halves to the even cent";
  EXPECT_EQ(preco("Panel30Click", true), C("2.38"));
  EXPECT_EQ(preco("Panel31Click", false), C("2.375"));
  EXPECT_EQ(preco("Panel31Click", true), C("2.38"));
  EXPECT_EQ(preco("Panel32Click", true), C("2.375"));
  EXPECT_EQ(preco("Panel45Click", true), C("2.375"));
  // The quantity price starts at QtdPromo itself: 3 units cost 2 each, while 2 units stay at
  // 2.375. Without grouping the quantity has no influence.
  EXPECT_EQ(preco("cxDBVerticalGrid1Click", true, "3"), C("2")) << "the quantity price from QtdPromo on";
  EXPECT_EQ(preco("cxDBVerticalGrid1Click", true, "2"), C("2.375"));
  EXPECT_EQ(preco("cxDBVerticalGrid1Click", false, "3"), C("2.375"));
  EXPECT_EQ(preco("DBImage1Click", false), C("2.375")) << "QtdPromo above 1: the retail price, not rounded";
  p.QtdPromo = C("1");
  // At exactly 1 the quantity price applies to the single unit. Together with the checks around
  // it, this covers the three branches of this member: above 1, equal to 1 and not set.
  EXPECT_EQ(preco("DBImage1Click", false), C("2"));
  p.QtdPromo = Currency();
  EXPECT_EQ(preco("DBImage1Click", false), C("2.38"));
  // 2.125 goes down to 2.12, where rounding halves up would give 2.13. The 2.375 above cannot tell
  // the two apart, as both give 2.38.
  EXPECT_EQ(ArredondarPreco(C("2.125"), 2), C("2.12"));
  EXPECT_EQ(MembroTouch("Panel46Click"), nullptr);
  // The number is fixed on purpose: whoever adds or removes a member has to change it here too.
  EXPECT_EQ(MembrosTouch().size(), 31u);
  EXPECT_EQ(MembroTouch("DBImage1Click")->Agrupa, TAgrupamento::Nenhum);
  EXPECT_FALSE(MembroTouch("DBImage1Click")->Dialogo);
}

// Reaches the page's lists through their models, so a test names a product instead of a position.
// Pagina() brings the touch page to the front on every call, and Linha and Tiles compare only the
// first line of a tile, since the price follows on the next one.
class TouchTest : public OrdersTest {
 protected:
  TTouchPage &Pagina() {
    Tela().PaginasEntrada->setCurrentWidget(Tela().PaginaTouch);
    return *Tela().PaginaTouch;
  }
  // Returns the first row with that name, or -1. The touch helpers pass -1 on as it is, so a
  // misspelt name touches no product tile.
  int Linha(QAbstractItemModel *m, const QString &texto) {
    for (int i = 0; i < m->rowCount(); ++i)
      if (m->index(i, 0).data().toString().section('\n', 0, 0) == texto) return i;
    return -1;
  }
  QStringList Tiles(QAbstractItemModel *m) {
    QStringList t;
    for (int i = 0; i < m->rowCount(); ++i) t << m->index(i, 0).data().toString().section('\n', 0, 0);
    return t;
  }
  void TocarGrupo(const QString &g) { Pagina().DBCtrlGrid2Click(Linha(Pagina().DBCtrlGrid2->model(), g)); }
  void Tocar(const QString &produto) { Pagina().DBCtrlGrid3Click(Linha(Pagina().DBCtrlGrid3->model(), produto)); }
};

TEST_F(TouchTest, GroupsSubGroupsAndEveryProductFillTheTiles) {
  const int bebidas = Grupo("COPA"), aguas = Grupo("D'ÁGUA COPA"), vazio = Grupo("VAZIO");
  SubGrupo("GELADAS", bebidas);
  SubGrupo("GELADAS", aguas);
  SubGrupo("QUENTES", bebidas);
  ProdutoTouch("SUCO", "COPA", "GELADAS", "6");
  ProdutoTouch("CAFE", "COPA", "QUENTES", "4");
  ProdutoTouch("AGUA", "D'ÁGUA COPA", "GELADAS", "3");
  ProdutoTouch("ACUCAR", "COPA", "", "1", "", "Matéria");
  Vender();
  Pagina();
  // Only the last three groups are compared, because the shop already has others listed before
  // them.
  EXPECT_EQ(Tiles(Pagina().DBCtrlGrid2->model()).mid(Tiles(Pagina().DBCtrlGrid2->model()).size() - 3), (QStringList{"COPA", "D'ÁGUA COPA", "VAZIO"}));
  EXPECT_EQ(Pagina().DBCtrlGrid4->model()->rowCount(), 0) << "the strip starts empty";
  TocarGrupo("COPA");
  EXPECT_EQ(Tiles(Pagina().DBCtrlGrid3->model()), (QStringList{"CAFE", "SUCO"})) << "by name, raw material left out";
  EXPECT_EQ(Tiles(Pagina().DBCtrlGrid4->model()), (QStringList{"GELADAS", "QUENTES"}));
  TocarGrupo("D'ÁGUA COPA");
  EXPECT_EQ(Tiles(Pagina().DBCtrlGrid3->model()), QStringList{"AGUA"}) << "a quote in the name selects exactly";
  // Row 0 is GELADAS, which exists under both groups. The sub-group selects by name alone, so SUCO
  // from COPA appears next to AGUA.
  Pagina().DBCtrlGrid4Click(0);
  EXPECT_EQ(Tiles(Pagina().DBCtrlGrid3->model()), (QStringList{"AGUA", "SUCO"})) << "a shared sub-group name shows both groups";
  EXPECT_EQ(Tiles(Pagina().DBCtrlGrid4->model()), QStringList{"GELADAS"}) << "the strip stays";
  TocarGrupo("VAZIO");
  EXPECT_TRUE(Tiles(Pagina().DBCtrlGrid3->model()).isEmpty());
  EXPECT_TRUE(Tiles(Pagina().DBCtrlGrid4->model()).isEmpty());
  (void)vazio;
  Pagina().SpeedTodosClick();
  EXPECT_TRUE(Tiles(Pagina().DBCtrlGrid3->model()).contains("AGUA") && Tiles(Pagina().DBCtrlGrid3->model()).contains("CAFE"));
  EXPECT_FALSE(Tiles(Pagina().DBCtrlGrid3->model()).contains("ACUCAR"));
  EXPECT_EQ(TilesDecodificados(*Pagina().Produtos), 0) << "no picture decoded before it is painted";
}

TEST_F(TouchTest, TheTilesComeInABraziliansOrder) {
  const int grupo = Grupo("CARDÁPIO DO DIA");
  SubGrupo("DO DIA", grupo);
  // By character code ÁGUA would come after X-SALADA and PÃO after PUDIM. The expected order
  // treats the accented letters as their plain ones.
  for (const char *nome : {"PUDIM", "X-SALADA", "ÁGUA", "BOLO", "PÃO", "ABACAXI"})
    ProdutoTouch(QString::fromUtf8(nome), QString::fromUtf8("CARDÁPIO DO DIA"), "DO DIA", "5");
  Vender();
  const QStringList esperado = QString::fromUtf8("ABACAXI,ÁGUA,BOLO,PÃO,PUDIM,X-SALADA").split(',');
  TocarGrupo(QString::fromUtf8("CARDÁPIO DO DIA"));
  EXPECT_EQ(Tiles(Pagina().DBCtrlGrid3->model()), esperado) << "a group";
  Pagina().DBCtrlGrid4Click(0);
  EXPECT_EQ(Tiles(Pagina().DBCtrlGrid3->model()), esperado) << "a sub-group";
  auto *todosBotao = Pagina().findChild<QPushButton *>("SpeedTodos");
  ASSERT_NE(todosBotao, nullptr);
  ASSERT_TRUE(todosBotao->isVisible());
  QTest::mouseClick(todosBotao, Qt::LeftButton);
  QStringList todos = Tiles(Pagina().DBCtrlGrid3->model());
  // The shop's other products are taken out, which keeps the relative order of those that remain
  // and so still tests the sorting.
  todos.removeIf([&](const QString &t) { return !esperado.contains(t); });
  todos.removeDuplicates();  // the demo shop's own X-SALADA sits beside ours
  EXPECT_EQ(todos, esperado) << "every product";
}

TEST_F(TouchTest, ATouchedTileAddsTheProductGroupsAndRefuses) {
  Grupo("LANCHES");
  const int xburger = ProdutoTouch("X-BURGER", "LANCHES", "", "2.5", "COZINHA");
  ProdutoTouch("MISTO", "LANCHES", "", "2.375");
  Vender();
  TocarGrupo("LANCHES");

  Quantidade("3");
  Tocar("X-BURGER");
  EXPECT_EQ(ItensCompletos(), QStringList{"X-BURGER|3|2,5|7,5|"});
  EXPECT_EQ(Linhas("select Local, CodigoProduto from VendaDados where CodigoVenda = " + QString::number(Venda())),
            QStringList{"CO|" + QString::number(xburger)})
      << "the print location cut to two letters";
  EXPECT_EQ(Linhas("select TotalGeral from Venda where Codigo = " + QString::number(Venda())), QStringList{"7,5"});

  Quantidade("1");
  Tocar("MISTO");
  // 2,375 is kept as the unit price and only the total is rounded, to 2,38.
  EXPECT_EQ(ItensCompletos().last(), "MISTO|1|2,375|2,38|")
      << "the tile entry keeps the stored price, its total to the even cent";

  Quantidade("");
  Tocar("MISTO");
  EXPECT_EQ(ItensCompletos().size(), 2) << "a cancelled quantity writes nothing";

  // Grouping: only the first equal row grows, at its stored price; halves of whole numbers go to even.
  Executar("update VendaDados set Quant = 1.5 where Descricao = 'X-BURGER'");
  // A second row with the same product and price, to show that grouping stops at the first match
  // and does not add to both.
  Executar("insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal) values "
           "(:PAR1, :PAR2, 'X-BURGER', 1, 2.5, 2.5)",
           {Venda(), QString::number(xburger)});
  Tela().SQL();
  Tela().CheckBox3->setChecked(true);
  Tela().CHInt->setChecked(true);
  // The catalogue price is raised to 9 and the list loaded again. The grown row must still be
  // worth 2 x 2,5 = 5, so its own stored price is used.
  AlterarProduto(xburger, "PrecoVendaVarR = 9");
  TocarGrupo("LANCHES");
  Quantidade("1");
  Tocar("X-BURGER");
  EXPECT_EQ(ItensCompletos(), (QStringList{"X-BURGER|2|2,5|5|", "MISTO|1|2,375|2,38|", "X-BURGER|1|2,5|2,5|"}))
      << "1,5 + 1 = 2,5 becomes 2";
  Tela().CheckBox3->setChecked(false);
  Tela().CHInt->setChecked(false);

  // With Transmitido set the touch is refused before the quantity is asked, which is why only the
  // message has an answer queued.
  Executar("update Venda set Transmitido = 'Não' where Codigo = :PAR1", {Venda()});
  Ok();
  Tocar("MISTO");
  EXPECT_TRUE(Mensagens().contains("Comanda em status de transmição"));
  EXPECT_EQ(ItensCompletos().size(), 3);
}

TEST_F(TouchTest, ATileTouchedWhileAnotherTillReceivesTheSaleWritesNoItem) {
  Grupo("LANCHES");
  ProdutoTouch("X-BURGER", "LANCHES", "", "2.5");
  Vender();
  const int venda = Venda();
  TocarGrupo("LANCHES");
  // The other till receives the sale while this till's quantity dialog stands open.
  QueueModal([&](QDialog &d) {
    auto &q = dynamic_cast<TFrmQuantidade &>(d);
    TADOConnection outro;
    outro.SetConnectionString(Link());
    outro.Open();
    outro.Execute("update Venda set Status = 'Faturada', Transmitido = 'Não' where Codigo = :PAR1", {venda});
    q.Edit1->setText("2");
    q.Button1Click();
    return q.result();
  });
  Ok();  // what became of it
  QListView *tiles = Pagina().DBCtrlGrid3;
  const QModelIndex tile = tiles->model()->index(Linha(tiles->model(), "X-BURGER"), 0);
  // The click below goes to real coordinates, so the tile has to exist and be on screen for it to
  // hit anything.
  ASSERT_TRUE(tile.isValid() && tiles->isVisible());
  QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tiles->visualRect(tile).center());
  EXPECT_EQ(Ultima(), "A venda " + QString::number(venda) + " foi recebida em outro caixa.");
  EXPECT_EQ(Linhas("select count(*) from VendaDados where CodigoVenda = " + QString::number(venda)), QStringList{"0"});
  EXPECT_EQ(Linhas("select Status, Transmitido from Venda where Codigo = " + QString::number(venda)),
            QStringList{"Faturada|Não"});
}

TEST_F(TouchTest, ANewRowOffersTheAddOnsAndTheLoginTestOpensANewSale) {
  Grupo("LANCHES");
  const int xburger = ProdutoTouch("X-BURGER", "LANCHES", "", "10");
  // The add-on is tied to the product by CodigoItem. This row alone is what makes the notice and
  // the add-on window appear for the X-BURGER.
  Executar("insert into CadAtacadoDados (CodigoItem, Tipo, Descricao) values (:PAR1, 'Venda', 'BACON')", {xburger});
  Vender();
  TocarGrupo("LANCHES");
  Quantidade("1");
  Ok();  // the add-on notice
  QueueModal([](QDialog &d) {
    EXPECT_EQ(d.objectName(), "FrmAdicionais");
    return int(QDialog::Rejected);
  });
  Tocar("X-BURGER");
  EXPECT_EQ(Mensagens().value(0), "Existe produtos adicionais");
  EXPECT_EQ(DM().CadProd.FieldByName("Indice").AsInteger(), xburger) << "the product dataset stands on the product";

  dialogs.ClearAsked();
  // A grouped touch raises the existing row instead of creating one, and the add-ons are offered
  // only for a new row.
  Tela().CheckBox3->setChecked(true);
  Quantidade("1");
  Tocar("X-BURGER");
  EXPECT_TRUE(Mensagens().isEmpty()) << "a grouped entry offers nothing";

  // The entry takes its login state from this label's text. No quantity is queued, because the new
  // sale is opened instead of adding the touched product.
  Tela().Label16->setText("Não logado");
  Ok();
  const int antes = Venda();
  Tocar("X-BURGER");
  EXPECT_EQ(Ultima(), "Esta venda não está ativa no processo. O sistema irá abrir uma nova venda para você.");
  EXPECT_NE(Venda(), antes) << "a new sale was opened";
  EXPECT_TRUE(ItensCompletos().isEmpty());
}

TEST_F(TouchTest, TheGroupButtonsLoadThePadListAndItsNextPage) {
  Grupo("PAD");
  for (int i = 1; i <= 5; ++i) ProdutoTouch(QString("P%1").arg(i), "PAD", "", "1");
  Vender();
  Pagina();
  TListasTouch &l = *Tela().ListasTouch;
  // PAD was created last, so the last group is the one whose five products the button loads.
  l.Grupos2.Last();
  l.VazioClick(2);
  EXPECT_EQ(l.CadProd1.RecordCount(), 5);
  EXPECT_EQ(l.CadProd1.RecNo(), 1) << "back on its first product";
  // Five products fill the first page exactly; a sixth would be the first one on the second page.
  EXPECT_TRUE(l.CadProd2.IsEmpty()) << "nothing beyond the fifth product";
  l.VazioClick(5);  // its group-pad list was never opened: the error is dropped
  Ok();
  l.Image12Click();
  EXPECT_EQ(Ultima(), "VOCÊ ESTA NO INICIO DOS DADOS");
}

TEST_F(TouchTest, ThePhotoEntryFollowsTheDayMarkersOfTheOperator) {
  Grupo("PAD");
  ProdutoTouch("FOTO", "PAD", "", "2.375");
  Vender();
  Pagina();
  TListasTouch &l = *Tela().ListasTouch;
  l.Grupos2.Last();
  l.VazioClick(2);
  const TMembroTouch &foto = *MembroTouch("DBImage1Click");
  Ok();
  EXPECT_FALSE(EntrarProduto(Tela().Pedidos(), foto, l.CadProd1));
  EXPECT_EQ(Ultima(), "Caixa não aberto") << "no opening marker today";
  // The file is empty: its presence under the name for this day and operator is what opens the
  // till, not its content.
  WriteValueFile(MarcadorAberturaDoDia(QDate::currentDate(), "ADMIN").toStdString(), "");
  // No quantity is queued, since this member has no dialog and enters one unit. The product has no
  // QtdPromo, so its 2.375 is rounded to 2,38.
  EXPECT_TRUE(EntrarProduto(Tela().Pedidos(), foto, l.CadProd1));
  EXPECT_EQ(ItensCompletos(), QStringList{"FOTO|1|2,38|2,38|"}) << "one unit, no dialog, the price rounded";
  EXPECT_FALSE(Linhas("select Data from VendaDados where Descricao = 'FOTO'").value(0).isEmpty());
  // The opening marker is still there, so this shows that a closing marker overrules it.
  WriteValueFile(MarcadorFechamentoDoDia(QDate::currentDate(), "ADMIN").toStdString(), "");
  Ok();
  EXPECT_FALSE(EntrarProduto(Tela().Pedidos(), foto, l.CadProd1));
  EXPECT_EQ(ItensCompletos().size(), 1);
}

TEST_F(TouchTest, OnTheTillsScreenTheTilesKeepTheirRowsAndTheSalesItemsTakeTheRest) {
  // Created before the sale screen and kept until the end of the test, so that the fonts and sizes
  // measured are those of the till's style.
  TEstiloDoCaixa estilo;
  Vender();
  Tela().resize(1366, 768);
  Pagina();
  QApplication::processEvents();
  QTableWidget *itens = Tela().DBGrid1;
  const int linhas = (itens->viewport()->height()) / itens->verticalHeader()->defaultSectionSize();
  EXPECT_GE(linhas, 5) << "the grid is " << itens->height() << " high";
  EXPECT_GE(Tela().PaginaTouch->height(), Tela().PaginaTouch->minimumHeight());
  // The grid's bottom edge is converted to the window's coordinates. A page that claims too much
  // height would push it below the window, where rows are counted but not seen.
  const int baseDaGrade = itens->mapTo(&Tela(), QPoint(0, itens->height())).y();
  EXPECT_LE(baseDaGrade, Tela().height());
}

TEST_F(TouchTest, OnTheTillsScreenATileShowsItsWholeNameAndPrice) {
  TEstiloDoCaixa estilo;
  struct Caso {
    const char *nome, *preco, *mostrado;
    int linhas;           // of the name at the page's own font, in the tile's width
    bool fontePropria;    // shown at the page's own font
  } casos[] = {
      {"TORTA FRANGO COM CATUPIRY GG", "5.5", "5,50", 3, true},
      {"AGUA", "1234.5", "1.234,50", 1, true},
      {"TORTA DE FRANGO COM CATUPIRY MILHO VERDE E BACON", "64.9", "64,90", 4, false},
  };
  Grupo("TORTAS");
  for (const Caso &c : casos) ProdutoTouch(c.nome, "TORTAS", "", c.preco);
  // Five fillers and the three cases make eight products, one more than a row of seven, so the
  // check of where the second row starts has a tile to look at.
  for (const char *outro : {"A1", "A2", "A3", "A4", "A5"}) ProdutoTouch(outro, "TORTAS", "", "1");
  Vender();
  Tela().resize(1366, 768);
  Pagina();
  QApplication::processEvents();
  TocarGrupo("TORTAS");
  QListView *grade = Pagina().DBCtrlGrid3;
  // Seven product tiles a row and six group tiles, the room of a scroll bar kept.
  for (auto [g, n] : {std::pair{grade, 7}, std::pair{Pagina().DBCtrlGrid2, 6}}) {
    ASSERT_GT(g->model()->rowCount(), n);
    // Tile n must share the first tile's top edge and the one after it must lie lower; together
    // they fix the number of tiles in a row.
    EXPECT_EQ(g->visualRect(g->model()->index(n - 1, 0)).top(), g->visualRect(g->model()->index(0, 0)).top()) << n;
    EXPECT_GT(g->visualRect(g->model()->index(n, 0)).top(), g->visualRect(g->model()->index(0, 0)).top()) << n;
  }
  const QFontMetrics propria(grade->font());
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    const QModelIndex i = grade->model()->index(Linha(grade->model(), c.nome), 0);
    const QString texto = i.data().toString();
    EXPECT_EQ(texto.section('\n', 1), c.mostrado) << "the price as shown";
    const QRect tile = grade->visualRect(i);
    // Checks the case itself before the layout: at this tile width the name must really wrap to at
    // least the lines stated, or a narrow tile would not be put to the test.
    ASSERT_GE(propria.boundingRect(QRect(0, 0, tile.width() - 10, 1000), Qt::TextWordWrap, c.nome).height(),
              c.linhas * propria.lineSpacing())
        << "a tile " << tile.width() << " wide";
    for (bool foto : {false, true}) {
      const TTileLayout l = LayoutDoTile(tile, grade->font(), texto, foto);
      // Measured with the font, alignment and text that the layout returned, so the check covers
      // what would be painted and not a calculation of its own.
      const QRect pintado = QFontMetrics(l.Fonte).boundingRect(l.Texto, l.Alinhamento, l.Linhas);
      EXPECT_TRUE(l.Texto.contains(pintado)) << (foto ? "with" : "without") << " a picture: " << pintado.height()
                                             << " high in " << l.Texto.height() << " of a tile " << tile.height();
      EXPECT_EQ(l.Linhas, texto) << "nothing left out";
      EXPECT_TRUE(tile.contains(l.Texto));
      EXPECT_FALSE(l.Foto.intersects(l.Texto));
      if (c.fontePropria) {
        EXPECT_EQ(l.Fonte, grade->font());
      }
      // The font may shrink to fit a long name, but not below three quarters of the page's size.
      EXPECT_GE(l.Fonte.pointSizeF(), grade->font().pointSizeF() * 0.75) << "still readable";
      if (foto && c.linhas == 1) {
        EXPECT_FALSE(l.Foto.isEmpty()) << "a short name leaves room for the picture";
      }
    }
  }
  // A name no tile holds loses its last words, never its price.
  const QRect tile = grade->visualRect(grade->model()->index(0, 0));
  // Forty words fit at no permitted font size, so this forces the cut: the name ends in an
  // ellipsis and the price keeps its own line.
  const TTileLayout l = LayoutDoTile(tile, grade->font(), QString("TORTA ").repeated(40).trimmed() + "\n9,90", false);
  EXPECT_TRUE(l.Linhas.endsWith(QString::fromUtf8("…\n9,90"))) << l.Linhas.toStdString();
  EXPECT_TRUE(l.Texto.contains(QFontMetrics(l.Fonte).boundingRect(l.Texto, l.Alinhamento, l.Linhas)));
}

}  // namespace
