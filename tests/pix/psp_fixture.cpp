// Helpers of the provider and engine tests.
#include "psp_fixture.h"

#include <cstdio>

#include "support/test_certificates.h"

void ConfigurarComponente(TVUDiPixCD &cd) {
  cd.CABundle = Certs().CaPem.string();
  cd.TimeOut = 10000;
  cd.Recebedor.Nome("Loja Teste");
  cd.Recebedor.Cidade("São Paulo");
  cd.Recebedor.UF("SP");
  cd.Ambiente = TVUDiPixCDAmbiente::ambTeste;
}

int ConferirCorposOpenApi(const std::filesystem::path &pasta, std::string *saida) {
  std::string cmd = "python3 '" + (testsupport::SourceDir() / "tests/support/pix_openapi.py").string() + "' check '" +
                    testsupport::PixApiFile().string() + "' '" + pasta.string() + "' 2>&1";
  std::string out;
  FILE *f = popen(cmd.c_str(), "r");
  char buf[4096];
  while (f && fgets(buf, sizeof buf, f)) out += buf;
  int rc = f ? pclose(f) : -1;
  if (saida) *saida = out;
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::filesystem::path PastaDeCorpos(const std::string &nome) {
  auto p = testsupport::ArtifactDir() / "pix-corpos" / nome;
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
