// Code tables shared by every fiscal document: round trips, fallbacks and the CST departures.
#include "dfe/conversion_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Writes every value, reads the text back and expects the same value with ok,
// except for the values named in `excecoes` (checked by their own tests).
template <typename E>
void IdaEVolta(const char *nome, int quantidade, std::string (*paraTexto)(E),
               E (*textoPara)(bool &, std::string_view), std::set<int> excecoes = {}) {
  // Walks the ordinals from 0 to quantidade - 1, so the count has to match the enumeration: with
  // 6, ordinals 0 to 5 are tried, and a value added at the end stays unchecked until the count
  // grows.
  for (int i = 0; i < quantidade; ++i) {
    if (excecoes.count(i)) continue;
    const E v = static_cast<E>(i);
    const std::string texto = paraTexto(v);
    // Starts false, so the reader has to set it; a converter that left it alone would fail the
    // check below.
    bool ok = false;
    // Both sides are compared as numbers, which lets one template serve different enumerations and
    // prints a readable ordinal on failure.
    EXPECT_EQ(static_cast<int>(textoPara(ok, texto)), i) << nome << " value " << i << " \"" << texto << "\"";
    EXPECT_TRUE(ok) << nome << " value " << i;
  }
}

template <typename E>
void Recusa(const char *nome, E (*textoPara)(bool &, std::string_view), std::string_view texto, E queda) {
  // Starts true, the reverse of IdaEVolta, so the reader has to clear it actively. The fallback
  // value alone could not be told from a text that was properly read.
  bool ok = true;
  EXPECT_EQ(textoPara(ok, texto), queda) << nome << " \"" << texto << "\"";
  EXPECT_FALSE(ok) << nome << " \"" << texto << "\"";
}

// Text written by one function must be understood by its partner. This finds two rows sharing a
// text or a missing row, but not a wrong code used in both directions; CodesOfTheLayout pins
// those.
TEST(ConversionTables, EveryValueRoundTrips) {
  IdaEVolta("TipoImpressao", 6, TipoImpressaoParaTexto, TextoParaTipoImpressao);
  IdaEVolta("TipoEmissao", 9, TipoEmissaoParaTexto, TextoParaTipoEmissao);
  IdaEVolta("TipoAmbiente", 2, TipoAmbienteParaTexto, TextoParaTipoAmbiente);
  IdaEVolta("ProcessoEmissao", 4, ProcessoEmissaoParaTexto, TextoParaProcessoEmissao);
  IdaEVolta("OrigemMercadoria", 11, OrigemMercadoriaParaTexto, TextoParaOrigemMercadoria);
  IdaEVolta("CSOSNIcms", 11, CSOSNIcmsParaTexto, TextoParaCSOSNIcms);
  // Partition, repass and other-state values write the plain CST; values 25.. have no row.
  using enum TpcnCSTIcms;
  // The five exceptions cannot come back as themselves: cstPart10 writes "10", for instance, and
  // "10" is read as cst10. The casts are needed because the set holds plain integers.
  IdaEVolta("CSTIcms", 25, CSTIcmsParaTexto, TextoParaCSTIcms,
            {int(cstPart10), int(cstPart90), int(cstRep41), int(cstRep60), int(cstICMSOutraUF)});
  IdaEVolta("CstPis", 33, CstPisParaTexto, TextoParaCstPis);
  IdaEVolta("CstCofins", 33, CstCofinsParaTexto, TextoParaCstCofins);
  IdaEVolta("RegTribISSQN", 7, RegTribISSQNParaTexto, TextoParaRegTribISSQN);
  IdaEVolta("IndIEDest", 3, IndIEDestParaTexto, TextoParaIndIEDest);
  IdaEVolta("IndIncentivo", 2, IndIncentivoParaTexto, TextoParaIndIncentivo);
  // One of the three values is tiNaoInformado, written as an empty text. Here an empty text is
  // thus a valid code and reads with ok true, unlike in tpAmb.
  IdaEVolta("TpIntegra", 3, TpIntegraParaTexto, TextoParaTpIntegra);
  IdaEVolta("IndicadorEx", 3, IndicadorExParaTexto, TextoParaIndicadorEx);
  IdaEVolta("TipoNFe", 2, TipoNFeParaTexto, TextoParaTipoNFe);
}

