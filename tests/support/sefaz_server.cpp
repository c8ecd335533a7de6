// The SEFAZ stand-in: request parsing, schema and signature checks, and the authority's layout-4.00 answers.
#include "support/sefaz_server.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "dfe/ssl.h"
#include "support/test_certificates.h"
#include "support/tls_server.h"

namespace {

// Plays the tax authority's web services for the tests: a SOAP request comes in over TLS, is
// unpacked, checked and recorded, and gets the answer the current script asks for. Atender finds
// the payload, notes schema and signature results in the request record without letting them
// change the answer, and hands it to Responder, which picks the reply by the payload's root
// element. Authorised documents, batches and the running number live in members guarded by mutex_,
// so a later query or duplicate is answered from what earlier requests left. The text helpers
// search strings directly, while libxml2 is used for schema validation.
const char *const kNS = "http://www.portalfiscal.inf.br/nfe";

// Gives the text between the first a found from de onwards and the next b after it. A missing
// marker gives "", the same result as two adjacent markers, so callers cannot tell absent from
// empty.
std::string Entre(const std::string &t, const std::string &a, const std::string &b, size_t de = 0) {
  const auto i = t.find(a, de);
  if (i == std::string::npos) return "";
  const auto f = t.find(b, i + a.size());
  return f == std::string::npos ? "" : t.substr(i + a.size(), f - i - a.size());
}

// The content of the first element with that local name (any prefix).
std::string Conteudo(const std::string &t, const std::string &nome) {
  // A hit counts as an opening tag only when '<' or a prefix colon stands before the name and '>'
  // or a space follows it. So a search for nfeDadosMsg passes over nfeDadosMsgZip, where the next
  // character is 'Z'.
  for (size_t p = t.find(nome); p != std::string::npos; p = t.find(nome, p + 1)) {
    if (p == 0 || (t[p - 1] != '<' && t[p - 1] != ':')) continue;
    const char depois = p + nome.size() < t.size() ? t[p + nome.size()] : '\0';
    if (depois != '>' && depois != ' ') continue;
    size_t ini = t.find('>', p);
    if (ini == std::string::npos) return "";
    ++ini;
    // The closing tag may carry a prefix: in "</ws:nfeDadosMsg>" the hit is at the 'n', and r
    // steps back over the colon and "ws" until '/' is before it, then '<' is checked. The content
    // ends at the first closing tag of that name, so an element nested in another of the same name
    // would cut it short.
    for (size_t f = t.find(nome + ">", ini); f != std::string::npos; f = t.find(nome + ">", f + 1)) {
      size_t r = f;
      if (t[r - 1] == ':') {
        --r;
        while (r > 0 && t[r - 1] != '/') --r;
      }
      if (r >= 2 && t[r - 1] == '/' && t[r - 2] == '<') return t.substr(ini, r - 2 - ini);
    }
    return "";
  }
  return "";
}

std::string DecodeBase64(const std::string &texto) {
  std::string limpo;
  // Line breaks and other characters outside the alphabet are dropped first, because the padding
  // count below looks at the last characters of the text.
  for (char c : texto)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=') limpo += c;
  if (limpo.empty()) return "";
  std::string out(limpo.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                          reinterpret_cast<const unsigned char *>(limpo.data()), static_cast<int>(limpo.size()));
  if (n < 0) return "";
  // EVP_DecodeBlock counts padding as decoded zero bytes, so they are taken off here. "QQ=="
  // decodes to n = 3 with pad = 2, which leaves the one real byte.
  size_t pad = 0;
  while (pad < 2 && limpo.size() > pad && limpo[limpo.size() - 1 - pad] == '=') ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

std::string Gunzip(const std::string &dados) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
  // format.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "";
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  std::string out;
  char buf[16384];
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef *>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    // Output is appended before rc is tested, since the call that returns Z_STREAM_END usually
    // delivers bytes too. Cut-off or empty input ends the loop with an error code and not
    // Z_STREAM_END, and the partial text is then discarded for "".
    out.append(buf, sizeof buf - z.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "";
}

std::string Gzip(const std::string &dados) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // The buffer is sized from deflateBound so that the single deflate call with Z_FINISH can take
  // the whole input; there is no loop to continue with if the space ran out.
  std::string out(deflateBound(&z, dados.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string Base64(const std::string &dados) {
  // Four characters for each started group of three bytes, plus one for the terminating NUL that
  // EVP_EncodeBlock writes. Five bytes need 4 * 2 + 1 = 9, and the returned length of 8 then trims
  // the NUL.
  std::string out(4 * ((dados.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                reinterpret_cast<const unsigned char *>(dados.data()), static_cast<int>(dados.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// Works character by character into a new string, so the '&' of an entity it has just written is
// not escaped again.
std::string Escapar(const std::string &s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      default: o += c;
    }
  }
  return o;
}

std::string Agora() {
  // Shifts the clock back three hours and formats it with gmtime_r, so the result agrees with the
  // literal "-03:00" whatever the machine's time zone: 12:00 UTC becomes 09:00:00-03:00.
  std::time_t t = std::time(nullptr) - 3 * 3600;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S-03:00", &tm);
  return buf;
}

// A code without a case gets the duplicate-rejection text. A script that returns another code for
// a batch or a protocol can supply its own wording through LoteMotivo or ProtocoloMotivo, which
// take precedence over this table.
std::string MotivoPadrao(int c) {
  switch (c) {
    case 100: return "Autorizado o uso da NF-e";
    case 150: return "Autorizado o uso da NF-e, autorizacao fora de prazo";
    case 110: return "Uso Denegado";
    case 301: return "Uso Denegado: Irregularidade fiscal do emitente";
    case 103: return "Lote recebido com sucesso";
    case 104: return "Lote processado";
    case 105: return "Lote em processamento";
    case 107: return "Servico em Operacao";
    case 217: return "Rejeicao: NF-e nao consta na base de dados da SEFAZ";
    case 101: return "Cancelamento de NF-e homologado";
    case 135: return "Evento registrado e vinculado a NF-e";
    default: return "Rejeicao: Duplicidade de NF-e";
  }
}

// Names the service whose namespace the reply wrapper carries, derived from the request's root
// element because all services share one address. Roots without a line here get the event
// service's name.
std::string Servico(const std::string &root) {
  if (root == "consStatServ") return "NFeStatusServico4";
  if (root == "enviNFe") return "NFeAutorizacao4";
  if (root == "consReciNFe") return "NFeRetAutorizacao4";
  if (root == "consSitNFe") return "NFeConsultaProtocolo4";
  if (root == "inutNFe") return "NFeInutilizacao4";
  if (root == "ConsCad") return "CadConsultaCadastro4";
  if (root == "admCscNFCe") return "CscNFCe";
  if (root == "distDFeInt") return "NFeDistribuicaoDFe";
  return "NFeRecepcaoEvento4";
}

// Puts ret inside the SOAP body as it is, so it must already be well-formed XML or escaped text.
// The CSC service has a result element of its own, and zip has no effect on it.
std::string Envelopar(const std::string &root, const std::string &ret, bool zip) {
  if (root == "admCscNFCe")
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/"
                       "soap-envelope\"><soap:Body><admCscNFCeResult xmlns=\"") +
           kNS + "/wsdl/CscNFCe\">" + ret + "</admCscNFCeResult></soap:Body></soap:Envelope>";
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/"
                     "soap-envelope\"><soap:Body><") +
         (zip ? "nfeResultMsgZip" : "nfeResultMsg") + " xmlns=\"" + kNS + "/wsdl/" + Servico(root) + "\">" + ret +
         "</" + (zip ? "nfeResultMsgZip" : "nfeResultMsg") + "></soap:Body></soap:Envelope>";
}

// Supplies the Signature element of the cancellation event built for consSitNFe. Digest, signature
// value and certificate are constants not computed from the event, so it serves readers of the
// structure and cannot pass a signature check.
std::string AssinaturaFicticia() {
  return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
         "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
         "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#ID\"><Transforms><Transform "
         "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><Transform "
         "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
         "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</DigestValue>"
         "</Reference></SignedInfo><SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data><X509Certificate>AAAA"
         "</X509Certificate></X509Data></KeyInfo></Signature>";
}

// Keeps each parsed schema for the life of the process, keyed by its path. The cache owns the
// pointers and frees them in its destructor, so callers must not free what Get returns, and a
// schema file changed after its first use is not read again.
struct SchemaCache {
  std::mutex m;
  std::map<std::string, xmlSchemaPtr> schemas;
  ~SchemaCache() {
    for (auto &[k, s] : schemas) xmlSchemaFree(s);
  }
  xmlSchemaPtr Get(const std::filesystem::path &f) {
    // The lock is held through the parsing as well, so two threads asking for the same file do not
    // both parse it and overwrite each other's pointer.
    std::lock_guard<std::mutex> l(m);
    auto it = schemas.find(f.string());
    if (it != schemas.end()) return it->second;
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(f.c_str());
    xmlSchemaPtr s = pc ? xmlSchemaParse(pc) : nullptr;
    if (pc) xmlSchemaFreeParserCtxt(pc);
    // A failed parse is stored too, as a null pointer: later calls return it at once, and the
    // caller has to test for null.
    schemas[f.string()] = s;
    return s;
  }
};

SchemaCache &Cache() {
  static SchemaCache c;
  return c;
}

// Has the printf-like signature that libxml2 wants for its callbacks; ctx is the std::string
// passed at registration. One validation may call it several times, so it appends, and a single
// message is cut at 1023 characters.
void ColetarErro(void *ctx, const char *fmt, ...) {
  auto *s = static_cast<std::string *>(ctx);
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  *s += buf;
}

}  // namespace

// Returns whether the document is valid and leaves the messages in erro. Atender ignores the
// return value and keeps only the text, so each failing path has to put something there.
bool SefazServer::ValidarContraSchema(const std::filesystem::path &schema, const std::string &xml, std::string &erro) {
  erro.clear();
  xmlSchemaPtr s = Cache().Get(schema);
  if (!s) {
    erro = "schema ilegível: " + schema.string();
    return false;
  }
  // XML_PARSE_NONET keeps the parser from fetching anything over the network while it reads the
  // request.
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "x.xml", nullptr, XML_PARSE_NONET);
  if (!doc) {
    erro = "XML mal formado";
    return false;
  }
  xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(s);
  // Warnings go to the same collector as errors, so erro can hold text even when the result is
  // true.
  xmlSchemaSetValidErrors(vc, ColetarErro, ColetarErro, &erro);
  const int rc = xmlSchemaValidateDoc(vc, doc);
  xmlSchemaFreeValidCtxt(vc);
  xmlFreeDoc(doc);
  // The validator can fail without reporting a message, and an empty erro would then look like a
  // valid document.
  if (rc != 0 && erro.empty()) erro = "inválido";
  return rc == 0;
}

SefazServer::SefazServer(std::filesystem::path Schemas, bool CertificadoDeOutroHost) : schemas_(std::move(Schemas)) {
  TlsServerOptions o;
  // Certificate and key are switched together, since a key must belong to the certificate it is
  // served with. The other pair lets a test see how the client reacts to a certificate issued for
  // a different host.
  o.Cert = CertificadoDeOutroHost ? Certs().WrongHostPem : Certs().ServerPem;
  o.Key = CertificadoDeOutroHost ? Certs().WrongHostKey : Certs().ServerKey;
  o.ClientCa = Certs().CaPem;
  // The handler captures this, so the object must stay at its address while the server exists.
  o.Handler = [this](const TlsRequest &r) { return Atender(r); };
  server_ = std::make_unique<TlsServer>(o);
}

// Stops the server before the remaining members go, because its handler uses the mutex, the script
// and the recorded requests.
SefazServer::~SefazServer() { server_.reset(); }

std::string SefazServer::Url() const { return server_->Url("/ws"); }

// Builds the lines of an address table in INI form. Services of both versions point to the same
// URL, which works because Atender tells them apart by the payload and not by the path. The two QR
// code and consultation addresses are fixed texts and do not lead to this server.
std::vector<std::string> SefazServer::Tabela() const {
  const std::string u = Url();
  std::vector<std::string> t;
  for (const char *secao : {"NFCe_SP_H", "NFCe_SP_P", "NFe_SP_H", "NFe_SP_P", "NFe_SVC-AN_H", "NFe_SVC-AN_P",
                            "NFe_SVC-RS_H", "NFe_SVC-RS_P", "NFCe_SVRS_H", "NFe_SVRS_H", "NFe_RS_H", "NFCe_RS_H"}) {
    t.push_back(std::string("[") + secao + "]");
    for (const char *s : {"NfeStatusServico", "NfeAutorizacao", "NFeRetAutorizacao", "NfeConsultaProtocolo",
                          "NfeInutilizacao", "RecepcaoEvento", "NfeConsultaCadastro"})
      for (const char *v : {"3.10", "4.00"}) t.push_back(std::string(s) + "_" + v + "=" + u);
    t.push_back("AdministrarCSCNFCe_1.00=" + u);
    t.push_back("URL-QRCode_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
    t.push_back("URL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
  }
  for (const char *secao : {"NFe_AN_H", "NFe_AN_P"}) {
    t.push_back(std::string("[") + secao + "]");
    t.push_back("NFeDistribuicaoDFe_1.01=" + u);
    t.push_back("RecepcaoEvento_4.00=" + u);
  }
  return t;
}

std::vector<SefazRequest> SefazServer::Requests() const {
  std::lock_guard<std::mutex> l(mutex_);
  return requests_;
}

int SefazServer::Count(const std::string &root) const {
  std::lock_guard<std::mutex> l(mutex_);
  int n = 0;
  for (const auto &r : requests_) n += r.Root == root;
  return n;
}

// Lists every record in docs_, not just authorised ones. A document whose batch has not been
// queried yet, or was rejected, appears with an empty protocol number, so a test should look at
// the value and not merely at the key's presence.
std::map<std::string, std::string> SefazServer::Autorizados() const {
  std::lock_guard<std::mutex> l(mutex_);
  std::map<std::string, std::string> m;
  for (const auto &[k, d] : docs_) m[k] = d.nProt;
  return m;
}

TlsReply SefazServer::Atender(const TlsRequest &r) {
  SefazRequest req;
  req.Envelope = r.Body;
  req.ClientSubject = r.ClientSubject;
  // SOAP 1.2 carries the action as a parameter of Content-Type, while SOAP 1.1 uses a header of
  // its own whose value is normally quoted; the quotes are removed so both forms compare equal.
  req.SoapAction = Entre(r.Header("Content-Type"), "action=\"", "\"");
  if (req.SoapAction.empty()) {
    req.SoapAction = r.Header("SOAPAction");
    if (req.SoapAction.size() >= 2 && req.SoapAction.front() == '"') req.SoapAction = req.SoapAction.substr(1, req.SoapAction.size() - 2);
  }
  const std::string header = Conteudo(r.Body, "Header");
  // Conteudo returns "" for an empty header as well as for none, so the presence of the element is
  // recorded separately.
  req.HasHeader = r.Body.find(":Header>") != std::string::npos;
  req.Header = header;
  std::string corpo = Conteudo(r.Body, "nfeDadosMsgZip");
  if (!corpo.empty()) {
    req.Zipped = true;
    req.BodyElement = "nfeDadosMsgZip";
    // The compressed form is base64 around gzip. If either step fails the payload becomes empty,
    // Root stays empty and Responder answers with its fallback element.
    corpo = Gunzip(DecodeBase64(corpo));
    // Without this the first '<' found below would be that of the XML declaration, and the root
    // would be read as "?xml".
    if (corpo.rfind("<?xml", 0) == 0) corpo.erase(0, corpo.find("?>") + 2);
  } else {
    req.BodyElement = "nfeDadosMsg";
    corpo = Conteudo(r.Body, "nfeDadosMsg");
  }
  req.Body = corpo;
  const auto lt = corpo.find('<');
  if (lt != std::string::npos) {
    const auto fim = corpo.find_first_of(" >", lt);
    req.Root = corpo.substr(lt + 1, fim - lt - 1);
    if (req.Root.find(':') != std::string::npos) req.Root = req.Root.substr(req.Root.find(':') + 1);
    // The version is looked for in the root's opening tag alone, so the versao of an inner element
    // is not taken by mistake. For <enviNFe versao="4.00"> this gives the schema name
    // enviNFe_v4.00.xsd.
    req.Versao = Entre(corpo.substr(0, corpo.find('>')), "versao=\"", "\"");
  }
  auto arquivo = schemas_ / (req.Root + "_v" + req.Versao + ".xsd");
  if (req.Root == "envEvento") {
    // Event batches share one root but have a schema for each kind of event. The first tpEvento
    // decides for the whole batch: 110111 is a cancellation, 110110 a correction letter, and
    // others use the general schema.
    const std::string tp = Conteudo(corpo, "tpEvento");
    arquivo = schemas_ / (tp == "110111" ? "envEventoCancNFe_v1.00.xsd" : tp == "110110" ? "envCCe_v1.00.xsd"
                                                                                            : "envEvento_v1.00.xsd");
    ValidarContraSchema(arquivo, corpo, req.SchemaError);
  } else if ((req.Versao == "4.00" || req.Root == "distDFeInt") && std::filesystem::exists(arquivo)) {
    ValidarContraSchema(arquivo, corpo, req.SchemaError);
  }
  if (req.Root == "inutNFe") {
    try {
      TDFeSSL ssl;
      ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
      ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
      std::string msg;
      req.SignaturesOk = ssl.VerificarAssinatura(corpo, msg, "infInut");
    } catch (const std::exception &) {
      req.SignaturesOk = false;
    }
  }
  if (req.Root == "envEvento") {
    try {
      TDFeSSL ssl;
      ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
      ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
      // Each event is cut out with its own signature and verified alone; the 9 is the length of
      // "</evento>". The flag is only ever cleared, so one bad event marks the whole batch.
      for (size_t p = corpo.find("<evento "); p != std::string::npos; p = corpo.find("<evento ", p + 1)) {
        const auto f = corpo.find("</evento>", p);
        if (f == std::string::npos) break;
        std::string msg;
        if (!ssl.VerificarAssinatura(corpo.substr(p, f + 9 - p), msg, "infEvento")) req.SignaturesOk = false;
      }
    } catch (const std::exception &) {
      req.SignaturesOk = false;
    }
  }
  if (req.Root == "enviNFe") {
    try {
      TDFeSSL ssl;
      ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
      ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
      // Same procedure as for events, with 6 as the length of "</NFe>". The space in "<NFe "
      // restricts the search to an opening tag with attributes.
      for (size_t p = corpo.find("<NFe "); p != std::string::npos; p = corpo.find("<NFe ", p + 1)) {
        const auto f = corpo.find("</NFe>", p);
        if (f == std::string::npos) break;
        std::string msg;
        if (!ssl.VerificarAssinatura(corpo.substr(p, f + 6 - p), msg, "infNFe")) req.SignaturesOk = false;
      }
    } catch (const std::exception &) {
      req.SignaturesOk = false;
    }
  }

  SefazScript s;
  {
    // Takes a copy of the script so that a test may change it while this request is being
    // answered. The lock has to be released before Responder runs, because that method locks the
    // same non-recursive mutex.
    std::lock_guard<std::mutex> l(mutex_);
    s = script_;
  }
  TlsReply reply;
  reply.ContentType = "application/soap+xml; charset=utf-8";
  reply.DelayMs = s.DelayMs;
  // The empty and the malformed reply bypass Responder, so nothing is authorised, no number is
  // used up and no receipt position advances.
  if (s.Resposta == SefazScript::Modo::Vazia) {
    reply.Body = "";
  } else if (s.Resposta == SefazScript::Modo::Malformada) {
    reply.Body = "<soap:Envelope><soap:Body><nfeResultMsg><ret";
  } else {
    reply.Body = Envelopar(req.Root, Responder(req, s), false);
  }
  // The request is stored once the answer is complete, since Responder still needs it and it is
  // moved away here. With parallel requests, the list is therefore in order of completion, not of
  // arrival.
  std::lock_guard<std::mutex> l(mutex_);
  requests_.push_back(std::move(req));
  return reply;
}

// Reads docs_ without locking, so the caller must hold mutex_. The pointer refers to a key inside
// the map and is valid only as long as that entry exists. State, year and month, emission type,
// random code and check digit are left out of the comparison, so a reissue that differs only in
// those is still found.
const std::string *SefazServer::AutorizadaComOMesmoNumero(const std::string &chave) const {
  // The key's issuer CNPJ, model, series and number (positions 7 to 34): one document per number.
  if (chave.size() != 44) return nullptr;
  for (const auto &[outra, d] : docs_)
    if (outra != chave && outra.size() == 44 && (d.cStat == 100 || d.cStat == 150) && !d.nProt.empty() &&
        outra.compare(6, 28, chave, 6, 28) == 0)
      return &outra;
  return nullptr;
}

// The authority's answer to a second document on a number it authorised under another key.
static std::string MotivoDuplicidade(const std::string &chave, const std::string &nRec) {
  return "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso [chNFe:" + chave + "][nRec:" + nRec + "]";
}

// Its answer to a document whose very key it authorised already: the first receipt is named, nothing is authorised.
static std::string MotivoReenvio(const std::string &nRec) { return "Rejeicao: Duplicidade de NF-e [nRec:" + nRec + "]"; }

// Demands a protocol number besides code 100 or 150; denied documents do not count although they
// carry a number. The caller must hold mutex_.
bool SefazServer::JaAutorizada(const std::string &chave) const {
  const auto it = docs_.find(chave);
  return it != docs_.end() && (it->second.cStat == 100 || it->second.cStat == 150) && !it->second.nProt.empty();
}

// Holds mutex_ from before the first branch until it returns, so a request's reads and changes of
// docs_, lotes_, seq_ and reciboPos_ are not mixed with another's. The lambdas above the lock
// touch shared state only when called, which happens after it; none of the helpers may lock again.
std::string SefazServer::Responder(SefazRequest &req, const SefazScript &s) {
  const std::string &b = req.Body;
  const std::string tpAmb = Conteudo(b, "tpAmb").empty() ? "2" : Conteudo(b, "tpAmb");
  const std::string ns = std::string("xmlns=\"") + kNS + "\"";
  auto protocolo = [&](const std::string &chave, int cStat, const std::string &digVal, const std::string &nProt,
                       const std::string &motivo) {
    std::string p = "<protNFe versao=\"4.00\"><infProt><tpAmb>" + tpAmb + "</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
                    "<chNFe>" + chave + "</chNFe><dhRecbto>" + Agora() + "</dhRecbto>";
    // Number and digest are omitted when empty instead of being sent as empty elements; the answer
    // to a resent key passes both empty.
    if (!nProt.empty()) p += "<nProt>" + nProt + "</nProt>";
    if (!digVal.empty()) p += "<digVal>" + digVal + "</digVal>";
    return p + "<cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + Escapar(motivo) + "</xMotivo></infProt></protNFe>";
  };
  auto novoProtocolo = [&]() {
    char buf[20];
    // Protocol and batch receipt numbers draw on the same counter, so their last eight digits do
    // not repeat between them. With seq_ at 12 after the increment the protocol is
    // 135260000000012, 15 digits.
    std::snprintf(buf, sizeof buf, "1352600%08lld", ++seq_);
    return std::string(buf);
  };
  auto cabecalho = [&](int cStat, const std::string &motivo) {
    return "<tpAmb>" + tpAmb + "</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>" + Escapar(motivo) + "</xMotivo><cUF>35</cUF>";
  };
  std::lock_guard<std::mutex> l(mutex_);

  if (req.Root == "consStatServ") {
    return "<retConsStatServ " + ns + " versao=\"4.00\">" + cabecalho(s.StatusCStat, MotivoPadrao(s.StatusCStat)) +
           "<dhRecbto>" + (s.StatusDhRecbto.empty() ? Agora() : s.StatusDhRecbto) + "</dhRecbto><tMed>" +
           std::to_string(s.StatusTMed) + "</tMed></retConsStatServ>";
  }

  if (req.Root == "enviNFe") {
    std::vector<std::pair<std::string, std::string>> notas;  // key, digest
    // The space after the name keeps <infNFeSupl> from being taken for another document. The
    // digest is searched from the same position, which finds the document's own signature because
    // it follows infNFe.
    for (size_t p = b.find("<infNFe "); p != std::string::npos; p = b.find("<infNFe ", p + 1)) {
      const std::string chave = Entre(b, "Id=\"NFe", "\"", p).substr(0, 44);
      notas.emplace_back(chave, Entre(b, "<DigestValue>", "</DigestValue>", p));
    }
    // A batch refused as a whole returns before any state changes, so the same documents can be
    // sent again as new.
    if (s.LoteCStat != 0)
      return "<retEnviNFe " + ns + " versao=\"4.00\">" +
             cabecalho(s.LoteCStat, s.LoteMotivo.empty() ? MotivoPadrao(s.LoteCStat) : s.LoteMotivo) + "<dhRecbto>" +
             Agora() + "</dhRecbto></retEnviNFe>";
    // Synchronous mode answers in the same reply, with a protocol for the first document only.
    if (Conteudo(b, "indSinc") == "1" && !notas.empty()) {
      const auto &[chave, dig] = notas.front();
      // A scripted digest goes into this reply alone. The record keeps the digest that was really
      // sent, and a later consSitNFe returns that one.
      const std::string digVal = s.DigValDoProtocolo.empty() ? dig : s.DigValDoProtocolo;
      // Duplicate checks come before the script: even with a scripted code of 100, a key already
      // authorised gets 204, and another key on the same number gets 539.
      if (JaAutorizada(chave))
        return "<retEnviNFe " + ns + " versao=\"4.00\">" + cabecalho(104, MotivoPadrao(104)) + "<dhRecbto>" +
               Agora() + "</dhRecbto>" + protocolo(chave, 204, "", "", MotivoReenvio(docs_.at(chave).nRec)) +
               "</retEnviNFe>";
      if (const std::string *autorizada = AutorizadaComOMesmoNumero(chave))
        return "<retEnviNFe " + ns + " versao=\"4.00\">" + cabecalho(104, MotivoPadrao(104)) + "<dhRecbto>" +
               Agora() + "</dhRecbto>" +
               protocolo(chave, 539, digVal, "", MotivoDuplicidade(*autorizada, docs_.at(*autorizada).nRec)) +
               "</retEnviNFe>";
      const int c = s.ProtocoloCStat;
      const bool comNumero = c == 100 || c == 150 || c == 110 || c == 301 || c == 302;
      // Authorisations and denials consume a protocol number, other rejections none. Only codes
      // 100 and 150 are recorded, with a receipt made from the last eight digits: protocol
      // 135260000000012 gives receipt 351200000000012.
      const std::string nProt = comNumero ? novoProtocolo() : "";
      // Its receipt as the authority keeps it, named in a later duplicate's answer.
      if (c == 100 || c == 150) docs_[chave] = {nProt, dig, c, "3512000" + nProt.substr(nProt.size() - 8)};
      return "<retEnviNFe " + ns + " versao=\"4.00\">" + cabecalho(104, MotivoPadrao(104)) + "<dhRecbto>" + Agora() +
             "</dhRecbto>" + protocolo(chave, c, digVal, nProt, s.ProtocoloMotivo.empty() ? MotivoPadrao(c) : s.ProtocoloMotivo) +
             "</retEnviNFe>";
    }
    char rec[20];
    std::snprintf(rec, sizeof rec, "3512000%08lld", ++seq_);
    // Asynchronous mode only files the keys under the receipt. No protocol is assigned until the
    // receipt is queried, so a consSitNFe for a new document in between still answers 217.
    std::vector<std::string> &lote = lotes_[rec];
    for (const auto &n : notas) {
      lote.push_back(n.first);
      // A key it authorised keeps its own record: the receipt answers it as a duplicate.
      if (JaAutorizada(n.first)) continue;
      docs_[n.first].digVal = n.second;
      docs_[n.first].nRec = rec;
    }
    // A new batch starts the scripted sequence of receipt codes from the beginning; the position
    // is one for the server, not one per receipt.
    reciboPos_ = 0;
    return "<retEnviNFe " + ns + " versao=\"4.00\">" + cabecalho(103, MotivoPadrao(103)) + "<dhRecbto>" + Agora() +
           "</dhRecbto><infRec><nRec>" + rec + "</nRec><tMed>1</tMed></infRec></retEnviNFe>";
  }

  if (req.Root == "consReciNFe") {
    const std::string nRec = Conteudo(b, "nRec");
    // Successive queries walk through the list and then stay on its last code. With 105 and 104
    // scripted, the first query says still processing, the second processed, and so do those after
    // it. An empty list means processed at once.
    const int c = s.ReciboCStats.empty() ? 104 : s.ReciboCStats[std::min(reciboPos_, s.ReciboCStats.size() - 1)];
    ++reciboPos_;
    std::string corpo = "<retConsReciNFe " + ns + " versao=\"4.00\"><tpAmb>" + tpAmb +
                        "</tpAmb><verAplic>SP_NFE_PL_009_V400</verAplic><nRec>" + nRec + "</nRec><cStat>" +
                        std::to_string(c) + "</cStat><xMotivo>" + MotivoPadrao(c) + "</xMotivo><cUF>35</cUF><dhRecbto>" +
                        Agora() + "</dhRecbto>";
    if (c == 104) {
      for (const std::string &chave : lotes_[nRec]) {
        Doc &d = docs_[chave];
        // Comparing the receipts matters: a document authorised under this very receipt must not
        // be called a duplicate when the receipt is queried again.
        if (d.nRec != nRec && JaAutorizada(chave)) {
          corpo += protocolo(chave, 204, "", "", MotivoReenvio(d.nRec));
          continue;
        }
        // Results are stored as the loop goes, so of two documents with one number in the same
        // batch the first can be authorised and the second then gets 539.
        if (const std::string *autorizada = AutorizadaComOMesmoNumero(chave)) {
          d.cStat = 539;
          corpo += protocolo(chave, 539, d.digVal, "", MotivoDuplicidade(*autorizada, docs_.at(*autorizada).nRec));
          continue;
        }
        const int pc = s.ProtocoloCStat;
        const bool comNumero = pc == 100 || pc == 150 || pc == 110 || pc == 301;
        d.nProt = comNumero ? novoProtocolo() : "";
        d.cStat = pc;
        corpo += protocolo(chave, pc, s.DigValDoProtocolo.empty() ? d.digVal : s.DigValDoProtocolo, d.nProt,
                           s.ProtocoloMotivo.empty() ? MotivoPadrao(pc) : s.ProtocoloMotivo);
      }
    }
    corpo += "</retConsReciNFe>";
    // Escaped, the answer travels as text inside the SOAP element, and the client has to unescape
    // it before parsing. Of all the replies only this one has that variant.
    return s.RespostaEscapada ? Escapar(corpo) : corpo;
  }

  if (req.Root == "consSitNFe") {
    const std::string chave = Conteudo(b, "chNFe");
    auto it = docs_.find(chave);
    // A record without a protocol number is treated like an unknown key, which covers batches
    // still waiting for their query and documents that were rejected.
    if (it == docs_.end() || it->second.nProt.empty())
      return "<retConsSitNFe " + ns + " versao=\"4.00\">" + cabecalho(217, MotivoPadrao(217)) + "<dhRecbto>" + Agora() +
             "</dhRecbto><chNFe>" + chave + "</chNFe></retConsSitNFe>";
    const Doc &d = it->second;
    const std::string prot = protocolo(chave, d.cStat ? d.cStat : 100, d.digVal, d.nProt, MotivoPadrao(100));
    // Whether a document appears cancelled depends on the script alone; a cancellation event
    // received earlier leaves no trace in docs_.
    if (!s.ConsultaCancelada)
      return "<retConsSitNFe " + ns + " versao=\"4.00\">" + cabecalho(100, MotivoPadrao(100)) + "<dhRecbto>" + Agora() +
             "</dhRecbto><chNFe>" + chave + "</chNFe>" + prot + "</retConsSitNFe>";
    // The event's Id is "ID", the type 110111, the 44-digit key and a two-digit sequence. Below,
    // detEvento cites the authorisation's protocol, while retEvento carries a new number for the
    // cancellation itself.
    const std::string idEvento = "ID110111" + chave + "01";
    const std::string nProtCanc = novoProtocolo();
    const std::string evento =
        "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"" + idEvento + "\"><cOrgao>35</cOrgao><tpAmb>" +
        tpAmb + "</tpAmb><CNPJ>" + chave.substr(6, 14) + "</CNPJ><chNFe>" + chave + "</chNFe><dhEvento>" + Agora() +
        "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento "
        "versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>" + d.nProt +
        "</nProt><xJust>Venda cancelada a pedido do cliente</xJust></detEvento></infEvento>" + AssinaturaFicticia() +
        "</evento><retEvento versao=\"1.00\"><infEvento><tpAmb>" + tpAmb +
        "</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>" +
        MotivoPadrao(135) + "</xMotivo><chNFe>" + chave + "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento "
        "registrado</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>" + Agora() + "</dhRegEvento><nProt>" + nProtCanc +
        "</nProt></infEvento></retEvento></procEventoNFe>";
    return "<retConsSitNFe " + ns + " versao=\"4.00\">" + cabecalho(101, MotivoPadrao(101)) + "<dhRecbto>" + Agora() +
           "</dhRecbto><chNFe>" + chave + "</chNFe>" + prot + evento + "</retConsSitNFe>";
  }
  if (req.Root == "distDFeInt") {
    const int c = s.Distribuidos.empty() ? 137 : 138;
    std::string r = "<retDistDFeInt " + ns + " versao=\"1.01\"><tpAmb>" + tpAmb + "</tpAmb><verAplic>1.4.0</verAplic><cStat>" +
                    std::to_string(c) + "</cStat><xMotivo>" +
                    (c == 138 ? "Documento localizado" : "Nenhum documento localizado") + "</xMotivo><dhResp>" + Agora() +
                    "</dhResp><ultNSU>000000000000010</ultNSU><maxNSU>000000000000010</maxNSU>";
    if (c == 138) {
      r += "<loteDistDFeInt>";
      int nsu = 1;
      for (const auto &[schema, xml] : s.Distribuidos) {
        char n[20];
        // NSUs count from 1 in the order of the script, padded to 15 digits as the layout wants.
        // Each document is gzipped and then base64 encoded.
        std::snprintf(n, sizeof n, "%015d", nsu++);
        r += std::string("<docZip NSU=\"") + n + "\" schema=\"" + schema + "\">" + Base64(Gzip(xml)) + "</docZip>";
      }
      r += "</loteDistDFeInt>";
    }
    return r + "</retDistDFeInt>";
  }
  if (req.Root == "ConsCad") {
    // Echoes the search key the client used, preferring the state registration, then the CNPJ,
    // then the CPF.
    const std::string doc = !Conteudo(b, "IE").empty() ? "<IE>" + Conteudo(b, "IE") + "</IE>"
                            : !Conteudo(b, "CNPJ").empty() ? "<CNPJ>" + Conteudo(b, "CNPJ") + "</CNPJ>"
                                                           : "<CPF>" + Conteudo(b, "CPF") + "</CPF>";
    const int c = s.CadastroCStat;
    std::string r = "<retConsCad " + ns + " versao=\"2.00\"><infCons><verAplic>SP-CAD_PL_200</verAplic><cStat>" +
                    std::to_string(c) + "</cStat><xMotivo>" +
                    (c == 111 ? "Consulta cadastro com uma ocorrencia" : "Consulta cadastro com mais de uma ocorrencia") +
                    "</xMotivo><UF>" + Conteudo(b, "UF") + "</UF>" + doc + "<dhCons>" + Agora() + "</dhCons><cUF>35</cUF>";
    // Code 112 stands for several matches and gives two entries. The second has no address block,
    // so the client's reading of an absent one is exercised too.
    for (int i = 0; i < (c == 112 ? 2 : 1); ++i)
      r += "<infCad><IE>11111111111" + std::to_string(i) + "</IE><CNPJ>12345678000195</CNPJ><UF>SP</UF><cSit>1</cSit>"
           "<indCredNFe>1</indCredNFe><indCredCTe>4</indCredCTe><xNome>EMPRESA TESTE LTDA</xNome><xRegApur>NORMAL - REGIME "
           "PERIODICO DE APURACAO</xRegApur><CNAE>4711302</CNAE><dIniAtiv>2010-01-04</dIniAtiv>" +
           std::string(i == 0 ? "<ender><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308"
                                "</cMun><xMun>SAO PAULO</xMun><CEP>1001000</CEP></ender>"
                              : "") +
           "</infCad>";
    return r + "</infCons></retConsCad>";
  }
  if (req.Root == "admCscNFCe") {
    const std::string op = Conteudo(b, "indOp");
    std::string r = "<retAdmCscNFCe " + ns + " versao=\"1.00\"><tpAmb>" + tpAmb + "</tpAmb><indOp>" + op +
                    "</indOp><cStat>" + (op == "3" ? "152" : op == "2" ? "151" : "150") + "</cStat><xMotivo>" +
                    (op == "3" ? "CSC revogado com sucesso" : op == "2" ? "Novo CSC gerado" : "Consulta realizada") +
                    "</xMotivo>";
    // Operation 1 lists two codes, operation 2 returns a single one, and operation 3, the
    // revocation, returns none.
    if (op != "3") r += "<dadosCsc><idCsc>000001</idCsc><codigoCsc>A1B2C3D4E5F6</codigoCsc></dadosCsc>";
    if (op == "1") r += "<dadosCsc><idCsc>000002</idCsc><codigoCsc>F6E5D4C3B2A1</codigoCsc></dadosCsc>";
    return r + "</retAdmCscNFCe>";
  }
  if (req.Root == "inutNFe") {
    const int c = s.InutilizacaoCStat;
    std::string r = "<retInutNFe " + ns + " versao=\"4.00\"><infInut><tpAmb>" + tpAmb +
                    "</tpAmb><verAplic>SP_NFE_PL_009_V4</verAplic><cStat>" + std::to_string(c) + "</cStat><xMotivo>" +
                    (c == 102 ? "Inutilizacao de numero homologado"
                              : "Rejeicao: Ja existe pedido de Inutilizacao com a mesma faixa de inutilizacao") +
                    "</xMotivo><cUF>" + Conteudo(b, "cUF") + "</cUF><ano>" + Conteudo(b, "ano") + "</ano><CNPJ>" +
                    Conteudo(b, "CNPJ") + "</CNPJ><mod>" + Conteudo(b, "mod") + "</mod><serie>" + Conteudo(b, "serie") +
                    "</serie><nNFIni>" + Conteudo(b, "nNFIni") + "</nNFIni><nNFFin>" + Conteudo(b, "nNFFin") +
                    "</nNFFin><dhRecbto>" + Agora() + "</dhRecbto>";
    // Only the accepted request receives a protocol number. The range is not stored, so documents
    // with those numbers can still be authorised afterwards.
    if (c == 102) r += "<nProt>" + novoProtocolo() + "</nProt>";
    return r + "</infInut></retInutNFe>";
  }
  if (req.Root == "envEvento") {
    std::vector<std::string> respostas;
    for (size_t p = b.find("<infEvento "); p != std::string::npos; p = b.find("<infEvento ", p + 1)) {
      // Lookups are confined to this event's own text; searching the whole batch would return the
      // first event's key and type each time.
      const std::string inf = b.substr(p, b.find("</infEvento>", p) - p);
      const std::string chave = Conteudo(inf, "chNFe");
      const std::string tp = Conteudo(inf, "tpEvento");
      const int c = s.EventoCStat;
      std::string r = "<retEvento versao=\"1.00\"><infEvento><tpAmb>" + tpAmb +
                      "</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>" + Conteudo(inf, "cOrgao") + "</cOrgao><cStat>" +
                      std::to_string(c) + "</cStat><xMotivo>" +
                      (c == 135 ? MotivoPadrao(135) : "Rejeicao: Duplicidade de evento") + "</xMotivo><chNFe>" + chave +
                      "</chNFe><tpEvento>" + tp + "</tpEvento><xEvento>Evento " + tp + "</xEvento><nSeqEvento>" +
                      Conteudo(inf, "nSeqEvento") + "</nSeqEvento><dhRegEvento>" + Agora() + "</dhRegEvento>";
      if (c == 135 || c == 136 || c == 155) r += "<nProt>" + novoProtocolo() + "</nProt>";
      respostas.push_back(r + "</infEvento></retEvento>");
    }
    // In reversed order the client has to match results by key, type and sequence, as their
    // position no longer agrees with the request.
    if (s.EventosInvertidos) std::reverse(respostas.begin(), respostas.end());
    // The batch reports 128, processed, whatever the outcome of its events; the client must read
    // the code inside each retEvento.
    std::string corpo = "<retEnvEvento " + ns + " versao=\"1.00\"><idLote>" + Conteudo(b, "idLote") + "</idLote><tpAmb>" +
                        tpAmb + "</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>128</cStat>"
                        "<xMotivo>Lote de Evento Processado</xMotivo>";
    for (const auto &r : respostas) corpo += r;
    return corpo + "</retEnvEvento>";
  }
  return "<erro/>";
}
