// A wheel over a setting scrolls the page instead of changing the setting.
#include "platform/gui/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QWheelEvent>
#include <QWidget>

namespace {
class TRodaSoRola : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject *controle, QEvent *event) override {
    if (event->type() != QEvent::Wheel) return false;
    // Taken from the control and given to the scroll area that holds it, as a wheel over the page's background.
    const auto *roda = static_cast<QWheelEvent *>(event);
    for (QWidget *w = static_cast<QWidget *>(controle)->parentWidget(); w; w = w->parentWidget()) {
      auto *area = qobject_cast<QAbstractScrollArea *>(w);
      if (!area) continue;
      QWheelEvent copia(area->viewport()->mapFromGlobal(roda->globalPosition()), roda->globalPosition(),
                        roda->pixelDelta(), roda->angleDelta(), roda->buttons(), roda->modifiers(), roda->phase(),
                        roda->inverted(), roda->source());
      QCoreApplication::sendEvent(area->viewport(), &copia);
      return true;
    }
    // No page to scroll: the control's parents may still take it.
    event->ignore();
    return true;
  }
};

template <class T>
void Guardar(QWidget *pagina, QObject *filtro) {
  for (T *controle : pagina->findChildren<T *>()) {
    if (controle->focusPolicy() == Qt::WheelFocus) controle->setFocusPolicy(Qt::StrongFocus);
    controle->installEventFilter(filtro);
  }
}
}  // namespace

void RodaSoRola(QWidget *pagina) {
  auto *filtro = new TRodaSoRola(pagina);
  Guardar<QRadioButton>(pagina, filtro);
  Guardar<QComboBox>(pagina, filtro);
  Guardar<QAbstractSpinBox>(pagina, filtro);
}
