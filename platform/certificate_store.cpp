// The certificate store: one folder per store, "<serial>.cer" for every certificate, "<serial>.pfx" and its
// protected password for A1, "<serial>.p11" (key URI and module) for A3.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "platform/certificate_store.h"

#include <openssl/bio.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/exception.h"
#include "platform/protected_secrets.h"

namespace fs = std::filesystem;

namespace {

// Keeps certificates as files named after their serial number and opens their private keys. A PFX
// is opened and checked before its files are written, and is read back with its stored password
// for export; a token certificate stores just a key URI and module, and its key is loaded through
// an OpenSSL engine. Localizar is the gate for listing, removing and reading: it decides from the
// files present whether an entry exists and of which kind. The engines are shared by the whole
// process under one mutex.
std::string Ler(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  // A file that can't be opened gives an empty string, not an exception.
  s << in.rdbuf();
  return s.str();
}

void Gravar(const fs::path &p, const std::string &bytes) {
  {
    // Replaces any earlier content. The inner block closes the file before its mode is narrowed to
    // the owner.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw Exception("Falha ao gravar " + p.string());
  }
  ::chmod(p.c_str(), 0600);
}

void CarregarProvedores() {
  static std::once_flag once;
  // PFX files of older tools use RC2-40, which only the legacy provider has.
  std::call_once(once, [] {
    // Loading any provider explicitly stops OpenSSL from loading the default one by itself, so
    // both are named here.
    OSSL_PROVIDER_load(nullptr, "default");
    OSSL_PROVIDER_load(nullptr, "legacy");
  });
}

std::string DerDe(X509 *cert) {
  unsigned char *der = nullptr;
  // With a null pointer i2d_X509 allocates the buffer, which must be released with OPENSSL_free.
  int n = i2d_X509(cert, &der);
  if (n <= 0) return "";
  std::string out(reinterpret_cast<char *>(der), static_cast<std::size_t>(n));
  OPENSSL_free(der);
  return out;
}

std::string Maiusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

std::string ErrosOpenSSL() {
  std::string out;
  // ERR_get_error removes what it returns, so the queue is empty afterwards and a second call
  // gives an empty text.
  while (unsigned long e = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    if (!out.empty()) out += "; ";
    out += buf;
  }
  return out;
}

}  // namespace

// The context owns its handles. Whatever is put into it must bring its own reference, and must not
// be freed elsewhere.
TContextoCertificado::~TContextoCertificado() {
  X509_free(Cert);
  EVP_PKEY_free(Key);
  for (X509 *c : Cadeia) X509_free(c);
}

// Writes two uppercase digits per byte, high half first: bytes 0x0A 0x3F give "0A3F". The result
// is the file name in the store, so it must stay in the form Localizar looks for.
std::string SerieHexa(x509_st *cert) {
  static const char *d = "0123456789ABCDEF";
  const ASN1_INTEGER *serial = X509_get0_serialNumber(cert);
  const unsigned char *p = ASN1_STRING_get0_data(serial);
  std::string out;
  for (int i = 0; i < ASN1_STRING_length(serial); ++i) {
    out += d[p[i] >> 4];
    out += d[p[i] & 15];
  }
  return out;
}

// Returns 0 when opened, 1 when the bytes are no PFX, 2 for a wrong password and 3 when the key or
// the certificate is absent. The context is changed on 0 alone; the error queue is cleared on the
// failures.
int AbrirPFX(const std::string &pfx, const std::string &senha, TContextoCertificado &ctx) {
  CarregarProvedores();
  const unsigned char *p = reinterpret_cast<const unsigned char *>(pfx.data());
  PKCS12 *p12 = pfx.empty() ? nullptr : d2i_PKCS12(nullptr, &p, static_cast<long>(pfx.size()));
  if (!p12) {
    ERR_clear_error();
    return 1;
  }
  const char *pass = senha.c_str();
  // Checking the MAC before parsing is what tells a wrong password from a damaged or incomplete
  // file.
  if (PKCS12_verify_mac(p12, pass, static_cast<int>(senha.size())) != 1) {
    // A PFX written without password may also carry an empty one.
    if (!(senha.empty() && PKCS12_verify_mac(p12, nullptr, 0) == 1)) {
      PKCS12_free(p12);
      ERR_clear_error();
      return 2;
    }
    // The parse must use the same form of empty password that passed the MAC check, as PKCS#12
    // treats null and "" differently.
    pass = nullptr;
  }
  EVP_PKEY *key = nullptr;
  X509 *cert = nullptr;
  STACK_OF(X509) *ca = nullptr;
  int ok = PKCS12_parse(p12, pass, &key, &cert, &ca);
  PKCS12_free(p12);
  // A parse can succeed without a key or certificate, so both are checked. The free functions
  // accept null, which lets one path clean up any mix.
  if (ok != 1 || !key || !cert) {
    EVP_PKEY_free(key);
    X509_free(cert);
    sk_X509_pop_free(ca, X509_free);
    ERR_clear_error();
    return ok == 1 ? 3 : 2;
  }
  X509_free(ctx.Cert);
  EVP_PKEY_free(ctx.Key);
  ctx.Cert = cert;
  ctx.Key = key;
  // The chain pointers move to the context, so the next line frees just the stack and not the
  // certificates in it.
  for (int i = 0; ca && i < sk_X509_num(ca); ++i) ctx.Cadeia.push_back(sk_X509_value(ca, i));
  sk_X509_free(ca);
  return 0;
}

