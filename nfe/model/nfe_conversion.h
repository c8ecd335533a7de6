// The NF-e coded fields with their converters, the names of services, schemas and versions, and printed descriptions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dfe/conversion_tables.h"
#include "dfe/event_codes.h"

// Declares the value side of the NF-e coded fields, together with functions that turn the values
// into codes, names, version numbers and printed words and, for many, back again. The enums are
// scoped because short names repeat among them, such as taOutros, taNenhum and the ii names, and
// each is stored in one byte. An enumerator's ordinal is its position, often not its code, so
// values should pass through the converters rather than a cast. Most readers have an ok parameter
// by reference; the four exact-match readers have none and throw instead.
enum class TpcnPercentualTributos : uint8_t { ptValorProdutos, ptValorNF, ptPersonalizado };
enum class TpcnImprimeDescAcrescItem : uint8_t { idaiSempre, idaiNunca, idaiComValor };
enum class TImprimirUnidQtdeValor : uint8_t { iuComercial, iuTributavel, iuComercialETributavel };
enum class TpcnindISSRet : uint8_t { iirSim, iirNao };
enum class TForcarGeracaoTag : uint8_t { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };
enum class TStatusVUDiNFe : uint8_t {
  stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta,
  stNFeCancelamento, stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe,
  stNFeEvento, stConsNFeDest, stDownloadNFe, stAdmCSCNFCe, stDistDFeInt, stEnvioWebService
};
enum class TpcnInformacoesDePagamento : uint8_t { eipNunca, eipAdicionais, eipQuadro };

