// TDFeOpenSSL: PKCS#12 import, certificate data, digests and RSA PKCS#1 v1.5 signatures.
#include "dfe/openssl_crypt.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <sstream>
#include <vector>

#include "dfe/dfe_exception.h"
#include "dfe/ssl.h"
#include "dfe/dfe_text.h"

namespace {

// Imports a PKCS#12 container through OpenSSL, fills the certificate data from it, and computes
// digests, signatures and their verification. ImportarPFX, or CarregarCertificadoPublico for a
// bare certificate, sets FCert and FPrivKey, which the object owns and LiberarChaves frees before
// new ones are taken. CalcHash and ValidarHash ask for the certificate when the key they need is
// not there yet. Streams are read from their start in blocks, and hashes and signatures are
// returned as raw bytes, not as hexadecimal or Base64 text.
std::string Hexa(const unsigned char *p, std::size_t n) {
  static const char *d = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += d[p[i] >> 4];
    out += d[p[i] & 15];
  }
  return out;
}

std::string NomeImpresso(X509_NAME *name) {
  BIO *bio = BIO_new(BIO_s_mem());
  X509_NAME_print_ex(bio, name, 0, XN_FLAG_SEP_CPLUS_SPC);
  char *data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  // The data still belongs to the BIO, so it is copied before the BIO is freed.
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return out;
}

// Returns the characters as encoded, such as "250131120000Z"; OpenSSLDataCertificado turns them
// into a date.
std::string TempoTexto(const ASN1_TIME *t) {
  if (!t) return "";
  return std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(t)), static_cast<std::size_t>(ASN1_STRING_length(t)));
}

// Other-name value of an ICP-Brasil OID (last arcs given) found in the extensions' raw bytes.
std::string ValorOutroNome(X509 *cert, unsigned char arco) {
  // The end of the OID is followed by A0, the DER tag of the wrapped value. Matching it too makes
  // a chance hit on the three OID bytes less likely.
  const unsigned char pattern[] = {0x01, 0x03, arco, 0xA0};
  for (int i = 0; i < X509_get_ext_count(cert); ++i) {
    ASN1_OCTET_STRING *data = X509_EXTENSION_get_data(X509_get_ext(cert, i));
    std::string raw(reinterpret_cast<const char *>(ASN1_STRING_get0_data(data)), static_cast<std::size_t>(ASN1_STRING_length(data)));
    auto pos = raw.find(std::string(reinterpret_cast<const char *>(pattern), 4));
    if (pos == std::string::npos || pos + 4 >= raw.size()) continue;
    std::size_t n = static_cast<unsigned char>(raw[pos + 4]);
    std::string value = raw.substr(pos + 5, n);
    // Tag 4 is an OCTET STRING, whose own tag and length are dropped. For A0 10 04 0E and 14
    // digits, the outer length 16 takes the header and the digits, and the inner length 14 leaves
    // the digits.
    if (value.size() > 1 && value[0] == 4) value = value.substr(2, static_cast<unsigned char>(value[1]));
    return value;
  }
  return "";
}

const EVP_MD *Digest(TSSLDgst dgst) {
  std::string name = SSLDgstToName(dgst);
  // The providers are loaded before the lookup, since a digest can only be found by name once it
  // is registered. The result belongs to OpenSSL and is not freed.
  OpenSSLCarregarProvedores();
  const EVP_MD *md = EVP_get_digestbyname(name.c_str());
  if (!md) throw EVUDiDFeException("Erro ao carregar Digest: " + name + "\r\n" + OpenSSLUltimoErro());
  return md;
}

struct MdCtxFree {
  void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};

template <typename Feed>
void LerBlocos(std::istream &in, Feed feed) {
  // A stream already read to its end has its state flags set, and the seek would fail without
  // clearing them first.
  in.clear();
  in.seekg(0);
  std::vector<char> buf(32768);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last block is usually short and puts the stream in a failed state, yet its bytes still
    // count; the loop ends only after they are fed.
    std::streamsize n = in.gcount();
    if (n <= 0) break;
    feed(buf.data(), static_cast<std::size_t>(n));
  }
}

}  // namespace

// Gives the date as days since 30 December 1899 with the time as fraction, in local time, or 0
// when the text cannot be read as a date.
double OpenSSLDataCertificado(const std::string &asn1Time, bool doisDigitosAno) {
  std::string d;
  for (char c : asn1Time)
    if (c >= '0' && c <= '9') d += c;
  std::time_t now = std::time(nullptr);
  std::tm lt{};
  localtime_r(&now, &lt);
  // A two-digit year gets the century of the current date: "250131120000Z" becomes 20250131120000,
  // the 14 digits the parts below are cut from.
  if (doisDigitosAno) d = std::to_string(lt.tm_year + 1900).substr(0, 2) + d;
  if (d.size() < 14) return 0;
  std::tm t{};
  t.tm_year = std::stoi(d.substr(0, 4)) - 1900;
  t.tm_mon = std::stoi(d.substr(4, 2)) - 1;
  t.tm_mday = std::stoi(d.substr(6, 2));
  t.tm_hour = std::stoi(d.substr(8, 2));
  t.tm_min = std::stoi(d.substr(10, 2));
  t.tm_sec = std::stoi(d.substr(12, 2));
  if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 || t.tm_min > 59 || t.tm_sec > 60)
    return 0;
  double secs = static_cast<double>(timegm(&t)) + static_cast<double>(lt.tm_gmtoff);
  // 25569 is the number of days from 30 December 1899 to 1 January 1970. Midnight UTC of 2 January
  // 1970 at an offset of -3 hours is 75600 seconds, which gives 25569.875.
  return secs / 86400.0 + 25569.0;
}

