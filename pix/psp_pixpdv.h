// PixPDV gateway: Basic credentials CNPJ:Token, a signed body ("Json-Hash"), and its own QR, balance and statement calls.
#pragma once

#include "pix/pix_cd.h"
#include "pix/schemas_pixpdv.h"

class TVUDiPSPPixPDV : public TVUDiPSP {
 public:
  TVUDiPSPPixPDV() = default;
  std::string ClassName() const override { return "TVUDiPSPPixPDV"; }

  // The gateway's host (production and homologation share it); a setting, so tests point it at loopback.
  std::string Host = "https://pixpdv.com.br";
  std::string CNPJ;
  std::string Token;
  using TVUDiPSP::ClientSecret;

  TPixPDVError Error;
  TPixPDVStatusTokenDados StatusTokenDados;
  TPixPDVQrGerado QrGerado;
  TPixPDVQrStatus QrStatus;
  TPixPDVQrRefund QrRefund;
  TPixPDVQrResumo QrResumo;
  TPixPDVSaldo Saldo;
  TPixPDVRetirada Retirada;
  TPixPDVExtrato Extrato;
  TPixPDVQrDinamico QrDinamico;
  TPixPDVQrCobranca QrCobranca;

  void Clear() override;
  void PostStatusToken();
  void PostQrDinamico();
  void PostQrCobranca();
  void PostQrRefund(const std::string &aQrCodeId);
  void PostQrSimulaPagar(const std::string &aQrCodeId);
  void PostRetirada(Currency aValor);
  void GetQrStatus(const std::string &aQRCodeId);
  void GetQrResumo(TDateTime inicio, TDateTime fim, TVUDiPSPPIXPDVTipoData tipo);
  void GetSaldo();
  void GetExtrato(TDateTime inicio, TDateTime fim);

 protected:
  std::string ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente) override;
  void ConfigurarHeaders(const std::string &AMethod, const std::string &AURL) override;
  void ConfigurarAutenticacao(const std::string &AMethod, const std::string &AEndPoint) override;
  std::vector<std::string> Segredos() const override;

 private:
  void Chamar(const std::string &method, const std::string &path, const std::string *body, TVUDiPIXSchema &resposta,
              const TVUDiQueryParams &query = {}, bool mimeSemCorpo = false);
};

// Lower-case hexadecimal HMAC-SHA256 of the bytes under the key.
std::string HMACSHA256Hex(const std::string &chave, const std::string &dados);
