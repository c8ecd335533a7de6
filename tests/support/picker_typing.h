// The file picker as an operator works it: once it is up, a folder gone to and names typed into it with
// Enter.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace testsupport {

// Runs `work` on the next file picker once it is up (it runs modally, so this is armed before the click that
// opens it). Gives up after a few seconds, so a picker that never shows leaves no test waiting.
inline void WhenPickerShows(std::function<void(QFileDialog &)> work) {
  auto *timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, work] {
    auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if ((!picker || !picker->isVisible()) && ++*tries < 500) return;
    timer->stop();
    timer->deleteLater();
    if (picker) work(*picker);
  });
  timer->start(10);
}

// In `folder`, each name typed into the picker's name box and Enter pressed, one after the other; the names
// it says nothing against close it.
inline void TypeIntoPicker(QFileDialog &picker, const QString &folder, const QStringList &names) {
  picker.setDirectory(folder);
  auto *box = picker.findChild<QLineEdit *>("fileNameEdit");
  if (!box) return picker.reject();
  // The keyboard in the name box, as the operator's typing is: the picker follows the name typed only there.
  QApplication::processEvents();  // the window system's events still on their way, as an activation asked
                                  // earlier
  picker.activateWindow();
  if (!QTest::qWaitForWindowActive(&picker)) return picker.reject();
  box->setFocus();
  for (const QString &name : names) {
    if (!picker.isVisible()) return;
    box->selectAll();
    QTest::keyClicks(box, name);
    QTest::keyClick(box, Qt::Key_Return);
  }
}

// The next picker: `names` typed into it in `folder`; a picker still open after the last is cancelled, as the
// operator would once every name has been refused.
inline void PickTyping(const QString &folder, const QStringList &names) {
  WhenPickerShows([folder, names](QFileDialog &picker) {
    TypeIntoPicker(picker, folder, names);
    if (picker.isVisible()) picker.reject();
  });
}

}  // namespace testsupport
