// The configuration in INI form: a whole NF-e tree written and read back, secrets protected, earlier forms still read.
#include "dfe/config_ini.h"

#include <gtest/gtest.h>

#include "dfe/openssl_support.h"
#include "dfe/ssl.h"
#include "dfe_test_component.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/protected_secrets.h"
#include "support/test_paths.h"

namespace {

// Fills a configuration tree, writes it as INI text and reads it into a second tree, where the
// getters must agree. Preencher supplies the values and ConferirIguais compares the two trees, so
// the round-trip tests differ only in what they start from. The other tests feed hand-written INI
// text, to pin how older secrets, unusable secrets and bad values are read. The fixture gives each
// test its own program folder and secret key file, since protected values open only with the key
// they were made with. Both settings reach beyond the fixture object, so they are undone after
// each test.
class ConfigIniTest : public ::testing::Test {
 protected:
  // The key file is placed below the same temporary folder, so no test depends on a key installed
  // on the machine.
  void SetUp() override {
    SetProgramDir(dir.Path());
    UsarChaveDeTeste(dir.Path() / "chave" / "secret.key");
  }
  void TearDown() override {
    // The program folder and the environment variable belong to the process, not to the fixture.
    // Left set, they would carry this test's paths into whichever test runs next.
    SetProgramDir({});
    ::unsetenv("PDV_SECRET_KEY_FILE");
  }
  // Only builds the path; the file exists once a test has written it.
  std::filesystem::path Arquivo() const { return dir.Path() / "fiscal.ini"; }
  // googletest makes a new fixture object for each test, so the folder is not shared, and as a
  // member it still exists while TearDown runs.
  testsupport::TempDir dir;
};

// Every property away from its default.
void Preencher(TConfiguracoesNFe &c) {
  // A key lost on writing or reading shows only because the value differs from the default. If the
  // timeout key were dropped, the second tree would keep 5000 instead of 20000. A new property
  // therefore needs a non-default value here and a line in ConferirIguais.
  TGeralConfNFe &g = c.Geral();
  g.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  g.SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
  // OpenSSL for cryptography and HTTP with LibXml2 for signing matches no ready-made bundle, so
  // SSLLib becomes libCustom and the three choices have to survive one by one.
  g.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  g.SetFormaEmissao(TpcnTipoEmissao::teOffLine);
  g.SetSalvar(false);
  g.SetExibirErroSchema(false);
  // A format without marks would be replaced by the default, and the round trip would then prove
  // nothing; this one has both %ID% and %MSG%.
  g.SetFormatoAlerta("%ID% - %MSG%");
  g.SetRetirarAcentos(false);
  g.SetRetirarEspacos(false);
  g.SetIdentarXML(true);
  g.SetValidarDigest(false);
  g.SetIdCSC("2");
  g.SetCSC("CSC-SECRETO-123");
  g.SetModeloDF(TpcnModeloDF::moNFCe);
  g.SetVersaoDF(TpcnVersaoDF::ve310);
  g.SetAtualizarXMLCancelado(true);
  g.SetVersaoQRCode(TpcnVersaoQrCode::veqr100);
  g.SetCamposFatObrigatorios(false);
  // The two rejection tags get different values, so exchanged keys would show up in the
  // comparison.
  g.SetForcarGerarTagRejeicao938(TForcarGeracaoTag::fgtSempre);
  g.SetForcarGerarTagRejeicao906(TForcarGeracaoTag::fgtSomenteHomologacao);

  TWebServicesConf &w = c.WebServices();
  w.SetUF("RS");
  w.TimeZoneConf().ModoDeteccao = TTimeZoneModoDeteccao::tzManual;
  w.TimeZoneConf().TimeZoneStr = "-04:00";
  w.SetProxyHost("proxy.loja");
  w.SetProxyPort("8080");
  w.SetProxyUser("caixa");
  w.SetProxyPass("SENHA-PROXY");
  w.SetCABundle("/etc/pdv/autoridades.pem");
  w.SetAmbiente(TpcnTipoAmbiente::taProducao);
  w.SetSalvar(true);
  w.SetTimeOut(20000);
  w.SetTimeOutPorThread(true);
  w.SetVisualizar(true);
  w.SetAjustaAguardaConsultaRet(true);
  // The wait and the retry pause below use different numbers, 3000 and 2500, so mixing up their
  // keys is noticed. The pause also has to be at least 1000, or the setter would raise it.
  w.SetAguardarConsultaRet(3000);
  w.SetIntervaloTentativas(2500);
  w.SetTentativas(9);
  w.SetSSLType(TSSLType::LT_TLSv1_3);
  w.SetQuebradeLinha(";");

  TCertificadosConf &k = c.Certificados();
  // The tree holds URL, file, raw bytes and serial number side by side. The facade does not: a
  // serial number arriving later empties its file, which the round-trip test relies on.
  k.SetURLPFX("https://certs.loja/a1.pfx");
  k.SetArquivoPFX("/certs/a1.pfx");
  // The explicit length of 8 is needed because the third byte is zero: built from the literal
  // alone, the string would stop after two bytes. It also makes the INI form carry bytes that are
  // not text.
  k.SetDadosPFX(std::string("\x30\x82\x00\xff pfx", 8));
  k.SetSenha("SENHA-CERT");
  k.SetNumeroSerie("ABC123");
  k.SetVerificarValidade(false);

  TArquivosConfNFe &a = c.Arquivos();
  a.SetPathSalvar("/dados/docs/");
  a.SetPathSchemas("/dados/schemas/");
  a.SetIniServicos("/dados/servicos.ini");
  a.SetSalvar(false);
  a.SetAdicionarLiteral(true);
  a.SetSepararPorCNPJ(true);
  a.SetSepararPorIE(true);
  a.SetSepararPorModelo(true);
  a.SetSepararPorAno(true);
  // Turning on day folders turns on month folders too, which is why SetSepararPorMes is not called
  // here although the file is later expected to hold SepararPorMes=1.
  a.SetSepararPorDia(true);
  a.DownloadDFe().PathDownload = "/dados/down";
  a.DownloadDFe().SepararPorNome = true;
  a.SetSalvarEvento(true);
  a.SetSalvarApenasNFeProcessadas(true);
  a.SetEmissaoPathNFe(true);
  a.SetNormatizarMunicipios(true);
  a.SetPathNFe("/dados/nfe");
  a.SetPathInu("/dados/inu");
  a.SetPathEvento("/dados/evento");
  a.SetPathArquivoMunicipios("/dados/mun");

  c.RespTec().SetIdCSRT(7);
  c.RespTec().SetCSRT("CSRT-SECRETO");
}

// Compares through the getters with EXPECT rather than ASSERT, so one run reports each property
// that differs. Values derived from others, such as UFCodigo and ModeloDFCodigo, are compared as
// well, which shows that reading went through the same derivation as the setters.
void ConferirIguais(const TConfiguracoesNFe &x, const TConfiguracoesNFe &y) {
  const TGeralConfNFe &g = x.Geral(), &h = y.Geral();
  EXPECT_EQ(g.SSLLib(), h.SSLLib());
  EXPECT_EQ(g.SSLCryptLib(), h.SSLCryptLib());
  EXPECT_EQ(g.SSLHttpLib(), h.SSLHttpLib());
  EXPECT_EQ(g.SSLXmlSignLib(), h.SSLXmlSignLib());
  EXPECT_EQ(g.FormaEmissao(), h.FormaEmissao());
  EXPECT_EQ(g.Salvar(), h.Salvar());
  EXPECT_EQ(g.ExibirErroSchema(), h.ExibirErroSchema());
  EXPECT_EQ(g.FormatoAlerta(), h.FormatoAlerta());
  EXPECT_EQ(g.RetirarAcentos(), h.RetirarAcentos());
  EXPECT_EQ(g.RetirarEspacos(), h.RetirarEspacos());
  EXPECT_EQ(g.IdentarXML(), h.IdentarXML());
  EXPECT_EQ(g.ValidarDigest(), h.ValidarDigest());
  EXPECT_EQ(g.IdCSC(), h.IdCSC());
  EXPECT_EQ(g.CSC(), h.CSC());
  EXPECT_EQ(g.ModeloDF(), h.ModeloDF());
  EXPECT_EQ(g.ModeloDFCodigo(), h.ModeloDFCodigo());
  EXPECT_EQ(g.VersaoDF(), h.VersaoDF());
  EXPECT_EQ(g.AtualizarXMLCancelado(), h.AtualizarXMLCancelado());
  EXPECT_EQ(g.VersaoQRCode(), h.VersaoQRCode());
  EXPECT_EQ(g.CamposFatObrigatorios(), h.CamposFatObrigatorios());
  EXPECT_EQ(g.ForcarGerarTagRejeicao938(), h.ForcarGerarTagRejeicao938());
  EXPECT_EQ(g.ForcarGerarTagRejeicao906(), h.ForcarGerarTagRejeicao906());

  const TWebServicesConf &w = x.WebServices(), &v = y.WebServices();
  EXPECT_EQ(w.UF(), v.UF());
  EXPECT_EQ(w.UFCodigo(), v.UFCodigo());
  EXPECT_EQ(w.TimeZoneConf().ModoDeteccao, v.TimeZoneConf().ModoDeteccao);
  EXPECT_EQ(w.TimeZoneConf().TimeZoneStr, v.TimeZoneConf().TimeZoneStr);
  EXPECT_EQ(w.ProxyHost(), v.ProxyHost());
  EXPECT_EQ(w.ProxyPort(), v.ProxyPort());
  EXPECT_EQ(w.ProxyUser(), v.ProxyUser());
  EXPECT_EQ(w.ProxyPass(), v.ProxyPass());
  EXPECT_EQ(w.CABundle(), v.CABundle());
  EXPECT_EQ(w.Ambiente(), v.Ambiente());
  EXPECT_EQ(w.Salvar(), v.Salvar());
  EXPECT_EQ(w.TimeOut(), v.TimeOut());
  EXPECT_EQ(w.TimeOutPorThread(), v.TimeOutPorThread());
  EXPECT_EQ(w.Visualizar(), v.Visualizar());
  EXPECT_EQ(w.AjustaAguardaConsultaRet(), v.AjustaAguardaConsultaRet());
  EXPECT_EQ(w.AguardarConsultaRet(), v.AguardarConsultaRet());
  EXPECT_EQ(w.IntervaloTentativas(), v.IntervaloTentativas());
  EXPECT_EQ(w.Tentativas(), v.Tentativas());
  EXPECT_EQ(w.SSLType(), v.SSLType());
  EXPECT_EQ(w.QuebradeLinha(), v.QuebradeLinha());

  const TCertificadosConf &k = x.Certificados(), &l = y.Certificados();
  EXPECT_EQ(k.URLPFX(), l.URLPFX());
  EXPECT_EQ(k.ArquivoPFX(), l.ArquivoPFX());
  // std::string compares by length and content, so bytes after the embedded zero count too.
  EXPECT_EQ(k.DadosPFX(), l.DadosPFX());
  EXPECT_EQ(k.Senha(), l.Senha());
  EXPECT_EQ(k.NumeroSerie(), l.NumeroSerie());
  EXPECT_EQ(k.VerificarValidade(), l.VerificarValidade());

  const TArquivosConfNFe &a = x.Arquivos(), &b = y.Arquivos();
  EXPECT_EQ(a.PathSalvar(), b.PathSalvar());
  EXPECT_EQ(a.PathSchemas(), b.PathSchemas());
  EXPECT_EQ(a.IniServicos(), b.IniServicos());
  EXPECT_EQ(a.Salvar(), b.Salvar());
  EXPECT_EQ(a.AdicionarLiteral(), b.AdicionarLiteral());
  EXPECT_EQ(a.SepararPorCNPJ(), b.SepararPorCNPJ());
  EXPECT_EQ(a.SepararPorIE(), b.SepararPorIE());
  EXPECT_EQ(a.SepararPorModelo(), b.SepararPorModelo());
  EXPECT_EQ(a.SepararPorAno(), b.SepararPorAno());
  EXPECT_EQ(a.SepararPorMes(), b.SepararPorMes());
  EXPECT_EQ(a.SepararPorDia(), b.SepararPorDia());
  EXPECT_EQ(a.DownloadDFe().PathDownload, b.DownloadDFe().PathDownload);
  EXPECT_EQ(a.DownloadDFe().SepararPorNome, b.DownloadDFe().SepararPorNome);
  EXPECT_EQ(a.SalvarEvento(), b.SalvarEvento());
  EXPECT_EQ(a.SalvarApenasNFeProcessadas(), b.SalvarApenasNFeProcessadas());
  EXPECT_EQ(a.EmissaoPathNFe(), b.EmissaoPathNFe());
  EXPECT_EQ(a.NormatizarMunicipios(), b.NormatizarMunicipios());
  EXPECT_EQ(a.PathNFe(), b.PathNFe());
  EXPECT_EQ(a.PathInu(), b.PathInu());
  EXPECT_EQ(a.PathEvento(), b.PathEvento());
  EXPECT_EQ(a.PathArquivoMunicipios(), b.PathArquivoMunicipios());

  EXPECT_EQ(x.RespTec().IdCSRT(), y.RespTec().IdCSRT());
  EXPECT_EQ(x.RespTec().CSRT(), y.RespTec().CSRT());
}

}  // namespace

