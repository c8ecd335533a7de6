// Item entry from the code field and item deletion, driven by key events; the rows are read back.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <utility>

#include "app/frm_alerta.h"
#include "app/frm_ean.h"
#include "app/frm_escolha_prod_venda.h"
#include "app/frm_quantidade.h"
#include "app/frm_menu.h"
#include "data/demo_shop.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/program_files.h"
#include "sale_fixture.h"
#include "support/grid_clicks.h"
#include "support/sqlite_sync_watch.h"

namespace {

// Every database of this program is opened through the watching layer.
[[maybe_unused]] const bool vigiado = (testsupport::WatchSqliteSyncs(), true);

// Two products with easy prices, so that expected rows can be worked out by hand: one with a
// barcode and the code 55 at 5,50, one found by the code 1234 at 10,00.
class ItensTest : public SaleTest {
 protected:
  void SetUp() override {
    refri = Produto("REFRIGERANTE", "7891000100103", "55", "5.50");
    queijo = Produto("QUEIJO KG", "", "1234", "10.00");
  }
  // Manual entry: the code, Enter, the quantity typed over the proposed one, Enter.
  void DigitarComQuantidade(const QString &codigo, const QString &quantidade) {
    // Unchecked, Enter on the code leads to the quantity field instead of adding the item at once.
    // The box stays unchecked after this call, so a test that wants to scan afterwards has to
    // check it again, as the stock test does.
    Tela().CHLeitor->setChecked(false);
    Digitar(codigo);
    // The field is neither cleared nor selected here. The keys replace the proposed 1 because the
    // screen leaves it selected; otherwise a typed 10 would be read together with that 1.
    QTest::keyClicks(Tela().DBEdit8, quantidade);
    QTest::keyClick(Tela().DBEdit8, Qt::Key_Return);
  }
  // Keys returned by Produto, handed to AlterarProduto when a test changes the price, promotion or
  // stock of one of the two.
  int refri = 0, queijo = 0;
};

TEST_F(ItensTest, ACodeIsFoundByBarcodeOrAlternativeCodeAndAddedWithTheTotalRecomputed) {
  Vender("GERENTE");
  struct {
    const char *nome, *codigo;
    // Rows as Itens() gives them: description, quantity, unit price and total, with a decimal
    // comma and no trailing zeros, so 5.50 reads 5,5. An empty list also tells the loop to expect
    // the not-found alert.
    QStringList itens;
  } casos[] = {
      {"barcode", "7891000100103", {"REFRIGERANTE|1|5,5|5,5"}},
      {"alternative code", "55", {"REFRIGERANTE|1|5,5|5,5"}},
      {"a typed percent sign matches nothing", "%", {}},
      {"an unknown short code", "999", {}},
  };
  // Lets characters other than the code keys into the field. Without it the percent sign would
  // open the product picker, and the look-up would not be tested.
  Tela().ChLetras->setChecked(true);
  for (const auto &c : casos) {
    // Starts a new sale, so that Itens() holds the rows of this case alone.
    Tela().inserirClick();
    // Arranged before the typing, because the alert comes up while the key event is still being
    // handled.
    if (c.itens.isEmpty()) EsperarAlerta("FrmAlerta");
    Digitar(c.codigo);
    EXPECT_EQ(Itens(), c.itens) << c.nome;
    EXPECT_TRUE(Tela().DBEdit6->text().isEmpty()) << c.nome;
    EXPECT_EQ(Tela().QtdPadrao->text(), "1") << c.nome;
  }
  Tela().inserirClick();
  Digitar("55");
  Digitar("55");
  // Grouping is off, so the two equal codes make two rows of 5,5, and the stored total must
  // already be 11 without any further step.
  EXPECT_EQ(Linhas("select TotalGeral from Venda where Codigo = " + QString::number(Venda())), QStringList{"11"});
  EXPECT_EQ(Linhas("select Operador from VendaDados where CodigoVenda = " + QString::number(Venda())),
            (QStringList{"GERENTE", "GERENTE"}));
  EXPECT_EQ(Tela().Label32->text(), "2");
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
}

// The promotion price applies when the last day has not passed and the present time lies between
// the two hours. The regular price of 5,5 against the promotion's 4 shows which of them was taken.
TEST_F(ItensTest, ThePromotionAppliesUpToItsLastDayInsideItsHours) {
  Vender();
  const QString hoje = QDate::currentDate().toString("dd/MM/yyyy");
  const QString ontem = QDate::currentDate().addDays(-1).toString("dd/MM/yyyy");
  struct {
    const char *nome;
    QString fim, inicio, termino;
    const char *unitario;
  } casos[] = {
      {"ending today, all day", hoje, "00:00:00", "23:59:59", "4"},
      {"ended yesterday", ontem, "00:00:00", "23:59:59", "5,5"},
      {"a window whose start is after its end", hoje, "10:00", "09:00", "5,5"},
      {"no last day", "", "00:00:00", "23:59:59", "5,5"},
  };
  for (const auto &c : casos) {
    // Rewrites the promotion of the same product for each case. An empty last day means that there
    // is no promotion, not one without an end.
    AlterarProduto(refri, "PrecoPromo = 4, DataFimPromo = :PAR1, HoraInicio = :PAR2, HoraFim = :PAR3",
                   {c.fim, c.inicio, c.termino});
    Tela().inserirClick();
    Digitar("55");
    // Stops the test on an empty list, since first() below needs a row to read.
    ASSERT_EQ(Itens().size(), 1) << c.nome;
    EXPECT_EQ(Itens().first().section('|', 2, 2), c.unitario) << c.nome;
  }
}

TEST_F(ItensTest, QuantityPromotionRoundingAndGroupingOfEqualItems) {
  Vender();
  TSaleMenu &m = Tela();
  // From a quantity of 10 the product costs 8 instead of 10. So 10 units make 80, while 9,999 stay
  // at the full price and make 99,99.
  AlterarProduto(queijo, "PrecoVendaR = 8, QtdPromo = 10");
  int granel = Produto("GRANEL", "", "77", "3.33");
  (void)granel;
  struct {
    const char *nome, *codigo, *quantidade;
    bool agrupar;
    QStringList itens;
  } casos[] = {
      {"at the promotion quantity", "1234", "10", false, {"QUEIJO KG|10|8|80"}},
      {"just under it", "1234", "9,999", false, {"QUEIJO KG|9,999|10|99,99"}},
      {"a third of a unit", "1234", "0,333", false, {"QUEIJO KG|0,333|10|3,33"}},
      {"the quantity follows the rounded total", "77", "1,2345", false, {"GRANEL|1,2342|3,33|4,11"}},
  };
  // The row with 1,2345 shows the order of the rounding: 1,2345 x 3,33 = 4,110885 is rounded to
  // 4,11, and the quantity is then taken back from that total, 4,11 / 3,33 = 1,2342, so that
  // quantity and total agree.
  for (const auto &c : casos) {
    m.inserirClick();
    DigitarComQuantidade(c.codigo, c.quantidade);
    EXPECT_EQ(Itens(), c.itens) << c.nome;
  }

  // Grouping: one row; reaching the promotion quantity switches the row to the promotion price.
  m.CheckBox3->setChecked(true);
  m.inserirClick();
  DigitarComQuantidade("1234", "6");
  // The first 6 went in at 10 each. With these 4 the row reaches 10, and the whole row is priced
  // again at 8, giving 80 rather than 6 x 10 + 4 x 8 = 92.
  DigitarComQuantidade("1234", "4");
  EXPECT_EQ(Itens(), QStringList{"QUEIJO KG|10|8|80"});
  DigitarComQuantidade("55", "1");
  EXPECT_EQ(Itens().size(), 2) << "another product makes its own row";
  // 80 for the grouped row plus 5,5 for the other product.
  EXPECT_EQ(Linhas("select TotalGeral from Venda where Codigo = " + QString::number(Venda())), QStringList{"85,5"});
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
}

TEST_F(ItensTest, TheSaleGridShowsTheQuantityAsStored) {
  Vender();
  TSaleMenu &m = Tela();
  Produto("GRANEL", "", "77", "3.33");
  DigitarComQuantidade("77", "1,2345");  // stored as 1,2342, the quantity of the rounded total
  // Fills the grid again from the stored items; column 3 holds the quantity, which must keep its
  // four decimals instead of being cut to three.
  m.MostrarItens();
  ASSERT_EQ(m.DBGrid1->rowCount(), 1);
  EXPECT_EQ(m.DBGrid1->item(0, 3)->text(), "1,2342");
}

// The limit is tried on both ways in: the quantity field of the manual entry, and the default
// quantity that F4 sets for a scanned code. An empty message in the table marks a quantity that is
// accepted.
TEST_F(ItensTest, QuantitiesOutsideTheLimitsAreRefused) {
  Vender();
  TSaleMenu &m = Tela();
  struct {
    const char *nome, *quantidade, *mensagem;
    QStringList itens;
    bool leitor = false;  // scanned, its quantity set by F4
  } casos[] = {
      {"the largest quantity", "999999", "", {"QUEIJO KG|999999|10|9999990"}},
      {"over the largest", "999999,01", "Você não pode indicar uma qtd > 999.999", {}},
      {"eleven digits", "99999999999", "Você não pode indicar uma qtd > 999.999", {}},
      {"zero", "0", "Você não pode indicar a qtd 0", {}},
      {"scanned, the largest", "999999", "", {"QUEIJO KG|999999|10|9999990"}, true},
      {"scanned, over the largest", "1000000", "Você não pode indicar uma qtd > 999.999", {}, true},
      {"scanned, eleven digits", "99999999999", "Você não pode indicar uma qtd > 999.999", {}, true},
  };
  for (const auto &c : casos) {
    m.inserirClick();
    if (c.leitor) {
      m.CHLeitor->setChecked(true);
      // The callback plays the operator inside the quantity window and has to be queued before F4
      // opens it. It holds the case by reference, which works because the window opens and closes
      // within the same round of the loop.
      QueueModal([&](QDialog &d) {
        auto &q = static_cast<TFrmQuantidade &>(d);
        q.show();
        // Selected so that the typed digits replace what the window proposes.
        q.Edit1->selectAll();
        QTest::keyClicks(q.Edit1, c.quantidade);
        QTest::mouseClick(q.Button1, Qt::LeftButton);
        return q.result();
      });
      QTest::keyClick(m.DBEdit6, Qt::Key_F4);
      // No row is expected for the refused quantities, which shows where the limit acts: had F4
      // itself put the default back to 1, this scan would have added one unit.
      Digitar("1234");
    } else {
      DigitarComQuantidade("1234", c.quantidade);
    }
    EXPECT_EQ(Itens(), c.itens) << c.nome;
    if (*c.mensagem) {
      EXPECT_EQ(m.Label28->text(), c.mensagem) << c.nome;
      EXPECT_FALSE(m.Label28->isHidden()) << c.nome;
      // A refusal puts 1 back in the place the quantity came from: the default for a scanned code,
      // the quantity field for a typed one.
      EXPECT_EQ(c.leitor ? m.QtdPadrao->text() : m.DBEdit8->text(), "1") << c.nome;
    }
  }
}

TEST_F(ItensTest, ARefusedQuantitysWarningGoesOnceTheItemGoesIn) {
  Vender();
  // Lets the sale go on without stock, so that the quantity limit is the one reason for a refusal
  // in this test.
  Parametros("SaldoNegativo = 'Sim'");
  TSaleMenu &m = Tela();
  DigitarComQuantidade("1234", "1000000");
  ASSERT_FALSE(m.Label28->isHidden());
  EXPECT_EQ(m.Label28->text(), "Você não pode indicar uma qtd > 999.999");
  // Enter alone is enough: the refusal kept the code and left a valid quantity in the field.
  QTest::keyClick(m.DBEdit8, Qt::Key_Return);  // the "1" put in its place
  EXPECT_EQ(Itens(), QStringList{"QUEIJO KG|1|10|10"});
  EXPECT_TRUE(m.Label28->isHidden());
}

TEST_F(ItensTest, TheDefaultQuantityShowsInItsOwnPlaceBesideTheEntryFields) {
  Vender();
  TSaleMenu &m = Tela();
  m.resize(1366, 768);  // the till's screen
  // Lets the layout settle at the new size before positions are read; otherwise the rectangles
  // could be those of the former size.
  QApplication::processEvents();
  m.DefinirQtdPadrao("3");
  m.QtdPadrao->show();  // as the quantity field and the scanner's description field show it
  // Positions are translated to the coordinates of the sale window, because widgets with different
  // parents cannot be compared by their own geometry.
  const QRect rotulo(m.QtdPadrao->mapTo(&m, QPoint(0, 0)), m.QtdPadrao->size());
  auto retangulo = [&](QWidget *w) { return QRect(w->mapTo(&m, QPoint(0, 0)), w->size()); };
  EXPECT_TRUE(retangulo(m.PainelCodigo).contains(rotulo)) << m.PainelCodigo->width();
  for (QWidget *w : m.findChildren<QWidget *>()) {
    // An ancestor necessarily overlaps what it contains, so it is left out, together with hidden
    // widgets and child windows, which are not part of this layout.
    if (!w->isVisible() || w == m.QtdPadrao || w->isAncestorOf(m.QtdPadrao) || w->isWindow()) continue;
    if (w->objectName() == "Shape2" || w->objectName() == "Shape6") continue;  // the fields' backgrounds
    // The comparison covers the direct children of PainelCodigo and PainelTopo; widgets nested
    // deeper are not compared one by one.
    if (w->parentWidget() != m.PainelCodigo && w->objectName() != "PainelTopo") continue;
    EXPECT_FALSE(retangulo(w).intersects(rotulo)) << w->objectName().toStdString();
  }
}

// This refusal comes as a message box, not in Label28 like the 999.999 limit, so its answer must
// be queued before the typing.
TEST_F(ItensTest, AQuantityMoneyCannotHoldIsRefusedWithItsMessage) {
  Vender();
  Ok();
  DigitarComQuantidade("1234", "1e19");
  EXPECT_EQ(Mensagens(), QStringList{"Valor fora do limite"});
  EXPECT_TRUE(Itens().isEmpty());
}

TEST_F(ItensTest, TheStockRuleRefusesWhatTheShelfCannotCover) {
  Vender();
  TSaleMenu &m = Tela();
  // With this setting the stock is checked, and what the sale already holds counts against it.
  Parametros("SaldoNegativo = 'Não'");
  AlterarProduto(queijo, "QtdEstoque = 5");
  AlterarProduto(refri, "QtdEstoque = 0");
  m.inserirClick();
  Digitar("55");
  // A stock of zero has a message of its own, different from that of a stock too small for the
  // quantity.
  EXPECT_EQ(m.Label28->text(), "PRODUTO SEM ESTOQUE");
  EXPECT_TRUE(Itens().isEmpty());

  DigitarComQuantidade("1234", "4");
  ASSERT_EQ(Itens().size(), 1);
  // 4 in the sale plus 2 asked make 6, more than the 5 in stock. The 1 typed next brings the sum
  // to exactly 5, which is still accepted.
  DigitarComQuantidade("1234", "2");
  EXPECT_EQ(m.Label28->text(), "ESTOQUE MENOR QUE A QUANTIDADE SOLICITADA");
  EXPECT_EQ(Itens().size(), 1) << "5 in stock, 4 in the sale, 2 asked";
  // The refusal leaves the operator in the quantity field, the code still there.
  EXPECT_EQ(m.DBEdit6->text(), "1234");
  QTest::keyClicks(m.DBEdit8, "1");
  QTest::keyClick(m.DBEdit8, Qt::Key_Return);
  EXPECT_EQ(Itens().size(), 2) << "1 more fits";

  // The default quantity of F4 is checked at the look-up.
  m.CHLeitor->setChecked(true);
  // Set directly, without the F4 window, because the check at the look-up is what matters here.
  // The refusal must also put the default back to 1, or the next scan would meet the same quantity
  // again.
  m.QtdPadrao->setText("6");
  Digitar("1234");
  EXPECT_EQ(m.Label28->text(), "ESTOQUE MENOR QUE A QUANTIDADE SOLICITADA");
  EXPECT_EQ(m.QtdPadrao->text(), "1");
  EXPECT_EQ(Itens().size(), 2);
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
}

// The label 2123400123457 splits into the prefix 2, the code 1234, a 0, the six digits 012345 and
// the check digit 7. The letters DV of the mask stand for that one digit, so the mask is a
// character longer than the label.
TEST_F(ItensTest, ScaleLabelsAreSplitByTheMaskOfEanTxt) {
  WriteValueFile("EAN.txt", "2CCCC0TTTTTTDV");
  Vender();
  TSaleMenu &m = Tela();
  struct {
    const char *nome, *ean, *label;
    QStringList itens;
    const char *erro;
  } casos[] = {
      {"a price label", "Total", "2123400123457", {"QUEIJO KG|12,345|10|123,45"}, ""},
      {"a weight label", "Peso", "2123400123457", {"QUEIJO KG|12,345|10|123,45"}, ""},
      {"a wrong check digit", "Total", "2123400123450", {}, "Digito verificador do código EAN13 inválido!"},
  };
  for (const auto &c : casos) {
    Parametros(QString("EAN = '%1'").arg(c.ean));
    m.inserirClick();
    if (*c.erro) Ok();
    Digitar(c.label);
    EXPECT_EQ(Itens(), c.itens) << c.nome;
    if (*c.erro) {
      EXPECT_EQ(Mensagens(), QStringList{c.erro}) << c.nome;
      EXPECT_EQ(m.DBEdit6->text(), c.label) << "the field keeps the label";
    }
    // Forgets the messages of this case, since the next comparison is with the whole list asked so
    // far.
    dialogs.ClearAsked();
  }
  // Another prefix is not split: "0000000000" is looked up and not found.
  m.inserirClick();
  EsperarAlerta("FrmAlerta");
  Digitar("7891234567895");
  EXPECT_TRUE(Itens().isEmpty());
  // A product's own 13-digit barcode is never a label.
  Digitar("7891000100103");
  EXPECT_EQ(Itens(), QStringList{"REFRIGERANTE|1|5,5|5,5"});
}

TEST_F(ItensTest, TheDemoShopsLabelMaskAndSettingChargeWhatTheLabelCarries) {
  // Done before the sale screen opens, like the writing of the mask in the other label tests.
  PrepararPastaDemonstracao();  // the demo's EAN.txt; its parameter row came with the database
  Vender();
  TSaleMenu &m = Tela();
  // A price label of R$ 42,02 for QUEIJO MUSSARELA KG (code 2001, R$ 49,90 a kilo) charges R$ 42,02.
  Digitar("2200100042025");
  // The label carries 004202, that is 42,02, and 42,02 / 49,9 = 0,84208 is stored as 0,8421. The
  // total stays the printed 42,02 and is not worked out again from the rounded quantity, which
  // would give 42,0208.
  EXPECT_EQ(Itens(), QStringList{"QUEIJO MUSSARELA KG|0,8421|49,9|42,02"});
  // The pair switched to weight labels together: 0,842 kg charges the weight times the kilo price.
  EANInstancia().edtCodificacao->setText("2CCCC0PPPPPPDV");
  Parametros("EAN = 'Peso'");
  m.inserirClick();
  Digitar("2200100008427");
  // 0,842 x 49,9 = 42,0158: the total of a weight label keeps its four decimals and is not rounded
  // to cents.
  EXPECT_EQ(Itens(), QStringList{"QUEIJO MUSSARELA KG|0,842|49,9|42,0158"});
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
}

TEST_F(ItensTest, APaidSaleTakesNoMoreItemsOnAnyPath) {
  WriteValueFile("EAN.txt", "2CCCC0TTTTTTDV");
  Vender();
  Executar("update Venda set Transmitido = 'Não' where Codigo = :PAR1", {Venda()});
  // Marks the sale as already checked, so that it is not exchanged for a new one and each item
  // path has to refuse by itself.
  Tela().LBVerifica->setText("1");
  Ok(2);
  Digitar("55");
  // A scale label takes another path than a plain code and refuses with its own message, which is
  // why two answers are queued.
  Digitar("2123400123457");
  EXPECT_EQ(Mensagens(),
            (QStringList{"Você não pode mais alterar essa venda.", "Comanda em status de transmição"}));
  EXPECT_TRUE(Itens().isEmpty());
}

TEST_F(ItensTest, AFinishedSaleMakesWayForANewOneBeforeTheItem) {
  WriteValueFile("EAN.txt", "2CCCC0TTTTTTDV");
  Vender();
  int anterior = Venda();
  // The status changes in the database behind the screen, and the sale has not been checked yet.
  // The next code must therefore find it finished and open another sale first.
  Executar("update Venda set Status = 'Faturada' where Codigo = :PAR1", {anterior});
  Digitar("55");
  EXPECT_NE(Venda(), anterior);
  EXPECT_EQ(Itens(), QStringList{"REFRIGERANTE|1|5,5|5,5"});

  // A scale label likewise goes into a new sale instead of being refused.
  Tela().inserirClick();
  // Read after inserirClick, so the comparison below is with the sale that was finished here and
  // not with the one the first code opened.
  const int nova = Venda();
  Executar("update Venda set Status = 'Faturada' where Codigo = :PAR1", {nova});
  Digitar("2123400123457");
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
  EXPECT_NE(Venda(), nova);
  EXPECT_EQ(Itens(), QStringList{"QUEIJO KG|12,345|10|123,45"});
}

// The NFC-e list may issue or cancel the very sale on screen: that sale is current again when the list closes, and
// a code typed after it goes into a new sale, as after a sale issued at the till; the issued sale keeps what it has.
TEST_F(ItensTest, ACodeTypedAfterTheNFCeListIssuedTheSaleOnScreenOpensANewSale) {
  Vender();
  Digitar("55");  // the sale at the till is checked once, and found open
  ASSERT_EQ(Tela().LBVerifica->text(), "1");
  for (const char *status : {"NFCE ENVIADA", "NFCE OFFLINE", "NFCE CANCELADA", "NFE ENVIADA"}) {
    const int naTela = Venda();
    Executar("insert into Venda (Data, Cliente, Status, TotalGeral) values (:PAR1, 'MARIA', 'Faturada', 5.5)",
             {QDateTime::currentDateTime()});
    // The key of the sale just inserted, taken as the highest one.
    const int outra = Linhas("select max(Codigo) from Venda").front().toInt();
    // The list reopens the shared sale dataset on its own query, and issues the sale that was on screen.
    Tela().AbrirImportaNFCe = [&] {
      // Leaves the shared dataset on another sale, so the screen has to bring its own sale back
      // when the list closes; the check after the click relies on this.
      TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {outra});
      Executar("update Venda set Status = :PAR1, Transmitido = 'Não' where Codigo = :PAR2",
               {QString(status), naTela});
    };
    Tela().But->click();
    ASSERT_EQ(Venda(), naTela) << status;
    dialogs.ClearAsked();
    Digitar("55");
    EXPECT_TRUE(Mensagens().isEmpty()) << status << ": " << Mensagens().join("\n").toStdString();
    EXPECT_NE(Venda(), naTela) << status;
    EXPECT_EQ(Itens(), QStringList{"REFRIGERANTE|1|5,5|5,5"}) << status;
    // The issued sale still has its single item. This holds in later rounds too, since each one
    // starts from the sale that the round before opened with one item.
    EXPECT_EQ(Linhas("select Descricao from VendaDados where CodigoVenda = " + QString::number(naTela)),
              QStringList{"REFRIGERANTE"}) << status;
  }
}

