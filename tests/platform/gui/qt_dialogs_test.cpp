// The Qt dialog service: its boxes show the right buttons and texts; each is closed by the test itself.
#include "platform/gui/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <functional>

namespace {

// Runs `act` on the modal dialog as soon as it is up; gives up after a few
// seconds by closing it, so a fault never leaves the test waiting.
void OnModal(std::function<void(QWidget *)> act) {
  auto *timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
    QWidget *modal = QApplication::activeModalWidget();
    if (modal) {
      timer->stop();
      timer->deleteLater();
      act(modal);
    } else if (++*tries > 500) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(10);
}

QPushButton *ButtonNamed(QWidget *dialog, const QString &text) {
  for (auto *button : dialog->findChildren<QPushButton *>())
    if (button->text().remove('&') == text) return button;
  return nullptr;
}

TEST(QtDialogService, MessageBoxButtonsInPortuguese) {
  struct Case {
    const char *name;
    int flags;
    QStringList texts;
    const char *click;
    int expected;
  } cases[] = {
      {"Yes and No", DialogFlags::YesNo | DialogFlags::IconQuestion, {"Sim", "Não"}, "Não", DialogResult::No},
      {"OK and Cancel", DialogFlags::OkCancel | DialogFlags::IconWarning, {"OK", "Cancelar"}, "OK", DialogResult::Ok},
      {"Yes, No and Cancel", DialogFlags::YesNoCancel, {"Sim", "Não", "Cancelar"}, "Cancelar", DialogResult::Cancel},
      {"OK alone", DialogFlags::Ok | DialogFlags::IconError, {"OK"}, "OK", DialogResult::Ok},
  };
  QtDialogService service;
  for (const auto &c : cases) {
    QStringList shown;
    QString title, text;
    OnModal([&](QWidget *dialog) {
      title = dialog->windowTitle();
      if (auto *box = qobject_cast<QMessageBox *>(dialog)) text = box->text();
      for (auto *button : dialog->findChildren<QPushButton *>()) shown << button->text().remove('&');
      if (auto *button = ButtonNamed(dialog, QString::fromUtf8(c.click))) button->click();
      else dialog->close();
    });
    const int result = service.MessageBox(QStringLiteral("Você confirma?"), QStringLiteral("Confirmação"), c.flags);
    EXPECT_EQ(result, c.expected) << c.name;
    EXPECT_EQ(title, QStringLiteral("Confirmação")) << c.name;
    EXPECT_EQ(text, QStringLiteral("Você confirma?")) << c.name;
    shown.sort();
    QStringList expected = c.texts;
    expected.sort();
    EXPECT_EQ(shown, expected) << c.name;
  }
}

// The box breaks its lines between words only: a folder's path or a name with hyphens stays on one line, where
// Qt's own breaking would split it after a "/" or a "-". The text read from the box is the one given.
TEST(QtDialogService, MessageBoxKeepsEachWordWhole) {
  const QString pasta = QStringLiteral("/home/operador/pdv/caixa-da-frente/loja-centro");
  const QString texto = "A venda 26 está sendo recebida em outro caixa (máquina CAIXA-FRENTE-01, pasta " + pasta +
                        ").\r\rDeseja liberar a venda 26?";
  QtDialogService service;
  QString mostrado;
  OnModal([&](QWidget *dialog) {
    for (auto *label : dialog->findChildren<QLabel *>())
      if (label->text().contains(QStringLiteral("venda 26"))) mostrado = label->text();
    if (auto *button = ButtonNamed(dialog, QStringLiteral("Não"))) button->click();
    else dialog->close();
  });
  service.MessageBox(texto, QString(), DialogFlags::YesNo | DialogFlags::IconWarning);
  ASSERT_FALSE(mostrado.isEmpty());
  EXPECT_EQ(QString(mostrado).remove(QChar(0x2060)), texto);
  // Where the box's text may break a line: never inside a word.
  QStringList partidas;
  QTextBoundaryFinder quebras(QTextBoundaryFinder::Line, mostrado);
  for (qsizetype em = quebras.toNextBoundary(); em > 0 && em < mostrado.size(); em = quebras.toNextBoundary())
    if (!mostrado[em - 1].isSpace() && !mostrado[em].isSpace())
      partidas << QString(mostrado.left(em)).remove(QChar(0x2060)).section(' ', -1);
  EXPECT_EQ(partidas.join(" | ").toStdString(), "") << "lines would break after these";
}

TEST(QtDialogService, EscapeAnswersCancelOrNo) {
  QtDialogService service;
  for (int flags : {int(DialogFlags::OkCancel), int(DialogFlags::YesNo)}) {
    OnModal([](QWidget *dialog) { dialog->close(); });
    const int result = service.MessageBox(QStringLiteral("x"), QString(), flags);
    EXPECT_EQ(result, flags == DialogFlags::OkCancel ? DialogResult::Cancel : DialogResult::No);
  }
}

TEST(QtDialogService, InputQueryWithPasswordEcho) {
  QtDialogService service;
  QLineEdit::EchoMode echo = QLineEdit::Normal;
  QString proposed;
  OnModal([&](QWidget *dialog) {
    auto *input = qobject_cast<QInputDialog *>(dialog);
    ASSERT_NE(input, nullptr);
    echo = input->textEchoMode();
    proposed = input->textValue();
    input->setTextValue(QStringLiteral("1234"));
    input->accept();
  });
  QString value = QStringLiteral("velha");
  EXPECT_TRUE(service.InputQuery(QStringLiteral("Senha"), QStringLiteral("Entre com a sua senha"), value, true));
  EXPECT_EQ(value, QStringLiteral("1234"));
  EXPECT_EQ(proposed, QStringLiteral("velha"));
  EXPECT_EQ(echo, QLineEdit::Password);

  OnModal([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); });
  EXPECT_FALSE(service.InputQuery(QStringLiteral("Obs."), QStringLiteral("Digite a observação"), value));
  EXPECT_EQ(value, QStringLiteral("1234")) << "cancel keeps the value";

  // An amount proposed with the decimal comma shows as it is given.
  QString shown;
  OnModal([&](QWidget *dialog) {
    if (auto *edit = dialog->findChild<QLineEdit *>()) shown = edit->text();
    qobject_cast<QDialog *>(dialog)->reject();
  });
  QString amount = QStringLiteral("0,00");
  service.InputQuery(QStringLiteral("Valor"), QStringLiteral("Digite o valor da retirada"), amount);
  EXPECT_EQ(shown, QStringLiteral("0,00"));
}

}  // namespace
