// The taxpayer register query (ConsCad, retConsCad) and the NFC-e CSC administration (admCscNFCe, retAdmCscNFCe).
#pragma once

#include <string>

#include "dfe/conversion_tables.h"
#include "dfe/dfe_value.h"
#include "nfe/model/nfe_conversion.h"
#include "nfe/model/nfe_list.h"

// Plain data holders for two request and answer pairs. The caller fills the public fields of a
// request and takes its text from GerarXML, then puts the reply into XmlRetorno of the matching
// answer class and calls its reader, which fills the remaining fields. Assigning a field checks
// nothing.
class TConsCad {
 public:
  std::string UF, IE, CNPJ, CPF, Versao;
  std::string GerarXML() const;
};

struct TInfCadCollectionItem {
  std::string IE, CNPJ, CPF, UF;
  int cSit = 0, indCredNFe = 0, indCredCTe = 0;
  std::string xNome, xFant, xRegApur;
  int CNAE = 0;
  DfeDateTime dIniAtiv, dUltSit, dBaixa;
  std::string IEUnica, IEAtual;
  std::string xLgr, nro, xCpl, xBairro;
  int cMun = 0;
  std::string xMun, CEP;
};
using TInfCadCollection = TOwnedList<TInfCadCollectionItem>;

class TRetConsCad {
 public:
  // Must be set before LerXML, which returns false while it is empty.
  std::string XmlRetorno;
  std::string versao, verAplic;
  int cStat = 0;
  std::string xMotivo, UF, IE, CNPJ, CPF;
  DfeDateTime dhCons;
  int cUF = 0;
  TInfCadCollection InfCad;
  bool LerXML();
};

class TAdmCSCNFCe {
 public:
  std::string Versao;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  // The default is a query, which GerarXML sends without a dadosCsc block.
  TpcnIndOperacao indOP = TpcnIndOperacao::ioConsultaCSC;
  std::string raizCNPJ;
  // Written to the request, like codigoCsc, only when indOP is ioRevogaCSC.
  int idCsc = 0;
  std::string codigoCsc;
  std::string GerarXML() const;
  static std::string ObterNomeArquivo();
};

struct TRetdadosCscCollectionItem {
  int idCsc = 0;
  std::string codigoCsc;
};
using TRetdadosCscCollection = TOwnedList<TRetdadosCscCollectionItem>;

class TRetAdmCSCNFCe {
 public:
  std::string XmlRetorno;
  std::string versao;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  TpcnIndOperacao indOP = TpcnIndOperacao::ioConsultaCSC;
  int cStat = 0;
  std::string xMotivo;
  TRetdadosCscCollection dadosCsc;
  bool LerXml();
};