TDFeOpenSSL::TDFeOpenSSL(TDFeSSL *ADFeSSL) : TDFeSSLCryptClass(ADFeSSL) { Clear(); }

TDFeOpenSSL::~TDFeOpenSSL() { LiberarChaves(); }

// The OpenSSL free functions accept null, and the pointers are reset, so this can be called
// repeatedly and with nothing loaded.
void TDFeOpenSSL::LiberarChaves() {
  EVP_PKEY_free(FPrivKey);
  FPrivKey = nullptr;
  X509_free(FCert);
  FCert = nullptr;
}

void TDFeOpenSSL::Clear() {
  TDFeSSLCryptClass::Clear();
  // An empty FVersion makes OpenSSLOldVersion work out the version again. The key and certificate
  // are not released here.
  FVersion.clear();
  FOldVersion = false;
}

void TDFeOpenSSL::CarregarCertificadoDeDadosPFX() {
  std::string motivo;
  if (!ImportarPFX(FpDFeSSL->DadosPFX(), motivo))
    throw EVUDiDFeException("Erro ao ler informações do Certificado.\r\n" + motivo);
}

bool TDFeOpenSSL::ImportarPFX(const std::string &pfx, std::string &motivo) {
  // The old pair goes first, so a failed import leaves no certificate loaded instead of the
  // previous one.
  LiberarChaves();
  TOpenSSLPFX imp;
  if (!imp.Importar(pfx, FpDFeSSL->Senha())) {
    motivo = imp.Motivo;
    return false;
  }
  FCert = imp.Cert;
  FPrivKey = imp.Key;
  // Ownership has passed to this object; clearing the pointers keeps imp from holding the same key
  // and certificate.
  imp.Cert = nullptr;
  imp.Key = nullptr;
  PreencherDadosX509();
  return true;
}

void PreencherDadosCertificadoX509(x509_st *FCert, TDadosCertificado &FpDadosCertificado) {
  FpDadosCertificado.Clear();
  const ASN1_INTEGER *serial = X509_get0_serialNumber(FCert);
  FpDadosCertificado.SetNumeroSerie(Hexa(ASN1_STRING_get0_data(serial), static_cast<std::size_t>(ASN1_STRING_length(serial))));
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdLen = 0;
  X509_digest(FCert, EVP_get_digestbyname("sha1"), md, &mdLen);
  FpDadosCertificado.SetThumbPrint(Hexa(md, mdLen));
  FpDadosCertificado.SetSubjectName(NomeImpresso(X509_get_subject_name(FCert)));
  // The alternative-name values are read only if the setters above have left the CNPJ empty, so
  // the subject name has to be set before this test.
  if (FpDadosCertificado.CNPJ().empty()) {
    std::string cnpj = TrimDFe(ValorOutroNome(FCert, 0x03));
    if (!cnpj.empty()) {
      FpDadosCertificado.SetCNPJ(cnpj.substr(0, 14));
    } else {
      std::string pessoa = TrimDFe(ValorOutroNome(FCert, 0x01));
      // In the ICP-Brasil holder field the first eight characters are the birth date and the next
      // eleven the CPF, which is stored in the CNPJ's place.
      if (pessoa.size() > 8) FpDadosCertificado.SetCNPJ(pessoa.substr(8, 11));
    }
  }
  const ASN1_TIME *fim = X509_get0_notAfter(FCert);
  const ASN1_TIME *inicio = X509_get0_notBefore(FCert);
  // UTCTime carries a two-digit year and the other time type four digits, so the type decides how
  // the text is read. A missing date is stored as 0.
  FpDadosCertificado.SetDataVenc(fim ? OpenSSLDataCertificado(TempoTexto(fim), ASN1_STRING_type(fim) == V_ASN1_UTCTIME) : 0);
  FpDadosCertificado.SetDataInicioValidade(
      inicio ? OpenSSLDataCertificado(TempoTexto(inicio), ASN1_STRING_type(inicio) == V_ASN1_UTCTIME) : 0);
  FpDadosCertificado.SetIssuerName(NomeImpresso(X509_get_issuer_name(FCert)));
  unsigned char *der = nullptr;
  // With a null pointer passed in, OpenSSL allocates the buffer itself, so it has to be released
  // with OPENSSL_free.
  int derLen = i2d_X509(FCert, &der);
  if (derLen > 0) {
    FpDadosCertificado.SetDERBase64(EncodeBase64(std::string(reinterpret_cast<char *>(der), static_cast<std::size_t>(derLen))));
    OPENSSL_free(der);
  }
}

