// Data-link files (.udl): the provider and the properties of a connection.
#pragma once

#include <QMap>
#include <QString>

struct TDataLink {
  QString Provider;
  // Properties other than the provider, keys as written; look up with Value().
  QMap<QString, QString> Properties;

  // The value of a property, the key matched without regard to case; empty when missing.
  QString Value(const QString &key) const;
  bool Has(const QString &key) const;

  // "Provider=SQLOLEDB.1;Data Source=srv;..." with the OLE DB quoting of values.
  static TDataLink Parse(const QString &connectionString);
  // A data-link file: UTF-16 LE with BOM (as Windows writes it), UTF-8 or plain
  // Latin-1 text, with or without the "[oledb]" header and its comment lines. A file whose line names no
  // provider or no Data Source raises EDatabaseError saying what the line must hold.
  static TDataLink ReadFile(const QString &path);
  // Writes the file in the Windows form (UTF-16 LE, BOM, "[oledb]" header).
  static void WriteFile(const QString &path, const QString &connectionString);
};
