// The items of an NF-e: product groups, the taxes of each item and the tax-reform groups.
#pragma once

#include <string>

#include "nfe/model/nfe_conversion.h"
#include "nfe/model/nfe_list.h"
#include "platform/currency.h"

// Holds one line of the invoice as plain value records, nested from TDetCollectionItem down
// through TProd and TImposto to the smallest tax group. A group that can repeat is a TOwnedList,
// and the others are direct members, so they exist in memory even when the XML has no such group.
// Nothing here validates or computes, except that TveicProd can turn its fuel code into a name.
// Each struct passes itself to TGrupoNFe, which gives it an Assign that copies the struct with all
// its nested lists. Presence and consistency are therefore the business of the code that fills or
// writes the records.
struct TNVECollectionItem : TGrupoNFe<TNVECollectionItem> {
  std::string NVE;
};
using TNVECollection = TOwnedList<TNVECollectionItem>;

struct TCredPresumidoCollectionItem : TGrupoNFe<TCredPresumidoCollectionItem> {  // gCred
  std::string cCredPresumido;
  // Rate and amount are doubles here, unlike the Currency amounts of the import, export and batch
  // groups below.
  double pCredPresumido = 0;
  double vCredPresumido = 0;
};
using TCredPresumidoCollection = TOwnedList<TCredPresumidoCollectionItem>;

struct TAdiCollectionItem : TGrupoNFe<TAdiCollectionItem> {
  int nAdicao = 0;
  int nSeqAdi = 0;  // tag nSeqAdic
  std::string cFabricante;
  Currency vDescDI;
  std::string nDraw;
};
using TAdiCollection = TOwnedList<TAdiCollectionItem>;

// An import declaration owns its additions, so copying or deleting a declaration copies or frees
// its adi items as well.
struct TDICollectionItem : TGrupoNFe<TDICollectionItem> {
  std::string nDi;    // tag nDI
  DfeDateTime dDi;  // tag dDI
  std::string xLocDesemb;
  std::string UFDesemb;
  DfeDateTime dDesemb;
  TpcnTipoViaTransp tpViaTransp{};
  Currency vAFRMM;
  TpcnTipoIntermedio tpIntermedio{};
  std::string CNPJ;  // written as CNPJ or CPF
  std::string UFTerceiro;
  std::string cExportador;
  // A pointer from adi.New() survives further additions, because the list stores pointers to
  // separately allocated items. Delete, Clear or Assign ends its life.
  TAdiCollection adi;
};
using TDICollection = TOwnedList<TDICollectionItem>;

struct TdetExportCollectionItem : TGrupoNFe<TdetExportCollectionItem> {
  std::string nDraw;
  std::string nRE;  // nRE, chNFe and qExport form exportInd
  std::string chNFe;
  Currency qExport;
};
using TdetExportCollection = TOwnedList<TdetExportCollectionItem>;

// Batch tracing repeats nLote, qLote, dFab and dVal of TMedCollectionItem, but the two types are
// unrelated: filling one leaves the other empty.
struct TRastroCollectionItem : TGrupoNFe<TRastroCollectionItem> {
  std::string nLote;
  Currency qLote;
  DfeDateTime dFab;
  DfeDateTime dVal;
  std::string cAgreg;
};
using TRastroCollection = TOwnedList<TRastroCollectionItem>;

struct TMedCollectionItem : TGrupoNFe<TMedCollectionItem> {
  std::string cProdANVISA;
  std::string xMotivoIsencao;
  std::string nLote;
  Currency qLote;
  DfeDateTime dFab;
  DfeDateTime dVal;
  Currency vPMC;
};
using TMedCollection = TOwnedList<TMedCollectionItem>;

struct TArmaCollectionItem : TGrupoNFe<TArmaCollectionItem> {
  TpcnTipoArma tpArma{};
  std::string nSerie;
  std::string nCano;
  std::string descr;
};
using TArmaCollection = TOwnedList<TArmaCollectionItem>;

// A new vehicle; weights, power and cylinder capacity are texts in the layout's format.
struct TveicProd : TGrupoNFe<TveicProd> {
  // The empty braces set an enum to its value 0. A field never filled therefore looks the same as
  // one holding that code.
  TpcnTipoOperacao tpOP{};  // tag tpOp
  std::string chassi;
  std::string cCor;
  std::string xCor;
  std::string pot;
  std::string Cilin;  // tag cilin (CM3 before 2.00)
  std::string pesoL;
  std::string pesoB;
  std::string nSerie;
  // Kept as text because CombDescricao parses it only on demand. "16" gives n = 16 and returns
  // nomes[15], "16 - ALCOOL/GASOLINA"; "1" and "01" give the same name. Empty text, "16x" and "19"
  // come back unchanged.
  std::string tpComb;
  std::string nMotor;
  std::string CMT;  // CMKG before 2.00
  std::string dist;
  int anoMod = 0;
  int anoFab = 0;
  std::string tpPint;
  int tpVeic = 0;
  int espVeic = 0;
  std::string VIN;
  TpcnCondicaoVeiculo condVeic{};
  std::string cMod;
  std::string cCorDENATRAN;
  int lota = 0;
  int tpRest = 0;

