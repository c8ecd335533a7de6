// TLeitor: the text-search XML reader that cuts out groups and reads fields by kind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dfe/dfe_value.h"
#include "dfe/gerador.h"

class TLeitor {
 public:
  TLeitor();
  ~TLeitor();
  TLeitor(const TLeitor &) = default;
  TLeitor &operator=(const TLeitor &) = default;

  std::string Arquivo;
  std::string Grupo;
  bool FloatIsIntString = false;

  // Loads a text file as UTF-8 (by its byte-order mark, else UTF-8 or the ANSI
  // set), lines joined with CR LF; file errors raise.
  bool CarregarArquivo(const std::string &CaminhoArquivo);
  bool CarregarArquivoTexto(const std::string &conteudo);

  // The group found, which is Grupo itself (empty when none): copy it to keep it past the next extraction.
  const std::string &rExtrai(int nivel, const std::string &TagInicio, std::string TagFim = "", int item = 1);
  DfeValue rCampo(TpcnTipoCampo Tipo, const std::string &TAG, const std::string &TAGparada = "");
  std::string rCampoCNPJCPF(const std::string &TAGparada = "");
  std::string rAtributo(const std::string &Atributo, const std::string &Tag = "");
  // Position from 1 of the last occurrence; 0 when none.
  static int PosLast(const std::string &SubStr, const std::string &S);

  void GroupStore();
  void GroupRestore(bool ARemoveLast = true);

 private:
  // Each level is a slice of Arquivo (the text level 1 was cut from), so that extracting a
  // group copies nothing but Grupo.
  struct TNivel {
    size_t Inicio = 0, Tamanho = 0;
  };
  std::string_view TextoNivel(int nivel) const;
  std::vector<TNivel> FNivel;
  std::vector<std::string> FGroup;
  // Each level's text is replaced only by rExtrai; its count of replacements tells a
  // position remembered in it from a stale one.
  std::vector<unsigned long long> FGeracao;
  // Where the last rExtrai of a level stopped skipping items, so that reading items
  // 1, 2, 3… costs one pass over the level above instead of one pass per item.
  struct TPosicaoItem {
    int Nivel = 0;
    std::string Fim;
    unsigned long long Geracao = 0;
    int Item = 0;
    size_t Deslocamento = 0;
  };
  std::vector<TPosicaoItem> FUltimoItem;
};

// Decimal content read as the tag reader and the node readers take it.
double LerDecimalDFe(const std::string &conteudo, int casas, bool floatIsIntString);
