// Services-table lookups: state, environment, version, redirections, the replacement file, and the schema files.
#include "dfe/services_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "dfe_test_component.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "support/test_paths.h"

namespace {

using testsupport::WriteFile;

// A section is named model, state and environment letter, as in NFe_PR_H. A key is a service, with
// or without a version after the underscore. "Usar" sends the lookup to another section, while
// "WSDL" and "SoapAction" name the sections that give the namespace and the action. A and B point
// at each other, C points at a section that is not listed, and DD leads to D, which lacks
// NfeAutorizacao. The error tests need those gaps, so completing the table would break them.
const char *TabelaDeTeste = R"INI(; tabela de teste
[NFe_PR_H]
NfeAutorizacao_2.00=https://pr/aut2
NfeAutorizacao_3.10=https://pr/aut310
NfeAutorizacao_4.00=https://pr/aut4
NfeStatusServico=https://pr/status
WSDL=WSDL_T
SoapAction=SOAP_T
[NFe_PR_P]
NfeAutorizacao_4.00=https://pr/prod/aut4
[NFCe_RJ_H]
Usar=NFCe_SVRS_H
URL-QRCode_2.00=https://rj/qrcode
[NFCe_SVRS_H]
NfeAutorizacao_4.00=https://svrs/aut4
URL-QRCode_2.00=https://svrs/qrcode
WSDL=WSDL_T
[NFe_A_H]
Usar=NFe_B_H
[NFe_B_H]
Usar=NFe_A_H
[NFe_C_H]
Usar=NFe_NAOEXISTE_H
[NFe_D_H]
NfeStatusServico_4.00=https://d/status
[NFe_DD_H]
Usar=NFe_D_H
[WSDL_T]
NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4
NfeAutorizacao_3.10=http://www.portalfiscal.inf.br/nfe/wsdl/NfeAutorizacao
[SOAP_T]
NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote
)INI";

// Each test gets its own component and an empty temporary program folder. With nothing written
// there, lookups are answered from the built-in table. A test that wants other addresses must
// write the file before its first lookup.
class ServicesTableTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProgramDir(dir.Path()); }
  void TearDown() override { SetProgramDir({}); }
  // The replacement file beside the program takes the built-in table's place.
  void UsarArquivoDeTeste() { WriteFile(dir.Path() / "VUDiNFeServicos.ini", TabelaDeTeste); }
  // The members are built before SetUp names the program folder and before a test writes the
  // replacement file. The tests therefore rely on the component reading the table at the first
  // lookup and not when it is constructed.
  testsupport::TempDir dir;
  TTesteNFe nfe;
};

// versao goes in as the version asked and comes out as the version the lookup settled on. The
// three strings start empty, so one the lookup leaves alone shows up as empty.
struct Busca {
  std::string url, servico, acao;
  double versao;
};

// The rows of a reference-data file (provenance and header lines skipped), by column name.
std::vector<std::map<std::string, std::string>> LerCsv(const std::string &arquivo) {
  // A file that cannot be opened gives no rows and no error, so callers have to check the row
  // count or the values they need before trusting a loop over the result.
  std::ifstream in(testsupport::ReferenceDataDir() / arquivo);
  std::vector<std::string> colunas;
  std::vector<std::map<std::string, std::string>> linhas;
  for (std::string linha; std::getline(in, linha);) {
    if (linha.empty() || linha[0] == '#') continue;
    std::vector<std::string> campos;
    std::stringstream ss(linha);
    for (std::string c; std::getline(ss, c, ';');) campos.push_back(c);
    // The first line that is neither blank nor a "#" line gives the column names, and the rows
    // after it are stored under them.
    if (colunas.empty()) {
      colunas = campos;
      continue;
    }
    std::map<std::string, std::string> m;
    // Splitting with getline yields no field after a final separator: "a;b;" gives two fields for
    // three columns. Short rows are filled with empty strings, so `at` finds every column named in
    // the header.
    for (size_t i = 0; i < colunas.size(); ++i) m[colunas[i]] = i < campos.size() ? campos[i] : "";
    linhas.push_back(m);
  }
  return linhas;
}

