// ZIZUzIVe: construction, configuration and the component's half of the DANFE link.
#include "nfe/sefaz/nfe_component.h"

#include "dfe/nfe_configuracoes.h"
#include "nfe/sefaz/danfe_interface.h"

ZIZUzIVe::ZIZUzIVe() = default;

ZIZUzIVe::~ZIZUzIVe() {
  if (FDANFE && FDANFE->FVUDiNFe == this) FDANFE->FVUDiNFe = nullptr;
  FDANFE = nullptr;
}

TConfiguracoesNFe &ZIZUzIVe::Configuracoes() { return static_cast<TConfiguracoesNFe &>(TVUDiDFe::Configuracoes()); }

std::unique_ptr<TConfiguracoes> ZIZUzIVe::CriarConfiguracoes() { return std::make_unique<TConfiguracoesNFe>(this); }

void ZIZUzIVe::SetDANFE(TDANFeInterface *AValue) {
  if (AValue == FDANFE) return;
  TDANFeInterface *antigo = FDANFE;
  FDANFE = AValue;
  if (antigo && antigo->FVUDiNFe == this) antigo->FVUDiNFe = nullptr;
  if (AValue) {
    // A printer linked elsewhere leaves that component first.
    if (AValue->FVUDiNFe && AValue->FVUDiNFe != this && AValue->FVUDiNFe->FDANFE == AValue)
      AValue->FVUDiNFe->FDANFE = nullptr;
    AValue->FVUDiNFe = this;
  }
}
