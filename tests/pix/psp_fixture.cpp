// Helpers of the provider and engine tests.
#include "psp_fixture.h"

#include <cstdio>

#include "pix/br_code.h"
#include "support/test_certificates.h"

// Shared steps of the provider and engine tests: a component is configured, a charge is filled in,
// and what comes back is checked. PastaDeCorpos gives a test its folder, which
// ConferirCorposOpenApi hands to the Python checker. BRCodeDinamicoLegivel reports failures as a
// gtest AssertionResult, so the calling test shows the reason.
void ConfigurarComponente(TVUDiPixCD &cd) {
  cd.CABundle = Certs().CaPem.string();
  cd.TimeOut = 10000;
  cd.Recebedor.Nome("Loja Teste");
  cd.Recebedor.Cidade("São Paulo");
  cd.Recebedor.UF("SP");
  cd.Ambiente = TVUDiPixCDAmbiente::ambTeste;
}

// The paths sit between single quotes so that spaces survive the shell, but a quote inside a path
// would end the argument early. The checker's stderr is merged into its output.
int ConferirCorposOpenApi(const std::filesystem::path &pasta, std::string *saida) {
  std::string cmd = "python3 '" + (testsupport::SourceDir() / "tests/support/pix_openapi.py").string() + "' check '" +
                    testsupport::PixApiFile().string() + "' '" + pasta.string() + "' 2>&1";
  std::string out;
  FILE *f = popen(cmd.c_str(), "r");
  char buf[4096];
  while (f && fgets(buf, sizeof buf, f)) out += buf;
  int rc = f ? pclose(f) : -1;
  if (saida) *saida = out;
  // Gives -1 when popen failed or a signal ended the checker, so neither passes for the 0 of valid
  // bodies.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::filesystem::path PastaDeCorpos(const std::string &nome) {
  auto p = testsupport::ArtifactDir() / "pix-corpos" / nome;
  // Bodies left by an earlier run would otherwise be checked with the new ones.
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

void PreencherCobranca(TVUDiPixEndPointCob &ep) {
  ep.CobSolicitada.calendario.expiracao = 3600;
  ep.CobSolicitada.devedor.cpf("111.444.777-35");
  ep.CobSolicitada.devedor.nome("Fulano de Tal");
  ep.CobSolicitada.valor.original = Currency::FromDouble(12.34);
  ep.CobSolicitada.chave("fulano@example.com");
  ep.CobSolicitada.solicitacaoPagador("Venda 123");
}

testing::AssertionResult BRCodeDinamicoLegivel(const std::string &code, const std::string &location, Currency valor) {
  // The code must end in "6304" and four CRC digits, eight characters in all. The CRC covers
  // everything before those digits, "6304" included.
  if (code.size() < 8 || code.compare(code.size() - 8, 4, "6304") != 0) return testing::AssertionFailure() << "no CRC field: " << code;
  if (code.substr(code.size() - 4) != CRC16CCITTHex(code.substr(0, code.size() - 4)))
    return testing::AssertionFailure() << "CRC does not hold: " << code;
  TVUDiPIXQRCodeDinamico qr;
  try {
    qr.AsString(code);
  } catch (const EVUDiPixException &e) {
    return testing::AssertionFailure() << e.what() << ": " << code;
  }
  if (qr.PointOfInformationMethod() != 12) return testing::AssertionFailure() << "not a dynamic code: " << code;
  if (qr.URL() != location) return testing::AssertionFailure() << "location " << qr.URL() << ", expected " << location;
  if (qr.TransactionAmount() != valor) return testing::AssertionFailure() << "amount " << qr.GetValueID(54) << ": " << code;
  // Rebuilt from what was read, the code comes out the same: no field beyond its length, none out of place.
  if (qr.AsString() != code) return testing::AssertionFailure() << "rebuilt as " << qr.AsString() << ", sent " << code;
  return testing::AssertionSuccess();
}
