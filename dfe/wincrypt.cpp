// TDFeWinCrypt and TDFeCapicom: certificates from the store or PFX bytes, A3 PIN once per process, digests and
// RSA signatures in the order the Windows plug-in gives them.
#include "dfe/wincrypt.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "dfe/dfe_exception.h"
#include "dfe/openssl_crypt.h"
#include "dfe/openssl_support.h"
#include "dfe/ssl.h"
#include "platform/certificate_store.h"
#include "platform/exception.h"

namespace {

// The mask keeps the low 32 bits, so the text has exactly eight digits on platforms with 64-bit
// longs too: 10 gives "0000000A".
std::string Hexa8(unsigned long v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08lX", v & 0xFFFFFFFFUL);
  return buf;
}

// The enum value is the index, so the table must keep the order in which TSSLDgst declares its
// values.
std::string NomeDigest(TSSLDgst d) {
  static const char *nomes[] = {"dgstMD2", "dgstMD4", "dgstMD5", "dgstRMD160", "dgstSHA", "dgstSHA1", "dgstSHA256", "dgstSHA512"};
  return nomes[static_cast<int>(d)];
}

// The digest the plug-in offers; RIPEMD-160 is refused before anything else.
const EVP_MD *MapearDigest(TSSLDgst d, const std::string &classe) {
  const char *nome = nullptr;
  switch (d) {
    case TSSLDgst::dgstMD2: nome = "MD2"; break;
    case TSSLDgst::dgstMD4: nome = "MD4"; break;
    case TSSLDgst::dgstMD5: nome = "MD5"; break;
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1: nome = "SHA1"; break;
    case TSSLDgst::dgstSHA256: nome = "SHA256"; break;
    case TSSLDgst::dgstSHA512: nome = "SHA512"; break;
    case TSSLDgst::dgstRMD160: throw EVUDiDFeException("Digest " + NomeDigest(d) + " não suportado em " + classe);
  }
  // A digest that OpenSSL does not know comes back null and ends in the exception below. The error
  // queue is emptied so that a later FalhaCripto does not report an error left by this lookup.
  OpenSSLCarregarProvedores();
  const EVP_MD *md = EVP_get_digestbyname(nome);
  ERR_clear_error();
  if (!md) throw EVUDiDFeException("O Provedor de Criptografia não suporta o algoritmo: " + NomeDigest(d));
  return md;
}

// Call it straight after the OpenSSL call that failed: the code comes from the newest entry of the
// thread's error queue, which is then emptied. With nothing queued the message ends in $00000000.
[[noreturn]] void FalhaCripto(const std::string &msg) {
  unsigned long e = ERR_peek_last_error();
  ERR_clear_error();
  throw EVUDiDFeException(msg + " , erro: $" + Hexa8(e));
}

// Frees the digest context on each way out, exceptions included. Allocation can fail and leave c
// null.
struct MdCtx {
  EVP_MD_CTX *c = EVP_MD_CTX_new();
  ~MdCtx() { EVP_MD_CTX_free(c); }
};

// The stream from its start in blocks of 32768 bytes through one buffer.
template <typename Feed>
void LerBlocos(std::istream &in, Feed feed) {
  // A stream already read to its end carries fail bits that would make seekg fail, so they are
  // cleared first. This lets the same stream be hashed and then verified.
  in.clear();
  in.seekg(0);
  std::vector<char> buf(32768);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // A short last block sets the end and fail bits but still delivers bytes, so gcount decides
    // and not the stream state. 70000 bytes arrive as 32768, 32768 and 4464; an empty stream never
    // calls feed.
    std::streamsize n = in.gcount();
    if (n <= 0) break;
    feed(buf.data(), static_cast<std::size_t>(n));
  }
}

// Gives null for empty or unparsable bytes; otherwise the caller owns the X509 and must free it.
// d2i_X509 moves the pointer it is given, hence the local p.
X509 *CertDeDER(const std::string &der) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(der.data());
  return der.empty() ? nullptr : d2i_X509(nullptr, &p, static_cast<long>(der.size()));
}

