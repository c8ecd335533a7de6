// The customer record window (save, welcome message, photo, upper case), the district list and the sales history.
#include "app/frm_cad_cli.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>

#include <functional>

#include "app/frm_busca_cliente.h"
#include "data/dm1.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "sale_fixture.h"
#include "support/test_certificates.h"
#include "support/key_typing.h"
#include "support/tls_server.h"

namespace {

// Adds to the sale fixture three things the tests share: reaching a field of the record by its
// database column, opening the record on a fresh row, and making image files of an exact size.
class CadCliTest : public SaleTest {
 protected:
  // Gives null when the column's editor is not a QLineEdit. Bairro and UF sit in combo boxes, so
  // the tests cast those themselves.
  QLineEdit *Texto(TFrmCadCli &w, const char *coluna) { return qobject_cast<QLineEdit *>(w.Campo(coluna)); }
  // A new customer's record window, as "Cadastrar Novo" opens it.
  TFrmCadCli &Novo(const QString &colar = {}) {
    // The row is appended and given its Tipo before the window opens, because the record works on
    // whatever row the shared dataset holds at that moment. Tests that change a customer skip this
    // helper and reopen the dataset on an existing row instead.
    DM().AbrirConsumidor(false);
    DM().CadCliFornec.Append();
    DM().CadCliFornec.FieldByName("Tipo").SetAsString("Cliente");
    return *AbrirFrmCadCli(Tela(), colar);
  }
  // Writes a picture file of exactly the given number of bytes and returns its path. The number
  // must not be smaller than the encoded 8x8 picture, since the rest is made up by padding. The
  // size is part of the file name, so two sizes in one test do not overwrite each other.
  QString ArquivoDe(int bytes) {
    QImage imagem(8, 8, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    QByteArray dados;
    QBuffer b(&dados);
    b.open(QIODevice::WriteOnly);
    imagem.save(&b, "BMP");
    // The zeros come after the pixel data, where a BMP reader no longer looks, so the file grows
    // to the wanted size and still loads as a picture.
    dados.append(QByteArray(bytes - dados.size(), '\0'));
    const QString nome = QString::fromStdString((dir / ("foto" + std::to_string(bytes) + ".bmp")).string());
    // The file is closed when f goes out of scope, so all its bytes are written before the caller
    // opens the returned path.
    QFile f(nome);
    f.open(QIODevice::WriteOnly);
    f.write(dados);
    return nome;
  }
};

// Follows a new customer from the typed fields to three results: the queued message, the stored
// row and the shared dataset, which must still hold the customer of the sale opened by Vender().
TEST_F(CadCliTest, ANewCustomerIsSavedWithOneWelcomeMessageToTheDigitsOfTheMobile) {
  Vender();
  TFrmCadCli &w = Novo("MARIA DA PENHA");
  QTest::mouseClick(w.ColarNome, Qt::LeftButton);
  EXPECT_EQ(Texto(w, "Nome")->text(), "MARIA DA PENHA") << "the paste button takes the search text";
  // Brackets, space and hyphen must go while the comma stays: "(44) 9999-1234,3333" is queued as
  // "4499991234,3333".
  Texto(w, "Celular")->setText("(44) 9999-1234,3333");
  QTest::keyClicks(Texto(w, "Email"), "maria@loja.com");
  EXPECT_EQ(Texto(w, "Email")->text(), "MARIA@LOJA.COM") << "letters become capitals, the e-mail included";
  w.EdtCEP->setText("87000-000");
  QTest::keyClicks(Texto(w, "Cidade"), "maringa");
  // This key press releases the window, so w must not be used after it. The checks that follow
  // read the database and the shared dataset instead.
  QTest::keyClick(Texto(w, "Cidade"), Qt::Key_Return);  // Enter in "CIDADE" saves
  EXPECT_EQ(FrmCadCli, nullptr) << "the window is released after the save";
  // Linhas joins the columns of a row with "|". The doubled backslash in the literal stands for
  // one backslash followed by an n, so the stored text carries those two characters and no real
  // line break.
  EXPECT_EQ(Linhas("select Numero, Titulo, Texto from envio"),
            QStringList{"4499991234,3333|LOJA DEMONSTRAÇÃO LTDA|Olá *MARIA DA PENHA*!\\n Seu cadastro foi "
                        "efetuado com sucesso na LOJA DEMONSTRAÇÃO LTDA!\\n Agora é só aproveitar os benefícios de ser "
                        "nosso cliente!\\n Obrigado pela preferência."});
  const QStringList salvo = Linhas(
      "select ID, Codigo, Status, RazaoSocial, CEP, ConsumidorFinal, Email, Cidade, Pessoa from Cli_fornec where Nome = "
      "'MARIA DA PENHA'");
  // An assertion, because first() on an empty list would bring the test down instead of reporting
  // a failure.
  ASSERT_EQ(salvo.size(), 1);
  const QStringList c = salvo.first().split('|');
  EXPECT_EQ(c[0], c[1]) << "Codigo takes the ID";
  // mid(2) leaves out ID and Codigo, which were compared with each other. Status, RazaoSocial,
  // ConsumidorFinal and Pessoa were not entered by the test: the save fills them, with the company
  // name taken from Nome.
  EXPECT_EQ(c.mid(2), (QStringList{"Ativo", "MARIA DA PENHA", "87000-000", "Sim", "MARIA@LOJA.COM", "MARINGA",
                                   "Física"}));
  ASSERT_EQ(DM().CadCliFornec.RecordCount(), 1);
  EXPECT_EQ(DM().CadCliFornec.FieldByName("Nome").AsString(), "CONSUMIDOR")
      << "with no search open, the shared dataset keeps the sale's customer";
}

// The ç, ã and é have capitals outside ASCII, so a conversion limited to A to Z would store
// "CONCEIçãO". The text goes in as typing, since capitals are made from what is typed, and the
// district is typed into the edit line inside its combo box.
TEST_F(CadCliTest, AccentedLettersTypedInTheRecordBecomeCapitalsToo) {
  Vender();
  TFrmCadCli &w = Novo();
  testsupport::TypeText(Texto(w, "Nome"), "Maria Conceição");
  testsupport::TypeText(qobject_cast<QComboBox *>(w.Campo("Bairro"))->lineEdit(), "são josé");
  QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
  EXPECT_EQ(Linhas("select Nome, Bairro from Cli_fornec where Nome like 'MARIA%'"),
            QStringList{QString::fromUtf8("MARIA CONCEIÇÃO|SÃO JOSÉ")});
}

// The counterpart of saving a new customer. The row starts with values a new record would not get,
// a company name other than Nome and Pessoa "Jurídica", so applying the new-customer defaults by
// mistake would show up in the result.
TEST_F(CadCliTest, ChangingACustomerQueuesNoMessageKeepsItsCompanyNameAndEmptiesTheCEP) {
  Vender();
  Executar("insert into Cli_fornec (Nome, RazaoSocial, CEP, Pessoa, Status) values ('JOSÉ', 'JOSÉ ME', '87000-000', "
           "'Jurídica', 'Ativo')");
  // No Append here: the dataset stands on the existing row when the window opens, which makes the
  // save a change and not an insertion.
  TDM1::Reopen(DM().CadCliFornec, "select * from Cli_fornec where Nome = 'JOSÉ'");
  TFrmCadCli *w = AbrirFrmCadCli(Tela(), "");
  EXPECT_EQ(w->EdtCEP->text(), "87000-000");
  w->EdtCEP->clear();
  Texto(*w, "Numero")->setText("1.234");
  QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
  EXPECT_TRUE(Linhas("select * from envio").isEmpty());
  // The empty place between the two bars is the cleared CEP. Numero comes back as "1.234", so it
  // is kept as text and the dot is not taken for a thousands separator.
  EXPECT_EQ(Linhas("select RazaoSocial, CEP, Pessoa, Numero from Cli_fornec where Nome = 'JOSÉ'"),
            QStringList{"JOSÉ ME||Jurídica|1.234"});
}

// The limit is 70 * 1024 = 71680 bytes, inclusive. The 71681-byte file is tried first and must
// bring up the message; the 71680-byte file then goes through the photo button and the save.
TEST_F(CadCliTest, APhotoOfUpTo70KbIsTakenAndOneByteMoreIsRefused) {
  Vender();
  TFrmCadCli &w = Novo();
  Texto(w, "Nome")->setText("COM FOTO");
  Ok();
  w.CarregarFoto(ArquivoDe(71681));
  EXPECT_EQ(Mensagens(), QStringList{"Você deve escolher uma imagem menor que 70kb."});
  // Takes the place of the file dialog, so the button's own path runs without anyone choosing a
  // file.
  TFrmCadCli::EscolherArquivo = [this] { return ArquivoDe(71680); };
  QTest::mouseClick(w.BtnFoto, Qt::LeftButton);
  EXPECT_FALSE(w.Foto->pixmap().isNull());
  QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
  // The full 71680 bytes are expected, padding included, so the file is stored as it was read. An
  // 8x8 picture encoded again would come to a few hundred bytes.
  EXPECT_EQ(Linhas("select length(Foto) from Cli_fornec where Nome = 'COM FOTO'"), QStringList{"71680"});
  // The hook is static and captures this fixture, so it has to be cleared: left in place, it would
  // outlive the test and point to a destroyed object.
  TFrmCadCli::EscolherArquivo = nullptr;
}

TEST_F(CadCliTest, EscapeAsksBeforeCancellingAndTheDistrictListFillsTheDistrictBox) {
  Vender();
  TFrmCadCli &w = Novo();
  Texto(w, "Nome")->setText("DESISTIU");
  // This list is built directly and not through the record's button, yet rejecting it must still
  // hand the current row's district to the record that is open.
  TFrmBairro bairros(DM());
  bairros.show();
  ASSERT_EQ(bairros.DBGrid1->rowCount(), 1);
  bairros.DBGrid1->setCurrentCell(0, 0);
  bairros.reject();
  EXPECT_EQ(qobject_cast<QComboBox *>(w.Campo("Bairro"))->currentText(), "CENTRO");
  // The first Escape is answered with Cancel and must leave the record open; the second is
  // answered with Ok and closes it. Each answer is queued before its key, because the question is
  // asked while the key press is being handled.
  dialogs.QueueAnswer(DialogResult::Cancel);
  QTest::keyClick(Texto(w, "Nome"), Qt::Key_Escape);
  EXPECT_TRUE(w.isVisible());
  dialogs.QueueAnswer(DialogResult::Ok);
  QTest::keyClick(Texto(w, "Nome"), Qt::Key_Escape);
  // A deferred delete is normally carried out by the event loop, which a test body does not return
  // to, so it is delivered by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(FrmCadCli, nullptr);
  EXPECT_EQ(Mensagens(), (QStringList{"Você confirma o CANCELAMENTO do cadastro?",
                                      "Você confirma o CANCELAMENTO do cadastro?"}));
  EXPECT_TRUE(Linhas("select * from Cli_fornec where Nome = 'DESISTIU'").isEmpty());
}

TEST_F(CadCliTest, TheDistrictListsKeyboardTypesIntoTheDistrictCellsAndItsButtonsInsertEditAndDelete) {
  Vender();
  TFrmCadCli &w = Novo();
  QTest::mouseClick(w.BtnBairros, Qt::LeftButton);
  ASSERT_TRUE(FrmBairro && FrmBairro->isVisible());
  TFrmBairro &b = *FrmBairro;
  EXPECT_EQ(b.parentWidget(), &w) << "in front of the record, which may stand over the modal customer search";
  // Presses an on-screen key by its object name. A key that is missing, hidden or disabled is
  // reported, and a missing one is skipped and not dereferenced.
  auto tecla = [&](const char *nome) {
    auto *k = b.findChild<QWidget *>("TouchKeyboard1")->findChild<QPushButton *>(nome);
    EXPECT_TRUE(k && k->isVisible() && k->isEnabled()) << nome;
    if (k) QTest::mouseClick(k, Qt::LeftButton);
  };
  auto digitar = [&](const QStringList &teclas) {
    for (const QString &t : teclas) tecla(t.toUtf8().constData());
  };
  // The open editor of the current cell, or null when that cell is not being edited. The test uses
  // it both to see that typing has begun and to see that Enter has ended it.
  auto celula = [&] { return qobject_cast<QLineEdit *>(b.DBGrid1->indexWidget(b.DBGrid1->currentIndex())); };
  ASSERT_EQ(b.DBGrid1->rowCount(), 1);

  QTest::mouseClick(b.BtnInserir, Qt::LeftButton);
  ASSERT_EQ(b.DBGrid1->rowCount(), 2);
  // Traced key by key: S, A, a backspace that removes the A, then Ã and O give "SÃO"; the rest
  // adds " JOSÉ 2".
  digitar({"TeclaS", "TeclaA", "TeclaApagar", "TeclaATil", "TeclaO", "TeclaEspaco", "TeclaJ", "TeclaO",
           "TeclaS", "TeclaEAgudo", "TeclaEspaco", "Tecla2"});
  ASSERT_TRUE(celula());
  EXPECT_EQ(celula()->text(), "SÃO JOSÉ 2") << "the keys type into the district's cell";
  tecla("TeclaEnter");
  EXPECT_EQ(celula(), nullptr);
  // No fee has been typed yet, so the new district is stored with 0.
  EXPECT_EQ(Linhas("select Bairro, Valor from Bairro order by ID"), (QStringList{"CENTRO|5", "SÃO JOSÉ 2|0"}));

  // The fee: the first key replaces what the cell shows.
  b.DBGrid1->setCurrentCell(1, 1);
  digitar({"Tecla7", "TeclaVirgula", "Tecla5", "TeclaEnter"});
  // The stored value and the shown one differ in form: 7,5 in the table, 7,50 in the grid with its
  // two decimals.
  EXPECT_EQ(Linhas("select Valor from Bairro where Bairro = 'SÃO JOSÉ 2'"), QStringList{"7,5"});
  EXPECT_EQ(b.DBGrid1->item(1, 1)->text(), "7,50");

  // "Editar" opens the cell; Enter posts what the keys changed in it.
  b.DBGrid1->setCurrentCell(1, 0);
  QTest::mouseClick(b.BtnEditar, Qt::LeftButton);
  ASSERT_TRUE(celula());
  // Moves the cursor to the end and drops any selection. The two backspaces then remove the "2"
  // and the space before it; with the text still selected, the first one would empty the cell.
  celula()->end(false);
  digitar({"TeclaApagar", "TeclaApagar", "TeclaEnter"});
  EXPECT_EQ(Linhas("select Bairro from Bairro order by ID"), (QStringList{"CENTRO", "SÃO JOSÉ"}));

  // Deleting asks first.
  dialogs.QueueAnswer(DialogResult::Cancel);
  QTest::mouseClick(b.BtnExcluir, Qt::LeftButton);
  EXPECT_EQ(Mensagens().last(), "Excluir o bairro SÃO JOSÉ?");
  EXPECT_EQ(b.DBGrid1->rowCount(), 2);
  dialogs.QueueAnswer(DialogResult::Ok);
  QTest::mouseClick(b.BtnExcluir, Qt::LeftButton);
  EXPECT_EQ(Linhas("select Bairro from Bairro"), QStringList{"CENTRO"});

  // Closing puts the chosen district into the record.
  b.DBGrid1->setCurrentCell(0, 0);
  QTest::keyClick(b.DBGrid1, Qt::Key_Escape);
  EXPECT_FALSE(b.isVisible());
  EXPECT_EQ(qobject_cast<QComboBox *>(w.Campo("Bairro"))->currentText(), "CENTRO");
  // Qt destroys child widgets with their parent, and the list was a child of this record. It
  // survives only if it is handed to another parent first, which the last check confirms by
  // finding it under the sale screen.
  delete &w;
  ASSERT_TRUE(FrmBairro) << "the list lives on after the record";
  EXPECT_EQ(FrmBairro->parentWidget(), &Tela());
}

// A fee is shown as the sale counts it, half a cent to even; the district keeps what it holds.
TEST_F(CadCliTest, TheDistrictListShowsAFeeAsTheSaleCountsIt) {
  // Rounding half up would show 4.505 as 4,51 and 4.515 as 4,52, so the first row is the one that
  // tells the two rules apart. The third has no half cent to round.
  struct Caso {
    const char *regra, *bairro;
    double guardado;
    const char *mostrado;
  } casos[] = {
      {"half a cent after an even cent stays", "ZONA PAR", 4.505, "4,50"},
      {"half a cent after an odd cent goes up", "ZONA IMPAR", 4.515, "4,52"},
      {"two decimals as they are", "ZONA INTEIRA", 4.5, "4,50"},
  };
  // The districts are inserted before the sale and the list open, so both read them from the
  // start.
  for (const Caso &c : casos)
    Executar("insert into Bairro (Bairro, Valor) values (:PAR1, :PAR2)", {QString(c.bairro), c.guardado});
  Vender();
  TFrmCadCli &w = Novo();
  QTest::mouseClick(w.BtnBairros, Qt::LeftButton);
  ASSERT_TRUE(FrmBairro && FrmBairro->isVisible());
  TFrmBairro &b = *FrmBairro;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.regra);
    // Stays empty when no line carries the district's name, so a district missing from the list
    // fails the comparison as well.
    QString mostrado;
    for (int r = 0; r < b.DBGrid1->rowCount(); ++r)
      if (b.DBGrid1->item(r, 0)->text() == c.bairro) mostrado = b.DBGrid1->item(r, 1)->text();
    EXPECT_EQ(mostrado, c.mostrado);
    // QString::number gives "4.505", and swapping the dot for a comma gives "4,505", the form in
    // which Linhas returns it. Rounding is thus shown to affect the display and not the table.
    EXPECT_EQ(Linhas(QString("select Valor from Bairro where Bairro = '%1'").arg(c.bairro)),
              QStringList{QString::number(c.guardado).replace('.', ',')})
        << "stored as it was";
  }
}

