// Code tables of the NF-e coded fields, including the four exact-match tables.
#include "nfe/model/nfe_conversion.h"

#include "dfe/conversion.h"
#include "platform/exception.h"

using dfeconv::Ausente;

// Pairs the text codes of NF-e fields with enum values, one table per field, for both writing and
// reading. A DFE_CONVERSOR row holds the code first and the value second, so ordinals need not
// follow the codes: "0" is itNaoSomaTotalNFe, whose ordinal is 1. Where an empty row names
// Ausente, the enum itself has no member for an absent field. The last four fields work by
// position instead: one list of texts per enum serves both directions, and their readers go
// through LerExato, which throws where the other readers take an ok flag.
DFE_CONVERSOR(TpcnIndicadorPagamento, IndicadorPagamentoParaTexto, TextoParaIndicadorPagamento,
              {"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum})

DFE_CONVERSOR(TpcnDeterminacaoBaseIcms, DeterminacaoBaseIcmsParaTexto, TextoParaDeterminacaoBaseIcms,
              {"0", dbiMargemValorAgregado}, {"1", dbiPauta}, {"2", dbiPrecoTabelado},
              {"3", dbiValorOperacao}, {"", dbiNenhum})

DFE_CONVERSOR(TpcnDeterminacaoBaseIcmsST, DeterminacaoBaseIcmsSTParaTexto,
              TextoParaDeterminacaoBaseIcmsST,
              {"0", dbisPrecoTabelado}, {"1", dbisListaNegativa}, {"2", dbisListaPositiva},
              {"3", dbisListaNeutra}, {"4", dbisMargemValorAgregado}, {"5", dbisPauta},
              {"6", dbisValordaOperacao}, {"", Ausente})

DFE_CONVERSOR(TpcnMotivoDesoneracaoICMS, MotivoDesoneracaoICMSParaTexto,
              TextoParaMotivoDesoneracaoICMS,
              {"1", mdiTaxi}, {"2", mdiDeficienteFisico}, {"3", mdiProdutorAgropecuario},
              {"4", mdiFrotistaLocadora}, {"5", mdiDiplomaticoConsular},
              {"6", mdiAmazoniaLivreComercio}, {"7", mdiSuframa}, {"8", mdiVendaOrgaosPublicos},
              {"9", mdiOutros}, {"10", mdiDeficienteCondutor}, {"11", mdiDeficienteNaoCondutor},
              {"12", mdiOrgaoFomento}, {"16", mdiOlimpiadaRio2016}, {"90", mdiSolicitadoFisco},
              {"", Ausente})

DFE_CONVERSOR(TpcnCstIpi, CstIpiParaTexto, TextoParaCstIpi,
              {"00", ipi00}, {"49", ipi49}, {"50", ipi50}, {"99", ipi99}, {"01", ipi01},
              {"02", ipi02}, {"03", ipi03}, {"04", ipi04}, {"05", ipi05}, {"51", ipi51},
              {"52", ipi52}, {"53", ipi53}, {"54", ipi54}, {"55", ipi55})

DFE_CONVERSOR(TpcnIndicadorProcesso, IndicadorProcessoParaTexto, TextoParaIndicadorProcesso,
              {"0", ipSEFAZ}, {"1", ipJusticaFederal}, {"2", ipJusticaEstadual},
              {"3", ipSecexRFB}, {"4", ipCONFAZ}, {"9", ipOutros})

// An empty CRT is read as the normal regime; writing it gives "3" (its last row).
DFE_CONVERSOR(TpcnCRT, CRTParaTexto, TextoParaCRT,
              {"", crtRegimeNormal}, {"1", crtSimplesNacional}, {"2", crtSimplesExcessoReceita},
              {"3", crtRegimeNormal}, {"4", crtMEI})

DFE_CONVERSOR(TpcnIndicadorTotal, IndicadorTotalParaTexto, TextoParaIndicadorTotal,
              {"0", itNaoSomaTotalNFe}, {"1", itSomaTotalNFe})

DFE_CONVERSOR(TpcnECFModRef, ECFModRefParaTexto, TextoParaECFModRef,
              {"", ECFModRefVazio}, {"2B", ECFModRef2B}, {"2C", ECFModRef2C}, {"2D", ECFModRef2D})

DFE_CONVERSOR(TpcnISSQNcSitTrib, ISSQNcSitTribParaTexto, TextoParaISSQNcSitTrib,
              {"", ISSQNcSitTribVazio}, {"N", ISSQNcSitTribNORMAL}, {"R", ISSQNcSitTribRETIDA},
              {"S", ISSQNcSitTribSUBSTITUTA}, {"I", ISSQNcSitTribISENTA})

DFE_CONVERSOR(TpcnDestinoOperacao, DestinoOperacaoParaTexto, TextoParaDestinoOperacao,
              {"1", doInterna}, {"2", doInterestadual}, {"3", doExterior})

DFE_CONVERSOR(TpcnConsumidorFinal, ConsumidorFinalParaTexto, TextoParaConsumidorFinal,
              {"0", cfNao}, {"1", cfConsumidorFinal})

DFE_CONVERSOR(TpcnPresencaComprador, PresencaCompradorParaTexto, TextoParaPresencaComprador,
              {"0", pcNao}, {"1", pcPresencial}, {"2", pcInternet}, {"3", pcTeleatendimento},
              {"4", pcEntregaDomicilio}, {"5", pcPresencialForaEstabelecimento}, {"9", pcOutros})

DFE_CONVERSOR(TpcnFormaPagamento, FormaPagamentoParaTexto, TextoParaFormaPagamento,
              {"01", fpDinheiro}, {"02", fpCheque}, {"03", fpCartaoCredito},
              {"04", fpCartaoDebito}, {"05", fpCreditoLoja}, {"10", fpValeAlimentacao},
              {"11", fpValeRefeicao}, {"12", fpValePresente}, {"13", fpValeCombustivel},
              {"14", fpDuplicataMercantil}, {"15", fpBoletoBancario},
              {"16", fpDepositoBancario}, {"17", fpPagamentoInstantaneo},
              {"18", fpTransfBancario}, {"19", fpProgramaFidelidade}, {"90", fpSemPagamento},
              {"98", fpRegimeEspecial}, {"99", fpOutro}, {"20", fpPagamentoInstantaneoEstatico},
              {"21", fpCreditoEmLojaPorDevolucao}, {"22", fpFalhaHardware})

DFE_CONVERSOR(TpcnBandeiraCartao, BandeiraCartaoParaTexto, TextoParaBandeiraCartao,
              {"01", bcVisa}, {"02", bcMasterCard}, {"03", bcAmericanExpress},
              {"04", bcSorocred}, {"05", bcDinersClub}, {"06", bcElo}, {"07", bcHipercard},
              {"08", bcAura}, {"09", bcCabal}, {"10", bcAlelo}, {"11", bcBanesCard},
              {"12", bcCalCard}, {"13", bcCredz}, {"14", bcDiscover}, {"15", bcGoodCard},
              {"16", bcGreenCard}, {"17", bcHiper}, {"18", bcJcB}, {"19", bcMais},
              {"20", bcMaxVan}, {"21", bcPolicard}, {"22", bcRedeCompras}, {"23", bcSodexo},
              {"24", bcValeCard}, {"25", bcVerocheque}, {"26", bcVR}, {"27", bcTicket},
              {"99", bcOutros}, {"", Ausente})

DFE_CONVERSOR(TpcnTipoViaTransp, TipoViaTranspParaTexto, TextoParaTipoViaTransp,
              {"1", tvMaritima}, {"2", tvFluvial}, {"3", tvLacustre}, {"4", tvAerea},
              {"5", tvPostal}, {"6", tvFerroviaria}, {"7", tvRodoviaria}, {"8", tvConduto},
              {"9", tvMeiosProprios}, {"10", tvEntradaSaidaFicta}, {"11", tvCourier},
              {"12", tvEmMaos}, {"13", tvPorReboque})

DFE_CONVERSOR(TpcnTipoIntermedio, TipoIntermedioParaTexto, TextoParaTipoIntermedio,
              {"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda})

DFE_CONVERSOR(TpcnindISS, IndISSParaTexto, TextoParaIndISS,
              {"1", iiExigivel}, {"2", iiNaoIncidencia}, {"3", iiIsencao}, {"4", iiExportacao},
              {"5", iiImunidade}, {"6", iiExigSuspDecisaoJudicial}, {"7", iiExigSuspProcessoAdm})

DFE_CONVERSOR(TpcnTipoAutor, TipoAutorParaTexto, TextoParaTipoAutor,
              {"1", taEmpresaEmitente}, {"2", taEmpresaDestinataria}, {"3", taEmpresa},
              {"5", taFisco}, {"6", taRFB}, {"9", taOutros})

DFE_CONVERSOR(TpcnIndOperacao, IndOperacaoParaTexto, TextoParaIndOperacao,
              {"1", ioConsultaCSC}, {"2", ioNovoCSC}, {"3", ioRevogaCSC})

DFE_CONVERSOR(TIndSomaPISST, IndSomaPISSTParaTexto, TextoParaIndSomaPISST,
              {"", ispNenhum}, {"0", ispPISSTNaoCompoe}, {"1", ispPISSTCompoe})

DFE_CONVERSOR(TIndSomaCOFINSST, IndSomaCOFINSSTParaTexto, TextoParaIndSomaCOFINSST,
              {"", iscNenhum}, {"0", iscCOFINSSTNaoCompoe}, {"1", iscCOFINSSTCompoe})

DFE_CONVERSOR(TpcnFinalidadeNFe, FinalidadeNFeParaTexto, TextoParaFinalidadeNFe,
              {"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao},
              {"5", fnCredito}, {"6", fnDebito})

DFE_CONVERSOR(TpcnModeloDF, ModeloDFParaTexto, TextoParaModeloDF, {"55", moNFe}, {"65", moNFCe})

DFE_CONVERSOR(TpcnTipoOperacao, TipoOperacaoParaTexto, TextoParaTipoOperacao,
              {"1", toVendaConcessionaria}, {"2", toFaturamentoDireto}, {"3", toVendaDireta},
              {"0", toOutros})

DFE_CONVERSOR(TpcnCondicaoVeiculo, CondicaoVeiculoParaTexto, TextoParaCondicaoVeiculo,
              {"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado})

DFE_CONVERSOR(TpcnTipoArma, TipoArmaParaTexto, TextoParaTipoArma,
              {"0", taUsoPermitido}, {"1", taUsoRestrito})

DFE_CONVERSOR(TpcnIndEscala, IndEscalaParaTexto, TextoParaIndEscala,
              {"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum})

DFE_CONVERSOR(TpcnModalidadeFrete, ModalidadeFreteParaTexto, TextoParaModalidadeFrete,
              {"0", mfContaEmitente}, {"1", mfContaDestinatario}, {"2", mfContaTerceiros},
              {"3", mfProprioRemetente}, {"4", mfProprioDestinatario}, {"9", mfSemFrete})

DFE_CONVERSOR(TAutorizacao, AutorizacaoParaTexto, TextoParaAutorizacao,
              {"0", taNaoPermite}, {"1", taPermite}, {"", taNaoInformar})

DFE_CONVERSOR(TindIntermed, IndIntermedParaTexto, TextoParaIndIntermed,
              {"", iiSemOperacao}, {"0", iiOperacaoSemIntermediador},
              {"1", iiOperacaoComIntermediador})

DFE_CONVERSOR(TtpAto, TpAtoParaTexto, TextoParaTpAto,
              {"", taNenhum}, {"08", taTermoAcordo}, {"10", taRegimeEspecial},
              {"12", taAutorizacaoEspecifica}, {"14", taAjusteSNIEF}, {"15", taConvenioICMS})

DFE_CONVERSOR(TindImport, IndImportParaTexto, TextoParaIndImport,
              {"0", iiNacional}, {"1", iiImportado})

DFE_CONVERSOR(TmotRedAdRem, MotRedAdRemParaTexto, TextoParaMotRedAdRem,
              {"1", motTranspColetivo}, {"9", motOutros})

DFE_CONVERSOR(TtpMotivo, TpMotivoParaTexto, TextoParaTpMotivo,
              {"1", tmNaoEncontrado}, {"2", tmRecusa}, {"3", tmInexistente}, {"4", tmOutro})

// Exact-match tables: one text per value, by position.
namespace {

// The index is the ordinal of TtpGuia, so the order here and in the enum must change together. The
// leading "" belongs to tpgNenhum, which makes code and ordinal agree: "3" sits at index 3,
// tpgDTA.
constexpr std::string_view TextosTpGuia[] = {"", "1", "2", "3", "4", "5", "6", "7"};
// The empty text takes index 0, so codes run one behind ordinals: "0" is index 1 (timjMulta) and
// "1" is index 2 (timjJuros).
constexpr std::string_view TextosIndMultaJuros[] = {"", "0", "1"};
// There is no empty row, because TtpCompraGov has no member for an absent value. Codes run one
// ahead of ordinals: "1" is index 0, tcgUniao.
constexpr std::string_view TextosTpCompraGov[] = {"1", "2", "3", "4"};
// Just two texts exist, "" for tipNenhum and "1" for tipPercimento; a "0" matches neither and
// makes the reader throw.
constexpr std::string_view TextosIndPerecimento[] = {"", "1"};

// Taking the table by reference to an array lets N be deduced, so the loop bound follows the list
// when rows are added. The enum type E must be named by the caller, since it appears only as the
// return type. The type's name comes in separately as tipo because the template cannot spell it
// for the message.
template <typename E, std::size_t N>
E LerExato(std::string_view s, const std::string_view (&textos)[N], const char *tipo) {
  // The comparison is exact, with no trimming or padding: "1" matches but "01" and "1 " do not.
  // The index found becomes the enum value, so a row beyond the last enumerator would still be
  // cast, giving a value without a name.
  for (std::size_t i = 0; i < N; ++i)
    if (textos[i] == s) return static_cast<E>(i);
  // Reached when no row matched, for instance "8" against TextosTpGuia gives "Valor string
  // inválido para TtpGuia: 8". The view is turned into a std::string for the concatenation, so the
  // message holds its own copy of the text.
  throw Exception(std::string("Valor string inválido para ") + tipo + ": " + std::string(s));
}

}  // namespace

// The enum is scoped and does not convert to a number implicitly, hence the int(v) that turns it
// into the table index. The same list serves TextoParaTpGuia, which keeps writing and reading in
// step.
std::string TpGuiaParaTexto(TtpGuia v) { return ValorParaTextoPorIndice(int(v), TextosTpGuia); }
// An empty text is valid here and gives tpgNenhum; a caller that must insist on a filled field has
// to check for that value, as no exception signals it.
TtpGuia TextoParaTpGuia(std::string_view s) { return LerExato<TtpGuia>(s, TextosTpGuia, "TtpGuia"); }
// timjNenhum comes out as an empty text, while timjMulta, ordinal 1, is written as "0". Printing
// the ordinal directly would therefore give the wrong code.
std::string IndMultaJurosParaTexto(TindMultaJuros v) {
  return ValorParaTextoPorIndice(int(v), TextosIndMultaJuros);
}
// Reading "0" returns timjMulta, not timjNenhum, which is returned for the empty text alone.
TindMultaJuros TextoParaIndMultaJuros(std::string_view s) {
  return LerExato<TindMultaJuros>(s, TextosIndMultaJuros, "TindMultaJuros");
}
// The ordinal picks the text, so tcgMunicipios, ordinal 3, is written as "4".
std::string TpCompraGovParaTexto(TtpCompraGov v) {
  return ValorParaTextoPorIndice(int(v), TextosTpCompraGov);
}
// An empty text throws here, unlike in the other three exact-match readers, so a caller with an
// optional field must test for its absence before calling.
TtpCompraGov TextoParaTpCompraGov(std::string_view s) {
  return LerExato<TtpCompraGov>(s, TextosTpCompraGov, "TtpCompraGov");
}
// tipNenhum is written as an empty text rather than "0", which matches what the reader below
// accepts.
std::string IndPerecimentoParaTexto(TindPerecimento v) {
  return ValorParaTextoPorIndice(int(v), TextosIndPerecimento);
}
// Text that was written by IndPerecimentoParaTexto from either enumerator reads back to the same
// value.
TindPerecimento TextoParaIndPerecimento(std::string_view s) {
  return LerExato<TindPerecimento>(s, TextosIndPerecimento, "TindPerecimento");
}
