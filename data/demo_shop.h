// The demo shop's files beside the program: value files, the demonstration certificate and the fiscal settings.
#pragma once

#include <filesystem>
#include <string>

// The demonstration issuer: a test CNPJ and IE of São Paulo, for the homologation environment only.
struct TEmitenteDemonstracao {
  static constexpr const char *CNPJ = "11222333000181";
  static constexpr const char *IE = "111222330008";
  static constexpr const char *RazaoSocial = "LOJA DEMONSTRAÇÃO LTDA";
  static constexpr const char *Fantasia = "LOJA DEMONSTRAÇÃO";
  static constexpr const char *CodCidade = "3550308";
  static constexpr const char *Cidade = "São Paulo";
  static constexpr const char *UF = "SP";
};

// The file name of the demonstration certificate beside the program.
inline constexpr const char *CertificadoDemonstracao = "CertificadoDemonstracao.pfx";

// Writes a self-signed A1 certificate (PFX, RSA 2048) for `cnpj` protected by `senha`; its names say it is a
// demonstration certificate. Raises an Exception when OpenSSL fails or the file cannot be written.
void GerarCertificadoDemonstracao(const std::filesystem::path &pfx, const std::string &cnpj,
                                  const std::string &razaoSocial, const std::string &senha);

// The program folder of a demo shop just created: the value files the sale screen reads at start that are
// missing, and, when the folder has no NFC-e settings yet, the homologation settings with a new demonstration
// certificate, its password and the CSC kept protected. The DANFCe goes to the receipt printer of Print1.txt.
// True when the fiscal settings were written.
bool PrepararPastaDemonstracao();
