// The municipality table over its cache file.
#include "platform/municipalities.h"

#include <gtest/gtest.h>

#include "platform/exception.h"
#include "platform/program_files.h"
#include "support/test_paths.h"

namespace {

// Small municipality files are written to a temporary folder and looked up through
// MunicipalityTable, by code or by name and UF. The folder comes from SetFolder or, without it,
// from the program folder. Name lookups ignore case, accents and outer blanks, while the UF has to
// match exactly.
TEST(MunicipalityTableTest, FindsByCodeAndByName) {
  testsupport::TempDir dir;
  // The file mixes a heading line with CRLF and LF endings; the heading must not break the
  // reading, nor a CR stay on a name.
  testsupport::WriteFile(dir / "VUDiIBGE.txt",
                         "codigo;uf;nome\n3550308;SP;São Paulo\r\n5300108;DF;Brasília\n2211001;PI;Teresina\n");
  MunicipalityTable t;
  t.SetFolder(dir.Path());
  EXPECT_EQ(t.CacheFile(), dir / "VUDiIBGE.txt");
  auto r = t.BuscarPorCodigo(5300108);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].UF, "DF");
  EXPECT_EQ(r[0].Nome, "Brasília");
  EXPECT_TRUE(t.BuscarPorCodigo(1).empty());
  EXPECT_EQ(t.BuscarPorNome(" brasilia ", "DF").size(), 1u);
  EXPECT_EQ(t.BuscarPorNome("SÃO PAULO", "SP").at(0).Codigo, 3550308);
  EXPECT_TRUE(t.BuscarPorNome("Teresina", "pi").empty()) << "the UF compares exactly";
}

TEST(MunicipalityTableTest, ReloadsAChangedFileAndRaisesWhenMissing) {
  testsupport::TempDir dir;
  MunicipalityTable t;
  t.SetFolder(dir.Path());
  EXPECT_THROW(t.BuscarPorCodigo(3550308), Exception);
  // The same table is used again after the failure, so a failed read must not stick once the file
  // name changes.
  t.SetFileName("outro.txt");
  testsupport::WriteFile(dir / "outro.txt", "3550308;SP;São Paulo\n");
  EXPECT_EQ(t.BuscarPorCodigo(3550308).size(), 1u);
}

TEST(MunicipalityTableTest, NameFolding) {
  EXPECT_EQ(NormalizarNomeMunicipio("  Mogi das Cruzes "), "MOGI DAS CRUZES");
  EXPECT_EQ(NormalizarNomeMunicipio("Ribeirão Preto"), "RIBEIRAO PRETO");
  EXPECT_EQ(NormalizarNomeMunicipio("Açailândia"), "ACAILANDIA");
}

TEST(MunicipalityTableTest, WithoutAFolderTheTableBesideTheProgramIsRead) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "VUDiIBGE.txt", "4106902;PR;Curitiba\n");
  SetProgramDir(dir.Path());
  MunicipalityTable t;
  EXPECT_EQ(t.CacheFile(), dir / "VUDiIBGE.txt");
  EXPECT_EQ(t.BuscarPorCodigo(4106902).size(), 1u);
  // The program folder is shared by the whole process, so it is cleared for the tests that follow.
  SetProgramDir({});
}

}  // namespace
