// TNFeIniReader: fills an NF-e/NFC-e document from its INI text form or from an INI file.
#pragma once

#include <string>

#include "nfe/model/nfe_conversion.h"

class TNFe;

class TNFeIniReader {
 public:
  explicit TNFeIniReader(TNFe &AOwner) : NFe(AOwner) {}

  TNFe &NFe;
  // The layout version assumed when the text names none.
  TpcnVersaoDF VersaoDF = TpcnVersaoDF::ve400;
  // The configured environment: 0 production, 1 homologation.
  int Ambiente = 0;
  // The configured emission form as its layout code (1 normal … 9 offline contingency).
  int tpEmis = 1;

  // Reads INI text (a text holding "[", "]" and "=") or the INI file it names into
  // the document, without clearing it; every failure is raised. Returns true.
  bool LerIni(const std::string &AIniString);
};