// An item's commit asks no sync of the disk: it waits, in the log, for the next durable commit (the sale's
// finalisation), which syncs it with its own; the connection is durable again after every item.
TEST_F(ItensTest, AnItemsCommitWaitsForTheNextDurableOne) {
  Vender();
  // Entered before the counters are read, so that what the first item of a sale brings with it is
  // not measured. It is also the row that the grouped code updates below.
  Digitar("55");
  ASSERT_EQ(Itens().size(), 1);
  // Links in the path are resolved, so that the name matches the one under which the file is
  // watched; the -wal file beside it is SQLite's write-ahead log.
  const std::string banco = std::filesystem::canonical(dir / "pdv.db").string();
  const testsupport::TSyncState antes = testsupport::SyncState(banco + "-wal");
  Digitar("7891000100103");
  Tela().CheckBox3->setChecked(true);  // grouped into the first row: an update instead of an insert
  Digitar("55");
  EXPECT_EQ(Itens(), (QStringList{"REFRIGERANTE|2|5,5|11", "REFRIGERANTE|1|5,5|5,5"}));
  const testsupport::TSyncState depois = testsupport::SyncState(banco + "-wal");
  EXPECT_EQ(depois.Syncs, antes.Syncs) << "the items asked for a sync";
  // Needed beside the equal number of syncs, which would also hold if nothing had been written.
  EXPECT_GT(depois.UnsyncedWrites, antes.UnsyncedWrites) << "the items were not written to the log";
  EXPECT_TRUE(DM().Database.DurableCommits());
  // 2 is SQLite's FULL level, at which a commit in the write-ahead log is synced. An item that
  // left the connection at a lower level would make later sales commit without a sync.
  EXPECT_EQ(Linhas("PRAGMA synchronous"), QStringList{"2"});
  // The next durable commit takes the items to the disk with it.
  Executar("update Venda set HoraEntrada = '10:00' where Codigo = :PAR1", {Venda()});
  EXPECT_EQ(testsupport::UnsyncedWrites(banco), 0);
  EXPECT_GT(testsupport::SyncState(banco + "-wal").Syncs, depois.Syncs);
}