Busca Buscar(TVUDiDFe &c, const std::string &modelo, const std::string &uf, TpcnTipoAmbiente amb,
             const std::string &servico, double versao) {
  Busca b{"", "", "", versao};
  // The lookup reports through its reference arguments, b.versao included, and raises an exception
  // when it fails. MensagemDe picks up that exception in the error tests.
  c.LerServicoDeParams(modelo, uf, amb, servico, b.versao, b.url, b.servico, b.acao);
  return b;
}

}  // namespace

TEST_F(ServicesTableTest, BuiltInTableAnswersStatesAndRedirections) {
  const auto H = TpcnTipoAmbiente::taHomologacao, P = TpcnTipoAmbiente::taProducao;
  struct Caso {
    const char *comportamento;
    const char *modelo, *uf;
    TpcnTipoAmbiente amb;
    const char *servico;
    const char *url;
  } casos[] = {
      {"a state with its own authoriser", "NFe", "SP", P, "NfeAutorizacao",
       "https://nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx"},
      {"the homologation section of the same state", "NFe", "SP", H, "NfeAutorizacao",
       "https://homologacao.nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx"},
      {"a state redirected to SVRS", "NFe", "SC", P, "NfeStatusServico",
       "https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx"},
      {"Maranhão redirected to SVAN", "NFe", "MA", H, "NfeAutorizacao",
       "https://hom.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx"},
      {"an NFC-e state redirected to SVRS", "NFCe", "BA", H, "NfeAutorizacao",
       "https://nfce-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx"},
      {"the service name ignores letter case", "NFCe", "SP", P, "nfeautorizacao",
       "https://nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx"},
  };
  // No replacement file is written in this test, so the addresses come from the built-in table.
  // The namespace and the action must be filled in too, even where the state's section only
  // redirects to another one.
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.comportamento);
    Busca b = Buscar(nfe, caso.modelo, caso.uf, caso.amb, caso.servico, 4.00);
    EXPECT_EQ(b.url, caso.url);
    EXPECT_DOUBLE_EQ(b.versao, 4.00);
    EXPECT_FALSE(b.servico.empty()) << "namespace from the WSDL section";
    EXPECT_FALSE(b.acao.empty()) << "action from the SoapAction section";
  }

  Busca sp = Buscar(nfe, "NFe", "SP", P, "NfeAutorizacao", 4.00);
  EXPECT_EQ(sp.servico, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4");
  EXPECT_EQ(sp.acao, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote");
  // Consultation addresses are also looked up with version 0, and that must still find the address
  // instead of raising an error.
  EXPECT_EQ(nfe.LerURLDeParams("NFCe", "SP", P, "URL-ConsultaNFCe", 0),
            "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica");
}

TEST_F(ServicesTableTest, EveryStateAnswersFromItsAuthorityInBothEnvironments) {
  // address[authority|model|environment|service] from the services file
  std::map<std::string, std::string> endereco;
  // The expected addresses come from a reference file kept apart from the built-in table, so a
  // wrong address in either one shows up as a difference. A key looks like
  // "SP|55|producao|NfeAutorizacao", if SP is its own authority.
  for (const auto &r : LerCsv("sefaz-services.csv"))
    endereco[r.at("uf_or_authority") + "|" + r.at("model") + "|" + r.at("environment") + "|" + r.at("service")] =
        r.at("url");
  // The file writes the contingency authorities without a hyphen, while the table's section names
  // have one, as in "NFe_SVC-AN_P".
  const std::map<std::string, std::string> secaoSVC = {{"SVCAN", "SVC-AN"}, {"SVCRS", "SVC-RS"}};
  const struct {
    const char *ambiente;
    TpcnTipoAmbiente amb;
  } ambientes[] = {{"producao", TpcnTipoAmbiente::taProducao}, {"homologacao", TpcnTipoAmbiente::taHomologacao}};
  // The table's key of each service of the file.
  const struct {
    // The two columns differ only for the receipt query, and there only in the case of one letter.
    // The first builds the key into the reference file, whose map is case-sensitive, and the
    // second is what the component is asked for.
    const char *servico, *chave;
  } servicos[] = {{"NfeStatusServico", "NfeStatusServico"},
                  {"NfeAutorizacao", "NfeAutorizacao"},
                  {"NfeRetAutorizacao", "NFeRetAutorizacao"},
                  {"RecepcaoEvento", "RecepcaoEvento"}};

  const auto estados = LerCsv("sefaz-authorities.csv");
  // Without this count, a missing or shortened file would leave the loops with little or nothing
  // to compare.
  ASSERT_EQ(estados.size(), 27u);
  int conferidos = 0;
  for (const auto &uf : estados) {
    for (const auto &a : ambientes) {
      for (const auto &s : servicos) {
        // Each state names one authority for model 55 and another for model 65, and they can
        // differ. The column chosen here decides whose address is expected, while the lookup is
        // given only the state and has to reach that authority by itself.
        for (const auto &[modelo, sigla, coluna] : {std::tuple{"55", "NFe", "nfe55_authority"},
                                                   std::tuple{"65", "NFCe", "nfce65_authority"}}) {
          SCOPED_TRACE(uf.at("uf") + " " + sigla + " " + a.ambiente + " " + s.servico);
          // Indexing the map with a key it lacks creates an empty string instead of failing. The
          // assertion that follows turns a row missing from the file into a clear message, not a
          // puzzling address mismatch.
          const std::string esperado = endereco[uf.at(coluna) + "|" + modelo + "|" + a.ambiente + "|" + s.servico];
          ASSERT_FALSE(esperado.empty()) << "the file lists the authority's service";
          EXPECT_EQ(Buscar(nfe, sigla, uf.at("uf"), a.amb, s.chave, 4.00).url, esperado);
          ++conferidos;
        }
        // SVC contingency of the state (model 55 only): the section named after its SVC.
        SCOPED_TRACE(uf.at("uf") + " SVC " + a.ambiente + " " + s.servico);
        const std::string svc = uf.at("svc_contingency_55");
        // Checked first because `at` on the next line would throw for a contingency name that has
        // no section mapped to it.
        ASSERT_TRUE(secaoSVC.count(svc));
        EXPECT_EQ(Buscar(nfe, "NFe", secaoSVC.at(svc), a.amb, s.chave, 4.00).url,
                  endereco[svc + "|55|" + a.ambiente + "|" + s.servico]);
      }
    }
  }
  // 27 states, 2 environments, 4 services and 2 models make 432 comparisons. The contingency
  // lookups are not counted.
  EXPECT_EQ(conferidos, 27 * 2 * 4 * 2);

  // No SVC for the NFC-e: the missing section is the lookup's own error.
  EXPECT_EQ(MensagemDe([&] { Buscar(nfe, "NFCe", "SVC-RS", TpcnTipoAmbiente::taProducao, "NfeStatusServico", 4); }),
            "Sessão \"NFCe_SVC-RS_P\", não encontrada no arquivo \"VUDiNFeServicos\"");
}

TEST_F(ServicesTableTest, NFCeQRCodeAndConsultAddressesOfEveryState) {
  const auto linhas = LerCsv("nfce-qrcode-urls.csv");
  // 54 rows are 27 states in two environments.
  ASSERT_EQ(linhas.size(), 54u);
  for (const auto &r : linhas) {
    SCOPED_TRACE(r.at("uf") + " tpAmb " + r.at("tpAmb"));
    const auto amb = r.at("tpAmb") == "1" ? TpcnTipoAmbiente::taProducao : TpcnTipoAmbiente::taHomologacao;
    // The reference row has no QR-code version, so the same two addresses are expected whichever
    // of the three versions is asked.
    for (double versaoQR : {1.0, 2.0, 3.0}) {
      EXPECT_EQ(nfe.LerURLDeParams("NFCe", r.at("uf"), amb, "URL-QRCode", versaoQR), r.at("qrcode_base_url"));
      EXPECT_EQ(nfe.LerURLDeParams("NFCe", r.at("uf"), amb, "URL-ConsultaNFCe", versaoQR), r.at("url_chave"));
    }
  }
}

TEST_F(ServicesTableTest, RegisterQueryAndNationalServicesOfTheBuiltInTable) {
  const auto P = TpcnTipoAmbiente::taProducao, H = TpcnTipoAmbiente::taHomologacao;
  struct Caso {
    const char *comportamento;
    const char *modelo, *uf;
    TpcnTipoAmbiente amb;
    const char *servico;
    // pedida is the version asked and versao the one that must come back. They differ where a
    // service has its own numbering: the register query asked at 4.00 answers 2.00, and document
    // distribution answers 1.01. The caller then builds its message in the version returned.
    double pedida;
    const char *url;
    double versao;
    const char *acao;
  } casos[] = {
      {"the register query keeps its message version", "NFe", "SP", P, "NfeConsultaCadastro", 4.00,
       "https://nfe.fazenda.sp.gov.br/ws/cadconsultacadastro4.asmx", 2.00,
       "http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/consultaCadastro"},
      {"an NFC-e state on SVRS asks its own NF-e authority's register", "NFCe", "BA", H, "NfeConsultaCadastro", 4.00,
       "https://hnfe.sefaz.ba.gov.br/webservices/CadConsultaCadastro4/CadConsultaCadastro4.asmx", 2.00,
       "http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/consultaCadastro"},
      {"events of national scope", "NFe", "AN", P, "RecepcaoEvento", 4.00,
       "https://www.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx", 4.00,
       "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4/nfeRecepcaoEvento"},
      {"document distribution", "NFe", "AN", H, "NFeDistribuicaoDFe", 4.00,
       "https://hom1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx", 1.01,
       "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe/nfeDistDFeInteresse"},
      {"the NFC-e EPEC of SP", "NFCe", "SP", P, "EventoEPEC", 4.00,
       "https://nfce.epec.fazenda.sp.gov.br/EPECws/RecepcaoEPEC.asmx", 1.00,
       "http://www.portalfiscal.inf.br/nfe/wsdl/RecepcaoEvento/nfeRecepcaoEvento"},
      {"the CSC administration of GO", "NFCe", "GO", H, "AdministrarCSCNFCe", 4.00,
       "https://homolog.sefaz.go.gov.br/nfe/services/v2/CscNFCe", 1.00,
       "http://www.portalfiscal.inf.br/nfe/wsdl/CscNFCe/admCscNFCe"},
      {"PR's own action name for the receipt query", "NFe", "PR", P, "NFeRetAutorizacao", 4.00,
       "https://nfe.sefa.pr.gov.br/nfe/NFeRetAutorizacao4", 4.00,
       "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4/nfeRetAutorizacao"},
      {"Bahia's actions", "NFe", "BA", P, "NfeStatusServico", 4.00,
       "https://nfe.sefaz.ba.gov.br/webservices/NFeStatusServico4/NFeStatusServico4.asmx", 4.00,
       "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"},
  };
  // The action is compared in full here because its last part does not follow from the service
  // name: PR and BA each have an action of their own.
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.comportamento);
    Busca b = Buscar(nfe, caso.modelo, caso.uf, caso.amb, caso.servico, caso.pedida);
    EXPECT_EQ(b.url, caso.url);
    EXPECT_DOUBLE_EQ(b.versao, caso.versao);
    EXPECT_EQ(b.acao, caso.acao);
  }
  // MA is redirected, so the message names the section where the search ended, NFe_SVAN_P, and not
  // the one first asked for, NFe_MA_P.
  EXPECT_EQ(MensagemDe([&] { Buscar(nfe, "NFe", "MA", P, "NfeConsultaCadastro", 4.00); }),
            "URL para o serviço \"NfeConsultaCadastro\" não encontrada na sessão \"NFe_SVAN_P\" no arquivo "
            "\"VUDiNFeServicos\"")
      << "SVAN offers no register query";
}

