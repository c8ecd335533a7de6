// The SEFAZ services through a linked MF-e integrator: the integrator stand-in forwards the envelope it gets
// in "dados" to the SEFAZ stand-in and answers with the reply in its seventh field.
#include <gtest/gtest.h>

#include <memory>

#include "dfe/integrador.h"
#include "dfe/openssl_support.h"
#include "dfe/ssl.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "nfe/sefaz/web_services.h"
#include "sefaz_fixture.h"
#include "support/integrador_responder.h"
#include "support/sefaz_server.h"
#include "support/test_certificates.h"

namespace {

// A plain search: std::regex recurses per character and overflows the responder thread's stack on a document.
std::string Parametro(const std::string &comando, const std::string &nome) {
  // The value must follow its name directly, as in <Nome>versaoDados</Nome><Valor>4.00</Valor>,
  // which gives "4.00". A missing parameter and an empty one both return "".
  const std::string marca = "<Nome>" + nome + "</Nome><Valor>";
  const size_t i = comando.find(marca);
  if (i == std::string::npos) return "";
  const size_t inicio = i + marca.size(), fim = comando.find('<', inicio);
  // The first '<' after the value has to open the 8 characters of "</Valor>"; a value cut short or
  // holding nested markup gives "". Escaped text is returned as it stands, not decoded.
  if (fim == std::string::npos || comando.compare(fim, 8, "</Valor>") != 0) return "";
  return comando.substr(inicio, fim - inicio);
}

// Fixture for the whole route: the component writes a command to the input folder, Responder hands
// it to Atender, Atender posts the envelope to Servidor, and the reply goes back through the
// output folder.
struct ViaIntegrador : ComponenteDeTeste {
  ViaIntegrador()
      : Servidor(PastaSchemas()),
        Responder(Pasta / "input", Pasta / "output", [this](const std::string &comando, int n) { return Atender(comando, n); }) {
    TConfiguracoesNFe &c = NFe.Configuracoes();
    // The address table has to be set before CarregarParametrosServicos, which loads the service
    // parameters from it.
    c.WebServices().SetParams(Servidor.Tabela());
    NFe.CarregarParametrosServicos(false);
    c.WebServices().SetTimeOut(10000);
    // These must be the same two folders that Responder was built with, or the component would
    // wait for an answer in a place nobody writes to.
    Integrador.SetPastaInput((Pasta / "input").string());
    Integrador.SetPastaOutput((Pasta / "output").string());
    Integrador.NomeComponente = "NFCe";
    NFe.SetIntegrador(&Integrador);
    // The integrator reaches the authoriser with its own TLS client.
    Cliente.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    Cliente.SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    // The certificate identifies this client to the server, and the CA bundle lets it check the
    // server's own certificate. They belong to Cliente, not to the component's SSL object.
    Cliente.SetSenha(Certs().Senha);
    Cliente.SetArquivoPFX(Certs().CurrentPfx.string());
    Cliente.SetCABundle(Certs().CaPem.string());
  }
  // Plays the integrator: takes the base64 envelope out of "dados", sends it on, and packs the
  // reply. It returns an empty text when "dados" does not decode.
  std::string Atender(const std::string &comando, int n) {
    std::string envelope;
    if (!DecodeBase64(Parametro(comando, "dados"), envelope)) return "";
    std::string mime = "application/soap+xml; charset=utf-8";
    std::string reply = Cliente.Enviar(envelope, Servidor.Url(), "", mime);
    // Splitting at "|" puts the fillers 1 to 6 in the first six fields and the base64 reply in the
    // seventh, where the component looks for it. n goes back unchanged in the answer.
    return IntegradorResponder::Resposta(n, "AP", "<Resposta><retorno>1|2|3|4|5|6|" + EncodeBase64(reply) + "</retorno></Resposta>");
  }
  SefazServer Servidor;
  TDFeSSL Cliente;
  TVUDiIntegrador Integrador;
  // Declared last on purpose to be built last and destroyed first: its handler uses Servidor and
  // Cliente, which must exist for as long as it can be called.
  IntegradorResponder Responder;
};

TEST(IntegradorLink, StatusServiceThroughTheIntegrator) {
  ViaIntegrador t;
  TNFeStatusServico &s = t.NFe.WebServices().StatusServico();
  ASSERT_TRUE(s.Executar());
  EXPECT_EQ(s.cStat, 107);
  ASSERT_EQ(t.Responder.Comandos().size(), 1u);
  const std::string comando = t.Responder.Comandos()[0];
  EXPECT_NE(comando.find("<Metodo Nome=\"HNfeStatusServico2Soap12\">"), std::string::npos) << "homologation";
  // The session number in the command must be the one the integrator object holds.
  EXPECT_EQ(Parametro(comando, "numeroSessao"), std::to_string(t.Integrador.NumeroSessao()));
  EXPECT_EQ(Parametro(comando, "versaoDados"), "4.00");
  // One command and one request show that the envelope took the integrator's route once and was
  // not also sent directly.
  ASSERT_EQ(t.Servidor.Requests().size(), 1u);
  EXPECT_EQ(t.Servidor.Requests().back().Root, "consStatServ");
  EXPECT_EQ(t.Servidor.Requests().back().SchemaError, "");
}

TEST(IntegradorLink, BatchAuthorisationAddsTheDocumentsParametersAndShortRepliesFail) {
  ViaIntegrador t;
  NotaFiscal &n = t.NFe.NotasFiscais().Add();
  n.NFe().Assign(NFCeDeTeste());
  // An empty text from MensagemDe means that nothing was raised; a failure prints the message
  // itself.
  ASSERT_EQ(MensagemDe([&] { t.NFe.Enviar("1", false, true); }), "");
  EXPECT_TRUE(n.Confirmada());
  ASSERT_EQ(t.Responder.Comandos().size(), 1u);
  const std::string comando = t.Responder.Comandos()[0];
  EXPECT_NE(comando.find("<Metodo Nome=\"HNfeAutorizacaoLote12\">"), std::string::npos);
  EXPECT_EQ(Parametro(comando, "versaoDados"), "4.00");
  // The ID is "NFe" followed by the key, so dropping three characters leaves the 44 digits.
  std::string chave = n.NFe().infNFe.ID.substr(3);
  EXPECT_EQ(Parametro(comando, "NumeroNFCe"), chave);
  // Fourteen characters are what year, month, day, hour, minute and second take without
  // separators: 4+2+2+2+2+2.
  EXPECT_EQ(Parametro(comando, "DataHoraNFCeGerado").size(), 14u);
  EXPECT_FALSE(Parametro(comando, "ValorNFCe").empty());

  // A reply of three to six fields raises its third; fewer, the integrator's own message.
  TVUDiIntegrador curto;
  // Separate folders keep the first responder, which is still running, from picking up these
  // commands.
  curto.SetPastaInput((t.Pasta / "in2").string());
  curto.SetPastaOutput((t.Pasta / "out2").string());
  std::string retorno = "a|b|Rejeição do integrador";
  // The handler captures retorno by reference, so the assignment further down changes the next
  // answer without a new responder.
  IntegradorResponder r(t.Pasta / "in2", t.Pasta / "out2", [&](const std::string &, int s) {
    return IntegradorResponder::Resposta(s, "AP", "<retorno>" + retorno + "</retorno>");
  });
  t.NFe.SetIntegrador(&curto);
  TNFeStatusServico &s = t.NFe.WebServices().StatusServico();
  // "a|b|Rejeição do integrador" has three fields, too few to hold a reply in the seventh, so the
  // third becomes the error text.
  EXPECT_EQ(MensagemDe([&] { s.Executar(); }), "Rejeição do integrador");
  retorno = "a|b";
  EXPECT_EQ(MensagemDe([&] { s.Executar(); }), "Resposta do Integrador inválida");
}

TEST(IntegradorLink, AnNFeGoesStraightToTheAuthoriser) {
  ViaIntegrador t;
  t.NFe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFe);
  // On the direct route the component's own SSL object talks to the server, so it needs the CA
  // bundle that otherwise just Cliente has.
  t.NFe.SSL().SetCABundle(Certs().CaPem.string());
  TNFe nfe = NFCeDeTeste();
  // From here the NFC-e sample is turned into a model 55 document: portrait layout, no
  // supplementary block with its QR code, and a full recipient with address.
  nfe.Ide.modelo = 55;
  nfe.Ide.tpImp = TpcnTipoImpressao::tiRetrato;
  nfe.infNFeSupl = TinfNFeSupl{};
  nfe.Ide.indFinal = TpcnConsumidorFinal::cfNao;
  nfe.Dest.CNPJCPF = "11222333000181";
  // The tax authority requires this exact recipient name on NF-e issued in the homologation
  // environment.
  nfe.Dest.xNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
  nfe.Dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
  nfe.Dest.EnderDest.xLgr = "RUA DOIS";
  nfe.Dest.EnderDest.nro = "20";
  nfe.Dest.EnderDest.xBairro = "CENTRO";
  nfe.Dest.EnderDest.cMun = 3509502;
  nfe.Dest.EnderDest.xMun = "CAMPINAS";
  nfe.Dest.EnderDest.UF = "SP";
  nfe.Dest.EnderDest.CEP = 13070000;
  t.NFe.NotasFiscais().Add().NFe().Assign(nfe);
  // The raised text is kept for the message below and not compared, because this test is about the
  // route taken and not about the outcome of the authorisation.
  std::string erro = MensagemDe([&] { t.NFe.Enviar("1", false, true); });
  EXPECT_TRUE(t.Responder.Comandos().empty()) << "the integrator was not used: " << erro;
  EXPECT_GE(t.Servidor.Requests().size(), 1u);
  EXPECT_EQ(t.NFe.Integrador(), &t.Integrador) << "linked again afterwards";
}

