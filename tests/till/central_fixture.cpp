// The central-office tests' shop, central database and office stand-in.
#include "central_fixture.h"

#include <QDateTime>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "data/demo_database.h"
#include "data/dm1.h"
#include "data/dm_envio.h"
#include "data/schema.h"
#include "platform/db/connection.h"
#include "platform/db/data_link.h"
#include "platform/db/dataset.h"
#include "platform/program_files.h"
#include "support/test_certificates.h"
#include "till/central_link.h"

namespace {

// Builds a shop and an office for each test: a demo shop database, a central one without rows, the
// two link files that name them, and a loopback server playing the office's REST side. Requests
// reach Answer on the server's thread, which logs them under a mutex and chooses a reply by call
// number, method and path, while the test reads the log through Calls. The data modules are made
// on first use from the link files. The SQL helpers then seed and inspect both databases through
// those modules.
QString Path(const testsupport::TempDir &dir, const char *name) { return QString::fromStdString((dir / name).string()); }

// Parameters are set by index, so params must follow the order in which the query numbers them. A
// query without rows gives an empty list.
QStringList Rows(TADOConnection &db, const QString &sql, const QVariantList &params) {
  TADOQuery q(&db);
  q.SetSQL(sql);
  for (int i = 0; i < params.size(); ++i) q.Parameters(i).SetValue(params[i]);
  q.Open();
  QStringList rows;
  for (q.First(); !q.Eof(); q.Next()) {
    QStringList cols;
    for (int i = 0; i < q.FieldCount(); ++i) cols << q.Fields(i).AsString();
    rows << cols.join('|');
  }
  return rows;
}

}  // namespace

// The server's thread runs as soon as TlsServer is built and calls back into this object, so
// server_ is made last. It is also the last member, hence destroyed first, which joins the thread
// while the log and its mutex still exist.
TCentralStandIn::TCentralStandIn() {
  TlsServerOptions options;
  options.Cert = Certs().ServerPem;
  options.Key = Certs().ServerKey;
  options.Handler = [this](const TlsRequest &request) { return Answer(request); };
  server_ = std::make_unique<TlsServer>(options);
}

int TCentralStandIn::Port() const {
  std::string url = server_->Url("");
  return std::stoi(url.substr(url.rfind(':') + 1));
}

std::vector<TCentralStandIn::Call> TCentralStandIn::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

TlsReply TCentralStandIn::Answer(const TlsRequest &request) {
  int n;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({request.Method, request.Path, request.Body});
    // The call's number, counted from 1 and taken under the same lock as the entry. The log is not
    // cleared, so a test that sets a switch late must count the calls already made.
    n = static_cast<int>(calls_.size());
  }
  TlsReply reply;
  reply.ContentType = "application/json";
  if (n == StallCall) reply.DelayMs = 3000;
  if (n == HangUpCall) reply.HangUp = true;
  // The switches are independent, so one call can both stall and fail. A failing call is logged
  // but returns before the routing below.
  if (n == FailCall) {
    reply.Status = 500;
    reply.Body = R"({"error":"venda recusada pelo servidor"})";
    return reply;
  }
  // The method name in the path stands between encoded quotes, %22, and the match is exact,
  // closing slash included.
  const std::string prefix = "/datasnap/rest/TServerMethods1/";
  if (request.Path == prefix + "%22dspProduto%22/" && request.Method == "GET") {
    reply.Body = Catalogue;
  } else if (request.Path == prefix + "%22ReverseString%22/" && request.Method == "POST") {
    auto body = nlohmann::json::parse(request.Body);
    QString text = QString::fromStdString(body["_parameters"][0].get<std::string>());
    // Reversing the QString keeps a letter such as "ç" whole; reversing its UTF-8 bytes would tear
    // it apart.
    std::reverse(text.begin(), text.end());
    reply.Body = nlohmann::json({{"result", {text.toStdString()}}}).dump();
  } else {
    reply.Status = 404;
    reply.Body = R"({"error":"not found"})";
  }
  return reply;
}

CentralTest::CentralTest() {
  SetProgramDir(dir.Path());
  CreateDemoDatabase(Path(dir, "pdv.db"));
  TDataLink::WriteFile(Path(dir, "Kolva.udl"),
                       QStringLiteral("Provider=%1;Data Source=pdv.db").arg(TADOConnection::EmbeddedProvider));
  // The office's own database: the shop's tables, no rows, and the branch-stock table.
  {
    // This connection serves just to create the tables; the tests reach the same file through
    // ADOServidor of the data module.
    TADOConnection central;
    central.SetConnectionString(QStringLiteral("Provider=%1;Data Source=%2")
                                    .arg(TADOConnection::EmbeddedProvider, Path(dir, "central.db")));
    central.Open();
    EnsureShopSchema(central);
    central.Execute("create table TabEstoqueLojas (ID integer primary key autoincrement, idprod integer, "
                    "quant numeric(19,4), filial varchar(60))");
  }
  TDataLink::WriteFile(Path(dir, "Servidor.udl"),
                       QStringLiteral("Provider=%1;Data Source=central.db").arg(TADOConnection::EmbeddedProvider));
  // A dialog with no scripted answer fails the test with its text. The destructor checks the
  // opposite case, answers that were queued but not asked for.
  dialogs.SetOnUnscripted([](const QString &why) { ADD_FAILURE() << why.toStdString(); });
}

