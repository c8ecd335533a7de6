// ZIZUzIVe, the NF-e/NFC-e component: configuration and the DANFE link.
#pragma once

#include <memory>
#include <string>

#include "dfe/dfe_component.h"
#include "nfe/model/nfe_conversion.h"

class TDANFeInterface;
class TConfiguracoesNFe;

class ZIZUzIVe : public TVUDiDFe {
 public:
  ZIZUzIVe();
  ~ZIZUzIVe() override;

  TConfiguracoesNFe &Configuracoes();

  TDANFeInterface *DANFE() const { return FDANFE; }
  // Links the printer both ways; the previous printer loses its link back.
  void SetDANFE(TDANFeInterface *AValue);

 protected:
  std::unique_ptr<TConfiguracoes> CriarConfiguracoes() override;

 private:
  friend class TDANFeInterface;
  TDANFeInterface *FDANFE = nullptr;
};
