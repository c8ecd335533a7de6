// Test helpers of the dataset layer: a Qt application for the SQL drivers and the two back ends.
#pragma once

#include <QString>
#include <string>

#include "support/test_paths.h"

// The two paths to a database the tests take: the embedded SQLite driver, and
// ODBC (unixODBC with the SQLite ODBC driver), the code path that reaches SQL Server.
enum class TBackend { SQLite, Odbc };

std::string BackendName(TBackend backend);
// A connection string for an SQLite file reached through `backend`.
QString LinkFor(TBackend backend, const std::filesystem::path &file);
// The ODBC driver name the tests register ("SQLite3").
const char *TestOdbcDriver();