TEST_F(ServicesTableTest, ReplacementFileTakesPrecedenceAndVersionsAreChosen) {
  // This has to come before the first lookup, because the table is kept once it has been loaded.
  UsarArquivoDeTeste();
  const auto H = TpcnTipoAmbiente::taHomologacao;
  struct Caso {
    const char *comportamento;
    const char *modelo, *uf, *servico;
    double pedida;
    const char *url;
    // The NFe_PR_H section lists 2.00, 3.10 and 4.00 for NfeAutorizacao. The lookup takes the
    // highest one not above the version asked: 4.10 gives 4.00 and 2.50 gives 2.00. A key with no
    // version gives nothing to choose from, so the version asked is returned unchanged.
    double versao;
  } casos[] = {
      {"the exact version", "NFe", "PR", "NfeAutorizacao", 3.10, "https://pr/aut310", 3.10},
      {"a newer version asked gets the newest listed", "NFe", "PR", "NfeAutorizacao", 4.10, "https://pr/aut4", 4.00},
      {"a version between two gets the lower", "NFe", "PR", "NfeAutorizacao", 2.50, "https://pr/aut2", 2.00},
      {"a key without version keeps the version asked", "NFe", "PR", "NfeStatusServico", 4.00, "https://pr/status",
       4.00},
      {"a redirected state is answered by SVRS", "NFCe", "RJ", "NfeAutorizacao", 4.00, "https://svrs/aut4", 4.00},
      {"the state's own QR-code address wins over the redirection", "NFCe", "RJ", "URL-QRCode", 2.00,
       "https://rj/qrcode", 2.00},
  };
  // For RJ the section holds both a redirection and a QR-code address. Its own key must be tried
  // before the redirection is followed, or the SVRS address would come back instead.
  // NfeAutorizacao is absent from RJ, so that lookup does move on.
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.comportamento);
    Busca b = Buscar(nfe, caso.modelo, caso.uf, H, caso.servico, caso.pedida);
    EXPECT_EQ(b.url, caso.url);
    EXPECT_DOUBLE_EQ(b.versao, caso.versao);
  }
  EXPECT_EQ(nfe.LerURLDeParams("NFe", "PR", TpcnTipoAmbiente::taProducao, "NfeAutorizacao", 4.00),
            "https://pr/prod/aut4");
  // 3.50 falls between 3.10 and 4.00, so the version lookup chooses in the same way as the address
  // lookup.
  EXPECT_DOUBLE_EQ(nfe.LerVersaoDeParams("NFe", "PR", H, "NfeAutorizacao", 3.50), 3.10);

  // The namespace and the action follow the version found. WSDL_T has a 3.10 key with its own
  // name, without the final 4. SOAP_T has no 3.10 key, which leaves the action empty and raises no
  // error.
  Busca pr = Buscar(nfe, "NFe", "PR", H, "NfeAutorizacao", 3.10);
  EXPECT_EQ(pr.servico, "http://www.portalfiscal.inf.br/nfe/wsdl/NfeAutorizacao");
  EXPECT_EQ(pr.acao, "") << "the action section lists no 3.10 key";
}

