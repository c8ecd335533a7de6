// The certificate store that stands in for the system's: PFX files in a per-user folder and PKCS#11 tokens (A3).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct x509_st;
struct evp_pkey_st;

// A loaded certificate with its private key (may be null) and chain; owns them. The "certificate context"
// the transports and signers receive.
class TContextoCertificado {
 public:
  TContextoCertificado() = default;
  ~TContextoCertificado();
  TContextoCertificado(const TContextoCertificado &) = delete;
  TContextoCertificado &operator=(const TContextoCertificado &) = delete;

  x509_st *Cert = nullptr;
  evp_pkey_st *Key = nullptr;
  std::vector<x509_st *> Cadeia;
  bool NoToken = false;  // the key lives on a PKCS#11 token and cannot leave it
};

// One certificate of the store: A1 (PFX file) or A3 (token object).
struct TEntradaStore {
  std::string NumeroSerie;  // upper-case hexadecimal, most significant byte first
  std::string DER;          // the certificate
  bool Token = false;
  std::string UriToken;     // A3: PKCS#11 URI of the private key
  std::string ModuloToken;  // A3: the PKCS#11 module; empty: p11-kit's proxy
};

class TCertificateStore {
 public:
  enum class TLocal { Usuario, Maquina };

  // The folder of a named store: $PDV_CERT_STORE_DIR, else $XDG_DATA_HOME/pdv/certificados, else
  // ~/.local/share/pdv/certificados; then "usuario" or "maquina", then the store's name.
  static std::filesystem::path Pasta(TLocal local, const std::string &nome);

  // Opens (creating it with mode 0700) the store in the folder.
  explicit TCertificateStore(std::filesystem::path pasta);

  // Imports the PFX bytes; the password is kept protected beside them. Returns the serial number.
  // Raises Exception with "PFX inválido" or "Senha do PFX incorreta".
  std::string ImportarPFX(const std::string &pfx, const std::string &senha);
  // Registers an A3 certificate whose private key is on a token.
  std::string RegistrarToken(const std::string &derCertificado, const std::string &uriChave, const std::string &modulo = "");
  // Certificates in store order (by serial number).
  std::vector<TEntradaStore> Listar() const;
  std::optional<TEntradaStore> Localizar(const std::string &numeroSerie) const;
  bool Remover(const std::string &numeroSerie);

  // The PFX bytes and password of an A1 entry; false for tokens and unknown serials.
  bool LerPFX(const std::string &numeroSerie, std::string &pfx, std::string &senha) const;
  // A new PFX of an A1 entry protected by `senha`; raises Exception for tokens and unknown serials.
  std::string ExportarPFX(const std::string &numeroSerie, const std::string &senha) const;

  const std::filesystem::path &PastaStore() const { return FPasta; }

 private:
  std::filesystem::path FPasta;
};

// Opens PFX bytes: 0 ok, 1 not a PFX, 2 wrong password, 3 no certificate with a private key.
int AbrirPFX(const std::string &pfx, const std::string &senha, TContextoCertificado &ctx);
// A PFX of a certificate and key (with its chain), protected by the password.
std::string GerarPFX(const TContextoCertificado &ctx, const std::string &senha);
// The serial of a certificate as the store keeps it.
std::string SerieHexa(x509_st *cert);

// Result of logging in to a token for its private key.
enum class TResultadoPIN { rpOk, rpPINErrado, rpPINBloqueado, rpFalha };
// Loads the token key at `uri` with the PIN through OpenSSL's pkcs11 engine (module: the entry's, else
// p11-kit's proxy). `erro` gets the engine's text on failure.
TResultadoPIN CarregarChaveToken(const std::string &uri, const std::string &modulo, const std::string &pin,
                                 evp_pkey_st *&key, std::string &erro);

// The chooser window of the store, set by the program (its Qt form); tests set a scripted one.
struct TLinhaSeletor {
  std::string EmitidoPara, Emissor, NumeroSerie, Validade;
};
using TSeletorCertificado =
    std::function<int(const std::string &titulo, const std::string &texto, const std::vector<TLinhaSeletor> &linhas)>;
// Returns the index chosen, or -1 when the user cancels.
void DefinirSeletorCertificado(TSeletorCertificado seletor);
const TSeletorCertificado &SeletorCertificado();
