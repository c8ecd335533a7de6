// The CEP look-up: ViaCEP answers read, the request on the loopback TLS server, malformed codes and failures.
#include "platform/cep_lookup.h"

#include <gtest/gtest.h>

#include "platform/exception.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"
#include "support/tls_server.h"

namespace {

// Serves both tests: parsed directly in the first and sent by the loopback server in the second.
const char *Se = R"({"cep": "01001-000", "logradouro": "Praça da Sé", "complemento": "lado ímpar", "bairro": "Sé",
  "localidade": "São Paulo", "uf": "SP", "ibge": "3550308"})";

// The parser gives a list for every shape: one object makes one entry, an array one per element.
// An "erro" mark, boolean or text, gives an empty list and does not raise.
TEST(CepLookup, AnswersAreReadWhateverTheirShape) {
  struct {
    const char *nome, *json;
    size_t enderecos;
  } casos[] = {
      {"one address", Se, 1},
      {"a list", "[{\"cep\":\"1\"},{\"cep\":\"2\"}]", 2},
      {"not found as a boolean", "{\"erro\": true}", 0},
      {"not found as a text", "{\"erro\": \"true\"}", 0},
  };
  for (const auto &c : casos) EXPECT_EQ(LerRespostaCEP(c.json).size(), c.enderecos) << c.nome;
  const TEnderecoCEP e = LerRespostaCEP(Se).front();
  EXPECT_EQ(e.Logradouro, "Praça da Sé");
  EXPECT_EQ(e.Bairro, "Sé");
  // The city comes from the "localidade" key, not from one named like the field.
  EXPECT_EQ(e.Municipio, "São Paulo");
  EXPECT_EQ(e.UF, "SP");
  EXPECT_EQ(e.IBGE, "3550308");
  // Text that is not JSON raises, which keeps a broken answer apart from a code that was not
  // found.
  EXPECT_THROW(LerRespostaCEP("<html>"), Exception);
}

TEST(CepLookup, AsksTheServiceWithTheDigitsOverVerifiedTls) {
  testsupport::TempDir dir;
  // Comes before the .ini path is asked for, so the settings of this test stay in the temporary
  // directory.
  SetProgramDir(dir.Path());
  IniFile(ChangeProgramExt(".ini")).WriteString("CEP", "CA", Certs().CaPem.string());
  std::string caminho;
  TlsServerOptions o;
  o.Cert = Certs().ServerPem;
  o.Key = Certs().ServerKey;
  // The handler writes to caminho by reference. That string is declared before the server and so
  // outlives it.
  o.Handler = [&](const TlsRequest &r) {
    caminho = r.Path;
    TlsReply a;
    a.ContentType = "application/json";
    a.Body = r.Path == "/ws/01001000/json/" ? Se : "{\"erro\": true}";
    return a;
  };
  TlsServer servidor(o);
  const std::string base = servidor.Url("/ws/");
  // The hyphen is removed before the path is built: 01001-000 asks for /ws/01001000/json/.
  ASSERT_EQ(ConsultarCEP("01001-000", base).size(), 1u);
  EXPECT_EQ(caminho, "/ws/01001000/json/");
  EXPECT_TRUE(ConsultarCEP("99999999", base).empty());
  // Too few digits, a letter among them and an empty text all raise, whereas an unknown but
  // well-formed code gives an empty list.
  for (const char *ruim : {"123", "0100A000", ""}) EXPECT_THROW(ConsultarCEP(ruim, base), Exception) << ruim;
  // The same request succeeded above. With the test authority no longer named in the settings it
  // must raise, which shows that the certificate is really checked.
  IniFile(ChangeProgramExt(".ini")).WriteString("CEP", "CA", "");
  EXPECT_THROW(ConsultarCEP("01001000", base), Exception) << "a server outside the system's store is refused";
  // The program directory is shared by the whole process, so it is put back for the tests that run
  // later.
  SetProgramDir({});
}

}  // namespace
