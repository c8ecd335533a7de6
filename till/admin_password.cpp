// The administrator password's hash (scrypt through OpenSSL's EVP_KDF) and its owner-only file.
#include "till/admin_password.h"

#include <QByteArray>
#include <QList>
#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/exception.h"
#include "platform/program_files.h"

namespace SenhaAdministrador {
namespace {

// Turns the administrator password into one line of text that can check it later without
// containing it, and keeps that line in a file. Definir writes the line and Confere reads it back;
// both go through Derivar, so a password matches when the same salt and costs yield the same 32
// bytes. The costs and the salt travel inside the line, so new cost values here affect new hashes
// while stored ones still verify. TamanhoChave is different: ConfereHash requires it, so changing
// it rejects every stored hash. Failing to set raises an Exception, whereas a malformed line just
// fails to match.
constexpr uint64_t CustoN = 1 << 15;
// scrypt needs about 128 * N * r bytes, so 32768 and 8 cost 32 MiB for each derivation.
constexpr uint32_t BlocoR = 8;
constexpr uint32_t ParalelismoP = 1;
constexpr size_t TamanhoSal = 16;
constexpr size_t TamanhoChave = 32;

bool Derivar(std::string_view senha, const QByteArray &sal, uint64_t n, uint32_t r, uint32_t p, QByteArray &chave) {
  EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "SCRYPT", nullptr);
  if (!kdf) return false;
  EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
  // The context keeps its own reference to the algorithm, so releasing ours here covers every path
  // below.
  EVP_KDF_free(kdf);
  if (!ctx) return false;
  // The array stores the addresses of n, r and p, not their values, so these by-value parameters
  // must stay alive until the derivation ends.
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, const_cast<char *>(senha.data()), senha.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char *>(sal.data()), size_t(sal.size())),
      OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_N, &n),
      OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_R, &r),
      OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_P, &p),
      OSSL_PARAM_construct_end()};
  chave.resize(TamanhoChave);
  bool ok = EVP_KDF_derive(ctx, reinterpret_cast<unsigned char *>(chave.data()), size_t(chave.size()), params) == 1;
  EVP_KDF_CTX_free(ctx);
  return ok;
}

}  // namespace

std::filesystem::path Arquivo() { return ProgramFile("SenhaAdministrador.dat"); }

std::string GerarHash(std::string_view senha) {
  QByteArray sal(TamanhoSal, '\0');
  // A fresh salt makes the same password give a different line each time. Failure may be 0 or
  // negative, hence the comparison with 1.
  if (RAND_bytes(reinterpret_cast<unsigned char *>(sal.data()), int(sal.size())) != 1)
    throw Exception("Não foi possível gerar a senha de administrador.");
  QByteArray chave;
  if (!Derivar(senha, sal, CustoN, BlocoR, ParalelismoP, chave))
    throw Exception("Não foi possível gerar a senha de administrador.");
  std::ostringstream s;
  s << "scrypt$" << CustoN << '$' << BlocoR << '$' << ParalelismoP << '$' << sal.toBase64().toStdString() << '$'
    << chave.toBase64().toStdString();
  return s.str();
}

bool ConfereHash(std::string_view hash, std::string_view senha) {
  // Base64 has no '$', so a good line always splits into six parts. Trimming drops the newline
  // that Definir adds.
  const QList<QByteArray> partes = QByteArray(hash.data(), qsizetype(hash.size())).trimmed().split('$');
  if (partes.size() != 6 || partes[0] != "scrypt") return false;
  bool okN = false, okR = false, okP = false;
  const uint64_t n = partes[1].toULongLong(&okN);
  const uint32_t r = partes[2].toUInt(&okR);
  const uint32_t p = partes[3].toUInt(&okP);
  // Bounds keep a tampered file from asking for gigabytes.
  if (!okN || !okR || !okP || n < 2 || n > (1u << 20) || (n & (n - 1)) != 0 || r < 1 || r > 32 || p < 1 || p > 16)
    return false;
  const QByteArray sal = QByteArray::fromBase64(partes[4]);
  const QByteArray esperado = QByteArray::fromBase64(partes[5]);
  // The length must be checked before the comparison below, which reads TamanhoChave bytes from
  // both sides.
  if (sal.isEmpty() || esperado.size() != qsizetype(TamanhoChave)) return false;
  QByteArray chave;
  if (!Derivar(senha, sal, n, r, p, chave)) return false;
  return CRYPTO_memcmp(chave.constData(), esperado.constData(), TamanhoChave) == 0;
}

bool Definida() {
  std::error_code erro;
  return std::filesystem::is_regular_file(Arquivo(), erro) && std::filesystem::file_size(Arquivo(), erro) > 0;
}

void Definir(const QString &senha) {
  if (senha.isEmpty()) throw Exception("A senha de administrador não pode ficar em branco.");
  const std::string linha = GerarHash(senha.toStdString()) + "\n";
  const std::filesystem::path destino = Arquivo();
  const std::filesystem::path temporario = destino.string() + ".tmp";
  // Created owner-only from the start, then moved over the old file in one step.
  int fd = ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw Exception("Não foi possível gravar a senha de administrador.");
  // The mode given to open counts only when it creates the file; fchmod also covers a leftover
  // temporary one. The fsync puts the content on disk before the rename exposes it.
  bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, linha.data(), linha.size()) == ssize_t(linha.size()) &&
            ::fsync(fd) == 0;
  // close comes first in the expression so that it runs even when a write has failed.
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temporario.c_str(), destino.c_str()) != 0) {
    ::unlink(temporario.c_str());
    throw Exception("Não foi possível gravar a senha de administrador.");
  }
}

bool Confere(const QString &senha) {
  if (senha.isEmpty() || !Definida()) return false;
  std::ifstream arquivo(Arquivo(), std::ios::binary);
  std::string hash;
  std::getline(arquivo, hash);
  return ConfereHash(hash, senha.toStdString());
}

}  // namespace SenhaAdministrador