TEST_F(ServicesTableTest, FailedLookupsRaiseTheirMessages) {
  UsarArquivoDeTeste();
  const auto H = TpcnTipoAmbiente::taHomologacao;
  struct Caso {
    const char *comportamento;
    const char *modelo, *uf, *servico;
    // Messages are compared in full, so a change to a word, a quote or the section named in one
    // breaks its case.
    const char *mensagem;
  } casos[] = {
      {"an empty model", "", "PR", "NfeAutorizacao", "ModeloDFe não pode ser vazio"},
      {"an empty state, before any table access", "NFe", "", "NfeAutorizacao", "UF não pode ser vazia"},
      {"a redirection back to an earlier section", "NFe", "A", "NfeAutorizacao",
       "Redirecionamento circular detectado: Sessão \"NFe_A_H\" no arquivo \"VUDiNFeServicos\""},
      {"a section that does not exist", "NFe", "XX", "NfeAutorizacao",
       "Sessão \"NFe_XX_H\", não encontrada no arquivo \"VUDiNFeServicos\""},
      {"a redirection to a missing section", "NFe", "C", "NfeAutorizacao",
       "Sessão \"NFe_NAOEXISTE_H\", não encontrada no arquivo \"VUDiNFeServicos\""},
      {"a service listed nowhere along the way", "NFe", "DD", "NfeAutorizacao",
       "URL para o serviço \"NfeAutorizacao\" não encontrada na sessão \"NFe_D_H\" no arquivo \"VUDiNFeServicos\""},
  };
  // From A the lookup goes to B and back to A, and the message names A, the section met twice.
  // From DD it goes to D, finds no NfeAutorizacao there and no further redirection, and names D.
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.comportamento);
    EXPECT_EQ(MensagemDe([&] { Buscar(nfe, caso.modelo, caso.uf, H, caso.servico, 4.00); }), caso.mensagem);
  }
}