// With a price of 0 the quantity cannot be taken back from the total, as that would be 0 / 0, so
// the quantity must stay as entered.
TEST_F(ItensTest, AZeroPriceIsAddedAfterTheAlertAndDividesNothing) {
  Vender();
  Produto("BRINDE", "", "88", "0");
  EsperarAlerta("FrmAlerta2");
  Digitar("88");
  EXPECT_EQ(Itens(), QStringList{"BRINDE|1|0|0"});
}

TEST_F(ItensTest, WithoutLettersAKeyOutsideTheCodeKeysOpensThePickerWithTheCode) {
  Vender();
  // The digits are accepted as usual; the A, with letters switched off, moves the whole text to
  // the picker and empties the code field.
  QTest::keyClicks(Tela().DBEdit6, "12A");
  EXPECT_TRUE(Tela().DBEdit6->text().isEmpty());
  auto *escolha = Tela().findChild<TFrmEscolhaProdVenda *>("FrmEscolhaProdVenda");
  ASSERT_NE(escolha, nullptr);
  EXPECT_TRUE(escolha->isVisible()) << "shown without blocking";
  EXPECT_EQ(escolha->Edit1->text(), "12A");
  // The cursor stands behind the third character, so further typing continues the code.
  EXPECT_EQ(escolha->Edit1->cursorPosition(), 3);
  EXPECT_EQ(Tela().QtdPadrao->text(), "1");
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
  // The picker does not block, so the test has to close it itself.
  escolha->reject();
}

