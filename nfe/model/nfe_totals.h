// The closing groups of an NF-e: totals, transport, billing, payments, additional information and the rest.
#pragma once

#include <string>

#include "nfe/model/nfe_conversion.h"
#include "nfe/model/nfe_list.h"
#include "platform/currency.h"

// Filled by the producer; the model does not add up the items.
struct TICMSTot : TGrupoNFe<TICMSTot> {
  // Independent values with no relation enforced among them: changing vProd, for example, leaves
  // vNF as it was.
  Currency vBC, vICMS, vICMSDeson, vFCPUFDest, vICMSUFDest, vICMSUFRemet, vFCP, vBCST, vST,
      vFCPST, vFCPSTRet, vProd, vFrete, vSeg, vDesc, vII, vIPI, vIPIDevol, vPIS, vCOFINS, vOutro,
      vNF, vTotTrib, vICMSMono, vICMSMonoReten, vICMSMonoRet, qBCMono, qBCMonoReten, qBCMonoRet;
};

struct TISSQNtot : TGrupoNFe<TISSQNtot> {
  Currency vServ, vBC, vISS, vPIS, vCOFINS;
  DfeDateTime dCompet;
  Currency vDeducao, vOutro, vDescIncond, vDescCond, vISSRet;
  // The empty braces give the enumerator of value zero instead of an indeterminate one; the other
  // enumeration members with {} in these groups rely on the same rule.
  TpcnRegTribISSQN cRegTrib{};
};

struct TretTrib : TGrupoNFe<TretTrib> {
  Currency vRetPIS, vRetCOFINS, vRetCSLL, vBCIRRF, vIRRF, vBCRetPrev, vRetPrev;
};

// The three groups are held by value, so they exist even when nothing was filled in. Whether one
// is in use has to be judged from its contents, not from a null pointer.
struct TTotal : TGrupoNFe<TTotal> {
  TICMSTot ICMSTot;
  TISSQNtot ISSQNtot;
  TretTrib retTrib;
};

// Registration numbers are texts, so leading zeros are kept as given.
struct TTransporta : TGrupoNFe<TTransporta> {
  std::string CNPJCPF, xNome, IE, xEnder, xMun, UF;
};

struct TretTransp : TGrupoNFe<TretTransp> {
  Currency vServ, vBCRet, pICMSRet, vICMSRet;
  std::string CFOP;
  // Zero is the initial value, and there is no separate flag to tell it from a number that was set
  // to zero.
  int cMunFG = 0;
};

// Same members as TReboqueCollectionItem but a type of its own: the vehicle is a single group by
// value, while the trailers form a list.
struct TveicTransp : TGrupoNFe<TveicTransp> {
  std::string placa, UF, RNTC;
};

struct TReboqueCollectionItem : TGrupoNFe<TReboqueCollectionItem> {
  std::string placa, UF, RNTC;
};
using TReboqueCollection = TOwnedList<TReboqueCollectionItem>;

// One text wrapped in a group, so that it can be an item of a TOwnedList like the others.
struct TLacresCollectionItem : TGrupoNFe<TLacresCollectionItem> {
  std::string nLacre;
};
using TLacresCollection = TOwnedList<TLacresCollectionItem>;

struct TVolCollectionItem : TGrupoNFe<TVolCollectionItem> {
  int qVol = 0;
  std::string esp, marca, nVol;
  Currency pesoL, pesoB;
  // Belongs to the single volume, not to the transport group, so reaching the seals takes a loop
  // inside the loop over Vol.
  TLacresCollection Lacres;  // tag lacres
};
using TVolCollection = TOwnedList<TVolCollectionItem>;

struct TTransp : TGrupoNFe<TTransp> {
  TpcnModalidadeFrete modFrete{};
  TTransporta Transporta;
  TretTransp retTransp;
  TveicTransp veicTransp;
  TVolCollection Vol;          // tag vol
  TReboqueCollection Reboque;  // tag reboque
  std::string vagao, balsa;
};

struct TFat : TGrupoNFe<TFat> {
  std::string nFat;
  // Nothing here derives vLiq from the other two; whoever changes vOrig or vDesc has to set it as
  // well.
  Currency vOrig, vDesc, vLiq;
};

struct TDupCollectionItem : TGrupoNFe<TDupCollectionItem> {
  std::string nDup;
  DfeDateTime dVenc;
  Currency vDup;
};
using TDupCollection = TOwnedList<TDupCollectionItem>;

struct TCobr : TGrupoNFe<TCobr> {
  TFat Fat;            // tag fat
  TDupCollection Dup;  // tag dup
};

struct TpagCollectionItem : TGrupoNFe<TpagCollectionItem> {  // one detPag
  TpcnIndicadorPagamento indPag = TpcnIndicadorPagamento::ipNenhum;  // not written
  TpcnFormaPagamento tPag{};
  std::string xPag;
  Currency vPag;
  TtpIntegra tpIntegra{};
  std::string CNPJ;
  // 255 stands for a card without brand; its code is the empty text.
  TpcnBandeiraCartao tBand = static_cast<TpcnBandeiraCartao>(255);
  std::string cAut;
  DfeDateTime dPag;
  std::string CNPJPag;
  std::string UFPag;
  std::string CNPJReceb;
  std::string idTermPag;
};

// The pag group: the payments and the change given.
class TpagCollection : public TOwnedList<TpagCollectionItem> {
 public:
  // Belongs to the whole group and not to one payment, hence a member of the list itself.
  Currency vTroco;
  // Hides the base Assign, which knows only the items; without the first statement a copied group
  // would lose its change. Called through a reference to the base list, the base version runs and
  // vTroco stays as it was.
  void Assign(const TpagCollection &origem) {
    vTroco = origem.vTroco;
    // The base name must be spelled out: a plain Assign(origem) would find this same method and
    // recurse without end.
    TOwnedList<TpagCollectionItem>::Assign(origem);
  }
};