std::string GerarPFX(const TContextoCertificado &ctx, const std::string &senha) {
  CarregarProvedores();
  STACK_OF(X509) *ca = sk_X509_new_null();
  // The stack borrows the context's certificates. Freeing it with sk_X509_free leaves them to
  // their owner.
  for (X509 *c : ctx.Cadeia) sk_X509_push(ca, c);
  // The zeros choose the library's default encryption, iteration counts and key type.
  PKCS12 *p12 = PKCS12_create(senha.c_str(), nullptr, ctx.Key, ctx.Cert, ca, 0, 0, 0, 0, 0);
  sk_X509_free(ca);
  if (!p12) throw Exception("Falha ao gerar o PFX: " + ErrosOpenSSL());
  unsigned char *der = nullptr;
  int n = i2d_PKCS12(p12, &der);
  PKCS12_free(p12);
  std::string out(reinterpret_cast<char *>(der), static_cast<std::size_t>(n > 0 ? n : 0));
  OPENSSL_free(der);
  return out;
}

fs::path TCertificateStore::Pasta(TLocal local, const std::string &nome) {
  fs::path raiz;
  // A variable that is set but empty counts as unset. With PDV_CERT_STORE_DIR=/srv/c, the machine
  // store and no name, the result is /srv/c/maquina/My.
  if (const char *d = std::getenv("PDV_CERT_STORE_DIR"); d && *d)
    raiz = d;
  else if (const char *x = std::getenv("XDG_DATA_HOME"); x && *x)
    raiz = fs::path(x) / "pdv" / "certificados";
  else
    raiz = fs::path(std::getenv("HOME") ? std::getenv("HOME") : ".") / ".local" / "share" / "pdv" / "certificados";
  return raiz / (local == TLocal::Maquina ? "maquina" : "usuario") / (nome.empty() ? "My" : nome);
}

TCertificateStore::TCertificateStore(fs::path pasta) : FPasta(std::move(pasta)) {
  std::error_code ec;
  fs::create_directories(FPasta, ec);
  // The creation error is ignored on purpose of this test: what matters is that a folder exists at
  // the end, whether new or old.
  if (!fs::is_directory(FPasta, ec)) throw Exception("Falha ao abrir o repositório de certificados " + FPasta.string());
  ::chmod(FPasta.c_str(), 0700);
}

std::string TCertificateStore::ImportarPFX(const std::string &pfx, const std::string &senha) {
  TContextoCertificado ctx;
  int r = AbrirPFX(pfx, senha, ctx);
  if (r == 1) throw Exception("PFX inválido");
  if (r == 2) throw Exception("Senha do PFX incorreta");
  if (r == 3) throw Exception("PFX sem certificado com chave privada");
  std::string serie = SerieHexa(ctx.Cert);
  // The .cer goes last because listing and look-up start from it: a new entry stays invisible
  // until its key and password are written.
  Gravar(FPasta / (serie + ".pfx"), pfx);
  Gravar(FPasta / (serie + ".senha"), ProtectSecret(senha));
  Gravar(FPasta / (serie + ".cer"), DerDe(ctx.Cert));
  std::error_code ec;
  // Localizar prefers a .p11, so a leftover one would make this certificate still look like a
  // token.
  fs::remove(FPasta / (serie + ".p11"), ec);
  return serie;
}