TEST_F(ItensTest, EveryKeyNeedsAnOpenShift) {
  Vender();
  Executar("update AberturaCaixa set Status = 'Fechado'");
  // Reads the open shifts again, because the update above went to the database without passing
  // through that dataset.
  DM().AbrirCaixasAbertos();
  // Two keys raise three boxes, so at least one of them is checked more than once.
  Ok(3);
  QTest::keyClicks(Tela().DBEdit6, "1");
  QTest::keyClick(Tela().DBEdit6, Qt::Key_Return);
  EXPECT_EQ(Mensagens(), (QStringList{"Caixa não aberto", "Caixa não aberto", "Caixa não aberto"}));
  EXPECT_TRUE(Itens().isEmpty());
}

TEST_F(ItensTest, TheReturnThatClosesTheClosedShiftBoxDoesNotBringItBackAndCtrlAOpensTheShift) {
  Vender();
  Executar("update AberturaCaixa set Status = 'Fechado'");
  DM().AbrirCaixasAbertos();
  QLineEdit caixaDeMensagem;  // where the box's Return goes down
  // Imitates a Return that goes down in the message box and comes up in the code field, once the
  // box has closed and the focus is back.
  auto fecharCaixaComReturn = [&] {
    QTest::keyPress(&caixaDeMensagem, Qt::Key_Return);
    QTest::keyRelease(Tela().DBEdit6, Qt::Key_Return);
  };
  // A release whose press happened elsewhere must raise no box; otherwise closing the box would
  // open it again without end.
  fecharCaixaComReturn();
  EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();

  // Return typed in the field: its box takes the focus, and the Return closing it comes up in the field.
  Ok();
  QTest::keyPress(Tela().DBEdit6, Qt::Key_Return);
  // The scripted dialogs take no focus, so the loss of focus that a real box causes is sent by
  // hand between the press and the release.
  QFocusEvent saida(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(Tela().DBEdit6, &saida);
  fecharCaixaComReturn();
  EXPECT_EQ(Mensagens(), QStringList{"Caixa não aberto"}) << "only the key typed in the field";

  dialogs.ClearAsked();
  dialogs.QueueInput("20,00");
  dialogs.QueueAnswer(2);  // no printout
  QTest::keyClick(Tela().DBEdit6, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Mensagens(), (QStringList{"Digite o valor do início do movimento", "Deseja imprimir a abertura?"}));
  EXPECT_TRUE(Tela().CaixaEstaAbertoSemAviso());
  // The typed amount 20,00 must reach the new shift as the number 20.
  EXPECT_EQ(Linhas("select Valor from AberturaCaixa where Status = 'Aberto'"), QStringList{"20"});
}

TEST_F(ItensTest, F4SetsTheQuantityOfTheNextScannedItem) {
  Vender();
  QueueModal([](QDialog &d) {
    auto *q = qobject_cast<TFrmQuantidade *>(&d);
    EXPECT_NE(q, nullptr);
    // Leaves before the pointer is used if another dialog came up, so that the test fails instead
    // of crashing.
    if (!q) return int(QDialog::Rejected);
    q->show();
    q->Edit1->selectAll();
    QTest::keyClicks(q->Edit1, "3");
    QTest::mouseClick(q->Button1, Qt::LeftButton);
    return q->result();
  });
  QTest::keyClick(Tela().DBEdit6, Qt::Key_F4);
  EXPECT_EQ(Tela().QtdPadrao->text(), "3");
  Digitar("55");
  EXPECT_EQ(Itens(), QStringList{"REFRIGERANTE|3|5,5|16,5"});
  // The quantity set by F4 serves one item; the next scan counts one unit again.
  EXPECT_EQ(Tela().QtdPadrao->text(), "1");
}

TEST_F(ItensTest, AfterTheQuantityWindowTheKeyboardIsBackInTheCodeField) {
  Vender();
  TSaleMenu &m = Tela();
  QueueModal([](QDialog &d) {
    d.show();
    // Here the window really has to take the focus, or its return to the code field would prove
    // nothing.
    d.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    auto &q = static_cast<TFrmQuantidade &>(d);
    QTest::keyClicks(q.Edit1, "2");
    QTest::mouseClick(q.Button1, Qt::LeftButton);
    return q.result();
  });
  QTest::keyClick(m.DBEdit6, Qt::Key_F4);
  QApplication::processEvents();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&m));
  EXPECT_EQ(QApplication::focusWidget(), m.DBEdit6);
  // The keys go to whichever widget has the focus, not to the code field by name, so a lost focus
  // would also show as a missing item.
  QTest::keyClicks(QApplication::focusWidget(), "55");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(Itens(), QStringList{"REFRIGERANTE|2|5,5|11"});
}