TEST(ConversionTables, CodesOfTheLayout) {
  // Pins literal codes, independent of the readers. Group and ID rows show that several codes can
  // share one group, as CSOSN 300 is written in group 102, while its field ID remains its own,
  // "10d".
  const struct {
    const char *nome;
    std::string obtido, esperado;
  } casos[] = {
      {"tpImp NFC-e", TipoImpressaoParaTexto(TpcnTipoImpressao::tiNFCe), "4"},
      {"tpEmis offline", TipoEmissaoParaTexto(TpcnTipoEmissao::teOffLine), "9"},
      {"tpAmb homologation", TipoAmbienteParaTexto(TpcnTipoAmbiente::taHomologacao), "2"},
      {"orig 8", OrigemMercadoriaParaTexto(TpcnOrigemMercadoria::oeNacionalConteudoImportacaoSuperior70), "8"},
      {"orig absent", OrigemMercadoriaParaTexto(TpcnOrigemMercadoria::oeVazio), ""},
      {"CSOSN 900", CSOSNIcmsParaTexto(TpcnCSOSNIcms::csosn900), "900"},
      {"PIS 49", CstPisParaTexto(TpcnCstPis::pis49), "49"},
      {"COFINS 99", CstCofinsParaTexto(TpcnCstCofins::cof99), "99"},
      {"cRegTrib none", RegTribISSQNParaTexto(TpcnRegTribISSQN::RTISSNenhum), "0"},
      {"cRegTrib MEEPP", RegTribISSQNParaTexto(TpcnRegTribISSQN::RTISSMEEPP), "6"},
      {"indIEDest non-contributor", IndIEDestParaTexto(TpcnindIEDest::inNaoContribuinte), "9"},
      {"indDeduzDeson no", IndicadorExParaTexto(TIndicadorEx::tieNao), "0"},
      {"tpIntegra not given", TpIntegraParaTexto(TtpIntegra::tiNaoInformado), ""},
      {"CST other state writes 90", CSTIcmsParaTexto(TpcnCSTIcms::cstICMSOutraUF), "90"},
      {"CST partition writes 10", CSTIcmsParaTexto(TpcnCSTIcms::cstPart10), "10"},
      {"CST repass writes 60", CSTIcmsParaTexto(TpcnCSTIcms::cstRep60), "60"},
      {"CST without a row writes empty", CSTIcmsParaTexto(TpcnCSTIcms::cst01), ""},
      {"CST 74 writes empty", CSTIcmsParaTexto(TpcnCSTIcms::cst74), ""},
      {"CSOSN 300 group", CSOSNIcmsParaGrupo(TpcnCSOSNIcms::csosn300), "102"},
      {"CSOSN 203 group", CSOSNIcmsParaGrupo(TpcnCSOSNIcms::csosn203), "202"},
      {"CSOSN absent group", CSOSNIcmsParaGrupo(TpcnCSOSNIcms::csosnVazio), ""},
      {"CSOSN 300 ID", CSOSNIcmsParaIdCampo(TpcnCSOSNIcms::csosn300), "10d"},
      {"CSOSN 900 ID", CSOSNIcmsParaIdCampo(TpcnCSOSNIcms::csosn900), "10h"},
      {"CST 50 ID", CSTIcmsParaIdCampo(TpcnCSTIcms::cst50), "06"},
      {"CST 45 ID empty", CSTIcmsParaIdCampo(TpcnCSTIcms::cst45), ""},
      {"CST repass ID", CSTIcmsParaIdCampo(TpcnCSTIcms::cstRep41), "10b"},
      {"CST 61 ID", CSTIcmsParaIdCampo(TpcnCSTIcms::cst61), "16"},
  };
  // The name of the row goes into the message, as the two compared strings would not say which
  // table failed.
  for (const auto &c : casos) EXPECT_EQ(c.obtido, c.esperado) << c.nome;
}

