// Typing any text as a keyboard does, key by key: QTest::keyClicks knows only ASCII keys, and a Brazilian
// keyboard types "ç", "ã" and "é" as keys of their own.
#pragma once

#include <QString>
#include <QTest>

namespace testsupport {

// A key press and release for each character of `texto`, sent to `controle`; a letter's key code is its capital,
// as a keyboard's is.
inline void TypeText(QWidget *controle, const QString &texto) {
  for (QChar c : texto)
    QTest::sendKeyEvent(QTest::Click, controle, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

}  // namespace testsupport