TEST(IntegradorLink, VoidingNamesItsMethod) {
  ViaIntegrador t;
  // The arguments after the justification are the year 2026, series 1 and the range 10 to 12.
  ASSERT_EQ(MensagemDe([&] { t.NFe.Inutilizar("12.345.678/0001-95", "Numeracao pulada por falha do sistema", 2026, 1, 10, 12); }), "");
  ASSERT_EQ(t.Responder.Comandos().size(), 1u);
  EXPECT_NE(t.Responder.Comandos()[0].find("<Metodo Nome=\"HNfeInutilizacao2Soap12\">"), std::string::npos);
  EXPECT_EQ(Parametro(t.Responder.Comandos()[0], "versaoDados"), "4.00");
  EXPECT_EQ(t.Servidor.Requests().back().Root, "inutNFe");
}

// Covers both orders of destruction. When the integrator goes first, the component must drop its
// pointer; when the component goes first, the integrator must forget the component.
TEST(IntegradorLink, AnIntegratorThatGoesClearsTheLink) {
  ComponenteDeTeste t;
  {
    TVUDiIntegrador integrador;
    t.NFe.SetIntegrador(&integrador);
    EXPECT_EQ(t.NFe.Integrador(), &integrador);
  }
  EXPECT_EQ(t.NFe.Integrador(), nullptr);
  // Held by pointer so that it can outlive the component in the inner block and be destroyed at a
  // chosen moment. The check is that reset() runs without touching the dead component.
  auto integrador = std::make_unique<TVUDiIntegrador>();
  {
    ComponenteDeTeste outro;
    outro.NFe.SetIntegrador(integrador.get());
  }
  integrador.reset();  // the component that went is not told
}

}  // namespace
