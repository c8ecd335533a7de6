// Register query and CSC administration: the messages and the services against the stand-in.
#include "nfe/sefaz/cadastro_csc.h"

#include <gtest/gtest.h>

#include "dfe/ssl.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/web_services.h"
#include "sefaz_fixture.h"
#include "support/sefaz_server.h"
#include "support/test_certificates.h"

namespace {

// Exercises the register query and the CSC administration at two levels: the request text built by
// TConsCad and TAdmCSCNFCe alone, then the full service call made by the component. The fixture
// loads the service table from a local SefazServer and accepts its CA, so the calls end there. A
// test runs a service, then compares the parsed answer held by that service with the last request
// the server recorded.
struct Servicos : ComponenteDeTeste {
  Servicos() : Servidor(PastaSchemas()) {
    NFe.Configuracoes().WebServices().SetParams(Servidor.Tabela());
    NFe.CarregarParametrosServicos(false);
    NFe.SSL().SetCABundle(Certs().CaPem.string());
  }
  // A member is built after the ComponenteDeTeste base and destroyed before it, so the component
  // outlives the server and must not send while the fixture is torn down.
  SefazServer Servidor;
};

TEST(Cadastro, RequestPicksOneDocumentAndTheAnswerListsTheRegistrations) {
  TConsCad c;
  c.UF = "SP";
  c.IE = "111111111119";
  c.CNPJ = "12345678000195";
  c.Versao = "2.00";
  // Both IE and CNPJ are filled, yet just the IE is written: it takes precedence.
  EXPECT_EQ(c.GerarXML(), "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons><xServ>CONS-CAD"
                          "</xServ><UF>SP</UF><IE>111111111119</IE></infCons></ConsCad>");
  TConsCad estranho;
  estranho.UF = "SP";
  estranho.CNPJ = "1<2&3";
  EXPECT_NE(estranho.GerarXML().find("<CNPJ>1&lt;2&amp;3</CNPJ>"), std::string::npos) << "escaped";
  TConsCad vazio;
  // With no document set, the writer falls back to an empty CPF element instead of leaving the
  // choice out.
  EXPECT_NE(vazio.GerarXML().find("<CPF></CPF>"), std::string::npos);

  Servicos t;
  t.Servidor.Script().CadastroCStat = 112;
  TNFeConsultaCadastro &s = t.NFe.WebServices().ConsultaCadastro();
  s.SetIE("111111111119");
  // Here the setter itself clears the IE given one line above, whereas the plain TConsCad fields
  // can hold both and settle it when writing.
  s.SetCNPJ("12345678000195");
  EXPECT_TRUE(s.IE().empty()) << "one document at a time";
  EXPECT_TRUE(s.Executar());
  EXPECT_EQ(s.UF, "SP") << "the configured UF, kept";
  EXPECT_EQ(s.cStat, 112);
  ASSERT_EQ(s.RetConsCad().InfCad.Count(), 2);
  EXPECT_EQ(s.RetConsCad().InfCad[0].xMun, "SAO PAULO");
  EXPECT_EQ(s.RetConsCad().InfCad[1].xLgr, "") << "no address";
  const SefazRequest req = t.Servidor.Requests().back();
  EXPECT_EQ(req.Root, "ConsCad");
  std::string erro;
  EXPECT_TRUE(SefazServer::ValidarContraSchema(PastaSchemas() / "consCad_v2.00.xsd", req.Body, erro)) << erro;
  EXPECT_TRUE(SefazServer::ValidarContraSchema(PastaSchemas() / "retConsCad_v2.00.xsd", s.RetWS(), erro)) << erro;
}

TEST(CSC, QueryAndRevocationNeverLeaveTheTokensOnDisk) {
  TAdmCSCNFCe r;
  r.Versao = "1.00";
  r.tpAmb = TpcnTipoAmbiente::taHomologacao;
  r.indOP = TpcnIndOperacao::ioRevogaCSC;
  r.raizCNPJ = "12345678";
  r.idCsc = 2;
  r.codigoCsc = "ABC";
  // The id 2 is padded to six digits, 000002, while the code is written as given.
  EXPECT_EQ(r.GerarXML(), "<admCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><tpAmb>2</tpAmb>"
                          "<indOp>3</indOp><raizCNPJ>12345678</raizCNPJ><dadosCsc><idCsc>000002</idCsc><codigoCsc>ABC"
                          "</codigoCsc></dadosCsc></admCscNFCe>");

  Servicos t;
  // Both saving options are on, so the folder walk at the end would find the messages if this
  // service wrote them.
  t.NFe.Configuracoes().Geral().SetSalvar(true);
  t.NFe.Configuracoes().WebServices().SetSalvar(true);
  // A query carries no token: with id 0 and an empty code, the body checked below has no dadosCsc
  // group.
  EXPECT_TRUE(t.NFe.AdministrarCSC("12345678", TpcnIndOperacao::ioConsultaCSC, 0, ""));
  // The reference stays in use after the next call, which refills the same service object with the
  // revocation's answer.
  TAdministrarCSCNFCe &s = t.NFe.WebServices().AdministrarCSCNFCe();
  ASSERT_EQ(s.retAdmCSCNFCe().dadosCsc.Count(), 2);
  EXPECT_EQ(s.retAdmCSCNFCe().dadosCsc[1].idCsc, 2);
  EXPECT_EQ(s.retAdmCSCNFCe().dadosCsc[1].codigoCsc, "F6E5D4C3B2A1");
  const SefazRequest req = t.Servidor.Requests().back();
  EXPECT_TRUE(req.HasHeader) << "the CSC service always sends the header";
  EXPECT_EQ(req.Body, "<admCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><tpAmb>2</tpAmb>"
                      "<indOp>1</indOp><raizCNPJ>12345678</raizCNPJ></admCscNFCe>");
  EXPECT_TRUE(t.NFe.AdministrarCSC("12345678", TpcnIndOperacao::ioRevogaCSC, 2, "F6E5D4C3B2A1"));
  EXPECT_EQ(s.retAdmCSCNFCe().cStat, 152);
  // The folder has to exist by now, because the iterator throws on a missing path.
  for (const auto &e : std::filesystem::recursive_directory_iterator(t.NFe.Configuracoes().Arquivos().PathSalvar()))
    EXPECT_EQ(e.path().string().find("csc"), std::string::npos) << e.path();
}

}  // namespace
