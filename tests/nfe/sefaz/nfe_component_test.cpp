// The NF-e component's queries: cStat classes, authorisation layouts, schema names, services-table lookups, status.
#include "nfe/sefaz/nfe_component.h"

#include <gtest/gtest.h>

#include "nfe/sefaz/nfe_configuracoes.h"
#include "sefaz_fixture.h"

namespace {

// Checks the component's queries against fixed tables of input and expected answer. The status
// classes and the authorisation rule are static and need no object, while schema identification
// and status changes run on a bare component. File names and service addresses need the fixture,
// because they depend on a schema folder and on loaded parameters. For services the order counts:
// the lines go in through SetParams, CarregarParametrosServicos turns them into the lookup table,
// and LerServicoDeParams then reads it under the emission type set at that moment.
TEST(ZIZUzIVe, CstatClasses) {
  struct {
    int cStat;
    bool confirmada, cancelada;
  } casos[] = {{100, true, false}, {150, true, false}, {110, false, false}, {101, false, true},
               {135, false, true}, {151, false, true}, {155, false, true}, {217, false, false}};
  for (const auto &c : casos) {
    EXPECT_EQ(ZIZUzIVe::CstatConfirmada(c.cStat), c.confirmada) << c.cStat;
    EXPECT_EQ(ZIZUzIVe::CstatProcessado(c.cStat), c.confirmada) << c.cStat;
    EXPECT_EQ(ZIZUzIVe::CstatCancelada(c.cStat), c.cancelada) << c.cStat;
  }
}

// The third argument changes the answer in the 3.10 NFC-e pair: 13 is refused and 35 accepted. The
// same 13 passes for a 3.10 NF-e and for a 4.00 NFC-e, and layout 3.00 is refused even with 35.
TEST(ZIZUzIVe, AuthorisationLayouts) {
  EXPECT_FALSE(ZIZUzIVe::EhAutorizacao(TpcnVersaoDF::ve310, TpcnModeloDF::moNFCe, 13));
  EXPECT_TRUE(ZIZUzIVe::EhAutorizacao(TpcnVersaoDF::ve310, TpcnModeloDF::moNFCe, 35));
  EXPECT_TRUE(ZIZUzIVe::EhAutorizacao(TpcnVersaoDF::ve310, TpcnModeloDF::moNFe, 13));
  EXPECT_FALSE(ZIZUzIVe::EhAutorizacao(TpcnVersaoDF::ve300, TpcnModeloDF::moNFe, 35));
  EXPECT_TRUE(ZIZUzIVe::EhAutorizacao(TpcnVersaoDF::ve400, TpcnModeloDF::moNFCe, 13));
}

// An event is classified by its tpEvento code, so two codes may share one schema, as 210210 and
// 210240 do. When infNFe and an event stand in the same text, infNFe wins, and a text with no
// known element also falls back to schNfe.
TEST(ZIZUzIVe, SchemaOfAText) {
  ZIZUzIVe nfe;
  // The blanks around the code are deliberate: the code has to be recognised after trimming.
  auto evento = [](const std::string &tp) { return "<infEvento Id=\"x\"><tpEvento> " + tp + " </tpEvento></infEvento>"; };
  struct {
    std::string xml;
    TSchemaNFe esperado;
  } casos[] = {
      {"<NFe><infNFe Id=\"x\"/></NFe>", TSchemaNFe::schNfe},
      {"<infCanc/>", TSchemaNFe::schcancNFe},
      {"<infInut/>", TSchemaNFe::schInutNFe},
      {evento("110111"), TSchemaNFe::schEnvEventoCancNFe},
      {evento("210210"), TSchemaNFe::schEnvConfRecebto},
      {evento("210240"), TSchemaNFe::schEnvConfRecebto},
      {evento("110140"), TSchemaNFe::schEnvEPEC},
      {evento("110110"), TSchemaNFe::schEnvCCe},
      {"<infNFe/>" + evento("110111"), TSchemaNFe::schNfe},
      {"<qualquer/>", TSchemaNFe::schNfe},
  };
  for (const auto &c : casos) EXPECT_EQ(nfe.IdentificaSchema(c.xml), c.esperado) << c.xml;
}

TEST(ZIZUzIVe, SchemaFileNames) {
  ComponenteDeTeste t;
  const std::string pasta = PastaSchemas().string() + "/";
  // The version is written with two decimals, so 4.0 becomes the suffix _v4.00.
  EXPECT_EQ(t.NFe.GerarNomeArqSchema(TLayOut::LayNfeAutorizacao, 4.0), pasta + "nfe_v4.00.xsd");
  EXPECT_EQ(t.NFe.GerarNomeArqSchema(TLayOut::LayNfeStatusServico, 4.0), pasta + "consStatServ_v4.00.xsd");
  EXPECT_EQ(t.NFe.GerarNomeArqSchema(TLayOut::LayNFeURLQRCode, 4.0), "") << "no request schema";
  // Version 0 stands for no version found, and the result is then an empty name instead of a file
  // ending in _v0.00.
  EXPECT_EQ(t.NFe.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvCCe, 0), "");
  EXPECT_EQ(t.NFe.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvCCe, 1.0), pasta + "e110110_v1.00.xsd");
  EXPECT_EQ(t.NFe.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvEPEC, 1.0), pasta + "e110140NFCe_v1.00.xsd");
  EXPECT_EQ(t.NFe.NomeSchemaDoServico("NfeConsultaProtocolo"), "consSitNFe");
  EXPECT_EQ(t.NFe.NomeSchemaDoServico("Desconhecido"), "");
}

