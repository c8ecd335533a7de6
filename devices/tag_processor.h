// The formatting-tag processor: splits tagged text into plain pieces and tags and joins their translations.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TVUDiTag {
 public:
  const std::string &Nome() const { return FNome; }
  // Trimmed, lower case and enclosed in angle brackets.
  void SetNome(const std::string &value);
  const std::string &Ajuda() const { return FAjuda; }
  void SetAjuda(const std::string &value) { FAjuda = value; }
  bool EhBloco() const { return FEhBloco; }
  void SetEhBloco(bool value) { FEhBloco = value; }
  int Sequencia() const { return FSequencia; }
  void SetSequencia(int value) { FSequencia = value; }
  int Tamanho() const { return static_cast<int>(FNome.size()); }

 private:
  std::string FAjuda;
  bool FEhBloco = false;
  std::string FNome;
  int FSequencia = 0;
};

// The registered tags, owned, in registration order.
class TVUDiTags {
 public:
  TVUDiTag &New();
  void Add(std::unique_ptr<TVUDiTag> tag);
  // First tag whose name equals the lower-cased name; null when none.
  const TVUDiTag *AcharTag(const std::string &aNome) const;
  int Count() const { return static_cast<int>(items_.size()); }
  const TVUDiTag &operator[](int index) const { return *items_[index]; }

 private:
  std::vector<std::unique_ptr<TVUDiTag>> items_;
};

using TVUDiTagOnTraduzirTag = std::function<void(const std::string &aTag, std::string &tagTraduzida)>;
using TVUDiTagOnTraduzirTagBloco =
    std::function<void(const std::string &aTag, const std::string &conteudoBloco, std::string &blocoTraduzido)>;
using TVUDiTagOnAdicionarBlocoResposta = std::function<void(const std::string &conteudoBloco)>;

class TVUDiTagProcessor {
 public:
  TVUDiTags &Tags() { return FTags; }
  const TVUDiTags &Tags() const { return FTags; }
  bool IgnorarTags() const { return FIgnorarTags; }
  void SetIgnorarTags(bool value) { FIgnorarTags = value; }
  bool TraduzirTags() const { return FTraduzirTags; }
  void SetTraduzirTags(bool value) { FTraduzirTags = value; }
  void SetOnTraduzirTag(TVUDiTagOnTraduzirTag value) { FOnTraduzirTag = std::move(value); }
  void SetOnTraduzirTagBloco(TVUDiTagOnTraduzirTagBloco value) { FOnTraduzirTagBloco = std::move(value); }
  void SetOnAdicionarBlocoResposta(TVUDiTagOnAdicionarBlocoResposta value) {
    FOnAdicionarBlocoResposta = std::move(value);
  }

  // One tag per name; the help text at the same position when there is one.
  void AddTags(const std::vector<std::string> &aTags, const std::vector<std::string> &aAjudas, bool ehBloco);
  std::string DecodificarTagsFormatacao(const std::string &aString);
  std::string TraduzirTag(const std::string &aTag);
  std::string TraduzirTagBloco(const std::string &aTag, const std::string &conteudoBloco);
  void RetornarTags(std::vector<std::string> &aStringList, bool incluiAjuda) const;

 private:
  bool FIgnorarTags = false;
  TVUDiTagOnAdicionarBlocoResposta FOnAdicionarBlocoResposta;
  TVUDiTagOnTraduzirTag FOnTraduzirTag;
  TVUDiTagOnTraduzirTagBloco FOnTraduzirTagBloco;
  TVUDiTags FTags;
  bool FTraduzirTags = true;
  int FChamada = 0;
};
