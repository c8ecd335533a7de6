// The SEFAZ stand-in of the tests: HTTPS on 127.0.0.1 asking the client certificate, SOAP 1.2 dispatched by the
// body's root, every request checked against its PL_009 schema (and its NF-e signatures), layout-4.00 replies.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TlsServer;
struct TlsRequest;
struct TlsReply;

struct SefazRequest {
  std::string SoapAction;   // the action= of the Content-Type
  std::string Envelope;     // the whole SOAP text
  std::string Header;       // the content of the SOAP Header; empty when none was sent
  bool HasHeader = false;
  std::string Body;         // the message inside the body element, unzipped when it came zipped
  bool Zipped = false;
  std::string BodyElement;  // nfeDadosMsg or nfeDadosMsgZip
  std::string Root;         // local name of the message's root (consStatServ, enviNFe, ...)
  std::string Versao;       // its versao attribute
  std::string SchemaError;  // empty when the message validates (or no schema exists for its version)
  bool SignaturesOk = true; // every NFe inside verifies
  std::string ClientSubject;
};

// How the stand-in answers; change it between calls.
struct SefazScript {
  int StatusCStat = 107;
  int StatusTMed = 1;
  std::string StatusDhRecbto;  // empty: now
  // The protocol of a sent document: 100, 150, denials 110/301, or a rejection 2xx (no protocol number).
  int ProtocoloCStat = 100;
  std::string ProtocoloMotivo;         // empty: the usual text of the code
  int LoteCStat = 0;                   // non-zero: the whole batch is refused with this code
  std::string LoteMotivo;
  std::vector<int> ReciboCStats = {104};  // answers of the receipt queries in turn (the last repeats)
  std::string DigValDoProtocolo;       // non-empty: the protocol carries this digest instead of the document's
  bool ConsultaCancelada = false;      // the situation answers 101 with the cancellation event
  bool RespostaEscapada = false;       // receipt replies carry their markup escaped
  enum class Modo { Normal, Malformada, Vazia } Resposta = Modo::Normal;
  int DelayMs = 0;
  int EventoCStat = 135;            // the answer to every event (573 duplicate, ...)
  bool EventosInvertidos = false;   // answers of an event batch in reverse order
  int InutilizacaoCStat = 102;
  int CadastroCStat = 111;          // 111 one registration, 112 several
  // The documents a distribution query returns: schema name (resNFe_v1.01.xsd, ...) and the XML, gzipped on the way.
  std::vector<std::pair<std::string, std::string>> Distribuidos;      // 102 voided, 563 the same range asked before, ...
};

class SefazServer {
 public:
  // `Schemas` is the PL_009 folder; the TLS server demands a client certificate of the test CA.
  // With `CertificadoDeOutroHost` the server presents a certificate of the test CA made for another host name.
  explicit SefazServer(std::filesystem::path Schemas, bool CertificadoDeOutroHost = false);
  ~SefazServer();

  std::string Url() const;
  // A services table whose every key for the NF-e and NFC-e of SP (both environments), SVRS and the
  // contingencies points at this server; for WebServices.Params.
  std::vector<std::string> Tabela() const;

  SefazScript &Script() { return script_; }
  std::vector<SefazRequest> Requests() const;
  int Count(const std::string &root) const;
  // The authorised documents by key, with their protocol numbers.
  std::map<std::string, std::string> Autorizados() const;

  // The reply texts the stand-in gives, for checking them against the ret schemas.
  static bool ValidarContraSchema(const std::filesystem::path &schema, const std::string &xml, std::string &erro);

 private:
  TlsReply Atender(const TlsRequest &r);
  std::string Responder(SefazRequest &req, const SefazScript &s);

  std::filesystem::path schemas_;
  SefazScript script_;
  mutable std::mutex mutex_;
  std::vector<SefazRequest> requests_;
  struct Doc {
    std::string nProt, digVal;
    int cStat = 0;
    std::string nRec;  // the receipt it was authorised under
  };
  // The authorised document holding the same number (issuer, model, series and number) as `chave` under another
  // key: what the authority refuses a second document for.
  const std::string *AutorizadaComOMesmoNumero(const std::string &chave) const;
  // Whether it authorised `chave` already: a document sent again under it is answered 204, as the authority does.
  bool JaAutorizada(const std::string &chave) const;
  std::map<std::string, Doc> docs_;
  std::map<std::string, std::vector<std::string>> lotes_;  // receipt -> keys
  size_t reciboPos_ = 0;
  long long seq_ = 0;
  std::unique_ptr<TlsServer> server_;
};