TEST(ConversionTables, ExtendedCstCodesReadApart) {
  // These texts tell apart values that are written alike. Reading "10part" gives cstPart10 and
  // plain "10" gives cst10; "90PART" shows that capitals are accepted. "91" stands for the
  // other-state value on reading only, since that value is written as "90".
  const struct {
    std::string_view texto;
    TpcnCSTIcms valor;
  } casos[] = {{"10part", TpcnCSTIcms::cstPart10}, {"90PART", TpcnCSTIcms::cstPart90},
               {"41rep", TpcnCSTIcms::cstRep41},   {"60rep", TpcnCSTIcms::cstRep60},
               {"91", TpcnCSTIcms::cstICMSOutraUF}, {"10", TpcnCSTIcms::cst10},
               {"90", TpcnCSTIcms::cst90},          {"sn", TpcnCSTIcms::cstICMSSN},
               {"", TpcnCSTIcms::cstVazio}};
  for (const auto &c : casos) {
    bool ok = false;
    EXPECT_EQ(TextoParaCSTIcms(ok, c.texto), c.valor) << c.texto;
    // The empty text also has to report ok, because cstVazio is a value with a row of its own and
    // not a failure.
    EXPECT_TRUE(ok) << c.texto;
  }
}

TEST(ConversionTables, UnknownTextsFallBackToTheFirstRow) {
  // A refused text still yields a usable-looking value, here production, so a caller must look at
  // ok before trusting the result.
  Recusa("tpAmb empty", TextoParaTipoAmbiente, "", TpcnTipoAmbiente::taProducao);
  Recusa("tpAmb unknown code", TextoParaTipoAmbiente, "3", TpcnTipoAmbiente::taProducao);
  Recusa("tpEmis", TextoParaTipoEmissao, "0", TpcnTipoEmissao::teNormal);
  Recusa("tpImp", TextoParaTipoImpressao, "6", TpcnTipoImpressao::tiSemGeracao);
  Recusa("procEmi", TextoParaProcessoEmissao, "4", TpcnProcessoEmissao::peAplicativoContribuinte);
  // Texts are not trimmed: " 1" is refused although "1" is a valid code.
  Recusa("orig with a blank", TextoParaOrigemMercadoria, " 1", TpcnOrigemMercadoria::oeNacional);
  Recusa("CSOSN", TextoParaCSOSNIcms, "104", TpcnCSOSNIcms::csosnVazio);
  Recusa("CST 01 has no row", TextoParaCSTIcms, "01", TpcnCSTIcms::cstVazio);
  Recusa("PIS 48", TextoParaCstPis, "48", TpcnCstPis::pis01);
  Recusa("COFINS 48", TextoParaCstCofins, "48", TpcnCstCofins::cof01);
  Recusa("cRegTrib falls back to none", TextoParaRegTribISSQN, "7", TpcnRegTribISSQN::RTISSNenhum);
  Recusa("indIEDest", TextoParaIndIEDest, "3", TpcnindIEDest::inContribuinte);
  // The fallback can be the opposite of what the text suggests: "0" yields iiSim, and only ok
  // being false reveals that it was not understood.
  Recusa("indIncentivo", TextoParaIndIncentivo, "0", TpcnindIncentivo::iiSim);
  Recusa("modal", TextoParaModal, "07", TpcteModal::mdRodoviario);
  Recusa("cSitNFe", TextoParaSituacaoDFe, "5", TSituacaoDFe::snAutorizado);
  Recusa("tpIntegra", TextoParaTpIntegra, "3", TtpIntegra::tiNaoInformado);
  Recusa("indDeduzDeson", TextoParaIndicadorEx, "2", TIndicadorEx::tieNenhum);
  Recusa("tpNF", TextoParaTipoNFe, "2", TpcnTipoNFe::tnEntrada);
}

// These two tables are tested from text to value only, so the accepted codes are checked directly
// instead of by a round trip.
TEST(ConversionTables, ReadOnlyTables) {
  bool ok = false;
  // "06" is accepted while "07" is refused above, which marks the upper end of the codes tried for
  // this table.
  EXPECT_EQ(TextoParaModal(ok, "06"), TpcteModal::mdMultimodal);
  EXPECT_TRUE(ok);
  EXPECT_EQ(TextoParaSituacaoDFe(ok, "3"), TSituacaoDFe::snCancelado);
  EXPECT_TRUE(ok);
}

}  // namespace
