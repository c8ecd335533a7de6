// How the till's own modal windows are run: exec() in the program, a handler of the tests' own instead.
#pragma once

#include <functional>

class QDialog;

// Runs `dialog` modally and returns its result (QDialog::Accepted or Rejected).
int ExecModal(QDialog &dialog);

// A handler that drives the window instead of exec() (the tests type into it and
// close it); nullptr goes back to exec().
using ModalHandler = std::function<int(QDialog &)>;
void SetModalHandler(ModalHandler handler);

// Ends the program at once (the system's "Halt"). Tests replace it, since
// ending the test program is not what they want.
void TerminateProgram(int code = 0);
void SetTerminateHandler(std::function<void(int)> handler);