// Because der starts null, i2d_X509 allocates the buffer itself, and it has to be released with
// OPENSSL_free. A failed encoding gives an empty string.
std::string DERDe(X509 *cert) {
  unsigned char *der = nullptr;
  int n = i2d_X509(cert, &der);
  std::string out(reinterpret_cast<char *>(der), static_cast<std::size_t>(n > 0 ? n : 0));
  OPENSSL_free(der);
  return out;
}

std::string DataTexto(double dias) {
  if (dias <= 0) return "";
  std::time_t t = static_cast<std::time_t>((dias - 25569.0) * 86400.0);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%d/%m/%Y", &tm);
  return buf;
}

}  // namespace

// One list for the whole process, shared by all instances: serials whose PIN step is done, each
// followed by a comma, as in "1A,2B,".
std::string &TDFeWinCrypt::SeriesComPIN() {
  static std::string series;
  return series;
}

TDFeWinCrypt::TDFeWinCrypt(TDFeSSL *ADFeSSL) : TDFeSSLCryptClass(ADFeSSL) { Clear(); }

TDFeWinCrypt::~TDFeWinCrypt() { TDFeWinCrypt::DescarregarCertificado(); }

std::string TDFeWinCrypt::Versao() {
  // Our layer's version in the four-part form of a file version.
  unsigned long n = OpenSSL_version_num();
  char buf[64];
  std::snprintf(buf, sizeof buf, "crypt32.dll %lu.%lu.%lu.0", (n >> 28) & 0xF, (n >> 20) & 0xFF, (n >> 4) & 0xFF);
  return buf;
}

// Does nothing while a store is open, so a changed store name or location takes effect only after
// FpStore has been reset. Platform exceptions are turned into the library's own type.
void TDFeWinCrypt::AbrirStore() {
  if (FpStore) return;
  auto local = FpDFeSSL->StoreLocation() == TSSLStoreLocation::slLocalMachine ? TCertificateStore::TLocal::Maquina
                                                                               : TCertificateStore::TLocal::Usuario;
  try {
    FpStore = std::make_unique<TCertificateStore>(TCertificateStore::Pasta(local, FpDFeSSL->StoreName()));
  } catch (const Exception &) {
    throw EVUDiDFeException("TDFeWinCrypt. Erro ao abrir StoreName: " + FpDFeSSL->StoreName() +
                            " Location: " + std::to_string(static_cast<int>(FpDFeSSL->StoreLocation())));
  }
}

// The pointer still belongs to FpCertContext and dies with the next load or unload.
void *TDFeWinCrypt::CertContextWinApi() {
  CarregarCertificadoSeNecessario();
  return FpCertContext.get();
}

// The result is kept until the certificate is unloaded. PFX bytes held by the facade are returned
// as they are; otherwise a PFX is built from the loaded certificate and key, under the current
// password.
std::string TDFeWinCrypt::CertPFXData() {
  if (FpPFXData.empty()) {
    CarregarCertificadoSeNecessario();
    if (!FpDFeSSL->DadosPFX().empty()) {
      FpPFXData = FpDFeSSL->DadosPFX();
    } else {
      // NoToken needs its own test because a token certificate also has a Key once AplicarPIN has
      // succeeded.
      if (!FpCertContext || !FpCertContext->Key || FpCertContext->NoToken)
        throw EVUDiDFeExceptionNoPrivateKey("Certificado não permite Exportar Chave Privada.");
      FpPFXData = GerarPFX(*FpCertContext, FpDFeSSL->Senha());
    }
  }
  return FpPFXData;
}

