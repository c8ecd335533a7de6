// The payment screens: summing with the cap passes and the residue rule, change, grid keys, prepaid card, hot keys.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <QPushButton>
#include <functional>
#include <memory>

#include "data/dm1.h"
#include "platform/program_files.h"
#include "payment/frm_troco.h"
#include "payment_fixture.h"
#include "support/grid_clicks.h"
#include "support/key_typing.h"

namespace {
// A payment form paired with an amount as text. As input the amount is in screen format, such as
// 150,00; as an expected result it is the text the database query gives back, such as 100.
struct Pagamento {
  const char *forma, *valor;
};
}  // namespace

// Each case stores its payments before the window exists, presses the sum button once, and then
// compares the labels on screen with the rows left in the table.
TEST_F(PaymentTest, SummingCapsAndResidues) {
  // An empty erro means that no message is expected. The list gravados names only the rows worth
  // checking, so a form missing from it is not compared.
  struct Caso {
    const char *nome, *total;
    std::vector<Pagamento> pagos;
    const char *recebido, *troco, *verificar, *erro;
    std::vector<Pagamento> gravados;
  } casos[] = {
      {"a card over the total is capped", "100,00", {{"CARTÃO DE CRÉDITO", "150,00"}}, "100,00", "0,00", "1", "",
       {{"CARTÃO DE CRÉDITO", "100"}}},
      {"cash over the total gives change", "100,00", {{"DINHEIRO", "150,00"}}, "150,00", "50,00", "1", "",
       {{"DINHEIRO", "150"}}},
      {"cash then card overshoot five times", "100,00", {{"DINHEIRO", "150,00"}, {"PIX", "10,00"}}, "0,00", "", "0",
       "Por favor refaça as formas de pagamento.", {{"PIX", "100"}}},
      {"a residue below two cents goes to cash", "100,00", {{"CARTÃO DE DÉBITO", "99,99"}}, "99,99", "-0,01", "0", "",
       {{"DINHEIRO", "0,02"}}},
      {"three cents short stays short", "100,00", {{"CARTÃO DE DÉBITO", "99,97"}}, "99,97", "-0,03", "0", "",
       {{"DINHEIRO", "0"}}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    NovaVenda(c.total);
    // The payments must be in the table before the constructor runs, because nothing in this test
    // asks the window to read the sale again.
    for (const Pagamento &p : c.pagos) Pagar(p.forma, p.valor);
    TFrmTroco w(Menu());
    w.show();
    // The answer has to be waiting before the click, since the message opens while the click is
    // still being handled.
    if (*c.erro) Ok();
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(w.Edit1->text(), c.recebido);
    EXPECT_EQ(w.Edit3->text(), c.troco);
    EXPECT_EQ(w.LbVerificar->text(), c.verificar);
    // The guard also keeps last() away from an empty list in the cases that raise no message.
    if (*c.erro) {
      EXPECT_EQ(Mensagens().last(), c.erro);
    }
    // In the overshoot case this finds PIX raised from 10 to 100 although the received label reads
    // 0,00. In the residue case it finds 0,02 in cash for a shortfall of 0,01.
    for (const Pagamento &p : c.gravados)
      EXPECT_EQ(Um(QString("select Valor from pagamentos where NumVenda = %1 and FormaPGTO = '%2'").arg(venda).arg(p.forma)),
                p.valor)
          << p.forma;
  }
}

// Two amounts money holds whose sum it cannot: the sum after the second and "Somar" say "Valor fora do limite",
// no wrapped sum is shown or lets the sale be finished, and the rows stay as typed.
TEST_F(PaymentTest, ASumMoneyCannotHoldIsRefusedAndTheRowsStayAsTyped) {
  // The sale is only 100,00, yet both rows hold 900000000000000. Each amount is accepted alone;
  // only adding the second one goes past the limit.
  NovaVenda("100,00");
  TFrmTroco w(Menu());
  w.show();
  // Types the amount into the cell of the given form and commits it with Return. An ASSERT inside
  // a lambda leaves only the lambda, so a missing editor is reported but the test goes on.
  auto digitar = [&](const QString &forma) {
    QWidget *editor = DigitarValor(w, forma, "900000000000000");
    ASSERT_NE(editor, nullptr) << forma.toStdString();
    QTest::keyClick(editor, Qt::Key_Return);
    // The events are processed twice so that the commit and the work it posts are both finished
    // before the caller looks at the labels.
    QApplication::processEvents();
    QApplication::processEvents();
  };
  digitar("DINHEIRO");
  // The received amount after the first row is the last valid sum, and the label must still show
  // it at the end.
  const QString recebido = w.Edit1->text();
  // Forgetting the earlier dialogs lets the exact list comparisons below count only what the
  // second amount causes.
  dialogs.ClearAsked();
  Ok();
  digitar("PIX");
  EXPECT_EQ(Mensagens(), QStringList{"Valor fora do limite"});
  // The message list is not cleared between the two steps, so the sum button must add a second
  // copy of the same text, and that copy needs its own answer.
  Ok();
  QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
  EXPECT_EQ(Mensagens(), (QStringList{"Valor fora do limite", "Valor fora do limite"}));
  EXPECT_EQ(w.Edit1->text(), recebido) << "no wrapped sum shown";
  EXPECT_EQ(w.LbVerificar->text(), "0");
  // The filter on Valor leaves out the unused forms, and the ordering by name makes the comparison
  // independent of how the rows are stored.
  EXPECT_EQ(Linhas(QString("select FormaPGTO, Valor from pagamentos where NumVenda = %1 and Valor > 0 order by FormaPGTO")
                       .arg(venda)),
            (QStringList{"DINHEIRO|900000000000000", "PIX|900000000000000"}));
}

// The first summing finds 99,99 and puts 0,02 in cash, but still reports the sale as not covered.
// The second one reads 99,99 + 0,02 = 100,01 and accepts it, so two calls are needed.
TEST_F(PaymentTest, ResidueCompletesOnTheNextSumming) {
  NovaVenda("100,00");
  Pagar("CARTÃO DE DÉBITO", "99,99");
  TFrmTroco w(Menu());
  w.show();
  w.BitBtn2Click();
  EXPECT_EQ(w.LbVerificar->text(), "0");
  w.BitBtn2Click();
  EXPECT_EQ(w.LbVerificar->text(), "1");
  EXPECT_EQ(w.Edit1->text(), "100,01");
}

// Enter commits a typed 60,00 on the credit card row, and Space on the cash row then fills in the
// remainder, 100,00 - 60,00 = 40,00.
TEST_F(PaymentTest, TypedCardAmountIsCappedAndSpaceFillsWhatIsMissing) {
  NovaVenda("100,00");
  TFrmTroco w(Menu());
  w.show();
  // Rows in form-name order: 0 credit card … 5 cash.
  w.activateWindow();
  QApplication::processEvents();  // the window's activation settles before the cell is edited
  w.DBGrid1->setCurrentCell(0, 0);
  // Opening the cell creates a line edit as a descendant of the grid, which is why the search
  // below can find it only after this call.
  w.DBGrid1->editItem(w.DBGrid1->item(0, 0));
  auto *editor = w.DBGrid1->findChild<QLineEdit *>();
  ASSERT_NE(editor, nullptr);
  // Selecting everything makes the typed digits replace the amount already in the cell instead of
  // being added to it.
  editor->selectAll();
  QTest::keyClicks(editor, "60");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the editor commits once the key is done
  QApplication::processEvents();
  EXPECT_EQ(Um(QString("select Valor from pagamentos where NumVenda = %1 and ECF = '02'").arg(venda)), "60");
  EXPECT_EQ(w.Edit1->text(), "60,00");
  EXPECT_TRUE(w.CheckEmissao->isChecked());  // a card asks for an NFC-e

  w.DBGrid1->setCurrentCell(5, 0);
  w.DBGrid1->setFocus();
  QTest::keyClick(w.DBGrid1, Qt::Key_Space);
  QApplication::processEvents();
  // The amount is never typed: 40 can only come from the total less the 60 already on the card
  // row.
  EXPECT_EQ(Um(QString("select Valor from pagamentos where NumVenda = %1 and FormaPGTO = 'DINHEIRO'").arg(venda)), "40");
  // The sale itself takes the name of a payment form too, and here that is the cash row filled
  // last, not the card with the larger amount.
  EXPECT_EQ(Um(QString("select FormaPGTO from Venda where Codigo = %1").arg(venda)), "DINHEIRO");
  EXPECT_EQ(w.LbVerificar->text(), "1");
}

// Takes the term row and then the prepaid card row through their refusals. A refused amount must
// be reported and also set to zero in the table, or it would still count as paid.
TEST_F(PaymentTest, GridRefusals) {
  NovaVenda("100,00");
  Pagar("CREDIÁRIO", "100,00");
  Pagar("CARTÃO PRÉ-PAGO", "30,00");
  TFrmTroco w(Menu());
  w.show();
  // Each refusal below has its answer queued just before the key that provokes it.
  Ok();
  w.DBGrid1->setCurrentCell(4, 0);  // CREDIÁRIO
  QTest::keyClick(w.DBGrid1, Qt::Key_Space);
  EXPECT_EQ(Mensagens().last(), "Você não pode fazer PRAZO para CONSUMIDOR");
  EXPECT_EQ(Um(QString("select Valor from pagamentos where NumVenda = %1 and FormaPGTO = 'CREDIÁRIO'").arg(venda)), "0");

  // A prepaid-card row without a card, then above the card's credit.
  Ok();
  // Row 2 is the prepaid card. No card has been looked up yet, so the row is refused whatever its
  // amount.
  w.DBGrid1->setCurrentCell(2, 0);
  QTest::keyClick(w.DBGrid1, Qt::Key_Return);
  EXPECT_EQ(Mensagens().last(), "Essa forma de pagamento não aceita inclusões fora do cartão pré pago");
  Executar("insert into CartoesPDV (IDCliente, NomeCliente, NumeroCartao, Valor) values (1, 'ANA', '123', 20)");
  // The payment is written again at 30,00, on purpose above the 20 of credit on the card just
  // inserted.
  Pagar("CARTÃO PRÉ-PAGO", "30,00");
  Ok();
  // One card is on file by now, so a search that treated % as a pattern would find it.
  EXPECT_FALSE(BuscarCartaoPrePago(DM(), "%"));  // a typed wildcard finds nothing
  EXPECT_EQ(Mensagens().last(), "Cartão não localizado");
  ASSERT_TRUE(BuscarCartaoPrePago(DM(), "123"));
  // The payment was written straight to the table behind the open window, so the window has to
  // read the sale again before the row is tried.
  w.RelerVenda();
  w.DBGrid1->setCurrentCell(2, 0);
  Ok();
  QTest::keyClick(w.DBGrid1, Qt::Key_Return);
  // With a card found the check moves on to its credit: 30,00 asked against 20 available is
  // refused, and the row goes back to zero.
  EXPECT_EQ(Mensagens().last(), "Valor maior que o crédito remanescente");
  EXPECT_EQ(Um(QString("select Valor from pagamentos where NumVenda = %1 and ECF = '9'").arg(venda)), "0");
}

// A delivery leaves the whole total on the term row, which the finish refuses for CONSUMIDOR: the window shows and
// sums the row as it now holds it, 0,00, and the next finish takes the PIX alone.
TEST_F(PaymentTest, ATermRowRefusedAtTheFinishReadsZeroOnScreen) {
  // Both rows start at the full 8,00, so 16,00 is on file for a sale of 8,00 until the term row is
  // refused.
  struct Caso {
    const char *tela;
    bool segunda;
    const char *outra;  // the form that pays (the first screen caps any other over the total)
  } casos[] = {{"first screen", false, "DINHEIRO"}, {"second screen", true, "PIX"}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.tela);
    NovaVenda("8,00");
    Pagar("CREDIÁRIO", "8,00");  // as the save of a delivery leaves it
    Pagar(c.outra, "8,00");
    std::unique_ptr<TFrmTrocoBase> w = TelaDePagamento(c.segunda);
    w->show();
    QApplication::processEvents();
    QTableWidget &grade = *w->DBGrid1;
    // Looks the amount up by the form name on screen, not by row number, and returns a readable
    // marker when the form is missing so that the failure explains itself.
    auto mostrado = [&](const QString &forma) {
      for (int linha = 0; linha < grade.rowCount(); ++linha)
        if (grade.item(linha, 1)->text() == forma) return grade.item(linha, 0)->text();
      return QString("(não está na grade)");
    };
    dialogs.ClearAsked();
    Ok();  // the refusal
    // F4 is the key that finishes the sale. This first press must stop at the refusal, and the
    // second one further down must go through.
    QTest::keyClick(w.get(), Qt::Key_F4);
    ASSERT_EQ(Mensagens(), QStringList{"Você não pode fazer PRAZO para CONSUMIDOR"});
    EXPECT_EQ(Um(QString("select Valor from pagamentos where NumVenda = %1 and FormaPGTO = 'CREDIÁRIO'").arg(venda)),
              "0");
    // Setting the refused row to zero must not drop it from the grid, so all seven forms are
    // counted.
    EXPECT_EQ(grade.rowCount(), 7) << "every form still on view";
    EXPECT_EQ(mostrado("CREDIÁRIO"), "0,00");
    EXPECT_EQ(mostrado(c.outra), "8,00");
    // Had the screen kept the refused 8,00, this would read 16,00 and the change 8,00.
    EXPECT_EQ(w->Edit1->text(), "8,00") << "received";
    EXPECT_EQ(w->Edit3->text(), "0,00") << "change";

    dialogs.ClearAsked();
    // An empty handler lets dialogs without a queued answer pass during this one key press. It is
    // removed right after, so that a later unexpected dialog is noticed again.
    dialogs.SetOnUnscripted([](const QString &) {});  // the printing questions are not the point
    QTest::keyClick(w.get(), Qt::Key_F4);
    dialogs.SetOnUnscripted(nullptr);
    EXPECT_FALSE(Mensagens().contains("Você não pode fazer PRAZO para CONSUMIDOR"));
    EXPECT_EQ(Um(QString("select Transmitido from Venda where Codigo = %1").arg(venda)), "Não") << "paid";
  }
}

