// The POSIX locks this process holds on a file, as another process finds them.
#pragma once

#include <filesystem>
#include <string>

#include "platform/db/connection.h"
#include "support/test_paths.h"

namespace testsupport {

// The separate locks (byte ranges) this process holds on the file; 0 when it does not exist, -1 when the
// asking process could not be started.
int LocksHeld(const std::filesystem::path &file);
// The locks held on a database in write-ahead mode: on its file and on its "-shm".
int DatabaseLocks(const std::filesystem::path &db);
// The file's bytes, read by another process: this one closing a descriptor of it would drop its locks.
std::string BytesOf(const std::filesystem::path &file);

// A program folder with the shop database open in write-ahead mode (table Itens: Codigo, Descricao) and a
// sub-folder, as the till's folder holds "Schemas".
struct TShopFolder {
  TShopFolder();
  // The locks the shop's connection holds on pdv.db and pdv.db-shm.
  int Locks() const;

  TempDir Folder;
  std::filesystem::path Db;
  TADOConnection Shop{"Loja"};
};

}  // namespace testsupport
