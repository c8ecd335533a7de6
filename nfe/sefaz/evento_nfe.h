// The NF-e event model (identification, detail, the authority's answer, the batch entry) and the event reply reader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dfe/conversion_tables.h"
#include "dfe/dfe_value.h"
#include "dfe/event_codes.h"
#include "dfe/signature.h"
#include "nfe/model/nfe_conversion.h"
#include "nfe/model/nfe_list.h"
#include "platform/currency.h"
#include "platform/exception.h"

// Carries NF-e events between the caller, the XML writer and the reply reader. A request entry
// pairs TInfEvento, whose detEvento holds the type-specific data, with its signature and a slot
// for the authority's answer, while TRetEventoNFe gathers the answers of a reply in retEvento. The
// tpEvento value decides which detail fields reach the XML, so the two have to be set
// consistently.
class EventoException : public Exception {
 public:
  using Exception::Exception;
};

// The writer sends idEstrangeiro in place of CNPJCPF when idEstrangeiro is filled or UF is "EX".
struct TDestinatario {
  std::string UF, CNPJCPF, idEstrangeiro, IE;
};

struct TitemPedidoCollectionItem {
  int numItem = 0;
  Currency qtdeItem;
};
using TitemPedidoCollection = TOwnedList<TitemPedidoCollectionItem>;

struct TautXMLEventoItem {
  std::string CNPJCPF;
  void Assign(const TautXMLEventoItem &o) { CNPJCPF = o.CNPJCPF; }
};
using TautXMLEventoCollection = TOwnedList<TautXMLEventoItem>;

// The writer emits CNPJPag, UFPag, CNPJIF, tBand and cAut as a group, and only when CNPJPag or
// UFPag is filled, so setting tBand alone writes nothing. CNPJReceb and UFReceb form a second
// group with the same condition.
struct TdetPagCollectionItem {
  TpcnIndicadorPagamento indPag = TpcnIndicadorPagamento::ipVista;
  TpcnFormaPagamento tPag = TpcnFormaPagamento::fpDinheiro;
  std::string xPag;
  Currency vPag;
  DfeDateTime dPag;
  std::string CNPJPag, UFPag, CNPJIF;
  TpcnBandeiraCartao tBand = TpcnBandeiraCartao::bcVisa;
  std::string cAut, CNPJReceb, UFReceb;
};
using TdetPagCollection = TOwnedList<TdetPagCollectionItem>;

struct TRetchNFePendCollectionItem {
  std::string ChavePend;
};
using TRetchNFePendCollection = TOwnedList<TRetchNFePendCollectionItem>;

// One flat record serves the different event types: the writer reads just the fields that belong
// to the layout of tpEvento and ignores the rest. For example, xCorrecao is written for teCCe
// alone, while nProt is shared by several types.
class TDetEvento {
 public:
  std::string versao, descEvento, xCorrecao;
  const std::string &xCondUso() const { return FxCondUso; }
  // An empty value stores the fixed condition-of-use text of the correction letter.
  void SetxCondUso(const std::string &AValue);
  std::string nProt, xJust;
  int cOrgaoAutor = 0;
  TpcnTipoAutor tpAutor = TpcnTipoAutor::taEmpresaEmitente;
  std::string verAplic, chNFeRef;
  DfeDateTime dhEmi;
  TpcnTipoNFe tpNF = TpcnTipoNFe::tnEntrada;
  std::string IE;
  TDestinatario dest;
  Currency vNF, vICMS, vST;
  TitemPedidoCollection itemPedido;
  std::string idPedidoCancelado;
  DfeDateTime dhEntrega;
  std::string nDoc, xNome;
  double latGPS = 0, longGPS = 0;
  std::string hashComprovante;
  DfeDateTime dhHashComprovante;
  std::string nProtEvento;
  TautXMLEventoCollection autXML;
  TAutorizacao tpAutorizacao = TAutorizacao::taNaoPermite;
  DfeDateTime dhTentativaEntrega;
  int nTentativa = 0;
  TtpMotivo tpMotivo = TtpMotivo::tmNaoEncontrado;
  std::string xJustMotivo, hashTentativaEntrega;
  DfeDateTime dhHashTentativaEntrega;
  std::string UF;
  TdetPagCollection detPag;

  static const char *const CondicaoDeUso;

 private:
  // Stays empty until SetxCondUso is called, and the correction letter writes what is stored here.
  // Calling the setter with an empty text is therefore not the same as leaving it out.
  std::string FxCondUso;
};

class TInfEvento {
 public:
  std::string id;
  // The stored code, or, while it is 0, the first two digits of the key.
  int cOrgao() const;
  void SetcOrgao(int AValue) { FcOrgao = AValue; }
  // Gives the raw value, so a caller can tell an explicit code from the 0 that makes cOrgao() fall
  // back to the key.
  int cOrgaoArmazenado() const { return FcOrgao; }
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string CNPJ, chNFe;
  DfeDateTime dhEvento;
  // While the type is unmapped the writer builds no detEvento.
  TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
  int nSeqEvento = 0;
  std::string versaoEvento;
  TDetEvento detEvento;

  std::string DescEvento() const;
  std::string TipoEvento() const;
  static std::string DescricaoTipoEvento(TpcnTpEvento TipoEvento);

 private:
  int FcOrgao = 0;
};

class TRetInfEvento {
 public:
  std::string Id;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo, chNFe;
  TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  std::string CNPJDest, emailDest;
  int cOrgaoAutor = 0;
  DfeDateTime dhRegEvento;
  std::string nProt;
  TRetchNFePendCollection chNFePend;
  std::string XML;
  std::string NomeArquivo;
};

struct TInfEventoCollectionItem {
  TInfEvento InfEvento;
  TSignature signature;
  TRetInfEvento RetInfEvento;
  std::string XML;
  TInfEventoCollectionItem() = default;
  // The signature is default-built and then filled through Assign, while the other members copy
  // directly. This constructor and operator= name the members one by one, so a new member must be
  // added to both or copies will lose it.
  TInfEventoCollectionItem(const TInfEventoCollectionItem &o)
      : InfEvento(o.InfEvento), RetInfEvento(o.RetInfEvento), XML(o.XML) {
    signature.Assign(o.signature);
  }
  TInfEventoCollectionItem &operator=(const TInfEventoCollectionItem &o) {
    // Keeps signature.Assign from running with its own object as the source.
    if (this != &o) {
      InfEvento = o.InfEvento;
      signature.Assign(o.signature);
      RetInfEvento = o.RetInfEvento;
      XML = o.XML;
    }
    return *this;
  }
};
using TInfEventoCollection = TOwnedList<TInfEventoCollectionItem>;

struct TRetInfEventoCollectionItem {
  TRetInfEvento RetInfEvento;
};
using TRetInfEventoCollection = TOwnedList<TRetInfEventoCollectionItem>;

// Reads retEnvEvento, procEventoNFe, envEvento and a signed evento into the model.
class TRetEventoNFe {
 public:
  std::string XmlRetorno;
  std::string versao;
  int64_t idLote = 0;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  TInfEvento InfEvento;
  TSignature signature;
  TRetInfEventoCollection retEvento;
  std::string XML;

  TRetEventoNFe() = default;
  TRetEventoNFe(const TRetEventoNFe &o);
  TRetEventoNFe &operator=(const TRetEventoNFe &o);

  // False for an empty text or any failure while reading; answers accumulate over calls.
  bool LerXml();
};

struct TRetEventoNFeCollectionItem {
  TRetEventoNFe RetEventoNFe;
};
using TRetEventoNFeCollection = TOwnedList<TRetEventoNFeCollectionItem>;
