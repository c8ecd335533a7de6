// The PIX component and the provider engine: linking, log, BR Codes, tokens, the endpoint call and the HTTP exchange.
#include "pix/pix_cd.h"

#include <zip.h>
#include <zlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "pix/schema_json.h"

#include "dfe/openssl_support.h"
#include "pix/br_code.h"
#include "pix/endpoints.h"
#include "platform/code_page.h"
#include "platform/text_log.h"

namespace {

// Position in this array is the numeric value of a TVUDiPSPScope: ScopeToString and ScopesToString
// cast between the two. A change of order or size here must be matched in that enumeration.
const std::array<const char *, 12> kScopes = {"cob.write", "cob.read", "cobv.write", "cobv.read", "lotecobv.write", "lotecobv.read",
                                              "pix.write", "pix.read", "webhook.write", "webhook.read", "payloadlocation.write",
                                              "payloadlocation.read"};

const char *kMascara = "********";

// Replaces the two-character placeholders in order, whatever letter follows the '%'. The search
// resumes behind the inserted text, so a "%20" inside a URL argument is not taken for a
// placeholder. "HTTP: %d, Metodo: %s" with {"404", "GET"} gives "HTTP: 404, Metodo: GET";
// arguments left over are ignored.
std::string Fmt(std::string pattern, const std::vector<std::string> &args) {
  std::size_t from = 0;
  for (const auto &a : args) {
    std::size_t p = pattern.find('%', from);
    if (p == std::string::npos || p + 1 >= pattern.size()) break;
    pattern.replace(p, 2, a);
    from = p + a.size();
  }
  return pattern;
}


// The key of a held secret: the clock when it was set, "hhnnsszzz".
std::string NovaChave() {
  // 14:05:09.037 gives "140509037". The result is not empty, and GuardarSegredo relies on that: an
  // empty key there means that no secret was ever set.
  TDateTime agora = NowLocal();
  int y, m, d, hh, nn, ss, zzz;
  DecodeDateTime(agora, y, m, d, hh, nn, ss, zzz);
  char b[16];
  std::snprintf(b, sizeof b, "%02d%02d%02d%03d", hh, nn, ss, zzz);
  return b;
}

// XOR with the key repeated over the text; the same call scrambles and restores. '5' (0x35) under
// '1' (0x31) becomes 0x04, and 0x04 under '1' is '5' again. A character equal to its key character
// is left as it is, which keeps zero bytes out of the result. The round trip holds for text
// without zero bytes, and the length does not change.
std::string Embaralhar(const std::string &valor, const std::string &chave) {
  std::string r = valor;
  if (chave.empty()) return r;
  for (std::size_t i = 0; i < r.size(); ++i) {
    char k = chave[i % chave.size()];
    if (r[i] != k) r[i] = static_cast<char>(r[i] ^ k);
  }
  return r;
}

// Sets a scrambled secret; true when the value changed.
bool GuardarSegredo(std::string &guardado, std::string &chave, const std::string &valor) {
  // The new value is scrambled under the old key for the comparison, so the held secret need not
  // be restored. An unchanged value keeps its key, and the false result lets the setters keep the
  // current login.
  if (!chave.empty() && Embaralhar(valor, chave) == guardado) return false;
  if (chave.empty() && valor.empty() && guardado.empty()) return false;
  // The key has to be replaced before the next line, which scrambles under it; the old scrambled
  // text cannot be read with the new key.
  chave = NovaChave();
  guardado = Embaralhar(valor, chave);
  return true;
}

// Scheme, host and port in lower case, up to the first slash behind "://", or the whole text when
// there is none. The comparison is textual, so a port written out differs from the same port left
// implicit.
std::string Origem(const std::string &url) {
  auto p = url.find("://");
  if (p == std::string::npos) return {};
  auto e = url.find('/', p + 3);
  return LowerPix(url.substr(0, e));
}

// Empty when the text has no "://", so a location without a scheme fails the HTTPS test in
// TransmitirHttp.
std::string Esquema(const std::string &url) {
  auto p = url.find("://");
  return p == std::string::npos ? std::string() : LowerPix(url.substr(0, p));
}

// On any failure the input comes back unchanged and the output gathered so far is dropped, so the
// caller gets the body as it was received instead of an exception.
std::string InflarZlib(const std::string &bytes) {
  z_stream z{};
  // 15 + 32: zlib or gzip header detected by zlib itself.
  if (inflateInit2(&z, 15 + 32) != Z_OK) return bytes;
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char buf[16384];
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef *>(buf);
    z.avail_out = sizeof buf;
    // The whole input is handed over at once. On a truncated stream inflate runs out of bytes and
    // returns Z_BUF_ERROR on the next round, which the test below treats as a failure; without it
    // the loop would not end.
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      return bytes;
    }
    out.append(buf, sizeof buf - z.avail_out);
  } while (rc != Z_STREAM_END);
  inflateEnd(&z);
  return out;
}

// Gives the content of the first entry only. The input is returned unchanged when the archive
// cannot be opened, has no entries or its first entry cannot be read.
std::string AbrirZip(const std::string &bytes) {
  zip_error_t err;
  zip_error_init(&err);
  // The 0 tells libzip not to free the buffer: it still belongs to the caller and must outlive the
  // archive, which is closed before this function returns.
  zip_source_t *src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  if (!src) return bytes;
  zip_t *za = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!za) {
    // A failed open leaves the source with us, so it is freed here. After a successful open the
    // archive owns it and zip_close releases it.
    zip_source_free(src);
    return bytes;
  }
  std::string out;
  zip_file_t *f = zip_get_num_entries(za, 0) > 0 ? zip_fopen_index(za, 0, 0) : nullptr;
  if (f) {
    char buf[16384];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    zip_fclose(f);
  } else {
    out = bytes;
  }
  zip_close(za);
  return out;
}

}  // namespace

std::string TVUDiPSP::ErroHTTP(int code, const std::string &method, const std::string &url) {
  return Fmt("Erro HTTP: %d, Metodo: %s, URL: %s", {std::to_string(code), method, url});
}

std::string ScopeToString(TVUDiPSPScope s) { return kScopes[static_cast<std::size_t>(s)]; }

