// NF-e code tables, services and versions, the NF-e event reader and printed descriptions.
#include "nfe/model/nfe_conversion.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/exception.h"

namespace {

// Checks that the NF-e enumerations, service names, versions and event codes turn into text and
// back, and that the printed labels match. IdaEVolta walks a table by position and expects what
// the writer produced to read back as the same value, while Le pins single inputs whose result a
// walk cannot show: empty, unknown, lower-case or sparse codes. Most readers report success
// through a bool reference and return a fallback value on failure, so both helpers compare value
// and flag. A second family of readers has no flag and throws, and gets its own test.
template <typename E>
void IdaEVolta(const char *nome, int quantidade, std::string (*paraTexto)(E),
               E (*textoPara)(bool &, std::string_view), std::set<int> excecoes = {}) {
  // The index itself is cast to the enumeration, so the values under test must run without gaps
  // from 0 to quantidade - 1. A value added beyond that range is not visited until the count in
  // the call is raised.
  for (int i = 0; i < quantidade; ++i) {
    // Skipped positions are neither written nor read, so nothing is asserted about them here.
    if (excecoes.count(i)) continue;
    const std::string texto = paraTexto(static_cast<E>(i));
    // Starting from false means a reader that returns the right value but never sets the flag
    // still fails.
    bool ok = false;
    EXPECT_EQ(static_cast<int>(textoPara(ok, texto)), i) << nome << " value " << i << " \"" << texto << "\"";
    EXPECT_TRUE(ok) << nome << " value " << i;
  }
}

// Reads one text and checks value and flag. The expected value is passed as int because some
// readers return 255 for an absent field, a number that these tests reach only by casting.
template <typename E>
void Le(const char *nome, E (*textoPara)(bool &, std::string_view), std::string_view texto,
        int esperado, bool okEsperado) {
  // The flag starts as the opposite of what is expected, so a reader that leaves it untouched
  // fails in both directions.
  bool ok = !okEsperado;
  EXPECT_EQ(static_cast<int>(textoPara(ok, texto)), esperado) << nome << " \"" << texto << "\"";
  EXPECT_EQ(ok, okEsperado) << nome << " \"" << texto << "\"";
}

// Each row pairs a writer with its reader, and E is deduced from both, so mixing the functions of
// two different enumerations does not compile. The count is the number of positions walked: 4 for
// CRT covers values 0 to 3.
TEST(NFeConversion, EveryValueRoundTrips) {
  IdaEVolta("IndicadorPagamento", 4, IndicadorPagamentoParaTexto, TextoParaIndicadorPagamento);
  IdaEVolta("DeterminacaoBaseIcms", 5, DeterminacaoBaseIcmsParaTexto, TextoParaDeterminacaoBaseIcms);
  IdaEVolta("DeterminacaoBaseIcmsST", 7, DeterminacaoBaseIcmsSTParaTexto, TextoParaDeterminacaoBaseIcmsST);
  IdaEVolta("MotivoDesoneracaoICMS", 14, MotivoDesoneracaoICMSParaTexto, TextoParaMotivoDesoneracaoICMS);
  IdaEVolta("CstIpi", 14, CstIpiParaTexto, TextoParaCstIpi);
  IdaEVolta("IndicadorProcesso", 6, IndicadorProcessoParaTexto, TextoParaIndicadorProcesso);
  IdaEVolta("CRT", 4, CRTParaTexto, TextoParaCRT);
  IdaEVolta("IndicadorTotal", 2, IndicadorTotalParaTexto, TextoParaIndicadorTotal);
  IdaEVolta("ECFModRef", 4, ECFModRefParaTexto, TextoParaECFModRef);
  IdaEVolta("ISSQNcSitTrib", 5, ISSQNcSitTribParaTexto, TextoParaISSQNcSitTrib);
  IdaEVolta("DestinoOperacao", 3, DestinoOperacaoParaTexto, TextoParaDestinoOperacao);
  IdaEVolta("ConsumidorFinal", 2, ConsumidorFinalParaTexto, TextoParaConsumidorFinal);
  IdaEVolta("PresencaComprador", 7, PresencaCompradorParaTexto, TextoParaPresencaComprador);
  // These are positions, not codes: the 21 payment kinds are numbered 0 to 20 here, while their
  // texts jump, with fpSemPagamento writing 90 and fpOutro read from 99.
  IdaEVolta("FormaPagamento", 21, FormaPagamentoParaTexto, TextoParaFormaPagamento);
  IdaEVolta("BandeiraCartao", 28, BandeiraCartaoParaTexto, TextoParaBandeiraCartao);
  IdaEVolta("TipoViaTransp", 13, TipoViaTranspParaTexto, TextoParaTipoViaTransp);
  IdaEVolta("TipoIntermedio", 3, TipoIntermedioParaTexto, TextoParaTipoIntermedio);
  IdaEVolta("IndISS", 7, IndISSParaTexto, TextoParaIndISS);
  IdaEVolta("TipoAutor", 6, TipoAutorParaTexto, TextoParaTipoAutor);
  IdaEVolta("IndOperacao", 3, IndOperacaoParaTexto, TextoParaIndOperacao);
  IdaEVolta("IndSomaPISST", 3, IndSomaPISSTParaTexto, TextoParaIndSomaPISST);
  IdaEVolta("IndSomaCOFINSST", 3, IndSomaCOFINSSTParaTexto, TextoParaIndSomaCOFINSST);
  IdaEVolta("FinalidadeNFe", 6, FinalidadeNFeParaTexto, TextoParaFinalidadeNFe);
  IdaEVolta("ModeloDF", 2, ModeloDFParaTexto, TextoParaModeloDF);
  IdaEVolta("TipoOperacao", 4, TipoOperacaoParaTexto, TextoParaTipoOperacao);
  IdaEVolta("CondicaoVeiculo", 3, CondicaoVeiculoParaTexto, TextoParaCondicaoVeiculo);
  IdaEVolta("TipoArma", 2, TipoArmaParaTexto, TextoParaTipoArma);
  IdaEVolta("IndEscala", 3, IndEscalaParaTexto, TextoParaIndEscala);
  IdaEVolta("ModalidadeFrete", 6, ModalidadeFreteParaTexto, TextoParaModalidadeFrete);
  IdaEVolta("Autorizacao", 3, AutorizacaoParaTexto, TextoParaAutorizacao);
  IdaEVolta("IndIntermed", 3, IndIntermedParaTexto, TextoParaIndIntermed);
  IdaEVolta("TpAto", 6, TpAtoParaTexto, TextoParaTpAto);
  IdaEVolta("IndImport", 2, IndImportParaTexto, TextoParaIndImport);
  IdaEVolta("MotRedAdRem", 2, MotRedAdRemParaTexto, TextoParaMotRedAdRem);
  IdaEVolta("TpMotivo", 4, TpMotivoParaTexto, TextoParaTpMotivo);
  // A service name can read back as only one layout. The name recepcaoevento gives LayNFeEventoAN,
  // as ServiceAndSchemaNames pins, and the two layouts listed here are left out of the walk.
  IdaEVolta("LayOut service", 17, LayOutParaServico, ServicoParaLayOut,
            {int(TLayOut::LayNFeCCe), int(TLayOut::LayNFeEvento)});
}

// Covers inputs that no writer walk produces. The readers differ in how they treat empty text, so
// a change to one of them should not be carried over to the others by analogy.
TEST(NFeConversion, ReadingDepartures) {
  using enum TpcnDeterminacaoBaseIcmsST;
  // Empty text is accepted and gives 255, which lies outside the positions 0 to 6 walked above.
  // The writer turns 255 back into empty text, so an absent field stays absent.
  Le("empty modBCST is absent", TextoParaDeterminacaoBaseIcmsST, "", 255, true);
  // An unknown code returns a real enumerator together with a false flag. The value alone looks
  // like a valid reading, so callers have to test the flag.
  Le("unknown modBCST", TextoParaDeterminacaoBaseIcmsST, "7", int(dbisPrecoTabelado), false);
  // The codes of this table have gaps: 16 and 90 are known, while 13 is rejected although it lies
  // between known codes.
  Le("motDesICMS 16", TextoParaMotivoDesoneracaoICMS, "16", int(TpcnMotivoDesoneracaoICMS::mdiOlimpiadaRio2016), true);
  Le("motDesICMS 90", TextoParaMotivoDesoneracaoICMS, "90", int(TpcnMotivoDesoneracaoICMS::mdiSolicitadoFisco), true);
  Le("motDesICMS 13", TextoParaMotivoDesoneracaoICMS, "13", int(TpcnMotivoDesoneracaoICMS::mdiTaxi), false);
  Le("empty motDesICMS", TextoParaMotivoDesoneracaoICMS, "", 255, true);
  // Empty and unknown CRT give the same value and differ only in the flag: empty is accepted as
  // crtRegimeNormal, and 5 falls back to it with false.
  Le("empty CRT", TextoParaCRT, "", int(TpcnCRT::crtRegimeNormal), true);
  Le("unknown CRT", TextoParaCRT, "5", int(TpcnCRT::crtRegimeNormal), false);
  Le("indTot 2", TextoParaIndicadorTotal, "2", int(TpcnIndicadorTotal::itNaoSomaTotalNFe), false);
  Le("tPag 99", TextoParaFormaPagamento, "99", int(TpcnFormaPagamento::fpOutro), true);
  Le("tPag 20", TextoParaFormaPagamento, "20", int(TpcnFormaPagamento::fpPagamentoInstantaneoEstatico), true);
  // 06 has the right shape but no row, so it falls back to fpDinheiro with a false flag.
  Le("tPag unknown", TextoParaFormaPagamento, "06", int(TpcnFormaPagamento::fpDinheiro), false);
  Le("tBand 99", TextoParaBandeiraCartao, "99", int(TpcnBandeiraCartao::bcOutros), true);
  Le("empty tBand", TextoParaBandeiraCartao, "", 255, true);
  // Letters are matched without regard to case here and in the 2b row below.
  Le("indEscala lower case", TextoParaIndEscala, "s", int(TpcnIndEscala::ieRelevante), true);
  Le("empty indEscala", TextoParaIndEscala, "", int(TpcnIndEscala::ieNenhum), true);
  Le("mod 2b lower case", TextoParaECFModRef, "2b", int(TpcnECFModRef::ECFModRef2B), true);
  Le("unknown mod", TextoParaModeloDF, "59", int(TpcnModeloDF::moNFe), false);
  // Unlike CRT, an empty finNFe counts as a failure, even though the returned value is the usable
  // fnNormal.
  Le("empty finNFe", TextoParaFinalidadeNFe, "", int(TpcnFinalidadeNFe::fnNormal), false);
  Le("tpViaTransp 13", TextoParaTipoViaTransp, "13", int(TpcnTipoViaTransp::tvPorReboque), true);
  // The enumeration has six positions that round trip, yet code 4 is not among their texts, so
  // code and position must not be confused.
  Le("tpAutor 4 has no row", TextoParaTipoAutor, "4", int(TpcnTipoAutor::taEmpresaEmitente), false);
}

// The first three lines write the 255 that the readers return for an empty field. The writers have
// to accept this value from outside their tables and give empty text instead of indexing with it.
TEST(NFeConversion, WritingDepartures) {
  EXPECT_EQ(DeterminacaoBaseIcmsSTParaTexto(static_cast<TpcnDeterminacaoBaseIcmsST>(255)), "");
  EXPECT_EQ(MotivoDesoneracaoICMSParaTexto(static_cast<TpcnMotivoDesoneracaoICMS>(255)), "");
  EXPECT_EQ(BandeiraCartaoParaTexto(static_cast<TpcnBandeiraCartao>(255)), "");
  EXPECT_EQ(CRTParaTexto(TpcnCRT::crtRegimeNormal), "3");
  EXPECT_EQ(FormaPagamentoParaTexto(TpcnFormaPagamento::fpSemPagamento), "90");
  EXPECT_EQ(IndicadorPagamentoParaTexto(TpcnIndicadorPagamento::ipNenhum), "");
  // Code and meaning are tied by the table, not by the order of declaration: toOutros writes 0 and
  // taConvenioICMS writes 15.
  EXPECT_EQ(TipoOperacaoParaTexto(TpcnTipoOperacao::toOutros), "0");
  EXPECT_EQ(TpAtoParaTexto(TtpAto::taConvenioICMS), "15");
  EXPECT_EQ(CstIpiParaTexto(TpcnCstIpi::ipi55), "55");
}

// These readers take only the text and return the value directly. With no flag to clear, they
// signal an unknown text by throwing.
TEST(NFeConversion, ExactMatchTables) {
  // Round trips by position.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(int(TextoParaTpGuia(TpGuiaParaTexto(TtpGuia(i)))), i);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(int(TextoParaIndMultaJuros(IndMultaJurosParaTexto(TindMultaJuros(i)))), i);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(int(TextoParaTpCompraGov(TpCompraGovParaTexto(TtpCompraGov(i)))), i);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(int(TextoParaIndPerecimento(IndPerecimentoParaTexto(TindPerecimento(i)))), i);
  // Empty text is a regular entry of this table and means no guide. The other texts include 7 for
  // tpgGuiaFlorestal, and 8 is the first number past it that throws.
  EXPECT_EQ(TextoParaTpGuia(""), TtpGuia::tpgNenhum);
  EXPECT_EQ(TpGuiaParaTexto(TtpGuia::tpgGuiaFlorestal), "7");

  // Each row holds a call that must throw and the full message expected. The lambdas capture
  // nothing, which is what lets them convert to plain function pointers.
  const struct {
    const char *nome;
    void (*ler)();
    const char *mensagem;
  } erros[] = {
      {"tpGuia 8", [] { TextoParaTpGuia("8"); }, "Valor string inválido para TtpGuia: 8"},
      {"tpGuia with a blank", [] { TextoParaTpGuia(" 1"); }, "Valor string inválido para TtpGuia:  1"},
      {"empty tpCompraGov", [] { TextoParaTpCompraGov(""); }, "Valor string inválido para TtpCompraGov: "},
      {"indMultaJuros 2", [] { TextoParaIndMultaJuros("2"); }, "Valor string inválido para TindMultaJuros: 2"},
      {"indPerecimento 0", [] { TextoParaIndPerecimento("0"); }, "Valor string inválido para TindPerecimento: 0"},
  };
  // The message ends with the rejected text exactly as given. For a blank followed by 1 it
  // therefore shows two spaces after the colon, which proves that the input is not trimmed before
  // the lookup.
  for (const auto &e : erros) {
    try {
      e.ler();
      // Reached only if the reader returned normally. Without this line a reader that stopped
      // throwing would pass unnoticed.
      ADD_FAILURE() << "no exception: " << e.nome;
    } catch (const Exception &ex) {
      EXPECT_EQ(ex.Message(), e.mensagem) << e.nome;
    }
  }
}

TEST(NFeServices, ServiceAndSchemaNames) {
  bool ok = false;
  EXPECT_EQ(LayOutParaServico(TLayOut::LayNFeURLQRCode), "");
  EXPECT_EQ(LayOutParaServico(TLayOut::LayNfeConsulta), "NfeConsultaProtocolo");
  // Service names are matched without regard to case.
  EXPECT_EQ(ServicoParaLayOut(ok, "recepcaoevento"), TLayOut::LayNFeEventoAN);
  EXPECT_TRUE(ok);
  // NfeConsulta is only the beginning of NfeConsultaProtocolo, so the whole name must match. The
  // failed lookup returns LayNfeRecepcao with a false flag.
  EXPECT_EQ(ServicoParaLayOut(ok, "NfeConsulta"), TLayOut::LayNfeRecepcao);
  EXPECT_FALSE(ok);

  // How the component finds a service's schema.
  auto schemaDoServico = [](std::string_view servico) {
    bool achou = false;
    TLayOut l = ServicoParaLayOut(achou, servico);
    // The flag is checked before the layout is used. Without that, the unknown name Nada would be
    // resolved through the fallback layout LayNfeRecepcao instead of giving an empty schema name.
    return achou ? SchemaNFeParaNome(LayOutParaSchema(l)) : std::string();
  };
  EXPECT_EQ(schemaDoServico("NfeRetAutorizacao"), "retEnviNFe");
  EXPECT_EQ(schemaDoServico("NfeAutorizacao"), "Nfe");
  EXPECT_EQ(schemaDoServico("RecepcaoEvento"), "envEvento");
  EXPECT_EQ(schemaDoServico("Nada"), "");
  EXPECT_EQ(SchemaNFeParaNome(TSchemaNFe::scheventoEPEC), "eventoEPEC");
  EXPECT_EQ(SchemaNFeParaNome(TSchemaNFe::schErro), "Erro");
  // A layout without a schema maps to schErro, whose name is the text Erro and not an empty
  // string, so callers cannot detect this case by testing for emptiness.
  EXPECT_EQ(LayOutParaSchema(TLayOut::LayURLConsultaNFCe), TSchemaNFe::schErro);
  // The event name is the letter e followed by the six-digit event code. schenvEvento belongs to
  // no single event and gives empty text.
  EXPECT_EQ(SchemaNFeParaNomeEvento(TSchemaNFe::schenvEvento), "");
  EXPECT_EQ(SchemaNFeParaNomeEvento(TSchemaNFe::schEnvCCe), "e110110");
  EXPECT_EQ(SchemaNFeParaNomeEvento(TSchemaNFe::schCancConcFinanceira), "e110751");
  EXPECT_EQ(ModeloDFParaSigla(TpcnModeloDF::moNFCe), "NFCe");
  EXPECT_EQ(ModeloDFParaSigla(TpcnModeloDF::moNFe), "NFe");
}

// A number maps to the highest version that does not exceed it, and anything below the lowest
// version maps to ve200. So 3.05 gives ve300, 3.1 and 3.99 give ve310, and 5 gives ve400. The flag
// is true even for 1 and 5.
TEST(NFeServices, Versions) {
  const struct {
    double numero;
    TpcnVersaoDF versao;
  } casos[] = {{1, TpcnVersaoDF::ve200},   {2, TpcnVersaoDF::ve200},    {2.5, TpcnVersaoDF::ve200},
               {3, TpcnVersaoDF::ve300},   {3.05, TpcnVersaoDF::ve300}, {3.1, TpcnVersaoDF::ve310},
               {std::stod("3.10"), TpcnVersaoDF::ve310}, {3.99, TpcnVersaoDF::ve310},
               {4, TpcnVersaoDF::ve400},   {5, TpcnVersaoDF::ve400}};
  for (const auto &c : casos) {
    bool ok = false;
    EXPECT_EQ(NumeroParaVersaoDF(ok, c.numero), c.versao) << c.numero;
    EXPECT_TRUE(ok);
  }
  // Each version goes out and back twice, once as a number and once as text through std::stod, so
  // both forms have to land on the same side of the version limits.
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const auto v = static_cast<TpcnVersaoDF>(i);
    EXPECT_EQ(NumeroParaVersaoDF(ok, VersaoDFParaNumero(v)), v);
    EXPECT_EQ(NumeroParaVersaoDF(ok, std::stod(VersaoDFParaTexto(v))), v);
  }
  // The text keeps the trailing zero, although the number is 3.1. Formatting the number directly
  // would lose it.
  EXPECT_EQ(VersaoDFParaTexto(TpcnVersaoDF::ve310), "3.10");
  EXPECT_DOUBLE_EQ(VersaoDFParaNumero(TpcnVersaoDF::ve310), 3.1);
  EXPECT_EQ(VersaoQrCodeParaTexto(TpcnVersaoQrCode::veqr200), "2");
  EXPECT_EQ(VersaoQrCodeParaNumero(TpcnVersaoQrCode::veqr300), 3);
}

