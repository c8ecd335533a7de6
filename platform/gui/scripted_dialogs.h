// The dialog service of the tests: answers queued beforehand, every question recorded, none ever waits.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>

#include "platform/gui/dialog_service.h"

// Raised, by default, for a question no answer was queued for or whose queued
// answer does not fit it, so a test fails at once instead of blocking.
class UnscriptedDialog : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Installs itself as the service in force while it lives and puts the
// previous one back when destroyed.
class ScriptedDialogs : public DialogService {
 public:
  struct Question {
    enum Kind { Message, Input } kind;
    QString text;     // the message, or the input box's prompt
    QString caption;
    int flags = 0;    // message boxes
    bool password = false;
    QString value;    // the input box's proposed value
  };

  ScriptedDialogs();
  ~ScriptedDialogs() override;
  ScriptedDialogs(const ScriptedDialogs &) = delete;
  ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

  // The next message box is closed with this DialogResult.
  void QueueAnswer(int result);
  // The next input box gets this text and OK.
  void QueueInput(const QString &value);
  // The next input box is cancelled.
  void QueueInputCancel();
  // Answers still queued.
  int Pending() const { return static_cast<int>(queue_.size()); }

  const QList<Question> &Asked() const { return asked_; }
  // The texts of the questions asked, in order.
  QStringList AskedTexts() const;
  void ClearAsked() { asked_.clear(); }

  // Called instead of raising UnscriptedDialog when set (for example to
  // record a test failure); the question is then answered with Cancel (or
  // DialogResult::None when the box has no Cancel) and a cancelled input.
  void SetOnUnscripted(std::function<void(const QString &)> handler) { onUnscripted_ = std::move(handler); }

  int MessageBox(const QString &text, const QString &caption, int flags) override;
  bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password = false) override;

 private:
  struct Answer {
    Question::Kind kind;
    int result = 0;
    bool ok = false;
    QString value;
  };
  void Unscripted(const QString &why);

  QList<Answer> queue_;
  QList<Question> asked_;
  std::function<void(const QString &)> onUnscripted_;
  DialogService *previous_ = nullptr;
};
