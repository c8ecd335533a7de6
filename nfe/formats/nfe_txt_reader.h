// TNFeRTXT: reads an NF-e/NFC-e from the TXT form of layouts 1.10, 2.00, 3.10 and 4.00.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "dfe/dfe_value.h"
#include "dfe/gerador.h"

class TNFe;

class TNFeRTXT {
 public:
  explicit TNFeRTXT(TNFe &AOwner) : FNFe(AOwner) {}

  // False when no such file exists (the lines loaded stay); else loads its lines.
  bool CarregarArquivo(const std::string &CaminhoArquivo);
  // Loads the lines of a text already in memory (UTF-8).
  void CarregarTexto(const std::string &Texto);
  // False when the lines are no TXT of a known version (the document is untouched);
  // true when every line was read. Bad fields and records out of place raise.
  bool LerTxt();

  void LerRegistro(const std::string &Registro);
  DfeValue LerCampo(TpcnTipoCampo Tipo, const std::string &TAG);
  std::string RetornarConteudoTag(const std::string &TAG);
  int LocalizarPosicaoTAG(const std::string &TAG, const std::string &Conteudo);

  TNFe &FNFe;
  std::vector<std::string> FConteudoArquivo;
  std::vector<std::string> FLayoutArquivoTXT;
  std::string FRegistro;
  std::string FID;

 private:
  // Record id -> its prepared layout line, so each field finds its line at once.
  std::unordered_map<std::string, const std::string *> FLinhaDoRegistro;
  const std::string *FLinhaAtual = nullptr;
};