CentralTest::~CentralTest() {
  // The data modules go while the program folder is still set and its files exist; dir removes the
  // folder later, when the members are destroyed.
  envio.reset();
  dm.reset();
  SetProgramDir({});
  EXPECT_EQ(dialogs.Pending(), 0) << "answers queued but not asked for";
}

TDM1 &CentralTest::DM() {
  if (!dm) {
    dm = std::make_unique<TDM1>("FILE NAME=" + Path(dir, "Kolva.udl"), "FILE NAME=" + Path(dir, "Servidor.udl"));
    // Leaves the user table on an administrator's row, so code reading the current record finds
    // one.
    dm->Usuario.Locate("Tipo", "Administrador");
  }
  return *dm;
}

TDMEnvio &CentralTest::Envio() {
  if (!envio)
    envio = std::make_unique<TDMEnvio>("FILE NAME=" + Path(dir, "Kolva.udl"), "FILE NAME=" + Path(dir, "Servidor.udl"));
  return *envio;
}

QStringList CentralTest::Loja(const QString &sql, const QVariantList &params) { return Rows(DM().Database, sql, params); }
QStringList CentralTest::Central(const QString &sql, const QVariantList &params) {
  // Opened on demand, so a test that does not look into the central database leaves its connection
  // as the code under test had it.
  if (!DM().ADOServidor.Connected()) DM().ADOServidor.Open();
  return Rows(DM().ADOServidor, sql, params);
}
void CentralTest::ExecLoja(const QString &sql, const QVariantList &params) { DM().Database.Execute(sql, params); }
void CentralTest::ExecCentral(const QString &sql, const QVariantList &params) {
  if (!DM().ADOServidor.Connected()) DM().ADOServidor.Open();
  DM().ADOServidor.Execute(sql, params);
}

void CentralTest::Ligar(TDataSnapConnection &link) {
  link.CABundle = Certs().CaPem.string();
  THostPorta destino;
  destino.Host = QString::fromStdString(server.Host());
  destino.Porta = QString::number(server.Port());
  link.Open(destino);
}

// Writes the sale first because items and payments carry its number, which is returned. The total
// is pagamento and not the sum of the items: with the default 10 and one item of 2 at 3.50, the
// sale says 10 and the item 7.
int CentralTest::VendaLocal(const QString &status, const QVariant &transmitido,
                            const std::vector<std::tuple<QString, double, double>> &itens, double pagamento) {
  TADOConnection &db = DM().Database;
  db.Execute("insert into Venda (Data, Status, Transmitido, Cliente, TotalGeral, FormaPGTO, Filial) values "
             "(:PAR1, :PAR2, :PAR3, 'CONSUMIDOR', :PAR4, 'DINHEIRO', 'MATRIZ')",
             {QDateTime(QDate(2026, 12, 14), QTime(16, 5, 3)), status, transmitido, pagamento});
  // The highest number is the new sale's as long as nothing else inserts into Venda in between.
  const int codigo = db.ExecuteScalar("select max(Codigo) from Venda").toInt();
  for (const auto &[descricao, quant, preco] : itens) {
    // A description that is not in Cad_prod gets the product code "123", so the item is written
    // all the same.
    QVariant produto = db.ExecuteScalar("select Indice from Cad_prod where Descricao = :PAR1", {descricao});
    db.Execute("insert into VendaDados (CodigoVenda, CodigoProduto, Descricao, Quant, ValorUnit, ValorTotal, Data) "
               "values (:PAR1, :PAR2, :PAR3, :PAR4, :PAR5, :PAR6, :PAR7)",
               {codigo, produto.isNull() ? QVariant("123") : QVariant(produto.toString()), descricao, quant, preco,
                quant * preco, QDateTime(QDate(2026, 12, 14), QTime(16, 5, 3))});
  }
  db.Execute("insert into pagamentos (NumVenda, FormaPGTO, Data, Valor) values (:PAR1, 'DINHEIRO', :PAR2, :PAR3)",
             {codigo, QDateTime(QDate(2026, 12, 14), QTime(16, 5, 3)), pagamento});
  // The change row is written even though it is 0, so such a sale has two rows in pagamentos.
  db.Execute("insert into pagamentos (NumVenda, FormaPGTO, Data, Valor) values (:PAR1, 'TROCO', :PAR2, 0)",
             {codigo, QDateTime(QDate(2026, 12, 14), QTime(16, 5, 3))});
  return codigo;
}
