// The dialog service of the running program: real modal Qt message and input boxes.
#pragma once

#include "platform/gui/dialog_service.h"

class QtDialogService : public DialogService {
 public:
  int MessageBox(const QString &text, const QString &caption, int flags) override;
  bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password = false) override;
};