// The scopes come out separated by spaces in the order of kScopes, not in the order in which they
// were put in the set.
std::string ScopesToString(const TVUDiPSPScopes &s) {
  std::string r;
  for (std::size_t i = 0; i < kScopes.size(); ++i) {
    if (!s.Has(static_cast<TVUDiPSPScope>(i))) continue;
    if (!r.empty()) r += ' ';
    r += kScopes[i];
  }
  return r;
}

// Works on bytes, so "ã" in UTF-8 becomes "%C3%A3", and a space becomes "%20", not '+'. The '%'
// itself is encoded too: text that is already encoded would be encoded twice. The unsigned loop
// variable keeps bytes above 127 valid as indexes into the hex digits.
std::string URLEncodePix(const std::string &text) {
  static const std::string especiais = "\"%<>[]\\^`{}|#&+/:;=?@";
  static const char *hex = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : text) {
    if (c <= 32 || c >= 127 || especiais.find(static_cast<char>(c)) != std::string::npos) {
      r += '%';
      r += hex[c >> 4];
      r += hex[c & 15];
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

// An incomplete or malformed escape such as "%2x" is copied as it stands; the digit tests also
// keep std::stoi from throwing. A '+' stays a '+', in line with URLEncodePix.
std::string URLDecodePix(const std::string &text) {
  std::string r;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      r += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      r += text[i];
    }
  }
  return r;
}

// The first entry with the name wins. A missing name and a blank value both give an empty text, so
// a caller cannot tell them apart here.
std::string TVUDiQueryParams::Values(const std::string &name) const {
  for (const auto &[n, v] : lines_)
    if (n == name) return v;
  return {};
}

// Overwrites the first entry with the name in its place, so the order of the parameters is kept; a
// new name goes through Add.
void TVUDiQueryParams::Values(const std::string &name, const std::string &value) {
  for (auto &[n, v] : lines_)
    if (n == name) {
      v = value;
      return;
    }
  Add(name, value);
}

// Entries with an empty name are skipped, while an empty value is still written as "name=". The
// leading '?' is left to CalcularURLEndPoint.
std::string TVUDiQueryParams::AsURL() const {
  std::string r;
  for (const auto &[n, v] : lines_) {
    if (n.empty()) continue;
    if (!r.empty()) r += '&';
    r += URLEncodePix(n) + "=" + URLEncodePix(Values(n));
  }
  return r;
}

// Replaces the whole list. "?a=1&b" gives "a" with "1" and "b" with an empty value. Each pair is
// split at its first '=', so a value may hold further '=' signs.
void TVUDiQueryParams::AsURL(const std::string &text) {
  Clear();
  std::string t = TrimPix(text);
  if (!t.empty() && t[0] == '?') t.erase(0, 1);
  t = URLDecodePix(t);
  std::size_t start = 0;
  // The test for an empty text keeps a blank entry from being added when there is nothing to read.
  // A trailing '&' does add one with an empty name, which the other AsURL skips when writing.
  while (start <= t.size() && !t.empty()) {
    std::size_t e = t.find('&', start);
    std::string par = t.substr(start, e == std::string::npos ? std::string::npos : e - start);
    auto eq = par.find('=');
    if (eq == std::string::npos)
      Add(par, "");
    else
      Add(par.substr(0, eq), par.substr(eq + 1));
    if (e == std::string::npos) break;
    start = e + 1;
  }
}

// Receiver.
void TVUDiPixRecebedor::Nome(const std::string &v) { fNome = StripAccents(CopyUtf8(TrimPix(v), 25)); }
// The cut comes first and counts characters, so a multi-byte letter is not split; the accents are
// removed afterwards. The merchant city of a BR Code holds 15 characters, the merchant name 25.
void TVUDiPixRecebedor::Cidade(const std::string &v) { fCidade = StripAccents(CopyUtf8(TrimPix(v), 15)); }

