// Reading /proc/locks for this process's locks on a file.
#include "support/file_locks.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

int LocksHeld(const std::filesystem::path &file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return 0;
  // A held lock reads "1: POSIX  ADVISORY  READ 4242 00:2d:1234 128 128": the pid, then MAJ:MIN:INODE;
  // a waiting one has "->" after the number.
  char key[64];
  std::snprintf(key, sizeof key, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  const std::string pid = std::to_string(::getpid());
  std::ifstream in("/proc/locks");
  int held = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    const std::vector<std::string> f{std::istream_iterator<std::string>(words), {}};
    if (f.size() >= 6 && f[1] != "->" && f[4] == pid && f[5] == key) ++held;
  }
  return held;
}

TShopFolder::TShopFolder() : Db(Folder / "pdv.db") {
  std::filesystem::create_directory(Folder / "Schemas");
  Shop.SetConnectionString(QString("Provider=PDV.SQLite;Data Source=%1").arg(QString::fromStdString(Db.string())));
  Shop.Open();
  Shop.Execute("create table Itens (Codigo integer, Descricao varchar(40))");
  Shop.Execute("insert into Itens values (1, 'CAFÉ')");
}

int TShopFolder::Locks() const { return LocksHeld(Db) + LocksHeld(Folder / "pdv.db-shm"); }

}  // namespace testsupport