// The district list stays open while F11's search reorders the shared districts: a fee typed on a line, and a
// line deleted, are the district that line shows.
TEST_F(CadCliTest, TheDistrictListWritesTheDistrictItsLineShowsAfterTheSearchReordersThem) {
  Executar("insert into Bairro (Bairro, Valor) values ('ZONA 7', 10)");
  Executar("insert into Bairro (Bairro, Valor) values ('ALVORADA', 3)");
  Vender();
  // The ID is kept so that the later checks name the row itself, whatever order the districts are
  // in.
  const QString id = Linhas("select ID from Bairro where Bairro = 'ALVORADA'").value(0);
  TFrmCadCli &w = Novo();
  QTest::mouseClick(w.BtnBairros, Qt::LeftButton);
  ASSERT_TRUE(FrmBairro && FrmBairro->isVisible());
  TFrmBairro &b = *FrmBairro;
  auto linha = [&](const QString &nome) {
    for (int r = 0; r < b.DBGrid1->rowCount(); ++r)
      if (b.DBGrid1->item(r, 0)->text() == nome) return r;
    return -1;
  };
  ASSERT_EQ(linha("ALVORADA"), 2) << "the list as it was read, in the order of the shared districts";

  // F11: the customer search, given up.
  NaBuscaDeClientes([](TFrmBuscaClienteVendas &busca) {
    QTest::mouseClick(busca.findChild<QPushButton *>("BtnCancelar"), Qt::LeftButton);
  });
  QTest::keyClick(&Tela(), Qt::Key_F11);
  ASSERT_EQ(DM().Bairro.FieldByName("Bairro").AsString(), "ALVORADA") << "the search reordered them by name";
  ASSERT_TRUE(b.isVisible());

  auto tecla = [&](const char *nome) {
    auto *k = b.findChild<QWidget *>("TouchKeyboard1")->findChild<QPushButton *>(nome);
    ASSERT_TRUE(k) << nome;
    QTest::mouseClick(k, Qt::LeftButton);
  };
  b.DBGrid1->setCurrentCell(linha("ALVORADA"), 1);
  tecla("Tecla9");
  tecla("TeclaEnter");
  EXPECT_EQ(Linhas("select Valor from Bairro where ID = " + id), QStringList{"9"});
  // The two other districts must keep their fees, since a correct value in ALVORADA alone would
  // not rule out a second write.
  EXPECT_EQ(Linhas("select Bairro, Valor from Bairro where ID <> " + id + " order by ID"),
            (QStringList{"CENTRO|5", "ZONA 7|10"}));
  EXPECT_EQ(b.DBGrid1->item(linha("ALVORADA"), 1)->text(), "9,00");

  // Deleting the line of ZONA 7 deletes ZONA 7.
  b.DBGrid1->setCurrentCell(linha("ZONA 7"), 0);
  dialogs.QueueAnswer(DialogResult::Ok);
  QTest::mouseClick(b.BtnExcluir, Qt::LeftButton);
  EXPECT_EQ(Mensagens().last(), "Excluir o bairro ZONA 7?");
  EXPECT_EQ(Linhas("select Bairro, Valor from Bairro order by ID"), (QStringList{"CENTRO|5", "ALVORADA|9"}));
  (void)w;
}

