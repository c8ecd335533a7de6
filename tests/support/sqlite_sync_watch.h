// Watches what SQLite writes and syncs to disk: a pass-through file layer over the system's own, so that a test
// can tell which commits reached the disk and which still wait in the operating system's cache.
#pragma once

#include <string>

namespace testsupport {

// Installs the layer as SQLite's default, once per program: every database opened afterwards goes through it.
void WatchSqliteSyncs();

struct TSyncState {
  long Syncs = 0;           // syncs asked of the file since it was first opened
  long UnsyncedWrites = 0;  // writes since the last sync (0: everything written is on disk)
};

// The state of one file by its path (the database, or the database's path + "-wal"); zero when never opened.
TSyncState SyncState(const std::string &path);
// Writes not yet synced, summed over every watched file whose path starts with `prefix`.
long UnsyncedWrites(const std::string &prefix);

}  // namespace testsupport
