// The PSP stand-in: token service, stateful charges, due-date charges, received PIX and refunds.
#include "support/psp_stand_in.h"

#include "support/br_code_peer.h"
#include "support/test_certificates.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

using Json = nlohmann::ordered_json;

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which the
// bytes of accented letters can be.
std::string Lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The current time in UTC with three decimals, in the form that Instante reads back when the lists
// filter by date.
std::string Agora() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char b[40];
  std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                tm.tm_sec, ms);
  return b;
}

std::string Aleatorio(std::size_t n, const char *alfabeto = "abcdefghijklmnopqrstuvwxyz0123456789") {
  // Seeded once at first use and shared by later calls, so values differ from one run to the next
  // and tests cannot count on a given one.
  static std::mt19937 gen{std::random_device{}()};
  std::string a = alfabeto, r;
  std::uniform_int_distribution<std::size_t> d(0, a.size() - 1);
  for (std::size_t i = 0; i < n; ++i) r += a[d(gen)];
  return r;
}

std::string Base64Decode(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  std::string out(s.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()), reinterpret_cast<const unsigned char *>(s.data()),
                          static_cast<int>(s.size()));
  if (n < 0) return {};
  // The decoder counts padding as zero bytes, so one byte is dropped for each trailing "=": "YTo="
  // decodes to 3 bytes, of which the 2 of "a:" are kept.
  std::size_t pad = 0;
  for (std::size_t i = s.size(); i > 0 && s[i - 1] == '='; --i) ++pad;
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

std::string UrlDecode(const std::string &s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A "%" without two characters after it is kept as it stands.
    if (s[i] == '%' && i + 2 < s.size()) {
      r += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (s[i] == '+') {
      r += ' ';
    } else {
      r += s[i];
    }
  }
  return r;
}

// Splits first and decodes after, so an escaped separator stays inside its value: "a=1%262" gives
// "1&2" for "a". A part without "=" is dropped, and of a repeated name the last value counts.
std::map<std::string, std::string> Form(const std::string &s) {
  std::map<std::string, std::string> m;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t e = s.find('&', start);
    std::string par = s.substr(start, e == std::string::npos ? std::string::npos : e - start);
    auto eq = par.find('=');
    if (eq != std::string::npos) m[UrlDecode(par.substr(0, eq))] = UrlDecode(par.substr(eq + 1));
    if (e == std::string::npos) break;
    start = e + 1;
  }
  return m;
}

TlsReply JsonReply(int status, const Json &body) {
  TlsReply r;
  r.Status = status;
  r.ContentType = "application/json";
  r.Body = body.dump();
  return r;
}

// Builds the error body that the API answers share, with the HTTP status repeated inside it;
// callers add "violacoes" where a field is to blame.
Json Problema(int status, const std::string &title, const std::string &detail) {
  Json p;
  p["type"] = "https://pix.bcb.gov.br/api/v2/error/" + title;
  p["title"] = title;
  p["status"] = status;
  p["detail"] = detail;
  return p;
}

