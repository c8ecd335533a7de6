// Generic code-table routines and the state table.
#include "dfe/conversion.h"

#include <gtest/gtest.h>

namespace {

// The tests share two parallel tables: row i of Textos pairs with row i of Valores. Their repeats
// decide the results, since "A" stands in rows 0 and 2 (values 7 and 2) and the value 2 in rows 2
// and 4 ("A" and "x"), so a search that stopped at the first match would fail.
constexpr std::string_view Textos[] = {"A", "b", "A", "", "x"};
constexpr int Valores[] = {7, 1, 2, 3, 2};

TEST(TextoParaValor, ReadsByTable) {
  struct Caso {
    const char *nome;
    std::string_view texto;
    bool ok;
    int valor;
  } casos[] = {
      {"last matching row wins", "A", true, 2},
      {"letter case is ignored", "a", true, 2},
      {"upper case of a lower-case code", "B", true, 1},
      {"empty row is an ordinary code", "", true, 3},
      {"no match gives row 0", "z", false, 7},
      {"leading blank matches nothing", " b", false, 7},
      {"trailing blank matches nothing", "b ", false, 7},
  };
  for (const Caso &c : casos) {
    // Starts as the opposite of the expected flag, so a routine that left ok unwritten fails the
    // second check.
    bool ok = !c.ok;
    EXPECT_EQ(TextoParaValor(ok, c.texto, Textos, Valores), c.valor) << c.nome;
    EXPECT_EQ(ok, c.ok) << c.nome;
  }
}

TEST(ValorParaTexto, WritesLastRowOrEmpty) {
  EXPECT_EQ(ValorParaTexto(2, Textos, Valores), "x");  // last of the rows holding 2
  EXPECT_EQ(ValorParaTexto(7, Textos, Valores), "A");
  // The value 3 has a row whose text is empty and 99 has no row; the result is "" both times, so a
  // caller cannot tell them apart by it.
  EXPECT_EQ(ValorParaTexto(3, Textos, Valores), "");
  EXPECT_EQ(ValorParaTexto(99, Textos, Valores), "");
  EXPECT_EQ(ValorParaTextoPorIndice(1, Textos), "b");
  // The five rows have indexes 0 to 4, so 5 is the first one past the end.
  EXPECT_EQ(ValorParaTextoPorIndice(5, Textos), "");
  EXPECT_EQ(ValorParaTextoPorIndice(-1, Textos), "");
}

TEST(EstadosIBGE, AllTwentySevenBothWays) {
  const struct {
    const char *sigla;
    int codigo;
  } ufs[] = {{"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17},
             {"MA", 21}, {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27},
             {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32}, {"RJ", 33}, {"SP", 35}, {"PR", 41},
             {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53}};
  for (const auto &uf : ufs) {
    EXPECT_EQ(SiglaUFParaCodigoIBGE(uf.sigla), uf.codigo) << uf.sigla;
    EXPECT_EQ(CodigoIBGEParaSiglaUF(uf.codigo), uf.sigla) << uf.codigo;
  }
}

TEST(EstadosIBGE, AcronymsCompareExactly) {
  EXPECT_EQ(SiglaUFParaCodigoIBGE("sp"), -1);
  EXPECT_EQ(SiglaUFParaCodigoIBGE(" SP"), -1);
  // ConferirSiglaUF accepts "EX" and ConferirCodigoUF accepts 91, but neither has a row in this
  // table.
  EXPECT_EQ(SiglaUFParaCodigoIBGE("EX"), -1);
  EXPECT_EQ(SiglaUFParaCodigoIBGE(""), -1);
  EXPECT_EQ(CodigoIBGEParaSiglaUF(91), "");
  EXPECT_EQ(CodigoIBGEParaSiglaUF(0), "");
}

}  // namespace