void TDFeOpenSSL::PreencherDadosX509() {
  PreencherDadosCertificadoX509(FCert, FpDadosCertificado);
  // The type is set last because filling the data begins by clearing it.
  FpDadosCertificado.SetTipo(TSSLTipoCertificado::tpcA1);
}

std::string TDFeOpenSSL::Versao() { return OpenSSLVersion(); }

std::string TDFeOpenSSL::OpenSSLVersion() {
  // Called for its side effect of filling FVersion; the text returned is OpenSSL's own
  // description.
  OpenSSLOldVersion();
  return OpenSSL_version(OPENSSL_VERSION);
}

bool TDFeOpenSSL::OpenSSLOldVersion() {
  if (FVersion.empty()) {
    unsigned long num = OpenSSL_version_num();
    if (num > 0) {
      char hex[32];
      std::snprintf(hex, sizeof hex, "%09lX", num);
      std::string h(hex);
      FVersion = h.substr(0, 2) + "." + h.substr(2, 2) + "." + h.substr(4, 2) + "." + h.substr(6, 3);
    } else {
      std::string text = OpenSSL_version(OPENSSL_VERSION);
      auto blank = text.find(' ');
      std::string rest = blank == std::string::npos ? "" : text.substr(blank + 1);
      FVersion = rest.substr(0, rest.find(' '));
    }
    // Part by part against 1.1.0.
    const int ref[3] = {1, 1, 0};
    std::istringstream parts(FVersion);
    std::string part;
    FOldVersion = false;
    for (int i = 0; i < 3 && std::getline(parts, part, '.'); ++i) {
      int v = 0;
      try { v = std::stoi(part, nullptr, 16); } catch (...) { v = 0; }
      // The first part that differs decides: 1.0.2 is old because 0 is below 1, 3.0 is not because
      // 3 is above 1, and 1.1.0 itself is not old.
      if (v != ref[i]) {
        FOldVersion = v < ref[i];
        break;
      }
    }
  }
  return FOldVersion;
}

std::string TDFeOpenSSL::CalcHash(std::istream &AStream, TSSLDgst Dgst, bool Assina) {
  // A certificate loaded without its private key also leads to a load here; if there is still no
  // key, signing raises.
  if (Assina && !FPrivKey) CarregarCertificado();
  if (Assina && !FPrivKey) throw EVUDiDFeExceptionNoPrivateKey("Certificado sem chave privada");
  const EVP_MD *md = Digest(Dgst);
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (Assina) {
    if (EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, FPrivKey) != 1)
      throw EVUDiDFeException("Erro ao assinar: " + OpenSSLUltimoErro());
    LerBlocos(AStream, [&](const char *p, std::size_t n) { EVP_DigestSignUpdate(ctx.get(), p, n); });
    std::size_t len = 0;
    // The first call only asks for the largest signature size. The second writes the signature and
    // sets the real length, to which the text is then cut.
    EVP_DigestSignFinal(ctx.get(), nullptr, &len);
    std::string sig(len, '\0');
    if (EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &len) != 1)
      throw EVUDiDFeException("Erro ao assinar: " + OpenSSLUltimoErro());
    sig.resize(len);
    return sig;
  }
  EVP_DigestInit_ex(ctx.get(), md, nullptr);
  LerBlocos(AStream, [&](const char *p, std::size_t n) { EVP_DigestUpdate(ctx.get(), p, n); });
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), out, &len);
  return std::string(reinterpret_cast<char *>(out), len);
}

bool TDFeOpenSSL::ValidarHash(std::istream &AStream, TSSLDgst Dgst, const std::string &Hash, bool Assinado) {
  if (Assinado && !FCert) CarregarCertificado();
  const EVP_MD *md = Digest(Dgst);
  if (Assinado) {
    // Verifying needs only the certificate, not the private key. The public key is borrowed from
    // FCert and must not be freed.
    EVP_PKEY *pub = X509_get0_pubkey(FCert);
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!pub || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, pub) != 1) return false;
    LerBlocos(AStream, [&](const char *p, std::size_t n) { EVP_DigestVerifyUpdate(ctx.get(), p, n); });
    // Only 1 means a match; a wrong signature and an OpenSSL error both come back as false.
    return EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char *>(Hash.data()), Hash.size()) == 1;
  }
  std::string digest = CalcHash(AStream, Dgst, false);
  return Hash.find(digest) != std::string::npos;
}

void TDFeOpenSSL::DescarregarCertificado() {
  LiberarChaves();
  TDFeSSLCryptClass::DescarregarCertificado();
}

bool TDFeOpenSSL::CarregarCertificadoPublico(const std::string &DadosX509Base64) {
  // Whatever was loaded is dropped first, so a false result leaves no certificate. On success
  // there is a certificate but no private key, which is enough for ValidarHash but not for
  // signing.
  DescarregarCertificado();
  std::string der;
  if (!DecodeBase64(DadosX509Base64, der) || der.empty()) return false;
  // d2i_X509 moves the pointer it is given, so it gets a separate one.
  const unsigned char *p = reinterpret_cast<const unsigned char *>(der.data());
  FCert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  if (!FCert) return false;
  PreencherDadosX509();
  return true;
}
