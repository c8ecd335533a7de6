// The HTTPS plug-in over libcurl and OpenSSL, with the client certificate taken from the PFX bytes.
#pragma once

#include <atomic>
#include <string>

#include "dfe/https_class.h"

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
  std::string FLastErrorMsg;
  std::string FSocketErro;
  std::atomic<bool> FAbortar{false};
};
