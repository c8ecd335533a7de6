// Upper-case typing: edits of the item windows and windows whose letters all become capitals.
#pragma once

#include <QApplication>
#include <QKeyEvent>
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

// The capital of the letter a key types, accented letters included ("ç" gives "Ç"); empty when the key types
// no lower-case letter or comes with Ctrl or Alt (a command, not typing).
inline QString MaiusculaDaTecla(const QKeyEvent &tecla) {
  const QString texto = tecla.text();
  if (texto.size() != 1 || !texto[0].isLower() || (tecla.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
    return {};
  const QChar maiuscula = texto[0].toUpper();
  return maiuscula == texto[0] ? QString() : QString(maiuscula);
}

// Every lower-case letter typed into a control of the window reaches that control as its capital, the cell
// editors the window opens later included (they are not there yet to be watched one by one). Lives as long
// as the window.
class TMaiusculasDaJanela : public QObject {
 public:
  explicit TMaiusculasDaJanela(QWidget *janela) : QObject(janela), janela_(janela) { qApp->installEventFilter(this); }
  bool eventFilter(QObject *alvo, QEvent *evento) override {
    if (evento->type() != QEvent::KeyPress || !alvo->isWidgetType()) return false;
    auto *controle = static_cast<QWidget *>(alvo);
    if (controle != janela_ && !janela_->isAncestorOf(controle)) return false;
    auto *tecla = static_cast<QKeyEvent *>(evento);
    const QString maiuscula = MaiusculaDaTecla(*tecla);
    if (maiuscula.isEmpty()) return false;
    QKeyEvent capital(QEvent::KeyPress, tecla->key(), tecla->modifiers(), maiuscula, tecla->isAutoRepeat(),
                      tecla->count());
    QCoreApplication::sendEvent(alvo, &capital);
    return true;
  }

 private:
  QWidget *janela_;
};
