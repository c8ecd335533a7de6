// Schema validation through the facade and both signers, with the parsed schema kept between calls.
#include <gtest/gtest.h>

#include <filesystem>

#include "dfe/dfe_exception.h"
#include "dfe/ssl.h"
#include "dfe/xml_sign_schema.h"
#include "support/test_paths.h"

namespace {

// Validates a small status request against a schema from the test data, through the facade and
// directly on the signer behind it. An invalid document gives false with a message, whereas a
// schema path that is empty or missing makes the facade throw. The parsed schema is state shared
// between calls: it outlives the files it came from until LimparCacheSchemas drops it.
const char *kValido =
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ>";
// Differs from kValido only in tpAmb, 3 instead of 2, so the message has to name that element.
const char *kAmbienteInvalido =
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>3</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ>";

std::filesystem::path Schemas() { return testsupport::SchemasDir(); }

}  // namespace

TEST(XmlSchema, ValidAndInvalidDocumentsWithTheLibraryError) {
  struct Case {
    const char *behaviour;
    TSSLXmlSignLib lib;
    const char *prefixo;  // what the message begins with
  } cases[] = {{"libxml2 signer writes \" --> \" before the code", TSSLXmlSignLib::xsLibXml2, " --> 18"},
               {"xmlsec signer starts with the code", TSSLXmlSignLib::xsXmlSec, "18"}};
  const std::string schema = (Schemas() / "consStatServ_v4.00.xsd").string();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    TDFeSSL ssl;
    ssl.SetSSLXmlSignLib(c.lib);
    // Starts out non-empty so that the check for "" proves a successful validation clears it.
    std::string msg = "x";
    EXPECT_TRUE(ssl.Validar(kValido, schema, msg));
    EXPECT_EQ(msg, "");
    EXPECT_FALSE(ssl.Validar(kAmbienteInvalido, schema, msg));
    // rfind with position 0 looks only at the start, so this is a prefix test; the rest of the
    // message is left open.
    EXPECT_EQ(msg.rfind(c.prefixo, 0), 0u) << msg;
    EXPECT_NE(msg.find("tpAmb"), std::string::npos) << msg;
  }
}

TEST(XmlSchema, SchemaIsParsedOnceAndKept) {
  testsupport::TempDir dir;
  // Copied to a directory of its own because the test deletes two of the files afterwards.
  for (const char *f : {"consStatServ_v4.00.xsd", "leiauteConsStatServ_v4.00.xsd", "tiposBasico_v4.00.xsd"})
    std::filesystem::copy_file(Schemas() / f, dir / f);
  const std::string schema = (dir / "consStatServ_v4.00.xsd").string();
  TDFeSSL ssl;
  ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  std::string msg;
  // This first call parses the schema and fills the cache while all three files are still there.
  ASSERT_TRUE(ssl.Validar(kValido, schema, msg)) << msg;
  // With the included files gone, only the kept schema can still validate.
  std::filesystem::remove(dir / "leiauteConsStatServ_v4.00.xsd");
  std::filesystem::remove(dir / "tiposBasico_v4.00.xsd");
  // Asks the signer itself, below the facade's own check of the schema file.
  EXPECT_TRUE(ssl.SSLXmlSignClass()->Validar(kValido, schema, msg)) << msg;
  EXPECT_FALSE(ssl.SSLXmlSignClass()->Validar(kAmbienteInvalido, schema, msg));
  // From here the schema has to be parsed from disk again, which fails without the two included
  // files.
  LimparCacheSchemas();
  EXPECT_FALSE(ssl.SSLXmlSignClass()->Validar(kValido, schema, msg));
  EXPECT_EQ(msg.rfind("Erro: Schema inválido", 0), 0u) << msg;
}

TEST(XmlSchema, FacadeChecksTheSchemaFileFirst) {
  TDFeSSL ssl;
  ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  std::string msg;
  struct Case {
    const char *behaviour;
    std::string arquivo, mensagem;
  } cases[] = {{"no schema named", "", "Arquivo de Schema não especificado"},
               {"schema file missing", "/nao/existe.xsd", "Arquivo \r\n/nao/existe.xsd\r\nNão encontrado"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    try {
      // Validar must throw here; reaching the next line is recorded as a failure without ending
      // the loop, so the second case still runs.
      ssl.Validar(kValido, c.arquivo, msg);
      ADD_FAILURE();
    } catch (const EVUDiDFeException &e) {
      EXPECT_EQ(e.what(), c.mensagem);
    }
  }
  // The schema exists, so the facade's check passes and the broken XML is reported by return value
  // instead of an exception.
  EXPECT_FALSE(ssl.Validar("<nao fechado", (Schemas() / "consStatServ_v4.00.xsd").string(), msg));
  EXPECT_EQ(msg.rfind("Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> ", 0), 0u) << msg;
}
