// The configuration tree: defaults, setters that correct values, the library bundle, facade pushes and folder composition.
#include "dfe/configuracoes.h"

#include <gtest/gtest.h>

#include "dfe/dfe_value.h"
#include "dfe/ssl.h"
#include "support/test_certificates.h"
#include "dfe_test_component.h"
#include "platform/program_files.h"
#include "support/test_paths.h"

namespace {

using testsupport::TempDir;

// Sets values on the configuration tree and checks what its getters, the component's SSL facade
// and the disk show afterwards. A plain TConfiguracoes stands alone, which suits defaults,
// corrections and library choices. A TTesteNFe joins the tree to a facade, and its tests follow a
// value from the setter to the facade, or from a certificate back into a folder name. The fixture
// makes a temporary folder the program folder, because default paths and relative expectations are
// built from it.
class ConfiguracoesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProgramDir(dir.Path()); }
  // The program folder is shared by the whole process, so it is reset before another test can
  // build paths from it.
  void TearDown() override { SetProgramDir({}); }
  // Expected folders end in a slash because the path getters and GetPath return them that way.
  std::string Pasta(const std::string &rel) const { return (dir.Path() / rel).string() + "/"; }
  TempDir dir;
};

}  // namespace

// These values apply when nothing has been configured, and INI reading keeps them for absent keys,
// so changing one alters existing installations.
TEST_F(ConfiguracoesTest, DefaultsOfEveryNode) {
  TConfiguracoes c;
  EXPECT_EQ(c.SessaoIni(), "");
  EXPECT_EQ(c.ChaveCryptINI(), "");

  const TGeralConf &g = c.Geral();
  EXPECT_EQ(g.SSLLib(), TSSLLib::libNone);
  EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryNone);
  EXPECT_EQ(g.SSLHttpLib(), TSSLHttpLib::httpNone);
  EXPECT_EQ(g.SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
  EXPECT_EQ(g.FormaEmissao(), TpcnTipoEmissao::teNormal);
  // The code is the one used in the document layout, not the ordinal of the enumeration; the same
  // holds for UFCodigo and AmbienteCodigo below.
  EXPECT_EQ(g.FormaEmissaoCodigo(), 1);
  EXPECT_TRUE(g.Salvar());
  EXPECT_TRUE(g.ExibirErroSchema());
  EXPECT_EQ(g.FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  EXPECT_TRUE(g.RetirarAcentos());
  EXPECT_TRUE(g.RetirarEspacos());
  EXPECT_FALSE(g.IdentarXML());
  EXPECT_TRUE(g.ValidarDigest());

  const TWebServicesConf &w = c.WebServices();
  EXPECT_EQ(w.ResourceName(), "VUDiServicos");
  EXPECT_FALSE(w.Visualizar());
  EXPECT_EQ(w.UF(), "SP");
  EXPECT_EQ(w.UFCodigo(), 35);
  EXPECT_EQ(w.Ambiente(), TpcnTipoAmbiente::taHomologacao);
  EXPECT_EQ(w.AmbienteCodigo(), 2);
  // Joining the strings checks them together: the result is empty only if each part is.
  EXPECT_EQ(w.ProxyHost() + w.ProxyPort() + w.ProxyUser() + w.ProxyPass(), "");
  EXPECT_EQ(w.AguardarConsultaRet(), 0u);
  EXPECT_EQ(w.Tentativas(), 5);
  EXPECT_EQ(w.IntervaloTentativas(), 1000u);
  EXPECT_FALSE(w.AjustaAguardaConsultaRet());
  EXPECT_FALSE(w.Salvar());
  EXPECT_TRUE(w.Params().empty());
  EXPECT_EQ(w.TimeOut(), 5000);
  EXPECT_FALSE(w.TimeOutPorThread());
  EXPECT_EQ(w.QuebradeLinha(), "|");
  EXPECT_EQ(w.SSLType(), TSSLType::LT_TLSv1_2);
  EXPECT_EQ(w.TimeZoneConf().ModoDeteccao, TTimeZoneModoDeteccao::tzSistema);

  const TCertificadosConf &k = c.Certificados();
  EXPECT_EQ(k.URLPFX() + k.ArquivoPFX() + k.DadosPFX() + k.NumeroSerie() + k.Senha(), "");
  EXPECT_TRUE(k.VerificarValidade());

  const TArquivosConf &a = c.Arquivos();
  // Folder defaults come from the program folder and carry the trailing slash; the services file
  // below is a file path and has none.
  EXPECT_EQ(a.PathSalvar(), Pasta("Docs"));
  EXPECT_EQ(a.PathSchemas(), Pasta("Schemas"));
  EXPECT_EQ(a.IniServicos(), (dir.Path() / "VUDiServicos.ini").string());
  EXPECT_TRUE(a.Salvar());
  // The joined condition is false only when each flag is off, though a failure does not say which
  // one was on.
  EXPECT_FALSE(a.AdicionarLiteral() || a.SepararPorCNPJ() || a.SepararPorIE() || a.SepararPorModelo());
  EXPECT_FALSE(a.SepararPorAno() || a.SepararPorMes() || a.SepararPorDia());
  // The level order starts empty and is filled by the first GetPath call, on which
  // GetPathKeepsTheOrderItFirstMade depends.
  EXPECT_EQ(a.OrdenacaoPath().Count(), 0);
  EXPECT_EQ(a.DownloadDFe().PathDownload, "");
  EXPECT_FALSE(a.DownloadDFe().SepararPorNome);

  EXPECT_EQ(c.RespTec().IdCSRT(), 0);
  EXPECT_EQ(c.RespTec().CSRT(), "");
}

// Shows the two answers to bad input: numbers and the alert format are replaced by a usable value,
// while an unknown state is ignored and the former one stays.
TEST_F(ConfiguracoesTest, SettersCorrectOrIgnoreInvalidValues) {
  TConfiguracoes c;
  TWebServicesConf &w = c.WebServices();
  // Each row pairs what is set with what must be read back. A pause of 999 is just under the limit
  // and becomes 1000, while 1500 passes unchanged.
  struct Caso {
    const char *comportamento;
    int tentativas;
    int tentativasLidas;
    uint32_t intervalo;
    uint32_t intervaloLido;
  } casos[] = {
      {"zero attempts become five", 0, 5, 500, 1000},
      {"negative attempts become five, a pause under a second becomes one", -3, 5, 999, 1000},
      {"valid values stay", 7, 7, 1500, 1500},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.comportamento);
    w.SetTentativas(caso.tentativas);
    w.SetIntervaloTentativas(caso.intervalo);
    EXPECT_EQ(w.Tentativas(), caso.tentativasLidas);
    EXPECT_EQ(w.IntervaloTentativas(), caso.intervaloLido);
  }

  // Lower case is not converted, so "pr" counts as unknown and the default "SP" remains.
  w.SetUF("pr");
  EXPECT_EQ(w.UF(), "SP") << "the acronym is matched exactly";
  w.SetUF("XX");
  // The numeric code has to stay with the acronym: after the refused "XX" it is still 35, and it
  // moves to 41 only when "PR" is accepted.
  EXPECT_EQ(w.UFCodigo(), 35);
  w.SetUF("PR");
  EXPECT_EQ(w.UF(), "PR");
  EXPECT_EQ(w.UFCodigo(), 41);

  // A format without any mark would hide the message it is meant to show, so the default is used;
  // an empty one is treated alike. The third text has both marks and is kept as given.
  c.Geral().SetFormatoAlerta("sem marcas");
  EXPECT_EQ(c.Geral().FormatoAlerta(), FormatoAlertaPadrao);
  c.Geral().SetFormatoAlerta("");
  EXPECT_EQ(c.Geral().FormatoAlerta(), FormatoAlertaPadrao);
  c.Geral().SetFormatoAlerta("%ID%: %MSG%");
  EXPECT_EQ(c.Geral().FormatoAlerta(), "%ID%: %MSG%");

  c.Geral().SetFormaEmissao(TpcnTipoEmissao::teOffLine);
  EXPECT_EQ(c.Geral().FormaEmissaoCodigo(), 9);
  w.SetAmbiente(TpcnTipoAmbiente::taProducao);
  EXPECT_EQ(w.AmbienteCodigo(), 1);

  // Blanks are removed inside the number as well as around it, and letters become capitals, so a
  // serial number copied with spacing takes one uniform form.
  c.Certificados().SetNumeroSerie(" ab 12 cd ");
  EXPECT_EQ(c.Certificados().NumeroSerie(), "AB12CD");

  c.Arquivos().SetPathSalvar("  /tmp/x ");
  EXPECT_EQ(c.Arquivos().PathSalvar(), "/tmp/x/") << "trimmed, with a trailing delimiter";
}