// ipNenhum, the value for an empty text, comes last, so a zero-initialised field is ipVista, code
// "0", and not an absent one.
enum class TpcnIndicadorPagamento : uint8_t { ipVista, ipPrazo, ipOutras, ipNenhum };
enum class TpcnDeterminacaoBaseIcms : uint8_t {
  dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum
};
// No enumerator stands for an absent field; the conversion table pairs the empty text with
// dfeconv::Ausente instead. A switch over the names listed here does not cover that case.
enum class TpcnDeterminacaoBaseIcmsST : uint8_t {
  dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra,
  dbisMargemValorAgregado, dbisPauta, dbisValordaOperacao
};
// Ordinals and codes part ways after the twelfth name: mdiOrgaoFomento is ordinal 11 and code
// "12", but mdiOlimpiadaRio2016 is 12 and "16", and mdiSolicitadoFisco is 13 and "90". The empty
// text is paired with dfeconv::Ausente.
enum class TpcnMotivoDesoneracaoICMS : uint8_t {
  mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora,
  mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos,
  mdiOutros, mdiDeficienteCondutor, mdiDeficienteNaoCondutor, mdiOrgaoFomento,
  mdiOlimpiadaRio2016, mdiSolicitadoFisco
};
// The names are not in numeric order: ipi49 is ordinal 1 and ipi01 is ordinal 4. Comparing values
// with < or casting them to int therefore says nothing about the code.
enum class TpcnCstIpi : uint8_t {
  ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54, ipi55
};
enum class TpcnIndicadorProcesso : uint8_t {
  ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipCONFAZ, ipOutros
};
// Codes are the ordinal plus one. With no member for an empty field, the table reads an empty text
// as crtRegimeNormal, so an absent CRT cannot be told from a written "3" afterwards.
enum class TpcnCRT : uint8_t { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal, crtMEI };
// The ordinals are the reverse of the codes: itSomaTotalNFe is 0 here but is written "1". A
// zero-initialised value thus means the item does count in the total.
enum class TpcnIndicadorTotal : uint8_t { itSomaTotalNFe, itNaoSomaTotalNFe };
enum class TpcnECFModRef : uint8_t { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };
enum class TpcnISSQNcSitTrib : uint8_t {
  ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
  ISSQNcSitTribISENTA
};
enum class TpcnDestinoOperacao : uint8_t { doInterna, doInterestadual, doExterior };
enum class TpcnConsumidorFinal : uint8_t { cfNao, cfConsumidorFinal };
// The ordinal equals the code up to pcPresencialForaEstabelecimento, 5; pcOutros is then 6, while
// its code is "9".
enum class TpcnPresencaComprador : uint8_t {
  pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
  pcPresencialForaEstabelecimento, pcOutros
};
// The last three names carry codes "20" to "22" yet stand after fpOutro, whose code is "99".
// Ordinals follow this order, so fpOutro is 17 and fpPagamentoInstantaneoEstatico is 18.
enum class TpcnFormaPagamento : uint8_t {
  fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
  fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario,
  fpDepositoBancario, fpPagamentoInstantaneo, fpTransfBancario, fpProgramaFidelidade,
  fpSemPagamento, fpRegimeEspecial, fpOutro, fpPagamentoInstantaneoEstatico,
  fpCreditoEmLojaPorDevolucao, fpFalhaHardware
};
// Codes are the ordinal plus one as far as bcTicket, 26 and "27"; bcOutros is 27 and "99". An
// empty text has no name here and is paired with dfeconv::Ausente.
enum class TpcnBandeiraCartao : uint8_t {
  bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard,
  bcAura, bcCabal, bcAlelo, bcBanesCard, bcCalCard, bcCredz, bcDiscover, bcGoodCard,
  bcGreenCard, bcHiper, bcJcB, bcMais, bcMaxVan, bcPolicard, bcRedeCompras, bcSodexo,
  bcValeCard, bcVerocheque, bcVR, bcTicket, bcOutros
};
enum class TpcnTipoViaTransp : uint8_t {
  tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria, tvConduto,
  tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvEmMaos, tvPorReboque
};
enum class TpcnTipoIntermedio : uint8_t { tiContaPropria, tiContaOrdem, tiEncomenda };
enum class TpcnindISS : uint8_t {
  iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade,
  iiExigSuspDecisaoJudicial, iiExigSuspProcessoAdm
};
// The codes skip "4": taFisco is ordinal 3 and code "5", taRFB is 4 and "6", and taOutros is 5 and
// "9".
enum class TpcnTipoAutor : uint8_t {
  taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros
};
enum class TpcnIndOperacao : uint8_t { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };
// The absent value comes first, so ordinals run one ahead of the codes: ispPISSTNaoCompoe is 1 and
// is written "0". A zero-initialised field is written as an empty text.
enum class TIndSomaPISST : uint8_t { ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe };
enum class TIndSomaCOFINSST : uint8_t { iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe };
enum class TpcnFinalidadeNFe : uint8_t {
  fnNormal, fnComplementar, fnAjuste, fnDevolucao, fnCredito, fnDebito
};
enum class TpcnModeloDF : uint8_t { moNFe, moNFCe };
// toOutros has code "0" but the last ordinal, 3; the other codes are the ordinal plus one. The
// printed descriptions are indexed in this order, so moving a name changes them too.
enum class TpcnTipoOperacao : uint8_t { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };
enum class TpcnCondicaoVeiculo : uint8_t { cvAcabado, cvInacabado, cvSemiAcabado };
enum class TpcnTipoArma : uint8_t { taUsoPermitido, taUsoRestrito };
enum class TpcnIndEscala : uint8_t { ieRelevante, ieNaoRelevante, ieNenhum };
enum class TpcnModalidadeFrete : uint8_t {
  mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente,
  mfProprioDestinatario, mfSemFrete
};
// taNaoInformar is last, so a zero-initialised value is taNaoPermite and gets written as "0".
// TindIntermed below is the opposite case: its zero value stands for the empty text.
enum class TAutorizacao : uint8_t { taNaoPermite, taPermite, taNaoInformar };
enum class TindIntermed : uint8_t { iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador };
// The codes have two digits and gaps ("08", "10", "12", "14", "15"), so they cannot be worked out
// from the ordinals 1 to 5.
enum class TtpAto : uint8_t {
  taNenhum, taTermoAcordo, taRegimeEspecial, taAutorizacaoEspecifica, taAjusteSNIEF, taConvenioICMS
};
enum class TindImport : uint8_t { iiNacional, iiImportado };
enum class TmotRedAdRem : uint8_t { motTranspColetivo, motOutros };
enum class TtpMotivo : uint8_t { tmNaoEncontrado, tmRecusa, tmInexistente, tmOutro };
// This enum and the three after it are converted by position in a list of texts. Inserting or
// reordering a name without the same change in its list shifts the codes of the names that follow.
enum class TtpGuia : uint8_t { tpgNenhum, tpgGTA, tpgTTA, tpgDTA, tpgATV, tpgPTV, tpgGTV, tpgGuiaFlorestal };
enum class TindMultaJuros : uint8_t { timjNenhum, timjMulta, timjJuros };
enum class TtpCompraGov : uint8_t { tcgUniao, tcgEstados, tcgDistritoFederal, tcgMunicipios };
enum class TindPerecimento : uint8_t { tipNenhum, tipPercimento };