TEST_F(ItensTest, EscClearsTheCodeThenOffersToCloseWithTheRight) {
  struct {
    const char *nome, *operador, *senha;
    QStringList saidas;
  } casos[] = {
      {"an operator with the right leaves at once", "ADMIN", "", {"0"}},
      {"a password without the right keeps the program open", "MARIA", "maria123", {}},
  };
  for (const auto &c : casos) {
    // Drops the screen of the previous operator; Vender then opens another for the operator of
    // this case.
    tela.reset();
    terminou.clear();
    dialogs.ClearAsked();
    Vender(c.operador);
    QTest::keyClicks(Tela().DBEdit6, "55");
    // The first Esc finds a code and just clears it, without a question. The second one, on the
    // empty field, asks whether to close.
    QTest::keyClick(Tela().DBEdit6, Qt::Key_Escape);
    EXPECT_TRUE(Tela().DBEdit6->text().isEmpty()) << c.nome;
    EXPECT_TRUE(Mensagens().isEmpty()) << c.nome;
    Ok(*c.senha ? 3 : 1);
    if (*c.senha) QueueModal(Senha(c.operador, c.senha));
    QTest::keyClick(Tela().DBEdit6, Qt::Key_Escape);
    EXPECT_EQ(Mensagens().first(), "Você deseja \"F E C H A R\"  o sistema?") << c.nome;
    // Collects the exit codes of the program: one 0 when it was left, nothing when the password
    // had no right to close it.
    EXPECT_EQ(terminou, c.saidas) << c.nome;
  }
}

