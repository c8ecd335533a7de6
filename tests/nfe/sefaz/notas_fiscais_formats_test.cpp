// The document list's INI and TXT operations over the formats library.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "nfe/formats/nfe_txt_reader.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "sefaz_fixture.h"

namespace {

// Takes a document list out to INI and TXT and reads it back, to show that the text keeps what the
// note held. The INI test removes a field and expects the configuration to supply it on loading.
// The TXT test writes a list file, parses it with the separate reader and compares item count and
// total. This helper reads the saved file in binary, so the CRLF line ends being checked reach the
// test unchanged.
std::string Conteudo(const std::filesystem::path &arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(NotasFiscaisFormatos, IniGeradoELidoComAConfiguracao) {
  ComponenteDeTeste t;
  TNotasFiscais &notas = t.NFe.NotasFiscais();
  // An empty list gives an empty text, not a header without notes.
  EXPECT_EQ(notas.GerarIni(), "");
  NotaFiscal &n = notas.Add();
  n.NFe().Assign(NFCeDeTeste());
  n.GerarXML();
  const std::string ini = notas.GerarIni();
  // Finding the text at position 0 means the INI begins with the infNFe section, without anything
  // before it.
  EXPECT_EQ(ini.find("[infNFe]\r\nID=" + n.NFe().infNFe.ID), 0u);

  // The environment and emission form of the configuration fill what the text leaves out.
  t.NFe.Configuracoes().Geral().SetFormaEmissao(TpcnTipoEmissao::teOffLine);
  std::string semTpEmis = ini;
  // Cuts the whole tpemis line: the length runs from the key to its CRLF, and the 2 takes the line
  // break along so that no blank line is left.
  semTpEmis.erase(semTpEmis.find("tpemis="), semTpEmis.find("\r\n", semTpEmis.find("tpemis=")) + 2 -
                                                 semTpEmis.find("tpemis="));
  notas.Clear();
  EXPECT_TRUE(notas.LoadFromIni(semTpEmis));
  ASSERT_EQ(notas.Count(), 1);
  EXPECT_EQ(notas[0].NFe().Ide.tpEmis, TpcnTipoEmissao::teOffLine);
  EXPECT_EQ(notas[0].NFe().Det.Count(), NFCeDeTeste().Det.Count());
  EXPECT_NE(notas[0].XMLOriginal().find("<infNFe"), std::string::npos);  // the XML was generated
}

TEST(NotasFiscaisFormatos, TxtDaListaLidoDeVolta) {
  ComponenteDeTeste t;
  TNotasFiscais &notas = t.NFe.NotasFiscais();
  // Saving an empty list is refused with false.
  EXPECT_FALSE(notas.GravarTXT((t.Pasta.Path() / "vazio.txt").string()));
  NotaFiscal &n = notas.Add();
  n.NFe().Assign(NFCeDeTeste());
  const std::string txt = n.GerarTXT();
  EXPECT_EQ(txt.find("A|4.00|" + n.NFe().infNFe.ID), 0u);
  // GerarTXT also generates the XML, although GerarXML was not called on this note.
  EXPECT_NE(n.XMLOriginal().find("<infNFe"), std::string::npos);

  const auto arquivo = t.Pasta.Path() / "NFe.TXT";
  ASSERT_TRUE(notas.GravarTXT(arquivo.string()));
  const std::string gravado = Conteudo(arquivo);
  // The list file opens with a header holding the number of notes, here 1, and the first note
  // follows directly.
  EXPECT_EQ(gravado.find("NOTA FISCAL|1\r\nA|4.00|"), 0u);
  EXPECT_EQ(gravado.find("\r\n\r\n"), std::string::npos);
  TNFe lido;
  TNFeRTXT r(lido);
  ASSERT_TRUE(r.CarregarArquivo(arquivo.string()));
  ASSERT_TRUE(r.LerTxt());
  EXPECT_EQ(lido.Det.Count(), n.NFe().Det.Count());
  EXPECT_EQ(lido.Total.ICMSTot.vNF, n.NFe().Total.ICMSTot.vNF);

  // The .xml extension of the given name is replaced, so the text lands in nota.txt.
  ASSERT_TRUE(n.GravarTXT("nota.xml", t.Pasta.Path().string()));
  EXPECT_EQ(Conteudo(t.Pasta.Path() / "nota.txt").find("A|4.00|"), 0u);
}

}  // namespace
