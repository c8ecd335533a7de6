// The pass-through file layer of the sync tests: counts the writes and syncs of every file SQLite opens.
#include "support/sqlite_sync_watch.h"

#include <map>
#include <mutex>
#include <sqlite3.h>

namespace testsupport {
namespace {

// Slips a layer between SQLite and the system's file access that counts, per path, the writes not
// yet followed by a sync. WatchSqliteSyncs must run before the databases of interest are opened,
// since only files opened through Open are counted. From then on writes, truncations and syncs
// update the shared table and go on to the real layer, while the other calls are merely forwarded.
// Tests read the table through SyncState and UnsyncedWrites; this mutex covers every access to it.
std::mutex guard;
// Callers must hold `guard`. Entries appear at a file's first write or sync and outlive its
// closing, so counts go on when the same path is reopened.
std::map<std::string, TSyncState> &States() {
  static std::map<std::string, TSyncState> states;
  return states;
}

// The layer that was the default before ours; set before registration, as every forwarder below
// goes through it.
sqlite3_vfs *real = nullptr;

// SQLite sees only a sqlite3_file, so `base` must stay the first member. The real layer's own file
// object lies directly behind this struct, in the room that szOsFile reserves.
struct TWatchedFile {
  sqlite3_file base;
  std::string *path;  // null: a file without a name (temporary), not watched
  sqlite3_file *Real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

TWatchedFile *W(sqlite3_file *f) { return reinterpret_cast<TWatchedFile *>(f); }

// Called before the real operation, so an attempt counts even if it then fails.
void Wrote(TWatchedFile *f) {
  if (!f->path) return;
  std::lock_guard<std::mutex> lock(guard);
  ++States()[*f->path].UnsyncedWrites;
}

int Close(sqlite3_file *f) {
  int rc = W(f)->Real()->pMethods->xClose(W(f)->Real());
  // SQLite owns the file's memory and runs no destructor on it, so the path is freed by hand.
  delete W(f)->path;
  W(f)->path = nullptr;
  return rc;
}
int Read(sqlite3_file *f, void *p, int n, sqlite3_int64 o) { return W(f)->Real()->pMethods->xRead(W(f)->Real(), p, n, o); }
int Write(sqlite3_file *f, const void *p, int n, sqlite3_int64 o) {
  Wrote(W(f));
  return W(f)->Real()->pMethods->xWrite(W(f)->Real(), p, n, o);
}
int Truncate(sqlite3_file *f, sqlite3_int64 size) {
  Wrote(W(f));
  return W(f)->Real()->pMethods->xTruncate(W(f)->Real(), size);
}
int Sync(sqlite3_file *f, int flags) {
  int rc = W(f)->Real()->pMethods->xSync(W(f)->Real(), flags);
  // Only a successful sync clears the count: after three writes and a failed sync, UnsyncedWrites
  // is still 3.
  if (rc == SQLITE_OK && W(f)->path) {
    std::lock_guard<std::mutex> lock(guard);
    TSyncState &s = States()[*W(f)->path];
    ++s.Syncs;
    s.UnsyncedWrites = 0;
  }
  return rc;
}
int FileSize(sqlite3_file *f, sqlite3_int64 *size) { return W(f)->Real()->pMethods->xFileSize(W(f)->Real(), size); }
int Lock(sqlite3_file *f, int l) { return W(f)->Real()->pMethods->xLock(W(f)->Real(), l); }
int Unlock(sqlite3_file *f, int l) { return W(f)->Real()->pMethods->xUnlock(W(f)->Real(), l); }
int CheckReservedLock(sqlite3_file *f, int *out) { return W(f)->Real()->pMethods->xCheckReservedLock(W(f)->Real(), out); }
int FileControl(sqlite3_file *f, int op, void *arg) { return W(f)->Real()->pMethods->xFileControl(W(f)->Real(), op, arg); }
int SectorSize(sqlite3_file *f) { return W(f)->Real()->pMethods->xSectorSize(W(f)->Real()); }
int DeviceCharacteristics(sqlite3_file *f) {
  return W(f)->Real()->pMethods->xDeviceCharacteristics(W(f)->Real());
}
int ShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **p) {
  return W(f)->Real()->pMethods->xShmMap(W(f)->Real(), region, size, extend, p);
}
int ShmLock(sqlite3_file *f, int offset, int n, int flags) {
  return W(f)->Real()->pMethods->xShmLock(W(f)->Real(), offset, n, flags);
}
void ShmBarrier(sqlite3_file *f) { W(f)->Real()->pMethods->xShmBarrier(W(f)->Real()); }
int ShmUnmap(sqlite3_file *f, int deleteFlag) { return W(f)->Real()->pMethods->xShmUnmap(W(f)->Real(), deleteFlag); }
int Fetch(sqlite3_file *f, sqlite3_int64 o, int n, void **p) { return W(f)->Real()->pMethods->xFetch(W(f)->Real(), o, n, p); }
int Unfetch(sqlite3_file *f, sqlite3_int64 o, void *p) { return W(f)->Real()->pMethods->xUnfetch(W(f)->Real(), o, p); }

// Version 3 tells SQLite that the shared-memory and Fetch entries are present; the Shm ones serve
// WAL mode. The entries are positional and must follow the order of sqlite3_io_methods.
const sqlite3_io_methods methods = {3,        Close,       Read,   Write,   Truncate,  Sync,
                                    FileSize, Lock,        Unlock, CheckReservedLock, FileControl,
                                    SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier,
                                    ShmUnmap, Fetch,       Unfetch};

int Open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
  TWatchedFile *f = W(file);
  // The memory arrives uninitialised, and SQLite calls xClose whenever pMethods is set, even after
  // a failed open. Our table is therefore installed exactly when the real layer installed its own.
  f->base.pMethods = nullptr;
  f->path = nullptr;
  int rc = real->xOpen(real, name, f->Real(), flags, outFlags);
  if (f->Real()->pMethods) {
    if (name) f->path = new std::string(name);
    f->base.pMethods = &methods;
  }
  return rc;
}

// These forwarders pass `real` instead of the layer they were called with, because the real
// functions expect their own structure, whose pAppData ours does not carry.
int Delete(sqlite3_vfs *, const char *name, int syncDir) { return real->xDelete(real, name, syncDir); }
int Access(sqlite3_vfs *, const char *name, int flags, int *out) { return real->xAccess(real, name, flags, out); }
int FullPathname(sqlite3_vfs *, const char *name, int n, char *out) { return real->xFullPathname(real, name, n, out); }
void *DlOpen(sqlite3_vfs *, const char *name) { return real->xDlOpen(real, name); }
void DlError(sqlite3_vfs *, int n, char *out) { real->xDlError(real, n, out); }
void (*DlSym(sqlite3_vfs *, void *h, const char *s))(void) { return real->xDlSym(real, h, s); }
void DlClose(sqlite3_vfs *, void *h) { real->xDlClose(real, h); }
int Randomness(sqlite3_vfs *, int n, char *out) { return real->xRandomness(real, n, out); }
int Sleep(sqlite3_vfs *, int us) { return real->xSleep(real, us); }
int CurrentTime(sqlite3_vfs *, double *t) { return real->xCurrentTime(real, t); }
int GetLastError(sqlite3_vfs *, int n, char *out) { return real->xGetLastError ? real->xGetLastError(real, n, out) : 0; }
int CurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *t) { return real->xCurrentTimeInt64(real, t); }

}  // namespace

