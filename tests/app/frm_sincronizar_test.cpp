// The central-office windows of the sale screen: the close question of the exit push, the automatic
// start of the pull, and the upload's switch-off of "Transmitir ao finalizar" for the run.
#include "app/frm_sincronizar.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app_fixture.h"
#include "data/dm1.h"
#include "platform/program_files.h"

namespace {

using CentralWindows = AppTest;

TEST_F(CentralWindows, ExitWindowAsksBeforeClosingUntilAPushRan) {
  {
    // "Não" before any push: the question; Cancel closes without pushing.
    TFrmSincronizarFinal janela(DM());
    janela.show();
    dialogs.QueueAnswer(2);
    QTest::mouseClick(janela.SpeedButton2, Qt::LeftButton);
    EXPECT_FALSE(janela.isVisible());
    EXPECT_EQ(Mensagens(), QStringList{QString::fromUtf8("Você deve indicar o sincronismo. Deseja fazer agora?")});
  }
  dialogs.ClearAsked();
  {
    // OK pushes: without Servidor.udl the link fails, the window still closes.
    TFrmSincronizarFinal janela(DM());
    janela.show();
    dialogs.QueueAnswer(1);
    dialogs.QueueAnswer(1);
    janela.close();
    EXPECT_FALSE(janela.isVisible());
    ASSERT_EQ(Mensagens().size(), 2);
    EXPECT_TRUE(Mensagens()[1].startsWith("Falha ao conectar ao servidor. Erro: ")) << Mensagens()[1].toStdString();
  }
}

TEST_F(CentralWindows, PullStartsByItselfWithAutomaticoAndLogsItsFailure) {
  CreateFlag("Automatico.txt");
  const QStringList catalogo = Linhas("select count(*) from Cad_prod");
  TFrmSincronizar janela(DM());
  janela.show();
  EXPECT_TRUE(janela.ChAutomatico->isChecked());
  EXPECT_FALSE(janela.CHValores->isEnabled());
  EXPECT_TRUE(janela.CHValores->isChecked());
  EXPECT_FALSE(janela.CHSincEstoque->isVisible()) << "only with SOS.txt";
  janela.Timer1Timer();
  EXPECT_FALSE(janela.isVisible());
  EXPECT_NE(testsupport::ReadFile(dir / "LogSinc.txt").find("Falha ao conectar ao servidor. Data: "), std::string::npos);
  EXPECT_EQ(Linhas("select count(*) from Cad_prod"), catalogo) << "the shop's catalogue stays";
}

TEST_F(CentralWindows, SwitchingTheUploadOffKeepsTheOptionForTheNextStart) {
  CreateFlag("ChTransmit.qvx");
  Entrar(DM().Usuario.FieldByName("Usuario").AsString());
  ASSERT_TRUE(Menu().ChTransmit->isChecked());
  Menu().DesligarTransmissao();
  EXPECT_FALSE(Menu().ChTransmit->isChecked());
  EXPECT_TRUE(FlagExists("ChTransmit.qvx"));
}

}  // namespace