// The record filled its district box before the new district existed, so closing the list has to
// refresh the choices as well as set the text.
TEST_F(CadCliTest, ADistrictAddedInTheDistrictListIsOfferedByTheRecordOnceTheListCloses) {
  Vender();
  TFrmCadCli &w = Novo();
  QTest::mouseClick(w.findChild<QPushButton *>("BtnBairros"), Qt::LeftButton);
  ASSERT_TRUE(FrmBairro && FrmBairro->isVisible());
  TFrmBairro &b = *FrmBairro;
  QTest::mouseClick(b.findChild<QPushButton *>("BtnInserir"), Qt::LeftButton);
  for (const char *tecla : {"TeclaZ", "TeclaO", "TeclaN", "TeclaA", "TeclaEspaco", "Tecla5", "TeclaEnter"})
    QTest::mouseClick(b.findChild<QWidget *>("TouchKeyboard1")->findChild<QPushButton *>(tecla), Qt::LeftButton);
  QTest::keyClick(b.findChild<QTableWidget *>("DBGrid1"), Qt::Key_Escape);
  ASSERT_FALSE(b.isVisible());
  auto *bairro = w.findChild<QComboBox *>("DBBairro");
  ASSERT_TRUE(bairro);
  QStringList lista;
  for (int i = 0; i < bairro->count(); ++i) lista << bairro->itemText(i);
  // The whole list is compared, so a refresh that added to the old entries would fail here with
  // CENTRO twice.
  EXPECT_EQ(lista, (QStringList{"CENTRO", "ZONA 5"}));
}

