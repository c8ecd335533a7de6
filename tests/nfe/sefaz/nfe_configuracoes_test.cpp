// The NF-e configuration: its defaults, the model code, the NFC-e security code and the document folders.
#include "nfe/sefaz/nfe_configuracoes.h"

#include <gtest/gtest.h>

#include "dfe/dfe_value.h"
#include "dfe/dfe_test_component.h"
#include "platform/program_files.h"
#include "support/test_paths.h"

namespace {

// Runs the configuration against a temporary program folder, so that default paths such as Docs
// and the services INI resolve to a known place. SetUp installs the folder before each test, and
// TearDown clears it while the dir member still exists. The tests then set properties and compare
// the resulting text or folder exactly. Folder tests use a component as well, because a
// configuration without one has to settle the model differently.
class NFeConfiguracoesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProgramDir(dir.Path()); }
  void TearDown() override { SetProgramDir({}); }
  // Folder results are compared as whole strings, and the component returns them with a final
  // separator, so it is added here too.
  std::string Pasta(const std::string &rel) const { return (dir.Path() / rel).string() + "/"; }
  testsupport::TempDir dir;
};

}  // namespace

TEST_F(NFeConfiguracoesTest, DefaultsAndNames) {
  TConfiguracoesNFe c;
  EXPECT_EQ(c.SessaoIni(), "NFe");
  EXPECT_EQ(c.WebServices().ResourceName(), "VUDiNFeServicos");
  // The INI path is made from the program folder, the resource name and the .ini extension.
  EXPECT_EQ(c.Arquivos().IniServicos(), (dir.Path() / "VUDiNFeServicos.ini").string());
  const TGeralConfNFe &g = c.Geral();
  EXPECT_EQ(g.ModeloDF(), TpcnModeloDF::moNFe);
  EXPECT_EQ(g.ModeloDFCodigo(), 55);
  EXPECT_EQ(g.VersaoDF(), TpcnVersaoDF::ve400);
  EXPECT_FALSE(g.AtualizarXMLCancelado());
  EXPECT_EQ(g.IdCSC(), "");
  EXPECT_EQ(g.CSC(), "");
  EXPECT_EQ(g.VersaoQRCode(), TpcnVersaoQrCode::veqr200);
  EXPECT_TRUE(g.CamposFatObrigatorios());
  EXPECT_EQ(g.ForcarGerarTagRejeicao938(), TForcarGeracaoTag::fgtNunca);
  EXPECT_EQ(g.ForcarGerarTagRejeicao906(), TForcarGeracaoTag::fgtNunca);
  const TArquivosConfNFe &a = c.Arquivos();
  // The flags are joined with OR, and the paths below are concatenated: a single true flag or
  // non-empty path is enough to fail the check.
  EXPECT_FALSE(a.EmissaoPathNFe() || a.SalvarEvento() || a.SalvarApenasNFeProcessadas() || a.NormatizarMunicipios());
  EXPECT_EQ(a.PathNFe() + a.PathInu() + a.PathEvento() + a.PathArquivoMunicipios(), "");
}

TEST_F(NFeConfiguracoesTest, ModelCodeAndSecurityCode) {
  TConfiguracoesNFe c;
  TGeralConfNFe &g = c.Geral();
  g.SetModeloDF(TpcnModeloDF::moNFCe);
  EXPECT_EQ(g.ModeloDFCodigo(), 65);
  g.SetModeloDF(TpcnModeloDF::moNFe);
  EXPECT_EQ(g.ModeloDFCodigo(), 55);

  struct Caso {
    const char *comportamento;
    const char *dado;
    const char *lido;
  } casos[] = {
      {"a number is padded to six digits", "1", "000001"},
      {"blanks around a number are dropped", " 42 ", "000042"},
      {"a text that is no number gives zeros", "abc", "000000"},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.comportamento);
    g.SetIdCSC(caso.dado);
    EXPECT_EQ(g.IdCSC(), caso.lido);
  }
  // The last case of the loop left 000000 in place, so this sets a value equal to the stored one.
  g.SetIdCSC("000000");
  EXPECT_EQ(g.IdCSC(), "000000") << "the same text again changes nothing";

  g.SetCSC("  A1B2-C3D4  ");
  EXPECT_EQ(g.CSC(), "A1B2-C3D4");
}

