// The one way the screens show message boxes and ask for input, so tests can answer them.
#pragma once

#include <QString>

// Buttons, icon and default button of a message box, combined with "|".
// The values are those of the Windows message box the screens were written for.
struct DialogFlags {
  enum : int {
    Ok = 0x0,
    OkCancel = 0x1,
    AbortRetryIgnore = 0x2,
    YesNoCancel = 0x3,
    YesNo = 0x4,
    RetryCancel = 0x5,
    ButtonsMask = 0xF,

    IconError = 0x10,
    IconQuestion = 0x20,
    IconWarning = 0x30,
    IconInformation = 0x40,
    IconMask = 0xF0,

    DefaultButton2 = 0x100,
    DefaultButton3 = 0x200,
    DefaultMask = 0xF00,
  };
};

// The button that closed a message box.
struct DialogResult {
  enum : int { None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
};

class DialogService {
 public:
  virtual ~DialogService();
  // A modal message box; returns the DialogResult of the button pressed. An
  // empty caption stands for the application's title.
  virtual int MessageBox(const QString &text, const QString &caption, int flags) = 0;
  // A one-line input box; on OK `value` gets the text typed and the result is
  // true; on Cancel `value` keeps what it held. `password` hides the typing.
  virtual bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password = false) = 0;
};

class QWidget;

// While it lives, the boxes open in front of `owner`: a window just shown, which the
// window system may not have made the active one yet.
class DialogOwner {
 public:
  explicit DialogOwner(QWidget *owner);
  ~DialogOwner();
  DialogOwner(const DialogOwner &) = delete;
  DialogOwner &operator=(const DialogOwner &) = delete;
  // The owner in force, or nullptr (the boxes then open in front of the active window).
  static QWidget *Current();

 private:
  QWidget *previous_;
};

// The service in force: the one set by SetDialogs, else the Qt one.
DialogService &Dialogs();
// nullptr goes back to the Qt service. The caller keeps ownership.
void SetDialogs(DialogService *service);

// The buttons a message box of these flags offers, as DialogResult values.
QList<int> DialogButtonsOf(int flags);

// Helpers in the shapes the screens use.
void ShowMessage(const QString &text);        // plain box, OK
void ShowInformation(const QString &text);    // information icon, OK
void ShowWarning(const QString &text);        // warning icon, OK
void ShowError(const QString &text);          // error icon, OK
// A confirmation; `buttons` one of the button sets of DialogFlags, `icon` its icon.
int Ask(const QString &text, int buttons = DialogFlags::YesNo, int icon = DialogFlags::IconQuestion);
// The text typed, or `def` when the box is cancelled (as the classic input box).
QString InputBox(const QString &caption, const QString &prompt, const QString &def);
