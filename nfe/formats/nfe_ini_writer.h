// TNFeIniWriter: the INI text form of an NF-e/NFC-e document, one section per group of the layout.
#pragma once

#include <string>

class TNFe;

class TNFeIniWriter {
 public:
  explicit TNFeIniWriter(TNFe &AOwner) : NFe(AOwner) {}

  TNFe &NFe;

  // The INI text of the bound document; raises EVUDiNFeException when its
  // infNFe.ID holds no valid access key, or a list outgrows its section numbers.
  std::string GravarIni();
};
