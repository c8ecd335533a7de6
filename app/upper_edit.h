// Upper-case edits of the item windows: letters typed become capitals, the caret stays where it was.
#pragma once

#include <QLineEdit>

inline void EditMaiusculo(QLineEdit *edit) {
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &texto) {
    const QString maiusculo = texto.toUpper();
    if (maiusculo == texto) return;
    const int cursor = edit->cursorPosition();
    edit->setText(maiusculo);
    edit->setCursorPosition(cursor);
  });
}
