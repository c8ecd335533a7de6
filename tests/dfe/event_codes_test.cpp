// Event codes, names, the per-kind reader registry and schema names.
#include "dfe/event_codes.h"

#include <gtest/gtest.h>

#include "platform/exception.h"

namespace {

// Pins the tables that turn event enumerators into codes and names, the registry that reads an
// event code through a reader chosen by document kind, and the lookup from schema file name to
// enumerator. The table tests walk the enumerators by position up to teRegistroPassagemMDFe. Input
// without a match ends in empty text, in teNaoMapeado with ok false, or in an exception that
// quotes the name tried.
TEST(EventCodes, CodesByPosition) {
  using enum TpcnTpEvento;
  // teEncerramento and teCancSubst share 110112, so a code alone does not identify one enumerator.
  const struct {
    TpcnTpEvento v;
    const char *codigo;
  } casos[] = {{teNaoMapeado, "-99999"}, {teCTeAutorizado, "000000"}, {teCCe, "110110"},
               {teCancelamento, "110111"}, {teEncerramento, "110112"}, {teCancSubst, "110112"},
               {teEPECNFe, "110140"}, {teComprEntrega, "110180"},
               {teRegistroPassagemMDFe, "510630"}, {teCancConcFinanceira, "110751"}};
  for (const auto &c : casos) EXPECT_EQ(TpEventoParaCodigo(c.v), c.codigo) << c.codigo;
  // The unmapped -99999 is six characters long too, sign included, so it needs no exception here.
  for (int i = 0; i <= static_cast<int>(teRegistroPassagemMDFe); ++i)
    EXPECT_EQ(TpEventoParaCodigo(static_cast<TpcnTpEvento>(i)).size(), 6u) << i;
  EXPECT_EQ(TpEventoParaCodigo(static_cast<TpcnTpEvento>(200)), "");
}

TEST(EventCodes, Names) {
  using enum TpcnTpEvento;
  EXPECT_EQ(TpEventoParaTexto(teCancSubst), "CancelamentoPorSubstituicao");
  EXPECT_EQ(TpEventoParaTexto(teautorizadoRedespIntermed), "AutorizadoRedespIntermed");
  EXPECT_EQ(TpEventoParaTexto(teCCe), "CCe");
  EXPECT_EQ(TpEventoParaTexto(teRegistroPassagemMDFe), "RegistroPassagemMDFe");
  const TpcnTpEvento semNome[] = {teComprEntrega, teCancComprEntrega, teInclusaoDFe,
                                  teAutorizadoSubstituicao, teAutorizadoAjuste,
                                  teLiberacaoPrazoCancelado, tePagamentoOperacao,
                                  teConfirmaServMDFe, teAlteracaoPagtoServMDFe,
                                  teInsucessoEntregaNFe, teCancInsucessoEntregaNFe};
  for (TpcnTpEvento v : semNome) EXPECT_EQ(TpEventoParaTexto(v), "") << int(v);
  int comNome = 0;
  // Counting the non-empty names catches one lost or added outside the events checked above.
  for (int i = 0; i <= static_cast<int>(teRegistroPassagemMDFe); ++i)
    if (!TpEventoParaTexto(static_cast<TpcnTpEvento>(i)).empty()) ++comNome;
  EXPECT_EQ(comNome, 68);
}

TpcnTpEvento LeitorA(bool &ok, std::string_view s) {
  ok = s == "1";
  return ok ? TpcnTpEvento::teCCe : TpcnTpEvento::teNaoMapeado;
}
// Accepts anything, so if it ever replaced LeitorA, text 2 would come back as teGTV with ok true.
TpcnTpEvento LeitorB(bool &ok, std::string_view) {
  ok = true;
  return TpcnTpEvento::teGTV;
}

TEST(EventCodes, RegistryKeepsTheFirstReaderOfAKind) {
  RegistrarConversorTpEvento(LeitorA, "TesteA");
  RegistrarConversorTpEvento(LeitorB, "testea");
  bool ok = false;
  EXPECT_EQ(TextoParaTpEventoDFe(ok, "1", "tEsTeA"), TpcnTpEvento::teCCe);
  EXPECT_TRUE(ok);
  EXPECT_EQ(TextoParaTpEventoDFe(ok, "2", "TESTEA"), TpcnTpEvento::teNaoMapeado);
  EXPECT_FALSE(ok);
  // Set to true first, so the check proves that a kind without a reader resets ok.
  ok = true;
  EXPECT_EQ(TextoParaTpEventoDFe(ok, "1", "SemLeitor"), TpcnTpEvento::teNaoMapeado);
  EXPECT_FALSE(ok);
}

TEST(EventCodes, SchemaNames) {
  using enum TSchemaDFe;
  // The name is cut at the underscore, gets the prefix sch unless it already has it, and is
  // matched without regard to case: PROCNFE_v4.00.xsd becomes schPROCNFE and finds schprocNFe.
  const struct {
    const char *texto;
    TSchemaDFe v;
  } casos[] = {{"resNFe_v1.01.xsd", schresNFe},       {"procEventoNFe_v1.00.xsd", schprocEventoNFe},
               {"schprocNFe", schprocNFe},            {"PROCNFE_v4.00.xsd", schprocNFe},
               {"procCTeSimp_v4.00.xsd", schprocCTeSimp}, {"resEvento", schresEvento}};
  for (const auto &c : casos) EXPECT_EQ(TextoParaSchemaDFe(c.texto), c.v) << c.texto;

  // The prefix test itself is case-sensitive: SCHprocNFe gets a second prefix and is refused.
  const struct {
    const char *texto, *mensagem;
  } erros[] = {{"SCHprocNFe", "\"schSCHprocNFe\" não é um valor TSchemaDFe válido."},
               {"", "\"sch\" não é um valor TSchemaDFe válido."},
               {"nfeProc_v4.00.xsd", "\"schnfeProc\" não é um valor TSchemaDFe válido."}};
  for (const auto &e : erros) {
    try {
      TextoParaSchemaDFe(e.texto);
      ADD_FAILURE() << "no exception for " << e.texto;
    } catch (const Exception &ex) {
      EXPECT_EQ(ex.Message(), e.mensagem);
    }
  }
}

}  // namespace