struct TinfIntermed : TGrupoNFe<TinfIntermed> {
  std::string CNPJ, idCadIntTran;
};

struct TobsContCollectionItem : TGrupoNFe<TobsContCollectionItem> {
  std::string xCampo;  // written as the element's attribute
  std::string xTexto;
};
using TobsContCollection = TOwnedList<TobsContCollectionItem>;

// Same two texts as TobsContCollectionItem, kept as a separate type so items of one list cannot be
// put into the other by mistake.
struct TobsFiscoCollectionItem : TGrupoNFe<TobsFiscoCollectionItem> {
  std::string xCampo;
  std::string xTexto;
};
using TobsFiscoCollection = TOwnedList<TobsFiscoCollectionItem>;

struct TprocRefCollectionItem : TGrupoNFe<TprocRefCollectionItem> {
  std::string nProc;
  TpcnIndicadorProcesso indProc{};
  TtpAto tpAto{};
};
using TprocRefCollection = TOwnedList<TprocRefCollectionItem>;

struct TInfAdic : TGrupoNFe<TInfAdic> {
  std::string infAdFisco, infCpl;
  TobsContCollection obsCont;
  TobsFiscoCollection obsFisco;
  TprocRefCollection procRef;
};

struct TExporta : TGrupoNFe<TExporta> {
  std::string UFembarq, xLocEmbarq;  // tags of layouts before 3.10
  std::string UFSaidaPais, xLocExporta, xLocDespacho;
};

struct TCompra : TGrupoNFe<TCompra> {
  std::string xNEmp, xPed, xCont;
};

struct TForDiaCollectionItem : TGrupoNFe<TForDiaCollectionItem> {  // forDia
  int dia = 0;  // written as attribute
  Currency qtde;
};
using TForDiaCollection = TOwnedList<TForDiaCollectionItem>;

struct TDeducCollectionItem : TGrupoNFe<TDeducCollectionItem> {
  std::string xDed;
  Currency vDed;
};
using TDeducCollection = TOwnedList<TDeducCollectionItem>;

struct Tcana : TGrupoNFe<Tcana> {  // sugar cane
  std::string safra, ref;
  TForDiaCollection fordia;
  // Plain doubles need their "= 0", since they would otherwise start indeterminate. They are not
  // summed from fordia.
  double qTotMes = 0, qTotAnt = 0, qTotGer = 0;
  TDeducCollection deduc;
  Currency vFor, vTotDed, vLiqFor;
};

struct TinfNFeSupl : TGrupoNFe<TinfNFeSupl> {  // NFC-e supplement
  // Decides whether the writer emits the supplement: with this empty the group is left out, even
  // if urlChave is filled.
  std::string qrCode;
  std::string urlChave;
};

struct TinfRespTec : TGrupoNFe<TinfRespTec> {
  std::string CNPJ, xContato, email, fone;
  // Held as a number, so leading zeros of a given code are not kept here.
  int idCSRT = 0;
  std::string hashCSRT;
};

struct TdefensivoCollectionItem : TGrupoNFe<TdefensivoCollectionItem> {
  std::string nReceituario, CPFRespTec;
};
using TdefensivoCollection = TOwnedList<TdefensivoCollectionItem>;

struct TguiaTransito : TGrupoNFe<TguiaTransito> {
  std::string UFGuia;
  // tpgNenhum marks the guide as absent; the writer skips the group while it stands, whatever the
  // other members hold.
  TtpGuia tpGuia = TtpGuia::tpgNenhum;
  std::string serieGuia, nGuia;
};

// The writer emits one of the two parts: if defensivo has items, guiaTransito is not written.
struct Tagropecuario : TGrupoNFe<Tagropecuario> {
  TdefensivoCollection defensivo;
  TguiaTransito guiaTransito;
};

// Tax-reform totals (model and INI form only).
struct TgSel : TGrupoNFe<TgSel> {
  double vBCSel = 0, vImpSel = 0;
};
struct TgIBSUFTot : TGrupoNFe<TgIBSUFTot> {
  double vDif = 0, vDevTrib = 0, vDeson = 0, vIBSUF = 0;
};
struct TgIBSMunTot : TGrupoNFe<TgIBSMunTot> {
  double vDif = 0, vDevTrib = 0, vDeson = 0, vIBSMun = 0, vIBSTot = 0;
};
// The state and municipal parts are nested by value, while the two credit values belong to the
// group as a whole.
struct TgIBS : TGrupoNFe<TgIBS> {
  TgIBSUFTot gIBSUFTot;
  TgIBSMunTot gIBSMunTot;
  double vCresPres = 0, vCredPresCondSus = 0;
};
struct TgCBSTot : TGrupoNFe<TgCBSTot> {
  double vCresPres = 0, vCredPresCondSus = 0, vDif = 0, vDevTrib = 0, vDeson = 0, vCBS = 0;
};
struct TgMono : TGrupoNFe<TgMono> {
  double vTotIBSMono = 0, vTotCBSMono = 0;
};
// vBCIBSCBS and vTotNF sit beside the nested groups and are stored as given, not computed from
// them.
struct TIBSCBSSelTot : TGrupoNFe<TIBSCBSSelTot> {
  TgSel gSel;
  double vBCIBSCBS = 0;
  TgIBS gIBS;
  TgCBSTot gCBS;
  TgMono gMono;
  double vTotNF = 0;
};