// Checks for both screens that each row lies wholly inside the visible part of the grid and that
// its form name fits the column.
TEST_F(PaymentTest, TheGridShowsEveryFormByItsWholeName) {
  NovaVenda("10,00");
  for (bool segunda : {false, true}) {
    std::unique_ptr<TFrmTrocoBase> w = TelaDePagamento(segunda);
    w->show();
    QApplication::processEvents();
    QTableWidget &grade = *w->DBGrid1;
    ASSERT_EQ(grade.rowCount(), 7) << segunda;
    // The item rectangles below are in viewport coordinates, so the viewport's own rectangle is
    // the right one to compare with.
    const QRect vista = grade.viewport()->rect();
    for (int linha = 0; linha < grade.rowCount(); ++linha) {
      QTableWidgetItem *forma = grade.item(linha, 1);
      const QRect celula = grade.visualItemRect(forma);
      EXPECT_TRUE(vista.contains(celula)) << forma->text().toStdString() << " is out of view";
      // The extra 6 pixels leave room for the margin around the text; a column exactly as wide as
      // the name could still cut it.
      EXPECT_GE(celula.width(), grade.fontMetrics().horizontalAdvance(forma->text()) + 6)
          << forma->text().toStdString() << " is cut";
    }
  }
}

TEST_F(PaymentTest, TheFirstScreenShowsTheValuesPerSubgroupAndTheSecondHidesThem) {
  NovaVenda("10,00");
  Executar("insert into TempProd (Descricao, Valor) values ('BEBIDAS', 4)");
  // The row was inserted by SQL, so the dataset is closed and opened again to load it before the
  // window shows it.
  DM().TempProd.Close();
  DM().TempProd.Open();
  TFrmTroco w(Menu());
  w.show();
  auto *grade = w.findChild<QTableWidget *>("DBGrid2");
  ASSERT_TRUE(grade);
  EXPECT_TRUE(grade->isVisible());
  ASSERT_EQ(grade->rowCount(), 1);
  EXPECT_EQ(grade->item(0, 0)->text(), "BEBIDAS");
  TFrmTroco2 w2(Menu());
  // A child of a window not yet shown is never visible, so without this call the check below would
  // pass for the wrong reason.
  w2.show();
  EXPECT_FALSE(w2.findChild<QTableWidget *>("DBGrid2")->isVisible());
}