  // The fuel's name by its numeric code; any other code is returned unchanged.
  std::string CombDescricao() const;
};

struct TCIDE : TGrupoNFe<TCIDE> {
  Currency qBCProd;
  Currency vAliqProd;
  Currency vCIDE;
};

struct Tencerrante : TGrupoNFe<Tencerrante> {  // pump meter
  int nBico = 0;
  int nBomba = 0;
  int nTanque = 0;
  Currency vEncIni;
  Currency vEncFin;
};

struct TorigCombCollectionItem : TGrupoNFe<TorigCombCollectionItem> {
  TindImport indImport{};
  int cUFOrig = 0;
  Currency pOrig;
};
using TorigCombCollection = TOwnedList<TorigCombCollectionItem>;

struct TICMSComb : TGrupoNFe<TICMSComb> {  // layouts before 2.00
  Currency vBCICMS;
  Currency vICMS;
  Currency vBCICMSST;
  Currency vICMSST;
};

struct TICMSInter : TGrupoNFe<TICMSInter> {  // layouts before 2.00
  Currency vBCICMSSTDest;
  Currency vICMSSTDest;
};

struct TICMSCons : TGrupoNFe<TICMSCons> {  // layouts before 2.00
  Currency vBCICMSSTCons;
  Currency vICMSSTCons;
  std::string UFcons;  // tag UFCons
};

// The nested CIDE, ICMS, encerrante and similar groups are members by value, so their existence
// says nothing about the XML. Only their contents can show whether they were given.
struct TComb : TGrupoNFe<TComb> {
  int cProdANP = 0;
  Currency pMixGN;
  std::string descANP;
  Currency pGLP;
  Currency pGNn;
  Currency pGNi;
  Currency vPart;
  std::string CODIF;
  Currency qTemp;
  std::string UFcons;  // tag UFCons
  TCIDE CIDE;
  TICMSComb ICMS;
  TICMSInter ICMSInter;
  TICMSCons ICMSCons;
  Tencerrante encerrante;
  Currency pBio;
  TorigCombCollection origComb;
};

// Vehicle and fuel data are direct members present in every product, whereas DI, detExport,
// rastro, med and arma are lists whose Count() of 0 means that none were given.
struct TProd : TGrupoNFe<TProd> {
  std::string cProd;
  int nItem = 0;  // the det nItem attribute
  std::string cEAN;
  std::string cBarra;
  std::string xProd;
  std::string NCM;
  TNVECollection NVE;
  std::string EXTIPI;
  std::string CFOP;
  std::string uCom;
  Currency qCom;
  // Unit prices are doubles while quantities and totals are Currency, because the layout lets a
  // unit price carry more decimals than a money amount. Keep the types apart when computing vProd
  // from qCom.
  double vUnCom = 0;
  Currency vProd;
  std::string cEANTrib;
  std::string cBarraTrib;
  std::string uTrib;
  Currency qTrib;
  double vUnTrib = 0;
  Currency vFrete;
  Currency vSeg;
  Currency vDesc;
  Currency vOutro;
  TpcnIndicadorTotal IndTot{};  // tag indTot
  TDICollection DI;
  std::string xPed;
  std::string nItemPed;
  TdetExportCollection detExport;
  TRastroCollection rastro;
  TveicProd veicProd;
  TMedCollection med;
  TArmaCollection arma;
  TComb comb;
  std::string nRECOPI;
  std::string nFCI;
  std::string CEST;
  // Names its "none" value explicitly, so the preset doesn't depend on which enumerator happens to
  // be 0.
  TpcnIndEscala indEscala = TpcnIndEscala::ieNenhum;
  std::string CNPJFab;
  std::string cBenef;
  TCredPresumidoCollection CredPresumido;  // gCred
};