// An empty text clears the state without a check. A refused value throws before the assignment, so
// the previous one stands.
void TVUDiPixRecebedor::UF(const std::string &v) {
  std::string t = TrimPix(v);
  if (t == fUF) return;
  if (!t.empty()) {
    std::string m = ValidarUF(t);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  fUF = t;
}

// Zero means no category. Otherwise the code must be 100 to 9999: 99 and -1 are refused and the
// previous value is kept.
void TVUDiPixRecebedor::CodCategoriaComerciante(int v) {
  if (v == fMCC) return;
  if (v != 0 && (v < 100 || v > 9999)) throw EVUDiPixException("MCC fora da Faixa, 0100-9999");
  fMCC = v;
}

// Component.
TVUDiPixCD::TVUDiPixCD() = default;

// The provider is not owned and outlives this object; only its pointer back is cleared. Writing
// the field directly avoids the setters, which would call back into a component that is being
// destroyed.
TVUDiPixCD::~TVUDiPixCD() {
  if (fPSP) fPSP->fVUDiPixCD = nullptr;
}

// Keeps both ends of the link in step with TVUDiPSP::VUDiPixCD; either side may start the change.
// Passing null unlinks. The provider itself is not deleted.
void TVUDiPixCD::PSP(TVUDiPSP *psp) {
  if (psp == fPSP) return;
  if (psp)
    RegistrarLog("Atribuindo PSP: " + psp->ClassName() + ", Nome: " + psp->Name);
  else
    RegistrarLog("Atribuindo PSP: Nil");
  // fPSP must change before the two calls below. Both setters call each other, and the call coming
  // back ends at once because it finds the new pointer already in place. With the old pointer
  // still set, the two would keep calling each other.
  TVUDiPSP *old = fPSP;
  fPSP = psp;
  if (old && old->fVUDiPixCD == this) old->VUDiPixCD(nullptr);
  if (psp) psp->VUDiPixCD(this);
}

// QuandoGravarLog gets each line passed here, whatever its level, and can set tratado to keep it
// out of the file. With NivelLog at 2, a level 3 line reaches the event but not the file. Masking
// of secrets happens in TVUDiPSP::RegistrarLog, so text passed directly to this method is written
// as given.
void TVUDiPixCD::RegistrarLog(const std::string &ALinha, int aNivelLog) {
  bool tratado = false;
  if (QuandoGravarLog) QuandoGravarLog(ALinha, tratado);
  if (tratado || NivelLog < aNivelLog || ArqLOG.empty()) return;
  std::string linha = FormatarDataHoraLog(NowLocal()) + " - " + ALinha;
  // The line break is the log writer's CR LF.
  AppendLogLine(ArqLOG, linha);
}

// Does not return, and callers count on it: GerarQRCodeEstatico uses fPSP right after its null
// test.
void TVUDiPixCD::Falhar(const std::string &mensagem) {
  EVUDiPixException e(mensagem);
  RegistrarLog(e.ClassName() + ": " + mensagem);
  throw e;
}

std::string TVUDiPixCD::GerarQRCodeEstatico(Currency Valor, const std::string &infoAdicional, const std::string &TxId) {
  if (!fPSP) Falhar("Componente VUDiPSP não atribuido");
  return GerarQRCodeEstatico(fPSP->ChavePIX(), Valor, infoAdicional, TxId);
}

std::string TVUDiPixCD::GerarQRCodeEstatico(const std::string &ChavePix, Currency Valor, const std::string &infoAdicional,
                                            const std::string &TxId) {
  RegistrarLog("GerarQRCodeEstatico( " + Valor.FormatDot(2) + ", " + ChavePix + ", " + infoAdicional + ", " + TxId + " )");
  // The problems are gathered, one per line, and raised together, so the user can correct them in
  // one go.
  std::string erros;
  if (Recebedor.Nome().empty()) erros += "Nome do Recebedor não informado\n";
  if (Recebedor.Cidade().empty()) erros += "Cidade do Recebedor não informada\n";
  if (ChavePix.empty()) erros += "Chave Pix não informada\n";
  if (IdentificarTipoChave(ChavePix) == TVUDiPIXTipoChave::tchNenhuma) erros += "Chave Pix inválida\n";
  if (!erros.empty()) Falhar(erros);
  TVUDiPIXQRCodeEstatico qr;
  qr.MerchantName(Recebedor.Nome());
  qr.MerchantCity(Recebedor.Cidade());
  qr.PostalCode(Recebedor.CEP());
  qr.PixKey(ChavePix);
  qr.TransactionAmount(Valor);
  qr.AdditionalInfo(infoAdicional);
  qr.TxId(TxId);
  std::string r = qr.AsString();
  RegistrarLog("   " + r);
  return r;
}

// Unlike the static code, this one needs no Pix key: the code carries the Location, which is
// passed on without a check here.
std::string TVUDiPixCD::GerarQRCodeDinamico(const std::string &Location, const std::string &TxID, Currency Valor) {
  std::string linha = "GerarQRCodeDinamico( " + Location;
  if (!TxID.empty()) linha += ", " + TxID;
  if (Valor > Currency()) linha += ", " + Valor.FormatDot(2);
  RegistrarLog(linha + " )");
  std::string erros;
  if (Recebedor.Nome().empty()) erros += "Nome do Recebedor não informado\n";
  if (Recebedor.Cidade().empty()) erros += "Cidade do Recebedor não informada\n";
  if (!erros.empty()) Falhar(erros);
  TVUDiPIXQRCodeDinamico qr;
  qr.MerchantName(Recebedor.Nome());
  qr.MerchantCity(Recebedor.Cidade());
  qr.PostalCode(Recebedor.CEP());
  qr.URL(Location);
  // The identifier and the amount are set only when given; otherwise the code object keeps its own
  // defaults for them.
  if (!TxID.empty()) qr.TxId(TxID);
  if (!Valor.IsZero()) qr.TransactionAmount(Valor);
  std::string r = qr.AsString();
  RegistrarLog("   " + r);
  return r;
}

// Provider engine.
TVUDiPSP::TVUDiPSP()
    : fepPix(std::make_unique<TVUDiPixEndPointPix>(this)),
      fepCob(std::make_unique<TVUDiPixEndPointCob>(this)),
      fepCobV(std::make_unique<TVUDiPixEndPointCobV>(this)) {}

// Uses the saved fNomeClasse because a virtual ClassName() called from here would no longer reach
// the derived class. The component's pointer is cleared directly, as its setter would call back
// into this object.
TVUDiPSP::~TVUDiPSP() {
  if (fVUDiPixCD && fVUDiPixCD->fPSP == this) {
    fVUDiPixCD->RegistrarLog("Removendo PSP: " + fNomeClasse + ", Nome: " + Name);
    fVUDiPixCD->fPSP = nullptr;
  }
}

// The mirror of TVUDiPixCD::PSP. Its own pointer is set first, so the calls coming back from the
// component end at the first test.
void TVUDiPSP::VUDiPixCD(TVUDiPixCD *cd) {
  if (cd == fVUDiPixCD) return;
  TVUDiPixCD *old = fVUDiPixCD;
  fVUDiPixCD = cd;
  // Saved while the whole object exists, for the destructor's log line.
  fNomeClasse = ClassName();
  // The component may already have moved on to another provider, when the change started there;
  // only a link that still points here is undone.
  if (old && old->fPSP == this) old->PSP(nullptr);
  if (cd) cd->PSP(this);
}

// The key already held is accepted without a check, so assigning the same value again cannot fail.
// Otherwise the text is the message of the failed rule.
std::string TVUDiPSP::RecusaChavePIX(const std::string &v) const { return v == fChavePIX ? std::string() : ConferirChave(v); }

void TVUDiPSP::ChavePIX(const std::string &v) {
  // The check comes before any assignment, so a refused key leaves the previous key and its type
  // as they were.
  if (const std::string recusa = RecusaChavePIX(v); !recusa.empty()) throw EVUDiPixException(recusa);
  if (v == fChavePIX) return;
  fChavePIX = TrimPix(v);
  fTipoChave = IdentificarTipoChave(v);
}

std::string TVUDiPSP::ClientID() const { return Embaralhar(fClientID, fk1); }
// Only a real change ends the login. VerificarAutenticacao then obtains a new token at the next
// PrepararHTTP, while assigning the same value again costs nothing.
void TVUDiPSP::ClientID(const std::string &v) {
  if (GuardarSegredo(fClientID, fk1, v)) fpAutenticado = false;
}
std::string TVUDiPSP::ClientSecret() const { return Embaralhar(fClientSecret, fk2); }
void TVUDiPSP::ClientSecret(const std::string &v) {
  if (GuardarSegredo(fClientSecret, fk2, v)) fpAutenticado = false;
}

int TVUDiPSP::NivelLog() const { return fVUDiPixCD ? fVUDiPixCD->NivelLog : 1; }

std::vector<std::string> TVUDiPSP::Segredos() const { return {fpToken, fpRefreshToken, ClientSecret()}; }

// Two passes are needed. The first replaces the secrets already held, wherever they stand. The
// second goes by key name, because the answer to a token request is logged before DefinirToken
// stores the token, so its value is not yet known here.
std::string TVUDiPSP::Mascarar(std::string texto) const {
  for (const std::string &s : Segredos()) {
    if (s.size() < 4) continue;  // too short to tell from ordinary text
    // The search resumes behind the mask. Otherwise a secret made of asterisks would be found
    // inside its own mask and the loop would not end.
    for (std::size_t p = texto.find(s); p != std::string::npos; p = texto.find(s, p + std::strlen(kMascara)))
      texto.replace(p, s.size(), kMascara);
  }
  // Token requests and answers: the values of these keys, JSON or form, whatever they hold.
  for (const char *chave : {"access_token", "refresh_token", "client_secret", "id_token"}) {
    std::string k = chave;
    for (std::size_t p = texto.find(k); p != std::string::npos; p = texto.find(k, p + k.size())) {
      std::size_t v = p + k.size();
      // In {"access_token":"abc"} the closing quote of the key leads to the colon, then to the
      // quotes around the value, and only abc is replaced. In the form case below,
      // "client_secret=abc&x=1" loses the text up to the '&'.
      if (v < texto.size() && texto[v] == '"') {
        std::size_t c = texto.find(':', v);
        std::size_t q1 = c == std::string::npos ? c : texto.find('"', c);
        std::size_t q2 = q1 == std::string::npos ? q1 : texto.find('"', q1 + 1);
        if (q2 != std::string::npos) texto.replace(q1 + 1, q2 - q1 - 1, kMascara);
      } else if (v < texto.size() && texto[v] == '=') {
        std::size_t e = texto.find('&', v);
        texto.replace(v + 1, (e == std::string::npos ? texto.size() : e) - v - 1, kMascara);
      }
    }
  }
  return texto;
}

std::string TVUDiPSP::HeadersParaLog(const std::vector<std::string> &headers) const {
  std::string r;
  for (const auto &h : headers) {
    std::string linha = h;
    auto c = h.find(':');
    // The whole value goes, whatever the scheme: Basic credentials are in Base64, where Mascarar
    // could not find the secret by its text.
    if (c != std::string::npos && LowerPix(TrimPix(h.substr(0, c))) == "authorization") linha = h.substr(0, c + 1) + kMascara;
    if (!r.empty()) r += "\n";
    r += Mascarar(linha);
  }
  return r;
}

// The provider's lines pass through here so that they are masked before the event or the file sees
// them. Without a component nothing is logged.
void TVUDiPSP::RegistrarLog(const std::string &linha, int nivel) const {
  if (fVUDiPixCD) fVUDiPixCD->RegistrarLog(Mascarar(linha), nivel);
}

// The parameter is a reference to the base class, and "throw e" would reduce the object to that
// class. The tests restore the real one; a class without a test leaves as EVUDiPixException, so a
// new class needs its own line here.
void TVUDiPSP::LogarERaise(const EVUDiPixException &e) const {
  RegistrarLog(e.ClassName() + ": " + e.Message());
  if (dynamic_cast<const EVUDiPSPException *>(&e)) throw EVUDiPSPException(e.Message());
  if (dynamic_cast<const EVUDiPixHttpException *>(&e)) throw EVUDiPixHttpException(e.Message());
  throw EVUDiPixException(e.Message());
}

// Throws without logging, since the log belongs to the component that is absent. Callers use
// fVUDiPixCD right after it.
void TVUDiPSP::SemComponente() const { throw EVUDiPixException("Componente VUDiPSP não atribuido"); }

// A provider has to supply this; with the base method, CalcularURLEndPoint ends in this exception.
std::string TVUDiPSP::ObterURLAmbiente(TVUDiPixCDAmbiente) {
  throw EVUDiPixHttpException("Método ObterURLAmbiente não implementado na Classe " + ClassName());
}

void TVUDiPSP::ConfigurarHTTP() {
  // Testing the level first saves building and masking the text. It also means that
  // QuandoGravarLog does not get these detail lines at lower levels.
  if (NivelLog() > 2) RegistrarLog("ConfigurarHTTP", 3);
  ConfigurarProxy();
  ConfigurarTimeOut();
  if (fVUDiPixCD) fHttp.CABundle = fVUDiPixCD->CABundle;
}

// Copied again before each transmission, so a change of the component's proxy takes effect at the
// next request.
void TVUDiPSP::ConfigurarProxy() {
  if (!fVUDiPixCD) SemComponente();
  if (NivelLog() > 3) RegistrarLog("ConfigurarProxy", 4);
  fHttp.ProxyHost = fVUDiPixCD->Proxy.Host;
  fHttp.ProxyPort = fVUDiPixCD->Proxy.Port;
  fHttp.ProxyUser = fVUDiPixCD->Proxy.User;
  fHttp.ProxyPass = fVUDiPixCD->Proxy.Pass;
}

void TVUDiPSP::ConfigurarTimeOut() {
  if (!fVUDiPixCD) SemComponente();
  if (NivelLog() > 3) RegistrarLog("ConfigurarTimeOut", 4);
  // Zero keeps the HTTP client's own limits; any other value serves for both the connection and
  // the exchange.
  if (fVUDiPixCD->TimeOut == 0) return;
  fHttp.TimeOut = fVUDiPixCD->TimeOut;
  fHttp.ConnectTimeOut = fVUDiPixCD->TimeOut;
}

// TransmitirHttp undoes these encodings in the answer. The line is appended at each transmission,
// which is why that method restores the original headers before a redirect.
void TVUDiPSP::ConfigurarHeaders(const std::string &AMethod, const std::string &AURL) {
  if (NivelLog() > 2) RegistrarLog("ConfigurarHeaders( " + AMethod + ", " + AURL + " )", 3);
  fHttp.Headers.push_back("Accept-Encoding: gzip, compress, deflate");
}

// Called by AcessarEndPoint only, so a token request sent through TransmitirHttp does not get an
// old bearer token from here.
void TVUDiPSP::ConfigurarAutenticacao(const std::string &AMethod, const std::string &AEndPoint) {
  if (NivelLog() > 2) RegistrarLog("ConfigurarAutenticacao( " + AMethod + ", " + AEndPoint + " )", 3);
  if (!fpToken.empty()) fHttp.Headers.insert(fHttp.Headers.begin(), "Authorization:Bearer " + fpToken);
}

// Empty here. CalcularURLEndPoint calls the path and query hooks after joining base and path and
// before reading the two lists, so parameters added in them still reach the URL.
void TVUDiPSP::ConfigurarPathParameters(const std::string &, const std::string &) {}
void TVUDiPSP::ConfigurarQueryParameters(const std::string &, const std::string &) {}
void TVUDiPSP::ConfigurarBody(const std::string &, const std::string &, std::string &) {}

void TVUDiPSP::LimparHTTP() {
  if (NivelLog() > 2) RegistrarLog("LimparHTTP", 3);
  fHttp.Clear();
  fURLPathParams.clear();
  fURLQueryParams.Clear();
}

// Has to run before an endpoint fills in its request. Authentication comes first because a token
// request uses the same fHttp; the clearing afterwards removes that request's headers and body.
// Anything set before this call is lost.
void TVUDiPSP::PrepararHTTP() {
  if (NivelLog() > 2) RegistrarLog("PrepararHTTP", 3);
  if (!fVUDiPixCD) SemComponente();
  VerificarAutenticacao();
  LimparHTTP();
}

std::string TVUDiPSP::CalcularEndPointPath(const std::string &, const std::string &AEndPoint) { return TrimPix(AEndPoint); }

// A base ending in "/v2/" with the endpoint "/cob", the path parameter "abc" and the query
// "status=ATIVA" ends in "/v2/cob/abc?status=ATIVA". Trailing slashes of the base are removed so
// that the endpoint's own slash is not doubled. Without a component the test environment is used.
std::string TVUDiPSP::CalcularURLEndPoint(const std::string &AMethod, const std::string &AEndPoint) {
  std::string path = CalcularEndPointPath(AMethod, AEndPoint);
  std::string url = TrimPix(ObterURLAmbiente(fVUDiPixCD ? fVUDiPixCD->Ambiente : TVUDiPixCDAmbiente::ambTeste));
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += path;
  ConfigurarPathParameters(AMethod, AEndPoint);
  ConfigurarQueryParameters(AMethod, AEndPoint);
  // Each parameter is encoded by itself, so a slash inside one becomes "%2F" and cannot add a path
  // level.
  for (const auto &p : fURLPathParams) {
    if (url.empty() || url.back() != '/') url += '/';
    std::string s = TrimPix(URLEncodePix(p));
    while (!s.empty() && s.back() == '/') s.pop_back();
    url += s;
  }
  std::string q = fURLQueryParams.AsURL();
  if (!q.empty()) url += "?" + q;
  if (NivelLog() > 3) RegistrarLog("CalcularURLEndPoint( " + AMethod + ", " + AEndPoint + " )\n  " + url, 4);
  return url;
}

// Expects the body already in fHttp, after PrepararHTTP. The result tells whether an answer came
// at all, not whether it was a success: the caller has to read ResultCode for an HTTP error.
bool TVUDiPSP::AcessarEndPoint(const std::string &AMethod, const std::string &AEndPoint, int &ResultCode, std::string &RespostaHttp) {
  RespostaHttp.clear();
  if (NivelLog() > 1) RegistrarLog("AcessarEndPoint( " + AMethod + ", " + AEndPoint + " )", 2);
  ConfigurarAutenticacao(AMethod, AEndPoint);
  std::string url = CalcularURLEndPoint(AMethod, AEndPoint);
  std::string method = AMethod;
  if (fpQuandoAcessarEndPoint) {
    if (NivelLog() > 2) RegistrarLog("ChamarEventoQuandoAcessarEndPoint( " + AEndPoint + ", " + url + ", " + method + " )", 3);
    // The event works on copies, so that the values before and after can be logged. The body is
    // not one of its arguments; the copy only serves to notice that the handler changed
    // fHttp.Document.
    std::string u = url, m = method, body = fHttp.Document;
    fpQuandoAcessarEndPoint(AEndPoint, u, m);
    if (u != url) {
      if (NivelLog() > 2) RegistrarLog("  URL modificada: " + url + " -> " + u, 3);
      url = u;
    }
    if (m != method) {
      if (NivelLog() > 2) RegistrarLog("  Method modificado: " + method + " -> " + m, 3);
      method = m;
    }
    if (body != fHttp.Document) {
      // Level 3 only notes the change; from level 4 the original text is logged as well.
      if (NivelLog() == 3) RegistrarLog("  Body Modificado", 3);
      if (NivelLog() > 3) RegistrarLog("  Body Original:\n" + body, 4);
    }
  }
  bool ok = TransmitirHttp(method, url, ResultCode, RespostaHttp);
  if (fpQuandoReceberRespostaEndPoint) {
    if (NivelLog() > 2) RegistrarLog("ChamarEventoQuandoReceberRespostaEndPoint( " + AEndPoint + ", " + method + " )", 3);
    // Whatever the handler leaves in the copies becomes the caller's code and answer; the
    // originals survive only in the log.
    int code = ResultCode;
    std::string resp = RespostaHttp;
    fpQuandoReceberRespostaEndPoint(AEndPoint, url, method, code, resp);
    if (code != ResultCode) {
      if (NivelLog() > 2) RegistrarLog("  ResultCode modificado: " + std::to_string(ResultCode) + " -> " + std::to_string(code), 3);
      ResultCode = code;
    }
    if (resp != RespostaHttp) {
      if (NivelLog() == 3) RegistrarLog("  RespostaHTTP Modificada:", 3);
      if (NivelLog() > 3) RegistrarLog("  RespostaHttp Original:\n" + RespostaHttp, 4);
      RespostaHttp = resp;
    }
  }
  if (NivelLog() > 1) RegistrarLog("  ResultCode:" + std::to_string(ResultCode), 2);
  if (NivelLog() > 2) RegistrarLog("  RespostaHttp: " + RespostaHttp, 3);
  return ok;
}

// One exchange, without following redirects. A URL changed by the event goes back through the
// reference, because TransmitirHttp resolves the next location from it.
bool TVUDiPSP::TransmitirUmaVez(const std::string &AMethod, std::string &url, bool crossOrigin) {
  ConfigurarHTTP();
  ConfigurarHeaders(AMethod, url);
  // Must come after ConfigurarHeaders: TVUDiPSPCertificate sets the certificate again there at
  // each transmission, so removing it earlier would have no effect.
  if (crossOrigin) {
    // Another origin gets neither our credentials nor our client certificate.
    std::vector<std::string> kept;
    for (const auto &h : fHttp.Headers) {
      auto c = h.find(':');
      std::string nome = c == std::string::npos ? h : LowerPix(TrimPix(h.substr(0, c)));
      if (nome == "authorization") continue;
      // Catches the token under any other header name a provider may use.
      if (!fpToken.empty() && h.find(fpToken) != std::string::npos) continue;
      kept.push_back(h);
    }
    fHttp.Headers = kept;
    fHttp.UserName.clear();
    fHttp.Password.clear();
    RemoverMaterialTLS();
  }
  std::string method = AMethod;
  if (QuandoTransmitirHttp) {
    if (NivelLog() > 2) RegistrarLog("ChamarEventoQuandoTransmitirHttp( " + url + ", " + method + " )", 3);
    std::string u = url, m = method;
    QuandoTransmitirHttp(u, m, fHttp.Headers, fHttp.Document);
    if (u != url) {
      if (NivelLog() > 2) RegistrarLog("  URL modificada: " + url + " -> " + u, 3);
      url = u;
    }
    if (m != method) {
      if (NivelLog() > 2) RegistrarLog("  Method modificado: " + method + " -> " + m, 3);
      method = m;
    }
  }
  if (NivelLog() > 2) {
    RegistrarLog("  Req.Headers:\n" + HeadersParaLog(fHttp.Headers), 3);
    RegistrarLog("  Req.Body:\n" + fHttp.Document, 3);
  }
  std::string tls = MaterialTLSParaLog();
  if (!tls.empty()) RegistrarLog(tls, 4);
  bool ok = fHttp.HttpMethod(method, url);
  // No answer at all: why, in Portuguese, with the library's own words beside it.
  if (!ok) RegistrarLog("  Sem resposta: " + fHttp.SocketErrorText + " (" + fHttp.LibraryErrorText + ")", 1);
  if (NivelLog() > 1) RegistrarLog("  ResultCode: " + std::to_string(fHttp.ResultCode) + " - " + fHttp.ResultString, 2);
  if (NivelLog() > 3) {
    RegistrarLog("  Sock.LastError: " + std::to_string(fHttp.SocketError), 4);
    std::string h;
    for (const auto &l : fHttp.ResponseHeaders) h += (h.empty() ? "" : "\n") + l;
    RegistrarLog("  Resp.Headers:\n" + h, 4);
  }
  return ok;
}

// Sends the request, follows HTTPS redirects, decompresses the final answer and then offers it to
// QuandoReceberRespostaHttp. Token requests and endpoint calls both pass through here.
bool TVUDiPSP::TransmitirHttp(const std::string &AMethod, const std::string &AURL, int &ResultCode, std::string &RespostaHttp) {
  if (!fVUDiPixCD) SemComponente();
  if (NivelLog() > 1) RegistrarLog("TransmitirHttp( " + AMethod + ", " + AURL + " )", 2);
  // Taken before the first transmission adds its own headers. Each redirect starts again from this
  // copy; otherwise lines such as Accept-Encoding would pile up.
  const std::vector<std::string> headers = fHttp.Headers;
  const std::string document = fHttp.Document, mime = fHttp.MimeType;
  const std::string user = fHttp.UserName, pass = fHttp.Password;
  // The client material of this provider, put back after a cross-origin hop.
  const THttpClient material = fHttp;

  std::string url = AURL, method = AMethod;
  bool crossOrigin = false;
  bool ok = TransmitirUmaVez(method, url, false);
  // Read after the first transmission because QuandoTransmitirHttp may have changed the URL;
  // redirects are compared with the place that was really called.
  const std::string origem = Origem(url);
  // At most 11 redirects, so 12 transmissions. If the last answer is still a redirect, it is
  // returned as the answer. A failed transmission also ends the loop.
  for (int redirect = 1; ok && redirect <= 11; ++redirect) {
    int code = fHttp.ResultCode;
    if (code != 301 && code != 302 && code != 303 && code != 307) break;
    std::string location = fHttp.ResponseHeader("Location");
    location = TrimPix(location.substr(0, location.find(';')));
    if (location.empty()) break;
    std::string lower = LowerPix(location);
    std::string novo;
    // The scheme must stand at the start as well: a relative location can hold "://" inside its
    // query.
    if (lower.find("://") != std::string::npos &&
        (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("ftp://", 0) == 0))
      novo = location;
    else if (lower.rfind("//", 0) == 0 || lower.rfind("www.", 0) == 0)
      novo = location;
    else
      novo = url.substr(0, url.rfind('/') + 1) + location;
    // Only HTTPS is followed; a plain http or ftp location ends here with the redirect as the answer.
    if (Esquema(novo) != "https") break;
    if (NivelLog() > 2) RegistrarLog("  Redirect: " + std::to_string(redirect), 3);
    // Once set it stays set: a chain that leaves the first origin and comes back to it continues
    // without credentials.
    crossOrigin = crossOrigin || Origem(novo) != origem;
    fHttp.Clear();
    fHttp.Headers = headers;
    fHttp.Document = document;
    fHttp.MimeType = mime;
    fHttp.UserName = user;
    fHttp.Password = pass;
    // 303 turns any method into GET, 301 and 302 only a POST, and 307 none. A PUT answered with
    // 302 is therefore repeated as a PUT.
    if (code == 303 || ((code == 301 || code == 302) && UpperPix(method) == "POST")) method = "GET";
    if (method == "GET" && code == 303) fHttp.Document.clear();
    url = novo;
    ok = TransmitirUmaVez(method, url, crossOrigin);
  }
  // Restored field by field, because copying the whole object back would overwrite the answer in
  // fHttp that is read just below.
  if (crossOrigin) {
    fHttp.PFX = material.PFX;
    fHttp.PFXFile = material.PFXFile;
    fHttp.Certificate = material.Certificate;
    fHttp.CertificateFile = material.CertificateFile;
    fHttp.PrivateKey = material.PrivateKey;
    fHttp.PrivateKeyFile = material.PrivateKeyFile;
    fHttp.KeyPassword = material.KeyPassword;
  }

  ResultCode = fHttp.ResultCode;
  std::string encoding = LowerPix(fHttp.ResponseHeader("Content-Encoding"));
  if (encoding.find("gzip") != std::string::npos || encoding.find("compress") != std::string::npos ||
      encoding.find("deflate") != std::string::npos) {
    if (NivelLog() > 2) RegistrarLog("    Decompress Content", 3);
    // The header only says that the body may be compressed; DescompactarResposta decides by the
    // bytes and returns a body it does not recognise unchanged.
    RespostaHttp = DescompactarResposta(fHttp.Response);
  } else {
    RespostaHttp = fHttp.Response;
  }
  if (NivelLog() > 2) RegistrarLog("Resp.Body:\n" + RespostaHttp, 3);
  if (QuandoReceberRespostaHttp) {
    if (NivelLog() > 2) RegistrarLog("ChamarEventoQuandoReceberRespostaHttp( " + url + ", " + method + " )", 3);
    int code = ResultCode;
    // The handler sees the body already decompressed, and what it leaves here is what the caller
    // receives.
    std::string resp = RespostaHttp;
    QuandoReceberRespostaHttp(url, method, fHttp.ResponseHeaders, code, resp);
    if (code != ResultCode) {
      if (NivelLog() > 2) RegistrarLog("  ResultCode modificado: " + std::to_string(ResultCode) + " -> " + std::to_string(code), 3);
      ResultCode = code;
    }
    if (resp != RespostaHttp) {
      if (NivelLog() == 3) RegistrarLog("  RespostaHttp Modificada:", 3);
      if (NivelLog() > 3) RegistrarLog("  RespostaHttp Original:\n" + RespostaHttp, 4);
      RespostaHttp = resp;
    }
  }
  return ok;
}

void TVUDiPSP::TratarRetornoComErro(int ResultCode, const std::string &RespostaHttp, TVUDiPIXProblema &Problema) {
  if (NivelLog() > 2) RegistrarLog("TratarRetornoComErro( " + std::to_string(ResultCode) + " )", 3);
  // Makes the next PrepararHTTP authenticate again; the failed call itself is not repeated here.
  if (ResultCode == 401) fpAutenticado = false;
  Problema.Clear();
  if (!TrimPix(RespostaHttp).empty()) {
    try {
      Problema.AsJSON(RespostaHttp);
    } catch (...) {
      // An answer that is not the expected JSON is no error of its own. Whatever was read before
      // the failure is discarded, and the record is filled from the HTTP data below.
      Problema.Clear();
    }
  }
  if (TrimPix(RespostaHttp).empty() || Problema.detail.empty()) AtribuirErroHTTPProblema(Problema);
}

// Fills only the blanks. An answer with a title but no detail keeps its title and gets the raw
// body as its detail.
void TVUDiPSP::AtribuirErroHTTPProblema(TVUDiPIXProblema &Problema) {
  if (Problema.status == 0) Problema.status = fHttp.ResultCode;
  if (Problema.title.empty()) Problema.title = fHttp.ResultString;
  // A call that got no answer says why in the record's detail.
  if (Problema.detail.empty()) Problema.detail = fHttp.Response.empty() ? fHttp.SocketErrorText : fHttp.Response;
}

// Leaves the token and its validity alone, so the next call can go on with the current login.
void TVUDiPSP::Clear() {
  fHttp.Clear();
  fURLQueryParams.Clear();
  fepPix->Clear();
  fepCob->Clear();
  fepCobV->Clear();
}

// Without a token request of its own, the base only marks the session as open; with no token held,
// ConfigurarAutenticacao adds no header.
void TVUDiPSP::Autenticar() { fpAutenticado = true; }

void TVUDiPSP::VerificarValidadeToken() {
  // A validity of 0 means that the token has no known end and is not renewed by time.
  if (fpValidadeToken != 0 && NowLocal() > fpValidadeToken) {
    if (NivelLog() > 2) RegistrarLog("RenovarToken", 3);
    RenovarToken();
  }
}

// Renewal is a full new authentication. OnAntesAutenticar is not asked again, but
// OnDepoisAutenticar gets the new token.
void TVUDiPSP::RenovarToken() {
  Autenticar();
  if (OnDepoisAutenticar) OnDepoisAutenticar(fpToken, fpValidadeToken);
}

void TVUDiPSP::ChamarEventoAntesAutenticar(bool &ok) {
  ok = false;
  if (!OnAntesAutenticar) return;
  std::string token;
  TDateTime validade = 0;
  OnAntesAutenticar(token, validade);
  // The application has to give both the token and its validity; with either missing nothing is
  // stored and ok stays false, so the normal authentication follows.
  if (token.empty() || validade == 0) return;
  fpToken = token;
  fpValidadeToken = validade;
  fpAutenticado = true;
  ok = true;
  if (NivelLog() > 1) RegistrarLog("Efetuada autenticação manual\n - Validade: " + FormatarDataHora(validade), 2);
}

// A token from OnAntesAutenticar takes precedence over Autenticar, and OnDepoisAutenticar is not
// called for it, as the application already has it. The validity is checked last, so a supplied
// token that has already expired is renewed at once.
void TVUDiPSP::VerificarAutenticacao() {
  if (!fpAutenticado) {
    bool ok;
    ChamarEventoAntesAutenticar(ok);
    if (!ok) {
      if (NivelLog() > 2) RegistrarLog("Autenticar", 3);
      Autenticar();
      if (OnDepoisAutenticar) OnDepoisAutenticar(fpToken, fpValidadeToken);
    }
  }
  VerificarValidadeToken();
}

void TVUDiPSP::DefinirToken(const std::string &token, int expiresIn) {
  fpToken = token;
  // Date-times count in days: 3600 seconds add 3600 / 86400.0, about 0.0417 of a day, which is one
  // hour. The decimal divisor avoids an integer division, which would give 0. Zero or a negative
  // lifetime is stored as 0, no known end.
  fpValidadeToken = expiresIn > 0 ? NowLocal() + expiresIn / 86400.0 : 0;
  fpAutenticado = true;
}

std::string TVUDiPSP::BasicAuthHeader() const { return "Authorization: Basic " + EncodeBase64(ClientID() + ":" + ClientSecret()); }

// The caller fills in the headers and the body beforehand. Going straight to TransmitirHttp skips
// the bearer header and the endpoint events.
void TVUDiPSP::EnviarPedidoToken(const std::string &url, bool lerRefreshToken) {
  int code = 0;
  std::string resp;
  TransmitirHttp("POST", url, code, resp);
  // Any code but 200 ends here, since LogarERaise throws; only the body of a 200 is parsed.
  if (code != 200) LogarERaise(EVUDiPixHttpException(ErroHTTP(code, "POST", url)));
  nlohmann::json j = nlohmann::json::parse(resp);
  std::string token = j.value("access_token", "");
  const int expires = pixjson::Int<int>(j, "expires_in");
  if (lerRefreshToken) fpRefreshToken = j.value("refresh_token", "");
  if (token.empty()) LogarERaise(EVUDiPixHttpException("Erro de Autenticação"));
  DefinirToken(token, expires);
}

// Mutual TLS.
std::string TVUDiPSPCertificate::SenhaPFX() const { return Embaralhar(fSenhaPFX, fk3); }
// The result is not used: unlike a new client secret, a new password leaves the current login
// standing.
void TVUDiPSPCertificate::SenhaPFX(const std::string &v) { GuardarSegredo(fSenhaPFX, fk3, v); }

// For all three tests either form counts, the content in memory or a file path.
bool TVUDiPSPCertificate::UsarPFX(const std::string &, const std::string &) { return !fPFX.empty() || !fArquivoPFX.empty(); }
bool TVUDiPSPCertificate::UsarCertificado(const std::string &, const std::string &) { return !fCertificado.empty() || !fArquivoCertificado.empty(); }
bool TVUDiPSPCertificate::UsarChavePrivada(const std::string &, const std::string &) { return !fChavePrivada.empty() || !fArquivoChavePrivada.empty(); }

// Adds the certificate password to the values that are to be masked.
std::vector<std::string> TVUDiPSPCertificate::Segredos() const {
  auto s = TVUDiPSP::Segredos();
  s.push_back(SenhaPFX());
  return s;
}

void TVUDiPSPCertificate::ConfigurarHeaders(const std::string &AMethod, const std::string &AURL) {
  TVUDiPSP::ConfigurarHeaders(AMethod, AURL);
  THttpClient &h = Http();
  // A PFX carries both certificate and key, so it takes precedence and the separate settings are
  // not read. In each pair the content in memory goes before the file.
  if (UsarPFX(AMethod, AURL)) {
    if (!fPFX.empty())
      h.PFX = fPFX;
    else if (!fArquivoPFX.empty())
      h.PFXFile = fArquivoPFX;
    // The scrambled text can be tested directly: Embaralhar keeps the length, so it is empty only
    // when the password is.
    if (!fSenhaPFX.empty()) h.KeyPassword = SenhaPFX();
    return;
  }
  if (UsarCertificado(AMethod, AURL)) {
    if (!fCertificado.empty())
      h.Certificate = PEMParaDER(fCertificado);
    else
      h.CertificateFile = fArquivoCertificado;
  }
  if (UsarChavePrivada(AMethod, AURL)) {
    if (!fChavePrivada.empty())
      h.PrivateKey = PEMParaDER(fChavePrivada);
    else
      h.PrivateKeyFile = fArquivoChavePrivada;
    // The same password property serves for a private key kept apart from a PFX.
    if (!fSenhaPFX.empty()) h.KeyPassword = SenhaPFX();
  }
}

// The certificate and the file paths may appear in the log; the text of the private key, the PFX
// content and the password must stay out of it.
std::string TVUDiPSPCertificate::MaterialTLSParaLog() const {
  if (NivelLog() < 4) return "";
  std::string r;
  if (!fCertificado.empty()) r += "\nHttp.Sock.SSL.Certificate: " + fCertificado;
  if (!fArquivoChavePrivada.empty()) r += "\nHttp.Sock.SSL.PrivateKeyFile: " + fArquivoChavePrivada;
  if (!fArquivoCertificado.empty()) r += "\nHttp.Sock.SSL.CertificateFile: " + fArquivoCertificado;
  return r;
}

// Decodes what lies between the line break after the BEGIN line and the last one before END, so
// only the first block of a text with several is used. Text without these marks, such as content
// already in DER, is returned unchanged.
std::string PEMParaDER(const std::string &texto) {
  auto b = texto.find("BEGIN");
  if (b == std::string::npos) return texto;
  auto e = texto.find("END", b);
  if (e == std::string::npos) return texto;
  auto inicio = texto.find('\n', b);
  auto fim = texto.rfind('\n', e);
  // With no line between BEGIN and END both searches find the same line break; there is nothing to
  // decode and the text is returned as it is.
  if (inicio == std::string::npos || fim == std::string::npos || fim <= inicio) return texto;
  std::string der;
  if (!DecodeBase64(texto.substr(inicio + 1, fim - inicio - 1), der)) return texto;
  return der;
}

// Goes by the first bytes, not by the declared encoding: gzip, then zlib, then ZIP. Anything else,
// including a body shorter than two bytes, is returned unchanged.
std::string DescompactarResposta(const std::string &bytes) {
  if (bytes.size() >= 2) {
    auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    if (b0 == 0x1F && b1 == 0x8B) return InflarZlib(bytes);
    // A zlib header has 8 in the low half of its first byte, and its two bytes read as one number
    // are a multiple of 31: 78 9C is 30876, or 31 * 996. JSON starting with '{' (7B) fails the
    // first test.
    if ((b0 & 0x0F) == 8 && ((b0 << 8) | b1) % 31 == 0) return InflarZlib(bytes);
    if (bytes.size() >= 4 && bytes.compare(0, 4, "PK\x03\x04") == 0) return AbrirZip(bytes);
  }
  return bytes;
}
