// The Qt dialog service: its boxes show the right buttons and texts; each is closed by the test itself.
#include "platform/gui/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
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

// What is selected in the box and copied is the text as written: the joiners that keep its words whole stay
// on screen. The whole text, a folder's path and a piece across the line breaks, each selected with the mouse
// and copied with Ctrl+C.
TEST(QtDialogService, TextCopiedFromTheBoxIsTheMessageAsWritten) {
  const QString pasta = QStringLiteral("/home/operador/pdv/caixa-da-frente/loja-centro");
  const QString texto = "Deseja liberar a venda 26 (máquina CAIXA-FRENTE-01, pasta " + pasta +
                        ")?\r\rO caixa-da-frente não a recebe mais.";
  struct {
    const char *caso;
    QString de, ate;  // the selection, from the start of the first to the end of the second
    QString copiado;
  } casos[] = {
      {"the whole text", "Deseja", "mais.", texto},
      {"a folder's path", pasta, pasta, pasta},
      {"across the line breaks", "loja-centro", "caixa-da-frente", "loja-centro)?\r\rO caixa-da-frente"},
  };
  QtDialogService service;
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caso);
    QGuiApplication::clipboard()->clear();
    QString copiado, mostrado;
    OnModal([&](QWidget *dialog) {
      auto *rotulo = dialog->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
      if (rotulo && rotulo->textInteractionFlags().testFlag(Qt::TextSelectableByMouse)) {
        mostrado = rotulo->text();
        // Where a piece of the text is drawn: the label's own layout of its shown text.
        QTextDocument documento;
        documento.setDefaultFont(rotulo->font());
        documento.setDocumentMargin(0);
        documento.setPlainText(mostrado);
        documento.setTextWidth(rotulo->contentsRect().width());
        documento.documentLayout()->documentSize();  // lays the lines out
        const QString semJuntores = QString(mostrado).remove(QChar(0x2060));
        auto posicao = [&](qsizetype emTexto) {
          qsizetype n = 0;  // the same character in the shown text, past its joiners
          for (qsizetype visto = 0; n < mostrado.size(); ++n) {
            if (mostrado[n] == QChar(0x2060)) continue;
            if (visto++ == emTexto) break;
          }
          QTextCursor cursor(&documento);
          cursor.setPosition(int(n));
          const QTextLine linha = cursor.block().layout()->lineForTextPosition(cursor.positionInBlock());
          const QPointF bloco = documento.documentLayout()->blockBoundingRect(cursor.block()).topLeft();
          const qreal x = linha.cursorToX(cursor.positionInBlock());
          return (bloco + QPointF(x, linha.y() + linha.height() / 2)).toPoint() +
                 rotulo->contentsRect().topLeft();
        };
        const qsizetype de = semJuntores.indexOf(c.de), ate = semJuntores.lastIndexOf(c.ate) + c.ate.size();
        QTest::mousePress(rotulo, Qt::LeftButton, {}, posicao(de) + QPoint(1, 0));
        QTest::mouseMove(rotulo, posicao(ate));
        QTest::mouseRelease(rotulo, Qt::LeftButton, {}, posicao(ate) + QPoint(1, 0));
        QTest::keyClick(rotulo, Qt::Key_C, Qt::ControlModifier);
        copiado = QGuiApplication::clipboard()->text();
      }
      if (auto *button = ButtonNamed(dialog, QStringLiteral("Não")))
        button->click();
      else
        dialog->close();
    });
    service.MessageBox(texto, QString(), DialogFlags::YesNo | DialogFlags::IconQuestion);
    ASSERT_TRUE(mostrado.contains(QChar(0x2060))) << "the box keeps the words whole on screen";
    EXPECT_EQ(copiado.toStdString(), c.copiado.toStdString());
  }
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
