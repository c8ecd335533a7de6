// The formatting-tag processor: tag syntax, lookup, blocks and the switch that strips tags.
#include "devices/tag_processor.h"

namespace {

// Replaces formatting tags in a text by what the registered callbacks return.
// DecodificarTagsFormatacao scans left to right, copies plain text and unregistered tags (the
// latter in lower case), and hands registered ones to TraduzirTag or, with their content, to
// TraduzirTagBloco. The block path calls the decoder again for the content, so inner tags are
// translated first; FChamada counts that depth. Names are compared in lower case with their
// brackets.
std::string Lower(std::string s) {
  for (char &c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string Trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

struct FoundTag {
  size_t start = 0;
  std::string text;  // lower case, brackets included
  // Valid as an offset in the source text because Lower keeps the length.
  size_t End() const { return start + text.size(); }
};

// The next tag at or after pos: the first "<", the first ">" after it, and the last "<" between them.
bool AcharProximaTag(const std::string &text, size_t pos, FoundTag &found) {
  size_t lt = text.find('<', pos);
  if (lt == std::string::npos) return false;
  size_t gt = text.find('>', lt + 1);
  if (gt == std::string::npos) return false;
  // In "a < b <n>" the first "<" is at 2 and ">" at 8, and the search back from there starts the
  // tag at 6; the stray "<" stays plain text.
  size_t start = text.rfind('<', gt);
  found.start = start;
  found.text = Lower(text.substr(start, gt - start + 1));
  return true;
}

// Keeps the nesting depth right on every way out, exceptions of the callbacks included.
struct ChamadaGuard {
  explicit ChamadaGuard(int &c) : chamada(c) { ++chamada; }
  ~ChamadaGuard() { --chamada; }
  int &chamada;
};

}  // namespace

void TVUDiTag::SetNome(const std::string &value) {
  std::string nome = Lower(Trim(value));
  // The opening bracket goes in first, so back() never meets an empty string: " B " becomes "<b>"
  // and an empty name "<>".
  if (nome.empty() || nome.front() != '<') nome.insert(nome.begin(), '<');
  if (nome.back() != '>') nome.push_back('>');
  FNome = nome;
}

TVUDiTag &TVUDiTags::New() {
  auto tag = std::make_unique<TVUDiTag>();
  TVUDiTag &ref = *tag;
  Add(std::move(tag));
  return ref;
}

void TVUDiTags::Add(std::unique_ptr<TVUDiTag> tag) {
  items_.push_back(std::move(tag));
  items_.back()->SetSequencia(Count());
}

// The name must come with its brackets, since only the case is adjusted here; of two tags with one
// name the first added is found.
const TVUDiTag *TVUDiTags::AcharTag(const std::string &aNome) const {
  const std::string nome = Lower(aNome);
  for (const auto &tag : items_) {
    if (tag->Nome() == nome) return tag.get();
  }
  return nullptr;
}

void TVUDiTagProcessor::AddTags(const std::vector<std::string> &aTags, const std::vector<std::string> &aAjudas,
                                bool ehBloco) {
  for (size_t i = 0; i < aTags.size(); ++i) {
    TVUDiTag &tag = FTags.New();
    tag.SetNome(aTags[i]);
    if (i < aAjudas.size()) tag.SetAjuda(aAjudas[i]);
    tag.SetEhBloco(ehBloco);
  }
}

std::string TVUDiTagProcessor::DecodificarTagsFormatacao(const std::string &aString) {
  if (!FTraduzirTags) return aString;
  ChamadaGuard guard(FChamada);
  const bool topo = FChamada == 1;

  std::string result;
  result.reserve(aString.size());
  auto adicionar = [&](const std::string &piece) {
    if (piece.empty()) return;
    result += piece;
    // Only the outermost call reports pieces: what is decoded inside a block goes into that
    // block's translation, which the outer call then reports as one piece.
    if (topo && FOnAdicionarBlocoResposta) FOnAdicionarBlocoResposta(piece);
  };

  size_t pos = 0;
  FoundTag tag;
  while (AcharProximaTag(aString, pos, tag)) {
    adicionar(aString.substr(pos, tag.start - pos));
    size_t fim = tag.End();
    std::string traducao;
    const TVUDiTag *registrada = FTags.AcharTag(tag.text);
    if (registrada == nullptr) {
      traducao = tag.text;
    } else if (!registrada->EhBloco()) {
      traducao = TraduzirTag(tag.text);
    } else {
      // Same-name blocks do not nest: the first closing form ends the block.
      const std::string fechamento = "</" + tag.text.substr(1);
      FoundTag seguinte;
      size_t busca = fim;
      bool achou = false;
      while (AcharProximaTag(aString, busca, seguinte)) {
        if (seguinte.text == fechamento) {
          achou = true;
          break;
        }
        busca = seguinte.End();
      }
      // Without a closing form the opening tag translates to nothing and scanning goes on right
      // after it, so the content is still decoded as ordinary text.
      if (achou) {
        traducao = TraduzirTagBloco(tag.text, aString.substr(fim, seguinte.start - fim));
        fim = seguinte.End();
      }
    }
    adicionar(traducao);
    pos = fim;
  }
  adicionar(aString.substr(pos));
  return result;
}

std::string TVUDiTagProcessor::TraduzirTag(const std::string &aTag) {
  std::string result;
  // With FIgnorarTags set, or no callback, the empty result removes the tag from the text.
  if (!aTag.empty() && !FIgnorarTags && FOnTraduzirTag) FOnTraduzirTag(aTag, result);
  return result;
}

std::string TVUDiTagProcessor::TraduzirTagBloco(const std::string &aTag, const std::string &conteudoBloco) {
  // Starting from the raw content means that ignored blocks lose only the enclosing pair and their
  // content passes through undecoded, inner tags included.
  std::string result = conteudoBloco;
  if (!aTag.empty() && !FIgnorarTags && aTag != "<ignorar_tags>") {
    const std::string decodificado = DecodificarTagsFormatacao(conteudoBloco);
    if (FOnTraduzirTagBloco) FOnTraduzirTagBloco(aTag, decodificado, result);
  }
  return result;
}

void TVUDiTagProcessor::RetornarTags(std::vector<std::string> &aStringList, bool incluiAjuda) const {
  aStringList.clear();
  for (int i = 0; i < FTags.Count(); ++i) {
    const TVUDiTag &tag = FTags[i];
    std::string linha = tag.Nome();
    if (incluiAjuda) {
      if (tag.EhBloco()) linha += " - Bloco";
      linha += " - " + tag.Ajuda();
    }
    aStringList.push_back(linha);
  }
}
