// TVUDiWinReqResp: the steps of a WinHTTP/WinINet request (session, connection, request, send, receive, read)
// over one libcurl handle; redirects followed by hand, the server certificate and host always checked.
#include "dfe/win_req_resp.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

#include "dfe/dfe_text.h"
#include "dfe/openssl_support.h"
#include "platform/certificate_store.h"
#include "platform/code_page.h"
#include "platform/database_files.h"

namespace {

// Runs once per process, even when several threads create their first object together. The OpenSSL
// providers are loaded before libcurl starts using that library.
void IniciarCurl() {
  static std::once_flag once;
  std::call_once(once, [] {
    OpenSSLCarregarProvedores();
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

std::string Minusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string Maiusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// The WinINet error numbers the callers and the texts know, from the transport's failure.
int CodigoWinInet(CURLcode rc, const std::string &texto) {
  switch (rc) {
    case CURLE_OK: return 0;
    case CURLE_OPERATION_TIMEDOUT: return 12002;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return 12007;
    case CURLE_COULDNT_CONNECT: return 12029;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return 12030;
    case CURLE_PEER_FAILED_VERIFICATION: {
      // libcurl reports a wrong host name and an untrusted chain with the same code, so the
      // message text decides: one that mentions the "subject name" or "host name" gives 12175,
      // others give 12045.
      std::string t = Minusculas(texto);
      return t.find("subject name") != std::string::npos || t.find("host name") != std::string::npos ? 12175 : 12045;
    }
    case CURLE_SSL_CONNECT_ERROR: return 12157;
    case CURLE_SSL_CERTPROBLEM: return 12185;
    case CURLE_ABORTED_BY_CALLBACK: return 12017;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return 12005;
    default: return 12004;
  }
}

// Built on first use and then shared. Numbers without an entry, such as 12004 and 12005, get their
// text from libcurl's message in GetWinInetError.
const std::map<int, std::string> &TextosFixos() {
  static const std::map<int, std::string> t = {
      {12002, "TimeOut de Requisição"},
      {12007, "O nome do servidor não pode ser resolvido"},
      {12017, "Conexão foi abortada"},
      {12029, "Conexão com o Servidor falhou"},
      {12030, "A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL incompatível foi encontrado"},
      {12031, "A conexão com o servidor foi redefinida"},
      {12045, "Certificado raiz não é confiável pelo provedor de confiança"},
      {12057, "Revogação do Certificado não pode ser verificada porque o servidor de revogação está offline"},
      {12157, "Erro relacionado ao Canal Seguro"},
      {12175, "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo servidor"},
      {12185, "O contexto para o certificado de cliente SSL não tem uma chave privada associada a ele. O certificado de "
              "cliente pode ter sido importado para o computador sem a chave privada"},
      {12186, "Falha ao obter a Chave Privada do Certificado para comunicação segura"},
  };
  return t;
}

std::string SemQuebrasLinha(std::string s) {
  for (char &c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return TrimDFe(s);
}

}  // namespace

// libcurl keeps raw pointers to the buffers, the flag and the header list, so they live in one
// object with the handle. It is held by shared_ptr so that a running transfer can outlast
// CloseConnection.
struct TVUDiWinReqResp::TSessao {
  CURL *Curl = nullptr;
  // Atomic because CloseConnection may set it in one thread while Progresso reads it in the thread
  // that is transferring.
  std::atomic<bool> Abortada{false};
  bool Conexao = false, Requisicao = false;
  curl_slist *Cabecalhos = nullptr;
  std::string Corpo;
  // How much of Corpo ReadData has handed out. It never exceeds Corpo.size(), which keeps the
  // subtraction in ReadData from wrapping around.
  std::size_t Lido = 0;
  std::string CabecalhoBruto;
  // libcurl does not copy a body given through CURLOPT_POSTFIELDS, so the bytes must stay here
  // unchanged until the transfer ends.
  std::string Envio;
  char Erro[CURL_ERROR_SIZE] = {0};
  TContextoCertificado *Cert = nullptr;
  std::string Autoridades;
  ~TSessao() {
    curl_slist_free_all(Cabecalhos);
    if (Curl) curl_easy_cleanup(Curl);
  }
};

namespace {

size_t GravarCorpo(char *p, size_t size, size_t n, void *user) {
  static_cast<std::string *>(user)->append(p, size * n);
  // The full count must be returned; libcurl treats a smaller number as a write failure and stops
  // the transfer.
  return size * n;
}

size_t GravarCabecalho(char *p, size_t size, size_t n, void *user) {
  std::string &bloco = *static_cast<std::string *>(user);
  std::string linha(p, size * n);
  // Each response (a proxy's CONNECT answer included) starts a new block.
  if (linha.rfind("HTTP/", 0) == 0) bloco.clear();
  bloco += linha;
  return size * n;
}

int Progresso(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which CodigoWinInet turns
  // into 12017.
  return static_cast<std::atomic<bool> *>(user)->load() ? 1 : 0;
}

CURLcode AjustarContexto(CURL *, void *sslctx, void *user) {
  auto *s = static_cast<TVUDiWinReqResp::TSessao *>(user);
  SSL_CTX *ctx = static_cast<SSL_CTX *>(sslctx);
  // The extra authorities are added to the store libcurl has already prepared, so they extend the
  // trusted roots and do not replace them.
  if (!s->Autoridades.empty() && X509_STORE_load_file(SSL_CTX_get_cert_store(ctx), s->Autoridades.c_str()) != 1)
    return CURLE_SSL_CACERT_BADFILE;
  if (!s->Cert) return CURLE_OK;
  // The certificate goes in before the key because OpenSSL then checks that the key belongs to it,
  // and a mismatched pair fails here instead of during the handshake.
  if (!s->Cert->Cert || !s->Cert->Key || SSL_CTX_use_certificate(ctx, s->Cert->Cert) != 1 ||
      SSL_CTX_use_PrivateKey(ctx, s->Cert->Key) != 1)
    return CURLE_SSL_CERTPROBLEM;
  for (X509 *c : s->Cert->Cadeia) {
    // SSL_CTX_add0_chain_cert takes over a reference when it succeeds, so one is added first and
    // given back on failure. The certificate context keeps its own reference either way.
    X509_up_ref(c);
    if (SSL_CTX_add0_chain_cert(ctx, c) != 1) X509_free(c);
  }
  return CURLE_OK;
}

}  // namespace

// --- THttpHeader ---

void THttpHeader::AddHeader(const std::string &nome, const std::string &valor) {
  // The colon is part of the search key so that "Accept" does not match an "Accept-Charset" line.
  std::string chave = Minusculas(nome) + ":";
  std::string linha = nome + ": " + valor;
  for (auto &l : FLinhas)
    if (Minusculas(l.substr(0, chave.size())) == chave) {
      l = linha;
      return;
    }
  FLinhas.push_back(linha);
}

void THttpHeader::AddLine(const std::string &linha) {
  // Splits at the first colon, so a value with colons of its own, such as a URL, stays whole.
  auto p = linha.find(':');
  if (p == std::string::npos) {
    FLinhas.push_back(linha);
    return;
  }
  AddHeader(TrimDFe(linha.substr(0, p)), TrimDFe(linha.substr(p + 1)));
}

// Ignores letter case and returns the first match; a missing header and an empty one both give "".
std::string THttpHeader::GetHeaderValue(const std::string &nome) const {
  std::string chave = Minusculas(nome) + ":";
  for (const auto &l : FLinhas)
    if (Minusculas(l.substr(0, chave.size())) == chave) return TrimDFe(l.substr(chave.size()));
  return "";
}

std::string THttpHeader::Text() const {
  std::string out;
  // The separator goes between lines and not after the last one, so an empty list gives an empty
  // text.
  for (std::size_t i = 0; i < FLinhas.size(); ++i) out += (i ? "\r\n" : "") + FLinhas[i];
  return out;
}

// Lines are appended directly, not through AddHeader, so repeated response headers such as two
// Set-Cookie lines are both kept.
void THttpHeader::SetText(const std::string &bloco) {
  FLinhas.clear();
  std::size_t p = 0;
  while (p < bloco.size()) {
    auto e = bloco.find('\n', p);
    std::string l = bloco.substr(p, e == std::string::npos ? std::string::npos : e - p);
    // Accepts CRLF as well as bare LF endings; the blank line that closes a header block is
    // dropped.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!l.empty()) FLinhas.push_back(l);
    if (e == std::string::npos) break;
    p = e + 1;
  }
}

// --- TVUDiWinReqResp ---

TVUDiWinReqResp::TVUDiWinReqResp() {
  // libcurl has to be initialised before InternalOpenSession creates a handle.
  IniciarCurl();
  Clear();
}

TVUDiWinReqResp::~TVUDiWinReqResp() { CloseConnection(); }

// Restores the request settings and results to their defaults, with the timeout in milliseconds.
// The URL, the proxy fields, the authority lists and an open session are left alone.
void TVUDiWinReqResp::Clear() {
  Data.clear();
  HeaderReq.Clear();
  HeaderResp.Clear();
  TimeOut = 10000;
  FMethod = "GET";
  MimeType = "text/html";
  Charsets = "utf-8";
  SOAPAction.clear();
  CertContext = nullptr;
  EncodeDataToUTF8 = false;
  SSLType = TSSLType::LT_all;
  FRedirections = 0;
  FHttpResultCode = 0;
  FInternalErrorCode = 0;
}

void TVUDiWinReqResp::SetMethod(const std::string &v) { FMethod = Maiusculas(v); }

void TVUDiWinReqResp::SetURL(const std::string &v) {
  // For an unchanged URL the parts parsed earlier still hold, so nothing is split again.
  if (v == FURL) return;
  FURL = v;
  std::string resto = v;
  FProt = "http";
  auto sep = resto.find("://");
  if (sep != std::string::npos) {
    FProt = Minusculas(resto.substr(0, sep));
    resto = resto.substr(sep + 3);
  }
  auto barra = resto.find('/');
  std::string hostPart = resto.substr(0, barra);
  FURI = "/" + (barra == std::string::npos ? "" : resto.substr(barra + 1));
  // Drops a "user:password@" prefix; otherwise its colon would be taken for the start of the port.
  auto arroba = hostPart.rfind('@');
  if (arroba != std::string::npos) hostPart = hostPart.substr(arroba + 1);
  FPort.clear();
  // An IPv6 address contains colons, so the port is looked for after the bracket: "[::1]:8080"
  // gives the host "[::1]" and the port "8080".
  if (!hostPart.empty() && hostPart[0] == '[') {
    auto fim = hostPart.find(']');
    FHost = hostPart.substr(0, fim == std::string::npos ? std::string::npos : fim + 1);
    if (fim != std::string::npos && fim + 1 < hostPart.size() && hostPart[fim + 1] == ':') FPort = hostPart.substr(fim + 2);
  } else {
    auto dp = hostPart.find(':');
    FHost = hostPart.substr(0, dp);
    if (dp != std::string::npos) FPort = hostPart.substr(dp + 1);
  }
  if (FPort.empty()) FPort = FProt == "https" ? "443" : "80";
}

int TVUDiWinReqResp::PortNumber() const {
  // atoi gives 0 for text that is not a number, and the scheme's default port is used then.
  int p = std::atoi(FPort.c_str());
  if (p == 0) return FProt == "https" ? 443 : 80;
  return p;
}

std::string TVUDiWinReqResp::ProxyHostAndPort() const {
  int p = std::atoi(ProxyPort.c_str());
  // A missing, zero or non-numeric port is left out, and libcurl then applies its own default
  // proxy port.
  return p != 0 ? ProxyHost + ":" + ProxyPort : ProxyHost;
}

std::string TVUDiWinReqResp::MontarCabecalho() const {
  THttpHeader h;
  bool portaPadrao = FPort == "80" || (FProt == "https" && FPort == "443");
  h.AddHeader("Host", portaPadrao ? FHost : FHost + ":" + FPort);
  // The order decides who wins, as AddHeader replaces by name: the caller's lines can replace
  // Host, while Content-Type, Accept-Charset and SOAPAction from the fields below replace the
  // caller's.
  for (const auto &l : HeaderReq.Linhas()) h.AddLine(l);
  if (!MimeType.empty()) h.AddHeader("Content-Type", MimeType + (Charsets.empty() ? "" : "; charset=" + Charsets));
  if (!Charsets.empty()) h.AddHeader("Accept-Charset", Charsets);
  if (!SOAPAction.empty()) {
    // The action is sent in quotes and inner quotes are doubled: a"b becomes "a""b".
    std::string acao;
    for (char c : SOAPAction) acao += c == '"' ? std::string("\"\"") : std::string(1, c);
    h.AddHeader("SOAPAction", "\"" + acao + "\"");
  }
  return h.Text();
}

std::string TVUDiWinReqResp::GetWinInetError(int ErrorCode) {
  std::string texto;
  // A fixed text has priority. The platform message is used when the number is the last recorded
  // error, because that message belongs to no other. 12002 gives "Erro: 12002 - TimeOut de
  // Requisição", and 0 gives an empty text.
  auto it = TextosFixos().find(ErrorCode);
  if (it != TextosFixos().end())
    texto = it->second;
  else if (ErrorCode != 0 && ErrorCode == FUltimoErro)
    texto = SemQuebrasLinha(FMensagemPlataforma);
  if (ErrorCode != 0) texto = std::to_string(ErrorCode) + " - " + texto;
  return texto.empty() ? "" : "Erro: " + texto;
}

void TVUDiWinReqResp::VerificarSessao() {
  // Locks and unlocks by itself. The mutex is not recursive, so callers must call this before they
  // take the lock, not after.
  std::lock_guard<std::mutex> lock(FMutex);
  if (!FSessao || FSessao->Abortada) throw EVUDiWinReqResp("Conexão foi abortada");
}

void TVUDiWinReqResp::RegistrarErro() {
  FInternalErrorCode = FUltimoErro;
  FHttpResultCode = GetLastHttpResultCode();
}

int TVUDiWinReqResp::GetLastHttpResultCode() {
  // The session is copied under the lock and queried outside it, so the handle stays alive here
  // even if another thread closes the connection meanwhile.
  std::shared_ptr<TSessao> s;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    s = FSessao;
  }
  // Without an opened request there is no status to ask for, and the result is 0.
  if (!s || !s->Requisicao) return 0;
  long status = 0;
  curl_easy_getinfo(s->Curl, CURLINFO_RESPONSE_CODE, &status);
  return static_cast<int>(status);
}

bool TVUDiWinReqResp::IsConnectionActive() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FSessao && !FSessao->Abortada;
}

void TVUDiWinReqResp::InitExecute() {
  // Ends a session left over from an earlier call, so the new one starts with its own handle and
  // an abort flag that is not set.
  CloseConnection();
  HeaderResp.Clear();
  FRedirections = 0;
  FUltimoErro = 0;
  FMensagemPlataforma.clear();
}

bool TVUDiWinReqResp::InternalOpenSession() {
  auto s = std::make_shared<TSessao>();
  s->Curl = curl_easy_init();
  if (!s->Curl) {
    FUltimoErro = 12004;
    return false;
  }
  CURL *c = s->Curl;
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, s->Erro);
  // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Any other scheme, also one from a redirect, is refused by libcurl and reported as 12005.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(c, CURLOPT_USERAGENT, UserAgent().c_str());
  // Redirects are followed by Execute, one at a time.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, GravarCorpo);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &s->Corpo);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, GravarCabecalho);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &s->CabecalhoBruto);
  // The progress callback is off by default; without this line Progresso would not run and an
  // abort could not interrupt a transfer.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progresso);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &s->Abortada);
  if (!ProxyHost.empty()) {
    curl_easy_setopt(c, CURLOPT_PROXY, ProxyHostAndPort().c_str());
    if (UsaNoProxyLocal()) curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost");
  } else {
    // An empty string, unlike leaving the option unset, stops libcurl from reading the proxy
    // variables itself; Execute has already looked them up.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
  }
  // The session is published once fully configured, so another thread does not see a half-prepared
  // handle.
  std::lock_guard<std::mutex> lock(FMutex);
  FSessao = s;
  return true;
}

bool TVUDiWinReqResp::InternalOpenConnection() {
  VerificarSessao();
  std::lock_guard<std::mutex> lock(FMutex);
  std::string url = FProt + "://" + FHost + ":" + std::to_string(PortNumber()) + FURI;
  curl_easy_setopt(FSessao->Curl, CURLOPT_URL, url.c_str());
  FSessao->Conexao = true;
  return true;
}

bool TVUDiWinReqResp::InternalOpenRequest() {
  VerificarSessao();
  std::lock_guard<std::mutex> lock(FMutex);
  FSessao->Requisicao = true;
  // Needed on each redirect round, because GravarCorpo appends and the new answer would otherwise
  // follow the previous body.
  FSessao->Corpo.clear();
  FSessao->Lido = 0;
  FSessao->CabecalhoBruto.clear();
  return true;
}

bool TVUDiWinReqResp::SetHeaderReq() {
  VerificarSessao();
  std::lock_guard<std::mutex> lock(FMutex);
  // The previous round's list belongs to this object, so it is freed before a new one is built;
  // the handle gets the new list before the next transfer.
  curl_slist_free_all(FSessao->Cabecalhos);
  FSessao->Cabecalhos = nullptr;
  THttpHeader bloco;
  bloco.SetText(MontarCabecalho());
  for (const auto &l : bloco.Linhas()) FSessao->Cabecalhos = curl_slist_append(FSessao->Cabecalhos, l.c_str());
  // A header name without a value tells libcurl to omit it. This stops the "Expect: 100-continue"
  // it may add to larger posts, and the wait for the server's go-ahead.
  FSessao->Cabecalhos = curl_slist_append(FSessao->Cabecalhos, "Expect:");
  curl_easy_setopt(FSessao->Curl, CURLOPT_HTTPHEADER, FSessao->Cabecalhos);
  return FSessao->Requisicao;
}

bool TVUDiWinReqResp::SendData(const std::string &dados) {
  VerificarSessao();
  // The local copy keeps the session alive during the blocking transfer without holding the mutex.
  // Holding it would make CloseConnection wait for the very transfer it is meant to stop.
  std::shared_ptr<TSessao> s;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    s = FSessao;
  }
  CURL *c = s->Curl;
  s->Envio = dados;
  // Choosing GET also resets the handle from an earlier POST, which matters when a redirect has
  // changed the method between rounds.
  if (FMethod == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else if (FMethod == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, s->Envio.data());
    // The explicit size lets the body contain zero bytes, as libcurl would otherwise measure it up
    // to the first one.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s->Envio.size()));
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, FMethod.c_str());
    if (!s->Envio.empty()) {
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, s->Envio.data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s->Envio.size()));
    }
  }
  // Cleared so that a message from an earlier round is not taken for this one's; when libcurl
  // writes nothing, the general text for the code is used.
  s->Erro[0] = 0;
  // The blocking call: Abortar from another thread makes it return through the progress callback.
  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    FMensagemPlataforma = s->Erro[0] ? s->Erro : curl_easy_strerror(rc);
    FUltimoErro = CodigoWinInet(rc, FMensagemPlataforma);
    return false;
  }
  return true;
}

