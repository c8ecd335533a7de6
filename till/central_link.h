// The till's link to the central office: host and port files, the DataSnap server's REST door and the row copies.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exception.h"

class TADOQuery;

// One line each in the program's folder; read trimmed, the port "211" when its file is missing.
struct THostPorta {
  QString Host;
  QString Porta = "211";
};
THostPorta LerHostPorta(std::string_view arquivoHost, std::string_view arquivoPorta);
void GravarHostPorta(std::string_view arquivoHost, std::string_view arquivoPorta, const THostPorta &valores);

// How a call to the central server failed: no connection (the server is off, unreachable or not the
// one the till trusts: the link cannot be opened), no answer on a connection the server took, the
// server does not publish the resource, or it answered with an error.
enum class TFalhaServidor { fsSemConexao, fsSemResposta, fsNaoPublicado, fsRecusado };

class EServidorCentral : public Exception {
 public:
  EServidorCentral(TFalhaServidor tipo, const std::string &message) : Exception(message), Tipo(tipo) {}
  TFalhaServidor Tipo;
};

// The DataSnap connection of a window. The office server is reached through the REST mapping of
// its server class over HTTPS ("https://host:port/datasnap/rest/TServerMethods1/..."); a host
// written with "http://" or "https://" is taken as the administrator wrote it. The server's
// certificate and name are always verified.
class TDataSnapConnection {
 public:
  TDataSnapConnection();

  // "CommunicationProtocol=tcp/ip", "DatasnapContext=datasnap/", "Filters={}", then the
  // "Port=" and "HostName=" lines that Open appends.
  QStringList Params;
  // Authorities that sign the server's certificate (PEM file); empty uses the system's store.
  std::string CABundle;
  // Milliseconds a call may take before it counts as a failed call.
  int TimeOut = 15000;

  // Appends the port and host to the parameters and checks them; no network traffic until a call.
  void Open(const THostPorta &destino);
  void Close();
  bool Connected() const { return connected_; }
  // "https://host:port"; empty while closed.
  const std::string &BaseUrl() const { return base_; }

  // A server method through the REST mapping: POST of {"_parameters":[...]} (null for a null
  // variant); the "result" array of the answer. Raises EServidorCentral.
  std::vector<QVariant> Executar(const QString &metodo, const std::vector<QVariant> &parametros);
  // The rows a dataset provider serves (GET), as JSON text of the row array. Raises EServidorCentral.
  std::string LerProvedor(const QString &provedor);

 private:
  std::string Url(const QString &nome) const;
  bool connected_ = false;
  std::string base_;
};

// The client proxy of the server class TServerMethods1.
class TServerMethods1Client {
 public:
  explicit TServerMethods1Client(TDataSnapConnection &connection, bool AInstanceOwner = true);
  QString ReverseString(const QString &Value);
  QString EchoString(const QString &Value, const QString &QTD);
  // The object marshalled as JSON text, or nothing (null).
  void Timer1Timer(const QString &senderJson = {});
  // Commands prepared so far: each method's command is made on its first call and reused.
  int ComandosPreparados() const;

 private:
  QString Chamar(int comando, const QString &metodo, const std::vector<QVariant> &parametros);
  TDataSnapConnection &connection_;
  bool instanceOwner_;
  bool preparados_[3] = {false, false, false};
};

// A row of a dataset provider: column names in the provider's order with their values.
struct TRegistro {
  std::vector<std::pair<QString, QVariant>> Campos;
  QVariant Valor(const QString &nome) const;  // null when the row has no such column
  QString Texto(const QString &nome) const;   // the value as text; empty for null
};

// The columns of dspProduto as the pull declares them: name and kind ("integer", "text",
// "currency", "blob", "autoinc").
const std::vector<std::pair<QString, QString>> &ColunasDspProduto();
// The central products served by dspProduto, typed by its columns; Foto arrives as Base64.
// Raises EServidorCentral, or Exception when the rows cannot be read.
std::vector<TRegistro> LerProdutosCentral(TDataSnapConnection &connection);

// Row copies by column name into the target's current row, which must be in edit or insert
// state ("Não está em modo de edição" is shown otherwise, then the first write fails).
// Identity columns of the target are left to the database. The positional form (porNome false)
// pairs the n-th columns, names ignored.
void CopiarCampos(TADOQuery &origem, TADOQuery &destino, bool porNome = true);
void CopiarCampos(const TRegistro &origem, TADOQuery &destino, bool porNome = true);
// As CopiarCampos, but "CodigoVenda" and "NumVenda" of the target take `codigoVendaCentral`
// (the key of the sale row just written to the central database), never the local sale number.
void CopiarCamposExcetoVenda(TADOQuery &origem, TADOQuery &destino, const QVariant &codigoVendaCentral,
                             bool porNome = true);