// Every ICMS variant of the layout in one record; the writer picks the variant by CST or CSOSN.
struct TICMS : TGrupoNFe<TICMS> {
  TpcnOrigemMercadoria orig{};
  // CST and CSOSN are stored side by side and both start at value 0, so neither field alone shows
  // which of the two code tables the item uses.
  TpcnCSTIcms CST{};
  TpcnCSOSNIcms CSOSN{};
  TpcnDeterminacaoBaseIcms modBC{};
  Currency pRedBC, vBC, pICMS, vICMS;
  TpcnDeterminacaoBaseIcmsST modBCST{};
  Currency pMVAST, pRedBCST, vBCST, pICMSST, vICMSST;
  std::string UFST;
  Currency pBCOp, vBCSTRet, vICMSSTRet;
  TpcnMotivoDesoneracaoICMS motDesICMS{};
  Currency pCredSN, vCredICMSSN, vBCSTDest, vICMSSTDest, vICMSDeson, vICMSOp, pDif, vICMSDif;
  Currency vBCFCP, pFCP, vFCP, vBCFCPST, pFCPST, vFCPST, vBCFCPSTRet, pFCPSTRet, vFCPSTRet, pST;
  Currency pRedBCEfet, vBCEfet, pICMSEfet, vICMSEfet, vICMSSubstituto, vICMSSTDeson;
  TpcnMotivoDesoneracaoICMS motDesICMSST{};
  Currency pFCPDif, vFCPDif, vFCPEfet;
  Currency adRemICMS, vICMSMono, qBCMono, adRemICMSReten, vICMSMonoReten, qBCMonoReten, pRedAdRem;
  TmotRedAdRem motRedAdRem{};
  Currency vICMSMonoOp, vICMSMonoDif, adRemICMSRet, vICMSMonoRet, qBCMonoRet;
  // Starts at tieNenhum, which keeps "not given" a state of its own for this indicator.
  TIndicadorEx indDeduzDeson = TIndicadorEx::tieNenhum;
  std::string cBenefRBC;
};

// Room for both ways of charging: vBC with pIPI for a percentage, qUnid with vUnid for an amount
// per unit. The record doesn't stop both from being filled.
struct TIPI : TGrupoNFe<TIPI> {
  std::string clEnq;
  std::string CNPJProd;
  std::string cSelo;
  int qSelo = 0;
  std::string cEnq;
  TpcnCstIpi CST{};
  Currency vBC, qUnid, vUnid, pIPI, vIPI;
};

// The base is spelled vBc here and in TPISST, but vBC in the other taxes. Member names are
// case-sensitive, so code copied between taxes must be adapted.
struct TII : TGrupoNFe<TII> {
  Currency vBc, vDespAdu, vII, vIOF;
};

struct TPIS : TGrupoNFe<TPIS> {
  TpcnCstPis CST{};
  Currency vBC, pPIS, vPIS, qBCProd, vAliqProd;
};

struct TPISST : TGrupoNFe<TPISST> {
  Currency vBc, pPis, qBCProd, vAliqProd, vPIS;
  TIndSomaPISST indSomaPISST{};
};

struct TCOFINS : TGrupoNFe<TCOFINS> {
  TpcnCstCofins CST{};
  Currency vBC, pCOFINS, vCOFINS, vBCProd, vAliqProd, qBCProd;
};

struct TCOFINSST : TGrupoNFe<TCOFINSST> {
  Currency vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
  TIndSomaCOFINSST indSomaCOFINSST{};
};

// One record serves two layout generations: cSitTrib belongs to the older one, and the indicators
// and withheld amount to the newer. Fields of the generation not in use just keep their presets.
struct TISSQN : TGrupoNFe<TISSQN> {
  Currency vBC, vAliq, vISSQN;
  int cMunFG = 0;
  std::string cListServ;
  TpcnISSQNcSitTrib cSitTrib{};  // layout 2.00
  Currency vDeducao, vOutro, vDescIncond, vDescCond;
  TpcnindISSRet indISSRet{};  // layout 3.00
  Currency vISSRet;
  TpcnindISS indISS{};
  std::string cServico;
  int cMun = 0;
  int cPais = 0;
  std::string nProcesso;
  TpcnindIncentivo indIncentivo{};
};

struct TICMSUFDest : TGrupoNFe<TICMSUFDest> {
  Currency vBCUFDest, vBCFCPUFDest, pFCPUFDest, pICMSUFDest, pICMSInter, pICMSInterPart,
      vFCPUFDest, vICMSUFDest, vICMSUFRemet;
};

// Tax reform (IBS, CBS and the selective tax): amounts and rates as doubles.
struct TgImpSel : TGrupoNFe<TgImpSel> {
  double vBCImpSel = 0, pImpSel = 0, pImpSelEspec = 0;
  std::string uTrib;
  double qTrib = 0, vImpSel = 0;
};

struct Tseletivo : TGrupoNFe<Tseletivo> {
  // Held as a number, the code loses its leading zeros: 001 is stored as 1, and 000 can't be told
  // from a code that was not given. The same holds for the other int CST and cClassTrib fields
  // below.
  int CST = 0;
  int cClassTrib = 0;
  TgImpSel gImpSel;
};