// The bundle and the three single choices describe the same thing, so a change on either side must
// show on the other.
TEST_F(ConfiguracoesTest, LibraryBundleFollowsTheThreeChoices) {
  TConfiguracoes c;  // without a component: no facade to refuse the Windows libraries
  TGeralConf &g = c.Geral();
  // With HTTP and signing still at none, WinCrypt alone matches no bundle, hence libCustom. Adding
  // WinHttp and LibXml2 completes the WinCrypt set, and replacing just the HTTP library breaks it
  // again.
  g.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
  EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);
  g.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
  g.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  EXPECT_EQ(g.SSLLib(), TSSLLib::libWinCrypt);
  g.SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
  EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);

  // libCustom names no particular set, so choosing it must leave the three single choices as they
  // are.
  g.SetSSLLib(TSSLLib::libCustom);
  EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
  EXPECT_EQ(g.SSLHttpLib(), TSSLHttpLib::httpOpenSSL);
  EXPECT_EQ(g.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);

  // A named bundle overwrites the three choices, including the LibXml2 signing picked earlier.
  g.SetSSLLib(TSSLLib::libOpenSSL);
  EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
  EXPECT_EQ(g.SSLHttpLib(), TSSLHttpLib::httpOpenSSL);
  EXPECT_EQ(g.SSLXmlSignLib(), TSSLXmlSignLib::xsXmlSec);
  EXPECT_EQ(g.SSLLib(), TSSLLib::libOpenSSL);

  // Reading the bundle back matters as much as setting it: its parts must lead to this same name
  // and not to another bundle or libCustom.
  g.SetSSLLib(TSSLLib::libCapicomDelphiSoap);
  EXPECT_EQ(g.SSLHttpLib(), TSSLHttpLib::httpIndy);
  EXPECT_EQ(g.SSLLib(), TSSLLib::libCapicomDelphiSoap);
  g.SetSSLLib(TSSLLib::libNone);
  EXPECT_EQ(g.SSLLib(), TSSLLib::libNone);
}