std::string TCertificateStore::RegistrarToken(const std::string &derCertificado, const std::string &uriChave,
                                              const std::string &modulo) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(derCertificado.data());
  // Parsing proves that the bytes are a certificate and yields the serial; the original bytes are
  // what gets stored.
  X509 *cert = d2i_X509(nullptr, &p, static_cast<long>(derCertificado.size()));
  if (!cert) throw Exception("Certificado inválido");
  std::string serie = SerieHexa(cert);
  X509_free(cert);
  Gravar(FPasta / (serie + ".cer"), derCertificado);
  // Localizar reads these two lines back by their "uri=" and "modulo=" prefixes, so the format
  // must change in both places.
  Gravar(FPasta / (serie + ".p11"), "uri=" + uriChave + "\nmodulo=" + modulo + "\n");
  std::error_code ec;
  // Drops the files of an earlier A1 import with the same serial, leaving one kind of entry.
  fs::remove(FPasta / (serie + ".pfx"), ec);
  fs::remove(FPasta / (serie + ".senha"), ec);
  return serie;
}

std::vector<TEntradaStore> TCertificateStore::Listar() const {
  std::vector<std::string> series;
  std::error_code ec;
  // If the folder can't be opened, the error code form gives an empty range and so an empty list.
  for (const auto &e : fs::directory_iterator(FPasta, ec))
    if (e.path().extension() == ".cer") series.push_back(e.path().stem().string());
  // Directory order is unspecified; sorting gives callers a stable list. A .cer with neither key
  // file is then left out by Localizar.
  std::sort(series.begin(), series.end());
  std::vector<TEntradaStore> out;
  for (const auto &s : series)
    if (auto e = Localizar(s)) out.push_back(*e);
  return out;
}

std::optional<TEntradaStore> TCertificateStore::Localizar(const std::string &numeroSerie) const {
  std::string serie = Maiusculas(numeroSerie);
  // Runs after uppercasing, so "0a3f" finds "0A3F". Hex digits alone pass, which keeps separators
  // and dots out of the path built below.
  if (serie.empty() || serie.find_first_not_of("0123456789ABCDEF") != std::string::npos) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(FPasta / (serie + ".cer"), ec)) return std::nullopt;
  TEntradaStore e;
  e.NumeroSerie = serie;
  e.DER = Ler(FPasta / (serie + ".cer"));
  if (fs::is_regular_file(FPasta / (serie + ".p11"), ec)) {
    e.Token = true;
    std::istringstream in(Ler(FPasta / (serie + ".p11")));
    std::string linha;
    while (std::getline(in, linha)) {
      // rfind with position 0 tests for a prefix, and substr(4) skips the four characters of
      // "uri=".
      if (linha.rfind("uri=", 0) == 0) e.UriToken = linha.substr(4);
      if (linha.rfind("modulo=", 0) == 0) e.ModuloToken = linha.substr(7);
    }
  } else if (!fs::is_regular_file(FPasta / (serie + ".pfx"), ec)) {
    // A certificate without a .p11 or .pfx has no key to use and is treated as not found.
    return std::nullopt;
  }
  return e;
}

bool TCertificateStore::Remover(const std::string &numeroSerie) {
  auto e = Localizar(numeroSerie);
  if (!e) return false;
  std::error_code ec;
  // An entry has some of these files, not all; with the error code, removing an absent one is not
  // a failure.
  for (const char *ext : {".cer", ".pfx", ".senha", ".p11"}) fs::remove(FPasta / (e->NumeroSerie + ext), ec);
  return true;
}

bool TCertificateStore::LerPFX(const std::string &numeroSerie, std::string &pfx, std::string &senha) const {
  auto e = Localizar(numeroSerie);
  // A token's private key has no file here, so there is nothing to hand out.
  if (!e || e->Token) return false;
  pfx = Ler(FPasta / (e->NumeroSerie + ".pfx"));
  senha = UnprotectSecret(Ler(FPasta / (e->NumeroSerie + ".senha")));
  return true;
}

std::string TCertificateStore::ExportarPFX(const std::string &numeroSerie, const std::string &senha) const {
  std::string pfx, senhaAtual;
  if (!LerPFX(numeroSerie, pfx, senhaAtual)) throw Exception("Certificado não permite Exportar Chave Privada.");
  TContextoCertificado ctx;
  if (AbrirPFX(pfx, senhaAtual, ctx) != 0) throw Exception("PFX do repositório corrompido");
  // Encrypts the same key and chain under the caller's password. The stored files and their
  // password stay as they are.
  return GerarPFX(ctx, senha);
}

