#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dfe/dfe_text.h"

namespace {

constexpr size_t npos = std::string_view::npos;

// Folds ASCII letters only, as the search does.
std::string Minusculas(std::string_view t) {
  std::string out(t);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Letters in the other case.
std::string TrocarCaixa(std::string t) {
  for (char &c : t) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return t;
}

// The search agrees with std::string_view::find (and, ignoring case, with find on folded copies) for
// every pattern length, start and place of the match around the 16-byte steps, and at the text's end.
TEST(ProcurarTextoDFeTest, AgreesWithFindAtEveryPlace) {
  const std::string padroes[] = {"<", "<?", "</NFe>", "<signature", "<SignatureValue>", "a<b>c", "xyz<>"};
  for (const std::string &padrao : padroes) {
    for (size_t tamanho : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 70u}) {
      for (size_t onde = 0; onde + padrao.size() <= tamanho; ++onde) {
        // Near misses around the match: the first and last characters alone, and the pattern cut short.
        std::string texto(tamanho, '.');
        for (size_t i = 0; i + 1 < tamanho; i += 5) {
          texto[i] = padrao.front();
          texto[i + 1] = padrao.back();
        }
        texto.replace(onde, padrao.size(), padrao);
        for (size_t desde : {size_t{0}, onde, onde + 1, tamanho, tamanho + 1}) {
          SCOPED_TRACE(padrao + " in " + texto + " from " + std::to_string(desde));
          EXPECT_EQ(ProcurarTextoDFe(texto, padrao, desde), std::string_view(texto).find(padrao, desde));
          const std::string trocado = TrocarCaixa(texto);
          EXPECT_EQ(ProcurarTextoDFe(trocado, padrao, desde, true),
                    std::string_view(Minusculas(trocado)).find(Minusculas(padrao), desde));
        }
        EXPECT_EQ(ProcurarUltimoDFe(texto, padrao), std::string_view(texto).rfind(padrao));
        EXPECT_EQ(ProcurarUltimoDFe(TrocarCaixa(texto), padrao, true),
                  std::string_view(Minusculas(texto)).rfind(Minusculas(padrao)));
      }
    }
  }
}

TEST(ProcurarTextoDFeTest, EdgesAndCase) {
  const std::string doc = std::string(40, ' ') + "<NFe><infNFe/></NFe><NFe></NFe>";
  EXPECT_EQ(ProcurarTextoDFe(doc, "</NFe>"), doc.find("</NFe>"));
  EXPECT_EQ(ProcurarUltimoDFe(doc, "</NFe>"), doc.rfind("</NFe>"));
  EXPECT_EQ(ProcurarTextoDFe(doc, ""), 0u);
  EXPECT_EQ(ProcurarTextoDFe(doc, "", doc.size()), doc.size());
  EXPECT_EQ(ProcurarTextoDFe(doc, "", doc.size() + 1), npos);
  EXPECT_EQ(ProcurarTextoDFe("<a>", "<a><b>"), npos);
  EXPECT_EQ(ProcurarUltimoDFe(doc, "<nota>"), npos);
  EXPECT_EQ(ProcurarUltimoDFe(doc, ""), doc.size());
  EXPECT_EQ(ProcurarUltimoDFe("<a>", "<a><b>"), npos);
  // Only letters fold: "[" (0x5B) is not "{" (0x7B), "@" is not "`".
  EXPECT_EQ(ProcurarTextoDFe("x{y`", "[Y@", 0, true), npos);
  EXPECT_EQ(ProcurarTextoDFe("x{y`", "{Y`", 0, true), 1u);
  EXPECT_EQ(ProcurarTextoDFe(std::string(20, ' ') + "<SIGNATURE>", "<signature>", 0, true), 20u);
  EXPECT_EQ(ProcurarTextoDFe(std::string(20, ' ') + "<SIGNATURE>", "<signature>"), npos);
  // Bytes past ASCII compare as they are.
  EXPECT_EQ(ProcurarTextoDFe(std::string(30, 'a') + "ÇÃO", "ção", 0, true), npos);
  EXPECT_EQ(ProcurarTextoDFe(std::string(30, 'a') + "ÇÃO", "ÇÃO", 0, true), 30u);
}

}  // namespace