// Enter after a name goes on to its fee, from the on-screen keyboard and from a keyboard's own keys: each
// lands in its column of the new row, and the grid shows the fee as stored, whole.
TEST_F(CadCliTest, TheDistrictListsEnterTakesANameAndThenItsFeeIntoTheirOwnCells) {
  Vender();
  TFrmBairro b(DM());
  b.show();
  auto tecla = [&](const QString &nome) {
    QTest::mouseClick(b.TouchKeyboard1->findChild<QPushButton *>(nome), Qt::LeftButton);
  };
  auto celula = [&] { return qobject_cast<QLineEdit *>(b.DBGrid1->indexWidget(b.DBGrid1->currentIndex())); };
  // Each case brings its own way of entering a text and pressing Enter. The loop below can then
  // make the same checks for both, first with a name and then with a fee.
  struct {
    const char *via, *nome;
    std::function<void(const QString &)> digitar;
  } casos[] = {
      {"on-screen keyboard", "BOA VISTA",
       [&](const QString &texto) {
         // Builds the key's object name from the character: "B" becomes "TeclaB", while space and
         // comma have names of their own. It therefore serves capitals without accents, digits,
         // space and comma.
         for (QChar c : texto)
           tecla(c == ' ' ? QString("TeclaEspaco") : c == ',' ? QString("TeclaVirgula") : "Tecla" + QString(c));
         tecla("TeclaEnter");
       }},
      {"keyboard", "ZONA SUL",
       [&](const QString &texto) {
         // F2 opens the editor on whichever cell is current, so this types the name and later the
         // fee without choosing a cell. Selecting all first makes the typed text replace what the
         // cell shows.
         QTest::keyClick(b.DBGrid1, Qt::Key_F2);
         ASSERT_TRUE(celula());
         celula()->selectAll();
         QTest::keyClicks(celula(), texto);
         QTest::keyClick(celula(), Qt::Key_Return);
         QCoreApplication::processEvents();  // the editor's Return is handled once its key event is done
       }},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.via);
    QTest::mouseClick(b.BtnInserir, Qt::LeftButton);
    // Taken right after the insertion, when the new district is the last row, and used for all the
    // later checks of that row.
    const int linha = b.DBGrid1->rowCount() - 1;
    c.digitar(c.nome);
    EXPECT_EQ(b.DBGrid1->currentRow(), linha);
    EXPECT_EQ(b.DBGrid1->currentColumn(), 1) << "Enter after the name goes on to the fee";
    // No cell is selected here on purpose: the fee lands in its column only because the Enter
    // after the name moved there.
    c.digitar("12,5");
    EXPECT_EQ(Linhas("select Bairro, Valor from Bairro where ID = (select max(ID) from Bairro)"),
              QStringList{QString(c.nome) + "|12,5"});
    EXPECT_EQ(b.DBGrid1->item(linha, 0)->text(), c.nome);
    EXPECT_EQ(b.DBGrid1->item(linha, 1)->text(), "12,50");
    // The delegate is asked how much room the fee needs with the grid's own font and style, and
    // the column must be at least that wide, or the text would be cut.
    QStyleOptionViewItem opcao;
    opcao.initFrom(b.DBGrid1->viewport());
    const QModelIndex valor = b.DBGrid1->model()->index(linha, 1);
    EXPECT_GE(b.DBGrid1->columnWidth(1), b.DBGrid1->itemDelegate()->sizeHint(opcao, valor).width())
        << "the fee is shown whole";
  }
}

