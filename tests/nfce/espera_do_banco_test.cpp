// The box of the wait for another till's write lock: shown over the cashier's window, it takes neither the
// keyboard nor the activation from it.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWindow>

#include "data/dm1.h"
#include "nfce_fixture.h"
#include "payment/frm_troco.h"
#include "platform/db/connection.h"

namespace {

// Every window other than `minha` that is activated or given the keyboard, by the events that say so.
class TQuemTomou : public QObject {
 public:
  explicit TQuemTomou(QWidget &minha) : minha_(minha) { qApp->installEventFilter(this); }
  ~TQuemTomou() override { qApp->removeEventFilter(this); }
  QStringList Janelas;
  bool eventFilter(QObject *o, QEvent *e) override {
    const QEvent::Type t = e->type();
    auto *w = qobject_cast<QWidget *>(o);
    if (w && w->window() != &minha_ && (t == QEvent::WindowActivate || t == QEvent::FocusIn))
      Janelas << w->window()->objectName();
    return false;
  }

 private:
  QWidget &minha_;
};

TEST_F(NFCeTest, AEsperaPeloOutroCaixaNaoTomaOTecladoNemAAtivacao) {
  Lista();
  NovaVenda("10,00");
  TFrmTroco m(Menu());  // the payment window the cashier types in
  m.show();
  m.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
  QWidget *campo = QApplication::focusWidget();
  ASSERT_TRUE(campo && campo->window() == &m);
  TADOConnection outro("outro");
  outro.SetConnectionString(Link());
  outro.Open();
  outro.BeginTransDrawCode("NFCEletr", "Numero");
  TQuemTomou tomou(m);
  QWindow *teclado = nullptr;
  QWidget *ativa = nullptr, *caixa = nullptr;
  TAoPintarAEspera aoEsperar([&](QLabel &l) {
    caixa = l.window();
    teclado = QGuiApplication::focusWindow();
    ativa = QApplication::activeWindow();
    if (outro.InTransaction()) outro.RollbackTrans();
  });
  DM().Database.Execute("insert into NFCEletr (Numero, NF) values (1, '7')");
  QApplication::processEvents();  // what the window system queued meanwhile
  QApplication::processEvents();
  ASSERT_GT(aoEsperar.Pinturas, 0) << "the wait is on screen";
  ASSERT_NE(caixa, nullptr);
  EXPECT_EQ(teclado, m.windowHandle()) << "the keyboard stays with the cashier's window during the wait";
  EXPECT_EQ(ativa, &m) << "and so does the activation";
  EXPECT_TRUE(tomou.Janelas.isEmpty()) << tomou.Janelas.join(", ").toStdString();
  EXPECT_EQ(QGuiApplication::focusWindow(), m.windowHandle()) << "after it";
  EXPECT_EQ(QApplication::focusWidget(), campo);
  // What a window manager reads before it gives a window the keyboard.
  ASSERT_NE(caixa->windowHandle(), nullptr);
  EXPECT_TRUE(caixa->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(caixa->testAttribute(Qt::WA_ShowWithoutActivating));
}

}  // namespace
