// Cheque layouts of the banks: where each field of a cheque is printed, from "VUDiPosCheque.ini" or built in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devices/pos_types.h"

// What the wait for a cheque reports to the application.
enum class TVUDiPosOperacaoCheque { agcImpressao, agcLerCMC7, agcSleep, agcCancelado, agcConcluido };

// One bank's layout; every point is (x, y) in millimetres.
struct TVUDiPosCheque {
  int CodBanco = 0;
  std::string Nome;
  TPoint Valor;
  TPoint Extenso;
  TPoint Favorecido;
  TPoint Cidade;
  TPoint Dia;
  TPoint Mes;
  TPoint Ano;
  TPoint Complemento;
  void Clear() { *this = TVUDiPosCheque{}; }
};

class TVUDiPosCheques {
 public:
  // The program's folder + "VUDiPosCheque.ini".
  TVUDiPosCheques();

  const std::string &FileName() const { return fFileName; }
  // A new non-empty name of a missing file raises "Arquivo: %s não encontrado".
  void SetFileName(const std::string &value);
  const std::string &ResourceName() const { return fResourceName; }
  void SetResourceName(const std::string &value);
  TPoint Dimensao() const { return fDimensao; }
  int BancoPadrao() const { return fBancoPadrao; }
  bool Carregado() const { return fCarregado; }

  void Clear();
  // The file when it exists, else the built-in layouts.
  void Load();
  // Parses layout text in the file's form.
  void LoadFromText(const std::string &texto);
  // Loads first when needed; the default bank's layout when asked and the bank has none; null otherwise.
  const TVUDiPosCheque *FindPosCheque(int aCodBanco, bool usaPadraoSeNaoAchar);
  TVUDiPosCheque &Add();
  int Count() const { return static_cast<int>(fItens.size()); }
  const TVUDiPosCheque &operator[](int i) const { return *fItens[static_cast<size_t>(i)]; }

 private:
  std::string fFileName;
  std::string fResourceName = "VUDiPosCheque";
  TPoint fDimensao{154, 93};
  int fBancoPadrao = 0;
  bool fCarregado = false;
  std::vector<std::unique_ptr<TVUDiPosCheque>> fItens;
};

// The built-in layout text, in the file's form.
const std::string &VUDiPosChequeEmbutido();
// "Janeiro" .. "Dezembro".
std::string NomeMesCheque(int mes);