// Event codes are read in the context of a document kind, because the same code can be valid for
// one kind and unknown for another.
TEST(NFeServices, EventCodesInNFeContext) {
  using enum TpcnTpEvento;
  // The code -99999 is the written form of teNaoMapeado and reads successfully, whereas 110113 and
  // empty text give the same value with a false flag. Only the flag tells a stated unmapped event
  // from an unknown code.
  const struct {
    const char *codigo;
    TpcnTpEvento v;
    bool ok;
  } casos[] = {{"110111", teCancelamento, true}, {"110112", teCancSubst, true},
               {"110180", teComprEntrega, true}, {"510630", teRegistroPassagemMDFe, true},
               {"-99999", teNaoMapeado, true},   {"110113", teNaoMapeado, false},
               {"", teNaoMapeado, false}};
  for (const auto &c : casos) {
    // Preset to the opposite of the expected result, and again before the second reader, so each
    // call has to set the flag itself.
    bool ok = !c.ok;
    EXPECT_EQ(TextoParaTipoEventoNFe(ok, c.codigo), c.v) << c.codigo;
    EXPECT_EQ(ok, c.ok) << c.codigo;
    // The registry reaches the same reader under any case of "NFe".
    ok = !c.ok;
    EXPECT_EQ(TextoParaTpEventoDFe(ok, c.codigo, "nFe"), c.v) << c.codigo;
    EXPECT_EQ(ok, c.ok) << c.codigo;
  }
  // 110111 is a cancellation for NF-e, but asking with CTe gives teNaoMapeado and clears the flag,
  // which starts as true so that the change is visible.
  bool ok = true;
  EXPECT_EQ(TextoParaTpEventoDFe(ok, "110111", "CTe"), teNaoMapeado);
  EXPECT_FALSE(ok);
  // Every NF-e event code written by position reads back in NF-e context.
  for (TpcnTpEvento v : {teCCe, teCancelamento, teCancSubst, teEPECNFe, teComprEntregaNFe,
                         teAtorInteressadoNFe, teInsucessoEntregaNFe, teConcFinanceira,
                         teManifDestCiencia, tePedProrrog2}) {
    EXPECT_EQ(TextoParaTipoEventoNFe(ok, TpEventoParaCodigo(v)), v) << int(v);
    EXPECT_TRUE(ok);
  }
}

