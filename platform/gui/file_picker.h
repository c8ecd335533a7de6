// The file pickers of every window: open a file, save a file, choose a folder.
#pragma once

#include <QFileDialog>

// Qt's own file dialog, telling each file's type and icon from its name alone. A process's POSIX locks on a
// file all go when any of its descriptors of that file is closed: a dialog that opened the files of the
// program folder to guess their types would leave the shop database without its locks, and an outside
// reader would then checkpoint and delete its write-ahead log under the till. For the same reason a file of
// the database, chosen or typed, is refused before the picker returns it, and the picker stays open.
class FilePicker : public QFileDialog {
 public:
  // With no parent it opens in front of the active window, else the modal one in force.
  FilePicker(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);

  // As QFileDialog's getOpenFileName, getSaveFileName and getExistingDirectory: the chosen path, or empty
  // when cancelled. `uso` says what the file is for when one of the database's is refused.
  static QString OpenFileName(QWidget *parent = nullptr, const QString &caption = {}, const QString &dir = {},
                              const QString &filter = {}, const QString &uso = {});
  static QString SaveFileName(QWidget *parent = nullptr, const QString &caption = {}, const QString &dir = {},
                              const QString &filter = {}, const QString &uso = {});
  static QString ExistingDirectory(QWidget *parent = nullptr, const QString &caption = {},
                                   const QString &dir = {});

  // The chosen path once accepted; empty otherwise. The window the picker opened over is brought back to
  // the front with the keyboard, and the key that closed the picker, still held, reaches no other window.
  QString Run();

  // What the file is for, in the refusal of a database file ("fotografia do cliente"); empty, a plain
  // refusal.
  QString Uso;

 protected:
  void accept() override;
};
