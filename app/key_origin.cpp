// Keys that went down in one edit and have not come up yet.
#include "app/key_origin.h"

#include <QKeyEvent>

bool TTeclasDescidas::Acompanhar(const QEvent &event) {
  switch (event.type()) {
    case QEvent::KeyPress: {
      const int tecla = static_cast<const QKeyEvent &>(event).key();
      if (!teclas_.contains(tecla)) teclas_ << tecla;
      return false;
    }
    // An auto-repeated key comes up and goes down again: it stays this edit's.
    case QEvent::KeyRelease:
      return teclas_.removeAll(static_cast<const QKeyEvent &>(event).key()) > 0;
    case QEvent::FocusOut:
      teclas_.clear();
      return false;
    default:
      return false;
  }
}