enum class TLayOut : uint8_t {
  LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
  LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN,
  LayNFeConsNFeDest, LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao,
  LayAdministrarCSCNFCe, LayDistDFeInt, LayNFCeEPEC, LayNFeURLQRCode, LayURLConsultaNFe,
  LayURLConsultaNFCe
};
// schErro comes first, so a zero-initialised schema is the error value and not a real schema.
enum class TSchemaNFe : uint8_t {
  schErro, schNfe, schcancNFe, schInutNFe, schEnvCCe, schEnvEventoCancNFe, schEnvConfRecebto,
  schEnvEPEC, schconsReciNFe, schconsSitNFe, schconsStatServ, schconsCad, schenvEvento,
  schconsNFeDest, schdownloadNFe, schretEnviNFe, schadmCscNFCe, schdistDFeInt, scheventoEPEC,
  schCancSubst, schPedProrrog1, schPedProrrog2, schCanPedProrrog1, schCanPedProrrog2,
  schManifDestConfirmacao, schManifDestCiencia, schManifDestDesconhecimento,
  schManifDestOperNaoRealizada, schCompEntrega, schCancCompEntrega, schAtorInteressadoNFe,
  schInsucessoEntregaNFe, schCancInsucessoEntregaNFe, schConcFinanceira, schCancConcFinanceira
};
// ve300 stands before ve310 and ve400 comes last, so the ordinals rise with the version number.
enum class TpcnVersaoDF : uint8_t { ve200, ve300, ve310, ve400 };
enum class TpcnVersaoQrCode : uint8_t { veqr000, veqr100, veqr200, veqr300 };

// Declares the two directions for one enum. Both function names are given in full, and the
// conversion tables repeat the same three names in the same order, so renaming a function means
// changing both places. The macro is undefined after the last pair so that it does not leak into
// files including this header.
#define NFE_PAR(Enum, ParaTexto, TextoPara) \
  std::string ParaTexto(Enum v);            \
  Enum TextoPara(bool &ok, std::string_view s);