// Chooses the district with real mouse clicks on the arrow and on the list entry, so opening,
// choosing, closing and saving are tested together. Setting the text from code would pass over the
// first three.
TEST_F(CadCliTest, ADistrictClickedInTheDistrictBoxsListIsSavedWithTheCustomer) {
  Vender();
  TFrmCadCli &w = Novo();
  Texto(w, "Nome")->setText("DO CENTRO");
  auto *bairro = qobject_cast<QComboBox *>(w.Campo("Bairro"));
  ASSERT_TRUE(bairro);
  QStyleOptionComboBox opcao;
  opcao.initFrom(bairro);
  // In an editable box the arrow is a separate area beside the edit line, so the option must say
  // so for the style to return the right rectangle to click.
  opcao.editable = true;
  const QRect seta = bairro->style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxArrow, bairro);
  QTest::mouseClick(bairro, Qt::LeftButton, {}, seta.center());
  QAbstractItemView *lista = bairro->view();
  ASSERT_TRUE(lista->isVisible()) << "the arrow opens the list";
  const QModelIndex centro = lista->model()->index(0, 0);
  ASSERT_EQ(centro.data().toString(), "CENTRO");
  const QPoint ponto = lista->visualRect(centro).center();
  // visualRect gives viewport coordinates, so the click goes to the viewport and not to the view
  // around it.
  QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, ponto);
  EXPECT_FALSE(lista->isVisible()) << "the click closes the list";
  EXPECT_EQ(bairro->currentText(), "CENTRO");
  QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
  EXPECT_EQ(Linhas("select Bairro from Cli_fornec where Nome = 'DO CENTRO'"), QStringList{"CENTRO"});
}

