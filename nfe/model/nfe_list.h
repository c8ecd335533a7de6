// The owning list of the document tree and the copy base of its groups.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

// Date-times of the tree are DfeDateTime: a day count from 30/12/1899, 0 when not given.
#include "dfe/dfe_value.h"  // IWYU pragma: export

// Every group copies deeply by value: `Assign` is the copy the tree's callers name.
template <typename T>
struct TGrupoNFe {
  void Assign(const T &origem) { static_cast<T &>(*this) = origem; }
};

// A list that owns its items; copying it copies every item into a new one.
template <typename T>
class TOwnedList {
 public:
  TOwnedList() = default;
  TOwnedList(const TOwnedList &origem) { CopiarDe(origem); }
  TOwnedList &operator=(const TOwnedList &origem) {
    if (this != &origem) CopiarDe(origem);
    return *this;
  }
  TOwnedList(TOwnedList &&) noexcept = default;
  TOwnedList &operator=(TOwnedList &&) noexcept = default;
  ~TOwnedList() = default;

  // Appends a new item (with its own groups and presets) and returns it.
  T *New() {
    itens_.push_back(std::make_unique<T>());
    return itens_.back().get();
  }
  T *Add() { return New(); }

  int Count() const { return static_cast<int>(itens_.size()); }
  T *Items(int i) const { return itens_.at(Indice(i)).get(); }
  T &operator[](int i) const { return *itens_.at(Indice(i)); }
  // The list owns the given item from now on and frees the one it replaces.
  void SetItems(int i, std::unique_ptr<T> item) {
    if (!item) throw std::invalid_argument("item nulo");
    itens_.at(Indice(i)) = std::move(item);
  }
  T *Insert(int i) {
    auto pos = itens_.begin() + static_cast<std::ptrdiff_t>(IndiceInsercao(i));
    return itens_.insert(pos, std::make_unique<T>())->get();
  }
  void Delete(int i) { itens_.erase(itens_.begin() + static_cast<std::ptrdiff_t>(Indice(i))); }
  void Clear() { itens_.clear(); }
  // Clears the list, then appends a copy of every source item.
  void Assign(const TOwnedList &origem) {
    if (this != &origem) CopiarDe(origem);
  }

  auto begin() const { return itens_.begin(); }
  auto end() const { return itens_.end(); }

 private:
  std::size_t Indice(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= itens_.size())
      throw std::out_of_range("Índice da lista fora dos limites");
    return static_cast<std::size_t>(i);
  }
  std::size_t IndiceInsercao(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) > itens_.size())
      throw std::out_of_range("Índice da lista fora dos limites");
    return static_cast<std::size_t>(i);
  }
  void CopiarDe(const TOwnedList &origem) {
    std::vector<std::unique_ptr<T>> copia;
    copia.reserve(origem.itens_.size());
    for (const auto &item : origem.itens_) copia.push_back(std::make_unique<T>(*item));
    itens_ = std::move(copia);
  }

  std::vector<std::unique_ptr<T>> itens_;
};