TEST_F(ServicesTableTest, NamesContainedInOthersAreNotTakenForALoop) {
  // "NFe_D_H" is part of "NFe_DD_H": only a section visited whole is a loop.
  WriteFile(dir.Path() / "VUDiNFeServicos.ini",
            "[NFe_DD_H]\nUsar=NFe_D_H\n[NFe_D_H]\nUsar=NFe_E_H\n[NFe_E_H]\nNfeStatusServico=https://e\n");
  // The service is listed only in the third section, so this address comes back only if both
  // redirections, DD to D and D to E, have been followed.
  EXPECT_EQ(nfe.LerURLDeParams("NFe", "DD", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.00), "https://e");
}

TEST_F(ServicesTableTest, TableIsLoadedOnceAndReloadedOnRequest) {
  nfe.Configuracoes().WebServices().SetParams({"[NFe_SP_H]", "NfeStatusServico_4.00=https://params"});
  EXPECT_EQ(nfe.LerURLDeParams("NFe", "SP", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.00),
            "https://params") << "lines already in Params are used as they are";
  // Changing Params after a lookup has no effect on its own, since the table already loaded goes
  // on answering. A caller that edits the lines must ask for a reload, as below.
  nfe.Configuracoes().WebServices().SetParams({"[NFe_SP_H]", "NfeStatusServico_4.00=https://nova"});
  EXPECT_EQ(nfe.LerURLDeParams("NFe", "SP", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.00),
            "https://params") << "kept until reloaded";
  nfe.CarregarParametrosServicos(false);
  EXPECT_EQ(nfe.LerURLDeParams("NFe", "SP", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.00),
            "https://nova");
}

