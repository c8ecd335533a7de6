// The demo shop's files beside the program: value files, the demonstration certificate and the fiscal settings.
#include "data/demo_shop.h"

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>

#include "data/demo_database.h"
#include "platform/exception.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/protected_secrets.h"

namespace {

// Builds a self-signed certificate with OpenSSL and fills the demo's program folder with value
// files, that certificate and the INI settings pointing to it. PrepararPastaDemonstracao draws the
// password, passes it to GerarCertificadoDemonstracao for the PFX and stores it through
// ProtectSecret, so PFX and INI belong together. Missing value files are filled in on each call,
// while an existing NFCE.ini ends the work there. The OpenSSL handles sit in unique_ptr with their
// own free function as deleter, so a throw from Falhou releases them.
template <typename T, void (*Free)(T *)>
struct Liberar {
  void operator()(T *p) const { Free(p); }
};
using Chave = std::unique_ptr<EVP_PKEY, Liberar<EVP_PKEY, EVP_PKEY_free>>;
using Certificado = std::unique_ptr<X509, Liberar<X509, X509_free>>;
using Pkcs12 = std::unique_ptr<PKCS12, Liberar<PKCS12, PKCS12_free>>;

[[noreturn]] void Falhou(const char *etapa) {
  throw Exception(std::string("Não foi possível gerar o certificado de demonstração (") + etapa + ")");
}

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext
// stores a copy, so ext is freed on both paths; freeing null is harmless.
void Extensao(X509 *cert, int nid, const char *valor) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION *ext = X509V3_EXT_nconf_nid(nullptr, &ctx, nid, valor);
  if (!ext || !X509_add_ext(cert, ext, -1)) {
    X509_EXTENSION_free(ext);
    Falhou("extensões");
  }
  X509_EXTENSION_free(ext);
}

}  // namespace

// Fills in names, key and extensions before signing, because the signature covers them: a later
// change would invalidate it.
void GerarCertificadoDemonstracao(const std::filesystem::path &pfx, const std::string &cnpj,
                                  const std::string &razaoSocial, const std::string &senha) {
  Chave chave(EVP_RSA_gen(2048));
  if (!chave) Falhou("chave");
  Certificado cert(X509_new());
  // X.509 versions count from zero, so 2 means v3, the version that allows extensions.
  if (!cert || !X509_set_version(cert.get(), 2)) Falhou("certificado");
  unsigned char serie[16];
  if (RAND_bytes(serie, sizeof serie) != 1) Falhou("número de série");
  serie[0] &= 0x7F;  // a positive serial number
  // The bytes are read big-endian, so serie[0] is the top one: 0xFF there has become 0x7F. The
  // result is kept in a flag so that bn is freed before Falhou can throw.
  BIGNUM *bn = BN_bin2bn(serie, sizeof serie, nullptr);
  bool serieOk = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  if (!serieOk) Falhou("número de série");
  // Starting an hour back lets a machine whose clock runs slightly behind accept the certificate
  // at once.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  // 5 * 366 days is 1830 days, or 158112000 seconds, which fits a 32-bit long.
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 5L * 366 * 24 * 3600);
  // ICP-Brasil's shape: the company name and CNPJ in the common name, joined by ":".
  X509_NAME *nome = X509_get_subject_name(cert.get());
  const std::string cn = razaoSocial + ":" + cnpj;
  const std::pair<const char *, std::string> partes[] = {
      {"C", "BR"},
      {"O", razaoSocial},
      {"OU", "CERTIFICADO DE DEMONSTRAÇÃO - SEM VALOR FISCAL"},
      {"CN", cn}};
  // Each entry is appended as its own name component, so the array order is the order in the
  // subject. MBSTRING_UTF8 keeps the accented letters intact.
  for (const auto &[campo, valor] : partes)
    if (!X509_NAME_add_entry_by_txt(nome, campo, MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(valor.c_str()),
                                    -1, -1, 0))
      Falhou("nome");
  // An issuer equal to the subject is what makes the certificate self-issued.
  X509_set_issuer_name(cert.get(), nome);
  if (!X509_set_pubkey(cert.get(), chave.get())) Falhou("chave pública");
  Extensao(cert.get(), NID_basic_constraints, "critical,CA:FALSE");
  Extensao(cert.get(), NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment");
  Extensao(cert.get(), NID_ext_key_usage, "clientAuth,emailProtection");
  Extensao(cert.get(), NID_subject_alt_name, ("otherName:2.16.76.1.3.3;OCTETSTRING:" + cnpj).c_str());
  if (!X509_sign(cert.get(), chave.get(), EVP_sha256())) Falhou("assinatura");
  // The zeros leave the encryption algorithms and iteration counts to OpenSSL's defaults.
  Pkcs12 p12(PKCS12_create(senha.c_str(), "Certificado de demonstração", chave.get(), cert.get(), nullptr, 0, 0, 0,
                           0, 0));
  if (!p12) Falhou("PFX");
  // Starting from null makes i2d_PKCS12 allocate the buffer, which must then go back through
  // OPENSSL_free.
  unsigned char *der = nullptr;
  const int n = i2d_PKCS12(p12.get(), &der);
  if (n <= 0) Falhou("PFX");
  std::ofstream f(pfx, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char *>(der), n);
  OPENSSL_free(der);
  // Closing flushes the stream, so the test below also catches a write that fails only at that
  // point.
  f.close();
  if (!f) throw Exception("Não foi possível gravar " + pfx.string());
  // Replaces the whole mode: the owner reads and writes, group and others get nothing.
  std::filesystem::permissions(pfx, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace);
}

