// The demo shop: a new embedded database with payment forms, products, groups and an administrator.
#pragma once

#include <QString>

struct TDemoDatabase {
  bool Created = false;   // false when the file already existed: nothing was touched
  QString AdminUser;      // the administrator's login
  QString AdminPassword;  // drawn at random when created; shown once, never stored elsewhere
};

// Creates the SQLite file `path` with the whole schema and the demo rows, once.
TDemoDatabase CreateDemoDatabase(const QString &path);

// A password of `length` letters and digits from the system's random source.
QString RandomPassword(int length = 10);
