// The option page: each control creates and deletes its file; guarded options ask for a password to be cleared.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <memory>

#include "app/frm_busca_cliente.h"
#include "app/frm_escolha_prod_venda.h"
#include "app/frm_menu.h"
#include "app_fixture.h"
#include "platform/program_files.h"

namespace {

// Every test here goes through the AppTest helpers. Flag files a test wants the window to find are
// created before Entrar and Menu(), because the controls take their state from them at creation or
// show; a file created later changes no control by itself.
class OptionsTest : public AppTest {};

TEST_F(OptionsTest, EachCheckBoxCreatesAndDeletesItsFile) {
  Entrar("GERENTE");
  TTestMenu &m = Menu();
  struct {
    const char *caixa, *arquivo;
  } casos[] = {
      {"CheckBox2", "Estoque.qvx"},     {"CheckBox3", "Agrupar.qvx"},    {"CheckBox4", "trunc.qvx"},
      {"CheckBox5", "RemovFoco.qvx"},   {"ChCalcular", "ChCalcular.qvx"}, {"CHImpSeg", "CHImpSeg.qvx"},
      {"ChImpSempre", "CHImpSempre.qvx"}, {"CHInt", "Int.qvx"},          {"ChRasc", "Rascunho.qvx"},
      {"ChSomaQtd", "SomaQtd.qvx"},     {"ChTransmit", "ChTransmit.qvx"}, {"ChTroca", "ChTroca.qvx"},
      {"CHLeitor", "CHLeitor.txt"},     {"ChLetras", "ChLetras.txt"},    {"CHVend", "chVend.txt"},
      {"ChImpSec", "chImpSec.txt"},     {"CheckBox8", "Vd.txt"},
  };
  // CHInt can be cleared here because Int.qvx appears after the login; found at the first show,
  // the same file would leave the box disabled.
  for (auto c : casos) {
    auto *box = m.findChild<QCheckBox *>(c.caixa);
    ASSERT_NE(box, nullptr) << c.caixa;
    // click() toggles, so a box that started ticked would turn both expectations below around.
    ASSERT_FALSE(box->isChecked()) << c.caixa;
    box->click();
    EXPECT_TRUE(FlagExists(c.arquivo)) << c.caixa << " ticked";
    box->click();
    EXPECT_FALSE(FlagExists(c.arquivo)) << c.caixa << " cleared (the operator holds the right)";
  }
  // No password and no answer were queued, so an empty list shows that GERENTE was not asked for
  // approval on any option.
  EXPECT_TRUE(Mensagens().isEmpty());
}

TEST_F(OptionsTest, ClearingAGuardedOptionWithoutTheRightNeedsAnApprovingPassword) {
  for (const char *arquivo : {"trunc.qvx", "Rascunho.qvx", "chVend.txt", "SomaQtd.qvx"}) CreateFlag(arquivo);
  Entrar("MARIA");
  TTestMenu &m = Menu();
  const QString aviso = "Você não tem permissão. Solicite a senha de um administrador";
  // erro is compared whole: the refusals differ in their ending, "de sangria." for two options, a
  // bare full stop for one and none for ChRasc.
  struct {
    QCheckBox *box;
    const char *arquivo, *erro;
  } casos[] = {
      {m.CheckBox4, "trunc.qvx", "Senha incorreta ou usuário não tem permissão de sangria."},
      {m.ChRasc, "Rascunho.qvx", "Senha incorreta ou usuário não tem permissão"},
      {m.CHVend, "chVend.txt", "Senha incorreta ou usuário não tem permissão."},
      {m.ChSomaQtd, "SomaQtd.qvx", "Senha incorreta ou usuário não tem permissão de sangria."},
  };
  for (auto c : casos) {
    // Drops the messages of the previous option, so that the comparison below sees this one's two
    // messages alone.
    dialogs.ClearAsked();
    ASSERT_TRUE(c.box->isChecked()) << c.arquivo << " read at creation or show";
    // Answers for the two messages of a refusal, the notice and then the error. They and the
    // password are queued before click(), which does not return until the dialogs it opens are
    // done.
    Ok(2);
    QueueModal(Senha("MARIA", "maria123"));  // her own password: she lacks the right
    c.box->click();
    EXPECT_EQ(Mensagens(), (QStringList{aviso, c.erro})) << c.arquivo;
    // click() has already unticked the box when the password is asked, so a refusal has to tick it
    // again and leave the file in place.
    EXPECT_TRUE(c.box->isChecked()) << c.arquivo;
    EXPECT_TRUE(FlagExists(c.arquivo)) << c.arquivo;

    // An approved clearing shows the notice but no error, hence a single answer.
    Ok();
    QueueModal(Senha("GERENTE", "ger456"));
    c.box->click();
    EXPECT_FALSE(c.box->isChecked()) << c.arquivo;
    EXPECT_FALSE(FlagExists(c.arquivo)) << c.arquivo << " deleted once approved";
  }
  // An unguarded option is cleared without asking.
  m.CheckBox3->click();
  // Agrupar.qvx was not created above, so the first click ticks the box and this one clears it,
  // with no password queued.
  m.CheckBox3->click();
  EXPECT_FALSE(FlagExists("Agrupar.qvx"));
}

TEST_F(OptionsTest, RadioButtonsWriteTheirFileAndWarnWhenARestartIsNeeded) {
  CreateFlag("Sequencial.qvx");
  Entrar("ADMIN");
  TTestMenu &m = Menu();
  EXPECT_TRUE(m.RadioButton3->isChecked()) << "Sequencial.qvx present: random call numbers";
  // Clicking a radio button that is already chosen changes nothing, so neither the file nor the
  // user hears of it.
  m.RadioButton3->click();
  EXPECT_TRUE(Mensagens().isEmpty()) << "already in that state";
  Ok();
  m.RadioButton2->click();
  EXPECT_FALSE(FlagExists("Sequencial.qvx"));
  EXPECT_EQ(Mensagens(), QStringList{"Você deve fechar o sistema para que tenha efeito"});
  // RadioButton5 gives a message of its own; with the one from RadioButton2 that makes the 2
  // counted at the end, and RadioButton7 and RadioButton6 add none.
  Ok();
  m.RadioButton5->click();
  EXPECT_TRUE(FlagExists("AdicValor.qvx"));
  m.RadioButton7->click();
  EXPECT_TRUE(FlagExists("Expandido.qvx"));
  m.RadioButton6->click();
  EXPECT_FALSE(FlagExists("Expandido.qvx"));
  EXPECT_EQ(Mensagens().size(), 2) << "the printing choice changes silently";
}

// A wheel turned over the page scrolls it; the option clicked before keeps its value, also after the windows
// that read the wheel as arrow keys have been opened and closed.
TEST_F(OptionsTest, TheWheelScrollsThePageAndChangesNoOption) {
  Entrar("ADMIN");
  TTestMenu &m = Menu();
  // antes runs just before the wheel is turned. The search and the picker are destroyed inside it,
  // so a wheel handler of theirs that outlived them would show up as a changed option.
  struct Caso {
    const char *nome;
    std::function<void()> antes;
  } casos[] = {
      {"nothing opened before", [] {}},
      {"after the customer search", [&] { TFrmBuscaClienteVendas busca(m); }},
      {"after the product picker", [&] { std::make_unique<TFrmEscolhaProdVenda>(m).reset(); }},
  };
  auto *rolagem = m.findChild<QScrollArea *>("RolagemOpcoes");
  ASSERT_NE(rolagem, nullptr);
  m.PageControl2->setCurrentWidget(rolagem);
  // 360 pixels is low enough for the page to overflow; if it fitted, the scroll bar would have no
  // range and the last expectation would fail.
  m.resize(900, 360);
  m.show();
  QApplication::setActiveWindow(&m);
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    c.antes();
    dialogs.ClearAsked();
    // Back to the top for each case, so that a value above 0 at the end comes from this case's
    // wheel turn.
    rolagem->verticalScrollBar()->setValue(0);
    QTest::mouseClick(m.RadioButton2, Qt::LeftButton);
    // The button must hold the focus: a wheel read as an arrow key would move the choice to its
    // neighbour in the group.
    m.RadioButton2->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(m.RadioButton2->isChecked());
    ASSERT_EQ(QApplication::focusWidget(), m.RadioButton2);
    dialogs.ClearAsked();
    const QPointF ponto = m.RadioButton2->rect().center();
    // An angle of -120 is one notch towards the user, which scrolls down.
    QWheelEvent roda(ponto, m.RadioButton2->mapToGlobal(ponto), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // sendEvent delivers at once. A wheel event the button does not accept travels up through its
    // parents to the scroll area.
    QApplication::sendEvent(m.RadioButton2, &roda);
    EXPECT_TRUE(m.RadioButton2->isChecked());
    EXPECT_FALSE(m.RadioButton3->isChecked());
    EXPECT_FALSE(FlagExists("Sequencial.qvx"));
    EXPECT_TRUE(Mensagens().isEmpty());
    EXPECT_GT(rolagem->verticalScrollBar()->value(), 0) << "the page scrolled, of " << rolagem->verticalScrollBar()->maximum();
  }
}

TEST_F(OptionsTest, TheSingleTillShowsItsFileAndEntryByCodeRemovesTheTouchFlag) {
  CreateFlag("CxUnico.qvx");
  Entrar("ADMIN");
  TTestMenu &m = Menu();
  // A widget on a tab that is not current is not visible, so the page is chosen before isVisible()
  // is checked.
  m.PageControl2->setCurrentIndex(1);
  auto *box = m.findChild<QWidget *>("TabOpcoes")->findChild<QCheckBox *>("CXUnico");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Fechar caixa único");
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isEnabled()) << "the operator cannot change it";
  EXPECT_TRUE(box->isChecked()) << "CxUnico.qvx is there";
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));  // on its tick
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(FlagExists("CxUnico.qvx"));
  auto *codigo = m.findChild<QWidget *>("TabOpcoes")->findChild<QRadioButton *>("RadioCodigo");
  ASSERT_NE(codigo, nullptr);
  EXPECT_EQ(codigo->text(), "Entrar em códigos");
  EXPECT_TRUE(codigo->isVisible() && codigo->isEnabled() && codigo->isChecked());
  // Created with the window already up, so the button is chosen and the file exists as well. A
  // click must act on the file, not on a change of the button: the first removes it and warns, the
  // second finds nothing.
  CreateFlag("Touch.qvx");
  dialogs.ClearAsked();
  Ok();
  QTest::mouseClick(codigo, Qt::LeftButton, {}, QPoint(8, codigo->height() / 2));
  EXPECT_FALSE(FlagExists("Touch.qvx"));
  EXPECT_EQ(Mensagens(), QStringList{"Você deve fechar o sistema para que tenha efeito"});
  QTest::mouseClick(codigo, Qt::LeftButton, {}, QPoint(8, codigo->height() / 2));
  EXPECT_EQ(Mensagens().size(), 1) << "nothing to remove: nothing said";
  EXPECT_TRUE(codigo->isChecked());
}

TEST_F(OptionsTest, ShowLogAndTheShopPicture) {
  CreateFlag("Pet.qvx");
  CreateFlag("Peixe.qvx");
  CreateFlag("CHLeitor.txt");
  Entrar("ADMIN");
  TTestMenu &m = Menu();
  // figura names the picture chosen, which spares the test from comparing images. Pet.qvx and
  // Peixe.qvx are both present and Peixe is kept.
  EXPECT_EQ(m.Image6->property("figura").toString(), "Peixe") << "the last in the order wins";
  EXPECT_TRUE(m.DBEdit8->isReadOnly()) << "scanner mode";
  m.CheckBox6->click();
  // isHidden() tells whether the log itself was hidden, whatever the state of the page or window
  // around it.
  EXPECT_FALSE(m.MemoLog->isHidden());
}

TEST_F(OptionsTest, LogoWithoutItsPictureKeepsTheDesignedOne) {
  CreateFlag("Logo.qvx");
  Entrar("ADMIN");
  // With Logo.qvx present but no picture to load, the name stays Padrao instead of becoming empty.
  EXPECT_EQ(Menu().Image6->property("figura").toString(), "Padrao");
}

}  // namespace
