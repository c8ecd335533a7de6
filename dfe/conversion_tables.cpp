// Code tables of the coded fields shared by every fiscal document.
#include "dfe/conversion_tables.h"

#include "dfe/conversion.h"

// The macro builds one compile-time table and both converters over it, so a new row serves reading
// and writing at once. Row order matters only for the first row, which is the answer to unknown
// text: "4" reads as tiNFCe with ok true, while "9" gives tiSemGeracao with ok false.
DFE_CONVERSOR(TpcnTipoImpressao, TipoImpressaoParaTexto, TextoParaTipoImpressao,
              {"0", tiSemGeracao}, {"1", tiRetrato}, {"2", tiPaisagem}, {"3", tiSimplificado},
              {"4", tiNFCe}, {"5", tiMsgEletronica})

DFE_CONVERSOR(TpcnTipoEmissao, TipoEmissaoParaTexto, TextoParaTipoEmissao,
              {"1", teNormal}, {"2", teContingencia}, {"3", teSCAN}, {"4", teDPEC}, {"5", teFSDA},
              {"6", teSVCAN}, {"7", teSVCRS}, {"8", teSVCSP}, {"9", teOffLine})

DFE_CONVERSOR(TpcnTipoAmbiente, TipoAmbienteParaTexto, TextoParaTipoAmbiente,
              {"1", taProducao}, {"2", taHomologacao})

DFE_CONVERSOR(TpcnProcessoEmissao, ProcessoEmissaoParaTexto, TextoParaProcessoEmissao,
              {"0", peAplicativoContribuinte}, {"1", peAvulsaFisco}, {"2", peAvulsaContribuinte},
              {"3", peContribuinteAplicativoFisco})

DFE_CONVERSOR(TpcnOrigemMercadoria, OrigemMercadoriaParaTexto, TextoParaOrigemMercadoria,
              {"0", oeNacional}, {"1", oeEstrangeiraImportacaoDireta},
              {"2", oeEstrangeiraAdquiridaBrasil}, {"3", oeNacionalConteudoImportacaoSuperior40},
              {"4", oeNacionalProcessosBasicos},
              {"5", oeNacionalConteudoImportacaoInferiorIgual40},
              {"6", oeEstrangeiraImportacaoDiretaSemSimilar},
              {"7", oeEstrangeiraAdquiridaBrasilSemSimilar},
              {"8", oeNacionalConteudoImportacaoSuperior70}, {"9", oeReservadoParaUsoFuturo},
              {"", oeVazio})

DFE_CONVERSOR(TpcnCSOSNIcms, CSOSNIcmsParaTexto, TextoParaCSOSNIcms,
              {"", csosnVazio}, {"101", csosn101}, {"102", csosn102}, {"103", csosn103},
              {"201", csosn201}, {"202", csosn202}, {"203", csosn203}, {"300", csosn300},
              {"400", csosn400}, {"500", csosn500}, {"900", csosn900})