// The reader's ok parameter is a plain reference, so the caller has to supply a bool variable, not
// a temporary or a literal.
NFE_PAR(TpcnIndicadorPagamento, IndicadorPagamentoParaTexto, TextoParaIndicadorPagamento)
NFE_PAR(TpcnDeterminacaoBaseIcms, DeterminacaoBaseIcmsParaTexto, TextoParaDeterminacaoBaseIcms)
NFE_PAR(TpcnDeterminacaoBaseIcmsST, DeterminacaoBaseIcmsSTParaTexto, TextoParaDeterminacaoBaseIcmsST)
NFE_PAR(TpcnMotivoDesoneracaoICMS, MotivoDesoneracaoICMSParaTexto, TextoParaMotivoDesoneracaoICMS)
NFE_PAR(TpcnCstIpi, CstIpiParaTexto, TextoParaCstIpi)
NFE_PAR(TpcnIndicadorProcesso, IndicadorProcessoParaTexto, TextoParaIndicadorProcesso)
NFE_PAR(TpcnCRT, CRTParaTexto, TextoParaCRT)
NFE_PAR(TpcnIndicadorTotal, IndicadorTotalParaTexto, TextoParaIndicadorTotal)
NFE_PAR(TpcnECFModRef, ECFModRefParaTexto, TextoParaECFModRef)
NFE_PAR(TpcnISSQNcSitTrib, ISSQNcSitTribParaTexto, TextoParaISSQNcSitTrib)
NFE_PAR(TpcnDestinoOperacao, DestinoOperacaoParaTexto, TextoParaDestinoOperacao)
NFE_PAR(TpcnConsumidorFinal, ConsumidorFinalParaTexto, TextoParaConsumidorFinal)
NFE_PAR(TpcnPresencaComprador, PresencaCompradorParaTexto, TextoParaPresencaComprador)
NFE_PAR(TpcnFormaPagamento, FormaPagamentoParaTexto, TextoParaFormaPagamento)
NFE_PAR(TpcnBandeiraCartao, BandeiraCartaoParaTexto, TextoParaBandeiraCartao)
NFE_PAR(TpcnTipoViaTransp, TipoViaTranspParaTexto, TextoParaTipoViaTransp)
NFE_PAR(TpcnTipoIntermedio, TipoIntermedioParaTexto, TextoParaTipoIntermedio)
NFE_PAR(TpcnindISS, IndISSParaTexto, TextoParaIndISS)
NFE_PAR(TpcnTipoAutor, TipoAutorParaTexto, TextoParaTipoAutor)
NFE_PAR(TpcnIndOperacao, IndOperacaoParaTexto, TextoParaIndOperacao)
NFE_PAR(TIndSomaPISST, IndSomaPISSTParaTexto, TextoParaIndSomaPISST)
NFE_PAR(TIndSomaCOFINSST, IndSomaCOFINSSTParaTexto, TextoParaIndSomaCOFINSST)
NFE_PAR(TpcnFinalidadeNFe, FinalidadeNFeParaTexto, TextoParaFinalidadeNFe)
NFE_PAR(TpcnModeloDF, ModeloDFParaTexto, TextoParaModeloDF)
NFE_PAR(TpcnTipoOperacao, TipoOperacaoParaTexto, TextoParaTipoOperacao)
NFE_PAR(TpcnCondicaoVeiculo, CondicaoVeiculoParaTexto, TextoParaCondicaoVeiculo)
NFE_PAR(TpcnTipoArma, TipoArmaParaTexto, TextoParaTipoArma)
NFE_PAR(TpcnIndEscala, IndEscalaParaTexto, TextoParaIndEscala)
NFE_PAR(TpcnModalidadeFrete, ModalidadeFreteParaTexto, TextoParaModalidadeFrete)
NFE_PAR(TAutorizacao, AutorizacaoParaTexto, TextoParaAutorizacao)
NFE_PAR(TindIntermed, IndIntermedParaTexto, TextoParaIndIntermed)
NFE_PAR(TtpAto, TpAtoParaTexto, TextoParaTpAto)
NFE_PAR(TindImport, IndImportParaTexto, TextoParaIndImport)
NFE_PAR(TmotRedAdRem, MotRedAdRemParaTexto, TextoParaMotRedAdRem)
NFE_PAR(TtpMotivo, TpMotivoParaTexto, TextoParaTpMotivo)
#undef NFE_PAR

