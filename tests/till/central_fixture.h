// The central-office tests' world: a shop and a central SQLite database in a temporary program folder,
// and a loopback HTTPS stand-in of the office server's REST door.
#pragma once

#include <QString>
#include <QVariantList>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gui/scripted_dialogs.h"
#include "support/test_paths.h"
#include "support/tls_server.h"

class TDM1;
class TDMEnvio;
class TDataSnapConnection;

// The office server: records every call, answers ReverseString, serves a catalogue on
// dspProduto, fails (HTTP 500), stalls or hangs up on the n-th call when told.
class TCentralStandIn {
 public:
  TCentralStandIn();
  struct Call {
    std::string Method, Path, Body;
  };
  std::vector<Call> Calls() const;
  std::string Catalogue = R"({"result":[[]]})";
  std::atomic<int> FailCall{0};   // 1-based; 0 = none
  std::atomic<int> StallCall{0};  // answers it after 3 s
  std::atomic<int> HangUpCall{0};  // takes it and closes the connection without answering
  int Port() const;
  std::string Host() const { return "127.0.0.1"; }

 private:
  TlsReply Answer(const TlsRequest &request);
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::unique_ptr<TlsServer> server_;
};

class CentralTest : public ::testing::Test {
 protected:
  CentralTest();
  ~CentralTest() override;

  // Rows of the shop or the central database as "col1|col2|…".
  QStringList Loja(const QString &sql, const QVariantList &params = {});
  QStringList Central(const QString &sql, const QVariantList &params = {});
  void ExecLoja(const QString &sql, const QVariantList &params = {});
  void ExecCentral(const QString &sql, const QVariantList &params = {});
  TDM1 &DM();
  TDMEnvio &Envio();
  // A link opened on the stand-in, trusting the test authority.
  void Ligar(TDataSnapConnection &link);
  // A finished sale of the shop with its items ("descr", quant, price) and one cash payment.
  int VendaLocal(const QString &status, const QVariant &transmitido,
                 const std::vector<std::tuple<QString, double, double>> &itens, double pagamento = 10);

  testsupport::TempDir dir;
  ScriptedDialogs dialogs;
  TCentralStandIn server;
  std::unique_ptr<TDM1> dm;
  std::unique_ptr<TDMEnvio> envio;
};