// The two CST tables share rows and order; five codes differ so that reading can
// tell the extended groups apart while writing gives the plain layout CST.
namespace {
// Used only to look up by value, because texts repeat here. Were it used for reading, the last
// matching row would win: "90" would come back as cstPart90, "10" as cstPart10, "41" as cstRep41
// and "60" as cstRep60. Each enumerator appears once, so writing is unambiguous.
DFE_TABELA(CSTIcmsEscrita, TpcnCSTIcms,
           {"", cstVazio}, {"00", cst00}, {"10", cst10}, {"20", cst20}, {"30", cst30},
           {"40", cst40}, {"41", cst41}, {"45", cst45}, {"50", cst50}, {"51", cst51},
           {"60", cst60}, {"70", cst70}, {"80", cst80}, {"81", cst81}, {"90", cst90},
           {"90", cstICMSOutraUF}, {"SN", cstICMSSN}, {"10", cstPart10}, {"90", cstPart90},
           {"41", cstRep41}, {"60", cstRep60}, {"02", cst02}, {"15", cst15}, {"53", cst53},
           {"61", cst61})
DFE_TABELA(CSTIcmsLeitura, TpcnCSTIcms,
           {"", cstVazio}, {"00", cst00}, {"10", cst10}, {"20", cst20}, {"30", cst30},
           {"40", cst40}, {"41", cst41}, {"45", cst45}, {"50", cst50}, {"51", cst51},
           {"60", cst60}, {"70", cst70}, {"80", cst80}, {"81", cst81}, {"90", cst90},
           {"91", cstICMSOutraUF}, {"SN", cstICMSSN}, {"10part", cstPart10},
           {"90part", cstPart90}, {"41rep", cstRep41}, {"60rep", cstRep60}, {"02", cst02},
           {"15", cst15}, {"53", cst53}, {"61", cst61})
DFE_TABELA(CSTIcmsIdCampo, TpcnCSTIcms,
           {"02", cst00}, {"03", cst10}, {"04", cst20}, {"05", cst30}, {"06", cst40},
           {"06", cst41}, {"06", cst50}, {"07", cst51}, {"08", cst60}, {"09", cst70},
           {"10", cst80}, {"11", cst81}, {"12", cst90}, {"10a", cstPart10}, {"10a", cstPart90},
           {"10b", cstRep41}, {"10b", cstRep60}, {"13", cst02}, {"14", cst15}, {"15", cst53},
           {"16", cst61})
}  // namespace

// Writing is not the inverse of reading for the extended groups. cstPart10 is written as "10", and
// "10" reads back as cst10, so a value that must survive a round trip has to be kept as the
// enumerator. Enumerators without a row, such as cst01 or cst72, are written as "".
std::string CSTIcmsParaTexto(TpcnCSTIcms v) { return dfeconv::Escrever(v, CSTIcmsEscrita); }
// Empty text and unknown text both return cstVazio, and only ok separates them: "" matches the
// first row and sets ok to true, while "99" matches nothing and sets it to false. Letter case is
// ignored, so "10PART" reads as cstPart10.
TpcnCSTIcms TextoParaCSTIcms(bool &ok, std::string_view s) {
  return dfeconv::Ler<TpcnCSTIcms>(ok, s, CSTIcmsLeitura);
}
// The suffix is not a CST code and must not be read as one: cst15 gives "14" while cst53 gives
// "15". Several values share a suffix, as cst40, cst41 and cst50 do with "06". The result is ""
// for values without a row, among them cst45, cstVazio, cstICMSOutraUF and cstICMSSN.
std::string CSTIcmsParaIdCampo(TpcnCSTIcms v) { return dfeconv::Escrever(v, CSTIcmsIdCampo); }

// Codes are matched at full length, so "1" does not match "01". Unknown text, the empty string
// included, returns pis01 with ok false, which makes ok the only sign that the code was not really
// 01. Every enumerator has exactly one row, so a recognised code is written back unchanged.
DFE_CONVERSOR(TpcnCstPis, CstPisParaTexto, TextoParaCstPis,
              {"01", pis01}, {"02", pis02}, {"03", pis03}, {"04", pis04}, {"05", pis05},
              {"06", pis06}, {"07", pis07}, {"08", pis08}, {"09", pis09}, {"49", pis49},
              {"50", pis50}, {"51", pis51}, {"52", pis52}, {"53", pis53}, {"54", pis54},
              {"55", pis55}, {"56", pis56}, {"60", pis60}, {"61", pis61}, {"62", pis62},
              {"63", pis63}, {"64", pis64}, {"65", pis65}, {"66", pis66}, {"67", pis67},
              {"70", pis70}, {"71", pis71}, {"72", pis72}, {"73", pis73}, {"74", pis74},
              {"75", pis75}, {"98", pis98}, {"99", pis99})