// With the table emptied first, the list can be compared exactly, in both content and order.
TEST_F(PaymentTest, TheInstalmentCellOffersEveryIndexOnFile) {
  Executar("delete from IndiceParcelas");  // the demo shop's own indexes
  Executar("insert into IndiceParcelas (Indice, Parcelas, Juros) values ('30/60/90', 3, 2)");
  Executar("insert into IndiceParcelas (Indice, Parcelas, Juros) values ('3X SEM JUROS', 3, 0)");
  NovaVenda("90,00");
  TFrmTroco w(Menu());
  w.show();
  QApplication::processEvents();
  QTableWidget &grade = *w.DBGrid1;
  // The form name is read from the row being edited, so the query at the end looks at the same row
  // whatever form comes first.
  const QString forma = grade.item(0, 1)->text();
  grade.setCurrentCell(0, 2);
  grade.editItem(grade.item(0, 2));
  auto *lista = grade.findChild<QComboBox *>("PickParcelas");
  ASSERT_NE(lista, nullptr) << "a pick list, not a bare text box";
  QStringList itens;
  for (int i = 0; i < lista->count(); ++i) itens << lista->itemText(i);
  EXPECT_EQ(itens, (QStringList{"30/60/90", "3X SEM JUROS"}));
  // Index 1 is 3X SEM JUROS, the second entry, so a cell that just kept the first entry would
  // fail.
  lista->setCurrentIndex(1);
  QTest::keyClick(lista, Qt::Key_Return);
  QApplication::processEvents();  // the cell takes what the editor holds once the key is done
  EXPECT_EQ(Um(QString("select Parcelas from pagamentos where NumVenda = %1 and FormaPGTO = '%2'").arg(venda).arg(forma)),
            "3X SEM JUROS");
}

