// Secrets of the settings files kept encrypted under a per-user key that lives outside those files.
#include "platform/protected_secrets.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/exception.h"

namespace fs = std::filesystem;

namespace {

// Seals settings values with AES-256-GCM and opens them again. ProtectSecret gets the key from
// LoadKey, encrypts under a fresh nonce and stores the marker plus Base64 text; UnprotectSecret
// takes the same steps backwards. The marker is also authenticated by the cipher, so both
// directions must feed it in before the data. The key is not cached: each sealing or opening reads
// its file again.
constexpr std::string_view Marker = "@PDV1:";
// A sealed value is nonce, cipher text, tag, in that order. A 10-byte secret takes 12 + 10 + 16 =
// 38 bytes, 52 characters in Base64 and 58 with the marker.
constexpr size_t KeySize = 32, NonceSize = 12, TagSize = 16;

// A variable that is set but empty counts as unset. Pointing these variables at another file
// selects another key, under which values sealed earlier no longer open.
fs::path KeyFile() {
  if (const char *env = std::getenv("PDV_SECRET_KEY_FILE"); env && *env) return env;
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return fs::path(xdg) / "pdv" / "secret.key";
  const char *home = std::getenv("HOME");
  if (!home || !*home) throw Exception("Pasta do usuário desconhecida: não há onde guardar a chave de proteção");
  return fs::path(home) / ".config" / "pdv" / "secret.key";
}

bool ReadKey(const fs::path &file, std::string &key) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file lets LoadKey create a key. Any other failure raises, since replacing an
    // existing key would make the values sealed under it unreadable.
    if (errno == ENOENT) return false;
    throw Exception("Não foi possível ler a chave de proteção " + file.string());
  }
  // The extra byte exposes a file that is too long: it reads as 33 bytes and is rejected instead
  // of being cut to 32.
  key.assign(KeySize + 1, '\0');
  size_t got = 0;
  ssize_t n;
  while (got < key.size() && (n = ::read(fd, key.data() + got, key.size() - got)) > 0) got += static_cast<size_t>(n);
  ::close(fd);
  if (got != KeySize) throw Exception("Chave de proteção inválida: " + file.string());
  key.resize(KeySize);
  return true;
}

// The key, made on first use. It is written to a file of its own and linked
// into place, so two tills starting together agree on one key.
std::string LoadKey() {
  const fs::path file = KeyFile();
  std::string key;
  if (ReadKey(file, key)) return key;

  std::error_code error;
  if (file.has_parent_path() && !fs::exists(file.parent_path(), error)) {
    fs::create_directories(file.parent_path(), error);
    // Only a folder created here is narrowed to its owner; an existing one keeps its permissions.
    if (!error) fs::permissions(file.parent_path(), fs::perms::owner_all, error);
  }
  key.assign(KeySize, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), KeySize) != 1)
    throw Exception("Não foi possível gerar a chave de proteção");
  // The process id keeps two starting processes on separate files, and the shared folder keeps the
  // link below within one file system.
  const fs::path temp = file.string() + ".new" + std::to_string(::getpid());
  // O_EXCL refuses a leftover file of that name, and mode 0600 applies from creation, so the key
  // is at no moment readable by other users.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool written = fd >= 0 && ::write(fd, key.data(), KeySize) == static_cast<ssize_t>(KeySize);
  if (fd >= 0) written = ::close(fd) == 0 && written;
  // link fails when the target exists, where rename would overwrite another process's key. The key
  // file also appears complete, never half written.
  const bool linked = written && ::link(temp.c_str(), file.c_str()) == 0;
  // Saved at once because unlink may change errno.
  const int linkError = errno;
  ::unlink(temp.c_str());
  if (linked) return key;
  // The process that lost the race drops its own key and uses the one already in place.
  if (written && linkError == EEXIST && ReadKey(file, key)) return key;  // another process made it first
  throw Exception("Não foi possível criar a chave de proteção " + file.string());
}

