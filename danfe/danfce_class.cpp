// The DANFCe options and the description of a payment line.
#include "danfe/danfce_class.h"

#include "nfe/model/nfe_document.h"

// Composes the text of a payment line from its form, card brand and authorisation, in that order,
// each only if DescricaoPagamentos holds it. If a later step throws, the form alone is returned.
ZIZUzIVeDANFCEClass::ZIZUzIVeDANFCEClass() = default;

std::string ZIZUzIVeDANFCEClass::ManterDescricaoPagamentos(const TpagCollectionItem &aPagto) {
  const std::string forma = FormaPagamentoParaDescricao(aPagto.tPag, aPagto.xPag);
  try {
    std::string bandeira;
    // Values past bcOutros get no brand lookup, and bandeira stays empty.
    if (static_cast<int>(aPagto.tBand) <= static_cast<int>(TpcnBandeiraCartao::bcOutros))
      bandeira = BandeiraCartaoParaDescricao(aPagto.tBand);
    const std::string autorizacao = aPagto.cAut.empty() ? std::string() : "- Aut: " + aPagto.cAut;
    std::string r;
    if (DescricaoPagamentos.Has(TDescricaoPagamento::icaTipo)) r += forma + " ";
    if (DescricaoPagamentos.Has(TDescricaoPagamento::icaBandeira)) r += bandeira + " ";
    if (DescricaoPagamentos.Has(TDescricaoPagamento::icaAutorizacao)) r += autorizacao;
    return r;
  } catch (...) {
    return forma + " ";
  }
}