// Here the tree belongs to a component, so a setter has to store the value in its node and also
// pass it to the facade.
TEST_F(ConfiguracoesTest, SettersReachTheComponentsFacade) {
  TTesteNFe nfe;
  TConfiguracoes &c = nfe.Configuracoes();
  TDFeSSL &ssl = nfe.SSL();
  EXPECT_EQ(ssl.NameSpaceURI(), "http://www.portalfiscal.inf.br/nfe") << "set when the tree is made";

  TWebServicesConf &w = c.WebServices();
  w.SetProxyHost("proxy.loja");
  w.SetProxyPort("3128");
  w.SetProxyUser("caixa");
  w.SetProxyPass("segredo");
  w.SetTimeOut(15000);
  w.SetTimeOutPorThread(true);
  w.SetSSLType(TSSLType::LT_TLSv1_3);
  EXPECT_EQ(ssl.CABundle(), "") << "the default: the system's authorities and the shipped ICP-Brasil file";
  w.SetCABundle("/etc/pdv/autoridades.pem");
  EXPECT_EQ(ssl.CABundle(), "/etc/pdv/autoridades.pem");
  EXPECT_EQ(ssl.ProxyHost(), "proxy.loja");
  EXPECT_EQ(ssl.ProxyPort(), "3128");
  EXPECT_EQ(ssl.ProxyUser(), "caixa");
  EXPECT_EQ(ssl.ProxyPass(), "segredo");
  EXPECT_EQ(ssl.TimeOut(), 15000);
  EXPECT_TRUE(ssl.TimeOutPorThread());
  EXPECT_EQ(ssl.SSLType(), TSSLType::LT_TLSv1_3);

  TCertificadosConf &k = c.Certificados();
  k.SetSenha("senha123");
  EXPECT_EQ(k.Senha(), "senha123");
  EXPECT_EQ(ssl.Senha(), "senha123");
  // URL and file stand together on the facade. It is the serial number set after them that empties
  // the file.
  k.SetURLPFX("https://certs.loja/a1.pfx");
  k.SetArquivoPFX("/certs/a1.pfx");
  EXPECT_EQ(ssl.URLPFX(), "https://certs.loja/a1.pfx");
  EXPECT_EQ(ssl.ArquivoPFX(), "/certs/a1.pfx");
  // The facade receives the cleaned form, "0A1B", not the text that was typed.
  k.SetNumeroSerie("0a 1b");
  EXPECT_EQ(ssl.NumeroSerie(), "0A1B");
  EXPECT_EQ(ssl.ArquivoPFX(), "") << "the facade keeps one source";
  EXPECT_EQ(k.ArquivoPFX(), "/certs/a1.pfx") << "the node keeps all of them";
  EXPECT_EQ(k.URLPFX(), "https://certs.loja/a1.pfx");
  // Raw bytes displace the serial number on the facade, so the order of these setters decides
  // which certificate source is in force there.
  k.SetDadosPFX("bytes");
  EXPECT_EQ(ssl.DadosPFX(), "bytes");
  EXPECT_EQ(ssl.NumeroSerie(), "");

  TGeralConf &g = c.Geral();
  // One call on the tree must move three settings on the facade. The single change after it moves
  // only the signing library and turns the bundle into libCustom.
  g.SetSSLLib(TSSLLib::libOpenSSL);
  EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
  EXPECT_EQ(ssl.SSLHttpLib(), TSSLHttpLib::httpOpenSSL);
  EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsXmlSec);
  g.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
  EXPECT_EQ(g.SSLLib(), TSSLLib::libCustom);

  // The store plug-in of this build is taken by both; tree and facade stay in step.
  EXPECT_EQ(MensagemDe([&] { g.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt); }), "");
  // The empty message above means that the call raised nothing. Tree and facade are then both
  // checked, since a refusal on one side would leave them apart.
  EXPECT_EQ(g.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
  EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
  // The class name shows that the facade really changed its implementation object, not just the
  // stored choice.
  EXPECT_EQ(ssl.SSLCryptClass()->ClassName(), "TDFeWinCrypt");
}

