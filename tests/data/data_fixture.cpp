// One QCoreApplication for the data tests (the SQL drivers are plug-ins) and the test ODBC driver.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "platform/db/connection.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "data_tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    // unixODBC's SQLite driver: the ODBC path that reaches SQL Server, on a file.
    TADOConnection::SetOdbcDriver("SQLite3");
  }
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
