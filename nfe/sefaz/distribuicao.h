// The document distribution request distDFeInt and its answer retDistDFeInt with the unpacked docZip documents.
#pragma once

#include <string>

#include "dfe/conversion_tables.h"
#include "dfe/dfe_value.h"
#include "dfe/event_codes.h"
#include "dfe/gerador.h"
#include "dfe/leitor.h"
#include "nfe/model/nfe_list.h"
#include "platform/currency.h"

class TDistDFeInt {
 public:
  TDistDFeInt(std::string Versao, std::string NameSpace, std::string TagGrupo, std::string TagConsChDFe,
              std::string TagchDFe, bool GerarcUFAutor);
  TGerador Gerador;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  int cUFAutor = 0;
  std::string CNPJCPF, ultNSU, NSU, Chave;
  bool GerarXML();
  static std::string ObterNomeArquivo();

 private:
  std::string FVersao, FNameSpace, FTagGrupo, FTagConsChDFe, FTagchDFe;
  bool FGerarcUFAutor;
};


struct TresDFe {
  std::string chDFe, CNPJCPF, xNome, IE;
  DfeDateTime dhEmi;
  TpcnTipoNFe tpNF = TpcnTipoNFe::tnEntrada;
  Currency vNF;
  std::string digVal;
  DfeDateTime dhRecbto;
  std::string nProt;
  TSituacaoDFe cSitDFe = TSituacaoDFe::snAutorizado;
};

struct TresEvento {
  int cOrgao = 0;
  std::string CNPJCPF, chDFe;
  DfeDateTime dhEvento;
  TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
  int8_t nSeqEvento = 0;
  std::string xEvento;
  DfeDateTime dhRecbto;
  std::string nProt;
};

struct TprocEvento_DetEvento {
  std::string versao, descEvento, nProt, xJust, xCorrecao;
  int tpAutor = 0;
  std::string verAplic;
};

struct TprocEvento_RetInfEvento {
  std::string Id;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  int cOrgao = 0, cStat = 0;
  std::string xMotivo, chDFe;
  TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  std::string CNPJDest, emailDest;
  int cOrgaoAutor = 0;
  DfeDateTime dhRegEvento;
  std::string nProt;
};

struct TprocEvento {
  std::string Id;
  int cOrgao = 0;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string CNPJ, chDFe;
  DfeDateTime dhEvento;
  TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
  int nSeqEvento = 0;
  std::string verEvento;
  TprocEvento_DetEvento detEvento;
  TprocEvento_RetInfEvento RetinfEvento;
};

struct TdocZipCollectionItem {
  std::string NSU;
  TSchemaDFe schema = TSchemaDFe::schresNFe;
  std::string InfZip;
  TresDFe resDFe;
  TresEvento resEvento;
  TprocEvento procEvento;
  std::string XML;
  std::string NomeArq;
  // Why the document was left unread (too large once unpacked); empty when it was read.
  std::string Erro;
};
using TdocZipCollection = TOwnedList<TdocZipCollectionItem>;

class TRetDistDFeInt {
 public:
  explicit TRetDistDFeInt(std::string tpDFe) : FtpDFe(std::move(tpDFe)) {}
  TLeitor Leitor;
  std::string versao;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  DfeDateTime dhResp;
  std::string ultNSU, maxNSU;
  TdocZipCollection docZip;
  std::string XML;
  // False without retDistDFeInt; a damaged docZip or an unknown schema raises with its message.
  // A docZip too large once unpacked is left unread with its Erro, and the others are read.
  bool LerXml();
  bool LerXMLFromFile(const std::string &CaminhoArquivo);

 private:
  std::string FtpDFe;
};
