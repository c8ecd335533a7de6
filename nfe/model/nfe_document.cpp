// Presets of a new NF-e document and the fuel names of a vehicle item.
#include "nfe/model/nfe_document.h"

#include <charconv>

TNFe::TNFe() {
  // Whoever holds a document can read NF-e event codes through the registry, even
  // when nothing else of the code tables was linked in.
  static const bool conversoresRegistrados = (RegistrarConversoresNFe(), true);
  (void)conversoresRegistrados;
  infNFe.Versao = 0;
  Emit.EnderEmit.xPais = "BRASIL";
  Dest.EnderDest.xPais = "BRASIL";
  Emit.EnderEmit.cPais = 1058;
  Dest.EnderDest.cPais = 1058;
}

std::string TveicProd::CombDescricao() const {
  static constexpr const char *nomes[] = {
      "01 - ALCOOL",
      "02 - GASOLINA",
      "03 - DIESEL",
      "04 - GASOGENIO",
      "05 - GAS METANO",
      "06 - ELETRICO/FONTE INTERNA",
      "07 - ELETRICO/FONTE EXTERNA",
      "08 - GASOL/GAS NATURAL COMBUSTIVEL",
      "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
      "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
      "11 - VIDE/CAMPO/OBSERVACAO",
      "12 - ALCOOL/GAS NATURAL VEICULAR",
      "13 - GASOLINA/GAS NATURAL VEICULAR",
      "14 - DIESEL/GAS NATURAL VEICULAR",
      "15 - GAS NATURAL VEICULAR",
      "16 - ALCOOL/GASOLINA",
      "17 - GASOLINA/ALCOOL/GAS NATURAL",
      "18 - GASOLINA/ELETRICO",
  };
  int n = 0;
  const char *fim = tpComb.data() + tpComb.size();
  auto [p, erro] = std::from_chars(tpComb.data(), fim, n);
  if (erro != std::errc() || p != fim) n = 0;
  if (n >= 1 && n <= 18) return nomes[n - 1];
  return tpComb;
}