// The PFX is opened into a fresh context that replaces the current one only on success, so a throw
// leaves the loaded certificate as it was.
void TDFeWinCrypt::CarregarCertificadoDeDadosPFX() {
  auto ctx = std::make_unique<TContextoCertificado>();
  switch (AbrirPFX(FpDFeSSL->DadosPFX(), FpDFeSSL->Senha(), *ctx)) {
    case 1: throw EVUDiDFeException("PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
    case 2: throw EVUDiDFeException("PFXDataToCertContextWinApi: Senha informada está errada");
    case 3: throw EVUDiDFeException("PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
    default: break;
  }
  FpCertContext = std::move(ctx);
  FUriToken.clear();
  FModuloToken.clear();
}

void TDFeWinCrypt::CarregarCertificadoDeNumeroSerie() {
  AbrirStore();
  const std::string serie = FpDFeSSL->NumeroSerie();
  auto entrada = FpStore->Localizar(serie);
  // The entry found is accepted only if its serial equals the requested one exactly.
  if (!entrada || entrada->NumeroSerie != serie)
    throw EVUDiDFeException("Certificado Série: \"" + serie + "\", não encontrado!");
  auto ctx = std::make_unique<TContextoCertificado>();
  // For a token only the certificate is taken from the store; the key is fetched later by
  // AplicarPIN, using the URI and module kept here. Other entries bring certificate and key
  // together in a PFX.
  if (entrada->Token) {
    ctx->Cert = CertDeDER(entrada->DER);
    ctx->NoToken = true;
    FUriToken = entrada->UriToken;
    FModuloToken = entrada->ModuloToken;
  } else {
    std::string pfx, senha;
    FpStore->LerPFX(serie, pfx, senha);
    if (AbrirPFX(pfx, senha, *ctx) != 0) throw EVUDiDFeException("Certificado Série: \"" + serie + "\", não encontrado!");
  }
  if (!ctx->Cert) throw EVUDiDFeException("Certificado Série: \"" + serie + "\", não encontrado!");
  FpCertContext = std::move(ctx);
}

void TDFeWinCrypt::PreencherDados(TDadosCertificado &dados, bool comTipo) {
  dados.Clear();
  if (!FpCertContext || !FpCertContext->Cert) return;
  PreencherDadosCertificadoX509(FpCertContext->Cert, dados);
  if (comTipo) {
    // The token test comes first, since a token certificate may hold a Key as well. With neither
    // token nor key the type stays as Clear left it.
    if (FpCertContext->NoToken)
      dados.SetTipo(TSSLTipoCertificado::tpcA3);
    else if (FpCertContext->Key)
      dados.SetTipo(TSSLTipoCertificado::tpcA1);
  }
}

// Needs a loaded FpCertContext. On success the new key replaces the old one, which is freed; in
// the rpFalha case it returns with Key unchanged, so callers must test Key afterwards.
void TDFeWinCrypt::AplicarPIN(const std::string &pin) {
  EVP_PKEY *key = nullptr;
  std::string erro;
  switch (CarregarChaveToken(FUriToken, FModuloToken, pin, key, erro)) {
    case TResultadoPIN::rpOk:
      EVP_PKEY_free(FpCertContext->Key);
      FpCertContext->Key = key;
      return;
    case TResultadoPIN::rpPINErrado:
      throw EVUDiDFeException("O cartão não pode ser acessado porque o PIN errado foi apresentado.");
    case TResultadoPIN::rpPINBloqueado:
      throw EVUDiDFeException(
          "O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN foi atingido");
    case TResultadoPIN::rpFalha:
      // Not strict: the key is looked for again when it is needed.
      return;
  }
}

void TDFeWinCrypt::LerDadosCertificado() {
  if (!FpCertContext || !FpCertContext->Cert) throw EVUDiDFeException("Certificado Digital não Carregado!");
  PreencherDados(FpDadosCertificado, true);
  FpCertificadoLido = true;
  const std::string senha = FpDFeSSL->Senha();
  const std::string serie = FpDadosCertificado.NumeroSerie();
  // The PIN is applied here only for an A3 certificate with a password whose serial is not yet
  // listed. Another instance loading the same serial skips this step and gets its key on demand in
  // ChavePrivada or CalcHash.
  if (FpDadosCertificado.Tipo() == TSSLTipoCertificado::tpcA3 && !senha.empty() &&
      SeriesComPIN().find(serie + ",") == std::string::npos) {
    try {
      AplicarPIN(senha);
    } catch (const EVUDiDFeException &) {
      // A wrong PIN must not be tried again: the password goes, and with it the certificate.
      FpDFeSSL->SetSenha("");
      throw;
    }
    // Reached only when AplicarPIN did not throw, so a wrong or blocked PIN is not recorded as
    // done.
    SeriesComPIN() += serie + ",";
  }
}

std::string TDFeWinCrypt::EscolherNaStore(const std::string &titulo, const std::string &texto) {
  AbrirStore();
  auto entradas = FpStore->Listar();
  std::vector<TLinhaSeletor> linhas;
  for (const auto &e : entradas) {
    X509 *c = CertDeDER(e.DER);
    TDadosCertificado d;
    if (c) PreencherDadosCertificadoX509(c, d);
    X509_free(c);
    // A certificate that cannot be decoded still gets a row: linhas and entradas must stay
    // parallel, because the selector answers with a row index.
    linhas.push_back({d.RazaoSocial().empty() ? d.SubjectName() : d.RazaoSocial(), d.Certificadora(), e.NumeroSerie,
                      DataTexto(d.DataVenc())});
  }
  const auto &seletor = SeletorCertificado();
  if (!seletor) throw EVUDiDFeException("Janela de seleção de Certificados não disponível");
  int i = seletor(titulo, texto, linhas);
  // An index outside the list, such as -1, counts as no choice and gives an empty serial.
  return i >= 0 && static_cast<std::size_t>(i) < entradas.size() ? entradas[static_cast<std::size_t>(i)].NumeroSerie : "";
}

std::string TDFeWinCrypt::SelecionarCertificado() {
  DescarregarCertificado();
  std::string serie = EscolherNaStore("Selecione um Certificado", "Selecione o Certificado que deseja utilizar:");
  DescarregarCertificado();
  // The facade sets the serial and loads the certificate.
  return serie;
}

void TDFeWinCrypt::LerCertificadosStore() {
  FpListaCertificados.Clear();
  // Must be read before AbrirStore. The guard below closes the store on leaving, even by
  // exception, but only if this method opened it.
  bool aberta = static_cast<bool>(FpStore);
  struct Fechar {
    TDFeWinCrypt *c;
    bool aberta;
    ~Fechar() {
      if (!aberta) c->FpStore.reset();
    }
  } fechar{this, aberta};
  AbrirStore();
  for (const auto &e : FpStore->Listar()) {
    TDadosCertificado *d = FpListaCertificados.New();
    X509 *c = CertDeDER(e.DER);
    if (c) PreencherDadosCertificadoX509(c, *d);
    X509_free(c);
  }
}

// Loads a certificate without a private key, so no type is set. The previous certificate is
// already gone when this returns false for bad Base64, bytes that are no certificate, or an empty
// subject name.
bool TDFeWinCrypt::CarregarCertificadoPublico(const std::string &DadosX509Base64) {
  DescarregarCertificado();
  std::string der;
  if (!DecodeBase64(DadosX509Base64, der)) return false;
  AbrirStore();
  auto ctx = std::make_unique<TContextoCertificado>();
  ctx->Cert = CertDeDER(der);
  ERR_clear_error();
  if (!ctx->Cert) return false;
  FpCertContext = std::move(ctx);
  PreencherDados(FpDadosCertificado, false);
  return !FpDadosCertificado.SubjectName().empty();
}

void TDFeWinCrypt::DescarregarCertificado() {
  // The serial is copied before the base class unloads. Taking it off the shared list makes the
  // next load apply the PIN again: "1A,2B,1A," without "1A," leaves "2B,".
  std::string serie = FpDadosCertificado.NumeroSerie();
  auto &series = SeriesComPIN();
  if (!serie.empty() && series.find(serie + ",") != std::string::npos) {
    std::string marca = serie + ",";
    for (auto p = series.find(marca); p != std::string::npos; p = series.find(marca)) series.erase(p, marca.size());
  }
  FpCertContext.reset();
  FpStore.reset();
  FpPFXData.clear();
  FUriToken.clear();
  FModuloToken.clear();
  TDFeSSLCryptClass::DescarregarCertificado();
}

// The key remains owned by FpCertContext. The result is null when no certificate is loaded, and
// also when the token's key could not be reached.
evp_pkey_st *TDFeWinCrypt::ChavePrivada() {
  CarregarCertificadoSeNecessario();
  if (!FpCertContext) return nullptr;
  if (!FpCertContext->Key && EhToken()) AplicarPIN(FpDFeSSL->Senha());
  return FpCertContext->Key;
}

// Returns raw bytes, neither hex nor Base64. The digest is mapped first, so an unsupported one
// fails before a certificate is loaded or a PIN used.
std::string TDFeWinCrypt::CalcHash(std::istream &AStream, TSSLDgst Digest, bool Assina) {
  const EVP_MD *md = MapearDigest(Digest, ClassName());
  MdCtx ctx;
  if (!ctx.c) FalhaCripto("CryptAcquireContext");
  if (Assina) {
    CarregarCertificadoSeNecessario();
    if (!FpCertContext || !FpCertContext->Cert) throw EVUDiDFeException("Certificado não pode ser carregado po MS CryptoAPI");
    if (!FpCertContext->Key && EhToken()) AplicarPIN(FpDFeSSL->Senha());
    // Also reached for a token when AplicarPIN returned without a key.
    if (!FpCertContext->Key) throw EVUDiDFeException("O recipiente da chave não pôde ser aberto");
    if (EVP_DigestSignInit(ctx.c, nullptr, md, nullptr, FpCertContext->Key) != 1) FalhaCripto("CryptCreateHash");
    LerBlocos(AStream, [&](const char *p, std::size_t n) { EVP_DigestSignUpdate(ctx.c, p, n); });
    // The first call, with a null buffer, only asks for the largest size; the second signs and
    // sets the true length, to which the string is then cut.
    std::size_t len = 0;
    if (EVP_DigestSignFinal(ctx.c, nullptr, &len) != 1) FalhaCripto("CryptSignHash");
    std::string sig(len, '\0');
    if (EVP_DigestSignFinal(ctx.c, reinterpret_cast<unsigned char *>(sig.data()), &len) != 1) FalhaCripto("CryptSignHash");
    sig.resize(len);
    // The platform trims trailing zero bytes of its little-endian form above 256 bytes: leading ones here.
    std::size_t zeros = 0;
    while (sig.size() - zeros > 256 && sig[zeros] == '\0') ++zeros;
    // A 512-byte signature starting with two zero bytes leaves as 510 bytes, while one of 256
    // bytes is untouched. ValidarHash undoes this, so both must change together.
    return sig.substr(zeros);
  }
  if (EVP_DigestInit_ex(ctx.c, md, nullptr) != 1) FalhaCripto("CryptCreateHash");
  LerBlocos(AStream, [&](const char *p, std::size_t n) { EVP_DigestUpdate(ctx.c, p, n); });
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx.c, out, &n) != 1) FalhaCripto("CryptGetHashParam");
  return std::string(reinterpret_cast<char *>(out), n);
}

