// The default print operations (not implemented) and the printer's half of the DANFE link.
#include "nfe/sefaz/danfe_interface.h"

#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/nfe_component.h"

// Keeps the two-way link between a printer and its component, and supplies the default print
// operations, which raise until a back-end overrides them. Each side holds a plain pointer to the
// other, so both must change together. Before clearing the component's pointer, the code checks
// that it still refers to this printer, so a component already given another one keeps it.
TDANFeInterface::~TDANFeInterface() {
  if (FVUDiNFe && FVUDiNFe->FDANFE == this) FVUDiNFe->FDANFE = nullptr;
  FVUDiNFe = nullptr;
}

void TDANFeInterface::SetVUDiNFe(ZIZUzIVe *AValue) {
  if (AValue == FVUDiNFe) return;
  ZIZUzIVe *antigo = FVUDiNFe;
  // The new pointer is stored before the other side is called. If SetDANFE calls back here with
  // the same component, the equality test above ends the exchange instead of letting it recurse.
  FVUDiNFe = AValue;
  if (antigo && antigo->FDANFE == this) antigo->FDANFE = nullptr;
  if (AValue) AValue->SetDANFE(this);
}

void TDANFeInterface::ErroNaoImplementado(const std::string &AMetodo) const {
  throw EVUDiNFeException(AMetodo + " não implementado em: " + ClassName());
}

void TDANFeInterface::ImprimirDANFE(TNFe *) { ErroNaoImplementado("ImprimirDANFE"); }

void TDANFeInterface::ImprimirDANFECancelado(TNFe *ANFe) {
  FCancelada = true;
  try {
    // The call is virtual, so the back-end's own ImprimirDANFE runs and can read the flag through
    // Cancelada().
    ImprimirDANFE(ANFe);
  } catch (...) {
    FCancelada = false;
    throw;
  }
  FCancelada = false;
}

void TDANFeInterface::ImprimirDANFEResumido(TNFe *) { ErroNaoImplementado("ImprimirDANFEResumido"); }
void TDANFeInterface::ImprimirDANFEPDF(TNFe *) { ErroNaoImplementado("ImprimirDANFEPDF"); }
void TDANFeInterface::ImprimirDANFEPDF(std::stringstream &, TNFe *) { ErroNaoImplementado("ImprimirDANFEPDF"); }
void TDANFeInterface::ImprimirDANFEResumidoPDF(TNFe *) { ErroNaoImplementado("ImprimirDANFEResumidoPDF"); }
void TDANFeInterface::ImprimirDANFEResumidoPDF(std::stringstream &, TNFe *) {
  ErroNaoImplementado("ImprimirDANFEResumidoPDF");
}
void TDANFeInterface::ImprimirEVENTO(TNFe *) { ErroNaoImplementado("ImprimirEVENTO"); }
void TDANFeInterface::ImprimirEVENTOPDF(TNFe *) { ErroNaoImplementado("ImprimirEVENTOPDF"); }
void TDANFeInterface::ImprimirEVENTOPDF(std::stringstream &, TNFe *) { ErroNaoImplementado("ImprimirEVENTOPDF"); }
void TDANFeInterface::ImprimirINUTILIZACAO(TNFe *) { ErroNaoImplementado("ImprimirINUTILIZACAO"); }
void TDANFeInterface::ImprimirINUTILIZACAOPDF(TNFe *) { ErroNaoImplementado("ImprimirINUTILIZACAOPDF"); }
void TDANFeInterface::ImprimirINUTILIZACAOPDF(std::stringstream &, TNFe *) {
  ErroNaoImplementado("ImprimirINUTILIZACAOPDF");
}
