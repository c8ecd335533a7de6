// Drivers of the item windows' tests.
#include "item_windows_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/frm_quantidade.h"

// The handler runs later, when the dialog opens, so it keeps copies of its arguments. For another
// kind of dialog it records a failure and answers Rejected, which lets the caller return.
std::function<int(QDialog &)> ItemWindowsTest::Quantidade(const QString &texto, bool granel) {
  return [=](QDialog &d) {
    auto *q = qobject_cast<TFrmQuantidade *>(&d);
    EXPECT_NE(q, nullptr) << "the quantity dialog was expected, not " << d.objectName().toStdString();
    if (!q) return int(QDialog::Rejected);
    q->show();
    if (granel) {
      EXPECT_TRUE(q->CheckBox2->isEnabled()) << "MP2.txt enables the bulk box";
      // Clicks near the left edge, at mid height, because the middle of a wide check box can lie
      // outside the part that reacts to the mouse.
      QTest::mouseClick(q->CheckBox2, Qt::LeftButton, {}, QPoint(4, q->CheckBox2->height() / 2));
    }
    // Typing then replaces the quantity already there instead of adding digits to it.
    q->Edit1->selectAll();
    QTest::keyClicks(q->Edit1, texto);
    QTest::keyClick(q->Edit1, Qt::Key_Return);
    const int r = q->result();
    q->hide();
    return r;
  };
}

std::function<int(QDialog &)> ItemWindowsTest::CancelarQuantidade() {
  return [](QDialog &d) {
    auto *q = qobject_cast<TFrmQuantidade *>(&d);
    EXPECT_NE(q, nullptr);
    if (!q) return int(QDialog::Rejected);
    q->show();
    QTest::keyClick(q->Edit1, Qt::Key_Escape);
    q->hide();
    return q->result();
  };
}

QLineEdit *ItemWindowsTest::Editor(QTableWidget *grade) {
  // Hidden line edits can remain among the grid's children, so only a visible one counts as open.
  // Null means no cell is being edited.
  for (QLineEdit *e : grade->findChildren<QLineEdit *>())
    if (e->isVisible()) return e;
  return nullptr;
}

void ItemWindowsTest::DigitarNaCelula(QTableWidget *grade, const QString &texto) {
  QTest::keyClick(grade, Qt::Key_F2);
  QLineEdit *editor = Editor(grade);
  // ASSERT leaves only this helper: the calling test goes on, already marked as failed.
  ASSERT_NE(editor, nullptr) << "F2 opens the cell";
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, texto);
  QTest::keyClick(editor, Qt::Key_Return);
}

QString ItemWindowsTest::Coluna(const QString &coluna, int linha) {
  // `linha` counts from zero in CodigoItem order, and a row past the end gives an empty string.
  return Linhas("select " + coluna + " from VendaDados where CodigoVenda = " + QString::number(Venda()) +
                " order by CodigoItem")
      .value(linha);
}
