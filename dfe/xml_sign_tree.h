// Tree steps shared by both XML signers: element search, signature lookup, template insertion, C14N, output.
#pragma once

#include <string>
#include <string_view>

struct _xmlDoc;
struct _xmlNode;

namespace xmlsign {

// Parses UTF-8 bytes without network access, DTD loading or entity substitution; null on failure.
_xmlDoc *LerDocumento(const std::string &xml);
void LiberarDocumento(_xmlDoc *doc);
bool NoConfere(_xmlNode *node, const std::string &nome, const std::string &ns);
_xmlNode *BuscarElemento(_xmlNode *inicio, const std::string &nome, const std::string &ns);
_xmlNode *LocalizarNoAssinatura(_xmlDoc *doc, const std::string &infElement, const std::string &nome, const std::string &ns);
_xmlNode *InserirTemplateAssinatura(_xmlDoc *doc, const std::string &modelo, const std::string &docElement);
std::string CanonizarNo(_xmlDoc *doc, _xmlNode *node);
std::string CanonizarElemento(_xmlDoc *doc, const std::string &nome);
// The document as written by the library, empty elements as start and end tags.
// `previsto`: the room kept for the text at first.
std::string SalvarDocumento(_xmlDoc *doc, std::size_t previsto = 0);
std::string SalvarNo(_xmlDoc *doc, _xmlNode *node);
void DefinirConteudo(_xmlNode *node, const std::string &texto);
std::string ConteudoDe(_xmlNode *node);
std::string LocalSemPrefixo(const std::string &nome);
// The text plus " --> code - message" of the library's last error.
std::string AnexarErroLibXml2(const std::string &texto);
// Whether `texto` is `salvo` (a text the library wrote, empty elements as start and end tags) with none,
// some or all of its empty elements written in the short form: the two then read as the same tree.
bool MesmoDocumento(std::string_view salvo, std::string_view texto);
// The tree of the text a signer returned last, kept so that validating that very text reads no new tree.
class TArvoreAssinada {
 public:
  TArvoreAssinada() = default;
  TArvoreAssinada(const TArvoreAssinada &) = delete;
  TArvoreAssinada &operator=(const TArvoreAssinada &) = delete;
  ~TArvoreAssinada() { Liberar(); }
  // Frees the kept tree: before the next text is read, whose tree takes its memory.
  void Liberar();
  // Takes `doc` as the tree of `texto`.
  void Guardar(_xmlDoc *doc, std::string texto);
  // The tree to read `texto` on: the kept one when `texto` reads as it (MesmoDocumento), else the text
  // read afresh (`lido`, freed by the caller); null when the text does not parse.
  _xmlDoc *ParaOuLido(const std::string &texto, _xmlDoc *&lido) const;

 private:
  _xmlDoc *FDoc = nullptr;
  std::string FTexto;
};
// Removes every CR and LF: a signed document keeps no line break, so none may enter the digest either.
std::string SemQuebras(const std::string &xml);
void UnlinkAndFree(_xmlNode *node);

}  // namespace xmlsign
