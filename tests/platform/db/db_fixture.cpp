// One QCoreApplication for the test program (the SQL drivers are plug-ins) and the back-end connection strings.
#include "db_fixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "platform/db/connection.h"

namespace {

// Prepares the process before the first test: it creates the Qt application if none exists, then
// hands the ODBC driver name to TADOConnection. Fixtures can therefore open a LinkFor string
// straight away, and that string's Provider part alone picks the back end for a given file.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // QCoreApplication keeps references to argc and argv, so they must outlive SetUp.
    static int argc = 1;
    static char name[] = "db_tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc, argv);
    TADOConnection::SetOdbcDriver(TestOdbcDriver());
  }

 private:
  QCoreApplication *app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

std::string BackendName(TBackend backend) { return backend == TBackend::SQLite ? "SQLite" : "Odbc"; }

QString LinkFor(TBackend backend, const std::filesystem::path &file) {
  QString path = QString::fromStdString(file.string());
  if (backend == TBackend::SQLite) return "Provider=PDV.SQLite;Data Source=" + path;
  return "Provider=SQLOLEDB.1;Data Source=" + path + ";Persist Security Info=False";
}

const char *TestOdbcDriver() { return "SQLite3"; }