bool TDFeWinCrypt::ValidarHash(std::istream &AStream, TSSLDgst Digest, const std::string &Hash, bool Assinado) {
  const EVP_MD *md = MapearDigest(Digest, ClassName());
  if (Assinado) {
    if (!FpCertContext) CarregarCertificado();
    // The key is borrowed from the certificate and must not be freed here.
    EVP_PKEY *pub = X509_get0_pubkey(FpCertContext->Cert);
    if (!pub) FalhaCripto("CryptImportPublicKeyInfo");
    MdCtx ctx;
    if (EVP_DigestVerifyInit(ctx.c, nullptr, md, nullptr, pub) != 1) FalhaCripto("CryptCreateHash");
    LerBlocos(AStream, [&](const char *p, std::size_t n) { EVP_DigestVerifyUpdate(ctx.c, p, n); });
    // A signature shortened above 256 bytes gets its leading zeros back.
    std::string sig = Hash;
    std::size_t tamanho = static_cast<std::size_t>(EVP_PKEY_get_size(pub));
    // Padding goes in front up to the key's size: 510 bytes under a 4096-bit key get two zeros and
    // are 512 again.
    if (sig.size() < tamanho) sig.insert(0, tamanho - sig.size(), '\0');
    // Only 1 means a match; a mismatch and a malformed signature both give false rather than an
    // exception.
    bool ok = EVP_DigestVerifyFinal(ctx.c, reinterpret_cast<const unsigned char *>(sig.data()), sig.size()) == 1;
    ERR_clear_error();
    return ok;
  }
  std::string digest = CalcHash(AStream, Digest, false);
  // Unsigned digests are accepted where they occur within the given bytes.
  return Hash.find(digest) != std::string::npos;
}

