// The dialog service of the tests: answers queued beforehand, every question recorded, none ever waits.
#include "platform/gui/scripted_dialogs.h"

#include <QStringList>
#include <cstdio>

// Answers message and input boxes from one queue and records what was asked. The constructor puts
// the object in force; MessageBox and InputQuery then log the question, take the front answer if
// its kind fits, and otherwise go through Unscripted, which calls the handler or throws. Both
// kinds share the queue, so answers must be queued in the order the questions will come.
ScriptedDialogs::ScriptedDialogs() : previous_(&Dialogs()) { SetDialogs(this); }

ScriptedDialogs::~ScriptedDialogs() {
  // A service installed over this one since then stays in force.
  if (&Dialogs() == this) SetDialogs(previous_);
}

void ScriptedDialogs::QueueAnswer(int result) { queue_.append({Question::Message, result, false, {}}); }
void ScriptedDialogs::QueueInput(const QString &value) { queue_.append({Question::Input, 0, true, value}); }
void ScriptedDialogs::QueueInputCancel() { queue_.append({Question::Input, 0, false, {}}); }

QStringList ScriptedDialogs::AskedTexts() const {
  QStringList texts;
  for (const auto &q : asked_) texts << q.text;
  return texts;
}

void ScriptedDialogs::Unscripted(const QString &why) {
  std::fprintf(stderr, "ScriptedDialogs: %s\n", why.toUtf8().constData());
  if (onUnscripted_) {
    onUnscripted_(why);
    return;
  }
  throw UnscriptedDialog(why.toStdString());
}

int ScriptedDialogs::MessageBox(const QString &text, const QString &caption, int flags) {
  asked_.append({Question::Message, text, caption, flags, false, {}});
  const QList<int> buttons = DialogButtonsOf(flags);
  const int fallback = buttons.contains(DialogResult::Cancel) ? DialogResult::Cancel : DialogResult::None;
  // An answer of the other kind stays at the front, so message boxes keep failing until an input
  // box takes it.
  if (queue_.isEmpty() || queue_.front().kind != Question::Message) {
    Unscripted(QStringLiteral("message box without a queued answer: \"%1\"").arg(text));
    return fallback;
  }
  const Answer answer = queue_.takeFirst();
  // The answer has already left the queue, so a misfit is used up and the next box gets the one
  // behind it.
  if (!buttons.contains(answer.result)) {
    Unscripted(QStringLiteral("answer %1 is not a button of the message box \"%2\"").arg(answer.result).arg(text));
    return fallback;
  }
  return answer.result;
}

bool ScriptedDialogs::InputQuery(const QString &caption, const QString &prompt, QString &value, bool password) {
  asked_.append({Question::Input, prompt, caption, 0, password, value});
  if (queue_.isEmpty() || queue_.front().kind != Question::Input) {
    Unscripted(QStringLiteral("input box without a queued input: \"%1\" / \"%2\"").arg(caption, prompt));
    return false;
  }
  const Answer answer = queue_.takeFirst();
  if (answer.ok) value = answer.value;
  return answer.ok;
}
