// The A4 DANFE texts: item details, referenced documents, contingency, payments and the additional-data box.
#include "danfe/danfe_class.h"

#include <gtest/gtest.h>

#include "danfe_fixture.h"
#include "dfe/dfe_util.h"

namespace {

// Builds amounts from literals. A value such as 1.70 has no exact binary form, so the rounding
// mode settles the stored amount.
Currency C(double v) { return Currency::FromDouble(v, RoundingMode::RoundHalfUp); }

TEST(DanfeClass, ItemDetailsVehicleMedicineFuel) {
  ZIZUzIVeDANFEClass d;
  // With line breaks off, the parts of a detail text are joined by " - " and can be compared as
  // one string.
  d.QuebraLinhaEmDetalhamentos = false;
  TNFe nfe = danfetest::NFCeAutorizada();
  // A reference into the document, so the fields set later are seen by the next call.
  TveicProd &v = nfe.Det[0].Prod.veicProd;
  v.xCor = "PRATA";
  v.nSerie = "123";
  // Colour and serial number are already filled in, yet the text stays empty: the chassis number
  // decides whether anything is printed.
  EXPECT_EQ(d.ManterVeiculos(nfe, 0), "") << "no chassis, no vehicle text";
  v.chassi = "9BWZZZ377VT004251";
  v.tpComb = "02";
  v.nMotor = "M1";
  v.anoMod = 2026;
  v.anoFab = 2025;
  const std::string veiculo = d.ManterVeiculos(nfe, 0);
  // Searching backwards from position 0 tests for a prefix. The comparison stops after the fuel
  // label, and the text from the engine number on is checked separately.
  EXPECT_EQ(veiculo.rfind(" - CHASSI: 9BWZZZ377VT004251 - NOME DA COR: PRATA - NÚMERO DE SÉRIE: 123 - COMBUSTÍVEL: ", 0),
            0u)
      << veiculo;
  EXPECT_NE(veiculo.find(" - NÚMERO DO MOTOR: M1 - ANO DO MODELO: 2026 - ANO DE FABRICAÇÃO: 2025 - "), std::string::npos);

  TMedCollectionItem &m = *nfe.Det[1].Prod.med.New();
  m.cProdANVISA = "1234567890123";
  m.nLote = "L1";
  m.vPMC = C(12.5);
  // The batch number L1 is set above but must not show up; the registration and the maximum price
  // do.
  EXPECT_EQ(d.ManterMedicamentos(nfe, 1), " - Registro ANVISA 1234567890123 - PMC: R$12,50 - ")
      << "version 4: no batch fields";

  TComb &c = nfe.Det[1].Prod.comb;
  c.cProdANP = 210203001;
  c.UFcons = "SP";
  c.encerrante.nBico = 2;
  c.encerrante.nTanque = 1;
  c.encerrante.vEncIni = C(100.5);
  c.encerrante.vEncFin = C(120.25);
  // Pump readings are printed with three decimals, so 100.5 appears as 100,500.
  EXPECT_EQ(d.ManterCombustivel(nfe, 1),
            " - CÓD. PRODUTO ANP: 210203001 - UF DE CONSUMO: SP - ENCERRANTE - BICO: 2 - TANQUE: 1 - NO INÍCIO: "
            "100,500 - NO FINAL: 120,250 - ");
  d.ExibeTotalTributosItem = true;
  // The percentage is the tax over the item's value: 1,70 / 17,00 = 10,00%.
  nfe.Det[0].Imposto.vTotTrib = C(1.70);  // of 17,00
  EXPECT_EQ(d.ManterValAprox(nfe, 0), " - Val Aprox Tributos: 1,70 (10,00%)");
  EXPECT_EQ(d.ManterVeiculos(nfe, 5), "") << "an index outside the list";
}

TEST(DanfeClass, ReferencedDocumentsListedOnceUnderTheirLabel) {
  ZIZUzIVeDANFEClass d;
  d.QuebraLinhaEmDetalhamentos = false;
  TNFe nfe = danfetest::NFCeAutorizada();
  // Digits 21 and 22 of an access key hold the document model: 55 in the first two keys, 65 in the
  // third.
  const std::string k55 = "35261211222333000181550010000000011000000011";
  const std::string k55b = "35261211222333000181550010000000021000000021";
  const std::string k65 = "35261211222333000181650010000000031000000031";
  nfe.Ide.NFref.New()->refNFe = k55;
  nfe.Ide.NFref.New()->refNFe = k55b;
  // The same key is used again as a CTe reference, which shows that this label follows the field
  // that was filled and not the model inside the key.
  nfe.Ide.NFref.New()->refCTe = k55;
  // Two references of one kind share a single label, with each key in its own parentheses; a new
  // kind starts a new label.
  EXPECT_EQ(d.ManterDocreferenciados(nfe), "NFe Ref.:(" + AgruparChaveAcesso(k55) + "), (" + AgruparChaveAcesso(k55b) +
                                               "), CTe Ref.:(" + AgruparChaveAcesso(k55) + ") - ");
  nfe.Ide.NFref.Clear();
  nfe.Ide.NFref.New()->refNFe = k65;
  // Model 65 in the key changes the label of the same refNFe field to NFCe.
  EXPECT_EQ(d.ManterDocreferenciados(nfe).rfind("NFCe Ref.:", 0), 0u);
}

TEST(DanfeClass, ContingencyProtocolPaymentsAndOptions) {
  ZIZUzIVeDANFEClass d;
  TNFe nfe = danfetest::NFCeAutorizada();
  nfe.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
  EXPECT_EQ(d.ManterContingencia(nfe), "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS|");
  nfe.Ide.tpEmis = TpcnTipoEmissao::teDPEC;
  // Start time and reason are not filled in, so their labels appear with empty values. The bar
  // marks a line break at this stage.
  EXPECT_NE(d.ManterContingencia(nfe).find("|DATA/HORA INÍCIO:  |MOTIVO CONTINGÊNCIA:  |"), std::string::npos);
  nfe.Ide.tpEmis = TpcnTipoEmissao::teFSDA;
  EXPECT_EQ(d.ManterProtocolo(nfe), "PROTOCOLO DE AUTORIZAÇÃO DE USO: 135260000123456 15/12/2026 10:30:05|");

  d.ExibeCampoDePagamento = TpcnInformacoesDePagamento::eipAdicionais;
  d.QuebraLinhaEmDetalhamentos = false;
  EXPECT_EQ(d.ManterPagamentos(nfe), "Pagamento(s): (Dinheiro R$50,00, Cartão de Crédito R$30,00) - ");
  // The complete box turns the bars into CR LF pairs, so none may remain, and the payments begin
  // on a line of their own.
  const std::string caixa = d.ManterInformacoesDadosAdicionais(nfe);
  EXPECT_EQ(caixa.find('|'), std::string::npos) << "every break becomes a line end";
  EXPECT_NE(caixa.find("\r\nPagamento(s): ("), std::string::npos);

  d.ImprimeDescPorPercentual = true;
  // A quantity of zero gives 0 instead of a division by zero. With quantity 2, the discount of 2
  // on 2 * 10 = 20 is 10 percent.
  EXPECT_DOUBLE_EQ(d.ManterVDesc(C(2), 10, 0), 0);
  EXPECT_DOUBLE_EQ(d.ManterVDesc(C(2), 10, 2), 10);
  d.SetTributosPercentual(TpcnPercentualTributos::ptValorNF);
  // The custom percentage is not kept while ptValorNF is selected, so reading it back gives 0 and
  // not 12.
  d.SetTributosPercentualPersonalizado(12);
  EXPECT_DOUBLE_EQ(d.TributosPercentualPersonalizado(), 0);
  // 5 is 10 percent of 50, the last argument; measured against 100 it would be 5 percent.
  EXPECT_DOUBLE_EQ(d.ManterVTribPerc(5, 100, 50), 10);
  d.ImprimeDescAcrescItem = TpcnImprimeDescAcrescItem::idaiComValor;
  EXPECT_FALSE(d.ManterColunaDesconto(0));
  // One hundredth is already enough for the discount column; only zero hides it.
  EXPECT_TRUE(d.ManterColunaDesconto(0.01));
}

}  // namespace
