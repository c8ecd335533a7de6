// The login window: refusals keep it open, a valid login sets the operator and writes the audit line.
#include "app/frm_login.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app_fixture.h"
#include "data/dm1.h"

namespace {

// Adds nothing to AppTest. Each test queues its modal handlers first and calls PedirLogin()
// afterwards, because that call blocks while a dialog is up and the handlers drive the window from
// inside it.
class LoginTest : public AppTest {};

TEST_F(LoginTest, RefusedUntilNameAndPasswordMatchThenSetsTheOperatorAndLogsTheSalesperson) {
  TTestMenu &m = Menu();
  QueueModal([&](QDialog &dialog) {
    auto *login = qobject_cast<TFrmLogin *>(&dialog);
    EXPECT_NE(login, nullptr);
    login->show();
    EXPECT_EQ(login->DBLookupListBox1->count(), 3) << "every user is listed";
    EXPECT_EQ(login->Edit2->echoMode(), QLineEdit::Password);
    // Empty name.
    QTest::keyClick(login->Edit2, Qt::Key_Return);
    // A right name with a wrong password.
    QTest::keyClicks(login->Edit1, "MARIA");
    // Return in the name field must not count as a login attempt. Only three answers are queued
    // below, for the three refusals expected in the message list.
    QTest::keyClick(login->Edit1, Qt::Key_Return);
    QTest::keyClicks(login->Edit2, "errada");
    QTest::keyClick(login->Edit2, Qt::Key_Return);
    EXPECT_EQ(login->result(), QDialog::Rejected);
    EXPECT_FALSE(m.Logado());
    // Closing without a valid login is refused as well.
    login->reject();
    EXPECT_FALSE(m.Logado());
    // The name picked from the list, then the right password.
    login->Edit2->clear();
    // visualItemRect() gives viewport coordinates, so the click goes to the viewport and not to
    // the list itself. Row 1 is the second user, and picking it has to put MARIA in Edit1.
    QTest::mouseClick(login->DBLookupListBox1->viewport(), Qt::LeftButton, {},
                      login->DBLookupListBox1->visualItemRect(login->DBLookupListBox1->item(1)).center());
    EXPECT_EQ(login->Edit1->text(), "MARIA");
    // keyClicks() types after whatever the field already holds. Without the clear above, a
    // leftover "errada" would end up in front of the right password.
    QTest::keyClicks(login->Edit2, "maria123");
    QTest::keyClick(login->Edit2, Qt::Key_Return);
    // The result is read after the accepted login and handed back, so PedirLogin() returns true
    // only if the window itself accepted.
    login->hide();
    return login->result();
  });
  Ok(3);
  EXPECT_TRUE(m.PedirLogin());
  EXPECT_EQ(Mensagens(), (QStringList{"Digite o nome do usuário e a senha.", "Usuário ou senha inválidos. ",
                                      "Usuário ou senha inválidos. "}));
  EXPECT_EQ(m.Label7->text(), "MARIA");
  EXPECT_EQ(m.LbVendedor->text(), "MARIA VENDAS");
  EXPECT_EQ(m.Label16->text(), "LOJA 2");
  EXPECT_EQ(DM().Usuario.FieldByName("Usuario").AsString(), "MARIA") << "the operator's record is current";
  // The audit line carries the salesperson's name, MARIA VENDAS, while the login typed was MARIA.
  EXPECT_EQ(Linhas("select Historico from HistoricoSistema"), QStringList{"O USUÁRIO: MARIA VENDAS EFETUOU LOGIN"});
  EXPECT_TRUE(DM().TabAberturaCaixa.Active()) << "the open shifts are selected after the login";
}

TEST_F(LoginTest, SalesInOfflineContingencyAreCountedInTheWarning) {
  // Two offline sales and one invoiced sale: the warning has to count by status and show 2, not 3.
  Executar("insert into Venda (Status, Cliente) values ('NFCE OFFLINE', 'A')");
  Executar("insert into Venda (Status, Cliente) values ('NFCE OFFLINE', 'B')");
  Executar("insert into Venda (Status, Cliente) values ('Faturada', 'C')");
  QueueModal(Login("ADMIN", adminSenha));
  QString contagem;
  QueueModal([&](QDialog &dialog) {
    auto *aviso = qobject_cast<TFrmAdvertencia *>(&dialog);
    EXPECT_NE(aviso, nullptr);
    if (aviso) contagem = aviso->Label2->text();
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(Menu().PedirLogin());
  EXPECT_EQ(contagem, "2");
}

// The banner of pending offline documents shows over the sale screen, the login already closed behind it.
TEST_F(LoginTest, TheLoginIsClosedBeforeTheOfflineBannerShows) {
  Executar("insert into Venda (Status, Cliente) values ('NFCE OFFLINE', 'A')");
  TTestMenu &m = Menu();
  m.show();
  QueueModal(Login("ADMIN", adminSenha));
  // Starts as true so that the test also fails when the banner never opens and its handler never
  // runs.
  bool loginVisivel = true;
  QWidget *dono = nullptr;
  QueueModal([&](QDialog &aviso) {
    aviso.show();
    // Cleared first, then set again if any top-level login window is still visible at the moment
    // the banner is up.
    loginVisivel = false;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<TFrmLogin *>(w) && w->isVisible()) loginVisivel = true;
    dono = aviso.parentWidget();
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(m.PedirLogin());
  EXPECT_FALSE(loginVisivel) << "the login window stayed on screen behind the banner";
  EXPECT_EQ(dono, &m) << "the banner belongs to the sale screen";
}

TEST_F(LoginTest, CancelAndEscEndTheProgram) {
  // One pass with the Cancel button and one with Esc. Each must make PedirLogin() return false and
  // add one "0" to terminou, hence the two entries at the end.
  for (bool esc : {false, true}) {
    QueueModal([esc](QDialog &dialog) {
      auto *login = qobject_cast<TFrmLogin *>(&dialog);
      if (esc)
        QTest::keyClick(login, Qt::Key_Escape);
      else
        QTest::mouseClick(login->BtnCancelar, Qt::LeftButton);
      return login->result();
    });
    EXPECT_FALSE(Menu().PedirLogin());
  }
  EXPECT_EQ(terminou, (QStringList{"0", "0"}));
}

}  // namespace