// An instalment plan picked from the list is stored however the cell is left: a click on another row, Tab, or
// the key that finishes the sale; also on the line of a row the refused finalisation left out of the loaded rows.
TEST_F(PaymentTest, AnInstalmentPickedFromTheListIsStoredWhicheverWayTheCellIsLeft) {
  // A named customer with credit is needed because a term payment is refused for CONSUMIDOR. The
  // limit of 1000 covers the sales of 100,00 made below.
  Executar("insert into Cli_fornec (Nome, Status, Credito) values ('JOSÉ', 'Ativo', 1000)");
  const QString vencimento = QDate::currentDate().addDays(30).toString("dd/MM/yyyy");
  // The function sair is the way of leaving the cell. When it is empty the plan is checked only
  // after the sale is finished.
  struct Caso {
    const char *nome;
    bool recusadaAntes;
    std::function<void(TFrmTrocoBase &, QWidget *lista)> sair;  // none: F9 itself leaves the cell
  } casos[] = {
      {"a click on the CASHBACK row", false,
       [](TFrmTrocoBase &w, QWidget *) { ASSERT_TRUE(testsupport::ClicarLinha(w.DBGrid1, 1, "CASHBACK")); }},
      {"Tab", false, [](TFrmTrocoBase &, QWidget *lista) { QTest::keyClick(lista, Qt::Key_Tab); }},
      {"F9 straight from the list", false, {}},
      {"a click after a refused F9", true,
       [](TFrmTrocoBase &w, QWidget *) { ASSERT_TRUE(testsupport::ClicarLinha(w.DBGrid1, 1, "CASHBACK")); }},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    NovaVenda("100,00", "JOSÉ");
    Pagar("CREDIÁRIO", "100,00");
    TFrmTroco w(Menu());
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    QTableWidget &grade = *w.DBGrid1;
    if (c.recusadaAntes) {
      Ok();
      QTest::keyClick(&grade, Qt::Key_F9);
      // value() gives an empty string for an index outside the list, so a missing message fails
      // the comparison instead of reading past the end.
      ASSERT_EQ(Mensagens().value(Mensagens().size() - 1),
                "Você deve preencher as parcelas para a forma de pagamento: CREDIÁRIO");
    }
    // Drops the message of the refused F9, which would otherwise trip the check for the same words
    // after the final F9.
    dialogs.ClearAsked();
    int linha = -1;
    for (int r = 0; r < grade.rowCount(); ++r)
      if (grade.item(r, 1)->text() == "CREDIÁRIO") linha = r;
    ASSERT_GE(linha, 0);
    grade.setFocus();
    grade.setCurrentCell(linha, 2);
    QTest::keyClick(&grade, Qt::Key_F2);  // opens the cell
    auto *lista = grade.findChild<QComboBox *>("PickParcelas");
    ASSERT_NE(lista, nullptr);
    QTest::keyClick(lista, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView *vista = lista->view();
    ASSERT_TRUE(vista->isVisible());
    // A plan missing from the list gives row -1 and so an invalid index, which the next line
    // catches before any click.
    const QModelIndex plano = lista->model()->index(lista->findText("1X 30 DIAS"), 0);
    ASSERT_TRUE(plano.isValid());
    // The rectangle is in viewport coordinates, so the mouse events go to the viewport and not to
    // the view itself.
    const QPoint ponto = vista->visualRect(plano).center();
    QTest::mouseMove(vista->viewport(), ponto);
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, ponto);
    // A closed popup and the right text prove that the pick worked, so a later failure can only
    // concern how the cell was left.
    ASSERT_FALSE(vista->isVisible());
    ASSERT_EQ(lista->currentText(), "1X 30 DIAS");
    if (c.sair) {
      // The key goes to the widget that really has the focus, as it would for a user. The combo
      // box is only a fallback for when nothing has it.
      c.sair(w, QApplication::focusWidget() ? QApplication::focusWidget() : lista);
      QApplication::processEvents();
      EXPECT_EQ(grade.item(linha, 2)->text(), "1X 30 DIAS");
      EXPECT_EQ(Um(QString("select Parcelas from pagamentos where NumVenda = %1 and FormaPGTO = 'CREDIÁRIO'").arg(venda)),
                "1X 30 DIAS");
    }

    // The answers are queued in the order the finish asks for them, because all the dialogs open
    // inside the single key press below.
    Ok();                               // "Venda a prazo"
    dialogs.QueueInput(vencimento);    // the first due date as proposed
    dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
    Ok(2);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_F9);
    QApplication::processEvents();
    EXPECT_FALSE(Mensagens().join("\n").contains("Você deve preencher")) << Mensagens().join("\n").toStdString();
    // The plan 1X 30 DIAS has one instalment, so the finished sale must leave exactly one
    // receivable.
    EXPECT_EQ(Um(QString("select count(*) from ContasReceber where NumDocumento = '%1'").arg(venda)), "1");
    EXPECT_EQ(Um(QString("select Parcelas from pagamentos where NumVenda = %1 and FormaPGTO = 'CREDIÁRIO'").arg(venda)),
              "1X 30 DIAS");
  }
}