bool TVUDiWinReqResp::ReceiveResponse() {
  VerificarSessao();
  std::lock_guard<std::mutex> lock(FMutex);
  HeaderResp.SetText(FSessao->CabecalhoBruto);
  return FSessao->Requisicao;
}

int TVUDiWinReqResp::ReadData(char *buffer, int size) {
  VerificarSessao();
  std::lock_guard<std::mutex> lock(FMutex);
  if (!FSessao->Requisicao) return -1;
  // Hands out the next piece and returns 0 once all is read, which ends the loop in Execute. A
  // body of 40000 bytes with a 32768-byte buffer gives 32768, 7232 and then 0.
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), FSessao->Corpo.size() - FSessao->Lido);
  std::memcpy(buffer, FSessao->Corpo.data() + FSessao->Lido, n);
  FSessao->Lido += n;
  return static_cast<int>(n);
}

bool TVUDiWinReqResp::SetConnectionTimeOut() {
  VerificarSessao();
  // Zero or a negative value leaves libcurl's own limits in place.
  if (TimeOut <= 0) return true;
  std::lock_guard<std::mutex> lock(FMutex);
  curl_easy_setopt(FSessao->Curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(TimeOut));
  // Covers the whole transfer, not just the connecting: with the default of 10000 an answer still
  // arriving after ten seconds is cut off and reported as 12002.
  curl_easy_setopt(FSessao->Curl, CURLOPT_TIMEOUT_MS, static_cast<long>(TimeOut));
  return true;
}

