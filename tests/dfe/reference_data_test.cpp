// The reference data the build installs beside the program: found with no setting, as on a fresh machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dfe/dfe_util.h"
#include "dfe/https_openssl.h"
#include "dfe/ssl.h"
#include "dfe_test_component.h"
#include "platform/program_files.h"
#include "support/test_paths.h"

namespace {

// The test swaps the 8 characters "<tpAmb>2" for a bad value, so this text must keep that exact
// sequence, with no space or line break inside it.
const char *kNFCeStatus =
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>41</cUF>"
    "<xServ>STATUS</xServ></consStatServ>";

class ReferenceDataTest : public ::testing::Test {
 protected:
  // TearDown hands back an empty folder, so the build folder set here does not stay in force for
  // tests that run later in the same process.
  void SetUp() override { SetProgramDir(PDV_PROGRAM_BUILD_DIR); }
  void TearDown() override { SetProgramDir({}); }
};

TEST_F(ReferenceDataTest, TheDefaultSchemaFolderValidatesADocument) {
  TTesteNFe nfe;
  const std::string pasta = nfe.Configuracoes().Arquivos().PathSchemas();
  // Compared as paths, "Schemas/" still ends in an empty last element, so the folder returned must
  // end with a separator. The `pasta + f` below depends on that.
  EXPECT_EQ(std::filesystem::path(pasta), std::filesystem::path(PDV_PROGRAM_BUILD_DIR) / "Schemas/");
  double versao = 4.00;
  const std::string schema = nfe.LocalizarArquivoSchema("consStatServ", versao);
  ASSERT_FALSE(schema.empty()) << "no schema under " << pasta;
  for (const char *f : {"nfe_v4.00.xsd", "envEvento_v1.00.xsd", "consCad_v2.00.xsd", "inutNFe_v4.00.xsd"})
    EXPECT_TRUE(std::filesystem::exists(pasta + f)) << f;

  TDFeSSL &ssl = nfe.SSL();
  ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  std::string msg;
  EXPECT_TRUE(ssl.Validar(kNFCeStatus, schema, msg)) << msg;
  std::string errado = kNFCeStatus;
  // The 8 is the length of "<tpAmb>2". The message must name the failing element, not just report
  // a failure.
  errado.replace(errado.find("<tpAmb>2"), 8, "<tpAmb>7");
  EXPECT_FALSE(ssl.Validar(errado, schema, msg));
  EXPECT_NE(msg.find("tpAmb"), std::string::npos) << msg;

  // The services of an NF-e component take their versions from that folder.
  nfe.Schemas["RecepcaoEvento"] = "envEvento";
  // Version 4.00 is asked, but the service is tied to the envEvento schema, whose file checked
  // above is 1.00, so 1.00 comes back.
  EXPECT_DOUBLE_EQ(nfe.LerVersaoDeParams("NFe", "PR", TpcnTipoAmbiente::taProducao, "RecepcaoEvento", 4.00), 1.00);
}

TEST_F(ReferenceDataTest, TheMunicipalityTableAndTheAuthoritiesAreBesideTheProgram) {
  std::string uf, nome;
  MunicipioPorCodigo(4106902, uf, nome, "", true);
  EXPECT_EQ(uf + " " + nome, "PR Curitiba");
  EXPECT_EQ(CodigoPorMunicipio("São Paulo", "SP", ""), 3550308);

  const std::string pem = testsupport::ReadFile(ProgramDir() / ArquivoAutoridadesICPBrasil);
  size_t certificados = 0;
  // Restarting one character past each match keeps the search from finding the same marker for
  // ever.
  for (size_t p = pem.find("-----BEGIN CERTIFICATE-----"); p != std::string::npos;
       p = pem.find("-----BEGIN CERTIFICATE-----", p + 1))
    ++certificados;
  EXPECT_EQ(certificados, 28u) << "4 roots and 24 intermediates";
}

}  // namespace