const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  size_t i = 0;
  // Three bytes make 24 bits, written as four groups of 6: "Man" gives "TWFu".
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += Alphabet[(v >> s) & 63];
  }
  // One leftover byte gives two characters and "==", two give three and "=": "M" becomes "TQ==",
  // "Ma" becomes "TWE=".
  if (i < bytes.size()) {
    uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += Alphabet[(v >> 18) & 63];
    out += Alphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? Alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool Base64Decode(std::string_view text, std::string &out) {
  if (text.size() % 4) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t v = 0;
    int pad = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      int d;
      // Padding is accepted only in the last two places of the final group; once it has begun, any
      // other character is refused.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++pad;
        d = 0;
      } else if (pad) {
        return false;
      } else if (const char *p = c ? std::strchr(Alphabet, c) : nullptr) {
        // strchr also finds the terminating zero of Alphabet, which would yield 64, hence the test
        // of `c` before the call.
        d = static_cast<int>(p - Alphabet);
      } else {
        return false;
      }
      v = (v << 6) | static_cast<uint32_t>(d);
    }
    // For "TQ==", v is 0x4D0000: the top byte is "M", and two pads suppress the other two.
    out += static_cast<char>(v >> 16);
    if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(v & 0xFF);
  }
  return true;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char *Bytes(std::string_view s) { return reinterpret_cast<const unsigned char *>(s.data()); }

}  // namespace

bool IsProtectedSecret(std::string_view stored) { return stored.substr(0, Marker.size()) == Marker; }

std::string ProtectSecret(std::string_view clear) {
  // Returns before LoadKey, so an empty secret creates no key file.
  if (clear.empty()) return {};
  const std::string key = LoadKey();
  std::string sealed(NonceSize + clear.size() + TagSize, '\0');
  auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
  // GCM must not repeat a nonce under one key; a new one each time also makes equal secrets look
  // different when stored.
  if (RAND_bytes(nonce, NonceSize) != 1) throw Exception("Não foi possível proteger o valor");
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0, total = 0;
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), nonce) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &len, Bytes(Marker), static_cast<int>(Marker.size())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nonce + NonceSize, &len, Bytes(clear), static_cast<int>(clear.size())) == 1;
  // GCM cipher text is as long as the clear text, so the tag fits directly after it.
  total = len;
  ok = ok && EVP_EncryptFinal_ex(ctx.get(), nonce + NonceSize + total, &len) == 1;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, nonce + NonceSize + clear.size()) == 1;
  if (!ok) throw Exception("Não foi possível proteger o valor");
  return std::string(Marker) + Base64Encode(sealed);
}

std::string UnprotectSecret(std::string_view stored) {
  if (!IsProtectedSecret(stored)) return std::string(stored);
  std::string sealed;
  // The minimum of 28 bytes keeps the unsigned subtraction for `size` from wrapping; exactly 28
  // would be an empty text.
  if (!Base64Decode(stored.substr(Marker.size()), sealed) || sealed.size() < NonceSize + TagSize)
    throw Exception("Valor protegido inválido");
  const std::string key = LoadKey();
  const size_t size = sealed.size() - NonceSize - TagSize;
  std::string clear(size, '\0');
  auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
  auto *out = reinterpret_cast<unsigned char *>(clear.data());
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), nonce) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, Bytes(Marker), static_cast<int>(Marker.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), out, &len, nonce + NonceSize, static_cast<int>(size)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, nonce + NonceSize + size) == 1;
  // The tag is checked here, so `clear` holds unverified bytes until this succeeds and must not be
  // used earlier.
  ok = ok && EVP_DecryptFinal_ex(ctx.get(), out + len, &len) == 1;
  if (!ok) throw Exception("Valor protegido alterado ou gravado por outro usuário: não foi possível decifrá-lo");
  return clear;
}
