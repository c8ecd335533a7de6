// The in-memory INI text of the NF-e INI form, indexed for documents of hundreds of items.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Sections and keys are compared without regard to case and kept in the order of
// first writing; when a name occurs twice the first is the one read. Writing a
// key that exists replaces its value in place.
class TNFeIniTexto {
 public:
  // Parses INI text: lines trimmed, ";" comments and lines before the first
  // section ignored, key and value trimmed around the first "=".
  static TNFeIniTexto Analisar(std::string_view texto);

  bool SectionExists(std::string_view secao) const { return Secao(secao) != nullptr; }
  // Null when the section or the key is absent.
  const std::string *Valor(std::string_view secao, std::string_view chave) const;
  bool ValueExists(std::string_view secao, std::string_view chave) const { return Valor(secao, chave) != nullptr; }
  std::string ReadString(std::string_view secao, std::string_view chave, std::string_view def = {}) const;

  // CR and LF inside a value would split its line: they are written as blanks.
  void WriteString(std::string_view secao, std::string_view chave, std::string_view valor);

  // Every line ends with CR LF; sections follow one another without blank lines.
  std::string Text() const;

 private:
  struct Secao_ {
    std::string nome;
    std::vector<std::pair<std::string, std::string>> chaves;
  };
  const Secao_ *Secao(std::string_view secao) const;
  Secao_ &SecaoParaEscrita(std::string_view secao);

  // Names hashed and compared without regard to case, looked up without a copy.
  struct HashSemCaixa {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept;
  };
  struct IgualSemCaixa {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };
  std::vector<Secao_> secoes_;
  std::unordered_map<std::string, size_t, HashSemCaixa, IgualSemCaixa> indice_;  // name -> position
  // The form reads and writes a section's keys one after the other: the last one is remembered.
  mutable std::string ultimaSecao_;
  mutable size_t ultimoIndice_ = 0;
  mutable bool temUltima_ = false;
};