class ExclusaoTest : public ItensTest {
 protected:
  QString Observacao() {
    // value(0) gives an empty text when the sale has no row, where indexing would fail.
    return Linhas("select Observacao from Venda where Codigo = " + QString::number(Venda())).value(0);
  }
};

TEST_F(ExclusaoTest, DeletionWithTheRightOrAnApproval) {
  struct {
    const char *nome, *operador, *aprovador, *senha;
    bool exclui;
    QStringList mensagens;
    const char *nota;
  } casos[] = {
      {"an operator with the right", "ADMIN", "", "", true, {"Você tem certesa que deseja excluir esse item?"},
       "ADMIN excluiu REFRIGERANTE"},
      {"approved by another operator", "MARIA", "GERENTE", "ger456", true,
       {"Você não tem permissão para excluir o item. Solicite a senha de um administrador",
        "Você tem certesa que deseja excluir esse item?"},
       "GERENTE excluiu REFRIGERANTE"},
      {"a password without the right", "MARIA", "MARIA", "maria123", false,
       {"Você não tem permissão para excluir o item. Solicite a senha de um administrador",
        "Senha incorreta ou usuário não tem permissão de excluir."},
       "nota anterior"},
  };
  for (const auto &c : casos) {
    tela.reset();
    Executar("delete from VendaDados");
    dialogs.ClearAsked();
    Vender(c.operador);
    Digitar("55");
    Digitar("1234");
    ASSERT_TRUE(testsupport::ClicarLinha(Tela().DBGrid1, 2, "REFRIGERANTE")) << c.nome;
    TADOQuery &v = DM().Venda;
    v.Edit();
    v.FieldByName("Observacao").SetAsString("nota anterior");
    // A known note, so the deletion can be seen to replace it, and a refused one to leave it as it
    // was.
    v.Post();
    if (*c.aprovador) QueueModal(Senha(c.aprovador, c.senha));
    Ok(c.mensagens.size());
    QTest::keyClick(Tela().DBEdit6, Qt::Key_F2);
    EXPECT_EQ(Mensagens(), c.mensagens) << c.nome;
    EXPECT_EQ(Itens().size(), c.exclui ? 1 : 2) << c.nome;
    EXPECT_EQ(Observacao(), c.nota) << c.nome;
    QStringList mov = Linhas("select movimento from TabMovimento where movimento like '%excluiu o item%'");
    if (c.exclui) {
      ASSERT_FALSE(mov.isEmpty()) << c.nome;
      // The log names the operator at the till even when someone else approved, while the note on
      // the sale names the approver. last() is used because the entries of earlier cases are still
      // in the table.
      EXPECT_EQ(mov.last(), QString("O usuário %1 excluiu o item: \"REFRIGERANTE\" da comanda: %2")
                                .arg(c.operador)
                                .arg(Venda()))
          << c.nome;
      EXPECT_EQ(Linhas("select TotalGeral from Venda where Codigo = " + QString::number(Venda())),
                QStringList{"10"})
          << c.nome;
    }
  }
}

