// The one way the screens show message boxes and ask for input, so tests can answer them.
#include "platform/gui/dialog_service.h"

#include <QList>

#include "platform/gui/qt_dialogs.h"

namespace {
// Not owned and not cleared when the service dies, so whoever set it calls SetDialogs(nullptr)
// before destroying it.
DialogService *current = nullptr;
}

DialogService::~DialogService() = default;

DialogService &Dialogs() {
  if (current) return *current;
  // Built on the first call that finds no service set, and kept for later ones.
  static QtDialogService qt;
  return qt;
}

void SetDialogs(DialogService *service) { current = service; }

namespace {
QWidget *owner = nullptr;
}

// The old owner is saved before the body replaces it, so nested owners must end in reverse order
// of creation.
DialogOwner::DialogOwner(QWidget *o) : previous_(owner) { owner = o; }
DialogOwner::~DialogOwner() { owner = previous_; }
QWidget *DialogOwner::Current() { return owner; }

QList<int> DialogButtonsOf(int flags) {
  // YesNo | IconQuestion is 0x24; the mask leaves 0x4, giving Yes, No. List order matters:
  // DefaultButton2 picks the second entry.
  switch (flags & DialogFlags::ButtonsMask) {
    case DialogFlags::OkCancel:
      return {DialogResult::Ok, DialogResult::Cancel};
    case DialogFlags::AbortRetryIgnore:
      return {DialogResult::Abort, DialogResult::Retry, DialogResult::Ignore};
    case DialogFlags::YesNoCancel:
      return {DialogResult::Yes, DialogResult::No, DialogResult::Cancel};
    case DialogFlags::YesNo:
      return {DialogResult::Yes, DialogResult::No};
    case DialogFlags::RetryCancel:
      return {DialogResult::Retry, DialogResult::Cancel};
    // Ok (0x0) and values without a set, 0x6 to 0xF, land here, so the list is never empty.
    default:
      return {DialogResult::Ok};
  }
}

void ShowMessage(const QString &text) { Dialogs().MessageBox(text, QString(), DialogFlags::Ok); }
void ShowInformation(const QString &text) {
  Dialogs().MessageBox(text, QString(), DialogFlags::Ok | DialogFlags::IconInformation);
}
void ShowWarning(const QString &text) {
  Dialogs().MessageBox(text, QString(), DialogFlags::Ok | DialogFlags::IconWarning);
}
void ShowError(const QString &text) { Dialogs().MessageBox(text, QString(), DialogFlags::Ok | DialogFlags::IconError); }

int Ask(const QString &text, int buttons, int icon) {
  // Each argument keeps only its own bits, so a DefaultButton2 passed in either is dropped.
  return Dialogs().MessageBox(text, QString(), (buttons & DialogFlags::ButtonsMask) | (icon & DialogFlags::IconMask));
}

QString InputBox(const QString &caption, const QString &prompt, const QString &def) {
  QString value = def;
  // Cancelling and accepting the unchanged default return the same text.
  return Dialogs().InputQuery(caption, prompt, value, false) ? value : def;
}