void WatchSqliteSyncs() {
  // Static because SQLite keeps the pointer after registration.
  static sqlite3_vfs vfs;
  static std::once_flag once;
  std::call_once(once, [] {
    real = sqlite3_vfs_find(nullptr);
    // Starts as a copy to inherit the real layer's limits, such as the longest path name.
    vfs = *real;
    // Version 2 ends at xCurrentTimeInt64, so SQLite ignores the system-call entries copied from a
    // version 3 layer.
    vfs.iVersion = 2;
    // SQLite allocates this much per open file: our struct plus the real one behind it.
    vfs.szOsFile = static_cast<int>(sizeof(TWatchedFile)) + real->szOsFile;
    vfs.zName = "pdv-sync-watch";
    vfs.pNext = nullptr;
    vfs.pAppData = nullptr;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    // The 1 makes this the default layer, used by connections that name none.
    sqlite3_vfs_register(&vfs, 1);
  });
}

// Looks up without inserting, so asking about an unknown path leaves the table unchanged.
TSyncState SyncState(const std::string &path) {
  std::lock_guard<std::mutex> lock(guard);
  auto it = States().find(path);
  return it == States().end() ? TSyncState{} : it->second;
}

// With prefix "/tmp/a.db", 2 pending writes on the database and 3 on "/tmp/a.db-wal" give 5.
long UnsyncedWrites(const std::string &prefix) {
  std::lock_guard<std::mutex> lock(guard);
  long n = 0;
  for (const auto &[path, state] : States())
    if (path.compare(0, prefix.size(), prefix) == 0) n += state.UnsyncedWrites;
  return n;
}

}  // namespace testsupport
