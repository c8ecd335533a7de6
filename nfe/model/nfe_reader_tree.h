// The element tree the NF-e reader walks: one pass over the text, no entities, no DTD, no network.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// One element. Elements are stored in document order, so the descendants of
// element i are exactly the elements i+1 .. Fim-1.
struct TNFeRNo {
  std::string_view Nome;
  std::string_view Abertura;  // the whole start tag, from "<" to ">"
  std::string_view Conteudo;  // the raw text between start and end tag; empty for <x/>
  uint32_t HashNome = 0;      // of the name without regard to case
  int32_t Fim = 0;
  uint64_t Filtro = 0;        // one bit per name hash of the element and its descendants
};

// Views into the text given; the text must outlive the tree. A text that is not
// one well-formed element (truncated, tags crossed, a DTD, stray text around the
// root) raises EVUDiDFeException naming the fault and its position.
class TNFeRArvore {
 public:
  explicit TNFeRArvore(std::string_view texto);

  int Count() const { return static_cast<int>(nos_.size()); }
  const TNFeRNo &operator[](int i) const { return nos_[static_cast<size_t>(i)]; }

  // The first element named `nome` at or below `pai` (itself included), the
  // `item`-th one when item > 1; -1 when none or when `pai` is -1. Names compare
  // exactly, or without regard to ASCII case when `semCaixa`.
  int Procurar(int pai, std::string_view nome, int item = 1, bool semCaixa = false) const;
  // Every element named `nome` (exactly) at or below `pai`, in document order.
  std::vector<int> Todos(int pai, std::string_view nome) const;

  static uint32_t Hash(std::string_view nome);

 private:
  static uint64_t Bit(uint32_t hash) { return uint64_t{1} << (hash & 63); }
  // The first element of a name hash, and after each element the next of its hash:
  // whole-document searches walk only the elements that may match.
  int Primeiro(uint32_t hash) const;
  void Indexar();

  std::vector<TNFeRNo> nos_;
  std::vector<int32_t> proximo_;
  std::vector<int32_t> cabeca_;  // open addressing over hashes: first element, -1 free
};
