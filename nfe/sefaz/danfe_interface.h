// The printer side of the NF-e component's DANFE link: the print operations every DANFE/DANFCe back-end overrides.
#pragma once

#include <sstream>
#include <string>

#include "dfe/conversion_tables.h"

class TNFe;
class ZIZUzIVe;

// A print operation a back-end does not override raises EVUDiNFeException
// "<operation> não implementado em: <ClassName()>". A null document stands for the
// documents held by the linked component; each back-end says what it does with that.
// The link runs both ways and is cleared when either side is destroyed.
class TDANFeInterface {
 public:
  TDANFeInterface() = default;
  virtual ~TDANFeInterface();
  TDANFeInterface(const TDANFeInterface &) = delete;
  TDANFeInterface &operator=(const TDANFeInterface &) = delete;

  // The back-end's class name, quoted by the not-implemented message.
  virtual std::string ClassName() const { return "TVUDiDFeDANFeReport"; }

  ZIZUzIVe *VUDiNFe() const { return FVUDiNFe; }
  // Links this printer to the component (and the component to it); nullptr unlinks both sides.
  void SetVUDiNFe(ZIZUzIVe *AValue);

  TpcnTipoImpressao TipoDANFE() const { return FTipoDANFE; }
  virtual void SetTipoDANFE(TpcnTipoImpressao AValue) {
    if (AValue != FTipoDANFE) FTipoDANFE = AValue;
  }
  // Full name(s) of the PDF file(s) last written, one per line.
  const std::string &ArquivoPDF() const { return FArquivoPDF; }
  // True only while a cancelled print runs.
  bool Cancelada() const { return FCancelada; }

  virtual void ImprimirDANFE(TNFe *ANFe = nullptr);
  // Cancelada is true while ImprimirDANFE runs, false afterwards even when it fails.
  virtual void ImprimirDANFECancelado(TNFe *ANFe = nullptr);
  virtual void ImprimirDANFEResumido(TNFe *ANFe = nullptr);
  virtual void ImprimirDANFEPDF(TNFe *ANFe = nullptr);
  virtual void ImprimirDANFEPDF(std::stringstream &AStream, TNFe *ANFe = nullptr);
  virtual void ImprimirDANFEResumidoPDF(TNFe *ANFe = nullptr);
  virtual void ImprimirDANFEResumidoPDF(std::stringstream &AStream, TNFe *ANFe = nullptr);
  virtual void ImprimirEVENTO(TNFe *ANFe = nullptr);
  virtual void ImprimirEVENTOPDF(TNFe *ANFe = nullptr);
  virtual void ImprimirEVENTOPDF(std::stringstream &AStream, TNFe *ANFe = nullptr);
  virtual void ImprimirINUTILIZACAO(TNFe *ANFe = nullptr);
  virtual void ImprimirINUTILIZACAOPDF(TNFe *ANFe = nullptr);
  virtual void ImprimirINUTILIZACAOPDF(std::stringstream &AStream, TNFe *ANFe = nullptr);

 protected:
  [[noreturn]] void ErroNaoImplementado(const std::string &AMetodo) const;

  std::string FArquivoPDF;
  TpcnTipoImpressao FTipoDANFE = TpcnTipoImpressao::tiRetrato;
  bool FCancelada = false;

 private:
  friend class ZIZUzIVe;
  ZIZUzIVe *FVUDiNFe = nullptr;
};
