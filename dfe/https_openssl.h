// The HTTPS plug-in over libcurl and OpenSSL, with the client certificate taken from the PFX bytes.
#pragma once

#include <atomic>
#include <string>

#include "dfe/https_class.h"

class TOpenSSLPFX;

// The ICP-Brasil authorities the program ships beside itself, trusted with the system's when no bundle is set.
inline constexpr const char *ArquivoAutoridadesICPBrasil = "ICP-Brasil.pem";

class TDFeHttpOpenSSL : public TDFeSSLHttpClass {
 public:
  explicit TDFeHttpOpenSSL(TDFeSSL *ADFeSSL);
  ~TDFeHttpOpenSSL() override;

  std::string ClassName() const override { return "TDFeHttpOpenSSL"; }
  void PrepararConexao() override;
  std::string LastErrorDesc() const override;
  void Execute() override;
  void Abortar() override { FAbortar = true; }

  struct TRequisicao;

 private:
  TRequisicao *FReq = nullptr;  // the prepared request; owned
  // The client certificate opened from the PFX bytes, kept while the bytes and the password stay
  // the same: opening a PFX costs more than the whole exchange with the server.
  TOpenSSLPFX *FPFXAberto = nullptr;  // owned
  std::string FPFXBytes, FPFXSenha;    // the bytes; a SHA-256 of the password, never the password
  std::string FLastErrorMsg;
  std::string FSocketErro;
  std::atomic<bool> FAbortar{false};
};
