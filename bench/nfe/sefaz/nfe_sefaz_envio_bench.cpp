// ZIZUzIVe.Enviar of one NFC-e, synchronous, against the loopback SEFAZ stand-in (certificates of the tests).
#include <benchmark/benchmark.h>

#include "dfe/ssl.h"
#include "nfe/model/nfe_samples.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "support/sefaz_server.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"

namespace {

// Times sending one NFC-e through the component to a local server, one send per iteration. The
// server, component and its configuration are set up once before the loop, so they stay out of the
// figures. Each pass empties the note list, fills it with a renumbered sample and calls Enviar;
// building the sample is therefore part of the measured time.
void BM_EnviarNFCeSincrona(benchmark::State &state) {
  const auto schemas = testsupport::SchemasDir();
  SefazServer servidor(schemas);
  ZIZUzIVe nfe;
  TConfiguracoesNFe &c = nfe.Configuracoes();
  c.Geral().SetSSLLib(TSSLLib::libOpenSSL);
  c.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  c.Certificados().SetSenha(Certs().Senha);
  c.Certificados().SetArquivoPFX(Certs().CurrentPfx.string());
  c.Geral().SetModeloDF(TpcnModeloDF::moNFCe);
  c.Geral().SetIdCSC("1");
  c.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
  c.WebServices().SetUF("SP");
  c.WebServices().SetAmbiente(TpcnTipoAmbiente::taHomologacao);
  c.WebServices().SetParams(servidor.Tabela());
  c.Arquivos().SetPathSchemas(schemas.string() + "/");
  c.Arquivos().SetSalvar(false);
  nfe.SSL().SetCABundle(Certs().CaPem.string());
  int numero = 1;
  for (auto _ : state) {
    // Without this the list would gain a note on each pass, and later sends would no longer carry
    // a single document.
    nfe.NotasFiscais().Clear();
    TNFe doc = AmostraNFCeSimplesNacional();
    doc.Emit.CNPJCPF = "12345678000195";
    doc.Ide.nNF = numero++;
    nfe.NotasFiscais().Add().NFe().Assign(doc);
    try {
      benchmark::DoNotOptimize(nfe.Enviar("1", false, true));
    } catch (const std::exception &e) {
      // An exception ends the run as an error instead of a timing; no pass follows it.
      state.SkipWithError(e.what());
      return;
    }
  }
}
BENCHMARK(BM_EnviarNFCeSincrona)->Unit(benchmark::kMillisecond);

}  // namespace
