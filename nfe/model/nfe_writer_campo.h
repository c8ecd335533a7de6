// The field call shared by the writer's group files: plain-text kinds skip the content filter.
#pragma once

#include <string_view>

#include "dfe/gerador.h"

// Numbers and dates come out of the generator as digits, signs and separators only, so
// filtering them for accents, blanks and XML characters cannot change them; skipping it
// keeps a large document fast.
inline void Campo(TGerador &g, TpcnTipoCampo tipo, std::string_view ID, std::string_view TAG, int16_t min,
                  int16_t max, int16_t ocorrencias, const DfeValue &valor, std::string_view Descricao = "") {
  using K = TpcnTipoCampo;
  const bool textoLivre = tipo == K::tcStr || tipo == K::tcEsp || tipo == K::tcStrOrig || tipo == K::tcNumStr;
  g.wCampo(tipo, ID, TAG, min, max, ocorrencias, valor, Descricao, textoLivre);
}