// Exact-match tables: reading compares exactly, takes the first equal row and
// raises Exception "Valor string inválido para <type>: <text>" for any other text.
std::string TpGuiaParaTexto(TtpGuia v);
// The empty text gives tpgNenhum and "7" gives tpgGuiaFlorestal; "8" or "07" raises the exception.
TtpGuia TextoParaTpGuia(std::string_view s);
std::string IndMultaJurosParaTexto(TindMultaJuros v);
// Accepts "", "0" and "1", which give timjNenhum, timjMulta and timjJuros in that order.
TindMultaJuros TextoParaIndMultaJuros(std::string_view s);
std::string TpCompraGovParaTexto(TtpCompraGov v);
// Accepts "1" to "4". The empty text raises the exception, since no enumerator could represent it.
TtpCompraGov TextoParaTpCompraGov(std::string_view s);
std::string IndPerecimentoParaTexto(TindPerecimento v);
// Accepts "" and "1" alone; "0" raises the exception rather than meaning tipNenhum.
TindPerecimento TextoParaIndPerecimento(std::string_view s);

// Services, schemas, models and versions.
std::string LayOutParaServico(TLayOut v);
// TLayOut has no error member, so the returned value alone cannot show a failed lookup; ok is
// there to carry that.
TLayOut ServicoParaLayOut(bool &ok, std::string_view s);
TSchemaNFe LayOutParaSchema(TLayOut v);
std::string SchemaNFeParaNome(TSchemaNFe v);
std::string SchemaNFeParaNomeEvento(TSchemaNFe v);
std::string ModeloDFParaSigla(TpcnModeloDF v);
std::string VersaoDFParaTexto(TpcnVersaoDF v);
double VersaoDFParaNumero(TpcnVersaoDF v);
// As with services, TpcnVersaoDF has no member for an unknown version, so ok must be looked at
// before the result is used.
TpcnVersaoDF NumeroParaVersaoDF(bool &ok, double numero);
std::string VersaoQrCodeParaTexto(TpcnVersaoQrCode v);
int VersaoQrCodeParaNumero(TpcnVersaoQrCode v);
// The NF-e reading of event codes, registered under "NFe" at start-up.
TpcnTpEvento TextoParaTipoEventoNFe(bool &ok, std::string_view s);
// Registers the NF-e event-code reader; also done at start-up, repeating is harmless.
void RegistrarConversoresNFe();

// Printed descriptions (DANFE and DANFCe).
std::string IndicadorProcessoParaDescricao(TpcnIndicadorProcesso v);
// xPag replaces the fixed words just when v is fpOutro and xPag is not empty; for the other
// payment forms it is ignored.
std::string FormaPagamentoParaDescricao(TpcnFormaPagamento v, std::string_view xPag);
std::string BandeiraCartaoParaDescricao(TpcnBandeiraCartao v);
// versao changes the words for mfContaEmitente and mfContaDestinatario, and only ve400 differs
// from the other versions. The remaining values print the same for each version.
std::string ModalidadeFreteParaDescricao(TpcnModalidadeFrete v, TpcnVersaoDF versao);
// Takes the raw number rather than an enum, so an unlisted number can still be shown: it is
// printed followed by "NÃO DEFINIDO".
std::string RestricaoVeiculoParaDescricao(int tpRest);
// The code arrives as text and is read as a number, so "4" and "04" give the same colour. Text
// that is no listed colour is printed back with "NÃO DEFINIDA".
std::string CorVeiculoParaDescricao(std::string_view cCor);
std::string CondicaoVeiculoParaDescricao(TpcnCondicaoVeiculo v);
// Recognises exactly "R" and "N"; lower case or padded text counts as undefined.
std::string VinVeiculoParaDescricao(std::string_view vin);
std::string EspecieVeiculoParaDescricao(int espVeic);
std::string TipoVeiculoParaDescricao(int tpVeic);
// Like the colour, the fuel code is text read as a number, with 1 to 18 listed.
std::string CombustivelVeiculoParaDescricao(std::string_view tpComb);
std::string TipoOperacaoParaDescricao(TpcnTipoOperacao v);
std::string TipoArmaParaDescricao(TpcnTipoArma v);