TEST(NFeDescriptions, PrintedTexts) {
  // Pins the labels character by character, accents and dashes included. Several of them join the
  // code and the text, and known codes may be padded to two digits.
  const struct {
    const char *nome;
    // Both are strings in the order obtained, expected. Swapping them in a row still compiles and
    // only makes the failure message misleading.
    std::string obtido, esperado;
  } casos[] = {
      {"free description of fpOutro", FormaPagamentoParaDescricao(TpcnFormaPagamento::fpOutro, "Permuta"), "Permuta"},
      {"fpOutro without description", FormaPagamentoParaDescricao(TpcnFormaPagamento::fpOutro, ""), "Outro"},
      {"other kinds ignore it", FormaPagamentoParaDescricao(TpcnFormaPagamento::fpCartaoCredito, "x"), "Cartão de Crédito"},
      {"PIX dynamic", FormaPagamentoParaDescricao(TpcnFormaPagamento::fpPagamentoInstantaneo, ""), "PIX - Dinâmico"},
      {"hardware failure", FormaPagamentoParaDescricao(TpcnFormaPagamento::fpFalhaHardware, ""), "Falha de hardware do sistema emissor"},
      {"brand", BandeiraCartaoParaDescricao(TpcnBandeiraCartao::bcDinersClub), "Diners Club"},
      {"brand others", BandeiraCartaoParaDescricao(TpcnBandeiraCartao::bcOutros), "Outros"},
      {"no brand", BandeiraCartaoParaDescricao(static_cast<TpcnBandeiraCartao>(255)), ""},
      {"freight 3.10", ModalidadeFreteParaDescricao(TpcnModalidadeFrete::mfContaDestinatario, TpcnVersaoDF::ve310), "1 - DEST/REM"},
      {"freight 4.00", ModalidadeFreteParaDescricao(TpcnModalidadeFrete::mfContaDestinatario, TpcnVersaoDF::ve400), "1 - DESTINATARIO"},
      {"freight issuer 4.00", ModalidadeFreteParaDescricao(TpcnModalidadeFrete::mfContaEmitente, TpcnVersaoDF::ve400), "0 - REMETENTE"},
      {"no freight", ModalidadeFreteParaDescricao(TpcnModalidadeFrete::mfSemFrete, TpcnVersaoDF::ve200), "9 - SEM FRETE"},
      {"authority", IndicadorProcessoParaDescricao(TpcnIndicadorProcesso::ipSecexRFB), "SECEX / RFB"},
      {"restriction 1", RestricaoVeiculoParaDescricao(1), "1-ALIENAÇÃO FIDUCIÁRIA"},
      {"restriction 5", RestricaoVeiculoParaDescricao(5), "5NÃO DEFINIDO"},
      {"colour 05", CorVeiculoParaDescricao("05"), "05-CINZA"},
      {"colour not a number", CorVeiculoParaDescricao("AZ"), "AZNÃO DEFINIDA"},
      {"colour 17", CorVeiculoParaDescricao("17"), "17NÃO DEFINIDA"},
      {"condition", CondicaoVeiculoParaDescricao(TpcnCondicaoVeiculo::cvSemiAcabado), "3-SEMI-ACABADO"},
      {"VIN R", VinVeiculoParaDescricao("R"), "R-REMARCADO"},
      {"VIN lower case", VinVeiculoParaDescricao("r"), "NÃO DEFINIDA"},
      {"species 0", EspecieVeiculoParaDescricao(0), "0NÃO DEFINIDA"},
      {"species 7", EspecieVeiculoParaDescricao(7), "07-COLEÇÃO"},
      {"type 26", TipoVeiculoParaDescricao(26), "26-MOTOR-CASA"},
      {"type 27", TipoVeiculoParaDescricao(27), "27NÃO DEFINIDO"},
      {"fuel 10", CombustivelVeiculoParaDescricao("10"), "10-DIESEL / GNC"},
      {"fuel 00", CombustivelVeiculoParaDescricao("00"), "00NÃO DEFINIDO"},
      {"operation", TipoOperacaoParaDescricao(TpcnTipoOperacao::toOutros), "0-OUTROS"},
      {"weapon", TipoArmaParaDescricao(TpcnTipoArma::taUsoRestrito), "1-USO RESTRITO"},
  };
  // An unknown vehicle code is echoed with no dash before the fallback text: restriction 5 gives
  // 5NÃO DEFINIDO, while 1 gives 1-ALIENAÇÃO FIDUCIÁRIA. Padding applies to known codes only, so
  // species 7 prints 07 but species 0 prints a bare 0. The VIN label differs again: it is case
  // sensitive and does not echo the letter.
  for (const auto &c : casos) EXPECT_EQ(c.obtido, c.esperado) << c.nome;
  // Every payment kind and brand has a printed text.
  for (int i = 0; i < 21; ++i)
    EXPECT_FALSE(FormaPagamentoParaDescricao(static_cast<TpcnFormaPagamento>(i), "").empty()) << i;
  // Covers the same 28 positions as the round trip. The value 255 is outside them and prints as
  // empty text, as the row for no brand shows.
  for (int i = 0; i < 28; ++i)
    EXPECT_FALSE(BandeiraCartaoParaDescricao(static_cast<TpcnBandeiraCartao>(i)).empty()) << i;
}

}  // namespace
