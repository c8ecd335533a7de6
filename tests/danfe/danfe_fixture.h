// The documents of the DANFE tests: the sample NFC-e authorised, in contingency or not sent.
#pragma once

#include <string>

#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_samples.h"

namespace danfetest {

// The sample NFC-e with its key and an authorisation protocol (cStat 100).
inline TNFe NFCeAutorizada() {
  TNFe nfe = AmostraNFCeSimplesNacional();
  nfe.infNFe.ID = "NFe" + ChaveDaAmostra(nfe);
  nfe.procNFe.cStat = 100;
  nfe.procNFe.nProt = "135260000123456";
  nfe.procNFe.dhRecbto = DfeDateTime::Encode(2026, 12, 15, 10, 30, 5);
  nfe.procNFe.xMotivo = "Autorizado o uso da NF-e";
  return nfe;
}

// Issued off-line: no protocol yet.
inline TNFe NFCeContingencia() {
  TNFe nfe = NFCeAutorizada();
  nfe.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
  nfe.procNFe = TProcNFe();
  return nfe;
}

inline std::string Chave(const TNFe &nfe) { return nfe.infNFe.ID.substr(3); }

}  // namespace danfetest