TEST_F(ExclusaoTest, DeletionRefusals) {
  Vender();
  TSaleMenu &m = Tela();
  Ok();
  m.OKClick();
  EXPECT_EQ(Mensagens(), QStringList{"Nenhum item registrado"});

  struct {
    const char *nome, *atribuicao;
    // How many questions come before the refusal: a printed item is refused at once, a cancelled
    // one after the confirmation. The loop queues one answer more, for the refusal itself.
    int perguntas;
    const char *mensagem;
  } casos[] = {
      {"printed on a production printer", "Local = '*'", 0, "Você não pode mais excluir itens já impressos."},
      {"a cancelled item, after the confirmation", "Descricao = 'CANCELADO REFRIGERANTE'", 1,
       "Você não pode cancelar um item cancelado"},
  };
  for (const auto &c : casos) {
    m.inserirClick();
    Digitar("55");
    Executar(QString("update VendaDados set %1 where CodigoVenda = :PAR1").arg(c.atribuicao), {Venda()});
    // Reads the items again after a change made directly in the database, so the deletion works on
    // the changed row.
    m.SQL();
    dialogs.ClearAsked();
    Ok(c.perguntas + 1);
    m.OKClick();
    ASSERT_FALSE(Mensagens().isEmpty()) << c.nome;
    EXPECT_EQ(Mensagens().last(), c.mensagem) << c.nome;
    EXPECT_EQ(Itens().size(), 1) << c.nome;
  }
  Executar("update Venda set Transmitido = 'Sim' where Codigo = :PAR1", {Venda()});
  // Takes away the mark of a printed item, so that the refusal seen can come from the state of the
  // sale alone.
  Executar("update VendaDados set Local = '' where CodigoVenda = :PAR1", {Venda()});
  m.SQL();
  dialogs.ClearAsked();
  Ok();
  m.OKClick();
  EXPECT_EQ(Mensagens(), QStringList{"Você não pode modificar uma venda com status de transmissão ou em Aberto"});
  EXPECT_EQ(Itens().size(), 1);
}

TEST_F(ExclusaoTest, DeletingTheOnlyItemLeavesAnEmptySale) {
  Vender();
  Digitar("55");
  Ok();
  QTest::keyClick(Tela().DBEdit6, Qt::Key_F2);
  EXPECT_TRUE(Itens().isEmpty());
  EXPECT_EQ(Tela().Desc->text(), "0,00");
  // Asks whether the label would show with its window, which does not depend on the window itself
  // being on screen.
  EXPECT_TRUE(Tela().LbLivre->isVisibleTo(&Tela()));
}

// The scripted answers, and a step of the test run as a question is asked: another till's write meanwhile.
class TDialogosComPasso : public ScriptedDialogs {
 public:
  QString Pergunta;
  std::function<void()> Passo;
  int MessageBox(const QString &text, const QString &caption, int flags) override {
    // The step is taken out before it runs, so it happens once even if the same question comes
    // again. It ends before the answer is returned, so the other till's write is complete when the
    // deletion goes on.
    if (Passo && text == Pergunta) std::exchange(Passo, nullptr)();
    return ScriptedDialogs::MessageBox(text, caption, flags);
  }
};