// Letters typed anywhere in either screen arrive as capitals, accented ones too.
TEST_F(PaymentTest, LettersTypedInThePaymentScreensBecomeCapitals) {
  NovaVenda("90,00");
  TFrmTroco primeira(Menu());
  TFrmTroco2 segunda(Menu());
  // The casts give both pointers the same base type, without which the braced list could not be
  // deduced.
  for (TFrmTrocoBase *w : {static_cast<TFrmTrocoBase *>(&primeira), static_cast<TFrmTrocoBase *>(&segunda)}) {
    SCOPED_TRACE(w->objectName().toStdString());
    w->show();
    QApplication::processEvents();
    QTableWidget &grade = *w->DBGrid1;
    grade.setCurrentCell(0, 2);
    grade.editItem(grade.item(0, 2));
    auto *lista = grade.findChild<QComboBox *>("PickParcelas");
    ASSERT_TRUE(lista && lista->lineEdit());
    // Whatever the cell already held is removed, so the comparison sees only the typed letters.
    lista->lineEdit()->clear();
    testsupport::TypeText(lista->lineEdit(), "3x à vista ç");
    EXPECT_EQ(lista->lineEdit()->text().toStdString(), "3X À VISTA Ç");
    // Escape leaves the cell without taking the text, which is not a plan on file.
    QTest::keyClick(lista, Qt::Key_Escape);
    w->hide();
  }
}

