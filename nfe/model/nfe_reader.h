// TNFeR: reads the XML text of an NF-e or NFC-e, bare or processed (nfeProc), into a TNFe.
#pragma once

#include "dfe/leitor.h"

class TNFe;

class TNFeR {
 public:
  // Binds the document to fill; the reader never frees it.
  explicit TNFeR(TNFe *AOwner) : NFe(AOwner) {}

  // Its Arquivo holds the text to read; the caller fills it before LerXml.
  TLeitor Leitor;
  TNFe *NFe;

  // Reads Leitor.Arquivo into NFe and returns true. Raises EVUDiDFeException for a
  // text that is not well-formed XML (nothing is read then) and for a missing Id or
  // versao of infNFe; an unreadable date, item number or code of the few strict
  // fields raises its conversion error. What was read before an error stays in NFe.
  bool LerXml();
};

// The readers of every form (XML, INI, TXT) take only the two models the NF-e schema has, 55 (NF-e)
// and 65 (NFC-e): any other raises EVUDiNFeException "Modelo inválido: <modelo>". 0, a model not
// given, is left to the reader's default as before.
void ConferirModeloNFe(int modelo);