// Goes through a real file, so both the stored text and the values read from it can be examined.
TEST_F(ConfigIniTest, WholeNFeConfigurationRoundTripsWithSecretsProtected) {
  TTesteNFe origem;
  Preencher(origem.Conf());
  {
    // The inner block ends the writer's life before the file is opened again, so nothing can still
    // be waiting in it when the text is read.
    IniFile ini(Arquivo());
    origem.Conf().GravarIni(ini);
  }

  // The raw text is searched instead of single keys, so a secret written under an unexpected key
  // would be found as well.
  const std::string texto = testsupport::ReadFile(Arquivo());
  for (const char *segredo : {"SENHA-CERT", "SENHA-PROXY", "CSRT-SECRETO", "CSC-SECRETO-123"}) {
    SCOPED_TRACE(segredo);
    EXPECT_EQ(texto.find(segredo), std::string::npos) << "never in clear in the file";
  }
  IniFile lido(Arquivo());
  // Missing clear text is not enough, since plain Base64 would pass the search above. These checks
  // require the protected form under each of the four keys.
  EXPECT_TRUE(IsProtectedSecret(lido.ReadString("DFe", "Senha")));
  EXPECT_TRUE(IsProtectedSecret(lido.ReadString("Proxy", "Senha")));
  EXPECT_TRUE(IsProtectedSecret(lido.ReadString("NFe", "CSRT")));
  EXPECT_TRUE(IsProtectedSecret(lido.ReadString("NFe", "CSC")));
  EXPECT_EQ(lido.ReadString("NFe", "TagNT2018005"), "3") << "enumerations as ordinals";
  // moNFCe is stored as its position in the enumeration, 1, so reordering the enumerators would
  // change the meaning of existing files.
  EXPECT_EQ(lido.ReadString("NFe", "ModeloDF"), "1");
  EXPECT_EQ(lido.ReadString("NFe", "SepararPorMes"), "1");

  // A new component starts from the defaults, so a non-default value in it can only have come from
  // the file.
  TTesteNFe destino;
  destino.Conf().LerIni(lido);
  ConferirIguais(origem.Conf(), destino.Conf());
  // The facade of the reading component has the values too: the serial number was applied last.
  EXPECT_EQ(destino.SSL().NumeroSerie(), "ABC123");
  // The tree still has /certs/a1.pfx, as the comparison above showed. Only the facade has lost it,
  // because the serial number reached it afterwards.
  EXPECT_EQ(destino.SSL().ArquivoPFX(), "");
  EXPECT_EQ(destino.SSL().Senha(), "SENHA-CERT");
  EXPECT_EQ(destino.SSL().ProxyPass(), "SENHA-PROXY");
  EXPECT_EQ(destino.SSL().TimeOut(), 20000);
  EXPECT_EQ(destino.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
}

// Works on an INI held in memory, and checks that writing a default does not turn it into
// something else on the way back.
TEST_F(ConfigIniTest, DefaultsRoundTripUnchanged) {
  TTesteNFe origem;
  IniFile ini = IniFile::FromText("");
  origem.Conf().GravarIni(ini);
  TTesteNFe destino;
  destino.Conf().LerIni(ini);
  ConferirIguais(origem.Conf(), destino.Conf());
  EXPECT_EQ(destino.Conf().Geral().SSLLib(), TSSLLib::libNone);
  // The fallback "x" tells a missing key from an empty one: getting "" means the key was written
  // with no value.
  EXPECT_EQ(ini.ReadString("DFe", "Senha", "x"), "") << "an empty secret stays empty";
}

TEST_F(ConfigIniTest, SecretsWrittenBeforeAreStillRead) {
  // Each case gives the two passwords in an older stored form, together with the key needed to
  // undo it. An empty chaveCrypt means that no key was configured.
  struct Caso {
    const char *comportamento;
    std::string chaveCrypt;
    std::string senhaCert;   // as found in the file
    std::string senhaProxy;  // as found in the file
  } casos[] = {
      {"plain Base64 without a key, proxy masked with its host", "",
       EncodeBase64("minha senha"), EncodeBase64(TDFeSSL::Mascarar("pxsenha", "proxy.loja"))},
      {"both masked with ChaveCryptINI", "k3y!", EncodeBase64(TDFeSSL::Mascarar("minha senha", "k3y!")),
       EncodeBase64(TDFeSSL::Mascarar("pxsenha", "k3y!"))},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.comportamento);
    // The server name has to be in the text because, without a key, the proxy password is masked
    // with the host. In the first case "pxsenha" was masked with "proxy.loja", so Servidor must
    // hold exactly that. CSC and CSRT stand in clear, the form without any encoding.
    IniFile ini = IniFile::FromText("[DFe]\nSenha=" + caso.senhaCert + "\n[Proxy]\nServidor=proxy.loja\nSenha=" +
                                    caso.senhaProxy + "\n[NFe]\nCSC=CSC-CLARO\nCSRT=CSRT-CLARO\n");
    TConfiguracoesNFe c;
    // Set before LerIni, because the key is needed while the passwords are being read.
    c.SetChaveCryptINI(caso.chaveCrypt);
    c.LerIni(ini);
    EXPECT_EQ(c.Certificados().Senha(), "minha senha");
    EXPECT_EQ(c.WebServices().ProxyPass(), "pxsenha");
    EXPECT_EQ(c.Geral().CSC(), "CSC-CLARO");
    EXPECT_EQ(c.RespTec().CSRT(), "CSRT-CLARO");

    // Written again, they are protected.
    IniFile nova = IniFile::FromText("");
    // Even with ChaveCryptINI set, as in the second case, writing uses the protected form and not
    // the older mask. Reading and saving once thus converts an old file.
    c.GravarIni(nova);
    EXPECT_TRUE(IsProtectedSecret(nova.ReadString("NFe", "CSC")));
    EXPECT_TRUE(IsProtectedSecret(nova.ReadString("DFe", "Senha")));
  }
}

