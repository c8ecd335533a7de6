// Request and reply messages of the document services: status, situation and receipt queries, batch reply, protocol.
#pragma once

#include <memory>
#include <string>

#include "dfe/conversion_tables.h"
#include "dfe/dfe_value.h"
#include "dfe/gerador.h"
#include "dfe/leitor.h"
#include "dfe/xml_writer.h"
#include "nfe/model/nfe_list.h"
#include "nfe/sefaz/evento_nfe.h"

// Declares the request and reply objects of the document services. Requests are filled through
// public fields and turned into text by their GerarXML; for replies the caller stores the received
// text first and then calls the reader, which fills the fields. TProcDFe stands between both,
// since it holds a protocol read from a reply and composes the processed document from it. Fields
// start at production and zero, so a status of 0 means nothing was read yet.
class TConsStatServ {
 public:
  TConsStatServ(std::string Versao, std::string NameSpace, std::string TagGrupo, bool GerarcUF);
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  int cUF = 0;
  std::string GerarXML() const;
  static std::string ObterNomeArquivo();

 private:
  std::string FVersao, FNameSpace, FTagGrupo;
  bool FGerarcUF;
};

class TRetConsStatServ {
 public:
  explicit TRetConsStatServ(std::string TagGrupo = "") : FTagGrupo(std::move(TagGrupo)) {}
  std::string XmlRetorno;
  std::string versao;
  TVUDiTipoAmbiente tpAmb = TVUDiTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  DfeDateTime dhRecbto;
  int tMed = 0;
  DfeDateTime dhRetorno;
  std::string xObs;
  bool LerXml();

 private:
  std::string FTagGrupo;
};

// Versao and chNFe have no default content and go into the request unchanged, so both are set
// before GerarXML.
class TConsSitNFe {
 public:
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string chNFe;
  std::string Versao;
  std::string GerarXML() const;
  std::string ObterNomeArquivo() const;
};

class TConsReciDFe {
 public:
  TConsReciDFe(std::string Versao, std::string TagGrupo, std::string NameSpace);
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string nRec;
  // Holds the generated text and the alerts of the last GerarXML call, whose return value only
  // tells whether alerts exist.
  TGerador Gerador;
  bool GerarXML();
  std::string ObterNomeArquivo() const;

 private:
  std::string FVersao, FTagGrupo, FNameSpace;
};

// The authorisation protocol of one document and the composer of its processed document.
class TProcDFe {
 public:
  // AtagDFe shapes the names searched and written: NFe gives protNFe and chNFe. ANameSpace is the
  // whole xmlns attribute, not just its address.
  TProcDFe(std::string AVersao, std::string AtagDFe, std::string AtagGrupo, std::string ANameSpace);
  // PathDFe is needed when the stored texts are empty. Of the two reply paths set one, or none to
  // use the fields below.
  std::string PathDFe, PathRetConsReciDFe, PathRetConsSitDFe;
  std::string Id;
  TVUDiTipoAmbiente tpAmb = TVUDiTipoAmbiente::taProducao;
  std::string verAplic, chDFe;
  DfeDateTime dhRecbto;
  std::string nProt, digVal;
  int cStat = 0;
  std::string xMotivo;
  int cMsg = 0;
  std::string xMsg;
  // Texts kept between calls of GerarXML; if either is filled beforehand, no file is read.
  std::string XML_DFe, XML_prot;

  // The processed document, empty when it cannot be composed; a missing file raises.
  std::string GerarXML();
  void Assign(const TProcDFe &Source);

 private:
  std::string FVersao, FtagDFe, FtagGrupo, FNameSpace;
};

// Receipt data of a batch reply; nRec is the number that TConsReciDFe later queries.
struct TInfRec {
  std::string nRec;
  DfeDateTime dhRecbto;
  int tMed = 0;
};

class TretEnvDFe {
 public:
  std::string XmlRetorno;
  std::string versao;
  TVUDiTipoAmbiente tpAmb = TVUDiTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TInfRec infRec;
  bool LerXml();
};

// cStat is the marker: 0 means the situation reply carried no cancellation group.
struct TRetCancNFe {
  std::string versao;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  std::string chNFE;
  DfeDateTime dhRecbto;
  std::string nProt;
};

// The situation reply (and the synchronous batch reply, which carries the same protNFe).
class TRetConsSitNFe {
 public:
  // Versao goes to protNFe for composing, while the versao field is filled from the reply.
  explicit TRetConsSitNFe(const std::string &Versao);
  std::string XmlRetorno;
  std::string versao;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  DfeDateTime dhRecbto;
  std::string chNfe, nRec;
  TProcDFe protNFe;
  std::string XMLprotNFe;
  TRetCancNFe retCancNFe;
  // Null until LerXml reaches the events, so test it after a failed read. Being a unique_ptr, it
  // also makes this class movable but not copyable.
  std::unique_ptr<TRetEventoNFeCollection> procEventoNFe;
  bool LerXml();
};

struct TProtDFeCollectionItem {
  std::string XMLprotDFe, Id;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic, chDFe;
  DfeDateTime dhRecbto;
  std::string nProt, digVal;
  int cStat = 0;
  std::string xMotivo;
  int cMSg = 0;
  std::string xMsg;
};
using TProtDFeCollection = TOwnedList<TProtDFeCollectionItem>;

// The receipt reply retConsReci + tag, with one protocol per processed document.
class TRetConsReciDFe {
 public:
  explicit TRetConsReciDFe(std::string ATag) : FTag(std::move(ATag)) {}
  // Leitor.Arquivo must hold the reply text before LerXML is called.
  TLeitor Leitor;
  std::string versao;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic, nRec;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  int cMsg = 0;
  std::string xMsg;
  TProtDFeCollection ProtDFe;
  bool LerXML();

 private:
  std::string FTag;
};