bool PrepararPastaDemonstracao() {
  // The mask of the demo's scale labels is the price label the demo's parameter expects; Qtd.txt the most
  // add-ons (and pizza halves) picked for one item.
  const std::pair<const char *, const char *> valores[] = {
      {"Cli.txt", "CONSUMIDOR"},    {"Print1.txt", ""},        {"Localcomanda2.txt", ""}, {"Localcomanda3.txt", ""},
      {"Localcomanda4.txt", ""},    {"Localcomanda6.txt", ""}, {"EAN.txt", "2CCCC0TTTTTTDV"}, {"Qtd.txt", "2"}};
  // Existing files are skipped, so values the shop has edited survive another call.
  for (const auto &[arquivo, valor] : valores)
    if (!FlagExists(arquivo)) WriteValueFile(arquivo, valor);

  const std::filesystem::path configuracao = ChangeProgramExt("NFCE.ini");
  if (std::filesystem::exists(configuracao)) return false;  // the shop's own fiscal settings stay as they are
  using E = TEmitenteDemonstracao;
  const std::filesystem::path pfx = ProgramFile(CertificadoDemonstracao);
  const std::string senha = RandomPassword(20).toStdString();
  // Comes before the INI is opened: if generation throws, no settings have been written here, and
  // the next call starts over with a new password.
  GerarCertificadoDemonstracao(pfx, E::CNPJ, E::RazaoSocial, senha);

  IniFile ini(configuracao, false);
  auto escrever = [&](const char *secao, const char *chave, const std::string &valor) {
    ini.WriteString(secao, chave, valor);
  };
  // OpenSSL for keys, TLS and HTTP; xmlsec for the signature.
  escrever("Certificado", "SSLLib", "1");
  escrever("Certificado", "CryptLib", "1");
  escrever("Certificado", "HttpLib", "3");
  escrever("Certificado", "XmlSignLib", "1");
  // Stored absolute so that finding the PFX does not depend on the current directory.
  escrever("Certificado", "Caminho", std::filesystem::absolute(pfx).string());
  escrever("Certificado", "Senha", ProtectSecret(senha));
  escrever("Geral", "FormaEmissao", "0");
  escrever("Geral", "ModeloDF", "1");
  escrever("Geral", "VersaoDF", "3");
  // A homologation CSC of the demo; the shop's own comes from its state's authority.
  escrever("Geral", "IdToken", "000001");
  escrever("Geral", "Token", ProtectSecret(RandomPassword(32).toUpper().toStdString()));
  // Online first: an authority out of reach sends the sale to offline contingency.
  escrever("Geral", "Offline", "0");
  escrever("WebService", "UF", E::UF);
  escrever("WebService", "Ambiente", "1");
  escrever("WebService", "Sincrono", "1");
  escrever("WebService", "FormatoImpresso", "Direta");
  // Read back rather than assumed empty: the loop above keeps a Print1.txt that already names a
  // printer.
  escrever("WebService", "PortaImpresso", ReadValueFile("Print1.txt"));
  const std::pair<const char *, const char *> emitente[] = {
      {"CNPJ", E::CNPJ},          {"IE", E::IE},          {"RazaoSocial", E::RazaoSocial},
      {"Fantasia", E::Fantasia},  {"Fone", "1133334444"}, {"CEP", "01001000"},
      {"Logradouro", "RUA EXEMPLO"}, {"Numero", "100"},   {"Complemento", ""},
      {"Bairro", "CENTRO"},       {"CodCidade", E::CodCidade}, {"Cidade", E::Cidade},
      {"UF", E::UF}};
  for (const auto &[chave, valor] : emitente) escrever("Emitente", chave, valor);
  // Runs after the last escrever, so the update covers the complete set of settings.
  ini.UpdateFile();
  return true;
}
