// Tag processor: syntax, lookup, blocks, switches, pieces handed out and the help list.
#include "devices/tag_processor.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A processor with the single tag <x> (translated "X") and the blocks <k> (decoded content in brackets)
// and <ignorar_tags>.
struct Montado {
  TVUDiTagProcessor p;
  std::vector<std::string> pecas;
  // Counts the calls of both translation callbacks, so 0 shows that a switch bypassed them.
  int chamadas = 0;
  // The callbacks capture this, so an instance must stay where it was built; a copy would still
  // report into the original.
  Montado() {
    p.AddTags({"<x>"}, {"um x"}, false);
    p.AddTags({"k", "<ignorar_tags>"}, {"bloco k"}, true);
    p.SetOnTraduzirTag([this](const std::string &tag, std::string &t) {
      ++chamadas;
      // Other single tags leave t as it came in.
      if (tag == "<x>") t = "X";
    });
    p.SetOnTraduzirTagBloco([this](const std::string &, const std::string &conteudo, std::string &t) {
      ++chamadas;
      // The brackets make visible where a block began and ended and whether its content was
      // decoded before the callback.
      t = "[" + conteudo + "]";
    });
    p.SetOnAdicionarBlocoResposta([this](const std::string &peca) { pecas.push_back(peca); });
  }
};

}  // namespace

TEST(TagProcessorTest, DecodesTextByTheTagRules) {
  struct Caso {
    const char *comportamento;
    std::string entrada;
    std::string esperado;
  } casos[] = {
      {"plain text comes back unchanged", "sem tags", "sem tags"},
      {"a registered single tag is translated, in any letter case", "a<X>b", "aXb"},
      {"an unregistered tag stays, in lower case", "a<ZZ>b", "a<zz>b"},
      {"a lone < at the end stays", "a<", "a<"},
      {"a > without < stays", "a > b", "a > b"},
      {"the last < before > starts the tag", "a<b<x>", "a<bX"},
      {"a block gets its decoded content", "<k>1<x>2</k>", "[1X2]"},
      {"a block without its closing form loses the opening tag", "<k>abc", "abc"},
      {"the first closing form ends a block", "<k>a<k>b</k>c</k>", "[ab]c</k>"},
      {"an ignorar_tags block keeps its content untouched", "<ignorar_tags><x></ignorar_tags>", "<x>"},
      {"the closing form is found case-insensitively", "<K>z</K>", "[z]"},
  };
  // The case with two opening forms runs like this: the first </k> closes the outer block, whose
  // content is "a<k>b". Decoding that drops the inner <k>, which has no closing form left, and
  // gives "[ab]". The rest, "c</k>", is plain text.
  for (const auto &c : casos) {
    Montado m;
    EXPECT_EQ(m.p.DecodificarTagsFormatacao(c.entrada), c.esperado) << c.comportamento;
  }
}

TEST(TagProcessorTest, HandsOutTopLevelPiecesOnceAndInOrder) {
  Montado m;
  EXPECT_EQ(m.p.DecodificarTagsFormatacao("ab<k>1<x>2</k>c"), "ab[1X2]c");
  // The pieces 1, X and 2 from inside the block are not handed out separately; they arrive as part
  // of "[1X2]". Joined in order, the pieces equal the returned text.
  EXPECT_EQ(m.pecas, (std::vector<std::string>{"ab", "[1X2]", "c"}));

  Montado semTags;
  semTags.p.DecodificarTagsFormatacao("texto");
  EXPECT_EQ(semTags.pecas, (std::vector<std::string>{"texto"}));
}

