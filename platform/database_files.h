// The files of the databases this process has open, so that no name picked or typed for the till to open is
// one of them.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "platform/exception.h"

// The refusal of a name that is one of the open databases' files; its message is the one every caller shows.
class EDatabaseFileRefused : public Exception {
 public:
  using Exception::Exception;
};

// The connection layer registers the database file it opens, once per open connection. Its files are the
// file itself and the "-wal", "-shm" and "-journal" beside it: writing one damages the database, and closing
// any descriptor of one drops every lock SQLite holds on it in this process.
void RegisterOpenDatabase(const std::filesystem::path &file);
void UnregisterOpenDatabase(const std::filesystem::path &file);

// Whether `path` names one of those files, by its name or as the same file under another name (a link).
// A relative path is taken from the current folder, as opening it would.
bool IsOpenDatabaseFile(const std::filesystem::path &path);

// Whether the till may open `file` as its database: a file that does not exist yet (SQLite makes it), one this
// process already has open as a database, or an existing file that starts with SQLite's header. An empty file,
// any other file, and the "-wal", "-shm" or "-journal" beside a database are not: opening one as a database
// would write a new database over it.
bool MayOpenAsDatabase(const std::filesystem::path &file);

// Raises EDatabaseFileRefused in Portuguese when `path` is one of those files; `uso` says what the name was given for
// ("log da balança", "porta"), or is empty where that is not known. Every path an operator picks or types
// goes through here before anything opens it, to read or to write.
void RefuseDatabaseFile(const std::filesystem::path &path, const std::string &uso);

// open(2) of a name given by an operator (a port, a device path), once RefuseDatabaseFile has let it through:
// the one way the port drivers reach a file by its name, so no driver opens the database's files. Returns the
// descriptor, or -1 with errno set, as open(2) does.
int OpenRefusingDatabaseFile(const std::filesystem::path &path, int flags, const std::string &uso,
                             mode_t mode = 0);
