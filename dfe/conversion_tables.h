// The coded fields shared by every fiscal document of the family, with their converters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// TpcnTipoCampo, the field kinds of the tag generator and reader, is declared in dfe/gerador.h.
enum class TpcnTagAssinatura : uint8_t { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
enum class TPosRecibo : uint8_t { prCabecalho, prRodape, prEsquerda };
enum class TPosReciboLayout : uint8_t { prlPadrao, prlBarra };

// Here the ordinals equal the written codes, from tiSemGeracao as "0" to tiMsgEletronica as "5".
// That does not hold for the enumerations in general, so convert through the functions and not by
// casting.
enum class TpcnTipoImpressao : uint8_t {
  tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica
};
// Ordinals run one below the codes: teNormal is 0 and is written "1", teOffLine is 8 and is
// written "9".
enum class TpcnTipoEmissao : uint8_t {
  teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine
};
// taProducao is ordinal 0, so a zero-initialised field means production. It also chooses the "P"
// ending of the section names in the services table; the other value gives "H".
enum class TpcnTipoAmbiente : uint8_t { taProducao, taHomologacao };
enum class TpcnProcessoEmissao : uint8_t {
  peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco
};
// oeVazio is the value for empty text. Unknown text does not give it: the reader falls back to
// oeNacional with ok false.
enum class TpcnOrigemMercadoria : uint8_t {
  oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
  oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
  oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
  oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70,
  oeReservadoParaUsoFuturo, oeVazio
};
// csosnVazio comes first here and in its table, so it is at once the zero value, the reading of ""
// and the fallback for unknown text.
enum class TpcnCSOSNIcms : uint8_t {
  csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400,
  csosn500, csosn900
};
// The order is not numeric, and cstVazio is ordinal 17, so a zero-initialised field holds cst00
// and not "empty". The last eight, cst01 to cst74, have no row in the conversion tables: they are
// written as "" and their codes are refused on reading.
enum class TpcnCSTIcms : uint8_t {
  cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80, cst81,
  cst90, cstPart10, cstPart90, cstRep41, cstVazio, cstICMSOutraUF, cstICMSSN, cstRep60, cst02,
  cst15, cst53, cst61, cst01, cst12, cst13, cst14, cst21, cst72, cst73, cst74
};
// Ordinals are positions, not codes: pis49 is 9 and pis99 is 32.
enum class TpcnCstPis : uint8_t {
  pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50, pis51, pis52,
  pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67, pis70,
  pis71, pis72, pis73, pis74, pis75, pis98, pis99
};
// Has the same codes in the same order as TpcnCstPis, but is a separate type with its own table,
// so a new code has to be added to both.
enum class TpcnCstCofins : uint8_t {
  cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50, cof51, cof52,
  cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67, cof70,
  cof71, cof72, cof73, cof74, cof75, cof98, cof99
};
// RTISSNenhum is declared last, as ordinal 6, yet is written "0"; the others are written as
// ordinal plus one, so RTISSMEEPP, ordinal 5, is "6".
enum class TpcnRegTribISSQN : uint8_t {
  RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, RTISSCooperativa,
  RTISSMEI, RTISSMEEPP, RTISSNenhum
};
// The codes have a gap: inNaoContribuinte is ordinal 2 but is written "9".
enum class TpcnindIEDest : uint8_t { inContribuinte, inIsento, inNaoContribuinte };
enum class TpcnindIncentivo : uint8_t { iiSim, iiNao };
enum class TpcteModal : uint8_t {
  mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal
};
// Unknown text reads as snAutorizado with ok false, so test ok before taking a document as
// authorised.
enum class TSituacaoDFe : uint8_t { snAutorizado, snDenegado, snCancelado, snEncerrado };
// tiNaoInformado pairs with "", so an absent field reads with ok true.
enum class TtpIntegra : uint8_t { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };
// Ordinals and codes cross here: tieSim is 1 and is written "1", but tieNao is 2 and is written
// "0".
enum class TIndicadorEx : uint8_t { tieNenhum, tieSim, tieNao };
enum class TpcnTipoNFe : uint8_t { tnEntrada, tnSaida };

std::string TipoImpressaoParaTexto(TpcnTipoImpressao v);
// This contract holds for all the readers below: ok is set on every call, and on failure the
// return value is the first row of the table, which is a valid enumerator. Look at ok before using
// the value.
TpcnTipoImpressao TextoParaTipoImpressao(bool &ok, std::string_view s);
std::string TipoEmissaoParaTexto(TpcnTipoEmissao v);
TpcnTipoEmissao TextoParaTipoEmissao(bool &ok, std::string_view s);
std::string TipoAmbienteParaTexto(TpcnTipoAmbiente v);
TpcnTipoAmbiente TextoParaTipoAmbiente(bool &ok, std::string_view s);
std::string ProcessoEmissaoParaTexto(TpcnProcessoEmissao v);
TpcnProcessoEmissao TextoParaProcessoEmissao(bool &ok, std::string_view s);
std::string OrigemMercadoriaParaTexto(TpcnOrigemMercadoria v);
TpcnOrigemMercadoria TextoParaOrigemMercadoria(bool &ok, std::string_view s);
std::string CSOSNIcmsParaTexto(TpcnCSOSNIcms v);
TpcnCSOSNIcms TextoParaCSOSNIcms(bool &ok, std::string_view s);
// Writing gives the plain layout CST; reading also takes "91", "10part", "90part",
// "41rep" and "60rep" to tell the other-state, partition and repass groups apart.
std::string CSTIcmsParaTexto(TpcnCSTIcms v);
TpcnCSTIcms TextoParaCSTIcms(bool &ok, std::string_view s);
std::string CstPisParaTexto(TpcnCstPis v);
TpcnCstPis TextoParaCstPis(bool &ok, std::string_view s);
std::string CstCofinsParaTexto(TpcnCstCofins v);
TpcnCstCofins TextoParaCstCofins(bool &ok, std::string_view s);
std::string RegTribISSQNParaTexto(TpcnRegTribISSQN v);
TpcnRegTribISSQN TextoParaRegTribISSQN(bool &ok, std::string_view s);
std::string IndIEDestParaTexto(TpcnindIEDest v);
TpcnindIEDest TextoParaIndIEDest(bool &ok, std::string_view s);
std::string IndIncentivoParaTexto(TpcnindIncentivo v);
TpcnindIncentivo TextoParaIndIncentivo(bool &ok, std::string_view s);
// There is no writer for this type. Codes need both digits: "1" fails and returns mdRodoviario
// with ok false.
TpcteModal TextoParaModal(bool &ok, std::string_view s);
TSituacaoDFe TextoParaSituacaoDFe(bool &ok, std::string_view s);
std::string TpIntegraParaTexto(TtpIntegra v);
TtpIntegra TextoParaTpIntegra(bool &ok, std::string_view s);
std::string IndicadorExParaTexto(TIndicadorEx v);
TIndicadorEx TextoParaIndicadorEx(bool &ok, std::string_view s);
std::string TipoNFeParaTexto(TpcnTipoNFe v);
TpcnTipoNFe TextoParaTipoNFe(bool &ok, std::string_view s);

// Suffix of the Simples Nacional ICMS group ("ICMSSN" + suffix) and of its field ID ("N" + suffix).
std::string CSOSNIcmsParaGrupo(TpcnCSOSNIcms v);
// Values that share a group suffix also share this one; csosn102 and csosn400 both give "10d".
std::string CSOSNIcmsParaIdCampo(TpcnCSOSNIcms v);
// Suffix of the field ID of the ICMS group of a CST ("N" + suffix).
std::string CSTIcmsParaIdCampo(TpcnCSTIcms v);
