// The NF-e component of the tests and its sample documents.
#include "sefaz_fixture.h"

#include <cstdio>

#include "nfe/model/nfe_samples.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "support/test_certificates.h"

namespace {
// Sets up the component that the tests share and supplies its documents and small helpers. The
// constructor configures certificate, model, layout, state and folders, with file saving off.
// NFCeDeTeste adapts the model's sample, and NFCeDezItens grows that document to ten items with
// matching totals. The remaining functions turn exceptions into text and run outside commands.
Currency C(double v) { return Currency::FromDouble(v, RoundingMode::RoundHalfUp); }
}  // namespace

std::filesystem::path PastaSchemas() { return testsupport::SchemasDir(); }

ComponenteDeTeste::ComponenteDeTeste() {
  TConfiguracoesNFe &c = NFe.Configuracoes();
  c.Geral().SetSSLLib(TSSLLib::libOpenSSL);
  c.Certificados().SetSenha(Certs().Senha);
  c.Certificados().SetArquivoPFX(Certs().CurrentPfx.string());
  c.Geral().SetModeloDF(TpcnModeloDF::moNFCe);
  c.Geral().SetVersaoDF(TpcnVersaoDF::ve400);
  c.Geral().SetVersaoQRCode(TpcnVersaoQrCode::veqr200);
  c.Geral().SetIdCSC("1");
  c.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
  c.WebServices().SetUF("SP");
  c.WebServices().SetAmbiente(TpcnTipoAmbiente::taHomologacao);
  c.Arquivos().SetPathSchemas(PastaSchemas().string() + "/");
  c.Arquivos().SetPathSalvar(Pasta.Path().string());
  c.Arquivos().SetSalvar(false);
}

TNFe NFCeDeTeste() {
  TNFe nfe = AmostraNFCeSimplesNacional();
  nfe.Emit.CNPJCPF = "12345678000195";
  nfe.infNFeSupl = TinfNFeSupl{};
  return nfe;
}

TNFe NFCeDezItens() {
  TNFe nfe = NFCeDeTeste();
  while (nfe.Det.Count() < 10) {
    TDetCollectionItem &det = *nfe.Det.New();
    det.Assign(nfe.Det[1]);
    // New has already added the item, so Count is its own position: the third item gets 3 and the
    // code X3. This follows Assign, which copies the second item's data.
    det.Prod.nItem = nfe.Det.Count();
    det.Prod.cProd = "X" + std::to_string(det.Prod.nItem);
  }
  Currency total;
  for (const auto &d : nfe.Det) total += d->Prod.vProd;
  nfe.Total.ICMSTot.vProd = total;
  nfe.Total.ICMSTot.vNF = total;
  nfe.pag.Clear();
  TpagCollectionItem &p = *nfe.pag.New();
  p.tPag = TpcnFormaPagamento::fpDinheiro;
  // Paying 10 more and giving 10 back keeps payment less change equal to the note total.
  p.vPag = total + C(10);
  nfe.pag.vTroco = C(10);
  return nfe;
}

std::string MensagemDe(const std::function<void()> &f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  // An empty text means that nothing was thrown.
  return "";
}

bool XmlSec1Aceita(const std::string &xml) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "doc.xml", xml);
  // The --id-attr option tells xmlsec1 that Id on infNFe is an identifier, so the signature's
  // reference can be resolved.
  return Run("xmlsec1 --verify --id-attr:Id infNFe --trusted-pem '" + Certs().CaPem.string() + "' '" +
             (dir / "doc.xml").string() + "' >/dev/null 2>&1") == 0;
}

std::string Saida(const std::string &comando) {
  std::string out;
  if (FILE *p = popen(comando.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}
