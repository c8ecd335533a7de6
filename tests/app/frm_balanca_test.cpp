// The scale window: its settings file, activation, readings and what it shows.
#include "app/frm_balanca.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/scale_window_fixture.h"
#include "devices/device.h"
#include "devices/scale.h"
#include "devices/scale_emulator.h"
#include "support/file_locks.h"

namespace {

using apptest::ScaleScene;
// Separate constants keep the hex escapes apart from the digits that follow: written in one
// literal, "\x0201250" would be read as a single escape.
const std::string STX = "\x02", ETX = "\x03", ENQ = "\x05";

TEST(FrmBalanca, SettingsFileRoundTrip) {
  ScaleScene cena;
  {
    // The inner scope destroys the first window before the file is read, so the second window can
    // get these values just from the file.
    TFrmBalanca janela;
    janela.cmbBalanca->setCurrentIndex(1);
    janela.cmbPortaSerial->setCurrentIndex(2);
    janela.cmbBaudRate->setCurrentText("9600");
    janela.cmbDataBits->setCurrentText("7");
    janela.cmbParity->setCurrentText("even");
    janela.cmbStopBits->setCurrentText("s2");
    janela.cmbHandShaking->setCurrentText("RTS/CTS");
    QTest::mouseClick(janela.Button2, Qt::LeftButton);
  }
  const std::string texto = testsupport::ReadFile(cena.pasta / "ConfigurarBalanca.ini");
  // Each entry is searched for separately, so neither the order of the keys nor the line endings
  // matter.
  for (const char *linha : {"[Balanca]", "Tipo=balFilizola", "Porta=COM3", "Baud=9600", "DataBits=7", "Parity=even",
                            "StopBits=s2", "HandShaking=RTS/CTS"})
    EXPECT_NE(texto.find(linha), std::string::npos) << linha << " in\n" << texto;

  // The settings are loaded by the constructor; this window is not shown. The texts saved above
  // come back as list positions, for example "even" as index 2.
  TFrmBalanca outra;
  EXPECT_EQ(outra.cmbBalanca->currentIndex(), 1);
  EXPECT_EQ(outra.cmbPortaSerial->currentText(), "COM3");
  EXPECT_EQ(outra.cmbBaudRate->currentText(), "9600");
  EXPECT_EQ(outra.cmbDataBits->currentText(), "7");
  EXPECT_EQ(outra.cmbParity->currentIndex(), 2);
  EXPECT_EQ(outra.cmbStopBits->currentIndex(), 2);
  EXPECT_EQ(outra.cmbHandShaking->currentIndex(), 2);
}

TEST(FrmBalanca, ModelListHoldsEveryModelInOrder) {
  ScaleScene cena;
  TFrmBalanca janela;
  // The count is asserted first because the last valid index, 38, follows from it. Other tests
  // select models by position, so the order matters as well as the names.
  ASSERT_EQ(janela.cmbBalanca->count(), 39);
  EXPECT_EQ(janela.cmbBalanca->itemText(0), "balNenhum");
  EXPECT_EQ(janela.cmbBalanca->itemText(38), "balWeightechWT3000IR_ABS");
  EXPECT_EQ(janela.cmbBalanca->currentIndex(), 0);
}

TEST(FrmBalanca, FirstStartWithoutTheFileActivatesWithTheWindowDefaults) {
  ScaleScene cena;
  TFrmBalanca janela;
  // Showing the window activates the scale. With no settings file this must work from the defaults
  // and without a message box.
  janela.show();
  EXPECT_TRUE(janela.VUDiBAL1->Ativo());
  EXPECT_TRUE(cena.dialogs.AskedTexts().isEmpty()) << cena.dialogs.AskedTexts().join("|").toStdString();
  EXPECT_EQ(janela.VUDiBAL1->Device().Baud(), 4800);
  EXPECT_EQ(janela.VUDiBAL1->Device().Data(), 8);
  EXPECT_EQ(janela.VUDiBAL1->Modelo(), TVUDiBALModelo::balNenhum);
  EXPECT_EQ(janela.VUDiBAL1->Porta(), "COM1");
  // While the scale is active, connecting and the settings panel are disabled and reading is
  // enabled; a failed activation leaves the buttons the other way round.
  EXPECT_FALSE(janela.btnConectar->isEnabled());
  EXPECT_FALSE(janela.Panel1->isEnabled());
  EXPECT_TRUE(janela.btnLerPeso->isEnabled());
  janela.close();
  EXPECT_FALSE(janela.VUDiBAL1->Ativo());
}

TEST(FrmBalanca, ActivationUsesTheFileNotUnsavedEdits) {
  ScaleScene cena;
  cena.Configurar(apptest::kToledoCOM1);
  TFrmBalanca janela;
  janela.cmbBalanca->setCurrentIndex(1);
  janela.cmbBaudRate->setCurrentText("1200");
  // Activation reloads the file into the controls: the unsaved 1200 goes back to 9600, and the
  // model returns from index 1 to balToledo.
  janela.btnConectarClick();
  EXPECT_EQ(janela.VUDiBAL1->Modelo(), TVUDiBALModelo::balToledo);
  EXPECT_EQ(janela.VUDiBAL1->Device().Baud(), 9600);
  EXPECT_EQ(janela.cmbBaudRate->currentText(), "9600");
}

TEST(FrmBalanca, AModelNameNotInTheListSelectsNone) {
  ScaleScene cena;
  cena.Configurar("[Balanca]\r\nTipo=balInexistente\r\nPorta=COM1\r\n");
  TFrmBalanca janela;
  // The unknown name stays visible as text while no list entry is selected. Qt gives that
  // combination just for an editable combo box.
  EXPECT_EQ(janela.cmbBalanca->currentIndex(), -1);
  EXPECT_EQ(janela.cmbBalanca->currentText(), "balInexistente");
}

TEST(FrmBalanca, ABaudThatIsNotANumberStopsTheActivation) {
  ScaleScene cena;
  cena.Configurar("[Balanca]\r\nTipo=balToledo\r\nPorta=COM1\r\nBaud=abc\r\n");
  // Queued before the window exists, because show() starts the activation and with it the error
  // box.
  cena.dialogs.QueueAnswer(DialogResult::Ok);
  TFrmBalanca janela;
  janela.show();
  EXPECT_EQ(cena.dialogs.AskedTexts(), QStringList{QString::fromUtf8("'abc' não é um valor inteiro válido")});
  EXPECT_FALSE(janela.VUDiBAL1->Ativo());
  EXPECT_FALSE(janela.btnLerPeso->isEnabled());
  EXPECT_TRUE(janela.btnConectar->isEnabled());
}

TEST(FrmBalanca, ReadingEventShowsWeightAndReadableAnswer) {
  ScaleScene cena;
  TFrmBalanca janela;
  // Weights are shown with three decimals and a decimal comma. The negative values -1 and -10 are
  // also the codes for an unstable weight and an overload.
  struct {
    double peso;
    const char *sttPeso;
  } casos[] = {{1.25, "1,250"}, {-1, "-1,000"}, {12.5, "12,500"}, {-10, "-10,000"}};
  for (const auto &c : casos) {
    // The event handler is called directly, so no port takes part, and the same answer must read
    // alike whatever the weight.
    janela.VUDiBAL1LePeso(c.peso, STX + "01250" + ETX);
    EXPECT_EQ(janela.sttPeso->text(), c.sttPeso);
    EXPECT_EQ(janela.sttResposta->text(), "#2 0 1 2 5 0 #3 ");
  }
  // Each byte is followed by a space. Quotes, the backquote and bytes outside printable ASCII
  // become # and their decimal code, so 0xe9 gives #233, not a negative number. The space itself
  // plus two separators makes the three blanks before the exclamation mark.
  EXPECT_EQ(TFrmBalanca::RespostaLegivel("a\"'`~\x7f\xe9 !"), "a #34 #39 #96 ~ #127 #233   ! ");
  EXPECT_EQ(TFrmBalanca::RespostaLegivel(""), "");
}

TEST(FrmBalanca, ReadingCodesReachTheMemo) {
  struct {
    const char *nome;
    std::string resposta;
    const char *sttPeso, *memo;
  } casos[] = {{"peso", STX + "001250" + ETX, "1,250", "Leitura OK !"},
               {"instável", STX + "+III,III" + ETX, "-1,000", "Peso Instavel ! \r\nTente Nova Leitura"},
               {"negativo", STX + "-III,III" + ETX, "-2,000", "Peso Negativo !"},
               {"peso com sinal", STX + "-001250" + ETX, "-1,250", "Peso Negativo !"},
               {"sobrepeso", STX + "+SSS,SSS" + ETX, "-10,000", "Sobrepeso !"},
               {"vazio", STX + ETX, "0,000", "TimeOut !\r\nColoque o produto sobre a Balança!"}};
  for (const auto &c : casos) {
    ScaleScene cena;
    cena.Configurar(apptest::kToledoCOM1);
    TFrmBalanca janela;
    // Unticked, the window stays open after a reading, so the memo can still be checked.
    janela.CheckBox1->setChecked(false);
    janela.show();
    // The emulator has to be listening before the click, because the reading runs to its end
    // inside the click and the checks follow at once.
    devtest::ScaleEmulator balanca(cena.pty.master, ENQ, {c.resposta});
    QTest::mouseClick(janela.btnLerPeso, Qt::LeftButton);
    EXPECT_EQ(janela.sttPeso->text(), c.sttPeso) << c.nome;
    // QPlainTextEdit returns lines split by a bare newline, so the expected text is converted
    // first.
    EXPECT_EQ(janela.Memo1->toPlainText(), QString::fromUtf8(c.memo).replace("\r\n", "\n")) << c.nome;
    EXPECT_TRUE(janela.isVisible()) << c.nome;
  }
}

TEST(FrmBalanca, FecharTelaClosesAfterTheReadingAndDeactivates) {
  ScaleScene cena;
  cena.Configurar(apptest::kToledoCOM1);
  TFrmBalanca janela;
  janela.show();
  devtest::ScaleEmulator balanca(cena.pty.master, ENQ, {STX + "001250" + ETX});
  // CheckBox1 keeps its default here, and the reading therefore closes the window, which in turn
  // deactivates the scale.
  janela.btnLerPesoClick();
  EXPECT_EQ(janela.sttPeso->text(), "1,250");
  EXPECT_FALSE(janela.isVisible());
  EXPECT_FALSE(janela.VUDiBAL1->Ativo());
}

TEST(FrmBalanca, TimeOutFieldTakesOnlyDigits) {
  ScaleScene cena;
  TFrmBalanca janela;
  janela.Panel1->show();
  janela.edtTimeOut->clear();
  // The letters, the comma and the point are dropped, leaving 1, 5 and 0. Backspace must still get
  // through the filter.
  QTest::keyClicks(janela.edtTimeOut, "1a5,0.x");
  EXPECT_EQ(janela.edtTimeOut->text(), "150");
  QTest::keyClick(janela.edtTimeOut, Qt::Key_Backspace);
  EXPECT_EQ(janela.edtTimeOut->text(), "15");
}

TEST(FrmBalanca, MonitoringFollowsTheScaleOnItsTimer) {
  ScaleScene cena;
  cena.Configurar("[Balanca]\r\nTipo=balPrecision\r\nPorta=COM1\r\n");
  TFrmBalanca janela;
  janela.show();
  QTest::mouseClick(janela.chbMonitorar, Qt::LeftButton);
  EXPECT_TRUE(janela.VUDiBAL1->TimerHabilitado());
  // This model gets an empty request: the emulator sends its weight without waiting for an ENQ.
  devtest::ScaleEmulator balanca(cena.pty.master, "", {STX + " 001250\r"}, 50);
  // Waiting runs the event loop, without which the monitoring timer could not fire.
  EXPECT_TRUE(QTest::qWaitFor([&] { return janela.sttPeso->text() == "1,250"; }, 5000));
  QTest::mouseClick(janela.chbMonitorar, Qt::LeftButton);
  EXPECT_FALSE(janela.VUDiBAL1->TimerHabilitado());
}

TEST(FrmBalanca, TheLogOpensInAReadOnlyViewer) {
  ScaleScene cena;
  TFrmBalanca janela;
  cena.dialogs.QueueAnswer(DialogResult::Ok);
  janela.SbArqLogClick();
  ASSERT_EQ(cena.dialogs.AskedTexts().size(), 1);
  EXPECT_TRUE(cena.dialogs.AskedTexts()[0].startsWith(QString::fromUtf8("Arquivo de log não encontrado: ")));

  // Once the file exists, the same click opens the viewer instead of the message box.
  testsupport::WriteFile(cena.pasta / "BalLog.txt", "-- linha\r\n");
  janela.SbArqLogClick();
  auto *texto = janela.findChild<QPlainTextEdit *>("TextoLog");
  ASSERT_NE(texto, nullptr);
  EXPECT_TRUE(texto->isReadOnly());
  EXPECT_TRUE(texto->toPlainText().contains("-- linha"));
}

TEST(FrmBalanca, TheScaleWritesItsLogInTheProgramFolder) {
  ScaleScene cena;
  cena.Configurar(apptest::kToledoCOM1);
  TFrmBalanca janela;
  janela.CheckBox1->setChecked(false);
  janela.show();
  devtest::ScaleEmulator balanca(cena.pty.master, ENQ, {STX + "001250" + ETX});
  janela.btnLerPesoClick();
  // Just the mark of a received answer is looked for, as the rest of the log line is not fixed
  // here.
  EXPECT_NE(testsupport::ReadFile(cena.pasta / "BalLog.txt").find(" RX <- "), std::string::npos);
}

TEST(FrmBalanca, TheDatabaseFilesAreRefusedAsTheLogAndKeepTheirLocks) {
  ScaleScene cena;
  testsupport::TShopFolder loja;
  SetProgramDir(loja.Folder.Path());  // the scale logs beside the till's database
  testsupport::WriteFile(loja.Folder / "ConfigurarBalanca.ini", apptest::kToledoCOM1);
  // POSIX drops a process's locks on a file when it closes any descriptor of that file. Opening
  // the database as a log, even for a moment, would thus lose SQLite's locks. The count must be
  // above zero for the later comparison to mean something.
  const int travas = loja.Locks();
  ASSERT_GT(travas, 0);
  const auto tamanho = std::filesystem::file_size(loja.Db);
  for (const char *nome : {"pdv.db", "pdv.db-wal", "pdv.db-shm"}) {
    SCOPED_TRACE(nome);
    // The message carries the full path although a bare name is typed, so the name is resolved
    // against the program folder before the check.
    const QString recusa = QString::fromStdString("O arquivo \"" + (loja.Folder / nome).string() +
                                                  "\" é do banco de dados e não pode ser usado como log da balança.");
    TFrmBalanca janela;
    janela.show();  // active with the default log
    ASSERT_FALSE(janela.btnConectar->isEnabled());
    // Deactivated, the settings shown, the log's name typed and the scale activated again.
    QTest::mouseClick(janela.btnDesconectar, Qt::LeftButton);
    QTest::mouseClick(janela.Button1, Qt::LeftButton);
    janela.edLog->clear();
    QTest::keyClicks(janela.edLog, nome);
    cena.dialogs.QueueAnswer(DialogResult::Ok);
    QTest::mouseClick(janela.btnConectar, Qt::LeftButton);
    EXPECT_EQ(cena.dialogs.AskedTexts().value(0), recusa);
    EXPECT_FALSE(janela.btnLerPeso->isEnabled()) << "the scale is not activated";
    // Nor is the file opened to be shown.
    cena.dialogs.QueueAnswer(DialogResult::Ok);
    // Viewing the log is a second way to open the file, so it must give the same refusal, now as
    // the second box asked.
    QTest::mouseClick(janela.SbArqLog, Qt::LeftButton);
    EXPECT_EQ(cena.dialogs.AskedTexts().value(1), recusa);
    EXPECT_EQ(janela.findChild<QPlainTextEdit *>("TextoLog"), nullptr);
    EXPECT_EQ(loja.Locks(), travas);
    EXPECT_EQ(std::filesystem::file_size(loja.Db), tamanho);
    // Clears the recorded texts so that positions 0 and 1 belong to the next file name's two
    // refusals.
    cena.dialogs.ClearAsked();
  }
}

TEST(FrmBalanca, AScalePortNamingTheDatabaseIsRefusedBeforeItIsOpened) {
  ScaleScene cena;
  testsupport::TShopFolder loja;
  SetProgramDir(loja.Folder.Path());
  testsupport::WriteFile(loja.Folder / "ConfigurarBalanca.ini", apptest::kToledoCOM1);
  const int travas = loja.Locks();
  ASSERT_GT(travas, 0);
  // The whole content is kept for comparison, since bytes sent to the file as if to a port could
  // change it without changing its size.
  const std::string bytes = testsupport::BytesOf(loja.Db);
  TFrmBalanca janela;
  janela.show();
  QTest::mouseClick(janela.btnDesconectar, Qt::LeftButton);
  QTest::mouseClick(janela.Button1, Qt::LeftButton);
  // A serial port given by its device path, the path being the database's.
  janela.cmbPortaSerial->clearEditText();
  QTest::keyClicks(janela.cmbPortaSerial, QString::fromStdString("\\\\.\\" + loja.Db.string()));
  // Saving is needed because activation reads the settings file and ignores edits that were not
  // saved.
  QTest::mouseClick(janela.Button2, Qt::LeftButton);  // "Salvar Configurações"
  cena.dialogs.QueueAnswer(DialogResult::Ok);
  QTest::mouseClick(janela.btnConectar, Qt::LeftButton);
  EXPECT_EQ(cena.dialogs.AskedTexts().value(0),
            QString::fromStdString("O arquivo \"" + loja.Db.string() +
                                   "\" é do banco de dados e não pode ser usado como porta."));
  EXPECT_FALSE(janela.btnLerPeso->isEnabled()) << "the scale is not activated";
  EXPECT_EQ(loja.Locks(), travas);
  EXPECT_EQ(testsupport::BytesOf(loja.Db), bytes);
}

}  // namespace
