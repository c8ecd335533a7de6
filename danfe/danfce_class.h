// ZIZUzIVeDANFCEClass: the DANFCe (consumer receipt) options and the payment line of a receipt.
#pragma once

#include <cstdint>

#include "danfe/dfe_report.h"

struct TpagCollectionItem;

enum class TDescricaoPagamento : uint8_t { icaTipo, icaBandeira, icaAutorizacao };

// A set of TDescricaoPagamento.
class TDescricaoPagamentos {
 public:
  TDescricaoPagamentos() = default;
  TDescricaoPagamentos(std::initializer_list<TDescricaoPagamento> membros) {
    for (auto m : membros) bits_ |= 1u << static_cast<unsigned>(m);
  }
  bool Has(TDescricaoPagamento m) const { return (bits_ & (1u << static_cast<unsigned>(m))) != 0; }

 private:
  unsigned bits_ = 0;
};

class ZIZUzIVeDANFCEClass : public TVUDiDFeDANFeReport {
 public:
  ZIZUzIVeDANFCEClass();

  std::string ClassName() const override { return "ZIZUzIVeDANFCEClass"; }

  int LarguraBobina = 302;
  bool ImprimeDescAcrescItem = true;
  bool ImprimeItens = true;
  bool ImprimeQRCodeLateral = false;
  bool ImprimeLogoLateral = false;
  int EspacoFinal = 38;
  TDescricaoPagamentos DescricaoPagamentos{TDescricaoPagamento::icaTipo, TDescricaoPagamento::icaBandeira};
  bool ImprimeEmUmaLinha() const { return FImprimeEmUmaLinha; }
  void SetImprimeEmUmaLinha(bool AValue) {
    FImprimeEmUmaLinha = AValue;
    if (AValue) FImprimeEmDuasLinhas = false;
  }
  bool ImprimeEmDuasLinhas() const { return FImprimeEmDuasLinhas; }
  void SetImprimeEmDuasLinhas(bool AValue) {
    FImprimeEmDuasLinhas = AValue;
    if (AValue) FImprimeEmUmaLinha = false;
  }
  bool FormatarNumeroDocumento = true;

  // Change to print when the document's own is zero.
  Currency vTroco;
  // Which copy an unauthorised receipt states.
  bool ViaConsumidor = false;

  // Form of payment, card brand and authorisation, as DescricaoPagamentos asks.
  virtual std::string ManterDescricaoPagamentos(const TpagCollectionItem &aPagto);

 private:
  bool FImprimeEmUmaLinha = false;
  bool FImprimeEmDuasLinhas = false;
};
