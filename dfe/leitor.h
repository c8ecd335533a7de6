// TLeitor: the text-search XML reader that cuts out groups and reads fields by kind.
#pragma once

#include <string>
#include <vector>

#include "dfe/dfe_value.h"
#include "dfe/gerador.h"

class TLeitor {
 public:
  TLeitor();

  std::string Arquivo;
  std::string Grupo;
  bool FloatIsIntString = false;

  // Loads a text file as UTF-8 (by its byte-order mark, else UTF-8 or the ANSI
  // set), lines joined with CR LF; file errors raise.
  bool CarregarArquivo(const std::string &CaminhoArquivo);
  bool CarregarArquivoTexto(const std::string &conteudo);

  std::string rExtrai(int nivel, const std::string &TagInicio, std::string TagFim = "", int item = 1);
  DfeValue rCampo(TpcnTipoCampo Tipo, const std::string &TAG, const std::string &TAGparada = "");
  std::string rCampoCNPJCPF(const std::string &TAGparada = "");
  std::string rAtributo(const std::string &Atributo, const std::string &Tag = "");
  // Position from 1 of the last occurrence; 0 when none.
  static int PosLast(const std::string &SubStr, const std::string &S);

  void GroupStore();
  void GroupRestore(bool ARemoveLast = true);

 private:
  std::vector<std::string> FNivel;
  std::vector<std::string> FGroup;
};

// Decimal content read as the tag reader and the node readers take it.
double LerDecimalDFe(const std::string &conteudo, int casas, bool floatIsIntString);