// Another till deletes the item of the chosen line, before F2 or while F2 asks for the confirmation: F2 says it is
// gone, notes and logs no deletion, and the list and the totals are read again without it; F9 then counts only
// what the sale holds.
TEST_F(ExclusaoTest, AnItemAnotherTillDeletedIsSaidGoneAndNoLongerListedOrCounted) {
  const QString confirmacao = "Você tem certesa que deseja excluir esse item?";
  const QString sumiu = "O item não está mais na venda.";
  struct {
    const char *nome;
    bool naConfirmacao;
    QStringList mensagens;
  } casos[] = {
      {"deleted before F2", false, {sumiu}},
      {"deleted while the confirmation is on screen", true, {confirmacao, sumiu}},
  };
  for (const auto &c : casos) {
    tela.reset();
    Executar("delete from VendaDados");
    Vender();
    Digitar("55");
    Digitar("1234");
    ASSERT_TRUE(testsupport::ClicarLinha(Tela().DBGrid1, 2, "REFRIGERANTE")) << c.nome;
    const QString nota = Observacao();
    auto outroCaixaExclui = [this] {
      // A second connection to the same database acts as the other till; it is closed again when
      // the function ends.
      TADOConnection outro("outro");
      outro.SetConnectionString(Link());
      outro.Open();
      outro.Execute("delete from VendaDados where CodigoVenda = :PAR1 and Descricao = 'REFRIGERANTE'", {Venda()});
    };
    // Takes the questions of this round in place of the fixture's own dialogs, so the texts asked
    // are read from here.
    TDialogosComPasso dialogos;
    if (c.naConfirmacao) {
      dialogos.Pergunta = confirmacao;
      dialogos.Passo = outroCaixaExclui;
    } else {
      outroCaixaExclui();
    }
    for (int i = 0; i < c.mensagens.size(); ++i) dialogos.QueueAnswer(DialogResult::Ok);
    QTest::keyClick(Tela().DBEdit6, Qt::Key_F2);
    EXPECT_EQ(dialogos.AskedTexts(), c.mensagens) << c.nome;
    EXPECT_EQ(Observacao(), nota) << "no deletion is noted: " << c.nome;
    EXPECT_TRUE(Linhas("select movimento from TabMovimento where movimento like '%excluiu o item%'").isEmpty())
        << c.nome;
    // Puts what the operator sees into one text: the descriptions in the grid, the item count and
    // the total. It is compared apart from the stored rows, as the screen could still show the
    // deleted item.
    auto naTela = [this] {
      QStringList linhas;
      for (int r = 0; r < Tela().DBGrid1->rowCount(); ++r) linhas << Tela().DBGrid1->item(r, 2)->text();
      return linhas.join(",") + "|" + Tela().Label32->text() + "|" + Tela().LbTotal->text();
    };
    EXPECT_EQ(naTela(), "QUEIJO KG|1|10,00") << c.nome;
    QTest::keyClick(Tela().DBEdit6, Qt::Key_F9);
    EXPECT_EQ(naTela(), "QUEIJO KG|1|10,00") << "F9: " << c.nome;
    EXPECT_EQ(Itens(), QStringList{"QUEIJO KG|1|10|10"}) << c.nome;
    EXPECT_EQ(dialogos.AskedTexts(), c.mensagens) << c.nome;
  }
}

}  // namespace

namespace {

// A table open on this till is received by another till while this till's cashier works on it: the other till's
// payment is being written as this till reads the sale, and is committed while this till waits for the lock to
// write. Nothing of this till's goes in, the cashier is told, and the screen reads the sale again.
TEST_F(ExclusaoTest, AnItemWriteToASaleAnotherTillReceivedMeanwhileWritesNothingAndSaysSo) {
  CreateFlag("MP.txt");
  struct {
    const char *nome;
    std::function<void()> acao;
    QStringList antes;  // the questions asked before the write
  } casos[] = {
      {"a code and Enter", [this] { Digitar("1234"); }, {}},
      {"F2 on a line",
       [this] {
         // A failed ASSERT in here leaves this function, not the test, whose checks then still
         // run.
         ASSERT_TRUE(testsupport::ClicarLinha(Tela().DBGrid1, 2, "REFRIGERANTE"));
         dialogs.QueueAnswer(DialogResult::Ok);
         QTest::keyClick(Tela().DBEdit6, Qt::Key_F2);
       },
       {"Você tem certesa que deseja excluir esse item?"}},
      {"a quantity change",
       [this] {
         ASSERT_TRUE(testsupport::ClicarLinha(Tela().DBGrid1, 2, "REFRIGERANTE"));
         QueueModal([](QDialog &d) {
           auto *q = qobject_cast<TFrmQuantidade *>(&d);
           EXPECT_NE(q, nullptr) << "the quantity dialog";
           if (!q) return int(QDialog::Rejected);
           q->show();
           q->Edit1->selectAll();
           QTest::keyClicks(q->Edit1, "3");
           QTest::keyClick(q->Edit1, Qt::Key_Return);
           q->hide();
           return q->result();
         });
         QTest::keyClick(Tela().DBEdit6, Qt::Key_P, Qt::AltModifier);
       },
       {}},
  };
  for (const auto &c : casos) {
    tela.reset();
    Executar("delete from VendaDados");
    Vender();
    Digitar("55");
    const int venda = Venda();
    Executar("update Venda set Status = 'Aberta', Mesa = '7' where Codigo = :PAR1", {venda});
    const QString nota = Observacao();
    dialogs.ClearAsked();

    TADOConnection outro("outro");
    outro.SetConnectionString(Link());
    outro.Open();
    outro.BeginTrans();
    // Not committed yet, so this till still reads the sale as open and begins its write.
    outro.Execute("update Venda set Transmitido = 'Não', Status = 'Faturada' where Codigo = :PAR1", {venda});
    // Called when this till has to wait for the lock. Committing at that moment frees the lock
    // with the payment already in place, so the state read before the write is out of date. The
    // transaction test keeps a second wait from committing again.
    TADOConnection::SetLockWaitWatcher([&](bool esperando) {
      if (esperando && outro.InTransaction()) outro.CommitTrans();
    });
    const QString recebida = "A venda " + QString::number(venda) + " foi recebida em outro caixa.";
    dialogs.QueueAnswer(DialogResult::Ok);
    c.acao();
    // Removed before the connection it refers to goes out of scope at the end of the round.
    TADOConnection::SetLockWaitWatcher(nullptr);
    // If the action never waited, the payment is still open here and would hold the lock against
    // the next case.
    if (outro.InTransaction()) outro.CommitTrans();

    EXPECT_EQ(Mensagens(), c.antes + QStringList{recebida}) << c.nome;
    EXPECT_EQ(Linhas("select Descricao, Quant, ValorTotal from VendaDados"), QStringList{"REFRIGERANTE|1|5,5"})
        << c.nome;
    // The other till's payment stands and the total is still that of the one item, so no part of
    // the refused write was kept.
    EXPECT_EQ(Linhas("select Status, Transmitido, TotalGeral from Venda where Codigo = " + QString::number(venda)),
              QStringList{"Faturada|Não|5,5"})
        << c.nome;
    EXPECT_EQ(Observacao(), nota) << c.nome;
    EXPECT_EQ(Tela().DBGrid1->rowCount(), 1) << "the screen shows what the sale holds: " << c.nome;
    EXPECT_EQ(Tela().LbTotal->text(), "5,50") << c.nome;
  }
}

}  // namespace
