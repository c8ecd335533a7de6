// What one reading of an NF-e shares between its group readers: the tree, the field kinds, the version.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dfe/dfe_value.h"
#include "nfe/model/nfe_reader_tree.h"
#include "platform/currency.h"

class TLeitor;
class TNFe;

// Groups are element indexes of the tree, -1 when absent; every field read from an
// absent group is empty (texts), 0 (numbers) or the zero date. A field is the first
// element of its name, without regard to case, at or below the group.
class TNFeRContexto {
 public:
  TNFeRContexto(const TNFeRArvore &arvore, TLeitor &leitor, TNFe &nfe);

  const TNFeRArvore &Arvore;
  TLeitor &Leitor;
  TNFe &NFe;
  double Versao = 0;
  char Aspas = '"';  // the document's quote character
  // Level-1 searches look here: the root element, or the item being read.
  int Escopo = 0;
  // While an item is read, CR LF pairs are dropped from what is read.
  bool NoItem = false;

  // The first (or item-th) element named `tag` at or below `pai`.
  int Grupo(int pai, std::string_view tag, int item = 1) const { return Arvore.Procurar(pai, tag, item); }
  int Nivel1(std::string_view tag) const { return Grupo(Escopo, tag); }
  std::vector<int> Todos(int pai, std::string_view tag) const { return Arvore.Todos(pai, tag); }

  // tcEsp: the raw text, trimmed.
  std::string Esp(int g, std::string_view tag) const;
  // tcStr: the text with its character references decoded.
  std::string Str(int g, std::string_view tag) const;
  // tcInt: the digits of the text; 0 when none or out of range.
  int Int(int g, std::string_view tag) const;
  // The decimal kinds: "." or "," as separator; 0 for anything that is not a number.
  Currency Dec(int g, std::string_view tag) const;
  double Dbl(int g, std::string_view tag) const;
  // tcDat, tcDatHor (offset dropped) and tcHor; absent gives the zero date, an
  // unreadable text raises the tag reader's conversion error.
  DfeDateTime Dat(int g, std::string_view tag) const;
  DfeDateTime DatHor(int g, std::string_view tag) const;
  DfeDateTime Hor(int g, std::string_view tag) const;
  // CNPJ, or CPF when the CNPJ is empty.
  std::string CNPJCPF(int g) const;
  // An attribute of the element itself, as the tag reader reads attributes.
  std::string Atributo(int no, const std::string &nome) const;

 private:
  std::string Texto(int g, std::string_view tag) const;
  DfeDateTime Data(int g, std::string_view tag, int tipo) const;
};

// Converter helpers: the code text in, the value out; the ok flag is not looked at.
template <typename E>
E Codigo(E (*conversor)(bool &, std::string_view), const std::string &texto) {
  bool ok = false;
  return conversor(ok, texto);
}

void LerItensNFe(TNFeRContexto &c);
void LerFechamentoNFe(TNFeRContexto &c);