TEST_F(PaymentTest, TheInstalmentListOpensWideEnoughToReadEveryIndex) {
  // Declared before the window, so it is destroyed after it and stays alive for all the
  // measurements.
  TEstiloDoCaixa estilo;
  Executar("insert into IndiceParcelas (Indice, Parcelas, Juros) values ('10X COM ENTRADA E JUROS', 10, 2)");
  NovaVenda("90,00");
  TFrmTroco w(Menu());
  w.show();
  QApplication::processEvents();
  QTableWidget &grade = *w.DBGrid1;
  grade.setCurrentCell(0, 2);
  grade.editItem(grade.item(0, 2));
  auto *lista = grade.findChild<QComboBox *>("PickParcelas");
  ASSERT_NE(lista, nullptr);
  // The size hint allows for the longest entry, so a box at least that wide shows each plan in
  // full.
  EXPECT_GE(lista->width(), lista->sizeHint().width()) << "the box in the cell holds the longest plan too";
  EXPECT_TRUE(grade.viewport()->rect().contains(lista->geometry())) << "and stays inside the grid";
  QTest::keyClick(lista, Qt::Key_Down, Qt::AltModifier);
  QAbstractItemView *vista = lista->view();
  ASSERT_TRUE(vista->isVisible()) << "Alt+Down opens the list";
  // One plan is added above and none are deleted, so the other two come from the data the fixture
  // already has.
  ASSERT_EQ(lista->count(), 3);
  for (int i = 0; i < lista->count(); ++i) {
    const QModelIndex indice = lista->model()->index(i, 0);
    EXPECT_GE(vista->viewport()->width(), vista->sizeHintForIndex(indice).width())
        << lista->itemText(i).toStdString() << " is cut";
  }
  lista->hidePopup();
}

