// The approval look-up and the password dialog's touch keyboard.
#include "app/frm_password.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app_fixture.h"
#include "data/dm1.h"

namespace {

// Checks the approval look-up against the fixture's database, then works the password dialog
// through its on-screen keys. The look-up runs as a table of cases, each pairing a user, a typed
// password and a wanted right with the verdict expected. The dialog is used as an operator would,
// by clicking buttons found by their caption, and is last measured under the till's style.
class PasswordTest : public AppTest {};

TEST_F(PasswordTest, ApprovesOnlyAUserWhoseNameAndExactPasswordMatchAndWhoHoldsTheRight) {
  // The mixed-case password lets the "segredo9" row tell an exact comparison from one that ignores
  // case.
  Executar("update Cad_usu set Senha = 'Segredo9' where Usuario = 'GERENTE'");
  TADOTable usuarios(&DM().Database);
  usuarios.SetTableName("Cad_usu");
  struct {
    const char *caso, *usuario;
    QString senha;
    TPermissao permissao;
    TAprovacao esperado;
  } casos[] = {
      {"an administrator", "ADMIN", adminSenha, TPermissao::Administrador, TAprovacao::Aprovado},
      {"the name in small letters", "admin", adminSenha, TPermissao::Administrador, TAprovacao::Aprovado},
      {"an operator asked to be administrator", "GERENTE", "Segredo9", TPermissao::Administrador,
       TAprovacao::SemDireito},
      {"an operator who holds ExcluirLimpar", "GERENTE", "Segredo9", TPermissao::ExcluirLimpar, TAprovacao::Aprovado},
      {"an operator without it", "MARIA", "maria123", TPermissao::ExcluirLimpar, TAprovacao::SemDireito},
      {"the password in another case", "GERENTE", "segredo9", TPermissao::ExcluirLimpar, TAprovacao::NaoEncontrado},
      {"another user's password", "MARIA", "Segredo9", TPermissao::ExcluirLimpar, TAprovacao::NaoEncontrado},
      {"an empty password", "MARIA", "", TPermissao::ExcluirLimpar, TAprovacao::NaoEncontrado},
      {"a typed text as SQL", "MARIA", "' or '1'='1", TPermissao::ExcluirLimpar, TAprovacao::NaoEncontrado},
  };
  for (const auto &c : casos)
    EXPECT_EQ(ConferirSenha(usuarios, c.usuario, c.senha, c.permissao), c.esperado) << c.caso;
}

TEST_F(PasswordTest, TheTouchKeyboardTypesSmallOrCapitalLettersIntoThePassword) {
  TPasswordDlg dialogo;
  dialogo.show();
  // Finds the key by its caption, and a missing key fails the test. The caption stays "A" while
  // the key types "a"; after "Maiúsc." the key "B" types "B", hence "aB7".
  auto tecla = [&](const char *texto) {
    for (QPushButton *b : dialogo.findChildren<QPushButton *>())
      if (b->text() == texto) return b->click();
    ADD_FAILURE() << "no key " << texto;
  };
  dialogo.Password->setFocus();
  tecla("A");
  tecla("Maiúsc.");
  tecla("B");
  tecla("7");
  EXPECT_EQ(dialogo.Password->text(), "aB7");
  EXPECT_EQ(dialogo.Password->echoMode(), QLineEdit::Password);
  dialogo.hide();
  dialogo.show();
  EXPECT_TRUE(dialogo.Password->text().isEmpty()) << "cleared each time it shows";
}

TEST_F(PasswordTest, EveryKeyReadsWholeUnderTheTillsStyleAndTheButtonsArePortuguese) {
  // Declared outside the inner block so that the dialog is destroyed before the style it is drawn
  // with.
  TEstiloDoCaixa estilo;
  {
    TPasswordDlg dialogo;
    dialogo.show();
    // Lets the pending layout events run before sizes are read.
    QApplication::processEvents();
    EXPECT_EQ(dialogo.CancelBtn->text(), "Cancelar");
    EXPECT_EQ(dialogo.OKBtn->text(), "OK");
    const QList<QPushButton *> botoes = dialogo.findChildren<QPushButton *>();
    // Without this check an empty list would pass the loop below unnoticed.
    EXPECT_GT(botoes.size(), 36);
    for (QPushButton *b : botoes) {
      // A button smaller than its size hint would cut its caption.
      EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
      EXPECT_GE(b->height(), b->sizeHint().height()) << b->text().toStdString();
    }
    EXPECT_LE(dialogo.frameGeometry().width(), 1366);
    EXPECT_LE(dialogo.frameGeometry().height(), 768);
  }
}

}  // namespace