// --- TDFeCapicom ---

TDFeCapicom::TDFeCapicom(TDFeSSL *ADFeSSL) : TDFeWinCrypt(ADFeSSL) {}

// The base destructor then runs its own unload as well, so unloading has to bear being done twice.
TDFeCapicom::~TDFeCapicom() { TDFeCapicom::DescarregarCertificado(); }

void TDFeCapicom::CarregarCertificadoDeArquivo() {
  // The facade forgets the file name once the bytes are read.
  const std::string arquivo = FpDFeSSL->ArquivoPFX();
  // After the base class has loaded the certificate, the file is read a second time to fill this
  // class's own DER copy and key flag, which LerDadosCertificado works from.
  TDFeWinCrypt::CarregarCertificadoDeArquivo();
  std::ifstream in(arquivo, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  TContextoCertificado ctx;
  if (AbrirPFX(bytes.str(), FpDFeSSL->Senha(), ctx) != 0)
    throw EVUDiDFeException("Erro ao carregar o Certificado do arquivo: " + arquivo);
  FCertificado = DERDe(ctx.Cert);
  FCertificadoComChave = ctx.Key != nullptr;
}

void TDFeCapicom::CarregarCertificadoDeNumeroSerie() {
  TDFeWinCrypt::CarregarCertificadoDeNumeroSerie();
  // The CAPICOM view of the same store.
  TCertificateStore *store = FpStore.get();
  if (auto e = store->Localizar(FpDFeSSL->NumeroSerie()); e && e->NumeroSerie == FpDFeSSL->NumeroSerie()) {
    FCertificado = e->DER;
    // Set without looking at the key, since a token entry has none loaded yet at this point.
    FCertificadoComChave = true;
  }
}

// Works from FCertificado instead of FpCertContext, so one of the two loaders above must have run.
// Unlike the base version it applies no PIN; a token's key is fetched when ChavePrivada or a
// signature first needs it.
void TDFeCapicom::LerDadosCertificado() {
  if (FCertificado.empty()) throw EVUDiDFeException("Certificado Digital não Carregado!");
  if (!FCertificadoComChave) throw EVUDiDFeException("Certificado sem Chave Privada");
  X509 *c = CertDeDER(FCertificado);
  if (!c) throw EVUDiDFeException("Certificado Digital não Carregado!");
  PreencherDadosCertificadoX509(c, FpDadosCertificado);
  X509_free(c);
  // This view gives neither thumbprint nor DER.
  FpDadosCertificado.SetThumbPrint("");
  FpDadosCertificado.SetDERBase64("");
  FpDadosCertificado.SetTipo(EhToken() ? TSSLTipoCertificado::tpcA3 : TSSLTipoCertificado::tpcA1);
  FpCertificadoLido = true;
  // The in-memory store is filled once per loaded certificate; DescarregarCertificado empties the
  // name so that the next one fills it again.
  if (FNomeCertStoreMem.empty()) {
    FNomeCertStoreMem = "VUDiStore";
    FCertStoreMem = {FCertificado};
  }
}

void TDFeCapicom::DescarregarCertificado() {
  TDFeWinCrypt::DescarregarCertificado();
  FCertificado.clear();
  FCertificadoComChave = false;
  FNomeCertStoreMem.clear();
  FCertStoreMem.clear();
}

// Unlike the base version it leaves the loaded certificate in place and closes only the store. An
// empty result means nothing was chosen.
std::string TDFeCapicom::SelecionarCertificado() {
  std::string serie = EscolherNaStore("Certificado(s) Digital(is) disponível(is)",
                                      "Selecione o Certificado Digital para uso no aplicativo");
  FpStore.reset();
  return serie;
}
