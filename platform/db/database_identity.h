// Which database a connection has open, the same text for every link that reaches it.
#pragma once

#include <QString>

class TADOConnection;

// The SQLite file's canonical path, or the SQL Server's server and catalogue (never the login); empty while the
// connection is closed or open on a database of no file.
QString DatabaseIdentity(const TADOConnection &connection);
