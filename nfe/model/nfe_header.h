// The header groups of an NF-e: infNFe, ide with its references, emit, avulsa, dest, retirada, entrega, autXML.
#pragma once

#include <string>

#include "nfe/model/nfe_conversion.h"
#include "nfe/model/nfe_list.h"
#include "platform/currency.h"

struct TinfNFe : TGrupoNFe<TinfNFe> {
  std::string ID;     // "NFe" + the 44-digit access key, filled by the writer
  double Versao = 0;  // 2.00, 3.00, 3.10 or 4.00
};

struct TRefNF : TGrupoNFe<TRefNF> {
  int cUF = 0;
  std::string AAMM;
  std::string CNPJ;
  int modelo = 0;  // tag mod
  int serie = 0;
  int nNF = 0;
};

struct TRefNFP : TGrupoNFe<TRefNFP> {
  int cUF = 0;
  std::string AAMM;
  std::string CNPJCPF;
  std::string IE;
  std::string modelo;  // tag mod
  int serie = 0;
  int nNF = 0;
};

struct TRefECF : TGrupoNFe<TRefECF> {
  TpcnECFModRef modelo{};  // tag mod
  std::string nECF;
  std::string nCOO;
};

struct TNFrefCollectionItem : TGrupoNFe<TNFrefCollectionItem> {
  std::string refNFe;
  std::string refNFeSig;
  std::string refCTe;
  TRefNF RefNF;
  TRefECF RefECF;
  TRefNFP RefNFP;
};
using TNFrefCollection = TOwnedList<TNFrefCollectionItem>;

struct TgCompraGov : TGrupoNFe<TgCompraGov> {
  TtpCompraGov tpCompraGov{};
  double pRedutor = 0;
};

struct TIde : TGrupoNFe<TIde> {
  int cUF = 0;
  int cNF = 0;  // 0 lets the writer draw one
  std::string natOp;
  TpcnIndicadorPagamento indPag{};
  int modelo = 0;  // tag mod: 55 or 65
  int serie = 0;
  int nNF = 0;
  DfeDateTime dEmi;     // dhEmi from 3.00
  DfeDateTime dSaiEnt;  // dhSaiEnt from 3.00
  DfeDateTime hSaiEnt;  // before 3.00 only
  TpcnTipoNFe tpNF{};
  TpcnDestinoOperacao idDest{};
  int cMunFG = 0;
  TNFrefCollection NFref;
  TpcnTipoImpressao tpImp{};
  TpcnTipoEmissao tpEmis{};
  int cDV = 0;
  TpcnTipoAmbiente tpAmb{};
  TpcnFinalidadeNFe finNFe{};
  TpcnConsumidorFinal indFinal{};
  TpcnPresencaComprador indPres{};
  TindIntermed indIntermed{};
  TpcnProcessoEmissao procEmi{};
  std::string verProc;
  DfeDateTime dhCont;
  std::string xJust;
  int cMunFGIBS = 0;
  TindMultaJuros indMultaJuros{};
  TgCompraGov gCompraGov;
  std::string tipoNotaCredito;
};

// Fields shared by the issuer's and the recipient's address.
struct TEnderecoNFe {
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  std::string UF;
  int CEP = 0;
  int cPais = 0;
  std::string xPais;
  std::string fone;
};
struct TenderEmit : TEnderecoNFe, TGrupoNFe<TenderEmit> {};
struct TEnderDest : TEnderecoNFe, TGrupoNFe<TEnderDest> {};

struct TEmit : TGrupoNFe<TEmit> {
  std::string CNPJCPF;
  std::string xNome;
  std::string xFant;
  TenderEmit EnderEmit;
  std::string IE;
  std::string IEST;
  std::string IM;
  std::string CNAE;
  TpcnCRT CRT = TpcnCRT::crtRegimeNormal;
};

struct TAvulsa : TGrupoNFe<TAvulsa> {
  std::string CNPJ;
  std::string xOrgao;
  std::string matr;
  std::string xAgente;
  std::string fone;
  std::string UF;
  std::string nDAR;
  DfeDateTime dEmi;
  Currency vDAR;
  std::string repEmi;
  DfeDateTime dPag;
};

struct TDest : TGrupoNFe<TDest> {
  std::string CNPJCPF;
  std::string idEstrangeiro;
  std::string xNome;
  TEnderDest EnderDest;
  TpcnindIEDest indIEDest{};
  std::string IE;
  std::string ISUF;
  std::string IM;
  std::string Email;  // tag email
};

// Fields shared by the pick-up and delivery places (no presets).
struct TLocalNFe {
  std::string CNPJCPF;
  std::string xNome;
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  std::string UF;
  int CEP = 0;
  int cPais = 0;
  std::string xPais;
  std::string fone;
  std::string Email;  // tag email
  std::string IE;
};
struct TRetirada : TLocalNFe, TGrupoNFe<TRetirada> {};
struct TEntrega : TLocalNFe, TGrupoNFe<TEntrega> {};

struct TautXMLCollectionItem : TGrupoNFe<TautXMLCollectionItem> {
  std::string CNPJCPF;
};
using TautXMLCollection = TOwnedList<TautXMLCollectionItem>;