TEST(TagProcessorTest, SwitchesStripOrKeepTags) {
  Montado ignorar;
  ignorar.p.SetIgnorarTags(true);
  EXPECT_EQ(ignorar.p.DecodificarTagsFormatacao("a<x>b"), "ab");
  // Just the block's own tags are removed. Its content is not decoded, so the inner <x> survives
  // here although the same tag vanishes at the top level.
  EXPECT_EQ(ignorar.p.DecodificarTagsFormatacao("<k>1<x>2</k>"), "1<x>2");
  EXPECT_EQ(ignorar.p.DecodificarTagsFormatacao("<zz>"), "<zz>");
  EXPECT_EQ(ignorar.chamadas, 0);

  Montado desligado;
  desligado.p.SetTraduzirTags(false);
  EXPECT_EQ(desligado.p.DecodificarTagsFormatacao("a<x><k>1</k>"), "a<x><k>1</k>");
  EXPECT_EQ(desligado.chamadas, 0);
  // With translation off the text comes back through the return value alone, without pieces.
  EXPECT_TRUE(desligado.pecas.empty());
}

TEST(TagProcessorTest, WithoutCallbacksSingleTagsVanishAndBlocksKeepRawContent) {
  TVUDiTagProcessor p;
  // Nothing is registered yet, so both tags count as unknown and stay.
  EXPECT_EQ(p.DecodificarTagsFormatacao("<x>a<k>b</k>"), "<x>a<k>b</k>");
  p.AddTags({"<x>"}, {}, false);
  p.AddTags({"<k>"}, {}, true);
  // The two kinds differ without a callback: the single <x> becomes nothing, while the block keeps
  // "b<x>" as written.
  EXPECT_EQ(p.DecodificarTagsFormatacao("<x>a<k>b<x></k>"), "ab<x>");
}

TEST(TagProcessorTest, CallbackErrorsReachTheCallerAndTheDepthIsRestored) {
  Montado m;
  m.p.SetOnTraduzirTag([](const std::string &, std::string &) { throw std::runtime_error("falha"); });
  // The failing tag sits inside a block, so the exception passes through a nested decode. A depth
  // left raised there would make the next call withhold its pieces.
  EXPECT_THROW(m.p.DecodificarTagsFormatacao("<k><x></k>"), std::runtime_error);
  m.p.SetOnTraduzirTag([](const std::string &, std::string &t) { t = "X"; });
  m.pecas.clear();
  // Back at the top level: the pieces are handed out again.
  EXPECT_EQ(m.p.DecodificarTagsFormatacao("a<x>"), "aX");
  EXPECT_EQ(m.pecas, (std::vector<std::string>{"a", "X"}));
}

TEST(TagProcessorTest, RegistryNormalisesNamesAndListsTags) {
  TVUDiTagProcessor p;
  // Names are trimmed, put in lower case and given brackets when they have none. With fewer help
  // texts than names, the later names get an empty help.
  p.AddTags({" </Corte> ", "n"}, {"Corta"}, false);
  p.AddTags({"<ce>"}, {"Texto Centralizado"}, true);
  TVUDiTag &segunda = p.Tags().New();
  segunda.SetNome("<CE>");
  EXPECT_EQ(p.Tags()[0].Nome(), "</corte>");
  EXPECT_EQ(p.Tags()[0].Tamanho(), 8);
  EXPECT_EQ(p.Tags()[1].Nome(), "<n>");
  EXPECT_EQ(p.Tags()[1].Ajuda(), "");
  // Sequences count from 1 across separate AddTags calls and New: two tags, then one, then this
  // one.
  EXPECT_EQ(segunda.Sequencia(), 4);
  // A name registered twice: lookups find the first entry.
  EXPECT_EQ(p.Tags().AcharTag("<Ce>"), &p.Tags()[2]);

  std::vector<std::string> lista{"velha"};
  p.RetornarTags(lista, true);
  // The old entry is gone, so the list is replaced and not extended. The last tag came from New
  // and was not marked as a block, hence no "Bloco".
  EXPECT_EQ(lista, (std::vector<std::string>{"</corte> - Corta", "<n> - ", "<ce> - Bloco - Texto Centralizado",
                                             "<ce> - "}));
  p.RetornarTags(lista, false);
  EXPECT_EQ(lista, (std::vector<std::string>{"</corte>", "<n>", "<ce>", "<ce>"}));
}