// Covers the opposite order to the test above: the tree is filled first and the facade is asked
// for only afterwards.
TEST_F(ConfiguracoesTest, ValuesSetBeforeTheFacadeIsUsedAreCopiedInto) {
  TTesteNFe nfe;
  // The tree comes first (through Configuracoes), and the facade then has all its values.
  nfe.Configuracoes().WebServices().SetTimeOut(1234);
  nfe.Configuracoes().WebServices().SetCABundle("/etc/pdv/autoridades.pem");
  EXPECT_EQ(nfe.SSL().TimeOut(), 1234);
  EXPECT_EQ(nfe.SSL().CABundle(), "/etc/pdv/autoridades.pem");
  // Configuracoes returns a reference to the base class, so the cast is what reveals the actual
  // type of the tree.
  EXPECT_NE(dynamic_cast<TConfiguracoesNFe *>(&nfe.Configuracoes()), nullptr) << "the derived factory was used";
}

// A day folder lies inside a month folder. Turning the day on therefore turns the month on, and
// turning the month off takes the day with it.
TEST_F(ConfiguracoesTest, DayAndMonthFoldersDependOnEachOther) {
  TConfiguracoes c;
  TArquivosConf &a = c.Arquivos();
  a.SetSepararPorDia(true);
  EXPECT_TRUE(a.SepararPorMes());
  a.SetSepararPorMes(false);
  EXPECT_FALSE(a.SepararPorDia());
}

