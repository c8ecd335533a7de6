// The file pickers: Qt's own dialog with an icon provider that never opens the files it lists.
#include "platform/gui/file_picker.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QScreen>
#include <QStyle>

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

}  // namespace

FilePicker::FilePicker(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
    : QFileDialog(Opener(parent), caption, dir, filter) {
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
}

QString FilePicker::OpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) {
  FilePicker picker(parent, caption, dir, filter);
  picker.setFileMode(ExistingFile);
  return picker.Run();
}

QString FilePicker::SaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) {
  FilePicker picker(parent, caption, dir, filter);
  picker.setAcceptMode(AcceptSave);
  return picker.Run();
}

QString FilePicker::ExistingDirectory(QWidget *parent, const QString &caption, const QString &dir) {
  FilePicker picker(parent, caption, dir, {});
  picker.setFileMode(Directory);
  picker.setOption(ShowDirsOnly);
  return picker.Run();
}

QString FilePicker::Run() {
  return exec() == Accepted ? selectedFiles().value(0) : QString();
}