// This group and the three refund, reduction and relief groups after it are shared by TgIBSUF,
// TgIBSMun and TgCBS. A field added to one of them appears in all three.
struct TgDif : TGrupoNFe<TgDif> {
  double pDif = 0, vDif = 0;
};
struct TgDevTrib : TGrupoNFe<TgDevTrib> {
  double vDevTrib = 0;
};
struct TgRed : TGrupoNFe<TgRed> {
  double pRedAliq = 0, pAliqEfet = 0;
};
struct TgDeson : TGrupoNFe<TgDeson> {
  int CST = 0;
  int cClassTrib = 0;
  double vBC = 0, pAliq = 0, vDeson = 0;
};
// Used twice, for the IBS credit in TgIBSCBS and for the CBS credit inside TgCBS.
struct TgIBSCBSCredPres : TGrupoNFe<TgIBSCBSCredPres> {
  int cCredPres = 0;
  double pCredPres = 0, vCredPres = 0, vCredPresCondSus = 0;
};

struct TgIBSUF : TGrupoNFe<TgIBSUF> {
  double pIBSUF = 0, vTribOp = 0;
  TgDif gDif;
  TgDevTrib gDevTrib;
  TgRed gRed;
  TgDeson gDeson;
  double vIBSUF = 0;
};

struct TgIBSMun : TGrupoNFe<TgIBSMun> {
  double pIBSMun = 0, vTribOp = 0;
  TgDif gDif;
  TgDevTrib gDevTrib;
  TgRed gRed;
  TgDeson gDeson;
  double vIBSMun = 0;
};

struct TgCBS : TGrupoNFe<TgCBS> {
  double pCBS = 0, vTribOp = 0;
  TgIBSCBSCredPres gCBSCredPres;
  TgDif gDif;
  TgDevTrib gDevTrib;
  TgRed gRed;
  TgDeson gDeson;
  double vCBS = 0;
};

// A single vBC is kept for the state, municipal and CBS parts, which hold only their own rates and
// amounts.
struct TgIBSCBS : TGrupoNFe<TgIBSCBS> {
  double vBC = 0;
  TgIBSUF gIBSUF;
  TgIBSMun gIBSMun;
  TgIBSCBSCredPres gIBSCredPres;
  TgCBS gCBS;
};

// Taxes charged per quantity: the bases are quantities (qBCMono) and the rates are amounts per
// unit (adRem), so vBC of TgIBSCBS plays no part in this record.
struct TgIBSCBSMono : TGrupoNFe<TgIBSCBSMono> {
  double qBCMono = 0, adRemIBS = 0, adRemCBS = 0, vIBSMono = 0, vCBSMono = 0, qBCMonoReten = 0,
         adRemIBSReten = 0, vIBSMonoReten = 0, pCredPresIBS = 0, vCredPresIBS = 0,
         pCredPresCBS = 0, vCredPresCBS = 0, pDifIBS = 0, vIBSMonoDif = 0, pDifCBS = 0,
         vCBSMonoDif = 0, vTotIBSMono = 0, vTotCBSMono = 0;
};

struct TIBSCBSSel : TGrupoNFe<TIBSCBSSel> {
  Tseletivo seletivo;
  int CST = 0;
  int cClassTrib = 0;
  TindPerecimento indPerecimento{};
  TgIBSCBS gIBSCBS;
  TgIBSCBSMono gIBSCBSMono;
};

// ICMS and ISSQN both exist for every item, and the type doesn't make them exclusive. Code that
// writes an item has to choose between them by their contents.
struct TImposto : TGrupoNFe<TImposto> {
  Currency vTotTrib;
  TICMS ICMS;
  TIPI IPI;
  TII II;
  TPIS PIS;
  TPISST PISST;
  TCOFINS COFINS;
  TCOFINSST COFINSST;
  TISSQN ISSQN;
  TICMSUFDest ICMSUFDest;
  TIBSCBSSel IBSCBSSel;
};

// Held singly by the item, so each item has room for one obsCont and one obsFisco; a second value
// would overwrite the first.
struct TobsItem : TGrupoNFe<TobsItem> {
  std::string xCampo;
  std::string xTexto;
};

struct TDFeReferenciado : TGrupoNFe<TDFeReferenciado> {
  std::string chaveAcesso;
  int nItem = 0;
};

// TDetCollection.New() builds the item with its whole subtree in place, so Prod and Imposto can be
// filled at once without creating anything.
struct TDetCollectionItem : TGrupoNFe<TDetCollectionItem> {
  TProd Prod;
  TImposto Imposto;
  Currency pDevol;     // impostoDevol is written when above 0
  Currency vIPIDevol;  // IPI of impostoDevol
  std::string infAdProd;
  TobsItem obsCont;
  TobsItem obsFisco;
  TDFeReferenciado DFeReferenciado;
};
using TDetCollection = TOwnedList<TDetCollectionItem>;