bool TVUDiWinReqResp::SetConnectionSSL() {
  VerificarSessao();
  if (FProt != "https" || !EscolheVersaoTLS()) return true;
  long versao = 0;
  switch (SSLType) {
    // The library has no SSL 2 or 3: asking for them fails here.
    case TSSLType::LT_SSLv2: versao = CURL_SSLVERSION_SSLv2; break;
    case TSSLType::LT_SSLv3: versao = CURL_SSLVERSION_SSLv3; break;
    // Setting the minimum and the maximum to the same version allows exactly that one. With the
    // minimum alone, libcurl could negotiate a newer version.
    case TSSLType::LT_TLSv1: versao = static_cast<long>(CURL_SSLVERSION_TLSv1_0) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_0); break;
    case TSSLType::LT_TLSv1_1: versao = static_cast<long>(CURL_SSLVERSION_TLSv1_1) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_1); break;
    case TSSLType::LT_TLSv1_2: versao = static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2); break;
    case TSSLType::LT_TLSv1_3: versao = static_cast<long>(CURL_SSLVERSION_TLSv1_3) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3); break;
    // SSL 2 and 3 (refused by the library) and TLS 1.0 to 1.2.
    default: versao = static_cast<long>(CURL_SSLVERSION_TLSv1_0) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2); break;
  }
  std::lock_guard<std::mutex> lock(FMutex);
  CURLcode rc = curl_easy_setopt(FSessao->Curl, CURLOPT_SSLVERSION, versao);
  if (rc != CURLE_OK) {
    FMensagemPlataforma = curl_easy_strerror(rc);
    FUltimoErro = 12157;
    return false;
  }
  return true;
}