// An RFC 3339 time as milliseconds since the epoch; none when it does not read.
std::optional<int64_t> Instante(const std::string &t) {
  int y, mo, d, h, mi, sec;
  // The part up to the seconds takes 19 characters, as in "2026-12-16T10:00:00"; what follows is
  // read by hand from there.
  if (t.size() < 19 || std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &sec) != 6) return std::nullopt;
  std::size_t i = 19;
  int ms = 0;
  if (i < t.size() && t[i] == '.') {
    int casas = 0;
    // Digits past the third are skipped and missing ones filled with zeros: ".5" gives 500 ms and
    // ".1234" gives 123.
    for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, ++casas)
      if (casas < 3) ms = ms * 10 + (t[i] - '0');
    for (; casas < 3; ++casas) ms *= 10;
  }
  int offset = 0;  // minutes east of UTC
  if (i < t.size() && (t[i] == 'Z' || t[i] == 'z')) {
    ++i;
  } else if (i + 6 == t.size() && (t[i] == '+' || t[i] == '-') && t[i + 3] == ':') {
    // The offset must be the last six characters. "-03:00" gives -(3 * 60 + 0) = -180 minutes.
    offset = (std::stoi(t.substr(i + 1, 2)) * 60 + std::stoi(t.substr(i + 4, 2))) * (t[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    // A time without a zone is refused. So is one whose "+" came unescaped in a query, since
    // UrlDecode has made a space of it.
    return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = sec;
  // The fields are read as if in UTC and the offset is then taken off: 10:00 at -03:00 becomes
  // 10:00 plus 180 minutes, 13:00 UTC.
  return (static_cast<int64_t>(timegm(&tm)) - offset * 60) * 1000 + ms;
}

}  // namespace

struct PspStandIn::State {
  struct Token {
    // On the steady clock, so a change of the system time neither expires a token nor prolongs it.
    std::chrono::steady_clock::time_point Expira;
    bool Revogado = false;
  };
  std::map<std::string, Token> Tokens;
  int Emitidos = 0;
  // Charges and due-date charges are kept by txid in separate maps, so one txid can exist in both;
  // received payments are kept by end-to-end id.
  std::map<std::string, Json> Cobs, CobVs, Pix;
  std::vector<PspRequest> Requests;
  std::function<std::optional<TlsReply>(const TlsRequest &)> Interceptar;
  std::string UltimoTxId;
  int Dumps = 0;
  int64_t ProximoLoc = 1;
};

PspStandIn::PspStandIn(PspStandInOptions options) : options_(std::move(options)), state_(std::make_unique<State>()) {
  if (!options_.DumpDir.empty()) std::filesystem::create_directories(options_.DumpDir);
  TlsServerOptions o;
  o.Cert = Certs().ServerPem;
  o.Key = Certs().ServerKey;
  // The CA is set when a client certificate is either demanded or merely asked for; the next line
  // decides whether a client without one is still let in.
  if (options_.DemandClientCert || options_.AskClientCert) o.ClientCa = Certs().CaPem;
  o.ClientCertOptional = !options_.DemandClientCert;
  o.Handler = [this](const TlsRequest &r) { return Responder(r); };
  server_ = std::make_unique<TlsServer>(o);
}

// The server goes first, because its handler uses state_, options_ and mutex_ through `this`.
PspStandIn::~PspStandIn() { server_.reset(); }

std::string PspStandIn::Url(const std::string &path) const { return server_->Url(path); }

int PspStandIn::TokensEmitidos() const {
  std::lock_guard<std::mutex> l(mutex_);
  return state_->Emitidos;
}

std::vector<PspRequest> PspStandIn::Requests() const {
  std::lock_guard<std::mutex> l(mutex_);
  return state_->Requests;
}

std::string PspStandIn::UltimoTxId() const {
  std::lock_guard<std::mutex> l(mutex_);
  return state_->UltimoTxId;
}

// The function runs inside Responder with mutex_ held, so it must not call this object's locking
// methods, such as Requests() or Pagar(): the mutex is not recursive. An empty function removes
// the interception.
void PspStandIn::Interceptar(std::function<std::optional<TlsReply>(const TlsRequest &)> f) {
  std::lock_guard<std::mutex> l(mutex_);
  state_->Interceptar = std::move(f);
}

void PspStandIn::RevogarTokens() {
  std::lock_guard<std::mutex> l(mutex_);
  // The tokens stay in the map and are only marked; Api then answers 401 to them, while tokens
  // issued later work.
  for (auto &[k, t] : state_->Tokens) t.Revogado = true;
}

std::string PspStandIn::Pagar(const std::string &txid) { return Pagar(txid, Agora()); }

// Moves a charge's creation time, which is what the list queries compare with their period. An
// unknown txid changes nothing, and one present in both maps is changed in both.
void PspStandIn::Datar(const std::string &txid, const std::string &criacao) {
  std::lock_guard<std::mutex> l(mutex_);
  for (auto *store : {&state_->Cobs, &state_->CobVs})
    if (store->count(txid)) {
      (*store)[txid]["calendario"]["criacao"] = criacao;
      (*store)[txid]["loc"]["criacao"] = criacao;
    }
}

// Plays the payer: marks the charge as paid, stores the received PIX and returns its end-to-end
// id. The result is empty for an unknown txid or a charge that is not "ATIVA", so a second payment
// of the same charge does nothing.
std::string PspStandIn::Pagar(const std::string &txid, const std::string &horario) {
  std::lock_guard<std::mutex> l(mutex_);
  Json *cob = nullptr;
  if (state_->Cobs.count(txid)) cob = &state_->Cobs[txid];
  // With the same txid in both maps, the due-date charge is the one paid.
  if (state_->CobVs.count(txid)) cob = &state_->CobVs[txid];
  if (!cob || (*cob)["status"] != "ATIVA") return {};
  std::string e2e = "E" + Aleatorio(31, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  Json pix;
  pix["endToEndId"] = e2e;
  pix["txid"] = txid;
  pix["valor"] = (*cob)["valor"]["original"];
  pix["chave"] = (*cob).value("chave", "");
  pix["horario"] = horario;
  pix["infoPagador"] = "Pagamento de teste";
  // The payer is copied from the charge's debtor; without one the PIX has no "pagador", and the
  // lists' cpf and cnpj filters leave it out.
  if ((*cob).contains("devedor")) {
    for (const char *k : {"cpf", "cnpj", "nome"})
      if ((*cob)["devedor"].contains(k)) pix["pagador"][k] = (*cob)["devedor"][k];
  }
  // The charge gets a copy of this record below. Refunds are later added to the one stored here,
  // so they show in the PIX and not in the charge.
  state_->Pix[e2e] = pix;
  (*cob)["status"] = "CONCLUIDA";
  (*cob)["pix"] = Json::array({pix});
  return e2e;
}

// Writes a body to a file named by a running number and its schema, such as
// "0001-CobSolicitada.json", so the files sort in order of exchange. The caller holds mutex_,
// which guards the counter.
void PspStandIn::Dump(const std::string &schema, const std::string &body) {
  if (options_.DumpDir.empty() || body.empty()) return;
  char n[16];
  std::snprintf(n, sizeof n, "%04d", ++state_->Dumps);
  std::ofstream(options_.DumpDir / (std::string(n) + "-" + schema + ".json"), std::ios::binary) << body;
}

TlsReply PspStandIn::Responder(const TlsRequest &r) {
  // Held until the reply is ready; Token, Api and Dump run under it and do not lock again, which
  // would hang.
  std::lock_guard<std::mutex> l(mutex_);
  PspRequest rec;
  rec.Method = r.Method;
  rec.Path = r.Path;
  rec.Authorization = r.Header("Authorization");
  rec.ClientSubject = r.ClientSubject;
  rec.Body = r.Body;
  // Starts at the first line break, which skips the request line. Names are stored in lower case
  // so that tests can look them up whatever the client's spelling; of a repeated header the last
  // value stays, and the blank line at the end has no colon.
  std::size_t start = r.Head.find("\r\n");
  while (start != std::string::npos && start < r.Head.size()) {
    std::size_t end = r.Head.find("\r\n", start + 2);
    std::string line = r.Head.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2);
    auto c = line.find(':');
    if (c != std::string::npos) {
      std::size_t v = c + 1;
      while (v < line.size() && line[v] == ' ') ++v;
      rec.Headers[Lower(line.substr(0, c))] = line.substr(v);
    }
    start = end;
  }
  TlsReply reply;
  // The test's own function is asked first. When it gives a reply, neither the token service nor
  // the API sees the request, but it is still recorded below.
  std::optional<TlsReply> intercept = state_->Interceptar ? state_->Interceptar(r) : std::nullopt;
  if (intercept) {
    reply = *intercept;
  } else {
    std::string path = r.Path.substr(0, r.Path.find('?'));
    static const char *tokenPaths[] = {"/oauth/token", "/as/token.oauth2", "/api/jwt", "/openid-connect/token", "/pix/oauth2"};
    bool token = false;
    for (const char *t : tokenPaths) {
      std::string s = t;
      // Only the end of the path is compared, so a token address is recognised under whatever
      // prefix a provider puts before it.
      if (path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0) token = true;
    }
    if (token) {
      reply = Token(r);
    } else {
      std::string resto;
      bool achou = false;
      // The first prefix that matches wins, so a longer one must be listed before a shorter one
      // that it begins with.
      for (const auto &p : options_.ApiPrefixes)
        if (path.rfind(p, 0) == 0) {
          resto = path.substr(p.size());
          achou = true;
          break;
        }
      reply = achou ? Api(r, r.Method, resto) : JsonReply(404, Problema(404, "NaoEncontrado", "Caminho desconhecido: " + path));
    }
  }
  // Recorded after the reply so that its status is included; the lock is still held, so Requests()
  // sees the finished record.
  rec.Status = reply.Status;
  state_->Requests.push_back(rec);
  return reply;
}

// Collects the credentials from the places clients put them, where a later source replaces an
// earlier one: the Basic header, then the form body. The grant type comes from the query, then
// from the body.
TlsReply PspStandIn::Token(const TlsRequest &r) {
  std::string id, secret, grant;
  std::string auth = r.Header("Authorization");
  if (Lower(auth.substr(0, 6)) == "basic ") {
    std::string dec = Base64Decode(auth.substr(6));
    // Split at the first colon, so a secret may contain colons.
    auto c = dec.find(':');
    if (c != std::string::npos) id = dec.substr(0, c), secret = dec.substr(c + 1);
  }
  std::string query = r.Path.find('?') == std::string::npos ? "" : r.Path.substr(r.Path.find('?') + 1);
  auto q = Form(query);
  if (q.count("grant_type")) grant = q["grant_type"];
  std::string ct = Lower(r.Header("Content-Type"));
  // With a JSON body only the grant type is read from it; id and secret must then have come in the
  // Basic header.
  if (ct.find("json") != std::string::npos) {
    try {
      Json j = Json::parse(r.Body);
      grant = j.value("grant_type", grant);
    } catch (...) {
      return JsonReply(400, Problema(400, "RequisicaoInvalida", "JSON inválido"));
    }
  } else {
    auto f = Form(r.Body);
    if (f.count("grant_type")) grant = f["grant_type"];
    if (f.count("client_id")) id = f["client_id"];
    if (f.count("client_secret")) secret = f["client_secret"];
    // The cooperative's token service knows its clients by id and certificate alone.
    if (r.Path.find("openid-connect") != std::string::npos && id == options_.ClientId) secret = options_.ClientSecret;
  }
  // The grant type is checked before the credentials, so a request wrong in both gets the 400 and
  // not the 401.
  if (grant != "client_credentials") return JsonReply(400, Json{{"error", "unsupported_grant_type"}});
  if (id != options_.ClientId || secret != options_.ClientSecret) return JsonReply(401, Json{{"error", "invalid_client"}});
  // The running number makes each token distinct whatever the random part. It grows only here, so
  // TokensEmitidos() leaves refused requests out.
  std::string token = "tok" + std::to_string(++state_->Emitidos) + Aleatorio(24);
  state_->Tokens[token] = {std::chrono::steady_clock::now() + std::chrono::seconds(options_.TokenLifetime), false};
  Json a;
  a["access_token"] = token;
  a["token_type"] = "Bearer";
  a["expires_in"] = options_.TokenLifetime;
  a["refresh_token"] = "ref" + Aleatorio(24);
  a["client_id"] = options_.ClientId;
  return JsonReply(200, a);
}

// Serves the resources under an API prefix: checks the token, splits the path and tries one route
// after another; what none of them takes ends in the 405 at the bottom. The caller holds mutex_.
TlsReply PspStandIn::Api(const TlsRequest &r, const std::string &method, const std::string &pathIn) {
  std::string auth = r.Header("Authorization");
  std::string bearer = Lower(auth.substr(0, 7)) == "bearer " ? auth.substr(7) : std::string();
  auto t = state_->Tokens.find(bearer);
  // Tokens listed in the options are accepted without a call to the token service, and neither
  // expiry nor RevogarTokens() touches them.
  bool aceito = std::find(options_.AcceptedTokens.begin(), options_.AcceptedTokens.end(), bearer) != options_.AcceptedTokens.end();
  if (!aceito && (t == state_->Tokens.end() || t->second.Revogado || std::chrono::steady_clock::now() > t->second.Expira)) {
    Json p = Problema(401, "AcessoNegado", "Token ausente, inválido ou expirado");
    Dump("Problema", p.dump());
    return JsonReply(401, p);
  }
  std::string path = pathIn;
  while (!path.empty() && path.back() == '/') path.pop_back();
  std::vector<std::string> seg;
  // Starts at 1 to skip the leading slash: "/cob/abc" gives "cob" and "abc". Each segment is
  // decoded after the split, so an escaped slash stays inside it.
  for (std::size_t i = 1; i <= path.size();) {
    std::size_t e = path.find('/', i);
    seg.push_back(UrlDecode(path.substr(i, e == std::string::npos ? std::string::npos : e - i)));
    if (e == std::string::npos) break;
    i = e + 1;
  }
  auto notFound = [&](const std::string &what) {
    Json p = Problema(404, "NaoEncontrado", what + " não encontrado");
    Dump("Problema", p.dump());
    return JsonReply(404, p);
  };
  auto parseBody = [&](Json &j) {
    try {
      j = Json::parse(r.Body);
      return true;
    } catch (...) {
      return false;
    }
  };
  // Nothing was left after the prefix; seg[0] just below needs at least one segment.
  if (seg.empty()) return notFound("Recurso");
  const std::string &res = seg[0];
  const bool cobRes = res == "cob" || res == "cobqrcode";

  if ((cobRes || res == "cobv") && (method == "PUT" || method == "POST") && seg.size() <= 2) {
    Json body;
    if (!parseBody(body) || !body.contains("valor")) {
      Json p = Problema(400, "CobOperacaoInvalida", "Corpo da cobrança inválido");
      p["violacoes"] = Json::array({Json{{"razao", "valor ausente"}, {"propriedade", "cob.valor"}}});
      Dump("Problema", p.dump());
      return JsonReply(400, p);
    }
    bool v = res == "cobv";
    Dump(v ? "CobVSolicitada" : "CobSolicitada", r.Body);
    std::string txid = seg.size() == 2 ? seg[1] : Aleatorio(32);
    auto &store = v ? state_->CobVs : state_->Cobs;
    // A txid is refused once it is in the map, whatever the state of that charge, so a paid one
    // cannot be created again.
    if (store.count(txid)) {
      Json p = Problema(400, "CobOperacaoInvalida", "TxId já utilizado");
      Dump("Problema", p.dump());
      return JsonReply(400, p);
    }
    Json cob = body;
    Json cal = body.contains("calendario") ? body["calendario"] : Json::object();
    cal["criacao"] = Agora();
    if (!v && !cal.contains("expiracao")) cal["expiracao"] = 86400;
    cob["calendario"] = cal;
    cob["txid"] = txid;
    cob["revisao"] = 0;
    int64_t locId = state_->ProximoLoc++;
    std::string location = "127.0.0.1/qr/v2/" + Aleatorio(32);
    cob["loc"] = Json{{"id", locId}, {"txid", txid}, {"location", location}, {"tipoCob", v ? "cobv" : "cob"}, {"criacao", Agora()}};
    cob["location"] = location;
    cob["status"] = "ATIVA";
    if (v)
      cob["recebedor"] = Json{{"cnpj", "12345678000195"}, {"nome", "LOJA TESTE"}, {"logradouro", "Rua das Flores, 10"},
                              {"cidade", "São Paulo"}, {"uf", "SP"}, {"cep", "01310100"}};
    cob["pixCopiaECola"] = BRCodeDinamico(location, "LOJA TESTE", "SAO PAULO");
    store[txid] = cob;
    state_->UltimoTxId = txid;
    Dump(v ? "CobVGerada" : "CobGerada", cob.dump());
    // Some providers name the copy-and-paste code differently. Only this answer is renamed; the
    // stored charge and the dumped file keep "pixCopiaECola", and so do later GET answers.
    Json out = cob;
    if (options_.CopiaEColaKey != "pixCopiaECola") {
      out.erase("pixCopiaECola");
      out[options_.CopiaEColaKey] = cob["pixCopiaECola"];
    }
    return JsonReply(v ? options_.CobVCreatedStatus : options_.CobCreatedStatus, out);
  }
  if ((cobRes || res == "cobv") && method == "PATCH" && seg.size() == 2) {
    bool v = res == "cobv";
    auto &store = v ? state_->CobVs : state_->Cobs;
    if (!store.count(seg[1])) return notFound("Cobrança");
    Json body;
    if (!parseBody(body)) return JsonReply(400, Problema(400, "CobOperacaoInvalida", "JSON inválido"));
    Dump(v ? "CobVRevisada" : "CobRevisada", r.Body);
    Json &cob = store[seg[1]];
    // Top-level fields are replaced whole, not merged: a new "valor" drops everything the old one
    // held. A status sent here is stored too, and Pagar() then refuses the charge unless it is
    // "ATIVA".
    for (auto it = body.begin(); it != body.end(); ++it) cob[it.key()] = it.value();
    // A new charge has revision 0, so the first change makes it 1.
    cob["revisao"] = cob.value("revisao", 0) + 1;
    Dump(v ? "CobVGerada" : "CobGerada", cob.dump());
    return JsonReply(200, cob);
  }
  if ((cobRes || res == "cobv") && method == "GET" && seg.size() == 2) {
    bool v = res == "cobv";
    auto &store = v ? state_->CobVs : state_->Cobs;
    if (!store.count(seg[1])) return notFound("Cobrança");
    Dump(v ? "CobVCompleta" : "CobCompleta", store[seg[1]].dump());
    return JsonReply(200, store[seg[1]]);
  }
  if ((cobRes || res == "cobv" || res == "pix") && method == "GET" && seg.size() == 1) {
    // Lists: the records created (or received) within [inicio, fim], filtered, one page of them.
    const bool v = res == "cobv", pixRes = res == "pix";
    const std::string erro = pixRes ? "PixConsultaInvalida" : v ? "CobVConsultaInvalida" : "CobConsultaInvalida";
    auto q = Form(r.Path.find('?') == std::string::npos ? "" : r.Path.substr(r.Path.find('?') + 1));
    // Answers 400 and names the offending parameter; the error's title depends on which list was
    // asked for.
    auto invalida = [&](const std::string &razao, const std::string &propriedade) {
      Json p = Problema(400, erro, "Parâmetros de consulta inválidos");
      p["violacoes"] = Json::array({Json{{"razao", razao}, {"propriedade", propriedade}}});
      Dump("Problema", p.dump());
      return JsonReply(400, p);
    };
    const auto inicio = q.count("inicio") ? Instante(q["inicio"]) : std::nullopt;
    const auto fim = q.count("fim") ? Instante(q["fim"]) : std::nullopt;
    if (!inicio) return invalida("inicio ausente ou fora do RFC 3339", "inicio");
    if (!fim) return invalida("fim ausente ou fora do RFC 3339", "fim");
    // Equal instants are allowed, and both ends belong to the period.
    if (*fim < *inicio) return invalida("fim anterior a inicio", "fim");
    if (q.count("cpf") && q.count("cnpj")) return invalida("cpf e cnpj ao mesmo tempo", "cpf");
    // An absent parameter gives the default. `n` must cover the whole text, so "10x" is refused
    // although stoi reads 10 from it; empty or too large text makes stoi throw, which is refused
    // too.
    auto inteiro = [&](const char *k, int padrao, int minimo, int maximo, int &valor) {
      if (!q.count(k)) return (valor = padrao), true;
      try {
        std::size_t n = 0;
        valor = std::stoi(q[k], &n);
        return n == q[k].size() && valor >= minimo && valor <= maximo;
      } catch (...) {
        return false;
      }
    };
    int pagina = 0, itens = 100;
    if (!inteiro("paginacao.paginaAtual", 0, 0, 1 << 30, pagina)) return invalida("paginaAtual inválida", "paginacao.paginaAtual");
    if (!inteiro("paginacao.itensPorPagina", 100, 1, 1000, itens))
      return invalida("itensPorPagina inválido", "paginacao.itensPorPagina");
    Json todos = Json::array();
    auto &store = pixRes ? state_->Pix : v ? state_->CobVs : state_->Cobs;
    for (const auto &[k, c] : store) {
      const std::string quando = pixRes ? c.value("horario", "") : c["calendario"].value("criacao", "");
      const auto t = Instante(quando);
      // A record whose own time does not read is left out instead of failing the query.
      if (!t || *t < *inicio || *t > *fim) continue;
      const Json pessoa = pixRes ? c.value("pagador", Json::object()) : c.value("devedor", Json::object());
      if (q.count("cpf") && pessoa.value("cpf", "") != q["cpf"]) continue;
      if (q.count("cnpj") && pessoa.value("cnpj", "") != q["cnpj"]) continue;
      if (pixRes) {
        if (q.count("txid") && c.value("txid", "") != q["txid"]) continue;
        // The presence filters keep a record when the wish equals the fact: "false" keeps those
        // without a txid. Any value other than "true" counts as false.
        if (q.count("txIdPresente") && (q["txIdPresente"] == "true") != !c.value("txid", "").empty()) continue;
        if (q.count("devolucaoPresente") && (q["devolucaoPresente"] == "true") != c.contains("devolucoes")) continue;
      } else {
        if (q.count("status") && c.value("status", "") != q["status"]) continue;
        if (q.count("locationPresente") && (q["locationPresente"] == "true") != c.contains("loc")) continue;
      }
      todos.push_back(c);
    }
    // The map yields records by key, so they are put in time order here. Instants are compared,
    // not texts, so times with different offsets sort correctly, and records of the same instant
    // stay in key order.
    std::stable_sort(todos.begin(), todos.end(), [pixRes](const Json &a, const Json &b) {
      auto quando = [pixRes](const Json &x) {
        return Instante(pixRes ? x.value("horario", "") : x["calendario"].value("criacao", "")).value_or(0);
      };
      return quando(a) < quando(b);
    });
    Json pagina_ = Json::array();
    // Pages count from 0: page 2 of 100 items starts at record 200. A page past the end is an
    // empty list, not an error. The product is computed as size_t, since a large page number would
    // overflow an int.
    for (std::size_t i = static_cast<std::size_t>(pagina) * itens; i < todos.size() && pagina_.size() < static_cast<std::size_t>(itens); ++i)
      pagina_.push_back(todos[i]);
    Json par;
    par["inicio"] = q["inicio"];
    par["fim"] = q["fim"];
    for (const char *k : {"cpf", "cnpj", "txid"})
      if (q.count(k)) par[k] = q[k];
    if (!pixRes && q.count("locationPresente")) par["locationPresente"] = q["locationPresente"] == "true";
    if (!pixRes && q.count("status")) par["status"] = q["status"];
    const std::size_t total = todos.size();
    // The page count is rounded up, and is 1 even for no records: 250 items at 100 a page give
    // (250 + 99) / 100 = 3.
    par["paginacao"] = Json{{"paginaAtual", pagina},
                            {"itensPorPagina", itens},
                            {"quantidadeDePaginas", std::max<std::size_t>(1, (total + itens - 1) / itens)},
                            {"quantidadeTotalDeItens", total}};
    Json lista;
    lista["parametros"] = par;
    lista[pixRes ? "pix" : "cobs"] = pagina_;
    Dump(pixRes ? "PixConsultados" : v ? "CobsVConsultadas" : "CobsConsultadas", lista.dump());
    return JsonReply(200, lista);
  }
  if (res == "pix" && method == "GET" && seg.size() == 2) {
    if (!state_->Pix.count(seg[1])) return notFound("Pix");
    Dump("Pix", state_->Pix[seg[1]].dump());
    return JsonReply(200, state_->Pix[seg[1]]);
  }
  if (res == "pix" && seg.size() == 4 && seg[2] == "devolucao") {
    if (!state_->Pix.count(seg[1])) return notFound("Pix");
    Json &pix = state_->Pix[seg[1]];
    if (!pix.contains("devolucoes")) pix["devolucoes"] = Json::array();
    // Refers to the stored PIX itself, so a refund added or settled below stays in the state and
    // appears in later queries of it.
    Json &devs = pix["devolucoes"];
    if (method == "PUT") {
      Json body;
      if (!parseBody(body) || !body.contains("valor")) return JsonReply(400, Problema(400, "DevolucaoInvalida", "Corpo inválido"));
      Dump("DevolucaoSolicitada", r.Body);
      Json d;
      d["id"] = seg[3];
      d["rtrId"] = "D" + Aleatorio(31, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
      d["valor"] = body["valor"];
      if (body.contains("natureza")) d["natureza"] = body["natureza"];
      if (body.contains("descricao")) d["descricao"] = body["descricao"];
      d["horario"] = Json{{"solicitacao", Agora()}};
      // A refund starts as in progress; the GET below settles it, so a client has to ask again to
      // see it completed.
      d["status"] = "EM_PROCESSAMENTO";
      devs.push_back(d);
      Dump("Devolucao", d.dump());
      return JsonReply(options_.RefundCreatedStatus, d);
    }
    if (method == "GET") {
      for (auto &d : devs)
        if (d["id"] == seg[3]) {
          // Settled at the first look, as a bank does within seconds.
          if (d["status"] == "EM_PROCESSAMENTO") {
            // `d` is the stored element, so later queries find it settled, with the same
            // settlement time.
            d["status"] = "DEVOLVIDO";
            d["horario"]["liquidacao"] = Agora();
          }
          Dump("Devolucao", d.dump());
          return JsonReply(200, d);
        }
      return notFound("Devolução");
    }
  }
  // Reached by an unknown resource as well as by a known one asked with another method or number
  // of segments.
  Json p = Problema(405, "OperacaoInvalida", method + " " + path + " não suportado");
  Dump("Problema", p.dump());
  return JsonReply(405, p);
}

// Accepts each request with 200 and records the credentials that came along: the Authorization
// header, the certificate's subject and the sandbox token. A test can thus see what a client
// passed on to a second origin.
PspOtherOrigin::PspOtherOrigin() {
  TlsServerOptions o;
  o.Cert = Certs().ServerPem;
  o.Key = Certs().ServerKey;
  o.ClientCa = Certs().CaPem;
  // The certificate is asked for but not required, so a client that presents none still connects
  // and its request is recorded.
  o.ClientCertOptional = true;
  o.Handler = [this](const TlsRequest &r) {
    std::lock_guard<std::mutex> l(mutex_);
    PspRequest rec;
    rec.Method = r.Method;
    rec.Path = r.Path;
    rec.Authorization = r.Header("Authorization");
    rec.ClientSubject = r.ClientSubject;
    rec.Body = r.Body;
    rec.Headers["x-sandbox-token"] = r.Header("x-sandbox-token");
    rec.Status = 200;
    requests_.push_back(rec);
    TlsReply a;
    a.ContentType = "application/json";
    a.Body = "{\"origem\":\"outra\"}";
    return a;
  };
  server_ = std::make_unique<TlsServer>(o);
}

std::vector<PspRequest> PspOtherOrigin::Requests() const {
  std::lock_guard<std::mutex> l(mutex_);
  return requests_;
}
