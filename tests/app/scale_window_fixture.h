// Helpers of the scale window and quantity dialog tests: a program folder, COM1 on a pseudo-terminal.
#pragma once

#include <termios.h>

#include <string>

#include "devices/device_fixture.h"
#include "platform/gui/scripted_dialogs.h"
#include "platform/program_files.h"
#include "support/test_paths.h"

namespace apptest {

// The program's folder is a fresh one and COM1 is the near end of a pseudo-terminal while this lives.
class ScaleScene {
 public:
  ScaleScene() {
    termios tio{};
    ::tcgetattr(pty.slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(pty.slave, TCSANOW, &tio);
    root.Link("ttyS0", pty.slavePath);
    SetProgramDir(pasta.Path());
  }
  ~ScaleScene() { SetProgramDir({}); }
  void Configurar(const std::string &texto) const { testsupport::WriteFile(pasta / "ConfigurarBalanca.ini", texto); }

  testsupport::TempDir pasta;
  devtest::DeviceRootScope root;
  devtest::PtyPair pty;
  ScriptedDialogs dialogs;
};

inline const char *kToledoCOM1 =
    "[Balanca]\r\nTipo=balToledo\r\nPorta=COM1\r\nBaud=9600\r\nDataBits=8\r\nParity=none\r\nStopBits=s1\r\n"
    "HandShaking=Nenhum\r\n";

}  // namespace apptest
