// The file pickers: Qt's own dialog with an icon provider that never opens the files it lists.
#include "platform/gui/file_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QStyle>

#include "platform/database_files.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"

namespace {

// Qt's provider reads the start of each file listed to tell its type; this one goes by the name: one icon for
// folders, one for files, the type by the extension.
class NameOnlyIcons : public QFileIconProvider {
 public:
  NameOnlyIcons()
      : folder_(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
        file_(QApplication::style()->standardIcon(QStyle::SP_FileIcon)) {}

  QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo &info) const override { return info.isDir() ? folder_ : file_; }
  QString type(const QFileInfo &info) const override {
    // Qt's Portuguese translation has the folder's name under the dialog's own context.
    if (info.isDir()) return QCoreApplication::translate("QFileDialog", "Folder");
    if (!info.isFile()) return QFileIconProvider::type(info);  // a dangling link: nothing is read
    const QMimeType mime = mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
  }

 private:
  QIcon folder_, file_;
  QMimeDatabase mimes_;
};

// One for the whole run, never deleted: a dialog's model may still hold it while the dialog is taken down.
QAbstractFileIconProvider *Icons() {
  static NameOnlyIcons *const icons = new NameOnlyIcons;
  return icons;
}

// Whether `window` is `ancestor` or one of its windows, opened from it.
bool OpenedFrom(const QWidget *window, const QWidget *ancestor) {
  for (const QWidget *w = window; w; w = w->parentWidget())
    if (w == ancestor) return true;
  return false;
}

// The window the picker opens in front of: the active one, which the modal one in force leaves working when
// it is that one or a window opened from it (a record opened from a modal list); else the modal one, as when
// a modal window was just shown and the window system has not made it the active one yet.
QWidget *Opener(QWidget *parent) {
  if (parent) return parent;
  QWidget *active = QApplication::activeWindow();
  QWidget *modal = QApplication::activeModalWidget();
  if (active && active->isVisible() && (!modal || OpenedFrom(active, modal))) return active;
  return modal ? modal : active;
}

// The keys pressed while a picker is up and still held when it closes. The picker closes on a key's press;
// its release, and the repeats of a key held down, would go to the window under it, which may act on them
// (an Esc released closing it). Those are taken here until each key is released.
class HeldKeys : public QObject {
 public:
  HeldKeys() { qApp->installEventFilter(this); }

  // The picker is closed: nothing more to do when no key is held, else wait for their releases.
  void PickerClosed() {
    closed_ = true;
    if (held_.isEmpty()) delete this;
  }

 protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    const bool press = event->type() == QEvent::KeyPress;
    if (!closed_) {
      if (key->isAutoRepeat()) return false;
      if (press)
        held_.insert(key->key());
      else
        held_.remove(key->key());
      return false;
    }
    if (!held_.contains(key->key())) return false;
    if (key->isAutoRepeat()) return true;
    // A fresh press: the release was missed (another program's window had the keyboard), the key is free.
    held_.remove(key->key());
    if (held_.isEmpty()) deleteLater();
    return !press;
  }

 private:
  QSet<int> held_;
  bool closed_ = false;
};

// The folder a picker opened with no folder given shows: the last one a picker was accepted in, as Qt's own
// dialog remembers it, else the working folder.
QString &LastFolder() {
  static QString folder;
  return folder;
}

}  // namespace

FilePicker::FilePicker(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
    // The dialog's model starts listing the folder it is built on at once, on a thread of its own, with Qt's
    // provider: it is built on the root and given the folder asked for once ours is in place.
    : QFileDialog(Opener(parent), caption, QDir::rootPath(), filter) {
  setObjectName(QStringLiteral("FilePicker"));
  // A desktop's own dialog would read the files itself, and a folder's own icon is read from a file in it.
  // The model fills in its rows' icons and types as the events run, so the provider set here is the one that
  // sees the folder's files; the completer and the side bar go through the same model.
  setOption(DontUseNativeDialog);
  setOption(DontUseCustomDirectoryIcons);
  setIconProvider(Icons());
  // Within a till's screen, under the window manager's frame and title bar.
  const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen) resize(size().boundedTo(screen->availableGeometry().size() - QSize(16, 40)));
  const QString start = dir.isEmpty() ? (LastFolder().isEmpty() ? QDir::currentPath() : LastFolder()) : dir;
  const QFileInfo info(start);
  if (info.isDir() || !info.dir().exists()) {
    setDirectory(start);
  } else {
    // A file's path: its folder, the file's name proposed.
    setDirectory(info.absolutePath());
    selectFile(info.fileName());
  }
}

QString FilePicker::OpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, const QString &uso) {
  FilePicker picker(parent, caption, dir, filter);
  picker.setFileMode(ExistingFile);
  picker.Uso = uso;
  return picker.Run();
}

QString FilePicker::SaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, const QString &uso) {
  FilePicker picker(parent, caption, dir, filter);
  picker.setAcceptMode(AcceptSave);
  picker.Uso = uso;
  return picker.Run();
}

QString FilePicker::ExistingDirectory(QWidget *parent, const QString &caption, const QString &dir) {
  FilePicker picker(parent, caption, dir, {});
  picker.setFileMode(Directory);
  picker.setOption(ShowDirsOnly);
  return picker.Run();
}

void FilePicker::accept() {
  // Before Qt's own checks, which would ask to overwrite the file it names.
  for (const QString &file : selectedFiles()) {
    try {
      RefuseDatabaseFile(file.toStdString(), Uso.toStdString());
    } catch (const Exception &e) {
      ShowError(QString::fromStdString(e.Message()));
      // The picker stays for another file: the keyboard comes back to it, not to whatever window the window
      // system chose when the message closed.
      raise();
      activateWindow();
      return;
    }
  }
  QFileDialog::accept();
}

QString FilePicker::Run() {
  const QPointer<QWidget> opener = parentWidget() ? parentWidget()->window() : nullptr;
  auto *keys = new HeldKeys;
  const int result = exec();
  keys->PickerClosed();
  // The window system brings forward whichever window it likes; it is the one the picker was opened over.
  if (opener && opener->isVisible()) {
    opener->raise();
    opener->activateWindow();
  }
  if (result != Accepted) return {};
  LastFolder() = directory().absolutePath();
  return selectedFiles().value(0);
}