TEST_F(ConfiguracoesTest, GetPathComposesTheConfiguredLevels) {
  const DfeDateTime data = DfeDateTime::Encode(2024, 3, 7);
  // The flags choose the levels, and literalDado is the text offered as the last one. The first
  // row offers "X" with the literal flag off and expects no extra folder.
  struct Caso {
    const char *comportamento;
    bool cnpj, ie, modelo, ano, mes, dia, literal;
    const char *literalDado;
    const char *esperado;
  } casos[] = {
      {"nothing asked: the folder itself", false, false, false, false, false, false, false, "X", "base/"},
      {"month without year: one level YYYYMM", false, false, false, false, true, false, false, "", "base/202403/"},
      {"year and month: two levels", false, false, false, true, true, false, false, "", "base/2024/03/"},
      {"day adds its level", false, false, false, true, true, true, false, "", "base/2024/03/07/"},
      {"fixed order: CNPJ, IE, model, date, literal", true, true, true, true, false, false, true, "Lit",
       "base/12345678000195/110042490114/NFe/2024/Lit/"},
      {"an empty literal adds nothing", false, false, false, false, false, false, true, "", "base/"},
      {"a literal the path already ends with is not repeated", false, false, false, false, false, false, true, "base",
       "base/"},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.comportamento);
    // A new component for each row is necessary: the level order is kept after the first GetPath,
    // so a shared tree would go on using the first row's levels.
    TTesteNFe nfe;
    TArquivosConf &a = nfe.Configuracoes().Arquivos();
    a.SetSepararPorCNPJ(caso.cnpj);
    a.SetSepararPorIE(caso.ie);
    a.SetSepararPorModelo(caso.modelo);
    a.SetSepararPorAno(caso.ano);
    a.SetSepararPorMes(caso.mes);
    a.SetSepararPorDia(caso.dia);
    a.SetAdicionarLiteral(caso.literal);
    // CNPJ and IE are passed with punctuation and must appear as digits only: "12.345.678/0001-95"
    // becomes the folder 12345678000195.
    std::string path = a.GetPath(Pasta("base"), caso.literalDado, "12.345.678/0001-95", "110.042.490.114", data);
    // The expected texts already end in a slash and Pasta adds another, so the last character is
    // cut: "base/2024/03//" becomes "base/2024/03/".
    EXPECT_EQ(path, Pasta(caso.esperado).substr(0, Pasta(caso.esperado).size() - 1));
    // GetPath does more than compose the text; the folder must exist when it returns.
    EXPECT_TRUE(std::filesystem::is_directory(path));
  }
}

TEST_F(ConfiguracoesTest, GetPathKeepsTheOrderItFirstMade) {
  TConfiguracoes c;
  TArquivosConf &a = c.Arquivos();
  a.SetSepararPorModelo(true);
  // The empty date is fine here because no date level was asked for. This call also fills the
  // level order, with the model alone.
  EXPECT_EQ(a.GetPath(Pasta("b"), "", "", "", DfeDateTime{}, "NFCe"), Pasta("b/NFCe"));
  a.SetSepararPorIE(true);
  EXPECT_EQ(a.GetPath(Pasta("b"), "", "", "123", DfeDateTime{}, "NFCe"), Pasta("b/NFCe"))
      << "flags changed later have no effect while the order is filled";
  // Shows two things at once: PathSalvar takes the place of the empty path, and the model level
  // from the first call is still in use, now with another model.
  EXPECT_EQ(a.GetPath("", "", "", "", DfeDateTime{}, "NFe"), Pasta("Docs/NFe")) << "empty path: PathSalvar";
}

// No CNPJ is passed, so the folder name has to come from the certificate, which is loaded only
// when needed.
TEST_F(ConfiguracoesTest, GetPathTakesTheCertificatesCnpjWhenNoneIsGiven) {
  TTesteNFe nfe;
  TConfiguracoes &c = nfe.Configuracoes();
  // Library, password and file are all set first, since GetPath opens the certificate by itself
  // and has no other source for them.
  c.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  c.Certificados().SetSenha(Certs().Senha);
  c.Certificados().SetArquivoPFX(Certs().CurrentPfx.string());
  c.Arquivos().SetSepararPorCNPJ(true);
  // Checked before GetPath, so that the later check can attribute the loading to that call.
  EXPECT_FALSE(nfe.SSL().CertificadoLido());
  EXPECT_EQ(c.Arquivos().GetPath(Pasta("b"), "", "", "", DfeDateTime{}), Pasta("b/12345678000195"));
  EXPECT_TRUE(nfe.SSL().CertificadoLido()) << "loaded on the way";
}