// The record saves the customer it opened, or the new one it was opened for, whatever the search's
// give-back or a new sale did to the shared customer dataset while it stood open.
TEST_F(CadCliTest, TheRecordSavesItsOwnCustomerAfterTheSearchIsGivenUpOrANewSaleStarts) {
  Vender();
  Executar("insert into Cli_fornec (Nome, Fone1, Tipo, Status) values ('JOSE', '3222-0001', 'Cliente', 'Ativo')");
  Executar("insert into Cli_fornec (Nome, Fone1, Tipo, Status) values ('MARIA', '3222-0002', 'Cliente', 'Ativo')");
  // F11 with the customer search driven by `passos`.
  auto f11 = [&](std::function<void(TFrmBuscaClienteVendas &)> passos) {
    NaBuscaDeClientes(std::move(passos));
    QTest::keyClick(&Tela(), Qt::Key_F11);
  };
  auto botao = [](QWidget &janela, const char *nome) {
    auto *b = janela.findChild<QPushButton *>(nome);
    EXPECT_TRUE(b) << nome;
    if (b) QTest::mouseClick(b, Qt::LeftButton);
  };
  // Reads the sale's customer afresh on each call, through the current sale number, so after F5 it
  // speaks of the new sale.
  auto cliente = [&] {
    return Linhas("select Cliente from Venda where Codigo = " + QString::number(Venda())).value(0);
  };
  f11([](TFrmBuscaClienteVendas &b) {
    QTest::keyClicks(b.Edit1, "JOSE");
    QTest::keyClick(b.Edit1, Qt::Key_Return);
  });
  ASSERT_EQ(cliente(), "JOSE");

  // In the first case the sale keeps JOSE while MARIA is changed. In the second, the search text
  // matches nobody, a new record is opened and F5 starts another sale, whose customer is
  // CONSUMIDOR.
  struct {
    const char *caminho, *busca, *botao;
    bool novaVenda;
    const char *nome, *fone, *clienteDaVenda;
  } casos[] = {
      {"a change, the search given up", "MARIA", "BtnAlterar", false, "MARIA", "3333-4444", "JOSE"},
      {"a new one, the search given up and a new sale", "NINGUEM", "BtnCadastrar", true, "ZEZINHO", "3555-6666",
       "CONSUMIDOR"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caminho);
    // All columns of every other customer are read before and after the save, so a write that
    // reached the wrong row is noticed whichever column it touched.
    const QString outros = "select * from Cli_fornec where Nome <> '" + QString(c.nome) + "' order by ID";
    const QStringList antes = Linhas(outros);
    // The record is opened from within the search and the search is then cancelled, which gives
    // the shared dataset back to the sale while the record still stands open.
    f11([&](TFrmBuscaClienteVendas &b) {
      QTest::keyClicks(b.Edit1, c.busca);
      botao(b, c.botao);
      botao(b, "BtnCancelar");
    });
    ASSERT_TRUE(FrmCadCli && FrmCadCli->isVisible()) << "the record stays open";
    TFrmCadCli &w = *FrmCadCli;
    if (c.novaVenda) QTest::keyClick(&Tela(), Qt::Key_F5);
    auto *nome = w.findChild<QLineEdit *>("DBNome");
    auto *fone = w.findChild<QLineEdit *>("DBFone1");
    ASSERT_TRUE(nome && fone);
    EXPECT_EQ(nome->text(), c.novaVenda ? "" : c.nome) << "the record shows the customer it opened";
    nome->selectAll();
    QTest::keyClicks(nome, c.nome);
    fone->selectAll();
    QTest::keyClicks(fone, c.fone);
    botao(w, "SpeedButton1");
    EXPECT_EQ(FrmCadCli, nullptr) << "saved and released";
    EXPECT_EQ(Linhas(outros), antes) << "no other customer's row is written";
    EXPECT_EQ(Linhas("select Nome, Fone1, Tipo, Status from Cli_fornec where Nome = '" + QString(c.nome) + "'"),
              QStringList{QString(c.nome) + "|" + c.fone + "|Cliente|Ativo"});
    EXPECT_EQ(cliente(), c.clienteDaVenda);
    ASSERT_FALSE(DM().CadCliFornec.IsEmpty());
    EXPECT_EQ(DM().CadCliFornec.FieldByName("Nome").AsString(), c.clienteDaVenda)
        << "the sale's customer stays the current one";
  }
  // "Olá *ZEZINHO*" is exactly 13 characters long. The single row also shows that the change to
  // MARIA queued no message.
  EXPECT_EQ(Linhas("select substr(Texto, 1, 13) from envio"), QStringList{"Olá *ZEZINHO*"})
      << "one welcome, to the new customer";

  // With the search still open, its list shows the saved customer, and "Ok" gives it to the sale.
  f11([&](TFrmBuscaClienteVendas &b) {
    QTest::keyClicks(b.Edit1, "NOVA");
    botao(b, "BtnCadastrar");
    ASSERT_TRUE(FrmCadCli);
    TFrmCadCli &w = *FrmCadCli;
    QTest::keyClicks(w.findChild<QLineEdit *>("DBNome"), "NOVA CLIENTE");
    botao(w, "SpeedButton1");
    // The search was left on "NOVA" with nothing found, so this one row can only come from the
    // list being read again after the save.
    ASSERT_EQ(b.DBGrid1->rowCount(), 1);
    EXPECT_EQ(b.DBGrid1->item(0, 1)->text(), "NOVA CLIENTE");
    botao(b, "SpeedButton10");
  });
  EXPECT_EQ(cliente(), "NOVA CLIENTE");
}