// Row 4 belongs to F5 because F4 finishes the sale and is left out. F5 to F8 therefore take rows 4
// to 7, while F1 stays on row 1.
TEST_F(PaymentTest, HotKeysOfTheSecondScreen) {
  WriteValueFile("Comandos.txt", "");
  NovaVenda("100,00");
  TFrmTroco2 w(Menu());
  w.show();
  ASSERT_TRUE(w.SGComandos->isVisible());
  EXPECT_EQ(w.SGComandos->item(1, 0)->text(), "F1");
  EXPECT_EQ(w.SGComandos->item(4, 0)->text(), "F5");
  EXPECT_EQ(w.SGComandos->item(7, 0)->text(), "F8");
  EXPECT_EQ(w.SGComandos->rowCount(), 8);  // the header and the seven forms
  // The hot key asks for its amount in a dialog that opens during the key press, so the reply is
  // prepared first.
  dialogs.QueueInput("100,00");
  QTest::keyClick(&w, Qt::Key_F7);  // row 6: DINHEIRO
  EXPECT_EQ(dialogs.Asked().last().caption, "Valor");
  EXPECT_EQ(dialogs.Asked().last().text, "Digite o valor para DINHEIRO");
  EXPECT_EQ(Um(QString("select Valor from pagamentos where NumVenda = %1 and FormaPGTO = 'DINHEIRO'").arg(venda)), "100");
  EXPECT_EQ(w.LbVerificar->text(), "1");
  Ok();
  QTest::keyClick(&w, Qt::Key_F12);  // row 10: none with seven forms
  EXPECT_EQ(Mensagens().last(), "Comando não atrelado a forma de pagamento");
}

TEST_F(PaymentTest, PixAndNFCeFlag) {
  NovaVenda("100,00");
  TFrmTroco2 w(Menu());
  w.show();
  Ok();
  // Nothing has been paid yet, so the PIX request stops at the incomplete payments before it
  // reaches the charge.
  w.Image3Click();
  EXPECT_EQ(Mensagens().last(), "Você deve completar as formas de pagamentos para poder buscar o pix");
  WriteValueFile("Emite.txt", "");
  // With Emite.txt written the tick cannot be taken away: the handler is called on a cleared box
  // and must set it again.
  w.CheckEmissao->setChecked(false);
  w.CheckEmissaoClick();
  EXPECT_TRUE(w.CheckEmissao->isChecked());
  EXPECT_EQ(w.LbMarca->text(), "1");
}

// The PIX charge is always handed over by the program: one missing is a fault of the build, said as one.
TEST_F(PaymentTest, PixNotHandedOverIsAnInternalError) {
  NovaVenda("10,00");
  // The PIX row covers the whole 10,00, which gets the request past the check for incomplete
  // payments and on to the charge itself.
  Pagar("PIX", "10,00");
  TFrmTroco2 w(Menu());
  w.show();
  Ok();
  w.Image3Click();
  // Stops here on an empty list, since last() on the next line needs at least one message.
  ASSERT_FALSE(Mensagens().isEmpty());
  EXPECT_EQ(Mensagens().last(), "Erro interno: a cobrança PIX não foi ligada à tela de pagamento na montagem do "
                                "programa. Acione o suporte.");
}

