// A sale's money in the cents its NFC-e declares: each item's total to the cent, the sale's their sum.
#pragma once

#include "platform/currency.h"

class TADOConnection;

// An item's total as its NFC-e declares it (vProd): to the cent, an exact half to the even cent.
inline Currency CentavosDoItem(Currency valorTotal) {
  return valorTotal.Round(2, RoundingMode::RoundHalfEven);
}

// The items of sale `codigo`, each in its cents, added up: the NFC-e's vProd, whatever road wrote the items.
Currency SomaDosItensEmCentavos(TADOConnection &db, int codigo);
