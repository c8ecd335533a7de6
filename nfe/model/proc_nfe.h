// The authorisation protocol of a document and the assembly of the processed document nfeProc.
#pragma once

#include <string>

#include "dfe/conversion_tables.h"
#include "dfe/dfe_value.h"
#include "dfe/gerador.h"

class TProcNFe {
 public:
  TProcNFe();
  // A copy takes every property but the generator, which stays the copy's own.
  TProcNFe(const TProcNFe &origem);
  TProcNFe &operator=(const TProcNFe &origem) {
    if (this != &origem) Assign(origem);
    return *this;
  }
  void Assign(const TProcNFe &origem);

  // Builds nfeProc into Gerador.ArquivoFormatoXML. True only when it was built and
  // no alert was recorded; a missing document or protocol is an alert.
  bool GerarXML();

  TGerador Gerador;
  std::string PathNFe;
  std::string PathRetConsReciNFe;
  std::string PathRetConsSitNFe;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  std::string chNFe;
  DfeDateTime dhRecbto;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string Versao;
  int cMsg = 0;
  std::string xMsg;
  std::string XML_NFe;
  std::string XML_prot;

 private:
  void MontarPelosArquivos();
};
