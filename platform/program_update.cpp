// Signature check and file swap of the program update.
#include "platform/program_update.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <system_error>

#include "platform/exception.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/protected_secrets.h"

// Loads the update settings, verifies a detached signature over the new program's bytes and swaps
// the files by renaming. TrocarPrograma checks no signature itself, so AssinaturaConfere has to
// return true, with the key from ChavePublicaPem, before the swap is called. The key's protected
// form is tested before UnprotectSecret because that function returns unmarked text as it is.
TConfigAtualizacao LerConfigAtualizacao() {
  IniFile ini(ChangeProgramExt(".ini"));
  TConfigAtualizacao c;
  c.Url = ini.ReadString("Atualizacao", "URL");
  const std::string chave = ini.ReadString("Atualizacao", "ChavePublica");
  c.CA = ini.ReadString("Atualizacao", "CA");
  if (c.Url.empty()) throw Exception("Endereço de atualização não configurado (seção [Atualizacao], chave URL).");
  if (c.Url.rfind("https://", 0) != 0) throw Exception("O endereço de atualização deve ser HTTPS.");
  if (chave.empty() || !IsProtectedSecret(chave))
    throw Exception("Chave pública da atualização não configurada na forma protegida (seção [Atualizacao], chave "
                    "ChavePublica).");
  c.ChavePublicaPem = UnprotectSecret(chave);
  return c;
}

bool AssinaturaConfere(std::string_view dados, std::string_view assinatura, std::string_view chavePublicaPem) {
  // The BIO reads the caller's buffer without copying it, so the PEM text must outlive it.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(chavePublicaPem.data(), static_cast<int>(chavePublicaPem.size())), BIO_free);
  if (!bio) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                             EVP_PKEY_free);
  if (!chave) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  const int tipo = EVP_PKEY_base_id(chave.get());
  // Ed25519 and Ed448 hash internally and OpenSSL requires a null digest for them; other key types
  // use SHA-256.
  const EVP_MD *md = (tipo == EVP_PKEY_ED25519 || tipo == EVP_PKEY_ED448) ? nullptr : EVP_sha256();
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, chave.get()) != 1) return false;
  // A mismatch gives 0 and some errors a negative number, so only a comparison with 1 is a valid
  // test.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(assinatura.data()), assinatura.size(),
                          reinterpret_cast<const unsigned char *>(dados.data()), dados.size()) == 1;
}

std::filesystem::path NomeBackup(const std::filesystem::path &programa) {
  std::filesystem::path backup = programa;
  // Only the file name changes, so the backup stays in the program's folder; a name without
  // extension, "pdv", gives "pdvOLD".
  backup.replace_filename(programa.stem().string() + "OLD" + programa.extension().string());
  return backup;
}

void TrocarPrograma(const std::filesystem::path &programa, const std::filesystem::path &novo) {
  const std::filesystem::path backup = NomeBackup(programa);
  std::error_code erro;
  // A missing backup is no error, so a first update passes; on failure nothing has been moved yet.
  std::filesystem::remove(backup, erro);
  if (erro) throw Exception("Não foi possível apagar a cópia anterior " + backup.string() + ": " + erro.message());
  std::filesystem::rename(programa, backup, erro);
  if (erro) throw Exception("Não foi possível renomear o programa para " + backup.string() + ": " + erro.message());
  // A rename cannot cross file systems, so `novo` must be on the program's own; otherwise this
  // step fails and the backup is renamed back.
  std::filesystem::rename(novo, programa, erro);
  if (erro) {
    // A separate code keeps `erro` intact for the message, which reports why the swap failed.
    std::error_code volta;
    std::filesystem::rename(backup, programa, volta);
    throw Exception("Não foi possível colocar o novo programa no lugar: " + erro.message());
  }
  std::filesystem::permissions(programa,
                               std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                   std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add, erro);
}
