// The demo shop's program folder at first start: value files, demonstration certificate, fiscal settings.
#include "data/demo_shop.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <fstream>

#include "platform/certificate_store.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/protected_secrets.h"
#include "support/test_paths.h"

namespace {

// Binary mode keeps every byte as stored, which both the PFX and the exact comparison of the
// settings need. A file that can't be opened gives an empty string.
std::string Ler(const std::filesystem::path &caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Each test gets its own temporary program folder. The member is built before the constructor's
// body and destroyed after the destructor's, so the program folder is reset while the directory
// still exists.
class DemoShopTest : public ::testing::Test {
 protected:
  DemoShopTest() { SetProgramDir(dir.Path()); }
  ~DemoShopTest() override { SetProgramDir({}); }
  testsupport::TempDir dir;
};

TEST_F(DemoShopTest, WritesHomologationSettingsWithADemonstrationCertificateAndProtectedSecrets) {
  // Written before the preparation runs, so the test can show that it survives and is also copied
  // into the settings as the printer port.
  WriteValueFile("Print1.txt", "TCP:127.0.0.1:9100");
  ASSERT_TRUE(PrepararPastaDemonstracao());
  EXPECT_EQ(ReadValueFile("EAN.txt"), "2CCCC0TTTTTTDV");
  EXPECT_EQ(ReadValueFile("Qtd.txt"), "2");
  EXPECT_EQ(ReadValueFile("Cli.txt"), "CONSUMIDOR");
  EXPECT_EQ(ReadValueFile("Print1.txt"), "TCP:127.0.0.1:9100") << "a port already set stays";

  // The raw text serves twice: to search for secrets in clear, and to prove at the end that a
  // second run changed nothing.
  const std::string texto = Ler(ChangeProgramExt("NFCE.ini"));
  const IniFile ini(ChangeProgramExt("NFCE.ini"));
  EXPECT_EQ(ini.ReadInteger("WebService", "Ambiente", 0), 1) << "homologation";
  EXPECT_EQ(ini.ReadString("WebService", "UF"), "SP");
  EXPECT_EQ(ini.ReadString("WebService", "FormatoImpresso"), "Direta");
  EXPECT_EQ(ini.ReadString("WebService", "PortaImpresso"), "TCP:127.0.0.1:9100");
  EXPECT_EQ(ini.ReadString("Emitente", "CNPJ"), TEmitenteDemonstracao::CNPJ);
  EXPECT_FALSE(ini.ReadString("Geral", "IdToken").empty());
  for (const char *chave : {"Senha", "Token"}) {
    // The two keys live in different sections. The key is a char pointer, so it becomes a
    // std::string to compare text rather than addresses.
    const char *secao = std::string(chave) == "Senha" ? "Certificado" : "Geral";
    const std::string guardado = ini.ReadString(secao, chave);
    // Stops the test here if the value isn't in protected form, before it is handed to the
    // unprotecting call.
    ASSERT_TRUE(IsProtectedSecret(guardado)) << chave;
    const std::string claro = UnprotectSecret(guardado);
    EXPECT_GE(claro.size(), 16u) << chave;
    EXPECT_EQ(texto.find(claro), std::string::npos) << chave << " in clear";
  }

  // The PFX beside the program opens with the kept password and names the issuer and the demonstration.
  const std::filesystem::path pfx = ini.ReadString("Certificado", "Caminho");
  EXPECT_EQ(pfx, ProgramFile(CertificadoDemonstracao));
  TContextoCertificado ctx;
  // Zero means success; only then are the certificate and key in the context used below.
  ASSERT_EQ(AbrirPFX(Ler(pfx), UnprotectSecret(ini.ReadString("Certificado", "Senha")), ctx), 0);
  char linha[512];
  X509_NAME_oneline(X509_get_subject_name(ctx.Cert), linha, sizeof linha);
  const std::string sujeito = linha;
  // The colon is part of the search, so the CNPJ must follow a name, as in "NAME:CNPJ".
  EXPECT_NE(sujeito.find(std::string(":") + TEmitenteDemonstracao::CNPJ), std::string::npos) << sujeito;
  EXPECT_NE(sujeito.find("DEMONSTRA"), std::string::npos) << sujeito;
  EXPECT_EQ(X509_check_private_key(ctx.Cert, ctx.Key), 1);
  // The comparison gives a positive result for a time still to come, a negative one for a time
  // past and 0 on error, so an unreadable date fails both checks.
  EXPECT_GT(X509_cmp_current_time(X509_get0_notAfter(ctx.Cert)), 0) << "valid now";
  EXPECT_LT(X509_cmp_current_time(X509_get0_notBefore(ctx.Cert)), 0);

  // The shop's own settings, once there, are never replaced.
  EXPECT_FALSE(PrepararPastaDemonstracao());
  EXPECT_EQ(Ler(ChangeProgramExt("NFCE.ini")), texto);
}

}  // namespace
