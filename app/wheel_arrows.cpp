// The wheel-to-arrow rule: one application event filter, on while any owner lives.
#include "app/wheel_arrows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

namespace {

// Turns each wheel event into an arrow key press and release, sent to the focused widget or, when
// nothing has focus, to the object the wheel was meant for. Owners share one filter through the
// donos count: the first registration installs it on the application, and the destruction of the
// last owner removes it.
class TRodaParaSetas : public QObject {
 public:
  int donos = 0;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Wheel) return false;
    const int tecla = static_cast<QWheelEvent *>(event)->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down;
    QPointer<QObject> alvo = QApplication::focusWidget();
    if (!alvo) alvo = watched;
    QKeyEvent desce(QEvent::KeyPress, tecla, Qt::NoModifier);
    QCoreApplication::sendEvent(alvo, &desce);
    // Handling the press may destroy the target; the QPointer is then null and no release is sent.
    if (alvo) {
      QKeyEvent sobe(QEvent::KeyRelease, tecla, Qt::NoModifier);
      QCoreApplication::sendEvent(alvo, &sobe);
    }
    return true;
  }
};

TRodaParaSetas *Filtro() {
  static TRodaParaSetas *filtro = nullptr;
  if (!filtro) filtro = new TRodaParaSetas;
  return filtro;
}

}  // namespace

void ConverterRodaEmSetas(QObject *dono) {
  TRodaParaSetas *filtro = Filtro();
  if (filtro->donos++ == 0) qApp->installEventFilter(filtro);
  QObject::connect(dono, &QObject::destroyed, filtro, [filtro] {
    if (--filtro->donos == 0) qApp->removeEventFilter(filtro);
  });
}
