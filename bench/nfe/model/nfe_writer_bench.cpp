// Speed of writing the XML of a 10-item NFC-e and of a 100-item NF-e.
#include <benchmark/benchmark.h>

#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_writer.h"

namespace {

// Times the writing of XML from a document already filled in memory, for a consumer sale of model
// 65 and an invoice of model 55. The model decides the tax regime, the recipient, the tax groups
// of the items and the QR supplement, so the two runs take different branches of the writer. The
// document and the writer are made once and reused, which leaves only the writing in the loop; the
// length of the last text then gives the throughput.
Currency C(double v) { return Currency::FromDouble(v, RoundingMode::RoundHalfUp); }

// A sale as the issuing screens fill it: issuer, items with ICMS, PIS and COFINS, totals and payments.
TNFe Documento(int modelo, int itens) {
  TNFe nfe;
  nfe.infNFe.Versao = 4.0;
  TIde &ide = nfe.Ide;
  ide.cUF = 35;
  ide.cNF = 12345678;
  ide.natOp = "VENDA";
  ide.modelo = modelo;
  ide.serie = 1;
  ide.nNF = 1000;
  ide.dEmi = DfeDateTime::Encode(2026, 12, 15, 10, 30, 0);
  ide.tpNF = TpcnTipoNFe::tnSaida;
  ide.cMunFG = 3550308;
  ide.tpImp = modelo == 65 ? TpcnTipoImpressao::tiNFCe : TpcnTipoImpressao::tiRetrato;
  ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
  ide.indPres = TpcnPresencaComprador::pcPresencial;
  ide.verProc = "PDV 1.0";
  nfe.Emit.CNPJCPF = "11222333000181";
  nfe.Emit.xNome = "MERCEARIA BOA VISTA LTDA";
  nfe.Emit.EnderEmit.xLgr = "RUA DAS FLORES";
  nfe.Emit.EnderEmit.nro = "100";
  nfe.Emit.EnderEmit.xBairro = "CENTRO";
  nfe.Emit.EnderEmit.cMun = 3550308;
  nfe.Emit.EnderEmit.xMun = "SAO PAULO";
  nfe.Emit.EnderEmit.UF = "SP";
  nfe.Emit.EnderEmit.CEP = 1001000;
  nfe.Emit.IE = "111111111119";
  // The regime must agree with the item taxes chosen below: CSOSN codes belong to Simples
  // Nacional, CST codes to the normal regime.
  nfe.Emit.CRT = modelo == 65 ? TpcnCRT::crtSimplesNacional : TpcnCRT::crtRegimeNormal;
  // Only the model 55 document names a recipient; the consumer sale goes without one.
  if (modelo == 55) {
    nfe.Dest.CNPJCPF = "11444777000161";
    nfe.Dest.xNome = "COMERCIAL CAMPINEIRA LTDA";
    nfe.Dest.EnderDest.xLgr = "AVENIDA BRASIL";
    nfe.Dest.EnderDest.nro = "2500";
    nfe.Dest.EnderDest.xBairro = "JARDIM";
    nfe.Dest.EnderDest.cMun = 3509502;
    nfe.Dest.EnderDest.xMun = "CAMPINAS";
    nfe.Dest.EnderDest.UF = "SP";
  }
  for (int i = 1; i <= itens; ++i) {
    TDetCollectionItem &det = *nfe.Det.New();
    TProd &p = det.Prod;
    p.nItem = i;
    p.cProd = std::to_string(1000 + i);
    p.cEAN = "SEM GTIN";
    p.cEANTrib = "SEM GTIN";
    p.xProd = "PRODUTO DE TESTE NUMERO " + std::to_string(i);
    p.NCM = "22021000";
    p.CFOP = "5102";
    p.uCom = p.uTrib = "UN";
    p.qCom = p.qTrib = C(2);
    // Unit prices are plain doubles while amounts are Currency: 2 x 10.5 gives the 21 of vProd.
    p.vUnCom = p.vUnTrib = 10.5;
    p.vProd = C(21);
    TImposto &im = det.Imposto;
    im.vTotTrib = C(6.30);
    if (modelo == 65) {
      im.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;
      im.PIS.CST = TpcnCstPis::pis49;
      im.COFINS.CST = TpcnCstCofins::cof49;
    } else {
      im.ICMS.CST = TpcnCSTIcms::cst00;
      im.ICMS.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
      // The taxes follow from the base of 21: 18% is 3.78, 5% is 1.05, 1.65% is 0.3465 and rounds
      // to 0.35, and 7.6% is 1.596 and rounds to 1.60.
      im.ICMS.vBC = C(21);
      im.ICMS.pICMS = C(18);
      im.ICMS.vICMS = C(3.78);
      im.IPI.CST = TpcnCstIpi::ipi50;
      im.IPI.vBC = C(21);
      im.IPI.pIPI = C(5);
      im.IPI.vIPI = C(1.05);
      im.PIS.vBC = im.COFINS.vBC = C(21);
      im.PIS.pPIS = C(1.65);
      im.PIS.vPIS = C(0.35);
      im.COFINS.pCOFINS = C(7.6);
      im.COFINS.vCOFINS = C(1.60);
    }
  }
  // Each item is worth 21, so ten items give 210.00 and a hundred give 2100.00. The single payment
  // below takes the same value and leaves no change.
  nfe.Total.ICMSTot.vProd = nfe.Total.ICMSTot.vNF = C(21.0 * itens);
  nfe.Transp.modFrete = TpcnModalidadeFrete::mfSemFrete;
  TpagCollectionItem &pag = *nfe.pag.New();
  pag.vPag = nfe.Total.ICMSTot.vNF;
  if (modelo == 65) {
    nfe.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/qrcode?p=35261211222333000181650010000010001123456780"
                            "|2|1|1|0123456789ABCDEF0123456789ABCDEF01234567";
    nfe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
  }
  return nfe;
}

void Escrever(benchmark::State &state, int modelo, int itens) {
  TNFe nfe = Documento(modelo, itens);
  // The writer is built on nfe, so nfe is declared first and outlives it.
  TNFeW writer(nfe);
  for (auto _ : state) {
    writer.GerarXml();
    benchmark::DoNotOptimize(writer.Gerador.ArquivoFormatoXML.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(writer.Gerador.ArquivoFormatoXML.size()));
}

// Goal: under 0.2 ms.
void BM_GerarXmlNFCe10Itens(benchmark::State &state) { Escrever(state, 65, 10); }
BENCHMARK(BM_GerarXmlNFCe10Itens)->Unit(benchmark::kMicrosecond);

// Goal: under 2 ms.
void BM_GerarXmlNFe100Itens(benchmark::State &state) { Escrever(state, 55, 100); }
BENCHMARK(BM_GerarXmlNFe100Itens)->Unit(benchmark::kMicrosecond);

}  // namespace