bool TVUDiWinReqResp::SetConnectionCertificate() {
  VerificarSessao();
  std::lock_guard<std::mutex> lock(FMutex);
  FSessao->Cert = FProt == "https" ? CertContext : nullptr;
  // The extra authorities are used when no CABundle is set; a CABundle takes their place and is
  // given to libcurl by SetConnectionSecurityFlags.
  FSessao->Autoridades = CABundle.empty() ? AutoridadesExtras : "";
  if (FProt == "https" && (FSessao->Cert || !FSessao->Autoridades.empty())) {
    curl_easy_setopt(FSessao->Curl, CURLOPT_SSL_CTX_FUNCTION, AjustarContexto);
    // A plain pointer is enough, because the handle that uses it is closed in the session's own
    // destructor.
    curl_easy_setopt(FSessao->Curl, CURLOPT_SSL_CTX_DATA, FSessao.get());
  }
  return FSessao->Requisicao;
}

bool TVUDiWinReqResp::SetConnectionSecurityFlags() {
  VerificarSessao();
  std::lock_guard<std::mutex> lock(FMutex);
  // The server is always checked: chain to a trusted root, host name, validity.
  curl_easy_setopt(FSessao->Curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(FSessao->Curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CABundle.empty()) {
    RefuseDatabaseFile(CABundle, "lista de autoridades certificadoras");
    curl_easy_setopt(FSessao->Curl, CURLOPT_CAINFO, CABundle.c_str());
  }
  return FSessao->Requisicao;
}

bool TVUDiWinReqResp::SetProxyUser() {
  VerificarSessao();
  std::lock_guard<std::mutex> lock(FMutex);
  // A blank user name switches proxy authentication off and the password is then ignored. Trimming
  // is for the test alone; the values are sent as entered.
  if (!TrimDFe(ProxyUser).empty()) {
    curl_easy_setopt(FSessao->Curl, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
    if (!TrimDFe(ProxyPass).empty()) curl_easy_setopt(FSessao->Curl, CURLOPT_PROXYPASSWORD, ProxyPass.c_str());
  }
  return FSessao->Requisicao;
}

void TVUDiWinReqResp::CloseConnection() {
  std::lock_guard<std::mutex> lock(FMutex);
  // The flag is set before the reference is dropped, since afterwards this object can no longer
  // reach the session. A transfer in another thread sees it through Progresso and returns.
  if (FSessao) FSessao->Abortada = true;
  // A request running in another thread keeps its own reference until its blocking call returns.
  FSessao.reset();
}

void TVUDiWinReqResp::Execute(const std::string &DataToPost, std::string &AResp) {
  Data = DataToPost;
  SetMethod("POST");
  Execute(AResp);
}

// Prepares the next round of Execute: resolves the new address and resets what belonged to the old
// request. The handle itself stays in use.
void TVUDiWinReqResp::SeguirRedirecionamento() {
  ++FRedirections;
  std::string local = HeaderResp.GetHeaderValue("Location");
  local = TrimDFe(local.substr(0, local.find(';')));
  std::string novo;
  if (local.rfind("//", 0) == 0)
    novo = FProt + ":" + local;
  else if (local.find("://") != std::string::npos || local.rfind("www.", 0) == 0)
    novo = local;
  else
    novo = FURL.substr(0, FURL.rfind('/') + 1) + local;
  int status = FHttpResultCode;
  SetURL(novo);
  Data.clear();
  HeaderReq.Clear();
  HeaderResp.Clear();
  MimeType = "text/html";
  // 303 turns any method into GET, while 301 and 302 do so for POST alone: a PUT answered with 302
  // stays PUT. After 307 the method is kept.
  if ((FMethod != "GET" && status == 303) || (FMethod == "POST" && (status == 301 || status == 302))) FMethod = "GET";
}

// Opens one session, then repeats open, configure, send and read on the same handle until an
// answer is not a redirect to follow. The session is closed on success and on failure, so the
// object can be used again.
void TVUDiWinReqResp::Execute(std::string &Resp) {
  // Records the error while the session is still open, because the HTTP status is read from its
  // handle and the catch below closes it. A text passed in must contain "%s", or the replace
  // throws out_of_range.
  auto falha = [this](const char *texto) {
    RegistrarErro();
    std::string m = texto;
    auto p = m.find("%s");
    m.replace(p, 2, GetWinInetError(FInternalErrorCode));
    throw EVUDiWinReqResp(m);
  };
  InitExecute();
  try {
    if (ProxyHost.empty()) {
      // The user's proxy setting of the system.
      const char *nomes[] = {FProt == "https" ? "https_proxy" : "http_proxy", FProt == "https" ? "HTTPS_PROXY" : "HTTP_PROXY"};
      for (const char *n : nomes) {
        const char *v = std::getenv(n);
        if (!v || !*v) continue;
        std::string p = v;
        auto sep = p.find("://");
        if (sep != std::string::npos) p = p.substr(sep + 3);
        while (!p.empty() && p.back() == '/') p.pop_back();
        auto dp = p.find(':');
        ProxyHost = p.substr(0, dp);
        if (dp != std::string::npos) ProxyPort = p.substr(dp + 1);
        break;
      }
    }
    if (!InternalOpenSession()) falha("Falha abrindo Sessão HTTP. %s");
    if (!SetConnectionTimeOut()) falha("Falha ajustando Timeout da Conexão. %s");
    if (!SetConnectionSSL()) falha("Falha ajustando SSL. %s");
    // Timeout and TLS options were set once above and stay on the handle. The address,
    // certificate, checks, proxy user and headers are set again each round, since a redirect can
    // change the host or scheme.
    for (;;) {
      if (!InternalOpenConnection()) falha("Falha abrindo Conexão HTTP. %s");
      if (!InternalOpenRequest()) falha("Falha abrindo Requisição HTTP. %s");
      if (!SetConnectionCertificate()) falha("Falha ajustando certificado na Conexão. %s");
      if (!SetConnectionSecurityFlags()) falha("Falha ajustando parâmetros de segurança na Conexão. %s");
      if (!SetProxyUser()) falha("Falha ajustando Usuário no Proxy. %s");
      if (!SetHeaderReq()) falha("Falha ajustando o Cabeçalho da Requisição. %s");
      std::string corpo = EncodeDataToUTF8 ? AnsiToUtf8(Data) : Data;
      bool enviado = SendData(corpo);
      // Tested before the send result, so a connection closed from another thread is reported as
      // aborted and not as a failure to send.
      if (!IsConnectionActive()) throw EVUDiWinReqResp("Conexão foi abortada");
      if (!enviado) falha("Falha Enviando a Requisição. %s");
      HeaderReq.Clear();
      if (!ReceiveResponse()) falha("Falha ao Receber Resposta. %s");
      // Emptied each round, so the caller receives the body of the last answer without those of
      // the redirects before it.
      Resp.clear();
      char buffer[32768];
      for (;;) {
        int n = ReadData(buffer, sizeof buffer);
        if (n < 0) falha("Falha ao Ler Dados da Resposta. %s");
        if (n == 0) break;
        Resp.append(buffer, static_cast<std::size_t>(n));
      }
      // Also needed after a success: it fetches the status that the redirect test reads, and
      // leaves the internal error at 0.
      RegistrarErro();
      bool redireciona = FHttpResultCode == 301 || FHttpResultCode == 302 || FHttpResultCode == 303 || FHttpResultCode == 307;
      // At most ten redirects are followed. When the answer after the tenth is again a redirect,
      // it is returned to the caller as it is, without an exception.
      if (!redireciona || FRedirections >= 10) break;
      SeguirRedirecionamento();
    }
  } catch (...) {
    CloseConnection();
    throw;
  }
  CloseConnection();
}
