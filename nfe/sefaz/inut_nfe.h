// The number-range voiding request inutNFe (written and read back) and its answer retInutNFe.
#pragma once

#include <string>

#include "dfe/conversion_tables.h"
#include "dfe/dfe_value.h"
#include "dfe/signature.h"

class TRetInutNFe {
 public:
  std::string XmlRetorno;
  std::string versao, Id;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo, xJust;
  int cUF = 0, ano = 0;
  std::string CNPJ;
  int Modelo = 0, Serie = 0, nNFIni = 0, nNFFin = 0;
  DfeDateTime dhRecbto;
  std::string nProt;
  bool LerXml();
};

class TinutNFe {
 public:
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  int cUF = 0;
  int ano = 0;
  std::string CNPJ;
  int modelo = 0, serie = 0, nNFIni = 0, nNFFin = 0;
  std::string xJust;
  std::string ID;
  std::string Versao;
  TRetInutNFe RetInutNFe;
  TSignature signature;
  std::string XML;

  // The request; sets ID and brings a four-digit year to two digits.
  std::string GerarXML();
  std::string ObterNomeArquivo() const;
  bool LerXML(const std::string &CaminhoArquivo);
  bool LerXMLFromString(const std::string &AXML);
};
