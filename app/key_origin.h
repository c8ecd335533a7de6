// Keys that went down in one edit and have not come up yet: a release acts only where its key went down.
#pragma once

#include <QList>

class QEvent;

// The Return that closes a message box comes up in whatever edit has the focus after it; that edit must not act
// on it. Follow every event of the edit; a box or window taking the focus takes the keys held down with it.
class TTeclasDescidas {
 public:
  // A key press is noted, a focus loss forgets every key; true for a key release whose key went down here.
  bool Acompanhar(const QEvent &event);

 private:
  QList<int> teclas_;
};
