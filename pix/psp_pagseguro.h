// PagSeguro: JSON token request, client material only on its "secure" hosts, own TxIds, and the sandbox payment.
#pragma once

#include "pix/pix_cd.h"

// Declares the PagSeguro overrides for token, headers and authorization, and the sandbox payment
// call. The host names do more than route requests, since the header override looks for "secure"
// in the address to decide whether client material stays.
class TVUDiPSPPagSeguro : public TVUDiPSPCertificate {
 public:
  TVUDiPSPPagSeguro();
  std::string ClassName() const override { return "TVUDiPSPPagSeguro"; }

  struct THosts {
    std::string SecureAPI = "https://secure.api.pagseguro.com";
    std::string SecureSandbox = "https://secure.sandbox.api.pagseguro.com";
    std::string SandboxAPI = "https://sandbox.api.pagseguro.com";
  } Hosts;

  // Bearer token for the simulated payment, which is refused while this is empty.
  std::string TokenPay;

  void Autenticar() override;
  bool SimularPagamentoPIX(const std::string &aTxID);

 protected:
  std::string ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) override;
  void ConfigurarHeaders(const std::string &AMethod, const std::string &AURL) override;
  void ConfigurarAutenticacao(const std::string &AMethod, const std::string &AEndPoint) override;
  std::vector<std::string> Segredos() const override;
};