TEST_F(CadCliTest, ListarShowsTheCustomersItemsAndTheTotalOfItsSales) {
  Vender();
  Executar("insert into Cli_fornec (Nome) values ('JOSÉ')");
  Executar("insert into Cli_fornec (Nome) values ('SEM COMPRAS')");
  // Two sales with one item each: 1000 + 234.5 = 1234.5, expected as "1.234,50" over two lines.
  // The second customer has no sales and must show 0,00 and an empty grid.
  for (const char *total : {"1000", "234.5"}) {
    Executar("insert into Venda (Data, Cliente, TotalGeral, Status) values (:PAR1, 'JOSÉ', :PAR2, 'Faturada')",
             {QDateTime::currentDateTime(), QString(total).toDouble()});
    // max(Codigo) is the sale inserted just before, which ties each item to its own sale.
    Executar("insert into VendaDados (CodigoVenda, Descricao, Quant, ValorUnit, ValorTotal) values ((select max(Codigo) "
             "from Venda), 'ITEM', 1, :PAR1, :PAR1)",
             {QString(total).toDouble()});
  }
  struct {
    const char *cliente, *total;
    int linhas;
  } casos[] = {{"JOSÉ", "1.234,50", 2}, {"SEM COMPRAS", "0,00", 0}};
  for (const auto &c : casos) {
    // The history takes its customer from the shared dataset, so that is placed on the customer
    // before the window opens.
    TDM1::Reopen(DM().CadCliFornec, "select * from Cli_fornec where Nome = :PAR1", {QString(c.cliente)});
    Ok();
    TFiltrarVendas *h = AbrirFiltrarVendas(Tela());
    EXPECT_EQ(h->LbTotal->text(), c.total) << c.cliente;
    EXPECT_EQ(h->DBGrid1->rowCount(), c.linhas) << c.cliente;
    // With no rows this expects -1, which is what Qt returns when there is no current row.
    EXPECT_EQ(h->DBGrid1->currentRow(), c.linhas - 1) << "the grid ends on its last row";
    EXPECT_EQ(Mensagens().last(), "Processo concluido com sucesso");
    h->close();
  }
}

