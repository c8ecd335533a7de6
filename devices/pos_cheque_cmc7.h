// The magnetic line (CMC7) of a Brazilian cheque: its fields and check digits.
#pragma once

#include <string>

// "<BBBAAAAD<CCCNNNNNNT>DCCCCCCCCCCD:" : bank, agency and a check digit; clearing house, cheque number and
// type; a check digit, account and a check digit. Separators and blanks are optional: the 30 digits decide.
struct TVUDiCMC7 {
  bool Lido = false;    // 30 digits were found
  bool Valido = false;  // and all three check digits agree
  std::string Banco, Agencia, Compensacao, Numero, Tipificacao, Conta;
  char DV1 = 0, DV2 = 0, DV3 = 0;
  int CodBanco() const;  // 0 when not read
};

TVUDiCMC7 LerLinhaCMC7(const std::string &linha);
// Modulo 10, weights 2 and 1 from the rightmost digit, digits of each product summed.
char DigitoModulo10CMC7(const std::string &digitos);
