// The inspection tree of a stored NF-e/NFC-e: one root per document, one branch per group, "tag=value" lines.
#pragma once

#include <string>
#include <vector>

class TNFe;
class QTreeWidget;

// The one locale setting every value line of the tree uses (pt-BR by default).
struct TFormatoInspecao {
  char SeparadorDecimal = ',';
  std::string DataCurta = "dd/mm/yyyy";
  std::string HoraLonga = "hh:nn:ss";
};

struct TNoInspecao {
  std::string Caption;
  std::vector<TNoInspecao> Filhos;
};

// The root node of one document with every branch under it.
TNoInspecao MontarArvoreNFe(const TNFe &nfe, const TFormatoInspecao &formato = {});

// Empties the tree and adds the given roots (all nodes collapsed).
void PreencherArvore(QTreeWidget &arvore, const std::vector<TNoInspecao> &raizes);
