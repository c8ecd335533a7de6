// Inspection tree of a 990-item NF-e: reading the stored XML, building the tree and filling the widget.
#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include "nfce/inspecao_nfe.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/notas_fiscais.h"

namespace {

// Times the way from stored XML text to a filled tree widget. The document is built and written to
// XML once; each iteration then loads that text, makes one root per note and passes the roots to
// the same widget. The program creates its Qt application before running the benchmark, since a
// widget cannot exist without one.
std::string XmlDe990Itens(ZIZUzIVe &nfe) {
  NotaFiscal &nota = nfe.NotasFiscais().Add();
  TNFe &n = nota.NFe();
  n.infNFe.Versao = 4.0;
  n.Ide.cUF = 35;
  n.Ide.cNF = 12345678;
  n.Ide.natOp = "VENDA";
  n.Ide.modelo = 55;
  n.Ide.serie = 1;
  n.Ide.nNF = 42;
  n.Ide.dEmi = DfeDateTime::Encode(2026, 12, 15, 10, 30, 0);
  n.Ide.cMunFG = 3550308;
  n.Emit.CNPJCPF = "12345678000195";
  n.Emit.xNome = "LOJA DEMONSTRACAO LTDA";
  n.Emit.EnderEmit.UF = "SP";
  n.Dest.CNPJCPF = "11144477735";
  n.Dest.xNome = "CLIENTE TESTE";
  for (int i = 1; i <= 990; ++i) {
    TDetCollectionItem &d = *n.Det.New();
    d.Prod.nItem = i;
    d.Prod.cProd = std::to_string(i);
    d.Prod.cEAN = "SEM GTIN";
    d.Prod.xProd = "PRODUTO DE TESTE NUMERO " + std::to_string(i);
    d.Prod.NCM = "21069090";
    d.Prod.CFOP = "5102";
    d.Prod.uCom = "UN";
    // Raw amounts carry four decimals: 20000 is 2.0000, and 2 x 12.5 gives 250000, or 25.00. At
    // 18% (180000) the ICMS is 45000, or 4.50.
    d.Prod.qCom = Currency::FromRaw(20000);
    d.Prod.vUnCom = 12.5;
    d.Prod.vProd = Currency::FromRaw(250000);
    d.Prod.uTrib = "UN";
    d.Prod.qTrib = Currency::FromRaw(20000);
    d.Prod.vUnTrib = 12.5;
    d.Imposto.ICMS.vBC = Currency::FromRaw(250000);
    d.Imposto.ICMS.pICMS = Currency::FromRaw(180000);
    d.Imposto.ICMS.vICMS = Currency::FromRaw(45000);
    d.Imposto.PIS.CST = TpcnCstPis::pis01;
    d.Imposto.COFINS.CST = TpcnCstCofins::cof01;
  }
  const std::string xml = nota.GerarXML();
  // The text is already copied into xml; nota and n refer into this list and must not be used
  // after it is cleared.
  nfe.NotasFiscais().Clear();
  return xml;
}

void BM_ArvoreDe990Itens(benchmark::State &state) {
  ZIZUzIVe nfe;
  const std::string xml = XmlDe990Itens(nfe);
  QTreeWidget arvore;
  for (auto _ : state) {
    nfe.NotasFiscais().Clear();
    nfe.NotasFiscais().LoadFromString(xml, false);
    std::vector<TNoInspecao> raizes;
    for (const auto &nota : nfe.NotasFiscais()) raizes.push_back(MontarArvoreNFe(nota->NFe()));
    PreencherArvore(arvore, raizes);
    benchmark::DoNotOptimize(arvore.topLevelItemCount());
  }
}
BENCHMARK(BM_ArvoreDe990Itens)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  // Qt reads this when the application object is built, so it must be set before that; it lets the
  // run do without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
