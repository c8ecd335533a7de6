// The POSIX locks this process holds on a file, as another process finds them.
#include "support/file_locks.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

namespace {

// In a forked child: walks the file's byte ranges with F_GETLK, each time asking for a write lock from the
// first byte not yet covered, and counts the conflicting locks whose holder is `holder`. Only the child opens
// the file, so closing it cannot drop the holder's locks; and the kernel answers from the file's own lock list
// at that moment, where /proc/locks is read in pages and shifts under other processes' locks (a lock seen twice,
// another missed).
int CountInChild(const char *file, pid_t holder) {
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  int held = 0;
  off_t from = 0;
  for (int guard = 0; guard < 1024; ++guard) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = from;
    probe.l_len = 0;  // to the end of any file
    if (::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) break;
    if (probe.l_pid == holder) ++held;
    if (probe.l_len == 0) break;  // held to the end
    from = probe.l_start + probe.l_len;
  }
  ::close(fd);
  return held;
}

}  // namespace

int LocksHeld(const std::filesystem::path &file) {
  int answer[2];
  if (::pipe2(answer, O_CLOEXEC) != 0) return -1;
  const pid_t holder = ::getpid();
  const std::string path = file.string();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(answer[0]);
    ::close(answer[1]);
    return -1;
  }
  if (child == 0) {
    // Only async-signal-safe calls here: the parent runs threads.
    const int held = CountInChild(path.c_str(), holder);
    const ssize_t ignored = ::write(answer[1], &held, sizeof held);
    (void)ignored;
    ::_exit(0);
  }
  ::close(answer[1]);
  int held = -1;
  ssize_t got;
  do got = ::read(answer[0], &held, sizeof held);
  while (got < 0 && errno == EINTR);
  ::close(answer[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return got == sizeof held ? held : -1;
}

TShopFolder::TShopFolder() : Db(Folder / "pdv.db") {
  std::filesystem::create_directory(Folder / "Schemas");
  Shop.SetConnectionString(QString("Provider=PDV.SQLite;Data Source=%1").arg(QString::fromStdString(Db.string())));
  Shop.Open();
  Shop.Execute("create table Itens (Codigo integer, Descricao varchar(40))");
  Shop.Execute("insert into Itens values (1, 'CAFÉ')");
}

std::string BytesOf(const std::filesystem::path &file) {
  int answer[2];
  if (::pipe2(answer, O_CLOEXEC) != 0) return {};
  const std::string path = file.string();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(answer[0]);
    ::close(answer[1]);
    return {};
  }
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[65536];
    ssize_t n;
    while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(answer[1], buffer + done, static_cast<size_t>(n - done));
        if (w <= 0) ::_exit(1);
        done += w;
      }
    ::_exit(0);
  }
  ::close(answer[1]);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(answer[0], buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(answer[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return bytes;
}

int DatabaseLocks(const std::filesystem::path &db) {
  std::filesystem::path shm = db;
  shm += "-shm";
  return LocksHeld(db) + LocksHeld(shm);
}

int TShopFolder::Locks() const {
  return DatabaseLocks(Db);
}

}  // namespace testsupport