// Covers a configuration file that arrives without the key its secrets were protected with.
TEST_F(ConfigIniTest, ASecretThatCannotBeOpenedReadsEmpty) {
  // Must run before the key is switched: the value is protected with the key from SetUp and then
  // read under another one.
  const std::string protegido = ProtectSecret("senha");
  UsarChaveDeTeste(dir.Path() / "outra" / "secret.key");
  IniFile ini = IniFile::FromText("[DFe]\nSenha=" + protegido + "\n");
  TConfiguracoesNFe c;
  // The earlier password makes the result telling: ending up empty means that the unreadable
  // secret replaced it, not that the key was skipped.
  c.Certificados().SetSenha("antiga");
  // One unreadable secret must not stop the rest of the configuration from loading.
  EXPECT_NO_THROW(c.LerIni(ini));
  EXPECT_EQ(c.Certificados().Senha(), "");
}

TEST_F(ConfigIniTest, ReadingKeepsCurrentValuesAndCorrectsBadOnes) {
  TConfiguracoesNFe c;
  // Neither value is a default, so finding them after the read proves they were kept and not
  // reset.
  c.WebServices().SetTimeOut(7000);
  c.Arquivos().SetSepararPorCNPJ(true);
  // No NFe section: only the DFe and Proxy keys change.
  c.LerIni(IniFile::FromText("[DFe]\nUF=BA\nSSLCryptLib=1\n[Proxy]\nServidor=px\n"));
  EXPECT_EQ(c.WebServices().UF(), "BA");
  EXPECT_EQ(c.Geral().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
  EXPECT_EQ(c.WebServices().ProxyHost(), "px");
  EXPECT_EQ(c.WebServices().TimeOut(), 7000);
  EXPECT_TRUE(c.Arquivos().SepararPorCNPJ());

  // Reads into the same tree, so "current value" now means what the first read left. Bad input is
  // handled in two ways: a number below its limit is corrected, so 0 attempts become 5 and a pause
  // of 10 becomes 1000, while an ordinal outside its enumeration, whether too high or negative,
  // leaves the property alone.
  c.LerIni(IniFile::FromText("[NFe]\nTentativas=0\nIntervaloTentativas=10\nSSLType=99\nModeloDF=7\nVersaoDF=-1\n"
                             "Timeout=abc\n[DFe]\nSSLHttpLib=42\nUF=zz\n"));
  EXPECT_EQ(c.WebServices().Tentativas(), 5);
  EXPECT_EQ(c.WebServices().IntervaloTentativas(), 1000u);
  EXPECT_EQ(c.WebServices().SSLType(), TSSLType::LT_TLSv1_2) << "an ordinal out of range is ignored";
  EXPECT_EQ(c.Geral().ModeloDF(), TpcnModeloDF::moNFe);
  EXPECT_EQ(c.Geral().VersaoDF(), TpcnVersaoDF::ve400);
  EXPECT_EQ(c.WebServices().TimeOut(), 7000) << "not a number: the current value";
  EXPECT_EQ(c.Geral().SSLHttpLib(), TSSLHttpLib::httpNone);
  // "BA" comes from the first read; a fall back to the default would have given "SP".
  EXPECT_EQ(c.WebServices().UF(), "BA");
}

// The base tree has an empty SessaoIni, so it has no section of its own to write. Comparing the
// whole section list also catches an extra section, such as one with an empty name.
TEST_F(ConfigIniTest, BaseTreeWithoutSectionWritesOnlyTheSharedKeys) {
  TConfiguracoes c;
  IniFile ini = IniFile::FromText("");
  c.GravarIni(ini);
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"DFe", "Proxy"}));
}