TEST_F(CadCliTest, TheCEPLookupFillsTheAddressOrSaysNoneWasFound) {
  Vender();
  TlsServerOptions o;
  o.Cert = Certs().ServerPem;
  o.Key = Certs().ServerKey;
  // A local server plays the address service. It knows one path, in which the CEP appears without
  // its hyphen, and answers the error object to every other request.
  o.Handler = [](const TlsRequest &r) {
    TlsReply a;
    a.ContentType = "application/json";
    a.Body = r.Path == "/ws/87013000/json/"
                 ? R"({"cep":"87013-000","logradouro":"Avenida Brasil","bairro":"Zona 01","localidade":"Maringá",)"
                   R"("uf":"PR","ibge":"4115200"})"
                 : R"({"erro": true})";
    return a;
  };
  TlsServer servidor(o);
  // The address and the certificate authority are written to the settings before the lookup runs,
  // so it goes to the local server and accepts its certificate.
  IniFile ini(ChangeProgramExt(".ini"));
  ini.WriteString("CEP", "URL", servidor.Url("/ws"));
  ini.WriteString("CEP", "CA", Certs().CaPem.string());
  TFrmCadCli &w = Novo();
  w.EdtCEP->setText("87013-000");
  QTest::mouseClick(w.BtnBuscar, Qt::LeftButton);
  EXPECT_EQ(Texto(w, "Endereco")->text(), "Avenida Brasil");
  EXPECT_EQ(qobject_cast<QComboBox *>(w.Campo("Bairro"))->currentText(), "Zona 01");
  EXPECT_EQ(qobject_cast<QComboBox *>(w.Campo("UF"))->currentText(), "PR");
  // "Maringá" keeps its small letters: capitals are made from typing, not from what the lookup
  // fills in.
  EXPECT_EQ(Texto(w, "Cidade")->text(), "Maringá");
  EXPECT_EQ(Texto(w, "CodCidade")->text(), "4115200");
  Ok();
  w.EdtCEP->setText("11111-111");
  QTest::mouseClick(w.BtnBuscar, Qt::LeftButton);
  // One message in all, so the successful lookup before it was silent.
  EXPECT_EQ(Mensagens(), QStringList{"Nenhum Endereço encontrado"});
  EXPECT_EQ(Texto(w, "Cidade")->text(), "Maringá") << "the record stays as it was";
}

}  // namespace
