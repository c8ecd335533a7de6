// The generic code-table routines and the table of Brazilian state codes.
#include "dfe/conversion.h"

namespace {

struct UF {
  std::string_view sigla;
  int codigo;
};

// Both lookups scan from the top and return the first hit, so an acronym or code entered twice
// would hide its later row.
constexpr UF Estados[] = {
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
};

// Only A to Z change, whatever the locale; bytes of accented letters pass through untouched.
char Minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool CodigoIgual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Minuscula(a[i]) != Minuscula(b[i])) return false;
  return true;
}

int TextoParaValor(bool &ok, std::string_view texto, std::span<const std::string_view> textos,
                   std::span<const int> valores) {
  // -1 marks "nothing matched yet", so a table row whose own value is -1 would read as a failure.
  int resultado = -1;
  // Pairs exist only up to the shorter span; surplus entries on either side are ignored.
  const std::size_t n = textos.size() < valores.size() ? textos.size() : valores.size();
  for (std::size_t i = 0; i < n; ++i)
    if (CodigoIgual(textos[i], texto)) resultado = valores[i];
  ok = resultado != -1;
  // The fallback is the value of the first row, not ordinal 0; with no values at all it is -1.
  if (!ok) resultado = valores.empty() ? -1 : valores[0];
  return resultado;
}

std::string ValorParaTexto(int valor, std::span<const std::string_view> textos,
                           std::span<const int> valores) {
  std::string_view resultado;
  const std::size_t n = textos.size() < valores.size() ? textos.size() : valores.size();
  for (std::size_t i = 0; i < n; ++i)
    if (valores[i] == valor) resultado = textos[i];
  return std::string(resultado);
}

std::string ValorParaTextoPorIndice(int valor, std::span<const std::string_view> textos) {
  // The sign is tested first, so a negative value never reaches the unsigned conversion, where it
  // would turn into a huge index.
  if (valor < 0 || static_cast<std::size_t>(valor) >= textos.size()) return {};
  return std::string(textos[static_cast<std::size_t>(valor)]);
}

int SiglaUFParaCodigoIBGE(std::string_view sigla) {
  for (const UF &uf : Estados)
    if (uf.sigla == sigla) return uf.codigo;
  return -1;
}

std::string CodigoIBGEParaSiglaUF(int codigo) {
  for (const UF &uf : Estados)
    if (uf.codigo == codigo) return std::string(uf.sigla);
  return {};
}
