// The base fiscal component: its tree and facade, the log and exception routine, the file writer and the mail refusal.
#include "dfe/dfe_component.h"

#include <gtest/gtest.h>

#include "dfe/configuracoes.h"
#include "dfe/dfe_exception.h"
#include "dfe/web_service.h"
#include "dfe_test_component.h"
#include "platform/program_files.h"
#include "support/test_paths.h"

namespace {

// Runs a concrete NF-e component against a temporary program folder and collects its log lines in
// memory. The handler installed in SetUp gives the value of tratar back to the component, so a
// test chooses whether a failure ends as an exception or as a handled one. Tests that need the
// plain base behaviour build their own TVUDiDFe, which has no log handler.
class DFeComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramDir(dir.Path());
    nfe.SetOnGerarLog([this](const std::string &linha, bool &tratado) {
      log.push_back(linha);
      // The answer travels back through the reference: false lets GerarException raise after
      // logging, true makes it return normally.
      tratado = tratar;
    });
  }
  // The program folder is set process-wide, so it is cleared before the temporary folder goes away
  // and later tests do not inherit its path.
  void TearDown() override { SetProgramDir({}); }
  testsupport::TempDir dir;
  TTesteNFe nfe;
  std::vector<std::string> log;
  bool tratar = false;
};

}  // namespace

TEST_F(DFeComponentTest, BaseComponentHasTheBaseTreeAndNoModel) {
  TVUDiDFe base;
  // The null cast shows that the base builds the plain settings tree; TTesteNFe gets the NF-e one
  // by overriding CriarConfiguracoes.
  EXPECT_EQ(dynamic_cast<TConfiguracoesNFe *>(&base.Configuracoes()), nullptr);
  EXPECT_EQ(base.Configuracoes().Owner(), &base);
  EXPECT_EQ(base.GetNomeModeloDFe(), "");
  EXPECT_EQ(base.GetNameSpaceURI(), "");
  EXPECT_EQ(base.NomeSchemaDoServico("NfeAutorizacao"), "");
  EXPECT_EQ(base.SSL().NameSpaceURI(), "");
}

TEST_F(DFeComponentTest, GerarExceptionLogsThenRaisesUnlessHandled) {
  std::runtime_error causa("falha de rede");
  struct Caso {
    const char *comportamento;
    std::string msg;
    const std::exception *e;
    std::string texto;
  } casos[] = {
      {"the message alone", "Falhou", nullptr, "Falhou"},
      {"the cause after CR LF", "Falhou", &causa, "Falhou\r\nfalha de rede"},
      {"the cause alone for an empty message", "", &causa, "falha de rede"},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.comportamento);
    // Emptied for each row, because the check below compares the whole log with a single line.
    log.clear();
    EXPECT_EQ(MensagemDe([&] { nfe.GerarException(caso.msg, caso.e); }), caso.texto);
    EXPECT_EQ(log, std::vector<std::string>{"ERRO: " + caso.texto});
  }
  tratar = true;
  EXPECT_NO_THROW(nfe.GerarException("Falhou"));

  // Starts true to show that FazerLog writes false when no handler is installed; otherwise an
  // error could pass for handled.
  bool tratado = true;
  TVUDiDFe semLog;
  semLog.FazerLog("x", tratado);
  EXPECT_FALSE(tratado);
}

TEST_F(DFeComponentTest, GravarWritesUtf8IntoTheRightFolder) {
  nfe.Configuracoes().Arquivos().SetPathSalvar((dir.Path() / "salvos").string());
  ASSERT_TRUE(nfe.Gravar("nota.xml", "<a>x<-><->y</a>"));
  EXPECT_EQ(testsupport::ReadFile(dir.Path() / "salvos" / "nota.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>xy</a>")
      << "bare name: PathSalvar; the markers removed; the declaration put in front";

  // E3 is ã in ISO-8859-1 and becomes the two bytes C3 A3 in UTF-8. The escape ends before the "o"
  // because that is no hexadecimal digit.
  ASSERT_TRUE(nfe.Gravar("n2.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>S\xE3o</a>",
                         (dir.Path() / "outra").string(), false));
  EXPECT_EQ(testsupport::ReadFile(dir.Path() / "outra" / "n2.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>S\xC3\xA3o</a>")
      << "8-bit text converted, its own declaration replaced";

  // The test creates neither "propria" nor "sub", so a successful write also shows that missing
  // folders are made.
  const auto proprio = dir.Path() / "propria" / "sub" / "n3.xml";
  ASSERT_TRUE(nfe.Gravar(proprio.string(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><b/>", "/nao/usada"));
  EXPECT_EQ(testsupport::ReadFile(proprio), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><b/>")
      << "a name with its folder is used as it is; a UTF-8 declaration is kept";
}

TEST_F(DFeComponentTest, GravarFailuresAreLoggedAndRaised) {
  EXPECT_EQ(MensagemDe([&] { nfe.Gravar("", "<a/>"); }), "Nome de arquivo não informado");
  EXPECT_EQ(log.back(), "ERRO: Nome de arquivo não informado");

  // A plain file stands where the path below needs a folder, so the write must fail.
  testsupport::WriteFile(dir.Path() / "arquivo", "x");
  const std::string invalida = (dir.Path() / "arquivo" / "n.xml").string();
  const std::string msg = MensagemDe([&] { nfe.Gravar(invalida, "<a/>"); });
  // With position 0, rfind can match only at the start, so this checks the prefix and leaves the
  // cause after CR LF open.
  EXPECT_EQ(msg.rfind("Erro ao salvar.\r\n", 0), 0u) << msg;

  tratar = true;
  EXPECT_FALSE(nfe.Gravar("", "<a/>")) << "a handled failure returns false";
  EXPECT_FALSE(nfe.Gravar(invalida, "<a/>"));
}

TEST_F(DFeComponentTest, MailIsNotAvailable) {
  EXPECT_EQ(MensagemDe([&] { nfe.EnviarEmail("cliente@loja.com.br", "NFC-e"); }), "Componente VUDiMail não associado");
}

TEST_F(DFeComponentTest, SoapCallsGetTheComponentsSettingsAndLog) {
  nfe.Configuracoes().WebServices().SetUF("MG");
  nfe.Configuracoes().Certificados().SetVerificarValidade(false);
  TDFeWebServiceAmbiente ambiente;
  nfe.PreencherAmbienteWebService(ambiente);
  EXPECT_EQ(ambiente.SSL, &nfe.SSL());
  // MG has the IBGE code 31; the environment carries it as text.
  EXPECT_EQ(ambiente.UFCodigo, "31");
  EXPECT_EQ(ambiente.NameSpaceURI, "http://www.portalfiscal.inf.br/nfe");
  EXPECT_FALSE(ambiente.VerificarValidade);
  EXPECT_TRUE(ambiente.GeralSalvar);
  bool tratado = false;
  // The callback of the environment leads back to the component, so the line reaches the handler
  // of the fixture.
  ambiente.OnGerarLog("linha", tratado);
  EXPECT_EQ(log.back(), "linha");
}

TEST_F(DFeComponentTest, BeforeSigningEventIsTheFacades) {
  bool chamado = false;
  nfe.SetOnAntesDeAssinar([&](std::string &xml, const std::string &, const std::string &, const std::string &,
                              const std::string &, const std::string &) {
    chamado = true;
    xml += "<assinado/>";
  });
  // The handler changes the XML through its reference, and the returned text is the input plus
  // what it appended.
  EXPECT_EQ(nfe.SSL().Assinar("<a/>", "a", "a"), "<a/><assinado/>");
  EXPECT_TRUE(chamado);
}
