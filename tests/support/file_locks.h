// The POSIX locks this process holds on a file, as the kernel lists them in /proc/locks.
#pragma once

#include <filesystem>

#include "platform/db/connection.h"
#include "support/test_paths.h"

namespace testsupport {

// Held locks only (waiting ones are left out), matched by the file's device and inode and this process's pid.
int LocksHeld(const std::filesystem::path &file);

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