TEST_F(ServicesTableTest, AnEmptyReplacementFileLeavesTheBuiltInTable) {
  // A file holding just blanks and a line break counts as empty. If it were taken as the table, it
  // would have no sections and this lookup would raise an error.
  WriteFile(dir.Path() / "VUDiNFeServicos.ini", "  \r\n");
  EXPECT_EQ(nfe.LerURLDeParams("NFe", "SP", TpcnTipoAmbiente::taProducao, "NfeAutorizacao", 4.00),
            "https://nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx");
  EXPECT_EQ(RecursoTabelaServicos("VUDiServicos"), "") << "the base tree's name carries no table";
}

TEST_F(ServicesTableTest, SchemaFilesAreNamedAndFound) {
  struct Texto {
    const char *comportamento;
    std::string nome, versao;
  } nomes[] = {
      {"version between the separator and .xsd", "consStatServ_v4.00.xsd", "4.00"},
      {"no .xsd: to the end", "nfe_v3.10", "3.10"},
      {"no separator: empty", "tiposBasico.xsd", ""},
  };
  // The version is the text between "_v" and ".xsd". With no extension it runs to the end of the
  // name, and with no "_v" it is empty.
  for (const auto &n : nomes) {
    SCOPED_TRACE(n.comportamento);
    EXPECT_EQ(nfe.VersaoDoNomeSchema(n.nome), n.versao);
  }
  // Versions are written with two decimals, the form used in the file names, so 4 becomes "4.00".
  // Zero stands for no version and gives an empty text.
  EXPECT_EQ(nfe.FormatarVersaoSchema(4), "4.00");
  EXPECT_EQ(nfe.FormatarVersaoSchema(0), "");
  // A comma is accepted as the decimal separator, and text that is not a number gives 0 and no
  // exception.
  EXPECT_DOUBLE_EQ(nfe.LerVersaoSchema("3,10"), 3.10);
  EXPECT_DOUBLE_EQ(nfe.LerVersaoSchema("x"), 0);

  const auto pasta = dir.Path() / "schemas";
  std::filesystem::create_directories(pasta);
  // The consStatServ file and the text file are there to be ignored: a search for "nfe" must not
  // pick them up, although one carries version 4.00.
  for (const char *f : {"nfe_v3.10.xsd", "nfe_v4.00.xsd", "consStatServ_v4.00.xsd", "leiame.txt"})
    WriteFile(pasta / f, "<xs:schema/>");
  nfe.Configuracoes().Arquivos().SetPathSchemas(pasta.string());
  // The folder is set without a final separator, yet the paths found have one between folder and
  // file name.
  const std::string p = pasta.string() + "/";
  struct Caso {
    const char *comportamento;
    double pedida;
    std::string arquivo;
    double versao;
  } casos[] = {
      {"the exact version", 4.00, p + "nfe_v4.00.xsd", 4.00},
      {"between two: the lower", 3.50, p + "nfe_v3.10.xsd", 3.10},
      {"newer than all: the newest", 5.00, p + "nfe_v4.00.xsd", 4.00},
      {"older than all: none", 2.00, "", 0},
      {"version 0 looks only for the bare name", 0, "", 0},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.comportamento);
    // A copy is needed because the call overwrites its argument with the version of the file
    // found. When no file fits, as with 2.00 against 3.10 and 4.00, the path is empty and the
    // version becomes 0, so the caller loses the version it asked for unless it keeps its own
    // copy.
    double v = caso.pedida;
    EXPECT_EQ(nfe.LocalizarArquivoSchema("nfe", v), caso.arquivo);
    EXPECT_DOUBLE_EQ(v, caso.versao);
  }

  // A service with a schema gets the version of the newest schema file not above the one asked.
  UsarArquivoDeTeste();
  // The entry ties the service to the schema files that start with "nfe". Asked for 3.50, the
  // lookup passes over nfe_v4.00.xsd, which is above it, and takes nfe_v3.10.xsd, giving 3.10.
  nfe.Schemas["NfeAutorizacao"] = "nfe";
  EXPECT_DOUBLE_EQ(nfe.LerVersaoDeParams("NFe", "PR", TpcnTipoAmbiente::taHomologacao, "NfeAutorizacao", 3.50), 3.10);
  EXPECT_DOUBLE_EQ(nfe.LerVersaoDeParams("NFe", "PR", TpcnTipoAmbiente::taHomologacao, "NfeAutorizacao", 4.00), 4.00);

  // With the schema entry still in place, a folder with no matching file is an error and not a
  // version of 0. The message shows the folder with its final separator.
  nfe.Configuracoes().Arquivos().SetPathSchemas((dir.Path() / "vazia").string());
  std::filesystem::create_directories(dir.Path() / "vazia");
  EXPECT_EQ(MensagemDe([&] { nfe.LerVersaoDeParams("NFe", "PR", TpcnTipoAmbiente::taHomologacao, "NfeAutorizacao", 4); }),
            "Nenhum arquivo de Schema encontrado na pasta: \r\n" + (dir.Path() / "vazia").string() + "/");
}

TEST_F(ServicesTableTest, TheOfficialSchemaFolderIsRead) {
  const auto pasta = testsupport::SchemasDir();
  nfe.Configuracoes().Arquivos().SetPathSchemas(pasta.string());
  double v = 4.00;
  EXPECT_EQ(nfe.LocalizarArquivoSchema("consStatServ", v), (pasta / "consStatServ_v4.00.xsd").string());
  // The version is set again because the previous call may have written to it. With 3.10 and 4.00
  // in the official folder, 3.50 must settle on 3.10.
  v = 3.50;
  EXPECT_EQ(nfe.LocalizarArquivoSchema("consStatServ", v), (pasta / "consStatServ_v3.10.xsd").string());
  EXPECT_DOUBLE_EQ(v, 3.10);
}
