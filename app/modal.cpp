// The modal runner and the program end, replaceable by the tests.
#include "app/modal.h"

#include <QApplication>
#include <QDialog>
#include <cstdlib>

namespace {
// Kept inside a function so that it exists from the first call, whatever the start-up order; it
// starts empty, which means exec().
ModalHandler &Handler() {
  static ModalHandler handler;
  return handler;
}
std::function<void(int)> &Terminator() {
  static std::function<void(int)> handler;
  return handler;
}
}  // namespace

int ExecModal(QDialog &dialog) {
  if (Handler()) return Handler()(dialog);
  return dialog.exec();
}

void SetModalHandler(ModalHandler handler) { Handler() = std::move(handler); }

void TerminateProgram(int code) {
  if (Terminator()) {
    // A replacement may return, and then so does TerminateProgram.
    Terminator()(code);
    return;
  }
  // Destructors of the callers' local objects do not run.
  std::exit(code);
}

void SetTerminateHandler(std::function<void(int)> handler) { Terminator() = std::move(handler); }