TEST_F(PaymentTest, CounterVoucherLinesAndDrawerCommand) {
  NovaVenda("80,00");
  Pagar("DINHEIRO", "100,00");
  TFrmTroco w(Menu());
  w.show();
  // The voucher is built after the summing, which works out its amount: 100,00 received less 80,00
  // bought gives 20,00.
  w.BitBtn2Click();
  QStringList l = w.LinhasContraVale();
  EXPECT_TRUE(l.contains("     C O N T R A - V A L E"));
  EXPECT_TRUE(l.contains("ATENDENTE: ADMIN"));
  EXPECT_TRUE(l.contains("        Valor da compra: 80,00"));
  EXPECT_TRUE(l.contains(" Valor do vale recebido: 100,00"));
  EXPECT_TRUE(l.contains("  *** VALOR DO CONTRA-VALE: 20,00 ***"));
  // The command is compared byte by byte as hexadecimal text, so a mismatch can be read in the
  // failure output.
  EXPECT_EQ(ComandoGaveta().toHex(' '), "1b 76 8c 0d 0a 1d f9 20 00 1b 74 08 1b 76 8c 0d 0a 1b 76 6e 0d 0a 1b 70 0d 0a");
}

// An amount typed into a cell without Enter is what a key that acts on the payments reads: the cell is taken
// before the key acts, on both screens, whichever of their keys it is.
TEST_F(PaymentTest, AKeyThatActsOnThePaymentsTakesTheCellBeingTyped) {
  WriteValueFile("Comandos.txt", "");  // the second screen's hot keys
  // The function respostas queues what each key will ask for, and paga tells whether that key is
  // meant to finish the sale.
  struct Caso {
    const char *nome;
    bool segunda;
    Qt::Key tecla;
    std::function<void()> respostas;
    const char *dinheiro;  // the cash row afterwards
    bool paga;
  } casos[] = {
      {"F9 on the first screen", false, Qt::Key_F9,
       [&] {
         dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
         Ok(2);                                  // the NFC-e not handed over here; "Deseja imprimir a primeira ficha?"
       },
       "20", true},
      {"F4 on the first screen", false, Qt::Key_F4, [] {}, "20", true},
      {"F4 on the second screen", true, Qt::Key_F4, [] {}, "20", true},
      {"a hot key of the second screen adds to the amount typed", true, Qt::Key_F7,
       [&] { dialogs.QueueInput("5"); }, "25", false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    NovaVenda("20,00");
    std::unique_ptr<TFrmTrocoBase> w = TelaDePagamento(c.segunda);
    w->show();
    QWidget *editor = DigitarValor(*w, "DINHEIRO", "20,00");
    ASSERT_NE(editor, nullptr);
    // Proves that the amount exists only in the open editor, so a correct row afterwards must come
    // from the key itself.
    ASSERT_EQ(Um(QString("select Valor from pagamentos where NumVenda = %1 and FormaPGTO = 'DINHEIRO'").arg(venda)),
              "0")
        << "not taken while it is typed";
    dialogs.ClearAsked();
    c.respostas();
    // The key is sent to the editor and not to the window, because that is where the focus is
    // while an amount is being typed.
    QTest::keyClick(editor, c.tecla);
    QApplication::processEvents();
    EXPECT_FALSE(Mensagens().join("\n").contains("Verifique as formas de pagamento"))
        << Mensagens().join("\n").toStdString();
    // For the hot key, 25 is the 20,00 still being typed plus the 5 from the dialog. Losing the
    // cell would leave 5.
    EXPECT_EQ(Um(QString("select Valor from pagamentos where NumVenda = %1 and FormaPGTO = 'DINHEIRO'").arg(venda))
                  .toStdString(),
              c.dinheiro);
    EXPECT_EQ(Um(QString("select Status from Venda where Codigo = %1").arg(venda)).toStdString(),
              c.paga ? "Faturada" : "Efetuada");
    // Only a finished sale closes the window; after the hot key it has to stay open for further
    // payments.
    EXPECT_EQ(w->isVisible(), !c.paga);
  }
}
