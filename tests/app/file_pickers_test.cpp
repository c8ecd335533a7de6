// The file pickers of the till's windows: the database's files refused for the customer's photo and the
// command's image, and the windows and keys as they are once a picker closes.
#include <QApplication>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "app/db_navigator.h"
#include "app/frm_busca_cliente.h"
#include "app/frm_cad_cli.h"
#include "app/frm_comandos.h"
#include "data/dm1.h"
#include "sale_fixture.h"
#include "support/file_locks.h"
#include "support/picker_typing.h"

namespace {

// Drives the file pickers of the customer record and the commands window through real clicks and
// keys. The two refusal tests run the same table of windows, one typing into the picker and the
// other replacing its answer, and compare the database's lock count and bytes before and after.
// The remaining tests watch which window a picker opens over and which has the keyboard once it
// closes. Since a click returns only when its picker is done, whatever acts on the picker is set
// up before the click.
class PickerTest : public SaleTest {
 protected:
  std::filesystem::path Banco() const { return dir / "pdv.db"; }
  QString Pasta() const { return QString::fromStdString(dir.Path().string()); }
  // A small picture beside the database.
  void Figura(const char *nome) {
    QImage imagem(8, 8, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    ASSERT_TRUE(imagem.save(QString::fromStdString((dir / nome).string()), "PNG"));
  }
  // F3's window with the right to edit the commands, shown with the keyboard.
  std::unique_ptr<TFrmComandos> Comandos() {
    // The right is kept in the user's IndicesParcelas field. The query is closed and opened again
    // to read the changed row, then put back on ADMIN, because the window is built after this.
    Executar("update Cad_usu set IndicesParcelas = 'Sim'");
    DM().Usuario.Close();
    DM().Usuario.Open();
    DM().Usuario.Locate("Usuario", "ADMIN");
    auto janela = std::make_unique<TFrmComandos>(Tela().Pedidos());
    janela->show();
    janela->activateWindow();
    // EXPECT rather than ASSERT, since an ASSERT macro returns nothing and this method has to
    // return the window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    return janela;
  }
  // The two windows whose picture comes from a file: the button that opens its picker, what the file is for,
  // whether the picture was taken, and how the window goes.
  struct JanelaDeImagem {
    const char *nome, *uso;
    std::function<QPushButton *()> abrir;
    std::function<bool()> tomada;
    std::function<void()> fechar;
  };
  // The functions of an entry share registro_ or comandos_, so the order is fixed: abrir creates
  // the window and returns its button, tomada may look at it after the click, and fechar ends it
  // before the next abrir.
  std::vector<JanelaDeImagem> JanelasDeImagem() {
    return {
        {"the customer's photo", "fotografia do cliente",
         [this] {
           // The record window is opened on a customer being appended, with its type already set.
           DM().AbrirConsumidor(false);
           DM().CadCliFornec.Append();
           DM().CadCliFornec.FieldByName("Tipo").SetAsString("Cliente");
           registro_ = AbrirFrmCadCli(Tela(), "");
           return registro_->BtnFoto;
         },
         [this] { return !registro_->Foto->pixmap().isNull(); },
         [this] {
           // The append is cancelled before the window goes, so no half-filled customer is carried
           // into the next round.
           DM().CadCliFornec.Cancel();
           delete registro_;
           registro_ = nullptr;
         }},
        {"the command's image", "imagem do comando",
         [this] {
           comandos_ = Comandos();
           return comandos_->SpeedButton1;
         },
         [this] { return !comandos_->DBImage1->pixmap().isNull(); }, [this] { comandos_.reset(); }},
    };
  }
  // Valid only between abrir and fechar of the photo's entry, which deletes it by hand; comandos_
  // frees its window on reset.
  TFrmCadCli *registro_ = nullptr;
  std::unique_ptr<TFrmComandos> comandos_;
  // Finds the navigator and its button by object name and clicks, so the command takes the same
  // path as a user's.
  static void Navegar(TFrmComandos &c, const char *botao) {
    QTest::mouseClick(c.findChild<TDBNavigator *>("DBNavigator1")->findChild<QPushButton *>(botao),
                      Qt::LeftButton);
  }
};

TEST_F(PickerTest, ThePhotoAndTheCommandImageRefuseTheDatabasesFilesAndTakeAPictureBesideThem) {
  Vender();
  Executar("insert into Comandos (Comando, Valor, ordenacao) values ('SEM CEBOLA', 2, 1)");
  Figura("foto.png");
  for (const JanelaDeImagem &j : JanelasDeImagem()) {
    // SQLite keeps the -wal and -shm files beside a database in write-ahead mode, and they are as
    // much a part of it as the main file. With two windows and three names the body runs six
    // times.
    for (const char *arquivo : {"pdv.db", "pdv.db-wal", "pdv.db-shm"}) {
      SCOPED_TRACE(std::string(j.nome) + ": " + arquivo);
      QPushButton *botao = j.abrir();
      // Counted once the window is open, so that only the picking can change it. On POSIX systems
      // a process loses its record locks on a file when it closes any descriptor of it, so even a
      // harmless read can matter.
      const int travas = testsupport::DatabaseLocks(Banco());
      // With no lock held at the start, the equal count at the end would prove nothing.
      ASSERT_GT(travas, 0);
      const std::string bytes = testsupport::BytesOf(Banco());
      dialogs.ClearAsked();
      Ok();
      // Two answers for one picker: the database's file, which is refused, and then the picture,
      // which is accepted.
      testsupport::PickTyping(Pasta(), {arquivo, "foto.png"});
      QTest::mouseClick(botao, Qt::LeftButton);
      // The whole list is compared, so the refusal is told once and the accepted picture adds no
      // message.
      EXPECT_EQ(Mensagens(), QStringList{QString::fromStdString(
                                 "O arquivo \"" + (dir / arquivo).string() +
                                 "\" é do banco de dados e não pode ser usado como " + j.uso + ".")});
      EXPECT_EQ(testsupport::DatabaseLocks(Banco()), travas);
      EXPECT_EQ(testsupport::BytesOf(Banco()), bytes);
      EXPECT_TRUE(j.tomada()) << "the picture beside the database is taken";
      j.fechar();
    }
  }
}

TEST_F(PickerTest, ThePhotoAndTheCommandImageReadersRefuseADatabaseFileNamedWithoutThePicker) {
  Vender();
  Executar("insert into Comandos (Comando, Valor, ordenacao) values ('SEM CEBOLA', 2, 1)");
  // The name each window is given in place of its picker's answer.
  QString nome;
  // Both replacements capture nome by reference, so the path assigned inside the loop is the one
  // returned at the next click.
  TFrmCadCli::EscolherArquivo = [&] { return nome; };
  TFrmComandos::EscolherArquivo = [&] { return nome; };
  // Clears the static replacements even when an ASSERT leaves the test early; otherwise they would
  // go on pointing at a nome that is gone. Being declared after nome, it is destroyed first.
  struct Devolve {
    ~Devolve() {
      TFrmCadCli::EscolherArquivo = nullptr;
      TFrmComandos::EscolherArquivo = nullptr;
    }
  } devolve;
  for (const JanelaDeImagem &l : JanelasDeImagem()) {
    for (const char *arquivo : {"pdv.db", "pdv.db-wal", "pdv.db-shm"}) {
      SCOPED_TRACE(std::string(l.nome) + ": " + arquivo);
      QPushButton *botao = l.abrir();
      const int travas = testsupport::DatabaseLocks(Banco());
      ASSERT_GT(travas, 0);
      const std::string bytes = testsupport::BytesOf(Banco());
      // The full path is handed over with no second choice, so after the refusal the picture has
      // to stay empty.
      nome = QString::fromStdString((dir / arquivo).string());
      dialogs.ClearAsked();
      Ok();
      QTest::mouseClick(botao, Qt::LeftButton);
      EXPECT_EQ(Mensagens(), QStringList{QString::fromStdString(
                                 "O arquivo \"" + (dir / arquivo).string() +
                                 "\" é do banco de dados e não pode ser usado como " + l.uso + ".")});
      EXPECT_EQ(testsupport::DatabaseLocks(Banco()), travas);
      EXPECT_EQ(testsupport::BytesOf(Banco()), bytes);
      EXPECT_FALSE(l.tomada()) << "nothing is taken";
      l.fechar();
    }
  }
}

TEST_F(PickerTest, EscOnTheCommandImagePickerLeavesTheCommandsWindowOpenWithItsTypedCommand) {
  Vender();
  auto c = Comandos();
  Navegar(*c, "nbInsert");
  // The inserted row is typed in a line edit placed over the grid's current cell; without it there
  // would be nothing to lose to the Esc.
  auto *editor = qobject_cast<QLineEdit *>(c->DBGrid1->indexWidget(c->DBGrid1->currentIndex()));
  ASSERT_TRUE(editor);
  QTest::keyClicks(editor, "sem gelo");
  // Esc goes down on the picker, which closes, and comes up over the commands window, which has the keyboard
  // again.
  bool fechou = false;
  testsupport::WhenPickerShows([&](QFileDialog &picker) {
    QTest::keyPress(picker.windowHandle(), Qt::Key_Escape);
    // Noted inside the callback, while the picker can still be reached, and checked after the
    // click returns.
    fechou = !picker.isVisible();
  });
  QTest::mouseClick(c->SpeedButton1, Qt::LeftButton);
  ASSERT_TRUE(fechou);
  QTest::keyRelease(c->windowHandle(), Qt::Key_Escape);
  EXPECT_TRUE(c->isVisible());
  // The row kept its typing, now in capitals: "sem gelo" reads "SEM GELO". Posting it next shows
  // that the insertion was still under way.
  EXPECT_EQ(c->DBGrid1->item(c->DBGrid1->currentRow(), 1)->text(), "SEM GELO");
  Navegar(*c, "nbPost");
  EXPECT_EQ(Linhas("select Comando from Comandos where Comando = 'SEM GELO'"), QStringList{"SEM GELO"});
  // An Esc of its own still closes it.
  QTest::keyClick(c->windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(c->isVisible());
}

TEST_F(PickerTest, TheCustomerRecordIsInFrontAgainWhenItsPhotoPickerCloses) {
  Vender();
  QueueModal([this](QDialog &d) {
    // Modal, as the sale screen runs it.
    d.setWindowModality(Qt::ApplicationModal);
    d.show();
    QTest::mouseClick(static_cast<TFrmBuscaClienteVendas &>(d).BtnCadastrar, Qt::LeftButton);
    EXPECT_TRUE(FrmCadCli);
    // The lambda must return an int, which rules out ASSERT; the check is followed by a plain
    // return so that a null record is not used.
    if (!FrmCadCli) return int(QDialog::Rejected);
    EXPECT_TRUE(QTest::qWaitForWindowActive(FrmCadCli));
    QWidget *sobre = nullptr;
    testsupport::WhenPickerShows([&](QFileDialog &picker) {
      // The parent is read while the picker exists and compared only after it has closed.
      sobre = picker.parentWidget();
      QTest::keyClick(picker.windowHandle(), Qt::Key_Escape);
    });
    QTest::mouseClick(FrmCadCli->BtnFoto, Qt::LeftButton);
    EXPECT_EQ(sobre, FrmCadCli) << "the picker opens over the record, the window it was asked from";
    EXPECT_TRUE(QTest::qWaitForWindowActive(FrmCadCli)) << "the record has the keyboard again, in front";
    EXPECT_TRUE(FrmCadCli->isVisible());
    EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join("\n").toStdString();
    // The record is deleted before the search is hidden and the handler returns to the sale
    // screen.
    delete FrmCadCli;
    d.hide();
    return int(QDialog::Rejected);
  });
  // The search opens inside this call, so the queued handler above runs to its end before it
  // returns.
  Tela().ReiniciaClick();
}

TEST_F(PickerTest, ThePhotoPickerGivesTheKeyboardBackToTheRecordWhicheverWindowTheWindowSystemLeftActive) {
  // The record is shown over the search, but the window system leaves the search the active window (as a window
  // manager may, keeping the keyboard where it was): the record's button is clicked all the same.
  const struct {
    // The two ways out of the picker reach it differently, a key to its window and a click on its
    // button box, and both must end with the record active.
    const char *nome;
    std::function<void(QFileDialog &)> fechar;
  } casos[] = {
      {"Esc", [](QFileDialog &p) { QTest::keyClick(p.windowHandle(), Qt::Key_Escape); }},
      {"Cancelar",
       [](QFileDialog &p) {
         QTest::mouseClick(p.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
       }},
  };
  Vender();
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    QueueModal([&](QDialog &d) {
      d.setWindowModality(Qt::ApplicationModal);
      d.show();
      QTest::mouseClick(static_cast<TFrmBuscaClienteVendas &>(d).BtnCadastrar, Qt::LeftButton);
      EXPECT_TRUE(FrmCadCli);
      if (!FrmCadCli) return int(QDialog::Rejected);
      // Puts the search in front on purpose and waits for it; if the record were active already,
      // the checks after the picker would pass without anything having been given back.
      d.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
      QWidget *sobre = nullptr;
      testsupport::WhenPickerShows([&](QFileDialog &picker) {
        sobre = picker.parentWidget();
        c.fechar(picker);
      });
      QTest::mouseClick(FrmCadCli->BtnFoto, Qt::LeftButton);
      EXPECT_EQ(sobre, FrmCadCli) << "the picker opens over the record, whose button opened it";
      EXPECT_TRUE(QTest::qWaitForWindowActive(FrmCadCli));
      EXPECT_EQ(QApplication::activeWindow(), FrmCadCli) << "the record has the keyboard, not the search";
      EXPECT_TRUE(FrmCadCli->isVisible());
      EXPECT_TRUE(d.isVisible());
      delete FrmCadCli;
      d.hide();
      return int(QDialog::Rejected);
    });
    // Each case opens its own search and record, so nothing is left over from the previous way of
    // closing.
    Tela().ReiniciaClick();
  }
}

}  // namespace
