// The in-memory NF-e/NFC-e document: the root of the tree of groups.
#pragma once

#include "nfe/model/nfe_header.h"
#include "nfe/model/nfe_items.h"
#include "dfe/signature.h"
#include "nfe/model/nfe_totals.h"
#include "nfe/model/proc_nfe.h"

// Owns every group and list; copying (Assign) gives a complete, independent document.
class TNFe {
 public:
  TNFe();
  void Assign(const TNFe &origem) {
    if (this != &origem) *this = origem;
  }

  TinfNFe infNFe;
  TIde Ide;
  TEmit Emit;
  TAvulsa Avulsa;
  TDest Dest;
  TRetirada Retirada;
  TEntrega Entrega;
  TautXMLCollection autXML;
  TDetCollection Det;
  TTotal Total;
  TTransp Transp;
  TCobr Cobr;
  TpagCollection pag;
  TinfIntermed infIntermed;
  TInfAdic InfAdic;
  TExporta exporta;
  TCompra compra;
  Tcana cana;
  TinfNFeSupl infNFeSupl;
  TSignature signature;
  TProcNFe procNFe;  // the authorisation data; a non-empty nProt makes the writer wrap the document
  TinfRespTec infRespTec;
  Tagropecuario agropecuario;
  TIBSCBSSelTot IBSCBSSelTot;
};