TEST_F(ConfiguracoesTest, DownloadFoldersStartFromPathDownload) {
  TConfiguracoes c;
  TArquivosConf &a = c.Arquivos();
  a.SetAdicionarLiteral(true);
  a.DownloadDFe().SepararPorNome = true;
  // Only plain letters of the name are kept: blanks, the full stop and the accented letters
  // disappear instead of being converted, so "São João" gives "SoJoo".
  EXPECT_EQ(a.GetPathDownload("Mercado São João Ltda.", "", "", DfeDateTime{}), Pasta("Docs/MercadoSoJooLtda/Down"));
  EXPECT_EQ(a.DownloadDFe().PathDownload, Pasta("Docs")) << "taken from PathSalvar and kept";
  // With an empty name no name level is added, even though SepararPorNome is still on. The event
  // type gives the last folder.
  EXPECT_EQ(a.GetPathDownloadEvento(TpcnTpEvento::teCancelamento, "", "", "", DfeDateTime{}),
            Pasta("Docs/Evento/Cancelamento"));
}

// The file's lines are kept as they are, section headers included, and are not parsed at this
// point.
TEST_F(ConfiguracoesTest, ParameterFileReplacesTheServiceLines) {
  TConfiguracoes c;
  // The message carries the full path, so whoever reads it can see which file was looked for.
  EXPECT_EQ(MensagemDe([&] { c.LerParams((dir.Path() / "falta.ini").string()); }),
            "Arquivo de Parâmetro não encontrado: " + (dir.Path() / "falta.ini").string());
  // Windows line ends are used on purpose: the lines must come back without the carriage return
  // and with no empty line at the end.
  testsupport::WriteFile(dir.Path() / "p.ini", "[NFe_SP_H]\r\nNfeStatusServico_4.00=https://x\r\n");
  c.LerParams((dir.Path() / "p.ini").string());
  EXPECT_EQ(c.WebServices().Params(), (std::vector<std::string>{"[NFe_SP_H]", "NfeStatusServico_4.00=https://x"}));
}

// Sets at least one value in each node, so a node left out of Assign would show its default in the
// copy.
TEST_F(ConfiguracoesTest, AssignCopiesEveryNode) {
  TConfiguracoes de;
  de.Geral().SetSSLLib(TSSLLib::libOpenSSL);
  de.Geral().SetIdentarXML(true);
  de.WebServices().SetUF("MG");
  de.WebServices().SetProxyPass("p");
  de.WebServices().SetParams({"[X]"});
  de.Certificados().SetSenha("s");
  de.Certificados().SetNumeroSerie("AB");
  // Also turns on the month folders, and the copy is checked through that second flag.
  de.Arquivos().SetSepararPorDia(true);
  // The order is filled by hand here, since no GetPath call does it; the copy must hold the entry
  // as well as the flags.
  de.Arquivos().OrdenacaoPath().Add().Item = TTagOrdenacaoPath::opIE;
  de.RespTec().SetIdCSRT(3);

  TConfiguracoes para;
  para.Assign(de);
  EXPECT_EQ(para.Geral().SSLLib(), TSSLLib::libOpenSSL);
  EXPECT_TRUE(para.Geral().IdentarXML());
  // The code is checked instead of the acronym, which shows that the derived value came along: 31
  // belongs to MG, while the default state would give 35.
  EXPECT_EQ(para.WebServices().UFCodigo(), 31);
  EXPECT_EQ(para.WebServices().ProxyPass(), "p");
  EXPECT_EQ(para.WebServices().Params().size(), 1u);
  EXPECT_EQ(para.Certificados().Senha(), "s");
  EXPECT_EQ(para.Certificados().NumeroSerie(), "AB");
  EXPECT_TRUE(para.Arquivos().SepararPorMes());
  EXPECT_EQ(para.Arquivos().OrdenacaoPath().Count(), 1);
  EXPECT_EQ(para.RespTec().IdCSRT(), 3);
}