// The date handed to these calls never shows up in the expected folders, because no separation by
// date is switched on. Model 65 adds the NFCe level and 55 the NFe level.
TEST_F(NFeConfiguracoesTest, DocumentVoidingAndEventFolders) {
  TTesteNFe nfe;
  TArquivosConfNFe &a = nfe.Conf().Arquivos();
  const DfeDateTime data = DfeDateTime::Encode(2025, 11, 2);
  a.SetSepararPorModelo(true);
  EXPECT_EQ(a.GetPathNFe(data, "", "", 65), Pasta("Docs/NFCe")) << "empty PathNFe: PathSalvar";
  a.SetPathNFe(Pasta("xml"));
  EXPECT_EQ(a.GetPathNFe(data, "", "", 55), Pasta("xml/NFe"));
  nfe.Conf().Geral().SetModeloDF(TpcnModeloDF::moNFCe);
  EXPECT_EQ(a.GetPathNFe(data, "", "", 0), Pasta("xml/NFCe")) << "model 0: the component's own";

  // With no component to ask, model 0 resolves to NFe, while a linked component set to NFC-e gave
  // NFCe above.
  TConfiguracoesNFe semComponente;
  semComponente.Arquivos().SetSepararPorModelo(true);
  EXPECT_EQ(semComponente.Arquivos().GetPathNFe(data, "", "", 0), Pasta("Docs/NFe"));
  EXPECT_EQ(semComponente.Arquivos().GetPathNFe(data, "", "", 57), Pasta("Docs")) << "an unknown model adds no level";

  TTesteNFe outro;
  TArquivosConfNFe &b = outro.Conf().Arquivos();
  // The literal option adds the kind of document as a folder level: Evento plus the event's name,
  // Inu, or the model text.
  b.SetAdicionarLiteral(true);
  b.SetPathEvento(Pasta("ev"));
  b.SetPathInu(Pasta("inu"));
  EXPECT_EQ(b.GetPathEvento(TpcnTpEvento::teCancelamento, "", "", data), Pasta("ev/Evento/Cancelamento"));
  // Asking for the path also creates the folder, so callers can write to it straight away.
  EXPECT_TRUE(std::filesystem::is_directory(Pasta("ev/Evento/Cancelamento")));
  // The model text passed here adds no level, as separation by model is off for this component.
  EXPECT_EQ(b.GetPathInu("", "", "NFCe"), Pasta("inu/Inu"));
  EXPECT_EQ(b.GetPathNFe(data, "", "", 65), Pasta("Docs/NFCe")) << "literal level with the model text";
}

// The source values differ from the defaults, so a property that Assign skipped would show its
// default in the copy. The model code is derived: copying moNFCe has to yield 65.
TEST_F(NFeConfiguracoesTest, AssignCopiesTheNFeProperties) {
  TConfiguracoesNFe de;
  de.Geral().SetModeloDF(TpcnModeloDF::moNFCe);
  de.Geral().SetIdCSC("7");
  de.Geral().SetCSC("csc");
  de.Geral().SetVersaoQRCode(TpcnVersaoQrCode::veqr300);
  de.Arquivos().SetPathEvento("/ev");
  de.Arquivos().SetSalvarEvento(true);
  TConfiguracoesNFe para;
  para.Assign(de);
  EXPECT_EQ(para.Geral().ModeloDFCodigo(), 65);
  // The setter had already padded 7 to six digits, and the copy must carry that stored form.
  EXPECT_EQ(para.Geral().IdCSC(), "000007");
  EXPECT_EQ(para.Geral().CSC(), "csc");
  EXPECT_EQ(para.Geral().VersaoQRCode(), TpcnVersaoQrCode::veqr300);
  EXPECT_EQ(para.Arquivos().PathEvento(), "/ev");
  EXPECT_TRUE(para.Arquivos().SalvarEvento());
}
