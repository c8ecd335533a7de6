// The file pickers: Qt's own dialog with an icon provider that never opens the files it lists.
#include "platform/gui/file_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QScreen>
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

// The window the picker opens in front of: the modal one in force, else the active one.
QWidget *Opener(QWidget *parent) {
  if (parent) return parent;
  if (QWidget *modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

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
      return;
    }
  }
  QFileDialog::accept();
}

QString FilePicker::Run() {
  if (exec() != Accepted) return {};
  LastFolder() = directory().absolutePath();
  return selectedFiles().value(0);
}