// One table holds the state's section and both SVC sections, and the emission type alone selects
// among them. teContingencia has no section of its own here and is expected to give the state's
// address, just as teNormal does.
TEST(ZIZUzIVe, ServicesLookupFollowsTheEmissionType) {
  ComponenteDeTeste t;
  TConfiguracoesNFe &c = t.NFe.Configuracoes();
  c.Geral().SetModeloDF(TpcnModeloDF::moNFe);
  // WSDL=W and SoapAction=S are references: they name the sections [W] and [S], where the same
  // key, NfeAutorizacao_4.00, is looked up again for the namespace and the action.
  c.WebServices().SetParams({"[NFe_SP_H]", "NfeAutorizacao_4.00=https://sp/autorizacao", "WSDL=W", "SoapAction=S",
                             "[NFe_SVC-AN_H]", "NfeAutorizacao_4.00=https://svc-an/autorizacao",
                             "[NFe_SVC-RS_H]", "NfeAutorizacao_4.00=https://svc-rs/autorizacao",
                             "NfeStatusServico_4.00=https://svc-rs/status",
                             "[W]", "NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4",
                             "[S]", "NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote"});
  t.NFe.CarregarParametrosServicos(false);
  struct {
    TpcnTipoEmissao tpEmis;
    std::string url;
  } casos[] = {{TpcnTipoEmissao::teNormal, "https://sp/autorizacao"},
               {TpcnTipoEmissao::teSVCAN, "https://svc-an/autorizacao"},
               {TpcnTipoEmissao::teSVCRS, "https://svc-rs/autorizacao"},
               {TpcnTipoEmissao::teContingencia, "https://sp/autorizacao"}};
  for (const auto &caso : casos) {
    c.Geral().SetFormaEmissao(caso.tpEmis);
    double versao = 0;
    // The outputs start with stale text so that a lookup which leaves them untouched cannot pass.
    std::string url = "antigo", servico = "antigo", acao = "antigo";
    t.NFe.LerServicoDeParams(TLayOut::LayNfeAutorizacao, versao, url, servico, acao);
    EXPECT_EQ(url, caso.url);
    EXPECT_DOUBLE_EQ(versao, 4.0);
    // The SVC sections carry no WSDL or SoapAction line, so namespace and action are compared just
    // for the state's own section.
    if (caso.tpEmis == TpcnTipoEmissao::teNormal) {
      EXPECT_EQ(servico, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4");
      EXPECT_EQ(acao, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote");
    }
  }
  c.Geral().SetFormaEmissao(TpcnTipoEmissao::teNormal);
  // After the state changes to RS the lines are loaded again, this time with a status address
  // alone. The version comes from the key's suffix and is returned as the text 4.00, whereas
  // LerServicoDeParams gives a number.
  c.WebServices().SetUF("RS");
  c.WebServices().SetParams({"[NFe_RS_H]", "NfeStatusServico_4.00=https://rs/status"});
  t.NFe.CarregarParametrosServicos(false);
  EXPECT_EQ(t.NFe.LerVersaoDeParams(TLayOut::LayNfeStatusServico), "4.00");
}

// Three calls give two notifications, since setting the status it already has is silent. The first
// call counts because a new component does not start in stNFeConsulta.
TEST(ZIZUzIVe, StatusChangeFiresOncePerChange) {
  ZIZUzIVe nfe;
  int vezes = 0;
  nfe.SetOnStatusChange([&] { ++vezes; });
  nfe.SetStatus(TStatusVUDiNFe::stNFeConsulta);
  nfe.SetStatus(TStatusVUDiNFe::stNFeConsulta);
  nfe.SetStatus(TStatusVUDiNFe::stIdle);
  EXPECT_EQ(vezes, 2);
  EXPECT_EQ(nfe.GetNomeModeloDFe(), "NFe");
  EXPECT_EQ(nfe.GetNameSpaceURI(), "http://www.portalfiscal.inf.br/nfe");
}

}  // namespace