namespace {

std::mutex gEngineMutex;
std::map<std::string, ENGINE *> gEngines;  // one engine per PKCS#11 module, for the whole process

std::string DiretorioEngines() {
  std::string t = OpenSSL_version(OPENSSL_ENGINES_DIR);
  auto a = t.find('"');
  // Takes the text between the first pair of quotes: ENGINESDIR: "/usr/lib/engines-3" gives
  // /usr/lib/engines-3. Without a pair the result is empty.
  auto b = a == std::string::npos ? a : t.find('"', a + 1);
  return b == std::string::npos ? "" : t.substr(a + 1, b - a - 1);
}

std::string ModuloPadrao() {
  for (const char *p : {"/usr/lib/x86_64-linux-gnu/p11-kit-proxy.so", "/usr/lib/aarch64-linux-gnu/p11-kit-proxy.so",
                        "/usr/lib/p11-kit-proxy.so"}) {
    std::error_code ec;
    if (fs::exists(p, ec)) return p;
  }
  // A bare name leaves the search to the system's library loader.
  return "p11-kit-proxy.so";
}

// The caller must hold gEngineMutex, as the map is read and changed here. An engine that fails to
// load is not remembered, so the next call tries again.
ENGINE *EnginePara(const std::string &modulo, std::string &erro) {
  auto it = gEngines.find(modulo);
  if (it != gEngines.end()) return it->second;
  ENGINE *e = ENGINE_by_id("dynamic");
  if (!e) {
    erro = "Engine dinâmica do OpenSSL indisponível";
    return nullptr;
  }
  std::string so = DiretorioEngines() + "/pkcs11.so";
  // Each module gets its own engine instance; the "pkcs11" id is kept off the global list.
  if (ENGINE_ctrl_cmd_string(e, "SO_PATH", so.c_str(), 0) != 1 || ENGINE_ctrl_cmd_string(e, "ID", "pkcs11", 0) != 1 ||
      ENGINE_ctrl_cmd_string(e, "LOAD", nullptr, 0) != 1 ||
      ENGINE_ctrl_cmd_string(e, "MODULE_PATH", modulo.c_str(), 0) != 1 || ENGINE_init(e) != 1) {
    erro = "Falha ao carregar a engine pkcs11 (" + so + "): " + ErrosOpenSSL();
    ENGINE_free(e);
    return nullptr;
  }
  // The map keeps the engine for later calls, so callers must not free it.
  gEngines[modulo] = e;
  return e;
}

}  // namespace

TResultadoPIN CarregarChaveToken(const std::string &uri, const std::string &modulo, const std::string &pin,
                                 evp_pkey_st *&key, std::string &erro) {
  key = nullptr;
  // Held over setting the PIN, loading the key and clearing the PIN, so that two threads can't mix
  // PINs on a shared engine.
  std::lock_guard<std::mutex> lock(gEngineMutex);
  // Old errors would otherwise end up in the text that is searched below to classify the failure.
  ERR_clear_error();
  ENGINE *e = EnginePara(modulo.empty() ? ModuloPadrao() : modulo, erro);
  if (!e) return TResultadoPIN::rpFalha;
  if (!pin.empty() && ENGINE_ctrl_cmd_string(e, "PIN", pin.c_str(), 0) != 1) {
    erro = ErrosOpenSSL();
    return TResultadoPIN::rpFalha;
  }
  // On success the caller owns the key and must free it with EVP_PKEY_free.
  key = ENGINE_load_private_key(e, uri.c_str(), nullptr, nullptr);
  // The PIN is not kept by the engine beyond this load.
  ENGINE_ctrl_cmd_string(e, "PIN", "", 0);
  if (key) return TResultadoPIN::rpOk;
  erro = ErrosOpenSSL();
  std::string m = Maiusculas(erro);
  // The outcome is read from the error text. The locked case is tested first because the later
  // "LOGIN" test is broad and could match the same text, reporting a blocked PIN as a wrong one.
  if (m.find("PIN_LOCKED") != std::string::npos || m.find("PIN LOCKED") != std::string::npos) return TResultadoPIN::rpPINBloqueado;
  if (m.find("PIN_INCORRECT") != std::string::npos || m.find("PIN INCORRECT") != std::string::npos ||
      m.find("LOGIN") != std::string::npos)
    return TResultadoPIN::rpPINErrado;
  return TResultadoPIN::rpFalha;
}

namespace {
TSeletorCertificado &Seletor() {
  // A local static is built on first use, so a selector can be set even while other static objects
  // are being initialised.
  static TSeletorCertificado s;
  return s;
}
}  // namespace

void DefinirSeletorCertificado(TSeletorCertificado seletor) { Seletor() = std::move(seletor); }
// Returns a reference to the shared selector, not a copy, so a later DefinirSeletorCertificado
// changes what it refers to. It is an empty selector until one is set.
const TSeletorCertificado &SeletorCertificado() { return Seletor(); }