DFE_CONVERSOR(TpcnCstCofins, CstCofinsParaTexto, TextoParaCstCofins,
              {"01", cof01}, {"02", cof02}, {"03", cof03}, {"04", cof04}, {"05", cof05},
              {"06", cof06}, {"07", cof07}, {"08", cof08}, {"09", cof09}, {"49", cof49},
              {"50", cof50}, {"51", cof51}, {"52", cof52}, {"53", cof53}, {"54", cof54},
              {"55", cof55}, {"56", cof56}, {"60", cof60}, {"61", cof61}, {"62", cof62},
              {"63", cof63}, {"64", cof64}, {"65", cof65}, {"66", cof66}, {"67", cof67},
              {"70", cof70}, {"71", cof71}, {"72", cof72}, {"73", cof73}, {"74", cof74},
              {"75", cof75}, {"98", cof98}, {"99", cof99})

DFE_CONVERSOR(TpcnRegTribISSQN, RegTribISSQNParaTexto, TextoParaRegTribISSQN,
              {"0", RTISSNenhum}, {"1", RTISSMicroempresaMunicipal}, {"2", RTISSEstimativa},
              {"3", RTISSSociedadeProfissionais}, {"4", RTISSCooperativa}, {"5", RTISSMEI},
              {"6", RTISSMEEPP})

DFE_CONVERSOR(TpcnindIEDest, IndIEDestParaTexto, TextoParaIndIEDest,
              {"1", inContribuinte}, {"2", inIsento}, {"9", inNaoContribuinte})

DFE_CONVERSOR(TpcnindIncentivo, IndIncentivoParaTexto, TextoParaIndIncentivo,
              {"1", iiSim}, {"2", iiNao})

DFE_LEITOR(TpcteModal, TextoParaModal,
           {"01", mdRodoviario}, {"02", mdAereo}, {"03", mdAquaviario}, {"04", mdFerroviario},
           {"05", mdDutoviario}, {"06", mdMultimodal})

DFE_LEITOR(TSituacaoDFe, TextoParaSituacaoDFe,
           {"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado}, {"4", snEncerrado})

DFE_CONVERSOR(TtpIntegra, TpIntegraParaTexto, TextoParaTpIntegra,
              {"", tiNaoInformado}, {"1", tiPagIntegrado}, {"2", tiPagNaoIntegrado})

DFE_CONVERSOR(TIndicadorEx, IndicadorExParaTexto, TextoParaIndicadorEx,
              {"", tieNenhum}, {"1", tieSim}, {"0", tieNao})

DFE_CONVERSOR(TpcnTipoNFe, TipoNFeParaTexto, TextoParaTipoNFe, {"0", tnEntrada}, {"1", tnSaida})

std::string CSOSNIcmsParaGrupo(TpcnCSOSNIcms v) {
  using enum TpcnCSOSNIcms;
  // Codes that share a group collapse to the one that names it, so the original CSOSN cannot be
  // recovered from the result.
  switch (v) {
    case csosn101: return "101";
    // For example csosn400 gives "102", which makes the group name ICMSSN102.
    case csosn102: case csosn103: case csosn300: case csosn400: return "102";
    case csosn201: return "201";
    // Only 202 and 203 meet here; 201 keeps a group of its own.
    case csosn202: case csosn203: return "202";
    case csosn500: return "500";
    case csosn900: return "900";
    // csosnVazio ends here. The empty result means there is no group, so a caller should test for
    // it before adding the prefix.
    default: return "";
  }
}

// The cases are grouped exactly as in CSOSNIcmsParaGrupo, and the two must change together, or a
// group would be written under the field ID of another. For example csosn300 gives "102" there and
// "10d" here.
std::string CSOSNIcmsParaIdCampo(TpcnCSOSNIcms v) {
  using enum TpcnCSOSNIcms;
  switch (v) {
    case csosn101: return "10c";
    case csosn102: case csosn103: case csosn300: case csosn400: return "10d";
    case csosn201: return "10e";
    case csosn202: case csosn203: return "10f";
    case csosn500: return "10g";
    case csosn900: return "10h";
    // Like the group suffix, the ID suffix is empty for csosnVazio.
    default: return "";
  }
}
