// The two routines every coded-field converter rests on, and the state codes.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// Reads a code over one table (texts[i] pairs with values[i]). The last row whose
// text equals `texto` ignoring ASCII case wins; without a match ok is false and
// the value of row 0 comes back. Nothing is trimmed.
int TextoParaValor(bool &ok, std::string_view texto, std::span<const std::string_view> textos,
                   std::span<const int> valores);
// Writes a code: the text of the last row holding `valor`, or "" when none does.
std::string ValorParaTexto(int valor, std::span<const std::string_view> textos,
                           std::span<const int> valores);
// texts[valor], or "" past the end.
std::string ValorParaTextoPorIndice(int valor, std::span<const std::string_view> textos);

// State acronym (exact, case matters) to IBGE code; -1 when not one of the 27.
int SiglaUFParaCodigoIBGE(std::string_view sigla);
// IBGE code to acronym; "" when not one of the 27 (so neither EX nor 91).
std::string CodigoIBGEParaSiglaUF(int codigo);

// Case-insensitive comparison of ASCII codes.
bool CodigoIgual(std::string_view a, std::string_view b);

namespace dfeconv {

// One conversion table as two parallel constant arrays, built at compile time
// from (text, value) rows. Values are enumeration ordinals or 255.
struct Linha {
  std::string_view texto;
  int valor;
  template <typename E>
  constexpr Linha(std::string_view t, E v) : texto(t), valor(static_cast<int>(v)) {}
};

template <std::size_t N>
struct Tabela {
  std::string_view textos[N];
  int valores[N];
  constexpr Tabela(const Linha (&linhas)[N]) : textos{}, valores{} {
    for (std::size_t i = 0; i < N; ++i) {
      textos[i] = linhas[i].texto;
      valores[i] = linhas[i].valor;
    }
  }
};

template <typename E, std::size_t N>
std::string Escrever(E valor, const Tabela<N> &t) {
  return ValorParaTexto(static_cast<int>(valor), t.textos, t.valores);
}
template <typename E, std::size_t N>
E Ler(bool &ok, std::string_view texto, const Tabela<N> &t) {
  return static_cast<E>(TextoParaValor(ok, texto, t.textos, t.valores));
}

// The marker of an absent one-byte field in the three tables that have it.
inline constexpr int Ausente = 255;

}  // namespace dfeconv

// A constant table whose rows name the values of `Enum` unqualified.
#define DFE_TABELA(Nome, Enum, ...)                 \
  constexpr auto Nome = [] {                        \
    using enum Enum;                                \
    return ::dfeconv::Tabela({__VA_ARGS__});        \
  }();

// A converter pair over one table used for both directions.
#define DFE_CONVERSOR(Enum, ParaTexto, TextoPara, ...)                      \
  namespace {                                                              \
  DFE_TABELA(Tab_##ParaTexto, Enum, __VA_ARGS__)                            \
  }                                                                        \
  std::string ParaTexto(Enum v) { return ::dfeconv::Escrever(v, Tab_##ParaTexto); } \
  Enum TextoPara(bool &ok, std::string_view s) {                           \
    return ::dfeconv::Ler<Enum>(ok, s, Tab_##ParaTexto);                    \
  }

// Only the reading direction.
#define DFE_LEITOR(Enum, TextoPara, ...)                                    \
  namespace {                                                              \
  DFE_TABELA(Tab_##TextoPara, Enum, __VA_ARGS__)                            \
  }                                                                        \
  Enum TextoPara(bool &ok, std::string_view s) {                           \
    return ::dfeconv::Ler<Enum>(ok, s, Tab_##TextoPara);                    \
  }
